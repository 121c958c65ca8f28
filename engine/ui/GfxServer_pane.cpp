// Pane drawing: background, edge bars and corners of a named pane in one
// textured bracket. A missing texture is substituted by its mirror where
// the frame style allows it, else left out.
#include "ui/GfxServer.h"

#include "plugins/RenderDevice.h"
#include "ui/BackgroundStyle.h"
#include "ui/FrameStyle.h"
#include "ui/Pane.h"

namespace {

const int kSamplerPane = 4;

}  // namespace

// The device and the pane are settled before the bracket opens, so the early return has no state
// to restore. Background, bars and corners are then drawn in that order, and later parts lie over
// earlier ones.
void GfxServer::DrawPane(const WndDrawContext& ctx, const WndRect& rect, unsigned colour, unsigned flags,
                         const CStr& paneName, int state)
{
    RenderDevice* device = Device();
    Pane* pane = FindPane(paneName);
    if (!pane)
        pane = FindPane("defaultWnd");
    if (!device || !pane)
        return;
    OpenTexturedBracket(*device, kSamplerPane);

    FrameStyle* frame = pane->FrameFor(state);
    float c = frame ? static_cast<float>(frame->m_cornerSize) : 0.0f;
    // Corners need a rectangle larger than one corner both ways: with a corner size of 32, a 200 x
    // 30 pane gets none. The size is then set to 0 so that the bars run the full length of the
    // edges instead of leaving gaps.
    bool corners = rect.width > c && rect.height > c && (flags & PANE_CORNERS);
    if (!corners)
        c = 0.0f;
    if (flags & PANE_BACKGROUND)
        DrawPaneBackground(*device, ctx, rect, colour, flags, *pane, state);
    if (frame)
    {
        if (flags & PANE_BARS)
            DrawPaneBars(*device, ctx, rect, colour, *frame, c);
        // The top-left texture stands in for each missing corner, so without it no corner is
        // drawn.
        if (corners && frame->m_textures[FrameStyle::CORNER_TL] >= 0)
            DrawPaneCorners(*device, ctx, rect, colour, *frame, c);
    }
    CloseTexturedBracket(*device);
}

void GfxServer::DrawPaneBackground(RenderDevice& device, const WndDrawContext& ctx, const WndRect& rect,
                                   unsigned colour, unsigned flags, const Pane& pane, int state)
{
    // The range check keeps an unknown state from indexing outside the array. Such a state, or one
    // without a usable texture, takes the background of state 0.
    BackgroundStyle* bg = state >= 0 && state < Pane::STATE_COUNT ? pane.m_backgrounds[state] : nullptr;
    if (!bg || bg->m_texture < 0)
        bg = pane.m_backgrounds[0];
    if (!bg || bg->m_texture < 0)
        return;
    // The counts come from the whole rectangle, so an inset area shrinks
    // the tiles with it.
    float m = bg->m_repeatU ? RepeatCount(device, bg->m_texture, rect.width, true) : 1.0f;
    float n = bg->m_repeatV ? RepeatCount(device, bg->m_texture, rect.height, false) : 1.0f;
    WndRect area = rect;
    // The background is inset by the full bar thickness on all four sides, and only when bars or
    // corners were asked for. With bars of 8, a pane 100 wide has an area 84 wide starting at x +
    // 8; two repeats counted over 100 are then 42 wide each.
    if (pane.m_innerBg && (flags & (PANE_BARS | PANE_CORNERS)))
    {
        FrameStyle* frame = pane.FrameFor(state);
        float b = frame ? static_cast<float>(frame->m_barTexWidth) : 0.0f;
        area = WndRect(rect.x + b, rect.y + b, rect.width - 2 * b, rect.height - 2 * b);
    }
    DrawTexturedQuad(device, ctx, bg->m_texture, area, colour, 0.0f, 0.0f, m, n);
}

// Left and top lead their pairs: without the left texture neither side bar is drawn, and without
// the top one neither horizontal bar. A missing right or bottom bar is its partner drawn with the
// coordinates across the bar swapped.
void GfxServer::DrawPaneBars(RenderDevice& device, const WndDrawContext& ctx, const WndRect& rect, unsigned colour,
                             const FrameStyle& frame, float c)
{
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const float bw = static_cast<float>(frame.m_barTexWidth);
    const int* t = frame.m_textures;
    // Bars run between the corners; their repeat counts are over that span.
    auto along = [&](int texture, float length, bool horizontal) {
        // Without the repeat flag the texture is stretched once over the whole span. The count
        // goes into v for side bars and u for horizontal ones, matching the wrapping
        // FrameStyle::Read chose for them.
        return frame.m_barRepeat ? RepeatCount(device, texture, length, horizontal) : 1.0f;
    };
    if (t[FrameStyle::BAR_LEFT] >= 0)
    {
        // With a height of 200 and corners of 32 the span is 136, from y + 32 to y + 168.
        const float span = h - 2 * c;
        int left = t[FrameStyle::BAR_LEFT];
        DrawTexturedQuad(device, ctx, left, WndRect(x, y + c, bw, span), colour, 0, 0, 1, along(left, span, false));
        WndRect right(x + w - bw, y + c, bw, span);
        if (t[FrameStyle::BAR_RIGHT] >= 0)
            DrawTexturedQuad(device, ctx, t[FrameStyle::BAR_RIGHT], right, colour, 0, 0, 1,
                             along(t[FrameStyle::BAR_RIGHT], span, false));
        else
            DrawTexturedQuad(device, ctx, left, right, colour, 1, 0, 0, along(left, span, false));
    }
    if (t[FrameStyle::BAR_TOP] >= 0)
    {
        const float span = w - 2 * c;
        int top = t[FrameStyle::BAR_TOP];
        DrawTexturedQuad(device, ctx, top, WndRect(x + c, y, span, bw), colour, 0, 0, along(top, span, true), 1);
        WndRect bottom(x + c, y + h - bw, span, bw);
        if (t[FrameStyle::BAR_BOTTOM] >= 0)
            DrawTexturedQuad(device, ctx, t[FrameStyle::BAR_BOTTOM], bottom, colour, 0, 0,
                             along(t[FrameStyle::BAR_BOTTOM], span, true), 1);
        else
            DrawTexturedQuad(device, ctx, top, bottom, colour, 0, 1, along(top, span, true), 0);
    }
}

// The caller has checked that the top-left texture exists, so it can be used here without a test.
// Bottom-right swaps both coordinates, bottom-left only v and top-right only u, which turns the
// corner's outer side towards the pane's own corner each time.
void GfxServer::DrawPaneCorners(RenderDevice& device, const WndDrawContext& ctx, const WndRect& rect,
                                unsigned colour, const FrameStyle& frame, float c)
{
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const int* t = frame.m_textures;
    const int tl = t[FrameStyle::CORNER_TL];
    DrawTexturedQuad(device, ctx, tl, WndRect(x, y, c, c), colour, 0, 0, 1, 1);
    // A missing corner is the top-left one mirrored into place.
    WndRect br(x + w - c, y + h - c, c, c);
    if (t[FrameStyle::CORNER_BR] >= 0)
        DrawTexturedQuad(device, ctx, t[FrameStyle::CORNER_BR], br, colour, 0, 0, 1, 1);
    else
        DrawTexturedQuad(device, ctx, tl, br, colour, 1, 1, 0, 0);
    WndRect bl(x, y + h - c, c, c);
    if (t[FrameStyle::CORNER_BL] >= 0)
        DrawTexturedQuad(device, ctx, t[FrameStyle::CORNER_BL], bl, colour, 0, 0, 1, 1);
    else
        DrawTexturedQuad(device, ctx, tl, bl, colour, 0, 1, 1, 0);
    WndRect tr(x + w - c, y, c, c);
    if (t[FrameStyle::CORNER_TR] >= 0)
        DrawTexturedQuad(device, ctx, t[FrameStyle::CORNER_TR], tr, colour, 0, 0, 1, 1);
    else
        DrawTexturedQuad(device, ctx, tl, tr, colour, 1, 0, 0, 1);
}
