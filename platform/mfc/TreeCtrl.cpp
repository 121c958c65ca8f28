// The tree control: items and their handles, insertion and deletion,
// selection, expansion and their notifications.
//
// Sections: handles / state / helpers / notifications / CTreeCtrl items /
// selection and expansion / the tree's own processing of keys and clicks.
// Layout (rectangles, hit tests) and drag images are in TreeCtrl_layout.cpp.
#include "TreeState.h"

#include "ImageListData.h"
#include "mfc/ImageList.h"
#include "win32/CodePage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace mfc::detail;
using mfc::TreeItem;
using mfc::TreeState;

// ---- handles -------------------------------------------------------------

namespace mfc {
namespace detail {

namespace {

// An entry in the process-wide handle table. A null item marks the slot as free; the generation
// outlives the item, so the next handle made from the same slot differs from the old one.
struct Slot
{
    TreeItem* item = nullptr;
    HWND tree = nullptr;
    uint32_t generation = 0;
};

// Adding a slot may move the entries, so keep an index, not a Slot pointer or reference, across a
// call to NewItemHandle.
std::vector<Slot>& Slots()
{
    static std::vector<Slot> slots;
    return slots;
}

// Indexes of free slots, used as a stack: the slot freed last is reused first. FreeItemHandle
// pushes an index only when it clears a filled slot, so none is listed twice.
std::vector<uint32_t>& FreeSlots()
{
    static std::vector<uint32_t> free;
    return free;
}

}  // namespace

// A handle is (generation << 32) | (slot + 1); generations stay below 2^30,
// so a handle never collides with TVI_ROOT, TVI_FIRST, TVI_LAST or TVI_SORT.
HTREEITEM NewItemHandle(TreeItem* item, HWND tree)
{
    auto& slots = Slots();
    uint32_t index;
    if (!FreeSlots().empty())
    {
        index = FreeSlots().back();
        FreeSlots().pop_back();
    }
    else
    {
        index = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
    }
    Slot& s = slots[index];
    // A new generation for each use is what makes older handles to this slot fail in ResolveItem.
    // After 0x3FFFFFFF the mask gives 0, which is replaced by 1, so the upper half of a handle is
    // not zero.
    s.generation = (s.generation + 1) & 0x3FFFFFFF;
    if (s.generation == 0)
        s.generation = 1;
    s.item = item;
    s.tree = tree;
    // Slot 0 in its first use gives 0x100000001: generation 1 above, index + 1 below. The shift by
    // 32 needs a 64-bit uintptr_t.
    return reinterpret_cast<HTREEITEM>((static_cast<uintptr_t>(s.generation) << 32) | (index + 1));
}

// Only the slot part of the handle is looked at, not the generation, so call this while the item
// still owns its slot. A slot that is already empty is left alone.
void FreeItemHandle(HTREEITEM handle)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(handle);
    // A low half of 0 wraps to 0xFFFFFFFF here and then fails the bounds test.
    uint32_t index = static_cast<uint32_t>(v & 0xFFFFFFFF) - 1;
    auto& slots = Slots();
    if (index < slots.size() && slots[index].item)
    {
        slots[index].item = nullptr;
        slots[index].tree = nullptr;
        FreeSlots().push_back(index);
    }
}

// The gate from a handle to an item pointer. It gives null for a dead window, a window of another
// class, a freed item or a handle of another tree, so callers use it again after each notification
// to learn whether their item survived.
TreeItem* ResolveItem(HWND tree, HTREEITEM handle)
{
    if (!IsLive(tree) || tree->cls != WindowClass::kTreeView || !handle)
        return nullptr;
    TreeState* t = StateOf<TreeState>(tree);
    // The root takes no slot in the table, so its constant handle has to be answered before the
    // handle is split up.
    if (handle == TVI_ROOT)
        return &t->root;
    uintptr_t v = reinterpret_cast<uintptr_t>(handle);
    uint32_t index = static_cast<uint32_t>(v & 0xFFFFFFFF) - 1;
    uint32_t generation = static_cast<uint32_t>(v >> 32);
    const auto& slots = Slots();
    if (index >= slots.size())
        return nullptr;
    const Slot& s = slots[index];
    // Once slot 0 has gone from generation 1 to 2, the old handle 0x100000001 still finds the
    // slot, but 1 != 2 and the answer is null.
    if (!s.item || s.generation != generation || s.tree != tree)
        return nullptr;
    return s.item;
}

}  // namespace detail
}  // namespace mfc

// ---- state -----------------------------------------------------------------

namespace mfc {

namespace {

// Every item at or below the given one, with a stack of our own: a tree can
// be deeper than the thread's stack allows.
template <class Visit>
void ForSubtree(TreeItem* item, Visit visit)
{
    std::vector<TreeItem*> stack(1, item);
    while (!stack.empty())
    {
        TreeItem* i = stack.back();
        stack.pop_back();
        // The children are stacked before visit runs because visit may free the item, and FreeItem
        // wipes firstChild and reuses next. Siblings are stacked together with their parent's pop,
        // so no link is read from an item already visited.
        for (TreeItem* c = i->firstChild; c; c = c->next)
            stack.push_back(c);
        visit(i);
    }
}

// The item must be unlinked first: neither call repairs the links of its neighbours or parent, and
// t->count is left to the caller.
void FreeSubtree(TreeState* t, TreeItem* item)
{
    ForSubtree(item, [t](TreeItem* i) {
        // The handle goes first, since FreeItem resets the item and the handle with it.
        FreeItemHandle(i->handle);
        t->FreeItem(i);
    });
}

// Blocks grow with the tree, so that a tree of many thousand items takes
// a few dozen blocks from the heap, a small one a small block.
const size_t kFirstItemBlock = 64;
const size_t kLargestItemBlock = 8192;

}  // namespace

// The root is part of the state and has no parent. That is how the rest of the code tells it from
// real items: a climb that tests p && p->parent stops just below the root.
TreeState::TreeState() { root.handle = TVI_ROOT; }

// The slot table outlives the tree, so slots left filled would point into freed blocks. The walk
// starts at the root's children because the root has no slot.
TreeState::~TreeState()
{
    // The blocks go with the state; only the handles need letting go.
    for (TreeItem* child = root.firstChild; child; child = child->next)
        ForSubtree(child, [](TreeItem* i) { FreeItemHandle(i->handle); });
}

// The item comes back without links or a handle; the caller supplies both. Its address stays fixed
// for the life of the state, because a new block is a separate array and growing m_blocks moves
// only the pointers to the arrays.
TreeItem* TreeState::NewItem()
{
    if (TreeItem* item = m_free)
    {
        // The free list runs through next. FreeItem has already reset the other fields, so only
        // this link needs clearing.
        m_free = item->next;
        item->next = nullptr;
        return item;
    }
    if (m_blocks.empty() || m_usedInLast == m_lastSize)
    {
        // Blocks double from 64 items: 64, 128, 256 and so on, reaching 8192 with the eighth block
        // and staying there. m_usedInLast covers the last block only, since the earlier ones are
        // full by then.
        m_lastSize = m_blocks.empty() ? kFirstItemBlock : std::min(m_lastSize * 2, kLargestItemBlock);
        m_blocks.push_back(std::make_unique<TreeItem[]>(m_lastSize));
        m_usedInLast = 0;
    }
    return &m_blocks.back()[m_usedInLast++];
}

// The memory stays in its block until the state is destroyed, and NewItem hands it out again. A
// pointer kept past this call may therefore come to describe a different item, which is why code
// that runs handlers keeps handles instead.
void TreeState::FreeItem(TreeItem* item)
{
    // The text keeps its buffer for the item made next.
    std::string text = std::move(item->text);
    text.clear();
    *item = TreeItem{};
    item->text = std::move(text);
    item->next = m_free;
    m_free = item;
}

namespace detail {
std::unique_ptr<ControlState> NewTreeState() { return std::make_unique<TreeState>(); }
}  // namespace detail

}  // namespace mfc

// ---- helpers -----------------------------------------------------------

namespace mfc {
namespace detail {

// An item counts as its own ancestor, which lets RemoveItem cover the item itself and its
// descendants with one test. The climb costs the item's depth, not the size of the subtree.
bool IsAncestorOrSelf(const TreeItem* ancestor, const TreeItem* item)
{
    for (const TreeItem* i = item; i; i = i->parent)
        if (i == ancestor)
            return true;
    return false;
}

// A null after puts the item first; otherwise after must already be a child of parent. With
// children A and C and after = A, the item gets prev A and next C, then C's prev and A's next are
// pointed at it. The item's former links are overwritten, so it must not be in a list.
void LinkChild(TreeItem* parent, TreeItem* item, TreeItem* after)
{
    item->parent = parent;
    item->prev = after;
    item->next = after ? after->next : parent->firstChild;
    if (item->next)
        item->next->prev = item;
    else
        parent->lastChild = item;
    if (after)
        after->next = item;
    else
        parent->firstChild = item;
}

// Each conditional picks the pointer that leads to the item, either a neighbour's link or the
// parent's end pointer, so removing an only child leaves firstChild and lastChild both null. The
// item must have a parent, so the root cannot be passed.
void UnlinkChild(TreeItem* item)
{
    TreeItem* parent = item->parent;
    (item->prev ? item->prev->next : parent->firstChild) = item->next;
    (item->next ? item->next->prev : parent->lastChild) = item->prev;
    // The parent link is left as it was, and t->count is the caller's business.
    item->prev = item->next = nullptr;
}

// The root has no parent and so no siblings. A freed item has no parent either, and its next
// belongs to the free list.
TreeItem* NextSibling(const TreeItem* item) { return item->parent ? item->next : nullptr; }

TreeItem* PrevSibling(const TreeItem* item) { return item->parent ? item->prev : nullptr; }

// Appends the rows in display order, without from itself and without clearing out. With A expanded
// over B and followed by C the result is A, B, C; with A collapsed it is A, C. Visible here means
// that the items above are expanded, not that the row lies inside the window.
void VisibleItems(const TreeItem* from, std::vector<TreeItem*>& out)
{
    // A loop, not a recursion: a reply chain loaded from a file can nest
    // the items deeper than the stack holds frames.
    TreeItem* item = from->firstChild;
    while (item)
    {
        out.push_back(item);
        if ((item->state & TVIS_EXPANDED) && item->firstChild)
        {
            item = item->firstChild;
            continue;
        }
        // With nothing to go down into, climb to the nearest item that has a next sibling. Testing
        // for from first keeps the walk from running on into from's own siblings.
        while (item != from && !item->next)
            item = item->parent;
        item = item == from ? nullptr : item->next;
    }
}

bool IsShown(const TreeItem* item)
{
    // The loop ends below the root, whose state is not consulted, so a top-level item counts as
    // shown. The item's own expansion makes no difference.
    for (const TreeItem* p = item->parent; p && p->parent; p = p->parent)
        if (!(p->state & TVIS_EXPANDED))
            return false;
    return true;
}

// A top-level item has depth 0 and its child 1; the root itself also gives 0.
int Depth(const TreeItem* item)
{
    int depth = 0;
    for (const TreeItem* p = item->parent; p && p->parent; p = p->parent)
        ++depth;
    return depth;
}

namespace {

void FillItem(TVITEM& out, const TreeItem* item)
{
    // A null item yields an all-zero structure, so a handler sees a null hItem when there was no
    // old or no new selection. The text is not supplied: the mask leaves out TVIF_TEXT.
    out = TVITEM{};
    if (!item)
        return;
    out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    out.hItem = item->handle;
    out.state = item->state;
    out.stateMask = 0xFFFF;
    out.lParam = item->param;
    out.iImage = item->image;
    out.iSelectedImage = item->selImage;
}

TreeItem* Caret(HWND tree) { return ResolveItem(tree, StateOf<TreeState>(tree)->selected); }

}  // namespace

// ---- notifications -----------------------------------------------------

// Moves the selection; false when TVN_SELCHANGING refused (and refusal counts).
bool ChangeSelection(HWND tree, TreeItem* next, UINT action, bool refusable)
{
    TreeState* t = StateOf<TreeState>(tree);
    TreeItem* old = Caret(tree);
    // Selecting the selected item succeeds without any notification.
    if (next == old)
        return true;
    // The handler may delete the item, so its handle is what is carried across the notification;
    // the pointer could dangle.
    HTREEITEM nextHandle = next ? next->handle : nullptr;
    NMTREEVIEW nm{};
    nm.hdr.code = TVN_SELCHANGING;
    nm.action = action;
    FillItem(nm.itemOld, old);
    FillItem(nm.itemNew, next);
    LRESULT refused = NotifyParent(tree, nm.hdr);
    // The handler may have destroyed the window and t with it, so this test has to come before any
    // further use of the state.
    if (!IsLive(tree))
        return false;
    if (refused && refusable)
        return false;
    // The handler may have changed the tree: look both up again.
    old = Caret(tree);
    next = nextHandle ? ResolveItem(tree, nextHandle) : nullptr;
    // The target was deleted by the handler: the selection stays where it is. A null nextHandle is
    // a different case, a request to clear the selection, and goes on.
    if (nextHandle && !next)
        return false;
    // The flag and t->selected change together, because Validate expects TVIS_SELECTED on exactly
    // the item the handle names, and on none when the handle is null.
    if (old)
        old->state &= ~TVIS_SELECTED;
    t->selected = next ? next->handle : nullptr;
    if (next)
    {
        next->state |= TVIS_SELECTED;
        EnsureShown(tree, next);
    }
    TreeChanged(tree, TreeChange::kSelection, t->selected);
    nm.hdr.code = TVN_SELCHANGED;
    FillItem(nm.itemOld, old);
    FillItem(nm.itemNew, next);
    NotifyParent(tree, nm.hdr);
    return true;
}

// Expands or collapses. byUser: notifications always and a refusal counts;
// by the program: notifications only on the first expansion.
bool ExpandItem(HWND tree, TreeItem* item, UINT code, bool byUser)
{
    // The root has no row to open or close.
    if (!item || !item->parent)
        return false;
    // TVE_COLLAPSE is 1, TVE_EXPAND 2 and TVE_TOGGLE 3, so the mask drops the higher flag bits.
    // Once toggle is settled, a code other than TVE_EXPAND is treated as a collapse.
    code &= 3;
    if (code == TVE_TOGGLE)
        code = (item->state & TVIS_EXPANDED) ? TVE_COLLAPSE : TVE_EXPAND;
    bool expand = code == TVE_EXPAND;
    if (expand && !item->firstChild)
        return false;
    // Already in the wanted state: success, and no notification even for the user.
    if (expand == ((item->state & TVIS_EXPANDED) != 0))
        return true;
    // TVIS_EXPANDEDONCE is set below and survives a collapse, so later expansions by the program
    // are silent, as are its collapses. Clearing the flag through SetItemState makes the next
    // expansion notify again.
    bool notify = byUser || (expand && !(item->state & TVIS_EXPANDEDONCE));
    HTREEITEM handle = item->handle;
    NMTREEVIEW nm{};
    nm.action = code;
    if (notify)
    {
        nm.hdr.code = TVN_ITEMEXPANDING;
        FillItem(nm.itemNew, item);
        // The answer counts whenever the question was sent, so the program's first expansion of an
        // item can be refused here too.
        if (NotifyParent(tree, nm.hdr) != 0)
            return false;
        // The handler may have deleted the item or destroyed the tree; ResolveItem gives null for
        // both.
        item = ResolveItem(tree, handle);
        if (!item)
            return false;
    }
    if (expand)
        item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    else
        item->state &= ~(TVIS_EXPANDED | TVIS_EXPANDPARTIAL);
    TreeChanged(tree, TreeChange::kItemChanged, handle);
    if (notify)
    {
        nm.hdr.code = TVN_ITEMEXPANDED;
        FillItem(nm.itemNew, item);
        NotifyParent(tree, nm.hdr);
    }
    // A selection inside a collapsed item moves up to it.
    if (!expand && IsLive(tree))
        if (TreeItem* caret = Caret(tree); caret && caret != item && IsAncestorOrSelf(item, caret))
            if (TreeItem* collapsed = ResolveItem(tree, handle))
                ChangeSelection(tree, collapsed, TVC_UNKNOWN, true);
    return true;
}

void EnsureShown(HWND tree, TreeItem* item)
{
    // Handles, not pointers: each expansion below may run handlers that delete items further along
    // the chain.
    std::vector<HTREEITEM> chain;
    for (TreeItem* p = item->parent; p && p->parent; p = p->parent)
        chain.push_back(p->handle);
    // The chain was gathered from the item upwards and is opened from the top down: for A over B
    // over the item, first A, then B. An ancestor deleted meanwhile is skipped, and a refused
    // expansion does not stop the loop.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (TreeItem* p = ResolveItem(tree, *it); p && !(p->state & TVIS_EXPANDED))
            ExpandItem(tree, p, TVE_EXPAND, false);
}

// The order matters: the selection and drop target leave the subtree first, TreeChanged is told
// while it is still linked, then come the unlinking, the TVN_DELETEITEM notifications and last the
// freeing. The item must not be the root.
void RemoveItem(HWND tree, TreeItem* item)
{
    TreeState* t = StateOf<TreeState>(tree);
    HTREEITEM handle = item->handle;
    if (TreeItem* caret = Caret(tree); caret && IsAncestorOrSelf(item, caret))
    {
        // The selection goes to the next sibling, else to the parent, else to the previous
        // sibling. Since a parent below the root wins, the last choice applies only to top-level
        // items: deleting C from A, B, C selects B. Deleting the sole top-level item leaves
        // nothing selected.
        TreeItem* next = NextSibling(item);
        if (!next && item->parent && item->parent->parent)
            next = item->parent;
        if (!next)
            next = PrevSibling(item);
        // Not refusable, because the selection cannot stay in a subtree that is about to go.
        ChangeSelection(tree, next, TVC_UNKNOWN, false);
        if (!IsLive(tree))
            return;
        item = ResolveItem(tree, handle);
        if (!item)
            return;
        // The handlers may have put the selection back inside.
        if (TreeItem* again = Caret(tree); again && IsAncestorOrSelf(item, again))
        {
            again->state &= ~TVIS_SELECTED;
            t->selected = nullptr;
        }
    }
    // Left alone, t->dropHilite would name a dead item, which Validate reports as a failure.
    if (TreeItem* drop = ResolveItem(tree, t->dropHilite); drop && IsAncestorOrSelf(item, drop))
    {
        drop->state &= ~TVIS_DROPHILITED;
        t->dropHilite = nullptr;
    }
    TreeChanged(tree, TreeChange::kDeleting, handle);
    // TVN_DELETEITEM, children before their parent, each set of children in
    // order: the walk from the last child first, read backwards.
    std::vector<std::pair<HTREEITEM, LPARAM>> order;
    {
        std::vector<TreeItem*> stack(1, item);
        while (!stack.empty())
        {
            // For P with children A and B the pops give P, B, A, and the reversal turns that into
            // A, B, P. Handles and params are copied so that the notifications need not read the
            // items.
            TreeItem* i = stack.back();
            stack.pop_back();
            order.push_back({i->handle, i->param});
            for (TreeItem* c = i->firstChild; c; c = c->next)
                stack.push_back(c);
        }
        std::reverse(order.begin(), order.end());
    }
    // Out of the tree before the first TVN_DELETEITEM, so a handler walking down from the root
    // does not meet the subtree. The handles still resolve until FreeSubtree, so the handler can
    // still ask for an item's text.
    UnlinkChild(item);
    // The whole subtree leaves the count at once, so GetCount called from a handler already gives
    // the final number.
    t->count -= order.size();
    for (const auto& [h, param] : order)
    {
        NMTREEVIEW nm{};
        nm.hdr.code = TVN_DELETEITEM;
        nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
        nm.itemOld.hItem = h;
        nm.itemOld.lParam = param;
        NotifyParent(tree, nm.hdr);
        // The subtree was unlinked above, so the state's destructor, which walks from the root,
        // did not reach these handles.
        if (!IsLive(tree))
        {
            // The items went with the tree's state; their handles must not
            // lead anywhere.
            for (const auto& entry : order)
                FreeItemHandle(entry.first);
            return;
        }
    }
    FreeSubtree(t, item);
}

// Selection on the user's behalf: the root is turned down, and the parent window may refuse. The
// action is passed on to the handler unchanged.
bool TreeUserSelect(HWND tree, HTREEITEM handle, UINT action)
{
    TreeItem* item = ResolveItem(tree, handle);
    if (!item || !item->parent)
        return false;
    return ChangeSelection(tree, item, action, true);
}

// An item without children is turned down for a collapse as well, which ExpandItem by itself would
// let through.
bool TreeUserExpand(HWND tree, HTREEITEM handle, UINT code)
{
    TreeItem* item = ResolveItem(tree, handle);
    if (!item || !item->parent || !item->firstChild)
        return false;
    return ExpandItem(tree, item, code, true);
}

// True means that TVN_BEGINDRAG was sent; the handler's answer is not looked at.
bool TreeBeginDrag(HWND tree, HTREEITEM handle)
{
    TreeItem* item = ResolveItem(tree, handle);
    if (!item || !item->parent || (tree->style & TVS_DISABLEDRAGDROP))
        return false;
    NMTREEVIEW nm{};
    nm.hdr.code = TVN_BEGINDRAG;
    FillItem(nm.itemNew, item);
    RECT label;
    // TRUE asks for the rectangle of the label alone. When there is none, ptDrag stays at 0, 0.
    if (static_cast<CTreeCtrl*>(tree->target)->GetItemRect(handle, &label, TRUE))
        nm.ptDrag = CRect(label).CenterPoint();
    NotifyParent(tree, nm.hdr);
    return true;
}

// Keys and the right button are dealt with here; other messages, the left button among them, go on
// to GenericProc.
LRESULT TreeProc(HWND tree, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_KEYDOWN:
    {
        NMTVKEYDOWN kd{};
        kd.hdr.code = TVN_KEYDOWN;
        kd.wVKey = static_cast<WORD>(wParam);
        // The parent window hears of the key first and may change or destroy the tree, so the
        // state, the caret and the rows are read only afterwards.
        NotifyParent(tree, kd.hdr);
        if (!IsLive(tree))
            return 0;
        TreeState* t = StateOf<TreeState>(tree);
        TreeItem* caret = Caret(tree);
        std::vector<TreeItem*> shown;
        VisibleItems(&t->root, shown);
        if (shown.empty())
            return 0;
        // A caret inside a collapsed item has no row and is not found; up and down then start from
        // the first row, as they do without a selection.
        auto at = caret ? std::find(shown.begin(), shown.end(), caret) : shown.end();
        TreeItem* target = nullptr;
        switch (wParam)
        {
        case VK_UP:
            // On the first row the target stays null and the selection does not move; VK_DOWN does
            // the same on the last row.
            target = at == shown.end() ? shown.front() : (at == shown.begin() ? nullptr : *(at - 1));
            break;
        case VK_DOWN:
            target = at == shown.end() ? shown.front() : (at + 1 == shown.end() ? nullptr : *(at + 1));
            break;
        case VK_HOME:
            target = shown.front();
            break;
        case VK_END:
            target = shown.back();
            break;
        case VK_LEFT:
            // The first press closes an open item, the next one moves to its parent. The double
            // parent test stops a top-level item from moving to the root.
            if (caret && (caret->state & TVIS_EXPANDED))
                ExpandItem(tree, caret, TVE_COLLAPSE, true);
            else if (caret && caret->parent && caret->parent->parent)
                target = caret->parent;
            break;
        case VK_RIGHT:
            // The mirror of VK_LEFT: a closed item opens and keeps the selection, an open one
            // passes it to its first child.
            if (caret && caret->firstChild)
            {
                if (!(caret->state & TVIS_EXPANDED))
                    ExpandItem(tree, caret, TVE_EXPAND, true);
                else
                    target = caret->firstChild;
            }
            break;
        case VK_ADD:
            if (caret)
                ExpandItem(tree, caret, TVE_EXPAND, true);
            break;
        case VK_SUBTRACT:
            if (caret)
                ExpandItem(tree, caret, TVE_COLLAPSE, true);
            break;
        default:
            break;
        }
        if (target && IsLive(tree))
            ChangeSelection(tree, target, TVC_BYKEYBOARD, true);
        return 0;
    }
    case WM_CHAR:
    case WM_KEYUP:
        return 0;
    case WM_RBUTTONDOWN:
    {
        NMHDR hdr{};
        hdr.code = NM_RCLICK;
        // A nonzero answer means that the parent window has dealt with the click, and no context
        // menu message follows.
        if (NotifyParent(tree, hdr) == 0 && IsLive(tree))
        {
            CPoint p(lParam);
            CPoint origin = ClientOrigin(tree);
            // WM_CONTEXTMENU carries screen coordinates, so the client origin is added: a click at
            // 10, 20 with the origin at 100, 200 is sent as 110, 220.
            Send(tree, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree), MAKELPARAM(p.x + origin.x, p.y + origin.y));
        }
        return 0;
    }
    // The menu message already went out on the press, so the release has nothing left to do.
    case WM_RBUTTONUP:
        return 0;
    default:
        return GenericProc(tree, message, wParam, lParam);
    }
}

}  // namespace detail
}  // namespace mfc

// ---- CTreeCtrl: items ----------------------------------------------------

namespace {

// A handle the caller gave: null stays null (many calls take it), a stale
// or foreign one is misuse.
TreeItem* Lookup(const CTreeCtrl* tree, HTREEITEM handle, const char* call)
{
    // A null result covers both a null handle and a bad one. Callers for which null is a valid
    // request, such as Select, tell them apart with handle && !item.
    if (!handle)
        return nullptr;
    TreeItem* item = ResolveItem(tree->m_hWnd, handle);
    if (!item)
        Misuse("the item handle is stale or belongs to another tree", call);
    return item;
}

HTREEITEM HandleOf(const TreeItem* item) { return item ? item->handle : nullptr; }

// Negative, zero or positive in the manner of strcmp. Letters are compared by their lowered CP1251
// byte values, not by a locale's order, and a string that is a prefix of the other comes first:
// "ab" before "ABC".
int CompareNoCase(const std::string& a, const std::string& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        // The casts keep letters above 127 from turning negative where char is signed, which would
        // sort them before the Latin ones.
        unsigned char x = Cp1251ToLower(static_cast<unsigned char>(a[i]));
        unsigned char y = Cp1251ToLower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

// Parent and sibling are checked before NewItem is called, so a call that fails there leaves the
// tree as it was. A null hParent means the root. The parent window gets no notification from here,
// only TreeChanged is called.
HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCT insert)
{
    if (!insert || !CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::InsertItem"))
        return nullptr;
    TreeState* t = StateOf<TreeState>(m_hWnd);
    TreeItem* parent = insert->hParent && insert->hParent != TVI_ROOT
                           ? Lookup(this, insert->hParent, "CTreeCtrl::InsertItem")
                           : &t->root;
    if (!parent)
        return nullptr;
    // Where it goes: after this sibling, first when null.
    TreeItem* before = parent->lastChild;
    // A null hInsertAfter is treated like TVI_LAST: before keeps the last child.
    HTREEITEM after = insert->hInsertAfter;
    if (after == TVI_FIRST)
        before = nullptr;
    else if (after && after != TVI_LAST && after != TVI_SORT)
    {
        // The sibling has to belong to the same parent, or LinkChild would tie two lists of
        // children together.
        before = Lookup(this, after, "CTreeCtrl::InsertItem");
        if (!before || before->parent != parent)
        {
            if (before)
                Misuse("the item to insert after is not a child of the parent", "CTreeCtrl::InsertItem");
            return nullptr;
        }
    }
    const TVITEM& src = insert->item;
    TreeItem* item = t->NewItem();
    if ((src.mask & TVIF_TEXT) && src.pszText)
        item->text = src.pszText;
    if (src.mask & TVIF_IMAGE)
        item->image = src.iImage;
    if (src.mask & TVIF_SELECTEDIMAGE)
        item->selImage = src.iSelectedImage;
    if (src.mask & TVIF_PARAM)
        item->param = src.lParam;
    // Selection and drop highlight are tied to t->selected and t->dropHilite, so a new item cannot
    // bring those flags along.
    if (src.mask & TVIF_STATE)
        item->state = src.state & src.stateMask & ~(TVIS_SELECTED | TVIS_DROPHILITED);
    if (after == TVI_SORT)
    {
        // Stops at the first child that sorts after the new text; equal texts are passed, so the
        // new item lands behind them. "B" put among "a" and "c" goes after "a". The children are
        // expected to be in order already, as nothing is re-sorted.
        before = nullptr;
        for (TreeItem* c = parent->firstChild; c && CompareNoCase(c->text, item->text) <= 0; c = c->next)
            before = c;
    }
    mfc::detail::LinkChild(parent, item, before);
    item->handle = mfc::detail::NewItemHandle(item, m_hWnd);
    TreeItem* raw = item;
    ++t->count;
    TreeChanged(m_hWnd, mfc::TreeChange::kInserted, raw->handle);
    return raw->handle;
}

HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCTSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM param, HTREEITEM parent, HTREEITEM insertAfter)
{
    TVINSERTSTRUCT ins{};
    ins.hParent = parent;
    ins.hInsertAfter = insertAfter;
    ins.item.mask = mask;
    // The cast only satisfies the structure's type: InsertItem copies the text and does not write
    // through the pointer.
    ins.item.pszText = const_cast<LPSTR>(text);
    ins.item.iImage = image;
    ins.item.iSelectedImage = selectedImage;
    ins.item.state = state;
    ins.item.stateMask = stateMask;
    ins.item.lParam = param;
    return InsertItem(&ins);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM insertAfter)
{
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent,
                      insertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, HTREEITEM parent, HTREEITEM insertAfter)
{
    // The zeros for the images are not used: without their mask bits the item keeps the defaults
    // of TreeItem.
    return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, insertAfter);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM handle)
{
    if (!CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::DeleteItem"))
        return FALSE;
    // TVI_ROOT empties the whole tree, while null is a plain failure that is not reported as
    // misuse.
    if (handle == TVI_ROOT || !handle)
        return handle ? DeleteAllItems() : FALSE;
    TreeItem* item = Lookup(this, handle, "CTreeCtrl::DeleteItem");
    if (!item)
        return FALSE;
    RemoveItem(m_hWnd, item);
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems()
{
    if (!CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::DeleteAllItems"))
        return FALSE;
    HWND tree = m_hWnd;
    // Each removal runs handlers, so both the window and the first child are looked up afresh. A
    // selection on the first of A, B, C moves to B, then to C, then to none, with its
    // notifications along the way.
    while (IsLive(tree) && StateOf<TreeState>(tree)->root.firstChild)
        RemoveItem(tree, StateOf<TreeState>(tree)->root.firstChild);
    return TRUE;
}

HTREEITEM CTreeCtrl::GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
HTREEITEM CTreeCtrl::GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
HTREEITEM CTreeCtrl::GetPrevVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUSVISIBLE); }
HTREEITEM CTreeCtrl::GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
HTREEITEM CTreeCtrl::GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }

// The first switch answers the codes that need no starting item and ignore the handle; the second
// handles steps from a given item.
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM handle, UINT code) const
{
    if (!CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::GetNextItem"))
        return nullptr;
    TreeState* t = StateOf<TreeState>(m_hWnd);
    switch (code)
    {
    case TVGN_ROOT:
        return HandleOf(t->root.firstChild);
    case TVGN_CARET:
        return HandleOf(ResolveItem(m_hWnd, t->selected));
    case TVGN_DROPHILITE:
        return HandleOf(ResolveItem(m_hWnd, t->dropHilite));
    case TVGN_FIRSTVISIBLE:
    {
        std::vector<TreeItem*> shown;
        VisibleItems(&t->root, shown);
        if (shown.empty())
            return nullptr;
        // firstVisible is an index into the rows and may exceed them once items are gone or
        // collapsed, so it is clamped: 10 with four rows gives the row at index 3.
        return shown[std::min(static_cast<size_t>(t->firstVisible), shown.size() - 1)]->handle;
    }
    default:
        break;
    }
    // A null handle with TVGN_CHILD stands for the root and gives the first top-level item. With
    // the other codes that get this far, null leads to null.
    TreeItem* item = handle == TVI_ROOT || (!handle && code == TVGN_CHILD) ? &t->root
                                                                            : Lookup(this, handle, "CTreeCtrl::GetNextItem");
    if (!item)
        return nullptr;
    switch (code)
    {
    case TVGN_NEXT:
        return HandleOf(NextSibling(item));
    case TVGN_PREVIOUS:
        return HandleOf(PrevSibling(item));
    case TVGN_PARENT:
        // The parent of a top-level item is reported as null, not as TVI_ROOT.
        return item->parent && item->parent->parent ? item->parent->handle : nullptr;
    case TVGN_CHILD:
        return HandleOf(item->firstChild);
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE:
    {
        std::vector<TreeItem*> shown;
        VisibleItems(&t->root, shown);
        // An item inside a collapsed one has no row, so it has neither a next nor a previous
        // visible item.
        auto at = std::find(shown.begin(), shown.end(), item);
        if (at == shown.end())
            return nullptr;
        if (code == TVGN_NEXTVISIBLE)
            return at + 1 == shown.end() ? nullptr : (*(at + 1))->handle;
        return at == shown.begin() ? nullptr : (*(at - 1))->handle;
    }
    default:
        return nullptr;
    }
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM handle) const
{
    if (!CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::ItemHasChildren"))
        return FALSE;
    TreeItem* item = handle == TVI_ROOT ? &StateOf<TreeState>(m_hWnd)->root
                                        : Lookup(this, handle, "CTreeCtrl::ItemHasChildren");
    return item && item->firstChild;
}

UINT CTreeCtrl::GetCount() const
{
    if (!CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::GetCount"))
        return 0;
    // A running counter, raised by InsertItem and lowered by RemoveItem; the root is not included.
    return static_cast<UINT>(StateOf<TreeState>(m_hWnd)->count);
}

CString CTreeCtrl::GetItemText(HTREEITEM handle) const
{
    if (!CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::GetItemText"))
        return CString();
    TreeItem* item = Lookup(this, handle, "CTreeCtrl::GetItemText");
    return item ? CString(item->text) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM handle, LPCTSTR text)
{
    if (!CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::SetItemText"))
        return FALSE;
    TreeItem* item = Lookup(this, handle, "CTreeCtrl::SetItemText");
    if (!item)
        return FALSE;
    // Null empties the text here, whereas SetItem leaves the text alone when its pointer is null.
    item->text = text ? text : "";
    TreeChanged(m_hWnd, mfc::TreeChange::kItemChanged, handle);
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM handle) const
{
    if (!CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::GetItemData"))
        return 0;
    TreeItem* item = Lookup(this, handle, "CTreeCtrl::GetItemData");
    // A result of 0 may mean a failed lookup as well as a stored 0.
    return item ? static_cast<DWORD_PTR>(item->param) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM handle, DWORD_PTR data)
{
    if (!CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::SetItemData"))
        return FALSE;
    TreeItem* item = Lookup(this, handle, "CTreeCtrl::SetItemData");
    if (!item)
        return FALSE;
    item->param = static_cast<LPARAM>(data);
    return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM handle, int& image, int& selectedImage) const
{
    // Set before the checks, so the caller has defined values even when the call fails.
    image = selectedImage = 0;
    if (!CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::GetItemImage"))
        return FALSE;
    TreeItem* item = Lookup(this, handle, "CTreeCtrl::GetItemImage");
    if (!item)
        return FALSE;
    image = item->image;
    selectedImage = item->selImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM handle, int image, int selectedImage)
{
    if (!CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::SetItemImage"))
        return FALSE;
    TreeItem* item = Lookup(this, handle, "CTreeCtrl::SetItemImage");
    if (!item)
        return FALSE;
    item->image = image;
    item->selImage = selectedImage;
    TreeChanged(m_hWnd, mfc::TreeChange::kItemChanged, handle);
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM handle, UINT mask) const
{
    if (!CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::GetItemState"))
        return 0;
    TreeItem* item = Lookup(this, handle, "CTreeCtrl::GetItemState");
    return item ? item->state & mask : 0;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM handle, UINT state, UINT mask)
{
    if (!CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::SetItemState"))
        return FALSE;
    TreeItem* item = Lookup(this, handle, "CTreeCtrl::SetItemState");
    if (!item)
        return FALSE;
    // These two flags change only along with the handles in the state, through Select and
    // SelectDropTarget, so they are dropped from the mask here.
    mask &= ~(TVIS_SELECTED | TVIS_DROPHILITED);
    // Bits outside the mask keep their value: 0x30 with mask 0x10 and state 0 becomes 0x20.
    // Changing TVIS_EXPANDED this way sends no expansion notifications.
    item->state = (item->state & ~mask) | (state & mask);
    TreeChanged(m_hWnd, mfc::TreeChange::kItemChanged, handle);
    return TRUE;
}

BOOL CTreeCtrl::GetItem(TVITEM* out) const
{
    if (!out || !CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::GetItem"))
        return FALSE;
    TreeItem* item = Lookup(this, out->hItem, "CTreeCtrl::GetItem");
    if (!item)
        return FALSE;
    if ((out->mask & TVIF_TEXT) && out->pszText && out->cchTextMax > 0)
    {
        // One byte is kept for the terminator: "folder" with cchTextMax 4 is cut to "fol". The
        // caller is not told of the cut.
        int n = std::min(static_cast<int>(item->text.size()), out->cchTextMax - 1);
        memcpy(out->pszText, item->text.data(), n);
        out->pszText[n] = '\0';
    }
    if (out->mask & TVIF_IMAGE)
        out->iImage = item->image;
    if (out->mask & TVIF_SELECTEDIMAGE)
        out->iSelectedImage = item->selImage;
    if (out->mask & TVIF_PARAM)
        out->lParam = item->param;
    // The caller must fill in stateMask as well as the mask bit; a stateMask of 0 gives a state of
    // 0.
    if (out->mask & TVIF_STATE)
        out->state = item->state & out->stateMask;
    if (out->mask & TVIF_CHILDREN)
        out->cChildren = item->firstChild ? 1 : 0;
    return TRUE;
}

BOOL CTreeCtrl::SetItem(TVITEM* in)
{
    if (!in || !CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::SetItem"))
        return FALSE;
    TreeItem* item = Lookup(this, in->hItem, "CTreeCtrl::SetItem");
    if (!item)
        return FALSE;
    if ((in->mask & TVIF_TEXT) && in->pszText)
        item->text = in->pszText;
    if (in->mask & TVIF_IMAGE)
        item->image = in->iImage;
    if (in->mask & TVIF_SELECTEDIMAGE)
        item->selImage = in->iSelectedImage;
    if (in->mask & TVIF_PARAM)
        item->param = in->lParam;
    if (in->mask & TVIF_STATE)
    {
        UINT mask = in->stateMask & ~(TVIS_SELECTED | TVIS_DROPHILITED);
        item->state = (item->state & ~mask) | (in->state & mask);
    }
    // One call covers all the fields set above, and it is made even when the mask names none of
    // them.
    TreeChanged(m_hWnd, mfc::TreeChange::kItemChanged, item->handle);
    return TRUE;
}

// ---- CTreeCtrl: selection and expansion ----------------------------------

BOOL CTreeCtrl::SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }

BOOL CTreeCtrl::Select(HTREEITEM handle, UINT code)
{
    if (!CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::Select"))
        return FALSE;
    TreeItem* item = Lookup(this, handle, "CTreeCtrl::Select");
    // A null handle passes on purpose: for the caret and the drop target it means clear. For
    // TVGN_FIRSTVISIBLE it fails in EnsureVisible.
    if (handle && !item)
        return FALSE;
    switch (code)
    {
    case TVGN_CARET:
        return ChangeSelection(m_hWnd, item, TVC_UNKNOWN, true) ? TRUE : FALSE;
    case TVGN_DROPHILITE:
        return SelectDropTarget(handle);
    case TVGN_FIRSTVISIBLE:
        return EnsureVisible(handle);
    default:
        return FALSE;
    }
}

BOOL CTreeCtrl::SelectDropTarget(HTREEITEM handle)
{
    if (!CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::SelectDropTarget"))
        return FALSE;
    TreeState* t = StateOf<TreeState>(m_hWnd);
    TreeItem* item = Lookup(this, handle, "CTreeCtrl::SelectDropTarget");
    if (handle && !item)
        return FALSE;
    // The old flag is cleared before the new one is set, so choosing the same item again leaves it
    // highlighted.
    if (TreeItem* old = ResolveItem(m_hWnd, t->dropHilite))
        old->state &= ~TVIS_DROPHILITED;
    t->dropHilite = item ? item->handle : nullptr;
    if (item)
        item->state |= TVIS_DROPHILITED;
    TreeChanged(m_hWnd, mfc::TreeChange::kDropTarget, t->dropHilite);
    return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM handle, UINT code)
{
    if (!CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::Expand"))
        return FALSE;
    TreeItem* item = Lookup(this, handle, "CTreeCtrl::Expand");
    // Called as the program, not the user, so the parent window is asked only about an item's
    // first expansion.
    return item && ExpandItem(m_hWnd, item, code, false) ? TRUE : FALSE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM handle)
{
    if (!CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::EnsureVisible"))
        return FALSE;
    TreeItem* item = Lookup(this, handle, "CTreeCtrl::EnsureVisible");
    if (!item)
        return FALSE;
    // The ancestors are opened before the scrolling, because an item inside a collapsed one has no
    // row to scroll to.
    EnsureShown(m_hWnd, item);
    ScrollToShow(m_hWnd, item);
    TreeChanged(m_hWnd, mfc::TreeChange::kEnsureVisible, handle);
    return TRUE;
}

// ---- Validate ----------------------------------------------------------

bool CTreeCtrl::Validate() const
{
    if (!CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::Validate"))
        return false;
    TreeState* t = StateOf<TreeState>(m_hWnd);
    bool ok = true;
    // Records a failure and lets the check go on, so one run can report several.
    auto fail = [&ok](const char* what) {
        fprintf(stderr, "tree check failed: %s\n", what);
        ok = false;
    };
    size_t count = 0, selectedFlags = 0, dropFlags = 0;
    if (t->root.handle != TVI_ROOT || t->root.parent)
        fail("the root item is not the root");
    // Depth first on a stack of its own, as deep as the tree, and led by
    // the child links alone: the parent links are what it checks.
    struct Level
    {
        const TreeItem* item;
        const TreeItem* last;  // the child checked last
        const TreeItem* next;  // the child to check next
    };
    std::vector<Level> levels{{&t->root, nullptr, t->root.firstChild}};
    while (!levels.empty())
    {
        // This reference is good only until levels.push_back below, which may move the entries;
        // last and next are therefore updated before it.
        Level& level = levels.back();
        const TreeItem* child = level.next;
        if (!child)
        {
            // The children have run out, so the one seen last must be the parent's lastChild. For
            // an item without children both are null.
            if (level.item->lastChild != level.last)
                fail("a parent's last child is wrong");
            levels.pop_back();
            continue;
        }
        ++count;
        if (child->parent != level.item)
            fail("a child's parent link is wrong");
        if (child->prev != level.last)
            fail("a sibling's link back is wrong");
        // Covers the slot, its generation and the owning window in one go.
        if (ResolveItem(m_hWnd, child->handle) != child)
            fail("an item's handle does not lead back to it");
        if (child->state & TVIS_SELECTED)
            ++selectedFlags;
        if (child->state & TVIS_DROPHILITED)
            ++dropFlags;
        level.last = child;
        level.next = child->next;
        levels.push_back({child, nullptr, child->firstChild});
    }
    if (count != t->count)
        fail("the item count is wrong");
    TreeItem* caret = ResolveItem(m_hWnd, t->selected);
    if (t->selected && (!caret || !(caret->state & TVIS_SELECTED)))
        fail("the selection is not a live selected item");
    // The test above looks only at the item the handle names; the tally also finds a stray flag
    // left on another item. With no live selection it must be 0.
    if (selectedFlags != (caret ? 1u : 0u))
        fail("TVIS_SELECTED is not on exactly the selected item");
    TreeItem* drop = ResolveItem(m_hWnd, t->dropHilite);
    if (t->dropHilite && (!drop || !(drop->state & TVIS_DROPHILITED)))
        fail("the drop target is not a live highlighted item");
    if (dropFlags != (drop ? 1u : 0u))
        fail("TVIS_DROPHILITED is not on exactly the drop target");
    return ok;
}
