// The world's frame: its steps in their order (defaults and variants), the
// reflection distance and the divider it borrows, the depth guard's walls,
// the sky's rebuild rhythm, the roads' cell list, and balanced device
// stacks after whole frames.
#include "LandscapeRenderSupport.h"

#include "landscape/Grass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

namespace test {
namespace {

// Drives whole frames and single drawing steps of a landscape two squares wide, then judges them
// by the calls the recording device logged and by what the host's world counted. A frame needs
// UpdateVisibility before RenderWorld, and water is seen as visible from one frame to the next, so
// tests of the reflection render twice and read the second frame. The ordering tests write step
// markers into the same log, flatten it into lines of text and compare these with named blocks of
// a golden file. Console settings outlive a test's changes, so whoever changes one puts it back,
// in the test itself or in a fixture's destructor.
class FrameTest : public RenderTest
{
protected:
    FrameTest()
    {
        Level(2);
        level.floats["WATERLEVEL"] = 14;
        device.SetScreenSize(800, 600);
        device.SetViewMatrix(CMatrix::Identity());
        device.SetCameraMatrix(CMatrix::Identity());
        device.SetProjectionMatrix(CMatrix::Perspective(0.8f, 4.0f / 3.0f, 1, 5000));
        // Cleared last, because the set-up above is logged too: a test that looks for
        // SetProjectionMatrix must find a frame's call and not this one.
        device.Log().Clear();
    }
    ~FrameTest() override
    {
        // These four are the settings that the fixture's tests change without putting them back
        // themselves. Doing it here also covers a test that an ASSERT ends early.
        vars.lsViewDistanceDivider.SetFromString("1.0", true);
        vars.g_reflectionDrawDistModifier.SetFromString("3.0", true);
        vars.r_height.SetFromString("768", true);
        vars.r_waterInQuery.SetFromString("yes", true);
    }
    // Water under square (0, 0), and water treated as visible.
    void WaterInView()
    {
        // Any later case without water writes 0 to this same cell.
        land->GetWaterMapForWrite()[0] = 5;
        vars.r_waterInQuery.SetFromString("no", true);
    }
    // The vertices (x, y, z) of the depth guard's buffer write.
    std::vector<CVector> GuardVertices() const
    {
        std::vector<CVector> out;
        // Takes the first unlock in the log, so the guard must be the first step to write a buffer
        // after the log was cleared. Without an unlock the list stays empty and the callers' size
        // check fails.
        const RecordedCall* unlock = device.Log().Find("UnlockBuffer");
        if (!unlock)
            return out;
        std::vector<uint8_t> bytes = unlock->Array<uint8_t>(1);
        // A vertex takes 16 bytes: three floats of position, then four bytes that are skipped
        // here. The bound is on the vertex's end, so a partial one at the tail would not be read.
        for (size_t at = 0; at + 16 <= bytes.size(); at += 16)
        {
            float v[3];
            memcpy(v, bytes.data() + at, 12);
            out.push_back(CVector(v[0], v[1], v[2]));
        }
        return out;
    }
};

}  // namespace

TEST(FrameMath, ReflectionDistanceAndMatrix)
{
    EXPECT_EQ(Landscape::ReflectionDistance(1.0f, 3.0f), 6);   // int(8 / 3 + 4) = int(6.67)
    EXPECT_EQ(Landscape::ReflectionDistance(1.0f, 0.0f), 12);  // a modifier of 0 counts as 1
    EXPECT_EQ(Landscape::ReflectionDistance(1.0f, -2.0f), 12);
    // The quotient 1e30 / 1e-30 is far beyond a float's range, and converting such a value to int
    // is undefined in C++. The distance therefore has to be capped before the conversion, here at
    // 64.
    EXPECT_EQ(Landscape::ReflectionDistance(1e30f, 1e-30f), 64);
    // The plane is given as its normal (0, 1, 0) and its height 14, so a point at y = 5 must land
    // at 2 x 14 - 5 = 23.
    const float plane[4] = {0, 1, 0, 14};
    CMatrix r = Landscape::ReflectionMatrix(plane);
    // (x, y, z) -> (x, 28 - y, z)
    float p[4] = {3, 5, 7, 1}, q[4] = {};
    // The point is a row vector multiplied from the left, which puts a matrix's translation in row
    // 3. The matrices built by hand further down follow the same layout.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            q[j] += p[i] * r.m[i][j];
    EXPECT_FLOAT_EQ(q[0], 3);
    EXPECT_FLOAT_EQ(q[1], 23);
    EXPECT_FLOAT_EQ(q[2], 7);
    EXPECT_FLOAT_EQ(q[3], 1);
}

TEST_F(FrameTest, TheDividerComesBackExactlyAfterTheReflection)
{
    WaterInView();
    for (const char* text : {"1.0", "0.333"})
    {
        SCOPED_TRACE(text);
        vars.lsViewDistanceDivider.SetFromString(text, true);
        float before = vars.lsViewDistanceDivider.GetFloat();
        land->UpdateVisibility(true);
        // Without water in the frustum there would be no reflection to borrow the divider, and the
        // checks below would pass for nothing.
        ASSERT_TRUE(land->IsWaterInFrustum());
        land->RenderWorld();
        land->RenderWorld();   // the second frame sees the water as visible from the first
        // Compared exactly, and as text too: putting the value back by way of a formatted number
        // could turn "0.333" into another spelling or a neighbouring float.
        EXPECT_EQ(vars.lsViewDistanceDivider.GetFloat(), before);
        EXPECT_STREQ(vars.lsViewDistanceDivider.GetText().c_str(), text);
        EXPECT_EQ(land->GetViewDistance(), ViewDistanceSquares());
    }
    // Proof that a map was really rendered, so that the divider was at risk at all.
    EXPECT_FALSE(Calls("BeginRenderToTexture").empty());
    EXPECT_TRUE(device.OpenStacks().empty());
}

TEST_F(FrameTest, ZeroModifierAndHeightAreHarmless)
{
    WaterInView();
    // A modifier of 0 would be a division by zero if it were used as it is; ReflectionDistance
    // counts it as 1 and gives 12 squares.
    vars.g_reflectionDrawDistModifier.SetFromString("0", true);
    vars.r_height.SetFromString("0", true);
    // The first frame makes the water count as visible, the second one runs the reflection with
    // the zero settings.
    for (int i = 0; i < 2; ++i)
    {
        land->UpdateVisibility(true);
        land->RenderWorld();
    }
    auto projections = Calls("SetProjectionMatrix");
    EXPECT_FALSE(projections.empty());
    EXPECT_TRUE(device.OpenStacks().empty());
}

TEST_F(FrameTest, DepthGuardWallsAcrossTheViewAndAroundTheLevel)
{
    land->SetViewDistance(12);
    land->DrawDepthGuard();
    std::vector<CVector> v = GuardVertices();
    // The buffer is sized for 25 vertices while 6 x 4 = 24 are filled, so the last one read back
    // here carries no corner.
    ASSERT_EQ(v.size(), 25u);   // 25 reserved, 6 quads written
    EXPECT_EQ(Calls("DrawPrimitive").size(), 6u);
    // Looking along +z from the origin: the wall at (12 - 0.8) x 128 = 1433.6.
    EXPECT_NEAR(v[0].x, 10000, 1e-2);
    // The first quad went through the camera, hence the tolerance; the walls around the level are
    // compared as plain world coordinates.
    EXPECT_NEAR(v[0].z, 1433.6, 1e-2);
    EXPECT_NEAR(v[1].x, -10000, 1e-2);
    EXPECT_FLOAT_EQ(v[2].y, 5000);
    // The lid: E = 2 x 128 - 8 = 248.
    EXPECT_FLOAT_EQ(v[4].x, 8);
    EXPECT_FLOAT_EQ(v[4].y, 5000);
    EXPECT_FLOAT_EQ(v[5].x, 248);
    // Vertex 23 is the last corner of the sixth quad: the view wall takes 0 to 3, the lid 4 to 7
    // and the four sides 8 to 23.
    EXPECT_FLOAT_EQ(v[23].z, 248);
    auto lock = Calls("LockDynamicBuffer");
    ASSERT_EQ(lock.size(), 1u);
    EXPECT_EQ(lock[0]->Int(1), 25);
    EXPECT_TRUE(device.OpenStacks().empty());
}

TEST_F(FrameTest, NoViewWallWhenLookingSteeplyDown)
{
    // The view's third column (the viewing direction) is (0, -0.95, 0.312).
    CMatrix view = CMatrix::Identity();
    // The two are cosine and sine of one angle (0.3122499² + 0.95² = 1), so the matrix stays a
    // pure rotation. Other figures must keep that sum, or the view would also scale.
    float c = 0.3122499f, s = 0.95f;
    view.m[1][1] = c;
    view.m[1][2] = -s;
    view.m[2][1] = s;
    view.m[2][2] = c;
    device.SetViewMatrix(view);
    device.Log().Clear();
    land->DrawDepthGuard();
    std::vector<CVector> v = GuardVertices();
    // The reservation stays at 25 although the view wall is left out; it doesn't follow the number
    // of quads drawn.
    ASSERT_EQ(v.size(), 25u);
    // The lid comes first.
    EXPECT_FLOAT_EQ(v[0].x, 8);
    EXPECT_FLOAT_EQ(v[0].y, 5000);
    EXPECT_FLOAT_EQ(v[1].x, 248);
    auto draws = Calls("DrawPrimitive");
    ASSERT_EQ(draws.size(), 5u);
    // Five quads of four vertices start at 0, 4, 8, 12 and 16 from the first one, so the
    // difference is 16. The missing wall must leave no gap in the buffer.
    EXPECT_EQ(draws[4]->Int(1) - draws[0]->Int(1), 16);
}

TEST_F(FrameTest, SkyRebuiltEverySecondFrame)
{
    // Taken as a starting point, since the counter runs on for the world's whole life and only the
    // difference belongs to these frames.
    int builds = host.world.skyBuilds;
    for (int i = 0; i < 4; ++i)
        land->RenderWorld();
    EXPECT_EQ(host.world.skyBuilds - builds, 2);
    // An entry of false is a sky drawn for the main view, true one drawn for the reflection. The
    // sky is drawn in all four frames even though it is rebuilt in two.
    EXPECT_EQ(std::count(host.world.skyDraws.begin(), host.world.skyDraws.end(), false), 4);
    vars.g_drawSky.SetFromString("no", true);
    land->RenderWorld();
    // The fixture's destructor doesn't cover this setting, so it goes back before the check.
    vars.g_drawSky.SetFromString("yes", true);
    EXPECT_EQ(std::count(host.world.skyDraws.begin(), host.world.skyDraws.end(), false), 4);
}

TEST_F(FrameTest, RoadsGetTheVisibleSquaresAsRowAndColumn)
{
    OnlyVisible({{1, 0}, {0, 1}});
    land->SetViewDistance(4);
    land->DrawRoadsAndTraces();
    std::vector<int32_t> cells = host.world.roadCells;
    std::sort(cells.begin(), cells.end());
    // A cell packs its two coordinates into one int, 16 bits apart: the two squares give 1 and
    // 65536. Both lists are in ascending order because the order of the squares is not what is
    // being checked.
    EXPECT_EQ(cells, (std::vector<int32_t>{1, 1 << 16}));
    EXPECT_EQ(host.world.roadPass, 0);
}

TEST_F(FrameTest, GrassIsLeftToTheShadowPassWhenShadowsShow)
{
    ASSERT_TRUE(land->GetGrass().InitShaders());
    host.world.shadows = true;
    land->RenderWorld();
    auto first = StatLines();
    // Searching backwards from position 0 can match at the start alone, so this asks whether the
    // line begins with the text.
    EXPECT_TRUE(std::none_of(first.begin(), first.end(),
                             [](const std::string& line) { return line.rfind("grass instances = ", 0) == 0; }));
    host.world.shadows = false;
    // The counterpart with the shadows off: the line does appear, which shows that its absence
    // above came from the shadows and not from missing grass.
    land->RenderWorld();
    auto lines = StatLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("grass instances = ", 0) == 0; }));
    EXPECT_TRUE(device.OpenStacks().empty());
}

}  // namespace test

namespace test {
namespace {

// The frame's own device calls with the steps it hands over to other
// drawing code as one marker each ("[water]"): what a step draws itself is
// left out, so the golden holds the frame's order whole.
class FrameOrderTest : public FrameTest
{
protected:
    FrameOrderTest()
    {
        view = CMatrix::Identity();
        // An offset in each axis keeps the named matrices apart. With an identity view, R*V would
        // equal R, and a wrong matrix in a frame could pass under the right name.
        view.m[3][0] = 3;
        view.m[3][1] = -50;
        view.m[3][2] = 7;
        device.SetViewMatrix(view);
        // The markers go into the device's own log, which is what gives them their place among the
        // device calls.
        land->steps = &device.Log();
        land->LoadWaterShaders();
    }
    ~FrameOrderTest() override
    {
        // Runs before the base destructor, which then has the last word on r_waterInQuery and sets
        // it to "yes".
        Defaults();
        land->steps = nullptr;
    }
    // Every setting a case changes back to its default.
    void Defaults()
    {
        vars.r_waterQuality.SetFromString("3", true);
        vars.g_forceWaterPSVersion.SetFromString("0", true);
        for (ConsoleVar* on : {&vars.g_drawSky, &vars.lgtFlares, &vars.r_renderZGuard, &vars.g_drawShores,
                               &vars.g_drawReflectedTerrain, &vars.g_drawReflectedModels})
            on->SetFromString("yes", true);
        vars.lsWireframe.SetFromString("no", true);
        vars.g_showReflRefrMaps.SetFromString("no", true);
        // With "no" the water counts as visible without a query, so a case that wants the query
        // must ask for it. The base destructor brings back "yes".
        vars.r_waterInQuery.SetFromString("no", true);
        land->LockVis().SetFromString("0", true);
        host.world.shadows = false;
    }

    // The camera as the world sets it before each frame (the shadow pass
    // leaves its caster view behind).
    void Camera()
    {
        device.SetViewport(0, 0, 800, 600, 0, 1);
        device.SetCameraMatrix(CMatrix::Identity());
        device.SetViewMatrix(view);
        device.SetProjectionMatrix(CMatrix::Perspective(0.8f, 4.0f / 3.0f, 1, 5000));
    }

    // Frames until the sky's counter is even, so the recorded frame
    // rebuilds the sky; then the recorded frame.
    void RecordFrame(bool lockVis)
    {
        // A frame that built no sky is followed by one that does, so the loop stops there. If the
        // first frame builds, the second doesn't and two are enough; with the sky switched off the
        // first one ends the loop. At least one frame precedes the recorded one, which the visible
        // water needs.
        for (int frames = 0; frames < 3; ++frames)
        {
            Camera();
            land->UpdateVisibility(true);
            int builds = host.world.skyBuilds;
            land->RenderWorld();
            if (host.world.skyBuilds == builds)
                break;
        }
        // Locked after the warm-up frames, so that they have drawn the reflection map which the
        // recorded frame then keeps.
        land->LockVis().SetFromString(lockVis ? "1" : "0", true);
        Camera();
        land->UpdateVisibility(true);
        // Cleared between the two calls, so the trace holds what RenderWorld does and nothing from
        // the visibility update.
        device.Log().Clear();
        land->RenderWorld();
    }

    std::vector<std::string> Trace() const
    {
        // Flattens the log by counting open markers: calls at depth 0 are kept as text, a marker
        // opened at depth 0 is kept by name, and everything inside it is dropped. The sequence
        // "[water]", a draw, "[/]", a state call becomes "[water]" and the state call.
        std::vector<std::string> out;
        int depth = 0;
        for (const RecordedCall& call : device.Log().Calls())
        {
            if (call.name == "[/]")
                --depth;
            else if (call.name[0] == '[')
            {
                if (depth++ == 0)
                    out.push_back(call.name);
            }
            else if (depth == 0)
                out.push_back(Text(call));
        }
        return out;
    }

    // The call as text without its answer; a matrix by the name it has
    // in the golden when it is one of them.
    std::string Text(const RecordedCall& call) const
    {
        std::string text = call.ToString();
        size_t arrow = text.find(" -> ");
        // The golden doesn't record what a call returned, so that part is cut off.
        if (arrow != std::string::npos)
            text = text.substr(0, arrow);
        // Sixteen floats make 64 bytes, which marks the argument as a matrix. The first name that
        // fits wins; a matrix that fits none stays as raw text and so shows up as a difference.
        if (call.args.size() == 1 && call.args[0].kind == RecordedArg::BYTES && call.args[0].bytes.size() == 64)
            for (const auto& named : Matrices())
                if (Near(call.Matrix(0), named.second))
                    return call.name + "(" + named.first + ")";
        return text;
    }

    std::vector<std::pair<std::string, CMatrix>> Matrices() const
    {
        // The mirror in the plane y = 14: (x, y, z) -> (x, 28 - y, z).
        CMatrix mirror = CMatrix::Identity();
        mirror.m[1][1] = -1;
        mirror.m[3][1] = 28;
        // The reflection sees a wider angle than 45 degrees: the tangent of the half angle grows
        // by a tenth. tan(pi / 8) = 0.4142 becomes 0.4556, which gives about 0.855 radians instead
        // of 0.785.
        const float fov = 2.0f * std::atan(1.1f * std::tan(3.14159265f / 8));
        return {{"R", mirror},
                {"R*V", mirror * view},
                {"V", view},
                {"P", CMatrix::Perspective(0.8f, 4.0f / 3.0f, 1, 5000)},
                {"reflection perspective", CMatrix::Perspective(fov, 1024.0f / 768.0f, 1, 5000)}};
    }

    static bool Near(const CMatrix& a, const CMatrix& b)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (std::fabs(a.m[r][c] - b.m[r][c]) > 1e-4f * std::max(1.0f, std::fabs(b.m[r][c])))
                    return false;
        return true;
    }

    // The golden's blocks, each a list of lines, by name.
    std::map<std::string, std::vector<std::string>> Blocks() const
    {
        std::map<std::string, std::vector<std::string>> blocks;
        // Points into the map while more blocks are added, which std::map allows because its
        // elements never move. It stays null until the first heading, and lines before that are
        // dropped.
        std::vector<std::string>* block = nullptr;
        for (std::string line : SplitLines(ReadFile(std::string(PV_TEST_DATA) + "/landscape/frame_order.txt")))
        {
            if (line.empty() || line[0] == '#')
                continue;
            if (line.rfind("== ", 0) == 0)
            {
                // A heading that occurs twice continues its block instead of starting it afresh.
                block = &blocks[line.substr(3)];
                continue;
            }
            // Texture ids depend on what was loaded before, so the golden has placeholders, filled
            // with the ids of the moment. For that reason the blocks are read again for every
            // case.
            Replace(line, "{R}", std::to_string(land->GetReflectionTarget()));
            Replace(line, "{F}", std::to_string(land->GetRefractionTarget()));
            Replace(line, "{C}", std::to_string(device.GetScreenCopyTexture()));
            if (block)
                block->push_back(line);
        }
        return blocks;
    }

    static void Replace(std::string& text, const std::string& from, const std::string& to)
    {
        size_t at = text.find(from);
        // Replaces the first occurrence alone, so a golden line can hold each placeholder once.
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    }

    // Shared by Camera, which sets it before each frame, and Matrices, which derives V and R*V
    // from it. The two must see the same matrix or the names would no longer fit.
    CMatrix view;
};

// What a case may change before its frame.
struct Knobs
{
    Client& vars;
    RenderWorld& world;
    OpenLandscape& land;
};

struct FrameCase
{
    const char* what;
    // May be null for a case that needs no change. It runs after the defaults and the water cell
    // are set, so its changes win.
    std::function<void(const Knobs&)> setUp;
    // Names of golden blocks in the order of the frame; their lines are strung together to give
    // the wanted trace.
    std::vector<std::string> blocks;
    bool water = true;
    bool lockVis = false;
};

// The reflection with every pass of it; the terrain and the frame's end.
const std::vector<std::string> kReflection = {"reflection",         "reflection sky",   "reflection flares",
                                              "reflection depth",   "reflected begin",  "reflected terrain",
                                              "reflected clip",     "reflected nodes",  "reflected end",
                                              "reflection end"};
const std::vector<std::string> kSkyToNodes = {"render start", "build sky", "sky",         "flares",
                                              "distance",     "depth guard", "terrain", "shadow pass"};

// The first line where the two differ, with what leads to it.
void ExpectSame(const std::vector<std::string>& got, const std::vector<std::string>& want)
{
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    if (at == got.size() && at == want.size())
        return;
    std::string context;
    for (size_t i = at > 3 ? at - 3 : 0; i < at; ++i)
        context += "  " + want[i] + "\n";
    // Doesn't end the test, so the remaining cases still run. When one list is the beginning of
    // the other, the shorter side reads "(the end)".
    ADD_FAILURE() << "line " << at << " after\n"
                  << context << "is " << (at < got.size() ? got[at] : "(the end)") << ", wanted "
                  << (at < want.size() ? want[at] : "(the end)");
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Works on its own copy, so kDefault stays whole for the other cases. A name that isn't in the
// list changes nothing.
std::vector<std::string> Without(std::vector<std::string> blocks, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        blocks.erase(std::remove(blocks.begin(), blocks.end(), name), blocks.end());
    return blocks;
}

void Set(ConsoleVar& var, const char* text)
{
    var.SetFromString(text, true);
}

// Must stay below kReflection, kSkyToNodes and Join's other inputs: globals of one source file are
// built in the order they are defined, and an earlier place would join empty lists.
const std::vector<std::string> kDefault =
    Join({{"open"}, kReflection, kSkyToNodes, {"grass", "refraction", "water", "shores", "close", "end"}});

}  // namespace

TEST_F(FrameOrderTest, TheFrameRunsItsStepsInTheirOrder)
{
    // The default blocks hold reflected terrain and a rendered refraction, which the programs of
    // level 11 don't give.
    ASSERT_EQ(land->GetWaterPsVersion(), 20);
    const std::vector<std::string> reflectionSkyOnly = {"reflection", "reflection sky", "reflection flares",
                                                        "reflection depth", "reflection end"};
    const FrameCase cases[] = {
        {"defaults, water in view", nullptr, kDefault},
        {"no water in view", nullptr,
         Join({{"open"}, kSkyToNodes, {"grass", "shores", "close", "end"}}), false},
        {"water quality 1: sky and flares in the map, the frame as refraction",
         [](const Knobs& k) { Set(k.vars.r_waterQuality, "1"); },
         Join({{"open"}, reflectionSkyOnly, kSkyToNodes, {"grass", "refraction copy", "water", "shores", "close",
                                                          "end"}})},
        {"water quality 2: reflected terrain, no reflected nodes",
         [](const Knobs& k) { Set(k.vars.r_waterQuality, "2"); }, Without(kDefault, {"reflected nodes"})},
        {"lockVis keeps the last request: the map is not redrawn", nullptr,
         Join({{"open", "reflection kept"}, kSkyToNodes, {"grass", "refraction", "water", "shores", "close", "end"}}),
         true, true},
        {"no reflected terrain", [](const Knobs& k) { Set(k.vars.g_drawReflectedTerrain, "no"); },
         Without(kDefault, {"reflected terrain"})},
        {"nothing reflected but sky and flares",
         [](const Knobs& k) {
             // With both off, the set-up, clip plane and clean-up around the reflected geometry
             // disappear as well; with the terrain alone off, they stay for the nodes.
             Set(k.vars.g_drawReflectedTerrain, "no");
             Set(k.vars.g_drawReflectedModels, "no");
         },
         Without(kDefault, {"reflected begin", "reflected terrain", "reflected clip", "reflected nodes",
                            "reflected end"})},
        {"water by query", [](const Knobs& k) { Set(k.vars.r_waterInQuery, "yes"); },
         Join({{"open"}, kReflection, Without(kSkyToNodes, {"shadow pass"}),
               {"water query", "shadow pass", "grass", "refraction", "water", "shores", "close", "end"}})},
        {"no sky", [](const Knobs& k) { Set(k.vars.g_drawSky, "no"); },
         Without(kDefault, {"reflection sky", "build sky", "sky"})},
        {"no flares", [](const Knobs& k) { Set(k.vars.lgtFlares, "no"); },
         Without(kDefault, {"reflection flares", "flares"})},
        {"no depth guard", [](const Knobs& k) { Set(k.vars.r_renderZGuard, "no"); },
         Without(kDefault, {"depth guard"})},
        {"shadows showing: the grass is the shadow pass's", [](const Knobs& k) { k.world.shadows = true; },
         Without(kDefault, {"grass"})},
        {"no shores", [](const Knobs& k) { Set(k.vars.g_drawShores, "no"); }, Without(kDefault, {"shores"})},
        {"wireframe", [](const Knobs& k) { Set(k.vars.lsWireframe, "yes"); },
         Join({{"open wireframe"}, Without(kDefault, {"open"})})},
        {"the maps shown", [](const Knobs& k) { Set(k.vars.g_showReflRefrMaps, "yes"); },
         Join({Without(kDefault, {"end"}), {"maps", "end"}})},
        // Last: the water programs stay at level 11.
        {"water program level 11",
         [](const Knobs& k) {
             Set(k.vars.g_forceWaterPSVersion, "11");
             // The forced level takes effect when the programs are loaded. Defaults resets the
             // setting but doesn't load them again, hence this case's place at the end.
             k.land.LoadWaterShaders();
         },
         Join({{"open"}, reflectionSkyOnly, kSkyToNodes, {"grass", "refraction copy", "water", "shores", "close",
                                                          "end"}})},
    };
    for (const FrameCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The order matters: first the defaults, which undo the previous case, then the water,
        // then the case's own changes.
        Defaults();
        land->GetWaterMapForWrite()[0] = c.water ? 5 : 0;
        if (c.setUp)
            c.setUp(Knobs{vars, host.world, *land});
        RecordFrame(c.lockVis);
        const std::vector<std::string> trace = Trace();
        const auto blocks = Blocks();
        std::vector<std::string> want;
        for (const std::string& name : c.blocks)
        {
            auto block = blocks.find(name);
            // A misspelt block name must fail here and not silently shorten the wanted trace.
            ASSERT_NE(block, blocks.end()) << name;
            want.insert(want.end(), block->second.begin(), block->second.end());
        }
        ExpectSame(trace, want);
        EXPECT_TRUE(device.Log().Errors().empty());
        EXPECT_TRUE(device.OpenStacks().empty());
    }
}

}  // namespace test
namespace test {

TEST_F(FrameTest, WaterShaderLevel11ReflectsSkyOnlyAndCopiesTheFrame)
{
    vars.g_forceWaterPSVersion.SetFromString("11", true);
    land->LoadWaterShaders();
    // Can go back at once, since the level was fixed by the load above, as the next line confirms.
    vars.g_forceWaterPSVersion.SetFromString("0", true);
    ASSERT_EQ(land->GetWaterPsVersion(), 11);
    WaterInView();
    land->UpdateVisibility(true);
    land->RenderWorld();
    land->UpdateVisibility(true);
    device.Log().Clear();
    land->RenderWorld();
    // The clip plane belongs to the reflected geometry, and a reflection of sky and flares has
    // none.
    EXPECT_TRUE(Calls("SetClipPlane").empty());
    auto begins = Calls("BeginRenderToTexture");
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_EQ(begins[0]->Int(0), land->GetReflectionTarget());
    auto copies = Calls("CopyToTexture");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]->Int(0), land->GetRefractionTarget());
    // Covers both frames, as clearing the device's log doesn't touch the world's list: the first
    // frame reflects nothing yet, the second reflects the sky once.
    EXPECT_EQ(std::count(host.world.skyDraws.begin(), host.world.skyDraws.end(), true), 1);
    EXPECT_TRUE(device.OpenStacks().empty());
}

TEST_F(FrameTest, TheMapsShowAsTwoSquaresReflectionThenRefraction)
{
    land->LoadWaterShaders();
    const int maps[2] = {land->GetReflectionTarget(), land->GetRefractionTarget()};
    ASSERT_GE(maps[0], 0);
    ASSERT_GE(maps[1], 0);
    vars.g_showReflRefrMaps.SetFromString("yes", true);
    land->RenderWorld();
    // Put back before the checks, so that one which ends the test can't leave the maps switched
    // on.
    vars.g_showReflRefrMaps.SetFromString("no", true);
    const auto& calls = device.Log().Calls();
    // From the last stage set-up of the frame on.
    size_t at = calls.size();
    // Runs to the end without a break, because earlier steps may log the same call and the last
    // one is wanted. If there is none, at stays equal to the size and the check below stops the
    // test.
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].ToString() == "SetTextureStageOp(0, 1, 1)")
            at = i;
    ASSERT_LT(at, calls.size());
    ASSERT_GE(at, 2u);
    EXPECT_EQ(calls[at - 2].ToString(), "SetBlendMode(0, 0)");
    EXPECT_EQ(calls[at - 1].ToString(), "SetAlphaTestRef(0)");
    EXPECT_EQ(calls[at + 1].ToString(), "SetTextureStageOp(0, 2, 1)");
    EXPECT_EQ(calls[at + 2].ToString(), "SetStageCount(1)");
    std::vector<int> bound;
    std::vector<std::vector<ScreenVertex>> quads;
    for (size_t i = at; i < calls.size(); ++i)
    {
        if (calls[i].name == "SetTexture" && calls[i].Int(0) == 0)
            bound.push_back(int(calls[i].Int(1)));
        if (calls[i].name == "UnlockBuffer")
            quads.push_back(calls[i].Array<ScreenVertex>(1));
    }
    EXPECT_EQ(bound, (std::vector<int>{maps[0], maps[1]}));
    ASSERT_EQ(quads.size(), 2u);
    float left[2], top[2];
    for (int q = 0; q < 2; ++q)
    {
        ASSERT_EQ(quads[q].size(), 4u);
        // The bounds start inside out, so the first vertex sets all four.
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (const ScreenVertex& v : quads[q])
        {
            x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
            y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
            EXPECT_EQ(v.colour, 0xFFFFFFFFu);
            // Coordinates of 0 and 1 alone mean that each square shows its whole map.
            EXPECT_TRUE(v.u == 0.0f || v.u == 1.0f);
            EXPECT_TRUE(v.v == 0.0f || v.v == 1.0f);
        }
        EXPECT_FLOAT_EQ(x1 - x0, 256.0f) << q;
        EXPECT_FLOAT_EQ(y1 - y0, 256.0f) << q;
        left[q] = x0;
        top[q] = y0;
    }
    // An offset equal to the width puts the squares edge to edge, without gap or overlap.
    EXPECT_FLOAT_EQ(left[1] - left[0], 256.0f) << "the refraction lies right of the reflection";
    EXPECT_FLOAT_EQ(top[1], top[0]);
    EXPECT_LE(left[0], 0.5f);
    EXPECT_LE(top[0], 0.5f);
    EXPECT_TRUE(device.OpenStacks().empty());
}

TEST_F(FrameTest, DepthGuardFollowsItsSwitch)
{
    land->RenderWorld();
    auto reserved = [this] {
        int n = 0;
        // Other steps lock the dynamic buffer too; the guard's lock is recognised by its 25
        // vertices.
        for (const RecordedCall* call : Calls("LockDynamicBuffer"))
            n += call->Int(1) == 25;
        return n;
    };
    EXPECT_EQ(reserved(), 1);
    vars.r_renderZGuard.SetFromString("no", true);
    device.Log().Clear();
    land->RenderWorld();
    vars.r_renderZGuard.SetFromString("yes", true);
    EXPECT_EQ(reserved(), 0);
}

}  // namespace test
