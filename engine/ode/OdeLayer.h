#pragma once
// The engine's layer over the physics library (stock ODE, double precision).
//
// Every world, body and contact joint of the game is made, stepped and
// destroyed through these calls, which carry the engine's own rules on top
// of the library:
//  - the body step sanitises and damps the velocities a step produced
//    before the position and orientation are advanced from them, so no NaN
//    or runaway speed reaches a position;
//  - bodies go to sleep by the engine's own idle counting, and every real
//    change of a body's enabled state (by hand, by idling, or because an
//    island woke it) is reported to its enabled callback;
//  - a body and everything jointed to it can be taken out of its world and
//    put back (a taken-out body is "parked": not stepped, not woken, not
//    collided; dBodyGetWorld answers null for it);
//  - every geom may carry a moved-callback, a static-in-contacts flag and a
//    typed owner (a game object or a collision proxy);
//  - islands that grow past the largest joint count seen, or whose
//    constraint matrix passes two million bytes, are written to the log; the
//    library's error reports go to the log and stop the program.
//
// The calls keep ODE's names inside namespace OdeLayer; outside engine/ode
// no code calls the stock form of one of them. Each world, body and geom the
// layer knows has a record of its own in kernel memory (ODE's user data
// stays the owner's); destroying the object through the layer drops it.
// Everything runs on the thread that steps the world.
#include <ode/ode.h>
#include <cstdint>

class Object;
class GeomUserData;

namespace OdeLayer {

typedef void (*dBodyEnabledCallback)(dBodyID body);
typedef void (*dGeomMovedCallback)(dGeomID geom);

// ---- worlds
dWorldID dWorldCreate();
void dWorldDestroy(dWorldID world);
// Defaults for the bodies created afterwards: the damping flag (false when
// the world is made) and the damping coefficients per second (0.01 each).
void dWorldSetDampingFlag(dWorldID world, int flag);
void dWorldSetDamping(dWorldID world, dReal linear, dReal angular);
// Auto-disable defaults of the bodies created afterwards (the layer's own;
// ODE's auto-disable stays off).
void dWorldSetAutoDisableFlag(dWorldID world, int flag);
int dWorldGetAutoDisableFlag(dWorldID world);
void dWorldSetAutoDisableLinearThreshold(dWorldID world, dReal threshold);
dReal dWorldGetAutoDisableLinearThreshold(dWorldID world);
void dWorldSetAutoDisableAngularThreshold(dWorldID world, dReal threshold);
dReal dWorldGetAutoDisableAngularThreshold(dWorldID world);
void dWorldSetAutoDisableSteps(dWorldID world, int steps);
int dWorldGetAutoDisableSteps(dWorldID world);
void dWorldSetAutoDisableTime(dWorldID world, dReal time);
dReal dWorldGetAutoDisableTime(dWorldID world);
// One step of size h: idle counting, islands, ODE's standard stepper, then
// the engine's body step. The quick step is the same step.
int dWorldStep(dWorldID world, dReal h);
int dWorldQuickStep(dWorldID world, dReal h);
// The world's bodies and joints, parked ones left out.
int GetBodyCount(dWorldID world);
int GetJointCount(dWorldID world);

// ---- bodies
dBodyID dBodyCreate(dWorldID world);
void dBodyDestroy(dBodyID body);
// Only a real change does anything: enabling restarts the idle counters.
void dBodyEnable(dBodyID body);
void dBodyDisable(dBodyID body);
int dBodyIsEnabled(dBodyID body);
// Called after every change of the body's enabled state; null for none.
void dBodySetEnabledCallback(dBodyID body, dBodyEnabledCallback callback);
// Null while the body is parked.
dWorldID dBodyGetWorld(dBodyID body);
void dBodySetAutoDisableFlag(dBodyID body, int flag);
int dBodyGetAutoDisableFlag(dBodyID body);
void dBodySetAutoDisableLinearThreshold(dBodyID body, dReal threshold);
dReal dBodyGetAutoDisableLinearThreshold(dBodyID body);
void dBodySetAutoDisableAngularThreshold(dBodyID body, dReal threshold);
dReal dBodyGetAutoDisableAngularThreshold(dBodyID body);
void dBodySetAutoDisableSteps(dBodyID body, int steps);
int dBodyGetAutoDisableSteps(dBodyID body);
void dBodySetAutoDisableTime(dBodyID body, dReal time);
dReal dBodyGetAutoDisableTime(dBodyID body);
void dBodySetAutoDisableDefaults(dBodyID body);
// The placement setters tell the body's geoms they moved (see BodyMoveHold).
void dBodySetPosition(dBodyID body, dReal x, dReal y, dReal z);
void dBodySetRotation(dBodyID body, const dMatrix3 r);
void dBodySetQuaternion(dBodyID body, const dQuaternion q);
// While one lives, the placement setters of its body leave the geoms
// untold; when it ends, a body that moved under it tells its geoms once.
// A body placed by several setters in one go so places its node and
// relinks its cells once, from where it ends up. Holds nest (an inner hold
// of the same body hands its move to the outer one) and end in the reverse
// order of their making; a body destroyed under a hold is not told. Past
// kMaxBodyMoveHolds open at once a hold holds nothing: its moves are told
// at once, as without it.
class BodyMoveHold
{
public:
    static const int kMaxBodyMoveHolds = 16;
    explicit BodyMoveHold(dBodyID body);
    ~BodyMoveHold();
    BodyMoveHold(const BodyMoveHold&) = delete;
    BodyMoveHold& operator=(const BodyMoveHold&) = delete;

private:
    int m_slot;  // in the layer's stack of holds; -1 holding nothing
};
// Parks the body and every body reached from it through non-contact joints;
// contact joints made through the layer without a group are destroyed.
void dBodyRemoveGroupFromWorld(dBodyID body);
// Puts a parked group back into the world its bodies were made in; another
// world is a misuse (asserted, nothing moves).
void dBodyAddGroupToWorld(dBodyID body, dWorldID world);

// ---- joints
dJointID dJointCreateContact(dWorldID world, dJointGroupID group, const dContact* contact);
void dJointDestroy(dJointID joint);

// ---- geoms
// The moved-callback runs after every layer call that places, turns,
// resizes or re-bodies the geom (also when nothing changed) and once per
// step of its body.
void dGeomSetMovedCallback(dGeomID geom, dGeomMovedCallback callback);
// While a move of the geom's body is told to each of its geoms, that move's
// number (the same for every geom of it, never 0); 0 outside such a move.
// A callback that acts for a whole object (its cells, a part's node) acts
// once per number: the body's geoms have all moved before the first is told.
uint32_t dGeomBodyMoveSerial(dGeomID geom);
dGeomMovedCallback dGeomGetMovedCallback(dGeomID geom);
void dGeomSetStaticInContacts(dGeomID geom, int flag);
int dGeomIsStaticInContacts(dGeomID geom);
// The body a contact joint on this geom attaches to: null for a geom static
// in contacts and for a parked body.
dBodyID dGeomGetContactBody(dGeomID geom);
// The geom's owner, typed; each getter answers null for the other kind.
void dGeomSetObjectData(dGeomID geom, Object* object);
void dGeomSetProxyData(dGeomID geom, GeomUserData* proxy);
Object* dGeomGetObject(dGeomID geom);
GeomUserData* dGeomGetProxy(dGeomID geom);
void dGeomSetPosition(dGeomID geom, dReal x, dReal y, dReal z);
void dGeomSetRotation(dGeomID geom, const dMatrix3 r);
void dGeomSetQuaternion(dGeomID geom, const dQuaternion q);
void dGeomSetBody(dGeomID geom, dBodyID body);
void dGeomBoxSetLengths(dGeomID geom, dReal lx, dReal ly, dReal lz);
void dGeomSphereSetRadius(dGeomID geom, dReal radius);
void dGeomCapsuleSetParams(dGeomID geom, dReal radius, dReal length);
void dGeomCylinderSetParams(dGeomID geom, dReal radius, dReal length);
void dGeomPlaneSetParams(dGeomID geom, dReal a, dReal b, dReal c, dReal d);
void dGeomRaySetLength(dGeomID geom, dReal length);
// A direction that is not finite or too short to normalise is refused with a
// log line: the ray keeps its place and direction (the library would stop).
void dGeomRaySet(dGeomID geom, dReal px, dReal py, dReal pz, dReal dx, dReal dy, dReal dz);
void dGeomDestroy(dGeomID geom);
// With the space's cleanup mode set, the records of the geoms it destroys
// go with them.
void dSpaceDestroy(dSpaceID space);
// Stock ODE's space membership, counted in the binding stamp below.
void dSpaceAdd(dSpaceID space, dGeomID geom);
void dSpaceRemove(dSpaceID space, dGeomID geom);
// A number that changes whenever a geom may have joined or left a body or a
// space: dGeomSetBody, dGeomDestroy, dBodyDestroy, dSpaceDestroy,
// dSpaceAdd and dSpaceRemove each advance it. A copy of bodies' geom lists with their
// spaces (the collision cells' flat lists for the ray queries) is right for
// as long as the stamp it was taken at is the current one. Never 0.
uint64_t dGeomBindingStamp();
// Watches the geom from now until it is destroyed: every layer call that
// places, turns, resizes or re-bodies it (the calls above that tell its
// moved-callback) and its destruction advance the stamp below, and so does
// the watching itself. Meant for geoms that seldom move (the level's still
// geometry), whose boxes their users keep copies of: a copy taken at a stamp
// is right while the stamp is the current one, for a geom on no body (a
// body's step moves its geoms unwatched). Never 0.
void dGeomWatchPlacement(dGeomID geom);
int dGeomIsWatched(dGeomID geom);
uint64_t dWatchedGeomStamp();

// ---- reports
// Error and internal-error reports go to the log and stop the program;
// informational messages are dropped. Installed where ODE is initialised.
void InstallReportHandlers();

}  // namespace OdeLayer
