/*
 * Maps between an integer in a range and the place of a thumb along the bar. A press takes the
 * capture and goes through OnMouseMove, which turns the pointer into a value for SetValue; Draw
 * does the reverse. SetValue is the one place that clamps and notifies, and SetRange ends in it,
 * so changing the limits reports too.
 */
#include "ui/SliderWnd.h"

#include "plugins/RenderDevice.h"
#include "ui/GfxServer.h"
#include "ui/WndStation.h"

IMPLEMENT_RTCLASS(SliderWnd, Wnd, nullptr)

namespace {

const uint32_t kSliderStyle = 0x43200;

int ClampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

SliderWnd::SliderWnd()
{
    m_style = kSliderStyle;
}

SliderWnd::SliderWnd(const SliderWnd& other) : Wnd(other) {}

SliderWnd::~SliderWnd() {}

Object* SliderWnd::Clone()
{
    return new SliderWnd(*this);
}

int SliderWnd::Create(const CStr& text, uint32_t style, const WndRect& rect, int id)
{
    if (!Wnd::Create(text, style, rect, id))
        return 0;
    // Set before SetRange because SetValue notifies only with this flag, so creating the slider
    // already reports a value to the parent.
    m_style |= WS_NOTIFY_MOUSE;
    SetRange(0, 10);
    float ratio = g_GfxServer ? g_GfxServer->GetSliderNotchWidthRatio() : 0.75f;
    // Worked out only here, from the height at creation: 0.75 of 32 gives 24.
    m_thumbWidth = ratio * rect.height;
    return 1;
}

int SliderWnd::CreateSimple(float width, int id)
{
    float height = static_cast<float>(g_GfxServer ? g_GfxServer->GetSliderHeight() : 32);
    return Create(CStr(), 0, WndRect(0, 0, width, height), id);
}

void SliderWnd::SetValue(int value)
{
    m_value = ClampInt(value, m_min, m_max);
    if (m_style & WS_NOTIFY_MOUSE)
        NotifyParent(WN_VALUE_CHANGED, AIParam(), false);
}

void SliderWnd::SetRange(int min, int max)
{
    m_min = min;
    // Limits given in the wrong order collapse to the minimum: (5, 2) becomes 5..5.
    m_max = max > min ? max : min;
    SetValue(ClampInt(m_value, m_min, m_max));
}

int SliderWnd::Draw(const WndDrawContext& ctx)
{
    if (!g_GfxServer)
        return 1;
    float W = m_org.width, H = m_org.height;
    uint32_t c = IsDrawnDisabled() ? 3u : m_wndColor;
    int left = g_GfxServer->GetStdTexture(GfxServer::STD_SLIDER_LEFT);
    float e = 0.0f;
    if (RenderDevice* device = UiRenderDevice())
    {
        int width = 0, height = 0;
        device->GetTextureSize(left, &width, &height);
        float w = static_cast<float>(width), h = static_cast<float>(height);
        device->ScreenToVirtual(&w, &h);
        e = w;
    }
    g_GfxServer->DrawTexture(ctx, WndRect(0, 0, e, H), c, left);
    g_GfxServer->DrawTexture(ctx, WndRect(W - e, 0, e, H), c, g_GfxServer->GetStdTexture(GfxServer::STD_SLIDER_RIGHT));
    // The body texture spans one bar height per repeat: a width of 200, ends of 10 and a height of
    // 30 give u = 6.
    float u = H != 0.0f ? (W - 2 * e) / H : 0.0f;
    g_GfxServer->DrawTextureUV(ctx, WndRect(e, 0, W - 2 * e, H), c,
                               g_GfxServer->GetStdTexture(GfxServer::STD_SLIDER_BODY), 0.0f, 0.0f, u, 1.0f);
    // An empty range has its thumb at the left end.
    float D = m_max != m_min ? static_cast<float>(m_value - m_min) / static_cast<float>(m_max - m_min) : 0.0f;
    g_GfxServer->DrawTexture(ctx, WndRect((W - m_thumbWidth) * D, 0, m_thumbWidth, H), c,
                             g_GfxServer->GetStdTexture(GfxServer::STD_SLIDER_THUMB));
    return 1;
}

int SliderWnd::OnLButton(int down, const WndPoint& point)
{
    m_dragging = down != 0;
    if (g_WndStation)
        g_WndStation->SetCapture(down ? this : nullptr);
    OnMouseMove(point, WndPoint(0, 0));
    return 1;
}

int SliderWnd::OnMouseMove(const WndPoint& point, const WndPoint&)
{
    if (!g_WndStation || g_WndStation->GetCapture() != this)
        m_dragging = false;
    if (!m_dragging)
        return 1;
    float span = m_org.width - m_thumbWidth;
    // Half the thumb is taken off so that its centre follows the pointer: on a bar of 200 with a
    // thumb of 24, x = 100 gives 88 / 176 = 0.5. A thumb as wide as the bar gives 0.
    float f = span > 0.0f ? (point.x - m_thumbWidth * 0.5f) / span : 0.0f;
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    // The cast truncates, so over 0..10 a fraction of 0.99 still gives 9, and the maximum needs
    // the full 1.
    SetValue(m_min + static_cast<int>(static_cast<float>(m_max - m_min) * f));
    return 1;
}
