// Editing on the reply page: change tracking, apply to a shared reply,
// renames, the name checks, default names and the settings dialog.
#include "DlgOptions.h"
#include "ReplyPageTest.h"

#include "mfc/User.h"

using namespace replytest;

namespace {

// One NPC reply shown under three parents, and a free-standing pair.
const std::vector<Row> kShared = {
    {"Root", "hub", "NPC", "p1 p2 p3"},
    {"Root", "p1", "PLAYER", "shared"},
    {"Root", "p2", "PLAYER", "shared"},
    {"Root", "p3", "PLAYER", "shared"},
    {"Root", "shared", "NPC", "", "общий ответ"},
    {"Root", "other", "NPC", ""},
};

// Each test loads its own rows, edits through the page's real controls and then compares three
// places: the reply object, the tree items and the message boxes.
class ReplyEdit : public ReplyPageTest
{
protected:
    // Sets the whole text of a field and leaves the edit pending. The reply itself changes only
    // once ApplyEdits, the Apply button or a change of selection takes the edit over.
    void Replace(int id, const char* text)
    {
        CWnd& field = Ctl(id);
        mfc::user::Focus(field);
        mfc::user::TextEdited(field, text, 0, 0);
    }
    // Gives the text of every tree item that shows the reply, one entry per occurrence. The name
    // must be the current one, since after a rename Reply gives null for the old name.
    std::vector<std::string> ItemTexts(const char* name)
    {
        std::vector<HTREEITEM> items;
        page->CollectOccurrences(Reply(name), nullptr, items);
        std::vector<std::string> out;
        for (HTREEITEM i : items)
            out.push_back(Tree().GetItemText(i).GetString());
        return out;
    }
};

TEST_F(ReplyEdit, TypingMarksTheFieldsEditedAndEnablesApply)
{
    Open(kShared);
    // Applying changes no item, so the handles stay good.
    HTREEITEM p1 = Must("Root/hub/p1");
    HTREEITEM other = Must("Root/other");
    // One field per pass, so a field whose typing goes unnoticed fails with its own id. The item
    // handle, not the name, leads back to the reply, because the last pass renames it.
    for (int id : {IDC_TEXT, IDC_CONDITION, IDC_RESULT, IDC_NAME})
    {
        ASSERT_TRUE(SelectItem(p1)) << id;
        EXPECT_FALSE(page->IsEdited());
        ASSERT_TRUE(mfc::user::Type(Ctl(id), "x")) << id;
        EXPECT_TRUE(page->IsEdited()) << id;
        EXPECT_TRUE(Ctl(IDC_APPLY).IsWindowEnabled()) << id;
        // Leaving the reply applies without asking.
        ASSERT_TRUE(SelectItem(other)) << id;
        EXPECT_FALSE(page->IsEdited());
        EXPECT_FALSE(Ctl(IDC_APPLY).IsWindowEnabled());
    }
    EXPECT_TRUE(user.messageBoxes().empty());
    // The IDC_NAME pass renamed the reply, so the old name finds nothing and the reply is reached
    // through its item.
    EXPECT_EQ(Reply("p1"), nullptr);
    PvReply* renamed = page->ReplyOf(p1);
    EXPECT_NE(renamed->GetText().find("x"), -1);
    EXPECT_NE(renamed->GetScriptCondition().find("x"), -1);
    EXPECT_NE(renamed->GetScriptResult().find("x"), -1);
    // "p1" was the first of the three names in the hub's list. The rename must replace it there
    // too, or the hub would lead to a reply that no longer exists.
    EXPECT_EQ(Next("hub")[0], renamed->GetName().c_str());
}

TEST_F(ReplyEdit, ApplyOnAReplyShownThreeTimesChangesAllThreeItems)
{
    Open(kShared);
    // Only the occurrence under p2 is selected; the items under p1 and p3 must follow although
    // nobody touched them.
    ASSERT_TRUE(Select("Root/hub/p2/shared"));
    Replace(IDC_TEXT, "новый ответ");
    Replace(IDC_CONDITION, "a == 1");
    Replace(IDC_RESULT, "b = 2");
    ASSERT_TRUE(mfc::user::Click(Ctl(IDC_APPLY)));
    // Three entries, because p1, p2 and p3 each list "shared". The items show the reply's text,
    // not its name.
    EXPECT_EQ(ItemTexts("shared"), std::vector<std::string>(3, "новый ответ"));
    PvReply* shared = Reply("shared");
    EXPECT_EQ(shared->GetText(), "новый ответ");
    EXPECT_EQ(shared->GetScriptCondition(), "a == 1");
    EXPECT_EQ(shared->GetScriptResult(), "b = 2");
    // The role is not among the edited fields, so an apply must leave it as loaded.
    EXPECT_EQ(shared->GetRole(), NPC);
    EXPECT_FALSE(page->IsEdited());
    EXPECT_FALSE(Ctl(IDC_APPLY).IsWindowEnabled());
    // Modified, and with a current file the file can be saved.
    EXPECT_TRUE(page->IsModified());
    EXPECT_TRUE(Ctl(IDC_SAVE).IsWindowEnabled());
}

TEST_F(ReplyEdit, ARenameRewritesTheNameInEveryParent)
{
    Open(kShared);
    ASSERT_TRUE(Select("Root/hub/p3/shared"));
    Replace(IDC_NAME, "answer");
    ASSERT_TRUE(page->ApplyEdits());
    EXPECT_EQ(Reply("shared"), nullptr);
    ASSERT_NE(Reply("answer"), nullptr);
    // Parents refer to a child by name, so each list has to be rewritten. One stale entry would
    // cut that parent off from the reply.
    for (const char* parent : {"p1", "p2", "p3"})
        EXPECT_EQ(Next(parent), std::vector<std::string>({"answer"})) << parent;
    EXPECT_EQ(CountItems("answer"), 3);
    CStr reason;
    EXPECT_TRUE(replies.Validate(&reason)) << reason.c_str();
}

TEST_F(ReplyEdit, NameErrorsAreShownAndChangeNothing)
{
    struct Case
    {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"", "Невозможно создать реплику с пустым именем"},
        {"other", "Реплика с именем \"other\" уже существует"},
        {"два слова", "Имя реплики \"два слова\" не может содержать пробел"},
    };
    Open(kShared);
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Select("Root/hub/p1/shared"));
        // A good text goes along with the bad name, to show that a refused name stops the whole
        // apply and not just the rename.
        Replace(IDC_TEXT, "не сохранится");
        Replace(IDC_NAME, c.name);
        // The recorded boxes pile up over the cases, so each case checks for exactly one more than
        // before.
        const size_t boxes = user.messageBoxes().size();
        // The answer is queued before the call, because the box comes up and is answered inside
        // ApplyEdits.
        user.AnswerMessageBox(IDOK);
        EXPECT_FALSE(page->ApplyEdits()) << c.name;
        ASSERT_EQ(user.messageBoxes().size(), boxes + 1) << c.name;
        EXPECT_EQ(user.messageBoxes().back().text, c.message);
        EXPECT_EQ(user.messageBoxes().back().caption, "Ошибка");
        // The mask leaves the button bits out of the comparison.
        EXPECT_EQ(user.messageBoxes().back().type & MB_ICONERROR, UINT(MB_ICONERROR));
        EXPECT_EQ(Reply("shared")->GetText(), "общий ответ") << c.name;
        EXPECT_TRUE(page->IsEdited());
        // Put the field back so that the next case can leave the reply.
        Replace(IDC_NAME, "shared");
        // The text goes back as well: a later apply would otherwise store the refused text, and
        // the check against the original one would fail.
        Replace(IDC_TEXT, "общий ответ");
    }
    // Its own name passes.
    EXPECT_TRUE(page->ApplyEdits());
}

TEST_F(ReplyEdit, LeavingWithAnEmptyNameKeepsTheSelection)
{
    Open(kShared);
    ASSERT_TRUE(Select("Root/other"));
    Replace(IDC_NAME, "");
    HTREEITEM before = Tree().GetSelectedItem();
    user.AnswerMessageBox(IDOK);
    // A change of selection applies the pending edits first. The empty name makes that fail, so
    // the change is refused and the old item stays selected.
    EXPECT_FALSE(SelectItem(Must("Root/hub")));
    EXPECT_EQ(Tree().GetSelectedItem(), before);
    ASSERT_EQ(user.messageBoxes().size(), 1u);
    EXPECT_EQ(user.messageBoxes()[0].text, "Невозможно создать реплику с пустым именем");
}

TEST_F(ReplyEdit, DefaultNamesCountFromTheLargerOfTheSettingAndTheReplyCount)
{
    std::vector<Row> rows;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("r" + std::to_string(i));
    // Names the templates would give for 40 and 41 are taken.
    names.push_back("Dlg_npc_000040");
    names.push_back("Dlg_pl_000041");
    // The rows are built only when the list of names is complete: a push_back can move the
    // strings, and a c_str pointer taken before it could dangle.
    for (const std::string& n : names)
        rows.push_back({"Root", n.c_str(), "NPC", ""});
    Open(rows);
    // 42 replies: the search starts at 42, which is free.
    EXPECT_EQ(page->NextDefaultNameNumber(), 42);
    // The setting is still 0, so the count of 42 wins, and %06d turns it into 000042. Asking does
    // not use the number up: the NPC name below gets 42 as well.
    EXPECT_EQ(page->DefaultNameForNewReply(PLAYER), "Dlg_pl_000042");
    EXPECT_EQ(page->DefaultNameForNewReply(NPC), "Dlg_npc_000042");
    // A role that is neither player nor NPC gets an empty name.
    EXPECT_EQ(page->DefaultNameForNewReply(ROLE_INVALID), "");
}

TEST_F(ReplyEdit, TheSearchSkipsNumbersEitherTemplateHasTaken)
{
    Open({{"Root", "Dlg_npc_000001", "NPC", ""}, {"Root", "Dlg_pl_000002", "NPC", ""}, {"Root", "x", "NPC", ""}});
    // Three replies: 3 is free.
    EXPECT_EQ(page->NextDefaultNameNumber(), 3);
    page->ResetPage();
    // Two replies, so the search starts at 2. The NPC template has taken 2 and the player template
    // 3, which leaves 4. Names alone count: the reply called Dlg_pl_000003 is an NPC.
    Open({{"Root", "Dlg_npc_000002", "NPC", ""}, {"Root", "Dlg_pl_000003", "NPC", ""}});
    EXPECT_EQ(page->NextDefaultNameNumber(), 4);
}

TEST_F(ReplyEdit, ATypedNameThatWasNotAppliedNamesTheNextNewReply)
{
    Open({{"Root", "N", "NPC", ""}});
    ASSERT_TRUE(Select("Root/N"));
    Replace(IDC_NAME, "typed");
    // The pending name wins over the templates, whatever role is asked for.
    EXPECT_EQ(page->DefaultNameForNewReply(PLAYER), "typed");
    // Adding the child selects it, which applies the pending rename first:
    // now the name is taken, so the selection stays on the old reply.
    user.AnswerMessageBox(IDOK);
    EXPECT_TRUE(page->AddPlayerReply(CDlgConversations::MODE_CHILD, nullptr));
    ASSERT_NE(Reply("typed"), nullptr);
    // The PLAYER role shows that "typed" is the new child and not N, which is an NPC and whose
    // rename failed.
    EXPECT_EQ(Reply("typed")->GetRole(), PLAYER);
    ASSERT_FALSE(user.messageBoxes().empty());
    EXPECT_EQ(user.messageBoxes().back().text, "Реплика с именем \"typed\" уже существует");
    EXPECT_EQ(page->ReplyOf(Tree().GetSelectedItem()), Reply("N"));
}

TEST_F(ReplyEdit, TheSearchForAFreeNumberEndsWhenATemplateGivesOneNameForAll)
{
    // A long prefix and the widest number: the digits fall beyond the
    // longest name, so every number gives the same name, which is taken.
    const std::string prefix(100, 'x');
    // 100 + 923 makes 1023 characters, where a name is cut. Uncut, the template would give 100 +
    // 999 = 1099, with the digits at the very end.
    const std::string taken = prefix + std::string(923, '0');
    Open({{"Root", taken.c_str(), "NPC", ""}, {"Root", "other", "NPC", ""}});
    const std::string wide = prefix + "%0999d";
    user.OnModal(IDD_OPTIONS, [&](CDialog& dlg) {
        mfc::user::TextEdited(*dlg.GetDlgItem(IDC_PLAYER_TEMPLATE), wide.c_str(), 0, 0);
        mfc::user::Click(*dlg.GetDlgItem(IDOK));
    });
    ASSERT_TRUE(mfc::user::Click(Ctl(IDC_OPTIONS)));
    ASSERT_EQ(page->GetPlayerNameTemplate(), wide.c_str());
    ASSERT_EQ(FormatReplyNameTemplate(wide.c_str(), 7), taken.c_str());
    // Two replies: the search starts at 2 and gives up after 2 * 2 + 1.
    EXPECT_EQ(page->NextDefaultNameNumber(), 7);
}

// ---- name templates ---------------------------------------------------------

TEST(ReplyNameTemplate, OnlyOneIntegerConversionWithFlagsAndWidthIsATemplate)
{
    struct Case
    {
        const char* text;
        bool valid;
        const char* formatted;  // with 7
    };
    // A doubled percent sign is plain text, so "100%%_%u" still holds one conversion. Refused are
    // conversions that would not match a single int argument (%s, %n, %ld, two of them, or the
    // extra width argument of %*d), any precision, and a width of four digits.
    const Case cases[] = {
        {"Dlg_pl_%06d", true, "Dlg_pl_000007"},
        {"%d", true, "7"},
        {"x%-4iy", true, "x7   y"},
        {"%+d", true, "+7"},
        {"h%03x", true, "h007"},
        {"100%%_%u", true, "100%_7"},
        {"%o%%", true, "7%"},
        {"", false, ""},
        {"без числа", false, ""},
        {"%s", false, ""},
        {"%d_%d", false, ""},
        {"%ld", false, ""},
        {"%n", false, ""},
        {"%.3d", false, ""},
        {"%1000d", false, ""},
        {"%", false, ""},
        {"%*d", false, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsReplyNameTemplate(c.text), c.valid) << c.text;
        // A refused template formats to an empty name, not to its own text.
        EXPECT_EQ(FormatReplyNameTemplate(c.text, 7), c.formatted) << c.text;
    }
}

TEST_F(ReplyEdit, TheSettingsDialogShowsTheValuesAndOkTakesThemBack)
{
    // The handler only gets registered here. It runs while the dialog is open, which is during the
    // click on IDC_OPTIONS below.
    user.OnModal(IDD_OPTIONS, [](CDialog& dlg) {
        CString text;
        dlg.GetDlgItem(IDC_NUMBER)->GetWindowText(text);
        EXPECT_EQ(text, "0");
        dlg.GetDlgItem(IDC_PLAYER_TEMPLATE)->GetWindowText(text);
        EXPECT_EQ(text, "Dlg_pl_%06d");
        dlg.GetDlgItem(IDC_NPC_TEMPLATE)->GetWindowText(text);
        EXPECT_EQ(text, "Dlg_npc_%06d");
        mfc::user::TextEdited(*dlg.GetDlgItem(IDC_NUMBER), "25", 2, 2);
        mfc::user::TextEdited(*dlg.GetDlgItem(IDC_PLAYER_TEMPLATE), "pl%d", 0, 0);
        mfc::user::TextEdited(*dlg.GetDlgItem(IDC_NPC_TEMPLATE), "npc%04d", 0, 0);
        mfc::user::Click(*dlg.GetDlgItem(IDOK));
    });
    ASSERT_TRUE(mfc::user::Click(Ctl(IDC_OPTIONS)));
    EXPECT_EQ(page->GetNextNameNumber(), 25);
    EXPECT_EQ(page->GetPlayerNameTemplate(), "pl%d");
    EXPECT_EQ(page->GetNpcNameTemplate(), "npc%04d");
    // No replies are loaded, so the setting of 25 is the larger number, and %04d pads it to 0025.
    EXPECT_EQ(page->DefaultNameForNewReply(NPC), "npc0025");

    // The number it was given shows again, not the spin's start.
    user.OnModal(IDD_OPTIONS, [](CDialog& dlg) {
        CString text;
        dlg.GetDlgItem(IDC_NUMBER)->GetWindowText(text);
        EXPECT_EQ(text, "25");
        // "never" holds no conversion and OK would refuse it; Cancel drops it and the values taken
        // earlier stay.
        mfc::user::TextEdited(*dlg.GetDlgItem(IDC_PLAYER_TEMPLATE), "never", 0, 0);
        mfc::user::Click(*dlg.GetDlgItem(IDCANCEL));
    });
    ASSERT_TRUE(mfc::user::Click(Ctl(IDC_OPTIONS)));
    EXPECT_EQ(page->GetPlayerNameTemplate(), "pl%d");
    EXPECT_EQ(page->GetNextNameNumber(), 25);
}

TEST_F(ReplyEdit, TheSettingsDialogRefusesATemplateThatIsNotOneIntegerConversion)
{
    user.OnModal(IDD_OPTIONS, [this](CDialog& dlg) {
        mfc::user::TextEdited(*dlg.GetDlgItem(IDC_NPC_TEMPLATE), "npc_%s", 0, 0);
        mfc::user::Click(*dlg.GetDlgItem(IDOK));
        // Still open, with the message shown.
        EXPECT_TRUE(dlg.IsModalLoopRunning());
        ASSERT_EQ(user.messageBoxes().size(), 1u);
        // The message has to quote the refused template, so the user can tell which of the two
        // fields is meant.
        EXPECT_NE(user.messageBoxes()[0].text.find("\"npc_%s\""), std::string::npos);
        EXPECT_EQ(user.messageBoxes()[0].caption, "Ошибка");
        mfc::user::TextEdited(*dlg.GetDlgItem(IDC_NPC_TEMPLATE), "npc_%d", 0, 0);
        mfc::user::Click(*dlg.GetDlgItem(IDOK));
        EXPECT_FALSE(dlg.IsModalLoopRunning());
    });
    // Queued before the click: the message comes up inside the handler above, which runs during
    // that click.
    user.AnswerMessageBox(IDOK);
    ASSERT_TRUE(mfc::user::Click(Ctl(IDC_OPTIONS)));
    EXPECT_EQ(page->GetNpcNameTemplate(), "npc_%d");
}

TEST_F(ReplyEdit, TheSpinStepsTheNumber)
{
    user.OnModal(IDD_OPTIONS, [](CDialog& dlg) {
        auto& spin = *static_cast<CSpinButtonCtrl*>(dlg.GetDlgItem(IDC_NUMBER_SPIN));
        // Nothing is typed into the number field. Two steps up from 0 must reach the page as 2
        // through OK.
        mfc::user::StepSpin(spin, 1);
        mfc::user::StepSpin(spin, 1);
        mfc::user::Click(*dlg.GetDlgItem(IDOK));
    });
    ASSERT_TRUE(mfc::user::Click(Ctl(IDC_OPTIONS)));
    EXPECT_EQ(page->GetNextNameNumber(), 2);
}

}  // namespace
