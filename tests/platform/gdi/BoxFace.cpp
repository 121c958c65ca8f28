/*
 * Computes glyph metrics from the code point alone and serves them as solid boxes, while the
 * provider records the last request so that tests can check what was asked for.
 */
#include "BoxFace.h"

#include <cstddef>

namespace boxface {

Metrics Of(char32_t c)
{
    if (c == 32)
        return Metrics{4, 0, 0, false};
    Metrics m;
    m.width = 1 + int(c % 5);
    m.left = int(c % 3) - 1;
    m.advance = m.left + m.width + 1 + int(c % 2);
    m.ink = true;
    return m;
}

namespace {

class Face : public GdiFace
{
public:
    Face(char32_t huge, int ascender) : m_huge(huge), m_ascender(ascender) {}
    int Ascender() const override { return m_ascender; }
    int Descender() const override { return kDescender; }
    bool LoadGlyph(char32_t c, GdiGlyphImage* out) override
    {
        Metrics m = Of(c);
        // The huge glyph keeps its usual left bearing, so its advance is 600, 601 or 602.
        if (c == m_huge)
            m.width = 600, m.advance = m.left + 601;
        out->advance = m.advance;
        out->left = m.ink ? m.left : 0;
        out->top = m.ink ? kAscender : 0;
        out->width = m.ink ? m.width : 0;
        out->rows = m.ink ? kAscender : 0;
        out->coverage.assign(size_t(out->width) * out->rows, 255);
        return true;
    }

private:
    char32_t m_huge;
    int m_ascender;
};

}  // namespace

GdiFace* Provider::OpenFace(const char*, int emPixels, int weight, bool italic)
{
    ++opened;
    lastEm = emPixels;
    lastWeight = weight;
    lastItalic = italic;
    // The face copies both settings, so changing them later affects only faces opened afterwards.
    return new Face(hugeChar, ascender);
}

}  // namespace boxface
