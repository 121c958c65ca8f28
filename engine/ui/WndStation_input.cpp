// The station's key and mouse routing, hit-testing and double clicks.
#include "ui/WndStation.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "plugins/AppMessage.h"
#include "plugins/RenderDevice.h"
#include "ui/ComboBoxWnd.h"
#include "ui/UiHost.h"

namespace {

// One of each for the whole program, as the input they track.
struct DoubleClickRecord
{
    int state = 0;  // 0 idle, 1 first press seen, 2 first click complete
    uint32_t time = 0;
    WndPoint pos = WndPoint(-1, -1);
};

struct DelayedClickRecord
{
    bool armed = false;
    uint32_t time = 0;
    WndPoint pos;
};

// The station uses these two together: the first follows presses and releases until they make a
// double click, the second holds a finished single click back until no second press can still join
// it.
DoubleClickRecord g_doubleClick;
DelayedClickRecord g_delayedClick;

// A negative setting counts as 0. The cast alone would turn -1 into about 4.29 billion ms, so that
// no pair of clicks would ever time out.
uint32_t Delay()
{
    int d = g_Kernel->GetClient()->ui_dblClickDelay.GetInt();
    return d < 0 ? 0u : static_cast<uint32_t>(d);
}

uint32_t Now()
{
    return g_Kernel->GetTimer()->GetRealTime();
}

}  // namespace

void ResetClickRecords()
{
    g_doubleClick = DoubleClickRecord();
    g_delayedClick = DelayedClickRecord();
}

// Offers the key to the focus window, as changed by ModalFilter, and then to its ancestors until
// one returns non-zero. The host is told afterwards, whether or not a window took the key; without
// a focus window nothing happens at all.
int WndStation::OnKey(const AppMessage& message)
{
    if (!m_focus)
        return 0;
    Wnd* target = ModalFilter(m_focus);
    WndRef targetRef(target);
    int keyWord = message.KeyWord();
    int scanCode = message.ScanCode();
    bool down = message.m_type == AM_KEY_DOWN;
    int result = 0;
    WndRef cur(target);
    while (Wnd* w = cur.Get())
    {
        // The walk ends below the station, whose own handling is the OnUserMessage call after the
        // loop.
        if (w == this)
            break;
        result = w->OnKey(keyWord, scanCode, down);
        if (result)
            break;
        // A handler that destroyed its window ends the walk.
        Wnd* alive = cur.Get();
        cur = WndRef(alive ? alive->GetParentWnd() : nullptr);
    }
    if (m_focus == this && m_modalStack.empty())
        result = OnUserMessage(message);
    // targetRef gives null if a handler destroyed the first window, so the host gets no dead
    // pointer.
    if (m_host)
        m_host->OnInput(message, targetRef.Get());
    return result;
}

// The capture window wins wherever the mouse is. Otherwise the first visible child in sibling
// order that yields a hit is taken, so the sibling order decides between overlapping windows.
Wnd* WndStation::HitTarget(const WndPoint& point)
{
    if (m_capture)
        return m_capture;
    for (Object* c = m_firstChild; c; c = c->GetNextSibling())
    {
        if (!c->IsKindOf(Wnd::GetStaticClass()))
            continue;
        Wnd* child = static_cast<Wnd*>(c);
        if (!child->IsVisible() || !child->ContainsScreenPoint(point))
            continue;
        // Null means that the point met only transparent or disabled windows in this child, so the
        // next sibling gets its chance.
        if (Wnd* hit = FindWindowAt(child, point, false))
            return hit;
    }
    if (m_style & (WS_MOUSE_TRANSPARENT | WS_DISABLED))
        return nullptr;
    return this;
}

// Depth first, so the innermost window wins. The window's own rectangle is not tested here; the
// caller must have done that. With includeHidden the style test is dropped too, and the result is
// then not null.
Wnd* WndStation::FindWindowAt(Wnd* window, const WndPoint& point, bool includeHidden)
{
    for (Object* c = window->GetFirstChild(); c; c = c->GetNextSibling())
    {
        if (!c->IsKindOf(Wnd::GetStaticClass()))
            continue;
        Wnd* child = static_cast<Wnd*>(c);
        if ((child->IsVisible() || includeHidden) && child->ContainsScreenPoint(point))
            if (Wnd* hit = FindWindowAt(child, point, includeHidden))
                return hit;
    }
    // Tested after the children, so an enabled child inside a transparent or disabled parent can
    // still be hit.
    if (!includeHidden && (window->GetStyle() & (WS_MOUSE_TRANSPARENT | WS_DISABLED)))
        return nullptr;
    return window;
}

// Finds the target, updates the hover window, calls the target's handler, closes an open drop-down
// list if needed and tells the host last. Handlers may destroy windows, so the target is read
// again through ref between these steps.
int WndStation::OnMouse(const AppMessage& message)
{
    float x = static_cast<float>(message.MouseX()), y = static_cast<float>(message.MouseY());
    float dx = static_cast<float>(message.MoveX()), dy = static_cast<float>(message.MoveY());
    RenderDevice* device = m_host ? m_host->GetRenderDevice() : nullptr;
    if (device)
    {
        device->ScreenToVirtual(&x, &y);
        device->ScreenToVirtual(&dx, &dy);
    }
    m_mouse = WndPoint(x, y);

    Wnd* target = ModalFilter(HitTarget(m_mouse));
    WndRef ref(target);
    WndPoint local = target ? target->ScreenToLocal(m_mouse) : m_mouse;
    SetHover(target);
    target = ref.Get();
    int b = message.ButtonState();
    int result = 0;
    if (target)
    {
        bool isStation = target == this;
        switch (message.m_type)
        {
        case AM_MOUSE_MOVE:
            result = target->OnMouseMove(local, WndPoint(dx, dy));
            // The station hears of moves over other windows under a separate message type. Moves
            // over itself reach OnUserMessage unchanged at the end.
            if (!isStation)
            {
                AppMessage copy;
                copy.Assign(message);
                copy.m_type = AM_WND_MOUSE_MOVE;
                OnUserMessage(copy);
            }
            break;
        case AM_LBUTTON:
        {
            result = target->OnLButton(b, local);
            WndPoint first;
            // The order of the tests matters: ref.Get() comes first because OnLButton may have
            // destroyed the target, and only windows with WS_DOUBLE_CLICKS may enter the shared
            // click record.
            if (ref.Get() && (target->GetStyle() & WS_DOUBLE_CLICKS) && DoubleClickCheck(target, local, b, first))
            {
                result |= target->OnDoubleClick(first, local);
                if (isStation)
                {
                    AppMessage copy;
                    copy.Assign(message);
                    copy.m_type = WM_STATION_DOUBLE_CLICK;
                    OnUserMessage(copy);
                }
            }
            break;
        }
        case AM_RBUTTON:
            result = target->OnRButton(b, local);
            break;
        case AM_MBUTTON:
            result = target->OnMButton(b, local);
            break;
        case AM_WHEEL:
            result = target->OnMouseWheel(b, local);
            break;
        default:
            break;
        }
        // A press outside the open drop-down list closes it.
        bool press = message.m_type == AM_LBUTTON || message.m_type == AM_RBUTTON || message.m_type == AM_MBUTTON;
        Wnd* hit = ref.Get();
        Wnd* owner = m_dropDownOwner;
        // Only a press counts, not a release, and a press on the owner or its descendants leaves
        // the list open. IsRegistered comes before any use of the owner, as m_dropDownOwner is a
        // plain pointer.
        if (press && b && owner && IsRegistered(owner) && hit && IsRegistered(hit) && hit != owner &&
            !hit->IsDescendantOf(owner) && owner->IsKindOf(ComboBoxWnd::GetStaticClass()))
            static_cast<ComboBoxWnd*>(owner)->Close();
        // For the station itself this answer replaces the one of the handler above.
        if (isStation)
            result = OnUserMessage(message);
    }
    if (m_host)
        m_host->OnInput(message, ref.Get());
    return result;
}

// Returns true on the press that completes a double click. With a delay of 300, a press at 1000
// gives state 1, the release at 1080 gives state 2 and arms the delayed click, and a press at 1200
// completes the pair. A press at 1400 is 400 after the first one and starts a new sequence.
bool WndStation::DoubleClickCheck(Wnd* window, const WndPoint& point, int down, WndPoint& firstPoint)
{
    if (!window)
        return false;
    DoubleClickRecord& r = g_doubleClick;
    uint32_t now = Now();
    auto clear = [&]() {
        m_doubleClickWnd = nullptr;
        r.state = 0;
        r.time = 0;
        r.pos = WndPoint(-1, -1);
    };
    auto start = [&]() {
        m_doubleClickWnd = window;
        r.state = 1;
        r.time = now;
        r.pos = point;
    };
    // The time runs from the press, so a button held longer than the delay clears the record on
    // release and arms no click. The unsigned difference stays right when the clock wraps.
    if (window != m_doubleClickWnd || now - r.time > Delay())
    {
        if (down)
            start();
        else
            clear();
    }
    else if (r.state == 1)
    {
        if (down)
        {
            r.time = now;
            r.pos = point;
        }
        else
        {
            // The time of the press is kept, so the second press is still measured from the first
            // one.
            r.state = 2;
            DeliverDelayedClick(window, true, point);
        }
    }
    else if (r.state == 2)
    {
        if (down)
        {
            // Must be read before clear(), which sets the position to (-1, -1).
            firstPoint = r.pos;
            clear();
            // Without this the pair would also be reported as a single click.
            g_delayedClick.armed = false;
            return true;
        }
        clear();
    }
    firstPoint = r.pos;
    return false;
}

// With arm it only records the click. Without arm it delivers the recorded click once the delay
// has passed, and returns true if it did.
bool WndStation::DeliverDelayedClick(Wnd* window, bool arm, const WndPoint& point)
{
    if (!window || window != m_doubleClickWnd)
        return false;
    DelayedClickRecord& r = g_delayedClick;
    if (arm)
    {
        r.pos = point;
        r.time = Now();
        r.armed = true;
        return false;
    }
    // This wait starts at the release, while the double click is timed from the press. With a
    // delay of 300, a press at 1000 and a release at 1080, a second press counts until 1300 and
    // the single click goes out only after 1380, so the two cannot overlap.
    if (!r.armed || Now() - r.time <= Delay())
        return false;
    // Disarmed before the handler runs, so a nested call cannot deliver the same click twice. The
    // position is copied because the handler may cause the shared record to change.
    r.armed = false;
    WndPoint pos = r.pos;
    bool isStation = window == this;
    window->OnClick(pos);
    if (isStation)
    {
        AppMessage click;
        click.m_type = WM_STATION_CLICK;
        click.m_time = g_Kernel->GetTimer()->GetTime() * 0.001;
        click.SetWords(static_cast<int16_t>(pos.x), static_cast<int16_t>(pos.y), 0, 0);
        OnUserMessage(click);
    }
    return true;
}
