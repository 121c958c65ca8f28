// SgPointLightSourceNode: a point light.
#include "scene/SgPointLightSourceNode.h"

#include "NodeSupport.h"
#include "scene/NodeRecords.h"

// Puts a point light into the scene graph and passes it to the lights server for drawing. A node
// registers itself when constructed or copied and unregisters when destroyed. Its item id and
// three words are reached through the property calls; Render sends the radius word with the world
// matrix, and UpdateBoundingBox asks the server for the item's extent.
IMPLEMENT_RTCLASS(SgPointLightSourceNode, SgNode, nullptr)

SgPointLightSourceNode::SgPointLightSourceNode()
{
    nodes::RegisterWithServer(this);
}

SgPointLightSourceNode::SgPointLightSourceNode(const SgPointLightSourceNode& other) : SgNode(other), m_words(other.m_words)
{
    // Copying the base and the words does not register the new object, and its destructor will
    // unregister it, so each copy registers itself.
    nodes::RegisterWithServer(this);
}

SgPointLightSourceNode::~SgPointLightSourceNode()
{
    nodes::UnregisterFromServer(this);
}

Object* SgPointLightSourceNode::Clone()
{
    return new SgPointLightSourceNode(*this);
}

ResourceServer* SgPointLightSourceNode::GetServer()
{
    return nodes::ServerOf(&SceneServers::lights);
}

bool SgPointLightSourceNode::SetPropertyRaw(int id, const void* value)
{
    if (SgNode::SetPropertyRaw(id, value))
        return true;
    if (id == SGNODE_PROP_ITEM_ID && value)
    {
        nodes::SetItemId(m_itemId, value);
        return true;
    }
    // The range starts at 8448 and has three words, so it takes ids 8448 to 8450, the same ones
    // GetPropertyIds lists.
    return nodes::SetRangeWord(&m_words, 3, 8448, id, value);
}

bool SgPointLightSourceNode::GetPropertyRaw(int id, void* value)
{
    if (id == SGNODE_PROP_ITEM_ID && value)
    {
        nodes::Write(value, m_itemId);
        return true;
    }
    return nodes::GetRangeWord(&m_words, 3, 8448, id, value) || SgNode::GetPropertyRaw(id, value);
}

bool SgPointLightSourceNode::GetPropertyIds(std::set<int>& ids)
{
    SgNode::GetPropertyIds(ids);
    ids.insert({int(SGNODE_PROP_ITEM_ID), 8448, 8449, 8450});
    return true;
}

bool SgPointLightSourceNode::Render(int, const CMatrix&, float, float)
{
    if (m_itemId == -1)
        return false;
    LightRenderRecord record{m_worldMatrix, m_words.radius};
    if (ResourceServer* server = GetServer())
        server->RenderItem(m_itemId, &record);
    return true;
}

void SgPointLightSourceNode::UpdateBoundingBox()
{
    nodes::SetBox(this, 0, 0);
    if (m_itemId == -1)
        return;
    // Half-size used when there is no server to ask: the box then runs from -10 to 10.
    float v = 10.0f;
    if (ResourceServer* server = GetServer())
        server->QueryItem(m_itemId, 8449, &v);
    nodes::SetBox(this, -v, v);
}
