// The window records: creation, attachment of CWnd views, destruction,
// message delivery, the posted queue, geometry and focus.
#include "Window.h"

#include "mfc/Dialog.h"
#include "mfc/Menu.h"
#include "mfc/WinUser.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <unordered_set>

namespace mfc {

namespace {

// Owns the window records and carries everything that happens to them. NewWindow enters a record
// in the live set, Attach links CWnd views to it, Send delivers messages to its target or class
// procedure, and Destroy takes the whole subtree down in stages. Handlers run in the middle of
// these functions and may destroy windows, move the focus or post more messages, so handles are
// checked with IsLive again after a call out, and lists are copied before they are walked. The
// live set, the posted queue, the focus and the current message are shared globals without
// locking.
void DefaultMisuse(const char* message) { fprintf(stderr, "mfc misuse: %s\n", message); }

MisuseHandler g_misuse = DefaultMisuse;

}  // namespace

MisuseHandler SetMisuseHandler(MisuseHandler handler)
{
    MisuseHandler old = g_misuse;
    g_misuse = handler ? handler : DefaultMisuse;
    // The built-in handler is reported as null, and null passed in restores it, so a caller can
    // hand the returned value straight back.
    return old == DefaultMisuse ? nullptr : old;
}

namespace detail {

namespace {

// Membership here is what makes a handle valid. The lookup compares the pointer without
// dereferencing it, so it also works for a record that has been deleted, until a new window gets
// the same address.
std::unordered_set<HWND>& Live()
{
    static std::unordered_set<HWND> live;
    return live;
}

struct Posted
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

std::deque<Posted> g_posted;
bool g_processingPosted = false;
// Points at a record on the stack of the innermost running Send, and is null outside message
// delivery.
const CurrentMessage* g_current = nullptr;
HWND g_focus = nullptr;
bool g_widgetEdits = false;
bool g_defaultReached = false;

// Flags the whole subtree before any handler runs, so that a nested Destroy on one of these
// windows returns at once and FindChild no longer finds them.
void MarkDestroying(HWND hwnd)
{
    hwnd->destroying = true;
    for (HWND child : hwnd->children)
        MarkDestroying(child);
}

// Parents hear WM_DESTROY before their children, while all the records still exist. The child list
// is copied because a handler may change it.
void SendDestroy(HWND hwnd)
{
    Send(hwnd, WM_DESTROY);
    std::vector<HWND> children = hwnd->children;
    for (HWND child : children)
        if (IsLive(child))
            SendDestroy(child);
}

bool Within(HWND hwnd, HWND ancestor)
{
    for (HWND h = hwnd; h; h = h->parent)
        if (h == ancestor)
            return true;
    return false;
}

void Free(HWND hwnd)
{
    // Children go first, and each one removes itself from this window's list, so the loop needs
    // its own copy.
    std::vector<HWND> children = hwnd->children;
    for (HWND child : children)
        if (IsLive(child))
            Free(child);
    // The display is told while the record is still intact and in the live set.
    if (Display* display = GetDisplay())
        display->WindowDestroyed(hwnd);
    // The CWnd objects can outlive the window; clearing their handles keeps them from pointing at
    // a deleted record.
    std::vector<CWnd*> views = hwnd->views;
    for (CWnd* view : views)
        view->m_hWnd = nullptr;
    hwnd->views.clear();
    hwnd->target = nullptr;
    if (hwnd->parent)
    {
        auto& siblings = hwnd->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
    }
    Live().erase(hwnd);
    ForgetForeground(hwnd);
    // Its posted messages go with it (a later window may get its address).
    g_posted.erase(std::remove_if(g_posted.begin(), g_posted.end(), [hwnd](const Posted& p) { return p.hwnd == hwnd; }),
                   g_posted.end());
    delete hwnd;
}

}  // namespace

void Misuse(const char* what, const char* call)
{
    std::string message = std::string(call) + ": " + what;
    g_misuse(message.c_str());
}

bool IsLive(HWND hwnd) { return hwnd && Live().count(hwnd) != 0; }

// The test runs during iteration over the live set, so it must not create or destroy windows. The
// order of visits is unspecified.
bool AnyLiveWindow(const std::function<bool(HWND)>& test)
{
    return std::any_of(Live().begin(), Live().end(), test);
}

// Builds a record without sending it any message; announcing it with WindowCreated is left to the
// caller. The control state has to exist before StoreText, which writes the text of edits and
// combo boxes into it.
HWND NewWindow(WindowClass cls, HWND parent, int id, DWORD style, DWORD exStyle, const char* text, const CRect& rect)
{
    HWND hwnd = new HWND__;
    hwnd->cls = cls;
    hwnd->id = id;
    hwnd->style = style;
    hwnd->exStyle = exStyle;
    hwnd->rect = rect;
    hwnd->restoreRect = rect;
    // The same argument becomes the parent only for WS_CHILD windows. For others it is the owner,
    // which plays no part in coordinates, enabling, visibility or font inheritance.
    if (style & WS_CHILD)
        hwnd->parent = parent;
    else
        hwnd->owner = parent;
    switch (cls)
    {
    case WindowClass::kEdit:
    case WindowClass::kRichEdit:
        hwnd->state = std::make_unique<EditState>();
        break;
    case WindowClass::kButton:
        hwnd->state = std::make_unique<ButtonState>();
        break;
    case WindowClass::kComboBox:
        hwnd->state = std::make_unique<ComboState>();
        break;
    case WindowClass::kTabControl:
        hwnd->state = std::make_unique<TabState>();
        break;
    case WindowClass::kUpDown:
        hwnd->state = std::make_unique<SpinState>();
        break;
    case WindowClass::kTreeView:
        hwnd->state = NewTreeState();
        break;
    default:
        break;
    }
    // Entered before StoreText, because Changed reports only live windows.
    Live().insert(hwnd);
    if (hwnd->parent)
        hwnd->parent->children.push_back(hwnd);
    if (hwnd->parent)
    {
        hwnd->font = hwnd->parent->font;
        hwnd->fontFace = hwnd->parent->fontFace;
        hwnd->fontSize = hwnd->parent->fontSize;
    }
    StoreText(hwnd, text ? text : "");
    return hwnd;
}

void Attach(CWnd* wnd, HWND hwnd, bool dispatch)
{
    if (wnd->m_hWnd && wnd->m_hWnd != hwnd)
    {
        Misuse("the CWnd is attached to another window already", "Attach");
        return;
    }
    // Attaching again to the same window adds no second entry to views, but can still make wnd the
    // target.
    if (wnd->m_hWnd != hwnd)
    {
        wnd->m_hWnd = hwnd;
        hwnd->views.push_back(wnd);
    }
    if (dispatch)
        hwnd->target = wnd;
}

void Detach(CWnd* wnd)
{
    HWND hwnd = wnd->m_hWnd;
    if (!hwnd)
        return;
    auto& views = hwnd->views;
    views.erase(std::remove(views.begin(), views.end(), wnd), views.end());
    // When the target leaves, messages fall back to the framework's own wrapper, then to the
    // earliest remaining view, and to none if there is neither.
    if (hwnd->target == wnd)
        hwnd->target = hwnd->ownWrapper ? hwnd->ownWrapper.get() : (views.empty() ? nullptr : views.front());
    wnd->m_hWnd = nullptr;
}

void Destroy(HWND hwnd)
{
    if (!IsLive(hwnd) || hwnd->destroying)
        return;
    // The order matters: the flags block nested destruction, focus and capture are given up while
    // the handles are still valid, WM_DESTROY follows, and the memory goes last.
    MarkDestroying(hwnd);
    DropFocusWithin(hwnd);
    if (HWND capture = ::GetCapture(); capture && Within(capture, hwnd))
        ::ReleaseCapture();
    // A modal dialog destroyed inside its loop ends the loop.
    if (auto* dialog = dynamic_cast<CDialog*>(hwnd->target); dialog && dialog->IsModalLoopRunning())
        dialog->EndDialog(IDCANCEL);
    SendDestroy(hwnd);
    Free(hwnd);
}

// A CWnd target takes precedence over a class procedure; a dead window, or one with neither,
// yields 0. The handler may destroy hwnd, so the record is not touched after the call.
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsLive(hwnd) || (!hwnd->target && !hwnd->proc))
        return 0;
    CurrentMessage current{hwnd, message, wParam, lParam};
    const CurrentMessage* saved = g_current;
    // Sends nest, so the outer message is saved and put back afterwards; a handler that sends
    // another message finds its own as Current() again.
    g_current = &current;
    LRESULT result = hwnd->target ? hwnd->target->WindowProc(message, wParam, lParam)
                                  : hwnd->proc(hwnd, message, wParam, lParam);
    g_current = saved;
    return result;
}

const CurrentMessage* Current() { return g_current; }

LRESULT DefaultProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsLive(hwnd))
        return 0;
    // Windows of a registered class are created as kNone and so end in GenericProc.
    switch (hwnd->cls)
    {
    case WindowClass::kDialog:
        return DialogProc(hwnd, message, wParam, lParam);
    case WindowClass::kButton:
        return ButtonProc(hwnd, message, wParam, lParam);
    case WindowClass::kEdit:
    case WindowClass::kRichEdit:
        return EditProc(hwnd, message, wParam, lParam);
    case WindowClass::kComboBox:
        return ComboProc(hwnd, message, wParam, lParam);
    case WindowClass::kTreeView:
        return TreeProc(hwnd, message, wParam, lParam);
    case WindowClass::kTabControl:
        return TabProc(hwnd, message, wParam, lParam);
    case WindowClass::kUpDown:
        return SpinProc(hwnd, message, wParam, lParam);
    default:
        return GenericProc(hwnd, message, wParam, lParam);
    }
}

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_posted.push_back({hwnd, message, wParam, lParam});
}

void ProcessPosted()
{
    // A handler may call this again while a message is being delivered; the outer loop carries on
    // with the queue instead.
    if (g_processingPosted)
        return;
    g_processingPosted = true;
    // Messages for windows of a registered class (and for the thread) wait
    // for the message pump of their program (PeekMessageA).
    for (;;)
    {
        // Searches from the front each time, since a handler can change the queue and invalidate
        // iterators. Messages it posts are therefore handled in the same run. Entries for dead
        // windows also match, so that they are dropped, and IsLive must precede the read of proc.
        auto it = std::find_if(g_posted.begin(), g_posted.end(),
                               [](const Posted& p) { return p.hwnd && (!IsLive(p.hwnd) || !p.hwnd->proc); });
        if (it == g_posted.end())
            break;
        // Copied and removed before delivery, so the handler cannot meet the same message again.
        Posted p = *it;
        g_posted.erase(it);
        if (IsLive(p.hwnd))
            Send(p.hwnd, p.message, p.wParam, p.lParam);
    }
    g_processingPosted = false;
}

bool NextPosted(HWND hwnd, UINT first, UINT last, bool remove, MSG& msg)
{
    for (auto it = g_posted.begin(); it != g_posted.end(); ++it)
    {
        if (hwnd && it->hwnd != hwnd)
            continue;
        // Both ends of the range are included. A null hwnd skips the window filter, so thread
        // messages match too.
        if ((first || last) && (it->message < first || it->message > last))
            continue;
        msg = MSG{it->hwnd, it->message, it->wParam, it->lParam, 0, {0, 0}};
        if (remove)
            g_posted.erase(it);
        return true;
    }
    return false;
}

void NotifyCommand(HWND control, UINT code)
{
    // The control's id goes in the low word and the code in the high word: id 5 with code 0x300
    // gives 0x03000005.
    if (IsLive(control) && control->parent)
        Send(control->parent, WM_COMMAND, MAKEWPARAM(control->id, code), reinterpret_cast<LPARAM>(control));
}

// Fills in the sender and its id; the caller must have set hdr.code. The parent's answer is
// returned, or 0 if there is no parent to ask.
LRESULT NotifyParent(HWND control, NMHDR& hdr)
{
    if (!IsLive(control) || !control->parent)
        return 0;
    hdr.hwndFrom = control;
    hdr.idFrom = static_cast<UINT_PTR>(control->id);
    return Send(control->parent, WM_NOTIFY, static_cast<WPARAM>(control->id), reinterpret_cast<LPARAM>(&hdr));
}

void Changed(HWND hwnd, Change change)
{
    if (Display* display = GetDisplay(); display && IsLive(hwnd))
        display->WindowChanged(hwnd, change);
}

void TreeChanged(HWND hwnd, TreeChange change, HTREEITEM item)
{
    if (Display* display = GetDisplay(); display && IsLive(hwnd))
        display->TreeChanged(hwnd, change, item);
}

void StoreText(HWND hwnd, const std::string& text)
{
    switch (hwnd->cls)
    {
    case WindowClass::kEdit:
    case WindowClass::kRichEdit:
    {
        EditState* edit = StateOf<EditState>(hwnd);
        edit->text = text;
        edit->selStart = edit->selEnd = 0;
        break;
    }
    case WindowClass::kComboBox:
    {
        ComboState* combo = StateOf<ComboState>(hwnd);
        combo->edit.text = text;
        // New text in a combo box is selected whole, so "abc" gives 0 to 3, whereas an edit gets
        // an empty selection at the start.
        combo->edit.selStart = 0;
        combo->edit.selEnd = static_cast<int>(text.size());
        break;
    }
    default:
        hwnd->text = text;
        break;
    }
    Changed(hwnd, Change::kText);
}

// Returns a reference into the record, so it must not be kept across a text change or the window's
// destruction.
const std::string& TextOf(HWND hwnd)
{
    switch (hwnd->cls)
    {
    case WindowClass::kEdit:
    case WindowClass::kRichEdit:
        return StateOf<EditState>(hwnd)->text;
    case WindowClass::kComboBox:
        return StateOf<ComboState>(hwnd)->edit.text;
    default:
        return hwnd->text;
    }
}

CRect TopLevelInsets(DWORD style, DWORD exStyle, bool modalFrame)
{
    Metrics m = CurrentMetrics();
    int f = 0;
    // Only the first matching frame counts here, unlike the child case in FrameInsets, where the
    // widths add up.
    if (style & WS_THICKFRAME)
        f = m.sizingBorder;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME) || modalFrame)
        f = m.dialogFrame;
    else if (style & WS_BORDER)
        f = m.border;
    // WS_CAPTION is made of WS_BORDER and WS_DLGFRAME together, so both bits must be set; a plain
    // border has no caption.
    int caption = (style & WS_CAPTION) == WS_CAPTION ? m.captionHeight : 0;
    return CRect(f, f + caption, f, f);
}

CRect FrameInsets(HWND hwnd)
{
    if (!(hwnd->style & WS_CHILD))
        return TopLevelInsets(hwnd->style, hwnd->exStyle,
                              hwnd->cls == WindowClass::kDialog && (hwnd->style & DS_MODALFRAME));
    Metrics m = CurrentMetrics();
    int f = 0;
    // With a border of 1 and a client edge of 2, a child having both styles gets 3 on each side.
    if (hwnd->style & WS_BORDER)
        f += m.border;
    if (hwnd->exStyle & WS_EX_CLIENTEDGE)
        f += m.clientEdge;
    if (hwnd->exStyle & WS_EX_STATICEDGE)
        f += m.staticEdge;
    return CRect(f, f, f, f);
}

// Adds up offsets along the parent chain. A top-level window at (100, 100) with insets of 4 and 23
// has its origin at (104, 123); a frameless child at (10, 10) in it has (114, 133).
CPoint ClientOrigin(HWND hwnd)
{
    CRect in = FrameInsets(hwnd);
    CPoint p(hwnd->rect.left + in.left, hwnd->rect.top + in.top);
    if (hwnd->parent)
        p = p + ClientOrigin(hwnd->parent);
    return p;
}

CRect ClientRect(HWND hwnd)
{
    if (hwnd->minimized)
        return CRect();
    CRect in = FrameInsets(hwnd);
    // A window smaller than its frame gets an empty client area, not a negative one.
    int w = std::max(0, static_cast<int>(hwnd->rect.Width() - in.left - in.right));
    int h = std::max(0, static_cast<int>(hwnd->rect.Height() - in.top - in.bottom));
    return CRect(0, 0, w, h);
}

void Place(HWND hwnd, const CRect& rect)
{
    // Taken before the rect changes, because WM_SIZE depends on the client size; a pure move sends
    // none.
    CRect before = ClientRect(hwnd);
    bool moved = hwnd->rect != rect;
    hwnd->rect = rect;
    // Only the normal state updates the rect to restore to, so placing a maximized or minimized
    // window keeps it.
    if (!hwnd->minimized && !hwnd->maximized)
        hwnd->restoreRect = rect;
    if (moved)
        Changed(hwnd, Change::kGeometry);
    CRect after = ClientRect(hwnd);
    if (!hwnd->minimized && before.Size() != after.Size())
        Send(hwnd, WM_SIZE, hwnd->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(after.Width(), after.Height()));
}

HWND Focus() { return IsLive(g_focus) ? g_focus : nullptr; }

void SetFocusTo(HWND hwnd)
{
    if (hwnd && !IsLive(hwnd))
        return;
    HWND old = Focus();
    if (hwnd == old)
        return;
    if (old)
    {
        // The old window still holds the focus while it handles this. If its handler moves the
        // focus or destroys the window, the check below abandons the original request.
        Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd));
        // The handler moved the focus somewhere itself.
        if (Focus() != old)
            return;
    }
    g_focus = hwnd;
    if (hwnd)
        Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old));
    // Reports Focus() instead of hwnd, since the WM_SETFOCUS handler may have moved the focus on.
    if (Display* display = GetDisplay())
        display->FocusChanged(Focus());
}

// Used during destruction: the focus is cleared without WM_KILLFOCUS, and only the display is
// told.
void DropFocusWithin(HWND hwnd)
{
    HWND focus = Focus();
    if (focus && Within(focus, hwnd))
    {
        g_focus = nullptr;
        if (Display* display = GetDisplay())
            display->FocusChanged(nullptr);
    }
}

bool Enabled(HWND hwnd)
{
    for (HWND h = hwnd; h; h = h->parent)
        if (h->style & WS_DISABLED)
            return false;
    return true;
}

bool Visible(HWND hwnd)
{
    for (HWND h = hwnd; h; h = h->parent)
        if (!(h->style & WS_VISIBLE))
            return false;
    return true;
}

// IsLive comes first because the other tests dereference the handle. Minimizing counts on the
// top-level window, so it blocks input to all its descendants.
bool InputAllowed(HWND hwnd) { return IsLive(hwnd) && Enabled(hwnd) && Visible(hwnd) && !TopLevel(hwnd)->minimized; }

HWND TopLevel(HWND hwnd)
{
    while (hwnd && hwnd->parent)
        hwnd = hwnd->parent;
    return hwnd;
}

HWND NearestDialog(HWND hwnd)
{
    for (HWND h = hwnd; h; h = h->parent)
        if (h->cls == WindowClass::kDialog)
            return h;
    return nullptr;
}

// Looks at direct children only; with duplicate ids the earliest created one wins.
HWND FindChild(HWND parent, int id)
{
    if (!IsLive(parent))
        return nullptr;
    for (HWND child : parent->children)
        if (child->id == id && !child->destroying)
            return child;
    return nullptr;
}

HWND SpinOfBuddy(HWND buddy)
{
    if (!IsLive(buddy) || !buddy->parent)
        return nullptr;
    for (HWND sibling : buddy->parent->children)
        if (sibling->cls == WindowClass::kUpDown && StateOf<SpinState>(sibling)->buddy == buddy)
            return sibling;
    return nullptr;
}

void SetWidgetEdits(bool on) { g_widgetEdits = on; }

// The mark stays set until TakeDefaultReached reads it, so several keys in between leave a single
// mark.
bool NoteWidgetKey()
{
    if (!g_widgetEdits)
        return false;
    g_defaultReached = true;
    return true;
}

bool TakeDefaultReached()
{
    bool reached = g_defaultReached;
    g_defaultReached = false;
    return reached;
}

}  // namespace detail
}  // namespace mfc
