// The replies file on the page: open, reload, new, save and save as behind
// the question about unsaved changes, and the syntax check of the scripts.
#include "ReplyPageTest.h"

#include "core/Kernel.h"
#include "script/ScriptServer.h"

#include "mfc/User.h"

extern "C" {
#include <lua.h>
}

using namespace replytest;

namespace {

const std::vector<Row> kFile = {
    {"Root", "hello", "NPC", "bye", "Привет"},
    {"Root", "bye", "PLAYER", "", "Пока"},
};
// Shares no name with kFile, so finding "other" and missing "hello" proves that the file was
// replaced and not merged.
const std::vector<Row> kOtherFile = {{"Root", "other", "NPC", ""}};

const char* kQuestion = "Дерево реплик было изменено. Сохранить изменения?";

class ReplyFiles : public ReplyPageTest
{
public:
    // Opens the file and applies a new text to "hello".
    void OpenAndEdit()
    {
        // Open returns the path of the file it wrote, which the tests later compare with the
        // current file name.
        path = Open(kFile);
        ASSERT_TRUE(Select("Root/hello"));
        mfc::user::TextEdited(Ctl(IDC_TEXT), "изменено", 0, 0);
        ASSERT_TRUE(mfc::user::Click(Ctl(IDC_APPLY)));
        // Without an applied change no question would come up, and the tests built on this would
        // check nothing.
        ASSERT_TRUE(page->IsModified());
    }
    std::string path;
};

// ---- the save question --------------------------------------------------------

enum class Action
{
    kNew,
    kOpen,
    kReload,
    // Has no button in these tests: AskSaveChanges is called directly and its result checked.
    kClose,
};
// A yes has three entries because it can end in three ways, and only a finished save allows the
// data to be dropped.
enum class Answer
{
    kCancel,
    kNo,
    kYesSaved,
    kYesDialogCancelled,
    kYesSaveFailed,
};

// Every action is paired with every answer, 4 * 5 = 20 cases, so no action can treat an answer
// differently from the others unnoticed.
class SaveQuestion : public ReplyFiles, public ::testing::WithParamInterface<std::tuple<Action, Answer>>
{
};

// All the user's replies are queued first, then the action runs, then the question is checked.
// After that a case either proves that nothing changed and returns, or checks what its action left
// behind.
TEST_P(SaveQuestion, GoesOnOnlyWhenTheDataMayBeDropped)
{
    const Action action = std::get<0>(GetParam());
    const Answer answer = std::get<1>(GetParam());
    OpenAndEdit();
    const std::string other = dir.file("other.xml");
    test::WriteFile(other, RepliesXml(kOtherFile));
    const std::string saved = dir.file("saved.xml");
    // These folders are not created, so the save has to fail.
    const std::string unwritable = dir.file("no/such/folder/x.xml");

    user.AnswerMessageBox(answer == Answer::kCancel ? IDCANCEL : answer == Answer::kNo ? IDNO : IDYES);
    if (answer == Answer::kYesSaved)
        user.ChooseFile(saved.c_str());
    if (answer == Answer::kYesDialogCancelled)
        user.CancelFileDialog();
    if (answer == Answer::kYesSaveFailed)
    {
        user.ChooseFile(unwritable.c_str());
        // The failed save shows a box of its own, after the question, and that one needs an answer
        // too.
        user.AnswerMessageBox(IDOK);
    }
    // No gives the data up and a finished save keeps it in a file. In the other three cases the
    // edit exists only on the page, so the action must not go on.
    const bool goesOn = answer == Answer::kNo || answer == Answer::kYesSaved;
    // Queued after the save's choice, because the save dialog comes up first: with kYesSaved the
    // first choice is saved.xml and the second other.xml. Where the action stops, no open dialog
    // is expected and none is prepared.
    if (action == Action::kOpen && goesOn)
        user.ChooseFile(other.c_str());

    // Only kClose assigns this; the other actions show their outcome on the page.
    bool agreed = true;
    switch (action)
    {
    case Action::kNew: mfc::user::Click(Ctl(IDC_NEW_FILE)); break;
    case Action::kOpen: mfc::user::Click(Ctl(IDC_OPEN)); break;
    case Action::kReload: mfc::user::Click(Ctl(IDC_RELOAD)); break;
    case Action::kClose: agreed = page->AskSaveChanges(); break;
    }

    // At least one, since a failed save adds its error box behind the question.
    ASSERT_GE(user.messageBoxes().size(), 1u);
    EXPECT_EQ(user.messageBoxes()[0].text, kQuestion);
    EXPECT_EQ(user.messageBoxes()[0].caption, "Сохранить");
    EXPECT_EQ(user.messageBoxes()[0].type, UINT(MB_YESNOCANCEL | MB_ICONQUESTION));
    if (answer == Answer::kYesSaveFailed)
    {
        ASSERT_EQ(user.messageBoxes().size(), 2u);
        EXPECT_EQ(user.messageBoxes()[1].text,
                  "Ошибка при сохранении файла " + unwritable + "Подробную информацию см. в Parlavex.log");
    }
    if (answer == Answer::kYesSaved)
    {
        // The save asked for a file even though a current one exists.
        ASSERT_GE(user.fileDialogs().size(), 2u);
        // Entry 0 is the open dialog from OpenAndEdit, so entry 1 is the one the save brought up.
        EXPECT_FALSE(user.fileDialogs()[1].open);
        // A separate manager reads the file back, so the check does not lean on the page's own
        // data.
        PvRepliesManager back;
        ASSERT_TRUE(back.LoadFromXmlFile(saved.c_str()));
        ASSERT_NE(back.FindReply("hello"), nullptr);
        EXPECT_EQ(back.FindReply("hello")->GetText(), "изменено");
    }
    if (action == Action::kClose)
    {
        EXPECT_EQ(agreed, goesOn);
    }
    if (!goesOn)
    {
        // Everything as it was: the edit, the flags, the file.
        ASSERT_NE(Reply("hello"), nullptr);
        EXPECT_EQ(Reply("hello")->GetText(), "изменено");
        EXPECT_TRUE(page->IsModified());
        // A save that was cancelled or failed must not change the current file name either.
        EXPECT_EQ(std::string(replies.GetFileName().c_str()), path);
        EXPECT_NE(Find("Root/hello"), nullptr);
        return;
    }
    switch (action)
    {
    case Action::kNew:
        EXPECT_EQ(replies.GetReplyCount(), 0);
        EXPECT_EQ(replies.GetFileName(), "");
        // Only the root item is left.
        EXPECT_EQ(Dump(), std::vector<std::string>({"Root 4"}));
        break;
    case Action::kOpen:
        EXPECT_EQ(std::string(replies.GetFileName().c_str()), other);
        EXPECT_NE(Reply("other"), nullptr);
        EXPECT_EQ(Reply("hello"), nullptr);
        break;
    case Action::kReload:
        ASSERT_NE(Reply("hello"), nullptr);
        // The loaded text returns even after kYesSaved: that save went to saved.xml, while the
        // current file, which the reload reads, was never written.
        EXPECT_EQ(Reply("hello")->GetText(), "Привет");
        break;
    case Action::kClose:
        break;
    }
    // After kClose only the result is checked, as the question by itself drops nothing from the
    // page.
    if (action != Action::kClose)
    {
        EXPECT_FALSE(page->IsModified());
    }
}

INSTANTIATE_TEST_SUITE_P(ReplyFiles, SaveQuestion,
                         ::testing::Combine(::testing::Values(Action::kNew, Action::kOpen, Action::kReload,
                                                              Action::kClose),
                                            ::testing::Values(Answer::kCancel, Answer::kNo, Answer::kYesSaved,
                                                              Answer::kYesDialogCancelled, Answer::kYesSaveFailed)));

TEST_F(ReplyFiles, WithoutChangesNothingIsAsked)
{
    path = Open(kFile);
    // No answer is queued anywhere in this test, so reload, close and new all have to get by
    // without a box.
    mfc::user::Click(Ctl(IDC_RELOAD));
    EXPECT_TRUE(page->AskSaveChanges());
    mfc::user::Click(Ctl(IDC_NEW_FILE));
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_EQ(replies.GetReplyCount(), 0);
}

TEST_F(ReplyFiles, UnappliedEditsCountAsChanges)
{
    path = Open(kFile);
    ASSERT_TRUE(Select("Root/hello"));
    // Typed but not applied: the reply itself is unchanged, yet the text would be lost, so the
    // question must come.
    mfc::user::Type(Ctl(IDC_TEXT), "!");
    ASSERT_TRUE(page->IsEdited());
    user.AnswerMessageBox(IDCANCEL);
    EXPECT_FALSE(page->AskSaveChanges());
    EXPECT_EQ(user.messageBoxes().size(), 1u);
}

// ---- save and save as ---------------------------------------------------------

TEST_F(ReplyFiles, SaveAsksBeforeOverwritingTheCurrentFile)
{
    OpenAndEdit();
    EXPECT_TRUE(Ctl(IDC_SAVE).IsWindowEnabled());
    const std::string before = test::ReadFile(path);
    // A no must leave both sides alone: the file keeps its bytes and the page stays modified, so a
    // second try is possible.
    user.AnswerMessageBox(IDNO);
    mfc::user::Click(Ctl(IDC_SAVE));
    ASSERT_EQ(user.messageBoxes().size(), 1u);
    EXPECT_EQ(user.messageBoxes()[0].text, "Файл с именем " + path + "\nуже существует. Перезаписать его?");
    EXPECT_EQ(user.messageBoxes()[0].caption, "Сохранение");
    EXPECT_EQ(user.messageBoxes()[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(test::ReadFile(path), before);
    EXPECT_TRUE(page->IsModified());

    user.AnswerMessageBox(IDYES);
    mfc::user::Click(Ctl(IDC_SAVE));
    EXPECT_FALSE(page->IsModified());
    // Save goes off because nothing is left to save, while Reload stays on because there still is
    // a current file.
    EXPECT_FALSE(Ctl(IDC_SAVE).IsWindowEnabled());
    EXPECT_TRUE(Ctl(IDC_RELOAD).IsWindowEnabled());
    PvRepliesManager back;
    ASSERT_TRUE(back.LoadFromXmlFile(path.c_str()));
    EXPECT_EQ(back.FindReply("hello")->GetText(), "изменено");
}

TEST_F(ReplyFiles, SaveAsWritesTheFileButKeepsTheCurrentName)
{
    OpenAndEdit();
    const std::string copy = dir.file("copy.xml");
    user.ChooseFile(copy.c_str());
    mfc::user::Click(Ctl(IDC_SAVE_AS));
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_EQ(std::string(replies.GetFileName().c_str()), path);
    EXPECT_EQ(Text(IDC_FILE_NAME), path);
    PvRepliesManager back;
    ASSERT_TRUE(back.LoadFromXmlFile(copy.c_str()));
    EXPECT_EQ(back.FindReply("hello")->GetText(), "изменено");
    // The changes count as saved although they went into the copy and the current file still holds
    // the old text.
    EXPECT_FALSE(page->IsModified());

    // A new model has no current file: after a save as, Save stays off.
    mfc::user::Click(Ctl(IDC_NEW_FILE));
    ASSERT_TRUE(page->AddNpcReply(CDlgConversations::MODE_CHILD, nullptr));
    EXPECT_TRUE(page->IsModified());
    // Save needs both a change and a current file; here only the change is there.
    EXPECT_FALSE(Ctl(IDC_SAVE).IsWindowEnabled());
    const std::string fresh = dir.file("fresh.xml");
    user.ChooseFile(fresh.c_str());
    mfc::user::Click(Ctl(IDC_SAVE_AS));
    EXPECT_EQ(replies.GetFileName(), "");
    EXPECT_EQ(Text(IDC_FILE_NAME), "");
    // Writing fresh.xml does not make it the current file, so there is still nothing for Save to
    // overwrite.
    EXPECT_FALSE(Ctl(IDC_SAVE).IsWindowEnabled());
    EXPECT_FALSE(test::ReadFile(fresh).empty());
}

TEST_F(ReplyFiles, PendingEditsAreAppliedBeforeASaveAndAFailedApplyStopsIt)
{
    path = Open(kFile);
    ASSERT_TRUE(Select("Root/hello"));
    // Set without a click on Apply: the save has to take the text over itself, or the file would
    // get the old one.
    mfc::user::TextEdited(Ctl(IDC_TEXT), "перед сохранением", 0, 0);
    const std::string target = dir.file("target.xml");
    user.ChooseFile(target.c_str());
    mfc::user::Click(Ctl(IDC_SAVE_AS));
    EXPECT_FALSE(page->IsEdited());
    PvRepliesManager back;
    ASSERT_TRUE(back.LoadFromXmlFile(target.c_str()));
    EXPECT_EQ(back.FindReply("hello")->GetText(), "перед сохранением");

    mfc::user::TextEdited(Ctl(IDC_NAME), "", 0, 0);
    const std::string never = dir.file("never.xml");
    user.ChooseFile(never.c_str());
    // Two answers for two boxes: first the refused name, then the save that gives up because of
    // it.
    user.AnswerMessageBox(IDOK);
    user.AnswerMessageBox(IDOK);
    mfc::user::Click(Ctl(IDC_SAVE_AS));
    ASSERT_EQ(user.messageBoxes().size(), 2u);
    EXPECT_EQ(user.messageBoxes()[0].text, "Невозможно создать реплику с пустым именем");
    EXPECT_EQ(user.messageBoxes()[1].text, "Невозможно сохранить файл реплик из-за ошибок в данных");
    EXPECT_TRUE(test::ReadFile(never).empty());
    // The edit stays pending, so the user can correct the name and save again.
    EXPECT_TRUE(page->IsEdited());
}

// ---- loading --------------------------------------------------------------------

TEST_F(ReplyFiles, AFileThatCannotBeReadIsReportedAndLeavesThePageEmpty)
{
    // A good file is loaded first, so an empty page afterwards shows that the failed load cleared
    // it.
    path = Open(kFile);
    const std::string broken = dir.file("broken.xml");
    // Breaks off inside a tag, so it is not well-formed XML and nothing of it can be used.
    test::WriteFile(broken, "<DialogsResource><Reply name=\"x\"");
    user.ChooseFile(broken.c_str());
    user.AnswerMessageBox(IDOK);
    mfc::user::Click(Ctl(IDC_OPEN));
    ASSERT_EQ(user.messageBoxes().size(), 1u);
    EXPECT_EQ(user.messageBoxes()[0].text,
              "Ошибка при загрузке файла " + broken + ". Подробную информацию см. в Parlavex.log");
    EXPECT_EQ(user.messageBoxes()[0].caption, "Ошибка");
    EXPECT_EQ(replies.GetReplyCount(), 0);
    EXPECT_EQ(Dump(), std::vector<std::string>({"Root 4"}));
    // No current file is left after the failure, so there is nothing to reload.
    EXPECT_FALSE(Ctl(IDC_RELOAD).IsWindowEnabled());
    EXPECT_EQ(Text(IDC_FILE_NAME), "");
}

TEST_F(ReplyFiles, AFileLoadedWithErrorsIsReportedOnOpening)
{
    const std::string partial = dir.file("partial.xml");
    // "SOMEONE" is not a role, so one row fails while the file as a whole can still be read.
    test::WriteFile(partial, RepliesXml({{"Root", "good", "NPC", ""}, {"Root", "bad", "SOMEONE", ""}}));
    user.ChooseFile(partial.c_str());
    user.AnswerMessageBox(IDOK);
    mfc::user::Click(Ctl(IDC_OPEN));
    ASSERT_EQ(user.messageBoxes().size(), 1u);
    const std::string& text = user.messageBoxes()[0].text;
    EXPECT_NE(text.find(partial), std::string::npos) << text;
    EXPECT_NE(text.find("Parlavex.log"), std::string::npos) << text;
    EXPECT_EQ(user.messageBoxes()[0].caption, "Предупреждение");
    EXPECT_EQ(user.messageBoxes()[0].type, UINT(MB_OK | MB_ICONWARNING));
    // What could be read is there.
    EXPECT_NE(Find("Root/good"), nullptr);
    // Unlike an unreadable file, a partly loaded one becomes the current file, and its box is a
    // warning, not an error.
    EXPECT_EQ(std::string(replies.GetFileName().c_str()), partial);
}

TEST_F(ReplyFiles, CancellingTheOpenDialogChangesNothing)
{
    path = Open(kFile);
    user.CancelFileDialog();
    mfc::user::Click(Ctl(IDC_OPEN));
    EXPECT_EQ(std::string(replies.GetFileName().c_str()), path);
    EXPECT_NE(Find("Root/hello"), nullptr);
    EXPECT_TRUE(user.messageBoxes().empty());
    // The first dialog belongs to Open, the second is the cancelled one.
    ASSERT_EQ(user.fileDialogs().size(), 2u);
    EXPECT_TRUE(user.fileDialogs()[1].open);
}

// ---- syntax check -----------------------------------------------------------------

struct SyntaxCase
{
    // Also decides the field: IDC_CHECK_RESULT goes with IDC_RESULT, the other button with
    // IDC_CONDITION.
    int button;
    const char* text;
    const char* message;  // null: no message
    // Looked for anywhere in the message; null skips that check, so a case may leave it out.
    const char* contains = nullptr;
};

class SyntaxCheck : public ReplyFiles, public ::testing::WithParamInterface<SyntaxCase>
{
};

TEST_P(SyntaxCheck, ReportsOnlyWhetherTheTextCompiles)
{
    const SyntaxCase& c = GetParam();
    path = Open(kFile);
    ASSERT_TRUE(Select("Root/hello"));
    // Not applied before the click, so the check has to judge what stands in the field, not the
    // script stored in the reply.
    mfc::user::TextEdited(Ctl(c.button == IDC_CHECK_RESULT ? IDC_RESULT : IDC_CONDITION), c.text, 0, 0);
    if (c.message)
        user.AnswerMessageBox(IDOK);
    ASSERT_TRUE(mfc::user::Click(Ctl(c.button)));
    if (!c.message)
    {
        EXPECT_TRUE(user.messageBoxes().empty());
        return;
    }
    ASSERT_EQ(user.messageBoxes().size(), 1u);
    const mfc::MessageBoxRequest& box = user.messageBoxes()[0];
    EXPECT_EQ(box.caption, "Проверка синтаксиса");
    EXPECT_EQ(box.type, UINT(MB_OK));
    // With position 0, rfind can only match at the very start, so this tests for a prefix. Lua's
    // own words follow kError and cannot be part of the constant.
    EXPECT_EQ(box.text.rfind(c.message, 0), 0u) << box.text;
    if (c.contains)
    {
        EXPECT_NE(box.text.find(c.contains), std::string::npos) << box.text;
    }
    // Nothing ran.
    lua_State* L = ScriptServer::GetLuaState();
    // Most scripts for the result field assign this global, so it would no longer be nil if the
    // check had run them and not just compiled them.
    lua_getglobal(L, "syntax_check_ran");
    EXPECT_TRUE(lua_isnil(L, -1));
    // lua_getglobal pushed one value; the stack must be left as it was found.
    lua_pop(L, 1);
}

const char* kError = "Обнаружена синтаксическая ошибка:\n";
const char* kClean = "Синтаксических ошибок не обнаружено";

// The call to error compiles and would fail only when run, and so would NoSuchCall, since Lua
// looks names up at run time. "x = 1" is a valid statement but no expression, so it fails inside
// "if (x = 1)". The case with \r\n shows that the line break reaches the compiler as a single
// space. An empty field brings up no box at all.
INSTANTIATE_TEST_SUITE_P(
    ReplyFiles, SyntaxCheck,
    ::testing::Values(
        SyntaxCase{IDC_CHECK_RESULT, "syntax_check_ran =", kError, "[string \"syntax_check_ran =\"]:1:"},
        SyntaxCase{IDC_CHECK_RESULT, "syntax_check_ran = 1; error('только при запуске')", kClean},
        SyntaxCase{IDC_CHECK_RESULT, "syntax_check_ran = 1", kClean},
        SyntaxCase{IDC_CHECK_RESULT, "syntax_check_ran = 1;\r\nx = (", kError, "syntax_check_ran = 1; x = ("},
        SyntaxCase{IDC_CHECK_RESULT, "", nullptr},
        // The condition is judged inside its if statement.
        SyntaxCase{IDC_CHECK_CONDITION, "GetPlayerMoney() >", kError, "if (GetPlayerMoney() >)"},
        SyntaxCase{IDC_CHECK_CONDITION, "RepliesManager:NoSuchCall() == 1", kClean},
        SyntaxCase{IDC_CHECK_CONDITION, "x = 1", kError},
        SyntaxCase{IDC_CHECK_CONDITION, "", nullptr}));

}  // namespace
