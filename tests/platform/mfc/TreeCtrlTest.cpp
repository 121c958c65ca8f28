// The tree control: structure, navigation, selection and its refusal,
// expansion, deletion, layout, hit tests, drop target and drag images.
#include "MfcTest.h"

using namespace mfctest;
using Events = std::vector<std::string>;

namespace {

// Gives each test its own shown form. The form owns the dialog, while tree merely points at a
// control inside it and must not be used after form is gone.
class Tree : public FacadeTest
{
protected:
    void SetUp() override
    {
        // Has to come before the Form, whose constructor looks the template up by id.
        FacadeTest::SetUp();
        form = std::make_unique<Form>();
        tree = &form->dlg.Item<CTreeCtrl>(kTree);
    }

    // The texts of the items in display order with their depth, e.g.
    // "Root|.a|..a1|.b", whether shown or not.
    std::string Shape(HTREEITEM from = TVI_ROOT, int depth = 0)
    {
        // Goes depth first, adding one dot for each level. It calls itself for each level, so it
        // suits small trees and not the very deep chains further down.
        std::string out;
        for (HTREEITEM i = tree->GetChildItem(from); i; i = tree->GetNextSiblingItem(i))
        {
            if (!out.empty())
                out += "|";
            out += std::string(depth, '.') + tree->GetItemText(i).str();
            std::string inner = Shape(i, depth + 1);
            // A leaf gives an empty inner string, and skipping it avoids a stray "|".
            if (!inner.empty())
                out += "|" + inner;
        }
        return out;
    }

    RecordingDialog& dlg() { return form->dlg; }

    std::unique_ptr<Form> form;
    CTreeCtrl* tree = nullptr;
};

}  // namespace

TEST_F(Tree, InsertsWhereAskedAndNavigates)
{
    HTREEITEM root = tree->InsertItem("Root");
    // With no position given an item goes last among its siblings. So b is alone at first, a goes
    // in front of it, and c lands between them.
    HTREEITEM b = tree->InsertItem("b", root);
    HTREEITEM a = tree->InsertItem("a", root, TVI_FIRST);
    HTREEITEM c = tree->InsertItem("c", root, a);  // after a, before b
    HTREEITEM a1 = tree->InsertItem("a1", a);
    EXPECT_EQ(Shape(), "Root|.a|..a1|.c|.b");
    EXPECT_TRUE(tree->Validate());
    // Counts the items of all levels, shown or not.
    EXPECT_EQ(tree->GetCount(), 5u);

    EXPECT_EQ(tree->GetRootItem(), root);
    EXPECT_EQ(tree->GetParentItem(root), nullptr);
    EXPECT_EQ(tree->GetParentItem(a1), a);
    EXPECT_EQ(tree->GetChildItem(root), a);
    EXPECT_EQ(tree->GetNextSiblingItem(a), c);
    EXPECT_EQ(tree->GetPrevSiblingItem(c), a);
    EXPECT_EQ(tree->GetNextSiblingItem(b), nullptr);
    EXPECT_EQ(tree->GetNextItem(c, TVGN_PREVIOUS), a);
    EXPECT_TRUE(tree->ItemHasChildren(a));
    EXPECT_FALSE(tree->ItemHasChildren(b));
    // Only the top level shows until something is expanded.
    EXPECT_EQ(tree->GetNextVisibleItem(root), nullptr);
    tree->Expand(root, TVE_EXPAND);
    EXPECT_EQ(tree->GetNextVisibleItem(root), a);
    // The item a is still collapsed, so its child a1 is passed over.
    EXPECT_EQ(tree->GetNextVisibleItem(a), c);
    EXPECT_EQ(tree->GetPrevVisibleItem(c), a);
}

// The item given as the position must be a child of the given parent. Here x1 belongs to x, so the
// insert under y returns null, makes one report and leaves the structure alone.
TEST_F(Tree, InsertAfterAnItemOfAnotherParentIsRefused)
{
    MisuseRecorder misuse;
    HTREEITEM x = tree->InsertItem("x");
    HTREEITEM y = tree->InsertItem("y");
    HTREEITEM x1 = tree->InsertItem("x1", x);
    EXPECT_EQ(tree->InsertItem("bad", y, x1), nullptr);
    EXPECT_EQ(misuse.reports().size(), 1u);
    EXPECT_EQ(Shape(), "x|.x1|y");
}

TEST_F(Tree, SortedInsertFollowsCyrillicLettersWithoutCase)
{
    // With TVI_SORT an insert finds its own place among the siblings already there, so no separate
    // sort is needed whatever order the texts arrive in.
    for (const char* text : {"вода", "Арбуз", "бочка", "Береза"})
        tree->InsertItem(text, TVI_ROOT, TVI_SORT);
    EXPECT_EQ(Shape(), "Арбуз|Береза|бочка|вода");
}

TEST_F(Tree, ItemsKeepTextImagesAndPointerSizedData)
{
    int payload = 0;
    // The mask says which arguments count. State is not in it, so the two zeros before the data
    // are ignored. The negative value checks that the data keeps its sign on the way through.
    HTREEITEM folder = tree->InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, "Папка", 4, 5, 0,
                                        0, static_cast<LPARAM>(-666), TVI_ROOT, TVI_LAST);
    HTREEITEM reply = tree->InsertItem("Реплика", folder);
    // Item data must be wide enough for a pointer, which is why the cast goes through DWORD_PTR
    // and not through int.
    tree->SetItemData(reply, reinterpret_cast<DWORD_PTR>(&payload));

    // GetItemData returns an unsigned value; narrowing it to int brings the negative number back.
    EXPECT_EQ(static_cast<int>(tree->GetItemData(folder)), -666);
    EXPECT_EQ(reinterpret_cast<int*>(tree->GetItemData(reply)), &payload);
    int image = 0, selected = 0;
    tree->GetItemImage(folder, image, selected);
    EXPECT_EQ(image, 4);
    EXPECT_EQ(selected, 5);
    tree->SetItemImage(folder, 2, 3);
    tree->GetItemImage(folder, image, selected);
    EXPECT_EQ(image, 2);
    EXPECT_EQ(selected, 3);

    // Room for four letters and the terminator, one letter short of the text.
    char buffer[5];
    TVITEM item{};
    // GetItem fills the fields named in the mask. The caller supplies the text buffer and its
    // size, and hItem picks the item.
    item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    item.hItem = folder;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    ASSERT_TRUE(tree->GetItem(&item));
    EXPECT_STREQ(buffer, "Папк");  // cut to the buffer, terminated
    // One child exists, the reply inserted above.
    EXPECT_EQ(item.cChildren, 1);
    EXPECT_EQ(static_cast<int>(item.lParam), -666);
}

TEST_F(Tree, DeletingASubtreeReportsChildrenFirstAndMakesTheirHandlesStale)
{
    HTREEITEM a = tree->InsertItem("a");
    HTREEITEM a1 = tree->InsertItem("a1", a);
    tree->InsertItem("a2", a);
    HTREEITEM b = tree->InsertItem("b");
    std::vector<std::string> deleted;
    dlg().onNotify = [&](NMHDR* hdr) {
        // The text can still be read here, so an item goes away after its own notification and not
        // before. A handler may use it to free what the item data points to.
        if (hdr->code == TVN_DELETEITEM)
            deleted.push_back(tree->GetItemText(reinterpret_cast<NMTREEVIEW*>(hdr)->itemOld.hItem).str());
    };
    EXPECT_TRUE(tree->DeleteItem(a));
    EXPECT_EQ(deleted, (std::vector<std::string>{"a1", "a2", "a"}));
    EXPECT_EQ(Shape(), "b");
    EXPECT_EQ(tree->GetCount(), 1u);
    EXPECT_TRUE(tree->Validate());

    // Created after the delete, so the two reports can come from nothing but the two calls on dead
    // handles.
    MisuseRecorder misuse;
    EXPECT_EQ(tree->GetItemText(a1), "");
    EXPECT_FALSE(tree->DeleteItem(a));
    EXPECT_EQ(misuse.reports().size(), 2u);
    // A new item never reuses a dead handle's value.
    HTREEITEM c = tree->InsertItem("c");
    EXPECT_NE(c, a);
    EXPECT_NE(c, a1);
    EXPECT_EQ(tree->GetNextSiblingItem(b), c);
}

// Items a tree made before and let go are made again for new ones: a new
// item carries only what its insert gave, and the old handles stay dead.
TEST_F(Tree, AnItemMadeAfterADeleteCarriesNothingOfTheOldOne)
{
    // Text, pictures, state and data all differ from their defaults, so anything carried over to
    // the new item would show up in the checks.
    HTREEITEM old = tree->InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE,
                                     "старый текст", 3, 4, TVIS_EXPANDED | TVIS_BOLD, 0xFFFF, 77, TVI_ROOT, TVI_LAST);
    HTREEITEM oldChild = tree->InsertItem("ребёнок", old);
    tree->DeleteAllItems();
    HTREEITEM fresh = tree->InsertItem("новый", TVI_ROOT);
    EXPECT_EQ(tree->GetItemText(fresh), "новый");
    // Starting from -1 proves that the zeros below were written by the call.
    int image = -1, selected = -1;
    tree->GetItemImage(fresh, image, selected);
    EXPECT_EQ(image, 0);
    EXPECT_EQ(selected, 0);
    // The wide mask asks for all these state bits at once, so neither expanded nor bold may
    // remain.
    EXPECT_EQ(tree->GetItemState(fresh, 0xFFFF), 0u);
    EXPECT_EQ(tree->GetItemData(fresh), 0u);
    EXPECT_FALSE(tree->ItemHasChildren(fresh));
    EXPECT_EQ(tree->GetNextSiblingItem(fresh), nullptr);
    EXPECT_EQ(Shape(), "новый");
    MisuseRecorder misuse;
    EXPECT_EQ(tree->GetItemText(old), "");
    EXPECT_EQ(tree->GetItemText(oldChild), "");
    EXPECT_EQ(misuse.reports().size(), 2u);
    EXPECT_TRUE(tree->Validate());
}

// Siblings walked forwards and backwards agree wherever items went in or
// out: first, last, after one, sorted, and deleted from the ends and the
// middle.
TEST_F(Tree, SiblingsReadTheSameBothWaysAfterInsertsAndDeletes)
{
    HTREEITEM m = tree->InsertItem("m");
    HTREEITEM a = tree->InsertItem("a", TVI_ROOT, TVI_FIRST);
    HTREEITEM z = tree->InsertItem("z");
    // At this point the siblings are a, m, z, so the sorted insert puts k before m.
    tree->InsertItem("k", TVI_ROOT, TVI_SORT);
    tree->InsertItem("b", TVI_ROOT, a);
    tree->InsertItem("zz", TVI_ROOT, z);
    // Walks forwards while remembering the last item, then walks back from it. Each text found on
    // the way back is put in front, so both lists read in the same direction and can be compared
    // directly.
    auto both = [&] {
        std::vector<std::string> forwards, backwards;
        HTREEITEM last = nullptr;
        for (HTREEITEM i = tree->GetRootItem(); i; i = tree->GetNextSiblingItem(i))
        {
            forwards.push_back(tree->GetItemText(i).str());
            last = i;
        }
        for (HTREEITEM i = last; i; i = tree->GetPrevSiblingItem(i))
            backwards.insert(backwards.begin(), tree->GetItemText(i).str());
        EXPECT_EQ(forwards, backwards);
        EXPECT_TRUE(tree->Validate());
        return forwards;
    };
    EXPECT_EQ(both(), (std::vector<std::string>{"a", "b", "k", "m", "z", "zz"}));
    // The first sibling goes here and one from the middle next.
    tree->DeleteItem(a);
    tree->DeleteItem(m);
    EXPECT_EQ(both(), (std::vector<std::string>{"b", "k", "z", "zz"}));
    // The sibling after z is "zz", the last one, so both ends and the middle have now been cut.
    tree->DeleteItem(tree->GetNextSiblingItem(z));
    // Sorts into a list that has just lost items, landing between b and k.
    tree->InsertItem("c", TVI_ROOT, TVI_SORT);
    EXPECT_EQ(both(), (std::vector<std::string>{"b", "c", "k", "z"}));
}

// A chain far deeper than the thread's stack would allow for a walk by
// recursion is deleted whole, children reported first.
TEST_F(Tree, AVeryDeepChainIsDeletedWithoutRecursion)
{
    // At 64 bytes a frame, 200000 nested calls would need about 12 MB of stack.
    const int kDepth = 200000;
    HTREEITEM top = tree->InsertItem("0");
    HTREEITEM at = top;
    // Starts at 1 because the top item counts as well, so there are exactly kDepth items and at
    // ends on the deepest.
    for (int i = 1; i < kDepth; ++i)
        at = tree->InsertItem("x", at);
    int reported = 0;
    bool deepestFirst = false;
    dlg().onNotify = [&](NMHDR* hdr) {
        if (hdr->code != TVN_DELETEITEM)
            return;
        // The comparison is made for the first report alone; the increment counts them all.
        if (reported++ == 0)
            deepestFirst = reinterpret_cast<NMTREEVIEW*>(hdr)->itemOld.hItem == at;
    };
    EXPECT_TRUE(tree->DeleteItem(top));
    EXPECT_EQ(reported, kDepth);
    EXPECT_TRUE(deepestFirst);
    EXPECT_EQ(tree->GetCount(), 0u);
}

TEST_F(Tree, AVeryDeepExpandedChainIsWalkedAndCheckedWithoutRecursion)
{
    // Every item expanded: the visible walk and the structure check go the
    // whole depth. A sibling after the top comes last, the walk climbing
    // back out of the chain to reach it.
    const int kDepth = 200000;
    HTREEITEM top = tree->InsertItem("0");
    HTREEITEM at = top;
    HTREEITEM above = nullptr;
    for (int i = 1; i < kDepth; ++i)
    {
        // The state bit is set directly because the item has no child yet, and Expand fails on an
        // item with nothing to expand.
        ASSERT_TRUE(tree->SetItemState(at, TVIS_EXPANDED, TVIS_EXPANDED));
        // Ends up as the parent of the last item.
        above = at;
        at = tree->InsertItem("x", at);
    }
    HTREEITEM after = tree->InsertItem("after");
    EXPECT_EQ(at, tree->GetNextVisibleItem(above));
    // The deepest item has neither child nor sibling, so the walk climbs through all its parents
    // to reach the top level again.
    EXPECT_EQ(after, tree->GetNextVisibleItem(at));
    // The way back goes from the top level down to the deepest last child.
    EXPECT_EQ(at, tree->GetPrevVisibleItem(after));
    EXPECT_EQ(nullptr, tree->GetNextVisibleItem(after));
    EXPECT_TRUE(tree->Validate());
    // Collapsed in the middle: the walk skips what lies under it.
    HTREEITEM middle = tree->GetParentItem(tree->GetParentItem(above));
    // Value 0 with this mask clears the one bit and leaves the other state bits alone.
    ASSERT_TRUE(tree->SetItemState(middle, 0, TVIS_EXPANDED));
    EXPECT_EQ(after, tree->GetNextVisibleItem(middle));
    EXPECT_EQ(middle, tree->GetPrevVisibleItem(after));
}

TEST_F(Tree, HandlesOfAnotherTreeAreRefused)
{
    // A second dialog from the same template, so the foreign handle is a live one and fails solely
    // because it belongs to another tree.
    RecordingDialog other;
    ASSERT_TRUE(other.Create(kFormDialog));
    CTreeCtrl& second = other.Item<CTreeCtrl>(kTree);
    HTREEITEM foreign = second.InsertItem("чужой");
    MisuseRecorder misuse;
    EXPECT_EQ(tree->GetItemText(foreign), "");
    EXPECT_FALSE(tree->SelectItem(foreign));
    // The refused calls did no harm to the handle in its own tree, and this call adds no report to
    // the two counted below.
    EXPECT_EQ(second.GetItemText(foreign), "чужой");
    EXPECT_EQ(misuse.reports().size(), 2u);
}

TEST_F(Tree, DeletingTheSelectionMovesItByTheFrameworksRule)
{
    // One row: which item is selected, which is deleted, and where the selection must end up.
    struct Case
    {
        const char* name;
        const char* remove;   // the item deleted (it or its child is selected)
        const char* select;   // selected before
        const char* expected; // selected after, "" for none
    };
    // The next sibling comes first, then the parent, then the previous sibling. Deleting a2
    // therefore selects its parent a and not a1, which stands just before it. The previous sibling
    // is used for b because a top-level item has no parent to go to.
    const Case cases[] = {
        {"to the next sibling", "a", "a", "b"},
        {"the selection inside the deleted item", "a", "a1", "b"},
        {"to the parent when there is no next sibling", "a2", "a2", "a"},
        {"to the previous sibling at the top level", "b", "b", "a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        tree->DeleteAllItems();
        std::map<std::string, HTREEITEM> items;
        items["a"] = tree->InsertItem("a");
        items["a1"] = tree->InsertItem("a1", items["a"]);
        items["a2"] = tree->InsertItem("a2", items["a"]);
        items["b"] = tree->InsertItem("b");
        tree->SelectItem(items[c.select]);
        dlg().Take();
        // A refusal cannot keep a selection on an item that goes away.
        dlg().results[TVN_SELCHANGING] = TRUE;
        tree->DeleteItem(items[c.remove]);
        // Left in place, the refusal would also block the SelectItem that sets up the next row.
        dlg().results.clear();
        HTREEITEM now = tree->GetSelectedItem();
        EXPECT_EQ(now ? tree->GetItemText(now).str() : std::string(), c.expected);
        EXPECT_TRUE(tree->Validate());
        Events events = dlg().Take();
        // Guards the two index reads below. The deletion reports come later in the list, so the
        // selection has moved before any item is reported as going.
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events[0], "TVN_SELCHANGING 1012");
        EXPECT_EQ(events[1], "TVN_SELCHANGED 1012");
    }
}

TEST_F(Tree, DeleteAllItemsWalksTheSelectionAlongTheTopLevel)
{
    tree->InsertItem("a");
    HTREEITEM b = tree->InsertItem("b");
    tree->InsertItem("c");
    tree->SelectItem(b);
    std::vector<std::string> selectedNow;
    dlg().onNotify = [&](NMHDR* hdr) {
        if (hdr->code == TVN_SELCHANGED)
        {
            // The new item is null when nothing is left to select, so it must be checked before
            // its text is read.
            HTREEITEM next = reinterpret_cast<NMTREEVIEW*>(hdr)->itemNew.hItem;
            selectedNow.push_back(next ? tree->GetItemText(next).str() : "(none)");
        }
    };
    dlg().Take();
    tree->DeleteAllItems();
    // First a goes without touching the selection. Before b is deleted the selection moves to c,
    // and before c is deleted it moves to nothing. A handler is thus told of a selected item that
    // is itself about to go.
    EXPECT_EQ(dlg().Take(), (Events{"TVN_DELETEITEM 1012", "TVN_SELCHANGING 1012", "TVN_SELCHANGED 1012",
                                    "TVN_DELETEITEM 1012", "TVN_SELCHANGING 1012", "TVN_SELCHANGED 1012",
                                    "TVN_DELETEITEM 1012"}));
    EXPECT_EQ(selectedNow, (std::vector<std::string>{"c", "(none)"}));
    EXPECT_EQ(tree->GetCount(), 0u);
    EXPECT_EQ(tree->GetSelectedItem(), nullptr);
    EXPECT_TRUE(tree->Validate());
}

TEST_F(Tree, ARefusedSelectionChangeKeepsTheSelection)
{
    HTREEITEM a = tree->InsertItem("a");
    HTREEITEM b = tree->InsertItem("b");
    // Done before the hook is set, so this selection is not refused.
    tree->SelectItem(a);
    // The page refuses to leave an item whose edits cannot be applied.
    bool pendingEditsFail = true;
    // The hook runs before the dialog looks in results, so the answer it stores applies to this
    // very notification and follows the flag from one attempt to the next.
    dlg().onNotify = [&](NMHDR* hdr) {
        if (hdr->code == TVN_SELCHANGING)
            dlg().results[TVN_SELCHANGING] = pendingEditsFail ? TRUE : FALSE;
    };
    dlg().Take();

    EXPECT_FALSE(tree->SelectItem(b));
    EXPECT_FALSE(mfc::user::ClickTreeItem(*tree, b));
    mfc::user::KeyDown(*tree, VK_DOWN);
    EXPECT_EQ(tree->GetSelectedItem(), a);
    // The state bits must agree with GetSelectedItem after a refusal.
    EXPECT_EQ(tree->GetItemState(a, TVIS_SELECTED), static_cast<UINT>(TVIS_SELECTED));
    EXPECT_EQ(tree->GetItemState(b, TVIS_SELECTED), 0u);
    Events events = dlg().Take();
    // Counted and not compared as a whole list, because the click and the key add events of their
    // own. Three attempts, by call, mouse and key, give three questions and no change.
    EXPECT_EQ(std::count(events.begin(), events.end(), "TVN_SELCHANGED 1012"), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "TVN_SELCHANGING 1012"), 3);

    pendingEditsFail = false;
    EXPECT_TRUE(mfc::user::ClickTreeItem(*tree, b));
    EXPECT_EQ(tree->GetSelectedItem(), b);
    EXPECT_TRUE(tree->Validate());
}

TEST_F(Tree, SelectionNotificationsCarryTheItemsAndTheAction)
{
    HTREEITEM a = tree->InsertItem(TVIF_TEXT | TVIF_PARAM, "a", 0, 0, 0, 0, 11, TVI_ROOT, TVI_LAST);
    HTREEITEM b = tree->InsertItem(TVIF_TEXT | TVIF_PARAM, "b", 0, 0, 0, 0, 22, TVI_ROOT, TVI_LAST);
    tree->SelectItem(a);
    std::vector<NMTREEVIEW> seen;
    dlg().onNotify = [&](NMHDR* hdr) {
        if (hdr->code == TVN_SELCHANGING || hdr->code == TVN_SELCHANGED)
            seen.push_back(*reinterpret_cast<NMTREEVIEW*>(hdr));
    };
    mfc::user::ClickTreeItem(*tree, b);
    ASSERT_EQ(seen.size(), 2u);
    // Both notifications carry the same pair of items, the one before the change and the one after
    // it.
    for (const NMTREEVIEW& nm : seen)
    {
        EXPECT_EQ(nm.action, static_cast<UINT>(TVC_BYMOUSE));
        EXPECT_EQ(nm.itemOld.hItem, a);
        EXPECT_EQ(nm.itemOld.lParam, 11);
        EXPECT_EQ(nm.itemNew.hItem, b);
        EXPECT_EQ(nm.itemNew.lParam, 22);
    }
    // Selecting the selected item again sends nothing.
    seen.clear();
    // A page can therefore rely on a selection notification meaning a different item.
    tree->SelectItem(b);
    EXPECT_TRUE(seen.empty());
}

TEST_F(Tree, ExpansionStateAndNotifications)
{
    HTREEITEM folder = tree->InsertItem("Папка", 4, 4);
    HTREEITEM child = tree->InsertItem("Реплика", folder);
    HTREEITEM leaf = tree->InsertItem("Лист");
    // The page switches folder pictures when the user expands or collapses.
    dlg().onNotify = [&](NMHDR* hdr) {
        if (hdr->code == TVN_ITEMEXPANDED)
        {
            auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
            // The state in itemNew is the one after the change, so a set bit means the folder is
            // now open and gets picture 5.
            int picture = (nm->itemNew.state & (TVIS_EXPANDED | TVIS_EXPANDPARTIAL)) ? 5 : 4;
            tree->SetItemImage(nm->itemNew.hItem, picture, picture);
        }
    };
    EXPECT_FALSE(tree->Expand(leaf, TVE_EXPAND));  // nothing to expand
    // The first expansion by call is announced, so the hook runs and sets picture 5.
    EXPECT_TRUE(tree->Expand(folder, TVE_EXPAND));
    // TVIS_EXPANDEDONCE records that the item was opened at some time.
    EXPECT_EQ(tree->GetItemState(folder, TVIS_EXPANDED | TVIS_EXPANDEDONCE),
              static_cast<UINT>(TVIS_EXPANDED | TVIS_EXPANDEDONCE));
    int image, selected;
    tree->GetItemImage(folder, image, selected);
    EXPECT_EQ(image, 5);

    // Collapsing moves a selection inside up to the collapsed item.
    tree->SelectItem(child);
    // It has to be the user's click. After the first expansion a collapse by call is silent, and
    // the hook would not set picture 4 again.
    mfc::user::ClickTreeButton(*tree, folder);
    EXPECT_EQ(tree->GetItemState(folder, TVIS_EXPANDED), 0u);
    EXPECT_EQ(tree->GetSelectedItem(), folder);
    tree->GetItemImage(folder, image, selected);
    EXPECT_EQ(image, 4);

    // The user's refusal of an expansion holds.
    dlg().results[TVN_ITEMEXPANDING] = TRUE;
    EXPECT_FALSE(mfc::user::ClickTreeButton(*tree, folder));
    // A refused expansion leaves the state bit clear, not merely the return value false.
    EXPECT_EQ(tree->GetItemState(folder, TVIS_EXPANDED), 0u);
    dlg().results.clear();

    // Selecting an item inside a collapsed one expands the way to it.
    tree->SelectItem(child);
    EXPECT_EQ(tree->GetItemState(folder, TVIS_EXPANDED), static_cast<UINT>(TVIS_EXPANDED));
    EXPECT_TRUE(tree->Validate());
}

TEST_F(Tree, KeysMoveExpandAndCollapse)
{
    HTREEITEM a = tree->InsertItem("a");
    HTREEITEM a1 = tree->InsertItem("a1", a);
    HTREEITEM b = tree->InsertItem("b");
    tree->SelectItem(a);
    // A key with the selection and the expansion of a expected after it.
    struct Step
    {
        UINT key;
        HTREEITEM selected;
        bool aExpanded;
    };
    // The steps build on each other, so their order matters. Down from the closed a goes to b and
    // skips a1. Right opens an item first and enters it the second time; Left goes to the parent
    // first and closes it the second time. The plus and minus keys open and close without moving
    // the selection.
    const Step steps[] = {
        {VK_DOWN, b, false}, {VK_UP, a, false},   {VK_RIGHT, a, true}, {VK_RIGHT, a1, true},
        {VK_LEFT, a, true},  {VK_LEFT, a, false}, {VK_ADD, a, true},   {VK_END, b, true},
        {VK_HOME, a, true},  {VK_SUBTRACT, a, false},
    };
    for (const Step& s : steps)
    {
        mfc::user::PressKey(*tree, s.key);
        EXPECT_EQ(tree->GetSelectedItem(), s.selected) << "after key " << s.key;
        EXPECT_EQ(tree->GetItemState(a, TVIS_EXPANDED) != 0, s.aExpanded) << "after key " << s.key;
    }
}

TEST_F(Tree, LayoutAndHitTestsFollowRowsAndIndentation)
{
    // 16 × 16 pictures, rows of 16 pixels, indent 19, one indent for the
    // buttons at the root: a top-level label starts at 19 + 16 + 3 = 38.
    mfc::RegisterIcon({1, {{'#', 0xFF000000}}, std::vector<std::string>(16, std::string(16, '#'))});
    // The pictures have to be set before anything is measured, since the icon's width is part of
    // where a label starts.
    CImageList images;
    images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 0);
    images.Add(mfc::FindIcon(1));
    tree->SetImageList(&images, TVSIL_NORMAL);
    HTREEITEM a = tree->InsertItem("a");
    HTREEITEM a1 = tree->InsertItem("abc", a);
    HTREEITEM b = tree->InsertItem("b");
    tree->Expand(a, TVE_EXPAND);

    CRect label;
    ASSERT_TRUE(tree->GetItemRect(a1, &label, TRUE));
    // One level deeper adds one indent, 38 + 19 = 57. Three characters of 6 pixels plus 4 of
    // padding make the label 22 wide, and the second row runs from 16 to 32.
    EXPECT_EQ(label, CRect(57, 16, 57 + 3 * 6 + 4, 32));
    CRect row;
    // FALSE asks for the whole row, from the left edge to the client's right edge. Row 2 starts at
    // 2 * 16 = 32.
    ASSERT_TRUE(tree->GetItemRect(b, &row, FALSE));
    CRect client;
    tree->GetClientRect(&client);
    EXPECT_EQ(row, CRect(0, 32, client.right, 48));

    struct Case
    {
        CPoint at;
        HTREEITEM item;
        UINT flags;
    };
    // For a, the first 19 pixels hold the button, the next 16 the picture, and the label starts at
    // 38. The same x of 5 on b is plain indent, because b has no children and so no button. The
    // label of b ends at 38 + 6 + 4 = 48, so 100 is to its right. Three rows end at 48, so y = 60
    // hits nothing.
    const Case cases[] = {
        {CPoint(40, 5), a, TVHT_ONITEMLABEL},   {CPoint(25, 5), a, TVHT_ONITEMICON},
        {CPoint(5, 5), a, TVHT_ONITEMBUTTON},   {CPoint(5, 37), b, TVHT_ONITEMINDENT},
        {CPoint(100, 37), b, TVHT_ONITEMRIGHT}, {CPoint(60, 20), a1, TVHT_ONITEMLABEL},
        {CPoint(10, 60), nullptr, TVHT_NOWHERE}, {CPoint(10, -1), nullptr, TVHT_ABOVE},
    };
    for (const Case& c : cases)
    {
        UINT flags = 0;
        EXPECT_EQ(tree->HitTest(c.at, &flags), c.item) << c.at.x << "," << c.at.y;
        EXPECT_EQ(flags, c.flags) << c.at.x << "," << c.at.y;
    }
    // A collapsed child has no rectangle.
    tree->Expand(a, TVE_COLLAPSE);
    EXPECT_FALSE(tree->GetItemRect(a1, &label, TRUE));
}

TEST_F(Tree, APointOfTheParentFindsTheItemUnderIt)
{
    HTREEITEM a = tree->InsertItem("Папка");
    CRect label;
    tree->GetItemRect(a, &label, TRUE);
    // From the tree's client coordinates to the dialog's and back, as a page
    // does with the points of its mouse messages.
    CPoint inDialog = label.CenterPoint();
    // Each window knows only its own offset from the screen, so a point passes from one window to
    // the other through screen coordinates.
    tree->ClientToScreen(&inDialog);
    dlg().ScreenToClient(&inDialog);
    CRect treeRect;
    tree->GetWindowRect(&treeRect);
    dlg().ScreenToClient(&treeRect);
    // GetWindowRect includes the one-pixel border that WS_BORDER gives the tree, while client
    // coordinates start inside it, hence the 1 on each axis.
    EXPECT_EQ(inDialog, CPoint(treeRect.left + 1 + label.CenterPoint().x, treeRect.top + 1 + label.CenterPoint().y));
    CPoint back = inDialog;
    dlg().ClientToScreen(&back);
    tree->ScreenToClient(&back);
    EXPECT_EQ(tree->HitTest(back), a);
}

TEST_F(Tree, DragStartDropTargetAndDragImage)
{
    mfc::RegisterIcon({2, {{'r', 0xFFFF0000}}, std::vector<std::string>(16, std::string(16, 'r'))});
    CImageList images;
    images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 0);
    images.Add(mfc::FindIcon(2));
    tree->SetImageList(&images, TVSIL_NORMAL);
    HTREEITEM a = tree->InsertItem("Папка", 0, 0);
    HTREEITEM b = tree->InsertItem("Цель", 0, 0);
    // The other item is selected, so that a drag which wrongly selected its item would be noticed.
    tree->SelectItem(b);
    // Zeroed, so a notification that never came would leave a null item.
    NMTREEVIEW begin{};
    dlg().onNotify = [&](NMHDR* hdr) {
        if (hdr->code == TVN_BEGINDRAG)
            begin = *reinterpret_cast<NMTREEVIEW*>(hdr);
    };
    ASSERT_TRUE(mfc::user::BeginTreeDrag(*tree, a));
    EXPECT_EQ(begin.itemNew.hItem, a);
    CRect label;
    tree->GetItemRect(a, &label, TRUE);
    EXPECT_TRUE(label.PtInRect(begin.ptDrag));
    EXPECT_EQ(tree->GetSelectedItem(), b);  // a drag does not select

    // The drop highlight is a mark of its own beside the selection, and passing null takes it
    // away.
    tree->SelectDropTarget(b);
    EXPECT_EQ(tree->GetDropHilightItem(), b);
    EXPECT_EQ(tree->GetItemState(b, TVIS_DROPHILITED), static_cast<UINT>(TVIS_DROPHILITED));
    tree->SelectDropTarget(nullptr);
    EXPECT_EQ(tree->GetItemState(b, TVIS_DROPHILITED), 0u);
    EXPECT_TRUE(tree->Validate());

    // The caller owns the list returned by CreateDragImage and has to delete it.
    std::unique_ptr<CImageList> drag(tree->CreateDragImage(a));
    ASSERT_TRUE(drag);
    ASSERT_EQ(drag->GetImageCount(), 1);
    const mfc::Image* picture = drag->GetImage(0);
    EXPECT_EQ(picture->label, "Папка");
    // The picture's solid icon stands at the left edge, and the top right corner is transparent,
    // so the image has no filled background.
    EXPECT_EQ(picture->At(0, picture->height / 2), 0xFFFF0000u);
    EXPECT_EQ(picture->At(picture->width - 1, 0), 0u);

    // BeginDrag chooses the picture, DragEnter shows it over a window and DragMove shifts it. The
    // last two are static and work on one drag state shared by the program, so the calls must come
    // in this order.
    drag->BeginDrag(0, CPoint(0, 0));
    CImageList::DragEnter(&dlg(), CPoint(10, 20));
    CImageList::DragMove(CPoint(30, 40));
    const mfc::DragImageState& state = mfc::GetDragImageState();
    EXPECT_TRUE(state.visible);
    EXPECT_EQ(state.position, CPoint(30, 40));
    EXPECT_EQ(state.lockWindow, dlg().m_hWnd);
    EXPECT_EQ(state.picture.label, "Папка");
    // Hides the picture without ending the drag; DragLeave and EndDrag are still needed.
    CImageList::DragShowNolock(FALSE);
    EXPECT_FALSE(mfc::GetDragImageState().visible);
    CImageList::DragLeave(&dlg());
    CImageList::EndDrag();
    EXPECT_FALSE(mfc::GetDragImageState().dragging);
}

TEST_F(Tree, ATreeKeepsItsPicturesWhenTheImageListObjectGoes)
{
    mfc::RegisterIcon({3, {{'g', 0xFF00FF00}}, std::vector<std::string>(16, std::string(16, 'g'))});
    {
        CImageList images;
        images.Create(16, 16, ILC_COLOR32, 0, 0);
        images.Add(mfc::FindIcon(3));
        // The list object dies at the closing brace, so the tree cannot get by with keeping its
        // address.
        tree->SetImageList(&images, TVSIL_NORMAL);
    }
    CImageList* kept = tree->GetImageList(TVSIL_NORMAL);
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->GetImageCount(), 1);
    // Reading a pixel shows that the picture itself outlived the object, not just the count.
    EXPECT_EQ(kept->GetImage(0)->At(5, 5), 0xFF00FF00u);
}
