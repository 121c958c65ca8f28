#pragma once
// CWnd: a C++ object attached to a window.
//
// The window (HWND) holds all state: class, id, styles, text, position,
// visibility, enabled state and the control's own data (items, selection,
// check state ...). CWnd objects are views onto it; the window's dispatch
// object (the CWnd that DDX_Control bound, the dialog that created it, or
// a wrapper the framework made) receives its messages through WindowProc
// and the virtual handlers below. GetDlgItem answers the dispatch object,
// so a pointer from it can be cast to the control class of its window.
//
// Lifetimes: DestroyWindow destroys the window and its children (children
// first); every CWnd attached to them is detached (m_hWnd becomes null). A
// CWnd that is destroyed while it is its window's dispatch object destroys
// the window. Calls on a detached CWnd, or a control call on a window of
// another class, are caller misuse: they assert and answer 0 or nothing.
//
// Messages are synchronous: a setter that notifies (see the control
// classes) has run every handler before it returns. PostMessage queues a
// message that runs when the current user action is finished (mfc/User.h).
//
// Coordinates: a child's window rectangle is kept in its parent's client
// coordinates, a top-level window's in screen coordinates; GetWindowRect
// answers screen coordinates as the framework does.
#include "mfc/CString.h"
#include "mfc/MessageMap.h"
#include "mfc/WinDef.h"

class CMenu;
class CDataExchange;

namespace mfc {
enum class WindowClass : int
{
    kNone,
    kDialog,
    kButton,
    kStatic,
    kEdit,
    kRichEdit,
    kComboBox,
    kTreeView,
    kTabControl,
    kUpDown,
};
}

class CWnd : public CCmdTarget
{
public:
    CWnd();
    ~CWnd() override;

    HWND m_hWnd;

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    // The dispatch object of a live window; null for null or dead handles.
    static CWnd* FromHandle(HWND hwnd);
    virtual BOOL DestroyWindow();

    // Children and ids.
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    CWnd* GetParent() const;
    CWnd* GetTopLevelParent() const;
    void SetDlgItemText(int id, LPCTSTR text);
    int GetDlgItemText(int id, CString& text) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    // Checks `check` and clears every other button of the id range; no
    // notification.
    void CheckRadioButton(int firstId, int lastId, int checkId);
    int GetCheckedRadioButton(int firstId, int lastId) const;

    // Text (1251). Setting the text of a control raises what that control
    // raises for it (see the control classes).
    void SetWindowText(LPCTSTR text);
    int GetWindowText(LPTSTR buffer, int maxCount) const;
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;

    // State.
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int cmdShow);
    // True when the window and all its parents are visible.
    BOOL IsWindowVisible() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL IsIconic() const;
    BOOL IsZoomed() const;

    // Geometry. Moving sends WM_SIZE when the client size changes.
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;

    // Painting: the display repaints; there is nothing to wait for.
    void Invalidate(BOOL erase = TRUE);
    void UpdateWindow();
    void RedrawWindow();

    // Focus and capture. SetFocus sends WM_KILLFOCUS to the old window and
    // WM_SETFOCUS to the new one; answers the old one.
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static CWnd* GetCapture();

    HICON SetIcon(HICON icon, BOOL bigIcon);
    HICON GetIcon(BOOL bigIcon) const;
    // The window's system menu (windows with WS_SYSMENU); revert TRUE puts
    // back the standard items and answers null.
    CMenu* GetSystemMenu(BOOL revert) const;

    // Through the message-box responder; a null caption is the application's name.
    int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Data exchange: DoDataExchange with the direction; false when a DDX
    // routine failed (its message was shown and its control has the focus).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // Message dispatch. WindowProc hands each message to the handlers
    // below; the handlers' base versions (and Default) run the window's own
    // processing of the current message.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default();

    // WM_COMMAND: the table's handler, then the application's table for
    // commands (code 0). Answers whether a handler ran.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // WM_NOTIFY: the table's handler; *result goes back to the control.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);

    virtual void OnDestroy();
    virtual void OnClose();
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnPaint();
    virtual void OnSysCommand(UINT id, LPARAM lParam);
    virtual void OnGetMinMaxInfo(MINMAXINFO* info);
    virtual HCURSOR OnQueryDragIcon();
    // point is in screen coordinates; (-1, -1) when asked from the keyboard.
    virtual void OnContextMenu(CWnd* window, CPoint point);
    virtual void OnMouseMove(UINT flags, CPoint point);
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual void OnLButtonUp(UINT flags, CPoint point);
    virtual void OnLButtonDblClk(UINT flags, CPoint point);
    virtual void OnRButtonDown(UINT flags, CPoint point);
    virtual void OnRButtonUp(UINT flags, CPoint point);
    virtual void OnNcLButtonDblClk(UINT hitTest, CPoint point);
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT key, UINT repeat, UINT flags);
    virtual void OnChar(UINT key, UINT repeat, UINT flags);
    virtual void OnSetFocus(CWnd* oldWnd);
    virtual void OnKillFocus(CWnd* newWnd);
    virtual void OnCaptureChanged(CWnd* wnd);

    virtual void DoDataExchange(CDataExchange* dx);

    // The window class a CWnd of this C++ class can be bound to (kNone: any).
    virtual mfc::WindowClass BindsTo() const { return mfc::WindowClass::kNone; }

protected:
    // Misuse check for the control classes: asserts and answers false when
    // the CWnd is detached or its window is not of that class.
    bool CheckClass(mfc::WindowClass cls, const char* call) const;
};

// Live-window test.
BOOL IsWindow(HWND hwnd);

namespace mfc {
// Caller misuse (a call on a detached CWnd, a stale item handle, a control
// call on a window of another class) goes to this handler; the default
// writes it to standard error. Answers the previous handler.
typedef void (*MisuseHandler)(const char* message);
MisuseHandler SetMisuseHandler(MisuseHandler handler);
}  // namespace mfc
