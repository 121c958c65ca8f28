// The game executable on the tiny level, headless at a fixed step, each run
// a process of its own: the start-up, the level's load, the frames, the
// quit path and the shut-down as the log tells them, the scene it saves,
// and the same scene again from a second run.
#include "GameRun.h"

#include "support/TestSupport.h"
#include "support/TinyLevel.h"
#include "TestClip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace test {
namespace {

const std::vector<std::string> kRunOptions = {"-headless", "-frames", "120", "-fixedstep", "20", "-save",
                                              "scene.xml"};

// The messages of the log in the order expected, each the start of a
// message; true when they come in that order (others between them).
::testing::AssertionResult InOrder(const std::vector<std::string>& messages, const std::vector<std::string>& expected)
{
    size_t at = 0;
    for (const std::string& want : expected)
    {
        while (at < messages.size() && messages[at].compare(0, want.size(), want) != 0)
            ++at;
        if (at == messages.size())
            return ::testing::AssertionFailure() << "missing, or out of order: \"" << want << "\"";
        ++at;
    }
    return ::testing::AssertionSuccess();
}

// The position of the named object in a scene file's text, parsed from its
// "Pos" attribute; false when the object or the attribute is not there.
bool ObjectPosition(const std::string& scene, const std::string& name, float& x, float& z)
{
    size_t at = scene.find("Name=\"" + name + "\"");
    size_t end = at == std::string::npos ? at : scene.find('>', at);
    size_t pos = at == std::string::npos ? at : scene.find("Pos=\"", at);
    float y = 0;
    return pos != std::string::npos && pos < end && std::sscanf(scene.c_str() + pos + 5, "%f %f %f", &x, &y, &z) == 3;
}

float DistanceToGoal(float x, float z)
{
    return std::hypot(kTinyGoal[0] - x, kTinyGoal[1] - z);
}

class GameEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(MakeTinyLevel(dir.path())); }
    TempDir dir;
};

TEST_F(GameEndToEnd, ARunStartsLoadsTheLevelRunsItsFramesAndShutsDown)
{
    GameRun run = RunGame(dir.path(), kRunOptions);
    EXPECT_EQ(0, run.status) << run.errors;
    EXPECT_FALSE(HasSanitizerReport(run.errors)) << run.errors;
    EXPECT_EQ(std::vector<std::string>{}, ErrorLines(run.log));
    const std::vector<std::string> messages = LogMessages(run.log);
    EXPECT_TRUE(InOrder(messages, {
                                      // start-up
                                      "Starting up...",
                                      "Path: " + dir.path(),
                                      "Processor is mmx able",
                                      "NOTE! renderer is bind to dxrender9.dll",
                                      "NOTE! input is bind to input_di8.dll",
                                      "NOTE! sound is bind to sound.dll",
                                      "Key bindings: were bind from defaults",
                                      // init ends with the start-up script; the level loads
                                      // after it (the convoy's matrix calls what it defines)
                                      "----------------------- Engine inited in: ",
                                      // the level: the world's part, then the game server's
                                      "----------------------- World Loading",
                                      "----------------------- Landscape loaded in: ",
                                      "----------------------- Servers loaded in: ",
                                      "----------------------- Nodes loaded in: ",
                                      "----------------------- World loaded in: ",
                                      "----------------------- Roads loaded in: ",
                                      "AI: Loading Server...",
                                      "\tAI: Loading GameObjects",
                                      "\tAI: Loading DynamicScene",
                                      "\tAI: DynamicScene loaded",
                                      "AI: Finished Loading Server",
                                      // shut-down
                                      "NOTE! GameApplication::OnShutdown -- game saved to scene.xml",
                                      "NOTE! GameApplication::OnShutdown -- level unloaded",
                                      "Key bindings: is done",
                                  }));
    // The key bindings are done once.
    EXPECT_EQ(1, std::count(messages.begin(), messages.end(), std::string("Key bindings: is done")));
    // The configuration is saved with the level name of no level.
    const std::string config = ReadFile(dir.file("data/game.cfg"));
    EXPECT_NE(std::string::npos, config.find("levFileName=\"Empty\"")) << config;
    // The convoy was sent across the map: its path was found and both its
    // cars stand nearer the goal than where the level put them.
    const std::string start = ReadFile(dir.file("data/levels/tiny/DynamicScene.xml"));
    const std::string scene = ReadFile(dir.file("scene.xml"));
    for (const char* car : {"convoyCar1", "convoyCar2"})
    {
        float x0 = 0, z0 = 0, x = 0, z = 0;
        ASSERT_TRUE(ObjectPosition(start, car, x0, z0)) << car;
        ASSERT_TRUE(ObjectPosition(scene, car, x, z)) << car << "\n" << scene;
        EXPECT_LT(DistanceToGoal(x, z), DistanceToGoal(x0, z0) - 1.0f) << car << " at " << x << ", " << z;
    }
    // Nobody drives the player's car: it stays where the level put it,
    // short of settling on its wheels.
    {
        float x0 = 0, z0 = 0, x = 0, z = 0;
        ASSERT_TRUE(ObjectPosition(start, "playerCar", x0, z0));
        ASSERT_TRUE(ObjectPosition(scene, "playerCar", x, z)) << scene;
        EXPECT_LT(std::hypot(x - x0, z - z0), 0.5f) << "the player's car at " << x << ", " << z;
    }
    // The team follows its path: its AI stands in the matrix's "Move"
    // state and its formation holds the path's points.
    EXPECT_NE(std::string::npos, scene.find("StateNum=\"3\"")) << scene;
    EXPECT_NE(std::string::npos, scene.find("NumPathPoint=\"")) << scene;
}

TEST_F(GameEndToEnd, TheSameOptionsSaveTheSameScene)
{
    TempDir second;
    ASSERT_TRUE(MakeTinyLevel(second.path()));
    GameRun first = RunGame(dir.path(), kRunOptions);
    GameRun again = RunGame(second.path(), kRunOptions);
    ASSERT_EQ(0, first.status) << first.errors;
    ASSERT_EQ(0, again.status) << again.errors;
    const std::string scene = ReadFile(dir.file("scene.xml"));
    EXPECT_FALSE(scene.empty());
    EXPECT_EQ(scene, ReadFile(second.file("scene.xml")));
}

TEST_F(GameEndToEnd, NoFramesEndsAtOnceThroughTheQuitPath)
{
    GameRun run = RunGame(dir.path(), {"-headless", "-frames", "0", "-fixedstep", "20"});
    EXPECT_EQ(0, run.status) << run.errors;
    EXPECT_FALSE(HasSanitizerReport(run.errors)) << run.errors;
    EXPECT_TRUE(InOrder(LogMessages(run.log),
                        {"----------------------- Engine inited in: ", "NOTE! GameApplication::OnShutdown -- level unloaded"}));
}

TEST_F(GameEndToEnd, AMissingLevelEndsInitWithStatusOne)
{
    GameRun run =
        RunGame(dir.path(), {"-headless", "-frames", "5", "-level", "data\\levels\\none", "-save", "scene.xml"});
    EXPECT_EQ(1, run.status) << run.errors;
    EXPECT_FALSE(HasSanitizerReport(run.errors)) << run.errors;
    const std::vector<std::string> messages = LogMessages(run.log);
    EXPECT_TRUE(InOrder(messages, {"----------------------- Engine inited in: ", "----------------------- World Loading",
                                   "Level file data\\levels\\none\\level.xml not found"}));
    // Nothing of a level that never loaded is saved.
    EXPECT_FALSE(InOrder(messages, {"NOTE! GameApplication::OnShutdown -- game saved"}));
    EXPECT_NE(0, access(dir.file("scene.xml").c_str(), F_OK));
}

TEST_F(GameEndToEnd, TheFrameLimitIsTheNumberOfFramesRun)
{
    for (int frames : {1, 7, 120})
    {
        GameRun run = RunGame(dir.path(), {"-headless", "-frames", std::to_string(frames), "-fixedstep", "20"});
        ASSERT_EQ(0, run.status) << run.errors;
        const std::string line = "NOTE! GameApplication::OnShutdown -- " + std::to_string(frames) + " frames updated";
        EXPECT_TRUE(InOrder(LogMessages(run.log), {"----------------------- Engine inited in: ", line})) << frames;
    }
}

// A clip of our own under the level's data, named the way the console's
// variables name it: with "\\" and in another letter case, a second name
// that finds no file between two that do.
TEST_F(GameEndToEnd, TheStartUpVideosPlayToTheirEndOneAfterAnotherWhileTheWorldWaits)
{
    ASSERT_EQ(0, mkdir(dir.file("data/video").c_str(), 0755));
    ASSERT_EQ("", WriteTestClip(dir.file("data/video/Intro.mkv"), 16, 16, 5, 25));
    std::string config = ReadFile(dir.file("data/game.cfg"));
    const std::string none = "video00=\"\" video01=\"\"";
    const size_t at = config.find(none);
    ASSERT_NE(std::string::npos, at) << config;
    config.replace(at, none.size(),
                   "video00=\"data\\video\\intro.MKV\" video01=\"data/video/missing.mkv\" video02=\"DATA/VIDEO/Intro.mkv\"");
    WriteFile(dir.file("data/game.cfg"), config);

    GameRun run = RunGame(dir.path(), {"-headless", "-frames", "10", "-fixedstep", "20"});
    EXPECT_EQ(0, run.status) << run.errors;
    EXPECT_FALSE(HasSanitizerReport(run.errors)) << run.errors;
    EXPECT_TRUE(InOrder(LogMessages(run.log), {
                                                  "AI: Finished Loading Server",
                                                  "NOTE! GameApplication -- playing video data\\video\\intro.MKV",
                                                  "NOTE! GameApplication -- video ended: data\\video\\intro.MKV",
                                                  "Could not load specified video file: data/video/missing.mkv",
                                                  "NOTE! GameApplication -- playing video DATA/VIDEO/Intro.mkv",
                                                  "NOTE! GameApplication -- video ended: DATA/VIDEO/Intro.mkv",
                                                  "NOTE! GameApplication::OnShutdown -- 10 frames updated",
                                              }))
        << run.log;
}

TEST_F(GameEndToEnd, TenFramesOnTheSdlDisplayUnderItsDummyDriver)
{
    GameRun run = RunGame(dir.path(), {"-frames", "10", "-fixedstep", "20"}, {"SDL_VIDEODRIVER=dummy"});
    EXPECT_EQ(0, run.status) << run.errors;
    EXPECT_FALSE(HasSanitizerReport(run.errors)) << run.errors;
    EXPECT_EQ(std::string::npos, run.errors.find("running headless")) << run.errors;
    EXPECT_TRUE(InOrder(LogMessages(run.log),
                        {"----------------------- Engine inited in: ", "NOTE! GameApplication::OnShutdown -- level unloaded"}));
}

TEST_F(GameEndToEnd, WithoutADisplayItRunsHeadlessAndSaysSo)
{
    GameRun run = RunGame(dir.path(), {"-frames", "3"}, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="});
    EXPECT_EQ(0, run.status) << run.errors;
    EXPECT_NE(std::string::npos, run.errors.find("no display, running headless")) << run.errors;
}

TEST_F(GameEndToEnd, OptionsItCannotReadEndWithStatusTwo)
{
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{
             {"-frames"}, {"-frames", "ten"}, {"-fixedstep", "-5"}, {"-report"}, {"-report", "often"}})
    {
        GameRun run = RunGame(dir.path(), options);
        EXPECT_EQ(2, run.status) << options[0];
        EXPECT_NE(std::string::npos, run.errors.find("usage: game")) << run.errors;
    }
}

}  // namespace
}  // namespace test
