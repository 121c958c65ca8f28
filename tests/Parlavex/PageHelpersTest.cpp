// The helpers both pages share: the time-limit text, the combo and text
// helpers, the resize helper and the XML file prompt.
#include "PageHelpers.h"

#include "mfc/ScriptedResponder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace mfc::rc;

int64_t Pack(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute)
{
    return ((((year * 13 + month) * 32 + day) * 24 + hour) * 60 + minute) * 60000;
}

// ---- time limit text ------------------------------------------------------

struct ParseCase
{
    const char* text;
    int64_t expected;
};

TEST(TimeForComplete, ParseReadsMonthsDaysHoursMinutesYears)
{
    const ParseCase cases[] = {
        {"", -1},
        {" ", Pack(0, 1, 1, 0, 0)},
        {"2 10 5 30", Pack(0, 2, 10, 5, 30)},
        {"1,2;3:4/5", Pack(5, 1, 2, 3, 4)},
        {"1\\2.3\t4", Pack(0, 1, 2, 3, 4)},
        {",,  ;;3  ", Pack(0, 3, 1, 0, 0)},
        {"1 2 3 4 5 6 7", Pack(5, 1, 2, 3, 4)},
        {"5d 3x", Pack(0, 5, 3, 0, 0)},
        {"abc def", Pack(0, 1, 1, 0, 0)},
        {"13 31 24 60", Pack(0, 12, 30, 23, 59)},
        {"-4 -1", Pack(0, 1, 1, 0, 0)},
        {"6", Pack(0, 6, 1, 0, 0)},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(ParseTimeForComplete(c.text), c.expected) << "'" << c.text << "'";
    EXPECT_EQ(ParseTimeForComplete(nullptr), -1);
}

TEST(TimeForComplete, FormatFoldsYearsIntoMonths)
{
    EXPECT_STREQ(FormatTimeForComplete(-1).c_str(), "");
    EXPECT_STREQ(FormatTimeForComplete(Pack(0, 2, 10, 5, 30)).c_str(), "2 10 5 30");
    EXPECT_STREQ(FormatTimeForComplete(Pack(1, 2, 10, 5, 30)).c_str(), "14 10 5 30");
    EXPECT_STREQ(FormatTimeForComplete(Pack(0, 1, 1, 0, 0)).c_str(), "1 1 0 0");
}

TEST(TimeForComplete, ALimitUnderAYearSurvivesTheRoundTripALongerOneDoesNot)
{
    EXPECT_STREQ(FormatTimeForComplete(ParseTimeForComplete("2 10 5 30")).c_str(), "2 10 5 30");
    int64_t yearAndMore = Pack(1, 2, 10, 5, 30);
    EXPECT_EQ(ParseTimeForComplete(FormatTimeForComplete(yearAndMore).c_str()), Pack(0, 12, 10, 5, 30));
}

TEST(TimeForComplete, HugeNumbersNeitherWrapNorOverflow)
{
    int64_t huge = ParseTimeForComplete("1 1 0 0 99999999999");
    EXPECT_GT(huge, ParseTimeForComplete("1 1 0 0 100000"));
    // The month count of the text is months + 12 * years, well beyond int.
    CStr text = FormatTimeForComplete(huge);
    EXPECT_GT(std::stoll(text.c_str()), 12LL * 200000000);
}

// ---- controls ---------------------------------------------------------------

enum : int
{
    kTestForm = 990,
    kCombo = 1001,
    kEdit = 1002,
    kButton = 1003,
};

class HelperForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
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
        ASSERT_TRUE(dlg.Create(kTestForm));
        dlg.ShowWindow(SW_SHOW);
        combo = static_cast<CComboBox*>(dlg.GetDlgItem(kCombo));
        ASSERT_NE(combo, nullptr);
    }
    void TearDown() override { dlg.DestroyWindow(); }

    // Items "ноль" .. with the data 10, 20, 30, 20.
    void Fill()
    {
        const char* texts[] = {"ноль", "один", "два", "три"};
        const int data[] = {10, 20, 30, 20};
        for (int i = 0; i < 4; ++i)
            combo->SetItemData(combo->AddString(texts[i]), data[i]);
    }

    CDialog dlg;
    CComboBox* combo = nullptr;
};

TEST_F(HelperForm, FindComboItemByDataAnswersTheFirstMatch)
{
    Fill();
    EXPECT_EQ(FindComboItemByData(combo, 10), 0);
    EXPECT_EQ(FindComboItemByData(combo, 20), 1);
    EXPECT_EQ(FindComboItemByData(combo, 30), 2);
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
            EXPECT_EQ(combo->GetCurSel(), 1) << c.index;
        }
    }
}

TEST_F(HelperForm, SelectComboItemWithoutComboIsMisuse)
{
    test::AssertRecorder asserts;
    EXPECT_FALSE(SelectComboItem(nullptr, 0));
    EXPECT_FALSE(asserts.expressions().empty());
}

TEST_F(HelperForm, SelectByDataAndReadTheSelectedData)
{
    Fill();
    EXPECT_EQ(GetSelectedComboItemData(combo), -1);
    EXPECT_TRUE(SelectComboItemByData(combo, 30));
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(GetSelectedComboItemData(combo), 30);
    EXPECT_FALSE(SelectComboItemByData(combo, 99));
    EXPECT_STREQ(GetWindowTextCStr(combo).c_str(), "");
    EXPECT_EQ(GetSelectedComboItemData(nullptr), -1);
}

TEST_F(HelperForm, ItemTextsInItemOrder)
{
    EXPECT_TRUE(GetComboItemTexts(combo).empty());
    Fill();
    std::vector<CStr> texts = GetComboItemTexts(combo);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_STREQ(texts[0].c_str(), "ноль");
    EXPECT_STREQ(texts[3].c_str(), "три");
    EXPECT_TRUE(GetComboItemTexts(nullptr).empty());
}

TEST_F(HelperForm, WindowTextAsCStr)
{
    dlg.GetDlgItem(kEdit)->SetWindowText("Текст поля");
    EXPECT_STREQ(GetWindowTextCStr(dlg.GetDlgItem(kEdit)).c_str(), "Текст поля");
    EXPECT_STREQ(GetWindowTextCStr(&dlg).c_str(), "Форма");
    EXPECT_STREQ(GetWindowTextCStr(nullptr).c_str(), "");
}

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
        user.ChooseFile("/data/dialogs.xml");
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
        EXPECT_EQ(asked.filterIndex, 1);
        EXPECT_TRUE(asked.flags & OFN_HIDEREADONLY);
        EXPECT_TRUE(user.faults().empty());
    }
}

TEST(PromptForXmlFile, ANameWithoutExtensionGetsXml)
{
    mfc::ScriptedResponder user;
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
        user.AnswerMessageBox(IDOK);
        CStr path("старое");
        EXPECT_FALSE(PromptForXmlFile(mode, path, nullptr));
        EXPECT_TRUE(path.empty());
        ASSERT_EQ(user.messageBoxes().size(), 1u);
        const mfc::MessageBoxRequest& box = user.messageBoxes()[0];
        EXPECT_EQ(box.text, "Ошибка в функции GetOpenFileName: код ошибки " + std::to_string(FNERR_BUFFERTOOSMALL));
        EXPECT_EQ(box.caption, "Ошибка");
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.type & 0xF0u, static_cast<UINT>(MB_ICONERROR));
        EXPECT_TRUE(user.faults().empty());
    }
}

TEST(PromptForXmlFile, AnotherModeShowsNothing)
{
    mfc::ScriptedResponder user;
    CStr path("старое");
    EXPECT_TRUE(PromptForXmlFile(2, path, nullptr));
    EXPECT_TRUE(path.empty());
    EXPECT_TRUE(user.fileDialogs().empty());
}

}  // namespace
