// A level load builds the drawing resources of the terrain, the shores and
// the water; unloading and destroying the landscape give every one back.
#include "LandscapeTestSupport.h"

namespace test {
namespace {

using LandscapeDrawLoad = LandscapeTest;

TEST_F(LandscapeDrawLoad, LoadBuildsTheDrawingResourcesAndTeardownGivesThemBack)
{
    WriteFullLevel();
    RecordingRenderDevice& device = host.device;
    device.SetFormatStride(22, 12);
    const size_t textures = device.GetLiveTextureCount();
    const size_t vertexBuffers = device.GetLiveVertexBufferCount();
    const size_t indexBuffers = device.GetLiveIndexBufferCount();
    Landscape* real = new Landscape;
    real->SetHost(&level);
    ASSERT_TRUE(real->Load());
    ASSERT_GE(real->GetSolidBuffer(), 0);
    EXPECT_EQ(size_t(L * L * 289 * 12), device.GetVertexBytes(real->GetSolidBuffer())->size());
    for (int lod = 0; lod < 4; ++lod)
        EXPECT_GE(real->GetSolidIndexBuffer(lod), 0) << lod;
    // The shore-line file's one line of two points.
    ASSERT_GE(real->GetShoreBuffer(), 0);
    EXPECT_EQ(size_t(4 * 24), device.GetVertexBytes(real->GetShoreBuffer())->size());
    EXPECT_GE(real->GetReflectionTarget(), 0);
    EXPECT_GE(real->GetRefractionTarget(), 0);
    EXPECT_NE(nullptr, real->GetWaterVs());
    ASSERT_TRUE(real->FinishLoad());
    ASSERT_EQ(1u, real->GetTileTextures().size());
    EXPECT_EQ(1u, real->GetTileTextures()[0].vertexBuffers.size());

    real->Unload();
    EXPECT_EQ(-1, real->GetSolidBuffer());
    EXPECT_EQ(-1, real->GetSolidIndexBuffer(0));
    EXPECT_EQ(-1, real->GetShoreBuffer());
    EXPECT_EQ(-1, real->GetShoreIndexBuffer());
    delete real;
    EXPECT_EQ(textures, device.GetLiveTextureCount());
    EXPECT_EQ(vertexBuffers, device.GetLiveVertexBufferCount());
    EXPECT_EQ(indexBuffers, device.GetLiveIndexBufferCount());
    EXPECT_TRUE(device.Log().Errors().empty());
}

}  // namespace
}  // namespace test
