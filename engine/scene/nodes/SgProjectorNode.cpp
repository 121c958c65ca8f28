// SgProjectorNode: a projected light.
#include "scene/SgProjectorNode.h"

#include "NodeSupport.h"
#include "scene/NodeRecords.h"

// Puts a projected light into the scene graph and passes it to the projectors server. Construction
// and destruction bracket the node's registration there. Properties set the item id and two words,
// of which Render sends the range together with the world matrix; the bounding box comes from a
// query to the same server.
IMPLEMENT_RTCLASS(SgProjectorNode, SgNode, nullptr)

SgProjectorNode::SgProjectorNode()
{
    nodes::RegisterWithServer(this);
}

SgProjectorNode::SgProjectorNode(const SgProjectorNode& other) : SgNode(other), m_words(other.m_words)
{
    nodes::RegisterWithServer(this);
}

SgProjectorNode::~SgProjectorNode()
{
    nodes::UnregisterFromServer(this);
}

Object* SgProjectorNode::Clone()
{
    return new SgProjectorNode(*this);
}

ResourceServer* SgProjectorNode::GetServer()
{
    return nodes::ServerOf(&SceneServers::projectors);
}

bool SgProjectorNode::SetPropertyRaw(int id, const void* value)
{
    // SgNode is asked first, so an id it accepts never reaches the code below; GetPropertyRaw asks
    // in the opposite order.
    if (SgNode::SetPropertyRaw(id, value))
        return true;
    if (id == SGNODE_PROP_ITEM_ID && value)
    {
        nodes::SetItemId(m_itemId, value);
        return true;
    }
    return nodes::SetRangeWord(&m_words, 2, 10240, id, value);
}

bool SgProjectorNode::GetPropertyRaw(int id, void* value)
{
    if (id == SGNODE_PROP_ITEM_ID && value)
    {
        nodes::Write(value, m_itemId);
        return true;
    }
    return nodes::GetRangeWord(&m_words, 2, 10240, id, value) || SgNode::GetPropertyRaw(id, value);
}

bool SgProjectorNode::GetPropertyIds(std::set<int>& ids)
{
    SgNode::GetPropertyIds(ids);
    ids.insert({int(SGNODE_PROP_ITEM_ID), 10241});
    return true;
}

bool SgProjectorNode::Render(int, const CMatrix&, float, float)
{
    if (m_itemId == -1)
        return false;
    // The record lives on the stack, so it is valid only while RenderItem runs.
    LightRenderRecord record{m_worldMatrix, m_words.range};
    if (ResourceServer* server = GetServer())
        server->RenderItem(m_itemId, &record);
    return true;
}

void SgProjectorNode::UpdateBoundingBox()
{
    // The box is emptied first, so a node without an item keeps a zero box and not the one of an
    // earlier item.
    nodes::SetBox(this, 0, 0);
    if (m_itemId == -1)
        return;
    float v = 10.0f;
    if (ResourceServer* server = GetServer())
        server->QueryItem(m_itemId, 10241, &v);
    nodes::SetBox(this, -v, v);
}
