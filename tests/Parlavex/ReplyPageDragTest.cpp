// Drag and drop in the reply tree: the drop matrix (folder or reply onto
// folder or reply, plain or with Ctrl), the refusals, the name questions of
// copies, and the end of a drag in every way it can end.
#include "ReplyPageTest.h"

#include "mfc/ImageList.h"
#include "mfc/User.h"
#include "mfc/WinUser.h"

#include <functional>

using namespace replytest;

namespace {

// A: n1 opens a dialogue that loops back to it through p3; n3 is also
// answered from B (q), so it stands at A's root. Sub is A's sub-folder.
const std::vector<Row> kFixture = {
    {"Root/A", "n1", "NPC", "p1 p2"},
    {"Root/A", "p1", "PLAYER", "n2"},
    {"Root/A", "n2", "NPC", "p3"},
    {"Root/A", "p3", "PLAYER", "n1"},
    {"Root/A", "p2", "PLAYER", ""},
    {"Root/A", "n3", "NPC", ""},
    {"Root/A/Sub", "s1", "NPC", ""},
    {"Root/B", "m1", "NPC", "q"},
    {"Root/B", "q", "PLAYER", "n3"},
};

// ShowCursor returns the count after its change, so one is taken off to get the count before, and
// the second call restores it. With the cursor hidden once the count is -1: the first call returns
// 0 and the result is -1. The cursor shows while the count is 0 or more.
int CursorCount()
{
    int count = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    return count;
}

// The helpers are public because the check functions in the drop table are not members and call
// them through a ReplyDrag reference.
class ReplyDrag : public ReplyPageTest
{
public:
    // Plays one whole drag, from its start to the release over the target. A failed ASSERT leaves
    // only this function, so the calling test goes on with its own checks.
    void Drag(const std::string& from, const std::string& to, bool ctrl)
    {
        HTREEITEM a = Must(from);
        HTREEITEM b = Must(to);
        ASSERT_TRUE(a && b);
        Tree().EnsureVisible(a);
        ASSERT_TRUE(mfc::user::BeginTreeDrag(Tree(), a));
        ASSERT_TRUE(page->IsDragging());
        // Taken after EnsureVisible, which may scroll the tree and shift the target.
        CPoint at = PointOf(b);
        // The mouse messages go to the page and not to the tree, because the page holds the
        // capture during a drag.
        mfc::user::MouseMove(*page, at);
        EXPECT_EQ(Tree().GetDropHilightItem(), b);
        // Ctrl goes down after the last move, so whether the drop copies depends on the key at the
        // release, not while hovering.
        mfc::user::HoldKey(VK_CONTROL, ctrl);
        mfc::user::LButtonUp(*page, at);
        // Let go again so that a second Drag in the same test does not start with Ctrl held.
        mfc::user::HoldKey(VK_CONTROL, false);
        ExpectDragOver();
    }
    // Starts a drag and leaves it open for the test to end. The result only says that the gesture
    // reached the tree: for the root folder it is true as well, though no drag begins, so
    // IsDragging has to be asked separately.
    bool BeginDrag(const std::string& path)
    {
        HTREEITEM item = Must(path);
        Tree().EnsureVisible(item);
        return mfc::user::BeginTreeDrag(Tree(), item);
    }
    // A drag leaves traces in five places: the page's flag, the mouse capture, the cursor count,
    // the drag image and the drop highlight. The cursor check only asks that the cursor is
    // visible; tests that need the exact count compare it with the one taken before the drag.
    void ExpectDragOver()
    {
        EXPECT_FALSE(page->IsDragging());
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_GE(CursorCount(), 0);
        EXPECT_FALSE(mfc::GetDragImageState().dragging);
        EXPECT_EQ(Tree().GetDropHilightItem(), nullptr);
    }
    // Null when no folder has the path, which is how the tests see that a folder has left its old
    // place.
    Object* Folder(const char* path) { return replies.GetFolderList()->FindFolder(path); }
    // The model and the tree are checked separately, since a drop changes both and one can be
    // right while the other is not.
    void ExpectValid()
    {
        CStr why;
        EXPECT_TRUE(replies.Validate(&why)) << why.c_str();
        EXPECT_TRUE(Tree().Validate());
    }
    // Queues the answer to one name dialog. It must be called before the drop, because the modal
    // dialog opens and closes inside the button's release. Several calls answer successive dialogs
    // in order. Only the pointer is captured, so the name must live until the dialog runs; the
    // tests pass literals.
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
    // Takes one place in the same queue as AnswerName, so the order of the calls decides which
    // question is cancelled.
    void CancelName()
    {
        user.OnModal(IDD_NEW_NAME, [](CDialog& dlg) { mfc::user::Click(*dlg.GetDlgItem(IDCANCEL)); });
    }
};

// One row of the drop matrix. The paths name an occurrence in the tree, not just a reply:
// Root/A/n1 is the opening reply, while Root/A/n1/p1/n2/p3/n1 is the same reply met again through
// the loop.
struct DropCase
{
    const char* what;
    const char* from;
    const char* to;
    bool ctrl;
    const char* refusal;  // the message of a refused drop, null when none
    // May be null; then only the message, or its absence, and the validity of model and tree are
    // checked.
    std::function<void(ReplyDrag&)> check;
};

class DropMatrix : public ReplyDrag, public ::testing::WithParamInterface<DropCase>
{
};

TEST_P(DropMatrix, DropsAsTheRulesSay)
{
    const DropCase& c = GetParam();
    Open(kFixture);
    // Queued before the drag, since the message box opens during the release.
    if (c.refusal)
        user.AnswerMessageBox(IDOK);
    Drag(c.from, c.to, c.ctrl);
    if (c.refusal)
    {
        // Stops here if no box appeared, because the next lines index the first one.
        ASSERT_EQ(user.messageBoxes().size(), 1u) << c.what;
        EXPECT_EQ(user.messageBoxes()[0].text, c.refusal) << c.what;
        EXPECT_EQ(user.messageBoxes()[0].caption, "Неподдерживаемая операция");
        EXPECT_EQ(user.messageBoxes()[0].type, UINT(MB_OK | MB_ICONERROR));
        EXPECT_FALSE(page->IsModified()) << c.what;
    }
    else
        EXPECT_TRUE(user.messageBoxes().empty()) << c.what;
    // A std::function made from nullptr is empty and tests false.
    if (c.check)
        c.check(*this);
    ExpectValid();
}

INSTANTIATE_TEST_SUITE_P(
    ReplyDrag, DropMatrix,
    ::testing::Values(
        DropCase{"an NPC reply onto a folder moves with what only its folder uses",
                 "Root/A/n1", "Root/B", false, nullptr,
                 [](ReplyDrag& t) {
                     // Everything reachable from n1 has its parents within A, so all five replies
                     // go. n3 stands beside n1 and not below it, so it stays.
                     for (const char* r : {"n1", "p1", "n2", "p3", "p2"})
                         EXPECT_EQ(t.Reply(r)->GetFolder(), t.Folder("Root/B")) << r;
                     EXPECT_EQ(t.Reply("n3")->GetFolder(), t.Folder("Root/A"));
                     EXPECT_EQ(t.NamePath(t.Tree().GetSelectedItem()), "Root/B/n1");
                     EXPECT_TRUE(t.page->IsModified());
                 }},
        DropCase{"a PLAYER reply onto a folder", "Root/A/n1/p2", "Root/B", false,
                 "Только реплики с ролью NPC могут находится в корне папки", nullptr},
        DropCase{"a looped reply onto a folder", "Root/A/n1/p1/n2/p3/n1", "Root/B", false,
                 "Зацикленные реплики нельзя переносить", nullptr},
        DropCase{"a looped reply copied onto a folder", "Root/A/n1/p1/n2/p3/n1", "Root/B", true,
                 "Зацикленные реплики нельзя копировать", nullptr},
        DropCase{"a reply moved onto a looped leaf", "Root/B/m1/q", "Root/A/n1/p1/n2/p3/n1", false,
                 "Зацикленные реплики нельзя переносить",
                 [](ReplyDrag& t) {
                     // The refusal must come before any link is cut: the old parent m1 still has
                     // q, and n1 has gained nothing.
                     EXPECT_EQ(t.Next("n1"), std::vector<std::string>({"p1", "p2"}));
                     EXPECT_EQ(t.Next("m1"), std::vector<std::string>({"q"}));
                     EXPECT_EQ(t.Reply("q")->GetFolder(), t.Folder("Root/B"));
                 }},
        DropCase{"an option moved under another answer", "Root/A/n1/p2", "Root/B/m1", false, nullptr,
                 [](ReplyDrag& t) {
                     // A move cuts the old link, appends the new one after the options already
                     // there, and files the reply in its new parent's folder.
                     EXPECT_EQ(t.Next("n1"), std::vector<std::string>({"p1"}));
                     EXPECT_EQ(t.Next("m1"), std::vector<std::string>({"q", "p2"}));
                     EXPECT_EQ(t.Reply("p2")->GetFolder(), t.Folder("Root/B"));
                 }},
        DropCase{"Ctrl on a reply that does not lead there links the same reply", "Root/A/n3", "Root/A/n1/p2",
                 true, nullptr,
                 [](ReplyDrag& t) {
                     EXPECT_EQ(t.Next("p2"), std::vector<std::string>({"n3"}));
                     // Still the nine replies of the fixture: a link was added, not a copy.
                     EXPECT_EQ(t.replies.GetReplyCount(), 9);
                 }},
        DropCase{"a reply onto one below it", "Root/A/n1", "Root/A/n1/p2", false,
                 "Реплика \"n1\" является родительской по отношению к реплике \"p2\".\n"
                 "Чтобы создать зацикленность, используйте копирование",
                 nullptr},
        DropCase{"Ctrl onto one below it makes a loop", "Root/A/n1", "Root/A/n1/p2", true, nullptr,
                 [](ReplyDrag& t) {
                     // n1 already leads to p2, so this link closes a loop, and n1 shows once more
                     // below p2. The same drop without Ctrl is the refused row above.
                     EXPECT_EQ(t.Next("p2"), std::vector<std::string>({"n1"}));
                     EXPECT_NE(t.Find("Root/A/n1/p2/n1"), nullptr);
                 }},
        DropCase{"two replies of one role", "Root/A/n3", "Root/A/n1", false,
                 "У родительской и дочерней реплик должны быть разные роли", nullptr},
        DropCase{"Ctrl with two replies of one role", "Root/A/n3", "Root/A/n1", true,
                 "У родительской и дочерней реплик должны быть разные роли", nullptr},
        DropCase{"onto a reply that has it already", "Root/A/n3", "Root/B/m1/q", false,
                 "Реплика с именем \"n3\" уже является дочерней для реплики \"q\"", nullptr},
        DropCase{"a folder onto its own sub-folder does nothing", "Root/A", "Root/A/Sub", false, nullptr,
                 [](ReplyDrag& t) {
                     // Neither a message nor a change: unlike a drop onto the direct parent, this
                     // one is ignored silently.
                     EXPECT_NE(t.Folder("Root/A/Sub"), nullptr);
                     EXPECT_FALSE(t.page->IsModified());
                 }},
        DropCase{"a folder onto its own parent", "Root/A/Sub", "Root/A", false,
                 "В папке Root/A\nуже существует дочерняя папка с именем\nSub", nullptr},
        DropCase{"a folder onto another folder moves with its replies", "Root/A/Sub", "Root/B", false, nullptr,
                 [](ReplyDrag& t) {
                     // The old path finds nothing, and s1 belongs to the folder found at the new
                     // path.
                     EXPECT_EQ(t.Folder("Root/A/Sub"), nullptr);
                     ASSERT_NE(t.Folder("Root/B/Sub"), nullptr);
                     EXPECT_EQ(t.Reply("s1")->GetFolder(), t.Folder("Root/B/Sub"));
                     EXPECT_EQ(t.NamePath(t.Tree().GetSelectedItem()), "Root/B/Sub");
                 }},
        DropCase{"a folder onto a reply goes to the reply's folder", "Root/A/Sub", "Root/B/m1", false, nullptr,
                 [](ReplyDrag& t) { EXPECT_NE(t.Folder("Root/B/Sub"), nullptr); }},
        DropCase{"a folder onto itself does nothing", "Root/B", "Root/B", false, nullptr,
                 [](ReplyDrag& t) { EXPECT_FALSE(t.page->IsModified()); }}));

TEST_F(ReplyDrag, CtrlOnAReplyThatHasItAlreadyAsksANameForACopy)
{
    Open(kFixture);
    AnswerName("n3_copy");
    Drag("Root/A/n3", "Root/B/m1/q", true);
    ASSERT_NE(Reply("n3_copy"), nullptr);
    // q already leads to n3 and cannot list it twice, so Ctrl makes a new reply here instead of a
    // link.
    EXPECT_EQ(Next("q"), std::vector<std::string>({"n3", "n3_copy"}));
    PvReply* copy = Reply("n3_copy");
    EXPECT_EQ(copy->GetText(), Reply("n3")->GetText());
    EXPECT_EQ(copy->GetRole(), NPC);
    // A cancel at the question drops nothing.
    CancelName();
    // Ten by now, the fixture's nine and n3_copy; the cancelled drop must leave it at that.
    const int count = replies.GetReplyCount();
    Drag("Root/A/n3", "Root/B/m1/q", true);
    EXPECT_EQ(replies.GetReplyCount(), count);
    ExpectValid();
}

TEST_F(ReplyDrag, CopyingAnNpcReplyToAFolderAsksItsName)
{
    Open(kFixture);
    AnswerName("n1_b");
    Drag("Root/A/n1", "Root/B", true);
    PvReply* copy = Reply("n1_b");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetFolder(), Folder("Root/B"));
    // Shallow: the copy leads into the same continuation.
    EXPECT_EQ(Next("n1_b"), Next("n1"));
    // The original stays in A, unlike in the plain drop of the same reply in the matrix.
    EXPECT_EQ(Reply("n1")->GetFolder(), Folder("Root/A"));
    ExpectValid();
}

TEST_F(ReplyDrag, TheNameQuestionRepeatsUntilTheNameIsUsable)
{
    Open(kFixture);
    // Empty first, then a name q already has, then a good one.
    for (const char* name : {"", "n3", "fresh"})
        AnswerName(name);
    // One answer for each unusable name: dialog, message, dialog, message, dialog. The third name
    // is accepted without a message.
    user.AnswerMessageBox(IDOK);
    user.AnswerMessageBox(IDOK);
    Drag("Root/A/n3", "Root/B/m1/q", true);
    ASSERT_EQ(user.messageBoxes().size(), 2u);
    EXPECT_EQ(user.messageBoxes()[0].text, "Нельзя создать реплику с пустым именем");
    EXPECT_EQ(user.messageBoxes()[1].text, "Реплика с именем \"n3\" уже является дочерней для реплики \"q\"");
    EXPECT_NE(Reply("fresh"), nullptr);
    EXPECT_EQ(Next("q"), std::vector<std::string>({"n3", "fresh"}));
}

TEST_F(ReplyDrag, CopyingAFolderAsksANameForEachRootReplyAndACancelStopsTheRest)
{
    // r1, r2 and r3 stand at the root of C. o1 hangs under r1, so no name is asked for it.
    Open({{"Root/C", "r1", "NPC", "o1"},
          {"Root/C", "o1", "PLAYER", ""},
          {"Root/C", "r2", "NPC", ""},
          {"Root/C", "r3", "NPC", ""},
          {"Root/B", "m1", "NPC", ""}});
    AnswerName("c1");
    // One name and one cancel serve three root replies: after the cancel the third question must
    // not come.
    CancelName();
    Drag("Root/C", "Root/B", true);
    ASSERT_NE(Folder("Root/B/C"), nullptr);
    ASSERT_NE(Reply("c1"), nullptr);
    EXPECT_EQ(Reply("c1")->GetFolder(), Folder("Root/B/C"));
    EXPECT_EQ(Next("c1"), std::vector<std::string>({"o1"}));
    // Five replies and c1. The copy leads to the existing o1, and r2 and r3 were not copied; what
    // was made before the cancel, the folder included, stays.
    EXPECT_EQ(replies.GetReplyCount(), 6);
    EXPECT_EQ(Reply("r1")->GetFolder(), Folder("Root/C"));
    EXPECT_EQ(NamePath(Tree().GetSelectedItem()), "Root/B/C");
    ExpectValid();
}

TEST_F(ReplyDrag, TheRootFolderCannotBeDragged)
{
    Open(kFixture);
    EXPECT_TRUE(mfc::user::BeginTreeDrag(Tree(), Must("Root")));
    // The gesture was delivered, but the page did not take it up, so there is no capture to
    // release either.
    EXPECT_FALSE(page->IsDragging());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ReplyDrag, ADragShowsItsImageAndHidesTheCursor)
{
    Open(kFixture);
    // Taken before the drag, so that the end can be checked for the exact count: a hide without
    // its matching show would add up over several drags.
    const int cursor = CursorCount();
    ASSERT_TRUE(BeginDrag("Root/A/n3"));
    // The capture brings later moves and the button's release to the page even when the mouse is
    // over the tree or outside the window.
    EXPECT_EQ(GetCapture(), page->GetSafeHwnd());
    EXPECT_LT(CursorCount(), 0);
    const mfc::DragImageState& drag = mfc::GetDragImageState();
    EXPECT_TRUE(drag.dragging);
    EXPECT_TRUE(drag.visible);
    EXPECT_EQ(drag.lockWindow, page->GetSafeHwnd());
    // The image carries the reply's text, not its name.
    EXPECT_EQ(drag.picture.label, Reply("n3")->GetText().c_str());
    mfc::user::LButtonUp(*page, CPoint(1, 1));
    ExpectDragOver();
    EXPECT_EQ(CursorCount(), cursor);
}

TEST_F(ReplyDrag, ReleasingOutsideTheTreeEndsTheDragAndDropsNothing)
{
    Open(kFixture);
    ASSERT_TRUE(BeginDrag("Root/A/n3"));
    // Taken once the drag has begun, so that anything BeginDrag opened or scrolled is not mistaken
    // for an effect of the drop.
    const auto before = Dump();
    mfc::user::MouseMove(*page, CPoint(700, 5));
    mfc::user::LButtonUp(*page, CPoint(700, 5));
    ExpectDragOver();
    EXPECT_EQ(Dump(), before);
    EXPECT_FALSE(page->IsModified());
    // A later mouse move is no drag.
    mfc::user::MouseMove(*page, PointOf(Must("Root/B")));
    // No highlight, though the mouse is over a valid target: the move handler must do nothing once
    // the drag has ended.
    EXPECT_EQ(Tree().GetDropHilightItem(), nullptr);
}

TEST_F(ReplyDrag, LosingTheCaptureEndsTheDrag)
{
    Open(kFixture);
    const int cursor = CursorCount();
    ASSERT_TRUE(BeginDrag("Root/A/n3"));
    mfc::user::MouseMove(*page, PointOf(Must("Root/B")));
    // Makes sure that there is a highlight to clear; otherwise the null check below would prove
    // nothing.
    ASSERT_NE(Tree().GetDropHilightItem(), nullptr);
    // Another window takes the capture, so the page has to clean up without ever getting a button
    // release.
    host.SetCapture();
    // ExpectDragOver does not fit here, because it wants no capture at all and the host now holds
    // it.
    EXPECT_FALSE(page->IsDragging());
    EXPECT_FALSE(mfc::GetDragImageState().dragging);
    EXPECT_EQ(Tree().GetDropHilightItem(), nullptr);
    EXPECT_EQ(CursorCount(), cursor);
    ReleaseCapture();
    // The button's release afterwards drops nothing.
    mfc::user::LButtonUp(*page, PointOf(Must("Root/B")));
    // The release was over B, so n3 would have moved there if the drag were still alive.
    EXPECT_EQ(Reply("n3")->GetFolder(), Folder("Root/A"));
}

}  // namespace
