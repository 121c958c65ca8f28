// The console's draw host answers from the UI host and the UI server.
#include "BoxFace.h"
#include "TextTestSupport.h"
#include "console/ConsoleImp.h"
#include "gdi/FaceProvider.h"
#include "gdi/Gdi.h"
#include "ui/Font.h"
#include "ui/UiConsoleDrawHost.h"

#include <string>
#include <vector>

namespace {

class UiConsoleDrawHostTest : public uitest::TextTest
{
protected:
    UiConsoleDrawHost m_console{m_host};
};

TEST_F(UiConsoleDrawHostTest, MeasuresAndDrawsWithTheUiServersFont)
{
    EXPECT_EQ(&m_host.render, m_console.GetRenderDevice());
    EXPECT_EQ(1251, m_console.GetCodePage());
    float w = -1.0f, h = -1.0f;
    EXPECT_EQ(3, m_console.LayoutText("a b", w, h));
    EXPECT_FLOAT_EQ(20.0f, w);
    EXPECT_FLOAT_EQ(16.0f, h);
    EXPECT_EQ(0, m_console.LayoutText("", w, h));
    EXPECT_FLOAT_EQ(0.0f, w);

    // Screen pixels as they stand: x 10 draws the glyph from 9.5.
    EXPECT_EQ(4, m_console.DrawDebugText(10.0f, 20.0f, 0xFFFFFFFFu, "a", 0, -1));
    const RecordedCall* unlock = m_host.render.Log().Find("UnlockBuffer");
    ASSERT_NE(nullptr, unlock);
    std::vector<ScreenVertex> v = unlock->Array<ScreenVertex>(1);
    ASSERT_EQ(12u, v.size());
    EXPECT_FLOAT_EQ(9.5f, v[6].x);
    EXPECT_FLOAT_EQ(19.5f, v[6].y);
}


// ---- the console drawn through the host: fonts generated from the box-face
// provider, band and glyphs read back from the recording device.

class ConsoleThroughHost : public UiConsoleDrawHostTest
{
protected:
    ConsoleThroughHost()
    {
        m_imp = static_cast<ConsoleImp*>(ConsoleImp::Create());
        m_imp->AddRef();
        m_imp->Init(1020, 600);
        m_imp->SetDrawHost(&m_console);
        ClearLogs();
    }
    ~ConsoleThroughHost() override { m_imp->Release(); }

    // Every glyph DrawString drew (12 vertices, glyph quad second): its
    // colour and top-left corner.
    struct Glyph
    {
        uint32_t colour;
        float x, y;
    };
    std::vector<Glyph> Glyphs() const
    {
        std::vector<Glyph> out;
        for (const RecordedCall& call : m_host.render.Log().Calls())
            if (call.name == "UnlockBuffer")
            {
                std::vector<ScreenVertex> v = call.Array<ScreenVertex>(1);
                if (v.size() == 12)
                {
                    EXPECT_EQ(0xFF000000u, v[0].colour) << "the shadow first";
                    out.push_back(Glyph{v[6].colour, v[6].x, v[6].y});
                }
            }
        return out;
    }
    std::vector<Glyph> Glyphs(uint32_t colour) const
    {
        std::vector<Glyph> out;
        for (const Glyph& g : Glyphs())
            if (g.colour == colour)
                out.push_back(g);
        return out;
    }

    boxface::Installed m_faces;
    ConsoleImp* m_imp = nullptr;
};

const uint32_t kGrey = 0xFFA0A0A0u;

TEST_F(ConsoleThroughHost, ShownConsoleDrawsItsBandAndGlyphs)
{
    m_imp->PrintF("older\nhi \xE9!\n");
    m_imp->Toggle(true);
    m_imp->Draw();

    // The band: backdrop then edge strip, four screen vertices each.
    std::vector<std::vector<ScreenVertex>> rects;
    for (const RecordedCall& call : m_host.render.Log().Calls())
        if (call.name == "UnlockBuffer" && call.Array<ScreenVertex>(1).size() == 4)
            rects.push_back(call.Array<ScreenVertex>(1));
    ASSERT_EQ(2u, rects.size());
    EXPECT_EQ(0xA0000000u, rects[0][0].colour);
    EXPECT_FLOAT_EQ(1020.0f, rects[0][2].x);
    EXPECT_FLOAT_EQ(300.0f, rects[0][0].y);
    EXPECT_EQ(0x70FFFFFFu, rects[1][0].colour);
    EXPECT_FLOAT_EQ(298.0f, rects[1][1].y);

    // Output glyphs: "hi!" on the newest row (y 258, drawn from 257.5) and
    // "older" above it (244); the space and the byte above 127 draw nothing.
    std::vector<Glyph> grey = Glyphs(kGrey);
    ASSERT_EQ(8u, grey.size());
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(257.5f, grey[i].y) << i;
    for (int i = 3; i < 8; ++i)
        EXPECT_FLOAT_EQ(243.5f, grey[i].y) << i;
    EXPECT_LT(grey[0].x, grey[1].x);
    EXPECT_LT(grey[1].x, grey[2].x);
    EXPECT_GT(grey[2].x, 50.0f) << "\"!\" sits in the fifth cell, from x 50";
    EXPECT_FALSE(Glyphs(0xFFA8D6FDu).empty()) << "the build identification";

    // The font the console asked for: "Lucida Console" 9, bold, made from
    // its face (the monospaced file) and current while the glyphs were drawn.
    Font* font = m_server.GetCurrentFont();
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(std::string(font->m_key.c_str()), "Lucida Console_1_1251");
    EXPECT_FLOAT_EQ(9.0f, font->m_virtualHeight);
    EXPECT_EQ(FW_BOLD, m_faces.provider.lastWeight);
    EXPECT_STREQ("DejaVuSansMono-Bold.ttf", GdiFaceFileName("Lucida Console", FW_BOLD));
    EXPECT_TRUE(m_host.render.OpenStacks().empty());
}

TEST_F(ConsoleThroughHost, HiddenOverlayDrawsItsNewestLines)
{
    for (int i = 0; i < 8; ++i)
        m_imp->PrintF(CStr("d") + CStr(i) + "\n");
    m_imp->Draw();
    EXPECT_TRUE(Glyphs().empty()) << "hidden without debug";

    m_imp->SetDebug(1);
    m_imp->Draw();
    // Five lines of 14 pixels in 70: "d7" at y 70 up to "d3" at 14, from x 3.
    std::vector<Glyph> grey = Glyphs(kGrey);
    ASSERT_EQ(10u, grey.size());
    EXPECT_FLOAT_EQ(2.5f, grey[0].x);
    EXPECT_FLOAT_EQ(69.5f, grey[0].y);
    EXPECT_FLOAT_EQ(69.5f, grey[1].y);
    EXPECT_FLOAT_EQ(13.5f, grey[9].y);
    EXPECT_EQ(70, m_imp->GetDrawnHeight());

    Font* font = m_server.GetCurrentFont();
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(std::string(font->m_key.c_str()), "Impact_0_1251");
    EXPECT_FLOAT_EQ(9.0f, font->m_virtualHeight);
    EXPECT_EQ(FW_NORMAL, m_faces.provider.lastWeight);
    EXPECT_STREQ("DejaVuSans.ttf", GdiFaceFileName("Impact", FW_NORMAL));
    EXPECT_TRUE(m_host.render.OpenStacks().empty());
}

}  // namespace
