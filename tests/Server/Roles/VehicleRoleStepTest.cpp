// The vehicle's side of its role, on a real vehicle: the role step of its
// update, holding and replacing its role, and the orders to fire in
// bursts that it keeps for its guns.
#include "../Objects/VehicleTestSupport.h"

#include "Server/Roles/VehicleRole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A role that notes every frame it is given.
class StepRole : public VehicleRole
{
public:
    static rtClass* GetStaticClass()
    {
        // The record is a local static, so the pointer the fixture hands to the kernel outlives
        // each test. Base links it to VehicleRole, and the null in the record means no object is
        // made through it.
        static rtClass record = {"StepRole", sizeof(StepRole), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    using VehicleRole::VehicleRole;
    void Update(float dt, Obj* vehicle) override
    {
        frames.push_back(dt);
        vehicles.push_back(vehicle);
        if (!checks)
            return;
        // A false answer ends the frame here. Moving on regardless would give a vehicle that was
        // just stopped a new destination.
        if (!CheckTarget(dt, vehicle))
            return;
        MoveByMover(vehicle, nullptr, dt);
    }
    std::vector<float> frames;
    std::vector<Obj*> vehicles;
    bool checks = false;  // runs the shared frame rule

private:
    static rtClass* Base() { return VehicleRole::GetStaticClass(); }
};

class StepRoleInfo : public VehicleRolePrototypeInfo
{
public:
    // The role is built on this info, so the level can make it by prototype name like a role of
    // the game.
    Obj* CreateObject() override { return new StepRole(this); }
    float Score(Obj*, Obj*) override { return 0.0f; }
    float ChooseTargetInTeam(Obj*, Obj*, Obj*&) override { return 0.0f; }
    float ScoreForObject(Obj*, Obj*) override { return 0.0f; }
};

// Stands in as the prototype manager's factory: it answers for one class name and passes the
// others on, so the trucks' own prototypes still load.
PrototypeInfo* StepInfo(const CStr& className)
{
    if (className == "StepRole")
        return new StepRoleInfo;
    return test::CreateVehicleInfo(className);
}

class StepsHeard : public VehicleUpdateHost
{
public:
    void RunStep(Vehicle&, VehicleUpdateStep step, float) override { steps.push_back(step); }
    std::vector<VehicleUpdateStep> steps;
};

class VehicleRoleStepTest : public test::VehicleGroundTest
{
protected:
    VehicleRoleStepTest()
    {
        // The fixture is built anew for each test but the kernel's class table is not, so the
        // class is registered only if it isn't there yet.
        if (!g_Kernel->FindClass(CStr("StepRole")))
            g_Kernel->RegisterClass(StepRole::GetStaticClass());
        // The factory has to be in place before the text below is loaded, since that text names a
        // class only StepInfo knows.
        PrototypeManager::SetInfoFactory(StepInfo);
        test::LoadPrototypeText(level->prototypes, "<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\n<Prototypes>\n"
                                                   "<Prototype Class=\"StepRole\" Name=\"stepRole\" />\n"
                                                   "</Prototypes>\n");
        Vehicle::SetUpdateHost(&heard);
    }
    ~VehicleRoleStepTest() override
    {
        // The host is a plain pointer to a member of this fixture, held statically by Vehicle. It
        // has to be let go before that member dies, and the factory goes back so that later tests
        // find the usual one.
        Vehicle::SetUpdateHost(nullptr);
        PrototypeManager::SetInfoFactory(test::CreateVehicleInfo);
    }
    StepRole* NewRole() { return level->Create<StepRole>("stepRole"); }
    // Finishes pending removals; after it, the id of a removed role resolves to nothing.
    void Settle() { level->world.container->ProcessQueues(); }

    StepsHeard heard;
};

TEST_F(VehicleRoleStepTest, TheRoleIsUpdatedOncePerFrameWithTheVehicleAfterTheHostHearsOfIt)
{
    Vehicle* truck = DropTruck();
    StepRole* role = NewRole();
    ASSERT_TRUE(truck && role);
    truck->SetRole(role);
    EXPECT_EQ(role, truck->GetRole());
    for (float dt : {0.01f, 0.02f, 0.015f})
        truck->Update(dt, 0);
    EXPECT_EQ((std::vector<float>{0.01f, 0.02f, 0.015f}), role->frames);
    EXPECT_EQ((std::vector<Obj*>{truck, truck, truck}), role->vehicles);
    EXPECT_EQ(3, int(std::count(heard.steps.begin(), heard.steps.end(), VehicleUpdateStep::Role)));
}

TEST_F(VehicleRoleStepTest, ATowedTrailerDoesNotRunItsRole)
{
    Vehicle* trailer = DropTruck();
    StepRole* role = NewRole();
    trailer->SetRole(role);
    // Marked only after the role is set, so the role is in place and it is the update that passes
    // over it.
    trailer->MarkAsTrailer();
    for (int i = 0; i < 3; ++i)
        trailer->Update(0.01f, 0);
    EXPECT_TRUE(role->frames.empty());
}

TEST_F(VehicleRoleStepTest, ANewRoleRemovesTheOldOneAndTheSameRoleStays)
{
    Vehicle* truck = DropTruck();
    StepRole* first = NewRole();
    StepRole* second = NewRole();
    truck->SetRole(first);
    // Replacing removes the role held before, so handing over the same one has to be recognised or
    // the vehicle would remove the role it keeps.
    truck->SetRole(first);
    EXPECT_FALSE(first->IsRemoved()) << "handed again, the role is kept";
    truck->SetRole(second);
    EXPECT_TRUE(first->IsRemoved());
    EXPECT_EQ(second, truck->GetRole());
    truck->SetRole(nullptr);
    EXPECT_TRUE(second->IsRemoved());
    EXPECT_EQ(nullptr, truck->GetRole());
    Settle();

    // A role that went away by itself leaves a stale id: no role, no step.
    StepRole* third = NewRole();
    truck->SetRole(third);
    third->Remove();
    Settle();
    EXPECT_EQ(nullptr, truck->GetRole());
    // Neither call has an expectation: they have to get through an id that resolves to no role
    // without using it.
    truck->Update(0.01f, 0);
    truck->SetRole(nullptr);
}

TEST_F(VehicleRoleStepTest, ARoleWithoutATargetStopsTheVehicleAndDoesNotMoveIt)
{
    Vehicle* truck = DropTruck();
    StepRole* role = NewRole();
    role->checks = true;
    truck->SetRole(role);
    // A destination away from the origin, so that a move by the role would show in the check of x
    // below.
    truck->MoveToPoint(CVector(90, 0, 90));
    truck->SetDrivingMode(1);
    // Forgets the steps heard so far, so a StopScriptFire found below can only come from the
    // single update.
    heard.steps.clear();
    truck->Update(0.01f, 0);
    EXPECT_EQ(1u, role->frames.size());
    EXPECT_EQ(0, truck->GetMoveStatus());
    EXPECT_EQ(0, truck->GetDrivingMode());
    EXPECT_FLOAT_EQ(90.0f, truck->GetDestination().x) << "no move to the origin";
    EXPECT_NE(heard.steps.end(), std::find(heard.steps.begin(), heard.steps.end(), VehicleUpdateStep::StopScriptFire));
}

TEST_F(VehicleRoleStepTest, TheBurstOrdersAreKeptForTheGuns)
{
    Vehicle* truck = DropTruck();
    Vehicle* enemy = MakeVehicle("truck", CVector(80, 2, 64));
    EXPECT_FALSE(truck->IsFiringInBursts());
    truck->FireInBursts(true, 0.01f, enemy);
    EXPECT_TRUE(truck->IsFiringInBursts());
    EXPECT_EQ(enemy->GetId(), truck->GetBurstTargetId());
    // The order to cease still names the enemy, yet the kept id falls back to -1: with firing off
    // the target is not stored.
    truck->FireInBursts(false, 0.0f, enemy);
    EXPECT_FALSE(truck->IsFiringInBursts());
    EXPECT_EQ(-1, truck->GetBurstTargetId());
    // Asked through the class and through its interface, the top speed has to be the same number.
    EXPECT_FLOAT_EQ(truck->GetMaxSpeed(), static_cast<IVehicle*>(truck)->GetMaxSpeed());
}

}  // namespace
