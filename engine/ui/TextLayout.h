#pragma once
// Measuring UI text with its inline markup.
//
// Texts are code-page bytes; a byte below 32 is a control character. The
// markup: "#" makes the next byte a glyph whatever it is, "@" and the 8
// bytes after it are a colour code, "$" and "&" take no room, and "|" is
// the line-break marker, counted as a glyph only after an "&".
//
// A font index of -1 is the UI server's current font (g_GfxServer).
// Sizes are virtual units: the font's pixels divided by its pixel ratio.
#include "core/stringqel.h"

class Font;
struct FontSymbol;

// The symbol of c in font, or an empty one (no room, no page) when the font
// has none: what the font's per-symbol getters answer, read in one look-up.
const FontSymbol& SymbolOf(const Font* font, char c);

// The markup read byte by byte: which bytes of a text are glyphs. Fed a
// text in pieces it answers as for the whole, so measuring can go on where
// it left off.
struct MarkupReader
{
    bool escape = false;  // the byte before was an unescaped "#"
    bool amp = false;     // an "&" waits for a "|"
    int skip = 0;         // bytes of a colour code still to pass over

    bool IsGlyph(char c);
};

// A text's size measured as its pieces are appended: the same size that
// LayoutTextInFont gives for the whole text, without reading it again.
class TextMeter
{
public:
    // A null font measures everything as (0, 0).
    explicit TextMeter(const Font* font) : m_font(font) {}

    void Append(const char* bytes, int count);
    // LayoutTextInFont's size of all that was appended; (0, 0) for nothing.
    void GetSize(float size[2]) const;

private:
    const Font* m_font;
    MarkupReader m_reader;
    float m_pen = 0.0f;
    float m_maxHeight = 0.0f;
    int m_glyphs = 0;
    bool m_any = false;
};

// The glyphs of text, its size in out size[2] (untouched without a font).
// With clip (left, top, width, height, relative to the text's origin):
// leftIndex is the last glyph that ends left of the clip, leftChars every
// such glyph's character in order; rightIndex the first glyph that starts
// right of it, stopChar its character, and the walk stops there. Both out
// strings are emptied first.
int LayoutText(const CStr& text, float size[2], int fontIndex = -1, const float* clip = nullptr,
               int* leftIndex = nullptr, int* rightIndex = nullptr, CStr* leftChars = nullptr,
               CStr* stopChar = nullptr);

// LayoutText in the font given; 0 without one.
int LayoutTextInFont(const Font* font, const CStr& text, float size[2], const float* clip = nullptr,
                     int* leftIndex = nullptr, int* rightIndex = nullptr, CStr* leftChars = nullptr,
                     CStr* stopChar = nullptr);
