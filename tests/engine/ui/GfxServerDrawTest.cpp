// The clipped quad, the flat fill and the textured rectangle.
#include "UiTestSupport.h"

using uitest::Quad;
using uitest::ServerTest;

namespace {

// Each test draws through m_server with m_ctx and then reads back what reached the host's
// recording render device. Drawn() gives the recorded quads with place, texture coordinates and
// colour, while the call log gives the device calls in their order. Rectangles are passed relative
// to the window, so the expected ones are shifted by its corner at (100, 100) and then cut to the
// clip rectangle. The tests go from plain quads through the flat fill to the textured rectangle,
// whose state calls must enclose the quad and be undone after it.
class Primitives : public ServerTest
{
protected:
    Primitives()
    {
        // Creation may log device calls of its own. It has to come before ClearLogs() so that a
        // test expecting one quad, or no call at all, sees just its own drawing.
        CreateWith("schema_empty.xml", "no_such_theme.xml");
        // A window at (100, 100), 200 x 100, clipped to itself.
        m_ctx.screenRect = WndRect(100, 100, 200, 100);
        // With the clip equal to the window, visible pixels run from 100 to 300 across and from
        // 100 to 200 down.
        m_ctx.clipRect = m_ctx.screenRect;
        ClearLogs();
    }
    WndDrawContext m_ctx;
};

}  // namespace

// Coordinates are cut in the same proportion as the rectangle. The mirrored case covers x 90 to
// 130 and loses 10 of its 40 units on the left, so u, which runs from 1 down to 0, starts at 0.75.
// The tiled case covers y 80 to 120 and loses its upper half, so v starts at 1 of 2.
TEST_F(Primitives, QuadsAreClippedAndTheirCoordinatesCut)
{
    struct Case
    {
        const char* what;
        WndRect rect;
        float u0, v0, u1, v1;
        Quad drawn;
    } cases[] = {
        {"inside", WndRect(10, 20, 30, 40), 0, 0, 1, 1, {"", 110, 120, 30, 40, 0, 0, 1, 1, C}},
        {"half outside on the left", WndRect(-50, 0, 100, 50), 0, 0, 1, 1, {"", 100, 100, 50, 50, 0.5f, 0, 1, 1, C}},
        {"over the right and bottom edges", WndRect(150, 50, 100, 100), 0, 0, 1, 1,
         {"", 250, 150, 50, 50, 0, 0, 0.5f, 0.5f, C}},
        {"half above, tiled twice", WndRect(0, -20, 40, 40), 0, 0, 2, 2, {"", 100, 100, 40, 20, 0, 1, 2, 2, C}},
        {"mirrored, cut on the left", WndRect(-10, 0, 40, 10), 1, 0, 0, 1, {"", 100, 100, 30, 10, 0.75f, 0, 0, 1, C}},
    };
    for (const Case& c : cases)
    {
        // Without this, Drawn() would also return the quads of the earlier cases and the size
        // check would fail from the second case on.
        ClearLogs();
        m_server.DrawQuad(m_ctx, c.rect, C, c.u0, c.v0, c.u1, c.v1);
        std::vector<Quad> quads = Drawn();
        ASSERT_EQ(quads.size(), 1u) << c.what;
        EXPECT_EQ(quads[0], c.drawn) << c.what;
    }
}

// The quad would start at x 400, beyond the clip edge at 300. It is still submitted, but collapsed
// to zero size at (0, 0), so a caller that counts quads finds one here.
TEST_F(Primitives, AQuadWhollyOutsideIsAnEmptyRectangleAtTheOrigin)
{
    m_server.DrawQuad(m_ctx, WndRect(300, 0, 50, 50), C, 0, 0, 1, 1);
    std::vector<Quad> quads = Drawn();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].x, 0);
    EXPECT_EQ(quads[0].y, 0);
    EXPECT_EQ(quads[0].w, 0);
    EXPECT_EQ(quads[0].h, 0);
}

// With neither width nor height, no device call is made at all. This differs from a quad that is
// clipped away, which still sends one.
TEST_F(Primitives, AnEmptyQuadDrawsNothing)
{
    m_server.DrawQuad(m_ctx, WndRect(10, 10, 0, 0), C, 0, 0, 1, 1);
    EXPECT_TRUE(m_host.render.Log().Calls().empty());
}

// A zero height alone does not make a quad empty. Cutting v in proportion would divide by that
// height, so v must stay 0 to 1. Across, the first line covers x 250 to 350 and is cut at 300,
// which leaves u1 at 0.5.
TEST_F(Primitives, AFlatLineKeepsFiniteCoordinates)
{
    // No height: nothing to cut vertically, also when it is clipped away.
    m_server.DrawQuad(m_ctx, WndRect(150, 50, 100, 0), C, 0, 0, 1, 1);
    // This line starts at x 400 and is wholly outside, yet its v range must also come through
    // unchanged.
    m_server.DrawQuad(m_ctx, WndRect(300, 0, 50, 0), C, 0, 0, 1, 1);
    std::vector<Quad> quads = Drawn();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0], (Quad{"", 250, 150, 50, 0, 0, 0, 0.5f, 1, C}));
    EXPECT_EQ(quads[1].v0, 0.0f);
    EXPECT_EQ(quads[1].v1, 1.0f);
}

// Colour 1 is a palette index, not a nearly black colour, and the empty schema leaves entry 1 at
// its default.
TEST_F(Primitives, QuadColoursGoThroughThePalette)
{
    m_server.DrawQuad(m_ctx, WndRect(0, 0, 10, 10), 1, 0, 0, 1, 1);
    std::vector<Quad> quads = Drawn();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].colour, 0x90F0F0F0u);
}

// The whole log is compared, so one extra, missing or reordered call fails the test. State A is
// opened before state C and they are closed in the opposite order. Rectangle (0, 0, 10, 10)
// reaches VirtualToScreen as its two corners, (100, 100) and (110, 110). Buffer results and
// arguments are copied from the log itself, so those entries check just the position of the call.
TEST_F(Primitives, FillRectBracketsAnUntexturedQuad)
{
    m_server.FillRect(m_ctx, WndRect(0, 0, 10, 10), 3);
    const CallLog& log = m_host.render.Log();
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                               "BeginStateBlockACurrent()", "SetDeviceStateC(0)", "SetDeviceModeI(0)",
                               "SetDrawMode(1)", "SetSamplerState(0, 1, 4)", "SetSamplerState(0, 2, 4)",
                               "SetBlendMode(2, 0)", "VirtualToScreen(100, 100)", "VirtualToScreen(110, 110)",
                               "GetDynamicBuffer(4) -> " + std::to_string(log.Find("GetDynamicBuffer")->result),
                               log.Find("LockDynamicBuffer")->ToString(), log.Find("UnlockBuffer")->ToString(),
                               log.Find("SetVertexBuffer")->ToString(), log.Find("DrawPrimitive")->ToString(),
                               "RestoreDeviceStateC()", "RestoreDeviceStateA()"}));
    std::vector<Quad> quads = Drawn();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0], (Quad{"", 100, 100, 10, 10, 0, 0, 1, 1, 0x80808080u})) << "palette entry 3";
    EXPECT_TRUE(m_host.render.OpenStacks().empty());
}

// The blend mode follows the alpha of the colour. Alpha 0 here gives SetBlendMode(0, 0), whereas
// palette entry 3 with alpha 0x80 gives SetBlendMode(2, 0) in the test above.
TEST_F(Primitives, FillRectBlendsOnlyWithAnAlpha)
{
    m_server.FillRect(m_ctx, WndRect(0, 0, 10, 10), 0x00FF0000u);
    EXPECT_EQ(m_host.render.Log().Find("SetBlendMode")->ToString(), "SetBlendMode(0, 0)");
    std::vector<Quad> quads = Drawn();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].colour, 0x00FF0000u) << "red, not a palette entry";
}

TEST_F(Primitives, DrawTextureOpensAndClosesTheTexturedBracket)
{
    // Loading comes before ClearLogs() so that its calls do not appear ahead of the opening
    // sequence compared below.
    int texture = m_host.render.LoadTexture("tex.tga", 4);
    ClearLogs();
    m_server.DrawTexture(m_ctx, WndRect(0, 0, 10, 10), C, texture);
    std::vector<std::string> names = m_host.render.Log().Names();
    const std::vector<std::string> opening = {"SetSamplerState", "SetSamplerState", "SetDeviceStateA",
                                              "SetAlphaTestRef", "SetDeviceStateC", "SetTexture",
                                              "GetTextureSize"};
    // More than 7 + 3 calls means that something was issued between the opening and the closing,
    // and it keeps both iterator ranges valid.
    ASSERT_GT(names.size(), opening.size() + 3);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + opening.size()), opening);
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"RestoreDeviceStateA", "RestoreDeviceStateC", "SetAlphaTestRef"}));
    const CallLog& log = m_host.render.Log();
    EXPECT_EQ(log.Find("SetSamplerState", 0)->ToString(), "SetSamplerState(0, 1, 4)");
    EXPECT_EQ(log.Find("SetSamplerState", 1)->ToString(), "SetSamplerState(0, 2, 4)");
    EXPECT_EQ(log.Find("SetDeviceStateA")->Int(0), 2);
    EXPECT_EQ(log.Find("SetAlphaTestRef", 0)->Int(0), 8) << "alphaTestInterface";
    EXPECT_EQ(log.Find("SetDeviceStateC")->Int(0), 0);
    EXPECT_EQ(log.Find("SetTexture")->ToString(), "SetTexture(0, " + std::to_string(texture) + ", -1)");
    // The alpha reference has no Restore call like states A and C, so it is put back by setting it
    // to 0.
    EXPECT_EQ(log.Find("SetAlphaTestRef", 1)->Int(0), 0);
    std::vector<Quad> quads = Drawn();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0], (Quad{"tex.tga", 100, 100, 10, 10, 0, 0, 1, 1, C})) << "the whole texture";
    EXPECT_TRUE(m_host.render.OpenStacks().empty());
}

// A negative u1 or v1 is a number of pixels and is divided by the size of the texture: 32 of 128
// gives 0.25 across, 16 of 64 gives 0.25 down. A positive value passes through as it is. Each axis
// is decided by itself, as the first two cases mix both kinds.
TEST_F(Primitives, NegativeFarCoordinatesArePixelsOfTheTexture)
{
    m_host.render.SetTextureFileSize("wide.tga", 128, 64);
    m_host.render.SetTextureFileSize("empty.tga", 0, 0);
    int wide = m_host.render.LoadTexture("wide.tga", 4);
    int empty = m_host.render.LoadTexture("empty.tga", 4);
    struct Case
    {
        int texture;
        float u1, v1;
        float wantU1, wantV1;
    } cases[] = {
        {wide, -32, 1, 0.25f, 1},   // the left quarter
        {wide, 1, -16, 1, 0.25f},   // the top quarter
        {wide, -128, -64, 1, 1},
        {empty, -32, -16, 0, 0},    // no pixels to divide by
    };
    for (const Case& c : cases)
    {
        ClearLogs();
        m_server.DrawTextureUV(m_ctx, WndRect(0, 0, 10, 10), C, c.texture, 0, 0, c.u1, c.v1);
        std::vector<Quad> quads = Drawn();
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_FLOAT_EQ(quads[0].u0, 0);
        EXPECT_FLOAT_EQ(quads[0].u1, c.wantU1) << c.u1;
        EXPECT_FLOAT_EQ(quads[0].v1, c.wantV1) << c.v1;
    }
}
