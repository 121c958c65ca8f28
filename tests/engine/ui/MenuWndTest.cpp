// Menus: the columns' layout from the string table, hovering along the
// path, choosing a command, releasing on a submenu, collapsing, and the
// colours of the closed and open menu.
#include "LayoutTestSupport.h"

#include "plugins/AppMessage.h"
#include "ui/MenuWnd.h"

#include <set>

using namespace layouttest;

namespace {

const int CMD_NO = 0x10001;
const int CMD_OK = 0x10002;
const int CMD_YES = 0x10004;
const int CMD_MISSING = 0x10005;

class MenuWndTest : public LayoutFixture
{
protected:
    // title > (ok, cancel > (yes)), no, missing
    MenuWndTest()
        : D("yes", CMD_YES, nullptr, nullptr), C("cancel", 0, &D, nullptr), B("ok", CMD_OK, nullptr, &C),
          F("missing", CMD_MISSING, nullptr, nullptr), E("no", CMD_NO, nullptr, &F), A("title", 0, &B, &E)
    {
        menu = new MenuWnd;
        station.AddChild(menu);
        menu->SetItems(&A);
    }
    ~MenuWndTest() override { delete menu; }

    // The label's cell: its size plus 8 by 2.
    WndPoint Cell(const char* label)
    {
        float w = 0, h = 0;
        g_GfxServer->MeasureText(CStr(label), 0, 0, 0.0f, w, h);
        return WndPoint(w + 8, h + 2);
    }
    void MoveTo(const MenuItem& item) { Mouse(AM_MOUSE_MOVE, item.x + 2, item.y + 2); }
    void PressOn(const MenuItem& item, int down) { Mouse(AM_LBUTTON, item.x + 2, item.y + 2, down); }
    std::vector<int> Commands()
    {
        std::vector<int> out;
        for (int type : station.userTypes)
            if (type >= AM_GAME_FIRST)
                out.push_back(type);
        return out;
    }

    MenuItem D, C, B, F, E, A;
    MenuWnd* menu = nullptr;
};

TEST_F(MenuWndTest, TheTopColumnFromTheStrings)
{
    EXPECT_EQ(0x1200u, menu->GetStyle());
    EXPECT_STREQ("Options", A.displayText.c_str());
    WndPoint a = Cell("Options"), e = Cell("Never");
    float widest = std::max(a.x, e.x);
    EXPECT_FLOAT_EQ(0, A.x);
    EXPECT_FLOAT_EQ(0, A.y);
    EXPECT_FLOAT_EQ(widest, A.width);
    EXPECT_FLOAT_EQ(widest, E.width);
    EXPECT_FLOAT_EQ(a.y, A.height);
    EXPECT_FLOAT_EQ(a.y, E.y);
    // A missing id takes no space and cannot be hit.
    EXPECT_FLOAT_EQ(0, F.height);
    EXPECT_FLOAT_EQ(a.y + e.y, F.y);
    EXPECT_EQ(nullptr, menu->HitTest(WndPoint(2, F.y)));
    EXPECT_EQ(&E, menu->HitTest(WndPoint(2, F.y - 1)));
    // The window sits at its parent's origin over the top column.
    EXPECT_FLOAT_EQ(0, menu->GetRect().x);
    EXPECT_FLOAT_EQ(widest, menu->GetRect().width);
    EXPECT_FLOAT_EQ(a.y + e.y, menu->GetRect().height);
}

TEST_F(MenuWndTest, HoveringOpensThePathAndMovingOffCollapsesIt)
{
    host.Do([&] {
        MoveTo(A);
        EXPECT_EQ((MenuWnd::Path{menu->GetRoot(), &A}), menu->GetOpenPath());
        EXPECT_EQ(&A, menu->GetHotItem());
        // A's column to the right of the top one, from A's y.
        EXPECT_FLOAT_EQ(A.width, B.x);
        EXPECT_FLOAT_EQ(A.y, B.y);
        EXPECT_FLOAT_EQ(B.y + B.height, C.y);
        EXPECT_FLOAT_EQ(std::max(Cell("Fine").x, Cell("Drop").x), C.width);
        EXPECT_FLOAT_EQ(A.width + B.width, menu->GetRect().width);
    });
    host.Do([&] {
        MoveTo(C);
        EXPECT_EQ((MenuWnd::Path{menu->GetRoot(), &A, &C}), menu->GetOpenPath());
        EXPECT_FLOAT_EQ(A.width + C.width, D.x);
        EXPECT_FLOAT_EQ(C.y, D.y);
        EXPECT_FLOAT_EQ(D.x + D.width, menu->GetRect().width);
        // Over D, a command: the path to it stays open.
        MoveTo(D);
        EXPECT_EQ((MenuWnd::Path{menu->GetRoot(), &A, &C}), menu->GetOpenPath());
        EXPECT_EQ(&D, menu->GetHotItem());
    });
    host.Do([&] {
        Mouse(AM_MOUSE_MOVE, 900, 700);
        EXPECT_EQ((MenuWnd::Path{menu->GetRoot()}), menu->GetOpenPath());
        EXPECT_EQ(nullptr, menu->GetHotItem());
        EXPECT_FLOAT_EQ(A.width, menu->GetRect().width);
    });
    host.Key(1);
    EXPECT_EQ(3, station.DoModal(menu));
}

TEST_F(MenuWndTest, ReleasingOnAnItemWithASubmenuPostsNothing)
{
    host.Do([&] {
        MoveTo(A);
        PressOn(A, 1);
        PressOn(A, 0);
    });
    EXPECT_EQ(0, station.DoModal(menu));
    host.Pump();
    EXPECT_TRUE(Commands().empty());
    // Closing collapsed the menu to its top column.
    EXPECT_EQ((MenuWnd::Path{menu->GetRoot()}), menu->GetOpenPath());
}

TEST_F(MenuWndTest, APressOpensTheMenuAndTheNextClickChoosesACommand)
{
    // The press on the closed menu runs it; its own release leaves it open.
    host.Do([&] {
        PressOn(A, 0);
        EXPECT_TRUE(station.IsInModalStack(menu));
    });
    host.Do([&] {
        MoveTo(A);
        MoveTo(C);
        MoveTo(D);
        PressOn(D, 1);
        PressOn(D, 0);
    });
    PressOn(A, 1);
    EXPECT_FALSE(station.IsInModalStack(menu));
    host.Pump();
    EXPECT_EQ((std::vector<int>{CMD_YES}), Commands());
}

TEST_F(MenuWndTest, ATopItemCommand)
{
    host.Do([&] {
        MoveTo(E);
        PressOn(E, 1);
        PressOn(E, 0);
    });
    EXPECT_EQ(0, station.DoModal(menu));
    host.Pump();
    EXPECT_EQ((std::vector<int>{CMD_NO}), Commands());
}

TEST_F(MenuWndTest, ClosedAndOpenColours)
{
    auto colours = [&]() {
        std::set<unsigned> out;
        for (const uitest::Quad& q : Drawn())
            out.insert(q.colour);
        return out;
    };
    ClearLogs();
    menu->Draw(ContextOf(menu));
    EXPECT_EQ((std::set<unsigned>{0xFF505050u}), colours());
    std::set<unsigned> open;
    host.Do([&] {
        MoveTo(A);
        MoveTo(B);
        ClearLogs();
        menu->Draw(ContextOf(menu));
        open = colours();
    });
    host.Key(1);
    station.DoModal(menu);
    EXPECT_EQ((std::set<unsigned>{0xFF008F00u, 0xFF7F7F7Fu}), open);
}

}  // namespace
