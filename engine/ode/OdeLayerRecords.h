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

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace OdeLayer {

struct WorldRecord;

// ODE's auto-disable settings, kept by the layer (thresholds squared).
struct IdleSettings
{
    bool flag = false;
    dReal linearThreshold2 = 0;
    dReal angularThreshold2 = 0;
    int steps = 0;
    dReal time = 0;
};

enum BodyList
{
    LIST_ENABLED,
    LIST_DISABLED,
    LIST_PARKED,
    LIST_COUNT
};

struct BodyRecord
{
    KERNEL_ALLOCATED

    dBodyID body = nullptr;
    WorldRecord* home = nullptr;  // the world it was made in
    BodyRecord* prev = nullptr;
    BodyRecord* next = nullptr;
    BodyList list = LIST_ENABLED;

    bool disabled = false;  // the body's own enabled state, kept while parked
    bool dampingFlag = false;
    dReal linearDamping = 0;   // per second
    dReal angularDamping = 0;  // per second
    dBodyEnabledCallback callback = nullptr;

    IdleSettings idle;
    int stepsLeft = 0;
    dReal timeLeft = 0;

    // Per step: the island walk's mark and the state before the step.
    unsigned tag = 0;   // reached by this step's walk
    unsigned done = 0;  // taken from the walk's stack
    dVector3 savedPosition = {0, 0, 0, 0};
    dQuaternion savedQuaternion = {1, 0, 0, 0};
    dVector3 savedLinear = {0, 0, 0, 0};
    dVector3 savedAngular = {0, 0, 0, 0};
    unsigned badComponents = 0;  // bits 0-2 linear, 3-5 angular
};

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
    GeomDataKind kind = DATA_NONE;
};

// The geoms' records by geom. Every geom has one and most are short-lived
// (a frame's bullets by the thousand), so the table keeps them in place of
// a node each: open addressing over a power-of-two table, the address
// spread by a multiply, linear probing, and an erased entry's followers
// moved back into the gap, so nothing is left behind. A record's address
// holds until the next insertion or erasure.
class GeomRecordTable
{
public:
    GeomRecordTable() = default;
    GeomRecordTable(const GeomRecordTable&) = delete;
    GeomRecordTable& operator=(const GeomRecordTable&) = delete;
    // Left empty, not just freed: geoms held by other statics may still be
    // destroyed after the registry at exit, and find nothing.
    ~GeomRecordTable()
    {
        RecordVector<Entry>().swap(m_entries);
        m_count = 0;
    }

    GeomRecord* Find(dGeomID geom);
    // The geom's record, a fresh one when it had none.
    GeomRecord& FindOrAdd(dGeomID geom);
    void Erase(dGeomID geom);
    bool empty() const { return m_count == 0; }
    size_t size() const { return m_count; }

private:
    struct Entry
    {
        dGeomID geom = nullptr;  // null: a free slot
        GeomRecord record;
    };
    size_t Home(dGeomID geom) const;
    void Grow();

    RecordVector<Entry> m_entries;
    size_t m_count = 0;
    int m_shift = 64;  // 64 less the table's size in bits
};

struct Registry
{
    RecordMap<dWorldID, WorldRecord*> worlds;
    RecordMap<dBodyID, BodyRecord*> bodies;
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
void CallGeomMoved(dGeomID geom);
// The other body of a joint seen from one of its bodies (null for the
// static environment).
dBodyID OtherBody(dJointID joint, dBodyID from);

}  // namespace OdeLayer
