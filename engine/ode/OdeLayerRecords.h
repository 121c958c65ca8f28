#pragma once
// The layer's own bookkeeping beside ODE's objects (private to engine/ode).
//
// A world record keeps its bodies in three intrusive lists: enabled,
// disabled and parked (taken out of the world). New and newly enabled or
// disabled bodies go to the head of their list, so the idle pass sees bodies
// in the order the engine's rules give. ODE's own body flag always mirrors
// the record: disabled or parked bodies are disabled in ODE.
#include "core/KernelAlloc.h"
#include "ode/OdeLayer.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace OdeLayer {

struct WorldRecord;

// ODE's auto-disable settings, kept by the layer (thresholds squared).
struct IdleSettings
{
    dReal linearThreshold2 = 0;
    dReal angularThreshold2 = 0;
    dReal time = 0;
    int steps = 0;
    bool flag = false;
};

enum BodyList
{
    LIST_ENABLED,
    LIST_DISABLED,
    LIST_PARKED,
    LIST_COUNT
};

// Every body has one, a frame's bullets by the thousand: the fields are
// ordered so that no padding lifts the record past the pool's 256-byte
// class (checked below).
struct BodyRecord
{
    KERNEL_ALLOCATED

    // Provided, so that no form of new zeroes the record first: the state
    // before a step (below) is left unwritten.
    BodyRecord() {}

    dBodyID body = nullptr;
    WorldRecord* home = nullptr;  // the world it was made in
    BodyRecord* prev = nullptr;
    BodyRecord* next = nullptr;
    BodyList list = LIST_ENABLED;

    bool disabled = false;  // the body's own enabled state, kept while parked
    bool dampingFlag = false;
    int stepsLeft = 0;
    dReal linearDamping = 0;   // per second
    dReal angularDamping = 0;  // per second
    dBodyEnabledCallback callback = nullptr;

    IdleSettings idle;
    dReal timeLeft = 0;

    // Per step: the island walk's mark and the state before the step.
    unsigned tag = 0;   // reached by this step's walk
    unsigned done = 0;  // taken from the walk's stack
    // The state before the step, written by the step for each body it
    // takes before any of it is read, and read only in that step: a body
    // that is never stepped (a bullet's) never has its last lines written.
    unsigned badComponents;  // bits 0-2 linear, 3-5 angular
    dVector3 savedPosition;
    dQuaternion savedQuaternion;
    dVector3 savedLinear;
    dVector3 savedAngular;
};
static_assert(sizeof(BodyRecord) <= 256, "a body record fits the pool's 256-byte class");

template <class K, class V>
using RecordMap = std::unordered_map<K, V, std::hash<K>, std::equal_to<K>, KernelAllocator<std::pair<const K, V>>>;
template <class K>
using RecordSet = std::unordered_set<K, std::hash<K>, std::equal_to<K>, KernelAllocator<K>>;
template <class T>
using RecordVector = std::vector<T, KernelAllocator<T>>;

struct WorldRecord
{
    KERNEL_ALLOCATED

    dWorldID world = nullptr;
    BodyRecord* heads[LIST_COUNT] = {nullptr, nullptr, nullptr};
    int counts[LIST_COUNT] = {0, 0, 0};

    bool dampingFlag = false;
    dReal linearDamping = 0.01;
    dReal angularDamping = 0.01;
    IdleSettings idle;  // for the bodies made afterwards

    // Contact joints the layer made without a group, and the non-contact
    // joints of parked groups (out of the world while parked).
    RecordSet<dJointID> freeContacts;
    RecordSet<dJointID> parkedJoints;

    unsigned stepTag = 0;
    // While a step runs (it may be entered again from a callback), the
    // records of bodies destroyed from its callbacks wait here: the step's
    // lists still hold them. A waiting record has no body.
    int stepping = 0;
    RecordVector<BodyRecord*> retired;
    RecordVector<BodyRecord*> stepped;
    RecordVector<BodyRecord*> stack;
    RecordVector<dJointID> islandJoints;
};

enum GeomDataKind
{
    DATA_NONE,
    DATA_OBJECT,
    DATA_PROXY
};

struct GeomRecord
{
    dGeomMovedCallback moved = nullptr;
    bool staticInContacts = false;
    bool watched = false;  // its moves advance dWatchedGeomStamp
    GeomDataKind kind = DATA_NONE;
};

// Records by the address of what they are for (geoms, bodies). Every geom
// and body has one and most are short-lived (a frame's bullets by the
// thousand), so the table keeps them in place of a node each: open
// addressing over a power-of-two table, neighbouring addresses in
// neighbouring slots (Home), linear probing, and an erased entry's
// followers moved back into the gap, so nothing is left behind. A value's
// address holds until the next insertion or erasure.
//
// UnitBits: the log2 of the bytes that one slot of the home stands for, no
// more than the smallest object of the key's kind, so that a run of
// neighbouring objects fills neighbouring slots with no gaps between them.
template <class Key, class Value, int UnitBits>
class AddressTable
{
public:
    AddressTable() = default;
    AddressTable(const AddressTable&) = delete;
    AddressTable& operator=(const AddressTable&) = delete;
    // Left empty, not just freed: geoms and bodies held by other statics may
    // still be destroyed after the registry at exit, and find nothing.
    ~AddressTable()
    {
        RecordVector<Entry>().swap(m_entries);
        m_count = 0;
    }

    Value* Find(Key key)
    {
        if (m_entries.empty() || !key)
            return nullptr;
        const size_t mask = m_entries.size() - 1;
        for (size_t i = Home(key);; i = (i + 1) & mask)
        {
            Entry& entry = m_entries[i];
            if (entry.key == key)
                return &entry.value;
            if (!entry.key)
                return nullptr;
        }
    }
    // The key's value, a fresh one when it had none. A null key marks a free
    // slot: it gets a scratch value.
    Value& FindOrAdd(Key key)
    {
        static Value scratch;
        if (!key)
        {
            scratch = Value();
            return scratch;
        }
        // At most half full, so that probes stay short.
        if ((m_count + 1) * 2 > m_entries.size())
            Grow();
        const size_t mask = m_entries.size() - 1;
        size_t i = Home(key);
        while (m_entries[i].key && m_entries[i].key != key)
            i = (i + 1) & mask;
        Entry& entry = m_entries[i];
        if (!entry.key)
        {
            entry.key = key;
            entry.value = Value();
            ++m_count;
        }
        return entry.value;
    }
    // False when the key had no value; erased, when given, receives the
    // value it had.
    bool Erase(Key key, Value* erased = nullptr)
    {
        if (m_entries.empty() || !key)
            return false;
        const size_t mask = m_entries.size() - 1;
        size_t gap = Home(key);
        while (m_entries[gap].key != key)
        {
            if (!m_entries[gap].key)
                return false;
            gap = (gap + 1) & mask;
        }
        if (erased)
            *erased = m_entries[gap].value;
        // Each follower whose home is not between the gap and itself (going
        // round) would be lost past the gap: it moves into it.
        for (size_t j = (gap + 1) & mask; m_entries[j].key; j = (j + 1) & mask)
        {
            const size_t home = Home(m_entries[j].key);
            const bool stays = gap <= j ? (gap < home && home <= j) : (gap < home || home <= j);
            if (stays)
                continue;
            m_entries[gap] = m_entries[j];
            gap = j;
        }
        m_entries[gap] = Entry();
        --m_count;
        return true;
    }
    bool empty() const { return m_count == 0; }
    size_t size() const { return m_count; }

private:
    struct Entry
    {
        Key key = nullptr;  // null: a free slot
        Value value = Value();
    };
    // The pool hands a frame's new objects out in runs of neighbouring
    // addresses and takes them back in the same runs: neighbours get
    // neighbouring slots, one for each unit of address, so that a run's
    // records share the table's lines and pages and are met in order,
    // where scattered slots would each wait for a miss of their own. A unit
    // no larger than the objects keeps the run's slots packed: at one slot
    // per 64-byte line a body (sixteen lines) or a ray (five) left the slots
    // between neighbours empty, and each record of a frame's bullets on a
    // table line of its own. The runs
    // are spread apart by Fibonacci hashing (the top bits of the number
    // times 2^64 / phi) of the 16 KB region they lie in, the pool's chunk.
    // Two objects share a home only across regions, or when smaller than a
    // unit (another allocator's); probing serves both.
    static const int kRegionBits = 14;
    static_assert(UnitBits > 0 && UnitBits < kRegionBits, "a unit lies inside a region");
    size_t Home(Key key) const
    {
        const uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(key));
        const uint64_t region = address >> kRegionBits;
        const uint64_t base = (region * 0x9E3779B97F4A7C15ull) >> m_shift;
        const uint64_t inWindow = (address >> UnitBits) & ((uint64_t(1) << (kRegionBits - UnitBits)) - 1);
        return size_t((base + inWindow) & (m_entries.size() - 1));
    }
    void Grow()
    {
        RecordVector<Entry> old;
        old.swap(m_entries);
        const size_t size = old.empty() ? 64 : old.size() * 2;
        m_entries.assign(size, Entry());
        m_shift = 64;
        for (size_t s = size; s > 1; s >>= 1)
            --m_shift;
        m_count = 0;
        for (const Entry& entry : old)
            if (entry.key)
                FindOrAdd(entry.key) = entry.value;
    }

    RecordVector<Entry> m_entries;
    size_t m_count = 0;
    int m_shift = 64;  // 64 less the table's size in bits
};

// ODE's smallest geoms (a sphere, a ray) take more than 128 bytes, so the
// pool serves every geom from its 256-byte blocks or larger; a body takes
// more than 512, served from the 1 KB blocks. A unit of each keeps
// neighbours in neighbouring slots, never in one.
using GeomRecordTable = AddressTable<dGeomID, GeomRecord, 8>;
using BodyRecordTable = AddressTable<dBodyID, BodyRecord*, 10>;

struct Registry
{
    RecordMap<dWorldID, WorldRecord*> worlds;
    BodyRecordTable bodies;
    GeomRecordTable geoms;
};

Registry& GetRegistry();
WorldRecord* FindWorld(dWorldID world);
BodyRecord* FindBody(dBodyID body);
GeomRecord* FindGeom(dGeomID geom);
IdleSettings* FindIdleSettings(dWorldID world);
IdleSettings* FindIdleSettings(dBodyID body);

void LinkBody(BodyRecord* record, BodyList list);
void UnlinkBody(BodyRecord* record);
void RestartIdleCounters(BodyRecord* record);
// The record's enabled state changed: move it between the lists, mirror the
// flag in ODE, call its callback.
void SetBodyEnabled(BodyRecord* record, bool enabled);
void CallBodyGeomsMoved(dBodyID body);
// Whether a hold of the body takes a move told to it (the hold then tells
// every geom of the body when it ends); false for no body.
bool HoldBodyMove(dBodyID body);
void CallGeomMoved(dGeomID geom);
// Moves dGeomBindingStamp: a geom may have joined or left a body or space.
void AdvanceBindingStamp();
// Moves dWatchedGeomStamp: a watched geom may have moved, changed or gone.
void AdvanceWatchedStamp();
// The other body of a joint seen from one of its bodies (null for the
// static environment).
dBodyID OtherBody(dJointID joint, dBodyID from);

}  // namespace OdeLayer
