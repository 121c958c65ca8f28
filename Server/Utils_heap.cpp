// The open list of the path search.
#include "Server/Utils.h"

IndexedHeap::~IndexedHeap()
{
    KFree(m_heap);
}

bool IndexedHeap::Init(uint8_t arity, unsigned capacity, const uint32_t* keys, int* positions)
{
    return Init(arity, capacity, keys, positions, sizeof(uint32_t));
}

bool IndexedHeap::Init(uint8_t arity, unsigned capacity, const uint32_t* keys, int* positions, size_t stride)
{
    // The old array goes first, so Init may be called again on a used heap; its entries are lost.
    // The capacity stays 0 until everything has succeeded, which makes Push ignore items after a
    // failed Init.
    KFree(m_heap);
    m_heap = nullptr;
    m_count = 0;
    m_capacity = 0;
    m_arity = arity;
    m_keys = keys;
    m_positions = positions;
    m_stride = stride;
    if (arity == 0 || !keys || stride < sizeof(uint32_t))
        return false;
    if (capacity)
        m_heap = static_cast<Entry*>(KAlloc(sizeof(Entry) * size_t(capacity)));
    if (capacity && !m_heap)
        return false;
    m_capacity = capacity;
    return true;
}

void IndexedHeap::Push(uint32_t item)
{
    if (m_count >= m_capacity)
        return;
    // The new entry starts in the first slot past the old end and rises from there.
    MoveUp(m_count++, Entry{KeyOf(item), item});
}

bool IndexedHeap::Top(uint32_t& item) const
{
    if (!m_count)
        return false;
    item = m_heap[0].item;
    return true;
}

bool IndexedHeap::Pop(uint32_t& item)
{
    if (!m_count)
        return false;
    item = m_heap[0].item;
    // The last entry leaves its slot and is sifted down from the root to refill it. The removed
    // item's stored position is not cleared; SiftUp's check of the slot covers that.
    if (--m_count)
        SiftDown(0, m_heap[m_count]);
    return true;
}

void IndexedHeap::SiftUp(uint32_t item, unsigned slot)
{
    if (slot < m_count && m_heap[slot].item == item)
        MoveUp(slot, Entry{KeyOf(item), item});
}

void IndexedHeap::Place(unsigned at, Entry entry)
{
    m_heap[at] = entry;
    // Positions use the same stride as the keys, so both arrays must have the same record layout.
    if (m_positions)
        *reinterpret_cast<int*>(reinterpret_cast<char*>(m_positions) + m_stride * entry.item) = static_cast<int>(at);
}

// The slot at is treated as a hole: larger parents drop into it and the entry is written once, at
// the end, so each moved item's position is updated once.
void IndexedHeap::MoveUp(unsigned at, Entry entry)
{
    while (at > 0)
    {
        // With arity 4 the children of slot 1 are slots 5 to 8, and (5 - 1) / 4 and (8 - 1) / 4
        // both give 1.
        unsigned parent = (at - 1) / m_arity;
        // Equal keys stop the climb, which saves moves but leaves no fixed order among equals.
        if (m_heap[parent].key <= entry.key)
            break;
        Place(at, m_heap[parent]);
        at = parent;
    }
    Place(at, entry);
}

void IndexedHeap::SiftDown(unsigned at, Entry entry)
{
    for (;;)
    {
        // 64 bits: d * i + d can pass 2^32 in a heap of a wide arity.
        uint64_t first = uint64_t(m_arity) * at + 1;
        if (first >= m_count)
            break;
        // The last parent may have fewer children than the arity, so the range ends at the count.
        uint64_t last = first + m_arity < m_count ? first + m_arity : m_count;
        unsigned best = unsigned(first);
        for (unsigned child = best + 1; child < last; ++child)
            if (m_heap[child].key < m_heap[best].key)
                best = child;
        if (m_heap[best].key >= entry.key)
            break;
        Place(at, m_heap[best]);
        at = best;
    }
    Place(at, entry);
}
