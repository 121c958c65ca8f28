#pragma once
// Boss04: the fourth boss, a machine that never moves by physics, built of
// named parts of which "MAIN" is a Boss04Part. It stands three stations
// around itself (children it moves and turns with itself) and, while in
// its spawning state, launches drones from load points of the "MAIN"
// model, each flying a path drawn from the boss's path names. Scripts move
// it through its life with "NextState" (waiting, spawning, dead). A
// destroyed station breaks off the boss parts bound to it; when every
// station is destroyed the boss dies: the stations are let go, the drones
// are blown up and let go, and the boss is marked dead.
//
// Stations and drones are objects of the container, held by pointer while
// they are children; removal from the world detaches them, which takes
// them out of the lists. A spawn that lacks the "MAIN" model, load points
// or path names, and a station or drone prototype that makes nothing, is
// logged and makes nothing. Made only from its prototype.
#include "Server/Objects/Base/ComplexPhysicObj.h"

#include <vector>

class AnimatedModel;
class Boss04Drone;
class Boss04Station;

class Boss04PrototypeInfo : public ComplexPhysicObjPrototypeInfo
{
public:
    typedef std::vector<NameList, KernelAllocator<NameList>> BindingList;
    typedef std::vector<int, KernelAllocator<int>> IdList;

    ~Boss04PrototypeInfo() override;
    // The complex object's keys, then "StationPrototype", "DronePrototype",
    // "TimeBetweenDrones", "MaxDrones" (a negative value is ignored),
    // "DroneSpawningLps" and the "StationToPartBindings" list.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The station and drone prototype ids from their names.
    void PostLoad() override;
    // The bones of the drone load points in the model of "MAIN" (once).
    void LoadFromModel(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    int m_stationPrototypeId = -1;
    int m_dronePrototypeId = -1;
    float m_timeBetweenDrones[2] = {10.0f, 20.0f};  // "TimeBetweenDrones", seconds, either order
    unsigned m_maxDrones = 0;                       // "MaxDrones"
    BindingList m_stationToPartBindings;            // entry i: parts lost with station i
    IdList m_droneSpawningLpIds;
    CStr m_stationPrototypeName;                    // "StationPrototype"
    CStr m_dronePrototypeName;                      // "DronePrototype"
    NameList m_droneSpawningLps;                    // "DroneSpawningLps"
};

class Boss04 : public ComplexPhysicObj
{
    DECLARE_RTCLASS(Boss04)
public:
    enum State
    {
        STATE_WAITING = 0,
        STATE_SPAWNING = 1,
        STATE_DEAD = 2,
    };
    typedef std::vector<Boss04Station*, KernelAllocator<Boss04Station*>> StationList;
    typedef std::vector<Boss04Drone*, KernelAllocator<Boss04Drone*>> DroneList;

    static const ScriptMethodBinding s_scriptMethods[];

    // The body disabled, state waiting.
    explicit Boss04(const Boss04PrototypeInfo* info);
    ~Boss04() override;

    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    Boss04PrototypeInfo* GetPrototypeInfo() const override;
    // The complex object's answer; GE_BOSS04_STATION_DESTROYED then goes to
    // OnStationDestroyed and answers 1.
    int ProcessEvent(const GameEventRecord& event) override;
    // The physical update, then in the spawning state a drone attempt at
    // every end of the random delay.
    void Update(float frameTime, int updateMode) override;
    // A station or a drone also enters its list and takes the boss as its
    // parent.
    bool AddChild(Obj* child) override;
    bool CanHaveChild(const rtClass* childClass) const override;
    // A station or drone of the lists leaves them and its parent.
    bool RemoveChild(Obj* child) override;
    // The parts, then the stations.
    void OnCreated() override;
    // The object, then "PathNamesForDrones"; then the stations, when none
    // were read and the boss is not dead.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveToXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    // The stations are carried along; the drones are not.
    void SetPosition(const CVector& position) override;
    void SetRotation(const Quaternion& rotation) override;

    void NextState();
    void SetState(int state);
    // Three stations one unit from the centre, 120 degrees apart, the first
    // on +z, turned to face away; restoring makes them without their
    // post-load steps (a loaded level runs those).
    void CreateStations(bool restoring);
    void SpawnDrone();
    void OnStationDestroyed(const GameEventRecord& event);

    int GetState() const { return m_state; }
    const StationList& GetStations() const { return m_stations; }
    const DroneList& GetDrones() const { return m_drones; }
    typedef std::vector<CStr, KernelAllocator<CStr>> PathNameList;
    const PathNameList& GetPathNamesForDrones() const { return m_pathNamesForDrones; }
    void SetPathNamesForDrones(const PathNameList& names) { m_pathNamesForDrones = names; }

private:
    // A delay drawn from the prototype's range, as the time-out.
    void StartSpawnDelay();
    // Whether the attempt can make a drone; logs why not.
    bool CanSpawnDrone(const VehiclePart* main, const AnimatedModel* model) const;

    StationList m_stations;
    DroneList m_drones;
    PathNameList m_pathNamesForDrones;  // "PathNamesForDrones"
    int m_state = STATE_WAITING;        // "Boss04State"
    bool m_missingStationLogged = false;
    bool m_missingDroneLogged = false;
    bool m_missingBindingLogged = false;
};
