// Worlds and bodies: records, the enabled, disabled and parked lists, the
// enabled callback, the idle settings and the placement setters.
#include "ode/OdeLayerRecords.h"

#include <cstdint>

namespace OdeLayer {

Registry& GetRegistry()
{
    // Made on first use, after the kernel, so it goes before the kernel.
    static Registry registry;
    return registry;
}

WorldRecord* FindWorld(dWorldID world)
{
    Registry& r = GetRegistry();
    auto it = r.worlds.find(world);
    return it == r.worlds.end() ? nullptr : it->second;
}

BodyRecord* FindBody(dBodyID body)
{
    Registry& r = GetRegistry();
    BodyRecord** record = r.bodies.Find(body);
    return record ? *record : nullptr;
}

void LinkBody(BodyRecord* record, BodyList list)
{
    WorldRecord* w = record->home;
    record->list = list;
    record->prev = nullptr;
    record->next = w->heads[list];
    if (record->next)
        record->next->prev = record;
    w->heads[list] = record;
    ++w->counts[list];
}

void UnlinkBody(BodyRecord* record)
{
    WorldRecord* w = record->home;
    if (record->prev)
        record->prev->next = record->next;
    else
        w->heads[record->list] = record->next;
    if (record->next)
        record->next->prev = record->prev;
    record->prev = record->next = nullptr;
    --w->counts[record->list];
}

IdleSettings* FindIdleSettings(dWorldID world)
{
    WorldRecord* record = FindWorld(world);
    return record ? &record->idle : nullptr;
}

IdleSettings* FindIdleSettings(dBodyID body)
{
    BodyRecord* record = FindBody(body);
    return record ? &record->idle : nullptr;
}

namespace {

// A world and each of its bodies keep the same idle settings under the same
// rules (thresholds stored squared, as the step compares them); a handle
// without a record takes nothing and reads 0.
void SetIdleFlag(IdleSettings* s, int flag) { if (s) s->flag = flag != 0; }
int GetIdleFlag(const IdleSettings* s) { return s && s->flag ? 1 : 0; }
void SetIdleThreshold(IdleSettings* s, dReal IdleSettings::*squared, dReal threshold)
{
    if (s)
        s->*squared = threshold * threshold;
}
dReal GetIdleThreshold(const IdleSettings* s, dReal IdleSettings::*squared) { return s ? dSqrt(s->*squared) : 0; }
void SetIdleSteps(IdleSettings* s, int steps) { if (s) s->steps = steps; }
int GetIdleSteps(const IdleSettings* s) { return s ? s->steps : 0; }
void SetIdleTime(IdleSettings* s, dReal time) { if (s) s->time = time; }
dReal GetIdleTime(const IdleSettings* s) { return s ? s->time : 0; }

}  // namespace

void RestartIdleCounters(BodyRecord* record)
{
    record->stepsLeft = record->idle.steps;
    record->timeLeft = record->idle.time;
}

void SetBodyEnabled(BodyRecord* record, bool enabled)
{
    if (record->disabled != enabled)
        return;
    if (enabled)
        RestartIdleCounters(record);
    record->disabled = !enabled;
    if (record->list != LIST_PARKED)
    {
        UnlinkBody(record);
        LinkBody(record, enabled ? LIST_ENABLED : LIST_DISABLED);
        if (enabled)
            ::dBodyEnable(record->body);
        else
            ::dBodyDisable(record->body);
    }
    if (record->callback)
        record->callback(record->body);
}

namespace {

// The body whose geoms are being told of one move, and that move's number;
// a callback may move another body, whose move is told inside this one.
struct BodyMove
{
    dBodyID body = nullptr;
    uint32_t serial = 0;
};
BodyMove g_bodyMove;
uint32_t g_lastBodyMove = 0;

// The open holds, innermost last.
struct HeldBody
{
    dBodyID body = nullptr;  // null once the body is destroyed
    bool moved = false;
};
HeldBody g_holds[BodyMoveHold::kMaxBodyMoveHolds];
int g_holdCount = 0;

// Whether a hold takes the body's move; the innermost hold of the body
// takes it.
bool HoldMove(dBodyID body)
{
    for (int i = g_holdCount - 1; i >= 0; --i)
        if (g_holds[i].body == body)
        {
            g_holds[i].moved = true;
            return true;
        }
    return false;
}

void ForgetHeldBody(dBodyID body)
{
    for (int i = 0; i < g_holdCount; ++i)
        if (g_holds[i].body == body)
            g_holds[i].body = nullptr;
}

}  // namespace

BodyMoveHold::BodyMoveHold(dBodyID body)
    : m_slot(body && g_holdCount < kMaxBodyMoveHolds ? g_holdCount : -1)
{
    if (m_slot < 0)
        return;
    g_holds[m_slot] = HeldBody{body, false};
    ++g_holdCount;
}

BodyMoveHold::~BodyMoveHold()
{
    if (m_slot < 0)
        return;
    const HeldBody held = g_holds[m_slot];
    g_holdCount = m_slot;
    if (held.body && held.moved)
        CallBodyGeomsMoved(held.body);
}

bool HoldBodyMove(dBodyID body)
{
    return body && g_holdCount > 0 && HoldMove(body);
}

void CallBodyGeomsMoved(dBodyID body)
{
    if (GetRegistry().geoms.empty())
        return;
    if (HoldBodyMove(body))
        return;
    const BodyMove outer = g_bodyMove;
    if (++g_lastBodyMove == 0)
        g_lastBodyMove = 1;
    g_bodyMove = BodyMove{body, g_lastBodyMove};
    for (dGeomID g = ::dBodyGetFirstGeom(body); g; g = ::dBodyGetNextGeom(g))
        CallGeomMoved(g);
    g_bodyMove = outer;
}

uint32_t dGeomBodyMoveSerial(dGeomID geom)
{
    return geom && g_bodyMove.body && ::dGeomGetBody(geom) == g_bodyMove.body ? g_bodyMove.serial : 0;
}

dBodyID OtherBody(dJointID joint, dBodyID from)
{
    dBodyID a = ::dJointGetBody(joint, 0);
    dBodyID b = ::dJointGetBody(joint, 1);
    return a == from ? b : a;
}

// ---- worlds

dWorldID dWorldCreate()
{
    WorldRecord* record = new WorldRecord;
    if (!record)
        return nullptr;
    dWorldID world = ::dWorldCreate();
    record->world = world;
    // The stock defaults, kept by the layer; ODE's own idling stays off.
    const dReal linear = ::dWorldGetAutoDisableLinearThreshold(world);
    const dReal angular = ::dWorldGetAutoDisableAngularThreshold(world);
    record->idle.linearThreshold2 = linear * linear;
    record->idle.angularThreshold2 = angular * angular;
    record->idle.steps = ::dWorldGetAutoDisableSteps(world);
    record->idle.time = ::dWorldGetAutoDisableTime(world);
    ::dWorldSetAutoDisableFlag(world, 0);
    // ODE's idling would average each body's velocities over its own two
    // heap buffers, made and freed with every body; with its idling off
    // they are never read, so bodies made here get none.
    ::dWorldSetAutoDisableAverageSamplesCount(world, 0);
    GetRegistry().worlds[world] = record;
    return world;
}

void dWorldDestroy(dWorldID world)
{
    Registry& r = GetRegistry();
    if (WorldRecord* record = FindWorld(world))
    {
        for (BodyRecord* head : record->heads)
        {
            while (head)
            {
                BodyRecord* next = head->next;
                r.bodies.Erase(head->body);
                delete head;
                head = next;
            }
        }
        r.worlds.erase(world);
        delete record;
    }
    ::dWorldDestroy(world);
}

void dWorldSetDampingFlag(dWorldID world, int flag)
{
    if (WorldRecord* w = FindWorld(world))
        w->dampingFlag = flag != 0;
}

void dWorldSetDamping(dWorldID world, dReal linear, dReal angular)
{
    if (WorldRecord* w = FindWorld(world))
    {
        w->linearDamping = linear;
        w->angularDamping = angular;
    }
}

void dWorldSetAutoDisableFlag(dWorldID world, int flag)
{
    SetIdleFlag(FindIdleSettings(world), flag);
}

int dWorldGetAutoDisableFlag(dWorldID world)
{
    return GetIdleFlag(FindIdleSettings(world));
}

void dWorldSetAutoDisableLinearThreshold(dWorldID world, dReal threshold)
{
    SetIdleThreshold(FindIdleSettings(world), &IdleSettings::linearThreshold2, threshold);
}

dReal dWorldGetAutoDisableLinearThreshold(dWorldID world)
{
    return GetIdleThreshold(FindIdleSettings(world), &IdleSettings::linearThreshold2);
}

void dWorldSetAutoDisableAngularThreshold(dWorldID world, dReal threshold)
{
    SetIdleThreshold(FindIdleSettings(world), &IdleSettings::angularThreshold2, threshold);
}

dReal dWorldGetAutoDisableAngularThreshold(dWorldID world)
{
    return GetIdleThreshold(FindIdleSettings(world), &IdleSettings::angularThreshold2);
}

void dWorldSetAutoDisableSteps(dWorldID world, int steps)
{
    SetIdleSteps(FindIdleSettings(world), steps);
}

int dWorldGetAutoDisableSteps(dWorldID world)
{
    return GetIdleSteps(FindIdleSettings(world));
}

void dWorldSetAutoDisableTime(dWorldID world, dReal time)
{
    SetIdleTime(FindIdleSettings(world), time);
}

dReal dWorldGetAutoDisableTime(dWorldID world)
{
    return GetIdleTime(FindIdleSettings(world));
}

int GetBodyCount(dWorldID world)
{
    WorldRecord* w = FindWorld(world);
    return w ? w->counts[LIST_ENABLED] + w->counts[LIST_DISABLED] : 0;
}

int GetJointCount(dWorldID world)
{
    WorldRecord* w = FindWorld(world);
    if (!w)
        return 0;
    // Every joint of the world hangs on one of its bodies; the joints of a
    // parked group are out of it.
    RecordSet<dJointID> joints;
    for (BodyRecord* head : w->heads)
    {
        for (BodyRecord* b = head; b; b = b->next)
        {
            const int n = ::dBodyGetNumJoints(b->body);
            for (int i = 0; i < n; ++i)
                joints.insert(::dBodyGetJoint(b->body, i));
        }
    }
    int count = 0;
    for (dJointID j : joints)
        count += w->parkedJoints.count(j) ? 0 : 1;
    return count;
}

// ---- bodies

dBodyID dBodyCreate(dWorldID world)
{
    WorldRecord* w = FindWorld(world);
    if (!w)
        return ::dBodyCreate(world);
    BodyRecord* record = new BodyRecord;
    if (!record)
        return nullptr;
    dBodyID body = ::dBodyCreate(world);
    // The layer keeps the world's own flag off, so a new body starts with it
    // off and with the world's idle values; turning it off again would only
    // make the library free and reallocate the body's sample buffers.
    if (::dBodyGetAutoDisableFlag(body))
        ::dBodySetAutoDisableFlag(body, 0);
    ::dBodySetLinearDamping(body, 0);
    ::dBodySetAngularDamping(body, 0);
    record->body = body;
    record->home = w;
    record->dampingFlag = w->dampingFlag;
    record->linearDamping = w->linearDamping;
    record->angularDamping = w->angularDamping;
    record->idle = w->idle;
    RestartIdleCounters(record);
    LinkBody(record, LIST_ENABLED);
    GetRegistry().bodies.FindOrAdd(body) = record;
    return body;
}

void dBodyDestroy(dBodyID body)
{
    ForgetHeldBody(body);
    if (BodyRecord* record = FindBody(body))
    {
        BodyRecord* after = record->next;
        UnlinkBody(record);
        GetRegistry().bodies.Erase(body);
        WorldRecord* w = record->home;
        if (w && w->stepping > 0)
        {
            // Destroyed from a callback of its world's step, which still
            // holds the record: the step skips it and frees it at its end.
            // The record keeps its way on along the list it left, for a
            // walk of the list that had reached it.
            record->body = nullptr;
            record->next = after;
            w->retired.push_back(record);
        }
        else
            delete record;
    }
    // ODE takes the geoms off the body: they are told once it has, and
    // copies of the body's geom list are stale.
    AdvanceBindingStamp();
    RecordVector<dGeomID> geoms;
    for (dGeomID g = ::dBodyGetFirstGeom(body); g; g = ::dBodyGetNextGeom(g))
        geoms.push_back(g);
    ::dBodyDestroy(body);
    for (dGeomID g : geoms)
        CallGeomMoved(g);
}

void dBodyEnable(dBodyID body)
{
    if (BodyRecord* record = FindBody(body))
        SetBodyEnabled(record, true);
    else
        ::dBodyEnable(body);
}

void dBodyDisable(dBodyID body)
{
    if (BodyRecord* record = FindBody(body))
        SetBodyEnabled(record, false);
    else
        ::dBodyDisable(body);
}

int dBodyIsEnabled(dBodyID body)
{
    BodyRecord* record = FindBody(body);
    if (!record)
        return ::dBodyIsEnabled(body);
    return record->disabled ? 0 : 1;
}

void dBodySetEnabledCallback(dBodyID body, dBodyEnabledCallback callback)
{
    if (BodyRecord* record = FindBody(body))
        record->callback = callback;
}

dWorldID dBodyGetWorld(dBodyID body)
{
    BodyRecord* record = FindBody(body);
    if (record && record->list == LIST_PARKED)
        return nullptr;
    return ::dBodyGetWorld(body);
}

void dBodySetAutoDisableFlag(dBodyID body, int flag)
{
    SetIdleFlag(FindIdleSettings(body), flag);
}

int dBodyGetAutoDisableFlag(dBodyID body)
{
    return GetIdleFlag(FindIdleSettings(body));
}

void dBodySetAutoDisableLinearThreshold(dBodyID body, dReal threshold)
{
    SetIdleThreshold(FindIdleSettings(body), &IdleSettings::linearThreshold2, threshold);
}

dReal dBodyGetAutoDisableLinearThreshold(dBodyID body)
{
    return GetIdleThreshold(FindIdleSettings(body), &IdleSettings::linearThreshold2);
}

void dBodySetAutoDisableAngularThreshold(dBodyID body, dReal threshold)
{
    SetIdleThreshold(FindIdleSettings(body), &IdleSettings::angularThreshold2, threshold);
}

dReal dBodyGetAutoDisableAngularThreshold(dBodyID body)
{
    return GetIdleThreshold(FindIdleSettings(body), &IdleSettings::angularThreshold2);
}

void dBodySetAutoDisableSteps(dBodyID body, int steps)
{
    SetIdleSteps(FindIdleSettings(body), steps);
}

int dBodyGetAutoDisableSteps(dBodyID body)
{
    return GetIdleSteps(FindIdleSettings(body));
}

void dBodySetAutoDisableTime(dBodyID body, dReal time)
{
    SetIdleTime(FindIdleSettings(body), time);
}

dReal dBodyGetAutoDisableTime(dBodyID body)
{
    return GetIdleTime(FindIdleSettings(body));
}

void dBodySetAutoDisableDefaults(dBodyID body)
{
    BodyRecord* record = FindBody(body);
    if (!record)
        return;
    record->idle = record->home->idle;
}

void dBodySetPosition(dBodyID body, dReal x, dReal y, dReal z)
{
    ::dBodySetPosition(body, x, y, z);
    CallBodyGeomsMoved(body);
}

void dBodySetRotation(dBodyID body, const dMatrix3 r)
{
    ::dBodySetRotation(body, r);
    CallBodyGeomsMoved(body);
}

void dBodySetQuaternion(dBodyID body, const dQuaternion q)
{
    ::dBodySetQuaternion(body, q);
    CallBodyGeomsMoved(body);
}

}  // namespace OdeLayer
