// Caravan and vagabond teams: generation (draw by draw), the guards' split
// on an attack and their return, the traders' bursts, the wait for the
// player to move out, the prototype faults and the saved state.
#include "WanderersXmlTestSupport.h"
#include "GeneratorTestSupport.h"
#include "support/TestSupport.h"

#include "Server/Objects/Base/GlobalProperties.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::TeamLevel;
using test::WandererCar;
using test::WanderersLevel;

// The fixture generates caravans in a small level whose cars keep a journal of what was done to
// them and a list of the bursts they were told to fire. An attack moves the guards into a team of
// their own, and that team's events later bring them back. Events arrive when the level delivers
// them and removals finish when it settles, so the order of Deliver, Settle and UpdateBehaviour
// calls is part of what the tests check.
class CaravanTeamTest : public ::testing::Test
{
protected:
    // Generate runs only if the prototype really makes a caravan; otherwise the result is null.
    // Generating draws random numbers, so a test that predicts them must set the seed before this
    // call.
    CaravanTeam* NewCaravan(const char* prototype = "caravanTeam", const CVector& at = CVector(0, 0, 0))
    {
        CaravanTeam* caravan = dynamic_cast<CaravanTeam*>(level.NewTeam(prototype));
        if (caravan)
            caravan->Generate(at);
        return caravan;
    }
    // A null team gives an empty list. The order is the team's own, traders before guards, and
    // tests pick cars by index on that basis.
    static std::vector<WandererCar*> Cars(const Team* team)
    {
        std::vector<WandererCar*> cars;
        if (team)
            for (Obj* vehicle : team->GetVehicles())
                cars.push_back(dynamic_cast<WandererCar*>(vehicle));
        return cars;
    }
    // Traders at x = 0, 10, guards at x = 100, 110.
    void Spread(CaravanTeam* caravan)
    {
        // The positions go by index, so this relies on the traders coming first. With fewer than
        // four cars, just the first positions are used.
        const float xs[] = {0, 10, 100, 110};
        std::vector<WandererCar*> cars = Cars(caravan);
        for (size_t i = 0; i < cars.size() && i < 4; ++i)
            cars[i]->SetPosition(CVector(xs[i], 0, 0));
    }
    static void Attack(Team* team, Obj* attacker) { test::SendUnderAttack(team, attacker); }
    // A caravan of two traders and two guards attacked by an enemy: the
    // guards split off, subscribed, with a probe on the caravan's call for
    // direction.
    void SplitUnderAttack()
    {
        caravan = NewCaravan();
        cars = Cars(caravan);
        attacker = theObjects->GetEntityByObjId(level.CreateIn("wcar", -1, TeamLevel::kEnemy));
        Attack(caravan, attacker);
        guards = caravan->GetGuardTeam();
        // The caravan's subscription to the guard team's events is itself delivered as an event.
        // Without this step, a report from the guards would not reach the caravan.
        level.Deliver();
        probe = level.Make<test::EventProbe>("probe");
        caravan->Subscribe(GE_LOST_GUARDS_NEED_DIRECTION, probe->GetId());
    }
    // Goes through the ids of all objects and counts those made from the guard team prototype that
    // are not removed, so a second split would show even if the caravan had lost track of it.
    int GuardTeams() const
    {
        int n = 0;
        for (int id : theObjects->GetAllObjectIds())
        {
            Obj* object = theObjects->GetEntityByObjId(id);
            n += object && !object->IsRemoved() &&
                 object->GetPrototypeId() == level.prototypes.GetPrototypeId(CStr("guardTeam"));
        }
        return n;
    }
    // Returns the recipients of the first entry for the event, or an empty list if nobody has
    // subscribed to it.
    static std::vector<int> Recipients(const Obj* object, int eventId)
    {
        for (const EventRecipientEntry& entry : object->GetEventRecipients())
            if (entry.m_eventId == eventId)
                return std::vector<int>(entry.m_recipients.begin(), entry.m_recipients.end());
        return {};
    }

    WanderersLevel level;
    // These are filled by SplitUnderAttack. The other tests declare locals of the same names,
    // which hide them. The objects live in the level and must not be deleted here.
    CaravanTeam* caravan = nullptr;
    std::vector<WandererCar*> cars;
    Obj* attacker = nullptr;
    Team* guards = nullptr;
    test::EventProbe* probe = nullptr;
};

// ---- generation

TEST_F(CaravanTeamTest, TradersGetOneWareEachBeforeEveryVehicleIsGroundedSkinnedAndJoined)
{
    const unsigned seed = 11;
    // The numbers are drawn ahead from the same seed, so the test knows what the caravan will get.
    // Four are needed: a ware index and a count for each of the two traders. The guards draw
    // nothing.
    const std::vector<int> draws = test::Draws(seed, 4);
    EngineSrand(seed);
    CaravanTeam* caravan = NewCaravan();
    ASSERT_NE(nullptr, caravan);
    // The number that comes next tells how far the sequence has moved, so one draw too many or too
    // few fails even if the wares happen to match.
    EXPECT_EQ(test::DrawsTaken(seed, EngineRand()), 4);
    std::vector<WandererCar*> cars = Cars(caravan);
    ASSERT_EQ(4u, cars.size());
    const char* wares[] = {"fuel", "food", "water"};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        // Trader i uses draws 2i and 2i + 1. With draws of 7 and 5, the ware is 7 % 3 = 1, food,
        // and the count is 5 % 3 + 1 = 3. The count is therefore 1 to 3.
        const std::string ware = std::string("ware ") + wares[draws[size_t(2 * i)] % 3] + " " +
                                 std::to_string(draws[size_t(2 * i + 1)] % 3 + 1);
        EXPECT_EQ((std::vector<std::string>{ware, "ground", "skin", "join"}), cars[size_t(i)]->journal);
    }
    for (int i = 2; i < 4; ++i)
        EXPECT_EQ((std::vector<std::string>{"ground", "skin", "join"}), cars[size_t(i)]->journal);
    // The last two cars are the guards, and their ids are remembered although they are still in
    // the caravan's own list.
    EXPECT_EQ((CaravanTeam::IdList{cars[2]->GetId(), cars[3]->GetId()}), caravan->GetGuardVehicles());
    EXPECT_TRUE(caravan->HasGuards());
    EXPECT_FALSE(caravan->IsWaitingForPlayerToMoveout());
    EXPECT_FALSE(caravan->GetRemoveWhenChildrenDead());
    EXPECT_TRUE(caravan->Validate());
}

TEST_F(CaravanTeamTest, VagabondDrawsItsWareIndexBeforeTheCountAndWithoutWaresDrawsNothing)
{
    for (unsigned seed : {3u, 8u, 21u})
    {
        SCOPED_TRACE(seed);
        const std::vector<int> draws = test::Draws(seed, 2);
        EngineSrand(seed);
        VagabondTeam* vagabond = dynamic_cast<VagabondTeam*>(level.NewTeam("vagabond"));
        ASSERT_NE(nullptr, vagabond);
        vagabond->Generate(CVector(50, 0, 60));
        ASSERT_EQ(1, vagabond->GetVehicleCount());
        WandererCar* car = dynamic_cast<WandererCar*>(vagabond->GetVehicle(0));
        const char* wares[] = {"fuel", "food"};
        // Two wares here, so the index is taken modulo 2; the count is again 1 to 3. The index
        // must use the first draw and the count the second, since swapping them would change the
        // result for a given seed.
        const std::string ware =
            std::string("ware ") + wares[draws[0] % 2] + " " + std::to_string(draws[1] % 3 + 1);
        // A vagabond gets its ware after joining, whereas a caravan's trader gets it before being
        // put on the ground.
        EXPECT_EQ((std::vector<std::string>{"ground", "skin", "join", ware}), car->journal);
        EXPECT_EQ(test::DrawsTaken(seed, EngineRand()), 2);
    }
    EngineSrand(5);
    VagabondTeam* bare = dynamic_cast<VagabondTeam*>(level.NewTeam("bareVagabond"));
    ASSERT_NE(nullptr, bare);
    bare->Generate(CVector(0, 0, 0));
    ASSERT_EQ(1, bare->GetVehicleCount());
    EXPECT_EQ((std::vector<std::string>{"ground", "skin", "join"}),
              dynamic_cast<WandererCar*>(bare->GetVehicle(0))->journal);
    // With no wares the draws are skipped altogether, not made and thrown away, so the random
    // sequence stays where it was.
    EXPECT_EQ(test::DrawsTaken(5, EngineRand()), 0);
}

// Without a desired count a generator makes a vehicle of every record,
// whatever count the vagabond asks for: the team adopts them all.
TEST_F(CaravanTeamTest, AVagabondFromAGeneratorOfSeveralRecordsLeavesNoVehicleWithoutATeam)
{
    // The count covers the whole level and not just the team, so a car that was made but not
    // adopted would raise it above the team's two.
    auto liveCars = [] {
        int count = 0;
        for (int id : theObjects->GetAllObjectIds())
        {
            Obj* obj = theObjects->GetEntityByObjId(id);
            if (dynamic_cast<WandererCar*>(obj) && !obj->IsRemoved() && !obj->IsDead())
                ++count;
        }
        return count;
    };
    level.AddPrototypes("<Prototype Class=\"VagabondTeam\" Name=\"pairVagabond\" VehicleGeneratorPrototype=\"tradersGen\"/>\n");
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        // The cars of earlier rounds are not removed, so the count is taken afresh in each round.
        const int before = liveCars();
        VagabondTeam* vagabond = dynamic_cast<VagabondTeam*>(level.NewTeam("pairVagabond"));
        ASSERT_NE(nullptr, vagabond);
        vagabond->Generate(CVector(50, 0, 60));
        // One update lets changes held over from generation take place before the cars are
        // counted.
        theObjects->Update(0.02f, 0, false);
        ASSERT_EQ(2, vagabond->GetVehicleCount()) << "one car of each of the generator's two records";
        EXPECT_EQ(before + 2, liveCars()) << "every car made belongs to the team";
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(vagabond->GetId(), vagabond->GetVehicle(i)->GetParentId());
    }
}

TEST_F(CaravanTeamTest, AnUnknownGeneratorGivesNoVehicles)
{
    test::KernelLog log;
    test::AssertRecorder asserts;
    level.AddPrototypes("<Prototype Class=\"VagabondTeam\" Name=\"lostVagabond\" VehicleGeneratorPrototype=\"nope\"/>\n");
    VagabondTeam* vagabond = dynamic_cast<VagabondTeam*>(level.NewTeam("lostVagabond"));
    ASSERT_NE(nullptr, vagabond);
    // The unknown name is reported when the prototype is loaded. Generating from it afterwards
    // raises an assert and leaves the team empty, without a crash.
    EXPECT_TRUE(log.Contains("Unknown VehiclesGenerator nope"));
    vagabond->Generate(CVector(0, 0, 0));
    EXPECT_EQ(0, vagabond->GetVehicleCount());
    EXPECT_TRUE(asserts.Saw("proto"));

    CaravanTeam* caravan = dynamic_cast<CaravanTeam*>(level.NewTeam("caravanTeam"));
    ASSERT_NE(nullptr, caravan);
    EXPECT_TRUE(caravan->GenerateVehicles(-1, CVector(0, 0, 0)).empty());
    EXPECT_TRUE(asserts.Saw("protoId != INVALID_ID"));
    // Here the id is valid but names a car and not a generator. The result must be just as empty
    // as for -1.
    EXPECT_TRUE(caravan->GenerateVehicles(level.prototypes.GetPrototypeId(CStr("wcar")), CVector(0, 0, 0)).empty());
}

TEST_F(CaravanTeamTest, CaravanPrototypeFaultsAreLoggedWithTheCriticalError)
{
    struct Case
    {
        const char* element;
        const char* line;
    };
    const Case cases[] = {
        {"<Prototype Class=\"CaravanTeam\" Name=\"dry\" TradersVehiclesGeneratorName=\"tradersGen\"/>",
         "Error: no wares for caravan with traders: 'dry'"},
        {"<Prototype Class=\"CaravanTeam\" Name=\"lostTraders\" TradersVehiclesGeneratorName=\"nope\" "
         "WaresPrototypes=\"fuel\"/>",
         "Error: Unknown VehiclesGenerator for traders: 'nope' for caravan team 'lostTraders'"},
        {"<Prototype Class=\"CaravanTeam\" Name=\"lostGuards\" GuardVehiclesGeneratorName=\"gone\"/>",
         "Error: Unknown VehiclesGenerator for guards: 'gone' for caravan team 'lostGuards'"},
    };
    // Each faulty prototype is added on its own with a fresh log, so a line cannot be credited to
    // the wrong case.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        test::KernelLog log;
        level.AddPrototypes(std::string(c.element) + "\n");
        EXPECT_TRUE(log.Contains(c.line));
        EXPECT_TRUE(log.Contains("expression !\"Critical error, see log\""));
    }
    // The fault is reported but the prototype is still registered: its traders' generator is
    // resolved, and the guards' one stays -1 because none was named.
    const CaravanTeamPrototypeInfo* dry =
        dynamic_cast<CaravanTeamPrototypeInfo*>(level.prototypes.FindPrototypeInfo(CStr("dry")));
    ASSERT_NE(nullptr, dry);
    EXPECT_EQ(level.prototypes.GetPrototypeId(CStr("tradersGen")), dry->m_tradersGeneratorId);
    EXPECT_EQ(-1, dry->m_guardsGeneratorId);

    // Traders without wares get none: the draw would divide by zero.
    EngineSrand(9);
    CaravanTeam* caravan = NewCaravan("dry");
    ASSERT_NE(nullptr, caravan);
    ASSERT_EQ(2, caravan->GetVehicleCount());
    EXPECT_EQ((std::vector<std::string>{"ground", "skin", "join"}), Cars(caravan)[0]->journal);
    EXPECT_EQ(test::DrawsTaken(9, EngineRand()), 0);
}

// ---- the attack

TEST_F(CaravanTeamTest, AnAttackSplitsTheGuardsIntoOneGuardTeamThatAttacksAndTheTradersFire)
{
    CaravanTeam* caravan = NewCaravan();
    ASSERT_NE(nullptr, caravan);
    std::vector<WandererCar*> cars = Cars(caravan);
    ASSERT_EQ(4u, cars.size());
    Obj* attacker = theObjects->GetEntityByObjId(level.CreateIn("wcar", -1, TeamLevel::kEnemy));
    ASSERT_NE(nullptr, attacker);
    Attack(caravan, attacker);

    // The split happens while the attack event is handled, so the guard team exists before
    // anything is delivered.
    Team* guards = caravan->GetGuardTeam();
    ASSERT_NE(nullptr, guards);
    EXPECT_EQ(level.prototypes.GetPrototypeId(CStr("guardTeam")), guards->GetPrototypeId());
    EXPECT_EQ(caravan->GetBelong(), guards->GetBelong());
    EXPECT_FALSE(guards->GetRemoveWhenChildrenDead());
    // The cars change teams and are not made anew: the same two pointers stay with the caravan and
    // the other two are now in the guard team.
    EXPECT_EQ((std::vector<WandererCar*>{cars[0], cars[1]}), Cars(caravan));
    EXPECT_EQ((std::vector<WandererCar*>{cars[2], cars[3]}), Cars(guards));
    EXPECT_TRUE(caravan->Validate());
    EXPECT_TRUE(guards->Validate());
    EXPECT_EQ(attacker->GetId(), caravan->GetCurrentAttackerId());
    bool attackOrdered = false;
    // The attack is looked for as command 2 with the attacker's id as its first parameter. The
    // whole queue is searched, so its place there does not matter.
    for (const AICommand& command : guards->GetAI()->GetCommands())
        attackOrdered |= command.num == 2 && !command.params.empty() && command.params[0].AsInt() == attacker->GetId();
    EXPECT_TRUE(attackOrdered);

    // The subscriptions show up after delivery. The caravan listens for two outcomes, the enemy
    // destroyed and the enemy lost.
    level.Deliver();
    ASSERT_EQ(2u, guards->GetEventRecipients().size());
    EXPECT_EQ(GE_ENEMY_DESTROYED, guards->GetEventRecipients()[0].m_eventId);
    EXPECT_EQ(GE_ENEMY_LOST, guards->GetEventRecipients()[1].m_eventId);
    EXPECT_EQ(std::vector<int>{caravan->GetId()}, Recipients(guards, GE_ENEMY_DESTROYED));
    EXPECT_EQ(std::vector<int>{caravan->GetId()}, Recipients(guards, GE_ENEMY_LOST));

    // A second attack finds no guards left to split off.
    Attack(caravan, attacker);
    EXPECT_EQ(1, GuardTeams());

    // The traders fire from the caravan's update, which passes its own time step on to them. The
    // guards get no burst, as they are no longer in its vehicle list.
    caravan->UpdateBehaviour(0.25f, 0);
    for (WandererCar* trader : {cars[0], cars[1]})
    {
        ASSERT_EQ(1u, trader->bursts.size());
        EXPECT_TRUE(trader->bursts[0].on);
        EXPECT_FLOAT_EQ(0.25f, trader->bursts[0].dt);
        EXPECT_EQ(attacker->GetId(), trader->bursts[0].targetId);
    }
    EXPECT_TRUE(cars[2]->bursts.empty());

    // When the attacker is gone, the next update sends each trader one last burst that is switched
    // off, with time 0 and target -1, and forgets the attacker. The update after that sends
    // nothing, so the size stays at 2.
    attacker->Remove();
    level.Settle();
    caravan->UpdateBehaviour(0.25f, 0);
    ASSERT_EQ(2u, cars[0]->bursts.size());
    EXPECT_FALSE(cars[0]->bursts[1].on);
    EXPECT_FLOAT_EQ(0.0f, cars[0]->bursts[1].dt);
    EXPECT_EQ(-1, cars[0]->bursts[1].targetId);
    EXPECT_EQ(-1, caravan->GetCurrentAttackerId());
    caravan->UpdateBehaviour(0.25f, 0);
    EXPECT_EQ(2u, cars[0]->bursts.size());
}

TEST_F(CaravanTeamTest, WithoutAGuardsGeneratorOnlyTheTradersAnswerAnAttack)
{
    CaravanTeam* caravan = NewCaravan("tradersOnly");
    ASSERT_NE(nullptr, caravan);
    EXPECT_EQ(2, caravan->GetVehicleCount());
    EXPECT_TRUE(caravan->GetGuardVehicles().empty());
    EXPECT_FALSE(caravan->HasGuards());
    Obj* attacker = theObjects->GetEntityByObjId(level.CreateIn("wcar", -1, TeamLevel::kEnemy));
    Attack(caravan, attacker);
    // With no guards to split off, no guard team is made and its id stays -1, but the attacker is
    // still remembered and the traders still fire.
    EXPECT_EQ(0, GuardTeams());
    EXPECT_EQ(-1, caravan->GetGuardTeamId());
    EXPECT_EQ(2, caravan->GetVehicleCount());
    caravan->UpdateBehaviour(0.1f, 0);
    for (WandererCar* trader : Cars(caravan))
    {
        ASSERT_EQ(1u, trader->bursts.size());
        EXPECT_TRUE(trader->bursts[0].on);
    }
    // A neutral object's attack changes nothing.
    Obj* neutral = theObjects->GetEntityByObjId(level.CreateIn("wcar", -1, TeamLevel::kNeutral));
    Attack(caravan, neutral);
    // The neutral attacker is ignored and must not replace the enemy the traders are already
    // firing at.
    EXPECT_EQ(attacker->GetId(), caravan->GetCurrentAttackerId());
}

TEST_F(CaravanTeamTest, AfterTheSplitTheDistanceIsMeasuredFromTheTradersOnly)
{
    CaravanTeam* caravan = NewCaravan();
    Spread(caravan);
    Obj* target = theObjects->GetEntityByObjId(level.CreateIn("wcar", -1, TeamLevel::kNeutral));
    dynamic_cast<WandererCar*>(target)->SetPosition(CVector(105, 0, 0));
    // The distance is to the nearest vehicle of the team. The target at 105 is 5 from the guards
    // at 100 and 110. After the split the nearest is the trader at 10, which gives 105 - 10 = 95.
    EXPECT_FLOAT_EQ(5.0f, caravan->GetDistToPhysicObj(target));
    caravan->SplitOffGuards();
    EXPECT_FLOAT_EQ(95.0f, caravan->GetDistToPhysicObj(target));
}

TEST_F(CaravanTeamTest, GuardsComeBackWithTheirRolesClearedWhenTheirEnemyIsDestroyed)
{
    SplitUnderAttack();
    ASSERT_NE(nullptr, guards);
    Obj* role = theObjects->GetEntityByObjId(level.CreateIn("thing", -1, TeamLevel::kBelong));
    // One guard is given a role so that the -1 after its return proves that the role was cleared.
    cars[2]->roleId = role->GetId();

    guards->SendEvent(GE_ENEMY_DESTROYED, 0.0f, AIParam(), AIParam());
    level.Deliver();
    // The whole list is compared, so the guards must come back behind the traders, in their old
    // order.
    EXPECT_EQ(cars, Cars(caravan));
    EXPECT_EQ(-1, cars[2]->roleId);
    EXPECT_EQ(-1, cars[3]->roleId);
    EXPECT_EQ(0, guards->GetVehicleCount());
    // The empty guard team stays alive, since it is set not to go when its vehicles do.
    EXPECT_FALSE(guards->IsRemoved());
    EXPECT_TRUE(caravan->Validate());
    // With traders still alive the caravan knows where to go, so the call for direction must not
    // be sent.
    EXPECT_TRUE(probe->received.empty());
}

TEST_F(CaravanTeamTest, WithTheTradersLostTheReturningGuardsAskForDirection)
{
    SplitUnderAttack();
    ASSERT_NE(nullptr, guards);
    // The flag is set beforehand so that the test can see the guards' return clear it.
    caravan->SetWaitingForPlayerToMoveout();
    cars[0]->Remove();
    cars[1]->Remove();
    // Settling finishes the removal of the traders, and only then is the caravan's vehicle list
    // empty.
    level.Settle();
    level.Deliver();
    EXPECT_EQ(0, caravan->GetVehicleCount());
    // The guards still fight: the caravan stays.
    caravan->UpdateBehaviour(0.1f, 0);
    EXPECT_FALSE(caravan->IsRemoved());

    guards->SendEvent(GE_ENEMY_DESTROYED, 0.0f, AIParam(), AIParam());
    level.Deliver();
    // Two deliveries are needed: the first brings the guards' report to the caravan, and the
    // second brings the caravan's own call to the probe.
    level.Deliver();
    EXPECT_EQ(2, caravan->GetVehicleCount());
    EXPECT_FALSE(caravan->IsWaitingForPlayerToMoveout());
    // The probe writes down the event id, the sender and the two parameters. The sender is the
    // caravan, and the parameters are empty.
    EXPECT_EQ(std::vector<std::string>{std::to_string(GE_LOST_GUARDS_NEED_DIRECTION) + " " +
                                       std::to_string(caravan->GetId()) + " - -"},
              probe->received);
}

TEST_F(CaravanTeamTest, AGuardsReportWithoutAGuardTeamIsLogged)
{
    CaravanTeam* caravan = NewCaravan();
    Obj* stranger = theObjects->GetEntityByObjId(level.CreateIn("thing", -1, TeamLevel::kBelong));
    // The record is filled by hand and given straight to the caravan, so the sender can be an
    // object that never was a guard team.
    GameEventRecord event;
    event.m_eventId = GE_ENEMY_DESTROYED;
    event.m_senderId = stranger->GetId();
    event.m_receiverId = caravan->GetId();
    {
        test::KernelLog log;
        EXPECT_EQ(1, caravan->ProcessEvent(event));
        EXPECT_TRUE(log.Contains("Error: GE_ENEMY_DESTROYED passed from unknown object: objId = " +
                                 std::to_string(stranger->GetId())));
        EXPECT_TRUE(log.Contains("Sender: " + std::string(stranger->Describe().c_str())));
    }
    // An unknown sender changes nothing: the caravan was not split and keeps its four vehicles.
    EXPECT_EQ(4, caravan->GetVehicleCount());

    caravan->SplitOffGuards();
    // The guard team goes while the caravan still holds its id. A report that arrives now finds an
    // id without an object, which has its own log line, and the two traders are left as they are.
    caravan->GetGuardTeam()->Remove();
    level.Settle();
    test::KernelLog log;
    caravan->ProcessEvent(event);
    EXPECT_TRUE(log.Contains("Error: guardTeamId != NULL but guardTeam == NULL"));
    EXPECT_EQ(2, caravan->GetVehicleCount());
}

// ---- waiting for the player to move out

TEST_F(CaravanTeamTest, AWaitingCaravanGoesOnceThePlayerIsGoneOrFarAway)
{
    struct Case
    {
        const char* what;
        bool hasVehicle;
        float distance;
        bool goes;
    };
    // The limit lies at 300: a distance of 301 lets the caravan go and 299 keeps it. A player
    // without a vehicle counts as gone, whatever the distance.
    const Case cases[] = {
        {"on foot", false, 0, true},
        {"farther than 300", true, 301, true},
        {"at 299", true, 299, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CaravanTeam* caravan = NewCaravan("tradersOnly");
        ASSERT_NE(nullptr, caravan);
        Obj* playerCar = nullptr;
        if (c.hasVehicle)
        {
            playerCar = theObjects->GetEntityByObjId(level.CreateIn("wcar", -1, TeamLevel::kNeutral));
            dynamic_cast<WandererCar*>(playerCar)->SetPosition(CVector(0, 0, c.distance));
        }
        // The player is set before the caravan is told to wait. A null car means the player is on
        // foot.
        level.Player(playerCar);
        caravan->SetWaitingForPlayerToMoveout();
        const std::vector<WandererCar*> cars = Cars(caravan);
        caravan->UpdateBehaviour(0.1f, 0);
        // The update removes the vehicles but not the caravan itself, which still has them in its
        // list at that point.
        for (WandererCar* car : cars)
            EXPECT_EQ(c.goes, car->IsRemoved());
        EXPECT_FALSE(caravan->IsRemoved());
        // Through the frames: the vehicles leave the list, then the
        // caravan goes at its next update.
        const int id = caravan->GetId();
        for (int frame = 0; frame < 4; ++frame)
            level.Frame(0.1f);
        EXPECT_EQ(c.goes, theObjects->GetEntityByObjId(id) == nullptr);
        // In the row where the caravan stays, it is removed by hand, and so is the player's car,
        // so that the next row starts without them.
        if (Obj* left = theObjects->GetEntityByObjId(id))
            left->Remove();
        if (playerCar)
            playerCar->Remove();
        level.Settle();
    }
}

TEST_F(CaravanTeamTest, NoPathMakesTheCaravanWaitAndAVagabondIgnoresNoticesButFights)
{
    CaravanTeam* caravan = NewCaravan("tradersOnly");
    // A path that cannot be found ends in the same waiting state that SetWaitingForPlayerToMoveout
    // sets.
    caravan->OnPathNotFound();
    EXPECT_TRUE(caravan->IsWaitingForPlayerToMoveout());

    VagabondTeam* vagabond = dynamic_cast<VagabondTeam*>(level.NewTeam("vagabond"));
    vagabond->Generate(CVector(0, 0, 0));
    Obj* enemy = theObjects->GetEntityByObjId(level.CreateIn("wcar", -1, TeamLevel::kEnemy));
    GameEventRecord notice;
    notice.m_eventId = GE_NOTICE_ENEMY;
    notice.m_senderId = enemy->GetId();
    notice.m_receiverId = vagabond->GetId();
    notice.m_param1.SetId(enemy->GetId());
    vagabond->ProcessEvent(notice);
    // A notice that an enemy is near gives the vagabond no command; being attacked by that same
    // enemy gives it exactly one, the attack command 2 with the enemy's id.
    EXPECT_TRUE(vagabond->GetAI()->GetCommands().empty());
    Attack(vagabond, enemy);
    ASSERT_EQ(1u, vagabond->GetAI()->GetCommands().size());
    EXPECT_EQ(2, vagabond->GetAI()->GetCommands()[0].num);
    EXPECT_EQ(enemy->GetId(), vagabond->GetAI()->GetCommands()[0].params[0].AsInt());
}

// ---- saved state

TEST_F(CaravanTeamTest, TheGuardListIsReadFromEveryRunOfDigits)
{
    struct Case
    {
        const char* text;
        std::vector<int> guards;
    };
    const Case cases[] = {{"12 7 30", {12, 7, 30}}, {"", {}}, {"4", {4}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The team is made but not generated, so the guard list can come only from the text that
        // is loaded.
        CaravanTeam* caravan = dynamic_cast<CaravanTeam*>(level.NewTeam("caravanTeam"));
        ref_ptr<XmlDocument> doc = test::Parse(std::string("<Runtime GuardVehicles=\"") + c.text +
                                               "\" GuardTeamId=\"41\" CurAttackerId=\"17\"/>");
        ref_ptr<XmlNode> runtime = test::Cursor(doc.get());
        ASSERT_TRUE(doc->FirstChild(runtime.get(), "Runtime"));
        ASSERT_TRUE(caravan->LoadRuntimeFromXML(doc.get(), runtime.get()));
        // The ids keep the order of the text: "12 7 30" stays 12, 7, 30 and is not sorted. They
        // are stored as read, whether or not such objects exist.
        EXPECT_EQ(CaravanTeam::IdList(c.guards.begin(), c.guards.end()), caravan->GetGuardVehicles());
        EXPECT_EQ(41, caravan->GetGuardTeamId());
        EXPECT_EQ(17, caravan->GetCurrentAttackerId());
    }
}

// A saved guard team id that names the caravan itself (or a vehicle) is no
// guard team: the caravan's removal takes the guards only once, and ends.
TEST_F(CaravanTeamTest, AGuardTeamIdNamingTheCaravanItselfOrAVehicleEndsTheRemoval)
{
    for (bool self : {true, false})
    {
        SCOPED_TRACE(self ? "itself" : "a vehicle");
        CaravanTeam* caravan = NewCaravan();
        ASSERT_NE(nullptr, caravan);
        Obj* bystander = theObjects->GetEntityByObjId(level.CreateIn("wcar", -1, TeamLevel::kEnemy));
        ASSERT_NE(nullptr, bystander);
        // The caravan's own id would send its removal back to itself. The bystander's id names a
        // real object that is not a team.
        const int named = self ? caravan->GetId() : bystander->GetId();
        ref_ptr<XmlDocument> doc = test::Parse("<Runtime GuardTeamId=\"" + std::to_string(named) + "\"/>");
        ref_ptr<XmlNode> runtime = test::Cursor(doc.get());
        ASSERT_TRUE(doc->FirstChild(runtime.get(), "Runtime"));
        ASSERT_TRUE(caravan->LoadRuntimeFromXML(doc.get(), runtime.get()));
        // The id is loaded, but looking it up must give no team. The removal below depends on
        // this, both to come to an end and to leave the bystander alone.
        EXPECT_EQ(nullptr, caravan->GetGuardTeam());
        caravan->Remove();
        level.Settle();
        EXPECT_FALSE(bystander->IsRemoved());
        bystander->Remove();
        level.Settle();
    }
}

TEST_F(CaravanTeamTest, ACaravanSavedWithItsGuardsSplitOffReadsBackTheSame)
{
    // The run-time mode is global and is set back to 0 at the end, so that later tests do not run
    // in it.
    theObjects->SetRuntimeMode(1);
    CaravanTeam* caravan = NewCaravan();
    Obj* attacker = theObjects->GetEntityByObjId(level.CreateIn("wcar", -1, TeamLevel::kEnemy));
    Attack(caravan, attacker);
    caravan->SetWaitingForPlayerToMoveout();
    // The id, and the guard list further down, are copied before the caravan is removed, because
    // the comparison after loading needs them.
    const int guardTeamId = caravan->GetGuardTeamId();
    const std::string saved = test::SavedObjectText(caravan);
    EXPECT_NE(std::string::npos, saved.find("WaitingForPlayerToMoveout=\"1\""));
    EXPECT_NE(std::string::npos, saved.find("GuardTeamId=\"" + std::to_string(caravan->GetGuardTeamId()) + "\""));
    EXPECT_NE(std::string::npos, saved.find("CurAttackerId=\"" + std::to_string(attacker->GetId()) + "\""));
    const CaravanTeam::IdList guards = caravan->GetGuardVehicles();
    EXPECT_NE(std::string::npos, saved.find("GuardVehicles=\"" + std::to_string(guards[0]) + " " +
                                            std::to_string(guards[1]) + "\""));
    // The original is removed and settled before loading, so what the loaded caravan holds can
    // come only from the saved text.
    caravan->Remove();
    level.Settle();
    CaravanTeam* loaded = test::LoadWandererObject<CaravanTeam>(saved);
    ASSERT_NE(nullptr, loaded);
    EXPECT_TRUE(loaded->IsWaitingForPlayerToMoveout());
    EXPECT_EQ(guards, loaded->GetGuardVehicles());
    EXPECT_EQ(attacker->GetId(), loaded->GetCurrentAttackerId());
    EXPECT_EQ(guardTeamId, loaded->GetGuardTeamId());
    // The two traders come back as vehicles. The guards belong to their own team, so the caravan
    // has just their ids in its guard list.
    EXPECT_EQ(2, loaded->GetVehicleCount());
    theObjects->SetRuntimeMode(0);
}

}  // namespace
