/*
 * Gives objects ids that stop resolving once the object leaves, even though the slot is used
 * again. A slot moves between the free stack and the doubly linked used list: Add and AddWithId
 * take it off the stack and Link appends it, while Remove unlinks it, raises its serial and
 * normally pushes it back. The serial is part of the id, so Find can tell an earlier holder's id
 * from the present one. Validate checks that the two structures never share a slot.
 */
#include "Server/Objects/Base/ObjSlotTable.h"

#include "core/Assert.h"

#include <algorithm>

ObjSlotTable::ObjSlotTable()
{
    Clear();
}

void ObjSlotTable::Clear()
{
    // This resets the serials as well, so an id kept from before a Clear can match a new object
    // afterwards.
    m_records.assign(size_t(kSlots), ObjSlotRecord());
    m_free.clear();
    m_free.reserve(size_t(kSlots));
    // 16383 at the bottom, 0 on top: slot 0 is taken first.
    for (int slot = kSlots - 1; slot >= 0; --slot)
    {
        m_records[size_t(slot)].m_index = slot;
        m_free.push_back(slot);
    }
    m_count = 0;
    m_head = m_tail = -1;
}

// Expects a slot already off the free stack with its serial set; neither is touched here.
void ObjSlotTable::Link(int slot, Obj* object)
{
    ObjSlotRecord& record = m_records[size_t(slot)];
    record.m_object = object;
    record.m_isValid = true;
    record.m_previous = m_tail;
    record.m_next = -1;
    if (m_tail >= 0)
        m_records[size_t(m_tail)].m_next = slot;
    else
        m_head = slot;
    m_tail = slot;
    ++m_count;
}

int ObjSlotTable::Add(Obj* object)
{
    if (m_free.empty())
        return INVALID_ID;
    // The slot freed last is reused first. If slot 5 is vacated at serial 0, the next Add returns
    // 5 + 1 * 16384 = 16389.
    int slot = m_free.back();
    m_free.pop_back();
    Link(slot, object);
    return IdOf(slot);
}

bool ObjSlotTable::AddWithId(Obj* object, int id)
{
    if (id < 0)
    {
        AssertFailed("id >= 0", __FILE__, __LINE__);
        return false;
    }
    // Splits the id again: 16389 gives slot 5 and serial 1.
    int slot = id & kSlotMask;
    int serial = id >> BITS_IN_MAX_OBJECTS;
    ObjSlotRecord& record = m_records[size_t(slot)];
    if (record.m_isValid && record.m_object && record.m_totalObjects == serial)
        return false;
    if (record.m_isValid)
    {
        // Another object holds the slot: taking it over would lose that
        // object and link the slot twice.
        AssertFailed("!node.m_isValid", __FILE__, __LINE__);
        return false;
    }
    // Written only after both refusals, so a failed call leaves the record as it was.
    record.m_totalObjects = serial;
    // A saved game restores its slots in order, and the next free slot sits
    // on top: searched from there, a restore does not walk the whole list
    // for every object. A slot is listed at most once.
    auto free = std::find(m_free.rbegin(), m_free.rend(), slot);
    // base() of a reverse iterator points one element past it, so it is advanced first to erase
    // the element found. A retired slot is not listed and is linked all the same.
    if (free != m_free.rend())
        m_free.erase(std::next(free).base());
    Link(slot, object);
    return true;
}

Obj* ObjSlotTable::Remove(int slot)
{
    if (!IsUsed(slot))
        return nullptr;
    ObjSlotRecord& record = m_records[size_t(slot)];
    // Tested before the serial is raised: leaving at 131070 frees the slot for one last use at
    // 131071. The highest id is then 131071 * 16384 + 16383 = 2147483647, the largest 32-bit int.
    if (record.m_totalObjects < kRetiredSerial)
        m_free.push_back(slot);
    if (record.m_previous >= 0)
        m_records[size_t(record.m_previous)].m_next = record.m_next;
    else
        m_head = record.m_next;
    if (record.m_next >= 0)
        m_records[size_t(record.m_next)].m_previous = record.m_previous;
    else
        m_tail = record.m_previous;
    Obj* object = record.m_object;
    record.m_object = nullptr;
    ++record.m_totalObjects;
    record.m_previous = record.m_next = -1;
    record.m_isValid = false;
    --m_count;
    return object;
}

bool ObjSlotTable::SetSerial(int slot, int serial)
{
    if (slot < 0 || slot >= kSlots || m_records[size_t(slot)].m_isValid || serial < 0 || serial > kRetiredSerial)
        return false;
    m_records[size_t(slot)].m_totalObjects = serial;
    return true;
}

Obj* ObjSlotTable::Find(int id) const
{
    if (id < 0)
        return nullptr;
    const ObjSlotRecord& record = m_records[size_t(id & kSlotMask)];
    // The serial alone is not enough: a free slot already carries the serial of its next id.
    if (!record.m_isValid || record.m_totalObjects != (id >> BITS_IN_MAX_OBJECTS))
        return nullptr;
    return record.m_object;
}

bool ObjSlotTable::Validate() const
{
    int walked = 0;
    int previous = -1;
    for (int slot = m_head; slot >= 0; slot = m_records[size_t(slot)].m_next)
    {
        const ObjSlotRecord& record = m_records[size_t(slot)];
        // Counting against m_count also ends the walk if the links form a loop.
        if (!record.m_isValid || record.m_previous != previous || record.m_index != slot || ++walked > m_count)
            return false;
        previous = slot;
    }
    if (walked != m_count || previous != m_tail)
        return false;
    std::vector<char> isFree(size_t(kSlots), 0);
    for (int slot : m_free)
    {
        if (slot < 0 || slot >= kSlots || isFree[size_t(slot)] || m_records[size_t(slot)].m_isValid)
            return false;
        isFree[size_t(slot)] = 1;
    }
    // Every slot is used, free, or retired by its serial.
    for (int slot = 0; slot < kSlots; ++slot)
    {
        const ObjSlotRecord& record = m_records[size_t(slot)];
        // Remove raises the serial past the limit when it retires a slot, so a free slot exactly
        // at the limit must still be on the stack.
        bool retired = !record.m_isValid && record.m_totalObjects > kRetiredSerial && !isFree[size_t(slot)];
        if (!record.m_isValid && !isFree[size_t(slot)] && !retired)
            return false;
        if (record.m_totalObjects > kRetiredSerial + 1)
            return false;
    }
    return true;
}
