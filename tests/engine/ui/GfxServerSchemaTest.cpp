// The schema file, the palette and the server's life cycle.
#include "UiTestSupport.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "support/TestSupport.h"

using uitest::DataPath;
using uitest::ServerTest;

namespace {

// The tests create a server from one schema file after another and compare its palette, measures,
// fonts, textures and sounds with what the file sets or leaves at its default. CreateWith()
// answers 1 on success and 0 when the schema cannot be used, and a missing theme does not count as
// a failure. That is why most tests pass this absent theme: what they then see comes from the
// schema alone. The later tests follow the life cycle, where Shutdown(), destruction or a second
// creation must return the references the server holds on the host's devices.
const char* const kNoTheme = "no_such_theme.xml";

class Schema : public ServerTest
{
};

}  // namespace

// Values 0 to 254 are palette indices, and from 255 on a value is a colour and comes back
// unchanged. A colour such as 0x00000005 therefore cannot be passed directly, as it selects entry
// 5.
TEST_F(Schema, MapColorTellsPaletteIndicesFromColours)
{
    ASSERT_EQ(CreateWith("schema_empty.xml", kNoTheme), 1);
    struct Case
    {
        unsigned in, out;
    } cases[] = {
        {5, 0xFFFFFFFFu},        // entry 5, the default text colour
        {254, 0},                // the last entry, set by no file
        {255, 255},              // the first value that is no index
        {0x00FFFFFFu, 0x00FFFFFFu},
        {0x80000000u, 0x80000000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_server.MapColor(c.in), c.out) << std::hex << c.in;
}

// These defaults are the base for the other schema tests, which check what a file changes against
// them. A standard texture that was not named is -1, and no texture load is even tried.
TEST_F(Schema, EmptySchemaGivesTheDefaults)
{
    ASSERT_EQ(CreateWith("schema_empty.xml", kNoTheme), 1);
    const unsigned palette[6] = {0x90808080u, 0x90F0F0F0u, 0x90A0A0A0u, 0x80808080u, 0xFF7F7F7Fu, 0xFFFFFFFFu};
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(m_server.MapColor(i), palette[i]) << i;
    EXPECT_EQ(m_server.m_cornerSize, 32);
    EXPECT_EQ(m_server.m_btnWidth, 50);
    EXPECT_EQ(m_server.m_btnHeight, 140);
    EXPECT_EQ(m_server.m_sliderHeight, 32);
    EXPECT_FLOAT_EQ(m_server.m_sliderNotchWidthRatio, 0.75f);
    EXPECT_FLOAT_EQ(m_server.m_glyphHeight, 15.0f);
    EXPECT_FLOAT_EQ(m_server.m_tabBtnMinWidth, 10.0f);
    EXPECT_FLOAT_EQ(m_server.m_tabBtnMaxWidth, 50.0f);
    EXPECT_FLOAT_EQ(m_server.m_tabBtnHeight, 30.0f);
    EXPECT_FLOAT_EQ(m_server.m_tabBtnSpace, 5.0f);
    for (int i = 0; i < GfxServer::FONT_COUNT; ++i)
    {
        EXPECT_EQ(m_server.m_fontFace[i], "Arial") << i;
        EXPECT_EQ(m_server.m_fontSize[i], 12) << i;
        EXPECT_EQ(m_server.m_fontStyle[i], 0) << i;
        EXPECT_EQ(m_server.m_fontType[i], 0) << i;
    }
    for (int i = 0; i < GfxServer::STD_TEXTURE_COUNT; ++i)
        EXPECT_EQ(m_server.GetStdTexture(i), -1) << i;
    EXPECT_EQ(m_server.m_forcedFontIndex, -1);
    EXPECT_EQ(m_host.render.Log().Count("LoadTexture"), 0u);
}

// Just entry 1 differs from the default palette, which shows that colours are set one at a time
// and not as a group.
TEST_F(Schema, OneColourAttributeSetsOnlyItsEntry)
{
    ASSERT_EQ(CreateWith("schema_selected.xml", kNoTheme), 1);
    const unsigned palette[6] = {0x90808080u, 0xFF00FF00u, 0x90A0A0A0u, 0x80808080u, 0xFF7F7F7Fu, 0xFFFFFFFFu};
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(m_server.MapColor(i), palette[i]) << i;
}

// The style is a sum of bits, 1 for bold and 2 for italic, so both together give 3. Upper and
// lower case make no difference, and an empty word among the flags adds nothing. Font 1 has its
// style set here but keeps the default face.
TEST_F(Schema, FontFlagWordsAreComparedLowerCased)
{
    ASSERT_EQ(CreateWith("schema_fonts.xml", kNoTheme), 1);
    EXPECT_EQ(m_server.m_fontStyle[0], 2) << "Italic";
    EXPECT_EQ(m_server.m_fontStyle[1], 1) << "BOLD";
    EXPECT_EQ(m_server.m_fontStyle[2], 3) << "bold italic";
    EXPECT_EQ(m_server.m_fontStyle[3], 3) << "an empty word";
    EXPECT_EQ(m_server.m_fontFace[0], "Tahoma");
    EXPECT_EQ(m_server.m_fontSize[0], 16);
    EXPECT_EQ(m_server.m_fontType[0], 2);
    EXPECT_EQ(m_server.m_fontFace[1], "Arial");
}

// Empty and absent differ for numbers. An empty attribute reads as 0, so m_btnWidth becomes 0
// where an absent one would leave 50. An empty colour does not follow this rule and keeps the
// default.
TEST_F(Schema, AttributesReplaceTheirDefaultsAndEmptyNumbersReadAsZero)
{
    ASSERT_EQ(CreateWith("schema_full.xml", kNoTheme), 1);
    EXPECT_EQ(m_server.MapColor(0), 0x11223344u);
    EXPECT_EQ(m_server.MapColor(2), 0x90A0A0A0u) << "an empty colour keeps its default";
    EXPECT_EQ(m_server.MapColor(5), 0xFFEEDDCCu);
    EXPECT_EQ(m_server.m_cornerSize, 24);
    EXPECT_EQ(m_server.m_btnWidth, 0);
    EXPECT_EQ(m_server.m_btnHeight, 120);
    EXPECT_EQ(m_server.m_sliderHeight, 0);
    EXPECT_FLOAT_EQ(m_server.m_sliderNotchWidthRatio, 0.5f);
    EXPECT_FLOAT_EQ(m_server.m_glyphHeight, 18.5f);
    EXPECT_FLOAT_EQ(m_server.m_tabBtnMinWidth, 12.0f);
    EXPECT_FLOAT_EQ(m_server.m_tabBtnMaxWidth, 64.0f);
    EXPECT_FLOAT_EQ(m_server.m_tabBtnHeight, 28.0f);
    EXPECT_FLOAT_EQ(m_server.m_tabBtnSpace, 3.0f);
}

// The log is compared in loading order: body, thumb, right. Each texture gets two state calls,
// with value 1 for the body and 3 for the other two. The handles are read from the server first
// because the expected lines are built from them.
TEST_F(Schema, SliderTexturesLoadWithTheirWrapping)
{
    ASSERT_EQ(CreateWith("schema_full.xml", kNoTheme), 1);
    const CallLog& log = m_host.render.Log();
    int body = m_server.GetStdTexture(GfxServer::STD_SLIDER_BODY);
    int thumb = m_server.GetStdTexture(GfxServer::STD_SLIDER_THUMB);
    int right = m_server.GetStdTexture(GfxServer::STD_SLIDER_RIGHT);
    EXPECT_EQ(m_server.GetStdTexture(GfxServer::STD_SLIDER_LEFT), -1) << "an empty attribute loads nothing";
    const std::string b = std::to_string(body), t = std::to_string(thumb), r = std::to_string(right);
    EXPECT_EQ(log.Texts("LoadTexture"),
              (std::vector<std::string>{"LoadTexture(\"slider_body.tga\", 4) -> " + b,
                                        "LoadTexture(\"slider_thumb.tga\", 4) -> " + t,
                                        "LoadTexture(\"slider_right.tga\", 4) -> " + r}));
    // The sliders' states come first; the standard fonts' pages follow.
    std::vector<std::string> states = log.Texts("SetTextureState");
    // Three textures with two states each make six lines. Taking the minimum keeps resize() from
    // padding a shorter log with empty strings, which would blur the failure output.
    states.resize(std::min<size_t>(states.size(), 6));
    EXPECT_EQ(states,
              (std::vector<std::string>{"SetTextureState(" + b + ", 3, 1)", "SetTextureState(" + b + ", 4, 1)",
                                        "SetTextureState(" + t + ", 3, 3)", "SetTextureState(" + t + ", 4, 3)",
                                        "SetTextureState(" + r + ", 3, 3)", "SetTextureState(" + r + ", 4, 3)"}));
    // The server holds exactly one reference, which is what Shutdown() has to give back.
    EXPECT_EQ(m_host.render.GetTextureRefs(body), 1);
}

// A valid theme is passed each time, yet BarPane must not be found: a failed schema stops creation
// before the theme is read. The palette still holds zeros rather than the defaults, so those are
// not filled in on failure either. All cases run on the same server, so a failed attempt must not
// hinder the next.
TEST_F(Schema, FailuresLogTheirLinesAndAnswerZero)
{
    struct Case
    {
        const char* file;
        std::string line;
    } cases[] = {
        {"schema_noresource.xml", "GfxServer:: Create cannot find resources in " + DataPath("schema_noresource.xml")},
        {"schema_noschema.xml", "GfxServer:: Create cannot find schema in " + DataPath("schema_noschema.xml")},
        {"schema_broken.xml", "SetSchema: ReadXmlFile: Cannot parse file " + DataPath("schema_broken.xml")},
        {"schema_missing.xml", "SetSchema: ReadXmlFile: Cannot open file " + DataPath("schema_missing.xml")},
    };
    for (const Case& c : cases)
    {
        // A new log for each case, so that a line from an earlier file cannot satisfy the check.
        test::KernelLog log;
        EXPECT_EQ(CreateWith(c.file, "theme_panes.xml"), 0) << c.file;
        EXPECT_TRUE(log.Contains(c.line)) << c.line;
        EXPECT_EQ(m_server.FindPane("BarPane"), nullptr) << "nothing loaded from " << c.file;
        EXPECT_EQ(m_server.MapColor(0), 0u) << "the palette untouched by " << c.file;
    }
    EXPECT_EQ(m_server.Create(""), 0) << "an empty path";
    // None of the failed attempts, the empty path included, may have touched the render device.
    EXPECT_TRUE(m_host.render.Log().Calls().empty());
}

TEST_F(Schema, WithoutASoundDeviceSoundsAreIgnored)
{
    // The device must be withdrawn before creation, when the schema's sounds would be loaded.
    m_host.withSound = false;
    ASSERT_EQ(CreateWith("schema_full.xml", kNoTheme), 1);
    EXPECT_TRUE(m_host.sound.Log().Calls().empty());
    EXPECT_EQ(m_server.PlaySound("CONTROL_SOUND_BUTTON_CLICK_DEFAULT", nullptr), -1);
}

// The device numbers the sounds in loading order, so move.wav is 2. The animation sound is played
// with a null looped pointer, and the 1 in the call comes from the sound's own flag.
TEST_F(Schema, WithASoundDeviceTheSchemaSoundsLoad)
{
    ASSERT_EQ(CreateWith("schema_full.xml", kNoTheme), 1);
    EXPECT_EQ(m_host.sound.Log().Texts("LoadSound"),
              (std::vector<std::string>{"LoadSound(\"click.wav\", 0, \"\", 4, 255) -> 1",
                                        "LoadSound(\"move.wav\", 0, \"\", 4, 255) -> 2"}));
    EXPECT_GE(m_server.PlaySound("CONTROL_SOUND_ANIMATION_MOVE_DEFAULT", nullptr), 1);
    // Fifteen characters are the length of the expected text. The cut drops the logged result,
    // which is not fixed here.
    EXPECT_EQ(m_host.sound.Log().Find("PlaySound")->ToString().substr(0, 15), "PlaySound(2, 1)");
}

// The theme's failure is only logged, with the path and the reader's own error, and creation still
// answers 1.
TEST_F(Schema, MissingThemeDoesNotFailTheSchema)
{
    test::KernelLog log;
    EXPECT_EQ(CreateWith("schema_empty.xml", kNoTheme), 1);
    EXPECT_TRUE(log.Contains("cannot load " + DataPath(kNoTheme) + " err: ReadXmlFile: Cannot open file "));
}

// The first checks make sure that panes, glyphs, textures and sounds were really loaded; without
// them the zero counts at the end would prove nothing. After Shutdown() the lookups must still be
// callable and answer null or -1.
TEST_F(Schema, ShutdownGivesBackEveryTextureAndSound)
{
    ASSERT_EQ(CreateWith("schema_full.xml", "theme_sections.xml"), 1);
    ASSERT_NE(m_server.FindPane("one"), nullptr);
    ASSERT_GE(m_server.GetGlyph("arrow"), 0);
    ASSERT_GT(m_host.render.GetLiveTextureCount(), 0u);
    ASSERT_GT(m_host.sound.GetLiveSoundCount(), 0u);
    EXPECT_EQ(m_server.Shutdown(), 1);
    EXPECT_FALSE(m_server.IsCreated());
    EXPECT_EQ(m_server.FindPane("one"), nullptr);
    EXPECT_EQ(m_server.GetGlyph("arrow"), -1);
    EXPECT_EQ(m_server.GetScrollPane("Scroll1"), nullptr);
    EXPECT_EQ(m_server.PlaySound("CONTROL_SOUND_BUTTON_CLICK_DEFAULT", nullptr), -1);
    for (int i = 0; i < GfxServer::STD_TEXTURE_COUNT; ++i)
        EXPECT_EQ(m_server.GetStdTexture(i), -1) << i;
    EXPECT_EQ(m_host.render.GetLiveTextureCount(), 0u) << "no texture reference is left";
    EXPECT_EQ(m_host.sound.GetLiveSoundCount(), 0u);
    EXPECT_TRUE(m_host.render.Log().Errors().empty());
    EXPECT_TRUE(m_host.sound.Log().Errors().empty());
}

// The inner scope ends the server's life without a call to Shutdown(), so its destructor has to
// return the textures and sounds. The host belongs to the fixture and outlives the server.
TEST_F(Schema, DestroyingACreatedServerShutsItDown)
{
    {
        GfxServer server;
        server.SetHost(&m_host);
        // The theme path is a client setting and is set before Create(), which reads the theme
        // along with the schema.
        g_Kernel->GetClient()->ui_pathToFrames.SetFromString(DataPath("theme_sections.xml").c_str(), true);
        server.SetCreated();
        ASSERT_EQ(server.Create(DataPath("schema_full.xml").c_str()), 1);
        ASSERT_GT(m_host.render.GetLiveTextureCount(), 0u);
    }
    EXPECT_EQ(m_host.render.GetLiveTextureCount(), 0u);
    EXPECT_EQ(m_host.sound.GetLiveSoundCount(), 0u);
}

// A plain TEST, since the hooks are called without a server or host of the fixture. The shutdown
// hook is called to pair with the startup.
TEST(UiServerHooks, StartupAnswersOne)
{
    EXPECT_EQ(UiSrvStartupHook(), 1);
    UiSrvShutdownHook();
}

// There is no Shutdown() between the two creations. If the second simply overwrote the handles,
// the count would be 2 and one reference would remain after the shutdown below.
TEST_F(Schema, ReadingTheSchemaAgainReplacesTheSliderTextures)
{
    ASSERT_EQ(CreateWith("schema_full.xml", kNoTheme), 1);
    ASSERT_EQ(CreateWith("schema_full.xml", kNoTheme), 1);
    int body = m_server.GetStdTexture(GfxServer::STD_SLIDER_BODY);
    EXPECT_EQ(m_host.render.GetTextureRefs(body), 1) << "the first read's reference was given back";
    m_server.Shutdown();
    EXPECT_EQ(m_host.render.GetLiveTextureCount(), 0u);
}
