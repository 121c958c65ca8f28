/*
 * Keeps the scroll position as a fraction of the range and works out the track and thumb
 * rectangles from it and the style whenever they are needed. SetContentSize must run before
 * SetOffset, since it sets the range that turns pixels into a fraction. Drags reach OnMouseMove
 * through OnLButton and the capture held by g_WndStation, while clicks on the arrows arrive in
 * OnNotify. Both paths clamp the position and tell the parent only when it has changed.
 */
#include "ui/ScrollWnd.h"

#include "ui/GfxServer.h"
#include "ui/Pane.h"
#include "ui/ScrollStyle.h"
#include "ui/WndStation.h"

#include <algorithm>

IMPLEMENT_RTCLASS(ScrollWnd, Wnd, nullptr)

namespace {

const uint32_t kScrollStyle = 0x140260;

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

// ---- ScrollArrowButton

ScrollArrowButton::ScrollArrowButton()
{
    m_style &= ~uint32_t(WS_TAKES_FOCUS | WS_FOCUSABLE);
    m_style |= WS_NOTIFY_MOUSE | WS_PASS_MOUSE;
    SetSaveFlag(false);
}

ScrollArrowButton::~ScrollArrowButton() {}

int ScrollArrowButton::OnLButton(int down, const WndPoint& point)
{
    // The press and release are the button's own; other mouse input still
    // reaches the bar.
    WndRef self(this);
    // Lifting the pass flag for the length of the base call keeps this press from also reaching
    // the bar, where it would start a drag. The call may destroy the button, hence the check
    // before the flag is put back; only a bit that was set before is restored.
    uint32_t passed = m_style & WS_PASS_MOUSE;
    m_style &= ~uint32_t(WS_PASS_MOUSE);
    int result = ButtonWnd::OnLButton(down, point);
    if (self.Get())
        m_style |= passed;
    return result;
}

// ---- ScrollWnd

ScrollWnd::ScrollWnd()
{
    m_style = kScrollStyle;
    SetSaveFlag(false);
}

// m_vertical starts at 0 in the copy, so it counts as horizontal until Setup runs, whatever the
// source was.
ScrollWnd::ScrollWnd(const ScrollWnd& other) : Wnd(other) {}

ScrollWnd::~ScrollWnd() {}

Object* ScrollWnd::Clone()
{
    return new ScrollWnd(*this);
}

ScrollStyle* ScrollWnd::Style() const
{
    return g_GfxServer ? g_GfxServer->GetScrollPane(m_scrollPaneName) : nullptr;
}

int ScrollWnd::Create(const CStr&, uint32_t, const WndRect& rect, int)
{
    return Setup(rect, true);
}

int ScrollWnd::Setup(const WndRect& rect, bool vertical)
{
    if (!Wnd::Create(CStr(), m_style, rect, 0))
        return 0;
    m_vertical = vertical ? 1 : 0;
    // A second set-up keeps the buttons it made the first time.
    auto keepButton = [this](ScrollArrowButton*& button, int id) {
        if (button && HasChild(button))
            return;
        button = new ScrollArrowButton;
        button->Create(CStr(), 0, WndRect(), id);
        if (!AddChild(button))
        {
            // A button that was not added has no parent to own it, so it is deleted here and the
            // pointer nulled, which the other methods test for.
            delete button;
            button = nullptr;
        }
    };
    keepButton(m_prevButton, PREV_BUTTON_ID);
    keepButton(m_nextButton, NEXT_BUTTON_ID);
    // On a vertical bar with a style, applying the same name again gives new buttons their panes
    // and replaces the empty rectangles they were created with.
    SetScrollPaneName(m_scrollPaneName);
    return 1;
}

void ScrollWnd::SetContentSize(float width, float height)
{
    float view = m_vertical ? m_org.height : m_org.width;
    float content = m_vertical ? height : width;
    // A view of 200 and content of 500 give a range of 300. The position is kept as a fraction
    // when the range changes, so 0.5 means 150 pixels here but 200 once the range is 400.
    if (content <= view)
    {
        m_position = 0.0f;
        m_range = 0.0f;
    }
    else
        m_range = content - view;
    ScrollStyle* style = Style();
    m_thumbLength = style ? style->m_thumbSize[m_vertical ? 1 : 0] : 30.0f;
}

void ScrollWnd::SetOffset(float pixels)
{
    m_position = m_range > 0.001f ? pixels / m_range : 0.0f;
    m_position = Clamp01(m_position);
}

void ScrollWnd::Show(bool visible)
{
    Wnd::Show(visible);
    if (m_prevButton)
        m_prevButton->Show(visible);
    if (m_nextButton)
        m_nextButton->Show(visible);
}

void ScrollWnd::Enable(bool enabled)
{
    Wnd::Enable(enabled);
    if (m_prevButton)
        m_prevButton->Enable(enabled);
    if (m_nextButton)
        m_nextButton->Enable(enabled);
}

void ScrollWnd::SetScrollPaneName(const CStr& name)
{
    Wnd::SetScrollPaneName(name);
    ScrollStyle* style = Style();
    if (!m_vertical || !style)
        return;
    if (m_prevButton)
        m_prevButton->SetPaneName(style->m_prevPane);
    if (m_nextButton)
        m_nextButton->SetPaneName(style->m_nextPane);
    PlaceButtons();
}

void ScrollWnd::SetRect(const WndRect& rect, bool setBase)
{
    Wnd::SetRect(rect, setBase);
    PlaceButtons();
}

void ScrollWnd::PlaceButtons()
{
    ScrollStyle* style = Style();
    if (!m_vertical || !style)
        return;
    float S = style->GetWidth();
    float bw = style->m_buttonSize[0], bh = style->m_buttonSize[1];
    float e = (S - bw) * 0.5f;
    if (m_prevButton)
        m_prevButton->SetRect(WndRect(e, 0, bw, bh), true);
    if (m_nextButton)
        m_nextButton->SetRect(WndRect(e, m_org.height - bh, bw, bh), true);
}

WndRect ScrollWnd::GetTrackRect() const
{
    ScrollStyle* style = Style();
    if (!style)
        return WndRect();
    float S = style->GetWidth();
    float bar = style->m_barWidth;
    float bw = style->m_buttonSize[0], bh = style->m_buttonSize[1];
    if (m_vertical)
        return WndRect((S - bar) * 0.5f, bh, bar, m_org.height - 2 * bh);
    return WndRect(bw, (S - bar) * 0.5f, m_org.width - 2 * bw, bar);
}

WndRect ScrollWnd::GetThumbRect() const
{
    ScrollStyle* style = Style();
    if (!style)
        return WndRect();
    float S = style->GetWidth();
    WndRect t = GetTrackRect();
    // The thumb travels the track less its own length: on a track from 20 to 180, a length of 40
    // at position 0.5 starts at 20 + 120 * 0.5 = 80, and at position 1 it ends at 180.
    if (m_vertical)
        return WndRect((S - style->m_thumbSize[0]) * 0.5f, t.y + (t.height - m_thumbLength) * m_position,
                       style->m_thumbSize[0], m_thumbLength);
    return WndRect(t.x + (t.width - m_thumbLength) * m_position, (S - style->m_thumbSize[1]) * 0.5f, m_thumbLength,
                   style->m_thumbSize[1]);
}

int ScrollWnd::Draw(const WndDrawContext& ctx)
{
    ScrollStyle* style = Style();
    if (!style || !g_GfxServer)
        return 1;
    WndRect track = GetTrackRect();
    WndRect bar = track;
    // Only the drawn pane is stretched; the thumb still travels within the unstretched track.
    bar.y -= style->m_space;
    bar.height += 2 * style->m_space;
    bool disabled = IsDrawnDisabled();
    uint32_t colour = m_wndColor;
    int state = 0;
    if (disabled)
    {
        Pane* pane = g_GfxServer->FindPane(style->m_barPane);
        if (pane && (pane->m_frames[3] || pane->m_backgrounds[3]))
            state = 3;
        else
            colour = 3;
    }
    g_GfxServer->DrawPane(ctx, bar, colour, 7, style->m_barPane, state);
    float trackLength = m_vertical ? track.height : track.width;
    if (!disabled && m_thumbLength <= trackLength)
        g_GfxServer->DrawTextureUV(ctx, GetThumbRect(), colour, style->m_thumbTexture, 0.0f, 0.0f, 1.0f, 1.0f);
    return 1;
}

int ScrollWnd::OnLButton(int down, const WndPoint& point)
{
    m_dragging = down != 0;
    if (g_WndStation)
        g_WndStation->SetCapture(down ? this : nullptr);
    // The zero delta makes OnMouseMove measure the grab point anew. The capture has to be taken
    // first, because OnMouseMove ends a drag without it.
    OnMouseMove(point, WndPoint(0, 0));
    return 1;
}

int ScrollWnd::OnMouseMove(const WndPoint& point, const WndPoint& delta)
{
    WndRef self(this);
    Wnd::OnMouseMove(point, delta);
    if (!self.Get())
        return 1;
    if (!g_WndStation || g_WndStation->GetCapture() != this)
        m_dragging = false;
    if (!m_dragging)
        return 1;
    WndRect track = GetTrackRect();
    float p = m_vertical ? point.y : point.x;
    float start = m_vertical ? track.y : track.x;
    float length = m_vertical ? track.height : track.width;
    if (delta.x == 0.0f && delta.y == 0.0f)
    {
        WndRect thumb = GetThumbRect();
        // Pressing at 90 on a 40 long thumb that starts at 80 stores 10, so the thumb stays put. A
        // press beyond the thumb is cut to 39 and one before it to 0, which brings the nearer end
        // of the thumb to the pointer.
        float grab = p - (m_vertical ? thumb.y : thumb.x);
        grab = std::min(grab, m_thumbLength - 1.0f);
        m_grabOffset = std::max(grab, 0.0f);
    }
    // A thumb as long as the track has nowhere to go.
    if (length - m_thumbLength <= 0.0f)
        return 1;
    float old = m_position;
    m_position = Clamp01((p - start - m_grabOffset) / (length - m_thumbLength));
    if (m_position != old)
        NotifyParent(WN_VALUE_CHANGED, AIParam(), false);
    return 1;
}

int ScrollWnd::OnNotify(Wnd* sender, int senderId, int code, const AIParam& param)
{
    WndRef self(this);
    if (m_style & WS_PASS_NOTIFY)
        PassNotifyToParent(sender, senderId, code, param);
    if (!self.Get() || code != WN_CLICK)
        return 1;
    // Nothing to scroll: an arrow changes nothing.
    if (m_range <= 0.001f)
        return 1;
    // An arrow moves by one view length: a view of 200 over a range of 300 steps 0.667, which is
    // 200 pixels. With a view longer than the range the step exceeds 1 and the clamp lands on an
    // end.
    float step = (m_vertical ? m_org.height : m_org.width) / m_range;
    float old = m_position;
    if (senderId == PREV_BUTTON_ID)
        m_position = Clamp01(m_position - step);
    else if (senderId == NEXT_BUTTON_ID)
        m_position = Clamp01(m_position + step);
    if (m_position != old)
        NotifyParent(WN_VALUE_CHANGED, AIParam(), true);
    return 1;
}
