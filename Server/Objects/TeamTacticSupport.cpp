// The team's tactic choice and its line-of-fire spacing.
#include "Server/Objects/TeamTacticSupport.h"

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Team.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Relationship.h"
#include "Server/ResourceManager.h"
#include "Server/Roles/TeamTactic.h"

namespace {

// Chooses a fighting tactic for a team and works out how its vehicles should step aside from each
// other's lines of fire. The tactic calls pass a pair of member functions, one that rates and one
// that applies, to a shared routine; the chosen object is set on the team and then applied to the
// target. The spacing part draws a ground-plane line from each vehicle to the first enemy found
// for it, counts which side the blocking mates stand on, and writes a perpendicular step into the
// caller's map. Both parts work through the global object container.
float Dot2(const CVector2& a, const CVector2& b)
{
    return a.x * b.x + a.y * b.y;
}

CVector2 Minus2(const CVector2& a, const CVector2& b)
{
    return CVector2(a.x - b.x, a.y - b.y);
}

// The three kinds of target a tactic is rated and applied against.
struct TacticOperations
{
    float (TeamTactic::*evaluate)(Obj*, Obj*);
    void (TeamTactic::*apply)(Obj*, Obj*);
};

// Each constant ties a rating to the application for the same kind of target, so a tactic cannot
// be rated for one kind and applied for another.
const TacticOperations kAgainstVehicle = {&TeamTactic::EvaluateAgainstVehicle, &TeamTactic::ApplyAgainstVehicle};
const TacticOperations kAgainstTeam = {&TeamTactic::EvaluateAgainstTeam, &TeamTactic::ApplyAgainstTeam};
const TacticOperations kAgainstObject = {&TeamTactic::EvaluateAgainstObject, &TeamTactic::ApplyAgainstObject};

void SetAndApplyTactic(Team* team, Obj* tactic, Obj* target, const TacticOperations& operations)
{
    // The team takes the tactic first, which removes its old one, so the new orders are given with
    // the new tactic in place. An object that is no TeamTactic is still set but gives no orders.
    team->SetTactic(tactic);
    if (TeamTactic* applied = dynamic_cast<TeamTactic*>(tactic))
        (applied->*operations.apply)(team, target);
}

void AssignNamedTactic(Team* team, Obj* target, const CStr& name, const TacticOperations& operations)
{
    if (!team || !G_PROTOTYPE_MANAGER)
        return;
    const int id = G_PROTOTYPE_MANAGER->GetPrototypeId(name);
    // Returning here, before anything is created or set, is what keeps the current tactic when the
    // name is unknown.
    if (id == -1)
        return;
    if (Obj* tactic = CreateTacticObject(id))
        SetAndApplyTactic(team, tactic, target, operations);
}

void AssignBestTactic(Team* team, Obj* target, const TacticOperations& operations)
{
    if (!team)
        return;
    // A rating must be strictly greater to win, so 0 can be chosen, -1 cannot, and a tie stays
    // with the earlier id: ratings 0.4, 0.7, 0.7 choose the second prototype.
    float bestRating = -1.0f;
    int bestId = -1;
    for (int id : GetTeamTacticPrototypeIds())
    {
        Obj* candidate = CreateTacticObject(id);
        if (!candidate)
            continue;
        // An object of another class in the tactics' type rates nothing.
        if (TeamTactic* tactic = dynamic_cast<TeamTactic*>(candidate))
        {
            const float rating = (tactic->*operations.evaluate)(team, target);
            if (rating > bestRating)
            {
                bestRating = rating;
                bestId = id;
            }
        }
        // Runs for every candidate created, also one of another class, so no rating object stays
        // behind. The winner is therefore known only by its prototype id and is created again
        // below.
        candidate->Remove();
    }
    if (bestId == -1)
        return;
    if (Obj* tactic = CreateTacticObject(bestId))
        SetAndApplyTactic(team, tactic, target, operations);
}

// The id lists may name objects that are gone, hence the null test. The relation is asked from the
// vehicle's belong towards the candidate's, and without a relationship table nobody counts as an
// enemy.
bool IsCandidateEnemy(const Obj* vehicle, const Obj* candidate)
{
    if (!candidate || (candidate->GetFlags() & (OBJ_FLAG_DEAD | OBJ_FLAG_REMOVED)) || candidate->GetParentRepository())
        return false;
    return g_Relationship && g_Relationship->GetRelation(vehicle->GetBelong(), candidate->GetBelong()) <= 1;
}

// The order of the ids decides, not distance. It uses the container unchecked, so the caller must
// have tested it.
Obj* FirstEnemyAmong(const Obj* vehicle, const TacticIdList& ids)
{
    for (int id : ids)
    {
        Obj* candidate = theObjects->GetEntityByObjId(id);
        if (IsCandidateEnemy(vehicle, candidate))
            return candidate;
    }
    return nullptr;
}

}  // namespace

// ---- geometry

bool Circle2::Contains(const CVector2& p) const
{
    return radiusSquared > Minus2(p, CVector2(x, z)).LengthSquared();
}

// Heights are dropped. The direction keeps its full length, because the tests below need only the
// signs of its products or divide by its squared length.
LineOfFire::LineOfFire(const CVector& start, float ownRadius, const CVector& end)
    : startX(start.x), startZ(start.z), radius(ownRadius), radiusSquared(ownRadius * ownRadius), endX(end.x),
      endZ(end.z), dirX(end.x - start.x), dirZ(end.z - start.z)
{
}

float DistanceSquaredToLine(const CVector2& a, const CVector2& b, const CVector2& p)
{
    const CVector2 e = Minus2(b, a);
    const CVector2 ap = Minus2(p, a);
    const float lengthSquared = e.LengthSquared();
    // With both points equal there is no direction and the division below would be by zero.
    if (lengthSquared <= 0.0f)
        return ap.LengthSquared();
    const float cross = CVector2::Cross(e, ap);
    // The cross product is the length of e times the distance, so its square over the squared
    // length leaves the squared distance. For a (0, 0), b (10, 0), p (5, 3): 30 * 30 / 100 = 9.
    return cross * cross / lengthSquared;
}

bool LineOfFire::IsBlockedBy(const Circle2& c) const
{
    const CVector2 s(startX, startZ), e(dirX, dirZ), end(endX, endZ), p(c.x, c.z);
    const CVector2 ps = Minus2(p, s);
    const float fromStart = ps.LengthSquared();
    // Bodies that overlap at the start block whatever the direction, even from behind: with c of
    // radius 2 at 1.5 behind the start, 2.25 < 4 gives true.
    if (fromStart < radiusSquared || fromStart < c.radiusSquared)
        return true;
    if (Minus2(end, p).LengthSquared() < c.radiusSquared)
        return true;
    if (DistanceSquaredToLine(s, end, p) > c.radiusSquared)
        return false;
    // The distance above was to the infinite line, so this keeps only centres between the two
    // ends. A body just touching the line still blocks.
    return Dot2(e, ps) > 0.0f && Dot2(e, Minus2(p, end)) <= 0.0f;
}

int LineOfFire::SideOf(const Circle2& c) const
{
    if (!IsBlockedBy(c))
        return 0;
    const CVector2 ps(c.x - startX, c.z - startZ);
    return CVector2::Cross(CVector2(dirX, dirZ), ps) < 0.0f ? -1 : 1;
}

// Turns the line by 90 degrees: from (0, 0) to (10, 0), sign 1 gives (0, 0, 10) and sign -1 gives
// (0, 0, -10).
CVector LineOfFire::GetSideStep(int sign) const
{
    if (sign > 0)
        return CVector(startZ - endZ, 0.0f, endX - startX);
    if (sign < 0)
        return CVector(endZ - startZ, 0.0f, startX - endX);
    return CVector(0.0f, 0.0f, 0.0f);
}

// ---- spacing

void LineOfFireSpacer::Update(SideStepMap& sideSteps) const
{
    // The team is looked up by id on each call; when it is gone no lines are collected and the map
    // just ends up empty.
    Team* team = theObjects ? dynamic_cast<Team*>(theObjects->GetEntityByObjId(m_teamId)) : nullptr;
    std::vector<LineOfFire> lines;
    std::vector<int> owners;
    if (team)
        for (Obj* vehicle : team->GetVehicles())
        {
            Obj* enemy = FindFirstEnemyOfVehicle(vehicle);
            // Only vehicles with an enemy enter the two lists, so a mate without one gets no step
            // and is not counted as a blocker. Entry i of both lists must belong to the same
            // vehicle.
            if (!enemy)
                continue;
            // The cast cannot give null here, since the enemy search finds nothing for an object
            // that is no IVehicle.
            const IVehicle* body = dynamic_cast<const IVehicle*>(vehicle);
            lines.emplace_back(body->GetPosition(), body->GetIntersectionRadius(), GetObjectGroundPosition(enemy));
            owners.push_back(vehicle->GetId());
        }
    sideSteps.clear();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        // Blockers on opposite sides cancel out: sides 1, 1 and -1 give 1 and a step with sign -1,
        // while 1 and -1 give 0 and a zero step, which is still entered in the map.
        int count = 0;
        for (size_t j = 0; j < lines.size(); ++j)
            if (j != i)
                count += lines[i].SideOf(lines[j].GetCircle());
        // The count says on which side the blocking mates stand; the step
        // leads to the other side, the shorter move and clear of them.
        sideSteps[owners[i]] = lines[i].GetSideStep(-count);
    }
}

// ---- tactics

Obj* CreateTacticObject(int prototypeId)
{
    if (!theObjects)
        return nullptr;
    const int id = theObjects->CreateNewObject(prototypeId, CStr("Tactic") + CStr(prototypeId), -1, -1);
    return id < 0 ? nullptr : theObjects->GetEntityByObjId(id);
}

TacticIdList GetTeamTacticPrototypeIds()
{
    TacticIdList ids;
    if (!g_ResourceManager || !G_PROTOTYPE_MANAGER)
        return ids;
    const int type = g_ResourceManager->GetResourceId(CStr("TEAMTACTIC"));
    // An unknown resource type gives an empty list, so the best-tactic search ends without
    // touching the team.
    if (type < 0)
        return ids;
    PrototypeManager::IdList found;
    G_PROTOTYPE_MANAGER->GetPrototypeIdsOfResourceType(type, found);
    ids.assign(found.begin(), found.end());
    return ids;
}

void AssignNamedTacticAgainstVehicle(Team* team, Obj* target, const CStr& name)
{
    AssignNamedTactic(team, target, name, kAgainstVehicle);
}

void AssignNamedTacticAgainstTeam(Team* team, Obj* target, const CStr& name)
{
    AssignNamedTactic(team, target, name, kAgainstTeam);
}

void AssignNamedTacticAgainstObject(Team* team, Obj* target, const CStr& name)
{
    AssignNamedTactic(team, target, name, kAgainstObject);
}

void AssignBestTacticAgainstVehicle(Team* team, Obj* target)
{
    AssignBestTactic(team, target, kAgainstVehicle);
}

void AssignBestTacticAgainstTeam(Team* team, Obj* target)
{
    AssignBestTactic(team, target, kAgainstTeam);
}

void AssignBestTacticAgainstObject(Team* team, Obj* target)
{
    AssignBestTactic(team, target, kAgainstObject);
}

// ---- enemies

TacticIdList GetStaticAutoGunIds()
{
    TacticIdList ids;
    if (!theObjects)
        return ids;
    for (int id : theObjects->GetAllObjectIds())
    {
        const Obj* object = theObjects->GetEntityByObjId(id);
        if (object && object->IsKindOf("StaticAutoGun"))
            ids.push_back(id);
    }
    return ids;
}

Obj* FindFirstEnemyOfVehicle(const Obj* vehicle)
{
    if (!vehicle || !dynamic_cast<const IVehicle*>(vehicle) || !theObjects)
        return nullptr;
    const Vehicle::IdList vehicles = Vehicle::GetAllVehicleIds();
    if (Obj* enemy = FirstEnemyAmong(vehicle, TacticIdList(vehicles.begin(), vehicles.end())))
        return enemy;
    // Guns are looked at only when no vehicle is an enemy, which also spares the walk over all
    // objects in the usual fight between vehicles.
    return FirstEnemyAmong(vehicle, GetStaticAutoGunIds());
}

// A null object fails both casts and so gives the origin too.
CVector GetObjectGroundPosition(const Obj* object)
{
    if (const IVehicle* vehicle = dynamic_cast<const IVehicle*>(object))
        return vehicle->GetPosition();
    if (const PhysicObj* body = dynamic_cast<const PhysicObj*>(object))
        return body->GetPosition();
    return CVector(0.0f, 0.0f, 0.0f);
}
