// The tree's layout (rows, indentation, hit tests), its image lists and
// drag images. Rows come from the display when it shows the tree; without a
// display the tree lays itself out: one row per shown item, each level
// indented, the picture before the label.
#include "TreeState.h"

#include "ImageListData.h"
#include "mfc/ImageList.h"

#include <algorithm>

using namespace mfc::detail;
using mfc::TreeItem;
using mfc::TreeState;

namespace {

struct Layout
{
    // These pixel measures are worked out anew by LayoutOf on each call, so a new font or image
    // list takes effect at the next layout with nothing to invalidate.
    int itemHeight;
    int indent;
    int iconWidth;  // picture plus its gap, 0 without an image list
    int imageHeight;
};

Layout LayoutOf(HWND tree)
{
    mfc::Metrics m = mfc::CurrentMetrics();
    TreeState* t = StateOf<TreeState>(tree);
    Layout l;
    l.indent = m.treeIndent;
    l.iconWidth = 0;
    l.imageHeight = 0;
    if (t->normalList && t->normalList->Data())
    {
        // Three pixels separate the picture from the label: a 16 pixel picture gives an iconWidth
        // of 19.
        l.iconWidth = t->normalList->Data()->cx + 3;
        l.imageHeight = t->normalList->Data()->cy;
    }
    // The tallest need wins: with a metric of 16 and a font height of 15 a row is 18 high, and a
    // 32 pixel picture makes it 32.
    l.itemHeight = std::max({m.treeItemHeight, tree->font.height + 3, l.imageHeight});
    return l;
}

int TextWidth(HWND tree, const std::string& text)
{
    if (mfc::Display* display = mfc::GetDisplay())
        return display->GetTextWidth(tree, text.c_str());
    // Without a display the width is an estimate from the byte count: 5 bytes at an average width
    // of 6 give 30.
    return static_cast<int>(text.size()) * tree->font.averageWidth;
}

// Walks all shown items on each call, so the cost grows with the tree. The row counts from the top
// of the whole list, not from the scroll position, and is -1 for an item under a collapsed parent.
int RowOf(HWND tree, const TreeItem* item)
{
    std::vector<TreeItem*> shown;
    VisibleItems(&StateOf<TreeState>(tree)->root, shown);
    auto at = std::find(shown.begin(), shown.end(), item);
    return at == shown.end() ? -1 : static_cast<int>(at - shown.begin());
}

bool ModelRect(HWND tree, const TreeItem* item, bool textOnly, CRect& out)
{
    int row = RowOf(tree, item);
    if (row < 0)
        return false;
    Layout l = LayoutOf(tree);
    // Rows scrolled off the top get a negative y: row 2 with firstVisible 5 and a height of 18
    // starts at -54.
    int y = (row - StateOf<TreeState>(tree)->firstVisible) * l.itemHeight;
    if (!textOnly)
    {
        out = CRect(0, y, ClientRect(tree).Width(), y + l.itemHeight);
        return true;
    }
    // Lines or buttons at the root need a column of their own, which shifts every label by one
    // more indent. At depth 1, with indent 19 and iconWidth 19, the label starts at (1 + 1) * 19 +
    // 19 = 57.
    bool rootLines = (tree->style & TVS_LINESATROOT) && (tree->style & (TVS_HASLINES | TVS_HASBUTTONS));
    int x = (Depth(item) + (rootLines ? 1 : 0)) * l.indent + l.iconWidth;
    out = CRect(x, y, x + TextWidth(tree, item->text) + 4, y + l.itemHeight);
    return true;
}

// The display's rectangle takes precedence, since it knows what is really drawn; the model answers
// when there is no display or it has no rectangle for the item.
bool ItemRect(HWND tree, const TreeItem* item, bool textOnly, CRect& out)
{
    if (!IsShown(item))
        return false;
    if (mfc::Display* display = mfc::GetDisplay())
    {
        RECT r;
        if (display->GetTreeItemRect(tree, item->handle, textOnly, &r))
        {
            out = r;
            return true;
        }
    }
    return ModelRect(tree, item, textOnly, out);
}

}  // namespace

namespace mfc {
namespace detail {

// Moves firstVisible by the least that brings the row into view. With 10 rows fitting and
// firstVisible 0, row 12 gives 12 - 10 + 1 = 3, which puts it at the bottom.
void ScrollToShow(HWND tree, TreeItem* item)
{
    int row = RowOf(tree, item);
    if (row < 0)
        return;
    TreeState* t = StateOf<TreeState>(tree);
    // At least one row is assumed, or a client area lower than a row would push firstVisible past
    // the very item to be shown.
    int rows = std::max(1, static_cast<int>(ClientRect(tree).Height()) / LayoutOf(tree).itemHeight);
    if (row < t->firstVisible)
        t->firstVisible = row;
    else if (row >= t->firstVisible + rows)
        t->firstVisible = row - rows + 1;
}

}  // namespace detail
}  // namespace mfc

BOOL CTreeCtrl::GetItemRect(HTREEITEM handle, LPRECT rect, BOOL textOnly) const
{
    if (!rect || !CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::GetItemRect"))
        return FALSE;
    TreeItem* item = ResolveItem(m_hWnd, handle);
    // The root is the item without a parent; it has no row and is refused like a stale handle. A
    // null handle fails without a Misuse report.
    if (!item || !item->parent)
    {
        if (handle)
            Misuse("the item handle is stale or belongs to another tree", "CTreeCtrl::GetItemRect");
        return FALSE;
    }
    CRect r;
    if (!ItemRect(m_hWnd, item, textOnly != FALSE, r))
        return FALSE;
    *rect = r;
    return TRUE;
}

HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT* flags) const
{
    TVHITTESTINFO info{};
    info.pt = point;
    HTREEITEM item = HitTest(&info);
    if (flags)
        *flags = info.flags;
    return item;
}

HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* info) const
{
    if (!info || !CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::HitTest"))
        return nullptr;
    info->hItem = nullptr;
    info->flags = 0;
    CRect client = ClientRect(m_hWnd);
    CPoint p = info->pt;
    // Flags add up, so a point beyond a corner gets two of them. Right and bottom are exclusive:
    // in a client 200 high, y 199 is inside and 200 is below.
    if (p.y < 0)
        info->flags |= TVHT_ABOVE;
    if (p.y >= client.bottom)
        info->flags |= TVHT_BELOW;
    if (p.x < 0)
        info->flags |= TVHT_TOLEFT;
    if (p.x >= client.right)
        info->flags |= TVHT_TORIGHT;
    if (info->flags)
        return nullptr;
    std::vector<TreeItem*> shown;
    VisibleItems(&StateOf<TreeState>(m_hWnd)->root, shown);
    TreeItem* hit = nullptr;
    // Only y selects the row; x is sorted into its parts afterwards.
    for (TreeItem* item : shown)
    {
        CRect row;
        if (ItemRect(m_hWnd, item, false, row) && p.y >= row.top && p.y < row.bottom)
        {
            hit = item;
            break;
        }
    }
    if (!hit)
    {
        info->flags = TVHT_NOWHERE;
        return nullptr;
    }
    CRect label;
    ItemRect(m_hWnd, hit, true, label);
    Layout l = LayoutOf(m_hWnd);
    // The zones run leftwards from the label. With label.left 57, iconWidth 19 and indent 19, the
    // picture covers 38 to 56 and the button 19 to 37; anything further left is indent, as is the
    // button's zone for an item without children.
    if (p.x >= label.left && p.x < label.right)
        info->flags = TVHT_ONITEMLABEL;
    else if (p.x >= label.right)
        info->flags = TVHT_ONITEMRIGHT;
    else if (l.iconWidth > 0 && p.x >= label.left - l.iconWidth)
        info->flags = TVHT_ONITEMICON;
    else if ((m_hWnd->style & TVS_HASBUTTONS) && hit->firstChild &&
             p.x >= label.left - l.iconWidth - l.indent)
        info->flags = TVHT_ONITEMBUTTON;
    else
        info->flags = TVHT_ONITEMINDENT;
    info->hItem = hit->handle;
    return hit->handle;
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int kind)
{
    if (!CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::SetImageList"))
        return nullptr;
    TreeState* t = StateOf<TreeState>(m_hWnd);
    std::unique_ptr<CImageList>& slot = kind == TVSIL_STATE ? t->stateList : t->normalList;
    CImageList* previous = slot.get();
    // The old list is retired, not destroyed, because its pointer is returned here and may also be
    // held from GetImageList. The tree still owns it.
    if (slot)
        t->retiredLists.push_back(std::move(slot));
    if (list && list->Data())
    {
        // The tree makes its own list object attached to the caller's data, so GetImageList
        // answers a different pointer from the one passed in. A null or empty list leaves the slot
        // empty.
        slot = std::make_unique<CImageList>();
        slot->Attach(list->Data());
    }
    mfc::detail::Changed(m_hWnd, mfc::Change::kImageList);
    return previous;
}

CImageList* CTreeCtrl::GetImageList(int kind) const
{
    if (!CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::GetImageList"))
        return nullptr;
    TreeState* t = StateOf<TreeState>(m_hWnd);
    return kind == TVSIL_STATE ? t->stateList.get() : t->normalList.get();
}

CImageList* CTreeCtrl::CreateDragImage(HTREEITEM handle)
{
    if (!CheckClass(mfc::WindowClass::kTreeView, "CTreeCtrl::CreateDragImage"))
        return nullptr;
    TreeItem* item = ResolveItem(m_hWnd, handle);
    if (!item || !item->parent)
    {
        Misuse("the item handle is stale or belongs to another tree", "CTreeCtrl::CreateDragImage");
        return nullptr;
    }
    TreeState* t = StateOf<TreeState>(m_hWnd);
    const mfc::Image* icon = t->normalList ? t->normalList->GetImage(item->image) : nullptr;
    int iconW = icon ? icon->width + 3 : 0;
    int w = iconW + TextWidth(m_hWnd, item->text) + 4;
    int h = std::max(icon ? icon->height : 0, m_hWnd->font.height + 2);
    // The caller owns the returned list and must delete it.
    auto* drag = new CImageList;
    drag->Create(w, h, ILC_COLOR32 | ILC_MASK, 1, 0);
    mfc::Image picture;
    picture.width = w;
    picture.height = h;
    // The label is not drawn into the pixels: the width leaves room for it, its text goes along in
    // picture.label, and that area stays zero.
    picture.pixels.assign(static_cast<size_t>(w) * h, 0);
    picture.label = item->text;
    if (icon)
    {
        // Centers the picture vertically: 16 high in 21 gives top 2. Since h and w are at least
        // the picture's own size, the copy stays within the buffer.
        int top = (h - icon->height) / 2;
        for (int y = 0; y < icon->height; ++y)
            for (int x = 0; x < icon->width; ++x)
                picture.pixels[static_cast<size_t>(y + top) * w + x] = icon->At(x, y);
    }
    drag->Data()->images.push_back(std::move(picture));
    return drag;
}
