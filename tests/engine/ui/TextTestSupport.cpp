/*
 * Gives text tests a UI server on a recording device and turns the device's log back into glyph
 * quads. The constructor redirects the global server and the font path, creates the server and
 * then clears the log, so a test sees its own calls alone. Replaying the log in order, TextQuads
 * gives each quad the stage 0 texture last bound before its buffer was unlocked.
 */
#include "TextTestSupport.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "ui/CharDictionary.h"

namespace uitest {

TextTest::TextTest()
    : m_savedServer(g_GfxServer), m_savedFonts(g_Kernel->GetClient()->ui_pathToFonts.GetText().c_str())
{
    g_Kernel->GetClient()->ui_pathToFonts.SetFromString(DataPath("fonts/fonts_text.xml").c_str(), true);
    m_host.render.SetTextureFileSize("pinned_00.tga", 256, 256);
    m_host.render.SetTextureFileSize("pinned_01.tga", 256, 256);
    g_GfxServer = &m_server;
    m_host.batch = &m_batch;
    EXPECT_EQ(1, CreateWith("schema_text.xml", "no_such_theme.xml"));
    // Page names must be gathered before ClearLogs drops these load calls, or later binds could
    // not be named.
    for (const RecordedCall& call : m_host.render.Log().Calls())
        if (call.name == "LoadTexture" && call.hasResult)
            m_pageNames[call.result] = call.Text(0);
    ClearLogs();
}

Cell CellOf(int k, float w, float h)
{
    // Symbol 34 lies in column 2, row 4, so u0 is 64 / 256 = 0.25 and v0 is 128 / 256 = 0.5.
    const float u0 = float(k % 8) * 32.0f / 256.0f, v0 = float(k / 8) * 32.0f / 256.0f;
    return Cell{u0, v0, u0 + w / 256.0f, v0 + h / 256.0f};
}

std::vector<Quad> TextTest::TextQuads() const
{
    // A copy, because textures loaded during the test are added to it and this method is const.
    TextureNames names = m_pageNames;
    std::string bound;
    std::vector<Quad> out;
    for (const RecordedCall& call : m_host.render.Log().Calls())
    {
        if (call.name == "LoadTexture" && call.hasResult)
            names[call.result] = call.Text(0);
        else if (call.name == "SetTexture" && call.Int(0) == 0)
            bound = call.Int(1) < 0 ? "" : names[call.Int(1)];
        else if (call.name == "UnlockBuffer")
        {
            std::vector<ScreenVertex> v = call.Array<ScreenVertex>(1);
            EXPECT_EQ(0u, v.size() % 4);
            for (size_t q = 0; q + 3 < v.size(); q += 4)
            {
                const ScreenVertex* c = &v[q];
                EXPECT_TRUE(c[0].y == c[1].y && c[2].y == c[3].y && c[0].x == c[3].x && c[1].x == c[2].x)
                    << "not an upright rectangle";
                EXPECT_TRUE(c[0].v == c[1].v && c[2].v == c[3].v && c[0].u == c[3].u && c[1].u == c[2].u);
                for (int k = 0; k < 4; ++k)
                {
                    EXPECT_EQ(0.0f, c[k].z);
                    EXPECT_EQ(0.5f, c[k].rhw);
                    EXPECT_EQ(c[0].colour, c[k].colour);
                }
                out.push_back(Quad{bound, c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y, c[0].u, c[0].v, c[2].u,
                                   c[2].v, c[0].colour});
            }
        }
    }
    return out;
}

int TextTest::TextureBinds() const
{
    int binds = 0;
    for (const RecordedCall& call : m_host.render.Log().Calls())
        binds += call.name == "SetTexture" && call.Int(0) == 0 ? 1 : 0;
    return binds;
}

// The body runs before m_server is destroyed, so the global never points at a dead server. The
// character dictionary goes back to its defaults, not to an earlier saved state.
TextTest::~TextTest()
{
    g_GfxServer = m_savedServer;
    g_Kernel->GetClient()->ui_pathToFonts.SetFromString(m_savedFonts.c_str(), true);
    GetCharDictionary().SetDefaults();
}

}  // namespace uitest
