#include "scene/servers/ItemRefIndex.h"

#include "core/Log.h"

size_t CStrBytesHash::operator()(const CStr& text) const
{
    // FNV-1a over the bytes.
    uint64_t hash = 1469598103934665603ull;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text.c_str()); p && *p; ++p)
    {
        hash ^= *p;
        hash *= 1099511628211ull;
    }
    return static_cast<size_t>(hash);
}

ItemRefIndex::ItemRefIndex(ResourceServer::ItemRefs& refs) : m_refs(refs)
{
    m_map.reserve(refs.size());
    for (size_t i = 0; i < refs.size(); ++i)
        m_map[refs[i].id].positions.push_back(static_cast<int32_t>(i));
}

ResourceItemRef* ItemRefIndex::FirstOpen(const CStr& id)
{
    Map::iterator it = m_map.find(id);
    if (it == m_map.end())
        return nullptr;
    Entry& entry = it->second;
    while (entry.firstOpen < entry.positions.size() && At(entry.positions[entry.firstOpen]).flag != 0)
        ++entry.firstOpen;
    return entry.firstOpen < entry.positions.size() ? &At(entry.positions[entry.firstOpen]) : nullptr;
}

const ItemRefIndex::Positions* ItemRefIndex::Find(const CStr& id) const
{
    Map::const_iterator it = m_map.find(id);
    return it == m_map.end() ? nullptr : &it->second.positions;
}

CStr ItemNameIndex::Fold(const char* name)
{
    CStr folded(name);
    char* p = const_cast<char*>(folded.c_str());
    for (int i = 0; p && i < folded.length(); ++i)
        if (p[i] >= 'A' && p[i] <= 'Z')
            p[i] = static_cast<char>(p[i] - 'A' + 'a');
    return folded;
}

void ItemNameIndex::Add(const CStr& name, int id)
{
    m_map.emplace(Fold(name.c_str()), id);
}

int ItemNameIndex::Find(const char* name) const
{
    if (!name)
        return -1;
    Map::const_iterator it = m_map.find(Fold(name));
    return it == m_map.end() ? -1 : it->second;
}

bool ShouldOpenRemainingRefs(ResourceServer& server, const ResourceServer::ItemRefs& refs, int remaining)
{
    if (remaining == 0)
    {
        if (ProgressCallback progress = server.GetProgress())
            progress(100, server.GetProgressUser());
        return false;
    }
    CStr unused;
    return FileRefPath(server, refs.front().fileRef.c_str(), unused, LOG_LEVEL_ERROR, "Error: ");
}
