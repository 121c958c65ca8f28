#pragma once
// Gun: the abstract base of every weapon a vehicle carries. A gun is a
// vehicle part whose body turns about the vehicle's up axis within the
// yaw limits of its load point and whose barrel (a child node of the gun's
// node) pitches within the prototype's stops; it fires from its fire points
// in turn, at most once per 60 / firing rate seconds, from a charge of
// shells that is recharged from a shell pool. The launchers supply Fire.
//
// Ownership: the barrel node belongs to the gun's node tree. The two ray
// geoms of the line-of-fire tests are shared by all guns and live until
// Gun::ShutdownRays (or the program's end). Server update thread only.
//
// Sections: Gun.cpp (class, prototype values, properties, script
// bindings, barrel, value), Gun_aim.cpp (turning, aiming, line of fire),
// Gun_fire.cpp (trigger, shots, charges, barrel animation, recoil,
// statistics), Gun_state.cpp (run-time XML, map passage, events).
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Guns/GunPrototypeInfo.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "core/CMatrix.h"

#include <cstdint>
#include <vector>

class GeomRay;
class SgNode;
struct ScriptMethodBinding;

class Gun : public VehiclePart, public IGun, public IGunDamage
{
    DECLARE_RTCLASS(Gun)
public:
    typedef IGunDamage::IdList IdList;

    explicit Gun(const GunPrototypeInfo* info);
    ~Gun() override = 0;

    // ---- the operations a gun adds (turning and aiming: Gun_aim.cpp)
    // One turning step of body and barrel towards a world point.
    virtual void TurnToPoint(const CVector& point, float dt);
    // The current fire direction points at the point (and not away).
    virtual bool IsAimedAt(const CVector& point);
    // Presses (true) or releases the trigger; true when a shot went.
    virtual bool SetFiring(bool on);
    float GetDamageAt(const CVector& point, const IdList& ignoredIds) override;
    virtual float GetDamage() { return m_damage; }
    virtual bool CanShootAt(const CVector& point, IdList ignoredIds);
    virtual bool CanShootFrom(const CVector& from, const CVector& point, IdList ignoredIds);
    float GetDamageFrom(const CVector& from, const CVector& point, const IdList& ignoredIds) override;
    virtual float GetShellDamage() { return m_damage; }
    virtual bool IsWithinStopAngles();
    virtual bool CanFire();
    virtual void ApplyRecoil();
    // Launches the shells of one shot; every launcher has its own.
    virtual void Fire() = 0;
    virtual bool ControlsBarrelAnimation() { return false; }
    virtual bool IsBarrelAnimationOn() { return false; }

    // ---- Obj and the body
    Object* Clone() override;
    GunPrototypeInfo* GetPrototypeInfo() const override;
    int ProcessEvent(const GameEventRecord& event) override;
    void SetPassed() override;
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;
    void Update(float frameTime, int updateMode) override;
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    // Hiding stops the trigger; the next shot is then due at once.
    void DisableUpdating() override;
    int GetSchwarzFor(const Obj* coefficientSource) override;
    // Subscribes to the cinematic fade-in.
    void PostLoadStep1() override;
    // The part's model set-up, then the barrel.
    void PostLoadStep2() override;

    static void RegisterPropertyNames();
    static PropertyTable s_properties;
    static const ScriptMethodBinding s_scriptMethods[];

    // ---- IGun
    int GetChargeSize() const override { return int(m_chargeSize); }
    SgNode* GetBarrel() const override { return m_barrel; }
    // Lower into [-3.1425927, 0], upper into [0, 3.1425927].
    void SetStopAngles(float lower, float upper) override;
    void SetBaseAngle(float angle) override { m_mountingYawOffset = angle; }

    // ---- aiming (Gun_aim.cpp)
    void ComputeAim(const CVector& point, float dt, float& yaw, float& pitch);
    bool IsElevationWithinStops(const CVector& direction);
    bool IsTargetInLineOfFire(int targetId);
    // The fire point's matrix times the barrel's world matrix.
    CMatrix GetFirePointMatrix(uint32_t index) const;
    CVector GetFirePosition() const;
    CVector GetFireDirection() const;
    CVector GetAimOrigin() const;
    void GetAimAngles(float& yaw, float& pitch) const;
    void SetTargetId(int id) { m_targetId = id; }
    int GetTargetId() const { return m_targetId; }
    // The shared ray geoms go (before the physics library closes).
    static void ShutdownRays();

    // ---- shooting (Gun_fire.cpp)
    bool Shoot();
    void Reload();
    void StartRecharge();
    uint32_t GetShellsToLoad() const;
    float GetRechargeTime() const;
    bool HasDurability() const;
    void UpdateBarrelAnimation();
    void StopFiringAnimation();
    void CountShotStatistics();
    // The fire pattern every launcher shares: the shot counted, one shell of
    // the gun's shell prototype made through the container, told its gun,
    // given the owner's belong and placed at the current fire point; null
    // when none could be made. A launcher of several shells a shot counts
    // the shot once and launches the others uncounted.
    Obj* LaunchShell(bool countShot = true);

    // ---- accessors
    int GetDamageType() const { return m_damageType; }
    float GetFiringRate() const { return m_firingRate; }
    float GetFiringRange() const { return m_firingRange; }
    float GetTurningSpeed() const { return m_turningSpeed; }
    int GetShellPrototypeId() const { return m_shellPrototypeId; }
    uint32_t GetShellsInCurrentCharge() const { return m_shellsInCurrentCharge; }
    // Cut to the charge size.
    void SetShellsInCurrentCharge(uint32_t shells);
    uint32_t GetShellsInPool() const { return m_shellsInPool; }
    void SetShellsInPool(uint32_t shells) { m_shellsInPool = shells; }
    int GetChargeState() const { return m_chargeState; }
    void SetChargeState(int state) { m_chargeState = state; }
    float GetCurrentReChargingTime() const { return m_currentReChargingTime; }
    float GetMountingYawOffset() const { return m_mountingYawOffset; }
    void SetMountingYawOffset(float offset) { m_mountingYawOffset = offset; }
    bool IsWithCharging() const;
    bool IsWithShellsPoolLimit() const;
    int GetShellsPoolSize() const;
    int GetNumFirePoints() const;
    float GetYawLowStop() const { return m_yawLowStop; }
    float GetYawHighStop() const { return m_yawHighStop; }
    float GetLowStop() const { return m_lowStop; }
    float GetHighStop() const { return m_highStop; }
    float GetCurrentYaw() const { return m_currentYaw; }
    uint32_t GetCurBarrelNum() const { return m_curBarrelNum; }
    float GetTimeSinceLastShot() const { return m_timeSinceLastShot; }
    bool IsFiring() const { return m_isFiring; }
    bool WasShot() const { return m_wasShot; }
    bool JustShot() const { return m_justShot; }
    float GetRecoilForce() const { return m_recoilForce; }

protected:
    // The first Vehicle among the gun's ancestors; null when none.
    Obj* FindCarrierVehicle() const;
    void CreateBarrel();
    bool IsLineOfFireFree(const CVector& from, const CVector& delta, const CVector& target, const IdList& ignoredIds);
    // The ids of the gun and of each of its ancestors appended.
    void AppendSelfAndAncestors(IdList& ids) const;
    // The barrel's (or without it the identity's) world matrix.
    CMatrix GetBarrelWorldMatrix() const;

    float m_yawLowStop = 0.0f;
    float m_yawHighStop = 0.0f;
    float m_lowStop;
    float m_highStop;
    int32_t m_targetId = -1;
    float m_damage;
    uint32_t m_curBarrelNum = 0;
    float m_currentYaw = 1000000.0f;
    float m_timeSinceLastShot = 1000.0f;
    bool m_isFiring = false;
    int32_t m_shellPrototypeId;
    int32_t m_damageType;
    float m_firingRate;
    float m_firingRange;
    float m_recoilForce;
    float m_turningSpeed;
    uint32_t m_chargeSize;
    float m_rechargingTime;
    float m_reChargingTimePerShell;
    uint32_t m_shellsInPool;
    int32_t m_chargeState = 0;
    float m_currentReChargingTime = 0.0f;
    uint32_t m_shellsInCurrentCharge;
    SgNode* m_barrel = nullptr;  // in the gun node's tree
    bool m_wasShot = false;
    bool m_justShot = false;
    float m_mountingYawOffset = 0.0f;
    // A saved barrel rotation read before the barrel was made.
    bool m_hasPendingBarrelRotation = false;
    Quaternion m_pendingBarrelRotation;
};
