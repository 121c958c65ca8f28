#pragma once
// WanderersManager: keeps a level populated with travelling teams, trade
// caravans that drive fixed routes and vagabonds that enter at a map
// transition, roam from waypoint to random waypoint with pauses and leave
// at a transition. Its object element holds the waypoints, the precise
// paths between pairs of them, the caravan routes and the vagabond
// prototypes; at run time it spawns a team whenever fewer than the team
// count are alive and the reborn timer has run out, steers each of its
// teams from leg point to leg point, hears from the waypoints' locations
// when a team has arrived and chooses the next leg.
//
// Lifetimes: the teams and the waypoint locations are objects of the
// container, referred to by id only (a stale id reads as none); the teams
// are the manager's children. One wanderer state per team lives until the
// team's GE_OBJECT_DIE arrives.
//
// Errors: every configuration fault found while loading is fatal: its line
// goes to the log at level 24, the assertion hook gets "Critical error, see
// log" (or the fault's own assertion), and the load stops there. The
// manager is then inert: it spawns nothing, handles no event of its own,
// and every save writes its object element back exactly as it was read, so
// a faulty level loses nothing. Events from teams and locations it does not
// track are ignored.
//
// Sections: WanderersManager.cpp (class, legs, spawns, the frame and the
// events), WanderersManager_load.cpp (the object XML read), _save.cpp (the
// object XML written).
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "core/CVector.h"
#include "core/ref_ptr.h"
#include "landscape/Vector2.h"

#include <map>
#include <utility>
#include <vector>

class Team;

// a + (draw modulo (b - a + 1)): an int from a to b.
int RandomIntInRange(int a, int b);

class WanderersManagerPrototypeInfo : public PrototypeInfo
{
public:
    Obj* CreateObject() override;
};

class WanderersManager : public Obj
{
    DECLARE_RTCLASS(WanderersManager)
public:
    typedef std::vector<CVector2> PointList;
    typedef std::vector<int> IdList;

    // The waypoint locations' radius, metres.
    static constexpr float kLocationRadius = 30.0f;
    // A leg point this near a waypoint stands for it, metres.
    static constexpr float kLegEndTolerance = 1.0f;
    // A vagabond's pause at a waypoint, seconds.
    static constexpr float kMinPause = 30.0f;
    static constexpr float kMaxPause = 120.0f;

    struct Waypoint
    {
        bool transition = false;  // "Transition": vagabonds enter and leave the map here
        CVector2 position;        // "Coord": x, z
        int locationId = -1;      // "LocationId": the location that reports arrivals
        CStr name;                // "Name": unique, not empty
    };

    struct CaravanRoute
    {
        CStr prototypeName;  // "Prototype": the caravan team's prototype
        IdList route;        // "Locations": waypoint indices, at least two
    };

    // A stored path keeps the names it was read with, so that a path whose
    // end names no waypoint (stored under index -1) is written back as read.
    struct PrecisePath
    {
        CStr begin;
        CStr end;
        PointList points;
    };

    struct WandererState
    {
        int routeStep = 1;       // "WayPointIndex": caravans: the route position headed for
        int pathPoint = 1;       // "PrecisePathIndex": the leg point headed for
        int caravanIndex = -1;   // "CaravanInfoIndex": caravans: the route's index
        int legBegin = -1;       // "PrecisePathBegin": the leg's first waypoint
        int legEnd = -1;         // "PrecisePathEnd": the leg's last waypoint
        float timeout = 0.0f;    // "Timeout": vagabonds: seconds of pause left
        PointList legPoints;     // rebuilt from the leg's ends, never saved
    };

    typedef std::map<std::pair<int, int>, PrecisePath> PathMap;
    typedef std::map<int, WandererState> StateMap;

    explicit WanderersManager(const WanderersManagerPrototypeInfo* info);
    ~WanderersManager() override;

    Object* Clone() override;
    WanderersManagerPrototypeInfo* GetPrototypeInfo() const override;
    int ProcessEvent(const GameEventRecord& event) override;
    // The reborn timer, then the waiting vagabonds; no modifiers.
    void Update(float frameTime, int updateMode) override;
    // Obj's, then the child takes the manager's belong and the manager
    // becomes its parent.
    bool AddChild(Obj* child) override;
    // Vagabond and caravan teams only.
    bool CanHaveChild(const rtClass* childClass) const override;
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveToXML(XmlDocument* doc, XmlNode* element) override;
    // Obj's, then "TimeBeforeReborn".
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    // The states of teams that are gone are dropped; then the waypoint
    // locations (none in the container's load mode 2).
    void PostLoadStep1() override;

    // ---- legs
    // -1 when no waypoint has the name.
    int GetWaypointIndex(const CStr& name) const;
    // The points stored for exactly that pair; empty when none.
    PointList GetPrecisePath(int begin, int end) const;
    // The stored path (else the reverse one backwards), with the ends'
    // waypoints added where it does not reach within a unit of them. The
    // path point is left as it is.
    void BuildLeg(WandererState& state, int begin, int end) const;
    // The team's destination: the state's leg point at its path point, as
    // (x, 0, z). A leg collapsed to one point sends the team to that point.
    void SendToPathPoint(Team* team, const WandererState& state) const;

    // ---- spawns
    void SpawnRandom();
    void SpawnCaravan(int index);
    void SpawnVagabond(int index);

    // ---- events
    void OnLocationEntered(const GameEventRecord& event);
    void OnTeamReachedTarget(const GameEventRecord& event);
    void OnTeamDied(const GameEventRecord& event);
    void OnGuardsNeedDirection(const GameEventRecord& event);

    int GetTeamCount() const { return int(m_wandererStates.size()); }
    bool IsInert() const { return m_inert; }
    const std::vector<Waypoint>& GetWaypoints() const { return m_waypoints; }
    const PathMap& GetPrecisePaths() const { return m_precisePaths; }
    const std::vector<CaravanRoute>& GetCaravans() const { return m_caravans; }
    const IdList& GetVagabondPrototypeIds() const { return m_vagabondPrototypeIds; }
    const IdList& GetTransitions() const { return m_transitions; }
    const IdList& GetWaitingTeams() const { return m_waitingTeams; }
    const StateMap& GetWandererStates() const { return m_wandererStates; }
    // Null when the team has no state.
    WandererState* FindState(int teamId);
    int GetConfiguredTeamCount() const { return m_teamCount; }
    float GetRebornTimeout() const { return m_rebornTimeout; }
    float GetRebornTimer() const { return m_rebornTimer; }

private:
    // ---- reading (WanderersManager_load.cpp); each answers false at a
    // fatal fault, which has been reported
    bool LoadWaypoints(XmlDocument* doc, XmlNode* element);
    bool LoadPaths(XmlDocument* doc, XmlNode* element);
    bool LoadCaravans(XmlDocument* doc, XmlNode* element);
    bool LoadVagabonds(XmlDocument* doc, XmlNode* element);
    void LoadState(XmlDocument* doc, XmlNode* element);
    bool CheckConsistency(XmlDocument* doc, XmlNode* element);
    // Logs the line, gives the assertion hook the critical error and keeps
    // the element: the manager turns inert.
    void FailLoad(XmlDocument* doc, XmlNode* element, const CStr& line);
    void FailLoadAssert(XmlDocument* doc, XmlNode* element, const char* expression, int sourceLine);
    void KeepFaultyElement(XmlDocument* doc, XmlNode* element);

    // ---- writing (WanderersManager_save.cpp)
    void SavePoints(XmlDocument* doc, XmlNode* element) const;
    void SavePaths(XmlDocument* doc, XmlNode* element) const;
    void SaveCaravans(XmlDocument* doc, XmlNode* element) const;
    void SaveVagabonds(XmlDocument* doc, XmlNode* element) const;
    void SaveState(XmlDocument* doc, XmlNode* element) const;

    bool IsWaypoint(int index) const { return index >= 0 && index < int(m_waypoints.size()); }
    // The start waypoint's scene cell is marked: nothing spawns there.
    bool IsSpawnBlocked(int waypoint) const;
    // Makes the team a child, spawns its vehicles at the waypoint, stores
    // its state after sending it off and subscribes to its arrivals and
    // death.
    void AdoptTeam(Team* team, int start, WandererState& state);
    void SubscribeTo(int objectId, int eventId);
    // At post-load: the states whose team is not a live team go, and the
    // waiting ids without a state.
    void DropStatesWithoutTeams();

    typedef std::map<CStr, int> WaypointIndex;

    WaypointIndex m_waypointIndex;          // name -> index in m_waypoints
    std::vector<Waypoint> m_waypoints;      // "Points", in file order
    PathMap m_precisePaths;                 // "Paths", by (begin, end)
    std::vector<CaravanRoute> m_caravans;   // "Caravans", in file order
    IdList m_vagabondPrototypeIds;          // "Vagabonds" "Prototypes"
    int m_teamCount = 0;                    // "TeamCount": teams kept alive; none spawn without it
    float m_rebornTimeout = 10.0f;          // "RebornTimeout": seconds between spawns
    StateMap m_wandererStates;              // by team id
    IdList m_waitingTeams;                  // pausing vagabonds, in arrival order
    IdList m_transitions;                   // the transition waypoints, in waypoint order
    float m_rebornTimer = 0.0f;             // "TimeBeforeReborn", seconds

    bool m_inert = false;                   // a fatal load fault was found
    ref_ptr<XmlDocument> m_faultyDocument;  // holds the element as read, for the saves
};
