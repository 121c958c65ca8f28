#pragma once
// Submarine: the cut-scene carrier that takes the player's vehicle to
// another map. It waits at its place; a script starts it (StartMotionToPort):
// a two-shot cinematic begins, the submarine sails straight to the port
// until its load point "LP_PART01" lies on the port, opens its platform
// (animation action 1), and sends the player's vehicle along an exit path.
// When the vehicle reaches the end of that path, or the player skips or
// ends the cinematic, the player passes to the next map. A reloaded
// submarine waits at its place again.
//
// The cinematic, the camera record and the debug drawing are the
// application's, reached through the server host. The vehicle and the
// player are known by their ids at every use. Made only from its prototype.
#include "Server/CinematicPath.h"
#include "Server/Objects/DummyObject.h"
#include "Server/Objects/Monsters/MonsterClass.h"
#include "Server/Objects/Monsters/SubmarinePrototypeInfo.h"
#include "core/CameraPathPoint.h"
#include "core/KernelAlloc.h"

#include <vector>

class Vehicle;
struct ScriptMethodBinding;

class Submarine : public DummyObject
{
    DECLARE_RTCLASS(Submarine)
public:
    enum MotionState
    {
        MOTION_IDLE = 0,
        MOTION_SAILING = 1,
        MOTION_OPENING_PLATFORM = 2,
        MOTION_VEHICLE_SENT = 3,
    };
    static const char* const kLoadPoint;  // "LP_PART01"
    static const ScriptMethodBinding s_scriptMethods[];

    explicit Submarine(const SubmarinePrototypeInfo* info);
    ~Submarine() override;

    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    SubmarinePrototypeInfo* GetPrototypeInfo() const override;
    // Obj's handling first; the end of the exit path (from the player's
    // vehicle only) and the cinematic's skip and end start the passage.
    int ProcessEvent(const GameEventRecord& event) override;
    bool CanHaveChild(const rtClass* childClass) const override;
    // ---- properties: "PlacePosition" 75 and "PortPosition" 76
    DECLARE_MONSTER_PROPERTY_TABLE()
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;
    // The simple object's update; with dt > 0 one step of the sailing or
    // the platform.
    void Update(float frameTime, int updateMode) override;
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveToXML(XmlDocument* doc, XmlNode* element) override;
    // The node, then the guides: the entry path, the sailing line and the
    // load point's cross.
    void SyncNode() override;
    // The direction from the place to the port, back at the place, and the
    // position at which the load point lies on the port.
    void PostLoadStep1() override;

    void InitPosition();
    // Phase 1 (the script's start) or 3 (the vehicle sent off).
    void StartMotionToPort(int phase);
    void MoveToPort(float dt);
    void WaitForPlatform();
    // The first shot's keys: one per camera point of the entry path
    // (relative to the origin), or one at the application camera's place.
    std::vector<CameraPathPoint, KernelAllocator<CameraPathPoint>> BuildCinematicPath(const CVector& origin) const;
    void StartPassage(const GameEventRecord& event, bool checkSender);

    int GetMotionState() const { return m_motionState; }
    const CVector& GetPlacePosition() const { return m_placePosition; }
    const CVector& GetPortPosition() const { return m_portPosition; }
    const CVector& GetDirectionToPort() const { return m_direction; }
    const CVector& GetTargetPosition() const { return m_targetPosition; }
    const CVector& GetVelocity() const { return m_velocity; }
    CinematicPath& GetEntryPath() { return m_entryPath; }
    const CStr& GetNextMap() const { return m_nextMap; }
    const CStr& GetNextMapLocation() const { return m_nextMapLocation; }
    int GetNextMapAngle() const { return m_nextMapAngle; }

private:
    // The player's vehicle when it is a vehicle; null otherwise.
    static Vehicle* PlayerVehicle();
    // The load point's world position now.
    CVector LoadPointPosition() const;

    int m_motionState = MOTION_IDLE;
    CVector m_placePosition{0, 0, 0};
    CVector m_portPosition{0, 0, 0};
    CVector m_direction{0, 0, 0};
    CVector m_targetPosition{0, 0, 0};
    CVector m_velocity{0, 0, 0};
    CinematicPath m_entryPath;   // "EntryPath"
    CStr m_nextMap;              // "NextMap"
    CStr m_nextMapLocation;      // "NextMapLocation"
    int m_nextMapAngle = -1;     // "NextMapAngle", -1 none
};
