/*
 * Answers the model's tree queries from an MFC tree control, converting items to handles on the
 * way in and back on the way out.
 */
#include "TreeCtrlFolderTree.h"

TreeItem TreeCtrlFolderTree::GetParentItem(TreeItem item)
{
    return ToItem(m_tree.GetParentItem(ToHandle(item)));
}

TreeItem TreeCtrlFolderTree::GetChildItem(TreeItem item)
{
    return ToItem(m_tree.GetChildItem(ToHandle(item)));
}

TreeItem TreeCtrlFolderTree::GetNextSiblingItem(TreeItem item)
{
    return ToItem(m_tree.GetNextSiblingItem(ToHandle(item)));
}

CStr TreeCtrlFolderTree::GetItemText(TreeItem item)
{
    return CStr(m_tree.GetItemText(ToHandle(item)).GetString());
}

long long TreeCtrlFolderTree::GetItemData(TreeItem item)
{
    // Going through the signed LONG_PTR keeps a stored -1 at -1 in a 32-bit build too.
    return static_cast<long long>(static_cast<LONG_PTR>(m_tree.GetItemData(ToHandle(item))));
}

TreeItem TreeCtrlFolderTree::HitTest(int x, int y)
{
    return ToItem(m_tree.HitTest(CPoint(x, y)));
}

// Converts by way of screen coordinates; without a parent, x and y stay unchanged.
bool TreeCtrlFolderTree::ParentToTreeClient(int& x, int& y)
{
    CWnd* parent = m_tree.GetParent();
    if (!parent)
        return false;
    CPoint p(x, y);
    parent->ClientToScreen(&p);
    m_tree.ScreenToClient(&p);
    x = p.x;
    y = p.y;
    return true;
}
