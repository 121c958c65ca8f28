// SgStaticModelNode: an item of the static models server.
#include "scene/SgStaticModelNode.h"

#include "NodeSupport.h"
#include "core/Log.h"
#include "plugins/RenderDevice.h"
#include "scene/NodeRecords.h"
#include "scene/SceneGraph.h"
#include "scene/servers/ResourceServer.h"

// Shows an item of the static models server at the node's place in the scene. The node keeps just
// the item id; the model, its box and its snapshot data stay with the server and are fetched
// through QueryItem. Render prepares the sun light and the fade factor from the scene graph, when
// there is one, before handing over the matrix.
IMPLEMENT_RTCLASS(SgStaticModelNode, SgNode, nullptr)

Object* SgStaticModelNode::Clone()
{
    return new SgStaticModelNode(*this);
}

ResourceServer* SgStaticModelNode::GetServer()
{
    return nodes::ServerOf(&SceneServers::staticModels);
}

bool SgStaticModelNode::SetPropertyRaw(int id, const void* value)
{
    if (SgNode::SetPropertyRaw(id, value))
        return true;
    if (id != SGNODE_PROP_ITEM_ID || !value)
        return false;
    m_itemId = nodes::Read<int32_t>(value);
    return true;
}

bool SgStaticModelNode::GetPropertyRaw(int id, void* value)
{
    if (id == SGNODE_PROP_ITEM_ID && value)
    {
        nodes::Write(value, m_itemId);
        return true;
    }
    if (id == NODE_QUERY_SNAPSHOT && value)
    {
        // A node without an item is logged and leaves value unwritten, yet the call still answers
        // true, so the result does not tell whether a snapshot was filled in.
        if (m_itemId == -1)
            KLOG(LOG_LEVEL_INFO, CStr("Error in snapshot, no model found:") + m_name);
        else if (ResourceServer* server = GetServer())
            server->QueryItem(m_itemId, NODE_QUERY_SNAPSHOT, value);
        return true;
    }
    return SgNode::GetPropertyRaw(id, value);
}

bool SgStaticModelNode::GetPropertyIds(std::set<int>& ids)
{
    SgNode::GetPropertyIds(ids);
    ids.insert(SGNODE_PROP_ITEM_ID);
    return true;
}

bool SgStaticModelNode::Render(int flags, const CMatrix& m, float, float)
{
    if (m_itemId == -1)
        return false;
    SceneGraph* scene = GetSceneGraph();
    // Must come before RenderItem, since it sets up the light for the draw; flag 4 skips it.
    if (!(flags & 4) && scene)
        scene->SetupSunLightForNode(this);
    CMatrix matrix;
    GetRenderMatrix(matrix, flags, m);
    // Without a scene graph the model is drawn with fade factor 1. The record points at the local
    // matrix, so it must not be kept after the call.
    StaticModelRenderRecord record{&matrix, scene ? scene->NodeFadeFactor(this) : 1.0f, 2};
    if (ResourceServer* server = GetServer())
        server->RenderItem(m_itemId, &record);
    return true;
}

void SgStaticModelNode::UpdateBoundingBox()
{
    m_box = NodeBox{{0, 0, 0, 0, 0, 0}};
    ResourceServer* server = GetServer();
    if (m_itemId == -1 || !server)
        return;
    // The query carries the address of m_box, so the server writes the box in place; without an
    // item or server it stays zero.
    NodeBoxQuery query{this, &m_box};
    server->QueryItem(m_itemId, NODE_QUERY_BOX, &query);
}
