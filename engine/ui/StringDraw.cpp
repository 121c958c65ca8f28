/*
 * Draws strings one glyph at a time, each as a black shadow quad and a coloured quad written
 * together into a dynamic vertex buffer and drawn at once. DrawString works in screen pixels and
 * DrawString3D on a plane built from the camera axes, but both walk the bytes with a pen, skip
 * control characters and share BindPage for textures. Drawing sits between BeginTextRender and
 * EndTextRender, and nothing returns early between them, so the pair stays balanced.
 */
#include "ui/StringDraw.h"

#include "plugins/RenderDevice.h"
#include "ui/Font.h"
#include "ui/GfxServer.h"
#include "ui/TextDraw.h"
#include "ui/TextLayout.h"
#include "ui/UiHost.h"

#include "core/CVector.h"

#include <cmath>
#include <string>

namespace {

struct Corners
{
    float x0, y0, x1, y1;
};

// One quad as two triangles: top-left, top-right, bottom-right, then
// top-left, bottom-right, bottom-left.
void WriteQuad(ScreenVertex* v, const Corners& r, float z, float w, uint32_t colour, float u0, float v0, float u1,
               float v1)
{
    const ScreenVertex tl{r.x0, r.y0, z, w, colour, u0, v0}, tr{r.x1, r.y0, z, w, colour, u1, v0};
    const ScreenVertex br{r.x1, r.y1, z, w, colour, u1, v1}, bl{r.x0, r.y1, z, w, colour, u0, v1};
    const ScreenVertex order[6] = {tl, tr, br, tl, br, bl};
    for (int k = 0; k < 6; ++k)
        v[k] = order[k];
}

Font* StringFont(int fontIndex)
{
    // The forced font waits for ui_forceHieroglyphicFont, which this system
    // does not have; FontNameHook is asked only for it.
    if (fontIndex != -1 && !g_GfxServer->SelectFontIndex(fontIndex))
        return nullptr;
    return g_GfxServer->GetCurrentFont();
}

const uint32_t kCodeColours[8] = {0xFF000000u, 0xFF0000FFu, 0xFF00FF00u, 0xFF00FFFFu,
                                  0xFFFF0000u, 0xFFFF00FFu, 0xFFFFFF00u, 0xFFFFFFFFu};

uint32_t CodeColour(unsigned char digit)
{
    // Clamping keeps any byte inside the table: "#" is 35 - 48 = -13 and gives entry 0, "a" is 97
    // - 48 = 49 and gives entry 7.
    int d = int(digit) - '0';
    return kCodeColours[d < 0 ? 0 : d > 7 ? 7 : d];
}

// The quad spanned by the horizontal offsets x0..x1 and vertical offsets
// y0..y1 along the two axes from origin; the cell's top (v0) at y1.
void WriteQuad3D(TexturedVertex* v, const CVector& origin, const CVector& axisX, const CVector& axisY, float x0,
                 float y0, float x1, float y1, uint32_t colour, float u0, float v0, float u1, float v1)
{
    auto at = [&](float h, float w, float u, float t) {
        CVector p = origin + axisX * h + axisY * w;
        return TexturedVertex{p.x, p.y, p.z, colour, u, t};
    };
    const TexturedVertex tl = at(x0, y1, u0, v0), tr = at(x1, y1, u1, v0);
    const TexturedVertex br = at(x1, y0, u1, v1), bl = at(x0, y0, u0, v1);
    const TexturedVertex order[6] = {tl, tr, br, tl, br, bl};
    for (int k = 0; k < 6; ++k)
        v[k] = order[k];
}

void BindPage(RenderDevice* device, const Font* font, int page)
{
    // The server remembers the last text texture, so a run of glyphs from one page sets it once.
    // The remembered value must change together with the device's texture, or a later glyph would
    // be drawn from the wrong page. A page outside the font's list leaves the current texture in
    // place.
    if (page >= 0 && page < int(font->m_textures.size()) && font->m_textures[page] != g_GfxServer->m_textTexture)
    {
        device->SetTexture(0, font->m_textures[page], -1.0);
        g_GfxServer->m_textTexture = font->m_textures[page];
    }
}

}  // namespace

int DrawString(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex)
{
    UiHost* host = g_GfxServer ? g_GfxServer->GetHost() : nullptr;
    RenderDevice* device = host ? host->GetRenderDevice() : nullptr;
    // Each pointer here depends on the one before, so StringFont, which uses g_GfxServer
    // unchecked, runs only when the server exists.
    Font* font = device ? StringFont(fontIndex) : nullptr;
    if (!font || text.empty())
        return 0;
    if (flags & 1)
    {
        float size[2] = {0.0f, 0.0f};
        LayoutText(text, size);
        x -= size[0] * 0.5f;
        y -= size[1] * 0.5f;
    }
    BeginTextRender();
    const int buffer = device->GetDynamicBuffer(4);
    device->SetVertexBuffer(buffer);
    const float startX = x;
    float lineW = 0.0f, lineH = 0.0f;
    font->GetSymbolSize('A', &lineW, &lineH);
    int count = 0;
    const int length = text.length();
    for (int i = 0; i < length; ++i)
    {
        const char c = text.c_str()[i];
        if (c == '\n')
        {
            x = startX;
            y += lineH;
            continue;
        }
        // Other control characters, tabs and carriage returns among them, draw nothing and do not
        // move the pen.
        if (static_cast<unsigned char>(c) < 32)
            continue;
        float u0, v0, u1, v1, cw, ch, a, b, cc;
        const int page = font->GetSymbolRect(c, &u0, &v0, &u1, &v1);
        font->GetSymbolSize(c, &cw, &ch);
        font->GetSymbolABC(c, &a, &b, &cc);
        const float off = ch * 0.1f;
        // The pen itself is rounded, not just the quad, so fractions of an advance do not build up
        // along the line. A pen at 10.4 becomes 10 and the glyph's left edge lands on 9.5.
        x = std::round(x);
        y = std::round(y);
        int first = 0;
        // Twelve vertices hold two quads of six, drawn below as four triangles from first. When
        // the lock fails the pen does not advance either, so the next glyph takes the same place.
        ScreenVertex* v = static_cast<ScreenVertex*>(device->LockDynamicBuffer(buffer, 12, &first, 0));
        // A full buffer drops the glyph rather than writing through null.
        if (!v)
            continue;
        // The shadow is written first so that the glyph is drawn over it. It lies a tenth of the
        // cell height lower, 2 pixels for a cell of 20, and shifted sideways by a. It is opaque
        // black whatever the alpha of colour.
        WriteQuad(v, Corners{x - 0.5f + a, y - 0.5f + off, x + cw - 0.5f + a, y + ch - 0.5f + off}, 0.9f, 1.0f,
                  0xFF000000u, u0, v0, u1, v1);
        WriteQuad(v + 6, Corners{x - 0.5f, y - 0.5f, x + cw - 0.5f, y + ch - 0.5f}, 0.8f, 0.9f, colour, u0, v0, u1,
                  v1);
        device->UnlockBuffer(buffer);
        BindPage(device, font, page);
        device->DrawPrimitive(3, first, 4);
        x += font->GetSymbolAdvance(c);
        count += 4;
    }
    EndTextRender();
    return count;
}

int DrawString3D(const CVector& position, const CStr& text, int flags, float scale)
{
    UiHost* host = g_GfxServer ? g_GfxServer->GetHost() : nullptr;
    RenderDevice* device = host ? host->GetRenderDevice() : nullptr;
    Font* font = device ? g_GfxServer->GetCurrentFont() : nullptr;
    if (!font || text.empty())
        return 0;
    const int buffer = device->GetDynamicBuffer(6);
    device->SetVertexBuffer(buffer);
    BeginTextRender();
    CVector right, up, forward;
    device->GetCameraAxes(&right, &up, &forward);
    if (flags & 2)
        device->SetDeviceStateB(0);
    const CVector axisX = right * 2.0f, axisY = up * 2.0f, origin = position + forward;
    float penX = 0.0f, penY = 0.0f;
    if (flags & 1)
    {
        // The colour codes are stripped before measuring because they take no room when drawn:
        // "^1Hi" is measured as "Hi". The loop skips the character after "^" just as the drawing
        // loop does.
        std::string bytes;
        const int length = text.length();
        for (int i = 0; i < length; ++i)
        {
            if (text.c_str()[i] == '^')
                ++i;
            else
                bytes.push_back(text.c_str()[i]);
        }
        const CStr plain(bytes.c_str());
        float size[2] = {0.0f, 0.0f};
        LayoutText(plain, size);
        penX = -0.5f * size[0] * scale;
        penY = -0.5f * size[1] * scale;
    }
    const float startX = penX;
    int textureW = 0, textureH = 0;
    font->GetTextureSize(&textureW, &textureH);
    float lineW = 0.0f, lineH = 0.0f;
    font->GetSymbolSize('A', &lineW, &lineH);
    uint32_t colour = 0xFFFFFFFFu;
    int count = 0;
    const int length = text.length();
    for (int i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text.c_str()[i]);
        if (c == '\n')
        {
            penX = startX;
            // Offsets grow along the camera's up axis, so the next line is reached by subtracting,
            // the opposite of DrawString.
            penY -= lineH * scale;
            continue;
        }
        if (c < 32)
            continue;
        if (c == '^')
        {
            if (i + 1 < length)
                colour = CodeColour(static_cast<unsigned char>(text.c_str()[++i]));
            continue;
        }
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0, a = 0, b = 0, cc = 0;
        const int page = font->GetSymbolRect(char(c), &u0, &v0, &u1, &v1);
        font->GetSymbolABC(char(c), &a, &b, &cc);
        // Texture coordinates are turned back into texels to size the glyph: a cell 0.0625 wide in
        // a 256 texel texture is 16, or 8 at a scale of 0.5.
        const float gw = (u1 - u0) * float(textureW) * scale, gh = (v1 - v0) * float(textureH) * scale;
        int first = 0;
        TexturedVertex* v = static_cast<TexturedVertex*>(device->LockDynamicBuffer(buffer, 12, &first, 0));
        // A full buffer drops the glyph rather than writing through null.
        if (!v)
            continue;
        // Both offsets are negative for a positive cell size and a, which puts the shadow left of
        // and below the glyph. A cell 20 high drops it by 2.
        const float sx = -0.1f * (gw + a), sy = -0.1f * gh;
        // Both quads lie in the same plane, with no depth between them as in DrawString, so the
        // shadow has to come first in the buffer.
        WriteQuad3D(v, origin, axisX, axisY, penX + sx, penY + sy, penX + gw + sx, penY + gh + sy, 0xFF000000u, u0, v0,
                    u1, v1);
        WriteQuad3D(v + 6, origin, axisX, axisY, penX, penY, penX + gw, penY + gh, colour, u0, v0, u1, v1);
        device->UnlockBuffer(buffer);
        BindPage(device, font, page);
        device->DrawPrimitive(3, first, 4);
        penX += font->GetSymbolAdvance(char(c));
        count += 4;
    }
    EndTextRender();
    // Tests the same flag as the set before the loop, so the device state is restored exactly when
    // it was changed.
    if (flags & 2)
        device->RestoreDeviceStateB();
    return count;
}
