#pragma once
// The team's fighting helpers: choosing a tactic object against a target,
// and spacing the team's vehicles so that none stands in another's line of
// fire.
//
// Tactics: every candidate is a temporary object of the container, named
// "Tactic" + its prototype id, that lives only for its rating; the chosen
// one is made afresh and handed to the team. A name that is not a
// prototype, or no candidate rated above -1, leaves the team's tactic as
// it was.
//
// Spacing works in the ground plane: a 2-D point is the (x, z) pair of a
// world position, held in a CVector2 (its y is the world z).
#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"
#include "landscape/Vector2.h"

#include <map>
#include <vector>

class Obj;
class Team;

struct Circle2
{
    float x = 0, z = 0;
    float radius = 0, radiusSquared = 0;

    Circle2() {}
    Circle2(float cx, float cz, float r) : x(cx), z(cz), radius(r), radiusSquared(r * r) {}
    // Strictly inside.
    bool Contains(const CVector2& p) const;
};

// From a team vehicle S (with its own radius) to its enemy E.
struct LineOfFire
{
    float startX = 0, startZ = 0;
    float radius = 0, radiusSquared = 0;
    float endX = 0, endZ = 0;
    float dirX = 0, dirZ = 0;  // E - S

    LineOfFire() {}
    LineOfFire(const CVector& start, float ownRadius, const CVector& end);
    // The vehicle's own body.
    Circle2 GetCircle() const { return Circle2(startX, startZ, radius); }
    // Whether the body c stands in this line.
    bool IsBlockedBy(const Circle2& c) const;
    // 0 when c does not block; else -1 when c lies clockwise of the line,
    // +1 otherwise (a centre on the line counts +1).
    int SideOf(const Circle2& c) const;
    // Perpendicular to the line in the ground plane, as long as the line:
    // toward the counter-clockwise side for sign > 0, the other for sign <
    // 0, zero for 0.
    CVector GetSideStep(int sign) const;
};

// Squared distance of p from the infinite line through a and b (a and b
// equal: the squared distance from a).
float DistanceSquaredToLine(const CVector2& a, const CVector2& b, const CVector2& p);

class LineOfFireSpacer
{
public:
    typedef std::map<int, CVector, std::less<int>, KernelAllocator<std::pair<const int, CVector>>> SideStepMap;

    explicit LineOfFireSpacer(int teamId) : m_teamId(teamId) {}
    int GetTeamId() const { return m_teamId; }
    // Empties the map, then gives each vehicle of the team that has an
    // enemy its side step away from the team-mates standing in its line.
    void Update(SideStepMap& sideSteps) const;

private:
    int m_teamId;
};

typedef std::vector<int, KernelAllocator<int>> TacticIdList;

// The tactic object of the prototype, named "Tactic" + id; null when it
// cannot be made.
Obj* CreateTacticObject(int prototypeId);
// The prototypes of resource type "TEAMTACTIC" (and its kinds), in id order.
TacticIdList GetTeamTacticPrototypeIds();

void AssignNamedTacticAgainstVehicle(Team* team, Obj* target, const CStr& name);
void AssignNamedTacticAgainstTeam(Team* team, Obj* target, const CStr& name);
void AssignNamedTacticAgainstObject(Team* team, Obj* target, const CStr& name);
void AssignBestTacticAgainstVehicle(Team* team, Obj* target);
void AssignBestTacticAgainstTeam(Team* team, Obj* target);
void AssignBestTacticAgainstObject(Team* team, Obj* target);

// The first live vehicle, then static gun, of the container whose belong
// is an enemy of the vehicle's (in no repository); null for none or for
// an object that is no vehicle.
Obj* FindFirstEnemyOfVehicle(const Obj* vehicle);
// Every static gun of the container, in object-list order.
TacticIdList GetStaticAutoGunIds();
// The world position of a vehicle or a physical object; (0, 0, 0) else.
CVector GetObjectGroundPosition(const Obj* object);
