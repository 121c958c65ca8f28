#include "ui/StringDraw.h"

#include "plugins/RenderDevice.h"
#include "ui/Font.h"
#include "ui/GfxServer.h"
#include "ui/TextDraw.h"
#include "ui/TextLayout.h"
#include "ui/UiHost.h"

#include <cmath>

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

}  // namespace

int DrawString(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex)
{
    UiHost* host = g_GfxServer ? g_GfxServer->GetHost() : nullptr;
    RenderDevice* device = host ? host->GetRenderDevice() : nullptr;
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
    for (int i = 0; i < text.length(); ++i)
    {
        const char c = text[i];
        if (c == '\n')
        {
            x = startX;
            y += lineH;
            continue;
        }
        if (static_cast<unsigned char>(c) < 32)
            continue;
        float u0, v0, u1, v1, cw, ch, a, b, cc;
        const int page = font->GetSymbolRect(c, &u0, &v0, &u1, &v1);
        font->GetSymbolSize(c, &cw, &ch);
        font->GetSymbolABC(c, &a, &b, &cc);
        const float off = ch * 0.1f;
        x = std::round(x);
        y = std::round(y);
        int first = 0;
        ScreenVertex* v = static_cast<ScreenVertex*>(device->LockDynamicBuffer(buffer, 12, &first, 0));
        // A full buffer drops the glyph rather than writing through null.
        if (!v)
            continue;
        WriteQuad(v, Corners{x - 0.5f + a, y - 0.5f + off, x + cw - 0.5f + a, y + ch - 0.5f + off}, 0.9f, 1.0f,
                  0xFF000000u, u0, v0, u1, v1);
        WriteQuad(v + 6, Corners{x - 0.5f, y - 0.5f, x + cw - 0.5f, y + ch - 0.5f}, 0.8f, 0.9f, colour, u0, v0, u1,
                  v1);
        device->UnlockBuffer(buffer);
        if (page >= 0 && page < int(font->m_textures.size()) && font->m_textures[page] != g_GfxServer->m_textTexture)
        {
            device->SetTexture(0, font->m_textures[page], -1.0);
            g_GfxServer->m_textTexture = font->m_textures[page];
        }
        device->DrawPrimitive(3, first, 4);
        x += font->GetSymbolAdvance(c);
        count += 4;
    }
    EndTextRender();
    return count;
}
