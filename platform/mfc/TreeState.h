#pragma once
// Inside the tree control: items, the tree's state, and the operations the
// tree's sources share.
#include "Window.h"

#include "mfc/TreeCtrl.h"

#include <memory>
#include <string>
#include <vector>

class CImageList;

namespace mfc {

struct TreeItem
{
    HTREEITEM handle = nullptr;
    TreeItem* parent = nullptr;
    std::vector<TreeItem*> children;
    std::string text;
    int image = 0;
    int selImage = 0;
    UINT state = 0;
    LPARAM param = 0;
};

struct TreeState : ControlState
{
    TreeState();
    ~TreeState() override;

    TreeItem root;  // TVI_ROOT
    size_t count = 0;
    HTREEITEM selected = nullptr;
    HTREEITEM dropHilite = nullptr;
    int firstVisible = 0;  // row shown at the top
    std::unique_ptr<CImageList> normalList;
    std::unique_ptr<CImageList> stateList;
    // Lists set earlier: GetImageList's answers stay valid while the tree lives.
    std::vector<std::unique_ptr<CImageList>> retiredLists;
};

namespace detail {

HTREEITEM NewItemHandle(TreeItem* item, HWND tree);
void FreeItemHandle(HTREEITEM handle);
TreeItem* ResolveItem(HWND tree, HTREEITEM handle);

bool IsAncestorOrSelf(const TreeItem* ancestor, const TreeItem* item);
TreeItem* NextSibling(const TreeItem* item);
TreeItem* PrevSibling(const TreeItem* item);
// Items in display order whose parents are all expanded.
void VisibleItems(const TreeItem* from, std::vector<TreeItem*>& out);
bool IsShown(const TreeItem* item);
int Depth(const TreeItem* item);

bool ChangeSelection(HWND tree, TreeItem* next, UINT action, bool refusable);
bool ExpandItem(HWND tree, TreeItem* item, UINT code, bool byUser);
void EnsureShown(HWND tree, TreeItem* item);
void RemoveItem(HWND tree, TreeItem* item);
void ScrollToShow(HWND tree, TreeItem* item);

}  // namespace detail
}  // namespace mfc
