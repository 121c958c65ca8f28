#pragma once
// What lies below the facade: a display that shows the windows, and a
// responder that answers what only the user can answer (message boxes, file
// choosers, pop-up menus, modal loops).
//
// The facade holds every state and applies every rule; a display only mirrors
// the state (it is told about each change, synchronously, after the change)
// and turns the user's input into the calls of mfc/User.h. Without a display
// nothing is shown and the metrics below are the framework's defaults.
//
// The Qt backend (platform/mfc/qt) is both. Tests install a
// mfc::ScriptedResponder (mfc/ScriptedResponder.h) and no display. Without a
// responder a message box is written to standard error and answered with its
// default button, a file chooser or a pop-up menu is cancelled, and a modal
// dialog ends at once with IDCANCEL.
//
// Installing a responder also routes MessageBoxA (platform/win32) to it.
#include "mfc/WinDef.h"

#include <string>
#include <utility>
#include <vector>

class CDialog;
class CMenu;
class CWnd;

namespace mfc {

// Pixel sizes of the window frame and of the controls' fixed parts.
struct Metrics
{
    int captionHeight = 19;      // title bar of WS_CAPTION windows
    int sizingBorder = 4;        // WS_THICKFRAME, each side
    int dialogFrame = 3;         // DS_MODALFRAME / WS_DLGFRAME without WS_THICKFRAME
    int border = 1;              // WS_BORDER
    int clientEdge = 2;          // WS_EX_CLIENTEDGE
    int staticEdge = 1;          // WS_EX_STATICEDGE
    int tabStripHeight = 21;     // the row of tabs of a tab control
    int tabMargin = 4;           // tab control frame around the display area
    int comboFieldHeight = 21;   // the visible field of a drop-down combo box
    int treeItemHeight = 16;
    int treeIndent = 19;
    int iconSize = 32;           // SM_CXICON
    int smallIconSize = 16;      // SM_CXSMICON
    int dragThreshold = 4;       // SM_CXDRAG
    int screenWidth = 1280;
    int screenHeight = 1024;
};

// Dialog base units of a font: the average character width (of the 52
// Latin letters, as (width / 26 + 1) / 2) and the character height.
struct FontMetrics
{
    int averageWidth = 6;
    int height = 13;
};

enum class Change
{
    kText,
    kGeometry,
    kVisible,
    kEnabled,
    kStyle,
    kCheck,
    kIcon,
    kListItems,      // combo-box or tab items
    kListSelection,  // combo-box or tab selection
    kEditSelection,
    kWindowState,    // minimised, maximised, restored
    kImageList,
    kRepaint,
};

enum class TreeChange
{
    kInserted,
    kDeleting,  // the item and its children are still there
    kItemChanged,
    kSelection,
    kDropTarget,
    kEnsureVisible,
};

class Display
{
public:
    virtual ~Display() = default;

    virtual Metrics GetMetrics() const { return Metrics(); }
    virtual FontMetrics GetFontMetrics(const char* face, int pointSize) const;
    // Width in pixels of a text in a window's font.
    virtual int GetTextWidth(HWND window, const char* text) const;
    // The tree item's rectangle in the tree's client coordinates as shown;
    // false lets the facade lay the tree out itself.
    virtual bool GetTreeItemRect(HWND, HTREEITEM, bool /*textOnly*/, RECT*) const { return false; }

    virtual void WindowCreated(HWND) {}
    // Children are reported before their parent.
    virtual void WindowDestroyed(HWND) {}
    virtual void WindowChanged(HWND, Change) {}
    virtual void TreeChanged(HWND, TreeChange, HTREEITEM) {}
    virtual void FocusChanged(HWND) {}
    virtual void CaptureChanged(HWND) {}
    virtual void CursorShowCountChanged(int) {}
    virtual void DragImageChanged() {}
    // ClipCursor's rectangle in screen coordinates; null: not clipped.
    virtual void CursorClipChanged(const RECT*) {}
    // SetCursor's cursor; null hides the cursor over the client area.
    virtual void CursorChanged(HCURSOR) {}

    // The message pump of the plain window calls (mfc/WinUser.h). PumpEvents
    // turns the system's pending input into posted messages (PostMessageA);
    // WaitForEvents waits at most this long for input, then pumps it.
    virtual void PumpEvents() {}
    virtual void WaitForEvents(int /*timeoutMs*/) {}
};

struct MessageBoxRequest
{
    HWND owner = nullptr;
    std::string text;     // 1251
    std::string caption;  // 1251
    UINT type = MB_OK;
};

struct FileDialogRequest
{
    bool open = true;
    HWND owner = nullptr;
    std::string title;       // empty: the chooser's own
    std::string initialDir;  // empty: the working folder
    std::string fileName;    // initial name
    std::vector<std::pair<std::string, std::string>> filters;  // description, patterns
    int filterIndex = 1;
    DWORD flags = 0;
};

struct FileDialogAnswer
{
    std::string path;  // 1251; the default extension is applied by the facade
    int filterIndex = 1;
    bool unrepresentable = false;  // the chosen name has characters 1251 cannot spell
};

class Responder
{
public:
    virtual ~Responder() = default;

    // IDOK, IDCANCEL, IDYES, IDNO ...
    virtual int MessageBox(const MessageBoxRequest& request) = 0;
    // false: cancelled.
    virtual bool ChooseFile(const FileDialogRequest& request, FileDialogAnswer& answer) = 0;
    // The chosen command, 0 for none. point is in screen coordinates.
    virtual UINT ChooseMenuItem(CMenu& menu, CPoint point, HWND owner) = 0;
    // Returns once the dialog is no longer running (EndDialog was called).
    virtual void RunModalLoop(CDialog& dialog) = 0;
    // EndDialog of a running modal dialog.
    virtual void EndModalLoop(CDialog&) {}
    // GetMessageA found the queue empty and there is no display: the user
    // acts now (posts, activates), or time passes. Answers once it is done;
    // GetMessageA answers WM_NULL when the queue is still empty. This one
    // waits up to 100 ms for a message posted from another thread.
    virtual void WaitForMessage();
};

// What a display reads about a window besides the CWnd calls.
enum class WindowClass : int;
WindowClass ClassOf(HWND window);
// The framework's own CWnd of the window: of the control class that matches
// its window class (CButton, CEdit, CTreeCtrl ...), so it may be cast to it;
// the dialog object for a dialog.
CWnd* WrapperOf(HWND window);
// The parent of a child window; null for a top-level window.
HWND ParentOf(HWND window);
// The face and point size of the template font of the window's dialog.
void FontOf(HWND window, std::string& face, int& pointSize);
// Thickness of the frame around the client area: left, top, right, bottom.
CRect FrameOf(HWND window);
// Whether the window is of a class registered with RegisterClassA (the
// game's main window), and its caption.
bool IsClassWindow(HWND window);
std::string CaptionOf(HWND window);

// Both answer the previous one.
Display* SetDisplay(Display* display);
Display* GetDisplay();
Responder* SetResponder(Responder* responder);
Responder* GetResponder();

// The metrics in use (the display's or the defaults).
Metrics CurrentMetrics();

}  // namespace mfc
