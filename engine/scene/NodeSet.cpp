/*
 * Keeps a set of nodes in insertion order with a direct look-up of each node's place. The place is
 * stored in a member of the node when m_slot is set, and in the m_index map otherwise. Erasing
 * leaves a null hole so that the other places stay valid, and inserting closes the holes once they
 * far outnumber the members.
 */
#include "scene/SceneCell.h"

#include "scene/SgNode.h"

ptrdiff_t NodeSet::Place(SgNode* node) const
{
    if (!node)
        return -1;
    if (m_slot)
    {
        const int32_t place = node->*m_slot;
        // Erase and Clear leave the old number in the node, so it counts only if the array entry
        // there points back to this node.
        return place >= 0 && size_t(place) < m_order.size() && m_order[size_t(place)] == node ? place : -1;
    }
    auto it = m_index.find(node);
    return it == m_index.end() ? -1 : ptrdiff_t(it->second);
}

void NodeSet::SetPlace(SgNode* node, size_t place)
{
    if (m_slot)
        node->*m_slot = int32_t(place);
    else
        m_index[node] = place;
}

bool NodeSet::Insert(SgNode* node)
{
    if (!node || Place(node) >= 0)
        return false;
    // Holes outnumbering the members are closed up before the array grows.
    if (m_order.size() - m_count > m_count + 16)
        CloseHoles();
    // The current size is the index that the push below will fill.
    SetPlace(node, m_order.size());
    m_order.push_back(node);
    ++m_count;
    return true;
}

bool NodeSet::Erase(SgNode* node)
{
    const ptrdiff_t place = Place(node);
    if (place < 0)
        return false;
    m_order[size_t(place)] = nullptr;
    if (!m_slot)
        m_index.erase(node);
    // Trimming keeps a member at the end of the array. The loop needs one to stop at, so the empty
    // case is handled apart.
    if (--m_count == 0)
        m_order.clear();
    else
        while (!m_order.back())
            m_order.pop_back();
    return true;
}

void NodeSet::Clear()
{
    m_order.clear();
    m_index.clear();
    m_count = 0;
}

void NodeSet::CloseHoles()
{
    size_t to = 0;
    // The write position never passes the read position, so only entries already visited are
    // overwritten and the order is kept.
    for (SgNode* node : m_order)
        if (node)
        {
            SetPlace(node, to);
            m_order[to++] = node;
        }
    m_order.resize(to);
}

NodeSet::Nodes NodeSet::Snapshot() const
{
    Nodes nodes;
    CopyTo(nodes);
    return nodes;
}

void NodeSet::CopyTo(Nodes& out) const
{
    out.clear();
    out.reserve(m_count);
    for (SgNode* node : *this)
        out.push_back(node);
}

SgNode* NodeSet::Front() const
{
    const_iterator first = begin();
    return first != end() ? *first : nullptr;
}

bool NodeSet::Validate() const
{
    if (!m_slot && m_index.size() != m_count)
        return false;
    size_t live = 0;
    for (size_t i = 0; i < m_order.size(); ++i)
        if (SgNode* node = m_order[i])
        {
            ++live;
            // This also finds a node stored twice, since it can have only one place.
            if (Place(node) != ptrdiff_t(i))
                return false;
        }
    // The array never ends in a hole.
    return live == m_count && (m_order.empty() || m_order.back());
}
