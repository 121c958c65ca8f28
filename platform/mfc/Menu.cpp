// Menus: loading from resources, item states, the system menu, pop-ups.
#include "MenuData.h"
#include "Window.h"

#include "mfc/Backend.h"
#include "mfc/Menu.h"
#include "mfc/Resources.h"

using namespace mfc::detail;
using mfc::MenuData;
using mfc::MenuEntry;

namespace {

// Builds trees of menu entries from resource templates and carries out CMenu's operations on them.
// A CMenu reaches its tree through Data(), whether it owns the tree or only views one, so a change
// made through a submenu shows in the parent's tree as well. Operations on single items look them
// up by position or by command id. TrackPopupMenu gets its choice from the installed responder and
// checks it against the tree before returning or posting it. SystemMenu builds a window's menu on
// first request and keeps it with the window.
std::unique_ptr<MenuData> Build(const std::vector<mfc::MenuItemTemplate>& items)
{
    auto data = std::make_unique<MenuData>();
    for (const mfc::MenuItemTemplate& t : items)
    {
        MenuEntry e;
        e.flags = t.flags;
        e.id = t.id;
        e.text = t.text;
        if (t.flags & MF_POPUP)
            e.popup = Build(t.items);
        data->items.push_back(std::move(e));
    }
    return data;
}

// By command the search goes into the pop-ups too, as the framework's does.
MenuEntry* FindEntry(MenuData* data, UINT item, UINT flags)
{
    // An empty CMenu passes null here, so callers can hand in Data() unchecked and see "not
    // found".
    if (!data)
        return nullptr;
    // A position counts in this menu only and never enters pop-ups. The index is unsigned, so a
    // negative position becomes a huge number and fails the bound test.
    if (flags & MF_BYPOSITION)
        return item < data->items.size() ? &data->items[item] : nullptr;
    for (MenuEntry& e : data->items)
    {
        // An entry with a pop-up is never matched by its own id, only searched. The walk is depth
        // first in item order, so the first of several equal ids wins.
        if (e.popup)
        {
            if (MenuEntry* inner = FindEntry(e.popup.get(), item, flags))
                return inner;
        }
        else if (!(e.flags & MF_SEPARATOR) && e.id == item)
            return &e;
    }
    return nullptr;
}

}  // namespace

CMenu::CMenu() = default;
CMenu::~CMenu() = default;

mfc::MenuData* CMenu::Data() const { return m_owned ? m_owned.get() : m_view; }

BOOL CMenu::LoadMenu(UINT resourceId)
{
    // A menu that already has a tree is not replaced; DestroyMenu has to come first.
    if (Data())
        return FALSE;
    const mfc::MenuTemplate* t = mfc::FindMenuTemplate(resourceId);
    if (!t)
        return FALSE;
    // The entries are copies, so checking or greying items leaves the registered template as it
    // was and the next load starts fresh.
    m_owned = Build(t->items);
    return TRUE;
}

BOOL CMenu::CreatePopupMenu()
{
    if (Data())
        return FALSE;
    m_owned = std::make_unique<MenuData>();
    return TRUE;
}

BOOL CMenu::DestroyMenu()
{
    if (!Data())
        return FALSE;
    // Freeing an owned tree also frees its pop-ups and the CMenu objects GetSubMenu handed out for
    // them. A mere view only drops its link.
    m_owned.reset();
    m_view = nullptr;
    return TRUE;
}

// The handle is the address of the tree, so CMenu objects on the same tree give equal handles, and
// an empty CMenu gives null.
HMENU CMenu::GetSafeHmenu() const { return reinterpret_cast<HMENU>(Data()); }

CMenu* CMenu::GetSubMenu(int position) const
{
    MenuData* data = Data();
    if (!data || position < 0 || position >= static_cast<int>(data->items.size()))
        return nullptr;
    MenuEntry& e = data->items[position];
    if (!e.popup)
        return nullptr;
    // The view is made once and kept in the entry, so repeated calls return the same pointer. The
    // entry owns it; callers must not delete it.
    if (!e.popupView)
    {
        e.popupView = std::make_unique<CMenu>();
        e.popupView->AttachShared(e.popup.get());
    }
    return e.popupView.get();
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCTSTR text)
{
    MenuData* data = Data();
    if (!data || (flags & MF_POPUP))
        return FALSE;
    MenuEntry e;
    e.flags = flags;
    e.id = (flags & MF_SEPARATOR) ? 0 : static_cast<UINT>(id);
    e.text = text ? text : "";
    data->items.push_back(std::move(e));
    return TRUE;
}

UINT CMenu::EnableMenuItem(UINT item, UINT enable)
{
    // The second argument does two jobs: its MF_BYPOSITION bit picks the kind of lookup and its
    // grey bits are the new state.
    MenuEntry* e = FindEntry(Data(), item, enable);
    if (!e)
        return static_cast<UINT>(-1);
    UINT previous = e->flags & (MF_GRAYED | MF_DISABLED);
    // Only the two grey bits change. An item with MF_CHECKED | MF_GRAYED (8 | 1) enabled with 0
    // keeps 8, and the caller gets 1 back.
    e->flags = (e->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return previous;
}

UINT CMenu::CheckMenuItem(UINT item, UINT check)
{
    MenuEntry* e = FindEntry(Data(), item, check);
    if (!e)
        return static_cast<UINT>(-1);
    UINT previous = e->flags & MF_CHECKED;
    e->flags = (e->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

int CMenu::GetMenuItemCount() const
{
    MenuData* data = Data();
    return data ? static_cast<int>(data->items.size()) : -1;
}

UINT CMenu::GetMenuItemID(int position) const
{
    MenuData* data = Data();
    if (!data || position < 0 || position >= static_cast<int>(data->items.size()))
        return static_cast<UINT>(-1);
    const MenuEntry& e = data->items[position];
    // The answers differ by kind: -1 for a pop-up or a bad position, 0 for a separator.
    if (e.popup)
        return static_cast<UINT>(-1);
    return (e.flags & MF_SEPARATOR) ? 0 : e.id;
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const
{
    MenuEntry* e = FindEntry(Data(), item, flags);
    if (!e)
        return static_cast<UINT>(-1);
    return e->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP);
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const
{
    text.Empty();
    MenuEntry* e = FindEntry(Data(), item, flags);
    if (!e)
        return 0;
    text = CString(e->text);
    return text.GetLength();
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT)
{
    if (!Data())
        return FALSE;
    mfc::Responder* responder = mfc::GetResponder();
    HWND ownerHwnd = owner ? owner->m_hWnd : nullptr;
    // Zero stands for "nothing chosen", which is also the result without a responder.
    UINT chosen = responder ? responder->ChooseMenuItem(*this, CPoint(x, y), ownerHwnd) : 0;
    // Only an enabled command can be chosen.
    MenuEntry* e = chosen ? FindEntry(Data(), chosen, MF_BYCOMMAND) : nullptr;
    if (!e || (e->flags & (MF_GRAYED | MF_DISABLED)))
        chosen = 0;
    // BOOL is an int, so the return value can carry the command id itself.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    // The owner may have gone while the menu was up, hence the check. The zero high word marks the
    // command as coming from a menu.
    if (chosen && IsLive(ownerHwnd))
        Post(ownerHwnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}

namespace mfc {
namespace detail {

namespace {

void FillSystemMenu(HWND hwnd, CMenu& menu)
{
    // Greying follows the window's styles at the time of building; a later style change does not
    // reach a menu already built.
    DWORD s = hwnd->style;
    menu.AppendMenu(MF_STRING | MF_GRAYED, SC_RESTORE, "&Восстановить");
    menu.AppendMenu(MF_STRING, SC_MOVE, "&Переместить");
    menu.AppendMenu(MF_STRING | ((s & WS_THICKFRAME) ? 0 : MF_GRAYED), SC_SIZE, "&Размер");
    menu.AppendMenu(MF_STRING | ((s & WS_MINIMIZEBOX) ? 0 : MF_GRAYED), SC_MINIMIZE, "&Свернуть");
    menu.AppendMenu(MF_STRING | ((s & WS_MAXIMIZEBOX) ? 0 : MF_GRAYED), SC_MAXIMIZE, "Р&азвернуть");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, SC_CLOSE, "&Закрыть\tAlt+F4");
}

}  // namespace

CMenu* SystemMenu(HWND hwnd, bool revert)
{
    if (!(hwnd->style & WS_SYSMENU) || (hwnd->style & WS_CHILD))
        return nullptr;
    // A revert replaces the menu at once and answers null. Pointers from earlier calls die with
    // the old CMenu.
    if (revert || !hwnd->sysMenu)
    {
        hwnd->sysMenu = std::make_unique<CMenu>();
        hwnd->sysMenu->CreatePopupMenu();
        FillSystemMenu(hwnd, *hwnd->sysMenu);
    }
    return revert ? nullptr : hwnd->sysMenu.get();
}

}  // namespace detail
}  // namespace mfc
