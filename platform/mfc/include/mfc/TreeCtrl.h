#pragma once
// CTreeCtrl: the tree control.
//
// Items carry a text (1251), a normal and a selected image index, a state
// (TVIS_EXPANDED, TVIS_EXPANDEDONCE, TVIS_SELECTED, TVIS_DROPHILITED, ...) and
// a data word. TVI_ROOT is the invisible root; GetRootItem is its first child.
// Item handles are checked on every use: a handle of a deleted item (or of
// another tree) is caller misuse, asserts and is treated as null.
//
// Notification rules (to the parent, synchronously, in this order):
// - SelectItem, a user click on an item and the arrow keys send
//   TVN_SELCHANGING (a nonzero result keeps the old selection; SelectItem then
//   answers FALSE) and then TVN_SELCHANGED; action TVC_UNKNOWN, TVC_BYMOUSE or
//   TVC_BYKEYBOARD. Selecting the item that is selected sends nothing.
// - Deleting the selected item (or an ancestor of it) moves the selection to
//   the deleted item's next sibling, else its parent, else its previous
//   sibling, else to nothing: TVN_SELCHANGING (old item still readable; the
//   result is ignored, the old item is going away) and TVN_SELCHANGED. Then
//   TVN_DELETEITEM for each deleted item, children before their parent.
//   DeleteAllItems deletes the top-level items in order this way.
// - Expand by the program sends TVN_ITEMEXPANDING and TVN_ITEMEXPANDED only the
//   first time an item is expanded (until then TVIS_EXPANDEDONCE is clear);
//   collapsing by the program sends nothing. The user's expand button, a
//   double click and the + and - keys always send both; a nonzero result of
//   TVN_ITEMEXPANDING refuses. An item without children does not expand.
// - A key pressed in the tree sends TVN_KEYDOWN before the tree's own handling
//   of the key (arrows move the selection, + expands, - collapses).
// - A drag started on an item sends TVN_BEGINDRAG (unless TVS_DISABLEDRAGDROP);
//   the selection does not move.
// - InsertItem, SetItemText, SetItemData, SetItemImage, SelectDropTarget,
//   EnsureVisible send nothing.
#include "mfc/Wnd.h"

class CImageList;

class CTreeCtrl : public CWnd
{
public:
    HTREEITEM InsertItem(LPTVINSERTSTRUCT insert);
    HTREEITEM InsertItem(UINT mask, LPCTSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                         LPARAM param, HTREEITEM parent, HTREEITEM insertAfter);
    HTREEITEM InsertItem(LPCTSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM insertAfter = TVI_LAST);
    HTREEITEM InsertItem(LPCTSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM insertAfter = TVI_LAST);
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();

    // Navigation; null at the ends.
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    // Null for a top-level item.
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
    HTREEITEM GetFirstVisibleItem() const;
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const;
    HTREEITEM GetPrevVisibleItem(HTREEITEM item) const;
    HTREEITEM GetSelectedItem() const;
    HTREEITEM GetDropHilightItem() const;
    BOOL ItemHasChildren(HTREEITEM item) const;
    UINT GetCount() const;

    // Items.
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, LPCTSTR text);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    // TVIS_SELECTED and TVIS_DROPHILITED cannot be set this way (use
    // SelectItem and SelectDropTarget).
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    BOOL GetItem(TVITEM* item) const;
    BOOL SetItem(TVITEM* item);

    // Selection, expansion, drop target.
    BOOL SelectItem(HTREEITEM item);
    BOOL Select(HTREEITEM item, UINT code);
    BOOL SelectDropTarget(HTREEITEM item);
    BOOL Expand(HTREEITEM item, UINT code);
    BOOL EnsureVisible(HTREEITEM item);

    // Layout, in the tree's client coordinates.
    BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;
    HTREEITEM HitTest(CPoint point, UINT* flags = nullptr) const;
    HTREEITEM HitTest(TVHITTESTINFO* info) const;

    // The tree does not own the image list; it keeps using its pictures
    // while it is set. Answers the previous list.
    CImageList* SetImageList(CImageList* list, int kind);
    CImageList* GetImageList(int kind) const;
    // A new image list (the caller deletes it) with one picture: the item's
    // image and its text.
    CImageList* CreateDragImage(HTREEITEM item);

    // Checks the tree's structure (links, handles, selection, drop target);
    // false with a report on standard error when something is broken.
    bool Validate() const;

    mfc::WindowClass BindsTo() const override { return mfc::WindowClass::kTreeView; }
};
