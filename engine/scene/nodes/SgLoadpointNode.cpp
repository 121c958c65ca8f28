// SgLoadpointNode: follows a marker point of its parent's model.
#include "scene/SgLoadpointNode.h"

#include "NodeSupport.h"
#include "scene/NodeRecords.h"
#include "scene/SceneGraph.h"

IMPLEMENT_RTCLASS(SgLoadpointNode, SgNode, nullptr)

SgLoadpointNode::SgLoadpointNode()
{
    Register();
}

SgLoadpointNode::SgLoadpointNode(const SgLoadpointNode& other) : SgNode(other)
{
    Register();
}

void SgLoadpointNode::Register()
{
    // A load point is made from its parent's model, not from the world file.
    SetSaveFlag(false);
    if (SceneGraph* scene = GetSceneGraph())
        scene->AddUpdatingNode(this);
}

Object* SgLoadpointNode::Clone()
{
    return new SgLoadpointNode(*this);
}

int SgLoadpointNode::Update(int, int)
{
    if (m_itemId == -1)
        return 0;
    NodeMarkerQuery record;
    record.node = this;
    record.marker = m_itemId;
    SgNode* parent = KindCast<SgNode>(m_parent);
    if (parent && parent->m_itemId != -1)
        if (ResourceServer* server = parent->GetServer())
            server->QueryItem(parent->m_itemId, NODE_QUERY_MARKER, &record);
    SetPosition(record.position);
    SetRotation(record.rotation);
    SetScale(record.scale);
    // Without a parent there is nothing to follow: updated once.
    m_updateFrom = parent ? parent->m_updateFrom : 0;
    m_boxDirty = true;
    return 1;
}
