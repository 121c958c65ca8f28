#pragma once
// Boss03: the flying third boss, an animated complex object of named boss
// parts that never moves by physics: every step sets its position and
// rotation. Its life has three phases. While placing drones only its cabin
// "CAB04" can be hurt: it flies to a drone place, opens the cabin, drops a
// drone into the team it owns, closes the cabin, flies to a shooting place
// and turns towards the player's vehicle for a while. Once the cabin is
// broken off its wings "WING01" and "WING02" can be hurt and it flies a
// named camera path over and over, facing the player's vehicle. With both
// wings gone it stops firing, breaks apart and is removed; the team and
// its drones stay. Its guns fire at the player's vehicle in every phase.
// The boss's own health is locked except in LIVE_SMALL_HELICOPTER, which
// only SetLiveState enters.
//
// The drone team is an object of the container and the boss's only child;
// the boss points at it without owning it. The wing path is a copy of the
// application's camera path, taken through the cinematic movers' source of
// path copies, and owned by the boss. Made only from its prototype.
//
// Sections: Boss03.cpp (class, live states, damage, children, saving),
// Boss03_flight.cpp (turning, the scripted flight, the wing flight, the
// drone cycle, script methods).
#include "Server/Objects/Base/AnimatedComplexPhysicObj.h"
#include "Server/Objects/Monsters/Boss03PrototypeInfo.h"
#include "Server/components/Range.h"
#include "core/scoped_ptr.h"

#include <vector>

class Boss03Part;
class CinematicFlyPath;
class Team;
struct ScriptMethodBinding;

class Boss03 : public AnimatedComplexPhysicObj
{
    DECLARE_RTCLASS(Boss03)
public:
    enum LiveStatus
    {
        LIVE_PLACING_DRONES = 0,
        LIVE_FIGHTING_WITH_WINGS = 1,
        LIVE_SMALL_HELICOPTER = 2,
        LIVE_DEAD = 3,
    };
    enum DroneSpawningStatus
    {
        DRONE_DECIDING = 0,
        DRONE_FLYING_TO_SPAWN = 1,
        DRONE_START_PLACING = 2,
        DRONE_PLACING_NOW = 3,
        DRONE_END_PLACING = 4,
        DRONE_FLYING_TO_SHOOT = 5,
        DRONE_SHOOTING = 6,
    };
    typedef std::vector<CVector, KernelAllocator<CVector>> PointList;

    static const char* const kMainPart;      // "MAIN"
    static const char* const kCabinPart;     // "CAB04"
    static const char* const kWing1Part;     // "WING01"
    static const char* const kWing2Part;     // "WING02"
    static const char* const kDroneLoadPoint;  // "LP_LOAD01"
    // Seconds the cabin stays open after a drone left it.
    static constexpr float kPlacingTime = 3.0f;
    static const ScriptMethodBinding s_scriptMethods[];

    // The state names; "" outside the tables.
    static const char* GetLiveStatusName(int state);
    static const char* GetDroneSpawningStatusName(int state);
    // The class's property names: none of its own.
    static void RegisterProperties();

    explicit Boss03(const Boss03PrototypeInfo* info);
    ~Boss03() override;

    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    Boss03PrototypeInfo* GetPrototypeInfo() const override;
    // The animated object's update; with dt > 0 one step of the live state,
    // then the guns fire at the player's vehicle.
    void Update(float frameTime, int updateMode) override;
    // Obj's names first; "hp" reaches the health, which stays locked
    // outside LIVE_SMALL_HELICOPTER.
    bool ApplyModifier(const Modifier& modifier) override;
    // The source is remembered; the named part gets a "dur" modifier and the
    // boss an "hp" one (an empty or unknown name is logged instead).
    void Damage(const DamageInfo& info) override;
    // A team child becomes the drone team; a second one is asserted.
    bool AddChild(Obj* child) override;
    bool CanHaveChild(const rtClass* childClass) const override;
    bool RemoveChild(Obj* child) override;
    // The parts, then the drone team of "settlementTeam".
    void OnCreated() override;
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveToXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    // Back in LIVE_PLACING_DRONES with the cabin damageable.
    void PostLoadStep1() override;
    // The body's looping action 4 from its start.
    void PostLoadStep2() override;

    // ---- live state
    void SetLiveState(int state);
    // True (the change refused) outside LIVE_SMALL_HELICOPTER.
    bool IsHealthLocked(float* newValue);
    bool IsHealthModifierLocked(const Modifier*, float* newValue) { return IsHealthLocked(newValue); }
    // The part of the name when it is a boss part; a part of another class
    // is asserted and answered null.
    Boss03Part* GetBoss03Part(const CStr& name) const;
    void MakePartsUndamageable();
    float ComputeMaxPartsDurability() const;
    float GetPartsDurability() const;
    float GetMaxPartsDurability() const { return m_maxPartsDurability; }

    // ---- flight and drones (Boss03_flight.cpp)
    bool TurnPitchTowards(float dt, float targetPitch);
    bool TurnYawTowards(float dt, const CVector& direction);
    void FacePlayer(float dt);
    void MoveTo(const CVector& target, const CVector& finalDirection);
    void UpdateMove(float dt);
    void SetMoveState(int state) { m_moveState = state; }
    void StartFlyingWithWings();
    void FlyAlongPath(float dt);
    void SetDroneSpawningState(int state);
    void UpdateDroneSpawning(float dt);
    void SpawnDrone();
    // Placing starts now: false, and nothing changed, with a full team or
    // outside a flight to a drone place.
    bool StartPlacingDrone();

    int GetLiveStatus() const { return m_liveStatus; }
    int GetDroneSpawningStatus() const { return m_droneSpawningStatus; }
    int GetMoveState() const { return m_moveState; }
    const CVector& GetVelocity() const { return m_velocity; }
    const CVector& GetMoveTarget() const { return m_moveTarget; }
    const CVector& GetMoveFinalDirection() const { return m_moveFinalDirection; }
    float GetPitchSpeed() const { return m_pitchSpeed; }
    float GetYawSpeed() const { return m_yawSpeed; }
    float GetPlacingTimer() const { return m_placingTimer; }
    float GetShootingTimer() const { return m_shootingTimer; }
    float GetCurrentFlyTime() const { return m_currentFlyTime; }
    const CinematicFlyPath* GetCurrentFlyPath() const { return m_currentFlyPath.get(); }
    Team* GetDroneTeam() const { return m_droneTeam; }
    const PointList& GetDronePlaces() const { return m_dronePlaces; }
    const PointList& GetShootPlaces() const { return m_shootPlaces; }
    const CStr& GetPathNameForFlyingWithWings() const { return m_pathNameForFlyingWithWings; }
    void SetPathNameForFlyingWithWings(const CStr& name) { m_pathNameForFlyingWithWings = name; }
    Range& GetHealth() { return m_health; }

private:
    // The part of the name, when the boss has it, made (un)damageable.
    void SetPartDamageable(const char* name, bool damageable);
    // The part's body, when the boss has it.
    VehiclePart* Part(const char* name) const { return GetPart(CStr(name)); }
    int DroneCount() const;
    // The drone team of the game's "settlementTeam" prototype, made and
    // adopted; restoring: made as a loaded object is.
    void MakeDroneTeam(bool restoring);
    // The entry actions of the two flight states: a random place of the
    // list, flown to facing away from the boss.
    void StartFlightToPlace(const PointList& places);
    // The guns aim and fire at the target while it lives and is in range.
    void FireAtTarget(float dt, Obj* target);
    void ReadPlaces(XmlDocument* doc, XmlNode* element, const char* name, float hover, PointList& places);
    void WritePlaces(XmlDocument* doc, XmlNode* element, const char* name, const PointList& places) const;

    Range m_health;
    CVector m_velocity{0, 0, 0};
    float m_pitchSpeed = 0.0f;
    float m_yawSpeed = 0.0f;
    PointList m_dronePlaces;     // "DronePlaces"
    PointList m_shootPlaces;     // "ShootPlaces"
    int m_liveStatus = LIVE_PLACING_DRONES;
    int m_droneSpawningStatus = DRONE_DECIDING;
    float m_placingTimer = 0.0f;
    float m_shootingTimer = 0.0f;
    int m_moveState = 0;
    CVector m_moveTarget{0, 0, 0};
    CVector m_moveFinalDirection{0, 0, 1};
    Team* m_droneTeam = nullptr;  // the container's
    CStr m_pathNameForFlyingWithWings;  // "PathNameForFlyingWithWings"
    scoped_ptr<CinematicFlyPath> m_currentFlyPath;
    float m_currentFlyTime = 0.0f;      // "CurrentFlyTime"
    float m_maxPartsDurability = 0.0f;
};
