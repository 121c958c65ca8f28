/*
 * Draws a button as a pane, a square glyph and a caption, and keeps the device references behind
 * its two glyph ids balanced. CreateWithGlyphs and CreateWithGlyphFiles both go through
 * CreateGlyphButton, which either turns to CreateStandard or creates the base button and then
 * fills in the glyphs. Ids given by a caller get a reference added in SetGlyphs, while ids loaded
 * from files bring one that is kept or given back. Draw and FitToCaption share the caption
 * measuring of g_GfxServer, and without a glyph Draw leaves everything to ButtonWnd.
 */
#include "ui/GlyphButton.h"

#include "ui/FrameStyle.h"
#include "ui/GfxServer.h"
#include "ui/Pane.h"
#include "ui/WndTextureRef.h"

IMPLEMENT_RTCLASS(GlyphButton, ButtonWnd, nullptr)

namespace {

struct StandardKind
{
    const char* name;
    int id;
};

// Indexed by kind, so the rows must keep the order of KIND_OK to KIND_NO.
const StandardKind kStandard[4] = {{"ok", 1}, {"cancel", 3}, {"yes", 1}, {"no", 2}};

}  // namespace

// The size is copied once, so a later change of the server's glyph height does not reach buttons
// that already exist.
GlyphButton::GlyphButton() : m_glyphSize(g_GfxServer ? g_GfxServer->m_glyphHeight : 15.0f) {}

GlyphButton::~GlyphButton()
{
    ReleaseTextureRef(m_glyph);
    ReleaseTextureRef(m_disabledGlyph);
}

Object* GlyphButton::Clone()
{
    return new GlyphButton;
}

int GlyphButton::CreateStandard(const WndRect& rect, int kind)
{
    CStr caption, name;
    int id = 0;
    if (kind >= 0 && kind < 4)
    {
        name = kStandard[kind].name;
        caption = CStr("^") + name + "^";
        id = kStandard[kind].id;
    }
    int glyph = g_GfxServer ? g_GfxServer->GetGlyph(name) : -1;
    // The button takes a reference of its own, so its glyph outlives a replacement in the theme's
    // table. This happens before Create and stands even if that fails.
    SetGlyphs(glyph, -1);
    return ButtonWnd::Create(caption, 0, rect, id);
}

int GlyphButton::CreateGlyphButton(uint32_t style, const WndRect& rect, int kind, const CStr& caption, int id,
                                   int glyph, int disabledGlyph, bool takeLoaded)
{
    if (id == -1 && glyph >= 0 && caption.empty() && kind != KIND_NONE)
    {
        // The standard button takes the theme's glyph; loaded ids are not
        // kept.
        if (takeLoaded)
        {
            ReleaseTextureRef(glyph);
            ReleaseTextureRef(disabledGlyph);
        }
        if (!CreateStandard(rect, kind))
            return 0;
        // Set afterwards because CreateStandard always creates with style 0.
        if (style)
            m_style = style;
        return 1;
    }
    if (!ButtonWnd::Create(caption, style, rect, id))
    {
        // No member holds the loaded ids yet, so their references must be given back here or they
        // would be lost.
        if (takeLoaded)
        {
            ReleaseTextureRef(glyph);
            ReleaseTextureRef(disabledGlyph);
        }
        return 0;
    }
    // Loaded ids move in without a new reference; going through SetGlyphs would leave one too many
    // on each.
    if (takeLoaded)
    {
        ReleaseTextureRef(m_glyph);
        ReleaseTextureRef(m_disabledGlyph);
        m_glyph = glyph;
        m_disabledGlyph = disabledGlyph;
    }
    else
        SetGlyphs(glyph, disabledGlyph);
    return 1;
}

int GlyphButton::CreateWithGlyphs(uint32_t style, const WndRect& rect, int kind, const CStr& caption, int id,
                                  int glyph, int disabledGlyph)
{
    return CreateGlyphButton(style, rect, kind, caption, id, glyph, disabledGlyph, false);
}

int GlyphButton::CreateWithGlyphFiles(uint32_t style, const WndRect& rect, int kind, const CStr& caption, int id,
                                      const CStr& glyphFile, const CStr& disabledGlyphFile)
{
    // Both files are loaded before anything is decided, which is why every way out of
    // CreateGlyphButton has to keep or release the ids.
    return CreateGlyphButton(style, rect, kind, caption, id, LoadUiTexture(glyphFile),
                             LoadUiTexture(disabledGlyphFile), true);
}

// The old glyphs go before the new ones load, so a failed load leaves no glyph instead of the
// previous one.
bool GlyphButton::SetGlyphFiles(const CStr& glyphFile, const CStr& disabledGlyphFile)
{
    ReleaseTextureRef(m_glyph);
    m_glyph = LoadUiTexture(glyphFile);
    ReleaseTextureRef(m_disabledGlyph);
    m_disabledGlyph = LoadUiTexture(disabledGlyphFile);
    return m_glyph >= 0;
}

void GlyphButton::SetGlyphs(int glyph, int disabledGlyph)
{
    // References first: an id may be the one held.
    AddTextureRef(glyph);
    AddTextureRef(disabledGlyph);
    ReleaseTextureRef(m_glyph);
    ReleaseTextureRef(m_disabledGlyph);
    m_glyph = glyph < 0 ? -1 : glyph;
    m_disabledGlyph = disabledGlyph < 0 ? -1 : disabledGlyph;
}

int GlyphButton::Draw(const WndDrawContext& ctx)
{
    if (m_glyph < 0 || !g_GfxServer)
        return ButtonWnd::Draw(ctx);
    bool disabled = IsDrawnDisabled();
    uint32_t colour = disabled ? 3u : m_wndColor;
    if (!(m_style & WS_NO_PANE))
        ButtonWnd::DrawPane(ctx, colour);
    float tw = 0, th = 0;
    g_GfxServer->MeasureText(m_caption, m_font, m_wrap, m_org.width, tw, th);
    // Without a caption the gap drops out and the glyph is centred alone. With W 100, glyph 15,
    // gap 5 and a text 40 wide, x0 is 20 and the text starts at 40; with no text x0 is 42.5.
    float gap = tw != 0.0f ? m_glyphGap : 0.0f;
    float W = ctx.screenClientRect.width, H = ctx.screenClientRect.height;
    float x0 = (W - (m_glyphSize + gap + tw)) * 0.5f;
    float y0 = (H - m_glyphSize) * 0.5f;
    WndRect square(x0, y0, m_glyphSize, m_glyphSize);
    // A disabled glyph has its own look and keeps the button's colour; without one the normal
    // glyph is drawn in the disabled colour 3.
    if (disabled && m_disabledGlyph >= 0)
        g_GfxServer->DrawTexture(ctx, square, m_wndColor, m_disabledGlyph);
    else if (disabled)
        g_GfxServer->DrawTexture(ctx, square, 3u, m_glyph);
    else
        g_GfxServer->DrawTexture(ctx, square, m_wndColor, m_glyph);
    const float offset[2] = {x0 + m_glyphSize + m_glyphGap, (H - th) * 0.5f};
    // The colour markup is added only for drawing; the size above was measured without it.
    const CStr& markup = disabled ? m_disabledTextColorMarkup : m_textColorMarkup;
    g_GfxServer->DrawText(ctx, offset, markup + m_caption, m_font, m_wrap, 1);
    return 1;
}

void GlyphButton::FitToCaption(float maxWidth)
{
    float tw = 0, th = 0;
    if (g_GfxServer)
        g_GfxServer->MeasureText(m_caption, m_font, m_wrap, maxWidth, tw, th);
    // The width of the pane's border, counted twice in each direction below; it stays 0 for a
    // button drawn without a pane.
    float c = 0;
    if (!(m_style & WS_NO_PANE) && g_GfxServer)
    {
        Pane* pane = g_GfxServer->FindPane(m_paneName);
        if (pane && pane->m_frames[0])
            c = static_cast<float>(pane->m_frames[0]->m_barUsedWidth);
    }
    float g = 0, s = 0, content = th;
    if (m_glyph >= 0)
    {
        g = m_glyphGap;
        s = m_glyphSize;
        // Glyph and text stand side by side, so the taller one sets the height.
        content = s > th ? s : th;
    }
    const Vector<float>& e = m_clientEdges;
    // Half the growth, negative when shrinking, so the centre stays in place. With no client
    // edges, c 4, g 5, s 15 and tw 40 the new width is 68; from a width of 100 dx is -16, which
    // moves x right by 16.
    float dx = (e[0] + 2 * c + g + s + tw + e[2] - m_org.width) * 0.5f;
    m_org.x -= dx;
    m_org.width += 2 * dx;
    float dy = (e[3] + 2 * c + e[1] + content - m_org.height) * 0.5f;
    m_org.y -= dy;
    m_org.height += 2 * dy;
}
