#pragma once
// NameRegistry: the application's list of name pairs by index; a name is
// found or appended, so every name keeps its first index.
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <utility>
#include <vector>

class NameRegistry
{
public:
    typedef std::pair<CStr, CStr> Entry;
    typedef std::vector<Entry, KernelAllocator<Entry>> List;

    // The index of the entry named name, appended with value when new.
    int FindOrAdd(const CStr& name, const CStr& value);
    // -1 when no entry has the name.
    int Find(const CStr& name) const;
    const List& GetEntries() const { return m_entries; }

private:
    List m_entries;
};
