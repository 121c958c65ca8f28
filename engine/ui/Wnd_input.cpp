// Wnd's mouse handlers and dragging.
#include "ui/Wnd.h"

#include "ui/WndStation.h"

namespace {

AIParam PointParam(const WndPoint& point)
{
    AIParam param;
    param.SetRange(AIParamRange{point.x, point.y});
    return param;
}

}  // namespace

// Starts the tooltip countdown of 500 ms, which RunTooltipTimer works off. A window without a tip
// or a parent gets none.
int Wnd::OnMouseEnter()
{
    m_mouseOver = 1;
    if (!m_tip.empty() && GetParentWnd())
        m_tooltipTimer = 500;
    if (m_style & WS_NOTIFY_MOUSE)
        NotifyParent(WN_MOUSE_ENTER, AIParam(), false);
    return 1;
}

int Wnd::OnMouseLeave()
{
    m_mouseOver = 0;
    // Forgets presses, so a button pressed here, moved away and released after coming back is not
    // reported as a click.
    m_pressedButtons = 0;
    DestroyTooltip();
    if (m_style & WS_NOTIFY_MOUSE)
        NotifyParent(WN_MOUSE_LEAVE, AIParam(), false);
    return 1;
}

// The parent is served first and its handler may destroy this window, so self is tested before
// m_dragging is read.
int Wnd::OnMouseMove(const WndPoint& point, const WndPoint& delta)
{
    WndRef self(this);
    Wnd* parent = GetParentWnd();
    if ((m_style & WS_PASS_MOUSE) && parent)
        parent->OnMouseMove(ToParentCoords(point), delta);
    if (self.Get() && m_dragging)
        DragMove(point);
    return 1;
}

// Handles the click report, the pass to the parent, dragging and focus in this order. Each of the
// outside calls may destroy the window, hence the repeated tests of self.
int Wnd::OnLButton(int down, const WndPoint& point)
{
    WndRef self(this);
    if (m_style & WS_NOTIFY_MOUSE)
    {
        // Such windows only track the button here. Their WN_CLICK comes from OnClick, once the
        // station knows that no second press followed.
        if (m_style & WS_DOUBLE_CLICKS)
        {
            if (down)
                m_pressedButtons |= 1;
            else
                m_pressedButtons &= ~1;
        }
        else if (down)
            m_pressedButtons |= 1;
        else
        {
            // A release counts as a click only if the press was seen here too. The bit is cleared
            // before NotifyParent, after which the window may be gone.
            bool pressed = (m_pressedButtons & 1) != 0;
            m_pressedButtons &= ~1;
            if (pressed)
                NotifyParent(WN_CLICK, PointParam(point), false);
        }
    }
    if (!self.Get())
        return 1;
    Wnd* parent = GetParentWnd();
    if ((m_style & WS_PASS_MOUSE) && parent)
    {
        parent->OnLButton(down, ToParentCoords(point));
        if (!self.Get())
            return 1;
    }
    if (point.x < 0 || point.y < 0 || point.x >= m_org.width || point.y >= m_org.height)
        return 0;
    if (m_style & WS_DRAGGABLE)
    {
        if (down && !m_dragging)
            BeginDrag(point);
        else if (m_dragging)
        {
            DragTo(point);
            if (g_WndStation)
                g_WndStation->SetCapture(nullptr);
            // Written again after the capture is given up, so the position worked out by DragTo
            // has the last word.
            m_org.x = m_dragOrigin.x;
            m_org.y = m_dragOrigin.y;
            m_dragging = 0;
        }
    }
    if ((m_style & WS_FOCUSABLE) && g_WndStation)
    {
        g_WndStation->SetActiveWindow(this);
        if (!self.Get())
            return 1;
    }
    DestroyTooltip();
    return 1;
}

namespace {

// The right and middle buttons: bit is the pressed bit, code the report.
int OtherButton(Wnd* w, uint8_t& pressed, int bit, int code, int down, const WndPoint& point)
{
    // The pressed bits are 1 for left, 2 for right and 4 for middle, all in one member. A release
    // without a press seen here is ignored.
    if (w->GetStyle() & WS_NOTIFY_MOUSE)
    {
        if (down)
            pressed |= bit;
        else if (pressed & bit)
        {
            // Cleared before the report, since pressed refers into the window and the parent's
            // handler may destroy it.
            pressed &= ~bit;
            w->NotifyParent(code, PointParam(point), false);
        }
    }
    return 1;
}

}  // namespace

// Reports a completed right click as WN_RCLICK and then offers the raw event to the parent, for
// presses and releases alike.
int Wnd::OnRButton(int down, const WndPoint& point)
{
    WndRef self(this);
    OtherButton(this, m_pressedButtons, 2, WN_RCLICK, down, point);
    Wnd* parent = self.Get() ? GetParentWnd() : nullptr;
    if ((m_style & WS_PASS_MOUSE) && parent)
        parent->OnRButton(down, ToParentCoords(point));
    return 1;
}

int Wnd::OnMButton(int down, const WndPoint& point)
{
    WndRef self(this);
    OtherButton(this, m_pressedButtons, 4, WN_MCLICK, down, point);
    Wnd* parent = self.Get() ? GetParentWnd() : nullptr;
    if ((m_style & WS_PASS_MOUSE) && parent)
        parent->OnMButton(down, ToParentCoords(point));
    return 1;
}

// The report carries only the second point, while the parent's handler gets both, converted to its
// own coordinates. The parent is called even if it lacks WS_DOUBLE_CLICKS itself.
int Wnd::OnDoubleClick(const WndPoint& firstPoint, const WndPoint& point)
{
    WndRef self(this);
    if (m_style & WS_NOTIFY_MOUSE)
        NotifyParent(WN_DOUBLE_CLICK, PointParam(point), false);
    Wnd* parent = self.Get() ? GetParentWnd() : nullptr;
    if ((m_style & WS_PASS_MOUSE) && parent)
        parent->OnDoubleClick(ToParentCoords(firstPoint), ToParentCoords(point));
    return 1;
}

// Reached through the station's DeliverDelayedClick, so the click arrives later than the release.
// It is the counterpart of the WN_CLICK that OnLButton reports at once for windows without
// WS_DOUBLE_CLICKS.
int Wnd::OnClick(const WndPoint& point)
{
    WndRef self(this);
    if (m_style & WS_NOTIFY_MOUSE)
        NotifyParent(WN_CLICK, PointParam(point), false);
    Wnd* parent = self.Get() ? GetParentWnd() : nullptr;
    if ((m_style & WS_PASS_MOUSE) && parent)
        parent->OnClick(ToParentCoords(point));
    return 1;
}

// The wheel is not reported to the parent as a notification; it only travels up through
// WS_PASS_MOUSE.
int Wnd::OnMouseWheel(int delta, const WndPoint& point)
{
    Wnd* parent = GetParentWnd();
    if ((m_style & WS_PASS_MOUSE) && parent)
        parent->OnMouseWheel(delta, ToParentCoords(point));
    return 1;
}

// ---- dragging

void Wnd::BeginDrag(const WndPoint& point)
{
    // With the capture, HitTarget keeps choosing this window when the mouse leaves its rectangle,
    // so the drag goes on.
    if (g_WndStation)
        g_WndStation->SetCapture(this);
    m_dragging = 1;
    // The pointer's offset within the window; DragTo keeps it constant during the drag.
    m_grabPoint = point;
    m_parentGrabPoint = ToParentCoords(point);
}

void Wnd::DragTo(const WndPoint& point)
{
    // If the window was grabbed at (10, 5) and the pointer is now at (30, 5), both in its own
    // coordinates, the new corner lies at (20, 0) there. That point is then converted for the
    // parent.
    WndPoint origin = ToParentCoords(point - m_grabPoint);
    Wnd* parent = GetParentWnd();
    if ((m_style & WS_DRAG_CLAMPED) && parent)
    {
        // Kept inside the parent's own area, in the parent's coordinates.
        WndRect p = parent->GetRect();
        float maxX = p.width - m_org.width;
        float maxY = p.height - m_org.height;
        // The upper limit comes before zero. A window 400 wide in a parent 300 wide has maxX =
        // -100, and the second test brings it back to 0, so its left edge stays visible.
        if (origin.x > maxX)
            origin.x = maxX;
        if (origin.x < 0)
            origin.x = 0;
        if (origin.y > maxY)
            origin.y = maxY;
        if (origin.y < 0)
            origin.y = 0;
    }
    m_lastDragPoint = point;
    m_dragOrigin = origin;
    m_org.x = origin.x;
    m_org.y = origin.y;
}

// Dragging goes on only while this window holds the capture; if it was lost, the drag ends here.
void Wnd::DragMove(const WndPoint& point)
{
    if (g_WndStation && g_WndStation->GetCapture() == this)
    {
        DragTo(point);
        return;
    }
    DragTo(point);
    if (g_WndStation)
        g_WndStation->SetCapture(nullptr);
    m_org.x = m_parentGrabPoint.x;
    m_org.y = m_parentGrabPoint.y;
    m_dragging = 0;
}

void Wnd::EndDrag(bool keep, const WndPoint& point)
{
    DragTo(point);
    if (g_WndStation)
        g_WndStation->SetCapture(nullptr);
    // With keep the window stays where the DragTo call above put it, clamping included.
    WndPoint p = keep ? m_dragOrigin : m_parentGrabPoint;
    m_org.x = p.x;
    m_org.y = p.y;
    m_dragging = 0;
}
