// The sky dome as the device sees it: the buffers, the vertices of one
// update and the calls of one draw.
#include "WeatherTestSupport.h"

#include "core/Client.h"
#include "core/Kernel.h"

#include <cstring>

namespace {

// Checks the sky's buffers, the vertices of an update and the calls of a draw, all read back from
// a device that records them. Ready brings a manager to the state the update and draw tests need:
// buffers first, then the weathers, the current one, the hour, and the level's start last. After
// that UpdateSkyDome fills the vertex buffer, which Vertices copies out, and RenderSky leaves its
// calls in the log. The tests reach device, hour and clear colours through members of the base
// fixture.
class SkyDome : public test::WeatherTest
{
protected:
    // A missing or short buffer gives an empty vector, so callers assert the size before indexing.
    // The result is a copy and must be taken again after another update.
    std::vector<SkyVertex> Vertices(const WeatherManager& m)
    {
        std::vector<SkyVertex> out;
        const std::vector<uint8_t>* bytes = host.device.GetVertexBytes(m.m_skyVertexBufferId);
        if (!bytes || bytes->size() < SKY_VERTEX_COUNT * sizeof(SkyVertex))
            return out;
        out.resize(SKY_VERTEX_COUNT);
        memcpy(out.data(), bytes->data(), SKY_VERTEX_COUNT * sizeof(SkyVertex));
        return out;
    }
    void Ready(WeatherManager& m, const char* weatherName, int hour)
    {
        m.CreateSky();
        ASSERT_TRUE(LoadFixture(m, "missing/"));
        m.SetWeatherByName(CStr(weatherName));
        weather.hour = hour;
        ASSERT_TRUE(m.InitForLevel());
    }
};

TEST_F(SkyDome, TheIndexListHoldsTwoTrianglesPerQuadInRowOrder)
{
    // Counted before the manager makes anything, so buffers the device may already hold do not
    // disturb the comparison.
    size_t indexBuffers = host.device.GetLiveIndexBufferCount();
    size_t vertexBuffers = host.device.GetLiveVertexBufferCount();
    WeatherManager m;
    m.CreateSky();
    m.CreateSky();  // a second level's sky replaces the first one's buffers
    EXPECT_EQ(host.device.GetLiveIndexBufferCount(), indexBuffers + 1);
    EXPECT_EQ(host.device.GetLiveVertexBufferCount(), vertexBuffers + 1);
    const std::vector<uint16_t>* indices = host.device.GetIndices(m.m_skyIndexBufferId);
    ASSERT_TRUE(indices);
    // 20 x 20 vertices make 19 x 19 = 361 quads of 6 indices, 2166 in all.
    ASSERT_EQ(indices->size(), 2166u);
    // With 20 vertices to a row, the quad at vertex v is v, v + 21, v + 20 and v, v + 1, v + 21; v
    // = 1 gives 1, 22, 21, 1, 2, 22.
    EXPECT_EQ(std::vector<uint16_t>(indices->begin(), indices->begin() + 12),
              (std::vector<uint16_t>{0, 21, 20, 0, 1, 21, 1, 22, 21, 1, 2, 22}));
    // The second row of quads starts at vertex 20: the last of each row
    // is skipped.
    EXPECT_EQ((*indices)[19 * 6], 20);
    EXPECT_EQ(std::vector<uint16_t>(indices->end() - 6, indices->end()),
              (std::vector<uint16_t>{378, 399, 398, 378, 379, 399}));
    bool named = false;
    for (const RecordedCall& call : host.device.Log().Calls())
        named = named || call.ToString() == StrFormat("CreateResource(14, 400, \"Sky\", 0) -> %d", m.m_skyVertexBufferId).c_str();
    EXPECT_TRUE(named);
    m.Shutdown();
    EXPECT_EQ(host.device.GetLiveIndexBufferCount(), indexBuffers);
    EXPECT_EQ(host.device.GetLiveVertexBufferCount(), vertexBuffers);
}

TEST_F(SkyDome, TheGridSpansTheLevelAndFadesTowardsItsRim)
{
    WeatherManager m;
    Ready(m, "Plain", 12);
    ASSERT_TRUE(m.UpdateSkyDome());
    std::vector<SkyVertex> v = Vertices(m);
    ASSERT_EQ(v.size(), 400u);
    // LEVELSIZE 98: S = 12800, from -6400 in steps of 640 to 5760.
    EXPECT_FLOAT_EQ(v[0].x, -6400);
    EXPECT_FLOAT_EQ(v[0].z, -6400);
    EXPECT_FLOAT_EQ(v[1].x, -5760);
    // The step is 12800 / 20, not / 19, so the last column ends one step short of 6400: -6400 + 19
    // x 640 = 5760.
    EXPECT_FLOAT_EQ(v[19].x, 5760);
    EXPECT_FLOAT_EQ(v[20].z, -5760);
    EXPECT_FLOAT_EQ(v[399].z, 5760);
    // Top S / 8 = 1600 at the centre; a corner drops by 2 x 6400^2 / 20000.
    EXPECT_FLOAT_EQ(v[210].y, 1600);
    EXPECT_FLOAT_EQ(v[0].y, 1600 - 4096);
    for (int corner : {0, 19, 380, 399})
        EXPECT_EQ(v[static_cast<size_t>(corner)].colour, 0u) << corner;
    // Rows and columns 9 and 10, from 9 x 20 + 9 = 189 to 10 x 20 + 10 = 210; their alpha is 255
    // where the corners have 0.
    for (int centre : {189, 190, 209, 210})
        EXPECT_EQ(v[static_cast<size_t>(centre)].colour, 0xFF000000u) << centre;
    // Row 1, column 2.
    EXPECT_FLOAT_EQ(v[22].u2, 0.5f);
    EXPECT_FLOAT_EQ(v[22].v2, 0.25f);
    EXPECT_FLOAT_EQ(v[22].u1, 0.5f);  // no scroll yet
    // The clear colour is the Fog colour of the day: 255 255 255.
    ASSERT_FALSE(weather.clearColors.empty());
    EXPECT_EQ(weather.clearColors.back(), 0xFFFFFFFFu);
    m.Shutdown();
}

TEST_F(SkyDome, TheDomeFactorDividesTheTopAndTheCloudsScroll)
{
    WeatherManager m;
    Ready(m, "Clear", 12);  // skyDomeFactor 2, day clouds speed 2
    Advance(500);
    ASSERT_TRUE(m.UpdateSkyDome());
    std::vector<SkyVertex> v = Vertices(m);
    ASSERT_EQ(v.size(), 400u);
    EXPECT_FLOAT_EQ(v[210].y, 800);
    EXPECT_EQ(weather.clearColors.back(), 0xFF646E78u);  // Fog 100 110 120
    // 2 x 500 ms x 0.001 = 1 for the next build.
    ASSERT_TRUE(m.UpdateSkyDome());
    // The copy from the first update is out of date here. The scroll of 1 moves the first
    // coordinate pair alone: v1 in row 1 is 0.25 + 1, while v2 stays at 0.25.
    v = Vertices(m);
    EXPECT_FLOAT_EQ(v[0].u1, 1.0f);
    EXPECT_FLOAT_EQ(v[22].v1, 1.25f);
    EXPECT_FLOAT_EQ(v[22].v2, 0.25f);
    m.Shutdown();
}

TEST_F(SkyDome, ADividerOrRadiusOfZeroFallsBackToTheDefaults)
{
    WeatherManager m;
    Ready(m, "Plain", 12);
    // A reference to the client's own variable, so the zero would stay in the client if the saved
    // value were not put back.
    ConsoleVar& radius = g_Kernel->GetClient()->weather_AtmoRadius;
    float saved = radius.GetFloat();
    weather.divider = 0;
    radius.SetFloat(0, true);
    ASSERT_TRUE(m.UpdateSkyDome());
    radius.SetFloat(saved, true);
    std::vector<SkyVertex> v = Vertices(m);
    ASSERT_EQ(v.size(), 400u);
    // The same heights as with untouched settings. The top is a quotient of the level's span and
    // the corner's drop is divided by 20000, so neither could come from a zero used as it is.
    EXPECT_FLOAT_EQ(v[210].y, 1600);
    EXPECT_FLOAT_EQ(v[0].y, 1600 - 4096);
    m.Shutdown();
}

// Builds the expected log of one RenderSky. The caller compares whole lists, so order counts as
// much as content, and SetSkyTransform has no arguments because the caller strips them too.
std::vector<std::string> SkyCalls(int vb, int ib, int clouds, uint32_t sky, bool stars, int starsId)
{
    std::vector<std::string> calls = {
        StrFormat("SetVertexBuffer(%d)", vb).c_str(),
        "SetDeviceStateB(0)",
        "SetDeviceStateE(0)",
        "SetDeviceStateA(2)",
        "SetAlphaTestRef(0)",
        "GetCameraPosition()",
        "PushWorldMatrix()",
        "SetSkyTransform",
        StrFormat("SetIndexBuffer(%d, 0)", ib).c_str(),
        "SetStageCombine(0, 0, 0)",
        "SetSamplerState(0, 1, 27)",
        "SetSamplerState(0, 2, 22)",
        "SetSamplerState(1, 1, 0)",
        "SetSamplerState(1, 2, 0)",
        StrFormat("SetTexture(0, %d, -1)", clouds).c_str(),
        StrFormat("SetTextureFactor(%u, 0)", sky).c_str(),
        "DrawIndexed(3, 0, 400, 0, 722)",
    };
    // The star pass runs before the matrix is popped and binds no buffers: it draws the same 722
    // triangles again, with white (4294967295 is 0xFFFFFFFF) in place of the sky colour.
    if (stars)
        for (std::string s : {std::string("SetTextureFactor(4294967295, 0)"), std::string("SetSamplerState(0, 1, 1)"),
                              std::string("SetSamplerState(0, 2, 22)"),
                              std::string(StrFormat("SetTexture(0, %d, -1)", starsId).c_str()),
                              std::string("SetStageCombine(1, 0, 0)"), std::string("DrawIndexed(3, 0, 400, 0, 722)")})
            calls.push_back(s);
    for (const char* s : {"PopWorldMatrix()", "RestoreDeviceStateB()", "RestoreDeviceStateE()", "RestoreDeviceStateA()",
                          "ResetTextureStage(0)", "ResetTextureStage(1)"})
        calls.push_back(s);
    return calls;
}

TEST_F(SkyDome, RenderSkyDrawsTheStarsOnlyAtNightAndWhenNotSuppressed)
{
    struct Case
    {
        int hour;
        bool suppressed;
        bool stars;
    };
    // Night alone is not enough for the stars, and neither is the absence of suppression.
    const Case cases[] = {{23, false, true}, {23, true, false}, {12, false, false}};
    for (const Case& c : cases)
    {
        WeatherManager m;
        Ready(m, "Clear", c.hour);
        host.device.SetViewMatrix(CMatrix::Identity());
        // Drops what Ready and SetViewMatrix logged, so that RenderSky's calls stand alone.
        host.device.Log().Clear();
        ASSERT_TRUE(m.RenderSky(c.suppressed));
        std::vector<std::string> got;
        for (const RecordedCall& call : host.device.Log().Calls())
            got.push_back(call.name == "SetSkyTransform" ? call.name : call.ToString());
        // Clear's Sky colour: night 10 20 0, day 255 255 255.
        uint32_t sky = c.hour == 23 ? 0xFF0A1400u : 0xFFFFFFFFu;
        EXPECT_EQ(got, SkyCalls(m.m_skyVertexBufferId, m.m_skyIndexBufferId, m.m_cloudsTextureId, sky, c.stars,
                                m.m_starsTextureId))
            << c.hour << " " << c.suppressed;
        EXPECT_TRUE(host.device.OpenStacks().empty());
        m.Shutdown();
    }
}

TEST_F(SkyDome, TheDomeFollowsTheCamera)
{
    WeatherManager m;
    Ready(m, "Plain", 12);
    CMatrix view = CMatrix::Identity();
    // An unrotated view holds the camera's position negated: this camera stands at (10, 20, 30),
    // and the dome's transform must show the sign turned back.
    view.m[3][0] = -10;
    view.m[3][1] = -20;
    view.m[3][2] = -30;
    host.device.SetViewMatrix(view);
    host.device.Log().Clear();
    ASSERT_TRUE(m.RenderSky(true));
    for (const RecordedCall& call : host.device.Log().Calls())
        if (call.name == "SetSkyTransform")
        {
            CMatrix t = call.Matrix(0);
            EXPECT_FLOAT_EQ(t.m[3][0], 10);
            EXPECT_FLOAT_EQ(t.m[3][1], 20);
            EXPECT_FLOAT_EQ(t.m[3][2], 30);
            EXPECT_FLOAT_EQ(t.m[0][0], 1);
            EXPECT_FLOAT_EQ(t.m[0][1], 0);
        }
    m.Shutdown();
}

}  // namespace
