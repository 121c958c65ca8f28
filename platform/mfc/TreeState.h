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

// Siblings are linked both ways and a parent knows its first and last
// child, so that stepping to a sibling or inserting beside one costs the
// same however many siblings there are.
struct TreeItem
{
    HTREEITEM handle = nullptr;
    TreeItem* parent = nullptr;
    TreeItem* firstChild = nullptr;
    TreeItem* lastChild = nullptr;
    TreeItem* prev = nullptr;
    TreeItem* next = nullptr;  // also the link of the tree's free items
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

    // Items come from blocks the tree owns and go back to its free list,
    // so a refill of thousands of items reuses the last fill's items (and
    // their text buffers) instead of asking the heap for each.
    TreeItem* NewItem();
    void FreeItem(TreeItem* item);

    TreeItem root;  // TVI_ROOT
    size_t count = 0;
    HTREEITEM selected = nullptr;
    HTREEITEM dropHilite = nullptr;
    int firstVisible = 0;  // row shown at the top
    std::unique_ptr<CImageList> normalList;
    std::unique_ptr<CImageList> stateList;
    // Lists set earlier: GetImageList's answers stay valid while the tree lives.
    std::vector<std::unique_ptr<CImageList>> retiredLists;

private:
    std::vector<std::unique_ptr<TreeItem[]>> m_blocks;
    size_t m_lastSize = 0;  // items in the last block
    size_t m_usedInLast = 0;
    TreeItem* m_free = nullptr;
};

namespace detail {

HTREEITEM NewItemHandle(TreeItem* item, HWND tree);
void FreeItemHandle(HTREEITEM handle);
TreeItem* ResolveItem(HWND tree, HTREEITEM handle);

bool IsAncestorOrSelf(const TreeItem* ancestor, const TreeItem* item);
// Puts the item among the parent's children after after, first when after
// is null; takes it out of its parent's children.
void LinkChild(TreeItem* parent, TreeItem* item, TreeItem* after);
void UnlinkChild(TreeItem* item);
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
