/*
 * Checks the queries that collect what a sphere intersects among the objects and obstacles held by
 * the collision cells. A query walks the cells under its sphere, passes each entry through a class
 * filter and a sphere test and, when exact tests are asked for, needs a real contact with
 * obstacles. Four counters in the current host's table record these steps, and many tests read
 * them to see how far a query got. The last test covers the kill notice sent to hunt quests.
 */
#include "Server/IntersectionManager.h"

#include "Objects/Base/PhysicTestSupport.h"
#include "Server/ObjectInterfaces.h"
#include "core/GeomObject.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The four counters' values in the host's table.
struct CounterValues
{
    // One call per query, one check per cell entry looked at, one test per pair of spheres
    // compared, and one overlap per comparison that succeeds.
    uint32_t calls, checked, tested, overlaps;
};

class IntersectionTest : public ::testing::Test
{
protected:
    // The level member is built before this body runs, so its host's table is there to take the
    // counters.
    IntersectionTest() { IntersectionManager::RegisterCounters(); }

    CounterValues Counters()
    {
        uint32_t v[4];
        // Find is used without a null check, so the names must already be in the table; their
        // order has to match the fields of CounterValues.
        for (int i = 0; i < 4; ++i)
            v[i] = level.host.counters.Find(CStr(kIntersectionCounterNames[i]))->value;
        return {v[0], v[1], v[2], v[3]};
    }
    // A "physic" object (intersection radius 2) linked to its cells.
    test::TestPhysic* Physic(const CVector& at)
    {
        test::TestPhysic* object = level.Create<test::TestPhysic>("physic");
        object->SetPosition(at);
        // Linking goes by the object's place, so it follows SetPosition.
        object->LinkToCells();
        return object;
    }
    std::unique_ptr<QuerySphereGeom> Sphere(const CVector& at, float radius, GeomUserData* owner = nullptr)
    {
        std::unique_ptr<QuerySphereGeom> geom(CreateSphereGeom(1, owner, radius));
        OdeLayer::dGeomSetPosition(geom->GetGeom(), at.x, at.y, at.z);
        return geom;
    }
    // A 10 x 1 x 10 obstacle box at (64, 0, 64) standing for owner, linked
    // to cell (0, 0); the cell holds the only reference.
    GeomUserData* Obstacle(Object* owner)
    {
        OrientedBox box;
        box.position = CVector(64, 0, 64);
        box.min = CVector(-5, -0.5f, -5);
        box.max = CVector(5, 0.5f, 5);
        GeomUserData* record = new GeomUserData(box);
        record->m_owner = owner;
        record->m_ownerKind = GEOM_OWNER_STATIC_OBSTACLES;
        level.Cell(0, 0)->AddObstacle(record);
        return record;
    }

    test::PhysicsLevel level;
    // An empty filter lets every class through CollectIntersected, but nothing through
    // CollectIntersectedKindOf.
    ClassFilter none;
};

TEST_F(IntersectionTest, QueryOutsideTheCellsFindsNothingAndCountsOneCall)
{
    Physic(CVector(10, 0, 10));
    auto query = Sphere(CVector(-1000, 0, -1000), 3);
    GeomUserDataSet result;
    IntersectionManager::CollectIntersected(result, query.get(), none, false);
    EXPECT_TRUE(result.empty());
    // The call is counted even though the sphere lies over no cell.
    EXPECT_EQ(1u, Counters().calls);
    EXPECT_EQ(0u, Counters().overlaps);

    // A null query leaves the set as it was and counts nothing.
    test::TestPhysic* near = Physic(CVector(100, 0, 100));
    auto hit = Sphere(CVector(101, 0, 100), 1);
    IntersectionManager::CollectIntersected(result, hit.get(), none, false);
    ASSERT_EQ(1u, result.size());
    IntersectionManager::CollectIntersected(result, nullptr, none, false);
    EXPECT_TRUE(result.Contains(near->GetIntersection()));
    EXPECT_EQ(2u, Counters().calls);
}

// The comparison is strict: a distance of exactly 1 + 2 = 3 is no overlap, 2.99 is one. The third
// pair does the same off the axes, with a distance of 5 from the legs 4 and 3 against radii 1 + 4.
TEST_F(IntersectionTest, TouchingSpheresDoNotOverlap)
{
    EXPECT_FALSE(IntersectionManager::SphereIntersectionTest(CVector(0, 0, 0), 1, CVector(3, 0, 0), 2));
    EXPECT_TRUE(IntersectionManager::SphereIntersectionTest(CVector(0, 0, 0), 1, CVector(2.99f, 0, 0), 2));
    EXPECT_FALSE(IntersectionManager::SphereIntersectionTest(CVector(0, 4, 0), 1, CVector(0, 0, 3), 4));
    EXPECT_EQ(3u, Counters().tested);
    EXPECT_EQ(1u, Counters().overlaps);
    IntersectionManager::ResetCounters();
    EXPECT_EQ(0u, Counters().tested);
}

TEST_F(IntersectionTest, FiltersByExactClassOrByKind)
{
    test::TestPhysic* object = Physic(CVector(10, 0, 10));
    // The centres are 4 m apart and the radii add up to 2 + 2.5 = 4.5, so the spheres overlap and
    // only the filter decides each row.
    auto query = Sphere(CVector(14, 0, 10), 2.5f);
    // The object's class is TestPhysic, a kind of PhysicObj. The exact filter wants that very
    // class and misses it under PhysicObj, while the kind-of filter accepts the base. With no
    // classes the two differ: exact lets everything in, kind-of nothing. GeomObj is not among the
    // object's bases, so it fails either way.
    struct Row
    {
        bool kindOf;
        std::vector<const rtClass*> classes;
        bool found;
    } rows[] = {
        {false, {}, true},
        {true, {}, false},
        {false, {PhysicObj::GetStaticClass()}, false},
        {true, {PhysicObj::GetStaticClass()}, true},
        {false, {test::TestPhysic::GetStaticClass()}, true},
        {true, {GeomObj::GetStaticClass()}, false},
        {false, {GeomObj::GetStaticClass(), test::TestPhysic::GetStaticClass()}, true},
    };
    for (const Row& row : rows)
    {
        ClassFilter filter(row.classes.begin(), row.classes.end());
        GeomUserDataSet result;
        if (row.kindOf)
            IntersectionManager::CollectIntersectedKindOf(result, query.get(), filter, false);
        else
            IntersectionManager::CollectIntersected(result, query.get(), filter, false);
        EXPECT_EQ(row.found, result.Contains(object->GetIntersection())) << row.kindOf << " " << row.classes.size();
        EXPECT_EQ(row.found ? 1u : 0u, result.size());
    }
}

TEST_F(IntersectionTest, ALookSphereCollectsItsOwnObjectOnlyThroughTheFilter)
{
    test::TestPhysic* object = Physic(CVector(30, 0, 30));
    QuerySphereGeom* look = object->GetLookGeom();
    ASSERT_NE(nullptr, look);
    GeomUserDataSet result;
    IntersectionManager::CollectIntersectedKindOf(result, look, look->m_classes, false);
    EXPECT_TRUE(result.Contains(object->GetIntersection()));
    ClassFilter geomObjects{GeomObj::GetStaticClass()};
    // The set still holds the object from the query before; that it ends up empty shows that a
    // query replaces the old content and does not add to it.
    IntersectionManager::CollectIntersected(result, look, geomObjects, false);
    EXPECT_TRUE(result.empty());

    // A sphere without owner, alone in its cell, never finds itself.
    auto alone = Sphere(CVector(300, 0, 300), 4);
    IntersectionManager::CollectIntersected(result, alone.get(), none, false);
    EXPECT_TRUE(result.empty());
}

// The owner stands about 211 m away in cell (1, 1), while the query lies in cell (0, 0). It enters
// because it owns the query and the filter lets it through, not because the spheres overlap. A
// caller that does not want it must filter or remove it.
TEST_F(IntersectionTest, AQuerysOwnerEntersTheResultLikeAnyOther)
{
    test::TestPhysic* owner = Physic(CVector(200, 0, 200));
    test::TestPhysic* other = Physic(CVector(50, 0, 50));
    // Far from its owner, over the other object.
    auto query = Sphere(CVector(51, 0, 50), 1, owner->GetIntersection());
    GeomUserDataSet result;
    IntersectionManager::CollectIntersected(result, query.get(), none, false);
    EXPECT_EQ(2u, result.size());
    EXPECT_TRUE(result.Contains(owner->GetIntersection()));
    EXPECT_TRUE(result.Contains(other->GetIntersection()));
}

TEST_F(IntersectionTest, ObstaclesNeedAContactOnlyWhenExactTestsAreAsked)
{
    GeomUserData* record = Obstacle(level.Create<Obj>("thing"));
    // Inside the box's bounding sphere, but 4 m above the box's top.
    auto above = Sphere(CVector(64, 5, 64), 0.5f);
    GeomUserDataSet result;
    IntersectionManager::CollectIntersected(result, above.get(), none, false);
    EXPECT_TRUE(result.Contains(record));
    IntersectionManager::CollectIntersected(result, above.get(), none, true);
    EXPECT_TRUE(result.empty());
    // IsGeomFree goes by contact, like the exact query; by the bounding spheres alone this place
    // would be taken.
    EXPECT_TRUE(IntersectionManager::IsGeomFree(above.get(), none));

    // Reaches down to 0.3, below the top at 0.5, so this one does touch.
    auto touching = Sphere(CVector(64, 0.8f, 64), 0.5f);
    EXPECT_FALSE(IntersectionManager::IsGeomFree(touching.get(), none));
    // A disabled obstacle is not met.
    record->m_enabled = false;
    EXPECT_TRUE(IntersectionManager::IsGeomFree(touching.get(), none));
}

TEST_F(IntersectionTest, CountersFollowEachStepOfTheWalk)
{
    Obstacle(level.Create<Obj>("thing"));
    Physic(CVector(60, 0, 60));
    Physic(CVector(10, 0, 120));
    // Clears what the setup may have counted, so the numbers below belong to the single query.
    IntersectionManager::ResetCounters();
    // Within 1 m of the near object, against radii of 3 together, and 5 m from the obstacle's
    // centre, inside its bounding sphere. The object at (10, 0, 120) shares the cell but is about
    // 79 m off, so it is tested without overlapping.
    auto query = Sphere(CVector(61, 0, 60), 1);
    GeomUserDataSet result;
    IntersectionManager::CollectIntersected(result, query.get(), none, false);
    // One cell: two ids and one obstacle checked and tested; the near
    // object and the obstacle overlap.
    EXPECT_EQ(1u, Counters().calls);
    EXPECT_EQ(3u, Counters().checked);
    EXPECT_EQ(3u, Counters().tested);
    EXPECT_EQ(2u, Counters().overlaps);
    EXPECT_EQ(2u, result.size());
}

// One id belongs to an object without physics, the other to no object. Both count as checked, but
// they are dropped before the sphere test, so tested stays 0.
TEST_F(IntersectionTest, StaleIdsAndObjectsWithoutPhysicsAreLoggedAndSkipped)
{
    const int thing = level.Create<Obj>("thing")->GetId();
    level.Cell(1, 0)->AddObjectId(thing);
    level.Cell(1, 0)->AddObjectId(77777);
    test::KernelLog log;
    auto query = Sphere(CVector(130, 0, 5), 1);
    GeomUserDataSet result;
    IntersectionManager::CollectIntersected(result, query.get(), none, false);
    EXPECT_TRUE(result.empty());
    EXPECT_TRUE(log.Contains("Error: NULL object is linked to collision cell x = 1, y = 0, id = 77777"));
    EXPECT_TRUE(log.Contains("Error: not PhysicObj is linked to collision cell x = 1, y = 0, id = " +
                             std::to_string(thing)));
    EXPECT_EQ(2u, Counters().checked);
    EXPECT_EQ(0u, Counters().tested);
    level.Cell(1, 0)->RemoveObjectId(thing);
    level.Cell(1, 0)->RemoveObjectId(77777);
}

TEST_F(IntersectionTest, CountsGoToTheCurrentHostsTable)
{
    auto query = Sphere(CVector(10, 0, 10), 1);
    GeomUserDataSet result;
    IntersectionManager::CollectIntersected(result, query.get(), none, false);
    {
        // Another table whose first counter is not one of the four.
        test::RecordingGameHost other;
        // Takes the first place in the new table, so a counter remembered by its position in the
        // level's table would land on this one. RegisterCounters is not called for this table
        // either, yet the query's count arrives under its name.
        other.counters.FindOrAdd(CStr("first"));
        IntersectionManager::CollectIntersected(result, query.get(), none, false);
        EXPECT_EQ(1u, other.counters.Find(CStr(kIntersectionCounterNames[0]))->value);
        EXPECT_EQ(0u, other.counters.Find(CStr("first"))->value);
    }
    // With the other host gone the counts go to the level's table again, which makes 2 there; the
    // query in between left no trace in it.
    IntersectionManager::CollectIntersected(result, query.get(), none, false);
    EXPECT_EQ(2u, Counters().calls);
}

class HuntQuest : public test::TestThing, public IDynamicQuestHunt
{
public:
    using TestThing::TestThing;
    // Keeps each call, so a quest told twice would show as two entries.
    void OnVehicleKilled(int belong) override { kills.push_back(belong); }
    std::vector<int> kills;
};

TEST_F(IntersectionTest, EveryHuntQuestHearsOfTheKill)
{
    const PrototypeInfo* info = level.prototypes.GetPrototypeInfo(level.prototypes.GetPrototypeId(CStr("thing")));
    HuntQuest* first = new HuntQuest(info);
    HuntQuest* second = new HuntQuest(info);
    level.world.container->AddObject(first);
    // A plain object between the two quests: it lacks the hunt interface and must neither be
    // called nor end the walk before the second quest.
    level.Create<Obj>("thing");
    level.world.container->AddObject(second);
    NotifyHuntQuestsOfKill(1234);
    EXPECT_EQ(std::vector<int>{1234}, first->kills);
    EXPECT_EQ(std::vector<int>{1234}, second->kills);
}

}  // namespace
