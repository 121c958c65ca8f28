#include "scene/SceneCell.h"

bool NodeSet::Insert(SgNode* node)
{
    if (!node || m_index.count(node))
        return false;
    m_order.push_back(node);
    m_index.emplace(node, std::prev(m_order.end()));
    return true;
}

bool NodeSet::Erase(SgNode* node)
{
    auto it = m_index.find(node);
    if (it == m_index.end())
        return false;
    m_order.erase(it->second);
    m_index.erase(it);
    return true;
}

void NodeSet::Clear()
{
    m_order.clear();
    m_index.clear();
}

std::vector<SgNode*, KernelAllocator<SgNode*>> NodeSet::Snapshot() const
{
    return std::vector<SgNode*, KernelAllocator<SgNode*>>(m_order.begin(), m_order.end());
}

bool NodeSet::Validate() const
{
    if (m_index.size() != m_order.size())
        return false;
    for (auto it = m_order.begin(); it != m_order.end(); ++it)
    {
        auto found = m_index.find(*it);
        if (found == m_index.end() || found->second != it)
            return false;
    }
    return true;
}
