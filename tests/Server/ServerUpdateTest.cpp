// The game server's frame: the frame time and update mode it hands on, the
// frame-time ring, the step-mode pause, the queued physics switches of the
// player's vehicle and the world's frame reaching it.
#include "LevelTestSupport.h"

#include "Server/AIFrameTime.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/ProcessManager.h"
#include "Server/Server.h"
#include "console/IConsole.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "support/FakeClock.h"

#include <cmath>
#include <limits>

namespace {

using test::FakeClock;
using test::KernelLog;
using test::TestThing;

// ClockFirst is the first base, so the fake clock is in place before the level is built and goes
// after it.
class ServerUpdateTest : public test::ClockFirst, public test::ServerLevelTest
{
protected:
    ServerUpdateTest()
    {
        UseLevel("bare");
        // A saved game's load runs no update of its own.
        InitAndLoad(true, 1);
    }
    // Step mode is a setting of the client, not of the server, so a test that turned it on must
    // not leave it on for the next.
    ~ServerUpdateTest() override { g_Kernel->GetClient()->StepMode.SetInt(0, true); }
    // The frame time and update mode the update handed on.
    void Run(float frameTime)
    {
        // Marks both values with -1 first. If they are still -1 afterwards, the update returned
        // without handing a frame on.
        AIFrameTime::Set(-1.0f, -1);
        server->Update(frameTime);
        dt = AIFrameTime::GetFrameTime();
        mode = AIFrameTime::GetUpdateMode();
    }
    Timer& timer() { return *g_Kernel->GetTimer(); }

    float dt = 0;
    int mode = 0;
};

// A given time counts when it is finite and at least 0.001 s; otherwise the clock's time since the
// last update is taken. Thus 0.0009 with 25 ms passed gives 0.025, while 0.001 is used as it is.
// Either kind is cut to 0.05, so 400 ms gives 0.05. The mode is 2 when time passed and 0 when none
// did.
TEST_F(ServerUpdateTest, TheFrameTimeIsTheCallersOrTheClocksClampedAndNeverNegative)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        uint32_t moveMs;
        float given;
        float expected;
        int expectedMode;
    } cases[] = {
        {"caller's", 40, 0.02f, 0.02f, 2},
        {"measured", 30, 0.0f, 0.03f, 2},
        {"below the caller threshold", 25, 0.0009f, 0.025f, 2},
        {"exactly the caller threshold", 25, 0.001f, 0.001f, 2},
        {"clamped when measured", 400, 0.0f, 0.05f, 2},
        {"clamped when given", 0, 0.5f, 0.05f, 2},
        {"no time passed", 0, 0.0f, 0.0f, 0},
        {"NaN is measured", 20, nan, 0.02f, 2},
        {"infinity is measured", 15, inf, 0.015f, 2},
    };
    for (const Case& c : cases)
    {
        clock.Move(c.moveMs);
        Run(c.given);
        EXPECT_NEAR(c.expected, dt, 1e-5f) << c.what;
        EXPECT_EQ(c.expectedMode, mode) << c.what;
        // The last time follows the timer, in seconds, even when the caller's time was used, so
        // the next measured frame does not count the same span twice.
        EXPECT_FLOAT_EQ(float(timer().m_time) * 0.001f, server->GetLastTime()) << c.what;
    }
}

TEST_F(ServerUpdateTest, EveryFrameStartsTheCountOfPathSearchesAgain)
{
    // A frame that used up its searches leaves none owed to the next.
    for (int used : {1, 6, 1000})
    {
        // The function returns a reference, so the test can set the count as if the frame had
        // spent that many searches.
        GetPathSearchesThisFrame() = used;
        clock.Move(20);
        Run(0.02f);
        EXPECT_EQ(0, GetPathSearchesThisFrame()) << used;
    }
}

TEST_F(ServerUpdateTest, AClockGoingBackOrStandingStillGivesNoTime)
{
    clock.Move(20);
    Run(0.0f);
    // Shows that the clock does give time here, so the zeros below come from the reset and the
    // time scale.
    ASSERT_GT(dt, 0.0f);
    // The timer was reset: its total is far below the last update's.
    timer().m_time = 10;
    // The clock moves on, yet the timer's total is still behind the last update's; the negative
    // difference must count as 0.
    clock.Move(20);
    Run(0.0f);
    EXPECT_EQ(0.0f, dt);
    EXPECT_EQ(0, mode);

    // Time scale 0: the clock moves but the game stands still; the update's
    // time stays where it was.
    Run(0.0f);
    // Read after an extra update, which brings the last time level with the reset timer.
    const float last = server->GetLastTime();
    timer().m_timeScale = 0.0f;
    clock.Move(30);
    Run(0.0f);
    EXPECT_EQ(0.0f, dt);
    EXPECT_EQ(0, mode);
    EXPECT_EQ(last, server->GetLastTime());
    timer().m_timeScale = 1.0f;
}

TEST_F(ServerUpdateTest, TheRingFillsWithTheFirstTwentyFramesThenMovesByOne)
{
    std::vector<float> given;
    float sum = 0.0f;
    for (int i = 0; i < 20; ++i)
    {
        given.push_back(0.011f + 0.001f * float(i));
        sum += given.back();
        Run(given.back());
        EXPECT_NEAR(sum / float(i + 1), server->GetMeanFrameTime(), 1e-6f) << i;
        // Still true after the twentieth frame; the twenty-first, which overwrites entry 0, ends
        // the filling.
        EXPECT_TRUE(server->IsFillingFrameTimes());
    }
    const float full = server->GetMeanFrameTime();
    Run(0.04f);
    EXPECT_FALSE(server->IsFillingFrameTimes());
    EXPECT_NEAR(full + (0.04f - given[0]) / 20.0f, server->GetMeanFrameTime(), 1e-6f);
    EXPECT_FLOAT_EQ(0.04f, server->GetFrameTimes()[0]);
    Run(0.03f);
    EXPECT_FLOAT_EQ(0.03f, server->GetFrameTimes()[1]);
    EXPECT_NEAR(full + (0.04f - given[0] + 0.03f - given[1]) / 20.0f, server->GetMeanFrameTime(), 1e-6f);
    // The mean is kept, not used: the frame is the caller's.
    EXPECT_FLOAT_EQ(0.03f, dt);
}

// The frame that sees step mode runs with its full time and sets the pause afterwards. The next
// frame hands on 0 as its time, but an event posted without delay is still delivered.
TEST_F(ServerUpdateTest, StepModePausesAfterTheUpdateYetEventsWithoutDelayArrive)
{
    G_PROTOTYPE_MANAGER->LoadPrototypes("data\\gamedata\\prototypes.xml");
    Obj* thing = CreateThing("listener");
    ASSERT_NE(nullptr, thing);
    g_Kernel->GetClient()->StepMode.SetInt(1, true);
    Run(0.02f);
    EXPECT_FLOAT_EQ(0.02f, dt);
    EXPECT_TRUE(server->IsPaused());

    // The journal is shared by all things of this type, so it is emptied first; what it holds
    // later is the one event, written as object id, colon, event id.
    TestThing::Journal().clear();
    g_ProcessManager->PostEvent(GE_GAME_START, thing->GetId(), -1, 0.0f, AIParam(), AIParam(), 0);
    // Turning step mode off does not lift the pause, so the frame below is a paused one.
    g_Kernel->GetClient()->StepMode.SetInt(0, true);
    Run(0.02f);
    EXPECT_EQ(0.0f, dt);
    EXPECT_EQ(2, mode) << "the mode follows the frame before the pause";
    EXPECT_EQ((std::vector<std::string>{std::to_string(thing->GetId()) + ":" + std::to_string(GE_GAME_START)}),
              TestThing::Journal());
    EXPECT_TRUE(server->IsPaused()) << "nothing clears the pause";
}

// Without a level the update returns early: the marks set by Run stay at -1 and the last time does
// not move. A newly made server that has loaded nothing behaves the same.
TEST_F(ServerUpdateTest, NothingRunsBeforeALevelLoadedOrAfterItsUnload)
{
    server->UnloadLevel();
    clock.Move(20);
    const float last = server->GetLastTime();
    Run(0.02f);
    EXPECT_EQ(-1.0f, dt);
    EXPECT_EQ(last, server->GetLastTime());

    // The old server is shut down before it is replaced, and the global is then pointed at the new
    // one.
    server->Shutdown();
    server.reset(new Server);
    g_Server = server.get();
    Run(0.02f);
    EXPECT_EQ(-1.0f, dt);
}

// The mean is 0 after the load, so after one frame of the world it must equal that frame's own
// 0.02.
TEST_F(ServerUpdateTest, TheWorldsFrameRunsOneServerUpdate)
{
    clock.Move(20);
    AIFrameTime::Set(-1.0f, -1);
    const float before = server->GetMeanFrameTime();
    world->Update();
    EXPECT_NEAR(0.02f, AIFrameTime::GetFrameTime(), 1e-5f);
    EXPECT_NEAR(0.02f, server->GetMeanFrameTime(), 1e-5f);
    EXPECT_EQ(0.0f, before);
}

// ---- the player's vehicle

class TestVehicle : public PhysicObj
{
public:
    explicit TestVehicle(const PhysicObjPrototypeInfo* info) : PhysicObj(info) {}
    // Notes each request and sets the flag itself, so that the next switch reads the state this
    // one left.
    void SetUpdatingByODE(bool on) override
    {
        requests.push_back(on);
        m_updatingByODE = on;
    }
    std::vector<bool> requests;
};

class TestVehicleInfo : public PhysicObjPrototypeInfo
{
public:
    // The info is needed just to construct the vehicle, which the test makes itself, so nothing is
    // created here.
    Obj* CreateObject() override { return nullptr; }
};

class TestDriver : public Obj, public IPlayer
{
public:
    Obj* GetVehicle() const override { return vehicle; }
    Obj* vehicle = nullptr;
};

// Each queued entry asks the vehicle for the opposite of its current state. It starts as true, so
// one entry gives false; two more in a single frame give true and then false, which leaves it as
// it was.
TEST_F(ServerUpdateTest, EachQueuedSwitchTogglesThePlayersVehicle)
{
    TestVehicleInfo info;
    TestVehicle vehicle(&info);
    TestDriver driver;
    driver.vehicle = &vehicle;
    SetGlobalPlayer(&driver);
    IConsole* console = g_Kernel->GetClient()->GetConsole();
    ASSERT_TRUE(vehicle.IsUpdatingByODE());

    console->executeCommand(CStr("/ai_switch_player_physics"));
    // The command itself does not touch the vehicle; the switch waits for the next update.
    EXPECT_TRUE(vehicle.requests.empty()) << "only queued";
    Run(0.02f);
    EXPECT_EQ((std::vector<bool>{false}), vehicle.requests);
    EXPECT_FALSE(vehicle.IsUpdatingByODE());

    console->executeCommand(CStr("/ai_switch_player_physics"));
    console->executeCommand(CStr("/ai_switch_player_physics"));
    Run(0.02f);
    EXPECT_EQ((std::vector<bool>{false, true, false}), vehicle.requests);
    EXPECT_FALSE(vehicle.IsUpdatingByODE()) << "two requests leave it as it was";
    EXPECT_TRUE(server->GetCommandQueue().empty());

    // Without a vehicle the requests are dropped.
    driver.vehicle = nullptr;
    console->executeCommand(CStr("/ai_switch_player_physics"));
    Run(0.02f);
    EXPECT_TRUE(server->GetCommandQueue().empty());
    // Still the three earlier requests: the entry was taken off the queue without reaching the
    // vehicle.
    EXPECT_EQ(3u, vehicle.requests.size());
    // The driver is a local of this test, so the global player is cleared before it ends.
    SetGlobalPlayer(nullptr);
}

}  // namespace
