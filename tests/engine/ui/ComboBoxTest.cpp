// Combo boxes: the layout of the line, the toggle button and the list, the
// open and closed heights, toggling by click or press, choosing an item,
// layout attributes, and the station's drop-down owner.
#include "LayoutTestSupport.h"

#include "plugins/AppMessage.h"
#include "ui/ButtonWnd.h"
#include "ui/ComboBoxWnd.h"
#include "ui/StringsListBoxWnd.h"

#include <cmath>
#include <memory>

using namespace layouttest;
using wndtest::NotifyLog;

namespace {

class ComboBoxTest : public LayoutFixture
{
protected:
    // A combo box of width 200 at (x, y) under parent (the station when
    // null), its list at most 100 high, with the items given.
    ComboBoxWnd* Combo(Wnd* parent, float x, float y, std::vector<const char*> items = {"a", "b", "c"})
    {
        ComboBoxWnd* c = Make<ComboBoxWnd>(parent, WndRect(x, y, 200, 0), 0);
        c->SetMaxListHeight(100.0f);
        for (const char* item : items)
            c->AddItem(item);
        host.Pump();
        return c;
    }
    // Font 1's height of text on one line.
    float TextHeight(const char* text)
    {
        float w = 0, h = 0;
        g_GfxServer->MeasureText(CStr(text), 1, 0, 10000.0f, w, h);
        return h;
    }
    // The line: twice the spacing of 2 and the height of "Ap" (no pane).
    float LineHeight()
    {
        float w = 0, h = 0;
        g_GfxServer->MeasureText(CStr("Ap"), 1, 0, 100.0f, w, h);
        return 4.0f + h;
    }
};

TEST_F(ComboBoxTest, TheChildrenAndTheirPlaces)
{
    ComboBoxWnd* c = Combo(nullptr, 100, 100);
    float h = LineHeight();
    ASSERT_GT(h, 4.0f);
    EXPECT_EQ(0x40240u, c->GetStyle());
    EXPECT_EQ(1, c->GetFontIndex());
    ASSERT_NE(nullptr, c->GetToggleButton());
    ASSERT_NE(nullptr, c->GetList());
    ASSERT_NE(nullptr, c->GetTextWnd());
    EXPECT_EQ(ComboBoxWnd::TOGGLE_ID, c->GetToggleButton()->GetId());
    EXPECT_EQ(ComboBoxWnd::LIST_ID, c->GetList()->GetId());
    EXPECT_EQ(0x440220u, c->GetToggleButton()->GetStyle());
    EXPECT_EQ(0x400A20u, c->GetTextWnd()->GetStyle());
    EXPECT_EQ(LDF_HIDE_SCROLLBAR, c->GetList()->GetDrawFlags());
    // A square of side h at the right end, the line across the width.
    WndRect t = c->GetToggleButton()->GetRect();
    EXPECT_FLOAT_EQ(200 - h, t.x);
    EXPECT_FLOAT_EQ(0, t.y);
    EXPECT_FLOAT_EQ(h, t.width);
    EXPECT_FLOAT_EQ(h, t.height);
    WndRect line = c->GetTextRect();
    EXPECT_FLOAT_EQ(200, line.width);
    EXPECT_FLOAT_EQ(h, line.height);
    EXPECT_FLOAT_EQ(h, c->GetTextWnd()->GetClientEdges()[2]);  // the text ends at the button
    EXPECT_FLOAT_EQ(2, c->GetTextWnd()->GetClientEdges()[0]);
    EXPECT_STREQ("PaneComboToggleBtnOpenDefault", c->GetToggleButton()->GetPaneName().c_str());
    // With style bit 2 the line is the fixed height.
    c->SetComboStyle(ComboBoxWnd::CBS_FIXED_HEIGHT);
    c->SetSelTextFixedHeight(35.0f);
    EXPECT_FLOAT_EQ(35.0f, c->GetTextRect().height);
    EXPECT_FLOAT_EQ(35.0f, c->GetRect().height);
}

TEST_F(ComboBoxTest, HeightsWhileOpenAndClosed)
{
    ComboBoxWnd* c = Combo(nullptr, 100, 100);
    float h = LineHeight();
    float items = TextHeight("a") + TextHeight("b") + TextHeight("c");
    ASSERT_LE(items, 100.0f);
    EXPECT_FLOAT_EQ(h, c->GetRect().height);
    EXPECT_TRUE(c->GetList()->GetRect().IsNull());
    c->Open();
    EXPECT_TRUE(c->IsOpen());
    EXPECT_FLOAT_EQ(h + items, c->GetRect().height);
    WndRect list = c->GetList()->GetRect();
    EXPECT_FLOAT_EQ(h, list.y);
    EXPECT_FLOAT_EQ(items, list.height);
    EXPECT_STREQ("PaneComboToggleBtnCloseDefault", c->GetToggleButton()->GetPaneName().c_str());
    // Whole items only: a limit just under three items shows two.
    c->SetMaxListHeight(items - 0.5f);
    EXPECT_FLOAT_EQ(TextHeight("a") + TextHeight("b"), c->GetList()->GetRect().height);
    c->Close();
    EXPECT_FLOAT_EQ(h, c->GetRect().height);
}

TEST_F(ComboBoxTest, ItemsThatFillTheLimitExactlyAreAllShown)
{
    ComboBoxWnd* c = Combo(nullptr, 100, 100);
    float h = LineHeight();
    float items = TextHeight("a") + TextHeight("b") + TextHeight("c");
    c->SetMaxListHeight(items);
    c->Open();
    EXPECT_FLOAT_EQ(items, c->GetList()->GetRect().height);
    EXPECT_FLOAT_EQ(h + items, c->GetRect().height);
    EXPECT_FLOAT_EQ(items, c->GetListRect().height);
    // A hair less and the last item no longer fits.
    c->SetMaxListHeight(std::nextafter(items, 0.0f));
    EXPECT_FLOAT_EQ(TextHeight("a") + TextHeight("b"), c->GetList()->GetRect().height);
}

TEST_F(ComboBoxTest, AComboMadeByCreateShowsNoItemUntilItsHeightIsSet)
{
    ComboBoxWnd* c = Make<ComboBoxWnd>(nullptr, WndRect(0, 0, 200, 0), 0);
    EXPECT_FLOAT_EQ(0.0f, c->GetMaxListHeight());
    c->AddItem("a");
    c->AddItem("b");
    c->Open();
    EXPECT_FLOAT_EQ(0.0f, c->GetListRect().height);
    EXPECT_FLOAT_EQ(LineHeight(), c->GetRect().height);
}

TEST_F(ComboBoxTest, OpeningASecondComboClosesTheFirst)
{
    ComboBoxWnd* a = Combo(nullptr, 0, 0);
    ComboBoxWnd* b = Combo(nullptr, 300, 0);
    EXPECT_EQ(nullptr, station.GetDropDownOwner());
    a->Open();
    ASSERT_EQ(1u, host.Posted());
    EXPECT_EQ(47, host.Ring().front().m_type);
    EXPECT_EQ(a->GetStationHandle(), host.Ring().front().m_p1);
    host.Pump();
    EXPECT_EQ(a, station.GetDropDownOwner());
    b->Open();
    host.Pump();
    EXPECT_FALSE(a->IsOpen());
    EXPECT_TRUE(b->IsOpen());
    EXPECT_EQ(b, station.GetDropDownOwner());
    // Closing posts 48, which lets go of the owner.
    b->Close();
    host.Pump();
    EXPECT_EQ(nullptr, station.GetDropDownOwner());
}

TEST_F(ComboBoxTest, APressElsewhereClosesTheOpenList)
{
    ComboBoxWnd* a = Combo(nullptr, 100, 100);
    a->Open();
    host.Pump();
    // A press on the open list itself leaves it open.
    Mouse(AM_LBUTTON, 150, 100 + LineHeight() + 2, 1);
    Mouse(AM_LBUTTON, 150, 100 + LineHeight() + 2, 0);
    host.Pump();
    EXPECT_EQ(0, a->GetSelection());
    EXPECT_FALSE(a->IsOpen());  // choosing the item closed it
    a->Open();
    host.Pump();
    Mouse(AM_RBUTTON, 800, 600, 1);
    EXPECT_FALSE(a->IsOpen());
    host.Pump();
    EXPECT_EQ(nullptr, station.GetDropDownOwner());
}

TEST_F(ComboBoxTest, RemovingTheOwnerFromTheTreeForgetsIt)
{
    ComboBoxWnd* a = Combo(nullptr, 0, 0);
    a->Open();
    host.Pump();
    ASSERT_EQ(a, station.GetDropDownOwner());
    station.RemoveChild(a);
    EXPECT_EQ(nullptr, station.GetDropDownOwner());
    EXPECT_FALSE(a->IsOpen());  // detaching closes it
    host.Pump();
    delete a;
}

TEST_F(ComboBoxTest, ToggleByClickOrByPress)
{
    for (int style : {0, 1})
    {
        ComboBoxWnd* c = Combo(nullptr, 100, 100);
        c->SetComboStyle(style);
        float h = LineHeight();
        float x = 100 + 200 - h / 2, y = 100 + h / 2;  // on the toggle button
        for (bool open : {true, false})
        {
            Mouse(AM_LBUTTON, x, y, 1);
            host.Pump();
            // Style 1 toggles on the press, style 0 on the click.
            EXPECT_EQ(style == 1 ? open : !open, c->IsOpen()) << style;
            Mouse(AM_LBUTTON, x, y, 0);
            host.Pump();
            EXPECT_EQ(open, c->IsOpen()) << style;
        }
        station.RemoveChild(c);
        delete c;
    }
}

TEST_F(ComboBoxTest, ChoosingAnItemShowsItClosesAndNotifiesOnce)
{
    NotifyLog* parent = Make<NotifyLog>(nullptr, WndRect(0, 0, 600, 600), WS_VISIBLE);
    ComboBoxWnd* c = Combo(parent, 10, 10, {"first", "second", "third"});
    parent->entries.clear();
    c->Open();
    host.Pump();
    c->GetList()->SetSelection(1);
    EXPECT_STREQ("second", c->GetText().c_str());
    EXPECT_FALSE(c->IsOpen());
    EXPECT_EQ(1, c->GetSelection());
    // The list's 6 and 5 reached the combo box at once; its own 5 waits.
    EXPECT_TRUE(parent->entries.empty());
    host.Pump();
    ASSERT_EQ(1u, parent->entries.size());
    EXPECT_EQ(WN_VALUE_CHANGED, parent->entries[0].code);
    EXPECT_EQ(c, parent->entries[0].sender);
    // The selection none shows an empty text.
    c->SetSelection(-1);
    EXPECT_STREQ("", c->GetText().c_str());
}

TEST_F(ComboBoxTest, ItemsOutsideTheListAndBeforeCreation)
{
    ComboBoxWnd* c = Combo(nullptr, 0, 0);
    c->SetSelection(2);
    EXPECT_EQ(1, c->DeleteItem(2));
    EXPECT_EQ(1, c->GetSelection());
    EXPECT_STREQ("b", c->GetItemText(c->GetSelection()).c_str());
    EXPECT_EQ(0, c->DeleteItem(5));
    EXPECT_STREQ("", c->GetItemText(5).c_str());
    ComboBoxWnd loose;
    EXPECT_EQ(-1, loose.AddItem("x"));
    EXPECT_EQ(-1, loose.GetSelection());
    EXPECT_EQ(-1, loose.GetItemData(0));
    EXPECT_EQ(-1, loose.ItemFromPoint(WndPoint(1, 1)));
    EXPECT_STREQ("", loose.GetText().c_str());
    EXPECT_TRUE(loose.GetTextRect().IsNull());
}

TEST_F(ComboBoxTest, StateAndStylesInLayouts)
{
    struct Row
    {
        const char* state;
        bool open;
    } rows[] = {{"2", false}, {"1", true}, {"0", false}, {"-1", false}, {nullptr, false}};
    for (const Row& r : rows)
    {
        std::unique_ptr<ComboBoxWnd> c(new ComboBoxWnd);
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Node"));
        element->SetAttribute("org", "0 0 200 0");
        element->SetAttribute("maxListHeight", "80.5");
        element->SetAttribute("comboStyle", "4");
        element->SetAttribute("selTextFixedHeight", "30");
        element->SetAttribute("toggleBtnOpenPane", "up");
        element->SetAttribute("toggleBtnClosePane", "down");
        if (r.state)
            element->SetAttribute("state", r.state);
        EXPECT_TRUE(c->ReadFromXmlNode(doc.get(), element.get()));
        EXPECT_EQ(r.open, c->IsOpen()) << (r.state ? r.state : "absent");
        EXPECT_FLOAT_EQ(30.0f, c->GetTextRect().height);
        EXPECT_STREQ(r.open ? "down" : "up", c->GetToggleButton()->GetPaneName().c_str());
        Attributes a = AttributesOf(Write(c.get()).get());
        EXPECT_EQ(r.open ? "1" : "0", a["state"]);
        EXPECT_EQ("80.500", a["maxListHeight"]);
        EXPECT_EQ("30.000", a["selTextFixedHeight"]);
        EXPECT_EQ("4", a["comboStyle"]);
        EXPECT_EQ("up", a["toggleBtnOpenPane"]);
        EXPECT_EQ("down", a["toggleBtnClosePane"]);
        host.Pump();
    }
    // A negative style keeps the flags.
    std::unique_ptr<ComboBoxWnd> c(new ComboBoxWnd);
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Node"));
    element->SetAttribute("comboStyle", "-2");
    c->ReadFromXmlNode(doc.get(), element.get());
    EXPECT_EQ(0, c->GetComboStyle());
}

}  // namespace
