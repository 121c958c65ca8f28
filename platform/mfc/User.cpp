// The user's input: the dialog manager's keys, then the messages the
// framework sends for each click, key and edit.
#include "TreeState.h"

#include "mfc/Controls.h"
#include "mfc/TreeCtrl.h"
#include "mfc/User.h"
#include "mfc/WinUser.h"

#include <algorithm>

using namespace mfc::detail;

namespace mfc {
namespace user {

namespace {

// Messages posted during an action run when it is over.
struct Action
{
    // Each action declares this before its other work, so it runs on early returns too, and posted
    // messages arrive only after the action's last direct send.
    ~Action() { ProcessPosted(); }
};

// Reads the key state that SetKeyDown keeps, so a Shift held through HoldKey or KeyDown shows up
// in later mouse messages.
UINT Modifiers()
{
    UINT flags = 0;
    if (IsKeyDown(VK_CONTROL))
        flags |= MK_CONTROL;
    if (IsKeyDown(VK_SHIFT))
        flags |= MK_SHIFT;
    return flags;
}

// Liveness comes first, because cls may not be read from a window that a handler has destroyed.
bool IsClass(HWND hwnd, WindowClass cls) { return IsLive(hwnd) && hwnd->cls == cls; }

bool TakesText(HWND hwnd)
{
    return IsClass(hwnd, WindowClass::kEdit) || IsClass(hwnd, WindowClass::kRichEdit) ||
           IsClass(hwnd, WindowClass::kComboBox);
}

// Both cases of a letter share one key, 'a' and 'A' giving 'A'. Characters without a key here,
// such as punctuation, give 0.
UINT KeyOfChar(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 'A';
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return c;
    switch (c)
    {
    case ' ':
        return VK_SPACE;
    case '\b':
        return VK_BACK;
    case '\t':
        return VK_TAB;
    case '\n':
    case '\r':
        return VK_RETURN;
    default:
        return 0;
    }
}

// The character PressKey sends after the key down. Letters come out in lower case; keys such as
// Tab, Escape and the arrows give 0, which means no WM_CHAR.
UINT CharOfKey(UINT key)
{
    if (key >= 'A' && key <= 'Z')
        return key - 'A' + 'a';
    if (key >= '0' && key <= '9')
        return key;
    switch (key)
    {
    case VK_SPACE:
        return ' ';
    case VK_BACK:
        return '\b';
    case VK_RETURN:
        return '\r';
    default:
        return 0;
    }
}

// Escape and Enter go to the nearest dialog unless the control takes them.
// Answers whether the key was taken.
bool DialogKey(HWND target, UINT key)
{
    if (key != VK_ESCAPE && key != VK_RETURN)
        return false;
    bool edit = IsClass(target, WindowClass::kEdit) || IsClass(target, WindowClass::kRichEdit);
    // A multiline edit that wants Enter keeps it as a line break; any other edit lets it press the
    // dialog's button.
    if (key == VK_RETURN && edit && (target->style & ES_MULTILINE) && (target->style & ES_WANTRETURN))
        return false;
    HWND dialog = NearestDialog(target);
    if (!dialog)
        return false;
    if (key == VK_ESCAPE)
    {
        // The command goes out even if the dialog has no Cancel button; lParam then holds whatever
        // FindChild answers for a missing child.
        Send(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(FindChild(dialog, IDCANCEL)));
        return true;
    }
    // A focused push button is the one Enter presses.
    int id = IDOK;
    UINT kind = target->style & BS_TYPEMASK;
    // Only a push button directly in the dialog counts as focused here. For any other target the
    // first child styled as default button decides, and IDOK remains if there is none: Enter in a
    // single-line edit, with default button 5, sends command 5.
    if (IsClass(target, WindowClass::kButton) && target->parent == dialog &&
        (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON))
        id = target->id;
    else
        for (HWND child : dialog->children)
            if (child->cls == WindowClass::kButton && (child->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            {
                id = child->id;
                break;
            }
    HWND button = FindChild(dialog, id);
    // A disabled button swallows the key: nothing is sent, yet the control must not see Enter
    // either. With no such button at all the command is still sent.
    if (button && !Enabled(button))
        return true;
    Send(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return true;
}

// Moving the focus runs handlers that may destroy or disable the window, hence the check
// afterwards. A window that already has the focus gets no second round of focus messages.
bool FocusFor(HWND hwnd)
{
    if (mfc::detail::Focus() != hwnd)
        SetFocusTo(hwnd);
    return IsLive(hwnd) && InputAllowed(hwnd);
}

// Key down in the framework's order; answers whether the dialog took it.
bool DeliverKeyDown(HWND hwnd, UINT key)
{
    // The state changes before anything is sent, so that handlers asking for the key find it down.
    // The dialog is asked before the control; if it takes the key, the control gets no WM_KEYDOWN
    // and the callers send no WM_CHAR.
    SetKeyDown(key, true);
    if (DialogKey(hwnd, key))
        return true;
    Send(hwnd, WM_KEYDOWN, key, MAKELPARAM(1, 0));
    return false;
}

void DeliverKeyUp(HWND hwnd, UINT key)
{
    // The key is released even when the window has died in the meantime, or it would stay held for
    // later actions.
    SetKeyDown(key, false);
    // The low word is the repeat count 1; 0xC000 in the high word sets bits 30 and 31, which mark
    // a key that was down and is now being released.
    if (IsLive(hwnd))
        Send(hwnd, WM_KEYUP, key, MAKELPARAM(1, 0xC000));
}

// The pointer at a point of a window: to the capture window if there is one.
HWND Route(HWND hwnd, CPoint& point)
{
    // The point is rewritten for the window that gets the message. Point (10,10) in a window at
    // (100,50) is (110,60) on the screen, and becomes (30,20) for a capture window at (80,40). The
    // cursor is set before the send so that handlers can ask for it.
    CPoint origin = ClientOrigin(hwnd);
    CPoint screen = point + origin;
    SetCursorPoint(screen);
    HWND capture = ::GetCapture();
    if (capture && capture != hwnd)
    {
        point = screen - ClientOrigin(capture);
        return capture;
    }
    return hwnd;
}

bool Mouse(CWnd& window, UINT message, CPoint point, UINT flags)
{
    Action action;
    HWND hwnd = window.m_hWnd;
    if (!IsLive(hwnd))
        return false;
    HWND to = Route(hwnd, point);
    // The input check applies to the window pointed at only when it is the receiver; a capture
    // window gets the message regardless.
    if (to == hwnd && !InputAllowed(hwnd))
        return false;
    Send(to, message, flags | Modifiers(), MAKELPARAM(point.x, point.y));
    return true;
}

bool ShownItem(HWND tree, HTREEITEM item)
{
    // A stale handle resolves to nothing, and the root, which has no parent, is not an item one
    // can point at.
    TreeItem* i = ResolveItem(tree, item);
    return i && i->parent && IsShown(i);
}

// The user can point at an item only in a tree that takes input, and only
// at an item shown (every parent expanded).
bool PointableItem(HWND tree, HTREEITEM item)
{
    return IsClass(tree, WindowClass::kTreeView) && InputAllowed(tree) && ShownItem(tree, item);
}

// A key message from a display widget that edits text itself: answers
// whether the key reached the control's own processing, so the widget goes
// on with its handling of it.
bool SendAsWidget(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Discards an answer left by an earlier message, which would otherwise be taken for this
    // one's.
    TakeDefaultReached();
    SetWidgetEdits(true);
    Send(hwnd, message, wParam, lParam);
    SetWidgetEdits(false);
    return TakeDefaultReached();
}

}  // namespace

bool Click(CWnd& button)
{
    Action action;
    HWND hwnd = button.m_hWnd;
    // A group box is of the button class too but cannot be pressed.
    if (!IsClass(hwnd, WindowClass::kButton) || !InputAllowed(hwnd) || (hwnd->style & BS_TYPEMASK) == BS_GROUPBOX)
        return false;
    // The focus moves before the click, so the previous control's focus handlers run first and may
    // still disable the button.
    if (!FocusFor(hwnd))
        return false;
    ClickButton(hwnd);
    return true;
}

bool Focus(CWnd& control)
{
    Action action;
    HWND hwnd = control.m_hWnd;
    if (!InputAllowed(hwnd))
        return false;
    SetFocusTo(hwnd);
    // Handlers may send the focus elsewhere, so the answer comes from where it ended up.
    return mfc::detail::Focus() == hwnd;
}

bool Type(CWnd& control, const char* text)
{
    Action action;
    HWND hwnd = control.m_hWnd;
    if (!TakesText(hwnd) || !InputAllowed(hwnd) || !FocusFor(hwnd))
        return false;
    // Null text counts as empty: the control gets the focus, nothing is typed and the answer is
    // true.
    for (const char* p = text ? text : ""; *p; ++p)
    {
        // Any character's handlers may close the window or move the focus; the rest of the text is
        // then dropped, still with the answer true.
        if (!IsLive(hwnd) || mfc::detail::Focus() != hwnd)
            break;
        unsigned char c = static_cast<unsigned char>(*p);
        UINT key = KeyOfChar(c);
        // A line feed arrives as a carriage return, which is what Enter produces. Typing "a" sends
        // key down 'A', character 'a', key up 'A'.
        if (!DeliverKeyDown(hwnd, key))
            Send(hwnd, WM_CHAR, c == '\n' ? '\r' : c, MAKELPARAM(1, 0));
        DeliverKeyUp(hwnd, key);
    }
    return true;
}

bool PressKey(CWnd& window, UINT virtualKey)
{
    Action action;
    HWND hwnd = window.m_hWnd;
    if (!InputAllowed(hwnd) || !FocusFor(hwnd))
        return false;
    bool taken = DeliverKeyDown(hwnd, virtualKey);
    // The key down may have destroyed the window, so it is checked again. PressKey('A') sends 65,
    // then character 97, then key up 65.
    if (UINT c = CharOfKey(virtualKey); c && !taken && IsLive(hwnd))
        Send(hwnd, WM_CHAR, c, MAKELPARAM(1, 0));
    DeliverKeyUp(hwnd, virtualKey);
    return true;
}

bool KeyDown(CWnd& window, UINT virtualKey)
{
    Action action;
    HWND hwnd = window.m_hWnd;
    if (!InputAllowed(hwnd) || !FocusFor(hwnd))
        return false;
    // No WM_CHAR follows, and the key stays down until KeyUp or HoldKey releases it.
    DeliverKeyDown(hwnd, virtualKey);
    return true;
}

bool KeyUp(CWnd& window, UINT virtualKey)
{
    Action action;
    HWND hwnd = window.m_hWnd;
    if (!IsLive(hwnd))
        return false;
    DeliverKeyUp(hwnd, virtualKey);
    return true;
}

// Changes the state alone; no window gets a message.
void HoldKey(UINT virtualKey, bool down) { SetKeyDown(virtualKey, down); }

bool PickComboItem(CComboBox& combo, int index)
{
    Action action;
    HWND hwnd = combo.m_hWnd;
    if (!IsClass(hwnd, WindowClass::kComboBox) || !InputAllowed(hwnd) || !FocusFor(hwnd))
        return false;
    return ComboUserPick(hwnd, index);
}

bool PickTab(CTabCtrl& tab, int index)
{
    Action action;
    HWND hwnd = tab.m_hWnd;
    if (!IsClass(hwnd, WindowClass::kTabControl) || !InputAllowed(hwnd))
        return false;
    // A tab control with TCS_FOCUSNEVER is switched without taking the focus, so the control being
    // edited keeps it.
    if (!(hwnd->style & TCS_FOCUSNEVER) && !FocusFor(hwnd))
        return false;
    return UserSelectTab(hwnd, index);
}

bool ClickTreeItem(CTreeCtrl& tree, HTREEITEM item)
{
    Action action;
    HWND hwnd = tree.m_hWnd;
    if (!PointableItem(hwnd, item) || !FocusFor(hwnd))
        return false;
    return TreeUserSelect(hwnd, item, TVC_BYMOUSE);
}

bool ClickTreeButton(CTreeCtrl& tree, HTREEITEM item)
{
    Action action;
    HWND hwnd = tree.m_hWnd;
    if (!PointableItem(hwnd, item) || !(hwnd->style & TVS_HASBUTTONS) || !FocusFor(hwnd))
        return false;
    // Toggles the branch without asking for a selection, unlike ClickTreeItem.
    return TreeUserExpand(hwnd, item, TVE_TOGGLE);
}

bool DoubleClickTreeItem(CTreeCtrl& tree, HTREEITEM item)
{
    Action action;
    HWND hwnd = tree.m_hWnd;
    if (!PointableItem(hwnd, item) || !FocusFor(hwnd))
        return false;
    TreeUserSelect(hwnd, item, TVC_BYMOUSE);
    NMHDR hdr{};
    hdr.code = NM_DBLCLK;
    // A nonzero answer from the parent means it handled the double click, and the branch is not
    // toggled. Its handler may also have closed the tree.
    if (NotifyParent(hwnd, hdr) == 0 && IsLive(hwnd))
        TreeUserExpand(hwnd, item, TVE_TOGGLE);
    return true;
}

bool BeginTreeDrag(CTreeCtrl& tree, HTREEITEM item)
{
    Action action;
    HWND hwnd = tree.m_hWnd;
    // A drag starts without moving the focus or changing the selection here.
    if (!PointableItem(hwnd, item))
        return false;
    return TreeBeginDrag(hwnd, item);
}

bool StepSpin(CSpinButtonCtrl& spin, int delta)
{
    Action action;
    HWND hwnd = spin.m_hWnd;
    if (!IsClass(hwnd, WindowClass::kUpDown))
        return false;
    return UserStepSpin(hwnd, delta);
}

bool MouseMove(CWnd& window, CPoint point, UINT flags) { return Mouse(window, WM_MOUSEMOVE, point, flags); }
// The down messages carry MK_LBUTTON; LButtonUp leaves it out, since the button is no longer held
// by then.
bool LButtonDown(CWnd& window, CPoint point, UINT flags) { return Mouse(window, WM_LBUTTONDOWN, point, flags | MK_LBUTTON); }
bool LButtonUp(CWnd& window, CPoint point, UINT flags) { return Mouse(window, WM_LBUTTONUP, point, flags); }

bool LButtonDblClk(CWnd& window, CPoint point, UINT flags)
{
    return Mouse(window, WM_LBUTTONDBLCLK, point, flags | MK_LBUTTON);
}

bool NcLButtonDblClk(CWnd& window, CPoint screenPoint)
{
    Action action;
    HWND hwnd = window.m_hWnd;
    if (!InputAllowed(hwnd))
        return false;
    // The point is in screen coordinates, as nonclient messages require, so it does not go through
    // Route.
    Send(hwnd, WM_NCLBUTTONDBLCLK, 2, MAKELPARAM(screenPoint.x, screenPoint.y));
    return true;
}

bool RightClick(CWnd& window, CPoint point)
{
    Action action;
    HWND hwnd = window.m_hWnd;
    if (!IsLive(hwnd))
        return false;
    HWND to = Route(hwnd, point);
    if (to == hwnd && !InputAllowed(hwnd))
        return false;
    Send(to, WM_RBUTTONDOWN, MK_RBUTTON | Modifiers(), MAKELPARAM(point.x, point.y));
    // The release goes to the window that got the press, provided its handler left it alive.
    if (IsLive(to))
        Send(to, WM_RBUTTONUP, Modifiers(), MAKELPARAM(point.x, point.y));
    return true;
}

bool ContextMenuKey(CWnd& window)
{
    Action action;
    HWND hwnd = window.m_hWnd;
    if (!InputAllowed(hwnd))
        return false;
    // The position -1, -1 tells the handler that the menu was asked for from the keyboard.
    Send(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(-1, -1));
    return true;
}

bool SysCommand(CWnd& window, UINT command)
{
    Action action;
    HWND hwnd = window.m_hWnd;
    // Only an enabled top-level window takes system commands.
    if (!IsLive(hwnd) || hwnd->parent || !Enabled(hwnd))
        return false;
    Send(hwnd, WM_SYSCOMMAND, command, 0);
    return true;
}

MINMAXINFO TrackingLimits(CWnd& window)
{
    Metrics m = CurrentMetrics();
    MINMAXINFO info{};
    // The defaults are filled in first, so a handler need only change the limits it cares about. A
    // 1920 wide screen with a sizing border of 4 gives a greatest width of 1928.
    info.ptMaxSize = {m.screenWidth, m.screenHeight};
    info.ptMinTrackSize = {::GetSystemMetrics(SM_CXMINTRACK), ::GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = {m.screenWidth + 2 * m.sizingBorder, m.screenHeight + 2 * m.sizingBorder};
    if (IsLive(window.m_hWnd))
        Send(window.m_hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
}

bool ResizeWindow(CWnd& window, int width, int height)
{
    Action action;
    HWND hwnd = window.m_hWnd;
    if (!IsLive(hwnd) || hwnd->parent || !(hwnd->style & WS_THICKFRAME) || hwnd->minimized || hwnd->maximized ||
        !Enabled(hwnd))
        return false;
    MINMAXINFO limits = TrackingLimits(window);
    // The window's WM_GETMINMAXINFO handler has just run and may have destroyed it.
    if (!IsLive(hwnd))
        return false;
    // A minimum beyond the screen's maximum wins, as when the dialog opens.
    const int leastX = static_cast<int>(limits.ptMinTrackSize.x), leastY = static_cast<int>(limits.ptMinTrackSize.y);
    // std::clamp is undefined when the lower bound exceeds the upper, hence the max: with a
    // minimum of 2000 and a maximum of 1928 every width becomes 2000.
    width = std::clamp(width, leastX, std::max(leastX, static_cast<int>(limits.ptMaxTrackSize.x)));
    height = std::clamp(height, leastY, std::max(leastY, static_cast<int>(limits.ptMaxTrackSize.y)));
    Place(hwnd, CRect(hwnd->rect.TopLeft(), CSize(width, height)));
    return true;
}

bool Paint(CWnd& window)
{
    Action action;
    // Painting is not input, so a disabled window is painted too.
    if (!IsLive(window.m_hWnd))
        return false;
    Send(window.m_hWnd, WM_PAINT);
    return true;
}

void ProcessPostedMessages() { ProcessPosted(); }

bool TextEdited(CWnd& control, const char* text, int selStart, int selEnd)
{
    Action action;
    HWND hwnd = control.m_hWnd;
    if (!TakesText(hwnd) || !InputAllowed(hwnd))
        return false;
    std::string value = text ? text : "";
    if (hwnd->cls == WindowClass::kComboBox)
    {
        EditState& e = StateOf<ComboState>(hwnd)->edit;
        // Unchanged text raises no edit notification, and the selection passed in is then ignored.
        if (e.text == value)
            return true;
        e.text = value;
        e.selStart = selStart;
        e.selEnd = selEnd;
        ComboUserEdited(hwnd);
        return true;
    }
    EditState* e = StateOf<EditState>(hwnd);
    // A read-only control keeps its text; false tells the caller that the text it passed differs
    // from the control's.
    if (e->text == value || (hwnd->style & ES_READONLY))
        return e->text == value;
    // Text and selection are stored before EditUserEdited, so that whatever it runs already sees
    // the edited state.
    e->text = value;
    e->selStart = selStart;
    e->selEnd = selEnd;
    EditUserEdited(hwnd);
    return true;
}

bool Activate(HWND topLevel)
{
    Action action;
    // Null is let through to activate no window; a child window is refused.
    if (topLevel && (!IsLive(topLevel) || topLevel->parent))
        return false;
    mfc::detail::Activate(topLevel);
    return true;
}

bool FocusMoved(HWND newFocus)
{
    Action action;
    // Null means that no window has the focus now.
    if (newFocus && !IsLive(newFocus))
        return false;
    SetFocusTo(newFocus);
    return true;
}

bool WindowMoved(CWnd& window, int screenX, int screenY)
{
    HWND hwnd = window.m_hWnd;
    if (!IsLive(hwnd) || hwnd->parent)
        return false;
    CRect in = FrameInsets(hwnd);
    CRect r = hwnd->rect;
    // The position given is that of the area inside the frame, so the insets come off: with insets
    // 4 and 23, a report of (104,123) puts the window at (100,100).
    r.OffsetRect(screenX - in.left - r.left, screenY - in.top - r.top);
    if (r != hwnd->rect)
    {
        // The rectangle is written directly, without Place, as the window has already moved. The
        // restore rectangle follows only in the normal state, or restoring would lose the earlier
        // place.
        hwnd->rect = r;
        if (!hwnd->maximized && !hwnd->minimized)
            hwnd->restoreRect = r;
    }
    return true;
}

bool WidgetKeyDown(CWnd& window, UINT virtualKey)
{
    Action action;
    HWND hwnd = window.m_hWnd;
    if (!InputAllowed(hwnd))
        return false;
    SetKeyDown(virtualKey, true);
    // False keeps the widget from handling a key that the dialog has already used.
    if (DialogKey(hwnd, virtualKey))
        return false;
    return SendAsWidget(hwnd, WM_KEYDOWN, virtualKey, MAKELPARAM(1, 0));
}

bool WidgetChar(CWnd& window, UINT character)
{
    Action action;
    HWND hwnd = window.m_hWnd;
    if (!InputAllowed(hwnd))
        return false;
    return SendAsWidget(hwnd, WM_CHAR, character, MAKELPARAM(1, 0));
}

bool WidgetKeyUp(CWnd& window, UINT virtualKey)
{
    Action action;
    HWND hwnd = window.m_hWnd;
    // Released before the liveness check, so a window that closed on the key down does not leave
    // the key held.
    SetKeyDown(virtualKey, false);
    if (!IsLive(hwnd))
        return false;
    return SendAsWidget(hwnd, WM_KEYUP, virtualKey, MAKELPARAM(1, 0xC000));
}

}  // namespace user
}  // namespace mfc
