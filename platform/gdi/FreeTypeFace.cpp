// The installed face provider: DejaVu files through FreeType.
#include "gdi/FaceProvider.h"
#include "gdi/Gdi.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kInstalledFolder[] = "/usr/share/fonts/truetype/dejavu";
// Read when a face is opened, so a change of folder leaves faces already open as they are.
std::string g_folder = kInstalledFolder;

// One library for the process, made on first use and kept to the end: the
// faces of fonts still alive at exit refer to it.
FT_Library Library()
{
    static FT_Library library = nullptr;
    // A failed start leaves the pointer null, so the next call tries again.
    if (!library && FT_Init_FreeType(&library) != 0)
        library = nullptr;
    return library;
}

bool Contains(const std::string& lowered, const char* word) { return lowered.find(word) != std::string::npos; }

// FreeType measures in 1/64 pixel; adding 32, half a pixel, before the shift rounds to the
// nearest. 100 (1.56 pixels) gives 132 >> 6 = 2.
int RoundedPixels(FT_Pos value) { return int((value + 32) >> 6); }

// Owns the FT_Face and closes it when destroyed. The pixel size must be set before construction,
// because the constructor reads the scaled metrics once and keeps them.
class FreeTypeFace : public GdiFace
{
public:
    explicit FreeTypeFace(FT_Face face) : m_face(face)
    {
        m_ascender = RoundedPixels(face->size->metrics.ascender);
        // FreeType gives the descender as negative below the baseline; the sign is turned so that
        // ascender + descender is the cell height.
        m_descender = RoundedPixels(-face->size->metrics.descender);
    }
    ~FreeTypeFace() override { FT_Done_Face(m_face); }

    int Ascender() const override { return m_ascender; }
    int Descender() const override { return m_descender; }

    bool LoadGlyph(char32_t codePoint, GdiGlyphImage* out) override
    {
        // A character the font lacks gets index 0, the font's missing-glyph picture, so it still
        // loads and counts as success.
        FT_UInt index = FT_Get_Char_Index(m_face, codePoint);
        if (FT_Load_Glyph(m_face, index, FT_LOAD_DEFAULT | FT_LOAD_RENDER) != 0)
            return false;
        FT_GlyphSlot slot = m_face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // A blank glyph such as a space has no pixels to copy, so its pixel mode does not matter
        // and its advance is still reported.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.width > 0 && bitmap.rows > 0)
            return false;
        out->advance = RoundedPixels(slot->advance.x);
        out->left = slot->bitmap_left;
        out->top = slot->bitmap_top;
        out->width = int(bitmap.width);
        out->rows = int(bitmap.rows);
        // The copy is packed, width bytes a row, whereas FreeType's rows may carry padding. It is
        // needed because the next load overwrites the glyph slot.
        out->coverage.assign(size_t(out->width) * out->rows, 0);
        int pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
        for (int y = 0; y < out->rows; ++y)
        {
            // A negative pitch stores the rows bottom up.
            int row = bitmap.pitch < 0 ? out->rows - 1 - y : y;
            memcpy(&out->coverage[size_t(y) * out->width], bitmap.buffer + size_t(row) * pitch, size_t(out->width));
        }
        return true;
    }

private:
    FT_Face m_face;
    int m_ascender = 0;
    int m_descender = 0;
};

class FreeTypeProvider : public GdiFaceProvider
{
public:
    // The caller owns the face returned. Null means that FreeType did not start, the size was not
    // positive, or the font file could not be opened or sized.
    GdiFace* OpenFace(const char* faceName, int emPixels, int weight, bool italic) override
    {
        FT_Library library = Library();
        if (!library || emPixels <= 0)
            return nullptr;
        std::string path = g_folder + "/" + GdiFaceFileName(faceName, weight);
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), 0, &face) != 0)
            return nullptr;
        // A width of 0 tells FreeType to use the height for both directions.
        if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(emPixels)) != 0)
        {
            FT_Done_Face(face);
            return nullptr;
        }
        if (italic)
        {
            // The values are 16.16 fixed point: 0x10000 is 1 and 0x366A about 0.21, so a point 10
            // pixels above the baseline moves about 2 pixels right. FreeType applies the transform
            // at each glyph load, so setting it once here is enough.
            FT_Matrix shear = {0x10000, 0x0366A, 0, 0x10000};
            FT_Set_Transform(face, &shear, nullptr);
        }
        return new FreeTypeFace(face);
    }
};

FreeTypeProvider g_freeType;
GdiFaceProvider* g_provider = &g_freeType;

}  // namespace

// The provider is not owned and must outlive its use here; null puts the FreeType one back, so the
// current provider is never null.
void GdiSetFaceProvider(GdiFaceProvider* provider) { g_provider = provider ? provider : &g_freeType; }
GdiFaceProvider* GdiGetFaceProvider() { return g_provider; }

void GdiSetFontFolder(const char* folder) { g_folder = folder ? folder : kInstalledFolder; }
// The pointer belongs to g_folder and may dangle after the next GdiSetFontFolder.
const char* GdiGetFontFolder() { return g_folder.c_str(); }

// Picks by words in the name, ignoring ASCII case, and falls back to the sans face, so a name is
// always found. The order decides mixed names: "DejaVu Sans Mono" is mono, and "MS Sans Serif" is
// sans because the serif test excludes it. The result is a string literal and needs no freeing.
const char* GdiFaceFileName(const char* faceName, int weight)
{
    std::string lowered = faceName ? faceName : "";
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    bool bold = weight >= FW_BOLD;
    if (Contains(lowered, "mono") || Contains(lowered, "console"))
        return bold ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf";
    if (Contains(lowered, "serif") && !Contains(lowered, "sans"))
        return bold ? "DejaVuSerif-Bold.ttf" : "DejaVuSerif.ttf";
    return bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
}
