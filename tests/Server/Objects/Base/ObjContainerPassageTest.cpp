// The container's passage to another map: the start and its fade on the
// kernel clock, and the collection of the travelling objects.
#include "../../PassageTestSupport.h"
#include "../../QuestStateFixture.h"
#include "core/Client.h"
#include "landscape/WorldHost.h"
#include "support/TestSupport.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace test;

class ContainerPassageTest : public QuestStateTest
{
protected:
    // The fade setting belongs to the kernel's client, which outlives a single test, so it is set
    // to 2 s here and put back in the destructor after tests that change it.
    ContainerPassageTest()
    {
        g_Kernel->GetClient()->fadingTimeBeforeNextMap.SetFloat(2.0f, true);
        player = AddDrivingPlayer(&car);
    }
    ~ContainerPassageTest() override
    {
        // The passage record is global and holds pointers to objects of the world. The destructor
        // body runs before the members are destroyed, so the record goes while those objects still
        // exist.
        SetPassageData(nullptr);
        g_Kernel->GetClient()->fadingTimeBeforeNextMap.SetFloat(2.0f, true);
    }

    // The clock moves before the update, so the container sees the new time in the same frame. The
    // clock takes milliseconds and the update seconds: Frame(1500) advances 1500 and passes 1.5.
    void Frame(uint32_t ms)
    {
        clock.Advance(ms);
        world.container->Update(ms / 1000.0f, 0, false);
    }
    int Posted(int type) const { return world.host.Count(type); }
    // Whether the record's passage has been carried out.
    static bool Done() { return g_PassageData && g_PassageData->m_startTime == 0; }

    // Declared before the world, so the clock is destroyed after it.
    FakeClock clock;
    ObjectWorld world;
    PassVehicle* car = nullptr;
    PassPlayer* player = nullptr;
};

TEST_F(ContainerPassageTest, AnImmediateStartPassesAtOnceWithoutTheFade)
{
    ASSERT_NE(nullptr, player);
    world.container->StartMapPassage(CStr("r2m1"), CStr("arrival"), 90, true);
    ASSERT_NE(nullptr, g_PassageData);
    EXPECT_STREQ("r2m1", g_PassageData->m_targetMap.c_str());
    EXPECT_STREQ("arrival", g_PassageData->m_targetLocation.c_str());
    EXPECT_EQ(90, g_PassageData->m_arrivalAngle);
    EXPECT_TRUE(Done());
    EXPECT_EQ(0, Posted(APPMSG_MAP_PASSAGE_STARTED));
    EXPECT_EQ(1, Posted(APPMSG_MAP_PASSAGE_DONE));
    // The passage itself only switches god mode off.
    EXPECT_EQ(std::vector<bool>{false}, car->godModeCalls);
    EXPECT_TRUE(player->IsPassing());
}

TEST_F(ContainerPassageTest, AFadedStartWaitsForTheFadeTimeOnTheKernelClock)
{
    // Each fade is given in both units, because the setting is in seconds and the clock in
    // milliseconds. The zero fade still goes through the faded start, not the immediate one.
    struct Case
    {
        float fadeSeconds;
        uint32_t fadeMs;
    } cases[] = {{2.0f, 2000}, {0.5f, 500}, {0.0f, 0}};
    for (const Case& c : cases)
    {
        g_Kernel->GetClient()->fadingTimeBeforeNextMap.SetFloat(c.fadeSeconds, true);
        // The messages and god mode calls add up over the fixture's life, so both are cleared to
        // let every case count from zero.
        world.host.messages.clear();
        car->godModeCalls.clear();
        world.container->StartMapPassage(CStr("r2m1"), CStr("arrival"), -1, false);
        ASSERT_NE(nullptr, g_PassageData);
        // A start time of zero marks a passage as carried out, so a pending one needs a nonzero
        // time, even with no fade.
        EXPECT_NE(0u, g_PassageData->m_startTime);
        EXPECT_EQ(std::vector<bool>{true}, car->godModeCalls) << c.fadeSeconds;
        EXPECT_EQ(1, Posted(APPMSG_MAP_PASSAGE_STARTED));
        EXPECT_FALSE(Done());
        // Stops one millisecond short, then steps over the edge: with 2 s, the passage is pending
        // at 1999 and done at 2000. A zero fade skips this, since 0 - 1 would wrap around in
        // uint32_t, and one update without any time passing has to be enough.
        if (c.fadeMs > 0)
        {
            Frame(c.fadeMs - 1);
            EXPECT_FALSE(Done()) << c.fadeSeconds;
            EXPECT_EQ(0, Posted(APPMSG_MAP_PASSAGE_DONE));
            Frame(1);
        }
        else
            Frame(0);
        EXPECT_TRUE(Done()) << c.fadeSeconds;
        EXPECT_EQ(1, Posted(APPMSG_MAP_PASSAGE_DONE)) << c.fadeSeconds;
        // God mode goes on at the start and off when the passage is carried out, so the two calls
        // come in this order.
        EXPECT_EQ((std::vector<bool>{true, false}), car->godModeCalls) << c.fadeSeconds;
        // Carried out once only.
        Frame(5000);
        EXPECT_EQ(1, Posted(APPMSG_MAP_PASSAGE_DONE));
    }
}

TEST_F(ContainerPassageTest, ASecondStartReplacesTheFirstAndTheFadeCountsFromIt)
{
    world.container->StartMapPassage(CStr("first"), CStr("a"), 0, false);
    Frame(1500);
    world.container->StartMapPassage(CStr("second"), CStr("b"), 180, false);
    EXPECT_EQ(2, Posted(APPMSG_MAP_PASSAGE_STARTED));
    // 2.5 s after the first start, 1 s after the second.
    Frame(1000);
    EXPECT_FALSE(Done());
    // Now 1999 ms after the second start; the next millisecond completes its 2000.
    Frame(999);
    EXPECT_FALSE(Done());
    Frame(1);
    ASSERT_TRUE(Done());
    EXPECT_STREQ("second", g_PassageData->m_targetMap.c_str());
    EXPECT_STREQ("b", g_PassageData->m_targetLocation.c_str());
    EXPECT_EQ(180, g_PassageData->m_arrivalAngle);
    // Two starts were announced, but the replaced passage never finishes on its own.
    EXPECT_EQ(1, Posted(APPMSG_MAP_PASSAGE_DONE));
}

// The game knows the levels of some maps only.
class KnownMapsHost : public WorldHost
{
public:
    // Every name but "r2m1" counts as a map without a level, which lets one host serve both the
    // refusal and the pass.
    bool HasLevelOfMap(const CStr& map) override { return map == CStr("r2m1"); }
};

TEST_F(ContainerPassageTest, APassageToAMapWithoutALevelIsRefusedBeforeAnythingIsMarked)
{
    // This host lives on the stack, so the previous one has to be put back before the test
    // returns.
    KnownMapsHost known;
    WorldHost* previous = SetWorldHost(&known);
    // The refusal has to come before the two kinds of start part ways: neither may leave a record,
    // a god mode call or a passing mark.
    for (bool immediate : {false, true})
    {
        world.host.messages.clear();
        car->godModeCalls.clear();
        KernelLog log;
        world.container->StartMapPassage(CStr("nowhere"), CStr("arrival"), -1, immediate);
        EXPECT_TRUE(log.Contains("Error: no level of the map 'nowhere': the passage to location 'arrival' is refused"))
            << immediate;
        EXPECT_EQ(nullptr, g_PassageData) << immediate;
        EXPECT_TRUE(world.host.messages.empty()) << immediate;
        EXPECT_TRUE(car->godModeCalls.empty()) << immediate;
        EXPECT_FALSE(player->IsPassing()) << immediate;
        EXPECT_FALSE(car->IsPassing()) << immediate;
    }
    // A map the game has a level of passes as before.
    world.container->StartMapPassage(CStr("r2m1"), CStr("arrival"), -1, true);
    SetWorldHost(previous);
    EXPECT_TRUE(Done());
    EXPECT_TRUE(player->IsPassing());
}

TEST_F(ContainerPassageTest, NothingHappensWhileNoPassageIsPending)
{
    world.host.messages.clear();
    // Without a record the call has to return without marking the player or posting anything.
    world.container->DoMapPassage();
    EXPECT_EQ(nullptr, g_PassageData);
    EXPECT_FALSE(player->IsPassing());
    EXPECT_TRUE(world.host.messages.empty());
    world.container->StartMapPassage(CStr("r2m1"), CStr("a"), 0, true);
    world.host.messages.clear();
    car->godModeCalls.clear();
    TestThing* late = AddPassObject<TestThing>("late");
    ASSERT_NE(nullptr, late);
    // Marked after the passage was carried out, so a second collection would add this object to
    // the list. The list staying at the player alone shows that none took place.
    late->SetPassed();
    world.host.messages.clear();
    // Carried out already: neither a call nor the update collects again.
    world.container->DoMapPassage();
    Frame(3000);
    EXPECT_EQ(std::vector<Obj*>{player}, g_PassageData->m_passedObjects);
    EXPECT_TRUE(world.host.messages.empty());
    EXPECT_TRUE(car->godModeCalls.empty());
}

TEST_F(ContainerPassageTest, ThePassageCollectsTheTravellersAfterTheQuestsHeardOfIt)
{
    // The first quest is bound to the map "r1m1" and the second to none, so leaving for "r2m1" may
    // fail just the first.
    Quests("<quest Name=\"here\" Levels=\"r1m1\"/><quest Name=\"anywhere\"/>\n");
    m_states->TakeQuest("here");
    m_states->TakeQuest("anywhere");
    TestThing* staying = AddPassObject<TestThing>("staying");
    PassQuest* processing = AddPassObject<PassQuest>("processing");
    PassQuest* complete = AddPassObject<PassQuest>("complete");
    // A finished quest must keep its status on leaving, while the one still in its initial status
    // becomes forgotten.
    complete->status = PASS_QUEST_COMPLETE;
    PassController* escort = AddPassObject<PassController>("escort");
    TestThing* cargo = AddPassObject<TestThing>("cargo");
    ASSERT_TRUE(staying && processing && complete && escort && cargo);
    cargo->SetPassed();
    car->godMode = true;

    world.container->StartMapPassage(CStr("r2m1"), CStr("arrival"), -1, false);
    // Exactly the 2 s fade set by the fixture, so this single frame carries the passage out.
    Frame(2000);
    ASSERT_TRUE(Done());

    EXPECT_FALSE(car->godMode);
    for (PassQuest* quest : {processing, complete})
    {
        // Each quest hears of the leave once, and at that moment the player is not yet marked as
        // passing; marking first would change what a quest sees in its leave handler.
        EXPECT_EQ(1, quest->leaveCalls) << quest->GetName().c_str();
        EXPECT_FALSE(quest->playerPassingAtLeave) << quest->GetName().c_str();
    }
    EXPECT_EQ(PASS_QUEST_FORGOTTEN, processing->status);
    EXPECT_EQ(PASS_QUEST_COMPLETE, complete->status);
    // The player and the controller are marked; the cargo was marked
    // before; all three in the container's order.
    EXPECT_EQ((std::vector<Obj*>{player, escort, cargo}), g_PassageData->m_passedObjects);
    EXPECT_FALSE(staying->IsPassing());
    // A taken quest bound to another map fails.
    EXPECT_EQ(QUEST_FAILED, Status("here"));
    EXPECT_EQ(QUEST_NOT_COMPLETE, Status("anywhere"));
}

}  // namespace
