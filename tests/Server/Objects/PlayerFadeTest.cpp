// The player's scenery fade: the radius, which nodes cover the vehicle on
// screen, the opacity they get and how long it holds, through a recording
// render device (an identity camera at the origin on a 200 x 200 viewport,
// so screen x = (x + 1) * 100 and y = (1 - y) * 100) and a host that fixes
// the camera mode and the vehicle's screen radius.
#include "PlayerTestSupport.h"

#include "core/Client.h"
#include "core/Timer.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/SceneGraph.h"
#include "scene/SgNode.h"

#include <gtest/gtest.h>

namespace {

class FadeHost : public test::FullMessageHost
{
public:
    RenderDevice* GetRenderDevice() override { return &device; }
    int GetCameraMode() override { return cameraMode; }
    float ProjectedScreenSize(const CVector&, float length) override
    {
        lengths.push_back(length);
        return 10.0f;
    }
    RecordingRenderDevice device;
    int cameraMode = 2;
    std::vector<float> lengths;
};

class PlayerFadeTest : public ::testing::Test
{
protected:
    PlayerFadeTest()
    {
        host.device.SetViewport(0, 0, 200, 200, 0.0f, 1.0f);
        host.device.SetViewMatrix(CMatrix::Identity());
        host.device.SetProjectionMatrix(CMatrix::Identity());
        Player* player = level.MakePlayer();
        car = level.Car(level.Create("car"));
        player->SetVehicle(car->GetId(), false);
    }
    // A node whose box spans x and y around z = 0 .. 1.
    void Box(float x0, float x1, float y0, float y1)
    {
        node.m_box = NodeBox{{x0, y0, 0.0f, x1, y1, 1.0f}};
        node.m_worldMatrix = CMatrix::Identity();
    }

    test::PlayerLevel level;
    FadeHost host;
    test::TestCar* car = nullptr;
    SgNode node;
    OccluderFadeHandler handler;
};

TEST_F(PlayerFadeTest, TheRadiusReachesHalfAVehiclePastIt)
{
    car->position = CVector(0, 0, 30);
    EXPECT_FLOAT_EQ(32.0f, handler.Radius());
    SetGlobalPlayer(nullptr);
    EXPECT_FLOAT_EQ(0.0f, handler.Radius());
}

TEST_F(PlayerFadeTest, NodesThatCoverTheVehicleGetTheirOpacity)
{
    struct Case
    {
        const char* what;
        float x0, x1;
        float ratio;
        int cameraMode;
        bool accepted;
        float opacity;
    } cases[] = {
        {"the camera mode is not 2", -0.05f, 0.05f, 0.5f, 1, false, 0},
        {"over the vehicle, ratio 0.5", -0.05f, 0.05f, 0.5f, 2, true, 0.4f},
        {"over the vehicle, ratio 0.9", -0.05f, 0.05f, 0.9f, 2, true, 0.7f},
        {"over the vehicle, ratio 1", -0.05f, 0.05f, 1.0f, 2, true, 1.0f},
        {"half a radius off: t 0.5", 0.15f, 0.25f, 0.5f, 2, true, 0.9f},
        {"half a radius off at ratio 0.9 clamps", 0.15f, 0.25f, 0.9f, 2, true, 1.0f},
        {"a radius off does not cover", 0.2f, 0.3f, 0.5f, 2, false, 0},
        {"far off does not cover", 0.6f, 0.8f, 0.5f, 2, false, 0},
    };
    for (const Case& c : cases)
    {
        host.cameraMode = c.cameraMode;
        Box(c.x0, c.x1, -0.05f, 0.05f);
        node.m_nearOpacity = -7.0f;
        EXPECT_EQ(c.accepted, handler.Accept(&node, c.ratio)) << c.what;
        if (c.accepted)
            EXPECT_NEAR(c.opacity, node.m_nearOpacity, 1e-5) << c.what;
        else
            EXPECT_FLOAT_EQ(-7.0f, node.m_nearOpacity) << c.what;
    }
    // The screen radius is that of 0.8 of the vehicle's width.
    ASSERT_FALSE(host.lengths.empty());
    EXPECT_FLOAT_EQ(1.6f, host.lengths.back());
}

TEST_F(PlayerFadeTest, TheOpacityHoldsForItsFrameOnly)
{
    SceneGraph scene;
    Timer* timer = g_Kernel->GetTimer();
    ASSERT_NE(nullptr, timer);
    Box(-0.05f, 0.05f, -0.05f, 0.05f);
    ASSERT_TRUE(handler.Accept(&node, 0.5f));
    EXPECT_NEAR(0.4f, scene.NodeFadeFactor(&node), 1e-5);
    ++timer->m_frameCount;
    EXPECT_FLOAT_EQ(1.0f, scene.NodeFadeFactor(&node));
    --timer->m_frameCount;
}

}  // namespace
