// The fonts file: loading with its error lines, saving and loading back,
// the safe replacement of the file, and the pictures of the pages.
#include "BoxFace.h"
#include "FontTestSupport.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"
#include "ui/CharDictionary.h"
#include "ui/Font.h"
#include "ui/FontSymbol.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using uitest::FontFixture;

// A file that cannot be opened reads as an empty string, so a test that compares two readings
// first checks that the earlier one is not empty.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test a directory of its own for the files that saving writes, and removes it
// afterwards. Tests that save must first point the fonts file at m_path.
class FontXmlTest : public uitest::FontTest
{
protected:
    FontXmlTest()
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal. On failure it returns null and /tmp is used.
        char dir[] = "/tmp/pv_fontsXXXXXX";
        m_dir = mkdtemp(dir) ? dir : "/tmp";
        m_path = m_dir + "/fonts.xml";
    }
    ~FontXmlTest() override
    {
        // The file goes first, since rmdir removes only an empty directory.
        unlink(m_path.c_str());
        rmdir(m_dir.c_str());
    }
    // A font rendered over the box face at virtual height 12 (9 pixels).
    void Render(Font& font, const char* face = "Arial")
    {
        // The face is needed only while Generate runs; saving and loading afterwards work from the
        // font's own symbols and pages.
        boxface::Installed box;
        ASSERT_TRUE(font.Generate(face, 12.0f, 0, 204));
    }
    std::string m_dir, m_path;
};

// One bad item does not stop the loading: the good font stays in the list, though LoadFonts
// returns false for the file as a whole.
TEST_F(FontXmlTest, BadItemsAreSkippedWithTheirLines)
{
    // Must be set before LoadFonts, as the device is to refuse this texture when the item asks for
    // it.
    m_host.render.FailLoad("missing.tga");
    UseFontsFile(FontFixture("fonts_errors.xml"));
    test::KernelLog log;
    EXPECT_FALSE(m_manager.LoadFonts());
    ASSERT_EQ(1, m_manager.GetFontCount());
    EXPECT_EQ(m_manager.GetFontByIndex(0)->m_name, "Good");
    const char* lines[] = {
        "Font ZeroHeight: fail to create from xml - height is not valid",
        "Font NoFile_10.000: fail to create from xml - texture files were not specified",
        "Font::CreateFromXmlNode error: invalid symbol name AB for font TwoChars-10.000",
        "Font::CreateFromXmlNode error: invalid size of ABC structure for symbol A for font TwoAbc-10.000",
        "Font::CreateFromXmlNode error: invalid size of TCS structure for symbol A for font FourTcs-10.000",
        "Font unknown: fail to create from xml - name was not specified",
        "Font BadTexture_10.000: fail to create from xml - invalid texture",
        "Font Good_10.000 was loaded successfully",
        "FontManager: error while loading fonts",
    };
    for (const char* line : lines)
        EXPECT_TRUE(log.Contains(line)) << line;
    // The failed items gave back what they had loaded.
    EXPECT_EQ(1u, m_host.render.GetLiveTextureCount());
    for (const RecordedCall& call : m_host.render.Log().Calls())
        if (call.name == "LoadTexture" && call.Text(0) == "good.tga")
        {
            EXPECT_EQ(4, call.Int(1));
        }
}

// Covers both a file that holds no fonts and one that cannot be loaded. The second names the path
// in the log; the reason after "err: " is left open.
TEST_F(FontXmlTest, AFileWithoutFontsLoadsNothing)
{
    UseFontsFile(FontFixture("fonts_noroot.xml"));
    test::KernelLog log;
    EXPECT_FALSE(m_manager.LoadFonts());
    EXPECT_EQ(0, m_manager.GetFontCount());
    EXPECT_TRUE(log.Contains("FontManager: error while loading fonts"));

    UseFontsFile(FontFixture("none.xml"));
    EXPECT_FALSE(m_manager.LoadFonts());
    EXPECT_TRUE(log.Contains("cannot load " + FontFixture("none.xml") + " err: "));
}

// Saves a rendered font, loads it through the manager and compares every symbol. The numbers pass
// through text, so the loaded ones equal the rounded values and not the originals.
TEST_F(FontXmlTest, ASavedFontLoadsBackToThreeDecimals)
{
    UseFontsFile(m_path);
    Font font(&m_host);
    Render(font);
    ASSERT_TRUE(font.SaveToXml());
    ASSERT_TRUE(m_manager.LoadFonts());
    ASSERT_EQ(1, m_manager.GetFontCount());
    Font* back = m_manager.GetFontByIndex(0);
    EXPECT_EQ(back->m_name, "Arial");
    // The rendered font's key was Arial_0_1251; style and code page drop out of the key on
    // loading.
    EXPECT_EQ(back->m_key, "Arial") << "a loaded font is named";
    EXPECT_FLOAT_EQ(9.0f, back->m_pixelHeight);
    EXPECT_FLOAT_EQ(12.0f, back->m_virtualHeight);
    ASSERT_EQ(font.m_textures.size(), back->m_textures.size());
    // "\" and lower case for the folder, then key and pixel height.
    std::string folder = m_dir;
    // Only the folder is lowered, the key keeps its capital A. The cast keeps tolower within the
    // range it accepts, as a plain char may be negative.
    for (char& c : folder)
        c = c == '/' ? '\\' : char(tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(std::string(font.GetTextureFileName(0).c_str()), (folder + "\\Arial_0_1251_9.000_00.tga"));
    EXPECT_EQ(std::string(font.GetGridFileName(1).c_str()), (folder + "\\Arial_0_1251_9.000_01_grid.tga"));
    EXPECT_EQ(std::string(font.GetInfoFileName().c_str()), (folder + "\\Arial_0_1251_9.000.txt"));
    EXPECT_EQ(font.GetTextureFileName(0), m_host.render.GetTextureName(back->m_textures[0]));
    const CStr& chars = GetCharDictionary().m_chars;
    for (int i = 0; i < chars.length(); ++i)
    {
        const FontSymbol* a = font.GetSymbol(chars[i]);
        const FontSymbol* b = back->GetSymbol(chars[i]);
        ASSERT_TRUE(a && b) << i;
        EXPECT_EQ(a->m_page, b->m_page) << i;
        for (auto field : {&FontSymbol::m_abcA, &FontSymbol::m_abcB, &FontSymbol::m_abcC, &FontSymbol::m_u0,
                           &FontSymbol::m_v0, &FontSymbol::m_u1, &FontSymbol::m_v1})
        {
            char text[32];
            // Repeats the way through the file: an edge at 10 / 256 = 0.0390625 is written as
            // 0.039. The loss is at most 0.0005 of the page, about an eighth of a pixel on 256.
            snprintf(text, sizeof text, "%.3f", a->*field);
            EXPECT_EQ(float(strtod(text, nullptr)), b->*field) << i << " " << text;
        }
        // Symbols are indexed by the byte's unsigned value; without the cast the Cyrillic letters
        // above 127 could give a negative index.
        EXPECT_EQ(back->m_symbols[static_cast<unsigned char>(chars[i])]->m_char, chars[i]);
    }
}

// Three saves leave two items. The second save of Arial removes its old item and adds the new one
// at the end, so Impact comes first when the file is loaded.
TEST_F(FontXmlTest, SavingAgainReplacesTheFontsItem)
{
    UseFontsFile(m_path);
    Font font(&m_host), other(&m_host);
    Render(font);
    Render(other, "Impact");
    ASSERT_TRUE(font.SaveToXml());
    ASSERT_TRUE(other.SaveToXml());
    ASSERT_TRUE(font.SaveToXml());
    ASSERT_TRUE(m_manager.LoadFonts());
    ASSERT_EQ(2, m_manager.GetFontCount());
    EXPECT_EQ(m_manager.GetFontByIndex(0)->m_name, "Impact");
    EXPECT_EQ(m_manager.GetFontByIndex(1)->m_name, "Arial");
}

// Writes in the test's directory are made to fail while a second font is saved. The file must then
// hold the very bytes it had before, with the first font still in it.
TEST_F(FontXmlTest, AFailedSaveKeepsTheOldFile)
{
    UseFontsFile(m_path);
    Font font(&m_host), other(&m_host);
    Render(font);
    Render(other, "Impact");
    ASSERT_TRUE(font.SaveToXml());
    std::string before = ReadAll(m_path);
    ASSERT_FALSE(before.empty());
    {
        // The fault and the log live only in this block, so the file is read again below with
        // writing restored.
        test::FileFault fault(FILECALL_WRITE, m_dir, 28);
        test::KernelLog log;
        EXPECT_FALSE(other.SaveToXml());
        EXPECT_TRUE(log.Contains("Font: fail to save - cannot open file " + m_path + " for writing"));
        // Shows that the failure came from the faulted write and not from something before it.
        EXPECT_GT(fault.Hits(), 0);
    }
    EXPECT_EQ(before, ReadAll(m_path));
}

TEST_F(FontXmlTest, GridCellsAlternateInDictionaryOrder)
{
    UseFontsFile(FontFixture("fonts_grid.xml"));
    ASSERT_TRUE(m_manager.LoadFonts());
    Font* font = m_manager.GetFontByIndex(0);
    // Drops the calls made by loading, so the counts and positions below belong to the grids
    // alone.
    m_host.render.Log().Clear();
    EXPECT_TRUE(font->SaveTextureGrids());
    const CallLog& log = m_host.render.Log();
    ASSERT_EQ(2u, log.Count("CreateTexture"));
    ASSERT_EQ(2u, log.Count("FillTexture"));
    EXPECT_EQ(log.Texts("SaveTexture").size(), 2u);
    EXPECT_NE(log.Find("SaveTexture", 1)->Text(1).find("_01_grid.tga"), std::string::npos);
    // Reads one pixel of a grid as a 32-bit value. The pages are 64 x 64, and the nth FillTexture
    // is taken to be page n, which holds because the grids are made in page order.
    auto pixel = [&](int page, int x, int y) {
        std::vector<uint32_t> px = log.Find("FillTexture", size_t(page))->Array<uint32_t>(3);
        return px.at(size_t(y) * 64 + x);
    };
    // Dictionary order: A (page 0), B (0), C (0), D (0, its right edge left
    // of its left one: nothing painted), b (1); the flipping runs on
    // across pages.
    EXPECT_EQ(0xFF7F7F7Fu, pixel(0, 0, 0));
    EXPECT_EQ(0xFF7F7F7Fu, pixel(0, 15, 7));
    EXPECT_EQ(0u, pixel(0, 16, 0));
    EXPECT_EQ(0xFFFFFFFFu, pixel(0, 32, 32));
    EXPECT_EQ(0xFF7F7F7Fu, pixel(0, 63, 63)) << "C reaches past the page and is cut at its edge";
    EXPECT_EQ(0xFF7F7F7Fu, pixel(0, 57, 57));
    EXPECT_EQ(0u, pixel(0, 20, 10));
    EXPECT_EQ(0xFF7F7F7Fu, pixel(1, 0, 0));
    EXPECT_EQ(0u, pixel(1, 32, 32));
    // The font's own two pages are still live; anything above them would be a grid not given back.
    EXPECT_EQ(0u, m_host.render.GetLiveTextureCount() - font->m_textures.size()) << "the grids are released";
}

TEST_F(FontXmlTest, AGridPageThatCannotBeSavedFailsTheWholeSaveAndTheOtherPagesStillGo)
{
    UseFontsFile(FontFixture("fonts_grid.xml"));
    ASSERT_TRUE(m_manager.LoadFonts());
    Font* font = m_manager.GetFontByIndex(0);
    ASSERT_EQ(font->m_textures.size(), 2u);
    // Each page fails once in turn, so the test covers a failure with a page still to come and one
    // after a page already saved.
    for (int failing = 0; failing < 2; ++failing)
    {
        RecordingRenderDevice& device = m_host.render;
        device.FailSave(font->GetGridFileName(failing).c_str());
        device.Log().Clear();
        EXPECT_FALSE(font->SaveTextureGrids()) << failing;
        const CallLog& log = device.Log();
        // The log counts a refused save too, so 2 means that both pages were tried.
        ASSERT_EQ(log.Count("SaveTexture"), 2u) << failing;
        EXPECT_EQ(log.Find("SaveTexture", 1 - failing)->Text(1), font->GetGridFileName(1 - failing).c_str());
        EXPECT_EQ(0u, device.GetLiveTextureCount() - font->m_textures.size()) << "the grids are released";
        // Lifts the refusal, or the next round would have two failing pages and the last save
        // could not succeed.
        device.FailSave(font->GetGridFileName(failing).c_str(), false);
    }
    EXPECT_TRUE(font->SaveTextureGrids());
}

TEST_F(FontXmlTest, ASymbolOutsideTheDictionaryLoadsWithoutMetricsAndIsFreed)
{
    // Must come before loading, since the dictionary is consulted as each symbol is read. The
    // fixture puts the defaults back.
    GetCharDictionary().m_chars = "AB";
    UseFontsFile(FontFixture("fonts_grid.xml"));
    test::KernelLog log;
    ASSERT_TRUE(m_manager.LoadFonts());
    EXPECT_TRUE(log.Contains("Font::CreateFromXmlNode warning: symbol b in font Grid-10.000 not found in dictionary"));
    Font* font = m_manager.GetFontByIndex(0);
    float u0, v0, u1, v1;
    EXPECT_EQ(1, font->GetSymbolRect('b', &u0, &v0, &u1, &v1)) << "stored";
    // The symbol keeps its place on the page but has no widths, so it can be found and yet
    // advances by 0.
    EXPECT_EQ(0.0f, font->GetSymbolAdvance('b'));
    EXPECT_GT(font->GetSymbolAdvance('A'), 0.0f);
    // The leak checker sees whether Clear freed 'b' and 'C' as well.
    font->Clear();
    EXPECT_EQ(nullptr, font->GetSymbol('b'));
    EXPECT_EQ(nullptr, font->GetSymbol('C'));
}

// The box font fits one page, so a full save makes two pictures: first the page, then its grid.
TEST_F(FontXmlTest, SaveWritesFileTexturesAndGrids)
{
    UseFontsFile(m_path);
    Font font(&m_host);
    Render(font);
    m_host.render.Log().Clear();
    EXPECT_TRUE(font.Save());
    const CallLog& log = m_host.render.Log();
    ASSERT_EQ(2u, log.Count("SaveTexture"));
    EXPECT_EQ(log.Find("SaveTexture", 0)->Text(1), font.GetTextureFileName(0).c_str());
    EXPECT_EQ(log.Find("SaveTexture", 1)->Text(1), font.GetGridFileName(0).c_str());

    // The folder does not exist, so the fonts file cannot be written. Save reports this through
    // its result and the log line.
    UseFontsFile(m_dir + "/missing/fonts.xml");
    test::KernelLog lines;
    EXPECT_FALSE(font.Save());
    EXPECT_TRUE(lines.Contains("Saving of font Arial_0_1251 was with errors"));
}

}  // namespace
