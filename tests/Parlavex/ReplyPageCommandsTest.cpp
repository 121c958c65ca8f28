// The reply tree's commands: the context menu and its enabling, the keys,
// adding replies and folders, deleting folders and reply occurrences.
#include "ReplyPageTest.h"

#include "mfc/User.h"

#include <map>
#include <set>

using namespace replytest;

namespace {

typedef std::vector<std::string> Lines;

// A dialogue in folder F with a looped answer, a PLAYER option without an
// answer, and a sub-folder named "Root".
const std::vector<Row> kDialogue = {
    {"Root/F", "hello", "NPC", "ask leave"},
    {"Root/F", "ask", "PLAYER", "answer"},
    {"Root/F", "answer", "NPC", "hello"},
    {"Root/F", "leave", "PLAYER", ""},
    {"Root/F/Root", "inner", "NPC", ""},
};

class ReplyCommands : public ReplyPageTest
{
protected:
    // The enabled commands of the context menu shown for the item.
    std::set<UINT> MenuFor(const std::string& path)
    {
        EXPECT_TRUE(Select(path)) << path;
        user.DismissMenu();
        const size_t shown = user.menus().size();
        mfc::user::RightClick(Tree(), TreePoint(Tree().GetSelectedItem()));
        std::set<UINT> enabled;
        EXPECT_EQ(user.menus().size(), shown + 1) << path;
        if (user.menus().size() == shown + 1)
            for (const auto& item : user.menus().back().items)
                if (!item.separator && item.enabled)
                    enabled.insert(item.id);
        return enabled;
    }
    CPoint TreePoint(HTREEITEM item)
    {
        CRect r;
        Tree().GetItemRect(item, &r, TRUE);
        return r.CenterPoint();
    }
    void Choose(const std::string& path, UINT command)
    {
        ASSERT_TRUE(Select(path)) << path;
        user.ChooseMenuItem(command);
        mfc::user::RightClick(Tree(), TreePoint(Tree().GetSelectedItem()));
    }
    void Key(const std::string& path, UINT key)
    {
        ASSERT_TRUE(Select(path)) << path;
        mfc::user::PressKey(Tree(), key);
    }
    void ExpectValid()
    {
        CStr why;
        EXPECT_TRUE(replies.Validate(&why)) << why.c_str();
        EXPECT_TRUE(Tree().Validate());
    }
};

TEST_F(ReplyCommands, TheContextMenuListsTheCommandsInOrder)
{
    Open(kDialogue);
    MenuFor("Root");
    const auto& items = user.menus().back().items;
    std::vector<UINT> ids;
    for (const auto& item : items)
        ids.push_back(item.id);
    EXPECT_EQ(ids, std::vector<UINT>({32787, 32788, 0, 32789, 32790, 0, 32799, 32801, 0, 32778}));
    EXPECT_EQ(items[0].text, "Добавить дочернюю реплику игрока");
    EXPECT_EQ(items[9].text, "Удалить");
}

TEST_F(ReplyCommands, EachItemKindEnablesItsCommands)
{
    Open(kDialogue);
    struct Case
    {
        const char* path;
        std::set<UINT> enabled;
    };
    const Case cases[] = {
        {"Root", {32787, 32788, 32799}},
        {"Root/F", {32787, 32788, 32799, 32801, 32778}},
        // A sub-folder named "Root" can be renamed but not deleted.
        {"Root/F/Root", {32787, 32788, 32799, 32801}},
        {"Root/F/hello", {32787, 32788, 32790, 32778}},
        {"Root/F/hello/ask", {32787, 32788, 32789, 32778}},
        // A looped occurrence can only be deleted.
        {"Root/F/hello/ask/answer/hello", {32778}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuFor(c.path), c.enabled) << c.path;
}

TEST_F(ReplyCommands, TheMenuAppearsOnlyForAPointInsideTheTree)
{
    Open(kDialogue);
    ASSERT_TRUE(Select("Root/F"));
    mfc::user::ContextMenuKey(Tree());
    mfc::user::RightClick(*page, CPoint(600, 5));
    EXPECT_TRUE(user.menus().empty());
}

TEST_F(ReplyCommands, ClipboardCommandsFollowTheirRules)
{
    Open(kDialogue);
    struct Case
    {
        const char* copied;  // null: empty clipboard
        const char* selected;
        std::map<UINT, bool> enabled;
    };
    const Case cases[] = {
        {nullptr, "Root/F/hello", {{32791, true}, {32793, true}, {32795, false}, {32796, false}}},
        {nullptr, "Root/F/hello/ask/answer/hello", {{32791, false}, {32793, false}}},
        {"ask", "Root/F", {{32795, true}, {32796, false}}},
        // A PLAYER reply pastes under an NPC reply with children, and as a
        // further option beside a PLAYER reply.
        {"ask", "Root/F/hello", {{32795, true}, {32796, false}}},
        {"ask", "Root/F/hello/ask", {{32795, true}, {32796, true}}},
        // An NPC reply pastes only where no answer stands yet, and as a
        // further option only beside an NPC reply at a folder's root.
        {"answer", "Root/F/hello", {{32795, false}, {32796, true}}},
        {"answer", "Root/F/hello/leave", {{32795, true}, {32796, false}}},
        {"answer", "Root/F/hello/ask/answer", {{32795, false}, {32796, false}}},
        {"answer", "Root/F/hello/ask/answer/hello", {{32795, false}, {32796, false}}},
    };
    for (const Case& c : cases)
    {
        page->SetClipboard(c.copied ? Reply(c.copied) : nullptr);
        ASSERT_TRUE(Select(c.selected)) << c.selected;
        for (const auto& [command, on] : c.enabled)
            EXPECT_EQ(page->IsCommandEnabled(command), on)
                << (c.copied ? c.copied : "-") << " on " << c.selected << " command " << command;
    }
}

TEST_F(ReplyCommands, AddingAPlayerChildToAFolderMakesTheAnswerFirst)
{
    Open(kDialogue);
    Choose("Root/F", 32787);
    // Five replies before: the answer is named from 5, the option from 6.
    ASSERT_NE(Reply("Dlg_npc_000005"), nullptr);
    ASSERT_NE(Reply("Dlg_pl_000006"), nullptr);
    EXPECT_EQ(Reply("Dlg_npc_000005")->GetText(), "...");
    EXPECT_EQ(Next("Dlg_npc_000005"), std::vector<std::string>({"Dlg_pl_000006"}));
    EXPECT_EQ(Reply("Dlg_pl_000006")->GetFolder(), replies.GetFolderList()->FindFolder("Root/F"));
    EXPECT_NE(Find("Root/F/Dlg_npc_000005/Dlg_pl_000006"), nullptr);
    EXPECT_EQ(NamePath(Tree().GetSelectedItem()), "Root/F/Dlg_npc_000005/Dlg_pl_000006");
    EXPECT_TRUE(page->IsModified());
    ExpectValid();
}

TEST_F(ReplyCommands, WithNothingSelectedNewRepliesAreFiledAtTheRoot)
{
    ASSERT_EQ(Tree().GetSelectedItem(), nullptr);
    Command(32787);
    ASSERT_NE(Reply("Dlg_npc_000000"), nullptr);
    ASSERT_NE(Reply("Dlg_pl_000001"), nullptr);
    Object* root = replies.GetFolderList()->GetRootFolder();
    EXPECT_EQ(Reply("Dlg_npc_000000")->GetFolder(), root);
    EXPECT_EQ(Reply("Dlg_pl_000001")->GetFolder(), root);
    EXPECT_NE(Find("Root/Dlg_npc_000000/Dlg_pl_000001"), nullptr);
    // Both are written to the file.
    const std::string path = dir.file("new.xml");
    ASSERT_TRUE(replies.SaveToXml(path.c_str()));
    PvRepliesManager back;
    ASSERT_TRUE(back.LoadFromXmlFile(path.c_str()));
    EXPECT_EQ(back.GetReplyCount(), 2);
}

TEST_F(ReplyCommands, AddingAnNpcChildToAnNpcReplyWithoutOptionsMakesTheOptionFirst)
{
    Open({{"Root", "alone", "NPC", ""}});
    Choose("Root/alone", 32788);
    EXPECT_EQ(Next("alone"), std::vector<std::string>({"Dlg_pl_000001"}));
    EXPECT_EQ(Next("Dlg_pl_000001"), std::vector<std::string>({"Dlg_npc_000002"}));
    EXPECT_EQ(Reply("Dlg_pl_000001")->GetRole(), PLAYER);
    EXPECT_EQ(Reply("Dlg_npc_000002")->GetRole(), NPC);
    EXPECT_NE(Find("Root/alone/Dlg_pl_000001/Dlg_npc_000002"), nullptr);
    ExpectValid();
}

TEST_F(ReplyCommands, AChildOfAReplyShownThreeTimesShowsUnderAllThree)
{
    Open({{"Root", "hub", "NPC", "p1 p2 p3"},
          {"Root", "p1", "PLAYER", "shared"},
          {"Root", "p2", "PLAYER", "shared"},
          {"Root", "p3", "PLAYER", "shared"},
          {"Root", "shared", "NPC", ""}});
    Choose("Root/hub/p2/shared", 32787);
    const char* child = "Dlg_pl_000005";
    ASSERT_NE(Reply(child), nullptr);
    EXPECT_EQ(CountItems(child), 3);
    for (const char* p : {"p1", "p2", "p3"})
        EXPECT_NE(Find(std::string("Root/hub/") + p + "/shared/" + child), nullptr) << p;
    ExpectValid();
}

TEST_F(ReplyCommands, NextModeAddsBesideTheSelectedReply)
{
    Open(kDialogue);
    Choose("Root/F/hello/ask", 32789);
    EXPECT_EQ(Next("hello"), std::vector<std::string>({"ask", "leave", "Dlg_pl_000005"}));
    Choose("Root/F/hello", 32790);
    // An NPC reply at the folder's root gets a further NPC reply at the root.
    ASSERT_NE(Reply("Dlg_npc_000006"), nullptr);
    EXPECT_NE(Find("Root/F/Dlg_npc_000006"), nullptr);
    ExpectValid();
}

TEST_F(ReplyCommands, KeysAddAndDeleteByTheSelectedKind)
{
    Open(kDialogue);
    struct Case
    {
        const char* path;
        UINT key;
        const char* created;       // the reply the key creates, or null
        const char* createdUnder;  // where it shows
    };
    const Case cases[] = {
        {"Root/F/hello", VK_INSERT, "Dlg_pl_000005", "Root/F/hello"},
        {"Root/F/hello/leave", VK_INSERT, "Dlg_npc_000006", "Root/F/hello/leave"},
        {"Root/F", VK_INSERT, "Dlg_npc_000007", "Root/F"},
        {"Root/F/hello/ask", VK_ADD, "Dlg_pl_000008", "Root/F/hello"},
        {"Root/F/hello", VK_ADD, "Dlg_npc_000009", "Root/F"},
        // Nothing: the folder has no next mode, a loop takes no children.
        {"Root/F", VK_ADD, nullptr, nullptr},
        {"Root/F/hello/ask/answer/hello", VK_INSERT, nullptr, nullptr},
        {"Root/F/hello", VK_SPACE, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        const int before = replies.GetReplyCount();
        Key(c.path, c.key);
        if (!c.created)
        {
            EXPECT_EQ(replies.GetReplyCount(), before) << c.path << " " << c.key;
            continue;
        }
        ASSERT_NE(Reply(c.created), nullptr) << c.path << " " << c.key;
        EXPECT_NE(Find(std::string(c.createdUnder) + "/" + c.created), nullptr) << c.created;
        EXPECT_EQ(Reply(c.created)->GetText(), "...");
    }
    // Delete on the root folder does nothing and asks nothing.
    Key("Root", VK_DELETE);
    EXPECT_TRUE(user.messageBoxes().empty());
    ExpectValid();
}

TEST_F(ReplyCommands, DeletingAnOccurrenceRemovesWhatOnlyItsFolderUses)
{
    Open({{"Root/A", "top", "NPC", "opt used"},
          {"Root/A", "opt", "PLAYER", "tail"},
          {"Root/A", "tail", "NPC", ""},
          {"Root/A", "used", "PLAYER", "after"},
          {"Root/A", "after", "NPC", ""},
          {"Root/B", "other", "NPC", "used"}});
    user.AnswerMessageBox(IDOK);
    Key("Root/A/top", VK_DELETE);
    ASSERT_EQ(user.messageBoxes().size(), 1u);
    EXPECT_EQ(user.messageBoxes()[0].text, "Все дочерние реплики будут удалены. Продолжить?");
    EXPECT_EQ(user.messageBoxes()[0].caption, "Удаление");
    EXPECT_EQ(user.messageBoxes()[0].type, UINT(MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2));
    for (const char* gone : {"top", "opt", "tail"})
        EXPECT_EQ(Reply(gone), nullptr) << gone;
    // "used" has a parent in B: it stays and moves to B, and only loses the
    // link from the deleted place. What follows it is cut from it the same
    // way: "after" has no other parent, so it goes.
    ASSERT_NE(Reply("used"), nullptr);
    Object* b = replies.GetFolderList()->FindFolder("Root/B");
    EXPECT_EQ(Reply("used")->GetFolder(), b);
    EXPECT_EQ(Reply("after"), nullptr);
    EXPECT_TRUE(Next("used").empty());
    EXPECT_EQ(Next("other"), std::vector<std::string>({"used"}));
    // The selection went to A, so Root is open and shows the open folder.
    EXPECT_EQ(Dump(), Lines({"Root 5", "  A 4", "  B 4", "    other 1", "      used 0"}));
    EXPECT_TRUE(page->IsModified());
    ExpectValid();
}

TEST_F(ReplyCommands, DeletingALoopedOccurrenceOnlyCutsTheLink)
{
    Open(kDialogue);
    Key("Root/F/hello/ask/answer/hello", VK_DELETE);
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_NE(Reply("hello"), nullptr);
    EXPECT_TRUE(Next("answer").empty());
    EXPECT_EQ(Next("hello"), std::vector<std::string>({"ask", "leave"}));
    ExpectValid();
}

TEST_F(ReplyCommands, CancellingADeleteChangesNothing)
{
    Open(kDialogue);
    ASSERT_TRUE(Select("Root/F/hello/leave"));
    const Lines before = Dump();
    user.AnswerMessageBox(IDCANCEL);
    mfc::user::PressKey(Tree(), VK_DELETE);
    ASSERT_EQ(user.messageBoxes().size(), 1u);
    EXPECT_EQ(user.messageBoxes()[0].text, "Реплика будет удалена. Продолжить?");
    EXPECT_EQ(Dump(), before);
    EXPECT_FALSE(page->IsModified());
}

TEST_F(ReplyCommands, DeletingThroughALoopKeepsWhatAnotherFolderUses)
{
    // p and q follow each other, and each is used from B as well: both
    // stay, move to B and are cut from each other. The walk comes back to
    // p through q after p has moved to B, where bp uses it: p still stays.
    Open({{"Root/A", "s", "NPC", "p"},
          {"Root/A", "p", "PLAYER", "q"},
          {"Root/A", "q", "NPC", "p"},
          {"Root/B", "bp", "NPC", "p"},
          {"Root/B", "bq", "PLAYER", "q"}});
    user.AnswerMessageBox(IDOK);
    Key("Root/A/s", VK_DELETE);
    EXPECT_EQ(Reply("s"), nullptr);
    Object* b = replies.GetFolderList()->FindFolder("Root/B");
    for (const char* kept : {"p", "q"})
    {
        ASSERT_NE(Reply(kept), nullptr) << kept;
        EXPECT_EQ(Reply(kept)->GetFolder(), b) << kept;
        EXPECT_TRUE(Next(kept).empty()) << kept;
    }
    EXPECT_EQ(Dump(), Lines({"Root 5", "  A 4", "  B 4", "    bp 1", "      p 0", "    bq 0", "      q 1"}));
    ExpectValid();
}

TEST_F(ReplyCommands, DeletingTwoWaysIntoASharedReplyKeepsWhatAnotherFolderUses)
{
    // k is reached twice from the deleted reply; the first visit keeps it
    // (bk in B uses it) and moves it to B, the second must keep it too.
    Open({{"Root/A", "top", "NPC", "m1 m2"},
          {"Root/A", "m1", "PLAYER", "k"},
          {"Root/A", "m2", "PLAYER", "k"},
          {"Root/A", "k", "NPC", ""},
          {"Root/B", "bk", "PLAYER", "k"}});
    user.AnswerMessageBox(IDOK);
    Key("Root/A/top", VK_DELETE);
    for (const char* gone : {"top", "m1", "m2"})
        EXPECT_EQ(Reply(gone), nullptr) << gone;
    ASSERT_NE(Reply("k"), nullptr);
    EXPECT_EQ(Reply("k")->GetFolder(), replies.GetFolderList()->FindFolder("Root/B"));
    EXPECT_EQ(Next("bk"), std::vector<std::string>({"k"}));
    ExpectValid();
}

TEST_F(ReplyCommands, FoldersAreAddedRenamedAndDeletedThroughTheirDialogs)
{
    Open(kDialogue);
    user.OnModal(IDD_NEW_NAME, [](CDialog& dlg) {
        CString caption, preset;
        dlg.GetWindowText(caption);
        dlg.GetDlgItem(IDC_NEW_NAME)->GetWindowText(preset);
        EXPECT_EQ(caption, "Создание папки");
        EXPECT_EQ(preset, "...");
        mfc::user::TextEdited(*dlg.GetDlgItem(IDC_NEW_NAME), "Гараж", 0, 0);
        mfc::user::Click(*dlg.GetDlgItem(IDOK));
    });
    Choose("Root/F", 32799);
    ASSERT_NE(replies.GetFolderList()->FindFolder("Root/F/Гараж"), nullptr);
    // Folders stand before the replies, after the folders already there.
    HTREEITEM garage = Must("Root/F/Гараж");
    EXPECT_EQ(Tree().GetPrevSiblingItem(garage), Find("Root/F/Root"));
    EXPECT_TRUE(page->IsModified());

    user.OnModal(IDD_NEW_NAME, [](CDialog& dlg) {
        CString caption;
        dlg.GetWindowText(caption);
        EXPECT_EQ(caption, "Переименование папки");
        mfc::user::TextEdited(*dlg.GetDlgItem(IDC_NEW_NAME), "Склад", 0, 0);
        mfc::user::Click(*dlg.GetDlgItem(IDOK));
    });
    Choose("Root/F/Гараж", 32801);
    EXPECT_EQ(replies.GetFolderList()->FindFolder("Root/F/Гараж"), nullptr);
    EXPECT_NE(replies.GetFolderList()->FindFolder("Root/F/Склад"), nullptr);
    EXPECT_NE(Find("Root/F/Склад"), nullptr);

    user.AnswerMessageBox(IDOK);
    Choose("Root/F/Склад", 32778);
    ASSERT_EQ(user.messageBoxes().size(), 1u);
    EXPECT_EQ(user.messageBoxes()[0].text, "Папка будет удалена. Продолжить?");
    EXPECT_EQ(user.messageBoxes()[0].type, UINT(MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_EQ(replies.GetFolderList()->FindFolder("Root/F/Склад"), nullptr);

    user.AnswerMessageBox(IDOK);
    Choose("Root/F", 32778);
    EXPECT_EQ(user.messageBoxes()[1].text, "Папка будет удалена со всеми вложенными папками и репликами. Продолжить?");
    EXPECT_EQ(replies.GetFolderList()->FindFolder("Root/F"), nullptr);
    EXPECT_EQ(replies.GetReplyCount(), 0);
    EXPECT_EQ(Dump(), Lines({"Root 4"}));
    ExpectValid();
}

TEST_F(ReplyCommands, ACancelledFolderNameAddsNothing)
{
    Open(kDialogue);
    user.OnModal(IDD_NEW_NAME, [](CDialog& dlg) { mfc::user::Click(*dlg.GetDlgItem(IDCANCEL)); });
    ASSERT_TRUE(Select("Root/F"));
    const Lines before = Dump();
    Choose("Root/F", 32799);
    EXPECT_EQ(Dump(), before);
    EXPECT_FALSE(page->IsModified());
}

}  // namespace
