#pragma once
// Inside the facade: the window record behind an HWND, the per-class control
// state, and the helpers every class uses to send messages, notify the parent
// and tell the display.
#include "mfc/Backend.h"
#include "mfc/Dc.h"
#include "mfc/Image.h"
#include "mfc/Wnd.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMenu;

namespace mfc {

struct MenuData;
struct ImageListData;

struct ControlState
{
    virtual ~ControlState() = default;
};

struct EditState : ControlState
{
    std::string text;
    int selStart = 0;
    int selEnd = 0;
    int limit = 0;        // 0: the default
    DWORD eventMask = 0;  // rich edits
};

struct ButtonState : ControlState
{
    int check = BST_UNCHECKED;
};

struct ComboItem
{
    std::string text;
    DWORD_PTR data = 0;
};

struct ComboState : ControlState
{
    std::vector<ComboItem> items;
    int curSel = -1;
    EditState edit;
    int droppedHeight = 0;
};

struct TabItem
{
    std::string text;
    int image = -1;
    LPARAM param = 0;
};

struct TabState : ControlState
{
    std::vector<TabItem> items;
    int curSel = -1;
};

struct SpinState : ControlState
{
    int lower = 100;
    int upper = 0;
    int pos = 0;
    HWND buddy = nullptr;
};

struct TreeState;

}  // namespace mfc

struct HWND__
{
    mfc::WindowClass cls = mfc::WindowClass::kNone;
    int id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;
    CRect rect;  // parent's client coordinates; screen coordinates for top-level windows
    HWND parent = nullptr;
    HWND owner = nullptr;
    std::vector<HWND> children;  // creation order, which is the tab order
    CWnd* target = nullptr;      // receives the messages
    std::vector<CWnd*> views;    // every CWnd attached (target included)
    std::unique_ptr<CWnd> ownWrapper;
    std::unique_ptr<mfc::ControlState> state;
    mfc::FontMetrics font;
    std::string fontFace;
    int fontSize = 8;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    std::unique_ptr<CMenu> sysMenu;
    bool minimized = false;
    bool maximized = false;
    CRect restoreRect;
    std::vector<mfc::PaintOp> paintRecord;
    bool destroying = false;
    // A window of a registered class: its messages go to the class's
    // procedure, not to a CWnd.
    WNDPROC proc = nullptr;
    std::string className;
};

namespace mfc {
namespace detail {

bool IsLive(HWND hwnd);
bool AnyLiveWindow(const std::function<bool(HWND)>& test);
HWND NewWindow(WindowClass cls, HWND parent, int id, DWORD style, DWORD exStyle, const char* text, const CRect& rect);
// Makes wnd a view of hwnd; dispatch also makes it the message target.
void Attach(CWnd* wnd, HWND hwnd, bool dispatch);
void Detach(CWnd* wnd);
void Destroy(HWND hwnd);

// The framework's own CWnd for a control class.
std::unique_ptr<CWnd> MakeWrapper(WindowClass cls);
WindowClass ClassFromName(const std::string& className);

// Message delivery: the target's WindowProc, with Default() answering the
// window's own processing of this message.
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
LRESULT DefaultProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT GenericProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
const struct CurrentMessage* Current();
struct CurrentMessage
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void ProcessPosted();
// The oldest posted message for the window (any window for null) within
// the message range (0, 0: all), optionally taken off the queue.
bool NextPosted(HWND hwnd, UINT first, UINT last, bool remove, MSG& msg);
// The foreground window (top-level) and the system's activation messages
// when it moves; null hands the foreground to another application.
HWND Foreground();
void Activate(HWND topLevel);
// A destroyed window stops being the foreground (its address may be reused).
void ForgetForeground(HWND hwnd);

// Notifications to the parent.
void NotifyCommand(HWND control, UINT code);
LRESULT NotifyParent(HWND control, NMHDR& hdr);

// The display.
void Changed(HWND hwnd, Change change);
void TreeChanged(HWND hwnd, TreeChange change, HTREEITEM item);

// Text of controls: the class-specific processing of WM_SETTEXT.
void StoreText(HWND hwnd, const std::string& text);
const std::string& TextOf(HWND hwnd);

// Geometry.
CRect FrameInsets(HWND hwnd);
// The frame a top-level window of these styles has around its client area.
CRect TopLevelInsets(DWORD style, DWORD exStyle, bool modalFrame);
CPoint ClientOrigin(HWND hwnd);  // screen
CRect ClientRect(HWND hwnd);
// Moves and sizes; WM_SIZE when the client size changed.
void Place(HWND hwnd, const CRect& rect);

// Focus and input.
HWND Focus();
void SetFocusTo(HWND hwnd);
void DropFocusWithin(HWND hwnd);
bool Enabled(HWND hwnd);  // itself and every parent
bool Visible(HWND hwnd);  // itself and every parent
bool InputAllowed(HWND hwnd);
HWND TopLevel(HWND hwnd);
HWND NearestDialog(HWND hwnd);
HWND FindChild(HWND parent, int id);
// The up-down control whose buddy the window is, or null.
HWND SpinOfBuddy(HWND buddy);

// Key processing mode: on while a widget of the display edits text itself.
void SetWidgetEdits(bool on);
// In that mode a control's key processing only marks that the key reached
// it: NoteWidgetKey answers whether it did so (and the control is to do
// nothing more with the key); TakeDefaultReached reads and clears the mark.
bool NoteWidgetKey();
bool TakeDefaultReached();

// Control procedures.
LRESULT DialogProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TreeProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TabProc(HWND, UINT, WPARAM, LPARAM);
LRESULT SpinProc(HWND, UINT, WPARAM, LPARAM);

// Per-class set-up after creation from a template.
void InitControl(HWND hwnd);

// Equal but for letter case in code page 1251: window class names and the
// combo box's exact-string search compare this way.
bool SameTextNoCase(const std::string& a, const char* b);

// Editing shared by edits, rich edits and the combo box's field: answers
// whether the text changed.
bool ReplaceSelection(EditState& edit, const std::string& with);
bool EditKey(EditState& edit, UINT key, bool multiLine);

// Combo box: the user picked an item / changed the edit field's text.
bool ComboUserPick(HWND combo, int index);
void ComboUserEdited(HWND combo);
// Edit: the user changed the text (notifications by the control's rules).
void EditUserEdited(HWND edit);

// Button clicks by the user, tab and spin selection by the user.
void ClickButton(HWND button);
bool UserSelectTab(HWND tab, int index);
bool UserStepSpin(HWND spin, int delta);
void SpinWriteBuddy(HWND spin);
// Places a spin with UDS_ALIGNRIGHT or UDS_ALIGNLEFT beside its buddy.
void SpinAlign(HWND spin);

// Tree internals used by the user layer.
bool TreeUserSelect(HWND tree, HTREEITEM item, UINT action);
bool TreeUserExpand(HWND tree, HTREEITEM item, UINT code);
bool TreeBeginDrag(HWND tree, HTREEITEM item);
std::unique_ptr<ControlState> NewTreeState();

// The system menu of a window with WS_SYSMENU (built on first use).
CMenu* SystemMenu(HWND hwnd, bool revert);
// The window's default handling of a system command.
void DefaultSysCommand(HWND hwnd, UINT command);
// A message box through the responder.
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type);

// A resource icon, never freed.
HICON CreateSharedIcon(const Image& image);

// Keys held and the pointer, as the user layer last saw them.
void SetKeyDown(UINT virtualKey, bool down);
bool IsKeyDown(UINT virtualKey);
void SetCursorPoint(CPoint screen);

// Misuse reports.
void Misuse(const char* what, const char* call);

template <class S>
S* StateOf(HWND hwnd)
{
    return hwnd ? static_cast<S*>(hwnd->state.get()) : nullptr;
}

}  // namespace detail
}  // namespace mfc
