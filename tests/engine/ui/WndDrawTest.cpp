// Tree drawing, the cursor, the cursor record, the UI strings and the
// shut-down, on the recording devices.
#include "UiTestSupport.h"
#include "WndTestSupport.h"

#include "plugins/AppMessage.h"
#include "support/TestSupport.h"

#include <string>

using namespace wndtest;

namespace {

// Records the order of Draw calls and the contexts.
std::vector<std::string> g_drawn;

// Stands in for a window and notes its name and context when drawn. It overrides Draw without
// calling the base, so it paints nothing itself and the render log holds only what the station and
// the other window code do around it.
class DrawLog : public Wnd
{
public:
    int Draw(const WndDrawContext& ctx) override
    {
        g_drawn.push_back(std::string(GetName().c_str()));
        lastCtx = ctx;
        return 1;
    }
    WndDrawContext lastCtx;
};

class DrawTest : public WndFixture
{
protected:
    // The list is a global shared by all tests in the file, so names from an earlier test must go
    // first.
    DrawTest() { g_drawn.clear(); }
    DrawLog* Named(Wnd* parent, const char* name, const WndRect& rect, uint32_t style = WS_VISIBLE)
    {
        DrawLog* w = Make<DrawLog>(parent, rect, style);
        w->SetName(name);
        return w;
    }
    // The logged calls whose names are in keep, in the order made and with their arguments.
    // Filtering lets a test compare a whole sequence without naming unrelated calls.
    std::vector<std::string> Calls(const std::vector<std::string>& keep)
    {
        std::vector<std::string> out;
        for (const RecordedCall& c : host.render.Log().Calls())
            for (const std::string& k : keep)
                if (c.name == k)
                    out.push_back(c.ToString());
        return out;
    }
};

// Children are drawn from the back of the list to the front. New ones join at the back, giving a,
// b, c, and activating b moves it to the front, giving b, a, c. The drawing order is the reverse
// of that.
TEST_F(DrawTest, TheFrontChildIsDrawnLast)
{
    Named(nullptr, "a", WndRect(0, 0, 10, 10));
    DrawLog* b = Named(nullptr, "b", WndRect(0, 0, 10, 10));
    Named(nullptr, "c", WndRect(0, 0, 10, 10));
    station.SetActiveWindow(b);
    station.Render();
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b"}), g_drawn);
}

// A window of no size is not drawn itself, but neither does it cut its children away. They are
// clipped by the nearest parent that has a size, here the box.
TEST_F(DrawTest, AnEmptyWindowsChildrenAreDrawnClippedByItsParent)
{
    Wnd* box = Named(nullptr, "box", WndRect(100, 100, 200, 100));
    Wnd* empty = Named(box, "empty", WndRect(10, 10, 0, 0));
    DrawLog* child = Named(empty, "child", WndRect(150, 50, 100, 100));
    station.Render();
    EXPECT_EQ((std::vector<std::string>{"box", "child"}), g_drawn);
    // Screen (260, 160) 100 x 100, cut to the box (100, 100) 200 x 100.
    EXPECT_EQ(260, child->lastCtx.screenRect.x);
    EXPECT_EQ(160, child->lastCtx.screenRect.y);
    EXPECT_EQ(260, child->lastCtx.clipRect.x);
    // The box ends at x 300 and y 200, and the child begins at (260, 160), which leaves 40 by 40.
    EXPECT_EQ(40, child->lastCtx.clipRect.width);
    EXPECT_EQ(40, child->lastCtx.clipRect.height);
}

TEST_F(DrawTest, AHiddenWindowsVisibleChildrenAreStillDrawnButNotHit)
{
    Wnd* dialog = Named(nullptr, "dialog", WndRect(0, 0, 200, 200), 0x1000 /* not visible */);
    Wnd* child = Named(dialog, "child", WndRect(0, 0, 50, 50));
    station.Render();
    EXPECT_EQ(std::vector<std::string>{"child"}, g_drawn);
    // The point lies inside the child, yet the search answers the station: a hidden window keeps
    // its children from being hit, though not from being drawn.
    EXPECT_EQ(&station, station.FindWindowAt(&station, WndPoint(10, 10), false));
    (void)child;
}

// One window gives two brackets of mode and draw mode, one for Draw and one for DrawOver. The
// three states set at the start of the frame are restored at its end, and a state left without its
// restore would show up in OpenStacks.
TEST_F(DrawTest, EachDrawnWindowIsBracketedAndTheFrameRestoresItsStates)
{
    Named(nullptr, "a", WndRect(0, 0, 10, 10));
    host.render.Log().Clear();
    station.Render();
    EXPECT_EQ((std::vector<std::string>{
                  "SetDeviceStateC(0)", "SetDeviceStateE(0)", "SetDeviceStateA(0)",
                  "SetDeviceModeI(0)", "SetDrawMode(1)",  // Draw
                  "SetDeviceModeI(0)", "SetDrawMode(1)",  // DrawOver
                  "RestoreDeviceStateA()", "RestoreDeviceStateC()", "RestoreDeviceStateE()"}),
              Calls({"SetDeviceStateC", "SetDeviceStateE", "SetDeviceStateA", "SetDeviceModeI", "SetDrawMode",
                     "RestoreDeviceStateA", "RestoreDeviceStateC", "RestoreDeviceStateE"}));
    EXPECT_TRUE(host.render.OpenStacks().empty());
}

TEST_F(DrawTest, TheCursorIsAQuadAtTheMouseLessTheHotSpot)
{
    float size[2] = {32, 24};
    float spot[2] = {4, 6};
    station.GetDefaultCursorRecord()->Set("arrow.tga", size, spot);
    host.mouseX = 200;
    host.mouseY = 150;
    // Drops the load of the cursor texture as well, which is why its name is handed to Quads
    // below.
    host.render.Log().Clear();
    station.Render();
    std::vector<uitest::Quad> quads = uitest::Quads(host.render, {{station.GetDefaultCursorRecord()->m_texture, "arrow"}});
    ASSERT_EQ(1u, quads.size());
    EXPECT_EQ("arrow", quads[0].texture);
    // 200 less 4 is 196, and 150 less 6 is 144, so the hot spot lies exactly on the mouse.
    EXPECT_FLOAT_EQ(196, quads[0].x);
    EXPECT_FLOAT_EQ(144, quads[0].y);
    EXPECT_FLOAT_EQ(32, quads[0].w);
    EXPECT_FLOAT_EQ(24, quads[0].h);
    EXPECT_EQ(0xFFFFFFFFu, quads[0].colour);
}

TEST_F(DrawTest, AWindowThatHidesTheCursorDrawsNone)
{
    Wnd* w = Named(nullptr, "w", WndRect(0, 0, 1024, 768));
    w->SetCursorVisible(false);
    // The station finds out which window is under the mouse while rendering, so the first frame
    // may still draw the cursor. Only the second is checked.
    station.Render();  // the hover moves to w
    host.render.Log().Clear();
    station.Render();
    EXPECT_TRUE(uitest::Quads(host.render).empty());
}

// The device is given the cursor image only when it has changed. Later frames refresh the one it
// has, and a hidden cursor gets just the hide call.
TEST_F(DrawTest, AnUnchangedWindowedCursorOnlyRefreshes)
{
    float size[2] = {32, 32};
    // Fractions are rounded to the nearest pixel: 3.6 becomes 4 and 5.2 becomes 5 in the call
    // expected below.
    float spot[2] = {3.6f, 5.2f};
    station.GetDefaultCursorRecord()->Set("arrow.tga", size, spot);
    host.windowedCursor = true;
    int tex = station.GetDefaultCursorRecord()->m_texture;
    const std::vector<std::string> keep = {"SetHardwareCursor", "RefreshHardwareCursor", "ShowHardwareCursor"};
    host.render.Log().Clear();
    station.Render();
    EXPECT_EQ((std::vector<std::string>{"SetHardwareCursor(" + std::to_string(tex) + ", 4, 5, 0)",
                                        "ShowHardwareCursor(1)"}),
              Calls(keep));
    host.render.Log().Clear();
    station.Render();
    EXPECT_EQ((std::vector<std::string>{"RefreshHardwareCursor()", "ShowHardwareCursor(1)"}), Calls(keep));
    Wnd* w = Named(nullptr, "w", WndRect(0, 0, 1024, 768));
    w->SetCursorVisible(false);
    station.Render();
    host.render.Log().Clear();
    station.Render();
    EXPECT_EQ((std::vector<std::string>{"ShowHardwareCursor(0)"}), Calls(keep));
}

// ---- the cursor record

TEST_F(DrawTest, CursorCopiesHoldTheirOwnReferences)
{
    float size[2] = {1, 2};
    float spot[2] = {3, 4};
    Cursor* a = new Cursor;
    a->Set("c.tga", size, spot);
    int tex = a->m_texture;
    EXPECT_EQ(1, host.render.GetTextureRefs(tex));
    {
        // Copying takes a reference of its own, and the end of this block gives back those of b
        // and c, so the count falls from 3 to 1.
        Cursor b(*a);
        EXPECT_EQ(2, host.render.GetTextureRefs(tex));
        EXPECT_TRUE(b == *a);
        Cursor c;
        c = b;
        EXPECT_EQ(3, host.render.GetTextureRefs(tex));
        // Assigning a cursor to itself must leave the count alone. Releasing before taking could
        // drop the last reference to the texture still in use.
        c = c;
        EXPECT_EQ(3, host.render.GetTextureRefs(tex));
        c.m_spotX = 9;
        c = b;  // same texture, other hot spot: copied, references unchanged
        EXPECT_EQ(3, host.render.GetTextureRefs(tex));
        EXPECT_EQ(3, c.m_spotX);
        c.m_spotY = 1;
        EXPECT_FALSE(c == b);
    }
    EXPECT_EQ(1, host.render.GetTextureRefs(tex));
    delete a;
    EXPECT_EQ(0, host.render.GetTextureRefs(tex));
}

// A good script fills every field and answers 1, with sizes kept as fractions. A missing one
// answers 0, logs its path and leaves the cursor as it was, texture included.
TEST_F(DrawTest, ACursorScriptIsReadAndAMissingOneIsLogged)
{
    test::TempDir dir;
    std::string path = dir.file("default.cursor");
    test::WriteFile(path,
                    "<Ini><Section name=\"CURSOR\"><Key name=\"FACE\">hand.tga</Key>"
                    "<Key name=\"SIZE_X\">32</Key><Key name=\"SIZE_Y\">30.5</Key>"
                    "<Key name=\"SPOT_X\">2</Key><Key name=\"SPOT_Y\">3</Key></Section></Ini>");
    Cursor c;
    EXPECT_EQ(1, c.LoadFromFile(path.c_str()));
    EXPECT_EQ(std::string("hand.tga"), host.render.GetTextureName(c.m_texture));
    EXPECT_FLOAT_EQ(30.5f, c.m_sizeY);
    EXPECT_FLOAT_EQ(3, c.m_spotY);
    test::KernelLog log;
    // A copy to compare with after the failed load.
    Cursor before = c;
    EXPECT_EQ(0, c.LoadFromFile(dir.file("missing.cursor").c_str()));
    EXPECT_TRUE(log.Contains("Cannot load cursor script " + dir.file("missing.cursor")));
    EXPECT_TRUE(c == before);
}

// ---- strings

TEST_F(DrawTest, StringReferencesExpand)
{
    station.AddDefaultStrings();
    // A reference is an id between two carets. A single caret without a partner stays in the text
    // as it is, and an unknown id becomes the id followed by MISSING!, so two carets side by side
    // give MISSING! alone.
    struct Case
    {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"^ok^ and ^cancel^", "Ok and Cancel"},
        {"Press ^ok", "Press ^ok"},
        {"a ^^ b", "a MISSING! b"},
        {"plain", "plain"},
        {"", ""},
        {"^foo^", "fooMISSING!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.expanded), station.ExpandStringRefs(c.text).c_str()) << c.text;
    CStr out;
    // The answer is false, but the output is still filled with the marked id, so a caller that
    // ignores the answer shows something readable.
    EXPECT_FALSE(station.LookupString(out, "foo"));
    EXPECT_EQ(std::string("fooMISSING!"), out.c_str());
    EXPECT_EQ(std::string("Ok"), station.GetString("ok").c_str());
}

TEST_F(DrawTest, TheStringsFileOverridesABuiltInEntry)
{
    test::TempDir dir;
    std::string path = dir.file("strings.xml");
    test::WriteFile(path,
                    "<resource><string id=\"cancel\" value=\"Abort\"/><other id=\"x\" value=\"y\"/>"
                    "<string id=\"greet\" value=\"Hi\"/><string id=\"greet\" value=\"Hello\"/></resource>");
    station.AddDefaultStrings();
    // A later entry replaces an earlier one of the same id, whether built in or from the same
    // file: greet ends as Hello. Elements not called string are passed over, so x stays unknown.
    EXPECT_EQ(1, station.LoadStrings(path.c_str()));
    EXPECT_EQ(std::string("Abort"), station.GetString("cancel").c_str());
    EXPECT_EQ(std::string("Hello"), station.GetString("greet").c_str());
    EXPECT_EQ(std::string("xMISSING!"), station.GetString("x").c_str());
    // A window's caption expands its references when it is created.
    Wnd* w = Make(nullptr, WndRect(), WS_VISIBLE);
    w->Create("^greet^!", 0, WndRect(), 0);
    EXPECT_EQ(std::string("Hello!"), w->GetText().c_str());
}

TEST_F(DrawTest, ABadStringsFileIsLoggedAndKeepsTheTable)
{
    test::TempDir dir;
    test::WriteFile(dir.file("noresource.xml"), "<strings><string id=\"ok\" value=\"No\"/></strings>");
    test::WriteFile(dir.file("broken.xml"), "<resource><string id=");
    station.AddDefaultStrings();
    test::KernelLog log;
    // Well-formed, but its root is not resource, so the No it holds for ok must not reach the
    // table, as the last line checks.
    EXPECT_EQ(0, station.LoadStrings(dir.file("noresource.xml").c_str()));
    EXPECT_TRUE(log.Contains("WndStation:: Create cannot find resources in "));
    EXPECT_EQ(0, station.LoadStrings(dir.file("broken.xml").c_str()));
    EXPECT_EQ(0, station.LoadStrings(dir.file("absent.xml").c_str()));
    EXPECT_TRUE(log.Contains("WndStation::Create "));
    EXPECT_EQ(1, station.LoadStrings(""));
    EXPECT_EQ(std::string("Ok"), station.GetString("ok").c_str());
}

// ---- shut-down

TEST_F(DrawTest, AfterShutdownTheDevicesHoldNothing)
{
    // Gives the devices something to hold from several sides before the shut-down: a cursor
    // texture, a window texture and a tooltip pane on the screen.
    float size[2] = {1, 1};
    float spot[2] = {0, 0};
    station.GetDefaultCursorRecord()->Set("c.tga", size, spot);
    Wnd* w = Make(nullptr, WndRect(0, 0, 100, 100), WS_VISIBLE);
    w->SetTextureByName("back.tga");
    Wnd* tipped = Make(w, WndRect(0, 0, 10, 10), WS_VISIBLE);
    tipped->SetTip("tip");
    Mouse(AM_MOUSE_MOVE, 5, 5);
    clock.Advance(600);
    station.Render();
    host.Pump();
    ASSERT_NE(nullptr, tipped->GetTooltipWindow());
    // Removes the windows too, so w and tipped must not be used after this.
    station.Shutdown();
    EXPECT_EQ(0u, host.render.GetLiveTextureCount());
    EXPECT_EQ(0u, host.sound.GetLiveSoundCount());
    EXPECT_EQ(0u, host.sound.GetPlayingVoiceCount());
    EXPECT_EQ(nullptr, station.GetFirstChild());
}

}  // namespace
