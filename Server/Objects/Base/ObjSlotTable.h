#pragma once
// ObjSlotTable: 16384 slots of game objects with a used list (in order of
// adding) and a stack of free slots, behind the object ids the container
// hands out: id = slot + serial * 16384, where a slot's serial counts the
// objects that have left it. Lookup by id is a mask, an index and a serial
// compare; the table never grows or moves.
//
// A slot whose serial reaches 131071 is retired, so no id ever turns
// negative. The table holds its objects without owning them: Remove
// answers the object, and the container deletes it. Misuse (a negative
// id, a slot held by another object) is an assertion and changes nothing.

#include "core/KernelAlloc.h"

#include <vector>

class Obj;

const int INVALID_ID = -1;
const int BITS_IN_MAX_OBJECTS = 14;

struct ObjSlotRecord
{
    int m_index = 0;
    int m_previous = -1;  // neighbours in the used list, -1 at the ends
    int m_next = -1;
    Obj* m_object = nullptr;
    bool m_isValid = false;
    int m_totalObjects = 0;  // the slot's serial
};

class ObjSlotTable
{
public:
    KERNEL_ALLOCATED

    static constexpr int kSlots = 1 << BITS_IN_MAX_OBJECTS;
    static constexpr int kSlotMask = kSlots - 1;
    // A slot whose serial reaches this is never reused.
    static constexpr int kRetiredSerial = 0x1FFFF;

    ObjSlotTable();
    ObjSlotTable(const ObjSlotTable&) = delete;
    ObjSlotTable& operator=(const ObjSlotTable&) = delete;

    // Takes the free slot on top of the stack and answers the object's id;
    // INVALID_ID, with nothing written, when the table is full.
    int Add(Obj* object);
    // Places the object in the slot of the id under the id's serial. False
    // when that id is held by a live object already; a slot held under
    // another serial is an assertion and false.
    bool AddWithId(Obj* object, int id);
    // Frees the slot and answers the object it held (not deleted); null for
    // a slot outside the table or not in use.
    Obj* Remove(int slot);
    // All slots free, all serials 0.
    void Clear();
    // A free slot's serial, as a saved game restores it; false (nothing
    // changed) for a slot outside the table or in use, or a serial outside
    // 0 .. kRetiredSerial.
    bool SetSerial(int slot, int serial);

    // The object of a live id; null for a negative, stale or free one.
    Obj* Find(int id) const;
    // The id of the object a used slot holds.
    int IdOf(int slot) const { return slot + m_records[size_t(slot)].m_totalObjects * kSlots; }
    bool IsUsed(int slot) const { return slot >= 0 && slot < kSlots && m_records[size_t(slot)].m_isValid; }
    const ObjSlotRecord& GetRecord(int slot) const { return m_records[size_t(slot)]; }
    int GetCount() const { return m_count; }
    int GetHead() const { return m_head; }
    int GetTail() const { return m_tail; }
    int GetFreeCount() const { return int(m_free.size()); }

    // The links, the count, the free stack and the serials agree; for
    // tests after every structural change.
    bool Validate() const;

private:
    void Link(int slot, Obj* object);

    std::vector<ObjSlotRecord, KernelAllocator<ObjSlotRecord>> m_records;
    std::vector<int, KernelAllocator<int>> m_free;  // top: back
    int m_count = 0;
    int m_head = -1;
    int m_tail = -1;
};
