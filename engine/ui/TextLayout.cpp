/*
 * Walks UI text byte by byte, lets a MarkupReader decide which bytes are glyphs, and adds up their
 * advances and greatest height. LayoutText picks the font and passes the work to LayoutTextInFont,
 * which measures a whole text and can stop at a clip edge. TextMeter makes the same sum over
 * appended pieces, keeping its reader between calls. Both walks add in font pixels and divide by
 * the pixel ratio to report a size, so a change to one must be matched in the other.
 */
#include "ui/TextLayout.h"

#include "ui/Font.h"
#include "ui/FontSymbol.h"
#include "ui/GfxServer.h"

namespace {

bool IsControl(char c) { return static_cast<unsigned char>(c) < 32; }

// A text without glyphs is as high as "A" (when the font has one).
float HeightOfA(const Font* font, float maxHeight)
{
    if (!font->GetSymbol('A'))
        return maxHeight;
    float w = 0.0f, h = 0.0f;
    font->GetSymbolSize('A', &w, &h);
    return h > maxHeight ? h : maxHeight;
}

const FontSymbol kNoSymbol;

}  // namespace

const FontSymbol& SymbolOf(const Font* font, char c)
{
    const FontSymbol* s = font->GetSymbol(c);
    return s ? *s : kNoSymbol;
}

int LayoutText(const CStr& text, float size[2], int fontIndex, const float* clip, int* leftIndex, int* rightIndex,
               CStr* leftChars, CStr* stopChar)
{
    if (leftChars)
        *leftChars = CStr();
    if (stopChar)
        *stopChar = CStr();
    if (text.empty())
    {
        size[0] = size[1] = 0.0f;
        return 0;
    }
    if (!g_GfxServer)
        return 0;
    const Font* font = fontIndex == -1 ? g_GfxServer->GetCurrentFont() : g_GfxServer->GetFont(fontIndex);
    return LayoutTextInFont(font, text, size, clip, leftIndex, rightIndex, leftChars, stopChar);
}

int LayoutTextInFont(const Font* font, const CStr& text, float size[2], const float* clip, int* leftIndex,
                     int* rightIndex, CStr* leftChars, CStr* stopChar)
{
    if (leftChars)
        *leftChars = CStr();
    if (stopChar)
        *stopChar = CStr();
    if (text.empty())
    {
        size[0] = size[1] = 0.0f;
        return 0;
    }
    if (!font)
        return 0;
    const float ratio = font->GetPixelRatio();
    const char* bytes = text.c_str();
    const int length = text.length();
    MarkupReader reader;
    float pen = 0.0f, maxHeight = 0.0f;
    int glyphs = 0;
    for (int i = 0; i < length && bytes[i] != 0; ++i)
    {
        const char c = bytes[i];
        if (!reader.IsGlyph(c))
            continue;
        // Tests where the glyph starts, before its advance is added: with clip left 0, width 100
        // and ratio 2, a pen of 200 is still inside and 201 ends the walk. The size and the count
        // then leave this glyph out.
        if (clip && rightIndex && pen / ratio > clip[0] + clip[2])
        {
            *rightIndex = i;
            if (stopChar)
                *stopChar += CStr(c);
            break;
        }
        const FontSymbol& symbol = SymbolOf(font, c);
        pen += symbol.m_advance;
        if (symbol.m_height > maxHeight)
            maxHeight = symbol.m_height;
        // Tests where the glyph ends, so one that straddles the left edge is not recorded.
        // Recorded glyphs still count in the size.
        if (clip && leftIndex && clip[0] > pen / ratio)
        {
            *leftIndex = i;
            if (leftChars)
                *leftChars += CStr(c);
        }
        ++glyphs;
    }
    if (glyphs == 0)
        maxHeight = HeightOfA(font, maxHeight);
    size[0] = pen / ratio;
    size[1] = maxHeight / ratio;
    return glyphs;
}

// The escape is tested before the markup bytes, so "#|" is one glyph and leaves amp as it was. A
// waiting "&" outlasts other glyphs: "&a|" gives two.
bool MarkupReader::IsGlyph(char c)
{
    // A colour code's eight bytes are passed over whatever they are.
    if (skip > 0)
    {
        --skip;
        return false;
    }
    if (IsControl(c))
    {
        // A control byte uses up a pending "#", so the byte after it is read as markup again.
        escape = false;
        return false;
    }
    if (!escape)
    {
        if (c == '#')
        {
            escape = true;
            return false;
        }
        if (c == '@')
        {
            skip = 8;
            return false;
        }
        if (c == '$')
            return false;
        if (c == '&')
        {
            amp = true;
            return false;
        }
        if (c == '|')
        {
            if (!amp)
                return false;
            amp = false;
        }
    }
    escape = false;
    return true;
}

void TextMeter::Append(const char* bytes, int count)
{
    if (!m_font)
        return;
    for (int i = 0; i < count && bytes[i] != 0; ++i)
    {
        // Set for markup bytes too, so a text that is only a colour code gets the height of "A",
        // not (0, 0).
        m_any = true;
        const char c = bytes[i];
        if (!m_reader.IsGlyph(c))
            continue;
        const FontSymbol& symbol = SymbolOf(m_font, c);
        m_pen += symbol.m_advance;
        if (symbol.m_height > m_maxHeight)
            m_maxHeight = symbol.m_height;
        ++m_glyphs;
    }
}

void TextMeter::GetSize(float size[2]) const
{
    size[0] = size[1] = 0.0f;
    if (!m_font || !m_any)
        return;
    const float ratio = m_font->GetPixelRatio();
    size[0] = m_pen / ratio;
    size[1] = (m_glyphs == 0 ? HeightOfA(m_font, m_maxHeight) : m_maxHeight) / ratio;
}
