/*
 * Two hash tables that replace scans during a load: one groups reference positions by exact id,
 * the other maps case-folded item names to ids. Both probe linearly over power-of-two tables kept
 * at most half full, so a probe always reaches an empty slot and stops. The reference index is
 * built once, in its constructor, and then only its per-group cursor moves, while the name index
 * grows as names are added. The last function decides whether a load goes on to open files.
 */
#include "scene/servers/ItemRefIndex.h"

#include "core/Log.h"

#include <cstring>

namespace {

const uint64_t kFnvBasis = 1469598103934665603ull;
const uint64_t kFnvPrime = 1099511628211ull;

uint64_t HashBytes(const char* text)
{
    uint64_t hash = kFnvBasis;
    // A null text hashes like an empty one, which matches TextOf turning null into "".
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p)
    {
        hash ^= *p;
        hash *= kFnvPrime;
    }
    return hash;
}

// Only the 26 ASCII capitals change; bytes of other alphabets pass through, whatever the locale.
char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Folding before hashing gives "Tree" and "TREE" one hash, which Probe needs because it rejects on
// the hash before it compares letters. The text must not be null.
uint64_t HashFolded(const char* text)
{
    uint64_t hash = kFnvBasis;
    for (const char* p = text; *p; ++p)
    {
        hash ^= static_cast<unsigned char>(FoldAscii(*p));
        hash *= kFnvPrime;
    }
    return hash;
}

const char* TextOf(const CStr& text)
{
    return text.c_str() ? text.c_str() : "";
}

// A power of two at least twice count, so that probes stay short.
size_t TableSize(size_t count)
{
    // The power of two lets a mask replace the modulo. 8 references get 16 slots, 9 get 32, and
    // none at all still get 16, so Lookup can probe an empty index.
    size_t size = 16;
    while (size < 2 * count)
        size *= 2;
    return size;
}

}  // namespace

size_t CStrBytesHash::operator()(const CStr& text) const
{
    return static_cast<size_t>(HashBytes(text.c_str()));
}

// ---- ItemRefIndex

ItemRefIndex::ItemRefIndex(ResourceServer::ItemRefs& refs) : m_refs(refs)
{
    // A counting sort in three passes: number the groups and count their members, lay the groups
    // end to end, then fill in the positions. Ids a, b, a give groupOf 0, 1, 0, counts 2, 1, and
    // positions 0, 2, 1.
    const size_t n = refs.size();
    m_slots.assign(TableSize(n), 0);
    m_slotHashes.assign(m_slots.size(), 0);
    // Each reference's group, the groups numbered by first appearance.
    std::vector<int32_t, KernelAllocator<int32_t>> groupOf(n);
    std::vector<int32_t, KernelAllocator<int32_t>> counts;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = 0; i < n; ++i)
    {
        const char* id = TextOf(refs[i].id);
        const uint64_t hash = HashBytes(id);
        size_t slot = static_cast<size_t>(hash) & mask;
        while (m_slots[slot] != 0)
        {
            const int32_t group = m_slots[slot] - 1;
            // The stored hash spares most string compares; the strcmp settles two ids that share a
            // hash.
            if (m_slotHashes[slot] == hash && strcmp(TextOf(refs[size_t(m_groups[size_t(group)].firstOpen)].id), id) == 0)
                break;
            slot = (slot + 1) & mask;
        }
        if (m_slots[slot] == 0)
        {
            // Until the positions are laid out, firstOpen holds the group's
            // first reference, the one its id is compared against.
            Group group;
            group.firstOpen = i;
            m_groups.push_back(group);
            counts.push_back(0);
            m_slots[slot] = static_cast<int32_t>(m_groups.size());
            m_slotHashes[slot] = hash;
        }
        groupOf[i] = m_slots[slot] - 1;
        ++counts[size_t(groupOf[i])];
    }
    m_positions.resize(n);
    // Write cursors, one per group, starting where the group's range begins. Filling in ascending
    // i keeps file order inside a group.
    std::vector<int32_t, KernelAllocator<int32_t>> next(m_groups.size());
    int32_t start = 0;
    for (size_t g = 0; g < m_groups.size(); ++g)
    {
        next[g] = start;
        start += counts[g];
    }
    for (size_t i = 0; i < n; ++i)
        m_positions[size_t(next[size_t(groupOf[i])]++)] = static_cast<int32_t>(i);
    start = 0;
    for (size_t g = 0; g < m_groups.size(); ++g)
    {
        // These pointers go into m_positions, which must not be resized from here on.
        m_groups[g].positions.first = m_positions.data() + start;
        start += counts[g];
        m_groups[g].positions.last = m_positions.data() + start;
        // Changes meaning here, from a reference's index to an offset within the group's
        // positions.
        m_groups[g].firstOpen = 0;
    }
}

// The hash must come from HashBytes of the same id. Reading positions.first is valid because a
// group is created only for a reference that belongs to it.
int32_t ItemRefIndex::Lookup(const char* id, uint64_t hash) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = static_cast<size_t>(hash) & mask; m_slots[slot] != 0; slot = (slot + 1) & mask)
    {
        const int32_t group = m_slots[slot] - 1;
        if (m_slotHashes[slot] == hash &&
            strcmp(TextOf(m_refs[size_t(*m_groups[size_t(group)].positions.first)].id), id) == 0)
            return group;
    }
    return -1;
}

ResourceItemRef* ItemRefIndex::FirstOpen(const char* id)
{
    const char* text = id ? id : "";
    const int32_t found = Lookup(text, HashBytes(text));
    if (found < 0)
        return nullptr;
    Group& group = m_groups[size_t(found)];
    const size_t count = group.positions.size();
    // The cursor only moves forward, so all calls for one id together cost one walk over its
    // group. The caller must set the flag, or the same reference comes back; a flag cleared behind
    // the cursor goes unnoticed.
    while (group.firstOpen < count && At(group.positions.first[group.firstOpen]).flag != 0)
        ++group.firstOpen;
    return group.firstOpen < count ? &At(group.positions.first[group.firstOpen]) : nullptr;
}

const ItemRefIndex::Positions* ItemRefIndex::Find(const char* id) const
{
    const char* text = id ? id : "";
    const int32_t found = Lookup(text, HashBytes(text));
    return found < 0 ? nullptr : &m_groups[size_t(found)].positions;
}

// ---- ItemNameIndex

size_t ItemNameIndex::Probe(const char* name, uint64_t hash) const
{
    // Needs a non-empty table: Add grows it first and Find tests for it.
    const size_t mask = m_slots.size() - 1;
    size_t slot = static_cast<size_t>(hash) & mask;
    for (; m_slots[slot].id != -1; slot = (slot + 1) & mask)
    {
        if (m_slots[slot].hash != hash)
            continue;
        const char* stored = m_texts.data() + m_slots[slot].text;
        const char* p = name;
        while (*p && FoldAscii(*p) == *stored)
            ++p, ++stored;
        // Both texts must end together, otherwise "tree" would match "trees".
        if (!*p && !*stored)
            return slot;
    }
    return slot;
}

// Entries move by their stored hash without comparing names, since those in the table are already
// distinct. Their text offsets stay valid because m_texts is untouched.
void ItemNameIndex::Grow()
{
    std::vector<Slot, KernelAllocator<Slot>> old;
    old.swap(m_slots);
    m_slots.assign(old.empty() ? 16 : old.size() * 2, Slot());
    const size_t mask = m_slots.size() - 1;
    for (const Slot& entry : old)
    {
        if (entry.id == -1)
            continue;
        size_t slot = static_cast<size_t>(entry.hash) & mask;
        while (m_slots[slot].id != -1)
            slot = (slot + 1) & mask;
        m_slots[slot] = entry;
    }
}

void ItemNameIndex::Add(const CStr& name, int id)
{
    // A negative id would make the slot look empty.
    if (id < 0)
        return;
    // Must come before Probe, as growing moves the slots. The ninth name in 16 slots gives 18 > 16
    // and doubles the table to 32.
    if (2 * (m_count + 1) > m_slots.size())
        Grow();
    const char* text = TextOf(name);
    const uint64_t hash = HashFolded(text);
    Slot& slot = m_slots[Probe(text, hash)];
    // The first id of a name wins, so adding in ascending order keeps the lowest.
    if (slot.id != -1)
        return;
    slot.hash = hash;
    slot.text = static_cast<uint32_t>(m_texts.size());
    slot.id = id;
    for (const char* p = text; *p; ++p)
        m_texts.push_back(FoldAscii(*p));
    m_texts.push_back('\0');
    ++m_count;
}

int ItemNameIndex::Find(const char* name) const
{
    if (!name || m_slots.empty())
        return -1;
    // An unknown name ends on an empty slot, whose id is already the -1 to return.
    return m_slots[Probe(name, HashFolded(name))].id;
}

void ItemNameIndex::Clear()
{
    m_slots.clear();
    m_texts.clear();
    m_count = 0;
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
    // Only the first reference's path is tested, and it stands for the whole list; refs must not
    // be empty when remaining is not 0.
    return FileRefPath(server, refs.front().fileRef.c_str(), unused, LOG_LEVEL_ERROR, "Error: ");
}
