#pragma once
// What the game logic asks of object classes that are built above the code
// that asks. A kind test ("is this a vehicle?") is a dynamic_cast to the
// interface named after the class; the class implements it. Each interface
// holds only the calls made through it, so the classes stay free to grow.
#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <vector>

class Obj;
class SgNode;

// An object that prices others (a town's shop, a trader): the coefficient
// it applies to an item's base value.
class ISchwarzCoefficientSource
{
public:
    virtual float GetSchwarzCoefficient(const Obj* item) const = 0;

protected:
    ~ISchwarzCoefficientSource() {}
};

// A physical object (PhysicObj and its kinds), as the collision proxies ask
// about their owner.
class IPhysicObj
{
public:
    virtual CVector GetLinearVelocity() const = 0;
    // The node whose visibility stands for the object on screen: a simple
    // object's body node, a complex one's first part's node; null when it
    // has none.
    virtual SgNode* GetVisibilityNode() const = 0;

protected:
    ~IPhysicObj() {}
};

// A gun (Gun and its kinds), as the affixes ask about it: a gun that fires
// single charges takes no affix on its firing rate or recharge time.
class IGun
{
public:
    virtual int GetChargeSize() const = 0;

    // ---- as the complex object that carries the gun places, outlines and
    // breaks it off
    // The barrel's node, a child in the gun's node tree (not owned apart
    // from it); null when the gun has none.
    virtual SgNode* GetBarrel() const = 0;
    // Turning limits about the load point's up axis, radians, relative to
    // the base angle.
    virtual void SetStopAngles(float lower, float upper) = 0;
    // The rest angle about the load point's up axis, radians.
    virtual void SetBaseAngle(float angle) = 0;

protected:
    ~IGun() {}
};

class XmlDocument;
class XmlNode;

// What the container's physics dump (ObjContainer::DumpPhysicInfo) asks
// of a physical object (class "PhysicObj") and of a physic body (class
// "PhysicBody"): each fills its element with its physics state.
class IPhysicObjDump
{
public:
    virtual void DumpPhysicInfo(XmlDocument* doc, XmlNode* element) = 0;

protected:
    ~IPhysicObjDump() {}
};

class IPhysicBodyDump
{
public:
    virtual void DumpBodyPhysicInfo(XmlDocument* doc, XmlNode* element) = 0;

protected:
    ~IPhysicBodyDump() {}
};

// A physics body of an object (PhysicBody and its kinds, such as vehicle
// parts and wheels), as the dynamic scene and the position helpers ask.
class IPhysicBody
{
public:
    // The game object the body belongs to; null for none.
    virtual Obj* GetOwnerObj() const = 0;
    virtual CVector GetPosition() const = 0;
    // The body's forward axis (+Z) in world axes.
    virtual CVector GetDirection() const = 0;

protected:
    ~IPhysicBody() {}
};

// The player, as the dynamic scene asks for the vehicle he drives.
class IPlayer
{
public:
    // Null while he drives none.
    virtual Obj* GetVehicle() const = 0;

protected:
    ~IPlayer() {}
};

// A vehicle (Vehicle), as its team's formation asks about it.
class IFormationVehicle
{
public:
    // World units per second.
    virtual float GetCruisingSpeed() const = 0;
    // The vehicle's slot in its team's formation.
    virtual int GetIndexInTeam() const = 0;
    virtual CVector GetPosition() const = 0;

protected:
    ~IFormationVehicle() {}
};

// A hunt quest (DynamicQuestHunt), as the intersection queries tell it of a
// destroyed vehicle.
class IDynamicQuestHunt
{
public:
    // The belong of the destroyed vehicle.
    virtual void OnVehicleKilled(int belong) = 0;

protected:
    ~IDynamicQuestHunt() {}
};

// A town (Town), as the ray queries and the attack rule pick towns.
class ITown
{
public:
    // The town prototype's "NumCollisionLayersBelowVehicle" (non-negative).
    virtual int GetNumCollisionLayersBelowVehicle() const = 0;
    // Recounts whether one of the town's dynamic quests is still open
    // (NOT_TAKEN or PROCESSING); a quest calls it whenever its status changes.
    virtual void UpdateQuestsGenerated() = 0;
    // The ids of the dynamic quests this town hires for, without the hunts
    // while the player has taken a hunt.
    virtual std::vector<int> GetDynamicQuestIds() const = 0;
    // ---- as a reach quest watches its target town and a convoy quest
    // sends a caravan
    virtual bool IsRuined() const = 0;
    // The settlement's location of the kind (LocationKind); null for none.
    virtual Obj* GetLocationOfKind(int kind) const = 0;
    // A new caravan team of the town bound for the location; null when
    // none was spawned.
    virtual Obj* SpawnCaravanToLocation(Obj* location) = 0;

protected:
    ~ITown() {}
};

// A complex physical object (ComplexPhysicObj and its kinds), as the
// repository it owns asks after its cargo changed: the body's mass is
// recomputed from the parts and the cargo.
class IComplexPhysicObj
{
public:
    virtual void ApplyMassShape() = 0;

protected:
    ~IComplexPhysicObj() {}
};

class GeomRepository;

// A chest (Chest), as the repositories that hand their objects to chests
// and take them from chests ask.
class IChest
{
public:
    // The chest's own repository; null when it has none.
    virtual GeomRepository* GetRepository() const = 0;
    // The child leaves the chest and its repository without a change
    // notice; true when it was the chest's child there.
    virtual bool ReleaseChild(Obj* child) = 0;
    // Takes from the source each held live object whose parent is the chest
    // or, with takeOrphans, that has none; the chest removes itself when it
    // is left empty.
    virtual void TakeItemsFrom(GeomRepository* source, bool takeOrphans) = 0;

protected:
    ~IChest() {}
};

// A team (Team and its kinds), as a prefab moves and turns its vehicles.
// A vehicle joins a team through the team's AddChild (Obj's).
class ITeam
{
public:
    virtual int GetVehicleCount() const = 0;
    // Null for an index outside the list.
    virtual Obj* GetVehicle(int index) const = 0;

protected:
    ~ITeam() {}
};

class CStr;

// A vehicle (Vehicle and its kinds), as a prefab places it.
class IVehicle
{
public:
    // Puts the vehicle at the position on the ground (its wheels on it).
    virtual void SetGamePositionOnGround(const CVector& position, bool flag) = 0;

    // ---- as a complex object aims its guns at the vehicle
    // A point of the vehicle's path, delay seconds ahead.
    virtual CVector PickRandomPathPoint(float delay) = 0;
    // The vehicle's box sides, metres.
    virtual CVector GetSize() const = 0;
    // ---- as the info cone asks: a trailer is pointed at through the
    // vehicle that tows it (its parent).
    virtual bool IsTrailer() const = 0;
    // ---- as the player drives it and the radio manager hears of it
    // No chassis, or chassis health at most 0.001.
    virtual bool IsWithoutHealth() const = 0;
    // The chassis health and fuel values and maxima; 0 without a chassis.
    virtual float GetHealth() const = 0;
    virtual float GetMaxHealth() const = 0;
    virtual float GetFuel() const = 0;
    virtual float GetMaxFuel() const = 0;
    virtual void SetIsPlayerVehicle(bool on) = 0;
    virtual void SetMoveStatus(int status) = 0;
    virtual void SetDrivingMode(int mode) = 0;
    virtual void SetHorn(bool on) = 0;
    // The linked objects stop reporting to the player's radio manager.
    virtual void UnsubscribeLinkedFromPlayer() = 0;
    virtual bool IsGodMode() const = 0;
    virtual void SetGodMode(bool on) = 0;
    // The live vehicles that own an entry of the linked-object list (the
    // vehicle itself excluded), in list order.
    virtual void CollectLinkedVehicles(std::vector<Obj*>& out) const = 0;
    // The vehicle's repository; null when it has none.
    virtual GeomRepository* GetRepository() const = 0;
    virtual bool AddItemsToRepository(const CStr& prototypeName, int amount) = 0;
    virtual bool RemoveItemsFromRepository(const CStr& prototypeName, int amount) = 0;
    virtual bool HasAmountOfItemsInRepository(const CStr& prototypeName, int amount) const = 0;
    virtual bool CanPlaceItemsToRepository(const CStr& prototypeName, int amount) const = 0;
    // The vehicle's world position, as the player's scenery fade reads it
    // with the size above (x width, z length).
    virtual CVector GetPosition() const = 0;

    // ---- as the vehicle's own parts ask (its chassis refuses every change
    // of the health while god mode holds)
    // Every wheel back to its intact look (a part of the vehicle was
    // repaired).
    virtual void RepairWheels() = 0;

    // ---- as the map passage carries it to the next level
    // The physical object's own placement (PhysicObj's).
    virtual void SetPosition(const CVector& position) = 0;
    virtual CVector GetDirection() = 0;
    virtual void SetDirection(const CVector& direction) = 0;
    // Radius of the intersection sphere; 0 without one.
    virtual float GetIntersectionRadius() const = 0;
    // The prototype's "Priority": the pass-grid flags its free-place
    // searches use.
    virtual int GetPassGridPriority() const = 0;
    // The speed along the vehicle's direction (0 stops it).
    virtual void SetCustomLinearVelocity(float speed) = 0;

    // ---- as its team drives it
    // Metres per second, clamped to 0 .. the vehicle's maximum speed.
    virtual void SetCruisingSpeed(float speed) = 0;
    // The vehicle's position in its team's list; -1 outside a team.
    virtual void SetIndexInTeam(int index) = 0;
    virtual int GetDrivingMode() const = 0;
    virtual int GetMoveStatus() const = 0;
    // Drives to the point (move status 2).
    virtual void MoveToPoint(const CVector& point) = 0;
    // Stops firing and holds fire for msc milliseconds.
    virtual void StartBurstTimer(int msc) = 0;
    // The NPC motion controller that drives it; -1 for none.
    virtual int GetNpcMotionControllerId() const = 0;
    // Off switches the vehicle's updating off unless it is off already; on
    // switches on only a vehicle that this call switched off.
    virtual void SetUpdatingEnabled(bool on) = 0;

    // ---- as its role drives it (the role is an object of the container,
    // held by id)
    // The role object of the stored id; null when none is stored or the id
    // is stale.
    virtual Obj* GetRole() const = 0;
    // Removes the role object held before (not when it is the new one) and
    // keeps the new one's id; null for none.
    virtual void SetRole(Obj* role) = 0;
    // On: fires at the target (none: at nothing) in bursts of random
    // length; off: holds fire. Called every frame while it fires.
    virtual void FireInBursts(bool on, float dt, Obj* target) = 0;
    // The cabin's maximum speed, lowered to the script's limit while that
    // holds, m/s.
    virtual float GetMaxSpeed() const = 0;

    // ---- as a wandering team equips it
    // One of the cabin model's drawn skins at random (none without a cabin
    // model).
    virtual void SetRandomSkin() = 0;

protected:
    ~IVehicle() {}
};

class CStr;

// A dummy object (DummyObject and its kinds), as a prefab gives it the
// model its record names.
class IDummyObject
{
public:
    virtual void SetModelName(const CStr& name) = 0;

protected:
    ~IDummyObject() {}
};

// A trigger (Trigger), as the server's triggers file reader hands it its
// element and starts it.
class ITrigger
{
public:
    // The trigger state that is switched off.
    static constexpr int kStateOff = 2;
    // Reads the element: unless the trigger is running, an "active" of "0"
    // switches it off; then its "event" children and its "script" child.
    virtual void LoadDefinition(XmlDocument* doc, XmlNode* element) = 0;
    virtual int GetTriggerState() const = 0;
    virtual bool HasScript() const = 0;
    virtual void Activate() = 0;

protected:
    ~ITrigger() {}
};

// The target names the destroy quests (DynamicQuestDestroy) keep between
// games, as the scene file carries them in its "TargetNamesForDestroy"
// element. Set with DynamicScene::SetDestroyQuestNames.
class IDestroyQuestNames
{
public:
    // Replaces the kept names by those of the element.
    virtual void LoadTargetNames(XmlDocument* doc, XmlNode* element) = 0;
    virtual void SaveTargetNames(XmlDocument* doc, XmlNode* element) = 0;
    // Whether a name is left; a town offers a destroy quest only then.
    virtual bool HasTargetNames() const = 0;
    // Removes a name drawn from the pool and answers it (a made-up one when
    // the pool is empty).
    virtual CStr TakeTargetName() = 0;

protected:
    ~IDestroyQuestNames() {}
};

// A compound gun (CompoundGun), as the complex object that carries it
// outlines its sub-guns.
class ICompoundGun
{
public:
    virtual int GetSubGunCount() const = 0;
    // Null for an index outside the sub-guns.
    virtual Obj* GetSubGun(int index) const = 0;

protected:
    ~ICompoundGun() {}
};

struct ModelGeomInfo;

// A vehicle splinter (VehicleSplinter), as a complex object throws a part
// off: the splinter takes over the part's node (it owns it from then on)
// and builds its geoms from the part's geometry placements. Its mass,
// skin, animations, auto-disable and dead timer are set through its
// SimplePhysicObj operations.
class IVehicleSplinter
{
public:
    virtual void TakeOverNode(SgNode* node, const ModelGeomInfo* placements, int count) = 0;

protected:
    ~IVehicleSplinter() {}
};

// A gadget (Gadget), as the vehicle that carries it installs it and hands
// it the parts it modifies.
class IGadget
{
public:
    // The cabin's gadget slot the gadget sits in.
    virtual int GetSlotNum() const = 0;
    // The slot the vehicle found for it (-1: it asks for none).
    virtual void SetSlotNum(int slot) = 0;
    // Applies (or, with false, withdraws) the gadget's modifications to
    // the vehicle, or to one of its parts.
    virtual void ApplyTo(Obj* vehicle, bool apply) = 0;
    virtual void ApplyToPart(Obj* part, bool apply) = 0;

protected:
    ~IGadget() {}
};

// A static auto gun (StaticAutoGun), as a vehicle role that keeps its
// distance from an enemy weighs how far the gun reaches.
class IStaticAutoGun
{
public:
    // The largest firing range of its guns; 0 without guns.
    virtual float GetMaxFiringRange() const = 0;

protected:
    ~IStaticAutoGun() {}
};

// A vehicle's guns (Vehicle), as its role weighs what the vehicle can hit
// and how far it reaches.
class IVehicleFirepower
{
public:
    typedef std::vector<int, KernelAllocator<int>> IdList;
    // The longest reach of its guns, scaled by its role's and the global
    // firing-range factors.
    virtual float GetMaxFiringRange() = 0;
    // The sum of its guns' ratings (a compound gun summing its sub-guns).
    virtual float GetTotalGunValue() = 0;
    // The number of its guns (a compound gun's sub-guns each) whose line
    // of fire to the point is free of everything but the ignored objects
    // (the vehicle itself is always ignored): from where it stands, and as
    // if it stood at the position.
    virtual float GetLineOfFireValue(const CVector& point, const IdList& ignoredIds) = 0;
    virtual float GetLineOfFireValueFrom(const CVector& position, const CVector& point, const IdList& ignoredIds) = 0;

protected:
    ~IVehicleFirepower() {}
};

// A vehicle recollection (VehicleRecollection): where one vehicle has been
// over the last seconds of game time, so enemies can aim at where the
// player's vehicle was a moment ago. The vehicle that creates it points it
// at itself and reads positions back.
class IVehicleRecollection
{
public:
    virtual void SetVehicle(Obj* vehicle) = 0;
    // Game seconds of the object container's clock. While nothing is
    // recorded: the vehicle's own position, the zero vector without one.
    virtual CVector GetPositionAtTime(float time) const = 0;

protected:
    ~IVehicleRecollection() {}
};

// A gun or a compound gun (Gun, CompoundGun), as the vehicle that carries
// it weighs the damage it could deal now.
class IGunDamage
{
public:
    typedef std::vector<int, KernelAllocator<int>> IdList;
    // At the point, ignoring the objects of the ids.
    virtual float GetDamageAt(const CVector& point, const IdList& ignoredIds) = 0;
    // From a place to the point.
    virtual float GetDamageFrom(const CVector& from, const CVector& point, const IdList& ignoredIds) = 0;

protected:
    ~IGunDamage() {}
};

// A location (Location), as the map passage places the arriving player.
class ILocation
{
public:
    virtual CVector GetPosition() const = 0;
    // The location its "ExitLocation" names; null when it names none or no
    // location.
    virtual ILocation* GetExitLocation() const = 0;

protected:
    ~ILocation() {}
};

// An NPC motion controller (NPCMotionController), as the map passage takes
// the escort along.
class INPCMotionController
{
public:
    // The object it controls, resolved by its id; null when that is gone.
    virtual Obj* GetControlledObject() const = 0;

protected:
    ~INPCMotionController() {}
};

// A dynamic quest (DynamicQuest and its kinds), as the map passage tells
// it that the player leaves the level: a quest in progress is forgotten, a
// peace quest keeps its offer, a hunt ends its season.
class IDynamicQuest
{
public:
    virtual void OnLeaveMap() = 0;
    // The status (NameTables.h: 0 NOT_TAKEN .. 4 FORGOTTEN) and the id of
    // the hiring town, -1 when none; the towns count their open quests by
    // them.
    virtual int GetStatus() const = 0;
    virtual int GetHirerId() const = 0;

protected:
    ~IDynamicQuest() {}
};

// A blast wave (BlastWave), as the guns, shells and breakable objects that
// set one off credit it.
class IBlastWave
{
public:
    // The object credited with the wave's damage.
    virtual void SetDamageSource(int objectId) = 0;
    // The explosion type (a gun's "ExplosionType").
    virtual void SetGunValue(int value) = 0;
    // The explosion type of the gun that fired the shell of that id.
    virtual void SetSourceGun(int shellId) = 0;
    virtual float GetForceIntensity() const = 0;
    virtual int GetDamageSource() const = 0;

protected:
    ~IBlastWave() {}
};

// What a hit handler or a blast wave fills before it changes the state of
// a unit or a breakable: the blast data first, then the state.
class IBlastTarget
{
public:
    virtual void SetBlastCenter(const CVector& centre) = 0;
    virtual void SetBlastForce(float force) = 0;
    virtual void SetHitByBlast(bool hit) = 0;
    virtual void SetState(int state) = 0;
    virtual int GetState() const = 0;

protected:
    ~IBlastTarget() {}
};

// A walking unit (PhysicUnit), as the hit handlers kill it (state 1).
class IPhysicUnit : public IBlastTarget
{
protected:
    ~IPhysicUnit() {}
};

// A breakable object (BreakableObject), as the hit handlers and the blast
// wave break or destroy it and the ropes tie themselves to it.
class IBreakableObject : public IBlastTarget
{
public:
    // Its states: 0 standing, 1 broken, 2 destroyed.
    virtual bool IsDestroyable() const = 0;
    virtual float GetCriticalHitEnergy() const = 0;
    // Whether destroying it sets off a blast wave.
    virtual bool HasBlastWave() const = 0;
    // The dynamic scene's id of "DestroyEffectType".
    virtual int GetDestroyEffectType() const = 0;
    virtual void SetDestroyEffectName(const CStr& name) = 0;
    // A contact with still geometry: a fallen object at rest is disabled
    // and loses its base joint.
    virtual void OnStaticContact() = 0;
    // The rope (or broken rope) breaks, or re-ties, when this one breaks.
    virtual void ConnectRope(int ropeId) = 0;
    virtual bool DisconnectRope(int ropeId) = 0;
    // The dynamic scene's hit kind of "EffectType" (its hit effects).
    virtual int GetEffectType() const = 0;
    // A blast wave of its prototype's blast-wave prototype at its position,
    // credited to it and of its belong; null without one.
    virtual Obj* CreateBlastWave() = 0;

protected:
    ~IBreakableObject() {}
};

// ---- the shells' reactions to a hit, as the collision handlers set them
// off (Rocket, MortarShell, Bullet)
// A rocket explodes where it hits.
class IRocket
{
public:
    virtual void Explode() = 0;

protected:
    ~IRocket() {}
};

// A mortar shell explodes where it hits; its explosion stands for the
// gun's blast wave.
class IMortarShell
{
public:
    virtual void Explode() = 0;

protected:
    ~IMortarShell() {}
};

// A bullet: its tracer ends at the point it hit.
class IBullet
{
public:
    virtual void SetTracerHit(const CVector& point) = 0;

protected:
    ~IBullet() {}
};
