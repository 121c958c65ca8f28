// List boxes: selection and its notifications, deletion, insertion, the
// scroll bar's need, layout attributes, double clicks; the formatted list's
// colours and alignment; the text box's lines and scrolling.
#include "LayoutTestSupport.h"

#include "core/Xml.h"
#include "ui/FormattedStringsListBoxWnd.h"
#include "ui/StringsListBoxWnd.h"
#include "ui/TextBoxWnd.h"

#include <memory>

using namespace layouttest;
using wndtest::NotifyLog;

namespace {

// Without WS_NOTIFY_MOUSE a list changes its selection silently, so tests that read the parent's
// entries need this style.
const uint32_t kNotify = WS_VISIBLE | WS_NOTIFY_MOUSE;

// Items whose value is their height, 50 wide.
class HeightList : public ListBoxWnd<float>
{
public:
    void MeasureItem(int index, WndRect& out) override { out = WndRect(0, 0, 50, m_items[index].value); }
    // Records the index and draws nothing, so the quads a test sees come from the list itself.
    void DrawItem(int index, const WndPoint&, const WndDrawContext&) override { drawn.push_back(index); }
    // A refused deletion does not get here, which lets a test tell it from a completed one by the
    // size of deleted.
    int OnDeleteItem(int index) override
    {
        deleted.push_back(index);
        return 1;
    }
    int CompareItems(const float& a, const float& b) override { return a < b ? -1 : (a > b ? 1 : 0); }
    // Sets the field directly, without the messages and the scrolling that SetSelection brings.
    void Select(int index) { m_selection = index; }
    std::vector<int> drawn;
    std::vector<int> deleted;
};

class ListBoxTest : public LayoutFixture
{
protected:
    // A list of n items 20 high under a recording parent, notifications on.
    HeightList* List(int n, uint32_t style = kNotify)
    {
        // Each call replaces the parent, so Received reads the entries of the list made last.
        parent = Make<NotifyLog>(nullptr, WndRect(0, 0, 500, 500), WS_VISIBLE);
        HeightList* list = Make<HeightList>(parent, WndRect(10, 10, 100, 100), style);
        for (int i = 0; i < n; ++i)
            list->AddItem(20.0f);
        // Delivers and then drops whatever the setup caused, so that tests start from an empty
        // record.
        host.Pump();
        parent->entries.clear();
        return list;
    }
    // Codes and ranges the parent received, after the posted ones arrive.
    std::vector<std::vector<int>> Received()
    {
        // Messages sent directly are in entries already; pumping adds the posted ones behind them,
        // which gives the order the tests compare.
        host.Pump();
        std::vector<std::vector<int>> out;
        for (const NotifyLog::Entry& e : parent->entries)
            out.push_back({e.code, int(e.x), int(e.y)});
        parent->entries.clear();
        return out;
    }
    NotifyLog* parent = nullptr;
};

TEST_F(ListBoxTest, ASelectionOutsideTheListChangesAndSendsNothing)
{
    HeightList* list = List(3);
    list->SetSelection(1);
    // Drains the messages of the valid selection, so that anything seen in the loop comes from a
    // refused index. Of those, 3 is the item count, the first index past the end.
    Received();
    for (int index : {5, 3, -2})
    {
        list->SetSelection(index);
        EXPECT_EQ(1, list->GetSelection()) << index;
        EXPECT_EQ(0u, host.Posted()) << index;
        EXPECT_TRUE(Received().empty()) << index;
    }
    // With no items only -1 is taken.
    HeightList* empty = List(0);
    // Index 0 is already out of range in an empty list.
    empty->SetSelection(0);
    EXPECT_EQ(-1, empty->GetSelection());
}

TEST_F(ListBoxTest, SixGoesAtOnceAndFiveIsPostedWithTheRange)
{
    HeightList* list = List(3);
    // The entries are read directly before Received is called, as pumping would deliver the posted
    // message too and hide the difference between the two. Each row of the result is the code, the
    // old selection and the new one: -1 to 2 here.
    list->SetSelection(2);
    // 6 arrived before anything was dispatched from the ring; 5 waits there.
    ASSERT_EQ(1u, parent->entries.size());
    EXPECT_EQ(WN_SELECTION_CHANGING, parent->entries[0].code);
    ASSERT_EQ(1u, host.Posted());
    EXPECT_EQ((std::vector<std::vector<int>>{{6, -1, 2}, {5, -1, 2}}), Received());
}

TEST_F(ListBoxTest, SelectAdjacentFromNoneAndAtTheTop)
{
    HeightList* list = List(3);
    // False moves down and true moves up; moving down from no selection lands on item 0.
    list->SelectAdjacent(false);
    EXPECT_EQ(0, list->GetSelection());
    EXPECT_EQ((std::vector<std::vector<int>>{{6, -1, 0}, {5, -1, 0}}), Received());
    // Moving up from item 0 changes nothing but is still reported, with the range 0 to 0.
    list->SelectAdjacent(true);
    EXPECT_EQ(0, list->GetSelection());
    EXPECT_EQ((std::vector<std::vector<int>>{{6, 0, 0}, {5, 0, 0}}), Received());
    // Three steps from item 0 of three items: 1, then 2, then held at 2.
    list->SelectAdjacent(false);
    list->SelectAdjacent(false);
    list->SelectAdjacent(false);
    EXPECT_EQ(2, list->GetSelection());
    // Without notification style nothing is reported.
    HeightList* quiet = List(2, WS_VISIBLE);
    quiet->SelectAdjacent(false);
    EXPECT_EQ(0, quiet->GetSelection());
    EXPECT_TRUE(Received().empty());
}

TEST_F(ListBoxTest, TheKeysAndTheWheelMoveTheSelection)
{
    HeightList* list = List(3, WS_VISIBLE);
    // Key 28 moves down and key 27 moves up; the answer says whether the key was taken, so key 4
    // below gives 0. The first press goes from no selection to item 0.
    EXPECT_EQ(1, list->OnKey(28, 0, true));
    EXPECT_EQ(1, list->OnKey(28, 0, false));  // taken, does nothing on release
    EXPECT_EQ(0, list->GetSelection());
    list->OnKey(28, 0, true);
    EXPECT_EQ(1, list->GetSelection());
    list->OnKey(27, 0, true);
    EXPECT_EQ(0, list->GetSelection());
    EXPECT_EQ(0, list->OnKey(4, 0, true));
    // A negative wheel delta moves down the list and a positive one moves up, one item for 120.
    list->OnMouseWheel(-120, WndPoint(5, 5));
    EXPECT_EQ(1, list->GetSelection());
    list->OnMouseWheel(120, WndPoint(5, 5));
    EXPECT_EQ(0, list->GetSelection());
}

// Deleting below the selection lowers it by one, and so does deleting the selected last item; for
// a single item that is 0 - 1 = -1, no selection. A selected item that is not the last leaves the
// index as it is, which then names the item that followed it.
TEST_F(ListBoxTest, DeletionKeepsTheSelectionOnItsItem)
{
    struct Row
    {
        int count, selection, index;
        int answer, selectionAfter, countAfter;
    } rows[] = {
        {5, 2, 0, 1, 1, 4},    // before the selection: moves down with its item
        {5, 2, 4, 1, 2, 4},    // the last item, not selected: unchanged
        {3, 0, 2, 1, 0, 2},    // the last of three while item 0 is selected
        {5, 2, 2, 1, 2, 4},    // the selected item, not the last: unchanged
        {5, 2, 3, 1, 2, 4},    // after the selection
        {3, 2, 2, 1, 1, 2},    // the selected last item: the one before it
        {1, 0, 0, 1, -1, 0},   // the only item, selected
        {3, -1, 2, 1, -1, 2},  // no selection
        {3, 1, 3, 0, 1, 3},    // past the end: refused
        {3, 1, -1, 0, 1, 3},   // negative: refused
    };
    for (const Row& r : rows)
    {
        HeightList* list = List(r.count);
        // Puts the selection in place without messages or scrolling, so a row depends on
        // DeleteItem alone.
        list->Select(r.selection);
        EXPECT_EQ(r.answer, list->DeleteItem(r.index)) << r.count << " " << r.selection << " " << r.index;
        EXPECT_EQ(r.selectionAfter, list->GetSelection()) << r.count << " " << r.selection << " " << r.index;
        EXPECT_EQ(r.countAfter, list->GetItemCount()) << r.index;
        EXPECT_EQ(r.answer ? 1u : 0u, list->deleted.size());
    }
}

TEST_F(ListBoxTest, DeletionLaysTheLaterItemsOutAgain)
{
    HeightList* list = List(0);
    for (float h : {10.0f, 20.0f, 30.0f})
        list->AddItem(h);
    // Removing the item of height 10 moves the one of 20 up to y 0 and the one of 30 to y 20.
    list->DeleteItem(0);
    EXPECT_FLOAT_EQ(0.0f, list->GetItemRect(0).y);
    EXPECT_FLOAT_EQ(20.0f, list->GetItemRect(1).y);
    EXPECT_EQ(1, list->DeleteAllItems());
    EXPECT_EQ(0, list->GetItemCount());
    EXPECT_EQ(-1, list->GetSelection());
}

TEST_F(ListBoxTest, InsertAtTheCountAppendsAndPastItIsRefused)
{
    HeightList* list = List(0);
    list->AddItem(10.0f);
    list->AddItem(20.0f);
    // Two items are present, so index 2 is the count and appends at y 10 + 20 = 30. With three
    // items, index 4 leaves a gap and is refused with -1.
    EXPECT_EQ(2, list->InsertItem(30.0f, 2));
    EXPECT_FLOAT_EQ(30.0f, list->GetItems()[2].value);
    EXPECT_FLOAT_EQ(30.0f, list->GetItemRect(2).y);
    EXPECT_EQ(-1, list->InsertItem(40.0f, 4));
    EXPECT_EQ(-1, list->InsertItem(40.0f, -1));
    EXPECT_EQ(3, list->GetItemCount());
    // At the front every item moves down.
    EXPECT_EQ(0, list->InsertItem(5.0f, 0));
    EXPECT_FLOAT_EQ(5.0f, list->GetItemRect(1).y);
    // The heights are now 5, 10, 20 and 30, so the last item starts at 5 + 10 + 20 = 35.
    EXPECT_FLOAT_EQ(35.0f, list->GetItemRect(3).y);
}

// The items are 50 and 50.0005 or 50.002 high in a view of 100, so they exceed it by 0.0005, which
// is ignored, or by 0.002, which counts. Without flags the bar stays visible and is only enabled
// or disabled.
TEST_F(ListBoxTest, TheBarIsNeededOnlyPastAThousandthOfAUnit)
{
    struct Row
    {
        float second;
        int flags;
        bool enabled, visible;
    } rows[] = {
        {50.0005f, 0, false, true},
        {50.002f, 0, true, true},
        // Flag 2 shows and hides the bar instead.
        {50.0005f, LDF_HIDE_SCROLLBAR, false, false},
        {50.002f, LDF_HIDE_SCROLLBAR, false, true},
    };
    for (const Row& r : rows)
    {
        HeightList* list = List(0);
        // Edges would shrink the view; at zero it is the full 100 that the heights in the table
        // are measured against.
        list->SetClientEdges(0, 0, 0, 0);
        list->SetDrawFlags(r.flags);
        ASSERT_NE(nullptr, list->GetVScrollBar());
        ASSERT_FLOAT_EQ(100.0f, list->GetVScrollBar()->GetRect().height);
        list->AddItem(50.0f);
        list->AddItem(r.second);
        ScrollWnd* bar = list->GetVScrollBar();
        // With the hiding flag the row's enabled column is not checked, only the visibility.
        if (!r.flags)
        {
            EXPECT_EQ(r.enabled, (bar->GetStyle() & WS_DISABLED) == 0) << r.second;
        }
        EXPECT_EQ(r.visible, bar->IsVisible()) << r.second << " " << r.flags;
    }
}

TEST_F(ListBoxTest, TheBarSitsRightOfTheClientArea)
{
    HeightList* list = List(0);
    ScrollWnd* bar = list->GetVScrollBar();
    ASSERT_NE(nullptr, bar);
    float w = bar->GetRect().width;
    ASSERT_GT(w, 0.0f);
    // Left 4, top 6, gap to the bar 3, bottom 8. The bar's height is 100 - 6 - 8 = 86. The 4 is
    // kept free at both outer sides, so with a bar 10 wide, say, the bar would start at 86 and the
    // client width would be 100 - 4 - 10 - 3 - 4 = 79.
    list->SetClientEdges(4, 6, 3, 8);
    // Client x 4, so the bar's left is 100 - 4 - w; the client area ends 3
    // before it.
    EXPECT_EQ(WndRect(100 - 4 - w, 6, w, 86).x, bar->GetRect().x);
    EXPECT_FLOAT_EQ(6.0f, bar->GetRect().y);
    EXPECT_FLOAT_EQ(86.0f, bar->GetRect().height);
    WndRect client = list->GetClientRect();
    EXPECT_FLOAT_EQ(4.0f, client.x);
    EXPECT_FLOAT_EQ(100 - 4 - w - 3 - 4, client.width);
}

TEST_F(ListBoxTest, DrawFlagsInLayouts)
{
    struct Row
    {
        const char* value;
        int flags;
    } rows[] = {{"-3", 1}, {"6", 6}, {"0", 0}, {nullptr, 1}};
    for (const Row& r : rows)
    {
        std::unique_ptr<StringsListBoxWnd> list(new StringsListBoxWnd);
        // Set before reading so that the effect of the attribute shows: -3 and an absent attribute
        // both end at 1, while 0 is a real value and replaces it.
        list->SetDrawFlags(1);
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Node"));
        element->SetAttribute("org", "0 0 100 100");
        if (r.value)
            element->SetAttribute("drawFlags", r.value);
        EXPECT_TRUE(list->ReadFromXmlNode(doc.get(), element.get()));
        EXPECT_EQ(r.flags, list->GetDrawFlags()) << (r.value ? r.value : "absent");
        ref_ptr<XmlNode> written = Write(list.get());
        EXPECT_EQ(std::to_string(r.flags), AttributesOf(written.get())["drawFlags"]);
    }
}

TEST_F(ListBoxTest, ADoubleClickCountsOnlyOnOneItem)
{
    HeightList* list = List(3, kNotify | WS_DOUBLE_CLICKS);
    // Items lie at client y 0, 20 and 40.
    EXPECT_EQ(0, list->OnDoubleClick(WndPoint(5, 5), WndPoint(5, 25)));
    EXPECT_EQ(0, list->OnDoubleClick(WndPoint(5, 95), WndPoint(5, 95)));  // no item
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(1, list->OnDoubleClick(WndPoint(5, 25), WndPoint(6, 26)));
    std::vector<std::vector<int>> got = Received();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(WN_DOUBLE_CLICK, got[0][0]);
}

TEST_F(ListBoxTest, APressSelectsTheItemUnderIt)
{
    HeightList* list = List(3, WS_VISIBLE);
    // A shared edge belongs to the lower item: y 20 is item 1, not item 0. By the same rule y 60,
    // the bottom of item 2, is outside the list.
    EXPECT_EQ(1, list->ItemFromPoint(WndPoint(5, 20)));
    EXPECT_EQ(-1, list->ItemFromPoint(WndPoint(5, 60)));
    list->OnLButton(1, WndPoint(5, 45));
    EXPECT_EQ(2, list->GetSelection());
    list->OnLButton(1, WndPoint(5, 80));  // below every item
    EXPECT_EQ(2, list->GetSelection());
}

// The middle half of a view of 100 runs from 25 to 75. An item whose top is below it or whose
// bottom is above it is scrolled so that its top lies 50 down the view; otherwise the offset
// stays. The steps depend on each other, as each starts from the offset the one before left.
TEST_F(ListBoxTest, TheSelectionIsBroughtIntoTheMiddleHalfOfTheView)
{
    HeightList* list = List(20, WS_VISIBLE);  // 400 high in a view of 100
    ScrollWnd* bar = list->GetVScrollBar();
    ASSERT_FLOAT_EQ(300.0f, bar->GetRange());
    // Item 10 starts at 10 * 20 = 200, so the new offset is 200 - 50 = 150.
    list->SetSelection(10);  // its top 200 is below 3/4 of the view
    EXPECT_FLOAT_EQ(150.0f, bar->GetOffset());
    list->SetSelection(11);  // top 70 within the middle half: stays
    EXPECT_FLOAT_EQ(150.0f, bar->GetOffset());
    list->SetSelection(8);   // top 10, bottom 30 past a quarter: stays
    EXPECT_FLOAT_EQ(150.0f, bar->GetOffset());
    // Item 7 spans 140 to 160, which at offset 150 ends 10 down the view; 140 - 50 gives 90.
    list->SetSelection(7);   // bottom 10 above a quarter: item y - 50
    EXPECT_FLOAT_EQ(90.0f, bar->GetOffset());
    list->SetSelection(19);  // 380 - 50, clamped by the range
    EXPECT_FLOAT_EQ(300.0f, bar->GetOffset());
    // Clearing the selection returns the view to the top.
    list->SetSelection(-1);
    EXPECT_FLOAT_EQ(0.0f, bar->GetOffset());
    // Item rectangles follow the offset.
    list->SetSelection(10);
    EXPECT_FLOAT_EQ(50.0f, list->GetItemRect(10).y);
    // At offset 150 the view covers 150 to 250. Item 7 spans 140 to 160 and item 12 spans 240 to
    // 260, so items partly in view count as visible at both ends.
    EXPECT_EQ(7, list->GetFirstVisibleItem());
    EXPECT_EQ(12, list->GetLastVisibleItem());
}

TEST_F(ListBoxTest, TheHighlightBarUnderTheSelection)
{
    // Without a pane the highlight is the only quad the list draws, which the size checks below
    // rely on.
    HeightList* list = List(3, WS_VISIBLE | WS_NO_PANE);
    list->SetClientEdges(4, 6, 2, 0);
    list->SetSelection(1);
    // Taken while the bar is visible; the hidden case further down is computed from this width.
    WndRect client = list->GetClientRect();
    ScrollWnd* bar = list->GetVScrollBar();
    ASSERT_TRUE(bar->IsVisible());  // not needed, only disabled
    ClearLogs();
    list->Draw(ContextOf(list));
    // Palette colour 1 over the client width, at the item's place.
    std::vector<uitest::Quad> quads = Drawn();
    ASSERT_EQ(1u, quads.size());
    EXPECT_EQ(0xff202020u, quads[0].colour);
    EXPECT_FLOAT_EQ(4, quads[0].x);
    EXPECT_FLOAT_EQ(6 + 20, quads[0].y);
    EXPECT_FLOAT_EQ(client.width, quads[0].w);
    EXPECT_FLOAT_EQ(20, quads[0].h);
    // Compared after the first draw only, since drawn keeps growing with each later one.
    EXPECT_EQ((std::vector<int>{0, 1, 2}), list->drawn);
    // A hidden bar gives its place and the right edge to the bar.
    list->SetDrawFlags(LDF_HIDE_SCROLLBAR);
    list->UpdateLayout();
    ASSERT_FALSE(bar->IsVisible());
    ClearLogs();
    list->Draw(ContextOf(list));
    quads = Drawn();
    ASSERT_EQ(1u, quads.size());
    // The highlight gains the gap of 2 and the bar's own width, as both are free once the bar is
    // hidden.
    EXPECT_FLOAT_EQ(client.width + 2 + bar->GetRect().width, quads[0].w);
    // Flag 1: no bar.
    list->SetDrawFlags(LDF_NO_HIGHLIGHT);
    ClearLogs();
    list->Draw(ContextOf(list));
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(ListBoxTest, StringItemsOutsideTheListAnswerEmpty)
{
    std::unique_ptr<StringsListBoxWnd> list(new StringsListBoxWnd);
    list->Create("", 0, WndRect(0, 0, 100, 100), 0);
    // Create was given style 0, so these bits come from the list itself.
    EXPECT_EQ(0x63240u, list->GetStyle());
    EXPECT_EQ(1, list->GetFontIndex());
    EXPECT_EQ(0, list->AddItem("one"));
    list->SetItemData(0, 9);
    EXPECT_STREQ("one", list->GetItemText(0).c_str());
    EXPECT_EQ(9, list->GetItemData(0));
    // With one item, 1 is the first index past the end. The setters are called too, and the count
    // checked after the loop shows that they add nothing.
    for (int index : {-1, 1, 7})
    {
        EXPECT_STREQ("", list->GetItemText(index).c_str());
        EXPECT_EQ(0, list->GetItemData(index));
        list->SetItemText(index, "x");
        list->SetItemData(index, 3);
    }
    EXPECT_EQ(1, list->GetItemCount());
    // A clone has the items and the selection.
    list->SetSelection(0);
    // The clone is a separate object owned by copy; its text and selection are read through its
    // own pointer.
    std::unique_ptr<Object> copy(list->Clone());
    StringsListBoxWnd* c = static_cast<StringsListBoxWnd*>(copy.get());
    EXPECT_STREQ("StringsListBoxWnd", c->GetClassName());
    EXPECT_STREQ("one", c->GetItemText(0).c_str());
    EXPECT_EQ(0, c->GetSelection());
}

TEST_F(ListBoxTest, PlainItemsTakeTheDisabledColourOffTheSelectionWithFlagOne)
{
    std::unique_ptr<StringsListBoxWnd> list(new StringsListBoxWnd);
    list->Create("", 0, WndRect(0, 0, 100, 100), 0);
    list->SetTextColorIndex(0xFF112233u);
    list->SetDisabledTextColorIndex(0xFF445566u);
    list->AddItem("a");
    list->AddItem("b");
    list->SetSelection(1);
    EXPECT_STREQ("@ff112233", list->ItemColourText(0).c_str());
    // With no highlight bar the text colour has to mark the selection: item 1 keeps the normal
    // colour and item 0 takes the disabled one.
    list->SetDrawFlags(LDF_NO_HIGHLIGHT);
    EXPECT_STREQ("@ff445566", list->ItemColourText(0).c_str());
    EXPECT_STREQ("@ff112233", list->ItemColourText(1).c_str());
    // A disabled list uses the disabled colour for the selected item as well.
    list->Enable(false);
    EXPECT_STREQ("@ff445566", list->ItemColourText(1).c_str());
}

// ---- the formatted list

TextLine Line(const char* text, uint32_t colour, int align)
{
    TextLine line;
    line.m_text = text;
    line.m_colour = colour;
    line.m_align = align;
    return line;
}

TEST_F(ListBoxTest, ColourTextsForAnArgbValueAndAPaletteIndex)
{
    std::unique_ptr<FormattedStringsListBoxWnd> list(new FormattedStringsListBoxWnd);
    list->Create("", 0, WndRect(0, 0, 200, 100), 0);
    // A full ARGB value is used as it is, while a small number such as the 3 below is looked up in
    // the palette.
    list->AddItem(Line("green", 0xFF00FF00u, 1));
    list->AddItem(Line("three", 3, 1));
    EXPECT_STREQ("@ff00ff00", list->ItemColourText(0).c_str());
    EXPECT_STREQ("@ff333333", list->ItemColourText(1).c_str());  // palette entry 3
    // Neither the disabled state nor flag 1 changes them.
    list->Enable(false);
    list->SetDrawFlags(LDF_NO_HIGHLIGHT);
    EXPECT_STREQ("@ff00ff00", list->ItemColourText(0).c_str());
}

TEST_F(ListBoxTest, FormatAndTextColourApplyToEveryItem)
{
    std::unique_ptr<FormattedStringsListBoxWnd> list(new FormattedStringsListBoxWnd);
    list->Create("", 0, WndRect(0, 0, 200, 100), 0);
    list->AddItem(Line("a", 0xFF00FF00u, 1));
    list->AddItem(Line("b", 7, 0));
    // Overwrites the alignment each present item came with; it is not a default for later ones, as
    // the item added below shows.
    list->SetFormat(2);
    EXPECT_EQ(2, list->GetFormat());
    EXPECT_EQ(2, list->GetItem(0).m_align);
    EXPECT_EQ(2, list->GetItem(1).m_align);
    list->AddItem(Line("c", 7, 1));
    EXPECT_EQ(1, list->GetItem(2).m_align);  // added later: its own
    // Replaces the colours of all three items, including the late one, so the colour text below
    // resolves palette entry 5.
    list->SetTextColorIndex(5);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(5u, list->GetItem(i).m_colour) << i;
    EXPECT_STREQ("@ff505050", list->ItemColourText(2).c_str());
    // Index 3 is past the three items and answers an empty line.
    EXPECT_STREQ("", list->GetItem(3).m_text.c_str());
}

// ---- the text box

class TextBoxTest : public ListBoxTest
{
protected:
    TextBoxWnd* Box(float height)
    {
        TextBoxWnd* box = Make<TextBoxWnd>(nullptr, WndRect(0, 0, 300, height), WS_VISIBLE);
        // Two different colours, so a test can tell which one a line was given.
        box->SetTextColorIndex(0xFF654321u);
        box->SetDisabledTextColorIndex(0xFF123456u);
        return box;
    }
    float LineHeight()
    {
        // Measures the same text the box holds, so the expected scroll step follows the font
        // instead of a fixed number.
        float w = 0, h = 0;
        g_GfxServer->MeasureText(CStr("l1"), 1, 0, 10000.0f, w, h);
        return h;
    }
    // A box 60 high holding twenty lines "l1": more than it shows.
    TextBoxWnd* TwentyLines()
    {
        TextBoxWnd* box = Box(60);
        CStr text;
        // The separator goes in front of each line but the first, which gives exactly twenty lines
        // with no empty one at either end.
        for (int i = 0; i < 20; ++i)
            text += i ? "|l1" : "l1";
        box->SetText(text);
        return box;
    }
};

TEST_F(TextBoxTest, SetTextMakesTheLinesAgain)
{
    TextBoxWnd* box = Box(200);
    EXPECT_EQ(3, box->GetFormat());
    // The mask compares the bits of 5 only, so the flag 2 that hides the bar is left out of the
    // check.
    EXPECT_EQ(LDF_NO_HIGHLIGHT | LDF_SCROLL_BY_ITEM, box->GetDrawFlags() & 5);
    EXPECT_EQ(0, box->GetItemCount());
    box->SetText("first|second|third");
    ASSERT_EQ(3, box->GetItemCount());
    // Searches within the line, so the test does not depend on the line holding the bare text
    // alone.
    EXPECT_NE(nullptr, std::strstr(box->GetItem(2).m_text.c_str(), "third"));
    EXPECT_STREQ("first|second|third", box->GetText().c_str());
    box->SetText("only");
    ASSERT_EQ(1, box->GetItemCount());
    EXPECT_NE(nullptr, std::strstr(box->GetItem(0).m_text.c_str(), "only"));
    EXPECT_EQ(0xFF654321u, box->GetItem(0).m_colour);
    // Empty text gives no lines at all, not one empty line.
    box->SetText("");
    EXPECT_EQ(0, box->GetItemCount());
}

TEST_F(TextBoxTest, UpAndDownScrollByALineAndNeverSelect)
{
    TextBoxWnd* box = TwentyLines();
    ScrollWnd* bar = box->GetVScrollBar();
    ASSERT_NE(nullptr, bar);
    // Without a range to scroll over, the offsets checked below could not change.
    ASSERT_GT(bar->GetRange(), 0.0f);
    EXPECT_EQ(0u, bar->GetStyle() & WS_DISABLED);
    // The keys that move a list's selection move the offset here: two presses down reach two line
    // heights, one press up returns to one, and the selection stays at -1.
    box->OnKey(28, 0, true);
    EXPECT_EQ(-1, box->GetSelection());
    EXPECT_FLOAT_EQ(LineHeight(), bar->GetOffset());
    box->OnKey(28, 0, true);
    EXPECT_FLOAT_EQ(2 * LineHeight(), bar->GetOffset());
    box->OnKey(27, 0, true);
    EXPECT_FLOAT_EQ(LineHeight(), bar->GetOffset());
    EXPECT_EQ(-1, box->GetSelection());
}

TEST_F(TextBoxTest, ScrollPercentOutsideTheRangeScrollsToTheEnd)
{
    TextBoxWnd* box = TwentyLines();
    ScrollWnd* bar = box->GetVScrollBar();
    float range = bar->GetRange();
    ASSERT_GT(range, 0.0f);
    struct Row
    {
        // Values outside 0 to 100, on either side, go to the end and not to the nearest limit. The
        // -1 row follows the 0 row, so it has to travel the whole range to pass.
        int percent;
        float offset;
    } rows[] = {{50, range * 0.5f}, {150, range}, {0, 0.0f}, {-1, range}, {100, range}};
    for (const Row& r : rows)
    {
        EXPECT_EQ(1, box->SetScrollPercent(r.percent));
        EXPECT_NEAR(r.offset, bar->GetOffset(), 0.01f) << r.percent;
    }
    // A box that was never created or given text answers 0 instead of 1.
    TextBoxWnd loose;
    EXPECT_EQ(0, loose.SetScrollPercent(50));
}

TEST_F(TextBoxTest, ADisabledBoxUsesTheDisabledColour)
{
    TextBoxWnd* box = Box(200);
    box->SetText("a|b");
    EXPECT_EQ(0xFF654321u, box->GetItem(1).m_colour);
    box->Enable(false);
    // Not until the text is set again.
    EXPECT_EQ(0xFF654321u, box->GetItem(1).m_colour);
    // The colour is stored in each line when the lines are made, so setting the same text again is
    // what brings the disabled colour in.
    box->SetText("a|b");
    ASSERT_EQ(2, box->GetItemCount());
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(0xFF123456u, box->GetItem(i).m_colour) << i;
}

}  // namespace
