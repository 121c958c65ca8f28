/*
 * Finds the contact handler for two touching objects by hashing their class ids. Init takes the
 * class array and must come before Register is given a class, because Register expands over that
 * array. AddPair then stores each pair in both orders, so a lookup needs no second try with the
 * objects exchanged. Find, Dispatch and CanCollide share that one lookup, and objects that are
 * passing are ignored before it. The references Find returns into the table hold only until the
 * next registration or shutdown.
 */
#include "Server/Colliders/CollisionCallbackTable.h"

#include "Server/AIFrameTime.h"
#include "Server/Objects/Base/Obj.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/clazz.h"

#include <cstring>

namespace {

// Must be a power of two, since probing wraps with size - 1. The 6 in the two "32 - 6" shifts is
// its base-two logarithm and has to change with it.
const size_t kFirstCapacity = 64;

bool FitsPairKey(int classId)
{
    return classId >= 0 && static_cast<uint32_t>(classId) < COLLISION_NO_OBJECT;
}

uint32_t HalfOf(const rtClass* record)
{
    return record ? static_cast<uint32_t>(record->m_classId) : COLLISION_NO_OBJECT;
}

uint32_t PairKey(uint32_t first, uint32_t second)
{
    // Ids 3 and 5 give 5 * 65536 + 3 = 327683. Both halves must fit 16 bits, or the first would
    // spill into the second.
    return first | second << 16;
}

}  // namespace

int CollideAcceptContacts(Object*, Object*, dContact*, int&, bool)
{
    return 1;
}

int CollideIgnore(Object*, Object*, dContact*, int&, bool)
{
    return 0;
}

CollisionCallbackTable& CollisionCallbackTable::Instance()
{
    static CollisionCallbackTable table;
    return table;
}

const CollisionEntry& CollisionCallbackTable::AcceptEntry()
{
    // Static because Find returns it by reference, past the end of this call.
    static const CollisionEntry entry{&CollideAcceptContacts, false};
    return entry;
}

const CollisionEntry& CollisionCallbackTable::IgnoreEntry()
{
    static const CollisionEntry entry{&CollideIgnore, false};
    return entry;
}

void CollisionCallbackTable::Init()
{
    rtClass** records = nullptr;
    int count = 0;
    g_Kernel->GetClasses(records, count);
    Init(records, count);
    // Only the array is freed here. The table keeps pointers to the class records themselves,
    // which must stay alive while it is in use.
    KFree(records);
}

void CollisionCallbackTable::Init(const rtClass* const* classes, int count)
{
    Shutdown();
    TakeClasses(classes, count);
    // m_kinds is indexed by class id, so it needs the highest id plus one: ids 2 and 7 give 8
    // elements, the unused ones with a null record. With no classes top stays -1 and the length is
    // 0.
    int top = -1;
    for (const rtClass* record : m_classes)
        top = record->m_classId > top ? record->m_classId : top;
    m_kinds.resize(size_t(top + 1));
    for (const rtClass* record : m_classes)
        m_kinds[size_t(record->m_classId)].record = record;
    m_slots.resize(kFirstCapacity);
    m_shift = 32 - 6;
}

void CollisionCallbackTable::TakeClasses(const rtClass* const* classes, int count)
{
    for (int i = 0; classes && i < count; ++i)
    {
        const rtClass* record = classes[i];
        if (!record)
            continue;
        if (!FitsPairKey(record->m_classId))
        {
            // A key half is 16 bits and 0xFFFF means "no object": such a
            // class could only be confused with another.
            CStr text = StrFormat("class '%s' has id %d, outside the collision table's 0 .. 0xFFFE",
                                  record->m_name ? record->m_name : "", record->m_classId);
            AssertFailed(text.c_str(), __FILE__, __LINE__);
            continue;
        }
        m_classes.push_back(record);
    }
}

void CollisionCallbackTable::Shutdown()
{
    // Swapping with an empty temporary releases the memory, whereas clear() would keep the
    // capacity.
    Slots().swap(m_slots);
    ClassArray().swap(m_classes);
    ClassKinds().swap(m_kinds);
    m_count = 0;
    // Shifting a 32-bit value by 32 is undefined, so SlotOf must not run while there are no slots.
    // AddPair and Lookup both test for that first.
    m_shift = 32;
}

const rtClass* CollisionCallbackTable::FindClass(const char* name) const
{
    if (!name)
        return nullptr;
    for (const rtClass* record : m_classes)
        if (record->m_name && strcmp(record->m_name, name) == 0)
            return record;
    return nullptr;
}

void CollisionCallbackTable::Register(const rtClass* first, const rtClass* second, CollisionHandler handler)
{
    if (!first && !second)
    {
        AddPair(nullptr, nullptr, handler);
        return;
    }
    if (!first || !second)
    {
        // The handler receives the object as first and null as second, whichever way round the
        // pair is met.
        const rtClass* given = first ? first : second;
        for (const rtClass* x : m_classes)
            if (x->IsDerivedFrom(given))
                AddPair(x, nullptr, handler);
        return;
    }
    for (const rtClass* x : m_classes)
    {
        if (!x->IsDerivedFrom(first))
            continue;
        // If two classes both derive from first and from second, their pair is stored twice and
        // the later pass wins. The handler then gets the class that stands later in the array as
        // its first object, in either order of meeting.
        for (const rtClass* y : m_classes)
            if (y->IsDerivedFrom(second))
                AddPair(x, y, handler);
    }
}

void CollisionCallbackTable::AddPair(const rtClass* first, const rtClass* second, CollisionHandler handler)
{
    if (!handler)
    {
        AssertFailed("a collision pair registered without a handler", __FILE__, __LINE__);
        return;
    }
    if ((first && !FitsPairKey(first->m_classId)) || (second && !FitsPairKey(second->m_classId)))
    {
        AssertFailed("a class of the pair has an id outside 0 .. 0xFFFE", __FILE__, __LINE__);
        return;
    }
    // Lets exact pairs be added to a table that was never initialised.
    if (m_slots.empty())
    {
        m_slots.resize(kFirstCapacity);
        m_shift = 32 - 6;
    }
    uint32_t a = HalfOf(first);
    uint32_t b = HalfOf(second);
    Store(PairKey(a, b), handler, false);
    Store(PairKey(b, a), handler, true);
}

// With 64 slots the shift is 26 and the top 6 bits remain: key 1 lands in slot 39, key 2 in slot
// 15.
size_t CollisionCallbackTable::SlotOf(uint32_t key) const
{
    // Fibonacci hashing: the high bits of the product spread keys whose
    // halves are small consecutive ids.
    return static_cast<size_t>(static_cast<uint32_t>(key * 2654435769u) >> m_shift);
}

void CollisionCallbackTable::Store(uint32_t key, CollisionHandler handler, bool swap)
{
    // Growing before the table passes half full leaves a free slot, which is what ends the probe
    // loops here and in Lookup. With 64 slots, 32 entries fit and the next call doubles the table,
    // even if it only overwrites a key.
    if ((m_count + 1) * 2 > m_slots.size())
        Grow();
    size_t mask = m_slots.size() - 1;
    for (size_t i = SlotOf(key);; i = (i + 1) & mask)
    {
        Slot& slot = m_slots[i];
        if (!slot.used)
        {
            slot.used = true;
            slot.key = key;
            ++m_count;
        }
        else if (slot.key != key)
            continue;
        slot.entry.handler = handler;
        slot.entry.swap = swap;
        return;
    }
}

void CollisionCallbackTable::Grow()
{
    Slots old;
    old.swap(m_slots);
    m_slots.resize(old.size() * 2);
    // One more bit of the hash now picks the slot, 7 bits for 128 slots, so every entry must be
    // placed afresh. Store counts them again, hence the reset of m_count.
    --m_shift;
    m_count = 0;
    for (const Slot& slot : old)
        if (slot.used)
            Store(slot.key, slot.entry.handler, slot.entry.swap);
}

const CollisionCallbackTable::Slot* CollisionCallbackTable::Lookup(uint32_t key) const
{
    if (m_slots.empty())
        return nullptr;
    size_t mask = m_slots.size() - 1;
    for (size_t i = SlotOf(key);; i = (i + 1) & mask)
    {
        const Slot& slot = m_slots[i];
        // A free slot proves the key absent because entries are never removed singly; a gap left
        // by a removal would cut off keys stored beyond it.
        if (!slot.used)
            return nullptr;
        if (slot.key == key)
            return &slot;
    }
}

bool CollisionCallbackTable::IsPassing(const Object* object, const rtClass* record) const
{
    if (!object)
        return false;
    // Every object of one class record is of one C++ class or below it, so
    // whether it is a game object is asked once per class of the array.
    size_t id = size_t(record->m_classId);
    // Reached by classes registered after Init, or by a record whose id another record holds in
    // m_kinds. The cached answer would not be theirs, so the cast is made each time.
    if (record->m_classId < 0 || id >= m_kinds.size() || m_kinds[id].record != record)
    {
        const Obj* obj = dynamic_cast<const Obj*>(object);
        return obj && obj->IsPassing();
    }
    ClassKind& kind = m_kinds[id];
    // Only the kind of class is cached; IsPassing is asked on each call, as it belongs to the
    // object.
    if (kind.gameObject < 0)
        kind.gameObject = dynamic_cast<const Obj*>(object) ? 1 : 0;
    return kind.gameObject && static_cast<const Obj*>(object)->IsPassing();
}

const CollisionEntry& CollisionCallbackTable::Find(const Object* first, const Object* second) const
{
    const rtClass* firstClass = first ? first->GetClass() : nullptr;
    const rtClass* secondClass = second ? second->GetClass() : nullptr;
    if (IsPassing(first, firstClass) || IsPassing(second, secondClass))
        return IgnoreEntry();
    int a = first ? firstClass->m_classId : int(COLLISION_NO_OBJECT);
    int b = second ? secondClass->m_classId : int(COLLISION_NO_OBJECT);
    // A class the registry never numbered would otherwise read as "no
    // object" or as another class's half of a key.
    if ((first && !FitsPairKey(a)) || (second && !FitsPairKey(b)))
        return AcceptEntry();
    const Slot* slot = Lookup(PairKey(uint32_t(a), uint32_t(b)));
    return slot ? slot->entry : AcceptEntry();
}

int CollisionCallbackTable::Dispatch(Object* first, Object* second, dContact* contacts, int& count) const
{
    // Tested before the lookup, so no handler runs and count and contacts stay untouched.
    if (AIFrameTime::GetFrameTime() < 0.001f)
        return 0;
    const CollisionEntry& entry = Find(first, second);
    // Only the objects change places. The contacts stay as generated, so the flag is how the
    // handler learns that its first object owns g2.
    if (entry.swap)
        return entry.handler(second, first, contacts, count, true);
    return entry.handler(first, second, contacts, count, false);
}

bool CollisionCallbackTable::CanCollide(const Object* first, const Object* second) const
{
    // Compares the handler's address, so a handler that merely returns 0, such as
    // CollideShellWithWater, still counts as colliding and gets its contacts.
    return Find(first, second).handler != &CollideIgnore;
}
