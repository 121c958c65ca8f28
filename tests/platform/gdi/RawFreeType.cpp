/*
 * Rasterises glyphs directly with FreeType. Each call builds its own library and face, sizes the
 * face in whole pixels, loads characters with FT_LOAD_RENDER and reads the face's glyph slot, so
 * calls share no state. A font that cannot be opened or sized leaves the face null, which callers
 * see as a glyph that is not ok or a count of 0.
 */
#include "RawFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

namespace rawft {

namespace {

// FreeType gives these metrics in 1/64 pixel; adding 32 rounds to the nearest pixel: 95 gives 127
// >> 6 = 1, 96 gives 2.
int Rounded(FT_Pos v) { return int((v + 32) >> 6); }

struct Face
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    Face(const std::string& path, int em)
    {
        if (FT_Init_FreeType(&library) != 0)
            return;
        if (FT_New_Face(library, path.c_str(), 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, FT_UInt(em)) != 0)
        {
            // The face may be open when only the sizing failed. Nulling it afterwards keeps the
            // destructor from releasing it twice.
            if (face)
                FT_Done_Face(face);
            face = nullptr;
        }
    }
    ~Face()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

}  // namespace

std::string DejaVuPath(const std::string& file) { return "/usr/share/fonts/truetype/dejavu/" + file; }

Glyph Render(const std::string& path, int emPixels, char32_t codePoint)
{
    Glyph g;
    Face f(path, emPixels);
    if (!f.face || FT_Load_Char(f.face, codePoint, FT_LOAD_RENDER) != 0)
        return g;
    FT_GlyphSlot slot = f.face->glyph;
    g.ok = true;
    g.ascender = Rounded(f.face->size->metrics.ascender);
    g.descender = Rounded(-f.face->size->metrics.descender);
    g.advance = Rounded(slot->advance.x);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = int(slot->bitmap.width);
    g.rows = int(slot->bitmap.rows);
    g.coverage.resize(size_t(g.width) * g.rows);
    // Copied row by row because pitch, the distance between rows in the slot, can exceed the
    // width.
    for (int y = 0; y < g.rows; ++y)
        memcpy(&g.coverage[size_t(y) * g.width], slot->bitmap.buffer + size_t(y) * slot->bitmap.pitch,
               size_t(g.width));
    return g;
}

int RenderAll(const std::string& path, int emPixels, const std::vector<char32_t>& codePoints)
{
    Face f(path, emPixels);
    int done = 0;
    for (char32_t cp : codePoints)
        if (f.face && FT_Load_Char(f.face, cp, FT_LOAD_RENDER) == 0)
            ++done;
    return done;
}

}  // namespace rawft
