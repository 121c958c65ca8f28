#pragma once
// Vehicle: the game's central object, a complex object whose named parts
// (chassis, cabin, basket, guns) sit on load points of the chassis model,
// with wheels of its own joined to its body by hinge-2 joints, two item
// repositories (the basket's grid and the ground's drop repository), the
// installed gadgets and a number of per-vehicle modes.
//
// Ownership: the vehicle owns the neighbourhood sphere, both repositories
// and the two look boxes; wheels, parts and gadgets are objects of the
// container, held by pointer; the trailer, role and recollection by id.
// A vehicle is made only from its prototype and cannot be cloned.
//
// Sections: Vehicle.cpp (class, life cycle, children, moves, properties,
// queries over vehicles), Vehicle_assembly.cpp (parts, wheels, load points,
// physics on and off, ground placement, size, driving values),
// Vehicle_parts.cpp (part lookups and state accessors),
// Vehicle_modifiers.cpp (the "hp", "maxhp", "fuel" and "maxfuel"
// modifiers), Vehicle_repository.cpp (the basket repository and cargo),
// Vehicle_state.cpp (value, AI record, visibility, small accessors),
// Vehicle_update.cpp (the per-frame update, the neighbourhood scan, physics
// on and off by the distance to the player), Vehicle_engine.cpp (gears and
// axle motors), Vehicle_chassis.cpp (wheel steering, brakes, wheel spin,
// pressing force, suspension looks), Vehicle_controls.cpp (throttle,
// speeds, the steering step, seating wheels, horn, drowning),
// Vehicle_paths.cpp (the direction of the frame, the stuck check, paths),
// Vehicle_probes.cpp (path corners, probe boxes, avoidance),
// Vehicle_recollection.cpp (the delayed position enemies aim at). The own
// motion far from the player is VehicleKinematics.
#include "Server/Ai/AI.h"
#include "Server/ExternalPaths.h"
#include "Server/IntersectionManager.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ComplexPhysicObj.h"
#include "Server/Objects/VehiclePrototypeInfo.h"
#include "core/AIParam.h"
#include "core/Quaternion.h"
#include "core/ref_ptr.h"

#include <cstdint>
#include <map>
#include <vector>

class AnimatedModel;
class AnimatedModelsServer;
class Basket;
class Cabin;
class Chassis;
class GeomBox;
class GeomRepository;
class GeomRepositoryItem;
class GeomSphere;
class PhysicBody;
class RangeEx;
class SearchPath;
class Vehicle;
class VehicleKinematics;
class Wheel;
struct DamageInfo;
struct ScriptMethodBinding;


// The twelve part slots, in their order.
extern const char* const kVehiclePartSlots[12];

// One wheel of the vehicle, at its load point in the vehicle's frame.
struct WheelSlot
{
    CVector m_position{0, 0, 0};
    Quaternion m_rotation;
    bool m_present = false;
    Wheel* m_wheel = nullptr;
};

// The application messages a vehicle posts.
const int APPMSG_VEHICLE_GADGET_CHANGED = 66551;  // (vehicle id, slot number)
const int APPMSG_PLAYER_VEHICLE_PART_SET = 66558; // (part prototype id)

// The steps of the vehicle's update, in their order. Those marked "host"
// belong to other parts of the game, which do them through the update host;
// the others are the vehicle's own and the host only hears of them.
enum class VehicleUpdateStep
{
    Recollection,        // the recollection made or dropped
    Death,               // the death update of a dead vehicle
    PhysicsByDistance,
    Die,                 // a vehicle whose health ran out dies
    CustomGuns,          // host: script-controlled guns turn and report
    PlayerFuelAndDistance,
    Role,                // the role's update (the host hears of it first)
    Scan,
    SelectTarget,        // host: the player's target under the cursor
    NoticeEnemies,       // host: the player's enemies around
    TargetLock,          // host: the player's target lock
    Movement,
    WaterDeath,
    PressingForce,
    Brakes,
    Engine,
    WheelSteering,
    Suspension,
    SteerTrailer,        // the trailer follows
    Headlights,
    Stoppage,
    StopScriptFire,      // host: driving mode 0 stops the script's fire
};

// What the vehicle's update leaves to the rest of the game; set once with
// Vehicle::SetUpdateHost, none by default.
class VehicleUpdateHost
{
public:
    virtual ~VehicleUpdateHost() {}
    virtual void RunStep(Vehicle& vehicle, VehicleUpdateStep step, float dt) = 0;
};

// Where a corner of a path can be taken (see Vehicle::GetPathCorner).
struct PathCorner
{
    CVector direction{0, 0, 0};
    CVector origin{0, 0, 0};
    float reachRadius = 0.0f;
    float turnAngle = 0.0f;
    float brakingDistance = 0.0f;
};

class Vehicle : public ComplexPhysicObj, public IVehicle, public IFormationVehicle, public IVehicleFirepower
{
    DECLARE_RTCLASS(Vehicle)
public:
    typedef std::vector<WheelSlot, KernelAllocator<WheelSlot>> WheelSlots;
    typedef std::map<int, Obj*, std::less<int>, KernelAllocator<std::pair<const int, Obj*>>> GadgetMap;
    typedef AIParam::IdList IdList;

    explicit Vehicle(const VehiclePrototypeInfo* info);
    ~Vehicle() override;
    VehiclePrototypeInfo* GetPrototypeInfo() const override;

    // ---- life cycle and children (Vehicle.cpp)
    void OnCreated() override;
    void Remove() override;
    void SetPassed() override;
    void SetBelong(int belong) override;
    bool AddChild(Obj* child) override;
    bool RemoveChild(Obj* child) override;
    bool CanHaveChild(const rtClass* childClass) const override;
    void SetPositionImpl(const CVector& position) override;
    void SetRotationImpl(const Quaternion& rotation) override;
    void SetLinearVelocity(const CVector& velocity) override;
    float GetMass() override;

    // "DriftCoeff" 12 and "GadgetAntiMissileRadius" 13.
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;
    static void RegisterPropertyNames();
    static PropertyTable s_properties;

    // Every vehicle of the update list and every live static gun that is
    // in no repository, is an enemy of the source's belong and is nearer
    // than the radius.
    static void CollectEnemiesInRadius(const Obj* source, float radius, IdList& ids);
    static IdList GetAllVehicleIds();
    // What the guns of the part map could deal now (compound guns and guns
    // through IGunDamage), the vehicle itself ignored.
    float GetDamageAt(const CVector& point, const IdList& ignoredIds);
    float GetDamageFrom(const CVector& from, const CVector& point, const IdList& ignoredIds);

    // ---- assembly (Vehicle_assembly.cpp)
    // Post-load step 1: the wheels on the chassis' load points.
    void PostLoadStep1() override;
    // Post-load step 2: the suspension nodes and the engine sound.
    void PostLoadStep2() override;
    // The three slots must take their own classes (asserted); gadgets
    // move their modifications; the cabin and the basket follow up.
    void SetPart(const CStr& name, VehiclePart* part, bool noFollowUp) override;
    void OnCabinChanged();
    void RemoveUnfittingParts();
    IdList TakeOffAllGuns();
    void SetUpdatingByODE(bool on) override;
    void SetGamePositionOnGround(const CVector& position, bool align) override;
    // The extent of all parts: x width, y height, z length.
    void ComputeSize();
    void SetThrottle(float throttle, bool autoBrake);
    bool IsBrakingHard() const;
    float GetMaxSpeed() const override;
    float GetMaxTorque() const;
    // Slot 0's are "LP_WHL01L" and "LP_SSP01L"; a negative slot has none.
    static const CStr& WheelLoadPointName(int slot);
    static const CStr& SuspensionLoadPointName(int slot);
    void RepairWheels() override;

    // ---- lookups and state (Vehicle_parts.cpp)
    Chassis* GetChassis() const;
    Cabin* GetCabin() const;
    Basket* GetBasket() const;
    Chassis* GetOwnChassis() const;
    Cabin* GetOwnCabin() const;
    Basket* GetOwnBasket() const;
    void SetCabin(VehiclePart* part);
    void SetBasket(VehiclePart* part);
    float GetHealth() const override;
    float GetMaxHealth() const override;
    float GetFuel() const override;
    float GetMaxFuel() const override;
    RangeEx* GetHealthRange() const;
    RangeEx* GetFuelRange() const;
    bool IsHealthExhausted() const;
    float GetControl() const;
    float GetControlFactor() const;
    int GetCabinGadgetSlotCount(const CStr& resourceName) const;
    float GetArmourDurability() const;
    float GetArmourMaxDurability() const;
    float GetArmourDurCoeff(int damageType) const;
    CVector GetSize() const override { return m_size; }
    // Where the vehicle was up to delay seconds ago (a random share of it,
    // scaled by GameTimeMult), from its recollection; its own position
    // without one (Vehicle_recollection.cpp).
    CVector PickRandomPathPoint(float delay) override;
    bool IsGodMode() const override { return m_godMode; }
    void SetGodMode(bool on) override { m_godMode = on; }
    bool IsWithoutHealth() const override { return IsHealthExhausted(); }
    bool IsTrailer() const override { return m_isTrailer; }
    void MarkAsTrailer() { m_isTrailer = true; }
    bool IsPlayerVehicle() const { return m_isPlayerVehicle; }

    // ---- as the player, its radio manager and the map passage reach the
    // vehicle (IVehicle)
    void SetIsPlayerVehicle(bool on) override { m_isPlayerVehicle = on; }
    // The driving issue's controls read these; until then they are kept.
    void SetMoveStatus(int status) override { m_moveStatus = status; }
    void SetDrivingMode(int mode) override;
    void SetHorn(bool on) override;
    int GetMoveStatus() const override { return m_moveStatus; }
    int GetDrivingMode() const override { return m_drivingMode; }
    bool IsHornOn() const { return m_horn; }
    // The vehicles seen by the neighbourhood scan.
    void UnsubscribeLinkedFromPlayer() override;
    void CollectLinkedVehicles(std::vector<Obj*>& out) const override;
    CVector GetPosition() const override { return ComplexPhysicObj::GetPosition(); }
    void SetPosition(const CVector& position) override { ComplexPhysicObj::SetPosition(position); }
    CVector GetDirection() override { return ComplexPhysicObj::GetDirection(); }
    void SetDirection(const CVector& direction) override { ComplexPhysicObj::SetDirection(direction); }
    float GetIntersectionRadius() const override;
    int GetPassGridPriority() const override { return m_priority; }
    // Along the vehicle's direction; 0 stops it.
    void SetCustomLinearVelocity(float speed) override;
    int GetPriority() const { return m_priority; }
    float GetDriftCoeff() const { return m_driftCoeff; }
    void EnterStoppage() { ++m_stoppageMode; }
    void LeaveStoppage();
    bool IsInStoppageMode() const { return m_stoppageMode != 0; }
    void EnterOilMode() { ++m_onOilMode; }
    void LeaveOilMode();
    bool IsOnOilMode() const { return m_onOilMode != 0; }
    void EnterSmokeScreen() { ++m_inSmokeScreenMode; }
    void LeaveSmokeScreen();
    bool IsInSmokeScreenMode() const { return m_inSmokeScreenMode != 0; }
    float GetAngleToPoint(const CVector& point) const;
    bool IsPointOutsideFrontSector(const CVector& point) const;

    // ---- modifiers (Vehicle_modifiers.cpp)
    bool ApplyModifier(const Modifier& modifier) override;

    // ---- repository (Vehicle_repository.cpp)
    GeomRepository* GetRepository() const override { return m_repository.get(); }
    GeomRepository* GetDropRepository() const { return m_dropRepository.get(); }
    bool AddItemsToRepository(const CStr& prototypeName, int amount) override;
    bool AddItemToRepository(GeomRepositoryItem& item, bool dropToGround);
    bool AddObjectToRepository(Obj* object);
    bool RemoveItemsFromRepository(const CStr& prototypeName, int amount) override;
    bool HasAmountOfItemsInRepository(const CStr& prototypeName, int amount) const override;
    bool CanPlaceItemsToRepository(const CStr& prototypeName, int amount) const override;
    int UpdateRepository();
    void DamageRepositoryItems(float amount);
    float GetTotalMass() override;
    void ResetSavedFlag() override;

    const WheelSlots& GetWheels() const { return m_wheels; }
    const GadgetMap& GetGadgets() const { return m_gadgets; }
    int GetNumDrivenWheels() const { return m_numDrivenWheels; }
    float GetCameraHeight() const { return m_cameraHeight; }
    float GetThrottle() const { return m_throttle; }
    bool HasHomingLauncher() const { return m_hasHomingLauncher; }

    // ---- value, AI record, visibility and small accessors (Vehicle_state.cpp)
    // The parts' value scaled by the armour's durability ratio (cabin and
    // basket together).
    int GetSchwarz() override;
    AI* GetAI() const override { return &m_ai; }
    // Shows or hides the vehicle only when that changes its hidden flag.
    void SetVisibility(bool visible);
    bool IsHidden() const { return m_hidden; }
    void SetHeadlights(bool on);
    // Above the mass centre by 0.4 of the height, along the vehicle's up.
    CVector GetNodePosition() override;
    // Seconds to the next periodic check: shorter while simulated.
    float GetRandomCheckInterval() const;
    // A push proportional to the vehicle's weight: force and turn (object
    // axes) in units of its weight.
    void ApplyWeightScaledPush(const CVector& force, const CVector& turn);
    // The burnt look of a part at death.
    static void PlayPartDeathActions(PhysicBody* part);
    // Obsolete: asserts, then answers 0.35 of the size's length.
    float GetRadius() const;
    float GetTurboThrottleValue() const { return m_turboThrottleValue; }
    int GetIndexInTeam() const override { return m_indexInTeam; }
    void SetNpcMotionControllerId(int id) { m_npcMotionControllerId = id; }
    float GetCruisingSpeed() const override { return m_cruisingSpeed; }
    // True from reading a saved "CruisingSpeed" until the first post-load
    // step: the vehicle is being restored, not joining anew.
    bool IsCruisingSpeedRestored() const { return m_cruisingSpeedRestored; }
    // The skin that post-load step 2 applies: the player's vehicle loads
    // the stored skin into every part's model.
    int GetSkinFromModel(int skin);
    // The vehicles' AI functions; each answers an empty value.
    static AIParam AIOnDefend(Obj* owner);
    static AIParam AIOnAttack(Obj* owner);
    static AIParam AIOnMove(Obj* owner);
    static AIParam AIOnDead(Obj* owner);
    // ---- as its team drives it (Vehicle_team.cpp)
    void SetIndexInTeam(int index) override { m_indexInTeam = index; }
    void StartBurstTimer(int msc) override;
    int GetNpcMotionControllerId() const override { return m_npcMotionControllerId; }
    void SetUpdatingEnabled(bool on) override;
    // The entry of the vehicle's own id in its parent team's side-step map;
    // (0, 0, 0) without a team or an entry.
    CVector GetTeamSideStep() const;
    int GetBurstHoldMs() const { return m_burstHoldMs; }
    bool IsUpdatingSwitchedOffByTeam() const { return m_updatingSwitchedOff; }
    // ---- as its role drives it (Vehicle_team.cpp)
    Obj* GetRole() const override;
    void SetRole(Obj* role) override;
    // Vehicle_weapons.cpp: the burst timer and the guns' fire.
    void FireInBursts(bool on, float dt, Obj* target) override;
    bool IsFiringInBursts() const { return m_firingInBursts; }
    int GetBurstTargetId() const { return m_burstTargetId; }

protected:
    bool IsThePlayers() const;
    void CreateWheelSlots();
    // The chassis and where its load points are read, found once for all
    // the wheels of a post-load step.
    struct ChassisLoadPoints
    {
        Chassis* chassis = nullptr;
        const AnimatedModelsServer* server = nullptr;  // the host's; answers by model name
        const AnimatedModel* model = nullptr;           // the chassis prototype's, without such a server
        bool Find(const CStr& name, CMatrix& out) const;
    };
    ChassisLoadPoints GetChassisLoadPoints() const;
    void AttachWheel(int slot, bool fresh, const ChassisLoadPoints& chassis);
    // The wheel's suspension node on the chassis' node at its load point.
    void PlaceSuspensionNode(int slot, const ChassisLoadPoints& chassis);
    void CreateEngineSoundNode();
    void RecomputeHomingLauncher();
    void SubscribeToPlayer();
    // Files the gadget under its slot number (AddChild's part).
    void FileGadget(Obj* gadget);
    // Moves or turns every present wheel as the body did.
    void CarryWheels(const CVector& oldPosition, const Quaternion& oldRotation);

    WheelSlots m_wheels;
    bool m_horn = false;
    bool m_godMode = false;
    bool m_immortalMode = false;
    int m_stoppageMode = 0;
    int m_onOilMode = 0;
    int m_inSmokeScreenMode = 0;
    float m_turboThrottleTime = 0.0f;
    float m_turboThrottleValue = 1.0f;
    GadgetMap m_gadgets;
    float m_gadgetAntiMissileRadius = 0.0f;
    float m_diffRatio;
    float m_maxEngineRpm;
    float m_lowGearShiftLimit;
    float m_highGearShiftLimit;
    float m_steeringSpeed;
    bool m_isTrailer = false;
    int m_moveStatus = 0;
    int m_drivingMode = 0;
    float m_cruisingSpeed = 0.0f;
    // A restored vehicle keeps the speed it was saved with; only a new one
    // starts at its maximum, and only a joining one takes its team's.
    bool m_cruisingSpeedRestored = false;
    // Post-load step 1 met wheels read from a saved game: step 2 leaves
    // them where the save put them instead of on their slots.
    bool m_wheelsFromSave = false;
    bool m_maxSpeedLimited = false;
    float m_maxSpeedLimit = 0.0f;
    bool m_forcedMaxTorqueSet = false;
    float m_forcedMaxTorque = 0.0f;
    float m_throttle = 0.0f;
    float m_brake = 0.0f;
    bool m_autoBrake = true;
    float m_driftCoeff;
    float m_steer = 0.0f;
    CVector m_pastTakingPos{0, 0, 0};
    bool m_inventoryMessagePending = true;
    int m_numDrivenWheels = 0;
    bool m_isPlayerVehicle = false;
    CVector m_size{0, 0, 0};
    uint8_t m_priority;
    bool m_hasHomingLauncher = false;
    GeomBox* m_lookBox = nullptr;    // owned
    GeomBox* m_targetBox = nullptr;  // owned
    GeomSphere* m_takingGeom = nullptr;  // owned
    ref_ptr<GeomRepository> m_repository;
    ref_ptr<GeomRepository> m_dropRepository;
    int m_nodeStates[2] = {0, 12};
    SgNode* m_engineSoundNode = nullptr;
    float m_cameraHeight;
    float m_cameraMaxDist;
    int m_trailerId = -1;
    int m_recollectionId = -1;
    int m_roleId = -1;
    bool m_releasingChild = false;

    // ---- value, AI record, visibility and small accessors
    // The node states to the basket's and then the cabin's model, the first
    // as their effect action.
    void ApplyNodeStates();
    mutable AI m_ai;  // bound to the prototype's decision matrix
    bool m_hidden = false;
    int m_indexInTeam = -1;
    int m_npcMotionControllerId = -1;
    SgNode* m_headlightNodes[2] = {nullptr, nullptr};
    // ---- as its team drives it
    int m_burstHoldMs = 0;             // milliseconds of the last held fire
    bool m_updatingSwitchedOff = false;  // by SetUpdatingEnabled (false)
    // ---- as its role drives it
    bool m_firingInBursts = false;  // the last FireInBursts order
    int m_burstTargetId = -1;       // its target; -1 none

public:
    // ---- the per-frame update (Vehicle_update.cpp)
    static void SetUpdateHost(VehicleUpdateHost* host);
    void Update(float frameTime, int updateMode) override;
    CVector ComputeMoveDirection(float dt);
    void ScanNeighbourhood();
    void SubscribePlayer(int playerVehicleId);
    void UnsubscribePlayer(int playerVehicleId);
    void UpdateChestNotifications();
    const GeomUserDataSet& GetSeenGeoms() const { return m_seenGeoms; }
    bool IsStuck() const { return m_wasStuck; }
    void SetImmortalMode(bool on) { m_immortalMode = on; }
    bool IsImmortalMode() const { return m_immortalMode; }
    void SetRoleId(int id) { m_roleId = id; }
    int GetRoleId() const { return m_roleId; }
    void SetCustomControl(bool on) { m_customControlEnabled = on; }

    // ---- engine and gears (Vehicle_engine.cpp)
    void UpdateEngine(float dt);
    // The wheels' motors from the engine's state as it stands: the speed
    // the throttle asks for at the current gear, the torque the throttle,
    // the turbo and the rim speed give.
    void DriveWheels();
    int GetCurrentGear() const { return m_currentGear; }
    void SetCurrentGear(int gear) { m_currentGear = gear; }
    float GetEngineRpm() const { return m_engineRpm; }
    float GetAverageRpm() const { return m_averageRpm; }
    float GetWheelSpin() const { return m_wheelSpin; }
    void SetTurboThrottle(float seconds, float factor);
    float GetTurboThrottleTime() const { return m_turboThrottleTime; }
    // The axle gear ratios of gears 0 to 4.
    static const float kGearRatios[5];

    // ---- chassis dynamics (Vehicle_chassis.cpp)
    virtual void UpdateWheelSteering(float dt);
    void UpdateBrakes(bool updateLights);
    void SetHeadlightState(bool on);
    void UpdateWheelSpin();
    // The mean spin of the wheels about their axles, signed by the
    // direction of travel.
    float MeasureWheelSpin() const;
    void ApplyPressingForceAndDrift();
    void UpdateSuspensionNodes();
    float GetSteeringWheelAngle() const;
    Wheel* GetFirstWheel() const;
    void AddWheelContact() { ++m_wheelContacts; }
    int GetWheelContactCount() const { return m_wheelContacts; }
    int GetBrakeLightState() const { return m_nodeStates[0]; }
    int GetHeadlightState() const { return m_nodeStates[1]; }

    // ---- driving controls (Vehicle_controls.cpp)
    void StopWithSelfBraking();
    void EngageHandBrake() { m_handBrake = true; }
    bool IsHandBrakeOn() const { return m_handBrake; }
    float GetBrake() const { return m_brake; }
    void SetBrake(float brake) { m_brake = brake; }
    float GetRealThrottle() const { return m_realThrottle; }
    float GetSteer() const { return m_steer; }
    void SetSteer(float steer) { m_steer = steer; }
    int GetSteerState() const { return m_steerState; }
    void SetCruisingSpeed(float speed) override;
    float GetReducedMaxSpeed() const { return GetMaxSpeed() * 0.6f; }
    void LimitMaxSpeed(float limit);
    void UnlimitMaxSpeed() { m_maxSpeedLimited = false; }
    void SetForcedMaxTorque(float torque);
    void ResetForcedMaxTorque() { m_forcedMaxTorqueSet = false; }
    void Steer(const CVector& move);
    void SeatWheel(WheelSlot& slot);
    void RotateAboutUpAxis(PhysicObj* object, float angle);
    void MoveToPoint(const CVector& point) override;
    const CVector& GetDestination() const { return m_destination; }
    int SetExternalPath(const ExternalPath* path);
    int SetExternalPathByName(const CStr& name);
    bool StopMovingAlongPath();
    bool OnPathEndReached();
    CVector GetPathNextPoint() const;
    CVector GetPathLastPoint() const;
    void PlaceToEndOfPath();
    const SearchPath* GetPath() const { return m_path; }
    int GetPathNum() const { return m_pathNum; }
    bool IsMovingAlongExternalPath() const { return m_isMovingAlongExternalPath; }
    void CheckWaterDeath(float dt);

    // ---- probes and obstacle avoidance (Vehicle_probes.cpp)
    PathCorner GetPathCorner(const CVector& point, const CVector& following, bool strict);
    CVector GetDirectionToPoint(const CVector& point, const CVector& following);
    bool IsPointPassed(const CVector& point, const CVector& following, bool strict);
    void PlaceProbeBox(bool look, const CVector& position, const CVector& destination, const CVector& heading);
    CVector ComputeAvoidance(const CVector& position, const CVector& predicted, const CVector& velocity,
                             const CVector& heading, bool look, CVector& desired);
    CVector AvoidObstacle(GeomUserData* obstacle, const CVector& position, const CVector& predicted,
                          const CVector& velocity, const CVector& heading, bool look, CVector& desired);
    GeomBox* GetProbeBox(bool look) const { return look ? m_lookBox : m_targetBox; }
    // The seen list as the scan would leave it (for the avoidance's callers).
    void AddSeenGeom(GeomUserData* record) { m_seenGeoms.Insert(record); }

    // ---- simplified motion far from the player (Vehicle_paths.cpp)
    void UpdatePhysicsByDistance();
    void MoveWithoutPhysics(float dt);
    void UpdateOwnMotion(float frameTime) override { MoveWithoutPhysics(frameTime); }
    CVector GetLinearVelocity() const override;
    VehicleKinematics* GetKinematics() const { return m_kinematics; }
    // The kinematics record the assembly makes with the wheels.
    void CreateKinematics();

protected:
    // The host's step, when there is a host.
    void RunHostStep(VehicleUpdateStep step, float dt);
    void UpdateMovement(float dt);
    void FollowPath(float dt);
    void UpdatePlayerFuelAndDistance(float dt);
    void UpdateStuckCheck(float dt, const CVector& direction);

    // ---- driving state
    int m_currentGear = 0;
    float m_engineRpm = 0.0f;
    float m_averageRpm = 0.0f;
    float m_rpmSamples[10] = {};
    int m_rpmSampleCount = 0;
    float m_wheelSpin = 0.0f;
    float m_realThrottle = 0.0f;
    bool m_handBrake = false;
    int m_steerState = 0;
    int m_wheelContacts = 0;
    CVector m_destination{0, 0, 0};
    SearchPath* m_path = nullptr;  // owned
    int m_pathNum = -1;
    int m_pathIndex = 0;
    bool m_isMovingAlongExternalPath = false;
    bool m_canBeDistractedFromMoving = false;
    bool m_customControlEnabled = false;
    int m_customControlWeapons = 0;
    GeomUserDataSet m_seenGeoms;
    GeomUserDataSet m_prevSeenGeoms;
    ClassFilter m_scanClassFilter;
    float m_scanTimer = 0.0f;
    CVector m_moveDirection{0, 0, 0};
    bool m_moveDirectionValid = false;
    bool m_wasStuck = false;
    CVector m_prevPosToCheckStuck{0, 0, 0};
    float m_timeOutToCheckStuck = 0.0f;
    int m_chestsInReach = 0;
    int m_prevChestsInReach = 0;
    SgNode* m_hornSoundNode = nullptr;
    VehicleKinematics* m_kinematics = nullptr;  // owned

public:
    typedef std::map<int, bool, std::less<int>, KernelAllocator<std::pair<const int, bool>>> GunPointedMap;

    // ---- combat helpers (Vehicle_combat.cpp)
    // The longest reach of the object's guns; for a vehicle scaled by its
    // role's and the global firing-range factors.
    static float ComputeMaxFiringRange(const ComplexPhysicObj* object);
    // Every gun outside the special-weapon slots steps towards the point.
    void TurnWeaponsTowards(const CVector& point, float dt);
    // The guns that can shoot at the point and are aimed at it fire (the
    // others stop); compound guns are switched without the tests.
    void FireFromWeaponCustom(bool enable, const CVector& point, Obj* target);
    // The same for any object with gun parts (a boss's parts): without the
    // vehicle's smoke-screen rule and target ids.
    static void FireObjectWeapons(ComplexPhysicObj* object, bool enable, const CVector& point, Obj* target);
    // Turns every gun part of the object towards the target's aim point
    // (into aim) when the target is alive and that point lies within the
    // object's longest reach; answers whether it did. aim is the origin for
    // a target that is not there.
    static bool AimObjectWeapons(ComplexPhysicObj* object, Obj* target, float dt, CVector& aim);
    void FireFromWeaponCustom2(bool enable, int objectId);
    void FireAtTarget(bool fire, float dt, Obj* target);
    float GetTotalGunValue() override;
    // Each gun whose line is free counts 1; the vehicle's own id joins the
    // ignored ones. From a position: every fire point moved with the
    // vehicle.
    float GetLineOfFireValue(const CVector& point, const IdList& ignoredIds) override;
    float GetLineOfFireValueFrom(const CVector& position, const CVector& point, const IdList& ignoredIds) override;
    CVector GetCustomControlWeaponsAimPoint() const;
    void SelectTargetUnderCursor(float dt);
    void NoticeEnemiesAround();
    void UpdateTargetLock(float dt);
    // Every gun stops firing (driving mode 0, death).
    void StopScriptFire();

    // ---- weapon controls (Vehicle_weapons.cpp)
    // The script weapon step of the update.
    void UpdateCustomGuns(float dt);
    void UpdateCustomGunPointing();
    float GetMaxFiringRange() override { return ComputeMaxFiringRange(this); }
    void TurnWeaponsTowardsPoint(const CVector& point, float dt) { TurnWeaponsTowards(point, dt); }
    void FireFromWeaponCustomAt(bool enable, const CVector& point, Obj* target)
    {
        FireFromWeaponCustom(enable, point, target);
    }
    bool SetPartFiring(const CStr& partName, bool fire);
    void PlayRechargeSound();

    // ---- the weapon state
    int GetTargetId() const { return m_targetId; }
    void SetTargetId(int id) { m_targetId = id; }
    int GetLockedTargetId() const { return m_lockedTargetId; }
    int GetLockCandidateId() const { return m_lockCandidateId; }
    float GetLockTimer() const { return m_lockTimer; }
    void SetCustomControlWeapons(int mode) { m_customControlWeapons = mode; }
    int GetCustomControlWeapons() const { return m_customControlWeapons; }
    void SetCustomControlWeaponsTarget(const CVector& point) { m_customControlWeaponsTarget = point; }
    void SetCustomControlWeaponsTargetObj(int id) { m_customControlWeaponsTargetObj = id; }
    const GunPointedMap& GetGunPointed() const { return m_gunPointed; }
    GunPointedMap& GetGunPointed() { return m_gunPointed; }
    uint32_t GetBurstStartTime() const { return m_burstStartTime; }
    uint32_t GetBurstLength() const { return m_burstLength; }
    bool IsBurstFiring() const { return m_burstFiring; }
    int GetRechargeSoundId() const { return m_rechargeSoundId; }

protected:
    int m_targetId = -1;
    CVector m_customControlWeaponsTarget{0, 0, 0};
    int m_customControlWeaponsTargetObj = -1;
    GunPointedMap m_gunPointed;
    uint32_t m_burstStartTime = 0;  // kernel milliseconds
    uint32_t m_burstLength = 0;     // milliseconds
    bool m_burstFiring = false;
    int m_rechargeSoundId = -1;
    int m_lockCandidateId = -1;
    float m_lockTimer = 0.0f;  // seconds
    int m_lockedTargetId = -1;

public:
    // ---- damage (Vehicle_damage.cpp)
    // Obj's damage slot: the vehicle's own filter and armour.
    void Damage(const DamageInfo& damage) override { TakeDamage(damage); }
    void TakeDamage(const DamageInfo& damage);
    int GetLastDamageType() const { return m_lastDamageType; }
    VehiclePart* GetLastDamagedPart() const;

    // ---- death (Vehicle_death.cpp)
    void Die();
    void DropChest();
    void UpdateDeath(float dt);
    int GetDeathDamage() const { return m_deathDamage; }
    float GetTimeAfterDeath() const { return m_timeAfterDeath; }
    int GetNumBlownParts() const { return m_numBlownParts; }
    float GetTimeAfterLastBlow() const { return m_timeAfterLastBlow; }

    // ---- the wheels through the life cycle, role, skins, recollection
    // (Vehicle_lifecycle.cpp)
    void SetSpace(dSpaceID space) override;
    void DisableBody() override;
    void EnableBody() override;
    void DisableCollision(bool alsoMark) override;
    void EnableCollision(bool alsoMark) override;
    void SetSkin(int skin) override;
    void CollectGeomIds(GeomIdList& ids) override;
    void ShowContourNodes() override;
    void HideContourNodes() override;
    int GetSchwarzFor(const Obj* coefficientSource) override;
    Obj* CloneThroughXml() override;
    void Show();
    void Hide();
    void SetRandomSkin() override;
    void UpdateRecollection();
    IVehicleRecollection* GetRecollection() const;
    int GetRecollectionId() const { return m_recollectionId; }
    void CreateDeathBlastWave();
    // A knocked-off wheel: it flies off the vehicle at 0.5 to 1.5 times the
    // speed and goes 60 s later; its slot is emptied.
    void BlowOffWheel(int slot, float speed);
    // A blown-up wheel: its blow effect stays, the wheel goes.
    void RemoveWheel(int slot);
    // Throws off or blows up a part of the part map.
    void ThrowOffPart(VehiclePart* part, float speed) { BreakOffPart(part, speed); }
    void BlowUpPart(VehiclePart* part) { BlowPart(part); }

    // ---- gadgets (Vehicle_gadgets.cpp)
    // The cabin's slot the gadget can take now, -1 none.
    int FindGadgetSlot(Obj* gadget) const;
    bool AddGadget(Obj* gadget);
    void RevalidateGadgets();

    // ---- trailer (Vehicle_trailer.cpp)
    void JoinTrailer(Obj* trailer, bool attachedNow);
    void AttachTrailer(const CStr& prototypeName);
    void DetachTrailer();
    Vehicle* GetTrailer() const;
    bool TrailerExists() const { return GetTrailer() != nullptr; }
    virtual CStr GetTrailerName() const;
    void SteerTrailer();
    dJointID GetTrailerJoint() const { return m_trailerJoint; }
    // "LP_TRAIL01": the hitch on the basket's and the chassis' models.
    static CStr TrailerLoadPointName();
    // The load point in the part's model; false without part or point.
    static bool FindPartLoadPoint(const VehiclePart* part, const CStr& name, CMatrix& out);
    const CVector& GetTrailerAnchor() const { return m_trailerAnchor; }

    // ---- the script methods (Vehicle_script.cpp), and what they reach
    static const ScriptMethodBinding s_scriptMethods[];
    void SetCanBeDistractedFromMoving(bool on) { m_canBeDistractedFromMoving = on; }
    bool CanBeDistractedFromMoving() const { return m_canBeDistractedFromMoving; }
    const CVector& GetCustomControlWeaponsTarget() const { return m_customControlWeaponsTarget; }
    int GetCustomControlWeaponsTargetObj() const { return m_customControlWeaponsTargetObj; }
    bool IsCustomControlEnabled() const { return m_customControlEnabled; }
    int GetTrailerId() const { return m_trailerId; }
    bool IsMaxSpeedLimited() const { return m_maxSpeedLimited; }
    float GetMaxSpeedLimit() const { return m_maxSpeedLimit; }
    bool IsForcedMaxTorqueSet() const { return m_forcedMaxTorqueSet; }
    float GetForcedMaxTorque() const { return m_forcedMaxTorque; }

    // ---- saved state (Vehicle_xml.cpp)
    bool SaveToXML(XmlDocument* doc, XmlNode* element) override;
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;

protected:
    void ReleaseTrailerJoint();
    int m_lastDamageType = 1;
    int m_lastDamagedPartId = -1;
    int m_deathDamage = 1;
    float m_timeAfterDeath = 0.0f;
    int m_numBlownParts = 0;
    float m_timeAfterLastBlow = 0.0f;
    dJointID m_trailerJoint = nullptr;  // owned while the trailer is joined
    CVector m_trailerAnchor{0, 0, 0};
    CVector m_trailerLoadPointOffset{0, 0, 0};
};
