// The UI server's fonts: the schema's four standard fonts at 0-3 and the
// current font.
#include "BoxFace.h"
#include "UiTestSupport.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "support/TestSupport.h"
#include "ui/Font.h"
#include "ui/FontManager.h"

#include <string>

namespace {

using uitest::DataPath;

// The tests build a server from schema_stdfonts.xml and read its fonts back by index, by key and
// as the current font. The fixture points the client's font path at a test font file for the
// length of a test and then puts the old path back. That path must be in place before
// CreateWith(), because the fonts exist as soon as creation returns. Heights come in pairs,
// virtual units and pixels, tied by the screen size.
class GfxServerFonts : public uitest::ServerTest
{
protected:
    // The old path is copied in the initializer list, before the body overwrites the setting. The
    // client is reached through g_Kernel and outlives the fixture.
    GfxServerFonts() : m_savedFonts(g_Kernel->GetClient()->ui_pathToFonts.GetText().c_str())
    {
        g_Kernel->GetClient()->ui_pathToFonts.SetFromString(DataPath("fonts/fonts_scaled.xml").c_str(), true);
    }
    // The body runs before the members are destroyed, so m_savedFonts is still valid here.
    ~GfxServerFonts() override
    {
        g_Kernel->GetClient()->ui_pathToFonts.SetFromString(m_savedFonts.c_str(), true);
    }
    boxface::Installed m_box;
    std::string m_savedFonts;
};

// The schema's fonts take indices 0 to 3 and the font from the font file ends up at 4, which makes
// five. Font 1 is that loaded font at another size: 16 units are 12 pixels, or 0.75 pixels a unit.
TEST_F(GfxServerFonts, TheStandardFontsEndAtTheFirstFourIndices)
{
    // The log object has to exist before creation, since the font size warning is written during
    // it.
    test::KernelLog log;
    ASSERT_EQ(1, CreateWith("schema_stdfonts.xml", "no_such_theme.xml"));
    EXPECT_TRUE(log.Contains("miscFontSize 0 is not a font size; 12 is used"));
    EXPECT_EQ(12, m_server.m_fontSize[3]);
    ASSERT_EQ(5, m_server.GetFontManager()->GetFontCount());
    EXPECT_EQ(m_server.GetFont(0)->m_key, "Tahoma_1_1251");
    EXPECT_EQ(m_server.GetFont(1)->m_key, "Small");
    EXPECT_FLOAT_EQ(16.0f, m_server.GetFont(1)->m_virtualHeight) << "the loaded font scaled to the schema's size";
    EXPECT_FLOAT_EQ(12.0f, m_server.GetFont(1)->m_pixelHeight);
    EXPECT_EQ(m_server.GetFont(2)->m_key, "Arial_2_1251");
    EXPECT_EQ(m_server.GetFont(3)->m_key, "Lucida Console_0_1251");
    EXPECT_FLOAT_EQ(12.0f, m_server.GetFont(3)->m_virtualHeight);
    EXPECT_FLOAT_EQ(9.0f, m_server.GetFont(4)->m_pixelHeight) << "the loaded font moved to the end";
    EXPECT_EQ(m_server.GetFont(0), m_server.GetCurrentFont());
    EXPECT_EQ(-1, m_server.m_forcedFontIndex);
}

// After Shutdown() a lookup cannot make a font on demand either, so GetFontIndex() answers -1.
TEST_F(GfxServerFonts, ShutdownGivesBackEveryFontPage)
{
    ASSERT_EQ(1, CreateWith("schema_stdfonts.xml", "no_such_theme.xml"));
    m_server.Shutdown();
    EXPECT_EQ(0u, m_host.render.GetLiveTextureCount());
    EXPECT_EQ(nullptr, m_server.GetFont(0));
    EXPECT_EQ(nullptr, m_server.GetCurrentFont());
    EXPECT_EQ(-1, m_server.GetFontIndex("Arial", 12.0f, 0, 0, 1251));
}

// SelectFontIndex() takes its index by reference and may change it, hence the variables instead of
// literals. A refused selection or font leaves the current font as it was.
TEST_F(GfxServerFonts, SelectingAndSettingTheCurrentFont)
{
    ASSERT_EQ(1, CreateWith("schema_stdfonts.xml", "no_such_theme.xml"));
    Font* title = m_server.GetCurrentFont();
    int bad = 99;
    EXPECT_FALSE(m_server.SelectFontIndex(bad));
    EXPECT_EQ(title, m_server.GetCurrentFont());
    EXPECT_FALSE(m_server.SetFont("Arial", 12.0f, 0, 0, 437)) << "a code page without charset";
    EXPECT_EQ(title, m_server.GetCurrentFont());

    ASSERT_TRUE(m_server.SetFont("Arial", 20.0f, 0, 1, 1251));
    EXPECT_EQ(m_server.GetCurrentFont()->m_key, "Arial_1_1251");
    EXPECT_FLOAT_EQ(20.0f, m_server.GetCurrentFont()->m_virtualHeight);

    int index = 2;
    ASSERT_TRUE(m_server.SelectFontIndex(index));
    EXPECT_EQ(2, index);
    EXPECT_EQ(m_server.GetFont(2), m_server.GetCurrentFont());

    // On a display of 1024 lines font 2 (10 units, 7.5 pixels) is made anew.
    m_host.render.SetScreenSize(1280, 1024);
    // The count is taken first because a new font is appended, so its index equals the old count.
    // At 1024 lines one unit is one pixel, so 10 units give 10 pixels instead of 7.5. The font
    // made for the old screen is not reused, and index is moved on to the new one.
    int count = m_server.GetFontManager()->GetFontCount();
    ASSERT_TRUE(m_server.SelectFontIndex(index));
    EXPECT_EQ(count, index);
    EXPECT_FLOAT_EQ(10.0f, m_server.GetCurrentFont()->m_pixelHeight);
    EXPECT_EQ(index, m_server.GetFontIndex("Arial", 10.0f, 0, 2, 1251)) << "found again, not made again";
}

}  // namespace
