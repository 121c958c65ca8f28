// Wnd's default drawing: drop shadow, pane or texture, caption.
#include "ui/Wnd.h"

#include "ui/GfxServer.h"

// Paints the window in layers, from back to front: the shadow, then the texture or named pane,
// then the caption. WS_NO_PANE drops the shadow together with the pane, as DrawPane paints both,
// but leaves the caption. A window drawn as disabled uses colour 3 for the pane and its own markup
// for the text.
int Wnd::Draw(const WndDrawContext& ctx)
{
    if (!(m_style & WS_NO_PANE))
        DrawPane(ctx, IsDrawnDisabled() ? 3u : m_wndColor);
    DrawCaption(ctx);
    return 1;
}

int Wnd::DrawOver(const WndDrawContext&)
{
    return 1;
}

// The shadow lies outside the window's rectangle, so the copy of the context gets a clip rectangle
// of the parent's size. Without a parent the clip stays as it was.
WndDrawContext Wnd::ShadowContext(const WndDrawContext& ctx) const
{
    WndDrawContext shadow = ctx;
    if (Wnd* parent = GetParentWnd())
    {
        WndRect p = parent->GetRect();
        shadow.clipRect = WndRect(0, 0, p.width, p.height);
    }
    return shadow;
}

int Wnd::DrawPane(const WndDrawContext& ctx, uint32_t colour)
{
    if (!g_GfxServer)
        return 0;
    float w = m_org.width, h = m_org.height;
    if (m_style & WS_SHADOW)
    {
        WndDrawContext shadow = ShadowContext(ctx);
        // For a window of 200 by 100 the right strip covers x 200 to 215 and y 15 to 115, the
        // lower one x 15 to 200 and y 100 to 115. They meet without overlapping, so the corner is
        // not darkened twice.
        g_GfxServer->FillRect(shadow, WndRect(w, 15, 15, h), 0x80000000u);
        g_GfxServer->FillRect(shadow, WndRect(15, h, w - 15, 15), 0x80000000u);
    }
    WndRect rect(0, 0, w, h);
    if (m_texture >= 0)
        g_GfxServer->DrawTexture(ctx, rect, colour, m_texture);
    else
        g_GfxServer->DrawPane(ctx, rect, colour, m_paneFlags, m_paneName, m_paneState);
    return 1;
}

int Wnd::DrawCaption(const WndDrawContext& ctx)
{
    if (m_caption.empty() || !g_GfxServer)
        return 0;
    const CStr& markup =
        IsDrawnDisabled() ? m_disabledTextColorMarkup : m_textColorMarkup;
    float W = ctx.screenClientRect.width, H = ctx.screenClientRect.height;
    float tw = 0, th = 0;
    g_GfxServer->MeasureText(m_caption, m_font, m_wrap, W, tw, th);
    bool centred = (m_style & WS_CAPTION_HCENTRE) != 0;
    float x = 0;
    // x is the text's anchor, not always its left edge. With W = 200 and tw = 80, format 0 gives
    // the middle, 100; centred, formats 1 and 3 give the left edge, 60, and format 2 the right
    // edge, 140.
    switch (m_format)
    {
    case 0:
        x = W / 2;
        break;
    case 1:
    case 3:
        x = centred ? (W - tw) / 2 : 0;
        break;
    case 2:
        x = centred ? (W + tw) / 2 : W;
        break;
    default:
        x = 0;
        break;
    }
    // Text wider than the window would start outside it: tw = 300 in W = 200 gives -50 for format
    // 1, which becomes 0.
    if (centred || m_format == 0)
        x = x < 0 ? 0 : (x > W ? W : x);
    float y = (m_style & WS_CAPTION_VCENTRE) ? (H - th) / 2 : 0;
    float offset[2] = {x, y};
    g_GfxServer->DrawText(ctx, offset, markup + m_caption, m_font, m_wrap, m_format);
    return 1;
}
