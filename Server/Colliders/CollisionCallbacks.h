#pragma once
// The contact handlers of the collision pair table: how vehicles, wheels,
// shells, breakables, walking units and splinters react to what they touch.
//
// Every handler has the table's signature and is called once per touching
// geom pair, the contacts already carrying the default surface. Its answer
// decides the joints (0 none, else one per remaining contact); on the way
// it sets surfaces and normals, damages vehicles, breakables and units,
// and starts particle effects and skid marks. Handlers never fail: a
// missing owner, parent, prototype or scene gives the answer named with
// the handler and nothing else.
//
// Effects are nodes by name: one-shot ones go to the scene graph at once
// (CreateSgNodeAt), the running ones a vehicle part or a wheel keeps are
// renewed by these handlers every frame they touch and ended by their
// owners' update otherwise. Tuning comes from the client's console
// variables ai_min_hit_velocity, ai_min_frame_time, ai_clash_coeff,
// skidDeltaSpeed and ai_ragdoll_shell_coeff.
//
// Sections: CollisionCallbacks.cpp (the impact, soil, road normals,
// sparkles, binding), _vehicles.cpp (vehicle parts against ground, statics,
// pass-map walls, dummies and each other; plain surfaces), _wheels.cpp,
// _water.cpp, _breakables.cpp, _units.cpp; the shell in water is in
// BulletColliders.cpp, the shells' hits on everything else in
// Server/ShellHits.cpp. Server update thread only.
#include "Server/Colliders/CollisionHandlerSet.h"
#include "Server/Objects/DamageInfo.h"
#include "core/Quaternion.h"

#include <cstdint>

class Obj;
class PhysicObj;
class SgNode;
class Vehicle;
class VehiclePart;
class Wheel;
struct SoilType;

// ---- shared steps
// The impact of a vehicle on another physic object (none: on still
// ground) at the contact, the touching part at partPosition: the damage
// record of the touch (type blast, the clash decal when the energy term
// exceeds 10) and the impact speed along the normal, which points from the
// part to the contact. A contact or velocity that is not finite gives
// speed 0 and no damage.
struct VehicleImpact
{
    float speed = 0.0f;       // |n · (vA - vB)|, m/s
    float energyTerm = 0.0f;  // max(0, that - ai_min_hit_velocity in m/s)²
    float scale = 0.0f;       // ai_min_frame_time / frame time × ai_clash_coeff
    CVector normal{0, 1, 0};  // unit, from the part towards the contact
    DamageInfo damage;
};
VehicleImpact ComputeVehicleImpact(PhysicObj* vehicle, PhysicObj* other, const dContact& contact,
                                   const CVector& partPosition);

// The factor of every ram's damage: ai_min_frame_time / the frame time ×
// ai_clash_coeff; 0 while the frame time is 0.
float GetImpactDamageScale();

// The road's contacts that stand almost upright (|nx| and |nz| below 0.1)
// turned so that they push the registered (first) object up.
void CorrectRoadNormals(dContact* contacts, int count, bool swapped);

// After an impact: above 10 m/s the fast effect, above 1 the slow one, at
// contact 0 (one-shot, unturned); none otherwise.
void SpawnImpactSparkles(float speed, const dContact& contact, const char* fast, const char* slow);

// The soil under the point: the dynamic scene's record of the square
// (int(x / size + 0.5), int(z / size + 0.5)), size being the world's size
// over the landscape's cell grid. A point that is not finite, or a scene
// without world, gives the default soil.
const SoilType& GetSoilAtPoint(const CVector& point);

// A kept effect node put at the contact, turned as given (null: left as it
// is), and linked into the scene's cells there.
void PlaceEffectNode(SgNode* node, const CVector& position, const Quaternion* rotation);

// The wheel's running effect of that kind (a soil index, 1000 road, 2000
// water): a node of another kind is ended first, a new one of the name is
// made when none is left (kept by the wheel); it is put at the contact,
// turned as given (null: left as it is), and marked renewed this frame.
void RenewWheelEffect(Wheel* wheel, int16_t kind, const CStr& name, const CVector& position,
                      const Quaternion* rotation);

// A one-shot effect of the name at the point (empty names make none).
void SpawnEffect(const CStr& name, const CVector& position, const Quaternion& rotation);

// Whether the object's class, or one of its bases, has that name (the
// classes the table knows only by name).
bool IsOfClassNamed(const Object* object, const char* name);

// The contact's position and normal as engine vectors.
CVector ContactPosition(const dContact& contact);
CVector ContactNormal(const dContact& contact);

// Binds every handler below to its id of the handler set, before a
// dynamic scene builds its table.
void BindCollisionCallbacks(CollisionHandlerSet& handlers);
void BindCollisionCallbacks();

// ---- the handlers (first, second, contacts, count, swapped)
// Plain surfaces: the static preset into every contact; 1.
int CollideStaticSurface(Object* first, Object* second, dContact* contacts, int& count, bool swapped);
int CollideParticleSplinter(Object* first, Object* second, dContact* contacts, int& count, bool swapped);
// A breakable on still geometry: its rest check, then its preset; 1.
int CollideBreakableWithStatic(Object* first, Object* second, dContact* contacts, int& count, bool swapped);
// A vehicle splinter on the ground keeps the default surface; 1.
int CollideSplinterWithGround(Object* first, Object* second, dContact* contacts, int& count, bool swapped);

// Vehicle parts (CollisionCallbacks_vehicles.cpp); each answers 1 but the
// pass-map wall, which keeps only the walls' horizontal pushes.
int CollideDummyWithVehiclePart(Object* first, Object* second, dContact* contacts, int& count, bool swapped);
int CollideVehiclePartLandscape(Object* first, Object* second, dContact* contacts, int& count, bool swapped);
int CollideVehiclePartRoad(Object* first, Object* second, dContact* contacts, int& count, bool swapped);
int CollideVehiclePartStatics(Object* first, Object* second, dContact* contacts, int& count, bool swapped);
int CollideVehiclePartPassCell(Object* first, Object* second, dContact* contacts, int& count, bool swapped);
int CollideVehicleParts(Object* first, Object* second, dContact* contacts, int& count, bool swapped);

// Wheels (CollisionCallbacks_wheels.cpp); 1.
int CollideWheelContact(Object* first, Object* second, dContact* contacts, int& count, bool swapped);
int CollideWheelRoad(Object* first, Object* second, dContact* contacts, int& count, bool swapped);
int CollideWheelLandscape(Object* first, Object* second, dContact* contacts, int& count, bool swapped);

// Water (CollisionCallbacks_water.cpp); 0: nothing floats on it.
int CollideVehiclePartWater(Object* first, Object* second, dContact* contacts, int& count, bool swapped);
int CollideWheelWater(Object* first, Object* second, dContact* contacts, int& count, bool swapped);
int CollideSplashIntoWater(Object* first, Object* second, dContact* contacts, int& count, bool swapped);
int CollideParticleSplinterWater(Object* first, Object* second, dContact* contacts, int& count, bool swapped);

// A vehicle part, a wheel or a shell against a breakable
// (CollisionCallbacks_breakables.cpp).
int CollideWithBreakable(Object* first, Object* second, dContact* contacts, int& count, bool swapped);

// Walking units and the static objects' shell hits
// (CollisionCallbacks_units.cpp); 0.
int CollideUnitWithVehicle(Object* first, Object* second, dContact* contacts, int& count, bool swapped);
int CollideUnitWithShell(Object* first, Object* second, dContact* contacts, int& count, bool swapped);
int CollideUnitWithBlastWave(Object* first, Object* second, dContact* contacts, int& count, bool swapped);
int CollideGeomObjWithShell(Object* first, Object* second, dContact* contacts, int& count, bool swapped);

// A shell's hit on a physic object, wheel, body, vehicle part, static
// record, road or a geom without object (Server/ShellHits.cpp). A shell
// that is gone, in a repository, or whose gun prototype is unknown makes no
// hit; nor does an unarmed mine, and an armed one answers 1 on still
// ground. Otherwise the shell goes off, the target (a body's owner, a
// wheel's vehicle with its chassis as the part hit) takes the shot's damage
// unless it carried the shell or shares its belong, the shell is removed
// (a pass through a body of nobody or of the carrier leaves all as it was),
// a rocket pushes the target, and the effect of the thing hit is shown.
// Answers 0 but for that mine.
int CollideShellWithObject(Object* first, Object* second, dContact* contacts, int& count, bool swapped);
