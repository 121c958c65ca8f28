#pragma once
// The user's input. The display turns every mouse click, key and edit of its
// widgets into these calls, and tests call them to act as the user; both get
// the same messages and notifications. Each call answers false when the user
// could not have done it: the window is hidden or disabled (it or a parent,
// which includes the owner of a running modal dialog), or is not of the kind
// the call needs. Messages posted while a call runs (menu commands) are
// processed before it returns.
//
//   mfc::user::Type(*dlg.GetDlgItem(1205), "Новое имя");
//   mfc::user::Click(*dlg.GetDlgItem(IDOK));
//   mfc::user::ClickTreeItem(tree, item);
#include "mfc/WinDef.h"

class CWnd;
class CComboBox;
class CTabCtrl;
class CTreeCtrl;
class CSpinButtonCtrl;

namespace mfc {
namespace user {

// A mouse click on a button; it takes the focus first.
bool Click(CWnd& button);
// Focus moves to the control (a click into it, or Tab).
bool Focus(CWnd& control);
// Keystrokes into an edit, a rich edit or the edit field of a combo box: each
// character is a key press (down, character, up); '\n' is the Enter key. The
// control takes the focus first.
bool Type(CWnd& control, const char* text);
// One key press on the window (which takes the focus first): key down, the
// character for printable keys, key up. Escape and Enter reach the nearest
// dialog unless the control takes them.
bool PressKey(CWnd& window, UINT virtualKey);
bool KeyDown(CWnd& window, UINT virtualKey);
bool KeyUp(CWnd& window, UINT virtualKey);
// A modifier held down or released (Ctrl during a drop).
void HoldKey(UINT virtualKey, bool down);

bool PickComboItem(CComboBox& combo, int index);
bool PickTab(CTabCtrl& tab, int index);
bool ClickTreeItem(CTreeCtrl& tree, HTREEITEM item);
bool ClickTreeButton(CTreeCtrl& tree, HTREEITEM item);
bool DoubleClickTreeItem(CTreeCtrl& tree, HTREEITEM item);
// The left button pressed on the item and moved past the drag threshold.
bool BeginTreeDrag(CTreeCtrl& tree, HTREEITEM item);
// One arrow of a spin control (+1 up, -1 down).
bool StepSpin(CSpinButtonCtrl& spin, int delta);

// Mouse messages at a point in the window's client coordinates; while a
// window has the capture they go to it (the point converted).
bool MouseMove(CWnd& window, CPoint point, UINT flags = 0);
bool LButtonDown(CWnd& window, CPoint point, UINT flags = 0);
bool LButtonUp(CWnd& window, CPoint point, UINT flags = 0);
bool LButtonDblClk(CWnd& window, CPoint point, UINT flags = 0);
bool NcLButtonDblClk(CWnd& window, CPoint screenPoint);
// Right button down and up: the window, and its parents while nobody
// handles it, get WM_CONTEXTMENU with the screen point.
bool RightClick(CWnd& window, CPoint point);
// The context-menu key: WM_CONTEXTMENU with the point (-1, -1).
bool ContextMenuKey(CWnd& window);

// A command of the system menu or of the title bar's buttons.
bool SysCommand(CWnd& window, UINT command);
// The user drags the frame of a top-level window to this window size; the
// frame keeps to the window's WM_GETMINMAXINFO limits.
bool ResizeWindow(CWnd& window, int width, int height);
// The frame's limits that ResizeWindow keeps to (the window's answer to
// WM_GETMINMAXINFO), for displays that resize windows themselves.
MINMAXINFO TrackingLimits(CWnd& window);
// The display asks the window to paint itself (WM_PAINT).
bool Paint(CWnd& window);

void ProcessPostedMessages();

// The user brings a top-level window to the front (null: switches to
// another application): the windows get the system's activation messages
// (mfc/WinUser.h). False for a child or a window that does not live.
bool Activate(HWND topLevel);

// For displays whose widgets edit their text themselves: the widget has
// already changed its text (the facade takes it and notifies), the focus has
// already moved, the window has moved on the screen. The key calls answer
// whether the widget should go on with its own handling of the key.
bool TextEdited(CWnd& control, const char* text, int selStart, int selEnd);
bool FocusMoved(HWND newFocus);
bool WindowMoved(CWnd& window, int screenX, int screenY);
bool WidgetKeyDown(CWnd& window, UINT virtualKey);
bool WidgetChar(CWnd& window, UINT character);
bool WidgetKeyUp(CWnd& window, UINT virtualKey);

}  // namespace user
}  // namespace mfc
