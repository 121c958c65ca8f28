// The collision proxy of a physical object and the owner lookups of every
// proxy through the object container: live and stale ids, the velocity, and
// the debug drawing on the recording device.
#include "../Base/ObjTestSupport.h"

#include "core/GeomBox.h"
#include "core/GeomObject.h"
#include "core/GeomSphere.h"
#include "support/RecordingSphereMaker.h"
#include "core/Timer.h"
#include "ode/OdeLayer.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/SgNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A physical object as the proxies see it.
class PhysicThing : public Obj, public IPhysicObj
{
public:
    CVector GetLinearVelocity() const override { return velocity; }
    SgNode* GetVisibilityNode() const override { return node; }

    CVector velocity{0, 0, 0};
    // Not owned. Null means there is no node to judge visibility by, and the proxy is then drawn.
    SgNode* node = nullptr;
};

// The render device and the host's primitives, recorded.
class DrawHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return &device; }
    SceneWorld* GetWorld() override { return nullptr; }
    NameIndexRegistry* GetStatistics() override { return nullptr; }
    SceneServers& GetServers() override { return servers; }
    // One entry for each call, whatever the coordinates, so the size of shapes is the number of
    // primitives drawn.
    void DrawTriangle(const CVector&, const CVector&, const CVector&, uint32_t) override { shapes.push_back("triangle"); }
    void DrawBox(const CVector&, const CVector&, uint32_t) override { shapes.push_back("box"); }

    RecordingRenderDevice device;
    SceneServers servers;
    std::vector<std::string> shapes;
};

using test::RecordingSphereMaker;

// One physical object in a container, plus a physics world for bodies. Tests make proxies from id
// and then change or replace the object behind it; thing follows the current object, while id
// keeps naming the first one.
class ProxyOwners : public ::testing::Test
{
protected:
    ProxyOwners()
    {
        thing = new PhysicThing;
        id = objects.AddObject(thing);
        // The call log is shared between tests, so it is emptied before one counts its entries.
        test::SphereCalls().clear();
    }
    ~ProxyOwners() override
    {
        // The maker is set on the class, not on a proxy, and would carry over into the next test.
        GeomUserData::SetSensorSphereMaker(nullptr);
        OdeLayer::dWorldDestroy(physics);
    }
    // Removes the object; the next object takes its slot with a new serial.
    int Replace()
    {
        thing->Remove();
        // The queues must run between Remove and AddObject, so that the slot is free for the new
        // object. The old pointer is dead afterwards, which is why thing is reassigned.
        objects.ProcessQueues();
        thing = new PhysicThing;
        return objects.AddObject(thing);
    }
    // Signed, so that Frame() - 1 is -1 and not a huge number while the counter is still 0.
    int32_t Frame() const { return int32_t(g_Kernel->GetTimer()->m_frameCount); }

    test::ObjectWorld world;
    // Bound to world's container, so world has to be declared before it.
    ObjContainer& objects = *world.container;
    PhysicThing* thing = nullptr;
    int id = -1;
    dWorldID physics = OdeLayer::dWorldCreate();
};

TEST_F(ProxyOwners, AnObjectsProxyRidesOnItsBodyWithItsIntersectionRadius)
{
    GeomUserData::SetSensorSphereMaker(RecordingSphereMaker);
    dBodyID body = OdeLayer::dBodyCreate(physics);
    OdeLayer::dBodySetPosition(body, 4, 5, 6);
    GeomUserData* proxy = new GeomUserData(id, body, 2.5f);
    ASSERT_NE(proxy->m_sphere, nullptr);
    EXPECT_EQ(proxy->m_box, nullptr);
    EXPECT_EQ(dGeomGetBody(proxy->m_sphere->GetGeom()), body);
    EXPECT_EQ(OdeLayer::dGeomGetProxy(proxy->m_sphere->GetGeom()), proxy);
    // The proxy was given no position; it reads the one set on the body, (4, 5, 6).
    CVector p = proxy->GetPosition();
    EXPECT_EQ(p.x, 4.0f);
    EXPECT_EQ(p.z, 6.0f);
    ASSERT_EQ(test::SphereCalls().size(), 1u);
    EXPECT_EQ(test::SphereCalls()[0].mode, 1);
    EXPECT_EQ(test::SphereCalls()[0].proxy, proxy);
    EXPECT_EQ(test::SphereCalls()[0].radius, 2.5f);
    // An object owner is kept as an id and not as a pointer. That is what lets a later lookup
    // notice that the object has gone.
    EXPECT_EQ(proxy->m_ownerId, id);
    EXPECT_EQ(proxy->m_owner, nullptr);
    delete proxy;
    OdeLayer::dBodyDestroy(body);

    // Without a maker: a sphere of at least 0.1 in no space.
    GeomUserData::SetSensorSphereMaker(nullptr);
    // The radius 0.01 is raised to the minimum of 0.1, and a null body is accepted.
    proxy = new GeomUserData(id, nullptr, 0.01f);
    EXPECT_FLOAT_EQ(proxy->GetRadius(), 0.1f);
    EXPECT_EQ(proxy->m_sphere->GetSpace(), nullptr);
    delete proxy;
}

TEST_F(ProxyOwners, AStaleSerialFindsNoOwnerAndNoVelocity)
{
    thing->velocity = CVector(1, 2, 3);
    GeomUserData proxy(id, nullptr, 1);
    EXPECT_EQ(proxy.GetLiveOwner(), thing);
    GeomOwner owner = proxy.GetOwner();
    EXPECT_EQ(owner.kind, GEOM_OWNER_OBJECT);
    EXPECT_EQ(owner.object, thing);
    EXPECT_EQ(proxy.GetOwnerVelocity().y, 2.0f);

    const int next = Replace();
    // Same slot, different serial: a lookup that compared just the slot would find the new object.
    ASSERT_EQ(next & ObjSlotTable::kSlotMask, id & ObjSlotTable::kSlotMask);
    ASSERT_NE(next, id);
    // The new occupant moves at 9 on each axis, so a wrong match would show up as 9 instead of 0.
    thing->velocity = CVector(9, 9, 9);
    EXPECT_EQ(proxy.GetLiveOwner(), nullptr);
    EXPECT_EQ(proxy.GetOwner().kind, GEOM_OWNER_NONE);
    EXPECT_EQ(proxy.GetOwner().object, nullptr);
    CVector v = proxy.GetOwnerVelocity();
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);

    // An owner that is not a physical object moves with no velocity.
    const int bare = objects.AddObject(new Obj);
    GeomUserData other(bare, nullptr, 1);
    EXPECT_NE(other.GetLiveOwner(), nullptr);
    EXPECT_EQ(other.GetOwnerVelocity().x, 0.0f);
}

TEST_F(ProxyOwners, ANodeOrObstacleOwnerIsAnsweredAsAnAddressWithItsKind)
{
    SgNode node;
    GeomUserData proxy(&node);
    GeomOwner owner = proxy.GetOwner();
    EXPECT_EQ(owner.kind, GEOM_OWNER_NODE);
    // A node is answered through address alone; object stays null, and the live owner lookup,
    // which serves container objects, finds nothing.
    EXPECT_EQ(owner.address, &node);
    EXPECT_EQ(owner.object, nullptr);
    EXPECT_EQ(proxy.GetLiveOwner(), nullptr);
    EXPECT_EQ(proxy.GetOwnerVelocity().x, 0.0f);

    GeomUserData nothing;
    EXPECT_EQ(nothing.GetOwner().kind, GEOM_OWNER_NONE);
    EXPECT_EQ(nothing.GetOwner().address, nullptr);
}

class ProxyDrawing : public ProxyOwners
{
protected:
    // host is declared before previous, so it is already built when it is made current here.
    ProxyDrawing() : previous(SetServerHost(&host)) {}
    ~ProxyDrawing() override { SetServerHost(previous); }
    std::vector<std::string> Calls() const { return host.device.Log().Names(); }
    void Clear()
    {
        host.device.Log().Clear();
        host.shapes.clear();
    }

    DrawHost host;
    ServerHost* previous;
};

TEST_F(ProxyDrawing, DrawsTheBoxOrTheSphereUnlessDisabledOrItsOwnerUnseen)
{
    // The matrix calls expected around one drawing. They occur once for each proxy, even when the
    // sphere takes 128 triangles.
    const std::vector<std::string> placed = {"PushWorldMatrix", "MultiplyWorldMatrix", "PopWorldMatrix"};
    GeomUserData proxy(id, nullptr, 1);
    // The proxy now has both shapes, and the box takes precedence over the sphere.
    proxy.m_box = CreateGeomBox(nullptr, CVector(1, 2, 3), nullptr);

    proxy.Disable();
    proxy.DebugDraw();
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(host.shapes.empty());
    proxy.Enable();

    SgNode node;
    thing->node = &node;
    // A node last drawn one frame ago counts as unseen, and the proxy then makes no device call at
    // all, not even the matrix push.
    node.m_drawnFrame = Frame() - 1;
    proxy.DebugDraw();
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(host.shapes.empty());

    node.m_drawnFrame = Frame();
    proxy.DebugDraw();
    EXPECT_EQ(Calls(), placed);
    EXPECT_EQ(host.shapes, std::vector<std::string>{"box"});

    // Without the box: the sphere, 128 triangles.
    Clear();
    delete proxy.m_box;
    // Cleared at once, because DebugDraw chooses by this pointer and would otherwise use the
    // deleted box.
    proxy.m_box = nullptr;
    proxy.DebugDraw();
    EXPECT_EQ(Calls(), placed);
    EXPECT_EQ(host.shapes, std::vector<std::string>(128, "triangle"));

    // An owner without a node is drawn; a gone owner too (nothing to ask).
    Clear();
    thing->node = nullptr;
    proxy.DebugDraw();
    EXPECT_EQ(host.shapes.size(), 128u);
    Clear();
    // The node is made unseen first: if the removed owner were still consulted, nothing would be
    // drawn. After Replace the proxy's id is stale, so the sphere appears.
    node.m_drawnFrame = Frame() - 1;
    thing->node = &node;
    Replace();
    proxy.DebugDraw();
    EXPECT_EQ(host.shapes.size(), 128u);
}

}  // namespace
