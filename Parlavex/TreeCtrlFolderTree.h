#pragma once
// A page's tree control as the model's folder-path functions see it: tree
// items are the control's handles, carried in the model's TreeItem.
#include "FolderList.h"
#include "mfc/mfc.h"

#include <cstdint>

class TreeCtrlFolderTree : public FolderTree
{
public:
    explicit TreeCtrlFolderTree(CTreeCtrl& tree) : m_tree(tree) {}
    static TreeItem ToItem(HTREEITEM h) { return static_cast<TreeItem>(reinterpret_cast<intptr_t>(h)); }
    static HTREEITEM ToHandle(TreeItem i) { return reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(i)); }

    TreeItem GetRootItem() override { return ToItem(TVI_ROOT); }
    TreeItem GetParentItem(TreeItem item) override;
    TreeItem GetChildItem(TreeItem item) override;
    TreeItem GetNextSiblingItem(TreeItem item) override;
    CStr GetItemText(TreeItem item) override;
    long long GetItemData(TreeItem item) override;
    TreeItem HitTest(int x, int y) override;
    bool ParentToTreeClient(int& x, int& y) override;

private:
    CTreeCtrl& m_tree;
};
