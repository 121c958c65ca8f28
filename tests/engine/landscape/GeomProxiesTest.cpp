// The collision proxies of static obstacle boxes and scene nodes, the
// obstacle and node seams, and static records in the collision pass.
#include "GeomCellsSupport.h"

#include "core/GeomBox.h"
#include "core/GeomSphere.h"
#include "support/RecordingSphereMaker.h"
#include "scene/SgAnimatedModelNode.h"

#include <cmath>

namespace test {
namespace {

// Answers the node proxy, as the application's host does.
class ObstacleHost : public LevelHost
{
public:
    GeomUserData* CreateNodeObstacle(SgNode* node) override { return new GeomUserData(node); }
};

class GeomProxies : public GeomLevel
{
protected:
    GeomProxies()
    {
        obstacleHost.world = &levelWorld;
        obstacleHost.servers.animatedModels = &server;
        previous = SetServerHost(&obstacleHost);
        SphereCalls().clear();
    }
    ~GeomProxies() override
    {
        GeomUserData::SetSensorSphereMaker(nullptr);
        land->DestroyCollisionGrid();
        SetServerHost(previous);
    }
    // An obstacle box as the world's loader makes it: corners, origin and
    // rotation through a matrix.
    static OrientedBox Obstacle(const CVector& min, const CVector& max, const CVector& origin, const Quaternion& q)
    {
        CMatrix m;
        m.SetFromQuaternionAndPosition(q, origin);
        OrientedBox box;
        box.Set(min, max, m, false);
        return box;
    }
    static void ExpectNear(const CVector& expected, const CVector& actual, const char* what)
    {
        EXPECT_NEAR(expected.x, actual.x, 1e-4f) << what;
        EXPECT_NEAR(expected.y, actual.y, 1e-4f) << what;
        EXPECT_NEAR(expected.z, actual.z, 1e-4f) << what;
    }
    static CVector Position(const Geom* geom)
    {
        const dReal* p = dGeomGetPosition(geom->GetGeom());
        return CVector(float(p[0]), float(p[1]), float(p[2]));
    }
    // Both geoms carry the proxy and lie in no space.
    static void ExpectCarried(GeomUserData* proxy)
    {
        for (Geom* geom : {proxy->m_sphere, static_cast<Geom*>(proxy->m_box)})
        {
            ASSERT_NE(geom, nullptr);
            EXPECT_EQ(OdeLayer::dGeomGetProxy(geom->GetGeom()), proxy);
            EXPECT_EQ(OdeLayer::dGeomGetObject(geom->GetGeom()), nullptr);
            EXPECT_EQ(geom->GetSpace(), nullptr);
        }
    }

    const float s = std::sqrt(0.5f);
    ObstacleHost obstacleHost;
    ServerHost* previous = nullptr;
};

TEST_F(GeomProxies, AFlatObstacleGetsTheThinnestBoxAndASphereRoundIt)
{
    GeomUserData* proxy = new GeomUserData(Obstacle(CVector(0, 0, 0), CVector(0, 2, 0), CVector(0, 0, 0), Quaternion()));
    ExpectCarried(proxy);
    ExpectNear(CVector(0.1f, 2, 0.1f), proxy->m_box->GetLengths(), "sides");
    EXPECT_NEAR(proxy->GetRadius(), 0.5f * std::sqrt(4.02f), 1e-5f);
    EXPECT_EQ(proxy->m_ownerId, -1);
    EXPECT_EQ(proxy->m_owner, scene->GetStaticObstacleOwner());
    EXPECT_EQ(proxy->m_ownerKind, GEOM_OWNER_STATIC_OBSTACLES);
    delete proxy;
}

TEST_F(GeomProxies, AnObstacleIsPlacedAtItsOriginAndTurnedByItsAxes)
{
    GeomUserData::SetSensorSphereMaker(RecordingSphereMaker);
    // A quarter turn about y: the x and z extents swap.
    GeomUserData* proxy =
        new GeomUserData(Obstacle(CVector(-1, -2, -3), CVector(1, 2, 3), CVector(10, 0, 20), Quaternion(0, s, 0, s)));
    ExpectCarried(proxy);
    AABB box = proxy->m_box->GetAABB();
    ExpectNear(CVector(7, -2, 19), box.min, "box min");
    ExpectNear(CVector(13, 2, 21), box.max, "box max");
    ExpectNear(CVector(10, 0, 20), proxy->GetPosition(), "sphere");
    ASSERT_EQ(SphereCalls().size(), 1u);
    EXPECT_EQ(SphereCalls()[0].mode, 1);
    EXPECT_EQ(SphereCalls()[0].proxy, proxy);
    EXPECT_NEAR(SphereCalls()[0].radius, 0.5f * std::sqrt(56.0f), 1e-5f);
    // The union of the sphere's box and the box's.
    AABB all = proxy->GetAABB();
    const float r = SphereCalls()[0].radius;
    ExpectNear(CVector(10 - r, -r, 20 - r), all.min, "union min");
    ExpectNear(CVector(10 + r, r, 20 + r), all.max, "union max");
    delete proxy;
}

TEST_F(GeomProxies, ANodeProxySitsAtTheNodePlusItsTurnedBoxCentre)
{
    GeomUserData::SetSensorSphereMaker(RecordingSphereMaker);
    model->m_boxMin = CVector(-1, 0, -1);
    model->m_boxMax = CVector(3, 2, 1);
    ModelNode* node = NewNode(0, 1, 0, 1);
    node->SetPosition(CVector(100, 5, 200));
    node->SetRotation(Quaternion(0, s, 0, s));
    GeomUserData* proxy = new GeomUserData(node);
    ExpectCarried(proxy);
    EXPECT_EQ(proxy->m_owner, node);
    EXPECT_EQ(proxy->m_ownerKind, GEOM_OWNER_NODE);
    EXPECT_EQ(proxy->m_ownerId, -1);
    // Centre (1, 1, 0) turned a quarter about y is (0, 1, -1).
    ExpectNear(CVector(100, 6, 199), Position(proxy->m_box), "box");
    ExpectNear(CVector(100, 6, 199), proxy->GetPosition(), "sphere");
    Quaternion q = proxy->m_box->GetQuaternion();
    EXPECT_NEAR(std::fabs(q.y), s, 1e-5f);
    EXPECT_NEAR(std::fabs(q.w), s, 1e-5f);
    AABB box = proxy->m_box->GetAABB();
    ExpectNear(CVector(99, 5, 197), box.min, "box min");
    ExpectNear(CVector(101, 7, 201), box.max, "box max");
    ASSERT_EQ(SphereCalls().size(), 1u);
    EXPECT_EQ(SphereCalls()[0].proxy, proxy);
    EXPECT_NEAR(SphereCalls()[0].radius, 0.5f * std::sqrt(24.0f), 1e-5f);
    delete proxy;

    // Without a model item only the owner is set.
    node->m_itemId = -1;
    proxy = new GeomUserData(node);
    EXPECT_EQ(proxy->m_sphere, nullptr);
    EXPECT_EQ(proxy->m_box, nullptr);
    EXPECT_EQ(proxy->m_owner, node);
    EXPECT_EQ(SphereCalls().size(), 1u);
    // Such a proxy covers no cell.
    proxy->AddRef();
    land->LinkObstacleToCells(proxy);
    EXPECT_EQ(proxy->m_refCount, 1);
    proxy->Release();
    delete node;
}

TEST_F(GeomProxies, EachObstacleBoxOfTheLevelIsHeldByTheCellsUnderIt)
{
    // Sides 20 x 2 x 20 at (200, 0, 60): the sphere round it spans x 185.8
    // ... 214.2 and z 45.8 ... 74.2, cell (1, 0) only.
    land->AddStaticObstacleBox(Obstacle(CVector(-10, -1, -10), CVector(10, 1, 10), CVector(200, 0, 60), Quaternion()));
    ASSERT_EQ(Cell(1, 0)->m_obstacles->size(), 1u);
    GeomUserData* proxy = *Cell(1, 0)->m_obstacles->begin();
    EXPECT_EQ(proxy->m_refCount, 1);
    EXPECT_EQ(proxy->m_owner, scene->GetStaticObstacleOwner());
    // A wide one over two by two cells is held four times.
    land->AddStaticObstacleBox(
        Obstacle(CVector(-40, -1, -40), CVector(40, 1, 40), CVector(256, 0, 384), Quaternion()));
    for (int z = 0; z < L; ++z)
        for (int x = 0; x < L; ++x)
        {
            size_t expected = (x == 1 && z == 0) + ((x == 1 || x == 2) && (z == 2 || z == 3));
            EXPECT_EQ(Cell(x, z)->m_obstacles->size(), expected) << x << "," << z;
        }
    EXPECT_EQ((*Cell(2, 3)->m_obstacles->begin())->m_refCount, 4);
    // Without a grid the proxy is made and let go at once.
    land->DestroyCollisionGrid();
    land->AddStaticObstacleBox(Obstacle(CVector(-1, -1, -1), CVector(1, 1, 1), CVector(5, 0, 5), Quaternion()));
}

TEST_F(GeomProxies, AnImpassableModelNodeGetsAProxyThatTheCellsHoldWhileItHasNoOwner)
{
    model->m_boxMin = CVector(-5, 0, -5);
    model->m_boxMax = CVector(5, 4, 5);
    SgAnimatedModelNode* node = new SgAnimatedModelNode;
    int32_t item = 0;
    ASSERT_TRUE(node->SetPropertyRaw(SGNODE_PROP_ITEM_ID, &item));
    node->SetPosition(CVector(300, 0, 300));
    uint8_t no = 0;
    ASSERT_TRUE(node->SetPropertyRaw(ANODE_PROP_PASSABLE, &no));
    GeomUserData* proxy = nullptr;
    ASSERT_TRUE(node->GetPropertyRaw(ANODE_PROP_OBSTACLE, &proxy));
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->m_owner, node);
    ASSERT_NE(proxy->m_box, nullptr);
    EXPECT_EQ(proxy->m_refCount, 1);

    land->LinkNodeObstacle(node);
    EXPECT_EQ(proxy->m_refCount, 2);
    EXPECT_EQ(Cell(2, 2)->m_obstacles->count(proxy), 1u);
    // The node lets go of its reference; the cell's keeps the proxy until
    // the grid goes (the sanitizer sees a leak or a second free otherwise).
    delete node;
    EXPECT_EQ(proxy->m_refCount, 1);
}

struct PairCount
{
    int pairs = 0;
    int withDynamic = 0;
    dGeomID dynamic = nullptr;
};

void CountPair(void* data, dGeomID a, dGeomID b)
{
    PairCount* count = static_cast<PairCount*>(data);
    ++count->pairs;
    count->withDynamic += a == count->dynamic || b == count->dynamic;
}

TEST(StaticRecords, NeverMeetEachOtherButADynamicGeomMeetsBoth)
{
    dSpaceID space = dSimpleSpaceCreate(nullptr);
    dSpaceSetCleanup(space, 0);
    GeomObjectStatics first, second;
    first.SetGeom(dCreateBox(space, 4, 4, 4));
    second.SetGeom(dCreateBox(space, 4, 4, 4));
    OdeLayer::dGeomSetPosition(second.GetGeom(), 2, 0, 0);
    first.AddUser();
    second.AddUser();
    PairCount count;
    dSpaceCollide(space, &count, CountPair);
    EXPECT_EQ(count.pairs, 0);

    GeomSphere* dynamic = CreateGeomSphere(space, nullptr, 1);
    OdeLayer::dGeomSetPosition(dynamic->GetGeom(), 1, 0, 0);
    count.dynamic = dynamic->GetGeom();
    dSpaceCollide(space, &count, CountPair);
    EXPECT_EQ(count.pairs, 2);
    EXPECT_EQ(count.withDynamic, 2);
    delete dynamic;
    first.Release();
    second.Release();
    dSpaceDestroy(space);
}

}  // namespace
}  // namespace test
