// What a vehicle does for its team: its cruising speed, its index, orders
// to a point, held fire, updating switched by the team, and its own entry
// of the team's side-step map.
#include "VehicleTestSupport.h"

#include "Server/Formations/Formation.h"
#include "Server/Objects/Team.h"

#include <gtest/gtest.h>

namespace {

// Puts vehicles under a team made from the carTeam prototype and checks what reaches them from it.
// Side steps lie in the team's map under the vehicle's object id and are read through the parent,
// so AddChild has to come before the read. Fire and freeze orders are given to the team, which
// passes them on to its vehicles. VehicleSideStepTest uses the same setup to follow a side step
// into the steering.
class VehicleTeamTest : public test::VehicleLevelTest
{
protected:
    VehicleTeamTest()
    {
        // The kernel is global and may already know a class, so a record is registered only when
        // the lookup finds none. This comes before the team prototypes are loaded.
        for (rtClass* record : {Team::GetStaticClass(), Formation::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        LoadVehicleFile("vehicles.xml");
        const std::string teams = std::string(PV_TEST_DATA) + "/teams/vehicle_team.xml";
        level->prototypes.LoadPrototypes(teams.c_str());
    }
    static bool Updating(const Vehicle* vehicle) { return (vehicle->GetFlags() & OBJ_FLAG_UPDATING) != 0; }
};

TEST_F(VehicleTeamTest, TheVehicleReadsOnlyItsOwnSideStepEntry)
{
    Vehicle* first = MakeVehicle("truck");
    Vehicle* second = MakeVehicle("truck", CVector(80, 2, 64));
    Vehicle* loner = MakeVehicle("truck", CVector(90, 2, 64));
    Team* team = level->Create<Team>("carTeam");
    ASSERT_TRUE(first && second && loner && team);
    ASSERT_TRUE(team->AddChild(first));
    ASSERT_TRUE(team->AddChild(second));
    EXPECT_EQ(team->GetId(), first->GetParentId());
    team->GetSideStepMap()[first->GetId()] = CVector(3, 0, -4);
    // The loner gets an entry without being a child, which shows that membership decides and not
    // the entry alone.
    team->GetSideStepMap()[loner->GetId()] = CVector(7, 0, 7);
    const CVector own = first->GetTeamSideStep();
    EXPECT_FLOAT_EQ(3.0f, own.x);
    EXPECT_FLOAT_EQ(-4.0f, own.z);
    EXPECT_FLOAT_EQ(0.0f, second->GetTeamSideStep().Length());
    // Not a team member: the map of no team applies.
    EXPECT_FLOAT_EQ(0.0f, loner->GetTeamSideStep().Length());
}

// The switch remembers whether it turned updating off itself. A repeated false must not lose that
// memory, or the frozen vehicle would stay off; the parked one was off already, so the later true
// leaves it alone.
TEST_F(VehicleTeamTest, UpdatingIsSwitchedBackOnOnlyWhereTheSwitchTurnedItOff)
{
    Vehicle* frozen = MakeVehicle("truck");
    Vehicle* parked = MakeVehicle("truck", CVector(80, 2, 64));
    frozen->SetUpdatingEnabled(false);
    frozen->SetUpdatingEnabled(false);
    EXPECT_FALSE(Updating(frozen));
    EXPECT_TRUE(frozen->IsUpdatingSwitchedOffByTeam());
    frozen->SetUpdatingEnabled(true);
    EXPECT_TRUE(Updating(frozen));
    EXPECT_FALSE(frozen->IsUpdatingSwitchedOffByTeam());

    parked->DisableUpdating();
    parked->SetUpdatingEnabled(false);
    parked->SetUpdatingEnabled(true);
    EXPECT_FALSE(Updating(parked));
}

TEST_F(VehicleTeamTest, TeamOrdersReachTheVehicle)
{
    Vehicle* truck = MakeVehicle("truck");
    Team* team = level->Create<Team>("carTeam");
    ASSERT_TRUE(team->AddChild(truck));
    EXPECT_EQ(1, team->GetVehicleCount());
    truck->MoveToPoint(CVector(5, 0, 9));
    EXPECT_EQ(2, truck->GetMoveStatus());
    EXPECT_FLOAT_EQ(9.0f, truck->GetDestination().z);
    team->HoldFire(700);
    EXPECT_EQ(700, truck->GetBurstHoldMs());
    EXPECT_EQ(-1, truck->GetNpcMotionControllerId());
    team->SetFrozen(true);
    EXPECT_FALSE(Updating(truck));
    team->SetFrozen(false);
    EXPECT_TRUE(Updating(truck));
}

}  // namespace

namespace {

class VehicleSideStepTest : public VehicleTeamTest
{
};

// Only driving mode 1 follows the side step. The entry (40, 0, 0) comes out as x = 1, so the move
// does not grow to the entry's length.
TEST_F(VehicleSideStepTest, AnAttackingMemberSteersAlongItsSideStep)
{
    const struct
    {
        const char* what;
        int drivingMode;
        bool entry;
        float expectedX;
    } cases[] = {
        {"mode 1 with an entry", 1, true, 1.0f},
        {"mode 1 without an entry", 1, false, 0.0f},
        {"mode 0 with an entry", 0, true, 0.0f},
    };
    for (const auto& c : cases)
    {
        Vehicle* truck = MakeVehicle("truck");
        Team* team = level->Create<Team>("carTeam");
        ASSERT_TRUE(truck && team && team->AddChild(truck)) << c.what;
        truck->SetDrivingMode(c.drivingMode);
        truck->SetMoveStatus(0);
        if (c.entry)
            team->GetSideStepMap()[truck->GetId()] = CVector(40, 0, 0);
        const CVector move = truck->ComputeMoveDirection(0.02f);
        EXPECT_NEAR(c.expectedX, move.x, 1e-3f) << c.what;
        EXPECT_NEAR(0.0f, move.z, 1e-3f) << c.what;
        // The queues are processed right after Remove, so that this round's team is gone before
        // the next round makes its own.
        team->Remove();
        level->world.container->ProcessQueues();
    }
}

}  // namespace
