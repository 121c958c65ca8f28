// The container behind the world's host: the landscape's collision-cell
// pass finds the game objects by id and the world's frame flushes the
// queued node updates.
#include "ObjTestSupport.h"

#include "landscape/CollisionCell.h"
#include "landscape/Landscape.h"
#include "landscape/WorldHost.h"
#include "support/TestSupport.h"
#include "world/World.h"

#include <gtest/gtest.h>

namespace {

// What the game executable's world host does with these two questions;
// every object counts as a moving physics object.
class ForwardingWorldHost : public WorldHost
{
public:
    Object* GetObjectById(int32_t id) override { return theObjects ? theObjects->GetEntityByObjId(id) : nullptr; }
    bool IsPhysicObj(Object* object) override { return object != nullptr; }
    uint32_t GetPhysicFlags(Object*) override { return PHYSICOBJ_BODY_ENABLED; }
    bool IsUpdatingByODE(Object*) override { return true; }
    void FlushNodeUpdates() override
    {
        if (theObjects)
            theObjects->FlushNodeUpdates();
    }
    dSpaceID GetRootSpace() override { return space; }

    dSpaceID space = nullptr;
};

class ObjContainerWorldTest : public ::testing::Test
{
protected:
    ObjContainerWorldTest()
    {
        host.space = dSimpleSpaceCreate(nullptr);
        dSpaceSetCleanup(host.space, 0);
        m_previous = SetWorldHost(&host);
    }
    ~ObjContainerWorldTest() override
    {
        SetWorldHost(m_previous);
        dSpaceDestroy(host.space);
    }

    test::ObjectWorld world;
    ForwardingWorldHost host;

private:
    WorldHost* m_previous = nullptr;
};

TEST_F(ObjContainerWorldTest, TheCellPassFindsTheContainersObjectsById)
{
    Landscape land;
    ASSERT_TRUE(land.PrepareGrids(1));
    ASSERT_TRUE(land.InitCollision());
    CollisionCell* cell = land.GetCollisionCell(0, 0);
    ASSERT_NE(nullptr, cell);
    int id = world.Create("mover");
    cell->AddObjectId(id);
    test::KernelLog log;
    land.UpdateCollisionCells();
    EXPECT_TRUE(cell->m_active);
    EXPECT_FALSE(log.Contains("NULL object"));

    // Once the object is gone its id finds nothing.
    world.container->GetEntityByObjId(id)->Remove();
    world.container->ProcessQueues();
    world.Create("next");
    cell->m_dirty = true;
    land.UpdateCollisionCells();
    EXPECT_FALSE(cell->m_active);
    EXPECT_TRUE(log.Contains("Error: NULL object is linked to collision cell x = 0, y = 0, id = " + std::to_string(id)));
}

TEST_F(ObjContainerWorldTest, TheWorldsFrameFlushesTheQueuedNodeUpdates)
{
    World scene(new Landscape);
    int a = world.Create("a");
    int b = world.Create("b");
    world.container->QueueNodeUpdate(a);
    world.container->QueueNodeUpdate(b);
    world.Thing(b)->Remove();
    world.container->ProcessQueues();
    scene.Update();
    EXPECT_EQ(1, world.Thing(a)->m_nodeUpdates);
    scene.Update();
    EXPECT_EQ(1, world.Thing(a)->m_nodeUpdates);
}

}  // namespace
