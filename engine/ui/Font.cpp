// Fonts: keys, symbol lookups, metrics and scaled copies.
#include "ui/Font.h"

#include "plugins/RenderDevice.h"
#include "ui/CharDictionary.h"
#include "ui/FontSymbol.h"
#include "ui/UiHost.h"

#include <cstdio>

// All 256 slots exist from the start, so GetSymbol can index with any byte and finds null where
// nothing is loaded.
Font::Font(UiHost* host) : m_symbols(256, nullptr), m_host(host) {}

Font::~Font() { Clear(); }

RenderDevice* Font::Device() const { return m_host ? m_host->GetRenderDevice() : nullptr; }

// A rendered font named "abc" with style 1 and code page 1252 gets "abc_1_1252", so variants of
// one face have different keys.
CStr Font::MakeKey(const CStr& name, unsigned style, unsigned codePage) const
{
    if (m_isNamed == 1)
        return name;
    return name + StrFormat("_%u_%u", style, codePage);
}

void Font::Clear()
{
    RenderDevice* device = Device();
    // Without a device the ids are simply forgotten when the list is emptied.
    for (int& id : m_textures)
        if (id >= 0 && device)
            device->ReleaseTexture(&id);
    m_textures.clear();
    // Every entry, not only the dictionary's: a loaded symbol outside the
    // dictionary is owned as well.
    for (FontSymbol*& symbol : m_symbols)
    {
        delete symbol;
        symbol = nullptr;
    }
}

float PixelHeightFor(UiHost* host, float virtualHeight)
{
    RenderDisplayMode mode = {};
    if (RenderDevice* device = host ? host->GetRenderDevice() : nullptr)
        device->GetDisplayMode(&mode);
    // With 768 display lines a virtual height of 32 gives 768 x 32 / 1024 = 24 pixels. The mode
    // starts zeroed, so without a device the result is 0.
    return float(mode.height) * virtualHeight * 0.0009765625f;
}

float Font::PixelHeightOf(float virtualHeight) const { return PixelHeightFor(m_host, virtualHeight); }

// Takes ownership of symbol and frees the previous one, so a character that occurs twice in the
// dictionary does not leak its first copy. Passing the pointer already stored would leave a freed
// symbol in the table.
void Font::ReplaceSymbol(unsigned char c, FontSymbol* symbol)
{
    delete m_symbols[c];
    m_symbols[c] = symbol;
}

// source must be another font, since Clear runs before its pages and symbols are read. A refused
// source or height leaves this font untouched.
bool Font::CreateScaled(const Font* source, float virtualHeight)
{
    if (!source || virtualHeight <= 0.0f || source->m_name.empty() || source->m_key.empty() ||
        source->m_virtualHeight <= 0.0f)
        return false;
    // Must come before the page list is overwritten, or the references held on the old pages would
    // be lost.
    Clear();
    m_name = source->m_name;
    m_key = source->m_key;
    m_virtualHeight = virtualHeight;
    m_pixelHeight = PixelHeightOf(virtualHeight);
    m_scale = source->m_scale / source->m_pixelHeight * m_pixelHeight;
    m_textures = source->m_textures;
    // The pages are shared, so this font takes its own reference on each and either font can be
    // cleared first.
    if (RenderDevice* device = Device())
        for (int id : m_textures)
            if (id >= 0)
                device->AddRefTexture(id);
    // Going from 24 to 36 pixels gives 1.5, so an m_abcB of 10 becomes 15. The texture coordinates
    // stay, as the pages are the same.
    float factor = m_pixelHeight / source->m_pixelHeight;
    const CStr& chars = GetCharDictionary().m_chars;
    for (int i = 0; i < chars.length(); ++i)
    {
        unsigned char c = static_cast<unsigned char>(chars[i]);
        const FontSymbol* from = source->m_symbols[c];
        FontSymbol* copy = from ? new FontSymbol(*from) : nullptr;
        if (copy)
        {
            copy->m_abcA *= factor;
            copy->m_abcB *= factor;
            copy->m_abcC *= factor;
        }
        ReplaceSymbol(c, copy);
    }
    // The copies still carry the source's width, height and advance. This needs the new scale and
    // pages, so it comes last.
    UpdateSymbolMetrics();
    return true;
}

void Font::UpdateSymbolMetrics()
{
    const CStr& chars = GetCharDictionary().m_chars;
    for (int i = 0; i < chars.length(); ++i)
    {
        FontSymbol* symbol = m_symbols[static_cast<unsigned char>(chars[i])];
        if (!symbol)
            continue;
        // Stores what GetSymbolSize and GetSymbolAdvance later answer; after a change to scale,
        // pages or ABC widths they stay stale until this runs again.
        ComputeSymbolSize(chars[i], &symbol->m_width, &symbol->m_height);
        symbol->m_advance = symbol->m_abcA + symbol->m_abcB + symbol->m_abcC;
    }
}

// The cell's share of the page, times page size and scale: u from 0.125 to 0.25 on a page 256 wide
// at scale 1.5 gives 48. Without pages the size is 0.
void Font::ComputeSymbolSize(char c, float* width, float* height) const
{
    const FontSymbol* s = GetSymbol(c);
    if (!s)
    {
        *width = *height = 0.0f;
        return;
    }
    int w = 0, h = 0;
    GetTextureSize(&w, &h);
    *width = (s->m_u1 - s->m_u0) * float(w) * m_scale;
    *height = (s->m_v1 - s->m_v0) * float(h) * m_scale;
}

// Adds up the current ABC widths, whereas GetSymbolAdvance returns the stored sum.
float Font::ComputeSymbolAdvance(char c) const
{
    const FontSymbol* s = GetSymbol(c);
    return s ? s->m_abcA + s->m_abcB + s->m_abcC : 0.0f;
}

void Font::GetSymbolSize(char c, float* width, float* height) const
{
    const FontSymbol* s = GetSymbol(c);
    *width = s ? s->m_width : 0.0f;
    *height = s ? s->m_height : 0.0f;
}

void Font::GetSymbolABC(char c, float* a, float* b, float* cWidth) const
{
    const FontSymbol* s = GetSymbol(c);
    *a = s ? s->m_abcA : 0.0f;
    *b = s ? s->m_abcB : 0.0f;
    *cWidth = s ? s->m_abcC : 0.0f;
}

float Font::GetSymbolAdvance(char c) const
{
    const FontSymbol* s = GetSymbol(c);
    return s ? s->m_advance : 0.0f;
}

int Font::GetSymbolRect(char c, float* u0, float* v0, float* u1, float* v1) const
{
    const FontSymbol* s = GetSymbol(c);
    *u0 = s ? s->m_u0 : 0.0f;
    *v0 = s ? s->m_v0 : 0.0f;
    *u1 = s ? s->m_u1 : 0.0f;
    *v1 = s ? s->m_v1 : 0.0f;
    return s ? s->m_page : -1;
}

void Font::GetTextureSize(int* width, int* height) const
{
    *width = *height = 0;
    RenderDevice* device = Device();
    // The first page stands for all of them, so pages of different sizes would give wrong symbol
    // sizes.
    if (device && !m_textures.empty())
        device->GetTextureSize(m_textures[0], width, height);
}

CStr Font::HeightText() const { return StrFormat("%.3f", m_pixelHeight); }
