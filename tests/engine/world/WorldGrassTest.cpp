// The shadow pass reaches the landscape's grass through the world.
#include "WorldTestSupport.h"

#include "landscape/Grass.h"

namespace test {

TEST_F(WorldTest, ShadowPassGrassCallsReachTheLandscapesGrass)
{
    // Without the grass programs there is no plant table and nothing is drawn.
    host.device.Log().Clear();
    world->RenderGrass(nullptr, 0);
    EXPECT_EQ(host.device.Log().Count("PushDepthMode"), 0u);

    ASSERT_TRUE(landscape->GetGrass().InitShaders());
    host.device.Log().Clear();
    const int32_t skip[1] = {0};
    world->RenderGrass(skip, 1);
    const RecordedCall* depth = host.device.Log().Find("PushDepthMode");
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->Int(0), 2);
    const RecordedCall* alpha = host.device.Log().Find("SetAlphaTestRef");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->Int(0), 70);
    EXPECT_TRUE(host.device.OpenStacks().empty());

    // Nothing gathered: the shadow batches draw nothing.
    world->CollectGrassInstances(0, 0);
    EXPECT_EQ(landscape->GetGrass().GetCollectedCount(), 0);
    host.device.Log().Clear();
    world->DrawGrassBatches(1);
    EXPECT_EQ(host.device.Log().Count("DrawIndexed"), 0u);
    landscape->GetGrass().Release();
}

}  // namespace test
