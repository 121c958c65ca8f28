// The application's small services.
#include "AppFixture.h"

#include "app/FrameTimeGraph.h"
#include "app/GameInputHandler.h"
#include "app/NameRegistry.h"
#include "core/Kernel.h"
#include "script/ScriptServer.h"
#include "win32/Process.h"

#include <string>

using test::AppFixture;

namespace {

// Lists the recorded calls in order, as text with arguments and answers. The IsInScene queries are
// dropped, so the expected lists need not follow how often the scene state is asked.
std::vector<std::string> FrameCalls(const RecordingRenderDevice& render)
{
    std::vector<std::string> out;
    for (const RecordedCall& call : render.Log().Calls())
        if (call.name != "IsInScene")
            out.push_back(call.ToString());
    return out;
}

TEST_F(AppFixture, BlankFrameInsideAndOutsideAScene)
{
    render.Log().Clear();
    app->PresentBlankFrame();
    EXPECT_EQ(FrameCalls(render), (std::vector<std::string>{"BeginScene() -> 1", "Clear(3, 4278190080)", "EndScene()",
                                                            "Present() -> 1"}));
    render.BeginScene();
    render.Log().Clear();
    app->PresentBlankFrame();
    EXPECT_EQ(FrameCalls(render), (std::vector<std::string>{"Clear(3, 4278190080)", "Present() -> 1"}))
        << "a scene opened by someone else stays open";
    render.EndScene();
    // With the scene refused there is nothing to clear or end, yet the frame is still presented.
    render.SetBeginSceneAnswer(false);
    render.Log().Clear();
    app->PresentBlankFrame();
    EXPECT_EQ(FrameCalls(render), (std::vector<std::string>{"BeginScene() -> 0", "Present() -> 1"}));
}

TEST_F(AppFixture, ReadMessagePeeksOrRemovesOnEmptyAndWrappedRings)
{
    AppMessage m;
    // 77 is a marker that must survive a read of the empty ring.
    m.m_type = 77;
    EXPECT_FALSE(app->ReadMessage(m, false));
    EXPECT_EQ(m.m_type, 77) << "nothing copied";
    // Around the end of the slots.
    for (int i = 0; i < 4990; ++i)
        app->PostMessage(AM_GAME_FIRST);
    // The flush drops the messages but leaves the indices far along the ring. Had it rewound them
    // to 0, the 20 posts below would leave the write index above the read index.
    app->FlushMessages();
    for (int i = 0; i < 20; ++i)
        app->PostMessage(AM_GAME_FIRST + i);
    EXPECT_LT(app->GetRing().GetWriteIndex(), app->GetRing().GetReadIndex()) << "wrapped";
    for (int i = 0; i < 20; ++i)
    {
        // A read with false leaves the message in place, so the read with true right after it must
        // give the same one.
        ASSERT_TRUE(app->ReadMessage(m, false));
        EXPECT_EQ(m.m_type, AM_GAME_FIRST + i);
        ASSERT_TRUE(app->ReadMessage(m, true));
        EXPECT_EQ(m.m_type, AM_GAME_FIRST + i);
    }
    EXPECT_FALSE(app->ReadMessage(m, true));
}

TEST_F(AppFixture, NothingIsDrawnWhileRenderingIsOffOrTheFrameIsStopped)
{
    app->DisableRendering();
    app->RenderFrame();
    EXPECT_EQ(app->renders, 0);
    app->EnableRendering();
    app->StopFrame();
    app->RenderFrame();
    EXPECT_EQ(app->renders, 0);
    // Rendering is enabled by now, so the stopped flag alone holds the frame back; clearing it
    // gives the first render.
    app->SetFrameStopped(false);
    app->RenderFrame();
    EXPECT_EQ(app->renders, 1);
}

TEST_F(AppFixture, StopFrameEmptiesTheRingAndFlushesInputOnce)
{
    app->PostMessage(AM_GAME_FIRST);
    app->StopFrame();
    EXPECT_TRUE(app->IsFrameStopped());
    // Unlike FlushMessages, StopFrame puts both indices back to 0.
    EXPECT_EQ(app->GetRing().GetReadIndex(), 0u);
    EXPECT_EQ(app->GetRing().GetWriteIndex(), 0u);
    EXPECT_EQ(input.flushes, 1);
    // A message posted while stopped stays in the ring: the second StopFrame neither empties the
    // ring nor flushes the input again.
    app->PostMessage(AM_GAME_FIRST);
    app->StopFrame();
    EXPECT_EQ(input.flushes, 1);
    EXPECT_EQ(app->GetRing().GetCount(), 1u) << "a second stop changes nothing";
}

TEST(FrameTimeGraph, AverageScaleAndSampleOrder)
{
    FrameTimeGraph graph;
    graph.AddSample(3.0f);
    // 1 * 0.995 + 3 * 0.005 = 1.01: within a tenth of the scale 1.
    EXPECT_FLOAT_EQ(graph.GetAverage(), 1.01f);
    EXPECT_FLOAT_EQ(graph.GetScale(), 1.0f);
    // Each sample closes 0.5% of the gap to 3, so after 31 of them the average is 3 - 2 *
    // 0.995^31, about 1.29, which is more than a tenth above the scale of 1.
    for (int i = 0; i < 30; ++i)
        graph.AddSample(3.0f);
    EXPECT_GT(graph.GetScale(), 1.0f) << "the scale followed the average";
    FrameTimeGraph order;
    // The graph keeps 1000 samples, so the 1001st overwrites the first and 2 to 1001 remain.
    for (int i = 1; i <= 1001; ++i)
        order.AddSample(static_cast<float>(i));
    // GetSample answers a value divided by the scale, so the checks multiply it back.
    float scale = order.GetScale();
    // Sample 0 is the newest, 1 the oldest kept, 999 the one before the
    // newest; the write index started at 1, so the oldest kept is 2.
    EXPECT_FLOAT_EQ(order.GetSample(0) * scale, 1001.0f);
    EXPECT_FLOAT_EQ(order.GetSample(1) * scale, 2.0f);
    EXPECT_FLOAT_EQ(order.GetSample(999) * scale, 1000.0f);
    FrameTimeGraph averaged;
    averaged.AddAveragedSample(5.0f, 4);  // 3 * 1 / 4 + 5 / 4
    EXPECT_FLOAT_EQ(averaged.GetSample(0) * averaged.GetScale(), 2.0f);
}

TEST(NameRegistry, FindsOrAppendsKeepingTheFirstIndex)
{
    NameRegistry names;
    EXPECT_EQ(names.FindOrAdd("a", "1"), 0);
    EXPECT_EQ(names.FindOrAdd("b", "2"), 1);
    // A known name gives its index back and the new value is dropped, so entry 0 still holds "1".
    EXPECT_EQ(names.FindOrAdd("a", "3"), 0);
    EXPECT_EQ(names.GetEntries()[0].second, CStr("1"));
    EXPECT_EQ(names.Find("c"), -1);
}

TEST_F(AppFixture, StationOverrides)
{
    EXPECT_STREQ(app->GetStationClass()->m_name, "Application");
    EXPECT_EQ(app->GetStationClass()->m_fnCreateObject, nullptr) << "abstract";
    EXPECT_EQ(app->GetStationClass()->m_fnGetBase(), WndStation::GetStaticClass());
    app->GetNameRegistry().FindOrAdd("x", "y");
    NameRegistry::List list;
    EXPECT_EQ(app->CopyNameList(list), 1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(app->ReservedStationQuery(), 0);
}

class Consumer : public GameInputHandler
{
public:
    // The count lives in the test, so it can be read without keeping a pointer to the consumer.
    explicit Consumer(int* drops) : m_drops(drops) {}
    int OnInput(const AppMessage&, Wnd*) override { return 0; }
    void DropInputState() override { ++*m_drops; }

private:
    int* m_drops;
};

TEST_F(AppFixture, FocusLossDropsTheConsumersStateThenTheFlags)
{
    int drops = 0;
    app->SetInputConsumer(new Consumer(&drops));
    app->OnKillFocus();
    EXPECT_EQ(drops, 1);
    EXPECT_FALSE(app->HasFocusFlag());
    EXPECT_EQ(app->GetPressedButtons(), 0);
}

TEST_F(AppFixture, ProjectedScreenSizeThroughTheDevicesCamera)
{
    // Half the width is 400 pixels. The point (3, 0, 4) is at distance 5, giving 2 / 5 * 400 =
    // 160; its depth of 4 would give 200 instead.
    render.SetScreenSize(800, 600);
    CMatrix projection = CMatrix::Identity();
    projection.m[2][3] = 1.0f;  // w = depth
    projection.m[3][3] = 0.0f;
    render.SetProjectionMatrix(projection);
    // Camera at the origin looking down +z: a length of 2 at distance 5 is
    // 2 / 5 of half the width.
    EXPECT_FLOAT_EQ(ProjectedScreenSize(&render, CVector(3, 0, 4), 2.0f), 160.0f);
    EXPECT_FLOAT_EQ(ProjectedScreenSize(&render, CVector(0, 0, 10), 2.0f), 80.0f);
    EXPECT_EQ(ProjectedScreenSize(nullptr, CVector(0, 0, 10), 2.0f), 0.0f);
}

TEST_F(AppFixture, ComputerNameFromLua)
{
    char name[1024];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerNameA(name, &size));
    EXPECT_EQ(size, strlen(name));
    // A buffer of one character cannot hold the name: the call fails and sets the size to what is
    // needed, which counts the terminator. After a success the size leaves the terminator out.
    DWORD tiny = 1;
    char small[1];
    EXPECT_FALSE(GetComputerNameA(small, &tiny));
    EXPECT_EQ(tiny, size + 1);
    ScriptServer* scripts = g_Kernel->GetScriptServer();
    // The script raises an error when Lua sees another name, and that would make ExecuteString
    // answer something other than 0.
    std::string check = std::string("if GetComputerName() ~= '") + name + "' then error('wrong name') end";
    EXPECT_EQ(scripts->ExecuteString(check.c_str(), "computer name"), 0);
}

TEST_F(AppFixture, CameraRecordStartsWithItsFieldsOfView)
{
    EXPECT_FLOAT_EQ(app->GetCamera().FovX, 120.0f);
    EXPECT_FLOAT_EQ(app->GetCamera().FovY, 90.0f);
}

}  // namespace
