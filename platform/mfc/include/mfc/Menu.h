#pragma once
// CMenu: menus loaded from menu resources, the windows' system menus, and
// pop-ups tracked at a point.
//
// A loaded menu owns its pop-ups; GetSubMenu answers a CMenu that lives as
// long as the menu. DestroyMenu (or the destructor) frees a loaded menu.
//
// TrackPopupMenu asks the responder (mfc/Backend.h) which item the user
// chose. Only enabled commands can be chosen; a choice of a greyed item,
// a separator or a pop-up counts as no choice. Without TPM_RETURNCMD the
// chosen command is posted to the owner as WM_COMMAND: it runs after the
// handler that tracked the menu has returned. With TPM_RETURNCMD it is
// answered instead (0: nothing chosen).
#include "mfc/CString.h"
#include "mfc/WinDef.h"

#include <memory>

class CWnd;

namespace mfc {
struct MenuData;
}

class CMenu
{
public:
    CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    ~CMenu();

    BOOL LoadMenu(UINT resourceId);
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();
    HMENU GetSafeHmenu() const;

    CMenu* GetSubMenu(int position) const;
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr);
    // MF_BYCOMMAND or MF_BYPOSITION with MF_ENABLED, MF_GRAYED or
    // MF_DISABLED; answers the previous state, (UINT)-1 when there is no
    // such item.
    UINT EnableMenuItem(UINT item, UINT enable);
    UINT CheckMenuItem(UINT item, UINT check);
    int GetMenuItemCount() const;
    // 0 for a separator, (UINT)-1 for a pop-up or a bad position.
    UINT GetMenuItemID(int position) const;
    // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP bits;
    // (UINT)-1 when there is no such item.
    UINT GetMenuState(UINT item, UINT flags) const;
    int GetMenuString(UINT item, CString& text, UINT flags) const;

    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);

    // For the framework: a menu view onto data someone else owns.
    void AttachShared(mfc::MenuData* data) { m_view = data; }
    mfc::MenuData* Data() const;

private:
    std::unique_ptr<mfc::MenuData> m_owned;
    mfc::MenuData* m_view = nullptr;
};
