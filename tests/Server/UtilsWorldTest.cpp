#include "Server/Utils.h"

#include "Objects/Base/PhysicTestSupport.h"
#include "Server/DynamicQuestManager.h"
#include "Server/IntersectionManager.h"
#include "Server/Map.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Relationship.h"
#include "Server/Static2DPath.h"
#include "core/Client.h"
#include "core/ClientItemsHost.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The client's ground: 7 everywhere.
class FlatClientGround : public ClientItemsHost
{
public:
    FlatClientGround() : m_previous(g_Kernel->GetClient()->SetItemsHost(this)) {}
    ~FlatClientGround() override { g_Kernel->GetClient()->SetItemsHost(m_previous); }
    int GetItemId(const CStr&) override { return -1; }
    CStr GetItemName(int) override { return CStr(); }
    float GetGroundHeight(float, float) override { return 7.0f; }
    float GetUnitProperty3008(int, int) override { return 0.0f; }
    float GetUnitProperty3009(int, int) override { return -1.0f; }

private:
    ClientItemsHost* m_previous;
};

class WorldUtilsTest : public ::testing::Test
{
protected:
    WorldUtilsTest() { IntersectionManager::RegisterCounters(); }
    // A "physic" object (intersection radius 2) linked to its cells.
    PhysicObj* Blocker(const CVector& at)
    {
        PhysicObj* object = level.Create("physic");
        object->SetPosition(at);
        object->LinkToCells();
        return object;
    }
    uint32_t Queries()
    {
        return level.host.counters.Find(CStr(kIntersectionCounterNames[0]))->value;
    }
    bool Find(const CVector& at, float radius, CVector& out, bool checkPassGrid = false)
    {
        IntersectionManager::ResetCounters();
        return FindFreePlace(at, 10, radius, out, checkPassGrid, nullptr);
    }

    test::PhysicsLevel level;
    const CVector point{200, 0, 200};
};

void ExpectAt(const CVector& expected, const CVector& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4);
    EXPECT_NEAR(expected.y, actual.y, 1e-4);
    EXPECT_NEAR(expected.z, actual.z, 1e-4);
}

TEST_F(WorldUtilsTest, AFreePointIsItselfWhateverTheRadius)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float radius : {1.0f, 60.0f, 101.0f, 0.0f, -3.0f, nan})
    {
        CVector out(-1, -1, -1);
        ASSERT_TRUE(Find(point, radius, out)) << radius;
        ExpectAt(point, out);
        EXPECT_EQ(1u, Queries()) << radius;
    }
}

TEST_F(WorldUtilsTest, AnOccupiedPointSearchesTheRingsUpTo100Metres)
{
    Blocker(point);
    CVector out(-1, -1, -1);
    // r = 60: the point and the eight candidates of the 60 m ring, all
    // within reach of the blocker's sphere.
    EXPECT_FALSE(Find(point, 60, out));
    EXPECT_EQ(9u, Queries());
    EXPECT_FALSE(Find(point, 101, out));
    EXPECT_EQ(1u, Queries());
    // No radius, or none that is a number: the point only.
    for (float radius : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        EXPECT_FALSE(Find(point, radius, out)) << radius;
        EXPECT_EQ(1u, Queries()) << radius;
    }
    ExpectAt(CVector(-1, -1, -1), out);
}

TEST_F(WorldUtilsTest, TheFirstFreeCandidateOfTheNearestRingWins)
{
    Blocker(point);
    CVector out;
    // r = 3: the 3 m ring lies within the blocker's reach (2 + 3), the 6 m
    // ring is free all round and +x comes first.
    ASSERT_TRUE(Find(point, 3, out));
    ExpectAt(CVector(206, 0, 200), out);
    EXPECT_EQ(1u + 8u + 1u, Queries());
    // With +x blocked too, -x follows.
    Blocker(CVector(208, 0, 200));
    ASSERT_TRUE(Find(point, 3, out));
    ExpectAt(CVector(194, 0, 200), out);
}

// A radius from a prototype may be tiny: the rings then step by a quarter
// of a metre, so a blocked point costs a bounded search, not 100 / r rings.
TEST_F(WorldUtilsTest, ATinyRadiusStepsTheRingsByAQuarterMetre)
{
    Blocker(point);
    for (float radius : {0.01f, 1e-3f})
    {
        CVector out;
        ASSERT_TRUE(Find(point, radius, out)) << radius;
        // The rings at 0.25 .. 2 m lie within the blocker's 2 m sphere.
        ExpectAt(CVector(202.25f, 0, 200), out);
        EXPECT_EQ(1u + 8u * 8u + 1u, Queries()) << radius;
    }
}

TEST_F(WorldUtilsTest, ThePassGridRefusesBlockedCircles)
{
    Map grid;
    grid.Create(16, 16, 512, 512);
    grid.SetInstance();
    grid.SetValueAt(point.x, point.z, 50);
    CVector out;
    ASSERT_TRUE(Find(point, 16, out, false));
    ExpectAt(point, out);
    // The 16 m circle covers the neighbour cells: the 16 m ring is blocked,
    // the 32 m one is not. Values at the threshold do not block.
    ASSERT_TRUE(Find(point, 16, out, true));
    ExpectAt(CVector(232, 0, 200), out);
    grid.SetValueAt(point.x, point.z, 10);
    ASSERT_TRUE(Find(point, 16, out, true));
    ExpectAt(point, out);
}

TEST_F(WorldUtilsTest, GroundPointsWithAndWithoutTheCollisionScene)
{
    FlatClientGround client;
    level.AddStaticBox(CVector(10, 2, 10), CVector(64, 10, 64), 0, 0);
    ExpectAt(CVector(64, 7, 64), GetPointOnGround(CVector(64, 100, 64), false));
    ExpectAt(CVector(64, 11, 64), GetPointOnGround(CVector(64, 100, 64), true));
    ExpectAt(CVector(64, 11, 64), GetPointOnGround2D(64, 64, true));
    ExpectAt(CVector(300, 7, 300), GetPointOnGround2D(300, 300, false));
    ExpectAt(CVector(300, 0, 300), GetPointOnGround2D(300, 300, true));

    // A script path's points go onto the collision scene's ground.
    Static2DPath path;
    path.Push(64, 64);
    path.Push(300, 300);
    const Static2DPath::GroundPoints points = path.ToGroundPoints();
    ASSERT_EQ(2u, points.size());
    ExpectAt(CVector(64, 11, 64), points[0]);
    ExpectAt(CVector(300, 0, 300), points[1]);
}

TEST_F(WorldUtilsTest, ClampingKeepsFiveMetresFromTheWorldsEdge)
{
    struct Row
    {
        float x, z, clampedX, clampedZ;
    } rows[] = {{-3, 600, 5, 507}, {100, 200, 100, 200}, {5, 507, 5, 507}, {4.9f, 507.5f, 5, 507}};
    for (const Row& row : rows)
    {
        float x = row.x, z = row.z;
        ClampToWorld(x, z);
        EXPECT_FLOAT_EQ(row.clampedX, x);
        EXPECT_FLOAT_EQ(row.clampedZ, z);
    }
}

// ---- the attack rule

class TestTown : public test::TestThing, public ITown
{
public:
    using TestThing::TestThing;
    int GetNumCollisionLayersBelowVehicle() const override { return 2; }
    void UpdateQuestsGenerated() override {}
    std::vector<int> GetDynamicQuestIds() const override { return {}; }
    bool IsRuined() const override { return false; }
    Obj* GetLocationOfKind(int) const override { return nullptr; }
    Obj* SpawnCaravanToLocation(Obj*) override { return nullptr; }
};

class TestDriver : public test::TestThing, public IPlayer
{
public:
    using TestThing::TestThing;
    Obj* GetVehicle() const override { return vehicle; }
    Obj* vehicle = nullptr;
};

class AttackTest : public ::testing::Test
{
protected:
    // Belongs: the player 1, neutral victims 2, a hostile one 4, towns 3
    // (ally of the player) and 5 (his enemy).
    AttackTest()
    {
        test::LoadPrototypeText(world.prototypes, "<Prototypes><Prototype Class=\"TestQuest\" "
                                                  "Name=\"dynamicQuestPeace\" /></Prototypes>");
        const std::string path = dir.file("relationship.xml");
        test::WriteFile(path, "<relationship MinPlayerID=\"1\" MaxPlayerID=\"5\" DefaultTolerance=\"neutral\">"
                              "<set who=\"3\" forwhom=\"1\" tolerance=\"ally\"/>"
                              "<set who=\"4\" forwhom=\"1\" tolerance=\"enemy\"/>"
                              "<set who=\"5\" forwhom=\"1\" tolerance=\"enemy\"/></relationship>");
        relationship.Load(path.c_str());
        relationship.Reload(path.c_str());
        g_Relationship = &relationship;
        const PrototypeInfo* info = world.prototypes.GetPrototypeInfo(world.Prototype("thing"));
        driver = new TestDriver(info);
        world.container->AddObject(driver);
        driver->vehicle = world.Thing(world.Create("car"));
        driver->vehicle->SetBelong(1);
        g_Player = driver;
        hostileTown = new TestTown(info);
        world.container->AddObject(hostileTown);
        hostileTown->SetBelong(5);
        friendlyTown = new TestTown(info);
        world.container->AddObject(friendlyTown);
        friendlyTown->SetBelong(3);
    }
    ~AttackTest() override
    {
        g_Player = nullptr;
        g_Relationship = nullptr;
    }
    // A victim of the belong, watched for the relation event.
    test::TestThing* Victim(int belong)
    {
        test::TestThing* victim = world.Thing(world.Create());
        victim->SetBelong(belong);
        victim->Subscribe(GE_RELATION_CHANGED, watcher);
        return victim;
    }
    std::vector<std::string> Delivered()
    {
        test::TestThing::Journal().clear();
        world.events.Update(0.01f, 1);
        return test::TestThing::Journal();
    }

    test::TempDir dir;
    test::ObjectWorld world;
    Relationship relationship;
    TestDriver* driver = nullptr;
    TestTown* hostileTown = nullptr;
    TestTown* friendlyTown = nullptr;
    int watcher = world.Create("watcher");
};

TEST_F(AttackTest, TurningANeutralIntoAnEnemySendsTheEventAndHiresPeace)
{
    test::TestThing* victim = Victim(2);
    // 2.0 - 0.4: still nearer neutral.
    OnPlayerAttacksVictim(victim, 0.1f);
    EXPECT_FLOAT_EQ(1.6f, relationship.GetTolerance(2, 1));
    EXPECT_TRUE(Delivered().empty());
    EXPECT_EQ(0, world.host.Count(APPMSG_DYNAMIC_QUEST_PEACE));

    // 1.6 - 0.4 = 1.2: an enemy now.
    OnPlayerAttacksVictim(victim, 0.1f);
    EXPECT_EQ(std::vector<std::string>{std::to_string(watcher) + ":45"}, Delivered());
    EXPECT_EQ(1, world.host.Count(APPMSG_DYNAMIC_QUEST_PEACE));
    ASSERT_EQ(1, world.host.Count(APPMSG_DYNAMIC_QUEST_CREATED));
    int questId = -1;
    for (const auto& message : world.host.messages)
        if (message.type == APPMSG_DYNAMIC_QUEST_CREATED)
            questId = message.p1;
    test::TestQuest* quest = dynamic_cast<test::TestQuest*>(world.container->GetEntityByObjId(questId));
    ASSERT_NE(nullptr, quest);
    // Peace is made with the victim's side.
    EXPECT_EQ(2, quest->m_targetId);
    EXPECT_EQ(friendlyTown->GetId(), quest->m_hirerId);

    // Already an enemy: only the tolerance falls.
    OnPlayerAttacksVictim(victim, 0.1f);
    EXPECT_NEAR(0.8f, relationship.GetTolerance(2, 1), 1e-5);
    EXPECT_TRUE(Delivered().empty());
    EXPECT_EQ(1, world.host.Count(APPMSG_DYNAMIC_QUEST_PEACE));
}

TEST_F(AttackTest, PartiesHostileByNatureAndPlayersWithoutVehicleChangeNoRelation)
{
    // Hostile in the file: lowered, no event even when it crosses.
    relationship.SetTolerance(4, 1, 2.0f);
    test::TestThing* hostile = Victim(4);
    OnPlayerAttacksVictim(hostile, 0.25f);
    EXPECT_FLOAT_EQ(1.0f, relationship.GetTolerance(4, 1));
    EXPECT_TRUE(Delivered().empty());

    driver->vehicle = nullptr;
    test::TestThing* victim = Victim(2);
    OnPlayerAttacksVictim(victim, 1.0f);
    EXPECT_FLOAT_EQ(2.0f, relationship.GetTolerance(2, 1));

    test::AssertRecorder asserts;
    OnPlayerAttacksVictim(nullptr, 1.0f);
    EXPECT_TRUE(asserts.Saw("victim"));
}

}  // namespace
