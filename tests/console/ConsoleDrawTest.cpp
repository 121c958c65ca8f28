/*
 * Draws the console on a recording device and checks the order and arguments of the calls. SetUp
 * gives the fixture's console a host that writes font and text calls into the device's log, and
 * stops the clock; a test then opens the console or leaves it hidden, calls Draw and picks the log
 * apart by colour, row or buffer. The expected positions follow from a 1020 x 600 screen with a
 * band of half its height, and from text cells 10 pixels wide and 14 high. TearDown also checks
 * that the device recorded no errors and that its saved states were given back.
 */
#include "console/ConsoleImp.h"

#include "ConsoleFixture.h"
#include "console/ConsoleDrawHost.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "plugins/RecordingRenderDevice.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using test::ConsoleFixture;

// Texts and fonts go into the device's record too, so the whole drawing is
// one ordered list. Every glyph measures 6 x 12 pixels.
class RecordingHost : public ConsoleDrawHost
{
public:
    explicit RecordingHost(RecordingRenderDevice& device) : m_device(device) {}
    RenderDevice* GetRenderDevice() override { return &m_device; }
    int GetCodePage() override { return 1251; }
    void SelectUIFont(const CStr& face, float height, int style, int codePage) override
    {
        m_device.Log().Add("SelectUIFont").T(face.c_str()).F(height).I(style).I(codePage);
    }
    int LayoutText(const CStr& text, float& width, float& height) override
    {
        // A fixed glyph size makes the expected positions plain arithmetic: a 6 pixel glyph
        // centred in a 10 pixel cell starts at the cell's left edge + 5 - 3.
        width = 6.0f * text.length();
        height = 12.0f;
        return text.length();
    }
    int DrawDebugText(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex) override
    {
        // Texts reads these arguments back by position (x 0, y 1, colour 2, text 3), so their
        // order must not change.
        m_device.Log().Add("DrawDebugText").F(x).F(y).I(colour).T(text.c_str()).I(flags).I(fontIndex);
        return 4;
    }

private:
    RecordingRenderDevice& m_device;
};

struct Text
{
    float x, y;
    uint32_t colour;
    std::string text;
};

class ConsoleDraw : public ConsoleFixture
{
protected:
    void SetUp() override
    {
        // The base creates m_console, so it has to run before the host can be set.
        ConsoleFixture::SetUp();
        m_console->SetDrawHost(&m_host);
        Client* client = g_Kernel->GetClient();
        client->timer_fixedtimestep.SetBool(true, false);  // reads do not move the clock
        // Starts with the cursor mark hidden, so that input-coloured texts appear only where a
        // test asks for them.
        SetBlink(false);
    }
    void TearDown() override
    {
        Client* client = g_Kernel->GetClient();
        client->timer_fixedtimestep.SetBool(false, false);
        // The client is shared through the kernel, so the size changed by
        // BandFollowsTheScreenSizeVariable would otherwise reach the next test.
        client->consoleScreenSize.SetFromString("0.5", false);
        EXPECT_TRUE(m_device.Log().Errors().empty());
        // A state saved by Draw and not restored would still be on a stack here.
        EXPECT_TRUE(m_device.OpenStacks().empty());
        ConsoleFixture::TearDown();
    }
    // Sets the kernel timer's time directly: the mark is drawn at 256 and not at 512. This holds
    // only while timer_fixedtimestep keeps reads from moving the clock.
    static void SetBlink(bool on) { g_Kernel->GetTimer()->m_realTime = on ? 256 : 512; }

    std::vector<std::string> Calls() const { return m_device.Log().Names(); }
    std::vector<Text> Texts(uint32_t colour) const
    {
        std::vector<Text> out;
        for (const RecordedCall& c : m_device.Log().Calls())
            if (c.name == "DrawDebugText" && uint32_t(c.Int(2)) == colour)
                out.push_back(Text{float(c.Float(0)), float(c.Float(1)), uint32_t(c.Int(2)), c.Text(3)});
        return out;
    }
    // The texts of one colour by row (y), each row's characters in order.
    std::map<float, std::string> Rows(uint32_t colour) const
    {
        // The map is sorted by y, so begin() is the top row and rbegin() the bottom one. Drawing
        // twice without clearing the log would join both texts in one row.
        std::map<float, std::string> rows;
        for (const Text& t : Texts(colour))
            rows[t.y] += t.text;
        return rows;
    }
    std::vector<ScreenVertex> RectVertices(size_t nth) const
    {
        // Each rectangle is one locked and unlocked buffer: 0 is the backdrop, 1 the edge strip. A
        // missing call gives an empty list, which the callers' size checks catch.
        const RecordedCall* unlock = m_device.Log().Find("UnlockBuffer", nth);
        return unlock ? unlock->Array<ScreenVertex>(1) : std::vector<ScreenVertex>();
    }

    RecordingRenderDevice m_device;
    // Must stay below m_device: members are built in order of declaration, and the host keeps a
    // reference to the device.
    RecordingHost m_host{m_device};
};

// The colour tells what a text belongs to: output lines, the input line with its cursor mark, the
// build text, and the marks of a scrolled view.
const uint32_t kGrey = 0xFFA0A0A0u, kInput = 0xFFE0E0E0u, kBuild = 0xFFA8D6FDu, kWhite = 0xFFFFFFFFu;

TEST_F(ConsoleDraw, ShownConsolePreparesTheDeviceInOrder)
{
    m_console->Toggle(true);
    m_console->Draw();
    std::vector<std::string> calls = Calls();
    // Only the beginning is fixed, as the number of DrawDebugText calls depends on the text. The
    // two runs from GetDynamicBuffer to DrawPrimitive are the backdrop and the edge strip. State A
    // is saved before B, so B has to be restored first.
    const std::vector<std::string> start = {
        "SetDeviceStateA",   "SetDeviceStateB",   "SetTextureStageOp", "SetTextureStageOp",  "SetDeviceModeI",
        "SelectUIFont",      "SetBlendMode",      "SetDepthTest",      "GetDynamicBuffer",   "LockDynamicBuffer",
        "UnlockBuffer",      "SetVertexBuffer",   "DrawPrimitive",     "GetDynamicBuffer",   "LockDynamicBuffer",
        "UnlockBuffer",      "SetVertexBuffer",   "DrawPrimitive",     "ApplySamplerStates", "DrawDebugText"};
    ASSERT_GE(calls.size(), start.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + start.size()), start);
    EXPECT_EQ(calls[calls.size() - 2], "RestoreDeviceStateB");
    EXPECT_EQ(calls.back(), "RestoreDeviceStateA");

    const CallLog& log = m_device.Log();
    EXPECT_EQ(log.Find("SetDeviceStateA")->Int(0), 0);
    EXPECT_EQ(log.Find("SetDeviceStateB")->Int(0), 0);
    EXPECT_EQ(log.Find("SetTextureStageOp", 0)->ToString(), "SetTextureStageOp(0, 1, 1)");
    EXPECT_EQ(log.Find("SetTextureStageOp", 1)->ToString(), "SetTextureStageOp(0, 2, 2)");
    EXPECT_EQ(log.Find("SetDeviceModeI")->Int(0), 0);
    const RecordedCall* font = log.Find("SelectUIFont");
    EXPECT_EQ(font->Text(0), "Lucida Console");
    EXPECT_DOUBLE_EQ(font->Float(1), 9.0);
    EXPECT_EQ(font->Int(2), 1);
    EXPECT_EQ(font->Int(3), 1251);
    EXPECT_EQ(log.Find("SetBlendMode")->ToString(), "SetBlendMode(2, 0)");
    EXPECT_EQ(log.Find("SetDepthTest")->ToString(), "SetDepthTest(0, 0)");
    EXPECT_EQ(log.Find("GetDynamicBuffer")->Int(0), 4);
    EXPECT_EQ(log.Find("DrawPrimitive")->Int(0), 4) << "a triangle strip";
    EXPECT_EQ(log.Find("DrawPrimitive")->Int(2), 2) << "two triangles";
    // Half of the 600 pixel screen.
    EXPECT_EQ(m_console->GetDrawnHeight(), 300);
}

TEST_F(ConsoleDraw, BackdropAndEdgeStripCoverTheBand)
{
    m_console->Toggle(true);
    m_console->Draw();
    struct Corner
    {
        float x, y, u, v;
    };
    // Corners run bottom left, top left, bottom right, top right, the order a triangle strip
    // needs. The backdrop shows the lower part of its texture: the top v is 1 - 300 / 600 = 0.5.
    // The edge strip is the band's last two pixels with a whole texture.
    const Corner backdrop[4] = {{0, 300, 0, 1}, {0, 0, 0, 0.5f}, {1020, 300, 1, 1}, {1020, 0, 1, 0.5f}};
    const Corner edge[4] = {{0, 300, 0, 1}, {0, 298, 0, 0}, {1020, 300, 1, 1}, {1020, 298, 1, 0}};
    const struct
    {
        const Corner* corners;
        uint32_t colour;
    } rects[2] = {{backdrop, 0xA0000000u}, {edge, 0x70FFFFFFu}};
    for (size_t r = 0; r < 2; ++r)
    {
        std::vector<ScreenVertex> v = RectVertices(r);
        ASSERT_EQ(v.size(), 4u);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(v[i].x, rects[r].corners[i].x) << r << "/" << i;
            EXPECT_FLOAT_EQ(v[i].y, rects[r].corners[i].y) << r << "/" << i;
            EXPECT_FLOAT_EQ(v[i].u, rects[r].corners[i].u) << r << "/" << i;
            EXPECT_FLOAT_EQ(v[i].v, rects[r].corners[i].v) << r << "/" << i;
            EXPECT_FLOAT_EQ(v[i].z, 0.0f);
            EXPECT_FLOAT_EQ(v[i].rhw, 0.1f);
            EXPECT_EQ(v[i].colour, rects[r].colour);
        }
    }
}

TEST_F(ConsoleDraw, LinesSitInFixedCellsAboveTheInputLine)
{
    m_console->PrintF("older\nhi \xE9!\n");
    Type("ab");
    SetBlink(true);
    m_console->Toggle(true);
    m_console->Draw();

    // Newest output line at 300 - 3 * 14; each glyph centred in its cell.
    std::vector<Text> grey = Texts(kGrey);
    // Five glyphs of "older" and three of the newest line, which is drawn first.
    ASSERT_EQ(grey.size(), 5u + 3u);
    EXPECT_EQ(grey[0].text, "h");
    EXPECT_FLOAT_EQ(grey[0].x, 10 + 5 - 3);
    EXPECT_FLOAT_EQ(grey[0].y, 258);
    EXPECT_EQ(grey[1].text, "i");
    EXPECT_FLOAT_EQ(grey[1].x, 20 + 5 - 3);
    EXPECT_EQ(grey[2].text, "!") << "the space and the character above 127 stay empty";
    // Column 4: h, i, the space and the byte 0xE9 take columns 0 to 3 even where nothing is drawn.
    EXPECT_FLOAT_EQ(grey[2].x, 10 + 4 * 10 + 5 - 3);
    EXPECT_EQ(Rows(kGrey), (std::map<float, std::string>{{244.0f, "older"}, {258.0f, "hi!"}}));

    std::vector<Text> input = Texts(kInput);
    ASSERT_EQ(input.size(), 3u);
    EXPECT_EQ(input[0].text + input[1].text, "ab");
    EXPECT_FLOAT_EQ(input[0].y, 272);
    EXPECT_EQ(input[2].text, "_");
    // Two typed characters put the cursor in the cell at 10 + 2 * 10 = 30.
    EXPECT_FLOAT_EQ(input[2].x, 30 + 5 - 3) << "after the cursor's cell";

    std::vector<Text> build = Texts(kBuild);
    ASSERT_FALSE(build.empty());
    EXPECT_FLOAT_EQ(build[0].y, 300 - 12 - 3);
    std::string buildText;
    for (const Text& t : build)
        buildText += t.text;
    // rfind with position 0 tests the beginning only. The text is joined from single drawn glyphs,
    // so blanks do not appear in it.
    EXPECT_EQ(buildText.rfind("Karvost-releasecandidateversionreleasebuildv0.9(", 0), 0u) << buildText;
}

TEST_F(ConsoleDraw, CursorBlinksWithTheRealTime)
{
    m_console->Toggle(true);
    SetBlink(false);
    m_console->Draw();
    EXPECT_TRUE(Texts(kInput).empty());
    SetBlink(true);
    // The log still holds the first drawing, which added no input text, so the one text found
    // comes from this call.
    m_console->Draw();
    EXPECT_EQ(Texts(kInput).size(), 1u);
}

TEST_F(ConsoleDraw, BandHoldsNineteenLinesOrEighteenAndTheMarks)
{
    for (int i = 0; i < 30; ++i)
        m_console->PrintF(CStr("n") + CStr(i) + "\n");
    m_console->Toggle(true);
    m_console->Draw();
    std::map<float, std::string> rows = Rows(kGrey);
    // The newest line sits at 258 and the 19th above it at 258 - 18 * 14 = 6; a 20th would start
    // above the screen. Of n0 to n29 that leaves n11 to n29.
    EXPECT_EQ(rows.size(), 19u);
    EXPECT_EQ(rows.begin()->second, "n11");
    EXPECT_EQ(rows.rbegin()->second, "n29");

    // Without this, Rows would append the second drawing's texts to those of the first.
    m_device.Log().Clear();
    m_console->ScrollUp(1);
    m_console->Draw();
    rows = Rows(kGrey);
    // The marks take the place of the lowest row, so the view's last line, n28, moves up one row
    // to 244.
    EXPECT_EQ(rows.size(), 18u);
    EXPECT_EQ(rows.rbegin()->second, "n28");
    EXPECT_FLOAT_EQ(rows.rbegin()->first, 244);
    std::vector<Text> marks = Texts(kWhite);
    ASSERT_EQ(marks.size(), 25u);  // columns 0, 4, ... 96
    EXPECT_EQ(marks[0].text, "^");
    EXPECT_FLOAT_EQ(marks[0].x, 10 + 5 - 3);
    EXPECT_FLOAT_EQ(marks[0].y, 262);
    EXPECT_FLOAT_EQ(marks[24].x, 970 + 5 - 3);
}

TEST_F(ConsoleDraw, BandFollowsTheScreenSizeVariable)
{
    g_Kernel->GetClient()->consoleScreenSize.SetFromString("0.1", false);
    m_console->Toggle(true);
    m_console->Draw();
    // 0.1 is below the smallest share and becomes 0.2, which gives 600 * 0.2 = 120 pixels and a
    // top v of 1 - 120 / 600 = 0.8.
    EXPECT_FLOAT_EQ(m_console->GetScreenShare(), 0.2f);
    EXPECT_EQ(m_console->GetDrawnHeight(), 120);
    std::vector<ScreenVertex> v = RectVertices(0);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[0].y, 120);
    EXPECT_FLOAT_EQ(v[1].v, 0.8f);
}

TEST_F(ConsoleDraw, LongInputLineScrollsWithTheCursor)
{
    std::string line;
    // Neighbouring letters differ, so a view shifted by one character would show.
    for (int i = 0; i < 150; ++i)
        line += char('a' + i % 26);
    Type(line);
    SetBlink(true);
    m_console->Toggle(true);
    m_console->Draw();
    std::vector<Text> input = Texts(kInput);
    // Shown from character 150 - 100 + 1, then the cursor mark.
    ASSERT_EQ(input.size(), 99u + 1u);
    EXPECT_EQ(input[0].text, std::string(1, line[51]));
    EXPECT_FLOAT_EQ(input[0].x, 10 + 5 - 3);
    // 99 characters, 51 to 149, fill cells 0 to 98, and the last cell starts at 10 + 98 * 10 =
    // 990.
    EXPECT_EQ(input[98].text, std::string(1, line[149]));
    EXPECT_FLOAT_EQ(input[98].x, 990 + 5 - 3);
    EXPECT_EQ(input[99].text, "_");
    EXPECT_FLOAT_EQ(input[99].x, 1510 + 5 - 3) << "the cursor mark is not shifted";
}

TEST_F(ConsoleDraw, HiddenConsoleDrawsOnlyInDebug)
{
    for (int i = 0; i < 8; ++i)
        m_console->PrintF(CStr("d") + CStr(i) + "\n");
    m_console->Draw();
    EXPECT_TRUE(Calls().empty()) << "hidden without debug";

    m_console->SetDebug(1);
    m_console->Draw();
    // No rectangles are drawn here, and each line is one text instead of one per character. The
    // newest of the five lines comes first, at 5 * 14 = 70, and the others follow upwards to 14.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetDeviceStateA", "SetDeviceStateB", "SelectUIFont", "DrawDebugText",
                                                 "DrawDebugText", "DrawDebugText", "DrawDebugText", "DrawDebugText",
                                                 "RestoreDeviceStateB", "RestoreDeviceStateA"}));
    EXPECT_EQ(m_device.Log().Find("SelectUIFont")->Text(0), "Impact");
    EXPECT_EQ(m_device.Log().Find("SelectUIFont")->Int(2), 0);
    std::vector<Text> lines = Texts(kGrey);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "d7");
    EXPECT_FLOAT_EQ(lines[0].x, 3.0f);
    EXPECT_FLOAT_EQ(lines[0].y, 70);
    EXPECT_EQ(lines[4].text, "d3");
    EXPECT_FLOAT_EQ(lines[4].y, 14);
    EXPECT_EQ(m_console->GetDrawnHeight(), 70);

    m_device.Log().Clear();
    m_console->SetDebugLines(40);  // more than the shown band would hold
    m_console->Draw();
    // 300 / 14 is 21 in whole numbers. That is more than the eight lines printed here, so the
    // limit comes from the height and not from the text.
    EXPECT_EQ(Texts(kGrey).size(), 300u / 14);
}

TEST_F(ConsoleDraw, RenderAloneFramesTheDrawing)
{
    m_console->Toggle(true);
    EXPECT_TRUE(m_console->RenderAlone());
    std::vector<std::string> calls = Calls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "CanDraw");
    EXPECT_EQ(calls[1], "BeginScene");
    EXPECT_EQ(calls[2], "SetDeviceStateA");
    EXPECT_EQ(calls[calls.size() - 2], "EndScene");
    EXPECT_EQ(calls.back(), "Present");

    m_device.Log().Clear();
    m_device.SetCanDraw(RENDER_CANNOT_DRAW);
    // Refused before BeginScene, so there is no scene to end or present.
    EXPECT_FALSE(m_console->RenderAlone());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"CanDraw"}));
}

TEST(ConsoleDrawNoHost, DrawsNothingWithoutAHost)
{
    // Built by hand because the ConsoleDraw fixture would set a host. AddRef and Release pair up
    // as in the fixture.
    ConsoleImp* console = static_cast<ConsoleImp*>(ConsoleImp::Create());
    console->AddRef();
    console->Init(800, 600);
    console->Toggle(true);
    console->Draw();
    EXPECT_FALSE(console->RenderAlone());
    EXPECT_EQ(console->GetDrawnHeight(), 0);
    console->Release();
}

}  // namespace
