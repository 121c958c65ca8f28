// Team: the sixteen native AI functions its decision matrix calls by name,
// and the script methods. Each native function answers its signal as an
// id-typed value unless it says otherwise.
#include "Server/Objects/Team.h"

#include "Server/Ai/SearchPath.h"
#include "Server/Formations/Formation.h"
#include "Server/Objects/TeamTacticSupport.h"
#include "Server/ProcessManager.h"
#include "Server/Server.h"
#include "script/ScriptContext.h"

#include <cmath>

namespace {

// Path searches of all teams share this many steps per server frame; the
// count may reach it once more before the budget is spent.
const int kPathSearchStepsPerFrame = 5;
const uint32_t kPathSearchStepMs = 2;
const float kPathSearchRadius = 10.0f;
const uint8_t kPathSearchBlocking = 250;

AIParam Signal(int value)
{
    AIParam result;
    result.SetId(value);
    return result;
}

// Gives null for a null owner or an object of another class, so each native function must cope
// with having no team.
Team* TeamOf(Obj* owner)
{
    return dynamic_cast<Team*>(owner);
}

// The loops below use the result unchecked; they rely on an index below the vehicle count and on
// the team's children being vehicles.
IVehicle* VehicleAt(const Team& team, int index)
{
    return dynamic_cast<IVehicle*>(team.GetVehicle(index));
}

AIParam TeamAIGetCurPos(Obj* owner)
{
    Team* team = TeamOf(owner);
    AIParam result;
    IVehicle* first = team ? VehicleAt(*team, 0) : nullptr;
    result.SetVector(first ? first->GetPosition() : CVector(0, 0, 0));
    return result;
}

AIParam TeamAIGetCurAngle(Obj* owner)
{
    Team* team = TeamOf(owner);
    AIParam result;
    IVehicle* first = team ? VehicleAt(*team, 0) : nullptr;
    const CVector direction = first ? first->GetDirection() : CVector(0, 0, 0);
    // The angle is in radians, measured from the x axis towards z: direction (0, 0, 1) gives about
    // 1.57.
    result.SetFloat(first ? std::atan2(direction.z, direction.x) : 0.0f);
    return result;
}

// Stands in the table under four names whose signals need no action from the team.
AIParam TeamAIZero(Obj*)
{
    return Signal(0);
}

AIParam TeamAIOnStartAttack(Obj* owner)
{
    if (Team* team = TeamOf(owner))
    {
        // The formation loses its path before the tactic is adjusted, so it no longer leads the
        // vehicles along the old route when the attack begins.
        if (Formation* formation = team->GetFormation())
            formation->SetPath(nullptr, true);
        team->AdjustBehaviour();
    }
    return Signal(1);
}

bool AnyVehicleInDrivingMode(const Team& team)
{
    for (int i = 0; i < team.GetVehicleCount(); ++i)
        if (VehicleAt(team, i)->GetDrivingMode() != 0)
            return true;
    return false;
}

// A controller id of -1 means that the vehicle has none.
bool AnyVehicleUnderNpcControl(const Team& team)
{
    for (int i = 0; i < team.GetVehicleCount(); ++i)
        if (VehicleAt(team, i)->GetNpcMotionControllerId() != -1)
            return true;
    return false;
}

// Rewrites the team's own map in place; without a spacer the map keeps what it had.
void UpdateSpacing(Team& team)
{
    if (LineOfFireSpacer* spacer = team.GetSpacer())
        spacer->Update(team.GetSideStepMap());
}

// Answers 1 when there is no team, no vehicle, or all driving modes are 0. Otherwise it answers 0
// after one of three steps: without a tactic it marks the behaviour dirty and refreshes the
// spacing, far from the targets it may ask for a regroup, and near them it only refreshes the
// spacing.
AIParam TeamAIOnAttackOrder(Obj* owner)
{
    Team* team = TeamOf(owner);
    if (!team || !AnyVehicleInDrivingMode(*team))
        return Signal(1);
    if (!team->IsTacticAlive())
    {
        team->MarkBehaviourDirty();
        UpdateSpacing(*team);
    }
    else if (team->IsFarFromTargets())
    {
        // No regroup is asked for while even one vehicle has a motion controller.
        if (!AnyVehicleUnderNpcControl(*team))
            team->RequestRegroup();
    }
    else
        UpdateSpacing(*team);
    return Signal(0);
}

AIParam TeamAIOnDefend(Obj* owner)
{
    Team* team = TeamOf(owner);
    if (team && team->IsTacticAlive())
        team->MarkBehaviourDirty();
    return Signal(0);
}

AIParam TeamAIOnMove(Obj* owner)
{
    Team* team = TeamOf(owner);
    if (team && team->IsTacticAlive())
    {
        // Dropping the tactic also clears the vehicles' orders; the modes are then set to 0, the
        // state in which TeamAIOnAttackOrder answers 1. Without a tactic the modes are left alone.
        team->SetTactic(nullptr);
        for (int i = 0; i < team->GetVehicleCount(); ++i)
            VehicleAt(*team, i)->SetDrivingMode(0);
    }
    return Signal(0);
}

Map* LevelMap()
{
    return g_Server ? g_Server->GetMap() : nullptr;
}

// Begins a search and answers 1, leaving the steps to TeamAIOnPathFind; a team without vehicles
// answers 2 and keeps its old path object.
AIParam TeamAIOnStartSearch(Obj* owner)
{
    Team* team = TeamOf(owner);
    const int count = team ? team->GetVehicleCount() : 0;
    if (count == 0)
        return Signal(2);
    const CVector goal = team->GetAI()->GetState2Param(0).GetVector();
    // Starts from the middle of the column: index 1 of 4 vehicles, 2 of 5, 0 of 1.
    CVector start = VehicleAt(*team, (count - 1) / 2)->GetPosition();
    start.y = 0.0f;
    if (Formation* formation = team->GetFormation())
    {
        formation->SetPosition(start);
        // Read back so that the search begins where the formation really stands, should it not
        // take the position exactly as given.
        start = formation->GetPosition();
    }
    SearchPath* path = new SearchPath;
    // The team owns the path from here and frees the previous one, so an unfinished search is
    // dropped. The local pointer stays usable for starting the search.
    team->SetPath(path);
    SearchPath::Point from, to;
    from.x = start.x;
    from.z = start.z;
    to.x = goal.x;
    to.z = goal.z;
    path->StartSearch(LevelMap(), from, to, kPathSearchRadius, kPathSearchBlocking);
    return Signal(1);
}

// Meant to be called repeatedly: 0 means still searching, 1 that the path was found, 3 that there
// is none. Failure also calls OnPathNotFound, which does nothing in Team itself and is there for
// derived classes.
AIParam TeamAIOnPathFind(Obj* owner)
{
    Team* team = TeamOf(owner);
    if (!team)
        return Signal(0);
    SearchPath* path = team->GetPath();
    if (!path)
    {
        team->OnPathNotFound();
        return Signal(3);
    }
    if (path->IsSearching())
    {
        // Held by reference, so that each step taken here counts against the other teams as well.
        int& steps = GetPathSearchesThisFrame();
        // Counting from 0, the values 0 to 5 pass, which makes six steps. A team that finds the
        // budget spent still answers 0 and simply tries again on a later call.
        if (steps <= kPathSearchStepsPerFrame)
        {
            ++steps;
            path->SearchStep(kPathSearchStepMs);
        }
        return Signal(0);
    }
    if (path->GetResult() == SearchPath::RESULT_REACHED)
    {
        if (Formation* formation = team->GetFormation())
            formation->SetPath(path, true);
        return Signal(1);
    }
    team->OnPathNotFound();
    return Signal(3);
}

AIParam TeamAIOnMoveAlongPath(Obj* owner)
{
    Team* team = TeamOf(owner);
    if (!team)
        return Signal(1);
    Formation* formation = team->GetFormation();
    const int count = team->GetVehicleCount();
    // The team counts as moving while the formation has a path or at least one vehicle still
    // moves, so the answer 1 waits for stragglers after the path has ended.
    bool moving = formation && formation->HasPath();
    for (int i = 0; i < count && !moving; ++i)
        moving = VehicleAt(*team, i)->GetMoveStatus() != 0;
    if (!moving)
        return Signal(1);
    for (int i = 0; i < count; ++i)
    {
        CVector place, direction;
        // Slots are asked for anew on each call, with the vehicle's index as its slot, so the
        // orders follow the formation and depend on the order of the team's list.
        if (formation)
            formation->GetSlotPosition(i, count, place, direction);
        else
            place = VehicleAt(*team, i)->GetPosition();
        place.y = 0.0f;
        VehicleAt(*team, i)->MoveToPoint(place);
    }
    return Signal(0);
}

// One instance per event, so each has the plain function signature that the table needs. It
// answers 1 even without a team.
template <int EventId>
AIParam TeamAISendEvent(Obj* owner)
{
    if (Team* team = TeamOf(owner))
        team->SendEvent(EventId, 0.0f, AIParam(), AIParam());
    return Signal(1);
}

// ---- script methods; Lua raises with longjmp, so no local here has a
// destructor across a call that can raise.

Team* ScriptTeam(IScriptContext& context)
{
    // The cast is unchecked and relies on the class name given to GetObject.
    return static_cast<Team*>(context.GetObject(0, "Team"));
}

bool ScriptSetDestination(IScriptContext& context)
{
    Team* self = ScriptTeam(context);
    // The argument is read before the team is tested, so it is fetched even when the call then
    // does nothing for a null team.
    const CVector destination = context.GetVector(1);
    if (self)
        self->SetDestination(destination);
    return true;
}

bool ScriptAdjustBehaviour(IScriptContext& context)
{
    if (Team* self = ScriptTeam(context))
        self->AdjustBehaviour();
    return true;
}

bool ScriptHoldFire(IScriptContext& context)
{
    Team* self = ScriptTeam(context);
    const int msc = context.GetInt(1);
    if (self)
        self->HoldFire(msc);
    return true;
}

bool ScriptGetNumVehicles(IScriptContext& context)
{
    Team* self = ScriptTeam(context);
    // A null team still pushes a value, so the script receives a result in either case.
    context.PushInt(self ? self->GetVehicleCount() : 0);
    return true;
}

bool ScriptGetVehicle(IScriptContext& context)
{
    Team* self = ScriptTeam(context);
    const int index = context.GetInt(1);
    // Indices count from 0, as in the team's list, and not from 1 as is usual in Lua.
    context.PushObject(self ? self->GetVehicle(index) : nullptr);
    return true;
}

}  // namespace

// The matrix finds these by name, so a changed name must change in its data too. The size is
// fixed: one entry too many does not compile, but one too few does and leaves a null name and
// function at the end.
const TeamNativeFunction g_TeamNativeFunctions[16] = {
    {"TeamAIGetCurPos", &TeamAIGetCurPos},
    {"TeamAIGetCurAngle", &TeamAIGetCurAngle},
    {"TeamAIOnAttack", &TeamAIZero},
    {"TeamAIOnStartAttack", &TeamAIOnStartAttack},
    {"TeamAIOnAttackOrder", &TeamAIOnAttackOrder},
    {"TeamAIOnDefend", &TeamAIOnDefend},
    {"TeamAIOnEnemyDestroyed", &TeamAIZero},
    {"TeamAIOnIdle", &TeamAIZero},
    {"TeamAIOnMove", &TeamAIOnMove},
    {"TeamAIOnStartSearch", &TeamAIOnStartSearch},
    {"TeamAIOnPathFind", &TeamAIOnPathFind},
    {"TeamAIOnMoveAlongPath", &TeamAIOnMoveAlongPath},
    {"TeamAIOnStartDefend", &TeamAISendEvent<GE_ENEMY_DESTROYED>},
    {"TeamAIOnTargetReached", &TeamAISendEvent<GE_TARGET_REACHED>},
    {"TeamAIOnTargetUnreachable", &TeamAISendEvent<GE_TARGET_UNREACHED>},
    {"TeamAIOnMoveFinished", &TeamAIZero},
};

// The array is declared without a size, so the empty binding at the end marks where it stops and
// must stay last.
const ScriptMethodBinding Team::s_scriptMethods[] = {
    ScriptMethodBinding("SetDestination", ScriptSetDestination, "void", "const CVector& destination", ""),
    ScriptMethodBinding("_AdjustBehaviour", ScriptAdjustBehaviour, "void", "void", ""),
    ScriptMethodBinding("HoldFire", ScriptHoldFire, "void", "int msc", ""),
    ScriptMethodBinding("GetNumVehicles", ScriptGetNumVehicles, "int", "", ""),
    ScriptMethodBinding("GetVehicle", ScriptGetVehicle, "Vehicle*", "int numVehicle", "Returns vehicle by given index"),
    ScriptMethodBinding(),
};
