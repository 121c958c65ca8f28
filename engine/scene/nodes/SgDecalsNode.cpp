// SgDecalsNode: the node that carries a decal pool.
#include "scene/SgDecalsNode.h"

#include "NodeSupport.h"
#include "scene/NodeRecords.h"

// Connects a scene node with its decals to the decal server. The node registers on construction,
// forwards two property ids to the server, and on Render hands over its world matrix and itself
// for the item it names. An item id of -1 means there is nothing to draw.
IMPLEMENT_RTCLASS(SgDecalsNode, SgNode, nullptr)

SgDecalsNode::SgDecalsNode()
{
    nodes::RegisterWithServer(this);
}

// m_decals is not copied, so a clone does not take over the source's decals.
SgDecalsNode::SgDecalsNode(const SgDecalsNode& other) : SgNode(other)
{
    nodes::RegisterWithServer(this);
}

SgDecalsNode::~SgDecalsNode()
{
    // Done here because virtual calls no longer reach this class once the base destructor runs,
    // and the helper asks the node for its server.
    nodes::UnregisterFromServer(this);
}

Object* SgDecalsNode::Clone()
{
    return new SgDecalsNode(*this);
}

ResourceServer* SgDecalsNode::GetServer()
{
    return nodes::ServerOf(&SceneServers::decals);
}

bool SgDecalsNode::SetPropertyRaw(int id, const void* value)
{
    if (SgNode::SetPropertyRaw(id, value))
        return true;
    if (!value)
        return false;
    if (id == SGNODE_PROP_ITEM_ID)
    {
        nodes::SetItemId(m_itemId, value);
        return true;
    }
    if (id == 10497 || id == 10498)
    {
        // The value pointer is passed on unread, so its meaning is up to the server, whose answer
        // is returned; without a server the result is false.
        DecalParamRecord record{value, this};
        ResourceServer* server = GetServer();
        return server && server->SetItemParam(m_itemId, id, &record);
    }
    return false;
}

bool SgDecalsNode::GetPropertyRaw(int id, void* value)
{
    if (value && id == SGNODE_PROP_ITEM_ID)
    {
        nodes::Write(value, m_itemId);
        return true;
    }
    if (value && id == 10496)
    {
        // Gives out the address of the member itself, so the caller works on the node's own decals
        // and must not outlive the node.
        nodes::Write(value, &m_decals);
        return true;
    }
    return SgNode::GetPropertyRaw(id, value);
}

bool SgDecalsNode::GetPropertyIds(std::set<int>& ids)
{
    SgNode::GetPropertyIds(ids);
    ids.insert(SGNODE_PROP_ITEM_ID);
    return true;
}

bool SgDecalsNode::Render(int, const CMatrix&, float, float)
{
    if (m_itemId == -1)
        return false;
    NodeMatrixRecord record{&m_worldMatrix, this};
    if (ResourceServer* server = GetServer())
        server->RenderItem(m_itemId, &record);
    return true;
}

void SgDecalsNode::UpdateBoundingBox()
{
    // A fixed cube from -20 to 20 that does not follow the decals' real extent; without an item it
    // shrinks to a point.
    nodes::SetBox(this, m_itemId == -1 ? 0.0f : -20.0f, m_itemId == -1 ? 0.0f : 20.0f);
}
