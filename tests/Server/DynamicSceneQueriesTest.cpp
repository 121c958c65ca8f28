#include "Server/DynamicScene.h"

#include "Objects/Base/PhysicTestSupport.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Utils.h"
#include "core/GeomBox.h"
#include "core/GeomObject.h"
#include "core/Random.h"
#include "landscape/CollisionCell.h"
#include "scene/SgNode.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

rtClass* GeomObjBase() { return GeomObj::GetStaticClass(); }
rtClass g_shellRecord = {"Shell", 0, nullptr, &GeomObjBase, -1, nullptr, 0};
rtClass* ShellBase() { return &g_shellRecord; }
rtClass g_bulletRecord = {"Bullet", 0, nullptr, &ShellBase, -1, nullptr, 0};
rtClass g_blastRecord = {"BlastWave", 0, nullptr, &GeomObjBase, -1, nullptr, 0};
rtClass g_townRecord = {"Town", 0, nullptr, &GeomObjBase, -1, nullptr, 0};

// A box object of a class the test names (shells, blast waves, towns).
class NamedBox : public GeomObj, public ITown
{
public:
    NamedBox(rtClass* record, const GeomObjPrototypeInfo* info) : GeomObj(info), m_record(record) {}
    rtClass* GetClass() const override { return m_record; }
    int GetNumCollisionLayersBelowVehicle() const override { return layers; }
    void UpdateQuestsGenerated() override {}
    std::vector<int> GetDynamicQuestIds() const override { return {}; }
    bool IsRuined() const override { return false; }
    Obj* GetLocationOfKind(int) const override { return nullptr; }
    Obj* SpawnCaravanToLocation(Obj*) override { return nullptr; }
    int layers = 2;

private:
    rtClass* m_record;
};

class TestPlayer : public test::TestThing, public IPlayer
{
public:
    using TestThing::TestThing;
    Obj* GetVehicle() const override { return vehicle; }
    Obj* vehicle = nullptr;
};

class RayQueryTest : public ::testing::Test
{
protected:
    ~RayQueryTest() override { g_Player = nullptr; }

    // A ray in no space.
    std::unique_ptr<GeomRay> Ray(const CVector& from, const CVector& direction, float length)
    {
        std::unique_ptr<GeomRay> ray(CreateGeomRay(nullptr, nullptr, length));
        OdeLayer::dGeomSetPosition(ray->GetGeom(), from.x, from.y, from.z);
        ray->SetDirection(direction);
        return ray;
    }
    // The level's still box of a kind, held by the cells listed.
    template <class T = GeomObjectStatics>
    T* Static(const CVector& size, const CVector& at, std::initializer_list<std::pair<int, int>> cells)
    {
        T* record = new T;
        dGeomID geom = dCreateBox(GetRootCollisionSpace(), size.x, size.y, size.z);
        OdeLayer::dGeomSetPosition(geom, at.x, at.y, at.z);
        record->SetGeom(geom);
        record->m_releaseGeom = false;
        for (const auto& cell : cells)
            level.Cell(cell.first, cell.second)->m_geoms.insert(record);
        return record;
    }
    GeomObj* Box(const CVector& size, const CVector& at)
    {
        GeomObj* box = level.CreateBox(size, 1, at);
        box->LinkToCells();
        return box;
    }
    NamedBox* Named(rtClass* record, const CVector& size, const CVector& at)
    {
        const GeomObjPrototypeInfo* info = static_cast<const GeomObjPrototypeInfo*>(
            level.prototypes.GetPrototypeInfo(level.prototypes.GetPrototypeId(CStr("box"))));
        NamedBox* box = new NamedBox(record, info);
        level.world.container->AddObject(box);
        box->SetBox(size, 1, 1, true);
        box->SetPosition(at);
        box->LinkToCells();
        return box;
    }
    // The x of the hit of a ray along +x at (10, 5, 64), 300 long; NaN for
    // no hit.
    float HitX(bool onlyMarked = false, bool skipSmall = false, bool skipPlayer = false, bool skipWater = false,
               RayQueryFilter* filter = nullptr, bool skipShells = false)
    {
        auto ray = Ray(CVector(10, 5, 64), CVector(1, 0, 0), 300);
        dContactGeom hit;
        if (!DynamicScene::TraceRay(ray.get(), hit, onlyMarked, skipSmall, skipPlayer, skipWater, filter, skipShells,
                                    false))
            return std::numeric_limits<float>::quiet_NaN();
        return float(hit.pos[0]);
    }

    // The terrain's geometry object is made by class name.
    struct LandscapeClasses
    {
        LandscapeClasses() { RegisterLandscapeClasses(); }
    } classes;
    test::PhysicsLevel level;
};

// The trace's answer against colliding the ray with every box: turned
// boxes of one cell and rays through them in every direction, aimed at
// corners and at points just off them, and ending on a face or just short
// of it, so that the boxes the trace rules out by their bounds are only
// those the ray misses.
TEST_F(RayQueryTest, TheTraceAgreesWithCollidingTheRayWithEveryBox)
{
    EngineSrand(29);
    auto uniform = [](double low, double high) {
        return low + (high - low) * double(EngineRand()) / double(ENGINE_RAND_MAX);
    };
    std::vector<dGeomID> boxes;
    for (int i = 0; i < 30; ++i)
    {
        const CVector size(float(uniform(0.5, 10)), float(uniform(0.5, 10)), float(uniform(0.5, 10)));
        GeomObjectStatics* record = Static(size, CVector(float(uniform(25, 103)), float(uniform(15, 40)),
                                                         float(uniform(25, 103))),
                                           {{0, 0}});
        dMatrix3 turn;
        dRFromAxisAndAngle(turn, uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(0, 3.14));
        dGeomSetRotation(record->GetGeom(), turn);
        boxes.push_back(record->GetGeom());
    }
    int hits = 0, rays = 0;
    for (int i = 0; i < 400; ++i)
    {
        const CVector from(float(uniform(15, 113)), float(uniform(5, 45)), float(uniform(15, 113)));
        CVector toward;
        if (i % 3 == 0)
        {
            // A corner of a box, or just beside it.
            dGeomID box = boxes[size_t(EngineRand()) % boxes.size()];
            dVector3 half, corner;
            dGeomBoxGetLengths(box, half);
            const double signs[3] = {i % 2 ? 0.5 : -0.5, i % 5 ? 0.5 : -0.5, i % 7 ? 0.5 : -0.5};
            dGeomGetRelPointPos(box, signs[0] * half[0], signs[1] * half[1], signs[2] * half[2], corner);
            const double off = i % 4 == 0 ? 0.0 : uniform(-1e-3, 1e-3);
            toward = CVector(float(corner[0] + off), float(corner[1] + off), float(corner[2] - off));
        }
        else if (i % 3 == 1)
            toward = CVector(float(uniform(20, 108)), float(uniform(5, 45)), float(uniform(20, 108)));
        else
        {
            // Along an axis, either way.
            static const CVector axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}};
            toward = from + axes[i % 6];
        }
        CVector direction = toward - from;
        if (direction.Length() < 1e-3f)
            continue;
        // Never down to the ground: an aimed ray ends a little past its
        // mark, the others look up or level.
        float length = 150.0f;
        if (i % 3 == 0)
            length = 1.2f * direction.Length();
        else if (direction.y < 0)
            direction.y = -direction.y;
        direction = direction * (1.0f / direction.Length());
        if (from.y + direction.y * length < 1.0f)
            continue;
        // Some end on what they hit, or a hair short of it.
        auto probe = Ray(from, direction, length);
        double nearest = 1e30;
        dContactGeom contact;
        for (dGeomID box : boxes)
            if (dCollide(probe->GetGeom(), box, 1, &contact, sizeof contact) > 0)
                nearest = std::min(nearest, contact.depth);
        if (nearest < 1e30 && i % 4 == 1)
            length = float(nearest) * (i % 8 == 1 ? 1.0f : 0.9999f);
        auto ray = Ray(from, direction, length);
        double expected = 1e30;
        for (dGeomID box : boxes)
            if (dCollide(ray->GetGeom(), box, 1, &contact, sizeof contact) > 0)
                expected = std::min(expected, contact.depth);
        dContactGeom hit;
        const bool found = DynamicScene::TraceRay(ray.get(), hit, false, false, false, false, nullptr, false, false);
        ASSERT_EQ(expected < 1e30, found) << i;
        if (found)
        {
            EXPECT_DOUBLE_EQ(expected, hit.depth) << i;
            ++hits;
        }
        ++rays;
    }
    // Both answers are well represented.
    EXPECT_GT(hits, rays / 5);
    EXPECT_LT(hits, rays - rays / 5);
}

TEST_F(RayQueryTest, TheNearestHitWinsAndCarriesBothGeoms)
{
    Static(CVector(1, 1, 1) * 4, CVector(80, 5, 64), {{0, 0}});
    GeomObj* box = Box(CVector(4, 4, 4), CVector(60, 5, 64));
    Static(CVector(4, 4, 4), CVector(100, 5, 64), {{0, 0}});
    auto ray = Ray(CVector(10, 5, 64), CVector(1, 0, 0), 300);
    dContactGeom hit;
    ASSERT_TRUE(DynamicScene::TraceRay(ray.get(), hit, false, false, false, false, nullptr, false, false));
    EXPECT_NEAR(58, hit.pos[0], 1e-4);
    EXPECT_EQ(ray->GetGeom(), hit.g1);
    EXPECT_EQ(box->GetBoxGeom()->GetGeom(), hit.g2);

    // A horizontal ray above the flat ground that meets nothing.
    auto miss = Ray(CVector(10, 5, 200), CVector(1, 0, 0), 300);
    EXPECT_FALSE(DynamicScene::TraceRay(miss.get(), hit, false, false, false, false, nullptr, false, false));
    // Straight down, the terrain answers.
    auto down = Ray(CVector(300, 50, 300), CVector(0, -1, 0), 100);
    ASSERT_TRUE(DynamicScene::TraceRay(down.get(), hit, false, false, false, false, nullptr, false, false));
    EXPECT_NEAR(0, hit.pos[1], 1e-3);
}

TEST_F(RayQueryTest, AContactCountsOnlyInTheCellThatHoldsIt)
{
    // The box's near face is at x = 122, inside cell (0, 0).
    GeomObjectStatics* wide = Static(CVector(10, 4, 4), CVector(127, 5, 64), {{1, 0}});
    EXPECT_TRUE(std::isnan(HitX()));
    level.Cell(0, 0)->m_geoms.insert(wide);
    EXPECT_NEAR(122, HitX(), 1e-4);
}

// A query walks the cell's statics from a copy of its set: one taken out
// after a query is not met by the next, and one put back is met again.
TEST_F(RayQueryTest, TheStaticsTakenFromACellOrPutBackAreTheNextQuerysToMeet)
{
    GeomObjectStatics* near = Static(CVector(4, 4, 4), CVector(50, 5, 64), {{0, 0}});
    Static(CVector(4, 4, 4), CVector(100, 5, 64), {{0, 0}});
    EXPECT_NEAR(48, HitX(), 1e-4);
    EXPECT_EQ(1u, level.Cell(0, 0)->m_geoms.erase(near));
    EXPECT_NEAR(98, HitX(), 1e-4);
    EXPECT_EQ(0u, level.Cell(0, 0)->m_geoms.erase(near));
    EXPECT_NEAR(98, HitX(), 1e-4);
    EXPECT_TRUE(level.Cell(0, 0)->m_geoms.insert(near).second);
    EXPECT_NEAR(48, HitX(), 1e-4);
}

// A query keeps the boxes of a cell's statics from one query to the next:
// a static moved, turned, resized, put on a body or given another geom after
// a query is met by the next where it now is.
TEST_F(RayQueryTest, AStaticChangedAfterAQueryIsMetWhereItNowIs)
{
    GeomObjectStatics* near = Static(CVector(4, 4, 4), CVector(50, 5, 64), {{0, 0}});
    Static(CVector(4, 4, 4), CVector(100, 5, 64), {{0, 0}});
    dWorldID world = OdeLayer::dWorldCreate();
    dBodyID body = OdeLayer::dBodyCreate(world);
    OdeLayer::dBodySetPosition(body, 30, 5, 64);
    dQuaternion eighth;
    dQFromAxisAndAngle(eighth, 0, 1, 0, 3.14159265 / 4);
    struct Step
    {
        const char* name;
        std::function<void()> change;
        float hitX;
    } steps[] = {
        {"moved along the ray", [&] { OdeLayer::dGeomSetPosition(near->GetGeom(), 70, 5, 64); }, 68},
        {"resized", [&] { OdeLayer::dGeomBoxSetLengths(near->GetGeom(), 10, 4, 4); }, 65},
        // Its 4-unit sides meet the ray first.
        {"turned", [&] { OdeLayer::dGeomSetQuaternion(near->GetGeom(), eighth); }, float(70 - 2 * std::sqrt(2.0))},
        {"moved off the ray", [&] { OdeLayer::dGeomSetPosition(near->GetGeom(), 70, 5, 90); }, 98},
        // On the body it stands as the body does, unturned.
        {"put on a body", [&] { OdeLayer::dGeomSetBody(near->GetGeom(), body); }, 25},
        {"moved with its body", [&] { OdeLayer::dBodySetPosition(body, 40, 5, 64); }, 35},
        {"taken off it", [&] { OdeLayer::dGeomSetBody(near->GetGeom(), nullptr); }, 35},
        {"given another geom", [&] {
             dGeomID other = dCreateBox(GetRootCollisionSpace(), 2, 2, 2);
             OdeLayer::dGeomSetPosition(other, 20, 5, 64);
             dGeomID old = near->GetGeom();
             near->SetGeom(other);
             OdeLayer::dGeomDestroy(old);
         }, 19},
    };
    EXPECT_NEAR(48, HitX(), 1e-4);
    for (const Step& step : steps)
    {
        step.change();
        EXPECT_NEAR(step.hitX, HitX(), 1e-3) << step.name;
    }
    OdeLayer::dBodyDestroy(body);
    OdeLayer::dWorldDestroy(world);
}

TEST_F(RayQueryTest, TheWalkStopsAtTheFirstCellWithAHit)
{
    // Linked to the first cell although it stands in the second, where a
    // nearer static box waits.
    GeomObj* far = level.CreateBox(CVector(4, 4, 4), 1, CVector(200, 5, 64));
    level.Cell(0, 0)->AddObjectId(far->GetId());
    Static(CVector(4, 4, 4), CVector(150, 5, 64), {{1, 0}});
    EXPECT_NEAR(198, HitX(), 1e-4);
    level.Cell(0, 0)->RemoveObjectId(far->GetId());
    EXPECT_NEAR(148, HitX(), 1e-4);
}

// The cells a ray's walk meets, from a plain walk over every integer point of
// its x and z from start to end: each cell of a run of points, until a point
// leaves the world.
// The start is held inside the world, the end inside +-2^30.
std::vector<std::pair<int, int>> CellsOfTheWalk(GeomRay& ray, int worldSize)
{
    auto into = [](double v, int low, int high) { return !(v > low) ? low : !(v < high) ? high : int(v); };
    const dReal* p = dGeomGetPosition(ray.GetGeom());
    const CVector from = CVector(float(p[0]), float(p[1]), float(p[2]));
    const CVector direction = ray.GetDirection();
    const double length = ray.GetLength();
    int x = into(from.x, 0, worldSize - 1), z = into(from.z, 0, worldSize - 1);
    const int x1 = into(double(from.x) + double(direction.x) * length, -(1 << 30), 1 << 30);
    const int z1 = into(double(from.z) + double(direction.z) * length, -(1 << 30), 1 << 30);
    const long long dx = std::llabs((long long)x1 - x), dz = -std::llabs((long long)z1 - z);
    const int sx = x < x1 ? 1 : -1, sz = z < z1 ? 1 : -1;
    long long err = dx + dz;
    std::vector<std::pair<int, int>> cells;
    for (;;)
    {
        if (x < 0 || x >= worldSize || z < 0 || z >= worldSize)
            break;
        const std::pair<int, int> cell(x / 128, z / 128);
        if (cells.empty() || cells.back() != cell)
            cells.push_back(cell);
        if (x == x1 && z == z1)
            break;
        const long long e2 = 2 * err;
        if (e2 >= dz)
        {
            err += dz;
            x += sx;
        }
        if (e2 <= dx)
        {
            err += dx;
            z += sz;
        }
    }
    return cells;
}

// One box well inside each cell: the trace answers the hit of the first
// cell of its walk whose box the ray meets, for rays every way across the
// world, long and short, leaving it or ending inside.
TEST_F(RayQueryTest, TheWalkMeetsTheCellsOfTheRaysPointsInTheirOrder)
{
    EngineSrand(41);
    auto uniform = [](double low, double high) {
        return low + (high - low) * double(EngineRand()) / double(ENGINE_RAND_MAX);
    };
    const int worldSize = GetGameWorldSize();
    ASSERT_EQ(512, worldSize);
    std::map<std::pair<int, int>, dGeomID> boxes;
    for (int cx = 0; cx < 4; ++cx)
        for (int cz = 0; cz < 4; ++cz)
        {
            const CVector at(float(cx * 128 + uniform(10, 118)), float(uniform(4, 8)),
                             float(cz * 128 + uniform(10, 118)));
            boxes[{cx, cz}] = Static(CVector(6, 6, 6), at, {{cx, cz}})->GetGeom();
        }
    int hits = 0, crossings = 0;
    for (int i = 0; i < 3000; ++i)
    {
        const CVector from(float(uniform(0, worldSize)), float(uniform(4, 8)), float(uniform(0, worldSize)));
        // Aimed at a box now and then, else any way; level or a little up.
        CVector toward(float(uniform(-1, 1)), float(uniform(0, 0.01)), float(uniform(-1, 1)));
        if (i % 4 == 0)
        {
            const dReal* p = dGeomGetPosition(boxes[{int(EngineRand()) % 4, int(EngineRand()) % 4}]);
            toward = CVector(float(p[0]), float(p[1]), float(p[2])) - from;
            toward.y = std::max(0.0f, toward.y);
        }
        if (toward.Length() < 1e-3f)
            continue;
        const CVector direction = toward * (1.0f / toward.Length());
        const float length = float(i % 3 == 0 ? uniform(1, 60) : uniform(60, 900));
        auto ray = Ray(from, direction, length);
        const std::vector<std::pair<int, int>> cells = CellsOfTheWalk(*ray, worldSize);
        bool expected = false;
        dContactGeom contact;
        for (const std::pair<int, int>& cell : cells)
            if (dCollide(ray->GetGeom(), boxes[cell], 1, &contact, sizeof contact) > 0)
            {
                expected = true;
                break;
            }
        crossings += cells.size() > 2 ? 1 : 0;
        dContactGeom hit;
        const bool found = DynamicScene::TraceRay(ray.get(), hit, false, false, false, false, nullptr, false, false);
        ASSERT_EQ(expected, found) << i;
        if (!found)
            continue;
        EXPECT_NEAR(contact.pos[0], hit.pos[0], 1e-6) << i;
        EXPECT_NEAR(contact.pos[2], hit.pos[2], 1e-6) << i;
        ++hits;
    }
    // Hits and misses, and walks across many cells, are well represented.
    EXPECT_GT(hits, 300);
    EXPECT_GT(crossings, 800);
}

TEST_F(RayQueryTest, AStartOutsideIsClampedAndTheWorldsEdgeEndsTheWalk)
{
    Static(CVector(4, 4, 4), CVector(100, 5, 450), {{0, 3}});
    auto inward = Ray(CVector(100, 5, 900), CVector(0, 0, -1), 600);
    dContactGeom hit;
    ASSERT_TRUE(DynamicScene::TraceRay(inward.get(), hit, false, false, false, false, nullptr, false, false));
    EXPECT_NEAR(452, hit.pos[2], 1e-4);

    // Leaving the world along a ray of any finite length.
    for (float length : {1e3f, 1e6f})
    {
        auto outward = Ray(CVector(10, 5, 450), CVector(0, 0, 1), length);
        EXPECT_FALSE(DynamicScene::TraceRay(outward.get(), hit, false, false, false, false, nullptr, false, false));
    }
}

TEST_F(RayQueryTest, RaysThatAreNotFiniteHitNothing)
{
    Static(CVector(4, 4, 4), CVector(100, 5, 64), {{0, 0}});
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Row
    {
        CVector from, direction;
        float length;
    } rows[] = {
        {CVector(nan, 5, 64), CVector(1, 0, 0), 300},
        {CVector(10, 5, inf), CVector(1, 0, 0), 300},
        {CVector(10, 5, 64), CVector(1, 0, 0), inf},
        {CVector(10, 5, 64), CVector(1, 0, 0), nan},
    };
    for (const Row& row : rows)
    {
        auto ray = Ray(row.from, row.direction, 300);
        OdeLayer::dGeomSetPosition(ray->GetGeom(), row.from.x, row.from.y, row.from.z);
        OdeLayer::dGeomRaySetLength(ray->GetGeom(), row.length);
        dContactGeom hit;
        hit.pos[0] = 7;
        EXPECT_FALSE(DynamicScene::TraceRay(ray.get(), hit, false, false, false, false, nullptr, false, false));
        EXPECT_EQ(7, hit.pos[0]);
    }
}

TEST_F(RayQueryTest, EachSettingSkipsWhatItNames)
{
    const PrototypeInfo* thing = level.prototypes.GetPrototypeInfo(level.prototypes.GetPrototypeId(CStr("thing")));
    TestPlayer* player = new TestPlayer(thing);
    level.world.container->AddObject(player);
    g_Player = player;
    // Along the ray, nearest first: each a 4 m box at x = 30, 50, ...
    GeomObj* marked = Box(CVector(4, 4, 4), CVector(30, 5, 64));
    GeomObj* small = Box(CVector(1, 1, 1), CVector(50, 5, 64));
    small->MarkStaticCollision();
    marked->MarkStaticCollision();
    NamedBox* bullet = Named(&g_bulletRecord, CVector(4, 4, 4), CVector(20, 5, 64));
    NamedBox* blast = Named(&g_blastRecord, CVector(4, 4, 4), CVector(15, 5, 64));
    blast->MarkStaticCollision();
    bullet->MarkStaticCollision();
    GeomObj* vehicle = Box(CVector(4, 4, 4), CVector(25, 5, 64));
    vehicle->MarkStaticCollision();
    player->vehicle = vehicle;

    // The blast wave is never hit.
    EXPECT_NEAR(18, HitX(), 1e-4);
    EXPECT_NEAR(23, HitX(false, false, false, false, nullptr, true), 1e-4);
    EXPECT_NEAR(28, HitX(false, false, true, false, nullptr, true), 1e-4);
    std::vector<int> ignored{player->vehicle->GetId(), marked->GetId()};
    IgnoreObjectsFilter filter(ignored);
    EXPECT_NEAR(49.5f, HitX(false, false, false, false, &filter, true), 1e-4);
    EXPECT_TRUE(std::isnan(HitX(false, true, false, false, &filter, true)));
    IgnoreObjectsFilter none{std::vector<int>()};
    EXPECT_NEAR(18, HitX(false, false, false, false, &none), 1e-4);
    // Without its collision the object is transparent; without the mark too
    // when only marked objects count.
    bullet->DisableCollision(true);
    EXPECT_NEAR(23, HitX(), 1e-4);
    GeomObj* plain = Box(CVector(4, 4, 4), CVector(13, 5, 64));
    EXPECT_NEAR(11, HitX(), 1e-4);
    EXPECT_NEAR(23, HitX(true), 1e-4);
    (void)plain;
}

TEST_F(RayQueryTest, WaterAndPassCellsAreStaticsTheRaySkips)
{
    Static<GeomObjectPassCell>(CVector(4, 4, 4), CVector(20, 5, 64), {{0, 0}});
    Static<GeomObjectWater>(CVector(4, 4, 4), CVector(40, 5, 64), {{0, 0}});
    Static(CVector(1, 1, 1), CVector(60, 5, 64), {{0, 0}});
    Static(CVector(1, 8, 8), CVector(80, 5, 64), {{0, 0}});
    EXPECT_NEAR(38, HitX(), 1e-4);
    EXPECT_NEAR(59.5f, HitX(false, false, false, true), 1e-4);
    EXPECT_NEAR(79.5f, HitX(false, true, false, true), 1e-4);
}

TEST_F(RayQueryTest, ATownIsHitBelowItsCollisionLayers)
{
    NamedBox* town = Named(&g_townRecord, CVector(1, 4, 4), CVector(20, 5, 64));
    // Four more layers of the town's body at x = 30 ... 60.
    std::vector<dGeomID> layers;
    for (int i = 1; i <= 4; ++i)
    {
        dGeomID geom = dCreateBox(town->GetSpace(), 1, 4, 4);
        OdeLayer::dGeomSetBody(geom, town->GetBody());
        dGeomSetOffsetWorldPosition(geom, 20 + 10 * i, 5, 64);
        layers.push_back(geom);
    }
    struct Row
    {
        int layers;
        float x;
    } rows[] = {{2, 49.5f}, {0, 59.5f}, {1, 59.5f}, {4, 29.5f}, {5, 19.5f}, {9, 19.5f}};
    auto ray = Ray(CVector(10, 5, 64), CVector(1, 0, 0), 300);
    for (const Row& row : rows)
    {
        town->layers = row.layers;
        dContactGeom hit;
        ASSERT_TRUE(DynamicScene::TraceRay(ray.get(), hit, false, false, false, false, nullptr, false, true));
        EXPECT_NEAR(row.x, hit.pos[0], 1e-4) << row.layers;
        EXPECT_EQ(nullptr, hit.g1);
        EXPECT_EQ(nullptr, hit.g2);
    }
    // Without the town rule a town is an object like any other.
    EXPECT_NEAR(19.5f, HitX(), 1e-4);
    for (dGeomID geom : layers)
        OdeLayer::dGeomDestroy(geom);
}

TEST_F(RayQueryTest, SegmentsSkipShells)
{
    Named(&g_bulletRecord, CVector(4, 4, 4), CVector(30, 5, 64));
    Static(CVector(4, 4, 4), CVector(60, 5, 64), {{0, 0}});
    RaySegment segment{CVector(10, 5, 64), CVector(100, 5, 64)};
    dContactGeom hit;
    ASSERT_TRUE(DynamicScene::TraceSegment(segment, hit, false, false, false, false, nullptr));
    EXPECT_NEAR(58, hit.pos[0], 1e-4);
    RaySegment shortOne{CVector(10, 5, 64), CVector(50, 5, 64)};
    EXPECT_FALSE(DynamicScene::TraceSegment(shortOne, hit, false, false, false, false, nullptr));
}

TEST_F(RayQueryTest, StaleIdsInCellsAreLogged)
{
    level.Cell(0, 0)->AddObjectId(99999);
    test::KernelLog log;
    EXPECT_TRUE(std::isnan(HitX()));
    EXPECT_TRUE(log.Contains("Error: NULL object is linked to collision cell x = 0, y = 0, id = 99999"));
    level.Cell(0, 0)->RemoveObjectId(99999);
}

TEST_F(RayQueryTest, SmallGeomsBySphereRadiusAndBoxSides)
{
    struct Row
    {
        dGeomID geom;
        bool small;
    } rows[] = {
        {dCreateSphere(nullptr, 2), true},        {dCreateSphere(nullptr, 2.01), false},
        {dCreateBox(nullptr, 2, 2, 9), true},     {dCreateBox(nullptr, 1, 9, 9), false},
        {dCreateCapsule(nullptr, 0.5, 1), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.small, IsSmallGeom(row.geom)) << dGeomGetClass(row.geom);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    dGeomID transform = dCreateGeomTransform(nullptr);
    dGeomTransformSetGeom(transform, dCreateSphere(nullptr, 1));
    dGeomTransformSetCleanup(transform, 1);
#pragma GCC diagnostic pop
    EXPECT_TRUE(IsSmallGeom(transform));
    EXPECT_FALSE(IsSmallGeom(nullptr));
    for (const Row& row : rows)
        OdeLayer::dGeomDestroy(row.geom);
    OdeLayer::dGeomDestroy(transform);
}

TEST_F(RayQueryTest, TheNearestGeomOfAListAndTiesToTheEarlier)
{
    std::unique_ptr<GeomBox> far(CreateGeomBox(nullptr, CVector(2, 2, 2), nullptr));
    std::unique_ptr<GeomBox> near(CreateGeomBox(nullptr, CVector(2, 2, 2), nullptr));
    std::unique_ptr<GeomBox> twin(CreateGeomBox(nullptr, CVector(2, 2, 2), nullptr));
    OdeLayer::dGeomSetPosition(far->GetGeom(), 50, 0, 0);
    OdeLayer::dGeomSetPosition(near->GetGeom(), 20, 0, 0);
    OdeLayer::dGeomSetPosition(twin->GetGeom(), 20, 0, 0);
    auto ray = Ray(CVector(0, 0, 0), CVector(1, 0, 0), 100);
    dContactGeom hit;
    EXPECT_EQ(1, FindNearestGeomAlongRay(ray.get(), {far.get(), near.get(), twin.get()}, &hit));
    EXPECT_NEAR(19, hit.pos[0], 1e-4);
    EXPECT_EQ(0, FindNearestGeomAlongRay(ray.get(), {twin.get(), near.get()}, nullptr));
    EXPECT_EQ(-1, FindNearestGeomAlongRay(ray.get(), {}, &hit));
    RaySegment segment{CVector(0, 0, 0), CVector(30, 0, 0)};
    EXPECT_EQ(1, TraceSegmentAgainstGeoms(segment, {far.get(), near.get()}, &hit));
    RaySegment shortOne{CVector(0, 0, 0), CVector(10, 0, 0)};
    EXPECT_EQ(-1, TraceSegmentAgainstGeoms(shortOne, {far.get(), near.get()}, &hit));
}

// Points each finite but so far apart that the segment's length overflows:
// the segment is refused before a direction is made from it.
TEST_F(RayQueryTest, ASegmentWithoutAFiniteLengthIsRefusedAndLogged)
{
    std::unique_ptr<GeomBox> box(CreateGeomBox(nullptr, CVector(2, 2, 2), nullptr));
    OdeLayer::dGeomSetPosition(box->GetGeom(), 20, 0, 0);
    const float big = 3e38f;
    const RaySegment rows[] = {
        {CVector(-big, 0, 0), CVector(big, 0, 0)},
        {CVector(0, -big, 0), CVector(20, big, 0)},
    };
    for (const RaySegment& segment : rows)
    {
        test::KernelLog log;
        dContactGeom hit;
        EXPECT_EQ(-1, TraceSegmentAgainstGeoms(segment, {box.get()}, &hit));
        EXPECT_FALSE(DynamicScene::TraceSegment(segment, hit, false, false, false, false, nullptr));
        EXPECT_TRUE(log.Contains("has no finite length; nothing is traced"));
    }
}

TEST_F(RayQueryTest, GeomsCollideWithWhatIsInTheirCell)
{
    Static(CVector(4, 4, 4), CVector(64, 10, 64), {{0, 0}});
    Static<GeomObjectWater>(CVector(4, 4, 4), CVector(64, 10, 90), {{0, 0}});
    GeomObj* object = Box(CVector(4, 4, 4), CVector(100, 10, 64));
    std::unique_ptr<GeomBox> probe(CreateGeomBox(nullptr, CVector(1, 1, 1), nullptr));
    struct Row
    {
        CVector at;
        bool skipSmall, skipWater, colliding;
    } rows[] = {
        {CVector(64, 0.2f, 30), false, false, true},   // the ground
        {CVector(64, 30, 30), false, false, false},    // in the air
        {CVector(64, 12, 64), false, false, true},     // the static box
        {CVector(64, 12, 90), false, false, true},     // water
        {CVector(64, 12, 90), false, true, false},
        {CVector(100, 12, 64), false, false, true},    // the object
        {CVector(-300, 12, 64), false, false, false},  // outside the grid
    };
    for (const Row& row : rows)
    {
        OdeLayer::dGeomSetPosition(probe->GetGeom(), row.at.x, row.at.y, row.at.z);
        EXPECT_EQ(row.colliding, DynamicScene::IsGeomColliding(probe->GetGeom(), row.skipSmall, false, row.skipWater,
                                                                false))
            << row.at.x << " " << row.at.y << " " << row.at.z;
    }
    // The object's own geom does not collide with itself.
    EXPECT_FALSE(DynamicScene::IsGeomColliding(object->GetBoxGeom()->GetGeom(), false, false, false, false));
}

// The ids of a cell's flat ray list, each with the geoms it keeps.
std::vector<std::pair<int, std::vector<dGeomID>>> FlatRayList(CollisionCell& cell)
{
    const CellRayGeoms& flat = DynamicScene::FreshCellRayGeoms(cell);
    std::vector<std::pair<int, std::vector<dGeomID>>> list;
    for (const CellRayObject& entry : flat.objects)
    {
        list.push_back({entry.id, {}});
        for (uint32_t g = entry.begin; g < entry.end; ++g)
            list.back().second.push_back(flat.geoms[g].geom);
    }
    return list;
}

std::pair<int, std::vector<dGeomID>> BoxEntry(GeomObj* box)
{
    return {box->GetId(), {box->GetBoxGeom()->GetGeom()}};
}

TEST_F(RayQueryTest, ACellsFlatRayListFollowsLinksMovesRebuiltGeomsAndRemovals)
{
    GeomObj* a = Box(CVector(4, 4, 4), CVector(40, 5, 64));
    GeomObj* b = Box(CVector(4, 4, 4), CVector(80, 5, 64));
    CollisionCell& first = *level.Cell(0, 0);
    CollisionCell& second = *level.Cell(1, 0);
    using List = std::vector<std::pair<int, std::vector<dGeomID>>>;
    // Each step: both cells' lists as the objects now hold them, the check
    // of the structure agreeing, and the ray's answer.
    auto step = [&](const char* what, const List& inFirst, const List& inSecond, float hitX) {
        EXPECT_EQ(inFirst, FlatRayList(first)) << what;
        EXPECT_EQ(inSecond, FlatRayList(second)) << what;
        EXPECT_TRUE(DynamicScene::ValidateCellRayGeoms(first)) << what;
        EXPECT_TRUE(DynamicScene::ValidateCellRayGeoms(second)) << what;
        if (std::isnan(hitX))
            EXPECT_TRUE(std::isnan(HitX())) << what;
        else
            EXPECT_NEAR(hitX, HitX(), 1e-4) << what;
    };
    step("linked", {BoxEntry(a), BoxEntry(b)}, {}, 38);

    // Moved into the next cell and relinked: it leaves the first list.
    a->SetPosition(CVector(200, 5, 64));
    a->RefreshCellLinks();
    step("moved across", {BoxEntry(b)}, {BoxEntry(a)}, 78);

    // A new box geom in place of the old one (the old one is destroyed).
    b->SetBox(CVector(8, 8, 8), 1, 1, true);
    b->SetPosition(CVector(80, 5, 64));
    b->LinkToCells();
    step("rebuilt", {BoxEntry(b)}, {BoxEntry(a)}, 76);

    // Moved within its cell: the list stays, the ray meets it where it is.
    b->SetPosition(CVector(100, 5, 64));
    b->RefreshCellLinks();
    step("moved within", {BoxEntry(b)}, {BoxEntry(a)}, 96);

    // A second geom made in the box's space and bound to its body, in
    // front of the box, then destroyed: no space changes either time.
    const dSpaceID own = b->GetBoxGeom()->GetSpace();
    dGeomID extra = dCreateBox(own, 2, 2, 2);
    OdeLayer::dGeomSetBody(extra, b->GetBody());
    dGeomSetOffsetPosition(extra, -10, 0, 0);
    step("a geom bound", {{b->GetId(), {extra, b->GetBoxGeom()->GetGeom()}}}, {BoxEntry(a)}, 89);
    OdeLayer::dGeomDestroy(extra);
    step("that geom destroyed", {BoxEntry(b)}, {BoxEntry(a)}, 96);

    // Its geom taken into the query space, which the ray passes over.
    ASSERT_TRUE(GetQueryCollisionSpace());
    b->GetBoxGeom()->AddToSpace(GetQueryCollisionSpace());
    step("into the query space", {BoxEntry(b)}, {BoxEntry(a)}, 198);
    b->GetBoxGeom()->AddToSpace(own);
    step("back in its own space", {BoxEntry(b)}, {BoxEntry(a)}, 96);

    // Unlinked, then removed through the container's frame.
    b->UnlinkFromCells();
    step("unlinked", {}, {BoxEntry(a)}, 198);
    a->Remove();
    level.world.container->Update(0.02f, 0, false);
    step("removed", {}, {}, std::numeric_limits<float>::quiet_NaN());

    // A new box where the first stood, linked again.
    GeomObj* c = Box(CVector(4, 4, 4), CVector(40, 5, 64));
    step("made again", {BoxEntry(c)}, {}, 38);
}

// Forty boxes along the ray in one cell, removed oldest first through the
// container (as a level's teardown removes them), with new ones made on the
// way, then everything removed at once: at every step the cell holds the
// survivors' ids in ascending order, its flat ray list agrees and the ray
// meets the nearest survivor; afterwards every cell is empty and a new
// level's box links and is hit.
TEST_F(RayQueryTest, RemovalsOldestFirstAndOfEverythingLeaveTheCellsToTheSurvivors)
{
    ObjContainer& objects = *level.world.container;
    CollisionCell& cell = *level.Cell(0, 0);
    std::vector<GeomObj*> boxes;
    for (int i = 0; i < 40; ++i)
        boxes.push_back(Box(CVector(1, 1, 1), CVector(20.0f + 2.0f * float(i), 5, 64)));
    auto expectSurvivors = [&](size_t first, const std::string& what) {
        std::vector<int32_t> survivors;
        for (size_t i = first; i < boxes.size(); ++i)
            survivors.push_back(boxes[i]->GetId());
        std::sort(survivors.begin(), survivors.end());
        EXPECT_EQ(survivors, std::vector<int32_t>(cell.m_objectIds.begin(), cell.m_objectIds.end())) << what;
        EXPECT_NEAR(19.5f + 2.0f * float(first), HitX(), 1e-4) << what;
        EXPECT_TRUE(DynamicScene::ValidateCellRayGeoms(cell)) << what;
    };
    expectSurvivors(0, "linked");
    for (size_t first = 0; first < 30; ++first)
    {
        boxes[first]->Remove();
        objects.ProcessQueues();
        // Every tenth removal, a box behind the others takes a freed slot.
        if (first % 10 == 9)
            boxes.push_back(Box(CVector(1, 1, 1), CVector(110.0f + float(first) / 10.0f, 5, 64)));
        expectSurvivors(first + 1, "removed " + std::to_string(first + 1));
    }

    objects.RemoveAllObjects(true);
    for (int x = 0; x < level.land->GetLevelSize(); ++x)
        for (int z = 0; z < level.land->GetLevelSize(); ++z)
            EXPECT_TRUE(level.Cell(x, z)->m_objectIds.empty()) << x << ", " << z;
    EXPECT_TRUE(std::isnan(HitX()));
    EXPECT_TRUE(DynamicScene::ValidateCellRayGeoms(cell));

    GeomObj* next = Box(CVector(1, 1, 1), CVector(60, 5, 64));
    EXPECT_EQ(std::vector<int32_t>{next->GetId()},
              std::vector<int32_t>(cell.m_objectIds.begin(), cell.m_objectIds.end()));
    EXPECT_NEAR(59.5f, HitX(), 1e-4);
    EXPECT_TRUE(DynamicScene::ValidateCellRayGeoms(cell));
}

// The trace against colliding the ray with the geom of every box linked to
// the cell, over rays in every direction, with the boxes moved, rebuilt,
// removed and made anew between batches of rays, so that a flat list filled
// by one batch is met by the next after each kind of change.
TEST_F(RayQueryTest, TheNearestObjectHitStaysRightAsTheCellsObjectsChange)
{
    EngineSrand(31);
    auto uniform = [](double low, double high) {
        return low + (high - low) * double(EngineRand()) / double(ENGINE_RAND_MAX);
    };
    auto somewhere = [&] {
        return CVector(float(uniform(25, 103)), float(uniform(15, 40)), float(uniform(25, 103)));
    };
    auto size = [&] { return CVector(float(uniform(1, 8)), float(uniform(1, 8)), float(uniform(1, 8))); };
    std::vector<GeomObj*> boxes;
    for (int i = 0; i < 12; ++i)
        boxes.push_back(Box(size(), somewhere()));
    int hits = 0, rays = 0;
    for (int batch = 0; batch < 12; ++batch)
    {
        GeomObj*& changed = boxes[size_t(batch) % boxes.size()];
        switch (batch % 4)
        {
        case 0:
            changed->SetPosition(somewhere());
            changed->RefreshCellLinks();
            break;
        case 1:
        {
            const CVector at = changed->GetPosition();
            changed->SetBox(size(), 1, 1, true);
            changed->SetPosition(at);
            changed->LinkToCells();
            break;
        }
        case 2:
            changed->Remove();
            level.world.container->Update(0.02f, 0, false);
            changed = Box(size(), somewhere());
            break;
        default:
            // A box in the next cell, linked to this one as well.
            boxes.push_back(Box(size(), CVector(130, 20, 64)));
            level.Cell(0, 0)->AddObjectId(boxes.back()->GetId());
            break;
        }
        for (int i = 0; i < 40; ++i)
        {
            const CVector from(float(uniform(15, 113)), float(uniform(5, 45)), float(uniform(15, 113)));
            CVector direction = i % 2 ? boxes[size_t(i) % boxes.size()]->GetPosition() - from
                                      : CVector(float(uniform(-1, 1)), float(uniform(0, 1)), float(uniform(-1, 1)));
            if (direction.Length() < 1e-3f)
                continue;
            // An aimed ray a little past its mark.
            const float length = i % 2 ? 1.1f * direction.Length() : 30.0f;
            direction = direction * (1.0f / direction.Length());
            // Inside the first cell and above the ground.
            const CVector to = from + direction * length;
            if (to.y < 1 || to.x < 1 || to.x > 127 || to.z < 1 || to.z > 127)
                continue;
            auto ray = Ray(from, direction, length);
            double expected = 1e30;
            dContactGeom contact;
            for (GeomObj* box : boxes)
                if (dCollide(ray->GetGeom(), box->GetBoxGeom()->GetGeom(), 1, &contact, sizeof contact) > 0)
                    expected = std::min(expected, contact.depth);
            dContactGeom hit;
            const bool found =
                DynamicScene::TraceRay(ray.get(), hit, false, false, false, false, nullptr, false, false);
            ASSERT_EQ(expected < 1e30, found) << batch << " " << i;
            if (found)
            {
                EXPECT_DOUBLE_EQ(expected, hit.depth) << batch << " " << i;
                ++hits;
            }
            ++rays;
        }
        EXPECT_TRUE(DynamicScene::ValidateCellRayGeoms(*level.Cell(0, 0))) << batch;
    }
    EXPECT_GT(hits, rays / 5);
    EXPECT_LT(hits, rays - rays / 5);
}

TEST_F(RayQueryTest, TheGroundRayOfTheLandscapeStandsOnAStaticBox)
{
    Static(CVector(10, 2, 10), CVector(64, 10, 64), {{0, 0}});
    EXPECT_NEAR(11, GetGroundHeightByRay(64, 64, 0), 1e-3);
    EXPECT_NEAR(0, GetGroundHeightByRay(300, 300, 0), 1e-3);

    // The world host's answer: the point, its normal and the distance from
    // the ray's start.
    auto ray = Ray(CVector(64, 50, 64), CVector(0, -1, 0), 100);
    RayHit hit;
    ASSERT_TRUE(level.worldHost.TraceRay(ray.get(), hit, 0, 0, 0, 0, nullptr, 0, 0));
    EXPECT_NEAR(11, hit.point.y, 1e-4);
    EXPECT_NEAR(39, hit.distance, 1e-4);
    EXPECT_NEAR(1, std::fabs(hit.normal.y), 1e-4);
    auto up = Ray(CVector(64, 50, 64), CVector(0, 1, 0), 100);
    EXPECT_FALSE(level.worldHost.TraceRay(up.get(), hit, 0, 0, 0, 0, nullptr, 0, 0));
}

}  // namespace

namespace {

class CountingNode : public SgNode
{
public:
    int UpdateXForms(bool checkChanged, bool force) override
    {
        updates.push_back(std::make_pair(checkChanged, force));
        return 0;
    }
    std::vector<std::pair<bool, bool>> updates;
};

class NodeOwner : public test::TestThing
{
public:
    using TestThing::TestThing;
    void CollectNodes(NodeList& out) override { out.insert(out.end(), nodes.begin(), nodes.end()); }
    std::vector<SgNode*> nodes;
};

TEST_F(RayQueryTest, SyncingAnObjectBringsEachOfItsNodesUpToDate)
{
    const PrototypeInfo* info = level.prototypes.GetPrototypeInfo(level.prototypes.GetPrototypeId(CStr("thing")));
    NodeOwner owner(info);
    CountingNode a, b;
    owner.nodes = {&a, nullptr, &b};
    DynamicScene::SyncObjectNodes(&owner);
    DynamicScene::SyncObjectNodes(nullptr);
    const std::vector<std::pair<bool, bool>> once{{true, false}};
    EXPECT_EQ(once, a.updates);
    EXPECT_EQ(once, b.updates);
}

}  // namespace
