// The helpers both pages share: the time-limit text, the combo and text
// helpers, the resize helper and the XML file prompt.
#include "PageHelpers.h"

#include "mfc/ScriptedResponder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace mfc::rc;

// Durations are counted in milliseconds, so a day is 86400000 and a month slot of 32 days is
// 2764800000.
const int64_t kMinute = 60000;
const int64_t kHour = 60 * kMinute;
const int64_t kDay = 24 * kHour;
const int64_t kMonth = 32 * kDay;  // the calendar packing's month slot
// A year is 13 month slots, 416 days. The largest calendar-like value, 12 months 31 days 23:59,
// comes to just under 416 days and so stays below one year.
const int64_t kYear = 13 * kMonth;

// The parameters follow the order of the typed text, where the year is the optional fifth number
// and not the first.
int64_t Duration(int64_t months, int64_t days, int64_t hours, int64_t minutes, int64_t years = 0)
{
    return years * kYear + months * kMonth + days * kDay + hours * kHour + minutes * kMinute;
}

// ---- time limit text ------------------------------------------------------

struct ParseCase
{
    const char* text;
    int64_t expected;
};

// What the designer types is a duration and is stored exactly as typed: no
// month or day is raised to 1, nothing is clamped to a calendar's range.
TEST(TimeForComplete, ParseStoresTheTypedDurationExactly)
{
    // Empty text means -1, but a single space already counts as typed and gives 0. Runs of
    // separators act as one, so ",,  ;;3  " has 3 as its first number, the months. Numbers after
    // the fifth are ignored, and a number ends at its first non-digit, which makes "5d 3x" 5
    // months 3 days. Each field is multiplied and summed without carry limits: "13 31 24 60" is
    // 416 + 31 + 1 days and one hour.
    const ParseCase cases[] = {
        {"", -1},
        {" ", 0},
        {"0 0 0 0", 0},
        {"0 0 0 15", 15 * kMinute},
        {"0 3 0 0", 3 * kDay},
        {"0 5 0 0", 5 * kDay},
        {"0 0 5 30", 5 * kHour + 30 * kMinute},
        {"2 10 5 30", Duration(2, 10, 5, 30)},
        {"1,2;3:4/5", Duration(1, 2, 3, 4, 5)},
        {"1\\2.3\t4", Duration(1, 2, 3, 4)},
        {",,  ;;3  ", 3 * kMonth},
        {"1 2 3 4 5 6 7", Duration(1, 2, 3, 4, 5)},
        {"5d 3x", Duration(5, 3, 0, 0)},
        {"abc def", 0},
        {"6", 6 * kMonth},
        // where the calendar form clamps, the duration does not
        {"13 31 24 60", Duration(13, 31, 24, 60)},
        {"12 30 23 59", Duration(12, 30, 23, 59)},
        {"0 0 0 60", kHour},
        {"0 0 24 0", kDay},
        {"0 0 0 1440", kDay},
        {"0 400 0 0", 400 * kDay},
        {"250 0 0 0", 250 * kMonth},
        {"0 0 0 0 2", 2 * kYear},
        {"0 0 0 -5", -5 * kMinute},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(ParseTimeForComplete(c.text), c.expected) << "'" << c.text << "'";
    // A null pointer is answered like empty text.
    EXPECT_EQ(ParseTimeForComplete(nullptr), -1);
}

TEST(TimeForComplete, FormatShowsWholeMonthsThenTheRest)
{
    // The value -1 has an empty text of its own, which keeps it apart from a stored 0, shown as
    // four zeros.
    EXPECT_STREQ(FormatTimeForComplete(-1).c_str(), "");
    EXPECT_STREQ(FormatTimeForComplete(0).c_str(), "0 0 0 0");
    EXPECT_STREQ(FormatTimeForComplete(3 * kDay).c_str(), "0 3 0 0");
    EXPECT_STREQ(FormatTimeForComplete(Duration(2, 10, 5, 30)).c_str(), "2 10 5 30");
    // 40 days fill one 32-day slot and leave 8.
    EXPECT_STREQ(FormatTimeForComplete(40 * kDay).c_str(), "1 8 0 0");
    // The text has no year field: one year is added to the months as 13, so 13 + 2 gives 15.
    EXPECT_STREQ(FormatTimeForComplete(Duration(2, 10, 5, 30, 1)).c_str(), "15 10 5 30");
    // The 30000 ms are half a minute, which the text cannot hold; they are dropped, not rounded
    // up.
    EXPECT_STREQ(FormatTimeForComplete(90 * kMinute + 30000).c_str(), "0 0 1 30");
}

// Every stored whole-minute value comes back from its own text, a year or
// more included.
TEST(TimeForComplete, ParsingTheShownTextGivesTheStoredValueBack)
{
    // The list holds only whole minutes, the smallest unit of the text. Dividing the 64-bit limits
    // by kMinute and multiplying back rounds them toward zero to such a value, so the extremes are
    // covered without overflow. Negative values must survive too, as each shown field carries its
    // sign.
    const int64_t stored[] = {0,
                              kMinute,
                              3 * kDay,
                              Duration(0, 31, 23, 59),
                              Duration(12, 31, 23, 59),
                              kYear,
                              Duration(2, 10, 5, 30, 1),
                              Duration(1, 1, 0, 0, 0),
                              Duration(0, 0, 0, 0, 100000),
                              -kMinute,
                              -Duration(1, 3, 0, 0),
                              (INT64_MAX / kMinute) * kMinute,
                              (INT64_MIN / kMinute) * kMinute};
    for (int64_t ticks : stored)
    {
        CStr text = FormatTimeForComplete(ticks);
        EXPECT_EQ(ParseTimeForComplete(text.c_str()), ticks) << text.c_str();
    }
}

TEST(TimeForComplete, HugeNumbersNeitherWrapNorOverflow)
{
    // 99999999999 years would be about 3.6e21 ms, far above the 64-bit limit of about 9.2e18, so
    // the result stops at the limit.
    EXPECT_EQ(ParseTimeForComplete("1 1 0 0 99999999999"), INT64_MAX);
    // Here the number itself does not fit 64 bits, so reading the digits has to saturate as well
    // as the multiplication.
    EXPECT_EQ(ParseTimeForComplete("99999999999999999999 0 0 0"), INT64_MAX);
    EXPECT_EQ(ParseTimeForComplete("-99999999999 0 0 0"), INT64_MIN);
    // 3000000000 is too large for a 32-bit int, yet the product is about 8.29e18 and still fits,
    // so it must come out exact and not saturated.
    EXPECT_EQ(ParseTimeForComplete("3000000000 0 0 0"), 3000000000LL * kMonth);
    // Saturating keeps the order: a longer typed duration never turns into a smaller stored one,
    // as a wrapped product could.
    EXPECT_GT(ParseTimeForComplete("1 1 0 0 99999999999"), ParseTimeForComplete("1 1 0 0 100000"));
}

// ---- controls ---------------------------------------------------------------

enum : int
{
    kTestForm = 990,
    kCombo = 1001,
    kEdit = 1002,
    kButton = 1003,
};

// Gives each test a real, shown dialog with a combo box, an edit field and a button, built from a
// template registered in SetUp.
class HelperForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp runs before each test and registers the same id again, so the resources of the
        // previous test are cleared first.
        mfc::ClearResources();
        mfc::DialogTemplate form;
        form.id = kTestForm;
        form.caption = "Форма";
        form.cx = 200;
        form.cy = 120;
        form.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
        form.controls = {
            ComboBox(kCombo, 10, 10, 80, 60, CBS_DROPDOWN),
            EditText(kEdit, 10, 30, 80, 14),
            PushButton("Кнопка", kButton, 100, 50, 50, 14),
        };
        mfc::RegisterDialog(form);
        // The template has to be registered before this, because Create is given only its id.
        ASSERT_TRUE(dlg.Create(kTestForm));
        dlg.ShowWindow(SW_SHOW);
        combo = static_cast<CComboBox*>(dlg.GetDlgItem(kCombo));
        // A fatal failure in SetUp keeps the test body from running, so the tests use combo
        // without checking it.
        ASSERT_NE(combo, nullptr);
    }
    void TearDown() override { dlg.DestroyWindow(); }

    // Items "ноль" .. with the data 10, 20, 30, 20.
    void Fill()
    {
        const char* texts[] = {"ноль", "один", "два", "три"};
        // The value 20 stands at both index 1 and index 3, so a search for it shows which of two
        // matches is answered.
        const int data[] = {10, 20, 30, 20};
        for (int i = 0; i < 4; ++i)
            combo->SetItemData(combo->AddString(texts[i]), data[i]);
    }

    CDialog dlg;
    // Borrowed from dlg and usable only until TearDown destroys the window.
    CComboBox* combo = nullptr;
};

TEST_F(HelperForm, FindComboItemByDataAnswersTheFirstMatch)
{
    Fill();
    EXPECT_EQ(FindComboItemByData(combo, 10), 0);
    EXPECT_EQ(FindComboItemByData(combo, 20), 1);
    EXPECT_EQ(FindComboItemByData(combo, 30), 2);
    // The answer -1 stands both for data that no item has and for a missing combo.
    EXPECT_EQ(FindComboItemByData(combo, 40), -1);
    EXPECT_EQ(FindComboItemByData(nullptr, 10), -1);
}

TEST_F(HelperForm, SelectComboItemSelectsOnlyInsideTheList)
{
    Fill();
    struct Case
    {
        int index;
        bool selected;
    };
    const Case cases[] = {{0, true}, {3, true}, {-1, false}, {4, false}, {100, false}};
    for (const Case& c : cases)
    {
        // Each case starts from item 1, so a refused index can be seen to leave that selection,
        // while an accepted one other than 1 must move it.
        combo->SetCurSel(1);
        EXPECT_EQ(SelectComboItem(combo, c.index), c.selected) << c.index;
        if (c.selected)
        {
            EXPECT_EQ(combo->GetCurSel(), c.index);
            CString expected;
            combo->GetLBText(c.index, expected);
            EXPECT_STREQ(GetWindowTextCStr(combo).c_str(), expected.GetString());
        }
        else
        {
            // The clear request takes the (wholly selected) edit text away
            // and leaves the list selection where it was.
            EXPECT_STREQ(GetWindowTextCStr(combo).c_str(), "") << c.index;
            // After a refusal the shown text and the selection disagree: the text is empty, but
            // GetCurSel still answers 1. Code that wants to know whether something is chosen
            // cannot rely on one of them alone.
            EXPECT_EQ(combo->GetCurSel(), 1) << c.index;
        }
    }
}

TEST_F(HelperForm, SelectComboItemWithoutComboIsMisuse)
{
    // A null combo gives false and also fires an assertion. The recorder is created before the
    // call so that it is there to collect it.
    test::AssertRecorder asserts;
    EXPECT_FALSE(SelectComboItem(nullptr, 0));
    EXPECT_FALSE(asserts.expressions().empty());
}

TEST_F(HelperForm, SelectByDataAndReadTheSelectedData)
{
    Fill();
    // Adding items selects none of them, and no selection reads as -1. Item data of -1 could
    // therefore not be told from "nothing selected".
    EXPECT_EQ(GetSelectedComboItemData(combo), -1);
    EXPECT_TRUE(SelectComboItemByData(combo, 30));
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(GetSelectedComboItemData(combo), 30);
    EXPECT_FALSE(SelectComboItemByData(combo, 99));
    // Data that is not found ends like an index outside the list: the text is cleared.
    EXPECT_STREQ(GetWindowTextCStr(combo).c_str(), "");
    EXPECT_EQ(GetSelectedComboItemData(nullptr), -1);
}

TEST_F(HelperForm, ItemTextsInItemOrder)
{
    EXPECT_TRUE(GetComboItemTexts(combo).empty());
    Fill();
    std::vector<CStr> texts = GetComboItemTexts(combo);
    // The size is asserted, not just expected, because the following lines index the vector.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_STREQ(texts[0].c_str(), "ноль");
    EXPECT_STREQ(texts[3].c_str(), "три");
    EXPECT_TRUE(GetComboItemTexts(nullptr).empty());
}

TEST_F(HelperForm, WindowTextAsCStr)
{
    dlg.GetDlgItem(kEdit)->SetWindowText("Текст поля");
    EXPECT_STREQ(GetWindowTextCStr(dlg.GetDlgItem(kEdit)).c_str(), "Текст поля");
    // For a dialog the window text is its caption, here the one from the template.
    EXPECT_STREQ(GetWindowTextCStr(&dlg).c_str(), "Форма");
    EXPECT_STREQ(GetWindowTextCStr(nullptr).c_str(), "");
}

// GetWindowRect answers in screen coordinates, while MoveWindow places a child in its parent's
// client coordinates. Converting makes the two comparable; the child must have a parent.
CRect ChildRect(CWnd& child)
{
    CRect r;
    child.GetWindowRect(&r);
    child.GetParent()->ScreenToClient(&r);
    return r;
}

TEST_F(HelperForm, LayoutMovesAndStretchesByTheFlags)
{
    CWnd* button = dlg.GetDlgItem(kButton);
    struct Case
    {
        int flags;
        int dLeft, dTop, dWidth, dHeight;
    };
    // The deltas differ in size and sign, so swapped axes would show, and the negative dy also
    // covers shrinking. With LAYOUT_MOVE_Y and LAYOUT_GROW_X the rectangle at 100,80 of 60x40
    // becomes 100,68 of 90x40.
    const int dx = 30, dy = -12;
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {LAYOUT_MOVE_X, dx, 0, 0, 0},
        {LAYOUT_MOVE_Y, 0, dy, 0, 0},
        {LAYOUT_GROW_X, 0, 0, dx, 0},
        {LAYOUT_GROW_Y, 0, 0, 0, dy},
        {LAYOUT_MOVE_Y | LAYOUT_GROW_X, 0, dy, dx, 0},
        {LAYOUT_GROW_X | LAYOUT_GROW_Y, 0, 0, dx, dy},
        {LAYOUT_MOVE_X | LAYOUT_MOVE_Y | LAYOUT_GROW_X | LAYOUT_GROW_Y, dx, dy, dx, dy},
    };
    for (const Case& c : cases)
    {
        // The layout call works from the current rectangle, so without this reset the changes of
        // earlier cases would add up.
        button->MoveWindow(100, 80, 60, 40);
        LayoutChildControls(button, c.flags, dx, dy);
        CRect r = ChildRect(*button);
        EXPECT_EQ(r.left, 100 + c.dLeft) << c.flags;
        EXPECT_EQ(r.top, 80 + c.dTop) << c.flags;
        EXPECT_EQ(r.Width(), 60 + c.dWidth) << c.flags;
        EXPECT_EQ(r.Height(), 40 + c.dHeight) << c.flags;
    }
}

TEST_F(HelperForm, LayoutLeavesAWindowWithoutParentAlone)
{
    CRect before;
    dlg.GetWindowRect(&before);
    LayoutChildControls(&dlg, LAYOUT_MOVE_X | LAYOUT_GROW_Y, 50, 50);
    // The null call has no result to compare; it only has to return.
    LayoutChildControls(nullptr, LAYOUT_MOVE_X, 50, 50);
    CRect after;
    dlg.GetWindowRect(&after);
    EXPECT_EQ(before, after);
}

// ---- file prompt ------------------------------------------------------------

TEST(PromptForXmlFile, OpenAndSaveAskForXmlFiles)
{
    struct Case
    {
        int mode;
        bool open;
        const char* title;
    };
    const Case cases[] = {{PROMPT_OPEN, true, nullptr}, {PROMPT_SAVE, false, "Сохранить квесты"}};
    for (const Case& c : cases)
    {
        mfc::ScriptedResponder user;
        // The answer is queued before the prompt opens, as nobody is there to choose a file while
        // it runs.
        user.ChooseFile("/data/dialogs.xml");
        // The old text shows that the chosen path replaces the content and is not appended to it.
        CStr path("старое");
        EXPECT_TRUE(PromptForXmlFile(c.mode, path, c.title));
        EXPECT_STREQ(path.c_str(), "/data/dialogs.xml");
        ASSERT_EQ(user.fileDialogs().size(), 1u);
        const mfc::FileDialogRequest& asked = user.fileDialogs()[0];
        EXPECT_EQ(asked.open, c.open);
        EXPECT_EQ(asked.owner, nullptr);
        EXPECT_EQ(asked.title, c.title ? c.title : "");
        ASSERT_EQ(asked.filters.size(), 2u);
        EXPECT_EQ(asked.filters[0].first, "XML files (*.xml)");
        EXPECT_EQ(asked.filters[0].second, "*.xml");
        EXPECT_EQ(asked.filters[1].first, "All Files (*.*)");
        EXPECT_EQ(asked.filters[1].second, "*.*");
        // Filter indexes count from 1, so this preselects the XML filter, filters[0].
        EXPECT_EQ(asked.filterIndex, 1);
        EXPECT_TRUE(asked.flags & OFN_HIDEREADONLY);
        EXPECT_TRUE(user.faults().empty());
    }
}

TEST(PromptForXmlFile, ANameWithoutExtensionGetsXml)
{
    mfc::ScriptedResponder user;
    // The answers are used in the order they were queued. The first name has no extension and gets
    // ".xml"; the second keeps its ".txt", so the extension is added but never replaced.
    user.ChooseFile("/data/quests");
    user.ChooseFile("/data/notes.txt");
    CStr path;
    EXPECT_TRUE(PromptForXmlFile(PROMPT_SAVE, path, nullptr));
    EXPECT_STREQ(path.c_str(), "/data/quests.xml");
    EXPECT_TRUE(PromptForXmlFile(PROMPT_SAVE, path, nullptr));
    EXPECT_STREQ(path.c_str(), "/data/notes.txt");
}

TEST(PromptForXmlFile, CancelIsSilent)
{
    mfc::ScriptedResponder user;
    user.CancelFileDialog();
    CStr path("старое");
    EXPECT_FALSE(PromptForXmlFile(PROMPT_OPEN, path, nullptr));
    // Cancelling empties the caller's string, so a caller that needs its old path must keep a
    // copy.
    EXPECT_TRUE(path.empty());
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_TRUE(user.faults().empty());
}

TEST(PromptForXmlFile, AnErrorIsShownWithItsCode)
{
    // A path longer than the prompt's 256-character buffer fails the dialog.
    std::string tooLong = "/" + std::string(300, 'a') + ".xml";
    for (int mode : {PROMPT_OPEN, PROMPT_SAVE})
    {
        mfc::ScriptedResponder user;
        user.ChooseFile(tooLong.c_str());
        // The error box waits for a button, so its answer has to be queued along with the file
        // name.
        user.AnswerMessageBox(IDOK);
        CStr path("старое");
        EXPECT_FALSE(PromptForXmlFile(mode, path, nullptr));
        EXPECT_TRUE(path.empty());
        ASSERT_EQ(user.messageBoxes().size(), 1u);
        const mfc::MessageBoxRequest& box = user.messageBoxes()[0];
        EXPECT_EQ(box.text, "Ошибка в функции GetOpenFileName: код ошибки " + std::to_string(FNERR_BUFFERTOOSMALL));
        EXPECT_EQ(box.caption, "Ошибка");
        EXPECT_EQ(box.owner, nullptr);
        // The mask 0xF0 picks the icon bits out of the type, leaving the button bits out of the
        // comparison.
        EXPECT_EQ(box.type & 0xF0u, static_cast<UINT>(MB_ICONERROR));
        EXPECT_TRUE(user.faults().empty());
    }
}

TEST(PromptForXmlFile, AnotherModeShowsNothing)
{
    mfc::ScriptedResponder user;
    CStr path("старое");
    // Mode 2 is neither open nor save. It returns true with an empty path, so a true result alone
    // does not mean that a file was chosen.
    EXPECT_TRUE(PromptForXmlFile(2, path, nullptr));
    EXPECT_TRUE(path.empty());
    EXPECT_TRUE(user.fileDialogs().empty());
}

}  // namespace
