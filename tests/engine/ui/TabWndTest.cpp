// Tab windows: the first page, switching by program, click and Tab with
// their notifications, the button layout by alignment, the strip on the
// top client edge, and the pages' lifetime.
#include "LayoutTestSupport.h"

#include "core/KernelAlloc.h"
#include "plugins/AppMessage.h"
#include "ui/GlyphButton.h"
#include "ui/TabWnd.h"

using namespace layouttest;

namespace {

// A parent that records each notification's code and its three ids.
class TabLog : public Wnd
{
public:
    // A row is the code and then the ids in the order they were sent: the old page, the new page
    // and the reason for the switch.
    int OnNotify(Wnd*, int, int code, const AIParam& param) override
    {
        std::vector<int> row{code};
        for (int id : param.GetIdList())
            row.push_back(id);
        rows.push_back(row);
        return 1;
    }
    std::vector<std::vector<int>> rows;
};

// The same type as TabLog::rows, so lists compare directly. Inside the macros a braced list needs
// its extra parentheses, or its commas would split the arguments.
typedef std::vector<std::vector<int>> Rows;

class TabWndTest : public LayoutFixture
{
protected:
    // Makes a fresh logging parent and puts the tab window at 10, 10 in it. A test must call this
    // before Received(), since parent is null until then.
    TabWnd* Tabs(float width = 300)
    {
        parent = Make<TabLog>(nullptr, WndRect(0, 0, 800, 600), WS_VISIBLE);
        return Make<TabWnd>(parent, WndRect(10, 10, width, 200), WS_VISIBLE);
    }
    // A page window below the strip, held only by the tab window.
    int Add(TabWnd* tabs, const char* caption, const char* title = "")
    {
        Wnd* page = new Wnd;
        page->Create("", WS_VISIBLE, WndRect(0, 60, 100, 50), 0);
        return tabs->AddPage(ref_ptr<Wnd>(page), TabInfo(caption, title, -1, -1, 0));
    }
    Wnd* PageWnd(TabWnd* tabs, int i) { return tabs->GetPageRecord(i)->GetPage().get(); }
    // Pumps first so that posted messages arrive, then empties the log, so the result holds what
    // came since the log was last emptied.
    Rows Received()
    {
        host.Pump();
        Rows out = parent->rows;
        parent->rows.clear();
        return out;
    }
    TabLog* parent = nullptr;
};

TEST_F(TabWndTest, TheFirstPageIsSelectedAtOnce)
{
    TabWnd* tabs = Tabs();
    EXPECT_NE(0u, tabs->GetStyle() & WS_NOTIFY_MOUSE);
    // -1 stands for no page, and it comes back as the old page in the first rows below.
    EXPECT_EQ(-1, tabs->GetCurTab());
    EXPECT_EQ(0, Add(tabs, "one"));
    EXPECT_EQ(0, tabs->GetCurTab());
    // 6 already arrived; 5 is still in the ring.
    EXPECT_EQ((Rows{{6, -1, 0, 0}}), parent->rows);
    // Code 6 is delivered inside AddPage while code 5 is posted, so a handler of 5 runs later,
    // when the host is pumped.
    EXPECT_EQ(1u, host.Posted());
    parent->rows.clear();
    EXPECT_EQ((Rows{{5, -1, 0, 0}}), Received());
    EXPECT_TRUE(PageWnd(tabs, 0)->GetParent() == tabs);
    // A second page stays detached until it becomes current.
    EXPECT_EQ(1, Add(tabs, "two"));
    EXPECT_EQ(nullptr, PageWnd(tabs, 1)->GetParent());
    EXPECT_TRUE(Received().empty());
    // A null page is refused with -1 and adds no record, so the count stays 2.
    EXPECT_EQ(-1, tabs->AddPage(ref_ptr<Wnd>(), TabInfo()));
    EXPECT_EQ(2, tabs->GetPageCount());
}

TEST_F(TabWndTest, SelectingAnInvalidOrTheCurrentPageSendsNothing)
{
    TabWnd* tabs = Tabs();
    Add(tabs, "one");
    Add(tabs, "two");
    Received();
    for (int index : {0, -1, 2})
    {
        // 0 is the current page, and -1 and 2 lie outside 0..1. The real switch below returns 0 as
        // well, so success shows in GetCurTab() and not in the result.
        EXPECT_EQ(0, tabs->SelectTab(index, 0)) << index;
        EXPECT_TRUE(Received().empty()) << index;
    }
    EXPECT_EQ(0, tabs->SelectTab(1, 0));
    EXPECT_EQ(1, tabs->GetCurTab());
    // The switch detaches the old page from the tab window, but its record still holds it, so it
    // can be shown again.
    EXPECT_EQ(nullptr, PageWnd(tabs, 0)->GetParent());
    EXPECT_TRUE(PageWnd(tabs, 1)->GetParent() == tabs);
    EXPECT_EQ((Rows{{6, 0, 1, 0}, {5, 0, 1, 0}}), Received());
}

TEST_F(TabWndTest, ClicksAndTheTabKeySelectWithTheirReasons)
{
    TabWnd* tabs = Tabs();
    Add(tabs, "one");
    Add(tabs, "two");
    Add(tabs, "three");
    Received();
    GlyphButton* third = tabs->GetTabButton(2);
    ASSERT_NE(nullptr, third);
    // A tab button's id is 500 plus its page index, and a click is matched to its page by that id.
    EXPECT_EQ(502, third->GetId());
    EXPECT_EQ(0u, third->GetStyle() & (WS_TAKES_FOCUS | WS_FOCUSABLE));
    EXPECT_EQ(1, tabs->OnNotify(third, 502, WN_CLICK, AIParam()));
    // The last number is the reason: 1 for a click, 2 for the Tab key, and otherwise the 0 that
    // the tests pass to SelectTab.
    EXPECT_EQ((Rows{{6, 0, 2, 1}, {5, 0, 2, 1}}), Received());
    // Tab on the last page and Shift-Tab on the first do nothing.
    EXPECT_EQ(0, tabs->OnKey(3, 0, true));
    EXPECT_TRUE(Received().empty());
    // Either bit, 0x1000 or 0x2000, turns the step backwards: from 2 to 1 here and from 1 to 0
    // below. OnKey returns 0 whether or not it switches.
    EXPECT_EQ(0, tabs->OnKey(3 | 0x1000, 0, true));
    EXPECT_EQ((Rows{{6, 2, 1, 2}, {5, 2, 1, 2}}), Received());
    tabs->OnKey(3 | 0x2000, 0, true);
    EXPECT_EQ(0, tabs->GetCurTab());
    Received();
    EXPECT_EQ(0, tabs->OnKey(3 | 0x1000, 0, true));
    EXPECT_EQ(0, tabs->OnKey(3, 0, false));
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(0, tabs->OnKey(3, 0, true));
    EXPECT_EQ((Rows{{6, 0, 1, 2}, {5, 0, 1, 2}}), Received());
    // 500 + the page count is no tab.
    EXPECT_EQ(0, tabs->OnNotify(third, 503, WN_CLICK, AIParam()));
    EXPECT_EQ(1, tabs->GetCurTab());
}

TEST_F(TabWndTest, AClickOnATabButtonThroughTheStation)
{
    TabWnd* tabs = Tabs();
    Add(tabs, "one");
    Add(tabs, "two");
    Received();
    WndRect r = tabs->GetTabButton(1)->GetRect();
    // The button's rect is relative to the tab window, which stands at 10, 10, so 10 is added to
    // aim at the button's middle.
    float x = 10 + r.x + r.width / 2, y = 10 + r.height / 2;
    Mouse(AM_LBUTTON, x, y, 1);
    Mouse(AM_LBUTTON, x, y, 0);
    host.Pump();
    EXPECT_EQ(1, tabs->GetCurTab());
}

TEST_F(TabWndTest, RightAlignedButtonsPackFromTheRightEdge)
{
    TabWnd* tabs = Tabs(300);
    tabs->SetTabStyle(TabStyle::Textured(40, 30, 5, 1));
    Add(tabs, "a");
    Add(tabs, "b");
    Add(tabs, "c");
    float widths[] = {40, 50, 60};
    for (int i = 0; i < 3; ++i)
        tabs->GetTabButton(i)->SetRect(WndRect(0, 0, widths[i], 30), true);
    // Page 0 is outermost: 300 - 40 = 260, then 260 - 5 - 50 = 205, then 205 - 5 - 60 = 140.
    float expected[] = {260, 205, 140};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(expected[i], tabs->GetTabButtonPos(i).x) << i;
        EXPECT_FLOAT_EQ(0, tabs->GetTabButtonPos(i).y);
    }
    // From the left: the widths and spacing before each.
    tabs->SetTabStyle(TabStyle::Textured(40, 30, 5, 0));
    // Setting the style also puts the widths back to 40, so the buttons are 40 + 5 = 45 apart;
    // with the widths given above the third would stand at 100.
    float left[] = {0, 45, 90};
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(left[i], tabs->GetTabButton(i)->GetRect().x) << i;
    // Any other alignment puts every button at 0.
    tabs->SetTabStyle(TabStyle::Textured(40, 30, 5, 2));
    EXPECT_FLOAT_EQ(0, tabs->GetTabButton(2)->GetRect().x);
    // The valid indices are 0 to 2; one past either end gives a default point.
    EXPECT_EQ(WndPoint(), tabs->GetTabButtonPos(3));
    EXPECT_EQ(WndPoint(), tabs->GetTabButtonSize(-1));
}

TEST_F(TabWndTest, CaptionTabsAreFittedWithinTheirLimits)
{
    TabWnd* tabs = Tabs();
    tabs->SetTabStyle(TabStyle::Captions(30, 60, 30, 5, 0, 15));
    Add(tabs, "a");
    Add(tabs, "a caption far too long for sixty units");
    // Fitted widths are held between 30 and 60, so the short caption gets 30, the long one 60, and
    // the second button starts at 30 + 5 = 35.
    EXPECT_FLOAT_EQ(30, tabs->GetTabButton(0)->GetRect().width);
    EXPECT_FLOAT_EQ(60, tabs->GetTabButton(1)->GetRect().width);
    EXPECT_FLOAT_EQ(30, tabs->GetTabButton(1)->GetRect().height);
    EXPECT_FLOAT_EQ(35, tabs->GetTabButton(1)->GetRect().x);
    EXPECT_NE(0u, tabs->GetTabButton(0)->GetStyle() & WS_NO_PANE);
    EXPECT_EQ(1, tabs->GetTabButton(0)->GetFontIndex());
    EXPECT_STREQ("a", tabs->GetTabButton(0)->GetTip().c_str());
}

TEST_F(TabWndTest, TheStripSitsOnTheTopClientEdge)
{
    TabWnd* tabs = Tabs();
    tabs->SetTabStyle(TabStyle::Captions(10, 50, 30, 5, 0, 15));
    float w = 0, th = 0;
    // The height is measured and not written down, so the sum below holds for the font in use.
    g_GfxServer->MeasureText(CStr("A"), tabs->GetFontIndex(), 0, 300, w, th);
    ASSERT_GT(th, 0.0f);
    tabs->SetClientEdges(0, 0, 0, 0);
    // height + text + twice the padding: 56 for a text 16 high.
    EXPECT_FLOAT_EQ(30 + th + 10, tabs->Wnd::GetClientEdges()[1]);
    // TabWnd's version gives back the top edge that the caller set, without the strip, while the
    // qualified Wnd call above reads the edge with the strip included.
    EXPECT_FLOAT_EQ(0, tabs->GetClientEdges()[1]);
    // Textured tabs take the frame's used bar width off the height.
    tabs->SetPaneName("defaultBtn");  // its frame's bar is 10 x 0.5
    tabs->SetTabStyle(TabStyle::Textured(40, 30, 5, 0));
    tabs->SetClientEdges(0, 0, 0, 0);
    EXPECT_FLOAT_EQ(25, tabs->Wnd::GetClientEdges()[1]);
}

TEST_F(TabWndTest, ATallerStyleRaisesTheTopEdgeByTheDifference)
{
    TabWnd* tabs = Tabs();
    tabs->SetTabStyle(TabStyle::Textured(40, 30, 5, 0));
    tabs->SetClientEdges(2, 4, 6, 8);
    // 4 + 30 = 34, and the taller style adds 40 - 30 = 10 to make 44. Setting the same style again
    // adds 0, so repeated calls do not let the edge grow.
    EXPECT_FLOAT_EQ(34, tabs->Wnd::GetClientEdges()[1]);
    tabs->SetTabStyle(TabStyle::Textured(40, 40, 5, 0));
    EXPECT_FLOAT_EQ(44, tabs->Wnd::GetClientEdges()[1]);
    tabs->SetTabStyle(TabStyle::Textured(40, 40, 5, 0));
    EXPECT_FLOAT_EQ(44, tabs->Wnd::GetClientEdges()[1]);
    EXPECT_FLOAT_EQ(2, tabs->Wnd::GetClientEdges()[0]);
    EXPECT_FLOAT_EQ(8, tabs->Wnd::GetClientEdges()[3]);
}

TEST_F(TabWndTest, PagesAreCentredWhenAskedAndGoWithTheirRecords)
{
    TabWnd* tabs = Tabs(300);
    tabs->SetTabStyle(TabStyle::Textured(40, 30, 5, 0));
    tabs->SetClientEdges(0, 0, 0, 0);
    Wnd* page = new Wnd;
    page->Create("", WS_VISIBLE, WndRect(0, 0, 100, 50), 0);
    TabInfo info("c", "", -1, -1, 7);
    info.centerH = true;
    info.centerV = true;
    // This reference does not keep the page alive and reads null once the page is destroyed, so it
    // can prove below that the page went with its record.
    WndRef watch(page);
    tabs->AddPage(ref_ptr<Wnd>(page), info);
    // The client area is 200 - 30 high, from y 30.
    EXPECT_FLOAT_EQ(100, page->GetRect().x);
    EXPECT_FLOAT_EQ((170 - 50) * 0.5f + 30, page->GetRect().y);
    // The record holds the last reference, so the raw page pointer must not be used after this
    // call.
    tabs->RemoveAllPages();
    EXPECT_EQ(nullptr, watch.Get());
    EXPECT_EQ(-1, tabs->GetCurTab());
    EXPECT_EQ(nullptr, tabs->GetTabButton(0));
}

TEST_F(TabWndTest, TexturedTabsHoldTheirTexturesUntilTheWindowGoes)
{
    int selected = -1, normal = -1;
    {
        TabWnd* tabs = Tabs();
        tabs->SetTabStyle(TabStyle::Textured(40, 30, 5, 0));
        RenderDevice* device = host.GetRenderDevice();
        selected = device->LoadTexture("tab_on.tga", 4);
        normal = device->LoadTexture("tab_off.tga", 4);
        Wnd* page = new Wnd;
        page->Create("", WS_VISIBLE, WndRect(0, 0, 10, 10), 0);
        tabs->AddPage(ref_ptr<Wnd>(page), TabInfo("t", "", selected, normal, 0));
        // One reference is the test's own load and the other the tab window's. The releases below
        // give up the first, so the textures then last until the window is deleted.
        EXPECT_EQ(2, host.render.GetTextureRefs(selected));
        EXPECT_NE(0u, tabs->GetTabButton(0)->GetStyle() & WS_NOT_DRAWN);
        device->ReleaseTexture(&selected);
        device->ReleaseTexture(&normal);
        // ReleaseTexture is given the address of the id, so both ids are looked up again by name
        // for the checks after the block.
        selected = TextureId("tab_on.tga");
        normal = TextureId("tab_off.tga");
        delete tabs;
    }
    EXPECT_EQ(0, host.render.GetTextureRefs(selected));
    EXPECT_EQ(0, host.render.GetTextureRefs(normal));
}

}  // namespace
