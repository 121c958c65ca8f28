// The page's clipboard: copy and cut, paste as a child and as a further
// option, the new-name question for a second occurrence, and the paste
// dialog for a reply that changed after it was copied.
#include "ReplyPageTest.h"

#include "mfc/User.h"

using namespace replytest;

namespace {

// Seven replies, so a count of 7 after a paste means that no new reply was made. In A, n1, p1 and
// n2 form a chain and n3 has nothing after it; s1 is alone in Sub; in B, m1 leads to mp. Rows
// without a text get their name as text.
const std::vector<Row> kFixture = {
    {"Root/A", "n1", "NPC", "p1", "Здравствуй"},
    {"Root/A", "p1", "PLAYER", "n2", "Привет"},
    {"Root/A", "n2", "NPC", "", "Ответ"},
    {"Root/A", "n3", "NPC", ""},
    {"Root/A/Sub", "s1", "NPC", ""},
    {"Root/B", "m1", "NPC", "mp"},
    {"Root/B", "mp", "PLAYER", ""},
};

class ReplyPaste : public ReplyPageTest
{
public:
    // A failed ASSERT leaves only this helper, not the test that called it, so later lines of the
    // test still run.
    void CopyAt(const std::string& path)
    {
        ASSERT_TRUE(Select(path)) << path;
        Command(ID_COPY);
        ASSERT_TRUE(page->GetClipboard().IsValid());
    }
    // The dialogs a paste raises have to be scripted before this call: Command sends the message
    // and returns only when the page has handled it.
    void PasteAt(const std::string& path, UINT command)
    {
        ASSERT_TRUE(Select(path)) << path;
        Command(command);
    }
    // Only registers the answer; the lambda runs later, when a paste opens the dialog. It keeps
    // the bare pointer, so the name must live until then, as a string literal does.
    void AnswerName(const char* name)
    {
        user.OnModal(IDD_NEW_NAME, [name](CDialog& dlg) {
            CString caption;
            dlg.GetWindowText(caption);
            EXPECT_EQ(caption, "Создание новой реплики");
            mfc::user::TextEdited(*dlg.GetDlgItem(IDC_NEW_NAME), name, 0, 0);
            mfc::user::Click(*dlg.GetDlgItem(IDOK));
        });
    }
    Object* Folder(const char* path) { return replies.GetFolderList()->FindFolder(path); }
    // A paste changes both the model and the tree, so both are checked; the model's reason is
    // printed when it fails.
    void ExpectValid()
    {
        CStr why;
        EXPECT_TRUE(replies.Validate(&why)) << why.c_str();
        EXPECT_TRUE(Tree().Validate());
    }
};

TEST_F(ReplyPaste, CopyTakesEveryFieldOfTheReply)
{
    Open(kFixture);
    CopyAt("Root/A/n1/p1");
    const PvReply& clip = page->GetClipboard();
    // The clipboard equals p1 field by field but has no manager, so it is a value of its own and
    // not the reply filed in the model.
    EXPECT_EQ(clip, *Reply("p1"));
    EXPECT_EQ(clip.GetManager(), nullptr);
    // A folder item copies nothing and keeps what the clipboard holds.
    ASSERT_TRUE(Select("Root/A"));
    Command(ID_COPY);
    EXPECT_EQ(page->GetClipboard().GetName(), "p1");
}

TEST_F(ReplyPaste, PastingWhereTheReplyIsNotYetLinksTheSameReplyThenAsksForACopy)
{
    Open(kFixture);
    CopyAt("Root/A/n1/p1");
    PasteAt("Root/A/n3", ID_PASTE);
    // Only a link is added: the count stays 7, while p1 now has two items, one under n1 and one
    // under n3.
    EXPECT_EQ(Next("n3"), std::vector<std::string>({"p1"}));
    EXPECT_EQ(replies.GetReplyCount(), 7);
    EXPECT_EQ(CountItems("p1"), 2);
    EXPECT_EQ(NamePath(Tree().GetSelectedItem()), "Root/A/n3/p1");
    EXPECT_TRUE(page->IsModified());

    // Once more under n3: a second occurrence there needs a new reply.
    AnswerName("p1_again");
    PasteAt("Root/A/n3", ID_PASTE);
    PvReply* copy = Reply("p1_again");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Next("n3"), std::vector<std::string>({"p1", "p1_again"}));
    EXPECT_EQ(copy->GetText(), "Привет");
    EXPECT_EQ(copy->GetRole(), PLAYER);
    // The copy takes over the following list as well, so p1_again leads to the same n2 and not to
    // a copy of it.
    EXPECT_EQ(Next("p1_again"), std::vector<std::string>({"n2"}));
    EXPECT_EQ(copy->GetFolder(), Folder("Root/A"));
    ExpectValid();
}

TEST_F(ReplyPaste, ACutReplyPastesBackAsItself)
{
    Open(kFixture);
    ASSERT_TRUE(Select("Root/A/n3"));
    // The cut asks before it removes the reply, so the answer is queued ahead of the command.
    user.AnswerMessageBox(IDOK);
    Command(ID_CUT);
    ASSERT_EQ(Reply("n3"), nullptr);
    // No name dialog is scripted here. The cut left no reply called n3, so the clipboard can come
    // back under its own name, filed in the folder it is pasted on.
    PasteAt("Root/B", ID_PASTE);
    ASSERT_NE(Reply("n3"), nullptr);
    EXPECT_EQ(Reply("n3")->GetFolder(), Folder("Root/B"));
    EXPECT_NE(Find("Root/B/n3"), nullptr);
    ExpectValid();
}

TEST_F(ReplyPaste, AReplyChangedSinceTheCopyCanBeOverwritten)
{
    Open(kFixture);
    CopyAt("Root/A/n1/p1/n2");
    // The live n2 now differs from the clipboard, which still holds the old text. That difference
    // is what brings up the paste dialog in place of a plain link.
    Reply("n2")->SetText("исправлено");
    user.OnModal(IDD_PASTE, [](CDialog& dlg) {
        CString text;
        dlg.GetDlgItem(IDC_NEW_NAME)->GetWindowText(text);
        EXPECT_EQ(text, "Dlg_npc_000007");
        EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_OVERWRITE, IDC_AS_NEW_NAME), IDC_AS_NEW_NAME);
        EXPECT_TRUE(dlg.GetDlgItem(IDC_NEW_NAME)->IsWindowEnabled());
        // Overwriting needs no name, so this choice must empty and disable the field that was
        // preset and enabled a moment ago.
        mfc::user::Click(*dlg.GetDlgItem(IDC_OVERWRITE));
        EXPECT_FALSE(dlg.GetDlgItem(IDC_NEW_NAME)->IsWindowEnabled());
        EXPECT_FALSE(dlg.GetDlgItem(IDC_NAME_LABEL)->IsWindowEnabled());
        dlg.GetDlgItem(IDC_NEW_NAME)->GetWindowText(text);
        EXPECT_EQ(text, "");
        mfc::user::Click(*dlg.GetDlgItem(IDOK));
    });
    PasteAt("Root/A/n1/p1", ID_PASTE);
    // The clipboard's text replaces the later edit. p1 already named n2 before the paste, so its
    // list must still hold n2 once, not twice.
    EXPECT_EQ(Reply("n2")->GetText(), "Ответ");
    EXPECT_EQ(replies.GetReplyCount(), 7);
    EXPECT_EQ(Next("p1"), std::vector<std::string>({"n2"}));
    EXPECT_TRUE(page->IsModified());
    ExpectValid();
}

TEST_F(ReplyPaste, AReplyChangedSinceTheCopyCanBePastedUnderANewName)
{
    Open(kFixture);
    CopyAt("Root/A/n1/p1/n2");
    Reply("n2")->SetText("исправлено");
    user.OnModal(IDD_PASTE, [](CDialog& dlg) {
        // Back and forth between the choices refills the preset name.
        mfc::user::Click(*dlg.GetDlgItem(IDC_OVERWRITE));
        mfc::user::Click(*dlg.GetDlgItem(IDC_AS_NEW_NAME));
        CString text;
        dlg.GetDlgItem(IDC_NEW_NAME)->GetWindowText(text);
        EXPECT_EQ(text, "Dlg_npc_000007");
        mfc::user::TextEdited(*dlg.GetDlgItem(IDC_NEW_NAME), "n2_old", 0, 0);
        mfc::user::Click(*dlg.GetDlgItem(IDOK));
    });
    PasteAt("Root/A/n1/p1", ID_PASTE);
    // The old text goes to the new reply and the edited n2 is left alone; p1 then offers both,
    // with the new one last.
    ASSERT_NE(Reply("n2_old"), nullptr);
    EXPECT_EQ(Reply("n2_old")->GetText(), "Ответ");
    EXPECT_EQ(Reply("n2")->GetText(), "исправлено");
    EXPECT_EQ(Next("p1"), std::vector<std::string>({"n2", "n2_old"}));
    ExpectValid();
}

TEST_F(ReplyPaste, CancellingThePasteDialogPastesNothing)
{
    Open(kFixture);
    CopyAt("Root/A/n1/p1/n2");
    Reply("n2")->SetText("исправлено");
    user.OnModal(IDD_PASTE, [](CDialog& dlg) { mfc::user::Click(*dlg.GetDlgItem(IDCANCEL)); });
    PasteAt("Root/A/n1/p1", ID_PASTE);
    EXPECT_EQ(replies.GetReplyCount(), 7);
    // SetText on the model does not mark the page as modified, so this flag speaks for the
    // cancelled paste alone.
    EXPECT_FALSE(page->IsModified());
}

TEST_F(ReplyPaste, PasteAsNextGoesBesideTheSelectedReply)
{
    Open(kFixture);
    CopyAt("Root/A/n1/p1");
    // The selected mp is not the parent here: p1 goes into the list of m1, after mp. It comes from
    // folder A, yet a link is enough and the count stays 7.
    PasteAt("Root/B/m1/mp", ID_PASTE_AS_NEXT);
    EXPECT_EQ(Next("m1"), std::vector<std::string>({"mp", "p1"}));
    EXPECT_EQ(replies.GetReplyCount(), 7);

    // An NPC reply beside an NPC reply at A's root: it comes from another
    // folder, so a copy is made for A.
    CopyAt("Root/B/m1");
    AnswerName("m1_in_a");
    PasteAt("Root/A/n1", ID_PASTE_AS_NEXT);
    ASSERT_NE(Reply("m1_in_a"), nullptr);
    EXPECT_EQ(Reply("m1_in_a")->GetFolder(), Folder("Root/A"));
    EXPECT_NE(Find("Root/A/m1_in_a"), nullptr);
    ExpectValid();
}

TEST_F(ReplyPaste, ANewFileOrAReloadEmptiesTheClipboard)
{
    const std::string path = Open(kFixture);
    for (int id : {IDC_RELOAD, IDC_NEW_FILE})
    {
        // The second round opens the file again, so that both buttons are tried on a freshly
        // opened file with n1 in it.
        if (id == IDC_NEW_FILE)
            OpenPath(path);
        CopyAt("Root/A/n1");
        mfc::user::Click(Ctl(id));
        EXPECT_FALSE(page->GetClipboard().IsValid()) << id;
        ASSERT_TRUE(Select("Root"));
        EXPECT_FALSE(page->IsCommandEnabled(ID_PASTE)) << id;
        const int count = replies.GetReplyCount();
        // The command is sent although it is disabled, so the handler itself has to leave the
        // model alone when the clipboard is empty.
        Command(ID_PASTE);
        EXPECT_EQ(replies.GetReplyCount(), count) << id;
    }
}

TEST_F(ReplyPaste, AnOverwriteFromACopyWhoseFolderWasDeletedKeepsTheReplyFiled)
{
    Open(kFixture);
    // s1 is copied, then moved out of Sub, then Sub is deleted: the
    // clipboard's folder no longer exists.
    CopyAt("Root/A/Sub/s1");
    // This changes the model behind the page's back, so the tree is refilled before Sub is
    // selected and deleted. Otherwise s1 would still be shown under Sub.
    Reply("s1")->SetFolder(Folder("Root/B"));
    page->RefillTree();
    ASSERT_TRUE(Select("Root/A/Sub"));
    user.AnswerMessageBox(IDOK);
    Command(ID_DELETE);
    ASSERT_EQ(Folder("Root/A/Sub"), nullptr);
    // Deleting Sub must not take s1 along, since s1 is filed in B by now.
    ASSERT_NE(Reply("s1"), nullptr);
    // The text of s1 never changed; its move to another folder is the only difference from the
    // copy, and it is enough to raise the dialog.
    user.OnModal(IDD_PASTE, [](CDialog& dlg) {
        mfc::user::Click(*dlg.GetDlgItem(IDC_OVERWRITE));
        mfc::user::Click(*dlg.GetDlgItem(IDOK));
    });
    PasteAt("Root/B/m1/mp", ID_PASTE);
    // The overwrite may not bring back the copy's folder, which is gone: s1 has to stay in B, or
    // the model would hold a reply with no valid folder.
    EXPECT_EQ(Reply("s1")->GetFolder(), Folder("Root/B"));
    ExpectValid();
    EXPECT_NE(Find("Root/B/s1"), nullptr);
}

}  // namespace
