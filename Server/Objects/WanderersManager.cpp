// WanderersManager: the class, the legs, the spawns, the frame and the
// events.
#include "Server/Objects/WanderersManager.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/ObjectOfClass.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/CaravanTeam.h"
#include "Server/Objects/Location.h"
#include "Server/Objects/ObjectHelpers.h"
#include "Server/Objects/VagabondTeam.h"
#include "Server/Objects/Vehicle.h"
#include "Server/ProcessManager.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Xml.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The class record's creation hook. It refuses because a manager is built from its prototype info,
// which only CreateObject passes in.
Object* CreateWanderersManagerDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* WanderersManagerBase()
{
    return Obj::GetStaticClass();
}

float GroundDistance(const CVector2& a, const CVector2& b)
{
    const CVector2 d(a.x - b.x, a.y - b.y);
    return std::sqrt(d.LengthSquared());
}

// Draws again while the index equals the one to avoid; a single waypoint
// has no other, and the draw would never end.
int DrawOtherWaypoint(int drawn, int avoid, int count)
{
    while (drawn == avoid && count > 1)
        drawn = EngineRand() % count;
    return drawn;
}

}  // namespace

// Needs b >= a, since b one below a would make the modulo by zero. Callers that pass a size minus
// one must rule out the empty list first, as OnTeamReachedTarget does.
int RandomIntInRange(int a, int b)
{
    return a + EngineRand() % (b - a + 1);
}

Obj* WanderersManagerPrototypeInfo::CreateObject()
{
    return new WanderersManager(this);
}

// ---- class

rtClass WanderersManager::s_rtClass = {"WanderersManager", sizeof(WanderersManager), &CreateWanderersManagerDirectly,
                                       &WanderersManagerBase, -1, nullptr, 0};

WanderersManager::WanderersManager(const WanderersManagerPrototypeInfo* info) : Obj(info) {}

WanderersManager::~WanderersManager() = default;

Object* WanderersManager::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

WanderersManagerPrototypeInfo* WanderersManager::GetPrototypeInfo() const
{
    return dynamic_cast<WanderersManagerPrototypeInfo*>(Obj::GetPrototypeInfo());
}

bool WanderersManager::CanHaveChild(const rtClass* childClass) const
{
    // Derived team classes are accepted too. Everything else, a null class included, is left to
    // Obj's answer.
    if (childClass && (childClass->IsDerivedFrom(VagabondTeam::GetStaticClass()) ||
                       childClass->IsDerivedFrom(CaravanTeam::GetStaticClass())))
        return true;
    return Obj::CanHaveChild(childClass);
}

bool WanderersManager::AddChild(Obj* child)
{
    if (!Obj::AddChild(child))
        return false;
    child->SetBelong(GetBelong());
    // A child that already names the manager would leave it again.
    if (child->GetParentId() != GetId())
        child->SetParent(GetId(), false);
    return true;
}

// The pointer leads into the map. Adding other teams does not move the entry, but erasing this
// team's state ends it, so it must not be used past that point.
WanderersManager::WandererState* WanderersManager::FindState(int teamId)
{
    const StateMap::iterator found = m_wandererStates.find(teamId);
    return found == m_wandererStates.end() ? nullptr : &found->second;
}

// ---- legs

int WanderersManager::GetWaypointIndex(const CStr& name) const
{
    const WaypointIndex::const_iterator found = m_waypointIndex.find(name);
    return found == m_waypointIndex.end() ? -1 : found->second;
}

// Returns a copy, so BuildLeg can reverse it and add points without touching the stored path.
WanderersManager::PointList WanderersManager::GetPrecisePath(int begin, int end) const
{
    const PathMap::const_iterator found = m_precisePaths.find(std::make_pair(begin, end));
    return found == m_precisePaths.end() ? PointList() : found->second.points;
}

// With no path stored either way, the leg is just the two waypoints, a straight drive. A stored
// path that starts 0.5 m from the first waypoint is used as it is, while one that starts 5 m away
// gets the waypoint put in front.
void WanderersManager::BuildLeg(WandererState& state, int begin, int end) const
{
    PointList points = GetPrecisePath(begin, end);
    if (points.empty())
    {
        points = GetPrecisePath(end, begin);
        std::reverse(points.begin(), points.end());
    }
    // Ends that name no waypoint (a damaged saved state) add nothing.
    if (IsWaypoint(begin))
    {
        const CVector2& from = m_waypoints[size_t(begin)].position;
        if (points.empty() || GroundDistance(points.front(), from) > kLegEndTolerance)
            points.insert(points.begin(), from);
    }
    if (IsWaypoint(end))
    {
        const CVector2& to = m_waypoints[size_t(end)].position;
        // Two waypoints less than a metre apart with no stored path give a leg of one point,
        // because the start already stands for the end.
        if (points.empty() || GroundDistance(points.back(), to) > kLegEndTolerance)
            points.push_back(to);
    }
    state.legBegin = begin;
    state.legEnd = end;
    state.legPoints = points;
}

void WanderersManager::SendToPathPoint(Team* team, const WandererState& state) const
{
    if (!team || state.legPoints.empty())
        return;
    const int last = int(state.legPoints.size()) - 1;
    // The clamp lets callers set the path point to 1 without looking at the leg: on a one-point
    // leg it becomes 0, and a count that has run past the end gives the last point.
    const CVector2& point = state.legPoints[size_t(std::max(0, std::min(state.pathPoint, last)))];
    team->SetDestination(CVector(point.x, 0.0f, point.y));
}

// ---- spawns

bool WanderersManager::IsSpawnBlocked(int waypoint) const
{
    // False here only means that no mark was found, so this does not replace a range check on the
    // index.
    if (!IsWaypoint(waypoint))
        return false;
    const CVector2& at = m_waypoints[size_t(waypoint)].position;
    return IsSpawnBlockedAt(at.x, at.y);
}

void WanderersManager::SubscribeTo(int objectId, int eventId)
{
    if (!g_ProcessManager)
        return;
    AIParam which;
    which.SetId(eventId);
    // The subscription is itself an event: it goes to the watched object with the manager as
    // sender, and its parameter names the event wanted.
    g_ProcessManager->PostEvent(GE_SUBSCRIBE, objectId, GetId(), 0.0f, which, AIParam(), 1);
}

// The start must be a valid waypoint index, as it is used without a check. The team becomes a
// child first, so that it has the manager's side before Generate makes its vehicles.
void WanderersManager::AdoptTeam(Team* team, int start, WandererState& state)
{
    AddChild(team);
    const CVector2& at = m_waypoints[size_t(start)].position;
    const CVector position(at.x, 0.0f, at.y);
    if (CaravanTeam* caravan = dynamic_cast<CaravanTeam*>(team))
        caravan->Generate(position);
    else if (VagabondTeam* vagabond = dynamic_cast<VagabondTeam*>(team))
        vagabond->Generate(position);
    SendToPathPoint(team, state);
    // From here on the team counts towards the team count. The map holds a copy, so later changes
    // must go through FindState and not through the caller's state.
    m_wandererStates[team->GetId()] = state;
    SubscribeTo(team->GetId(), GE_TARGET_REACHED);
    // Without this subscription the state would outlive the team and go on taking up a place in
    // the team count.
    SubscribeTo(team->GetId(), GE_OBJECT_DIE);
}

void WanderersManager::SpawnRandom()
{
    const int count = int(m_caravans.size() + m_vagabondPrototypeIds.size());
    if (count == 0)
        return;
    // One draw covers both lists, so each entry has the same chance. With 2 caravans and 3
    // vagabonds, 0 and 1 are caravans, and 2 to 4 become vagabonds 0 to 2.
    const int drawn = EngineRand() % count;
    if (drawn < int(m_caravans.size()))
        SpawnCaravan(drawn);
    else
        SpawnVagabond(drawn - int(m_caravans.size()));
}

void WanderersManager::SpawnCaravan(int index)
{
    // Two route positions are the minimum because the first leg runs from position 0 to position
    // 1.
    if (index < 0 || index >= int(m_caravans.size()) || m_caravans[size_t(index)].route.size() < 2)
        return;
    const CaravanRoute& caravan = m_caravans[size_t(index)];
    // A blocked start gives up silently. Update resets the reborn timer all the same, so the next
    // attempt comes a full timeout later.
    if (IsSpawnBlocked(caravan.route[0]))
        return;
    const int prototypeId = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(caravan.prototypeName) : -1;
    if (prototypeId == -1)
    {
        AssertFailed("protoId != INVALID_ID", __FILE__, __LINE__);
        return;
    }
    // Made on the manager's side, not on none: the formation a team makes
    // as it is created takes the team's side then, and keeps it.
    const int id = theObjects ? theObjects->CreateNewObject(prototypeId, CStr(), -1, GetBelong()) : -1;
    CaravanTeam* team = ObjectOfClass<CaravanTeam>(id);
    if (!team)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: prototype '" + caravan.prototypeName + "' of a caravan in " + Describe() +
                                  " makes no caravan team");
        // An object of another class would stay in the container with nobody steering it, so it is
        // removed.
        if (Obj* made = ObjectOfClass<Obj>(id))
            made->Remove();
        return;
    }
    WandererState state;
    BuildLeg(state, caravan.route[0], caravan.route[1]);
    state.routeStep = 1;
    // Point 0 of the leg is the start, where the vehicles are made, so the first target is point
    // 1.
    state.pathPoint = 1;
    state.caravanIndex = index;
    state.timeout = 0.0f;
    AdoptTeam(team, caravan.route[0], state);
    KLOG(LOG_LEVEL_INFO, "Spawning caravan: " + Describe() + " spawns " + team->Describe());
}

void WanderersManager::SpawnVagabond(int index)
{
    // The cast turns a negative index into a huge one, so a single comparison rejects both ends.
    if (unsigned(index) >= m_vagabondPrototypeIds.size())
    {
        AssertFailed("( uint )index < m_vagabondPrototypeIds.size()", __FILE__, __LINE__);
        return;
    }
    if (m_transitions.empty() || m_waypoints.empty())
        return;
    const int start = m_transitions[size_t(EngineRand()) % m_transitions.size()];
    const int count = int(m_waypoints.size());
    // Start and end are drawn before the blocked check, so a blocked spawn uses up the same draws
    // as a successful one. The end may be a transition too, in which case the team leaves the map
    // on its first arrival.
    const int end = DrawOtherWaypoint(EngineRand() % count, start, count);
    if (IsSpawnBlocked(start))
        return;
    const int prototypeId = m_vagabondPrototypeIds[size_t(index)];
    if (prototypeId == -1)
    {
        AssertFailed("protoId != INVALID_ID", __FILE__, __LINE__);
        return;
    }
    const int id = theObjects ? theObjects->CreateNewObject(prototypeId, CStr(), -1, GetBelong()) : -1;
    VagabondTeam* team = ObjectOfClass<VagabondTeam>(id);
    if (!team)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: vagabond prototype '" +
                                  (G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeName(prototypeId) : CStr()) +
                                  "' of " + Describe() + " makes no vagabond team");
        if (Obj* made = ObjectOfClass<Obj>(id))
            made->Remove();
        return;
    }
    WandererState state;
    BuildLeg(state, start, end);
    state.routeStep = 1;
    state.pathPoint = 1;
    state.timeout = 0.0f;
    AdoptTeam(team, start, state);
    KLOG(LOG_LEVEL_INFO, "Spawning vagabond: " + Describe() + " spawns " + team->Describe());
}

// ---- the frame

void WanderersManager::Update(float frameTime, int)
{
    if (m_inert)
        return;
    if (GetTeamCount() < m_teamCount)
    {
        // The frame that reaches the timeout only counts; the spawn comes on the next one. With a
        // timeout of 10 and frames of 4 seconds the timer goes 4, 8, 12, and the fourth frame
        // spawns.
        if (m_rebornTimer < m_rebornTimeout)
            m_rebornTimer += frameTime;
        else
        {
            SpawnRandom();
            m_rebornTimer = 0.0f;
        }
    }
    else
        m_rebornTimer = 0.0f;

    // One departure a frame: the walk ends at the first pause that is over.
    for (IdList::iterator it = m_waitingTeams.begin(); it != m_waitingTeams.end();)
    {
        WandererState* state = FindState(*it);
        if (!state)
        {
            AssertFailed("m_wandererStates.find( *it ) != m_wandererStates.end()", __FILE__, __LINE__);
            // Reported once: a pause without a team never ends.
            it = m_waitingTeams.erase(it);
            continue;
        }
        // Teams listed behind the one that departs lose no time in that frame, because the walk
        // stops before it gets to them.
        state->timeout -= frameTime;
        if (state->timeout < 0.0f)
        {
            // The leg was already built on arrival, but the path point still holds the old leg's
            // count, so it is reset before the team is sent off.
            state->pathPoint = 1;
            SendToPathPoint(ObjectOfClass<Team>(*it), *state);
            m_waitingTeams.erase(it);
            break;
        }
        ++it;
    }
}

// ---- events

int WanderersManager::ProcessEvent(const GameEventRecord& event)
{
    // Obj sees the event first, even when the manager is inert. The four events below then answer
    // 1 whether or not their handler found anything to do.
    const int handled = Obj::ProcessEvent(event);
    if (m_inert)
        return handled;
    switch (event.m_eventId)
    {
    case GE_OBJECT_ENTERS_LOCATION: OnLocationEntered(event); return 1;
    case GE_OBJECT_DIE: OnTeamDied(event); return 1;
    case GE_LOST_GUARDS_NEED_DIRECTION: OnGuardsNeedDirection(event); return 1;
    case GE_TARGET_REACHED: OnTeamReachedTarget(event); return 1;
    default: return handled;
    }
}

void WanderersManager::OnLocationEntered(const GameEventRecord& event)
{
    Obj* entering = ObjectOfClass<Obj>(event.m_param1.AsInt());
    if (!entering || !entering->GetClass()->IsDerivedFrom(Vehicle::GetStaticClass()))
        return;
    // The event names a vehicle, and the vehicle's parent is the team whose state is kept.
    const int teamId = entering->GetParentId();
    const WandererState* state = FindState(teamId);
    // Only the location at the end of the current leg counts, so driving through another
    // waypoint's circle changes nothing. The test for -1 keeps a sender without an id from
    // matching a waypoint that has no location.
    if (!state || !IsWaypoint(state->legEnd) || m_waypoints[size_t(state->legEnd)].locationId != event.m_senderId ||
        event.m_senderId == -1 || !g_ProcessManager)
        return;
    AIParam location;
    location.SetId(event.m_senderId);
    // Posted to the manager itself in the team's name. The location parameter is what sets it
    // apart from the team's own report in OnTeamReachedTarget.
    g_ProcessManager->PostEvent(GE_TARGET_REACHED, GetId(), teamId, 0.0f, location, AIParam(), 1);
}

void WanderersManager::OnTeamReachedTarget(const GameEventRecord& event)
{
    WandererState* state = FindState(event.m_senderId);
    if (!state)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: unknown team reached target in " + Describe());
        return;
    }
    // The team itself reports the end of each drive with no parameter; an
    // arrival at a waypoint's location carries the location.
    const bool fromTeam = event.m_param1.GetType() == AIPARAM_UNDEFINE;
    const int reached = state->pathPoint;
    // A team that keeps reporting the end of its leg counts on past it;
    // the count stops at the top of the range.
    const int next = reached < INT_MAX ? reached + 1 : reached;
    // On a leg of three points the team first heads for point 1. Its first report makes this 2 and
    // sends it on; the second makes it 3, which is past the end, and the team then waits for the
    // location's arrival event.
    state->pathPoint = next;
    Obj* sender = ObjectOfClass<Team>(event.m_senderId);
    if (fromTeam && next < int(state->legPoints.size()))
    {
        SendToPathPoint(dynamic_cast<Team*>(sender), *state);
        return;
    }
    if (fromTeam)
        // The team has driven the whole leg: it waits for a vehicle of its
        // own to enter the waypoint's location.
        return;
    if (CaravanTeam* caravan = dynamic_cast<CaravanTeam*>(sender))
    {
        // On a route of three waypoints the step starts at 1. Arrival at the second waypoint makes
        // it 2 and builds the last leg; arrival at the third makes it 3, the route's size, and the
        // caravan stops travelling.
        ++state->routeStep;
        // The index can come from a saved state, so it is checked again here; a caravan without a
        // valid route is treated as one at its end.
        const IdList* route = state->caravanIndex >= 0 && state->caravanIndex < int(m_caravans.size())
                                  ? &m_caravans[size_t(state->caravanIndex)].route
                                  : nullptr;
        if (!route || state->routeStep < 1 || state->routeStep >= int(route->size()))
        {
            caravan->SetWaitingForPlayerToMoveout();
            return;
        }
        BuildLeg(*state, state->legEnd, (*route)[size_t(state->routeStep)]);
        state->pathPoint = 1;
        SendToPathPoint(caravan, *state);
        return;
    }
    if (VagabondTeam* vagabond = dynamic_cast<VagabondTeam*>(sender))
    {
        const int at = state->legEnd;
        if (IsWaypoint(at) && m_waypoints[size_t(at)].transition)
        {
            // The state is left in place here, since OnTeamDied erases it when the team's death is
            // reported.
            vagabond->Remove();
            return;
        }
        const int count = int(m_waypoints.size());
        if (count == 0)
            return;
        const int next = DrawOtherWaypoint(RandomIntInRange(0, count - 1), at, count);
        // The next leg is fixed now, but the team gets no destination until Update has counted the
        // pause down and takes it off the waiting list.
        BuildLeg(*state, at, next);
        state->timeout = RandomFloat(kMinPause, kMaxPause);
        m_waitingTeams.push_back(event.m_senderId);
    }
}

// Both lists must forget the team together: an id left waiting without a state would trip the
// assertion in Update. An untracked sender changes nothing.
void WanderersManager::OnTeamDied(const GameEventRecord& event)
{
    m_wandererStates.erase(event.m_senderId);
    const IdList::iterator waiting = std::find(m_waitingTeams.begin(), m_waitingTeams.end(), event.m_senderId);
    if (waiting != m_waitingTeams.end())
        m_waitingTeams.erase(waiting);
}

void WanderersManager::OnGuardsNeedDirection(const GameEventRecord& event)
{
    WandererState* state = FindState(event.m_senderId);
    if (!state)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: unknown guard needs direction in " + Describe());
        return;
    }
    const int count = int(state->legPoints.size());
    // While the path point is still inside the leg the team has a destination, so nothing is done.
    if (count == 0 || state->pathPoint < count)
        return;
    // With three points and a path point of 3, this steps back to 2 and sends the team to the
    // leg's last point again. Its next report brings the count back to 3.
    state->pathPoint = count - 1;
    SendToPathPoint(ObjectOfClass<Team>(event.m_senderId), *state);
}

// ---- waypoint locations

// A saved state whose team is not there (a level-data save gives the teams
// new ids) would count against the team count for ever and keep the map
// from spawning; a waiting id without its state would never depart.
void WanderersManager::DropStatesWithoutTeams()
{
    for (StateMap::iterator it = m_wandererStates.begin(); it != m_wandererStates.end();)
    {
        if (ObjectOfClass<Team>(it->first))
        {
            ++it;
            continue;
        }
        KLOG(LOG_LEVEL_INFO, StrFormat("Warning: WanderersManager: key 'TeamId' value '%d' names no team, its state "
                                       "is dropped",
                                       it->first));
        it = m_wandererStates.erase(it);
    }
    // Has to follow the loop above, because it keeps just those ids whose state survived.
    m_waitingTeams.erase(std::remove_if(m_waitingTeams.begin(), m_waitingTeams.end(),
                                        [this](int id) { return !FindState(id); }),
                         m_waitingTeams.end());
}

void WanderersManager::PostLoadStep1()
{
    Obj::PostLoadStep1();
    if (m_inert || !theObjects)
        return;
    // Comes before the mode check, so stale states go even when no locations are to be made.
    DropStatesWithoutTeams();
    if (theObjects->GetRuntimeMode() == 2)
        return;
    const int prototypeId = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(CStr("genericLocation")) : -1;
    int n = 1;
    for (Waypoint& waypoint : m_waypoints)
    {
        // A location that is still alive is kept, along with its id. The number in new names
        // counts only the waypoints that reach the lines below, so it need not match the
        // waypoint's index.
        if (ObjectOfClass<Location>(waypoint.locationId))
            continue;
        const CStr name = GetName() + "_Location_" + CStr(n);
        ++n;
        const int id = prototypeId == -1 ? -1 : theObjects->CreateNewObject(prototypeId, name, -1, -1);
        Location* location = ObjectOfClass<Location>(id);
        if (!location)
        {
            if (Obj* made = ObjectOfClass<Obj>(id))
                made->Remove();
            continue;
        }
        location->SetPosition(CVector(waypoint.position.x, 0.0f, waypoint.position.y));
        location->SetRadius(kLocationRadius);
        // OnLocationEntered compares the event's sender with this id, so a waypoint left without
        // one never reports an arrival.
        waypoint.locationId = id;
        SubscribeTo(id, GE_OBJECT_ENTERS_LOCATION);
    }
}
