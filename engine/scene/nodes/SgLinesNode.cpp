// SgLinesNode: a line icon on the ground.
#include "scene/SgLinesNode.h"

#include "NodeSupport.h"
#include "scene/NodeRecords.h"

// Draws one item of the marker server, chosen by m_itemId, with the words in m_words. The property
// calls change those words, Render passes them to the server with the node's matrix, and
// UpdateBoundingBox takes its extent from the same size word.
IMPLEMENT_RTCLASS(SgLinesNode, SgNode, nullptr)

Object* SgLinesNode::Clone()
{
    return new SgLinesNode(*this);
}

ResourceServer* SgLinesNode::GetServer()
{
    return nodes::ServerOf(&SceneServers::lsiMarkers);
}

bool SgLinesNode::SetPropertyRaw(int id, const void* value)
{
    if (SgNode::SetPropertyRaw(id, value))
        return true;
    // SgNode's own range of extra ids skips the item id, so a class that draws an item has to take
    // it here.
    if (id == SGNODE_PROP_ITEM_ID && value)
    {
        nodes::SetItemId(m_itemId, value);
        return true;
    }
    return nodes::SetRangeWord(&m_words, 2, 9984, id, value);
}

bool SgLinesNode::GetPropertyRaw(int id, void* value)
{
    if (id == SGNODE_PROP_ITEM_ID && value)
    {
        nodes::Write(value, m_itemId);
        return true;
    }
    return nodes::GetRangeWord(&m_words, 2, 9984, id, value) || SgNode::GetPropertyRaw(id, value);
}

// 4360 is handled but was never listed; the list names every id handled.
bool SgLinesNode::GetPropertyIds(std::set<int>& ids)
{
    SgNode::GetPropertyIds(ids);
    ids.insert({int(SGNODE_PROP_ITEM_ID), 9984, 9985});
    return true;
}

bool SgLinesNode::Render(int flags, const CMatrix& m, float, float)
{
    // An id of -1 means no item. With an item but no server nothing is drawn, yet the result is
    // still true.
    if (m_itemId == -1)
        return false;
    LinesRenderRecord record{m_words.size, m_words.colour, CMatrix::Identity()};
    GetRenderMatrix(record.matrix, flags, m);
    if (ResourceServer* server = GetServer())
        server->RenderItem(m_itemId, &record);
    return true;
}

void SgLinesNode::UpdateBoundingBox()
{
    // A size of 10 gives -10 to 10 in x and y and a fixed -1 to 1 in z. The node's scale is left
    // out because UpdateXForms multiplies it in afterwards.
    float s = static_cast<float>(m_words.size);
    m_box = NodeBox{{-s, -s, -1, s, s, 1}};
}
