#pragma once
// Where CreateFontA gets its glyphs: a replaceable face provider. The
// installed one opens the DejaVu files with FreeType at a pixel size of
// (0, em height) and loads glyphs with FreeType's default hinting rendered
// to 8-bit coverage; italic adds a shear of 0x0366A / 0x10000 (FreeType's
// oblique). Tests install a provider of fixed metrics so that what depends
// on metrics alone does not follow the FreeType version.
#include <cstdint>
#include <vector>

// One glyph at the face's size. The coverage rows start at the glyph's top
// ink row, `top` pixels above the baseline, and `left` pixels right of the
// pen; width x rows bytes, row after row.
struct GdiGlyphImage
{
    int advance = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;
};

class GdiFace
{
public:
    virtual ~GdiFace() {}
    // Whole pixels above and below the baseline (both positive).
    virtual int Ascender() const = 0;
    virtual int Descender() const = 0;
    // False when the face cannot produce the glyph at all.
    virtual bool LoadGlyph(char32_t codePoint, GdiGlyphImage* out) = 0;
};

class GdiFaceProvider
{
public:
    virtual ~GdiFaceProvider() {}
    // A face the caller deletes, or null when it cannot be opened.
    virtual GdiFace* OpenFace(const char* faceName, int emPixels, int weight, bool italic) = 0;
};

// Replaces the provider (not owned, kept until replaced); null restores the
// FreeType one.
void GdiSetFaceProvider(GdiFaceProvider* provider);
GdiFaceProvider* GdiGetFaceProvider();
