// The physical object's activity: the requests and their fixed order, the
// body's sleep through the physics layer's callback, the collision of a
// sleeping object following the active landscape cells under it (the real
// cells, run by the landscape's own cell pass through the game logic's
// world host), own spaces, leaving and rejoining the world.
#include "PhysicTestSupport.h"

#include "core/GeomBox.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool SpaceEnabled(const PhysicObj* object)
{
    return dGeomIsEnabled(reinterpret_cast<dGeomID>(object->GetSpace())) != 0;
}

// Records the order in which the flush applies the requests.
class OrderedPhysic : public test::TestPhysic
{
public:
    explicit OrderedPhysic(const PhysicObjPrototypeInfo* info) : TestPhysic(info) {}
    void SetRotation(const Quaternion& q) override
    {
        calls.push_back("rotation");
        TestPhysic::SetRotation(q);
    }
    void SetPosition(const CVector& p) override
    {
        calls.push_back("position");
        TestPhysic::SetPosition(p);
    }
    void EnableBody() override
    {
        calls.push_back("enable");
        TestPhysic::EnableBody();
    }
    void DisableBody() override
    {
        calls.push_back("disable body");
        TestPhysic::DisableBody();
    }
    void DisableCollision(bool mark) override
    {
        if (mark)
            calls.push_back("collision off");
        TestPhysic::DisableCollision(mark);
    }
    std::vector<std::string> calls;
};

class PhysicActivityTest : public ::testing::Test
{
protected:
    // A box of the level in cell (0, 0) with its own space.
    GeomObj* Box(const CVector& at = CVector(20, 5, 20))
    {
        GeomObj* box = level.CreateBox(CVector(1, 1, 1), 10, at);
        box->LinkToCells();
        return box;
    }
    test::PhysicsLevel level;
};

TEST_F(PhysicActivityTest, RequestsApplyInTheirFixedOrderWhateverTheirArrival)
{
    test::TestPhysicInfo info;
    OrderedPhysic* object = new OrderedPhysic(&info);
    level.world.container->AddObject(object);
    object->RequestDisableWithCollision();
    object->RequestEnable();
    object->RequestPosition(CVector(1, 2, 3));
    object->RequestDisable();
    object->RequestRotation(Quaternion(0, 1, 0, 0));
    object->RequestEnableIfAsleep();
    EXPECT_EQ(CVector(1, 2, 3).y, object->GetRequestedPosition().y);
    level.world.container->FlushPhysicStateChanges();
    const std::vector<std::string> expected = {"rotation", "position", "enable", "enable", "disable body",
                                               "collision off"};
    EXPECT_EQ(expected, object->calls);
    // Enable and disable together end disabled, collision mark off too.
    EXPECT_EQ(0u, object->GetPhysicFlags() & (PHYSICOBJ_BODY_ENABLED | PHYSICOBJ_COLLISION_ON));
    EXPECT_EQ(0, OdeLayer::dBodyIsEnabled(object->GetBody()));
    EXPECT_EQ(0u, object->GetPendingChanges());
    // The six requests left six entries; the later ones find nothing to do.
    object->calls.clear();
    level.world.container->FlushPhysicStateChanges();
    EXPECT_TRUE(object->calls.empty());
}

TEST_F(PhysicActivityTest, AWakeRequestWakesOnlyWhatTheWorldPutToSleep)
{
    GeomObj* sleeper = Box();
    GeomObj* stopped = Box(CVector(40, 5, 40));
    sleeper->SetAutoDisable(true, 0.1f, 0.1f, 5);
    OdeLayer::dBodyDisable(sleeper->GetBody());
    stopped->RequestDisable();
    level.world.container->FlushPhysicStateChanges();
    ASSERT_EQ(0, OdeLayer::dBodyIsEnabled(stopped->GetBody()));

    sleeper->RequestEnableIfAsleep();
    stopped->RequestEnableIfAsleep();
    level.world.container->FlushPhysicStateChanges();
    EXPECT_EQ(1, OdeLayer::dBodyIsEnabled(sleeper->GetBody()));
    EXPECT_EQ(0, OdeLayer::dBodyIsEnabled(stopped->GetBody()));

    // Told to stay asleep, even an auto-disabling body stays down.
    sleeper->SetStayAsleep();
    OdeLayer::dBodyDisable(sleeper->GetBody());
    sleeper->RequestEnableIfAsleep();
    level.world.container->FlushPhysicStateChanges();
    EXPECT_EQ(0, OdeLayer::dBodyIsEnabled(sleeper->GetBody()));
}

TEST_F(PhysicActivityTest, ASleepersCollisionFollowsTheActiveCellsUnderIt)
{
    GeomObj* sleeper = Box();
    ASSERT_TRUE(level.Cell(0, 0)->m_objectIds.count(sleeper->GetId()));
    level.RunCellPass();
    ASSERT_TRUE(level.Cell(0, 0)->m_active);

    // The world puts it to sleep: its callback counts the active cell under
    // it and keeps the collision on.
    OdeLayer::dBodyDisable(sleeper->GetBody());
    EXPECT_EQ(0u, sleeper->GetPhysicFlags() & PHYSICOBJ_BODY_ENABLED);
    EXPECT_EQ(1, sleeper->GetActiveCellCount());
    EXPECT_TRUE(SpaceEnabled(sleeper));
    EXPECT_TRUE(sleeper->GetBoxGeom()->IsEnabled());

    // The cell pass sees no mover left and turns the cell off, and with it
    // the sleeper's collision; the wish for collision stays.
    level.land->UpdateCollisionCells();
    EXPECT_FALSE(level.Cell(0, 0)->m_active);
    EXPECT_EQ(0, sleeper->GetActiveCellCount());
    EXPECT_FALSE(SpaceEnabled(sleeper));
    EXPECT_FALSE(sleeper->GetBoxGeom()->IsEnabled());
    EXPECT_TRUE(sleeper->IsCollisionEnabled());

    // A mover arriving in the cell turns it and the sleeper back on.
    Box(CVector(30, 5, 30));
    level.land->UpdateCollisionCells();
    EXPECT_TRUE(level.Cell(0, 0)->m_active);
    EXPECT_EQ(1, sleeper->GetActiveCellCount());
    EXPECT_TRUE(SpaceEnabled(sleeper));
}

TEST_F(PhysicActivityTest, AMovedSleeperIsJudgedAgainAtOnce)
{
    Box();
    test::TestPhysic* sleeper = level.Create<test::TestPhysic>("plain");
    sleeper->CreateOwnSpace(false);
    sleeper->SetPosition(CVector(25, 5, 25));
    level.RunCellPass();
    OdeLayer::dBodyDisable(sleeper->GetBody());
    EXPECT_EQ(1, sleeper->GetActiveCellCount());
    EXPECT_TRUE(SpaceEnabled(sleeper));
    // Into an idle cell: nothing active under it, collision off; back
    // again: on.
    sleeper->SetPosition(CVector(300, 5, 300));
    EXPECT_EQ(0, sleeper->GetActiveCellCount());
    EXPECT_FALSE(SpaceEnabled(sleeper));
    EXPECT_TRUE(level.Cell(2, 2)->m_dirty);
    sleeper->SetPosition(CVector(25, 5, 25));
    EXPECT_EQ(1, sleeper->GetActiveCellCount());
    EXPECT_TRUE(SpaceEnabled(sleeper));
    // Awake, it does not count: only sleepers follow the cells.
    sleeper->EnableBody();
    EXPECT_EQ(0, sleeper->GetActiveCellCount());
    EXPECT_TRUE(SpaceEnabled(sleeper));
}

TEST_F(PhysicActivityTest, AutoDisableSleepsTheBodyAndStayAsleepDisablesItWhole)
{
    level.RunCellPass();
    GeomObj* box = Box(CVector(300, 5, 300));
    GeomObj* stay = Box(CVector(420, 5, 420));
    dWorldSetGravity(GetPhysicsWorld(), 0, 0, 0);
    for (GeomObj* b : {box, stay})
        b->SetAutoDisable(true, 0.1f, 0.1f, 3);
    stay->SetStayAsleep();
    level.land->UpdateCollisionCells();
    DynamicScene scene;
    // Counted down from the world's 5 idle steps the bodies were made with.
    for (int i = 0; i < 8; ++i)
        scene.PhysicsStep(0.01f);
    // Asleep through the world's own idling, collision off without an
    // active cell under it.
    EXPECT_EQ(0, OdeLayer::dBodyIsEnabled(box->GetBody()));
    EXPECT_EQ(0u, box->GetPhysicFlags() & PHYSICOBJ_BODY_ENABLED);
    level.land->UpdateCollisionCells();
    EXPECT_FALSE(SpaceEnabled(box));
    EXPECT_EQ(0, OdeLayer::dGeomIsStaticInContacts(box->GetBoxGeom()->GetGeom()));
    // The stay-asleep one is disabled completely: hidden from contacts.
    EXPECT_EQ(1, OdeLayer::dGeomIsStaticInContacts(stay->GetBoxGeom()->GetGeom()));
    // Waking shows it again.
    stay->EnableBody();
    EXPECT_EQ(0, OdeLayer::dGeomIsStaticInContacts(stay->GetBoxGeom()->GetGeom()));
    EXPECT_TRUE(SpaceEnabled(stay));
}

TEST_F(PhysicActivityTest, SwitchingTheWorldOffAndOn)
{
    test::TestPhysic* object = level.Create<test::TestPhysic>("plain");
    object->LinkToCells();
    object->SetLinearVelocity(CVector(1, 2, 3));
    object->AddForce(CVector(5, 0, 0));
    level.Cell(0, 0)->m_dirty = false;
    object->SetUpdatingByODE(false);
    EXPECT_FALSE(object->IsUpdatingByODE());
    EXPECT_EQ(nullptr, OdeLayer::dBodyGetWorld(object->GetBody()));
    EXPECT_TRUE(level.Cell(0, 0)->m_dirty);
    object->Update(0.25f, 0);
    EXPECT_EQ(1, object->ownMotions);
    EXPECT_EQ(0.25f, object->lastOwnMotion);

    object->SetUpdatingByODE(true);
    EXPECT_EQ(GetPhysicsWorld(), OdeLayer::dBodyGetWorld(object->GetBody()));
    EXPECT_EQ(0.0, dBodyGetLinearVel(object->GetBody())[1]);
    EXPECT_EQ(0.0, dBodyGetForce(object->GetBody())[0]);
    object->Update(0.25f, 0);
    EXPECT_EQ(1, object->ownMotions);
    // A second switch-on changes nothing: the velocity set meanwhile stays.
    object->SetLinearVelocity(CVector(0, 4, 0));
    object->SetUpdatingByODE(true);
    EXPECT_EQ(4.0, dBodyGetLinearVel(object->GetBody())[1]);
}

TEST_F(PhysicActivityTest, SpacesOwnedAdoptedAndReplaced)
{
    GeomObj* box = Box();
    dSpaceID own = box->GetSpace();
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(GetRootCollisionSpace(), dGeomGetSpace(reinterpret_cast<dGeomID>(own)));
    EXPECT_EQ(own, box->GetBoxGeom()->GetSpace());

    // A fresh space for the parts: the box moves over, the old one goes.
    box->CreateOwnSpaceForParts();
    dSpaceID fresh = box->GetSpace();
    EXPECT_NE(own, fresh);
    EXPECT_TRUE(box->IsSpaceOwner());
    EXPECT_EQ(fresh, box->GetBoxGeom()->GetSpace());
    EXPECT_EQ(0, dSpaceQuery(GetRootCollisionSpace(), reinterpret_cast<dGeomID>(own)));

    // Relinking moves the own space; a borrowed one is refused and logged.
    box->RelinkToSpace(GetDebrisCollisionSpace());
    EXPECT_EQ(GetDebrisCollisionSpace(), dGeomGetSpace(reinterpret_cast<dGeomID>(fresh)));
    GeomObj* other = Box(CVector(40, 5, 40));
    other->SetSpace(fresh);
    EXPECT_FALSE(other->IsSpaceOwner());
    EXPECT_EQ(fresh, other->GetBoxGeom()->GetSpace());
    test::KernelLog log;
    other->RelinkToSpace(GetRootCollisionSpace());
    EXPECT_TRUE(log.Contains("Error: attempt to relink GeomObj id = " + std::to_string(other->GetId()) +
                             " prototype = 'box' which is transferred to another space"));
    EXPECT_EQ(GetDebrisCollisionSpace(), dGeomGetSpace(reinterpret_cast<dGeomID>(fresh)));

}

// An object that borrowed a space and is forced to make its own owns the
// new one: it goes with the object.
TEST_F(PhysicActivityTest, AForcedOwnSpaceIsOwnedAndGoesWithTheObject)
{
    GeomObj* lender = Box();
    GeomObj* borrower = Box(CVector(40, 5, 40));
    borrower->SetSpace(lender->GetSpace());
    const int before = dSpaceGetNumGeoms(GetRootCollisionSpace());
    borrower->CreateOwnSpace(true);
    EXPECT_NE(lender->GetSpace(), borrower->GetSpace());
    EXPECT_TRUE(borrower->IsSpaceOwner());
    EXPECT_EQ(before + 1, dSpaceGetNumGeoms(GetRootCollisionSpace()));
    borrower->Remove();
    level.world.container->ProcessQueues();
    EXPECT_EQ(before, dSpaceGetNumGeoms(GetRootCollisionSpace()));
}

TEST_F(PhysicActivityTest, RefreshingAllLinksSkipsDeadRemovedAndStoredObjects)
{
    GeomObj* live = Box();
    GeomObj* dead = Box();
    GeomObj* stored = Box();
    GeomObj* removed = Box();
    for (GeomObj* b : {live, dead, stored, removed})
        b->SetPosition(CVector(300, 5, 300));
    dead->MarkDead();
    stored->SetParentRepository(reinterpret_cast<GeomRepository*>(stored));
    removed->Obj::Remove();
    level.world.container->RefreshAllCellLinks();
    stored->SetParentRepository(nullptr);
    EXPECT_TRUE(level.Cell(2, 2)->m_objectIds.count(live->GetId()));
    EXPECT_FALSE(level.Cell(0, 0)->m_objectIds.count(live->GetId()));
    for (GeomObj* b : {dead, stored, removed})
    {
        EXPECT_TRUE(level.Cell(0, 0)->m_objectIds.count(b->GetId()));
        EXPECT_FALSE(level.Cell(2, 2)->m_objectIds.count(b->GetId()));
    }
}

TEST_F(PhysicActivityTest, PassingAndRemovalLeaveTheCells)
{
    GeomObj* box = Box();
    test::KernelLog log;
    box->SetName(CStr("crate"));
    box->SetPassed();
    EXPECT_FALSE(level.Cell(0, 0)->m_objectIds.count(box->GetId()));
    EXPECT_TRUE(log.Contains("GeomObj 'crate' id=" + std::to_string(box->GetId()) + " passes to another map"));
    GeomObj* other = Box();
    other->Remove();
    EXPECT_FALSE(level.Cell(0, 0)->m_objectIds.count(other->GetId()));
}

}  // namespace
