#pragma once
// Free helpers of the physics bodies, guns and collision handlers: a
// model's collision shapes as geometry records, a kinematic approach to a
// target value, a random direction in a cone, a projection onto a plane,
// the hit-speed measure, and the animation time of a model node.
//
// Models are the animated models server's items (the index, without the
// game-unit flag), reached through the server host; without a host every
// item reads as one without a model. Random numbers are the engine
// generator's, two per cone direction. Server update thread only.
#include "Server/Objects/PhysicBodies/ModelGeomInfo.h"
#include "core/CVector.h"
#include "core/stringqel.h"

#include <ode/ode.h>

class AnimatedModel;
class Obj;
class PhysicObj;
class SgNode;

// Fills records with the collision shapes of the model item: its mesh
// first when trimeshAllowed (vertices copied, 16-bit indices widened), then
// one record per collision primitive (box, sphere, capped cylinder turned
// a quarter about x); without either, one box of the model's bounds. Item
// -1, or an item without a model (logged), gives a 0.1 box at the origin.
// Zero sizes are logged and replaced by 0.5. Always true: the list is
// never left empty.
bool BuildPhysicGeomInfos(int item, ModelGeomInfos& records, bool trimeshAllowed);
// The same for the item of that name (looked up without regard to case);
// an unknown name is item -1.
bool BuildPhysicGeomInfosByName(const CStr& modelName, ModelGeomInfos& records, bool trimeshAllowed);
// The model's collision primitives; 0 for null.
int GetCollisionPrimitiveCount(const AnimatedModel* model);

// One step of dt toward target from current at currentSpeed, accelerating
// and braking by at most acceleration and moving at most maxSpeed (a
// faster start is braked down to it first). True, with the value on the
// target and the speed 0, once the target is reached; an acceleration or
// maximum speed below 0.001 does not move.
bool TurnAngleTowards(float& value, float& speed, float dt, float target, float current, float currentSpeed,
                      float acceleration, float maxSpeed);
// A random unit direction at most halfAngle (radians) from direction,
// uniform in angle and azimuth.
CVector& RandomDirectionInCone(CVector& out, const CVector& direction, float halfAngle);
// vector less its part along normal (a unit normal); the vector as it is
// when that part is below 0.001.
CVector& ProjectOntoPlane(CVector& out, const CVector& normal, const CVector& vector);
// How far |a · b| exceeds the console's "ai_min_hit_velocity" (km/h, taken
// to m/s), squared; 0 when it does not.
float ApproachSpeedExcess(const CVector& a, const CVector& b);

// v turned by the unit quaternion q.
CVector RotateVector(const Quaternion& q, const CVector& v);

// The moved-callback of every body geom: for a body's geom its node is
// placed and its owner's cells relinked, for a physical object's geom its
// cells; an owner that is removed is not relinked. Geoms whose data is no
// game object (a collision proxy, foreign data, none) are left alone.
void OnGeomMoved(dGeomID geom);

// A new object of the prototype "BrokenModel" (a composite object) that
// breaks the model into flying pieces where the object is shown, sharing
// the object's mass, and goes after 60 s. The pieces stand in the pose of
// the given node, which the new object takes over; without one, a node of
// the model is made at the object's position and rotation. Null when the
// prototype is missing or the pieces cannot be made (the new object then
// removes itself).
Obj* CreateBrokenModelObject(PhysicObj* object, const CStr& modelName, SgNode* node);

// The node's animation time: its current sequence's frame duration times
// its current frame (ms); 0 without node, animation state or sequence.
int GetNodeAnimTime(SgNode* node);
// Advances the node's animation to time (ms) through its server; nothing
// when that is not later than now or the node has no item.
void SetNodeAnimTime(SgNode* node, int time);
