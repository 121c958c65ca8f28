#pragma once
// FreeType's own answers for a glyph, taken straight from the library so
// that tests compare the GDI layer and the fonts against them instead of
// against the code under test.
#include <cstdint>
#include <string>
#include <vector>

namespace rawft {

struct Glyph
{
    bool ok = false;
    int ascender = 0;   // of the size, whole pixels
    int descender = 0;  // positive
    int advance = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;  // width x rows
};

// The installed DejaVu file of that name.
std::string DejaVuPath(const std::string& file);

// FT_New_Face, FT_Set_Pixel_Sizes(0, em), FT_Load_Char(code point,
// FT_LOAD_RENDER).
Glyph Render(const std::string& path, int emPixels, char32_t codePoint);

// Renders every code point once, as a bench baseline; the number of glyphs
// that rendered.
int RenderAll(const std::string& path, int emPixels, const std::vector<char32_t>& codePoints);

}  // namespace rawft
