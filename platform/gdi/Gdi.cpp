// Device contexts, DIB sections and text over the face provider.
#include "gdi/Gdi.h"

#include "gdi/Charset.h"
#include "gdi/FaceProvider.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

// One type serves both handle kinds; kind tells which group of fields below is in use. The
// selections count keeps an object from being deleted while a context points to it.
struct GdiObject
{
    enum Kind
    {
        FONT,
        BITMAP
    };
    Kind kind = FONT;
    int selections = 0;  // contexts it is selected into

    // a font
    std::unique_ptr<GdiFace> face;
    // 0 is CP_ACP, which GdiByteToUnicode resolves to the system's page.
    UINT codePage = 0;

    // a bitmap: 24-bit rows, top row first
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint8_t> bits;
};

// The two pointers are borrowed: a context does not delete what is selected into it. They stay
// null until the first SelectObject, and the text functions refuse to work without a font.
struct HDC__
{
    GdiObject* font = nullptr;
    GdiObject* bitmap = nullptr;
    COLORREF textColour = 0;
    COLORREF bkColour = 0xFFFFFF;
    int mapMode = MM_TEXT;
};

namespace {

// Every live handle, so that a stale or foreign one is refused.
std::set<HDC>& Contexts()
{
    static std::set<HDC> contexts;
    return contexts;
}
std::set<GdiObject*>& Objects()
{
    static std::set<GdiObject*> objects;
    return objects;
}

// Compares the pointer value with the set and does not read through it, so a handle already
// deleted can be tested.
bool IsContext(HDC dc) { return dc && Contexts().count(dc); }
bool IsObject(HGDIOBJ o) { return o && Objects().count(o); }

UINT CodePageOfCharset(DWORD charset)
{
    CHARSETINFO info;
    if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t(charset)), &info, TCI_SRCCHARSET))
        return info.ciACP;
    // DEFAULT_CHARSET and unknown ones: the system's ANSI page.
    return 0;
}

bool GlyphOf(GdiObject* font, unsigned char byte, GdiGlyphImage* out)
{
    return font->face->LoadGlyph(GdiByteToUnicode(font->codePage, byte), out);
}

// Does not register the object; the caller adds it to Objects() once it is filled in, and until
// then it is refused as a handle.
GdiObject* NewObject(GdiObject::Kind kind)
{
    GdiObject* o = new GdiObject;
    o->kind = kind;
    return o;
}

bool HasInk(const GdiGlyphImage& g) { return g.width > 0 && g.rows > 0; }

// Weighted mean of the two values, with 127 added to round to nearest. Coverage 0 gives exactly
// from and 255 exactly to; from 255 to 0 at coverage 128 gives 32512 / 255 = 127.
uint8_t Blend(uint8_t from, uint8_t to, uint8_t coverage)
{
    return uint8_t((from * (255 - coverage) + to * coverage + 127) / 255);
}

// Colour bytes as the bitmap stores them: blue, green, red.
void ColourBytes(COLORREF c, uint8_t out[3])
{
    // A COLORREF holds red in its lowest byte: 0x00FF8000 becomes FF, 80, 00.
    out[0] = uint8_t(c >> 16);
    out[1] = uint8_t(c >> 8);
    out[2] = uint8_t(c);
}

// The right and bottom edges are exclusive. Clipping to the bitmap may leave x1 <= x0 or y1 <= y0,
// and then nothing is drawn.
void FillBox(GdiObject* bitmap, int x0, int y0, int x1, int y1, const uint8_t bgr[3])
{
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, bitmap->width), y1 = std::min(y1, bitmap->height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            std::copy(bgr, bgr + 3, &bitmap->bits[size_t(y) * bitmap->stride + size_t(x) * 3]);
}

// Mixes ink with the bk colour, not with the pixel already there, so the glyph's whole box is
// overwritten and coverage 0 writes plain bk. Pixels outside the bitmap are skipped one by one, so
// a glyph may hang over any edge.
void DrawInk(GdiObject* bitmap, int left, int top, const GdiGlyphImage& g, const uint8_t bk[3],
             const uint8_t ink[3])
{
    for (int row = 0; row < g.rows; ++row)
    {
        int y = top + row;
        if (y < 0 || y >= bitmap->height)
            continue;
        for (int col = 0; col < g.width; ++col)
        {
            int x = left + col;
            if (x < 0 || x >= bitmap->width)
                continue;
            uint8_t coverage = g.coverage[size_t(row) * g.width + col];
            uint8_t* p = &bitmap->bits[size_t(y) * bitmap->stride + size_t(x) * 3];
            for (int k = 0; k < 3; ++k)
                p[k] = Blend(bk[k], ink[k], coverage);
        }
    }
}

}  // namespace

HDC CreateCompatibleDC(HDC)
{
    HDC dc = new HDC__;
    Contexts().insert(dc);
    return dc;
}

BOOL DeleteDC(HDC dc)
{
    if (!IsContext(dc))
        return FALSE;
    // Releases the selections so that the font and bitmap, which outlive the context, can be
    // deleted afterwards.
    if (dc->font)
        dc->font->selections--;
    if (dc->bitmap)
        dc->bitmap->selections--;
    Contexts().erase(dc);
    delete dc;
    return TRUE;
}

int SetMapMode(HDC dc, int mode)
{
    if (!IsContext(dc) || mode != MM_TEXT)
        return 0;
    int old = dc->mapMode;
    dc->mapMode = mode;
    return old;
}

int GetDeviceCaps(HDC dc, int index) { return IsContext(dc) && index == LOGPIXELSY ? 96 : 0; }

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD)
{
    // Cleared before the checks so that a refused call leaves the caller a null pointer.
    if (bits)
        *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // A negative biHeight means rows stored top first, the one layout accepted: -16 gives 16 rows,
    // while a positive value turns negative here and is refused below.
    LONG height = -h.biHeight;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biBitCount != 24 || h.biCompression != BI_RGB ||
        h.biWidth <= 0 || height <= 0 || h.biWidth > 16384 || height > 16384)
        return nullptr;
    GdiObject* bitmap = NewObject(GdiObject::BITMAP);
    bitmap->width = int(h.biWidth);
    bitmap->height = int(height);
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15, and (15 + 3) & ~3 gives 16.
    bitmap->stride = (bitmap->width * 3 + 3) & ~3;
    bitmap->bits.assign(size_t(bitmap->stride) * bitmap->height, 0);
    Objects().insert(bitmap);
    // The caller writes pixels straight into the vector's storage, so bits must not be resized
    // while the bitmap lives. The pointer ends with DeleteObject.
    if (bits)
        *bits = bitmap->bits.data();
    return bitmap;
}

// The object's kind picks the slot. Null is returned on refusal and also when the slot was empty,
// so a first selection cannot be told from a failure by the result.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    if (!IsContext(dc) || !IsObject(object))
        return nullptr;
    GdiObject*& slot = object->kind == GdiObject::FONT ? dc->font : dc->bitmap;
    GdiObject* old = slot;
    // Dropping the old count before raising the new one leaves the count unchanged when the same
    // object is selected again.
    if (old)
        old->selections--;
    slot = object;
    object->selections++;
    return old;
}

BOOL DeleteObject(HGDIOBJ object)
{
    // Refusing a selected object keeps the pointers held by contexts valid; select another in its
    // place or delete the context first.
    if (!IsObject(object) || object->selections > 0)
        return FALSE;
    Objects().erase(object);
    delete object;
    return TRUE;
}

HFONT CreateFontA(int height, int, int, int, int weight, DWORD italic, DWORD, DWORD, DWORD charset, DWORD, DWORD,
                  DWORD, DWORD, const char* faceName)
{
    // A negative height is the em size itself and 0 means 12. A positive one is a cell height,
    // used as a first guess at the em and corrected below.
    int em = height < 0 ? -height : height == 0 ? 12 : height;
    GdiFace* face = GdiGetFaceProvider()->OpenFace(faceName ? faceName : "", em, weight, italic != 0);
    if (!face)
        return nullptr;
    if (height > 0 && face->Ascender() + face->Descender() > 0)
    {
        // A cell height: scale the em so that ascender + descender fit it.
        int scaled = em * height / (face->Ascender() + face->Descender());
        delete face;
        face = GdiGetFaceProvider()->OpenFace(faceName ? faceName : "", std::max(scaled, 1), weight, italic != 0);
        if (!face)
            return nullptr;
    }
    GdiObject* font = NewObject(GdiObject::FONT);
    // The font takes ownership, so DeleteObject frees the face too.
    font->face.reset(face);
    font->codePage = CodePageOfCharset(charset);
    Objects().insert(font);
    return font;
}

COLORREF SetTextColor(HDC dc, COLORREF colour)
{
    if (!IsContext(dc))
        return 0xFFFFFFFF;
    COLORREF old = dc->textColour;
    dc->textColour = colour;
    return old;
}

COLORREF SetBkColor(HDC dc, COLORREF colour)
{
    if (!IsContext(dc))
        return 0xFFFFFFFF;
    COLORREF old = dc->bkColour;
    dc->bkColour = colour;
    return old;
}

// Adds up the advances, not the inked widths. A glyph that fails to load adds nothing and the call
// still succeeds, whereas ExtTextOutA stops there.
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int length, SIZE* size)
{
    if (!IsContext(dc) || !dc->font || !size || length < 0 || (length > 0 && !text))
        return FALSE;
    LONG width = 0;
    GdiGlyphImage g;
    for (int i = 0; i < length; ++i)
        if (GlyphOf(dc->font, static_cast<unsigned char>(text[i]), &g))
            width += g.advance;
    size->cx = width;
    size->cy = dc->font->face->Ascender() + dc->font->face->Descender();
    return TRUE;
}

// The caller's array needs last - first + 1 entries. If a glyph fails to load, the entries before
// it have already been written.
BOOL GetCharABCWidthsA(HDC dc, UINT first, UINT last, ABC* widths)
{
    if (!IsContext(dc) || !dc->font || !widths || first > last || last > 255)
        return FALSE;
    GdiGlyphImage g;
    for (UINT c = first; c <= last; ++c)
    {
        ABC& abc = widths[c - first];
        if (!GlyphOf(dc->font, static_cast<unsigned char>(c), &g))
            return FALSE;
        if (HasInk(g))
        {
            // A + B + C always equals the advance: left 1, width 6 and advance 8 give 1, 6, 1. A
            // and C can be negative where ink reaches outside the cell.
            abc.abcA = g.left;
            abc.abcB = UINT(g.width);
            abc.abcC = g.advance - g.left - g.width;
        }
        else
        {
            // A glyph without ink puts its whole advance into C, which keeps the sum right.
            abc.abcA = 0;
            abc.abcB = 0;
            abc.abcC = g.advance;
        }
    }
    return TRUE;
}

// y is the top of the text cell, not the baseline. Clipping rectangles and explicit spacing are
// refused rather than ignored. A glyph that fails to load ends the call with FALSE, leaving the
// characters before it drawn.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const int* dx)
{
    if (!IsContext(dc) || !dc->font || !dc->bitmap || rect || dx || (count > 0 && !text))
        return FALSE;
    GdiFace& face = *dc->font->face;
    uint8_t bk[3], ink[3];
    ColourBytes(dc->bkColour, bk);
    ColourBytes(dc->textColour, ink);
    GdiGlyphImage g;
    int pen = x;
    for (UINT i = 0; i < count; ++i)
    {
        if (!GlyphOf(dc->font, static_cast<unsigned char>(text[i]), &g))
            return FALSE;
        // The cell is filled before its glyph is drawn, or the fill would cover the ink.
        if (options & ETO_OPAQUE)
            FillBox(dc->bitmap, pen, y, pen + g.advance, y + face.Ascender() + face.Descender(), bk);
        // The baseline lies Ascender() rows below y, and top counts upward from it: y 10, ascender
        // 15 and top 11 start the ink at row 14.
        if (HasInk(g))
            DrawInk(dc->bitmap, pen + g.left, y + face.Ascender() - g.top, g, bk, ink);
        pen += g.advance;
    }
    return TRUE;
}
