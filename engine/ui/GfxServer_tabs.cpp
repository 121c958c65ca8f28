// Tab panes: a body under a strip of tab buttons drawn as one outline whose
// top edge opens where the selected tab joins it; and tab buttons drawn as
// textures of their own over an ordinary pane.
//
// Unselected tabs take their textures from the pane's down (state 1)
// frame and background where those have them.
#include "ui/GfxServer.h"

#include "plugins/RenderDevice.h"
#include "ui/BackgroundStyle.h"
#include "ui/FrameStyle.h"
#include "ui/Pane.h"
#include "ui/TabStyle.h"

namespace {

const int kSamplerTabPane = 1;
// The colour of an unselected tab's background when no state 1 background texture exists to set it
// apart from the selected tab.
const unsigned kDisabledColour = 3;

}  // namespace

// Everything one DrawTabPane call works out once and hands to its helpers, in coordinates that
// start at the control's top left corner. It holds the pane and the tabs by reference, so it must
// not outlive that call.
struct GfxServer::TabLayout
{
    const Pane& pane;
    const Vector<WndRect>& tabs;
    unsigned colour;
    unsigned flags;
    int selected;
    int state;
    float w, h;  // the control
    float H;     // the tab strip's height
    // The corner size, the round corner size and the bar's used width. The first two stay 0 unless
    // corners are drawn, so the bars then run on to the ends instead of leaving room for corners.
    float cs, rcs, u;
    const FrameStyle* frame;  // F: the state's frame style, else state 0's
    const FrameStyle* down;   // the down frame style, for unselected tabs

    // The unselected tabs' texture of a slot: the down frame's when it has
    // one, else F's.
    int TabTexture(size_t tab, int slot) const
    {
        // With selected at -1 no index matches, so every tab counts as unselected. The frame must
        // not be null here; the helpers that ask are called only when there is one.
        if (static_cast<int>(tab) != selected && down && down->m_textures[slot] >= 0)
            return down->m_textures[slot];
        return frame->m_textures[slot];
    }
    // A right-hand piece: its own texture unmirrored, else the left-hand
    // one mirrored; for unselected tabs the down frame's pair comes first.
    int TabMirrored(size_t tab, int right, int left, bool& mirrored) const
    {
        const FrameStyle* styles[2] = {static_cast<int>(tab) != selected ? down : nullptr, frame};
        for (const FrameStyle* f : styles)
        {
            if (!f)
                continue;
            // A style with neither piece is passed over, except F, which answers even with -1. If
            // the down frame has right -1 and left 7, the result is 7 mirrored; if it has neither
            // and F has right 9, the result is 9 unmirrored.
            mirrored = f->m_textures[right] < 0;
            if (!mirrored || f->m_textures[left] >= 0 || f == frame)
                return mirrored ? f->m_textures[left] : f->m_textures[right];
        }
        return -1;
    }
};

void GfxServer::DrawTabPane(const WndDrawContext& ctx, const WndRect& rect, unsigned colour, const TabStyle& metrics,
                            const Vector<WndRect>& tabs, int selected, unsigned flags, const CStr& paneName,
                            int state)
{
    RenderDevice* device = Device();
    Pane* pane = FindPane(paneName);
    if (!pane)
        pane = FindPane("defaultTab");
    if (!device || !pane)
        return;
    // Every early return stands above this line, so an opened bracket always reaches its close at
    // the end.
    OpenTexturedBracket(*device, kSamplerTabPane);

    // An index past the last tab becomes -1, no selection. The helpers test only for a negative
    // value before they index the tabs with it.
    if (selected >= static_cast<int>(tabs.size()))
        selected = -1;
    const FrameStyle* frame = pane->FrameFor(state);
    TabLayout t{*pane, tabs, colour, flags, selected, state, rect.width, rect.height, metrics.height,
                0, 0, 0, frame, pane->m_frames[1]};
    if (frame)
    {
        // Set with or without corners, because the opening for the selected tab is worked out from
        // cs - u in both cases.
        t.u = static_cast<float>(frame->m_barUsedWidth);
        if (flags & PANE_CORNERS)
        {
            t.cs = static_cast<float>(frame->m_cornerSize);
            t.rcs = static_cast<float>(frame->m_roundCornerSize);
        }
    }
    // The background goes first so that the bars and corners are painted over it.
    if (flags & PANE_BACKGROUND)
        DrawTabBackground(*device, ctx, t);
    if (frame)
    {
        if (flags & PANE_BARS)
            DrawTabBars(*device, ctx, t);
        if (flags & PANE_CORNERS)
            DrawTabCorners(*device, ctx, t);
    }
    CloseTexturedBracket(*device);
}

void GfxServer::DrawTabBackground(RenderDevice& device, const WndDrawContext& ctx, const TabLayout& t)
{
    const Pane& pane = t.pane;
    // A state out of range, or one whose background has no texture, falls back to state 0. If that
    // has none either, no background is drawn.
    const BackgroundStyle* main = t.state >= 0 && t.state < Pane::STATE_COUNT ? pane.m_backgrounds[t.state] : nullptr;
    if (!main || main->m_texture < 0)
        main = pane.m_backgrounds[0];
    if (!main || main->m_texture < 0)
        return;
    const int alternative = pane.m_backgrounds[1] ? pane.m_backgrounds[1]->m_texture : -1;
    // Every piece tiles by the main texture's size, whichever texture it
    // is drawn with.
    auto piece = [&](const WndRect& r, bool unselectedTab) {
        // A count of 1 stretches the texture once over the piece; otherwise it repeats along that
        // direction.
        float m = main->m_repeatU ? RepeatCount(device, main->m_texture, r.width, true) : 1.0f;
        float n = main->m_repeatV ? RepeatCount(device, main->m_texture, r.height, false) : 1.0f;
        int texture = main->m_texture;
        unsigned colour = t.colour;
        if (unselectedTab)
        {
            if (alternative >= 0)
                texture = alternative;
            else
                colour = kDisabledColour;
        }
        DrawTexturedQuad(device, ctx, texture, r, colour, 0, 0, m, n);
    };
    const bool corners = (t.flags & PANE_CORNERS) != 0;
    // The area is cut into bands so that the rcs squares at the round corners stay free for the
    // corner textures. With w 200, h 150, H 24 and rcs 6, the body fills y 30 to 150 at full
    // width, and the band above it fills y 24 to 30 from x 6 to 194.
    piece(WndRect(0, t.H + t.rcs, t.w, t.h - t.H - t.rcs), false);
    if (corners)
        piece(WndRect(t.rcs, t.H, t.w - 2 * t.rcs, t.rcs), false);
    // Only x and width come from the tab's rectangle; vertically each tab fills the strip from rcs
    // down to H. The remaining rcs at the top is the inset band drawn below, which would have no
    // height without corners.
    for (size_t i = 0; i < t.tabs.size(); ++i)
        piece(WndRect(t.tabs[i].x, t.rcs, t.tabs[i].width, t.H - t.rcs), static_cast<int>(i) != t.selected);
    if (corners)
        for (size_t i = 0; i < t.tabs.size(); ++i)
            piece(WndRect(t.tabs[i].x + t.rcs, 0, t.tabs[i].width - 2 * t.rcs, t.rcs),
                  static_cast<int>(i) != t.selected);
}

void GfxServer::DrawTabBars(RenderDevice& device, const WndDrawContext& ctx, const TabLayout& t)
{
    const FrameStyle& f = *t.frame;
    // The bars are drawn at their full texture width, while u, the part of it in use, decides how
    // far pieces overlap.
    const float bw = static_cast<float>(f.m_barTexWidth);
    const unsigned colour = t.colour;
    auto along = [&](int texture, float length, bool horizontal) {
        return f.m_barRepeat ? RepeatCount(device, texture, length, horizontal) : 1.0f;
    };
    const int left = f.m_textures[FrameStyle::BAR_LEFT], right = f.m_textures[FrameStyle::BAR_RIGHT];
    const int top = f.m_textures[FrameStyle::BAR_TOP], bottom = f.m_textures[FrameStyle::BAR_BOTTOM];
    if (left >= 0)
    {
        // From below the body's round top corner to the top of its bottom corner. With h 150, cs
        // 16, H 24 and rcs 6 the span is 104, from y 30 to y 134.
        const float span = t.h - t.cs - t.H - t.rcs;
        DrawTexturedQuad(device, ctx, left, WndRect(0, t.H + t.rcs, bw, span), colour, 0, 0, 1,
                         along(left, span, false));
        // Without a right texture the left one is drawn with its horizontal texture coordinates
        // running from 1 to 0, which mirrors it.
        WndRect side(t.w - bw, t.H + t.rcs, bw, span);
        if (right >= 0)
            DrawTexturedQuad(device, ctx, right, side, colour, 0, 0, 1, along(right, span, false));
        else
            DrawTexturedQuad(device, ctx, left, side, colour, 1, 0, 0, along(left, span, false));
    }
    // The bottom edge and the tabs' own edges are drawn further down, so a frame without a top
    // texture gets none of them.
    if (top < 0)
        return;

    // The body's top edge, open where the selected tab joins it.
    const float gap = t.cs - t.u;
    const WndRect* sel = t.selected >= 0 ? &t.tabs[t.selected] : nullptr;
    const float end = sel ? sel->x - gap : t.w;
    DrawTexturedQuad(device, ctx, top, WndRect(t.rcs, t.H, end - t.rcs, bw), colour, 0, 0,
                     along(top, end - t.rcs, true), 1);
    if (sel)
    {
        const float start = sel->x + sel->width + gap;
        const float span = t.w - t.rcs - start;
        DrawTexturedQuad(device, ctx, top, WndRect(start, t.H, span, bw), colour, 0, 0, along(top, span, true), 1);
    }
    // The bottom corners are cs wide, unlike the round ones of size rcs at the top. A missing
    // bottom texture is replaced by the top one turned upside down.
    const float bodySpan = t.w - 2 * t.cs;
    WndRect edge(t.cs, t.h - bw, bodySpan, bw);
    if (bottom >= 0)
        DrawTexturedQuad(device, ctx, bottom, edge, colour, 0, 0, along(bottom, bodySpan, true), 1);
    else
        DrawTexturedQuad(device, ctx, top, edge, colour, 0, 1, along(top, bodySpan, true), 0);
    DrawTabEdges(device, ctx, t);
}

// Draws the tops, then the left sides, then the right sides of all tabs. No bottom is drawn, since
// the tabs stand on the body's top edge.
void GfxServer::DrawTabEdges(RenderDevice& device, const WndDrawContext& ctx, const TabLayout& t)
{
    const FrameStyle& f = *t.frame;
    const float bw = static_cast<float>(f.m_barTexWidth);
    const float gap = t.cs - t.u;
    const unsigned colour = t.colour;
    auto along = [&](int texture, float length, bool horizontal) {
        return f.m_barRepeat ? RepeatCount(device, texture, length, horizontal) : 1.0f;
    };
    // Tops and left sides repeat by F's own textures, right sides by the
    // texture they are drawn with.
    for (size_t i = 0; i < t.tabs.size(); ++i)
    {
        const WndRect& r = t.tabs[i];
        int texture = t.TabTexture(i, FrameStyle::BAR_TOP);
        const float span = r.width - 2 * t.rcs;
        DrawTexturedQuad(device, ctx, texture, WndRect(r.x + t.rcs, r.y, span, bw), colour, 0, 0,
                         along(f.m_textures[FrameStyle::BAR_TOP], span, true), 1);
    }
    for (size_t i = 0; i < t.tabs.size(); ++i)
    {
        const WndRect& r = t.tabs[i];
        // The selected tab's sides stop short by the gap, where the joint textures of
        // DrawTabCorners take over. With height 24, rcs 6, cs 16 and u 4 its span is 6, while the
        // other tabs get 18.
        const float d = static_cast<int>(i) == t.selected ? gap : 0.0f;
        const float span = r.height - t.rcs - d;
        int texture = t.TabTexture(i, FrameStyle::BAR_LEFT);
        DrawTexturedQuad(device, ctx, texture, WndRect(r.x, r.y + t.rcs, bw, span), colour, 0, 0, 1,
                         along(f.m_textures[FrameStyle::BAR_LEFT], span, false));
    }
    for (size_t i = 0; i < t.tabs.size(); ++i)
    {
        const WndRect& r = t.tabs[i];
        const float d = static_cast<int>(i) == t.selected ? gap : 0.0f;
        const float span = r.height - t.rcs - d;
        bool mirrored = false;
        int texture = t.TabMirrored(i, FrameStyle::BAR_RIGHT, FrameStyle::BAR_LEFT, mirrored);
        WndRect side(r.x + r.width - bw, r.y + t.rcs, bw, span);
        float n = along(texture, span, false);
        if (mirrored)
            DrawTexturedQuad(device, ctx, texture, side, colour, 1, 0, 0, n);
        else
            DrawTexturedQuad(device, ctx, texture, side, colour, 0, 0, 1, n);
    }
}

// Runs only with a frame and PANE_CORNERS set, so cs and rcs hold the frame's sizes here.
void GfxServer::DrawTabCorners(RenderDevice& device, const WndDrawContext& ctx, const TabLayout& t)
{
    const int* tex = t.frame->m_textures;
    const unsigned colour = t.colour;
    const float cs = t.cs, rcs = t.rcs;
    auto pair = [&](int texture, bool mirrored, const WndRect& r) {
        if (mirrored)
            DrawTexturedQuad(device, ctx, texture, r, colour, 1, 0, 0, 1);
        else
            DrawTexturedQuad(device, ctx, texture, r, colour, 0, 0, 1, 1);
    };
    const int tabTL = tex[FrameStyle::TAB_CORNER_TL], tabTR = tex[FrameStyle::TAB_CORNER_TR];
    // The body's top corners share the tabs' round corner textures and size rcs; the bottom ones
    // have textures of their own at size cs.
    pair(tabTL, false, WndRect(0, t.H, rcs, rcs));
    pair(tabTR >= 0 ? tabTR : tabTL, tabTR < 0, WndRect(t.w - rcs, t.H, rcs, rcs));
    const int bl = tex[FrameStyle::CORNER_BL], br = tex[FrameStyle::CORNER_BR];
    if (bl >= 0)
        pair(bl, false, WndRect(0, t.h - cs, cs, cs));
    pair(br >= 0 ? br : bl, br < 0, WndRect(t.w - cs, t.h - cs, cs, cs));

    for (size_t i = 0; i < t.tabs.size(); ++i)
    {
        const WndRect& r = t.tabs[i];
        pair(t.TabTexture(i, FrameStyle::TAB_CORNER_TL), false, WndRect(r.x, r.y, rcs, rcs));
        bool mirrored = false;
        int right = t.TabMirrored(i, FrameStyle::TAB_CORNER_TR, FrameStyle::TAB_CORNER_TL, mirrored);
        pair(right, mirrored, WndRect(r.x + r.width - rcs, r.y, rcs, rcs));
    }
    if (t.selected < 0)
        return;
    // The joints where the selected tab meets the body's top edge.
    const WndRect& r = t.tabs[t.selected];
    // The joints fill exactly what the bars left open and overlap the tab by u. With cs 16, u 4
    // and a tab at x 50 of width 80, the left one covers 38 to 54 and the right one 126 to 142,
    // meeting the two ends of the top edge.
    const float d = cs - t.u;
    const int jl = tex[FrameStyle::TAB_CORNER_BL], jr = tex[FrameStyle::TAB_CORNER_BR];
    pair(jl, false, WndRect(r.x - d, r.y + r.height - d, cs, cs));
    pair(jr >= 0 ? jr : jl, jr < 0, WndRect(r.x + r.width - t.u, r.y + r.height - d, cs, cs));
}

// The order makes the overlap: unselected buttons, then the pane over their lower ends, then the
// selected button on top, so that it alone seems joined to the pane.
void GfxServer::DrawTabButtons(const WndDrawContext& ctx, const WndRect& rect, unsigned colour,
                               const TabStyle& metrics, const Vector<WndRect>& tabs, const Vector<int>& textures,
                               int selected, unsigned flags, const CStr& paneName, int state)
{
    // Each button needs its texture and one must be selected, or nothing at all is drawn.
    if (textures.size() != tabs.size() || selected < 0 || selected >= static_cast<int>(tabs.size()))
        return;
    for (size_t i = 0; i < tabs.size(); ++i)
        if (static_cast<int>(i) != selected)
            DrawTexture(ctx, tabs[i], colour, textures[i]);
    if (flags & PANE_BARS)
    {
        // The buttons overlap the pane's top edge by its used width.
        Pane* pane = FindPane(paneName);
        // Taken from state 0's frame whatever state is drawn; without a pane or frame there is no
        // overlap.
        const float u = pane && pane->m_frames[0] ? static_cast<float>(pane->m_frames[0]->m_barUsedWidth) : 0.0f;
        const float H = metrics.height;
        // The pane moves up by u and grows by as much, so its bottom stays put. With H 24, u 4 and
        // a height of 150 it starts at 20 and is 130 high.
        DrawPane(ctx, WndRect(0, H - u, rect.width, rect.height - H + u), colour, flags, paneName, state);
    }
    DrawTexture(ctx, tabs[selected], colour, textures[selected]);
}
