/*
 * Runs the benchmark against a recording render device and a clock that moves only when it is
 * read, so that the device calls, the log lines and the measured figures can all be predicted
 * exactly. The fixture pins the log's time; its Run installs the stepping clock, runs the
 * benchmark and returns the log lines written, while the calls stay in the device's log for the
 * tests to inspect. Further cases make the device refuse a buffer or a lock and check that the
 * loops depending on it draw nothing and report zero. The mesh builders are also tested on their
 * own, without a device. The clock is global state, so a timer must be created after its clock
 * source is installed and deleted before the source is put back.
 */
#include "app/Benchmark.h"

#include "core/Log.h"
#include "core/Timer.h"
#include "plugins/RecordingRenderDevice.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> Lines;

// ---- a clock that moves on by a fixed step at every reading

int64_t g_counter = 0;
// Ticks added by each reading of Counter; set by SteppingTimer before the clock is first read.
int64_t g_step = 0;

BOOL Frequency(LARGE_INTEGER* f)
{
    // With this frequency a counter value is also a time in milliseconds, which lets Milliseconds
    // answer the same number.
    f->QuadPart = 1000;  // one tick per millisecond
    return TRUE;
}

BOOL Counter(LARGE_INTEGER* c)
{
    // The step is added before answering, so the first reading after a reset to 0 is already one
    // step on.
    g_counter += g_step;
    c->QuadPart = g_counter;
    return TRUE;
}

// Reads the shared counter without moving it, so asking for milliseconds costs no time in the
// measurement.
DWORD Milliseconds() { return static_cast<DWORD>(g_counter); }

const TimerClockSource kSteppingClock = {Frequency, Counter, Milliseconds};

// A timer whose readings between frames are stepMs apart, past its first
// frame step (which counts a fixed 10 ms).
class SteppingTimer
{
public:
    explicit SteppingTimer(int64_t stepMs)
    {
        g_counter = 0;
        g_step = stepMs;
        // The source has to be in place before the Timer is made, or the timer could take its
        // first reading from the real clock and mix it with stepped ones.
        m_saved = Timer::SetClockSource(&kSteppingClock);
        m_timer = new Timer;
        // Uses up the special first frame step here, so that the benchmark sees only steps of
        // stepMs.
        m_timer->NextFrame();
    }
    ~SteppingTimer()
    {
        // The timer goes first, while the clock source it was made with is still installed.
        delete m_timer;
        Timer::SetClockSource(m_saved);
    }
    Timer& get() { return *m_timer; }

private:
    const TimerClockSource* m_saved;
    Timer* m_timer;
};

void FixedTime(struct tm* out)
{
    memset(out, 0, sizeof *out);
    out->tm_mday = 15;
    // Months count from 0 in struct tm, so 11 is December and the log shows 15/12, as At expects.
    out->tm_mon = 11;
    out->tm_hour = 10;
}

// ---- a device that can refuse buffers

class BenchDevice : public RecordingRenderDevice
{
public:
    int bitDepth = 32;
    // -1 refuses nothing, since the benchmark creates its vertex buffers with flags 0 or 512.
    int failCreateFlags = -1;     // CreateResource with these flags answers -1
    int failVertexLockOf = -1;    // LockVertexBuffer of this id answers null
    int failIndexLockOf = -1;     // LockIndexBuffer of this id answers null
    bool failDynamicLock = false;

    void GetBitDepth(int* out) override
    {
        // The base is called for its record of the call; its answer is then replaced.
        RecordingRenderDevice::GetBitDepth(out);
        *out = bitDepth;
    }
    int CreateResource(int format, int count, const CStr& name, int flags) override
    {
        if (flags != failCreateFlags)
            return RecordingRenderDevice::CreateResource(format, count, name, flags);
        // A refused call is still recorded, in the base's format but with the answer -1, so it
        // shows up in the trace. The base is not called, so no buffer is made.
        Log().Add("CreateResource").I(format).I(count).T(name.c_str()).I(flags).Result(-1);
        return -1;
    }
    void* LockVertexBuffer(int buffer, int count, int* first, int flags) override
    {
        if (buffer != failVertexLockOf)
            return RecordingRenderDevice::LockVertexBuffer(buffer, count, first, flags);
        // The base never sees a refused lock, so it holds no open lock that would have to be
        // closed, and first is left unwritten.
        Log().Add("LockVertexBuffer").I(buffer).I(count).I(flags).Result(-1);
        return nullptr;
    }
    uint16_t* LockIndexBuffer(int buffer, int count, int* first, int flags) override
    {
        if (buffer != failIndexLockOf)
            return RecordingRenderDevice::LockIndexBuffer(buffer, count, first, flags);
        Log().Add("LockIndexBuffer").I(buffer).I(count).I(flags).Result(-1);
        return nullptr;
    }
    void* LockDynamicBuffer(int buffer, int count, int* first, int flags) override
    {
        if (!failDynamicLock)
            return RecordingRenderDevice::LockDynamicBuffer(buffer, count, first, flags);
        Log().Add("LockDynamicBuffer").I(buffer).I(count).I(flags).Result(-1);
        return nullptr;
    }
};

// ---- the expected record, written from the benchmark's steps

void Frames(Lines& out, int frames, const std::string& draw)
{
    // Each frame adds 23 lines: 20 draws plus the scene's begin, its end and the present. Seven
    // frames make 161 lines and 140 draws.
    for (int f = 0; f < frames; ++f)
    {
        out.push_back("BeginScene() -> 1");
        for (int d = 0; d < 20; ++d)
            out.push_back(draw);
        out.push_back("EndScene()");
        out.push_back("Present() -> 1");
    }
}

void Append(Lines& out, const Lines& more) { out.insert(out.end(), more.begin(), more.end()); }

// Unbinds both textures and sets the stages up for untextured drawing. The run does this twice:
// before the first fill loop and before the first mesh loop, which must not inherit the textures
// of the fill loops.
const Lines kUntexturedStages = {
    "SetTexture(0, -1, -1)",        "SetTexture(1, -1, -1)",        "SetTextureStageOp(0, 1, 2)",
    "SetTextureStageOp(0, 2, 2)",   "SetTextureStageOp(1, 1, 0)",   "SetTextureStageOp(1, 2, 0)",
    "SetBlendMode(0, 0)",
};

// The whole run on a device that gives every buffer, with ids as the
// recording device hands them out (texture 1, the dynamic buffer 2, the
// mesh buffers 3 and 4, then 5 and 6).
Lines ExpectedRun(int frames)
{
    // The last argument is the triangle count: two for the quad, 13199 for the mesh, whose index
    // buffer holds 3 * 13199 = 39597 indices.
    const std::string fill = "DrawPrimitive(4, 0, 2)";
    const std::string mesh = "DrawPrimitive(4, 0, 13199)";
    Lines out = {"PrepareBenchmark()",
                 "BeginStateBlockACurrent()",
                 "SaveStateB()",
                 "SaveDepthMode()",
                 "IsInScene() -> 0",
                 "SetViewMatrix([64 bytes])",
                 "SetProjectionMatrix([64 bytes])",
                 "LoadTexture(\"data\\env\\bgmount.tga\", 2) -> 1",
                 "GetDisplayMode()",
                 "GetBitDepth()",
                 "GetDynamicBuffer(6) -> 2",
                 "LockDynamicBuffer(2, 4, 0) -> 0",
                 "UnlockBuffer(2, [96 bytes])"};
    Append(out, kUntexturedStages);
    Append(out, {"SetDepthTest(0, 0)", "SetVertexBuffer(2)"});
    Frames(out, frames, fill);
    // From here on each step lists only the state that it sets; everything else carries over from
    // the loop before. The order of the eight fill loops is that of the fill labels in
    // ExpectedLog.
    Append(out, {"SetTexture(0, 1, -1)", "SetTextureStageOp(0, 1, 4)", "SetTextureStageOp(0, 2, 4)"});
    Frames(out, frames, fill);
    Append(out, {"SetDepthTest(1, 0)", "SetDepthCompare(3, 0)"});
    Frames(out, frames, fill);
    Append(out, {"SetDepthTest(1, 0)", "SetDepthCompare(1, 0)"});
    Frames(out, frames, fill);
    // The compare mode is set back to 3 because the loop before left it at 1, where the depth test
    // denies every pixel.
    Append(out, {"SetDepthTest(1, 0)", "SetDepthCompare(3, 0)", "SetBlendMode(2, 0)"});
    Frames(out, frames, fill);
    Append(out, {"SetBlendMode(15, 0)"});
    Frames(out, frames, fill);
    // The same texture 1 is bound to the second stage as well; no second texture is loaded.
    Append(out, {"SetBlendMode(0, 0)", "SetTexture(1, 1, -1)", "SetTextureStageOp(1, 1, 16)",
                 "SetTextureStageOp(1, 2, 19)"});
    Frames(out, frames, fill);
    Append(out, {"SetBlendMode(15, 0)"});
    Frames(out, frames, fill);

    // The sizes follow from the mesh: 7206 vertices of 32 bytes are 230592 bytes, and 39597
    // indices of 2 bytes are 79194.
    auto fillMesh = [&](int vb, int ib) {
        std::string v = std::to_string(vb), i = std::to_string(ib);
        Append(out, {"LockVertexBuffer(" + v + ", 0, 0) -> 0", "UnlockBuffer(" + v + ", [230592 bytes])",
                     "LockIndexBuffer(" + i + ", 0, 0) -> 0", "UnlockIndexBuffer(" + i + ", [79194 bytes])"});
    };
    Append(out, {"CreateResource(7, 7206, \"Benchmark\", 0) -> 3", "CreateIndexBuffer(39597, 0) -> 4"});
    fillMesh(3, 4);
    Append(out, kUntexturedStages);
    Append(out, {"SetDepthTest(1, 0)", "SetVertexBuffer(3)", "SetIndexBuffer(4, 0)", "SetMaterial([68 bytes])",
                 "EnableLighting(1, 0)"});
    Frames(out, frames, mesh);
    // The second mesh loop writes new contents into buffers 3 and 4 instead of creating others, so
    // a refusal of either buffer affects both of the first two loops.
    fillMesh(3, 4);
    Append(out, {"SetMaterial([68 bytes])", "EnableLighting(1, 0)"});
    Frames(out, frames, mesh);
    // The first pair is released before the second is created. The new buffers get ids 5 and 6, as
    // released ids are not handed out again here.
    Append(out, {"ReleaseVertexBuffer(3)", "ReleaseIndexBuffer(4)",
                 "CreateResource(7, 7206, \"Benchmark\", 512) -> 5", "CreateIndexBuffer(39597, 1) -> 6"});
    fillMesh(5, 6);
    Append(out, {"SetVertexBuffer(5)", "SetIndexBuffer(6, 0)", "SetMaterial([68 bytes])", "SetTexture(0, 1, -1)",
                 "SetTextureStageOp(0, 1, 4)", "SetTextureStageOp(0, 2, 4)", "EnableLighting(1, 0)"});
    Frames(out, frames, mesh);
    Append(out, {"SetTexCoordGen(0, [32 bytes], 1, 1)"});
    Frames(out, frames, mesh);
    // The states come back in the reverse of the order in which they were saved: depth mode, then
    // state B, then state block A.
    Append(out, {"ReleaseVertexBuffer(5)", "ReleaseIndexBuffer(6)", "ReleaseTexture(1)", "PopDepthMode()",
                 "RestoreDeviceStateB()", "SetFogEnabled(0)", "RestoreDeviceStateA()"});
    return out;
}

// A log line of the benchmark: level tag, the source's file name right
// aligned in 20 columns, the line number, the pinned time, the message.
std::string At(int line)
{
    char prefix[64];
    snprintf(prefix, sizeof prefix, "I %20s[%04d]15/12 10:00:00 ", "benchmark", line);
    return prefix;
}

const char kRule[] = "---------------------------------------------------------";

// The log of a run whose fill figures are fill (the eight the same) and
// whose mesh figures are mesh.
Lines ExpectedLog(const char* screen, const std::vector<std::string>& fill, const std::vector<std::string>& mesh)
{
    // A heading is a single message with line breaks in it: only its first line carries the
    // prefix, and the text after that prefix is empty.
    Lines out = {At(141), kRule, std::string("Fillrate (") + screen + ")", kRule};
    const char* fillLabels[8] = {"No texture, no zbuffer, no blend: ",
                                 "Single texture, no zbuffer, no blend: ",
                                 "Single texture, zbuffer accepts 100%, no blend: ",
                                 "Single texture, zbuffer denies 100%, no blend: ",
                                 "Single texture, zbuffer accepts 100%, alpha blend: ",
                                 "Single texture, zbuffer accepts 100%, color blend: ",
                                 "Two textures, zbuffer accepts 100%, no blend: ",
                                 "Two textures, zbuffer accepts 100%, color blend: "};
    // These are the lines of the log calls in the benchmark's source, as are 141, 410 and the mesh
    // lines below. Moving those calls means changing the numbers here.
    const int fillLines[8] = {190, 204, 217, 230, 244, 256, 271, 283};
    for (int i = 0; i < 8; ++i)
        out.push_back(At(fillLines[i]) + fillLabels[i] + fill[i] + " MB/sec");
    Append(out, {At(410), kRule, "TnL (scene has 7206 vertices and 13199 triangles), vertex size 32", kRule});
    const char* meshLabels[4] = {"Non optimized vb (managed), lighting on, no tex ",
                                 "Optimized vb (managed), lighting on, no tex ",
                                 "Optimized vb (default), lighting on, tex on (explicit uv) ",
                                 "Optimized vb (default), lighting on, tex on (texgen) "};
    const int meshLines[4] = {454, 493, 526, 533};
    for (int i = 0; i < 4; ++i)
        out.push_back(At(meshLines[i]) + meshLabels[i] + mesh[i] + " MTris/sec");
    return out;
}

std::vector<std::string> Same(int n, const std::string& figure) { return std::vector<std::string>(n, figure); }

class BenchmarkRun : public ::testing::Test
{
protected:
    // Pins the time in the log's prefix; the destructor takes the pin away so that it does not
    // outlast the fixture.
    BenchmarkRun() { Log::SetClock(FixedTime); }
    ~BenchmarkRun() override { Log::SetClock(nullptr); }

    // Runs with readings stepMs apart and answers the log lines written.
    Lines Run(int64_t stepMs)
    {
        // The log capture starts before the run, so Since answers this run's lines only.
        test::KernelLog log;
        SteppingTimer timer(stepMs);
        RunBenchmark(device, timer.get());
        // The message is evaluated only when the check fails, so element 0 is not read from an
        // empty list.
        EXPECT_TRUE(device.Log().Errors().empty()) << device.Log().Errors()[0];
        // An empty answer means that each state saved during the run was restored.
        EXPECT_TRUE(device.OpenStacks().empty());
        return log.Since();
    }
    size_t Count(const std::string& text) const
    {
        // Compares the whole text, so arguments and answer have to match too, not just the call's
        // name.
        size_t n = 0;
        for (const std::string& t : device.Log().Texts())
            n += t == text;
        return n;
    }

    BenchDevice device;
};

// ---- the run

TEST_F(BenchmarkRun, CallsTheDeviceInTheOrderOfItsSteps)
{
    device.SetScreenSize(1024, 768);
    // Six frames end at 1800 ms, short of the 2000 ms a loop has to last, so a seventh is drawn.
    Run(300);  // 7 frames reach 2100 ms
    EXPECT_EQ(device.Log().Texts(), ExpectedRun(7));
}

struct Timing
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    int64_t stepMs;
    int bitDepth;
    int width, height;
    // Frames in one loop; the whole run draws twelve times as many.
    int frames;
    const char* screen;
    const char* fill;
    const char* mesh;
};

class BenchmarkFigures : public BenchmarkRun, public ::testing::WithParamInterface<Timing>
{
};

// Draws per second are 20 x frames x 1000 / elapsed, so a step of s ms gives
// 20000 / s whatever the frame count; fill figures multiply it by the
// screen's megabytes (bytes per pixel x width x height / 2^20), mesh figures
// by 0.013199.
TEST_P(BenchmarkFigures, FromTheElapsedTime)
{
    const Timing& c = GetParam();
    device.SetScreenSize(c.width, c.height);
    device.bitDepth = c.bitDepth;
    Lines log = Run(c.stepMs);
    EXPECT_EQ(log, ExpectedLog(c.screen, Same(8, c.fill), Same(4, c.mesh)));
    // Twelve loops draw frames: eight for the fill rate and four for the mesh.
    EXPECT_EQ(Count("BeginScene() -> 1"), size_t(12 * c.frames));
    EXPECT_EQ(Count("Present() -> 1"), size_t(12 * c.frames));
    EXPECT_EQ(Count("DrawPrimitive(4, 0, 2)"), size_t(8 * 20 * c.frames));
    EXPECT_EQ(Count("DrawPrimitive(4, 0, 13199)"), size_t(4 * 20 * c.frames));
}

// Worked through for the 640x480 case: 4 * 640 * 480 / 2^20 is 1.171875 MB a screen, and 20 draws
// per second make 23.4375, logged as 23.438. The mesh figure is 20 * 0.013199 = 0.26398, logged as
// 0.264, and does not depend on the screen.
INSTANTIATE_TEST_SUITE_P(
    Cases, BenchmarkFigures,
    ::testing::Values(
        // 7 frames end at 2100 ms: 140 draws / 2.1 s, not / 2 s (which would give 210.000).
        Timing{"PastTwoSeconds", 300, 32, 1024, 768, 7, "1024x768", "200.000", "0.880"},
        // Exactly 2000 ms is enough: 2 frames, not 3.
        Timing{"ExactlyTwoSeconds", 1000, 32, 1024, 768, 2, "1024x768", "60.000", "0.264"},
        // One frame that takes longer than the whole measurement.
        Timing{"OneLongFrame", 2500, 32, 1024, 768, 1, "1024x768", "24.000", "0.106"},
        // Any depth but 32 counts 2 bytes per pixel.
        Timing{"SixteenBit", 1000, 16, 1024, 768, 2, "1024x768", "30.000", "0.264"},
        Timing{"TwentyFourBitCountsTwoBytes", 1000, 24, 1024, 768, 2, "1024x768", "30.000", "0.264"},
        Timing{"OtherScreen", 1000, 32, 640, 480, 2, "640x480", "23.438", "0.264"}),
    [](const ::testing::TestParamInfo<Timing>& info) { return std::string(info.param.name); });

TEST_F(BenchmarkRun, AnOpenSceneIsEndedAndBegunAgain)
{
    device.BeginScene();
    // Drops the test's own BeginScene, so that the log starts with the benchmark's first call.
    device.Log().Clear();
    Run(2500);
    Lines calls = device.Log().Texts();
    // The two ranges compared below take 7 and 5 calls; with more than 12 recorded they stay
    // inside the list and do not overlap.
    ASSERT_GT(calls.size(), 12u);
    EXPECT_EQ(Lines(calls.begin(), calls.begin() + 7),
              (Lines{"PrepareBenchmark()", "BeginStateBlockACurrent()", "SaveStateB()", "SaveDepthMode()",
                     "IsInScene() -> 1", "EndScene()", "SetViewMatrix([64 bytes])"}));
    // The caller's scene is begun again before the saved states are restored, so the restores
    // happen inside it.
    EXPECT_EQ(Lines(calls.end() - 5, calls.end()),
              (Lines{"BeginScene() -> 1", "PopDepthMode()", "RestoreDeviceStateB()", "SetFogEnabled(0)",
                     "RestoreDeviceStateA()"}));
    EXPECT_TRUE(device.IsInScene());
}

TEST_F(BenchmarkRun, ViewAndProjection)
{
    Run(2500);
    // Eye (0, 0, -100) looking at the origin with y up: the axes stay as
    // they are and the eye's distance moves into the translation.
    const float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 100, 1}};
    // Scales x and y by 2 / 1000, so the quad's corners at -500 and 500 land on -1 and 1 and it
    // covers the whole screen. Depth is z * 0.0005 + 0.5: the quad, 100 in front of the eye, lands
    // at 0.55.
    const float projection[4][4] = {{0.002f, 0, 0, 0}, {0, 0.002f, 0, 0}, {0, 0, 0.0005f, 0}, {0, 0, 0.5f, 1}};
    CMatrix v = device.Log().Find("SetViewMatrix")->Matrix(0);
    CMatrix p = device.Log().Find("SetProjectionMatrix")->Matrix(0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            // The view is calculated from the eye and its target, so it gets a tolerance; the
            // projection has to match exactly.
            EXPECT_NEAR(view[i][j], v.m[i][j], 1e-6) << i << "," << j;
            EXPECT_EQ(projection[i][j], p.m[i][j]) << i << "," << j;
        }
}

TEST_F(BenchmarkRun, QuadAndMeshContents)
{
    Run(2500);
    const TexturedVertex quad[4] = {{-500, -500, 0, 0x7F0000FFu, 0, 0},
                                    {500, -500, 0, 0x7F00FF00u, 1, 0},
                                    {-500, 500, 0, 0x7FFF00FFu, 0, 1},
                                    {500, 500, 0, 0x7FFF0000u, 1, 1}};
    // Find counts matching calls from 0. The quad's unlock is the first, which is why the mesh
    // fills below are looked up at n + 1.
    const std::vector<uint8_t>& quadBytes = device.Log().Find("UnlockBuffer", 0)->Bytes(1);
    ASSERT_EQ(sizeof quad, quadBytes.size());
    // Comparing raw bytes works because a vertex is six 4-byte values without padding: four of
    // them make the 96 bytes unlocked.
    EXPECT_EQ(0, memcmp(quad, quadBytes.data(), sizeof quad));

    // Every fill of the mesh buffers writes the same triangles.
    for (size_t n = 0; n < 3; ++n)
    {
        std::vector<uint16_t> indices = device.Log().Find("UnlockIndexBuffer", n)->Array<uint16_t>(1);
        ASSERT_EQ(39597u, indices.size());
        // The strip 0, 6, 1, 7, 2, 8 turned into separate triangles, with the first two indices of
        // every second one swapped to keep the winding.
        EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 12),
                  (std::vector<uint16_t>{0, 6, 1, 1, 6, 7, 1, 7, 2, 2, 7, 8}));
        std::vector<BenchmarkMeshVertex> vertices =
            device.Log().Find("UnlockBuffer", n + 1)->Array<BenchmarkMeshVertex>(1);
        ASSERT_EQ(7206u, vertices.size());
        // A row has six vertices, so index 63 is 10 * 6 + 3. Its u is 3 / 5 = 0.6.
        const BenchmarkMeshVertex& v = vertices[63];  // row 10, column 3
        EXPECT_NEAR(-1.573916667, v.x, 1e-6);
        EXPECT_NEAR(1.6363397e-6, v.y, 1e-6);
        EXPECT_NEAR(0.05, v.z, 1e-6);
        EXPECT_NEAR(0.6, v.u, 1e-6);
    }
}

// ---- buffers the device does not give

struct Refusal
{
    // Used as the test's name, under the same rule as in Timing.
    const char* name;
    std::function<void(BenchDevice&)> setUp;
    std::vector<std::string> fill;  // the eight fill figures
    std::vector<std::string> mesh;  // the four mesh figures
    // Loops that still draw. A loop without its buffers draws nothing, but its log line is still
    // written, with a figure of 0.000.
    int fillLoops;
    int meshLoops;
};

class BenchmarkRefusals : public BenchmarkRun, public ::testing::WithParamInterface<Refusal>
{
};

TEST_P(BenchmarkRefusals, AreNeverWrittenAndMeasureNothing)
{
    const Refusal& c = GetParam();
    device.SetScreenSize(1024, 768);
    // The refusal has to be set before the run, as the buffers are created and locked during it.
    c.setUp(device);
    Lines log = Run(2500);  // one frame a loop
    EXPECT_EQ(log, ExpectedLog("1024x768", c.fill, c.mesh));
    EXPECT_EQ(Count("DrawPrimitive(4, 0, 2)"), size_t(20 * c.fillLoops));
    EXPECT_EQ(Count("DrawPrimitive(4, 0, 13199)"), size_t(20 * c.meshLoops));
    // No lock of a buffer that was never created, no unlock of a failed lock.
    for (const RecordedCall& call : device.Log().Calls())
    {
        // The search is case sensitive: it finds LockVertexBuffer but not UnlockBuffer. The first
        // argument is the buffer's id, which would be -1 had its creation been refused.
        if (call.name.find("Lock") != std::string::npos)
        {
            EXPECT_GE(call.Int(0), 0) << call.ToString();
        }
    }
}

const std::string kZero = "0.000";

// The figures show which loops share a buffer. All eight fill loops draw the one quad, so its
// failed lock zeroes them all. The first two mesh loops share one pair of buffers and the last two
// another, so losing either buffer of a pair zeroes two figures. At 2500 ms a frame there are 8
// draws per second, giving 8 * 3 MB = 24.000 and 8 * 0.013199 = 0.106.
INSTANTIATE_TEST_SUITE_P(
    Cases, BenchmarkRefusals,
    ::testing::Values(
        Refusal{"QuadLock", [](BenchDevice& d) { d.failDynamicLock = true; }, Same(8, kZero), Same(4, "0.106"), 0,
                4},
        Refusal{"ManagedVertexBuffer", [](BenchDevice& d) { d.failCreateFlags = 0; }, Same(8, "24.000"),
                {kZero, kZero, "0.106", "0.106"}, 8, 2},
        Refusal{"DefaultVertexBuffer", [](BenchDevice& d) { d.failCreateFlags = 0x200; }, Same(8, "24.000"),
                {"0.106", "0.106", kZero, kZero}, 8, 2},
        // Ids: texture 1, dynamic buffer 2, vertex buffers 3 and 5, index buffers 4 and 6.
        Refusal{"VertexLock", [](BenchDevice& d) { d.failVertexLockOf = 3; }, Same(8, "24.000"),
                {kZero, kZero, "0.106", "0.106"}, 8, 2},
        Refusal{"IndexLock", [](BenchDevice& d) { d.failIndexLockOf = 6; }, Same(8, "24.000"),
                {"0.106", "0.106", kZero, kZero}, 8, 2}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(BenchmarkRun, AFailedLockIsNotUnlocked)
{
    // One failure in each pair of mesh buffers, so both kinds of lock are covered by a single run.
    device.failVertexLockOf = 3;
    device.failIndexLockOf = 6;
    Run(2500);
    for (const std::string& call : device.Log().Texts())
    {
        // The comma ends the id, so 3 does not match a longer number such as 30.
        EXPECT_EQ(std::string::npos, call.find("UnlockBuffer(3,")) << call;
        EXPECT_EQ(std::string::npos, call.find("UnlockIndexBuffer(6,")) << call;
    }
}

// ---- the mesh

TEST(BenchmarkMesh, StripZigZagsBetweenRows)
{
    // One element more than the strip needs, holding 0xFFFF, shows whether the builder writes past
    // its end.
    std::vector<uint16_t> strip(kBenchmarkStripIndices + 1, 0xFFFF);
    BuildBenchmarkStrip(strip.data());
    // The first row pair runs forward from 0 to 11. The next runs back, starting from that same 11
    // with 17, 10, 16, so no extra indices are needed to join the rows. That makes 12 + 1199 * 11
    // = 13201 indices, two more than the 13199 triangles.
    EXPECT_EQ(std::vector<uint16_t>(strip.begin(), strip.begin() + 15),
              (std::vector<uint16_t>{0, 6, 1, 7, 2, 8, 3, 9, 4, 10, 5, 11, 17, 10, 16}));
    // Row pair 1199 (odd) runs back: ... (1200, 1), (1199, 0), (1200, 0), and
    // nothing is written past the end.
    EXPECT_EQ(std::vector<uint16_t>(strip.end() - 4, strip.end()),
              (std::vector<uint16_t>{7201, 7194, 7200, 0xFFFF}));
}

TEST(BenchmarkMesh, TrianglesKeepTheStripsWinding)
{
    const uint16_t strip[6] = {10, 11, 12, 13, 14, 15};
    uint16_t triangles[13];
    // Six strip indices give four triangles, so 12 entries are written and this one has to stay as
    // it is.
    triangles[12] = 0xFFFF;
    // Every second triangle of a strip has the opposite winding, so its first two indices are
    // swapped: 11, 12, 13 is written as 12, 11, 13.
    StripToTriangleList(strip, 6, triangles);
    EXPECT_EQ(std::vector<uint16_t>(triangles, triangles + 13),
              (std::vector<uint16_t>{10, 11, 12, 12, 11, 13, 12, 13, 14, 14, 13, 15, 0xFFFF}));
}

TEST(BenchmarkMesh, HelixRows)
{
    std::vector<BenchmarkMeshVertex> v(kBenchmarkMeshVertices);
    BuildBenchmarkVertices(v.data());
    struct Expected
    {
        int index;
        double x, y, z, ny, nz, u, vv;
        // For position and normal only. It is wider for the last row, where the angle is largest
        // and its rounding shows most; the texture coordinates keep 1e-6 throughout.
        double tolerance;
    };
    // Values worked out in double precision from the helix's formulas.
    const Expected rows[] = {
        {0, -1.625, 0.05, 0.0, 1.0, 0.0, 0.0, 0.0, 1e-6},
        {63, -1.573916667, 1.6363397e-6, 0.05, 3.2726795e-5, 0.99999999946, 0.6, 0.0083333335, 1e-6},
        {7205, 1.66499996, 0.049999614, -0.00019636026, 0.99999229, -0.0039272053, 1.0, 1.00000002, 1e-4},
    };
    // Row and column follow from the index: 63 is row 10, column 3, and 7205 is row 1200, column
    // 5, the last vertex. Ten rows make about a quarter turn, so y is close to 0 and z close to
    // the radius of 0.05. The turn falls short by 3.27e-5, which grows 120 times to 0.0039 at row
    // 1200.
    for (const Expected& e : rows)
    {
        const BenchmarkMeshVertex& m = v[e.index];
        EXPECT_NEAR(e.x, m.x, e.tolerance) << e.index;
        EXPECT_NEAR(e.y, m.y, e.tolerance) << e.index;
        EXPECT_NEAR(e.z, m.z, e.tolerance) << e.index;
        // The helix runs along x and its normals point straight away from that axis, so this
        // component is exactly 0.
        EXPECT_EQ(0.0f, m.nx) << e.index;
        EXPECT_NEAR(e.ny, m.ny, e.tolerance) << e.index;
        EXPECT_NEAR(e.nz, m.nz, e.tolerance) << e.index;
        EXPECT_NEAR(e.u, m.u, 1e-6) << e.index;
        EXPECT_NEAR(e.vv, m.v, 1e-6) << e.index;
    }
}

}  // namespace
