// The passage to another map through a real level change: the server
// unloads the old level and loads the next one's scene, and the travellers
// come through.
#include "LevelTestSupport.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/DynamicScene.h"
#include "Server/PassageData.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The world test's host, with the engine messages sent at once counted.
class SentMessagesHost : public ServerHost
{
public:
    explicit SentMessagesHost(ServerHost& inner) : m_inner(inner), m_previous(SetServerHost(this)) {}
    ~SentMessagesHost() override { SetServerHost(m_previous); }
    RenderDevice* GetRenderDevice() override { return m_inner.GetRenderDevice(); }
    SceneWorld* GetWorld() override { return m_inner.GetWorld(); }
    NameIndexRegistry* GetStatistics() override { return m_inner.GetStatistics(); }
    SceneServers& GetServers() override { return m_inner.GetServers(); }
    StatGroupRegistry* GetStatGroups() override { return m_inner.GetStatGroups(); }
    int SendMessage(int type, int, int, int, int, const CStr&, const AIParam&) override
    {
        sent.push_back(type);
        return 0;
    }
    int Sent(int type) const
    {
        int n = 0;
        for (int t : sent)
            n += t == type;
        return n;
    }
    std::vector<int> sent;

private:
    ServerHost& m_inner;
    ServerHost* m_previous;
};

class PassageLevelTest : public test::ClockFirst, public test::ServerLevelTest
{
protected:
    PassageLevelTest()
    {
        UseLevel("test");
        InitAndLoad();
    }
    ~PassageLevelTest() override { SetPassageData(nullptr); }

    // The next level is the same fixture level, with the managers kept.
    void ChangeLevel()
    {
        server->UnloadLevel();
        UseLevel("test");
        Init();
        server->LoadServer(nullptr, nullptr, true, 0);
    }
};

TEST_F(PassageLevelTest, TheTravellersSurviveTheUnloadAndComeBackUnderTheirIds)
{
    Obj* player = g_Player;
    ASSERT_NE(nullptr, player);
    Obj* luggage = CreateThing("luggage");
    Obj* left = CreateThing("left");
    Obj* car = CreateThing("car");
    ASSERT_TRUE(luggage && left && car);
    luggage->SetPassed();
    // With a vehicle that travels too, the player's vehicle check stays
    // quiet: the passage's notice is the only one.
    test::TestLevelPlayer* driver = dynamic_cast<test::TestLevelPlayer*>(player);
    ASSERT_NE(nullptr, driver);
    driver->m_vehicleId = car->GetId();
    car->SetPassed();
    const int playerId = player->GetId();
    const int luggageId = luggage->GetId();

    theObjects->StartMapPassage(CStr("test"), CStr("arrival"), 0, true);
    ASSERT_NE(nullptr, g_PassageData);
    SentMessagesHost messages(host);
    ChangeLevel();

    EXPECT_EQ(nullptr, g_PassageData);
    EXPECT_EQ(player, theObjects->GetEntityByObjId(playerId));
    EXPECT_EQ(luggage, theObjects->GetEntityByObjId(luggageId));
    EXPECT_EQ(luggage, theObjects->GetEntityByObjName(CStr("luggage")));
    EXPECT_EQ(nullptr, theObjects->GetEntityByObjName(CStr("left")));
    // The scene's own objects are there beside them.
    EXPECT_NE(nullptr, theObjects->GetEntityByObjName(CStr("crate1")));
    EXPECT_EQ(player, g_Player);
    EXPECT_EQ(static_cast<Object*>(player), g_Kernel->FindObject(CStr("g_Player")));
    EXPECT_EQ(car, theObjects->GetEntityByObjName(CStr("car")));
    EXPECT_EQ(1, messages.Sent(APPMSG_OBJECTS_LOADED));
    // The post-load step ends the journey.
    EXPECT_FALSE(player->IsPassing());
    EXPECT_FALSE(luggage->IsPassing());
    EXPECT_TRUE(theObjects->Validate());
}

TEST_F(PassageLevelTest, AnIdClashInTheNewLevelDeletesOnlyThatTraveller)
{
    Obj* player = g_Player;
    Obj* luggage = CreateThing("luggage");
    ASSERT_TRUE(player && luggage);
    luggage->SetPassed();
    const int luggageId = luggage->GetId();
    theObjects->StartMapPassage(CStr("test"), CStr("arrival"), 0, true);

    server->UnloadLevel();
    UseLevel("test");
    Init();
    // Something of the new level took the luggage's id first.
    test::TestThing* squatter = new test::TestThing(nullptr);
    squatter->StoreName(CStr("squatter"));
    squatter->SetId(luggageId);
    ASSERT_TRUE(theObjects->AddObjectWithId(squatter));
    test::AssertRecorder asserts;
    test::KernelLog log;
    server->LoadServer(nullptr, nullptr, true, 0);

    EXPECT_TRUE(log.Contains("Error: Object 'luggage' could not pass to new map"));
    EXPECT_TRUE(asserts.Saw("!\"Error in passing to another map, see log\""));
    EXPECT_EQ(squatter, theObjects->GetEntityByObjId(luggageId));
    EXPECT_EQ(player, g_Player);
    EXPECT_EQ(player, theObjects->GetEntityByObjName(CStr("Player1")));
    EXPECT_EQ(nullptr, g_PassageData);
}

// A level whose scene holds a player of its own: the arriving player takes
// its place, and neither it nor what it holds is made.
TEST_F(PassageLevelTest, TheArrivingPlayerTakesThePlaceOfTheLevelsOwn)
{
    Obj* player = g_Player;
    ASSERT_NE(nullptr, player);
    ASSERT_STREQ("Player1", player->GetName().c_str());
    const int playerId = player->GetId();
    theObjects->StartMapPassage(CStr("home"), CStr("arrival"), 0, true);
    server->UnloadLevel();
    UseLevel("home");
    Init();
    test::KernelLog log;
    server->LoadServer(nullptr, nullptr, true, 0);

    EXPECT_FALSE(log.Contains("Attempting to load object Player1")) << "the level's own player was made";
    EXPECT_EQ(player, g_Player);
    EXPECT_EQ(player, theObjects->GetEntityByObjId(playerId));
    EXPECT_EQ(player, theObjects->GetEntityByObjName(CStr("Player1")));
    EXPECT_EQ(nullptr, theObjects->GetEntityByObjName(CStr("homeCar")));
    EXPECT_NE(nullptr, theObjects->GetEntityByObjName(CStr("shed")));
    int players = 0;
    for (int id : theObjects->GetAllObjectIds())
        players += dynamic_cast<IPlayer*>(theObjects->GetEntityByObjId(id)) != nullptr;
    EXPECT_EQ(1, players);
    // Without a passage the level's own player is the player.
    server->UnloadLevel();
    UseLevel("home");
    Init();
    server->LoadServer(nullptr, nullptr, true, 0);
    ASSERT_NE(nullptr, g_Player);
    EXPECT_EQ(g_Player, theObjects->GetEntityByObjName(CStr("Player1")));
}

}  // namespace
