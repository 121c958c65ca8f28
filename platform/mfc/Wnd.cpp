// CCmdTarget tables and the CWnd calls that every window answers.
#include "Window.h"

#include "mfc/Controls.h"
#include "mfc/Dialog.h"
#include "mfc/Menu.h"
#include "mfc/WinApp.h"
#include "mfc/WinUser.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

using namespace mfc::detail;

// ---- tables ------------------------------------------------------------

namespace mfc {

// The base map is kept by pointer and followed on each lookup, so it must outlive this one. A null
// base ends the chain.
MessageMap::MessageMap(const MessageMap* base, std::initializer_list<MessageEntry> entries)
    : m_base(base), m_entries(entries)
{
}

// Searches this map first and then each base map, so an entry of a derived class hides one with
// the same id and code in its base. Within one map the first match wins, and a later duplicate is
// not reached. The answer points into the map and stays the map's property.
const MessageEntry* MessageMap::FindCommand(UINT id, UINT code) const
{
    for (const MessageMap* map = this; map; map = map->m_base)
        for (const MessageEntry& e : map->m_entries)
            if (e.kind == MessageEntry::kCommand && e.id == id && e.code == code)
                return &e;
    return nullptr;
}

const MessageEntry* MessageMap::FindNotify(UINT id, UINT code) const
{
    for (const MessageMap* map = this; map; map = map->m_base)
        for (const MessageEntry& e : map->m_entries)
            if (e.kind == MessageEntry::kNotify && e.id == id && e.code == code)
                return &e;
    return nullptr;
}

}  // namespace mfc

// The root has no table. Both dispatch calls treat null as "not handled", so a class without a map
// needs no special case.
const mfc::MessageMap* CCmdTarget::GetMessageMap() const { return nullptr; }

// False means only that no entry matched. The handler's own outcome is not passed on, so a command
// that was found counts as handled.
bool CCmdTarget::DispatchCommand(UINT id, UINT code)
{
    const mfc::MessageMap* map = GetMessageMap();
    const mfc::MessageEntry* entry = map ? map->FindCommand(id, code) : nullptr;
    if (!entry)
        return false;
    entry->onCommand(*this);
    return true;
}

// hdr is read before the search and must not be null; OnNotify checks that for messages. When no
// entry matches, *result keeps the caller's value.
bool CCmdTarget::DispatchNotify(UINT id, NMHDR* hdr, LRESULT* result)
{
    const mfc::MessageMap* map = GetMessageMap();
    const mfc::MessageEntry* entry = map ? map->FindNotify(id, hdr->code) : nullptr;
    if (!entry)
        return false;
    entry->onNotify(*this, hdr, result);
    return true;
}

// ---- life --------------------------------------------------------------

CWnd::CWnd() : m_hWnd(nullptr) {}

// Takes the window down with the object, but only while the window still points back to this CWnd
// and is not already being destroyed. Otherwise it just detaches, which keeps Destroy from being
// entered a second time for the same window. The derived parts are gone by now, so virtual calls
// made on this object during Destroy reach the CWnd versions, not the overrides.
CWnd::~CWnd()
{
    if (!m_hWnd)
        return;
    if (m_hWnd->target == this && !m_hWnd->destroying)
        Destroy(m_hWnd);
    else
        Detach(this);
}

// The liveness test comes before the handle is followed, so a handle to a destroyed window gives
// null instead of a stale object.
CWnd* CWnd::FromHandle(HWND hwnd) { return IsLive(hwnd) ? hwnd->target : nullptr; }

BOOL IsWindow(HWND hwnd) { return IsLive(hwnd) ? TRUE : FALSE; }

// A CWnd without a live window is answered with FALSE and, unlike in the calls guarded by
// CheckClass, is not reported as misuse.
BOOL CWnd::DestroyWindow()
{
    if (!IsLive(m_hWnd))
        return FALSE;
    Destroy(m_hWnd);
    return TRUE;
}

// The guard at the head of most calls here. kNone accepts a window of any class; another value
// demands exactly that class. A failure is reported under the name in call, and the caller then
// returns its neutral value (0, FALSE or null) without touching the window.
bool CWnd::CheckClass(mfc::WindowClass cls, const char* call) const
{
    // Must come first: the class test below reads through m_hWnd.
    if (!IsLive(m_hWnd))
    {
        Misuse("the CWnd has no window", call);
        return false;
    }
    if (cls != mfc::WindowClass::kNone && m_hWnd->cls != cls)
    {
        Misuse("the window is not of this control class", call);
        return false;
    }
    return true;
}

// ---- children ----------------------------------------------------------

CWnd* CWnd::GetDlgItem(int id) const
{
    if (!CheckClass(mfc::WindowClass::kNone, "CWnd::GetDlgItem"))
        return nullptr;
    // A missing child is an ordinary null answer; only a missing window of our own is reported.
    HWND child = FindChild(m_hWnd, id);
    return child ? child->target : nullptr;
}

int CWnd::GetDlgCtrlID() const { return CheckClass(mfc::WindowClass::kNone, "CWnd::GetDlgCtrlID") ? m_hWnd->id : 0; }

CWnd* CWnd::GetParent() const
{
    if (!CheckClass(mfc::WindowClass::kNone, "CWnd::GetParent"))
        return nullptr;
    // A child answers its parent, a top-level window its owner, so a dialog can find the window it
    // was opened from.
    HWND parent = m_hWnd->parent ? m_hWnd->parent : m_hWnd->owner;
    return FromHandle(parent);
}

CWnd* CWnd::GetTopLevelParent() const
{
    if (!CheckClass(mfc::WindowClass::kNone, "CWnd::GetTopLevelParent"))
        return nullptr;
    return FromHandle(TopLevel(m_hWnd));
}

void CWnd::SetDlgItemText(int id, LPCTSTR text)
{
    if (CWnd* item = GetDlgItem(id))
        item->SetWindowText(text);
}

int CWnd::GetDlgItemText(int id, CString& text) const
{
    // Emptied first, so a missing item yields an empty text and length 0 instead of what the
    // caller's string held before.
    text.Empty();
    if (CWnd* item = GetDlgItem(id))
        item->GetWindowText(text);
    return text.GetLength();
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned)
{
    CString text;
    // The same bits print differently: 0xFFFFFFFF becomes "-1" when signed and "4294967295" when
    // unsigned.
    if (isSigned)
        text.Format("%d", static_cast<int>(value));
    else
        text.Format("%u", value);
    SetDlgItemText(id, text);
}

// Reads leading spaces, an optional minus (signed only) and then digits, stopping at the first
// other character: "12abc" gives 12. A return of 0 is ambiguous, so callers that must tell a typed
// zero from a failure need translated, which turns TRUE only at the very end.
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const
{
    if (translated)
        *translated = FALSE;
    CString text;
    GetDlgItemText(id, text);
    const char* p = text.GetString();
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (isSigned && *p == '-')
    {
        negative = true;
        ++p;
    }
    // At least one digit is required, so an empty text, a lone "-" or "+5" fails here with
    // translated still FALSE.
    if (!isdigit(static_cast<unsigned char>(*p)))
        return 0;
    long long value = 0;
    for (; isdigit(static_cast<unsigned char>(*p)); ++p)
    {
        value = value * 10 + (*p - '0');
        // Tested after each digit, so value stays far below the range of long long however many
        // digits follow. The limit is 2147483647 for signed and 4294967295 for unsigned reading.
        if (value > (isSigned ? INT_MAX : static_cast<long long>(UINT_MAX)))
            return 0;
    }
    if (translated)
        *translated = TRUE;
    // A negative number travels in the unsigned return type: "-12" comes back as 4294967284, and
    // the caller casts it to int to get -12.
    return static_cast<UINT>(negative ? -value : value);
}

void CWnd::CheckDlgButton(int id, UINT check)
{
    // The class is compared before any CButton call is made, because the id may belong to another
    // kind of control. Such an item, or a missing one, is passed over silently.
    if (auto* button = static_cast<CButton*>(GetDlgItem(id)); button && button->m_hWnd->cls == mfc::WindowClass::kButton)
        button->SetCheck(static_cast<int>(check));
}

UINT CWnd::IsDlgButtonChecked(int id) const
{
    auto* button = static_cast<CButton*>(GetDlgItem(id));
    if (!button || button->m_hWnd->cls != mfc::WindowClass::kButton)
        return 0;
    return static_cast<UINT>(button->GetCheck());
}

// Visits all child buttons whose id lies in the inclusive range. For ids 10 to 12 with checkId 11,
// it checks 11 and clears 10 and 12. A checkId outside the range clears the whole group. The ids
// of a group must therefore be contiguous, with no unrelated button among them.
void CWnd::CheckRadioButton(int firstId, int lastId, int checkId)
{
    if (!CheckClass(mfc::WindowClass::kNone, "CWnd::CheckRadioButton"))
        return;
    for (HWND child : m_hWnd->children)
        if (child->cls == mfc::WindowClass::kButton && child->id >= firstId && child->id <= lastId)
            static_cast<CButton*>(child->target)->SetCheck(child->id == checkId ? BST_CHECKED : BST_UNCHECKED);
}

int CWnd::GetCheckedRadioButton(int firstId, int lastId) const
{
    if (!CheckClass(mfc::WindowClass::kNone, "CWnd::GetCheckedRadioButton"))
        return 0;
    // Takes the first match in child order, not in id order, which matters only if more than one
    // button in the range is checked. BST_INDETERMINATE does not count as checked.
    for (HWND child : m_hWnd->children)
        if (child->cls == mfc::WindowClass::kButton && child->id >= firstId && child->id <= lastId &&
            StateOf<mfc::ButtonState>(child)->check == BST_CHECKED)
            return child->id;
    return 0;
}

// ---- text --------------------------------------------------------------

void CWnd::SetWindowText(LPCTSTR text)
{
    // Goes through a message instead of storing the text directly, so the window's own processing
    // sees the change. Send answers before returning, so text need only stay valid for this call.
    // Null is sent as an empty string.
    if (CheckClass(mfc::WindowClass::kNone, "CWnd::SetWindowText"))
        Send(m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

int CWnd::GetWindowText(LPTSTR buffer, int maxCount) const
{
    if (!CheckClass(mfc::WindowClass::kNone, "CWnd::GetWindowText") || !buffer || maxCount <= 0)
        return 0;
    const std::string& text = TextOf(m_hWnd);
    // Leaves room for the terminator: "Hello" with maxCount 4 copies "Hel", ends it with a zero
    // and returns 3. The count returned excludes the terminator.
    int n = std::min(static_cast<int>(text.size()), maxCount - 1);
    memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

void CWnd::GetWindowText(CString& text) const
{
    text.Empty();
    if (CheckClass(mfc::WindowClass::kNone, "CWnd::GetWindowText"))
        text = CString(TextOf(m_hWnd));
}

int CWnd::GetWindowTextLength() const
{
    if (!CheckClass(mfc::WindowClass::kNone, "CWnd::GetWindowTextLength"))
        return 0;
    return static_cast<int>(TextOf(m_hWnd).size());
}

// ---- state -------------------------------------------------------------

BOOL CWnd::EnableWindow(BOOL enable)
{
    if (!CheckClass(mfc::WindowClass::kNone, "CWnd::EnableWindow"))
        return FALSE;
    // The answer is the former disabled state, not success: TRUE means the window was disabled
    // before the call.
    BOOL wasDisabled = (m_hWnd->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable)
        m_hWnd->style &= ~WS_DISABLED;
    else
        m_hWnd->style |= WS_DISABLED;
    // Equality here means a real change: disabled before and now enabled (TRUE, TRUE), or enabled
    // before and now disabled (FALSE, FALSE). A call that changes nothing sends no notification.
    if (wasDisabled == (enable ? TRUE : FALSE))
    {
        // A disabled window cannot keep the focus.
        if (!enable && Focus() == m_hWnd)
            SetFocusTo(nullptr);
        Changed(m_hWnd, mfc::Change::kEnabled);
    }
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    return CheckClass(mfc::WindowClass::kNone, "CWnd::IsWindowEnabled") && !(m_hWnd->style & WS_DISABLED);
}

BOOL CWnd::ShowWindow(int cmdShow)
{
    if (!CheckClass(mfc::WindowClass::kNone, "CWnd::ShowWindow"))
        return FALSE;
    HWND hwnd = m_hWnd;
    BOOL wasVisible = (hwnd->style & WS_VISIBLE) ? TRUE : FALSE;
    if (cmdShow == SW_HIDE)
    {
        // Hiding a hidden window stops here, so neither the focus nor the display is touched.
        if (!wasVisible)
            return FALSE;
        hwnd->style &= ~WS_VISIBLE;
        // Focus inside a hidden window goes to its parent.
        for (HWND f = Focus(); f; f = f->parent)
            if (f == hwnd)
            {
                // For a top-level window parent is null, so the focus is cleared instead of moved.
                SetFocusTo(hwnd->parent);
                break;
            }
        Changed(hwnd, mfc::Change::kVisible);
        return wasVisible;
    }
    if (!wasVisible)
    {
        // The window is made visible before any size command below, so the WM_SIZE handlers that
        // follow already see it as shown.
        hwnd->style |= WS_VISIBLE;
        Changed(hwnd, mfc::Change::kVisible);
    }
    switch (cmdShow)
    {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        DefaultSysCommand(hwnd, SC_MINIMIZE);
        break;
    case SW_MAXIMIZE:
        DefaultSysCommand(hwnd, SC_MAXIMIZE);
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        if (hwnd->minimized || hwnd->maximized)
            DefaultSysCommand(hwnd, SC_RESTORE);
        break;
    default:
        break;
    }
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    return CheckClass(mfc::WindowClass::kNone, "CWnd::IsWindowVisible") && Visible(m_hWnd);
}

DWORD CWnd::GetStyle() const { return CheckClass(mfc::WindowClass::kNone, "CWnd::GetStyle") ? m_hWnd->style : 0; }

DWORD CWnd::GetExStyle() const
{
    return CheckClass(mfc::WindowClass::kNone, "CWnd::GetExStyle") ? m_hWnd->exStyle : 0;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    if (!CheckClass(mfc::WindowClass::kNone, "CWnd::ModifyStyle"))
        return FALSE;
    DWORD before = m_hWnd->style;
    // Bits are removed before others are added, so a bit in both masks ends up set: style 5 with
    // remove 1 and add 3 becomes 7. Only kStyle is reported and the focus is left alone, so use
    // EnableWindow and ShowWindow for WS_DISABLED and WS_VISIBLE.
    m_hWnd->style = (before & ~remove) | add;
    if (m_hWnd->style == before)
        return FALSE;
    Changed(m_hWnd, mfc::Change::kStyle);
    return TRUE;
}

BOOL CWnd::IsIconic() const { return CheckClass(mfc::WindowClass::kNone, "CWnd::IsIconic") && m_hWnd->minimized; }

BOOL CWnd::IsZoomed() const { return CheckClass(mfc::WindowClass::kNone, "CWnd::IsZoomed") && m_hWnd->maximized; }

// ---- geometry ----------------------------------------------------------

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL)
{
    // The stored rectangle holds edges, not sizes: x 10 and width 100 give a right edge of 110.
    // For a child the coordinates are relative to the parent's client area.
    if (CheckClass(mfc::WindowClass::kNone, "CWnd::MoveWindow"))
        Place(m_hWnd, CRect(x, y, x + width, y + height));
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint)
{
    if (rect)
        MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

// The window to insert after is ignored, so the stacking order is not changed here. Moving comes
// before sizing because the new size is measured from the new corner: (10,20,110,70) moved to
// 30,40 with SWP_NOSIZE becomes (30,40,130,90).
BOOL CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT flags)
{
    if (!CheckClass(mfc::WindowClass::kNone, "CWnd::SetWindowPos"))
        return FALSE;
    CRect r = m_hWnd->rect;
    if (!(flags & SWP_NOMOVE))
        r.OffsetRect(x - r.left, y - r.top);
    if (!(flags & SWP_NOSIZE))
        r.SetRect(r.left, r.top, r.left + cx, r.top + cy);
    Place(m_hWnd, r);
    // Visibility changes after the placement, so the window appears at its new position. If both
    // flags are set, the hide comes last and wins.
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(SW_HIDE);
    return TRUE;
}

void CWnd::GetWindowRect(LPRECT rect) const
{
    if (!rect || !CheckClass(mfc::WindowClass::kNone, "CWnd::GetWindowRect"))
        return;
    CRect r = m_hWnd->rect;
    // A child's rectangle is stored relative to its parent's client area and is shifted to screen
    // coordinates here; a top-level window's is in screen coordinates already.
    if (m_hWnd->parent)
    {
        CPoint origin = ClientOrigin(m_hWnd->parent);
        r.OffsetRect(origin.x, origin.y);
    }
    *rect = r;
}

void CWnd::GetClientRect(LPRECT rect) const
{
    if (rect && CheckClass(mfc::WindowClass::kNone, "CWnd::GetClientRect"))
        *rect = ClientRect(m_hWnd);
}

void CWnd::ClientToScreen(LPPOINT point) const
{
    if (!point || !CheckClass(mfc::WindowClass::kNone, "CWnd::ClientToScreen"))
        return;
    CPoint origin = ClientOrigin(m_hWnd);
    point->x += origin.x;
    point->y += origin.y;
}

void CWnd::ClientToScreen(LPRECT rect) const
{
    if (!rect || !CheckClass(mfc::WindowClass::kNone, "CWnd::ClientToScreen"))
        return;
    CPoint origin = ClientOrigin(m_hWnd);
    // The cast relies on CRect adding no data to RECT. Both corners shift by the same amount, so
    // the size is unchanged.
    static_cast<CRect*>(rect)->OffsetRect(origin.x, origin.y);
}

void CWnd::ScreenToClient(LPPOINT point) const
{
    if (!point || !CheckClass(mfc::WindowClass::kNone, "CWnd::ScreenToClient"))
        return;
    CPoint origin = ClientOrigin(m_hWnd);
    point->x -= origin.x;
    point->y -= origin.y;
}

void CWnd::ScreenToClient(LPRECT rect) const
{
    if (!rect || !CheckClass(mfc::WindowClass::kNone, "CWnd::ScreenToClient"))
        return;
    CPoint origin = ClientOrigin(m_hWnd);
    static_cast<CRect*>(rect)->OffsetRect(-origin.x, -origin.y);
}

void CWnd::Invalidate(BOOL)
{
    // No dirty area is kept: the display is told to repaint the window as a whole. UpdateWindow
    // and RedrawWindow do exactly the same.
    if (CheckClass(mfc::WindowClass::kNone, "CWnd::Invalidate"))
        Changed(m_hWnd, mfc::Change::kRepaint);
}

void CWnd::UpdateWindow() { Invalidate(); }
void CWnd::RedrawWindow() { Invalidate(); }

// ---- focus, capture, icons, menus ---------------------------------------

CWnd* CWnd::SetFocus()
{
    if (!CheckClass(mfc::WindowClass::kNone, "CWnd::SetFocus"))
        return nullptr;
    // Read before the focus moves. It is turned into a CWnd only afterwards, so a window destroyed
    // during the change comes back as null.
    HWND old = Focus();
    SetFocusTo(m_hWnd);
    return FromHandle(old);
}

CWnd* CWnd::GetFocus() { return FromHandle(Focus()); }

CWnd* CWnd::SetCapture()
{
    if (!CheckClass(mfc::WindowClass::kNone, "CWnd::SetCapture"))
        return nullptr;
    // The :: is needed, since the member of the same name would otherwise hide the global call.
    return FromHandle(::SetCapture(m_hWnd));
}

CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon)
{
    if (!CheckClass(mfc::WindowClass::kNone, "CWnd::SetIcon"))
        return nullptr;
    // Binding the chosen field by reference lets one path serve both sizes. The old icon is handed
    // back and not freed here.
    HICON& slot = bigIcon ? m_hWnd->bigIcon : m_hWnd->smallIcon;
    HICON old = slot;
    slot = icon;
    Changed(m_hWnd, mfc::Change::kIcon);
    return old;
}

HICON CWnd::GetIcon(BOOL bigIcon) const
{
    if (!CheckClass(mfc::WindowClass::kNone, "CWnd::GetIcon"))
        return nullptr;
    return bigIcon ? m_hWnd->bigIcon : m_hWnd->smallIcon;
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const
{
    if (!CheckClass(mfc::WindowClass::kNone, "CWnd::GetSystemMenu"))
        return nullptr;
    return SystemMenu(m_hWnd, revert != FALSE);
}

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type)
{
    // There is no window check, so a CWnd without a window can still show a message; the owner is
    // then null. A null caption becomes the application's name.
    return ShowMessageBox(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!CheckClass(mfc::WindowClass::kNone, "CWnd::SendMessage"))
        return 0;
    return Send(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!CheckClass(mfc::WindowClass::kNone, "CWnd::PostMessage"))
        return FALSE;
    Post(m_hWnd, message, wParam, lParam);
    return TRUE;
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    if (!CheckClass(mfc::WindowClass::kNone, "CWnd::UpdateData"))
        return FALSE;
    // The exchange object carries the direction: TRUE reads the controls into the members, FALSE
    // fills the controls. An override of DoDataExchange does the work, and FALSE is returned when
    // it recorded a failure.
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return dx.Failed() ? FALSE : TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

// ---- dispatch ----------------------------------------------------------

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Unpacks each message and calls its virtual handler. A handler that is not overridden packs
    // the arguments again and goes to DefWindowProc, so default processing runs only if the
    // override calls its base version or Default. A new message needs a matching pair: unpacking
    // here and packing in the base handler.
    switch (message)
    {
    case WM_COMMAND:
        return OnCommand(wParam, lParam);
    case WM_NOTIFY:
    {
        // Stays 0 unless a handler writes it. Whether a handler was found is not passed on to the
        // sender.
        LRESULT result = 0;
        OnNotify(wParam, lParam, &result);
        return result;
    }
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_SIZE:
        OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_SYSCOMMAND:
        OnSysCommand(static_cast<UINT>(wParam), lParam);
        return 0;
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<LRESULT>(OnQueryDragIcon());
    case WM_CONTEXTMENU:
        OnContextMenu(FromHandle(reinterpret_cast<HWND>(wParam)), CPoint(lParam));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_RBUTTONDOWN:
        OnRButtonDown(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_RBUTTONUP:
        OnRButtonUp(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_NCLBUTTONDBLCLK:
        OnNcLButtonDblClk(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_KEYUP:
        OnKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_CHAR:
        OnChar(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_SETFOCUS:
        OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
        return 0;
    case WM_KILLFOCUS:
        OnKillFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
        return 0;
    case WM_CAPTURECHANGED:
        // This message carries its window in lParam, while the two focus messages above carry
        // theirs in wParam.
        OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lParam)));
        return 0;
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefaultProc(m_hWnd, message, wParam, lParam);
}

// Continues the message now being processed with its original parameters, so changes a handler
// made to its arguments have no effect. Outside a message, or when the current one belongs to
// another window, it does nothing and returns 0.
LRESULT CWnd::Default()
{
    const mfc::detail::CurrentMessage* current = Current();
    if (!current || current->hwnd != m_hWnd)
        return 0;
    return DefWindowProc(current->message, current->wParam, current->lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    // The low word is the id and the high word the notification code: 0x000103E9 is code 1 from
    // control 1001.
    UINT id = LOWORD(wParam);
    UINT code = HIWORD(wParam);
    if (DispatchCommand(id, code))
        return TRUE;
    // Code 0 is what menu items and button clicks send. These may fall back to the application's
    // map after the window's own; other control notifications stop at the window.
    if (code == 0)
        if (CWinApp* app = AfxGetApp(); app && app->DispatchCommand(id, 0))
            return TRUE;
    return FALSE;
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
    // DispatchNotify reads hdr->code at once, so a null header has to be turned away here. The id
    // is taken from the header, not from wParam.
    if (!hdr)
        return FALSE;
    return DispatchNotify(static_cast<UINT>(hdr->idFrom), hdr, result) ? TRUE : FALSE;
}

// The handlers' base versions hand their own message (rebuilt from the
// arguments) to the window's processing, so they work when called directly.
void CWnd::OnDestroy() { DefWindowProc(WM_DESTROY, 0, 0); }
// Where default processing ends in GenericProc, this destroys the window. An override that does
// not call it keeps the window open.
void CWnd::OnClose() { DefWindowProc(WM_CLOSE, 0, 0); }
void CWnd::OnSize(UINT type, int cx, int cy) { DefWindowProc(WM_SIZE, type, MAKELPARAM(cx, cy)); }
void CWnd::OnPaint() { DefWindowProc(WM_PAINT, 0, 0); }
void CWnd::OnSysCommand(UINT id, LPARAM lParam) { DefWindowProc(WM_SYSCOMMAND, id, lParam); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO* info) { DefWindowProc(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(info)); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(DefWindowProc(WM_QUERYDRAGICON, 0, 0)); }

void CWnd::OnContextMenu(CWnd* window, CPoint point)
{
    // MAKELPARAM keeps 16 bits of each coordinate, so a negative x such as -5 on a screen to the
    // left is packed as 0xFFFB.
    DefWindowProc(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window ? window->m_hWnd : nullptr),
                  MAKELPARAM(point.x, point.y));
}

void CWnd::OnMouseMove(UINT flags, CPoint p) { DefWindowProc(WM_MOUSEMOVE, flags, MAKELPARAM(p.x, p.y)); }
void CWnd::OnLButtonDown(UINT flags, CPoint p) { DefWindowProc(WM_LBUTTONDOWN, flags, MAKELPARAM(p.x, p.y)); }
void CWnd::OnLButtonUp(UINT flags, CPoint p) { DefWindowProc(WM_LBUTTONUP, flags, MAKELPARAM(p.x, p.y)); }
void CWnd::OnLButtonDblClk(UINT flags, CPoint p) { DefWindowProc(WM_LBUTTONDBLCLK, flags, MAKELPARAM(p.x, p.y)); }
void CWnd::OnRButtonDown(UINT flags, CPoint p) { DefWindowProc(WM_RBUTTONDOWN, flags, MAKELPARAM(p.x, p.y)); }
void CWnd::OnRButtonUp(UINT flags, CPoint p) { DefWindowProc(WM_RBUTTONUP, flags, MAKELPARAM(p.x, p.y)); }
void CWnd::OnNcLButtonDblClk(UINT hit, CPoint p) { DefWindowProc(WM_NCLBUTTONDBLCLK, hit, MAKELPARAM(p.x, p.y)); }
void CWnd::OnKeyDown(UINT key, UINT repeat, UINT flags) { DefWindowProc(WM_KEYDOWN, key, MAKELPARAM(repeat, flags)); }
void CWnd::OnKeyUp(UINT key, UINT repeat, UINT flags) { DefWindowProc(WM_KEYUP, key, MAKELPARAM(repeat, flags)); }
void CWnd::OnChar(UINT key, UINT repeat, UINT flags) { DefWindowProc(WM_CHAR, key, MAKELPARAM(repeat, flags)); }

void CWnd::OnSetFocus(CWnd* oldWnd)
{
    DefWindowProc(WM_SETFOCUS, reinterpret_cast<WPARAM>(oldWnd ? oldWnd->m_hWnd : nullptr), 0);
}

void CWnd::OnKillFocus(CWnd* newWnd)
{
    DefWindowProc(WM_KILLFOCUS, reinterpret_cast<WPARAM>(newWnd ? newWnd->m_hWnd : nullptr), 0);
}

void CWnd::OnCaptureChanged(CWnd* wnd)
{
    DefWindowProc(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(wnd ? wnd->m_hWnd : nullptr));
}

// ---- the processing every window class starts from -----------------------

namespace mfc {
namespace detail {

void DefaultSysCommand(HWND hwnd, UINT command)
{
    // Windows uses the low four bits of a system command for itself, so they are masked off before
    // comparing: 0xF063 is still SC_CLOSE, 0xF060.
    switch (command & 0xFFF0)
    {
    case SC_CLOSE:
        // Sent as a message instead of destroying directly, so the window's OnClose can refuse.
        Send(hwnd, WM_CLOSE);
        break;
    case SC_MINIMIZE:
        if (hwnd->minimized)
            break;
        // Rect and the maximized flag stay as they are while minimised; SC_RESTORE depends on that
        // to bring the window back as it was.
        DropFocusWithin(hwnd);
        hwnd->minimized = true;
        Changed(hwnd, Change::kWindowState);
        Send(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SC_MAXIMIZE:
    {
        if (hwnd->maximized && !hwnd->minimized)
            break;
        Metrics m = CurrentMetrics();
        CRect in = FrameInsets(hwnd);
        hwnd->minimized = false;
        // The normal rectangle is saved only when coming from the normal state. A window that was
        // maximised and then minimised has the full-screen rectangle in rect, and saving that
        // would lose the size to restore.
        if (!hwnd->maximized)
            hwnd->restoreRect = hwnd->rect;
        hwnd->maximized = true;
        // The frame hangs over the screen edges so that the client area fills the width. The top
        // uses the left inset too, which leaves the caption on screen. With insets of 4 at left,
        // right and bottom, a 1280 by 1024 screen gives (-4,-4,1284,1028).
        hwnd->rect = CRect(-in.left, -in.left, m.screenWidth + in.right, m.screenHeight + in.bottom);
        Changed(hwnd, Change::kWindowState);
        // Measured after rect is set, so WM_SIZE carries the new client size.
        CRect client = ClientRect(hwnd);
        Send(hwnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(client.Width(), client.Height()));
        break;
    }
    case SC_RESTORE:
    {
        // Undoes one step at a time: a window minimised while maximised returns to maximised first
        // and needs a second restore to reach its normal rectangle. That is why the WM_SIZE below
        // may still say SIZE_MAXIMIZED.
        if (hwnd->minimized)
            hwnd->minimized = false;
        else if (hwnd->maximized)
        {
            hwnd->maximized = false;
            hwnd->rect = hwnd->restoreRect;
        }
        else
            break;
        Changed(hwnd, Change::kWindowState);
        CRect client = ClientRect(hwnd);
        Send(hwnd, WM_SIZE, hwnd->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
             MAKELPARAM(client.Width(), client.Height()));
        break;
    }
    default:
        break;
    }
}

LRESULT GenericProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_SETTEXT:
        StoreText(hwnd, lParam ? reinterpret_cast<const char*>(lParam) : "");
        return TRUE;
    case WM_GETTEXT:
    {
        char* buffer = reinterpret_cast<char*>(lParam);
        int max = static_cast<int>(wParam);
        if (!buffer || max <= 0)
            return 0;
        const std::string& text = TextOf(hwnd);
        int n = std::min(static_cast<int>(text.size()), max - 1);
        memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        return n;
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(TextOf(hwnd).size());
    case WM_CLOSE:
        // hwnd must not be used after this call, so the case returns at once.
        Destroy(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        DefaultSysCommand(hwnd, static_cast<UINT>(wParam));
        return 0;
    case WM_RBUTTONUP:
    {
        CPoint p(lParam);
        CPoint origin = ClientOrigin(hwnd);
        // The click is in client coordinates and WM_CONTEXTMENU wants screen ones: (10,20) with
        // the client origin at (100,200) becomes (110,220).
        Send(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x + origin.x, p.y + origin.y));
        return 0;
    }
    case WM_CONTEXTMENU:
        // Nobody handled it here: the parent may.
        if (hwnd->parent)
            return Send(hwnd->parent, WM_CONTEXTMENU, wParam, lParam);
        return 0;
    case WM_PAINT:
        hwnd->paintRecord.clear();
        return 0;
    case WM_ICONERASEBKGND:
        hwnd->paintRecord.push_back({PaintOp::kEraseIconBackground, 0, 0, nullptr});
        return TRUE;
    default:
        return 0;
    }
}

}  // namespace detail
}  // namespace mfc
