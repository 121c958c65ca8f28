// Device contexts, bitmaps and text output, over the box face (metrics
// fixed by the test) and over DejaVu through FreeType (compared with
// FreeType's own answers).
#include "BoxFace.h"
#include "RawFreeType.h"
#include "gdi/Gdi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A memory context with a 24-bit bitmap selected, drawing white on black. With those colours a
// pixel's blue byte equals the glyph's coverage there, so tests can compare pixels with coverage
// directly.
struct Page
{
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    uint8_t* bits = nullptr;
    int width, height, stride;

    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets (15 + 3) &
    // ~3 = 16. The negative height puts the top row first in memory, which Blue relies on.
    Page(int w, int h) : width(w), height(h), stride((w * 3 + 3) & ~3)
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info = {};
        info.bmiHeader = {40, w, -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint8_t*>(p);
        SelectObject(dc, bitmap);
        SetTextColor(dc, 0xFFFFFF);
        SetBkColor(dc, 0);
    }
    // The context goes first, because an object that is still selected cannot be deleted.
    ~Page()
    {
        DeleteDC(dc);
        DeleteObject(bitmap);
        DeleteObject(font);
    }
    // The page takes over the font and deletes it at the end. It remembers one font only, so call
    // this once per page.
    void Use(HFONT f)
    {
        font = f;
        SelectObject(dc, f);
    }
    HFONT font = nullptr;
    // Pixels are stored blue first. The coordinates are not checked and must lie inside the
    // bitmap.
    uint8_t Blue(int x, int y) const { return bits[size_t(y) * stride + size_t(x) * 3]; }
};

// A negative height asks for that em size instead of a cell height. The Russian charset makes text
// bytes code page 1251, so 0xC6 draws U+0416.
HFONT Font(const char* face, int emPixels, int weight = FW_NORMAL, DWORD charset = RUSSIAN_CHARSET)
{
    return CreateFontA(-emPixels, 0, 0, 0, weight, 0, 0, 0, charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, VARIABLE_PITCH, face);
}

TEST(GdiContext, ReportsNinetySixDotsAndTheTextMapMode)
{
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(96, GetDeviceCaps(dc, LOGPIXELSY));
    EXPECT_EQ(0, GetDeviceCaps(dc, 88));
    // The answer is the previous mode, which shows that a new context starts in MM_TEXT; 0 means
    // that the mode was refused.
    EXPECT_EQ(MM_TEXT, SetMapMode(dc, MM_TEXT));
    EXPECT_EQ(0, SetMapMode(dc, 2));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
}

TEST(GdiContext, OnlyTopDownTwentyFourBitSectionsAreMade)
{
    // Refused are a positive height, which would mean bottom-up rows, a depth of 32 bits and a
    // width of zero.
    struct Case
    {
        LONG width, height;
        WORD bits;
        bool made;
    } cases[] = {{8, -4, 24, true}, {8, 4, 24, false}, {8, -4, 32, false}, {0, -4, 24, false}, {5, -1, 24, true}};
    for (const Case& c : cases)
    {
        BITMAPINFO info = {};
        info.bmiHeader = {40, c.width, c.height, 1, c.bits, BI_RGB, 0, 0, 0, 0, 0};
        // Starts as a non-null value, so a refused call must set it to null itself to pass.
        void* bits = reinterpret_cast<void*>(1);
        HBITMAP b = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_EQ(c.made, b != nullptr) << c.width << "x" << c.height << "x" << c.bits;
        EXPECT_EQ(c.made, bits != nullptr);
        if (b)
        {
            EXPECT_TRUE(DeleteObject(b));
        }
    }
}

TEST(GdiContext, ASelectedObjectIsNotDeletedAndSelectAnswersThePreviousOne)
{
    boxface::Installed box;
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT a = Font("Arial", 10), b = Font("Arial", 12);
    // A new context has no font, so the first selection answers null. Choosing b then releases a,
    // and only after that can a be deleted.
    EXPECT_EQ(nullptr, SelectObject(dc, a));
    EXPECT_FALSE(DeleteObject(a));
    EXPECT_EQ(a, SelectObject(dc, b));
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_EQ(nullptr, SelectObject(dc, a)) << "a deleted handle is refused";
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(b)) << "deleting the context deselects";
}

TEST(GdiFaceFile, NamesMapByTheFixedTable)
{
    // Letter case does not matter, and Sans wins over Serif when a name has both. An unknown or
    // empty name falls back to the sans face, and weight 700 picks the bold file.
    struct Case
    {
        const char* face;
        int weight;
        const char* file;
    } cases[] = {
        {"Lucida Console", 400, "DejaVuSansMono.ttf"}, {"Courier MONO", 700, "DejaVuSansMono-Bold.ttf"},
        {"Times Serif", 400, "DejaVuSerif.ttf"},       {"MS Sans Serif", 400, "DejaVuSans.ttf"},
        {"serif", 700, "DejaVuSerif-Bold.ttf"},        {"Tahoma", 400, "DejaVuSans.ttf"},
        {"Impact", 700, "DejaVuSans-Bold.ttf"},        {"", 400, "DejaVuSans.ttf"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.file, GdiFaceFileName(c.face, c.weight)) << c.face;
}

TEST(GdiBoxText, ExtentAndAbcFollowTheFace)
{
    boxface::Installed box;
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT f = Font("Arial", 17, FW_BOLD);
    SelectObject(dc, f);
    // The height of -17 reaches the provider as an em size of 17.
    EXPECT_EQ(17, box.provider.lastEm);
    EXPECT_EQ(FW_BOLD, box.provider.lastWeight);
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "AB", 2, &size));
    // 'A' (65) advances 1 + 1 + 1 + 1 = 4 and 'B' advances 2, so the text is 6 wide.
    EXPECT_EQ(boxface::Of('A').advance + boxface::Of('B').advance, size.cx);
    EXPECT_EQ(boxface::kAscender + boxface::kDescender, size.cy);
    ABC abc[3];
    ASSERT_TRUE(GetCharABCWidthsA(dc, ' ', '!', abc));
    EXPECT_EQ(0, abc[0].abcA);
    EXPECT_EQ(0u, abc[0].abcB);
    EXPECT_EQ(4, abc[0].abcC);
    // '!' (33) has left -1, width 4 and advance 5, which leaves 5 + 1 - 4 = 2 for the space after
    // the ink.
    boxface::Metrics m = boxface::Of('!');
    EXPECT_EQ(m.left, abc[1].abcA);
    EXPECT_EQ(unsigned(m.width), abc[1].abcB);
    EXPECT_EQ(m.advance - m.left - m.width, abc[1].abcC);
    // 0xC6 of 1251 is U+0416.
    ASSERT_TRUE(GetCharABCWidthsA(dc, 0xC6, 0xC6, abc));
    // U+0416 is 1046, giving a width of 1 + 1046 % 5 = 2. Had the byte 198 been used as the code
    // point, the width would be 1 + 198 % 5 = 4.
    EXPECT_EQ(unsigned(boxface::Of(0x416).width), abc[0].abcB);
    DeleteDC(dc);
    DeleteObject(f);
}

TEST(GdiBoxText, OpaqueOutputFillsTheCellAndInksTheBox)
{
    // Declared before the page and so destroyed after it: the provider stays installed until the
    // page's font is gone.
    boxface::Installed box;
    Page page(16, 16);
    // Paint the page grey first so that the opaque fill shows.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16 * 3; ++x)
            page.bits[size_t(y) * page.stride + x] = 0x40;
    page.Use(Font("Arial", 12));
    // 'B' (66): width 2, left -1... 66 % 3 = 0 -> left -1, 66 % 5 = 1 -> width 2, advance -1 + 2 + 1 + 0 = 2.
    boxface::Metrics m = boxface::Of('B');
    ASSERT_EQ(-1, m.left);
    ASSERT_EQ(2, m.width);
    ASSERT_TRUE(ExtTextOutA(page.dc, 3, 2, ETO_OPAQUE, nullptr, "B", 1, nullptr));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // Ink covers columns 2 and 3, rows 2 to 10; the cell covers columns 3 and 4, rows 2 to
            // 13. Column 2 is inked although it lies left of the cell, and where both meet the ink
            // wins.
            bool ink = x >= 3 + m.left && x < 3 + m.left + m.width && y >= 2 && y < 2 + boxface::kAscender;
            bool cell = x >= 3 && x < 3 + m.advance && y >= 2 && y < 2 + 12;
            uint8_t expected = ink ? 0xFF : cell ? 0x00 : 0x40;
            ASSERT_EQ(expected, page.Blue(x, y)) << x << "," << y;
        }
}

TEST(GdiBoxText, OutputClipsAtTheBitmapEdge)
{
    boxface::Installed box;
    Page page(4, 4);
    page.Use(Font("Arial", 12));
    // 'D' (68): left 1, width 4, so its ink runs from 3 past the edge.
    ASSERT_EQ(1, boxface::Of('D').left);
    ASSERT_EQ(4, boxface::Of('D').width);
    // The ink would cover columns 3 to 6 and rows 1 to 9, of which the 4 by 4 bitmap has column 3
    // and rows 1 to 3. Clipping does not count as a failure.
    EXPECT_TRUE(ExtTextOutA(page.dc, 2, 1, ETO_OPAQUE, nullptr, "D", 1, nullptr));
    EXPECT_EQ(0xFF, page.Blue(3, 3));
    EXPECT_EQ(0x00, page.Blue(2, 3));
}

TEST(GdiBoxText, CallsWithoutAFontOrBitmapFail)
{
    HDC dc = CreateCompatibleDC(nullptr);
    SIZE size;
    ABC abc;
    // Measuring needs a selected font, drawing needs a font and a bitmap, and a null context is
    // refused as well.
    EXPECT_FALSE(GetTextExtentPoint32A(dc, "A", 1, &size));
    EXPECT_FALSE(GetCharABCWidthsA(dc, 'A', 'A', &abc));
    EXPECT_FALSE(ExtTextOutA(dc, 0, 0, ETO_OPAQUE, nullptr, "A", 1, nullptr));
    EXPECT_FALSE(GetTextExtentPoint32A(nullptr, "A", 1, &size));
    DeleteDC(dc);
}

// ---- DejaVu through FreeType

class DejaVuText : public ::testing::Test
{
protected:
    // Null goes back to the default font folder, so a folder set by another test cannot carry
    // over.
    void SetUp() override { GdiSetFontFolder(nullptr); }
};

TEST_F(DejaVuText, MetricsAreFreeTypes)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT f = Font("Tahoma", 16);
    ASSERT_NE(nullptr, f);
    SelectObject(dc, f);
    // The space is included for its lack of ink: its bearing must then be reported as 0, whatever
    // FreeType says.
    for (unsigned char c : std::string("Ag@ ."))
    {
        rawft::Glyph raw = rawft::Render(rawft::DejaVuPath("DejaVuSans.ttf"), 16, c);
        ASSERT_TRUE(raw.ok);
        ABC abc;
        ASSERT_TRUE(GetCharABCWidthsA(dc, c, c, &abc));
        SIZE size;
        // Not terminated, which is fine because the length is passed along.
        char text[1] = {char(c)};
        ASSERT_TRUE(GetTextExtentPoint32A(dc, text, 1, &size));
        EXPECT_EQ(raw.advance, size.cx) << c;
        EXPECT_EQ(raw.ascender + raw.descender, size.cy) << c;
        bool ink = raw.width > 0 && raw.rows > 0;
        EXPECT_EQ(ink ? raw.left : 0, abc.abcA) << c;
        EXPECT_EQ(unsigned(ink ? raw.width : 0), abc.abcB) << c;
        // The three widths must add up to the advance, so the last is what bearing and ink leave
        // over.
        EXPECT_EQ(raw.advance - abc.abcA - int(abc.abcB), abc.abcC) << c;
    }
    DeleteDC(dc);
    DeleteObject(f);
}

TEST_F(DejaVuText, InkIsFreeTypesCoverageAtThePen)
{
    Page page(40, 30);
    page.Use(Font("Arial", 18));
    const int x = 6, y = 3;
    // 0xC6 is U+0416 in 1251.
    ASSERT_TRUE(ExtTextOutA(page.dc, x, y, ETO_OPAQUE, nullptr, "\xC6", 1, nullptr));
    rawft::Glyph raw = rawft::Render(rawft::DejaVuPath("DejaVuSans.ttf"), 18, 0x416);
    ASSERT_TRUE(raw.ok);
    ASSERT_GT(raw.width, 0);
    // y is the top of the cell and top counts upward from the baseline. With an ascender of 17 and
    // a top of 13, say, the first ink row is 3 + 17 - 13 = 7.
    for (int r = 0; r < raw.rows; ++r)
        for (int c = 0; c < raw.width; ++c)
            ASSERT_EQ(raw.coverage[size_t(r) * raw.width + c],
                      page.Blue(x + raw.left + c, y + raw.ascender - raw.top + r))
                << r << "," << c;
}

TEST_F(DejaVuText, BoldIsWiderAndTheConsoleFaceIsMonospaced)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT regular = Font("Arial", 14), bold = Font("Arial", 14, FW_BOLD), mono = Font("Lucida Console", 14);
    ABC r, b;
    SelectObject(dc, regular);
    GetCharABCWidthsA(dc, 'W', 'W', &r);
    SelectObject(dc, bold);
    GetCharABCWidthsA(dc, 'W', 'W', &b);
    EXPECT_GT(b.abcB, r.abcB);
    SelectObject(dc, mono);
    SIZE i, w;
    // The narrowest and widest letters must advance equally, which holds only in a monospaced
    // face.
    GetTextExtentPoint32A(dc, "i", 1, &i);
    GetTextExtentPoint32A(dc, "W", 1, &w);
    EXPECT_EQ(i.cx, w.cx);
    DeleteDC(dc);
    DeleteObject(regular);
    DeleteObject(bold);
    DeleteObject(mono);
}

TEST_F(DejaVuText, ItalicSlantsTheInk)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT upright = Font("Arial", 20);
    // Called directly because the Font helper passes 0 for italic. Slanting a thin upright stroke
    // such as 'l' widens its ink box, which is what the test measures.
    HFONT italic = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 1, 0, 0, 0, 0, 0, 0, VARIABLE_PITCH, "Arial");
    ABC u, i;
    SelectObject(dc, upright);
    GetCharABCWidthsA(dc, 'l', 'l', &u);
    SelectObject(dc, italic);
    GetCharABCWidthsA(dc, 'l', 'l', &i);
    EXPECT_GT(i.abcB, u.abcB);
    DeleteDC(dc);
    DeleteObject(upright);
    DeleteObject(italic);
}

TEST_F(DejaVuText, AFolderWithoutTheFilesMakesNoFont)
{
    GdiSetFontFolder(PV_TEST_DATA "/ui/fonts");
    // The font file is looked for when the font is created, so the failure shows here and not at
    // selection or drawing.
    EXPECT_EQ(nullptr, Font("Arial", 12));
    // With the default folder back, the same request succeeds, so the earlier failure leaves
    // nothing behind.
    GdiSetFontFolder(nullptr);
    HFONT f = Font("Arial", 12);
    EXPECT_NE(nullptr, f);
    DeleteObject(f);
}

}  // namespace
