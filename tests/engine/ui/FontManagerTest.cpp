// The font manager: finding, scaling, validating and placing fonts.
#include "BoxFace.h"
#include "FontTestSupport.h"
#include "support/TestSupport.h"
#include "ui/Font.h"
#include "ui/FontSymbol.h"

#include <string>

namespace {

using uitest::FontFixture;

// Keeps the box face installed for the whole test, so fonts the manager renders have known metrics
// and the provider can tell how often a face was opened. As a member of the derived class, m_box
// is destroyed before the base's destructor clears the manager.
class FontManagerTest : public uitest::FontTest
{
protected:
    // The fonts of the file; on a display of 1024 lines a virtual height
    // is its pixel height.
    void Load(const char* file)
    {
        UseFontsFile(FontFixture(file));
        // A failed ASSERT leaves only Load, not the test that called it. LoadFonts adds to the
        // list, so calling Load again without Clear lengthens it.
        ASSERT_TRUE(m_manager.LoadFonts());
    }
    // Names the first page, which tells which font of the file a scaled copy was made from. An
    // index of -1 gives an empty name, because GetFontByIndex returns null for it.
    std::string FirstPage(int index)
    {
        Font* f = m_manager.GetFontByIndex(index);
        return f && !f->m_textures.empty() ? m_host.render.GetTextureName(f->m_textures[0]) : "";
    }
    boxface::Installed m_box;
};

// A target of 14 is nearer to 12, yet the copy is made from the larger p20.tga. At 25 no larger
// font has the key, so p20.tga serves again, and at 5 the copy comes from p9.tga. A height within
// a small tolerance counts as exact: 12.0005 finds font 1, while 14 with exactOnly gives -1.
TEST_F(FontManagerTest, FindFontPrefersTheNearestLargerFont)
{
    struct Case
    {
        const char* file;
        float target;
        bool exactOnly;
        int index;  // -2: a new scaled copy
        const char* source;
    } cases[] = {
        {"fonts_sizes.xml", 14.0f, false, -2, "p20.tga"},
        {"fonts_sizes.xml", 25.0f, false, -2, "p20.tga"},
        {"fonts_sizes.xml", 12.0f, false, 1, "p12.tga"},
        {"fonts_sizes.xml", 12.0005f, true, 1, "p12.tga"},
        {"fonts_sizes.xml", 14.0f, true, -1, ""},
        {"fonts_sizes.xml", 5.0f, false, -2, "p9.tga"},
        {"fonts_samevirtual.xml", 14.0f, false, -2, "p12.tga"},
    };
    SetDisplayLines(1024);
    for (const Case& c : cases)
    {
        // A scaled copy joins the list, so without a fresh load the count of 4 and the index of
        // the next copy would be off.
        m_manager.Clear();
        Load(c.file);
        ASSERT_EQ(4, m_manager.GetFontCount());
        int index = m_manager.FindFont("Named", c.target, true, c.exactOnly);
        if (c.index == -2)
        {
            // Four fonts were loaded, so a copy added at the end has index 4.
            ASSERT_EQ(4, index) << c.file << " " << c.target;
            EXPECT_FLOAT_EQ(c.target, m_manager.GetFontByIndex(4)->m_pixelHeight);
        }
        else
            EXPECT_EQ(c.index, index) << c.file << " " << c.target;
        EXPECT_EQ(c.source, FirstPage(index)) << c.file << " " << c.target;
    }
}

// With the third argument false the key no longer limits the search, and the same 25 now finds
// p30.tga. An empty name or a height of 0 is refused even then.
TEST_F(FontManagerTest, WithoutMatchingKeysEveryFontCompetes)
{
    SetDisplayLines(1024);
    Load("fonts_sizes.xml");
    EXPECT_EQ(-1, m_manager.FindFont("Nobody", 25.0f, true, false));
    int index = m_manager.FindFont("Nobody", 25.0f, false, false);
    EXPECT_EQ("p30.tga", FirstPage(index));
    EXPECT_EQ(-1, m_manager.FindFont("", 25.0f, false, false));
    EXPECT_EQ(-1, m_manager.FindFont("Named", 0.0f, false, false));
}

TEST_F(FontManagerTest, AScaledCopySharesThePagesAndScalesItsWidths)
{
    Load("fonts_scaled.xml");  // pixel height 9 at virtual 12; 768 lines
    // The request of 16 virtual units is 16 * 768 / 1024 = 12 pixels and the source has 9, so
    // every width grows by 4/3.
    const float k = 12.0f / 9.0f;
    // The third argument asks for a named font. For such a font the fourth is the fallback level;
    // for a rendered one it is the style, as AskingTwiceMakesOneFont shows.
    int index = m_manager.GetFont("Small", 16.0f, 1, 1, 0);
    ASSERT_EQ(1, index);
    Font* source = m_manager.GetFontByIndex(0);
    Font* copy = m_manager.GetFontByIndex(1);
    EXPECT_FLOAT_EQ(12.0f, copy->m_pixelHeight);
    EXPECT_FLOAT_EQ(16.0f, copy->m_virtualHeight);
    EXPECT_FLOAT_EQ(k, copy->m_scale);
    EXPECT_EQ(copy->m_key, "Small");
    EXPECT_EQ(1, copy->m_isNamed);
    // The copy holds the same texture ids and takes a reference of its own on each, so either font
    // can go without the other losing its pages.
    ASSERT_EQ(source->m_textures, copy->m_textures);
    for (int id : copy->m_textures)
        EXPECT_EQ(2, m_host.render.GetTextureRefs(id));
    float a, b, c;
    copy->GetSymbolABC('A', &a, &b, &c);
    // In numbers: A is -1.5 * 4/3 = -2, B is 8, C is 4 and the advance is 10.
    EXPECT_FLOAT_EQ(-1.5f * k, a);
    EXPECT_FLOAT_EQ(6.0f * k, b);
    EXPECT_FLOAT_EQ(3.0f * k, c);
    EXPECT_FLOAT_EQ((-1.5f + 6.0f + 3.0f) * k, copy->GetSymbolAdvance('A'));
    // The recording device's pages are 64 x 64.
    float w, h;
    copy->GetSymbolSize('b', &w, &h);
    // The symbol spans an eighth of a page of 64, which is 8 pixels, or about 10.67 once scaled.
    EXPECT_FLOAT_EQ(0.125f * 64 * k, w);
    EXPECT_FLOAT_EQ(0.125f * 64 * k, h);
    // Level 0 makes no scaled copy, so a height that is not in the list gives -1 and the count
    // stays at 2.
    EXPECT_EQ(-1, m_manager.GetFont("Small", 20.0f, 1, 0, 0)) << "fallback level 0";
    EXPECT_EQ(2, m_manager.GetFontCount());

    // Destroying both gives back every reference.
    m_manager.Clear();
    EXPECT_EQ(0u, m_host.render.GetLiveTextureCount());
}

// Level 1 scales only fonts of the asked name; level 2 goes on to the others, with the same result
// as FindFont without matching keys.
TEST_F(FontManagerTest, FallbackLevelsReachOtherNames)
{
    SetDisplayLines(1024);
    Load("fonts_sizes.xml");
    EXPECT_EQ(-1, m_manager.GetFont("Missing", 25.0f, 1, 1, 0));
    int index = m_manager.GetFont("Missing", 25.0f, 1, 2, 0);
    EXPECT_EQ("p30.tga", FirstPage(index));
}

TEST_F(FontManagerTest, AskingTwiceMakesOneFont)
{
    int first = m_manager.GetFont("Arial", 12.0f, 0, 1, 1251);
    ASSERT_EQ(0, first);
    EXPECT_EQ(first, m_manager.GetFont("Arial", 12.0f, 0, 1, 1251));
    EXPECT_EQ(1, m_manager.GetFontCount());
    // The second request is answered from the list: the face was opened once.
    EXPECT_EQ(1, m_box.provider.opened);
    EXPECT_EQ(m_manager.GetFontByIndex(0)->m_key, "Arial_1_1251");
    EXPECT_EQ(1, m_manager.GetFont("Arial", 12.0f, 0, 0, 1251)) << "another style is another font";
}

// The charset is looked up before anything else is made, so an unknown code page leaves no font in
// the list and opens no face.
TEST_F(FontManagerTest, ACodePageWithoutCharsetMakesNothing)
{
    test::KernelLog log;
    EXPECT_EQ(-1, m_manager.GetFont("Arial", 12.0f, 0, 0, 437));
    EXPECT_TRUE(log.Contains("FontManager::GetCharsetByCodePage error: cannot find charset for code page 437"));
    EXPECT_EQ(0, m_manager.GetFontCount());
    EXPECT_EQ(0, m_box.provider.opened);
}

// An unknown code page gives charset 1 and an unknown charset gives code page 0, each with a line
// in the log. Charset 1 is therefore no proof that the lookup succeeded.
TEST_F(FontManagerTest, CharsetsAndCodePages)
{
    EXPECT_EQ(204, FontManager::GetCharsetByCodePage(1251));
    EXPECT_EQ(0, FontManager::GetCharsetByCodePage(1252));
    EXPECT_EQ(1251u, FontManager::GetCodePageByCharset(204));
    test::KernelLog log;
    EXPECT_EQ(1, FontManager::GetCharsetByCodePage(437));
    EXPECT_TRUE(log.Contains("FontManager::GetCharsetByCodePage error: cannot find charset for code page 437"));
    EXPECT_EQ(0u, FontManager::GetCodePageByCharset(77));
    EXPECT_TRUE(log.Contains("FontManager::GetCharsetByCodePage error: cannot find code page for charset 77"));
}

TEST_F(FontManagerTest, ValidateFontFollowsTheDisplay)
{
    int index = m_manager.GetFont("Arial", 12.0f, 0, 0, 1251);
    ASSERT_EQ(0, index);
    EXPECT_FLOAT_EQ(9.0f, m_manager.GetFontByIndex(0)->m_pixelHeight);
    EXPECT_TRUE(m_manager.ValidateFont(index));
    EXPECT_EQ(0, index) << "a font that matches keeps its index";
    EXPECT_EQ(1, m_manager.GetFontCount());

    // On 1024 lines the same virtual 12 needs 12 pixels instead of 9. ValidateFont takes the index
    // by reference and moves it to the new font, so callers must go on with the changed value.
    SetDisplayLines(1024);
    EXPECT_TRUE(m_manager.ValidateFont(index));
    ASSERT_EQ(1, index);
    Font* remade = m_manager.GetFontByIndex(1);
    EXPECT_FLOAT_EQ(12.0f, remade->m_pixelHeight);
    EXPECT_EQ(0, remade->m_isNamed) << "rendered anew, not scaled";
    // 12 * 96 / 72 = 16.
    EXPECT_EQ(16, m_box.provider.lastEm) << "12 pixels taken as points at 96 dpi";
    EXPECT_NE(nullptr, m_manager.GetFontByIndex(0)) << "the old font stays";

    int bad = 7;
    EXPECT_FALSE(m_manager.ValidateFont(bad));
    // A failed call leaves the caller's index as it was.
    EXPECT_EQ(7, bad);
}

TEST_F(FontManagerTest, PlaceFontAtExchangesOrAppendsCopies)
{
    SetDisplayLines(1024);
    Load("fonts_sizes.xml");
    Load("fonts_scaled.xml");
    Load("fonts_scaled.xml");  // six fonts
    // The loads add up: four fonts, then one and one more.
    ASSERT_EQ(6, m_manager.GetFontCount());
    Font* five = m_manager.GetFontByIndex(5);
    Font* two = m_manager.GetFontByIndex(2);
    // Placed at a lower index, the two fonts change places and no copy is made. Further down,
    // placing font 1 at the higher index 3 leaves it where it is and puts a copy there.
    m_manager.PlaceFontAt(5, 2);
    EXPECT_EQ(five, m_manager.GetFontByIndex(2));
    EXPECT_EQ(two, m_manager.GetFontByIndex(5));
    // With six fonts the last index is 5, so 6 is already outside as a source.
    m_manager.PlaceFontAt(6, 2);
    m_manager.PlaceFontAt(-1, 2);
    m_manager.PlaceFontAt(2, 2);
    EXPECT_EQ(6, m_manager.GetFontCount()) << "nothing for a bad or equal index";

    // Three fonts, font 1 placed at 3: one copy appended, at 3 itself.
    m_manager.Clear();
    Load("fonts_scaled.xml");
    Load("fonts_scaled.xml");
    Load("fonts_scaled.xml");
    Font* one = m_manager.GetFontByIndex(1);
    m_manager.PlaceFontAt(1, 3);
    ASSERT_EQ(4, m_manager.GetFontCount());
    EXPECT_EQ(one, m_manager.GetFontByIndex(1));
    EXPECT_EQ(one->m_textures, m_manager.GetFontByIndex(3)->m_textures);

    // Four fonts: the copy goes to 3 and font 3 to the end.
    Font* three = m_manager.GetFontByIndex(3);
    m_manager.PlaceFontAt(1, 3);
    ASSERT_EQ(5, m_manager.GetFontCount());
    EXPECT_EQ(three, m_manager.GetFontByIndex(4));
    EXPECT_EQ(one->m_textures, m_manager.GetFontByIndex(3)->m_textures);
    EXPECT_NE(three, m_manager.GetFontByIndex(3));
}

TEST_F(FontManagerTest, IndicesOutsideTheListAndAbsentSymbols)
{
    Load("fonts_scaled.xml");
    EXPECT_EQ(nullptr, m_manager.GetFontByIndex(-1));
    EXPECT_EQ(nullptr, m_manager.GetFontByIndex(1));
    Font* f = m_manager.GetFontByIndex(0);
    // All outputs start at 1, so the zeros below prove that the calls wrote them for an absent
    // symbol.
    float w = 1, h = 1, u0 = 1, v0 = 1, u1 = 1, v1 = 1;
    f->GetSymbolSize('z', &w, &h);
    EXPECT_EQ(0.0f, w);
    EXPECT_EQ(0.0f, h);
    EXPECT_EQ(0.0f, f->GetSymbolAdvance('z'));
    EXPECT_EQ(-1, f->GetSymbolRect('z', &u0, &v0, &u1, &v1));
    EXPECT_EQ(0.0f, u0 + v0 + u1 + v1);
    EXPECT_EQ(1, f->GetSymbolRect('b', &u0, &v0, &u1, &v1));
    EXPECT_FLOAT_EQ(0.125f, u1);
}

}  // namespace
