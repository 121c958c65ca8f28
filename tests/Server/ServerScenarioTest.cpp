// A level's life on the fixture level: start, load, save and load the saved
// scene back, then frames on a running clock.
#include "LevelTestSupport.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "support/FakeClock.h"

namespace {

using test::KernelLog;
using test::TestThing;

class ServerScenarioTest : public test::ClockFirst, public test::ServerLevelTest
{
};

TEST_F(ServerScenarioTest, ALevelLoadsSavesReloadsAndRuns)
{
    UseLevel("test");
    {
        KernelLog log;
        InitAndLoad();
        EXPECT_EQ(test::LevelLoadSequence(false), test::ProgressLines(log));
    }
    Obj* player = theObjects->GetEntityByObjName(CStr("Player1"));
    ASSERT_NE(nullptr, player);
    EXPECT_EQ(player, g_Player);
    TestThing* depot = dynamic_cast<TestThing*>(theObjects->GetEntityByObjName(CStr("depot")));
    ASSERT_NE(nullptr, depot);
    EXPECT_EQ(3, depot->m_updates) << "the three warm-up updates";
    ASSERT_NE(nullptr, theObjects->GetEntityByObjName(CStr("gate")));

    // Saved, loaded back as the level's scene, saved again: the same file.
    const std::string first = m_temp.file("first.xml");
    const std::string second = m_temp.file("second.xml");
    ASSERT_TRUE(server->SaveDynamicScene(first.c_str()));
    const int objects = theObjects->size();
    server->UnloadLevel();
    UseLevel("test");
    Init();
    {
        test::AssertRecorder asserts;
        server->LoadDynamicSceneFile(first.c_str(), true);
        EXPECT_TRUE(asserts.expressions().empty()) << "one load of the scene, into an empty container";
    }
    EXPECT_EQ(objects, theObjects->size());
    EXPECT_NE(nullptr, theObjects->GetEntityByObjName(CStr("crate")));
    ASSERT_TRUE(server->SaveDynamicScene(second.c_str()));
    const std::string saved = test::ReadFile(first);
    EXPECT_NE(std::string::npos, saved.find("\"depot\""));
    EXPECT_NE(std::string::npos, saved.find("\"Player1\""));
    EXPECT_EQ(saved, test::ReadFile(second));

    // A hundred frames measured on a clock that moves 16 ms a frame.
    KernelLog frames;
    for (int i = 0; i < 100; ++i)
    {
        clock.Advance(16);
        server->Update(0.0f);
    }
    EXPECT_FALSE(test::HasErrorLine(frames));
    EXPECT_NEAR(0.016f, server->GetMeanFrameTime(), 1e-4f);
}

}  // namespace
