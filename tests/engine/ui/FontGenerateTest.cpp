// Rendering glyph pages: the packing over the box face (metrics fixed by
// the test), and DejaVu cells against FreeType's own renders.
#include "BoxFace.h"
#include "FontTestSupport.h"
#include "RawFreeType.h"
#include "support/TestSupport.h"
#include "ui/CharDictionary.h"
#include "ui/Font.h"
#include "ui/FontSymbol.h"
#include "win32/CodePage.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Runs each test on the shared font fixture and adds a way to read a page back. The pixels come
// from the recorded device calls, so the log must not be cleared between Generate and PagePixels.
class FontGenerateTest : public uitest::FontTest
{
protected:
    // The RGBA bytes the page's texture was filled with.
    std::vector<uint8_t> PagePixels(const Font& font, int page)
    {
        // at() throws for a page the font does not have, so a wrong page number ends the test
        // instead of reading past the list.
        int id = font.m_textures.at(size_t(page));
        for (const RecordedCall& call : m_host.render.Log().Calls())
            if (call.name == "FillTexture" && call.Int(0) == id)
                return call.Bytes(3);
        // Empty when the texture was never filled; the callers compare the size first, which
        // catches this before any index is used.
        return {};
    }
};

// The limits belong to the smaller page: 8.0 pixels still gets 256x128 and 8.5 gets 256x256, with
// the next steps just above 13 and 19. Charsets 129, 2, 134, 136 and 163 get 512x512 even at 4
// pixels, while 0 and 204 go by height.
TEST_F(FontGenerateTest, PageSizesFollowPixelHeightAndCharset)
{
    struct Case
    {
        float pixels;
        int charset, width, height;
    } cases[] = {
        {8.0f, 204, 256, 128},  {8.5f, 204, 256, 256},  {13.0f, 204, 256, 256}, {13.5f, 204, 512, 256},
        {19.0f, 204, 512, 256}, {19.5f, 204, 512, 512}, {4.0f, 129, 512, 512},  {4.0f, 2, 512, 512},
        {4.0f, 134, 512, 512},  {4.0f, 136, 512, 512},  {4.0f, 163, 512, 512},  {4.0f, 0, 256, 128},
    };
    for (const Case& c : cases)
    {
        int w = 0, h = 0;
        Font::PageSize(c.pixels, c.charset, &w, &h);
        EXPECT_EQ(c.width, w) << c.pixels << " " << c.charset;
        EXPECT_EQ(c.height, h) << c.pixels << " " << c.charset;
    }
}

// Style 1 asks the face for weight 700, style 3 for 700 and italic, style 0 for 400. The key is
// the name, the style and the code page of the charset, so 204 ends in 1251 and 0 in 1252. The
// same Font is generated three times, each call replacing the key of the last.
TEST_F(FontGenerateTest, KeyWeightAndSlantComeFromStyleAndCharset)
{
    boxface::Installed box;
    Font font(&m_host);
    ASSERT_TRUE(font.Generate("Arial", 12.0f, 1, 204));
    EXPECT_EQ(font.m_key, "Arial_1_1251");
    EXPECT_EQ(font.m_name, "Arial");
    EXPECT_EQ(0, font.m_isNamed);
    EXPECT_EQ(1, font.m_style);
    // Virtual heights count on 1024 lines and the display here has 768: 12 * 768 / 1024 = 9.
    EXPECT_FLOAT_EQ(9.0f, font.m_pixelHeight);
    EXPECT_FLOAT_EQ(12.0f, font.m_virtualHeight);
    EXPECT_EQ(1.0f, font.m_scale);
    EXPECT_EQ(700, box.provider.lastWeight);
    EXPECT_FALSE(box.provider.lastItalic);
    ASSERT_TRUE(font.Generate("Arial", 12.0f, 3, 204));
    EXPECT_EQ(700, box.provider.lastWeight);
    EXPECT_TRUE(box.provider.lastItalic);
    ASSERT_TRUE(font.Generate("Arial", 12.0f, 0, 0));
    EXPECT_EQ(400, box.provider.lastWeight);
    EXPECT_FALSE(box.provider.lastItalic);
    EXPECT_EQ(font.m_key, "Arial_0_1252");
}

// The packing rules over the box face: cells A + B + 2 wide and extent + 1
// high, one pixel apart, rows one pixel apart, a page closed when the next
// row would not fit.
struct Expected
{
    int page, x, y, w, h, a, b, c;
};

// Works out the layout apart from Font, one entry for each character, repeats included. Each cell
// is taken to be narrower than the page, as nothing here drops one.
std::vector<Expected> Pack(const CStr& chars, int pageW, int pageH)
{
    std::vector<Expected> out;
    int x = 0, y = 0, row = 0, page = 0;
    const int cellH = boxface::kAscender + boxface::kDescender + 1;
    for (int i = 0; i < chars.length(); ++i)
    {
        boxface::Metrics m = boxface::Of(Cp1251ToUnicode(static_cast<unsigned char>(chars[i])));
        // A character without ink gets A = B = 0, so its cell is 2 wide and C carries the whole
        // advance. In either case A + B + C is the face's advance.
        int a = m.ink ? m.left : 0, b = m.ink ? m.width : 0, c = m.advance - a - b;
        int cellW = a + b + 2;
        row = std::max(row, cellH);
        // The pixel of space after the cell must fit as well. On a page 256 wide a cell of 9 may
        // start at x = 246, since 246 + 9 + 1 = 256, but at 247 it goes to the next row.
        if (x + cellW + 1 > pageW)
        {
            y += row + 1;
            // Only the row itself must fit, not the space below it. With cells 20 high on a page
            // of 128, rows start at 0, 21, 42, 63, 84 and 105; the next would end at 126 + 20 =
            // 146, so a new page begins.
            if (y + row > pageH)
                ++page, y = 0, row = cellH;
            else
                row = 0;
            x = 0;
        }
        out.push_back(Expected{page, x, y, cellW, cellH, a, b, c});
        x += cellW + 1;
    }
    return out;
}

// Generates the font over dictionaries of different length and compares every page, symbol and
// texel with what Pack foretells. The heights choose the page: 12 virtual units are 9 pixels and
// give 256x256, 10.6 are 7.95 and stay under the limit of 8 for 256x128.
TEST_F(FontGenerateTest, BoxCellsArePackedByTheRules)
{
    struct Case
    {
        float virtualHeight;
        int repeat;  // the dictionary this many times over
        int pageW, pageH, pages;
    } cases[] = {{12.0f, 1, 256, 256, 1}, {12.0f, 6, 256, 256, 2}, {10.6f, 4, 256, 128, 3}};
    boxface::Installed box;
    for (const Case& k : cases)
    {
        // The dictionary is shared by all fonts, and the case before left it lengthened, so each
        // case starts from the defaults. The fixture's destructor puts them back after the last
        // one.
        TCharDictionary& d = GetCharDictionary();
        d.SetDefaults();
        CStr one = d.m_chars;
        for (int r = 1; r < k.repeat; ++r)
            d.m_chars += one;
        // The counts of CreateTexture below are for this case alone, and PagePixels takes the
        // first fill of an id, so calls of an earlier case must be gone.
        m_host.render.Log().Clear();
        Font font(&m_host);
        ASSERT_TRUE(font.Generate("Arial", k.virtualHeight, 0, 204));
        std::vector<Expected> expected = Pack(d.m_chars, k.pageW, k.pageH);
        ASSERT_EQ(size_t(k.pages), font.m_textures.size()) << k.repeat;
        EXPECT_EQ(k.pages, expected.back().page + 1) << "the case has the pages it says";
        EXPECT_EQ(size_t(k.pages), m_host.render.Log().Count("CreateTexture"));
        for (const RecordedCall& call : m_host.render.Log().Calls())
            if (call.name == "CreateTexture")
            {
                EXPECT_EQ(call.ToString(), "CreateTexture(\"$FontTex\", " + std::to_string(k.pageW) + ", " +
                                               std::to_string(k.pageH) + ", 4) -> " + std::to_string(call.result));
            }
        // A repeated character keeps the place of its last rendering.
        for (int i = 0; i < d.m_chars.length(); ++i)
        {
            // Skips a character that occurs again further on. With the dictionary four times over,
            // the first three runs are passed by and only places from the last run are compared.
            if (d.m_chars.findChar(d.m_chars[i], i + 1) >= 0)
                continue;
            const Expected& e = expected[size_t(i)];
            const FontSymbol* s = font.GetSymbol(d.m_chars[i]);
            ASSERT_NE(nullptr, s) << i;
            EXPECT_EQ(e.page, s->m_page) << i;
            // Exact comparison works because the page sizes are powers of two: 1 / 256 and its
            // multiples up to 1 have no rounding in a float.
            EXPECT_EQ(float(e.x) * (1.0f / k.pageW), s->m_u0) << i;
            EXPECT_EQ(float(e.y) * (1.0f / k.pageH), s->m_v0) << i;
            EXPECT_EQ(float(e.x + e.w) * (1.0f / k.pageW), s->m_u1) << i;
            EXPECT_EQ(float(e.y + e.h) * (1.0f / k.pageH), s->m_v1) << i;
            EXPECT_EQ(float(e.a), s->m_abcA) << i;
            // m_abcB holds A + B, not B alone, and code that reads the symbol has to reckon with
            // that.
            EXPECT_EQ(float(e.a + e.b), s->m_abcB) << i;
            EXPECT_EQ(float(e.c), s->m_abcC) << i;
            // The advance is the sum of the three stored fields, so A counts twice. With A = 1, B
            // = 6 and C = 1 the fields are 1, 7 and 1 and the advance is 9.
            EXPECT_FLOAT_EQ(float(e.a + e.a + e.b + e.c), s->m_advance) << i;
            EXPECT_FLOAT_EQ(float(e.w), s->m_width) << i;
        }
        // The texels: every pixel's four bytes are its blue byte, the ink
        // boxes are white and the rest of each cell clear.
        for (int p = 0; p < k.pages; ++p)
        {
            std::vector<uint8_t> px = PagePixels(font, p);
            ASSERT_EQ(size_t(k.pageW) * k.pageH * 4, px.size());
            for (size_t t = 0; t < px.size(); t += 4)
                ASSERT_TRUE(px[t] == px[t + 1] && px[t] == px[t + 2] && px[t] == px[t + 3]) << t;
        }
        for (int i = 0; i < one.length(); ++i)
        {
            // The last run of the dictionary starts at length minus one run, so with six runs the
            // first five are stepped over.
            const Expected& e = expected[size_t(d.m_chars.length() - one.length() + i)];
            std::vector<uint8_t> px = PagePixels(font, e.page);
            // A positive A is space inside the cell; a negative one is drawn away.
            int inkX = e.x + std::max(e.a, 0), inkW = e.b;
            for (int y = e.y; y < e.y + e.h; ++y)
                for (int x = e.x; x < e.x + e.w; ++x)
                {
                    bool ink = x >= inkX && x < inkX + inkW && y < e.y + boxface::kAscender;
                    ASSERT_EQ(ink ? 255 : 0, px[(size_t(y) * k.pageW + x) * 4]) << i << " at " << x << "," << y;
                }
        }
    }
}

// One oversized character costs only itself: Generate still succeeds and the others are packed on
// a single page.
TEST_F(FontGenerateTest, ACellWiderThanAPageIsLeftOut)
{
    boxface::Installed box;
    box.provider.hugeChar = 'Q';
    test::KernelLog log;
    Font font(&m_host);
    ASSERT_TRUE(font.Generate("Arial", 12.0f, 0, 204));
    EXPECT_EQ(nullptr, font.GetSymbol('Q'));
    EXPECT_NE(nullptr, font.GetSymbol('R'));
    EXPECT_EQ(1u, font.m_textures.size());
    EXPECT_TRUE(log.Contains("the cell of character 81 in Arial is larger than a page"));
}

// At 9 pixels the page is 256x256, and an ascender of 300 alone exceeds it. Here the whole font is
// refused, and it must leave no symbol and no live texture behind.
TEST_F(FontGenerateTest, AFaceTallerThanItsPageIsRefused)
{
    boxface::Installed box;
    box.provider.ascender = 300;
    test::KernelLog log;
    Font font(&m_host);
    EXPECT_FALSE(font.Generate("Arial", 12.0f, 0, 204));
    EXPECT_TRUE(font.m_textures.empty());
    EXPECT_EQ(nullptr, font.GetSymbol('A'));
    EXPECT_TRUE(log.Contains("do not fit a 256x256 page"));
    EXPECT_EQ(0u, m_host.render.GetLiveTextureCount());
}

// No characters is a success without pages, so a caller may not count on m_textures[0] after
// Generate returns true.
TEST_F(FontGenerateTest, AnEmptyDictionaryMakesNoPages)
{
    boxface::Installed box;
    GetCharDictionary().m_chars = "";
    Font font(&m_host);
    EXPECT_TRUE(font.Generate("Arial", 12.0f, 0, 204));
    EXPECT_TRUE(font.m_textures.empty());
}

// ---- DejaVu through FreeType

class DejaVuFontTest : public FontGenerateTest
{
protected:
    // The cell of c on its page equals FreeType's render at the offset the
    // packing gives: the glyph drawn -A further right when A < 0.
    void ExpectCellIsFreeTypes(const Font& font, unsigned char c, char32_t codePoint, const std::string& file, int em)
    {
        const FontSymbol* s = font.GetSymbol(char(c));
        ASSERT_NE(nullptr, s) << int(c);
        int w = 0, h = 0;
        font.GetTextureSize(&w, &h);
        rawft::Glyph raw = rawft::Render(rawft::DejaVuPath(file), em, codePoint);
        ASSERT_TRUE(raw.ok);
        // The stored corners are fractions of the page; adding a half before the cut to int rounds
        // to the nearest pixel, so a product just under a whole number does not lose one.
        int x0 = int(s->m_u0 * w + 0.5f), y0 = int(s->m_v0 * h + 0.5f);
        int cellW = int((s->m_u1 - s->m_u0) * w + 0.5f), cellH = int((s->m_v1 - s->m_v0) * h + 0.5f);
        int a = raw.width > 0 ? raw.left : 0;
        EXPECT_EQ(float(a), s->m_abcA);
        EXPECT_EQ(raw.width + a + 2, cellW);
        EXPECT_EQ(raw.ascender + raw.descender + 1, cellH);
        // With left = -2 the pen stands at x0 + 2 and the first ink column falls on x0. With left
        // = 1 the pen is at x0 and the ink starts in column 1.
        int penX = x0 + (a < 0 ? -a : 0);
        std::vector<uint8_t> px = PagePixels(font, s->m_page);
        ASSERT_EQ(size_t(w) * h * 4, px.size());
        for (int y = y0; y < y0 + cellH; ++y)
            for (int x = x0; x < x0 + cellW; ++x)
            {
                // The baseline lies ascender rows below the cell's top, and the glyph's first row
                // is top rows above it. With ascender 15 and top 12, ink starts in row 3.
                int col = x - penX - raw.left, row = y - y0 - (raw.ascender - raw.top);
                bool inside = col >= 0 && col < raw.width && row >= 0 && row < raw.rows;
                int expected = inside ? raw.coverage[size_t(row) * raw.width + col] : 0;
                // The first of the four bytes is enough, as BoxCellsArePackedByTheRules checks
                // that all four agree.
                ASSERT_EQ(expected, px[(size_t(y) * w + x) * 4]) << int(c) << " at " << x - x0 << "," << y - y0;
            }
    }
};

// No box face is installed here, so the real face renders. Even a blank has a cell 2 wide and at
// least a row high, which is why both edges can be compared strictly.
TEST_F(DejaVuFontTest, EveryCharacterHasACellInsideItsPage)
{
    Font font(&m_host);
    ASSERT_TRUE(font.Generate("Tahoma", 16.0f, 0, 204));
    const CStr& chars = GetCharDictionary().m_chars;
    for (int i = 0; i < chars.length(); ++i)
    {
        const FontSymbol* s = font.GetSymbol(chars[i]);
        ASSERT_NE(nullptr, s) << i;
        EXPECT_GE(s->m_page, 0);
        EXPECT_LT(size_t(s->m_page), font.m_textures.size());
        for (float t : {s->m_u0, s->m_v0, s->m_u1, s->m_v1})
        {
            EXPECT_GE(t, 0.0f) << i;
            EXPECT_LE(t, 1.0f) << i;
        }
        EXPECT_LT(s->m_u0, s->m_u1);
        EXPECT_LT(s->m_v0, s->m_v1);
    }
}

TEST_F(DejaVuFontTest, CellsAreFreeTypesRenders)
{
    Font font(&m_host);
    // 16 virtual units on 768 lines are 12 pixels, 16 as points at 96 dpi.
    ASSERT_TRUE(font.Generate("Arial", 16.0f, 0, 204));
    ExpectCellIsFreeTypes(font, 'A', 'A', "DejaVuSans.ttf", 16);
    // 0xC6 in code page 1251 is U+0416: the symbol is found by its byte, the glyph by its code
    // point.
    ExpectCellIsFreeTypes(font, 0xC6, 0x416, "DejaVuSans.ttf", 16);
    ExpectCellIsFreeTypes(font, 'g', 'g', "DejaVuSans.ttf", 16);
    ExpectCellIsFreeTypes(font, '@', '@', "DejaVuSans.ttf", 16);

    // A face name nobody knows still renders, with the regular DejaVu Sans.
    Font unknown(&m_host);
    ASSERT_TRUE(unknown.Generate("No Such Face", 16.0f, 0, 204));
    ExpectCellIsFreeTypes(unknown, 'A', 'A', "DejaVuSans.ttf", 16);
}

TEST_F(DejaVuFontTest, BoldIsWiderAndTheConsoleFaceHasEqualAdvances)
{
    Font regular(&m_host), bold(&m_host), console(&m_host);
    ASSERT_TRUE(regular.Generate("Arial", 16.0f, 0, 204));
    ASSERT_TRUE(bold.Generate("Arial", 16.0f, 1, 204));
    ASSERT_TRUE(console.Generate("Lucida Console", 16.0f, 0, 204));
    ExpectCellIsFreeTypes(bold, 'A', 'A', "DejaVuSans-Bold.ttf", 16);
    int wider = 0;
    for (char c : std::string("AWmgo"))
        wider += bold.GetSymbol(c)->m_abcB > regular.GetSymbol(c)->m_abcB;
    // Each comparison adds 0 or 1, so 5 means that all five letters are wider in bold.
    EXPECT_EQ(5, wider);
    // B holds A + B of the face, so B + C is the face's advance.
    float advance = console.GetSymbol('i')->m_abcB + console.GetSymbol('i')->m_abcC;
    for (char c : std::string("AWmgo@.|"))
        EXPECT_EQ(advance, console.GetSymbol(c)->m_abcB + console.GetSymbol(c)->m_abcC) << c;
}

}  // namespace
