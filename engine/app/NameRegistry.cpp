/*
 * Linear search over a vector that is only appended to, so an index stays valid and a repeated
 * name keeps its first value.
 */
#include "app/NameRegistry.h"

int NameRegistry::Find(const CStr& name) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].first == name)
            return static_cast<int>(i);
    return -1;
}

int NameRegistry::FindOrAdd(const CStr& name, const CStr& value)
{
    int index = Find(name);
    if (index >= 0)
        return index;
    m_entries.emplace_back(name, value);
    return static_cast<int>(m_entries.size()) - 1;
}
