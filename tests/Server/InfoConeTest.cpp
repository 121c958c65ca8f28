/*
 * Checks how the info cone picks the object the player points at. A test builds a ConeLevel with
 * boxes and walls, and Update then lays the cone's axis from the camera to the point under the
 * cursor. FindTarget searches the cells in view for the best aligned object of a counted class and
 * gives its id, or -1. FindTarget works on the axis and owner that Update left, so level.Target
 * runs the two in that order. The last tests call the cone's sphere, ray and release directly.
 */
#include "Server/InfoCone.h"

#include "InfoConeTestSupport.h"
#include "Objects/Base/SimpleObjTestSupport.h"
#include "core/GeomSphere.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using test::ConeBox;
using test::ConeLevel;
using test::kDrawnFrame;
using test::kEye;

// The class records reach their base through a function, not a pointer. These two supply it:
// GeomObj for the boxes, and TestThing for the one record whose objects have no physics.
rtClass* ConeGeomObjBase() { return GeomObj::GetStaticClass(); }
rtClass* ConeThingBase() { return test::TestThing::GetStaticClass(); }

// Records under the names of the classes that can be pointed at; they are
// never registered with the kernel, so the real classes keep their names.
rtClass g_coneVehicle = {"Vehicle", 0, nullptr, &ConeGeomObjBase, -1, nullptr, 0};
rtClass g_coneAutoGun = {"StaticAutoGun", 0, nullptr, &ConeGeomObjBase, -1, nullptr, 0};
rtClass g_coneMetalArm = {"BossMetalArm", 0, nullptr, &ConeGeomObjBase, -1, nullptr, 0};
rtClass g_coneBoss02 = {"Boss02", 0, nullptr, &ConeGeomObjBase, -1, nullptr, 0};
rtClass g_coneBoss03 = {"Boss03", 0, nullptr, &ConeGeomObjBase, -1, nullptr, 0};
rtClass g_coneBoss04 = {"Boss04", 0, nullptr, &ConeGeomObjBase, -1, nullptr, 0};
rtClass* ConeBoss04Base() { return &g_coneBoss04; }
// Its base is the Boss04 record above, so this class can only count through its ancestry; its own
// name is not a counted one.
rtClass g_coneBoss04Kind = {"Boss04Kind", 0, nullptr, &ConeBoss04Base, -1, nullptr, 0};
// Unlike Boss04Kind this one derives straight from GeomObj, so it must be counted by its own name.
rtClass g_coneDrone = {"Boss04Drone", 0, nullptr, &ConeGeomObjBase, -1, nullptr, 0};
rtClass g_coneOther = {"TestOrnament", 0, nullptr, &ConeGeomObjBase, -1, nullptr, 0};
// Carries the counted name "Vehicle" on a class without a body, so a rejection cannot come from
// the name check.
rtClass g_coneBodiless = {"Vehicle", 0, nullptr, &ConeThingBase, -1, nullptr, 0};

// A game object without physics under a counted name.
class ConeThing : public test::TestThing
{
public:
    using TestThing::TestThing;
    rtClass* GetClass() const override { return &g_coneBodiless; }
};

// The tolerance holds for each component by itself, not for the distance between the points.
void ExpectConeNear(const CVector& expected, const CVector& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// A refused Update must leave the cone as it was: the owner id stays -1 through both refusals and
// becomes 7 only when cursor and device are both there.
TEST(InfoConeUpdate, WithoutACursorOrADeviceTheConeIsNotUpdated)
{
    ConeLevel level;
    level.host.cursor = false;
    EXPECT_FALSE(level.cone.Update(7));
    EXPECT_EQ(-1, level.cone.GetOwnerId());
    level.host.cursor = true;
    level.host.withDevice = false;
    EXPECT_FALSE(level.cone.Update(7));
    level.host.withDevice = true;
    EXPECT_TRUE(level.cone.Update(7));
    EXPECT_EQ(7, level.cone.GetOwnerId());
}

TEST(InfoConeUpdate, OverEmptySkyTheConeReachesAMillionMetresAlongTheTurnedViewDirection)
{
    ConeLevel level;
    // A null cursor point stands for nothing under the cursor, which sends Update to its fallback
    // along the view direction.
    level.host.device.SetCursorPoint(nullptr);
    // The pick direction is +x; the camera matrix turns x into z.
    CMatrix turn = CMatrix::Identity();
    turn.m[0][0] = 0, turn.m[0][2] = 1;
    turn.m[2][0] = -1, turn.m[2][2] = 0;
    level.host.device.SetCameraMatrix(turn);
    ASSERT_TRUE(level.cone.Update(-1));
    // The far point is the turned direction times 1000000, without the eye added: with the eye, x
    // would be 20, well outside the tolerance of 0.5. Floats near a million are 0.0625 apart,
    // hence the loose tolerances on target and length.
    ExpectConeNear(CVector(0, 0, 1000000), level.cone.GetTargetPoint(), 0.5f);
    ExpectConeNear(kEye, level.cone.GetOrigin(), 1e-3f);
    const CVector way = CVector(0, 0, 1000000) - kEye;
    // The axis runs 10 m past the target point, and GetAxis is the unit axis times this longer
    // length.
    const float length = way.Length() + 10;
    EXPECT_NEAR(length, level.cone.GetLength(), 1.0f);
    ExpectConeNear(way * (1.0f / way.Length()), level.cone.GetUnitAxis(), 1e-5f);
    ExpectConeNear(way * (length / way.Length()), level.cone.GetAxis(), 1.0f);
}

// The walls are 4 m thick, so the trace meets their near face 2 m before the centre: a wall at 150
// gives 148, one at 300 gives 298. The second shows that the trace goes on past the cursor point
// at 200; without a wall the cursor point itself stays the target.
TEST(InfoConeUpdate, TheTargetIsTheFirstObstacleWithin5000MetresPastTheCursorPoint)
{
    struct Case
    {
        const char* name;
        float wallX;  // 0: no wall
        float expectedX;
    };
    const Case cases[] = {
        {"nothing on the way", 0, 200},
        {"a wall before the point", 150, 148},
        {"a wall behind the point, still within reach", 300, 298},
    };
    for (const Case& c : cases)
    {
        ConeLevel level;
        if (c.wallX > 0)
            level.Wall(CVector(4, 20, 20), CVector(c.wallX, 10, 64));
        level.SetCursorPoint(CVector(200, 10, 64));
        ASSERT_TRUE(level.cone.Update(-1)) << c.name;
        ExpectConeNear(CVector(c.expectedX, 10, 64), level.cone.GetTargetPoint(), 1e-3f);
        // Eye at x 20 and 10 m added: a target at 148 gives a length of 138.
        EXPECT_NEAR(c.expectedX - kEye.x + 10, level.cone.GetLength(), 1e-3f) << c.name;
    }
}

// The cursor stays in the middle of the screen, so its ray runs along +x while the axis turns
// towards each cursor point. At a right angle or more the cosine would be 0 or negative; it is
// held at 1e-6, which keeps the tangent finite at about 1e6. The point 0.0001 off the axis covers
// a cosine so close to 1 that rounding matters.
TEST(InfoConeUpdate, CursorRaysAcrossAlongAndAgainstTheAxisGiveFiniteRadii)
{
    struct Case
    {
        const char* name;
        CVector cursorPoint;
        float expectedCosine, expectedTangent;
    };
    const Case cases[] = {
        {"along the axis", CVector(400, 10, 64), 1.0f, 0.0f},
        {"across the axis", CVector(20, 10, 400), 1e-6f, 1e6f},
        {"against the axis", CVector(-300, 10, 64), 1e-6f, 1e6f},
        {"slightly off the axis", CVector(400, 10, 64.0001f), 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        ConeLevel level;
        level.SetCursorPoint(c.cursorPoint);
        // Something inside the cone, so the sphere is sized too.
        level.Box(&g_coneVehicle, CVector(200, 10, 64));
        const CVector middle = (kEye + c.cursorPoint) * 0.5f;
        // For the ray against the axis the midpoint is at x -140, below the grid's edge at 0, so
        // no box is placed there.
        if (middle.x > 0)
            level.Box(&g_coneBoss02, middle);
        ASSERT_TRUE(level.cone.Update(-1)) << c.name;
        EXPECT_NEAR(c.expectedCosine, level.cone.GetCosine(), 1e-6f) << c.name;
        EXPECT_TRUE(std::isfinite(level.cone.GetTangent())) << c.name;
        // The tolerance grows with the value: about 1000 for a tangent of 1e6, but 0.001 where the
        // tangent is 0.
        EXPECT_NEAR(c.expectedTangent, level.cone.GetTangent(), c.expectedTangent * 1e-3f + 1e-3f) << c.name;
        // Update alone leaves the sphere at its smallest radius of 0.1; FindTarget then sizes it
        // for what it examines and must never go below that.
        EXPECT_NEAR(0.1f, level.cone.GetConeSphere()->GetRadius(), 1e-6f) << c.name;
        level.cone.FindTarget();
        EXPECT_TRUE(std::isfinite(level.cone.GetConeSphere()->GetRadius())) << c.name;
        EXPECT_GE(level.cone.GetConeSphere()->GetRadius(), 0.1f) << c.name;
    }
}

TEST(InfoConeUpdate, AWiderCursorRayWidensTheCone)
{
    ConeLevel level;
    // Only the cursor's pixel moves here; the point under it stays straight ahead. The axis
    // therefore keeps to +x while the ray leans 200 / 400 = 0.5 away from it, and that lean
    // becomes the cone's half angle.
    level.WideCone();
    ASSERT_TRUE(level.cone.Update(-1));
    EXPECT_NEAR(1.0f / std::sqrt(1.25f), level.cone.GetCosine(), 1e-4f);
    EXPECT_NEAR(0.5f, level.cone.GetTangent(), 1e-3f);
}

// Which of the boxes the cone chooses: -1 for none, else the index of the
// box in the list.
struct TargetCase
{
    const char* name;
    // False keeps the cursor ray on the axis, so the cone has next to no opening; true gives it a
    // tangent of 0.5.
    bool wide;
    struct Item
    {
        rtClass* record;
        CVector at;
    };
    std::vector<Item> boxes;
    int expected;
};

TEST(InfoConeFindTarget, TheBestAlignedCountedObjectInSightWins)
{
    // Alignment is the sideways offset against the distance from the eye. The box at (150, 10, 90)
    // is 26 / 130 = 0.2 off, the one at (300, 10, 70) only 6 / 280 = 0.02, so the farther one
    // wins, in either list order. The axis ends at x 410, 10 m past the cursor point, which leaves
    // out a box at 450. An object of an uncounted class neither wins nor blocks the choice of
    // another.
    const TargetCase cases[] = {
        {"one on the axis", false, {{&g_coneVehicle, CVector(200, 10, 64)}}, 0},
        {"one beside a narrow cone", false, {{&g_coneVehicle, CVector(200, 10, 90)}}, -1},
        {"one inside a wide cone", true, {{&g_coneVehicle, CVector(200, 10, 100)}}, 0},
        {"behind the camera", true, {{&g_coneVehicle, CVector(5, 10, 64)}}, -1},
        {"past the axis end", true, {{&g_coneVehicle, CVector(450, 10, 64)}}, -1},
        {"the nearer is worse aligned",
         true,
         {{&g_coneVehicle, CVector(150, 10, 90)}, {&g_coneBoss02, CVector(300, 10, 70)}},
         1},
        {"the same, listed the other way",
         true,
         {{&g_coneBoss02, CVector(300, 10, 70)}, {&g_coneVehicle, CVector(150, 10, 90)}},
         0},
        {"a class outside the list", false, {{&g_coneOther, CVector(200, 10, 64)}}, -1},
        {"outside the list, on the axis before a counted one",
         true,
         {{&g_coneOther, CVector(150, 10, 64)}, {&g_coneDrone, CVector(250, 10, 80)}},
         1},
        {"StaticAutoGun", false, {{&g_coneAutoGun, CVector(200, 10, 64)}}, 0},
        {"BossMetalArm", false, {{&g_coneMetalArm, CVector(200, 10, 64)}}, 0},
        {"Boss03", false, {{&g_coneBoss03, CVector(200, 10, 64)}}, 0},
        {"Boss04", false, {{&g_coneBoss04, CVector(200, 10, 64)}}, 0},
        {"a kind of Boss04", false, {{&g_coneBoss04Kind, CVector(200, 10, 64)}}, 0},
        {"Boss04Drone", false, {{&g_coneDrone, CVector(200, 10, 64)}}, 0},
    };
    for (const TargetCase& c : cases)
    {
        ConeLevel level;
        if (c.wide)
            level.WideCone();
        std::vector<int> ids;
        for (const TargetCase::Item& item : c.boxes)
            ids.push_back(level.Box(item.record, item.at)->GetId());
        // Target gives -2 when Update refuses, so a failed Update cannot pass for the expected -1.
        EXPECT_EQ(c.expected < 0 ? -1 : ids[size_t(c.expected)], level.Target()) << c.name;
    }
}

// The line from the eye to the box crosses x 150 at z 64 + 36 * 130 / 180 = 90, inside the first
// wall's span of 82 to 102. The second wall lies on the same line but beyond the box, so it must
// not count as hiding it.
TEST(InfoConeFindTarget, AnObjectBehindAWallIsNeverChosen)
{
    struct Case
    {
        const char* name;
        CVector wallAt;  // x 0: no wall
        bool chosen;
    };
    // The box stands off the axis, so the wall hides it without standing
    // in the cursor's way.
    const Case cases[] = {
        {"no wall", CVector(0, 0, 0), true},
        {"a wall between the camera and the box", CVector(150, 10, 92), false},
        {"a wall behind the box", CVector(260, 10, 118), true},
    };
    for (const Case& c : cases)
    {
        ConeLevel level;
        level.WideCone();
        if (c.wallAt.x > 0)
            level.Wall(CVector(4, 20, 20), c.wallAt);
        const int id = level.Box(&g_coneVehicle, CVector(200, 10, 100))->GetId();
        ASSERT_TRUE(level.cone.Update(-1));
        // Confirms that neither wall shortened the axis; otherwise a missing target could come
        // from the shorter cone and not from the blocked view.
        ExpectConeNear(CVector(400, 10, 64), level.cone.GetTargetPoint(), 1e-3f);
        EXPECT_EQ(c.chosen ? id : -1, level.cone.FindTarget()) << c.name;
    }
}

// Leaving out the owner must not end the search: with the box on the axis as owner, the worse
// aligned one at (250, 10, 90) is taken instead.
TEST(InfoConeFindTarget, TheOwnerIsNeverChosen)
{
    ConeLevel level;
    level.WideCone();
    ConeBox* own = level.Box(&g_coneVehicle, CVector(200, 10, 64));
    ConeBox* other = level.Box(&g_coneVehicle, CVector(250, 10, 90));
    EXPECT_EQ(own->GetId(), level.Target());
    EXPECT_EQ(other->GetId(), level.Target(own->GetId()));
    EXPECT_EQ(own->GetId(), level.Target(other->GetId()));
}

// The level's timer stands at kDrawnFrame + 1, so a node drawn in the current frame is refused
// just like one drawn two frames ago. The match is exact, not "recently enough".
TEST(InfoConeFindTarget, OnlyAnObjectDrawnInThePreviousFrameIsChosen)
{
    struct Case
    {
        int drawnFrame;
        bool chosen;
    };
    const Case cases[] = {{kDrawnFrame, true}, {kDrawnFrame + 1, false}, {kDrawnFrame - 1, false}, {0, false}};
    for (const Case& c : cases)
    {
        ConeLevel level;
        ConeBox* box = level.Box(&g_coneVehicle, CVector(200, 10, 64));
        box->node.m_drawnFrame = c.drawnFrame;
        EXPECT_EQ(c.chosen ? box->GetId() : -1, level.Target()) << "drawn in frame " << c.drawnFrame;
    }
}

TEST(InfoConeFindTarget, ATrailerStandsForTheVehicleThatTowsIt)
{
    ConeLevel level;
    // Not linked to any cell, so the search can come upon the tractor only by way of its trailer.
    ConeBox* tractor = level.Box(&g_coneVehicle, CVector(260, 10, 64), false);
    ConeBox* trailer = level.Box(&g_coneVehicle, CVector(200, 10, 64));
    trailer->trailer = true;
    trailer->SetParent(tractor->GetId(), false);
    EXPECT_EQ(tractor->GetId(), level.Target());
    // What counts is the tractor: its drawing, its ownership, its geoms.
    tractor->node.m_drawnFrame = kDrawnFrame - 3;
    EXPECT_EQ(-1, level.Target());
    tractor->node.m_drawnFrame = kDrawnFrame;
    EXPECT_EQ(-1, level.Target(tractor->GetId()));
    // Now 136 m to the side of the axis, far outside the narrow cone, so the tractor's own geoms
    // are not met.
    tractor->SetPosition(CVector(260, 10, 200));
    EXPECT_EQ(-1, level.Target());
}

TEST(InfoConeFindTarget, ATrailerWithoutAPhysicalParentIsSkipped)
{
    ConeLevel level;
    ConeBox* trailer = level.Box(&g_coneVehicle, CVector(200, 10, 64));
    trailer->trailer = true;
    EXPECT_EQ(-1, level.Target()) << "no parent";
    Obj* thing = level.level.Create<Obj>("thing");
    ASSERT_NE(nullptr, thing);
    trailer->SetParent(thing->GetId(), false);
    EXPECT_EQ(-1, level.Target()) << "a parent without physics";
    // The parent without physics is still set, so the trailer flag alone decides whether the
    // parent is looked up.
    trailer->trailer = false;
    EXPECT_EQ(trailer->GetId(), level.Target()) << "the same box, not a trailer";
}

// The search passes over such ids without a log line, although the intersection manager reports
// the same two cases as errors.
TEST(InfoConeFindTarget, ObjectsWithoutABodyAndStaleIdsAreSkippedQuietly)
{
    ConeLevel level;
    Obj* thingInfoSource = level.level.Create<Obj>("thing");
    ASSERT_NE(nullptr, thingInfoSource);
    ConeThing* thing = new ConeThing(thingInfoSource->GetPrototypeInfo());
    level.level.world.container->AddObject(thing);
    level.level.Cell(1, 1)->AddObjectId(thing->GetId());
    // An id that belongs to no object in the level, as one left behind in a cell would be.
    level.level.Cell(1, 1)->AddObjectId(thing->GetId() + 16384 * 5);
    test::KernelLog log;
    EXPECT_EQ(-1, level.Target());
    EXPECT_FALSE(log.Contains("NULL object"));
    EXPECT_FALSE(log.Contains("Warning"));
    // The two unusable ids are still in the cell, so this also shows that they do not stop the
    // search from finding a proper target.
    const int id = level.Box(&g_coneVehicle, CVector(200, 10, 64))->GetId();
    EXPECT_EQ(id, level.Target());
}

TEST(InfoConeFindTarget, OnlyTheVisibleCellsWithinTheViewRadiusAreSearched)
{
    ConeLevel level(8);
    // With the default point at x 400 the axis would end at 410, short of the box at 700. The eye
    // is in cell (0, 0), which puts the box's cell in ring 5.
    level.SetCursorPoint(CVector(1000, 10, 64));
    const int id = level.Box(&g_coneVehicle, CVector(700, 10, 64))->GetId();  // cell (5, 0)
    EXPECT_EQ(id, level.Target());
    level.ShowCells(0, 0, 5, 8);
    EXPECT_EQ(-1, level.Target()) << "its cell is out of view";
    level.ShowCells(0, 0, 8, 8);
    // A radius of 4 cells ends the walk before ring 5.
    g_Kernel->GetClient()->lsViewDistanceDivider.SetFloat(0.0f, true);
    EXPECT_EQ(-1, level.Target());
    // The divider is the client's own setting and outlives the test; the level's destructor sets
    // it back to 1.
    g_Kernel->GetClient()->lsViewDistanceDivider.SetFloat(0.25f, true);
    EXPECT_EQ(id, level.Target()) << "a radius of 6 cells";
}

TEST(InfoConeFindTarget, ACellTheLandscapeLacksIsLoggedAndWithoutVisibilityThereIsNoTarget)
{
    ConeLevel level;
    const int id = level.Box(&g_coneVehicle, CVector(200, 10, 64))->GetId();
    // The world now claims 5 cells a side while the landscape holds 4, so the walk comes to cells
    // with x or z equal to 4 that have no item. They are logged and skipped, and the box is still
    // found.
    level.host.world.landSize = 5;
    level.scene.BuildRingTable();
    level.ShowCells(0, 0, 5, 5);
    test::KernelLog log;
    EXPECT_EQ(id, level.Target());
    EXPECT_TRUE(log.Contains("Warning: null collision cell item, cellX = 4, cellZ = 0"));
    EXPECT_TRUE(log.Contains("Warning: null collision cell item, cellX = 2, cellZ = 4"));

    // A scene graph whose ring table was never built has no visibility
    // data for the frame.
    SceneGraph fresh;
    level.host.world.scene = &fresh;
    EXPECT_EQ(-1, level.Target());
    level.host.world.scene = nullptr;
    EXPECT_EQ(-1, level.Target());
    // fresh is destroyed before the level, so the world must not be left pointing at it.
    level.host.world.scene = &level.scene;
}

TEST(InfoConeFindTarget, MarkedObjectsHideOthersButNotThemselves)
{
    // The ray queries see only marked objects. The ornament stands on the
    // line of sight to the vehicle, off the cursor's line.
    ConeLevel level;
    level.WideCone();
    // The line from the eye to this box passes x 160 at z 64 + 36 * 140 / 280 = 82, exactly the
    // ornament's centre, while the cursor's line stays at z 64.
    ConeBox* vehicle = level.Box(&g_coneVehicle, CVector(300, 10, 100));
    ConeBox* ornament = level.Box(&g_coneOther, CVector(160, 10, 82));
    EXPECT_EQ(vehicle->GetId(), level.Target()) << "an unmarked object hides nothing";
    ornament->MarkStaticCollision();
    ASSERT_NE(0u, ornament->GetPhysicFlags() & PHYSICOBJ_STATIC_COLLISION);
    EXPECT_EQ(-1, level.Target()) << "a marked one does";
    vehicle->MarkStaticCollision();
    ornament->SetPosition(CVector(160, 10, 200));
    // The move takes the ornament from cell (1, 0) to cell (1, 1), so its links must be renewed to
    // match its new position.
    ornament->RefreshCellLinks();
    EXPECT_EQ(vehicle->GetId(), level.Target()) << "a marked target does not hide itself";
}

TEST(InfoConeFindTarget, AMarkedTargetWhoseContactLiesInsideItIsNotHiddenByItself)
{
    // On the axis of a narrow cone the sphere's centre, and the contact,
    // lie inside the box.
    ConeLevel narrow;
    ConeBox* onAxis = narrow.Box(&g_coneVehicle, CVector(200, 10, 64));
    onAxis->MarkStaticCollision();
    EXPECT_EQ(onAxis->GetId(), narrow.Target());
    // The cursor's trace meets it.
    ExpectConeNear(CVector(198, 10, 64), narrow.cone.GetTargetPoint(), 1e-3f);
}

class InfoConeSimpleTest : public test::SimpleObjTest
{
};

TEST_F(InfoConeSimpleTest, ASimpleObjectIsSeenThroughItsBodyNode)
{
    test::TestSimple* crate = Make("crate");
    ASSERT_NE(nullptr, crate);
    // Checked first, because two null nodes would also compare equal.
    ASSERT_NE(nullptr, crate->GetPhysicBody()->GetNode());
    EXPECT_EQ(crate->GetPhysicBody()->GetNode(), GetModelNode(*crate));
}

// Neither geom belongs to an ODE space, so no space collision pass meets them; the cone tests them
// itself. At a height of 50 the sphere misses the ground until its radius is raised to 60.
TEST(InfoCone, TheConeSphereTouchesTheTerrainOnlyWhereItReachesIt)
{
    ConeLevel level;
    GeomSphere* sphere = level.cone.GetConeSphere();
    ASSERT_NE(nullptr, sphere);
    EXPECT_EQ(nullptr, sphere->GetSpace());
    EXPECT_EQ(nullptr, level.cone.GetRay()->GetSpace());
    OdeLayer::dGeomSetPosition(sphere->GetGeom(), 256, 0.5, 256);
    EXPECT_TRUE(level.cone.IntersectsLandscape());
    OdeLayer::dGeomSetPosition(sphere->GetGeom(), 256, 50, 256);
    EXPECT_FALSE(level.cone.IntersectsLandscape());
    sphere->SetRadius(60);
    EXPECT_TRUE(level.cone.IntersectsLandscape());
}

TEST(InfoCone, AfterReleaseTheConeFindsNothing)
{
    ConeLevel level;
    level.Box(&g_coneVehicle, CVector(200, 10, 64));
    level.cone.Release();
    EXPECT_EQ(nullptr, level.cone.GetConeSphere());
    EXPECT_EQ(nullptr, level.cone.GetRay());
    // The result is -1 and not -2: Update still succeeds without the geoms, and it is FindTarget
    // that comes back empty.
    EXPECT_EQ(-1, level.Target());
    CVector hit;
    EXPECT_FALSE(level.cone.TraceToPoint(CVector(300, 10, 64), hit, 0));
    EXPECT_FALSE(level.cone.IntersectsLandscape());
    // A second release must be harmless, with both geoms already gone.
    level.cone.Release();
}

TEST(InfoCone, TraceToPointStopsAtThePointUnlessGivenALength)
{
    ConeLevel level;
    level.Wall(CVector(4, 20, 20), CVector(300, 10, 64));
    // Gives the cone its origin at the eye, from which TraceToPoint starts.
    ASSERT_TRUE(level.cone.Update(-1));
    CVector hit(-1, -1, -1);
    EXPECT_FALSE(level.cone.TraceToPoint(CVector(250, 10, 64), hit, 0));
    EXPECT_FALSE(level.cone.TraceToPoint(CVector(250, 10, 64), hit, 0.05f));
    // A miss leaves the caller's point untouched, hence the tolerance of 0.
    ExpectConeNear(CVector(-1, -1, -1), hit, 0);
    ASSERT_TRUE(level.cone.TraceToPoint(CVector(250, 10, 64), hit, 0.1f + 400));
    ExpectConeNear(CVector(298, 10, 64), hit, 1e-3f);
    // The length counts from the origin, not from the given point: 20 + 200 ends at x 220, before
    // the wall's face at 298. The point itself only gives the direction.
    EXPECT_FALSE(level.cone.TraceToPoint(CVector(250, 10, 64), hit, 200)) << "200 m end before the wall";
    EXPECT_FALSE(level.cone.TraceToPoint(level.cone.GetOrigin(), hit, 0)) << "no way to trace";
}

}  // namespace
