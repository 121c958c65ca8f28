// The statistics overlays of the frame, as the texts and calls the
// recording device sees per flag set: memory, profilers, counters, the
// device's frame and memory figures, and the graphs.
#include "FrameFixture.h"

#include "core/Timer.h"

#include <cstring>
#include <regex>

namespace {

using test::CvarSwitch;
using test::Text;
// Draws frames with chosen overlays switched on and compares what the recording device saw with
// the expected calls. A test flips flags with Toggle, then FrameTexts empties the log, draws one
// frame and returns its texts; graph tests go on to search the same log for resource, lock and
// draw calls. Since every FrameTexts starts with an empty log, only the latest frame can be
// examined. Expected texts include position and colour, so a shifted line fails just as a wrong
// figure does.
typedef std::vector<std::string> Lines;

const uint32_t kWhite = 0xFFFFFFFFu;

class Overlays : public test::FrameFixture
{
protected:
    // The texts of one drawn frame.
    Lines FrameTexts()
    {
        render.Log().Clear();
        app->RenderFrame();
        return Texts();
    }
};

TEST_F(Overlays, NoOverlayDrawsNoText)
{
    EXPECT_TRUE(FrameTexts().empty());
    // The graphs' buffer is made on demand, so a frame without overlays must not create it.
    EXPECT_EQ(0u, render.Log().Count("CreateResource"));
}

// The memory lines' labels and field widths; their figures move with every
// allocation, so each is read back as a number.
void ExpectMemoryLine(const std::string& text, double y, const char* label)
{
    // Formats the label with no figure after it, which yields the exact position, colour and label
    // that the real text has to begin with.
    const std::string prefix = Text(0.5, y, kWhite, label);
    // Text(0.5, 30, 4294967295, "mem used:          ", 0, -1): the figure
    // goes before the closing quote, right-aligned in 10 characters.
    const std::string head = prefix.substr(0, prefix.find("\", 0, -1)"));
    // Fatal because the substr calls below count from the end of head, and a start beyond the end
    // of the text would throw.
    ASSERT_EQ(head, text.substr(0, head.size())) << text;
    const std::string field = text.substr(head.size(), 10);
    // regex_match has to cover the whole field: spaces first, then at least one digit, as in "
    // 123456".
    EXPECT_TRUE(std::regex_match(field, std::regex(" *[0-9]+"))) << field;
    EXPECT_EQ("\", 0, -1)", text.substr(head.size() + 10)) << text;
}

TEST_F(Overlays, MemoryWithoutSoundMovesTheProfilersTo85)
{
    Toggle(AppCommands::CMD_MEM_SHOW_STATS);
    Toggle(AppCommands::CMD_SHOW_PROFILERS);
    const Lines texts = FrameTexts();
    // Three memory lines and three profiler lines.
    ASSERT_EQ(6u, texts.size());
    ExpectMemoryLine(texts[0], 30, "mem used:          ");
    ExpectMemoryLine(texts[1], 45, "mem allocated:     ");
    ExpectMemoryLine(texts[2], 60, "mem overhead:      ");
    // The memory lines stand at 30, 45 and 60; one more step of 15 and a gap of 10 give 85.
    EXPECT_EQ(Text(0.5, 85, kWhite, "OneFrame: 0.0000"), texts[3]);
}

TEST_F(Overlays, MemoryWithSoundMovesTheProfilersTo100)
{
    RecordingSoundDevice sound;
    app->SetDevices(&render, nullptr, &sound);
    Toggle(AppCommands::CMD_MEM_SHOW_STATS);
    Toggle(AppCommands::CMD_SHOW_PROFILERS);
    const Lines texts = FrameTexts();
    // The sound device adds a fourth memory line at 75, which moves the profilers down one step of
    // 15, from 85 to 100.
    ASSERT_EQ(7u, texts.size());
    EXPECT_EQ(Text(0.5, 75, kWhite, "mem used by sound:          0"), texts[3]);
    EXPECT_EQ(Text(0.5, 100, kWhite, "OneFrame: 0.0000"), texts[4]);
}

TEST_F(Overlays, ProfilersShowTheirMeanMillisecondsAtTheMeasuredClock)
{
    // 30 frames close each group's window: the mean is the ticks of one.
    app->SetCpuClock(2000000);
    // At 2000000 ticks a second a millisecond is 2000 ticks, so 3000, 500 and 100 ticks are 1.5,
    // 0.25 and 0.05 ms, the figures expected below.
    const int64_t ticks[3] = {3000, 500, 100};
    for (int frame = 0; frame < 30; ++frame)
    {
        app->GetProfilers().BeginFrame();
        for (uint32_t g = 0; g < 3; ++g)
        {
            // The start moves on by one tick each frame while the span stays ticks[g], so the
            // figures can come only from the difference of stop and start.
            app->GetProfilers().GetGroup(g)->Start(uint64_t(1000 + frame));
            app->GetProfilers().GetGroup(g)->Stop(uint64_t(1000 + frame + ticks[g]));
        }
        app->GetProfilers().EndFrame();
    }
    Toggle(AppCommands::CMD_SHOW_PROFILERS);
    const Lines expected = {Text(0.5, 30, kWhite, "OneFrame: 1.5000"), Text(0.5, 45, kWhite, "Render: 0.2500"),
                            Text(0.5, 60, kWhite, " - UI Render: 0.0500")};
    EXPECT_EQ(expected, FrameTexts());
}

// Fills in a counter by hand, adding the name if it is new. The value is a raw 32-bit word whose
// meaning depends on kind; with kind 0 the text is shown instead.
void SetCounter(NameIndexRegistry& counters, const char* name, int kind, uint32_t value, const char* text = "")
{
    StatCounter* counter = counters.GetCounter(counters.FindOrAdd(CStr(name)));
    // A fatal failure leaves only this helper, not the test that called it; it keeps the writes
    // below from going through a null pointer.
    ASSERT_NE(nullptr, counter);
    counter->kind = kind;
    counter->value = value;
    counter->text = text;
}

TEST_F(Overlays, CountersOfEachKindThenTheFramesLinesWhichAreEmptied)
{
    NameIndexRegistry& counters = app->GetCounters();
    float half = 2.5f;
    uint32_t bits = 0;
    // Copies the bit pattern, 0x40200000 for 2.5f. A plain conversion to uint32_t would store 2
    // and lose the fraction.
    memcpy(&bits, &half, sizeof bits);
    // Stored as 4294967291; the expected "-5" shows that the word is read back as signed.
    SetCounter(counters, "units", STAT_COUNTER_INT, uint32_t(-5));
    SetCounter(counters, "speed", STAT_COUNTER_FLOAT, bits);
    SetCounter(counters, "alive", STAT_COUNTER_BOOL, 1);
    // Not zero as a whole word, but its low byte is, and the overlay is expected to say false. A
    // test of the full 32 bits would say true.
    SetCounter(counters, "dead", STAT_COUNTER_BOOL, 0x100);
    SetCounter(counters, "mode", 0, 0, "free");
    counters.AddLine(CStr("line one"));
    counters.AddLine(CStr("line two"));
    Toggle(AppCommands::CMD_SHOW_COUNTERS);
    // The first counter stands at 45 although nothing is drawn above it: the gap of 15 is added to
    // the starting 30 in any case.
    Lines expected = {Text(0.5, 45, kWhite, "units: -5"),     Text(0.5, 60, kWhite, "speed: 2.5000"),
                      Text(0.5, 75, kWhite, "alive: true"),   Text(0.5, 90, kWhite, "dead: false"),
                      Text(0.5, 105, kWhite, "mode: free"),   Text(0.5, 120, kWhite, "line one"),
                      Text(0.5, 135, kWhite, "line two")};
    EXPECT_EQ(expected, FrameTexts());
    EXPECT_EQ(0, counters.GetLineCount());
    // Keeps the five counters and cuts off the two added lines, which the first frame used up;
    // counters stay until changed.
    expected.resize(5);
    EXPECT_EQ(expected, FrameTexts()) << "the lines were the last frame's";

    // Off, the lines are still the frame's only.
    Toggle(AppCommands::CMD_SHOW_COUNTERS);
    // The line is never drawn, yet the frame has to empty the list all the same, or lines would
    // pile up while the overlay is off.
    counters.AddLine(CStr("unseen"));
    EXPECT_TRUE(FrameTexts().empty());
    EXPECT_EQ(0, counters.GetLineCount());
}

TEST_F(Overlays, CountersFollowTheProfilers)
{
    Toggle(AppCommands::CMD_SHOW_PROFILERS);
    Toggle(AppCommands::CMD_SHOW_COUNTERS);
    app->GetCounters().AddLine(CStr("x"));
    const Lines texts = FrameTexts();
    ASSERT_EQ(4u, texts.size());
    EXPECT_EQ(Text(0.5, 90, kWhite, "x"), texts[3]) << "three profiler lines from 30, then a gap of 15";
}

TEST_F(Overlays, DeviceStatisticsWithTheRightAlignedFrameText)
{
    // Makes the device report the figures set below, so that the texts can be compared exactly.
    render.fixedStats = true;
    render.stats = RenderFrameStats{100, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0};
    g_Kernel->GetTimer()->m_fps = 12.5f;
    app->RenderFrame();  // the text lags one frame
    Toggle(AppCommands::CMD_SHOW_RENDER_STATS);
    // The t/sec line is derived: 100 a frame at 12.5 frames a second is 1250. The other lines show
    // the stats fields in order, 12 units apart from y 24 on; the twelfth field, the 0, has no
    // line.
    const Lines expected = {
        // "12.500 fps [1024x768xX8R8G8B8]" is 30 characters: x 1024 - 270.
        Text(754, 0.5, kWhite, "12.500 fps [1024x768xX8R8G8B8]"),
        Text(824, 24, kWhite, "t/f:              100"),
        Text(824, 36, kWhite, "t/sec:           1250"),
        Text(824, 48, kWhite, "dip/f:              2"),
        Text(824, 60, kWhite, "dp/f:               3"),
        Text(824, 72, kWhite, "tex/f:              4"),
        Text(824, 84, kWhite, "rs/f:               5"),
        Text(824, 96, kWhite, "vs/f:               6"),
        Text(824, 108, kWhite, "ps/f:               7"),
        Text(824, 120, kWhite, "stageS/f:           8"),
        Text(824, 132, kWhite, "samplerS/f:         9"),
        Text(824, 144, kWhite, "xform/f:           10"),
        Text(824, 156, kWhite, "rt/f:              11"),
    };
    EXPECT_EQ(expected, FrameTexts());
}

TEST_F(Overlays, DeviceTextsAreInVirtualUnits)
{
    // On a 2048 x 1536 display the virtual layout doubles.
    render.SetScreenSize(2048, 1536);
    render.fixedStats = true;
    Toggle(AppCommands::CMD_SHOW_RENDER_STATS);
    const Lines texts = FrameTexts();
    // The frame text and twelve statistics lines.
    ASSERT_EQ(13u, texts.size());
    // The place (824, 24) of the 1024-wide layout, doubled on both axes.
    EXPECT_EQ(Text(1648, 48, kWhite, "t/f:                0"), texts[1]);
}

TEST_F(Overlays, DeviceMemoryStatisticsWithKbAndMbTotals)
{
    render.fixedMemory = true;
    // Sizes are given in bytes: the 2048 after the first count is the 2.000Kb of the dynamic
    // textures, and the closing 1048576 is the 1024 Kb of other memory. That last figure has no
    // line of its own and shows only in the total.
    render.memory = RenderMemoryStats{3, 2048, 4, 1024, 5, 512, 6, 256, 1024, 7, 3072, 8, 5120, 2048, 1048576};
    Toggle(AppCommands::CMD_SHOW_DEVICE_MEM_STATS);
    // Sizes 2 + 1 (tex), 0.5 + 0.25 + 1 (VB), 3 + 5 + 2 (IB) Kb, plus 1024 Kb
    // of other memory: 1038.75 Kb, 1.0144 Mb.
    const Lines expected = {
        Text(774, 200, kWhite, "DynTex count:          3"),
        Text(774, 212, kWhite, "DynTex size:2.000Kb"),
        Text(774, 224, kWhite, "StatTex count:         4"),
        Text(774, 236, kWhite, "StatTex size:1.000Kb"),
        Text(774, 248, kWhite, "TotalTex size:3.000Kb"),
        Text(774, 268, kWhite, "DynVB count:           5"),
        Text(774, 280, kWhite, "DynVB size: 0.500Kb"),
        Text(774, 292, kWhite, "StatVB count:          6"),
        Text(774, 304, kWhite, "StatVB size:0.250Kb"),
        Text(774, 316, kWhite, "VBpool size:1.000Kb"),
        Text(774, 328, kWhite, "TotalVB size:1.750Kb"),
        Text(774, 348, kWhite, "DynIB count:           7"),
        Text(774, 360, kWhite, "DynIB size: 3.000Kb"),
        Text(774, 372, kWhite, "StatIB count:          8"),
        Text(774, 384, kWhite, "StatIB size:5.000Kb"),
        Text(774, 396, kWhite, "IBpool size:2.000Kb"),
        Text(774, 408, kWhite, "TotalIB size:10.000Kb"),
        Text(724, 428, kWhite, "Total size:1038.750Kb(1.014Mb)"),
    };
    EXPECT_EQ(expected, FrameTexts());
}

TEST_F(Overlays, OverlaysDrawInTheirOrderBeforeTheEffectStats)
{
    CvarSwitch effects(&Client::g_showEffectsStats, true);
    // The flags are set in an order other than the one expected below, so the drawing order cannot
    // simply follow the order of switching.
    Toggle(AppCommands::CMD_SHOW_RENDER_STATS);
    Toggle(AppCommands::CMD_SHOW_DEVICE_MEM_STATS);
    Toggle(AppCommands::CMD_SHOW_PROFILERS);
    app->RenderFrame();
    // Each overlay by the x of its texts, runs of one overlay merged.
    Lines order;
    for (const RecordedCall& call : render.Log().Calls())
    {
        std::string step;
        if (call.name == "Text")
        {
            // The statistics column starts at x 824 and the frame text, further left at 754, is
            // known by its y of 0.5. What remains, at x 774 and 724, is device memory. Profiler
            // texts also have a coordinate of 0.5, but in x, and are picked out first on the next
            // line.
            const bool device = call.Float(0) >= 824 || call.Float(1) == 0.5;
            step = call.Float(0) == 0.5 ? "profilers" : device ? "device" : "memory";
        }
        else if (call.name == "RenderScene" || call.name == "ShowEffectStats" || call.name == "EndScene")
            step = call.name;
        // Only neighbours are merged, so an overlay drawn in two separate parts would appear twice
        // and fail the comparison.
        if (!step.empty() && (order.empty() || order.back() != step))
            order.push_back(step);
    }
    const Lines expected = {"RenderScene", "profilers", "memory", "device", "ShowEffectStats", "EndScene"};
    EXPECT_EQ(expected, order);
}

// ---- the graphs

class Graphs : public Overlays
{
protected:
    // Switches every graph variable off but the named ones, for the test.
    void OnlyGraphs(std::initializer_list<ConsoleVar Client::*> on)
    {
        // Must list every graph variable: one left out would keep its outside value and could add
        // a graph to the frame.
        ConsoleVar Client::*all[] = {
            &Client::r_graphicalStats_Fps,     &Client::r_graphicalStats_Dip,
            &Client::r_graphicalStats_Dp,      &Client::r_graphicalStats_Tris,
            &Client::r_graphicalStats_Fillrate, &Client::r_graphicalStats_MemUsed,
            &Client::r_graphicalStats_MemAlloc, &Client::r_graphicalStats_MemOverhead};
        for (ConsoleVar Client::*var : all)
            m_switches.push_back(std::make_unique<CvarSwitch>(
                var, std::find(on.begin(), on.end(), var) != on.end()));
    }
    // The texts drawn at y 700: the labels.
    Lines Labels() const
    {
        Lines out;
        for (const RecordedCall& call : render.Log().Calls())
            if (call.name == "Text" && call.Float(1) == 700.0)
                out.push_back(call.ToString());
        return out;
    }

    // Keeps the switches alive after OnlyGraphs returns; as locals there they would be destroyed
    // before the first frame is drawn.
    std::vector<std::unique_ptr<CvarSwitch>> m_switches;
};

TEST_F(Graphs, FpsAndMemUsedLabelsTheSecondInBlueAtX90)
{
    OnlyGraphs({&Client::r_graphicalStats_Fps, &Client::r_graphicalStats_MemUsed});
    Toggle(AppCommands::CMD_SHOW_GRAPHICAL_STATS);
    FrameTexts();
    // Colour and place go by the position among the graphs shown, not by the variable: memUsed is
    // second here and gets blue at 20 + 70 = 90, but sixth, yellow and at x 370 when all are on.
    const Lines expected = {Text(20, 700, 0xFFFF0000u, "fps"), Text(90, 700, 0xFF0000FFu, "memUsed")};
    EXPECT_EQ(expected, Labels());
    const RecordedCall* create = render.Log().Find("CreateResource");
    ASSERT_NE(nullptr, create);
    EXPECT_EQ(3, create->Int(0));
    // Room for a header of 25 vertices and seven graphs of 1000 each.
    EXPECT_EQ(7025, create->Int(1));
    EXPECT_EQ("GraphStats", create->Text(2));
    EXPECT_EQ(512, create->Int(3));
}

TEST_F(Graphs, AxesGridAndStripsInTheResource)
{
    OnlyGraphs({&Client::r_graphicalStats_Fps, &Client::r_graphicalStats_Dip});
    Toggle(AppCommands::CMD_SHOW_GRAPHICAL_STATS);
    FrameTexts();
    const RecordedCall* create = render.Log().Find("CreateResource");
    ASSERT_NE(nullptr, create);
    const int64_t resource = create->result;
    const RecordedCall* lock = render.Log().Find("LockVertexBuffer");
    ASSERT_NE(nullptr, lock);
    EXPECT_EQ(resource, lock->Int(0));
    EXPECT_EQ(2025, lock->Int(1)) << "the header and two graphs";
    const RecordedCall* unlock = nullptr;
    // Runs to the end of the log and so keeps the last unlock, whose recorded array is what the
    // buffer finally held.
    for (const RecordedCall& call : render.Log().Calls())
        if (call.name == "UnlockBuffer" && call.Int(0) == resource)
            unlock = &call;
    ASSERT_NE(nullptr, unlock);
    const std::vector<ScreenColouredVertex> v = unlock->Array<ScreenColouredVertex>(1);
    // 25 + 2 * 1000. Fatal, since the checks below index up to vertex 2024 without a bounds test.
    ASSERT_EQ(2025u, v.size());
    auto expectVertex = [&](size_t k, float x, float y, uint32_t colour) {
        EXPECT_FLOAT_EQ(x, v[k].x) << k;
        EXPECT_FLOAT_EQ(y, v[k].y) << k;
        EXPECT_FLOAT_EQ(0.0f, v[k].z) << k;
        EXPECT_FLOAT_EQ(0.1f, v[k].rhw) << k;
        EXPECT_EQ(colour, v[k].colour) << k;
    };
    // Vertices 0 to 2 form the axes as one bent line: down the left side, then along the bottom.
    expectVertex(0, 10, 20, kWhite);
    expectVertex(1, 10, 700, kWhite);
    expectVertex(2, 1015, 700, kWhite);
    const float gridY[9] = {630, 560, 490, 420, 350, 280, 210, 140, 70};
    for (int j = 0; j < 9; ++j)
    {
        // Each grid line has its own pair of vertices: 3 and 4 for the first, 19 and 20 for the
        // ninth. The strips begin only at 25.
        expectVertex(3 + 2 * j, 10, gridY[j], 0xFF777777u);
        expectVertex(4 + 2 * j, 1000, gridY[j], 0xFF777777u);
    }
    // One sample each: the fps graph's newest sample divided by its scale is
    // its only non-zero one. The oldest first, at x 12 + k.
    const FrameTimeGraph* fps = app->GetStatsGraph(0);
    const FrameTimeGraph* dip = app->GetStatsGraph(1);
    ASSERT_NE(nullptr, fps);
    ASSERT_NE(nullptr, dip);
    // Looks at k = 0, 333, 666 and 999, which takes in both ends of each strip.
    for (int k = 0; k < 1000; k += 333)
    {
        // A sample of 0 lies on the bottom axis and a sample of 1 at y 350, the fifth grid line.
        // The first graph starts at vertex 25, the second 1000 further on.
        expectVertex(25 + k, 12.0f + k, 700.0f - fps->GetSample(k) * 350.0f, 0xFFFF0000u);
        expectVertex(1025 + k, 12.0f + k, 700.0f - dip->GetSample(k) * 350.0f, 0xFF0000FFu);
    }
    const Lines draws = render.Log().Texts("DrawPrimitive");
    // Three vertices give two joined axis lines, eighteen from vertex 3 give nine separate grid
    // lines, and 1000 samples give 999 joined lines per graph.
    const Lines expected = {"DrawPrimitive(2, 0, 2)", "DrawPrimitive(1, 3, 9)", "DrawPrimitive(2, 25, 999)",
                            "DrawPrimitive(2, 1025, 999)"};
    // Compares just the last four draws, so anything the frame draws before the graphs does not
    // matter here.
    EXPECT_EQ(expected, Lines(draws.end() - 4, draws.end()));
    bool bound = false;
    for (const RecordedCall& call : render.Log().Calls())
        bound = bound || (call.name == "SetVertexBuffer" && call.Int(0) == resource);
    EXPECT_TRUE(bound);
}

TEST_F(Graphs, ScaleLabelsPerGraphAndStep)
{
    OnlyGraphs({&Client::r_graphicalStats_Fps, &Client::r_graphicalStats_Dip});
    Toggle(AppCommands::CMD_SHOW_GRAPHICAL_STATS);
    FrameTexts();
    Lines labels;
    for (const RecordedCall& call : render.Log().Calls())
        if (call.name == "Text" && call.Float(0) == 18.0)
            labels.push_back(call.ToString());
    // Nine steps for each of two graphs, all of the first graph's before the second's.
    ASSERT_EQ(18u, labels.size());
    const float scale0 = app->GetStatsGraph(0)->GetScale(), scale1 = app->GetStatsGraph(1)->GetScale();
    // A step is worth a fifth of the scale, so the fifth label reads the scale itself, level with
    // a sample of 1. The second graph's labels sit 10 lower, which keeps both columns readable at
    // the same x.
    EXPECT_EQ(Text(18, 630, 0xFFFF0000u, StrFormat("%.3f", 1 * scale0 * 0.2f).c_str()), labels[0]);
    EXPECT_EQ(Text(18, 70, 0xFFFF0000u, StrFormat("%.3f", 9 * scale0 * 0.2f).c_str()), labels[8]);
    EXPECT_EQ(Text(18, 640, 0xFF0000FFu, StrFormat("%.3f", 1 * scale1 * 0.2f).c_str()), labels[9]);
    EXPECT_EQ(Text(18, 80, 0xFF0000FFu, StrFormat("%.3f", 9 * scale1 * 0.2f).c_str()), labels[17]);
}

TEST_F(Graphs, AllEightOnShowSevenWithinTheResource)
{
    OnlyGraphs({&Client::r_graphicalStats_Fps, &Client::r_graphicalStats_Dip, &Client::r_graphicalStats_Dp,
                &Client::r_graphicalStats_Tris, &Client::r_graphicalStats_Fillrate,
                &Client::r_graphicalStats_MemUsed, &Client::r_graphicalStats_MemAlloc,
                &Client::r_graphicalStats_MemOverhead});
    Toggle(AppCommands::CMD_SHOW_GRAPHICAL_STATS);
    FrameTexts();
    // memOverhead, the last of the eight, is missing: the buffer holds seven graphs, and an eighth
    // would need 25 + 8000 = 8025 vertices.
    const Lines expected = {Text(20, 700, 0xFFFF0000u, "fps"),     Text(90, 700, 0xFF0000FFu, "dip/f"),
                            Text(160, 700, 0xFF00FF00u, "dp/f"),   Text(230, 700, 0xFFFF00FFu, "tris/f"),
                            Text(300, 700, 0xFF00FFFFu, "pixs/f"), Text(370, 700, 0xFFFFFF00u, "memUsed"),
                            Text(440, 700, 0xFF888888u, "memAlloc")};
    EXPECT_EQ(expected, Labels());
    for (const RecordedCall& call : render.Log().Calls())
    {
        if (call.name == "LockVertexBuffer")
        {
            // 7025 is the size the resource was created with, so no lock may ask for more.
            EXPECT_LE(call.Int(1), 7025);
        }
    }
    EXPECT_EQ(7u + 2u, render.Log().Count("DrawPrimitive")) << "axes, grid and seven strips";
    EXPECT_TRUE(render.Log().Errors().empty());
}

TEST_F(Graphs, TheResourceAndGraphsAreMadeOnce)
{
    OnlyGraphs({&Client::r_graphicalStats_Fps});
    Toggle(AppCommands::CMD_SHOW_GRAPHICAL_STATS);
    FrameTexts();
    const FrameTimeGraph* first = app->GetStatsGraph(0);
    FrameTexts();
    FrameTexts();
    // The same pointer after three frames shows that the graph was kept, along with the samples it
    // has gathered.
    EXPECT_EQ(first, app->GetStatsGraph(0));
    size_t creates = 0;
    for (const RecordedCall& call : render.Log().Calls())
        creates += call.name == "CreateResource";
    EXPECT_EQ(0u, creates) << "the last frames made nothing";
}

}  // namespace
