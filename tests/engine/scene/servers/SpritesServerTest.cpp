/*
 * Checks how a SpritesServer loads textures and draws sprites, by comparing the calls on a
 * recording render device and the sprites handed to the landscape. Negative ids given to
 * RenderItem open and close a pass; an item's id sets the blend, sampler and alpha states for the
 * record's mode, binds the texture and passes the sprite on. Device states stay from one sprite to
 * the next, so the order of draws within a test matters. The last test calls the landscape's own
 * DrawSprite and applies the texture matrix it set to known ground points.
 */
#include "DrawServersTestSupport.h"

#include "scene/NodeRecords.h"
#include "scene/servers/SpritesServer.h"

#include <cmath>

namespace {

using Strings = std::vector<std::string>;

class SpritesServerTest : public test::DrawServersTest
{
protected:
    SpritesServerTest()
    {
        glow = sprites.AddItem("file:data\\sprites\\glow.tga", "glow");
        texture = sprites.GetTexture(glow);
        Clear();
    }
    // The record keeps a pointer to the fixture's position, which outlives it. The two scale
    // factors differ, so an exchange of them would show in the output.
    SpriteRenderRecord Sprite(int mode, float scaleX = 0.25f)
    {
        // The colour does not fit a signed 32-bit integer, and brace initialisation refuses a
        // narrowing constant, hence the explicit conversion.
        return SpriteRenderRecord{&position, scaleX, 0.5f, 0.75f, int32_t(0x80FF0000), mode, 3.0f};
    }

    SpritesServer sprites;
    int glow = -1;
    int texture = -1;
    CVector position{100, 5, 200};
};

TEST_F(SpritesServerTest, AnItemIsItsTextureWithItsStates)
{
    Clear();
    int id = sprites.AddItem("file:data\\sprites\\ring.tga", "ring");
    int ring = sprites.GetTexture(id);
    std::string t = std::to_string(ring);
    // The "file:" prefix is removed before the path reaches the device, and the two texture states
    // are set on the id that the load returned.
    EXPECT_EQ((Strings{"LoadTexture(\"data\\sprites\\ring.tga\", 0) -> " + t, "SetTextureState(" + t + ", 3, 3)",
                       "SetTextureState(" + t + ", 4, 3)"}),
              Calls());
    EXPECT_STREQ("data\\sprites\\ring.tga", sprites.GetItemSource(id).c_str());
    // Ids are compared without regard to case: "GLOW" finds the item "glow", and its id comes back
    // although the file differs.
    EXPECT_EQ(glow, sprites.AddItem("file:other.tga", "GLOW"));

    EXPECT_EQ(-1, sprites.AddItem("new:ring", "made"));
    EXPECT_TRUE(log.Contains("protocol is not supported 2"));
    ResourceServer::ItemRefs refs(1);
    refs[0].id = "bad";
    // A reference that cannot be read is reported with both its path and its id.
    refs[0].fileRef = "mem:bad.tga";
    sprites.LoadItemRefs(refs);
    EXPECT_TRUE(log.Contains("DataServer: cannot read mem:bad.tga id = bad"));
}

TEST_F(SpritesServerTest, ATextureThatFailsStaysAnItemThatBindsNoTexture)
{
    // A failed load still gives an item: its id is valid, its texture is -1, and no state is set
    // on a texture that does not exist.
    host.device.FailLoad("missing.tga");
    int id = sprites.AddItem("file:missing.tga", "missing");
    ASSERT_NE(-1, id);
    EXPECT_EQ(-1, sprites.GetTexture(id));
    EXPECT_EQ(0u, host.device.Log().Count("SetTextureState"));
    Clear();
    // Mode 3 sets no blend, sampler or alpha state, which leaves the binding of texture -1 as the
    // single call. The sprite still reaches the landscape.
    SpriteRenderRecord record = Sprite(3);
    sprites.RenderItem(id, &record);
    EXPECT_EQ((Strings{"SetTexture(0, -1, -1)"}), Calls());
    EXPECT_TRUE(host.device.Log().Errors().empty());
    EXPECT_EQ(1u, landscape->sprites.size());
}

TEST_F(SpritesServerTest, ThePassBrackets)
{
    sprites.RenderItem(-2, nullptr);
    EXPECT_EQ((Strings{"SetDeviceStateB(2)", "SetDeviceStateF(3)", "SetDeviceStateH(-0.1)", "SetDeviceStateG(0)",
                       "SetCullMode(1, 0)", "SetTexture(1, -1, -1)", "SetSamplerState(0, 1, 4)",
                       "SetSamplerState(0, 2, 1)", "SetSamplerState(1, 1, 0)", "SetSamplerState(1, 2, 0)",
                       "SetAlphaTestRef(32)", "SetBlendMode(91, 0)", "SetTextureTransform(0, [64 bytes], 0)"}),
              Calls());
    Clear();
    // The end restores the four states B, F, H and G that the begin had set, then puts the alpha
    // reference and blend mode back to 0. Id -4 adds no call.
    sprites.RenderItem(-3, nullptr);
    sprites.RenderItem(-4, nullptr);
    EXPECT_EQ((Strings{"RestoreDeviceStateF()", "RestoreDeviceStateB()", "RestoreDeviceStateH()",
                       "RestoreDeviceStateG()", "SetAlphaTestRef(0)", "SetBlendMode(0, 0)"}),
              Calls());
    EXPECT_TRUE(host.device.OpenStacks().empty());
}

TEST_F(SpritesServerTest, TheScaleGrowsByHalfAndTheModesSetTheirStates)
{
    std::string t = std::to_string(texture);
    // The scale factors 0.25 and 0.5 reach the landscape as 0.375 and 0.75. The last number, 0.75,
    // is the angle and passes unscaled.
    SpriteRenderRecord additive = Sprite(2);
    sprites.RenderItem(glow, &additive);
    EXPECT_EQ((Strings{"SetBlendMode(2, 0)", "SetSamplerState(0, 1, 4)", "SetAlphaTestRef(1)",
                       "SetTexture(0, " + t + ", -1)"}),
              Calls());
    ASSERT_EQ(1u, landscape->sprites.size());
    // colour, position, the scale factors times 1.5, the angle
    EXPECT_EQ(std::to_string(0x80FF0000u) + " 100 5 200 0.375 0.75 0.75", landscape->sprites[0]);

    Clear();
    // Mode 0 sets no alpha reference of its own, so it draws with whatever the sprite before it
    // left.
    SpriteRenderRecord plain = Sprite(0);
    sprites.RenderItem(glow, &plain);
    EXPECT_EQ((Strings{"SetBlendMode(91, 0)", "SetSamplerState(0, 1, 6)", "SetTexture(0, " + t + ", -1)"}), Calls())
        << "the alpha reference 1 of the sprite before stays";

    Clear();
    SpriteRenderRecord lit = Sprite(1);
    sprites.RenderItem(glow, &lit);
    EXPECT_EQ((Strings{"SetBlendMode(15, 0)", "SetSamplerState(0, 1, 4)", "SetTexture(0, " + t + ", -1)"}), Calls());

    Clear();
    SpriteRenderRecord other = Sprite(3);
    sprites.RenderItem(glow, &other);
    EXPECT_EQ((Strings{"SetTexture(0, " + t + ", -1)"}), Calls()) << "mode 3 changes no state";
    EXPECT_EQ(4u, landscape->sprites.size());

    Clear();
    // The fixture loaded a single item, so the next id is out of range; the sprite count stays at
    // 4.
    sprites.RenderItem(glow + 1, &other);
    EXPECT_TRUE(Calls().empty()) << "a bad id draws nothing";
    EXPECT_EQ(4u, landscape->sprites.size());
}

TEST_F(SpritesServerTest, ReleaseGivesTheTexturesBack)
{
    // Loading took one reference on the texture. Release must return it, or the device would keep
    // the texture after the item is gone.
    ASSERT_EQ(1, host.device.GetTextureRefs(texture));
    sprites.Release();
    EXPECT_EQ(0, host.device.GetTextureRefs(texture));
    EXPECT_EQ(0, sprites.GetItemCount());
}

// The ground under a sprite: the texture transform maps the square of half
// extents 0.5 / scale around the position onto 0 ... 1, turned by the angle.
TEST_F(SpritesServerTest, TheLandscapeMapsTheTextureOntoTheSquareAroundTheSprite)
{
    Landscape ground;
    // The half extents are 0.5 / 0.375 = 1.333 along x and 0.5 / 0.5 = 1 along z. So x = 101.333
    // must map to u = 1 and z = 199 to v = 0, with the position itself at (0.5, 0.5).
    const float scale[2] = {0.375f, 0.5f};
    // Multiplies the point as a row vector by the matrix. The height is left out, so only the
    // ground coordinates x and z decide the result.
    auto uv = [](const CMatrix& t, float x, float z) {
        return std::make_pair(x * t.m[0][0] + z * t.m[2][0] + t.m[3][0], x * t.m[0][1] + z * t.m[2][1] + t.m[3][1]);
    };
    Clear();
    ground.DrawSprite(0xFFFFFFFF, CVector(100, 5, 200), scale, 0);
    Strings names = host.device.Log().Names();
    ASSERT_EQ((Strings{"SetTextureTransform", "ResetTextureStage"}), names) << "no level: no patches";
    CMatrix t = host.device.Log().Calls()[0].Matrix(1);
    EXPECT_NEAR(0.5f, uv(t, 100, 200).first, 1e-5);
    EXPECT_NEAR(0.5f, uv(t, 100, 200).second, 1e-5);
    EXPECT_NEAR(1.0f, uv(t, 100 + 0.5f / 0.375f, 200).first, 1e-5);
    EXPECT_NEAR(0.0f, uv(t, 100, 200 - 0.5f / 0.5f).second, 1e-5);

    Clear();
    const float halfPi = 1.5707964f;
    ground.DrawSprite(0xFFFFFFFF, CVector(100, 5, 200), scale, halfPi);
    t = host.device.Log().Calls()[0].Matrix(1);
    // Turned a quarter: the texture's u axis runs along +z.
    EXPECT_NEAR(1.0f, uv(t, 100, 200 + 0.5f / 0.375f).first, 1e-5);
    EXPECT_NEAR(0.5f, uv(t, 100, 200 + 0.5f / 0.375f).second, 1e-5);
    // The call after the transform resets stage 0, the stage whose transform was just changed.
    EXPECT_EQ(0, host.device.Log().Calls()[1].Int(0));
}

}  // namespace
