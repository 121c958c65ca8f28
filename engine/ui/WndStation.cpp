/*
 * Runs the root of the window tree: turns engine messages into calls on windows, and keeps
 * handles, activation, focus, hover, tooltip and the modal stack in step as windows come and go.
 * Messages enter through Dispatch, which resolves the handles they carry and calls the window, the
 * input routing or the game's OnUserMessage. DoModal nests the host's loop and EndModal asks it to
 * stop. OnWindowRemoved and OnWindowDestroyed take the station's pointers off a window that
 * leaves. Handlers may destroy windows, so several methods hold a WndRef across such calls and
 * check it afterwards.
 */
#include "ui/WndStation.h"

#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "plugins/AppMessage.h"
#include "plugins/RenderDevice.h"
#include "ui/GfxServer.h"
#include "ui/ModalWnd.h"
#include "ui/UiHost.h"
#include "ui/uiSerialization.h"

WndStation* g_WndStation = nullptr;

IMPLEMENT_ABSTRACT_RTCLASS(WndStation, Wnd, nullptr)

namespace {

void RegisterWindowClasses()
{
    if (!g_Kernel)
        return;
    // Classes the kernel already knows are skipped, so building another station does not register
    // these three twice.
    rtClass* records[] = {Wnd::GetStaticClass(), WndStation::GetStaticClass(), ModalWnd::GetStaticClass()};
    for (rtClass* record : records)
        if (!g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
    RegisterUiControlClasses();
}

// True for root itself as well as for anything below it; a null window is never within.
bool Within(const Wnd* w, const Wnd* root)
{
    return w && (w == root || w->IsDescendantOf(root));
}

bool IsModalWnd(const Wnd* w)
{
    return w && w->IsKindOf("ModalWnd");
}

}  // namespace

int WndStartupHook()
{
    return 1;
}

void WndShutdownHook() {}

int RenderHookTrue(RenderDevice*)
{
    return 1;
}

void ResetClickRecords();

// Hover, focus and active start at the station itself and fall back to it later, so null is not
// their resting value. Capture is different: null means no capture.
WndStation::WndStation() : m_hover(this), m_focus(this), m_active(this), m_mouse(100, 100)
{
    g_WndStation = this;
    RegisterWindowClasses();
    ResetClickRecords();
    m_style = 0;
    EnsureGfxServer();
    // The station is window 0; handles of other windows count from 1.
    m_stationHandle = 0;
    // Entered by hand because Register would hand out a number from m_nextHandle, which starts at
    // 1.
    m_handleToWnd[0] = this;
    m_wndToHandle[this] = 0;
    // Qualified on purpose: the station's own override of this Create asserts and answers 0.
    Wnd::Create("WndStation", WS_NOT_DRAWN, WndRect(0, 0, 1024, 768), 0);
    m_curDefault = new Cursor;
}

WndStation::~WndStation()
{
    // Windows left over unlink and forget themselves as they go.
    while (Object* c = m_firstChild)
    {
        if (c->IsKindOf(Wnd::GetStaticClass()))
            RemoveChildNow(static_cast<Wnd*>(c));
        // The loop ends only when the child list is empty, so a child that is still linked, such
        // as an object that is not a window, must be unlinked here.
        if (c->GetParent() == this)
            UnlinkChild(c);
        if (c->GetRefCount() <= 0)
            delete c;
    }
    delete m_curDefault;
    m_curDefault = nullptr;
    g_WndStation = nullptr;
}

void WndStation::EnsureGfxServer()
{
    if (!g_GfxServer)
    {
        g_GfxServer = new GfxServer;
        // Together with SetHost this lets the host and the server arrive in either order.
        if (g_GfxServer && m_host)
            g_GfxServer->SetHost(m_host);
    }
}

void WndStation::SetHost(UiHost* host)
{
    m_host = host;
    if (g_GfxServer)
        g_GfxServer->SetHost(host);
}

int WndStation::Create(const CStr&, uint32_t, const WndRect&, int)
{
    QEL_ASSERT(0);
    return 0;
}

int WndStation::Create(const CStr& stringsFile, const CStr& schemaFile)
{
    if (m_curDefault)
        m_curDefault->LoadFromFile("data\\cursors\\default.cursor");
    EnsureGfxServer();
    if (g_GfxServer)
    {
        g_GfxServer->SetCreated();
        g_GfxServer->Create(schemaFile);
    }
    AddDefaultStrings();
    LoadStrings(stringsFile);
    return 1;
}

int WndStation::Shutdown()
{
    // Animations are reset while the windows still exist. The UI server is deleted after the tree
    // has been emptied.
    ResetAllAnimations();
    while (Object* c = m_firstChild)
    {
        if (c->IsKindOf(Wnd::GetStaticClass()))
            RemoveChildNow(static_cast<Wnd*>(c));
        if (c->GetParent() == this)
            UnlinkChild(c);
        if (c->GetRefCount() <= 0)
            delete c;
    }
    if (g_GfxServer)
        g_GfxServer->Shutdown();
    delete m_curDefault;
    // Cleared because the destructor deletes the same pointer again; deleting null does nothing.
    m_curDefault = nullptr;
    m_currentCursor.ReleaseTexture();
    delete g_GfxServer;
    g_GfxServer = nullptr;
    // Windows that outlive the registry go back to -1, so a later Unregister returns at once. The
    // station keeps its handle 0.
    for (auto& entry : m_handleToWnd)
        if (entry.second != this)
            entry.second->SetStationHandle(-1);
    m_handleToWnd.clear();
    m_wndToHandle.clear();
    return 1;
}

uint32_t WndStation::RealTime() const
{
    return g_Kernel->GetTimer()->GetRealTime();
}

// ---- registry

void WndStation::Register(Wnd* window)
{
    if (!window || window->GetStationHandle() != -1)
        return;
    // The counter only grows. A queued message with an old handle therefore cannot reach a newer
    // window.
    int handle = m_nextHandle++;
    m_wndToHandle[window] = handle;
    m_handleToWnd[handle] = window;
    window->SetStationHandle(handle);
}

void WndStation::Unregister(Wnd* window)
{
    if (!window || window->GetStationHandle() == -1)
        return;
    m_handleToWnd.erase(window->GetStationHandle());
    m_wndToHandle.erase(window);
    window->SetStationHandle(-1);
}

bool WndStation::IsRegistered(const Wnd* window, int handle) const
{
    // The pointer serves only as a lookup key and is not dereferenced, so the question can be
    // asked about a window that may be gone.
    auto it = m_wndToHandle.find(const_cast<Wnd*>(window));
    return it != m_wndToHandle.end() && (handle == -1 || it->second == handle);
}

Wnd* WndStation::GetWindowByHandle(int handle) const
{
    if (handle < 0)
        return nullptr;
    auto it = m_handleToWnd.find(handle);
    return it == m_handleToWnd.end() ? nullptr : it->second;
}

// ---- messages

void WndStation::Post(int type, int p1, int p2, int p3, int p4)
{
    if (m_host)
        m_host->PostMessage(type, p1, p2, p3, p4, CStr(), AIParam());
}

int WndStation::Send(int type, int p1, int p2, int p3, int p4)
{
    return m_host ? m_host->SendMessage(type, p1, p2, p3, p4, CStr(), AIParam()) : 0;
}

int WndStation::PostNotification(Wnd* sender, Wnd* receiver, int code, const AIParam& param, bool sendNow)
{
    if (!m_host)
        return 1;
    if (sendNow)
        m_host->SendMessage(WM_NOTIFY, HandleOf(sender), HandleOf(receiver), code, 0, CStr(), param);
    else
        m_host->PostMessage(WM_NOTIFY, HandleOf(sender), HandleOf(receiver), code, 0, CStr(), param);
    return 1;
}

int WndStation::PressKey(Wnd* window, int keyWord, int scanCode)
{
    // The key-down handler may destroy the window, so the key-up goes through the reference
    // instead of the pointer.
    WndRef ref(window);
    if (window)
        window->OnKey(keyWord, scanCode, true);
    if (Wnd* w = ref.Get())
        w->OnKey(keyWord, scanCode, false);
    return 1;
}

namespace {

void Collect(Wnd* w, Wnd::Vector<WndRef>& out)
{
    out.push_back(WndRef(w));
    for (Object* c = w->GetFirstChild(); c; c = c->GetNextSibling())
        if (c->IsKindOf(Wnd::GetStaticClass()))
            Collect(static_cast<Wnd*>(c), out);
}

}  // namespace

// Works on a list taken before the first call, so the operation may change the tree freely.
// Windows it adds are not visited.
void WndStation::ForEachWindow(Wnd* root, const std::function<void(Wnd*)>& operation)
{
    if (!root)
        return;
    Vector<WndRef> windows;
    Collect(root, windows);
    for (const WndRef& ref : windows)
        if (Wnd* w = ref.Get())
            operation(w);
}

void WndStation::ResetAllAnimations()
{
    Vector<WndRef> windows;
    Collect(this, windows);
    // Starts at 1 because Collect puts the root, here the station, at index 0.
    for (size_t i = 1; i < windows.size(); ++i)
        if (Wnd* w = windows[i].Get())
            w->ResetAnimation(true);
}

int WndStation::Dispatch(const AppMessage& message)
{
    int result = 0;
    switch (message.m_type)
    {
    case AM_DISPLAY_RESET:
        ForEachWindow(this, [](Wnd* w) { w->OnDisplayReset(); });
        break;
    case AM_FOCUS_LOST:
    case AM_FOCUS_GAINED:
        result = 1;
        break;
    case AM_KEY_DOWN:
    case AM_KEY_UP:
        result = OnKey(message);
        break;
    case AM_MOUSE_MOVE:
    case AM_LBUTTON:
    case AM_RBUTTON:
    case AM_MBUTTON:
    case AM_WHEEL:
        result = OnMouse(message);
        break;
    case WM_END_MODAL:
        if (Wnd* w = GetWindowByHandle(message.m_p1))
        {
            // A ModalWnd may refuse to end; other windows are not asked. CanEndModal can run code
            // that destroys the window, so the handle is looked up again before EndModal uses the
            // pointer.
            if (!IsModalWnd(w) || static_cast<ModalWnd*>(w)->CanEndModal())
                if (GetWindowByHandle(message.m_p1) == w)
                    EndModal(w, message.m_p2);
        }
        result = 1;
        break;
    case WM_NOTIFY:
    {
        Wnd* sender = GetWindowByHandle(message.m_p1);
        Wnd* receiver = GetWindowByHandle(message.m_p2);
        // Both ends must still exist. If either has been destroyed since the message was queued,
        // the notification is dropped and the result stays 0.
        if (sender && receiver)
        {
            receiver->OnNotify(sender, sender->GetId(), message.m_p3, message.m_param);
            result = 1;
        }
        break;
    }
    case WM_MODAL_REMOVED:
    case AM_KEYBINDINGS_CHANGED:
        result = OnUserMessage(message);
        break;
    case WM_ANIMATION_ENDED:
        // Pending removals are done first, so the window may already be out of the tree when
        // OnUserMessage sees the handle.
        DeferredRemoval(GetWindowByHandle(message.m_p1));
        result = OnUserMessage(message);
        break;
    case WM_RESET_ANIMATIONS:
        ResetAllAnimations();
        break;
    case WM_SHOW_TOOLTIP:
        ShowTooltip(GetWindowByHandle(message.m_p1));
        break;
    case WM_HIDE_TOOLTIP:
        HideTooltip();
        break;
    default:
        if (message.m_type >= AM_EXTRA_BUTTON && message.m_type <= AM_EXTRA_BUTTON_LAST)
        {
            if (m_host)
                m_host->OnInput(message, this);
            result = 1;
        }
        break;
    }
    // The game's answer is discarded here, so a game message that no case above handles gives 0.
    if (message.m_type >= AM_GAME_FIRST)
        OnUserMessage(message);
    return result;
}

// ---- activation, focus, hover

Wnd* WndStation::SetCapture(Wnd* window)
{
    Wnd* previous = m_capture;
    m_capture = window;
    return previous;
}

bool WndStation::GetDefaultCursor(Cursor& cursor)
{
    if (m_curDefault)
        cursor = *m_curDefault;
    return true;
}

// Null moves the focus to the station. m_focus still names the old window while its OnKillFocus
// runs, and the old window is told even when it is also the new one.
Wnd* WndStation::SetFocus(Wnd* window)
{
    Wnd* previous = m_focus;
    if (previous)
        previous->OnKillFocus();
    m_focus = window ? window : this;
    m_focus->OnSetFocus();
    return previous;
}

// Answers false when the target is already active or is destroyed while the old window is being
// deactivated.
bool WndStation::SetActiveWindow(Wnd* window)
{
    Wnd* target = window ? window : this;
    if (target == m_active)
        return false;
    WndRef targetRef(target);
    Wnd* old = m_active;
    if (old)
    {
        WndRef oldRef(old);
        old->OnActivate(false);
        // A window that takes focus gives it up to the station when deactivated. The reference is
        // tested first because OnActivate may have destroyed it.
        if (oldRef.Get() && (old->GetStyle() & WS_TAKES_FOCUS))
            SetFocus(nullptr);
    }
    if (!targetRef.Get())
        return false;
    m_active = target;
    target->OnActivate(true);
    // Still true: the activation happened, even though the target did not survive its own handler.
    if (!targetRef.Get())
        return true;
    if (target->GetStyle() & WS_TAKES_FOCUS)
        SetFocus(target);
    // Raises the target and each of its ancestors among their siblings, so the whole branch comes
    // forward and not just the target within its parent.
    for (Wnd* w = target; w; w = w->GetParentWnd())
        if (Wnd* parent = w->GetParentWnd())
            parent->MoveChildToFront(w);
    return true;
}

void WndStation::SetHover(Wnd* window)
{
    if (window == m_hover)
        return;
    Wnd* old = m_hover;
    WndRef newRef(window);
    // Set before any handler runs, so a nested SetHover compares against the new value.
    m_hover = window;
    if (old)
        old->OnMouseLeave();
    // The capture window is told of the leave too, unless it was the old hover (already told), is
    // the new one, or lies below the new one.
    if (m_capture && m_capture != old && m_capture != window && !(window && m_capture->IsDescendantOf(window)))
        m_capture->OnMouseLeave();
    // The leave handlers may have destroyed the new window or moved the hover elsewhere; in both
    // cases no enter is sent.
    if (window && newRef.Get() && m_hover == window)
        window->OnMouseEnter();
}

// ---- modal runs

bool WndStation::IsInModalStack(const Wnd* window) const
{
    for (Wnd* w : m_modalStack)
        if (w == window)
            return true;
    return false;
}

// Keeps input inside the top modal window. With two dialogs stacked, a window inside the lower one
// gives the upper dialog itself, while a child of the upper one passes unchanged.
Wnd* WndStation::ModalFilter(Wnd* window) const
{
    if (m_modalStack.empty())
        return window;
    Wnd* top = m_modalStack.back();
    if (window && (window == top || window->IsDescendantOf(top)))
        return window;
    return top;
}

int WndStation::DoModal(Wnd* window)
{
    if (!window)
        return 0;
    // Message 39 names the window by its handle.
    Register(window);
    m_modalStack.push_back(window);
    SetCapture(nullptr);
    // A window without a parent, or one the station is about to remove, is put under the station
    // for the length of the run. The flag tells EndModal to take it out again.
    bool adopt = !window->GetParent() || (window->GetParent() == this && window->IsPendingRemoval());
    window->SetAdoptedForModal(adopt);
    if (adopt)
        AddChild(window);
    WndRef ref(window);
    if (IsModalWnd(window))
        static_cast<ModalWnd*>(window)->OnInitModal();
    if (ref.Get())
        SetActiveWindow(window);
    // OnInitModal or the activation may already have ended the run or destroyed the window.
    // Entering the loop then would wait for a stop that has already been requested.
    if (m_host && ref.Get() && IsInModalStack(window))
        m_host->Run();
    // The loop can return without EndModal, for instance when the host stops for another reason.
    // The window is then ended here with result 1, so it does not stay on the stack.
    if (ref.Get() && IsInModalStack(window))
        EndModal(window, 1);
    return m_modalResult;
}

void WndStation::EndModal(Wnd* window, int result)
{
    // Only the top of the stack can end. A call for a lower window or one that is not modal does
    // nothing.
    if (!window || m_modalStack.empty() || m_modalStack.back() != window)
        return;
    if (IsModalWnd(window))
        static_cast<ModalWnd*>(window)->OnEndModal(result);
    // OnEndModal may itself have ended this run; popping again would remove the wrong window.
    if (m_modalStack.empty() || m_modalStack.back() != window)
        return;
    // Popped before RemoveChild, because OnWindowRemoved asserts that a ModalWnd leaving the tree
    // is no longer on the stack.
    m_modalStack.pop_back();
    m_modalResult = result;
    SetCapture(nullptr);
    HideTooltip();
    if (window->IsAdoptedForModal())
    {
        window->SetAdoptedForModal(false);
        RemoveChild(window);
    }
    if (m_host)
        m_host->RequestStop();
}

void WndStation::EndAllModals()
{
    // A copy, topmost first, since EndModal accepts only the top window and ending one changes the
    // stack.
    Vector<WndRef> stack;
    for (size_t i = m_modalStack.size(); i-- > 0;)
        stack.push_back(WndRef(m_modalStack[i]));
    for (const WndRef& ref : stack)
    {
        Wnd* w = ref.Get();
        if (!w)
            continue;
        if (IsModalWnd(w))
            static_cast<ModalWnd*>(w)->EndModal(0);
        else
            Post(WM_END_MODAL, w->GetStationHandle(), 0);
    }
}

// ---- removal bookkeeping

int WndStation::OnWindowAdded(Wnd*, Wnd*)
{
    return 1;
}

int WndStation::OnWindowRemoved(Wnd* parent, Wnd* window)
{
    if (!window)
        return 1;
    Wnd* newHome = parent ? parent : this;
    bool modal = IsModalWnd(window);
    QEL_ASSERT(!(modal && IsInModalStack(window)));
    if (Within(m_active, window))
    {
        // After a modal window, activation goes to the next one on the stack, or to the station if
        // none is left. Other windows pass it to their old parent.
        Wnd* next = modal ? (TopModal() ? TopModal() : this) : newHome;
        // The chosen window may lie inside the subtree that is leaving; the station is the
        // fallback.
        if (Within(next, window))
            next = this;
        SetActiveWindow(next);
    }
    if (modal)
        Post(WM_MODAL_REMOVED, window->GetStationHandle());
    if (Within(m_focus, window))
    {
        m_focus->OnKillFocus();
        m_focus = this;
        OnSetFocus();
    }
    if (Within(m_capture, window))
        m_capture = nullptr;
    if (Within(m_hover, window))
    {
        Wnd* old = m_hover;
        // Moved before OnMouseLeave runs, so the handler already sees the new hover. The new home
        // gets no OnMouseEnter.
        m_hover = newHome;
        old->OnMouseLeave();
    }
    if (Within(m_tooltipOwner, window))
        HideTooltip();
    if (Within(m_doubleClickWnd, window))
        m_doubleClickWnd = nullptr;
    return 1;
}

// Compares with the window itself, not its subtree, and resets the pointers directly without
// sending focus, activation or hover notices to a dying window.
void WndStation::OnWindowDestroyed(Wnd* window)
{
    if (IsInModalStack(window))
    {
        if (m_modalStack.back() == window)
            EndModal(window, 0);
        // Reached for a window deeper in the stack, which EndModal would refuse. The step back
        // after an erase rechecks the slot: erasing index 1 sets i to 0, and the loop raises it to
        // 1, where the next entry now sits.
        for (size_t i = 0; i < m_modalStack.size(); ++i)
            if (m_modalStack[i] == window)
                m_modalStack.erase(m_modalStack.begin() + i--);
    }
    if (m_tooltipOwner && (m_tooltipOwner == window || m_tooltipOwner->GetTooltipWindow() == window))
    {
        // Here the pane is dying and not its owner, so the owner must drop its pointer to it.
        if (m_tooltipOwner != window)
            m_tooltipOwner->ForgetTooltipWindow();
        m_tooltipOwner = nullptr;
    }
    if (m_hover == window)
        m_hover = this;
    if (m_capture == window)
        m_capture = nullptr;
    if (m_focus == window)
        m_focus = this;
    if (m_active == window)
        m_active = this;
    if (m_doubleClickWnd == window)
        m_doubleClickWnd = nullptr;
    if (m_dropDownOwner == window)
        m_dropDownOwner = nullptr;
}

// Walks from the window up to the root and removes each window that waits for removal once nothing
// below it is animating.
void WndStation::DeferredRemoval(Wnd* window)
{
    Wnd* cur = window;
    while (cur)
    {
        // Read before the removal, which may destroy cur.
        Wnd* parent = cur->GetParentWnd();
        if (cur->IsPendingRemoval())
        {
            bool animating = false;
            Vector<WndRef> below;
            Collect(cur, below);
            for (size_t i = 1; i < below.size() && !animating; ++i)
                animating = below[i].Get() && below[i].Get()->IsAnimating();
            // Stops the whole walk. The window still animating starts a new one when its own end
            // message arrives.
            if (animating)
                return;
            if (parent)
                parent->RemoveChildNow(cur);
        }
        cur = parent;
    }
}

// ---- tooltips

void WndStation::HideTooltip()
{
    Wnd* owner = m_tooltipOwner;
    // Cleared first, so a nested HideTooltip, such as one from OnWindowRemoved while the pane
    // leaves, finds no owner and returns.
    m_tooltipOwner = nullptr;
    if (!owner || !owner->GetTooltipWindow())
        return;
    Wnd* pane = owner->GetTooltipWindow();
    owner->ForgetTooltipWindow();
    if (pane->GetParent() == this)
        RemoveChildNow(pane);
    delete pane;
}

void WndStation::ShowTooltip(Wnd* window)
{
    HideTooltip();
    if (!window)
        return;
    // The window becomes owner even when it has no pane; HideTooltip then just clears it.
    m_tooltipOwner = window;
    if (Wnd* pane = window->GetTooltipWindow())
    {
        AddChild(pane);
        if (pane->GetParent() == this)
            MoveChildToFront(pane);
    }
}
