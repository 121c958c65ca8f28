#pragma once
// WndStation: the root of the in-game window tree and the one entry through
// which engine messages reach the windows.
//
// The application embeds one station (g_WndStation), hands it its UiHost
// (SetHost), calls Create at start-up, Dispatch for every engine message it
// does not take itself, Render once per frame and Shutdown at the end. The
// station owns the UI server, the default cursor and, through its child
// list, the top-level windows; it keeps a registry of created windows by
// handle (counted from 1, never reused; the station's own is 0), the hover,
// capture, focus and active windows, the tooltip owner, the window tracked
// for double clicks, and the modal stack. Message words carry handles,
// never pointers: a message for a window destroyed after it was queued
// finds no window and is dropped.
//
// A game completes the station with OnUserMessage. Modal runs nest the
// host's Run loop. Main thread only.

#include "core/AIParam.h"
#include "ui/Cursor.h"
#include "ui/Wnd.h"

#include <functional>
#include <map>
#include <unordered_map>

class AppMessage;
class UiHost;

// Engine message types the station handles or sends.
enum WndMessage
{
    WM_END_MODAL = 39,          // p1 window, p2 result
    WM_NOTIFY = 40,             // p1 sender, p2 receiver, p3 code, param
    WM_MODAL_REMOVED = 41,      // p1 window
    WM_ANIMATION_ENDED = 42,    // p1 window
    WM_RESET_ANIMATIONS = 43,
    WM_SHOW_TOOLTIP = 44,       // p1 window
    WM_HIDE_TOOLTIP = 45,       // p1 window
    WM_DROPDOWN_OPENED = 47,    // p1 combo box
    WM_DROPDOWN_CLOSED = 48,    // p1 combo box
    WM_STATION_DOUBLE_CLICK = 13,
    WM_STATION_CLICK = 14,
};

class WndStation : public Wnd
{
public:
    static rtClass s_rtClass;
    static rtClass* GetStaticClass() { return &s_rtClass; }

    template <class K, class V>
    using HashMap = std::unordered_map<K, V, std::hash<K>, std::equal_to<K>, KernelAllocator<std::pair<const K, V>>>;
    typedef std::map<CStr, CStr, std::less<CStr>, KernelAllocator<std::pair<const CStr, CStr>>> StringTable;

    WndStation();
    ~WndStation() override;

    // The application's services; kept until the station is gone. Also
    // handed to the UI server.
    void SetHost(UiHost* host);
    UiHost* GetHost() const { return m_host; }

    // A station is made only by its constructor: asserts and answers 0.
    int Create(const CStr& text, uint32_t style, const WndRect& rect, int id) override;
    // The default cursor, the UI server from the schema, the strings.
    // Answers 1 whatever failed to load (the loaders log).
    int Create(const CStr& stringsFile, const CStr& schemaFile);
    int Dispatch(const AppMessage& message);
    int Render();
    int Shutdown();
    void EnsureGfxServer();

    virtual rtClass* GetStationClass() { return &s_rtClass; }
    virtual int OnUserMessage(const AppMessage& message) = 0;
    // Answers the previous capture window; null releases.
    virtual Wnd* SetCapture(Wnd* window);
    virtual bool GetDefaultCursor(Cursor& cursor);

    // ---- modal runs
    bool HasModalWindow() const { return !m_modalStack.empty(); }
    int DoModal(Wnd* window);
    void EndModal(Wnd* window, int result);
    bool IsInModalStack(const Wnd* window) const;
    Wnd* TopModal() const { return m_modalStack.empty() ? nullptr : m_modalStack.back(); }
    void EndAllModals();
    Wnd* ModalFilter(Wnd* window) const;

    // ---- activation, focus, hover
    bool SetActiveWindow(Wnd* window);
    Wnd* SetFocus(Wnd* window);
    void SetHover(Wnd* window);
    Wnd* GetHover() const { return m_hover; }
    Wnd* GetCapture() const { return m_capture; }
    Wnd* GetFocus() const { return m_focus; }
    Wnd* GetActive() const { return m_active; }
    Wnd* GetTooltipOwner() const { return m_tooltipOwner; }
    Wnd* GetDoubleClickWindow() const { return m_doubleClickWnd; }

    // ---- registry
    void Register(Wnd* window);
    void Unregister(Wnd* window);
    // handle -1 accepts any handle.
    bool IsRegistered(const Wnd* window, int handle = -1) const;
    Wnd* GetWindowByHandle(int handle) const;
    // The handle a message names the window by; -1 for null or an
    // unregistered window.
    static int HandleOf(const Wnd* window) { return window ? window->GetStationHandle() : -1; }

    // ---- messages
    int PostNotification(Wnd* sender, Wnd* receiver, int code, const AIParam& param, bool sendNow);
    int PressKey(Wnd* window, int keyWord, int scanCode);
    // Posts (or sends) a message through the host.
    void Post(int type, int p1, int p2 = 0, int p3 = 0, int p4 = 0);
    int Send(int type, int p1, int p2 = 0, int p3 = 0, int p4 = 0);
    // The root and then every window below it, parents first. Windows that
    // an operation destroys are skipped.
    void ForEachWindow(Wnd* root, const std::function<void(Wnd*)>& operation);

    bool GetAnimationsEnabled() const { return m_animationsEnabled; }
    void SetAnimationsEnabled(bool on) { m_animationsEnabled = on; }
    const Cursor& GetCurrentCursor() const { return m_currentCursor; }
    Cursor* GetDefaultCursorRecord() const { return m_curDefault; }
    WndPoint GetMousePosition() const { return m_mouse; }
    // Where the station takes the cursor to be until the first mouse
    // message (the application's start-up sets it).
    void SetMousePosition(const WndPoint& point) { m_mouse = point; }

    int OnWindowAdded(Wnd* parent, Wnd* child);
    // Forgets every reference into the subtree of window before it leaves
    // the tree; parent null when it has none.
    int OnWindowRemoved(Wnd* parent, Wnd* window);
    // A window is being destroyed: ends its modal run and drops every
    // reference the station keeps to it.
    void OnWindowDestroyed(Wnd* window);
    void HideTooltip();

    // ---- drop-down lists
    // The combo box whose list is open; the previous owner's list closes
    // when it is open. Nothing for null, the owner, a window that is not a
    // registered combo box below the station.
    void SetDropDownOwner(Wnd* window);
    Wnd* GetDropDownOwner() const { return m_dropDownOwner; }

    // ---- routing (WndStation_input.cpp)
    int OnKey(const AppMessage& message);
    int OnMouse(const AppMessage& message);
    Wnd* FindWindowAt(Wnd* window, const WndPoint& point, bool includeHidden);
    bool DoubleClickCheck(Wnd* window, const WndPoint& point, int down, WndPoint& firstPoint);
    bool DeliverDelayedClick(Wnd* window, bool arm, const WndPoint& point);

    // ---- drawing (WndStation_draw.cpp)
    int DrawWindowTree(Wnd* window, const WndRect& clip);

    // ---- strings (WndStation_strings.cpp)
    void AddDefaultStrings();
    int LoadStrings(const CStr& path);
    bool LookupString(CStr& out, const CStr& id) const;
    CStr GetString(const CStr& id) const;
    CStr ExpandStringRefs(const CStr& text) const;

protected:
    using Wnd::OnKey;

private:
    void DeferredRemoval(Wnd* window);
    void ShowTooltip(Wnd* window);
    void ResetAllAnimations();
    // The window under point for the routing and the hover pass.
    Wnd* HitTarget(const WndPoint& point);
    void DrawCursor();
    uint32_t RealTime() const;

    UiHost* m_host = nullptr;
    Wnd* m_hover;
    Wnd* m_capture = nullptr;
    Wnd* m_focus;
    Wnd* m_active;
    Wnd* m_tooltipOwner = nullptr;
    Wnd* m_doubleClickWnd = nullptr;
    Wnd* m_dropDownOwner = nullptr;
    Vector<Wnd*> m_modalStack;
    int m_modalResult = 0;
    Cursor* m_curDefault = nullptr;
    Cursor m_currentCursor;
    bool m_animationsEnabled = true;
    WndPoint m_mouse;
    StringTable m_strings;
    HashMap<Wnd*, int> m_wndToHandle;
    HashMap<int, Wnd*> m_handleToWnd;
    int m_nextHandle = 1;
};

extern WndStation* g_WndStation;

// The application frame's start-up and shut-down hooks of the window system.
int WndStartupHook();
void WndShutdownHook();
// The draw hook after Render; accepts every device.
class RenderDevice;
int RenderHookTrue(RenderDevice* device);
