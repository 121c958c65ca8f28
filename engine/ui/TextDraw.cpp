/*
 * Draws marked-up text as textured quads, one per glyph. DrawTextBlock sets the device state,
 * opens a batch, splits the text into lines if asked, and has DrawTextLine lay out, cut and write
 * each one. Layout and clipping work in virtual units, glyph cells and pen steps in screen pixels,
 * with VirtualToScreen between them. The texture last bound for text is kept in
 * g_GfxServer->m_textTexture, which lines share, so DrawTextLine has to run between
 * BeginTextRender and EndTextRender.
 */
#include "ui/TextDraw.h"

#include "core/QuadBatch.h"
#include "plugins/RenderDevice.h"
#include "ui/Font.h"
#include "ui/FontSymbol.h"
#include "ui/GfxServer.h"
#include "ui/TextLayout.h"
#include "ui/TextWrap.h"
#include "ui/UiHost.h"
#include "ui/WndRect.h"

#include <cstdio>

namespace {

RenderDevice* Device()
{
    UiHost* host = g_GfxServer ? g_GfxServer->GetHost() : nullptr;
    return host ? host->GetRenderDevice() : nullptr;
}

QuadBatch* Batch()
{
    UiHost* host = g_GfxServer ? g_GfxServer->GetHost() : nullptr;
    return host ? host->GetQuadBatch() : nullptr;
}

// The caller must provide eight readable characters. They are copied because the text goes on
// after them, and a following letter such as 'A' would be read as another digit. "80FF0000" gives
// 0x80FF0000; text that does not start as a hexadecimal number gives 0.
uint32_t ReadColour(const char* digits)
{
    char buffer[9];
    for (int k = 0; k < 8; ++k)
        buffer[k] = digits[k];
    buffer[8] = 0;
    unsigned value = 0;
    return std::sscanf(buffer, "%x", &value) == 1 ? value : 0;
}

// m_x is an anchor: with m_x 100 and width 40 the line starts at 80 when centred (0), at 60 when
// right-aligned (2) and at 100 otherwise.
float TextOriginX(const TextLine& line, float width)
{
    if (line.m_align == 0)
        return line.m_x - width * 0.5f;
    if (line.m_align == 2)
        return line.m_x - width;
    return line.m_x;
}

WndRect LineBox(const TextLine& line, const WndDrawContext& ctx, float w, float h)
{
    // A justified line fills the client width whatever its natural width, so its box must too, or
    // stretched words would be cut off.
    if (line.m_align == 3)
        return WndRect(ctx.screenClientRect.x, line.m_y, ctx.screenClientRect.width, h);
    return WndRect(TextOriginX(line, w), line.m_y, w, h);
}

WndRect Intersect(const WndRect& a, const WndRect& b)
{
    const float left = a.x > b.x ? a.x : b.x;
    const float top = a.y > b.y ? a.y : b.y;
    const float right = a.x + a.width < b.x + b.width ? a.x + a.width : b.x + b.width;
    const float bottom = a.y + a.height < b.y + b.height ? a.y + a.height : b.y + b.height;
    // Rectangles that only touch count as apart; the empty result is what DrawTextLine tests to
    // skip a line.
    if (right <= left || bottom <= top)
        return WndRect();
    return WndRect(left, top, right - left, bottom - top);
}

bool SameRect(const WndRect& a, const WndRect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// A justified line's text without its trailing spaces, and the position of
// the last of its leading spaces (after a colour code at its start).
CStr JustifiedText(const CStr& text, int* lead)
{
    const int length = text.length();
    int p = 0;
    // A colour code is '@' and eight digits, hence 9. For a code followed by two spaces, "ab" and
    // two more spaces, lead becomes 10 and the text is cut to 13 characters. A line of spaces only
    // keeps them all as leading ones.
    if (length > 0 && text.c_str()[0] == '@')
        p = 9 < length ? 9 : length;
    *lead = -1;
    while (p < length && text.c_str()[p] == ' ')
        *lead = p++;
    int end = length;
    while (end > 0 && text.c_str()[end - 1] == ' ' && end - 1 > *lead)
        --end;
    return text.substr(0, end);
}

// The visible part of the line; the rectangle is read only when partial is set.
struct Cut
{
    bool partial;
    float vx, vy, vw, vh;  // screen pixels
};

void WriteGlyph(QuadBatch& batch, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                uint32_t colour)
{
    // Without room for a quad the glyph is left out. The corners run from top left to top right,
    // bottom right and bottom left.
    ScreenVertex* v = batch.AllocBatchQuad28();
    if (!v)
        return;
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    for (int k = 0; k < 4; ++k)
        v[k] = ScreenVertex{xs[k], ys[k], 0.0f, 0.5f, colour, us[k], vs[k]};
}

}  // namespace

int DrawTextLine(const TextLine& line, const WndDrawContext& ctx)
{
    // The forced font waits for ui_forceHieroglyphicFont, which this system
    // does not have: the variable is off.
    Font* font = g_GfxServer ? g_GfxServer->GetCurrentFont() : nullptr;
    RenderDevice* device = Device();
    QuadBatch* batch = Batch();
    if (!font || !device || !batch)
        return 0;

    int lead = -1;
    const CStr text = line.m_align == 3 ? JustifiedText(line.m_text, &lead) : line.m_text;
    float size[2] = {0.0f, 0.0f};
    LayoutText(text, size);
    const WndRect box = LineBox(line, ctx, size[0], size[1]);
    const WndRect visible = Intersect(box, ctx.clientClipRect);
    if (visible.width == 0.0f && visible.height == 0.0f)
        return 0;

    const float originX = TextOriginX(line, size[0]);
    const int length = text.length();
    // Both bounds are exclusive, so these values draw the whole line.
    int leftIndex = -1, rightIndex = length;
    CStr leftChars;
    Cut cut{!SameRect(visible, box), 0, 0, 0, 0};
    if (cut.partial)
    {
        // The clip is relative to the text's start: with the text at 100 and the visible part from
        // 130, its x is 30.
        const float clip[4] = {visible.x - originX, visible.y - line.m_y, visible.width, visible.height};
        LayoutText(text, size, -1, clip, &leftIndex, &rightIndex, &leftChars);
        // The clipped call is given size as well; measuring again makes sure it holds the whole
        // line's size for the justified spacing below.
        LayoutText(text, size);
    }
    // The pen starts behind the characters cut off on the left, so the others keep their places.
    float pen = 0.0f;
    for (const char* k = leftChars.c_str(); *k; ++k)
        pen += font->GetSymbolAdvance(*k);
    float ox = originX, oy = line.m_y;
    device->VirtualToScreen(&ox, &oy);
    cut.vx = visible.x;
    cut.vy = visible.y;
    cut.vw = visible.width;
    cut.vh = visible.height;
    device->VirtualToScreen(&cut.vx, &cut.vy);
    // A size can go through the same conversion as a position only while that is a plain scale
    // without an offset.
    device->VirtualToScreen(&cut.vw, &cut.vh);

    uint32_t colour = line.m_colour;
    // A colour code in the part cut off still applies to what follows. A result of 0 counts as no
    // code and keeps the line's colour.
    if (leftIndex != -1)
        if (uint32_t last = GetLastColourCode(text.substr(0, leftIndex)))
            colour = last;

    float spaceWidth = font->GetSymbolAdvance(' ');
    const float normalSpace = spaceWidth;
    if (line.m_align == 3)
    {
        int spaces = 0;
        for (int k = lead + 1; k < length; ++k)
            spaces += text.c_str()[k] == ' ' ? 1 : 0;
        float textWidth = size[0], clientWidth = ctx.screenClientRect.width, unused = 0.0f;
        device->VirtualToScreen(&textWidth, &unused);
        device->VirtualToScreen(&clientWidth, &unused);
        // A line without inner spaces keeps the font's space.
        if (spaces > 0)
            spaceWidth = (float(spaces) * normalSpace + (clientWidth - textWidth)) / float(spaces);
    }

    const char* bytes = text.c_str();
    bool escape = false;
    for (int i = leftIndex + 1; i < rightIndex; ++i)
    {
        const char c = bytes[i];
        if (static_cast<unsigned char>(c) < 32)
        {
            escape = false;
            continue;
        }
        if (!escape)
        {
            // '#' makes the next character literal, so "##" draws one '#' and "#@" draws '@'
            // without starting a colour code.
            if (c == '#')
            {
                escape = true;
                continue;
            }
            if (c == '@')
            {
                // All eight digits must be there. The loop's own step moves past the last one; a
                // code cut short loses only its '@' and the rest is drawn as text.
                if (i + 8 < length)
                {
                    colour = ReadColour(bytes + i + 1);
                    i += 8;
                }
                continue;
            }
            if (c == '$' || c == '&')
                continue;
        }
        escape = false;

        const bool wideSpace = line.m_align == 3 && c == ' ' && i > lead;
        const FontSymbol& symbol = SymbolOf(font, c);
        float cw = symbol.m_width, ch = symbol.m_height, a = symbol.m_abcA;
        float u0 = symbol.m_u0, v0 = symbol.m_v0, u1 = symbol.m_u1, v1 = symbol.m_v1;
        const int page = symbol.m_page;
        if (wideSpace)
        {
            cw = spaceWidth;
            a = 0.0f;
        }
        // Glyphs are placed on whole pixels plus a half: 1 + 100.4 + 20.3 = 121.7 becomes 121.5.
        // The pen itself keeps its fraction, so rounding does not add up along the line.
        float x0 = float(int(a + ox + pen)) + 0.5f, y0 = float(int(oy)) + 0.5f;
        float x1 = x0 + cw, y1 = y0 + ch;
        if (cut.partial)
        {
            // A glyph without a cell has nothing to cut, and dividing by its
            // zero size would give the device NaN coordinates.
            const float ux0 = x0, ux1 = x1, uy0 = y0, uy1 = y1;
            // Both cuts are worked out from the uncut corners, so a glyph cut on two sides is
            // right on both.
            const float su0 = u0, su1 = u1, sv0 = v0, sv1 = v1;
            // Only the first drawn glyph can cross the left edge and only the last the right one.
            // A cell 10 wide from 100.5 cut at 103 loses a quarter, and u0 moves by a quarter of
            // its range.
            if (cw > 0.0f && i == leftIndex + 1 && cut.vx > ux0)
            {
                u0 = su0 + (cut.vx - ux0) / cw * (su1 - su0);
                x0 = cut.vx;
            }
            if (cw > 0.0f && i == rightIndex - 1 && ux1 > cut.vx + cut.vw)
            {
                u1 = su1 - (ux1 - (cut.vx + cut.vw)) / cw * (su1 - su0);
                x1 = cut.vx + cut.vw;
            }
            if (ch > 0.0f && cut.vy > uy0)
            {
                v0 = sv0 + (cut.vy - uy0) / ch * (sv1 - sv0);
                y0 = cut.vy;
            }
            if (ch > 0.0f && uy1 > cut.vy + cut.vh)
            {
                v1 = sv1 - (uy1 - (cut.vy + cut.vh)) / ch * (sv1 - sv0);
                y1 = cut.vy + cut.vh;
            }
        }
        if (page >= 0 && page < int(font->m_textures.size()) && font->m_textures[page] != g_GfxServer->m_textTexture)
        {
            // Quads already batched belong to the old texture and must go out before the new one
            // is bound. A negative index means no text texture is bound yet.
            if (g_GfxServer->m_textTexture >= 0)
                batch->Flush();
            device->SetTexture(0, font->m_textures[page], -1.0);
            g_GfxServer->m_textTexture = font->m_textures[page];
        }
        WriteGlyph(*batch, x0, y0, x1, y1, u0, v0, u1, v1, colour);
        pen += wideSpace ? spaceWidth : symbol.m_advance;
    }
    return 1;
}

int DrawTextBlock(const float position[2], const CStr& text, const WndDrawContext& ctx, int wrap, int alignment)
{
    BeginTextRender();
    QuadBatch* batch = Batch();
    if (batch)
        batch->BeginPrimitiveBatch(4);
    if (wrap != 0)
    {
        TextLineList lines;
        WrapText(lines, position, text, ctx, wrap, alignment);
        // The last line of justified text is set from the left; stretching its few words over the
        // full width would leave wide gaps.
        if (alignment == 3 && !lines.empty())
            lines.back().m_align = 1;
        for (const TextLine& line : lines)
            DrawTextLine(line, ctx);
    }
    else
    {
        TextLine line;
        // White until a colour code in the text changes it.
        line.m_colour = 0xFFFFFFFFu;
        line.m_text = text;
        line.m_x = position[0];
        line.m_y = position[1];
        line.m_align = alignment;
        DrawTextLine(line, ctx);
    }
    if (batch)
        batch->FlushPrimitiveBatch();
    EndTextRender();
    return 1;
}

void BeginTextRender()
{
    RenderDevice* device = Device();
    // Device() is null without a UI server, so it is tested before g_GfxServer is read.
    // EndTextRender makes the same test, which keeps setting and restoring paired as long as the
    // font stays set or unset in between.
    if (!device || !g_GfxServer->GetCurrentFont())
        return;
    // Other drawing may have bound another texture since. DrawTextLine skips the bind when the
    // index is unchanged, so the remembered texture has to be on the device again.
    device->SetTexture(0, g_GfxServer->m_textTexture, -1.0);
    device->SetDeviceStateA(2);
    device->SetAlphaTestRef(1);
    device->SetSamplerState(0, 1, 4);
    device->SetSamplerState(0, 2, 4);
    device->SetSamplerState(1, 1, 0);
    device->SetSamplerState(1, 2, 0);
    device->SetDeviceStateB(2);
}

void EndTextRender()
{
    RenderDevice* device = Device();
    if (!device || !g_GfxServer->GetCurrentFont())
        return;
    // Restored in the reverse of the order in which they were set.
    device->RestoreDeviceStateB();
    device->RestoreDeviceStateA();
}
