#include "Server/ParticleLineCheck.h"

#include "Objects/Base/PhysicTestSupport.h"
#include "particles/ParticleHost.h"
#include "particles/ParticleIndexBuffers.h"
#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemInstance.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/SgNode.h"
#include "support/FakeClock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

class ParticleLineCheckTest : public ::testing::Test
{
protected:
    ParticleLineCheckTest() { SetCollisionRayEnabled(true); }
    ~ParticleLineCheckTest() override
    {
        SetCollisionRayEnabled(false);
        delete node;
    }

    // A box in the middle of the line from (10, 5, 64) to (110, 5, 64).
    GeomObj* Wall()
    {
        GeomObj* box = level.CreateBox(CVector(4, 4, 4), 1, CVector(60, 5, 64));
        box->LinkToCells();
        return box;
    }
    // The effect's node, owned by the object as a body's node names it.
    SgNode* NodeOf(Obj* owner)
    {
        node = new SgNode;
        intptr_t word = reinterpret_cast<intptr_t>(static_cast<Object*>(owner));
        node->SetPropertyRaw(SGNODE_PROP_OWNER, &word);
        return node;
    }

    test::PhysicsLevel level;
    SgNode* node = nullptr;
    const CVector from{10, 5, 64};
    const CVector to{110, 5, 64};
};

TEST_F(ParticleLineCheckTest, AnObjectOnTheLineBlocksItAndALineBesideItIsFree)
{
    EXPECT_FALSE(ParticleLineCheck(nullptr, from, to));
    Wall();
    EXPECT_TRUE(ParticleLineCheck(nullptr, from, to));
    EXPECT_FALSE(ParticleLineCheck(nullptr, from + CVector(0, 0, 20), to + CVector(0, 0, 20)));
    // A line that stops short of the box.
    EXPECT_FALSE(ParticleLineCheck(nullptr, from, CVector(50, 5, 64)));
}

TEST_F(ParticleLineCheckTest, TheEffectsOwnObjectDoesNotBlockIt)
{
    GeomObj* wall = Wall();
    EXPECT_FALSE(ParticleLineCheck(NodeOf(wall), from, to));
    // A child node of the owner's node stands for the same object.
    SgNode* child = new SgNode;
    node->AddChild(child);
    EXPECT_FALSE(ParticleLineCheck(child, from, to));
    node->RemoveChild(child);
    delete child;
    // Another object's effect is hidden by the wall.
    GeomObj* other = level.CreateBox(CVector(1, 1, 1), 1, CVector(200, 5, 200));
    delete node;
    EXPECT_TRUE(ParticleLineCheck(NodeOf(other), from, to));
}

TEST_F(ParticleLineCheckTest, WithoutTheSharedRayNothingIsBlocked)
{
    Wall();
    SetCollisionRayEnabled(false);
    EXPECT_FALSE(IsCollisionRayEnabled());
    EXPECT_FALSE(ParticleLineCheck(nullptr, from, to));
    SetCollisionRayEnabled(true);
    SetCollisionRayEnabled(true);
    EXPECT_TRUE(IsCollisionRayEnabled());
    EXPECT_TRUE(ParticleLineCheck(nullptr, from, to));
}

TEST_F(ParticleLineCheckTest, ADegenerateLineIsFree)
{
    Wall();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(ParticleLineCheck(nullptr, CVector(60, 5, 64), CVector(60, 5, 64)));
    EXPECT_FALSE(ParticleLineCheck(nullptr, from, CVector(nan, 5, 64)));
}

// ---- a glow effect that asks through the particles' host

// The application's answer, as the game executable gives it: the particle
// run time's question goes to the game server's line check. It counts the
// questions.
class LineCheckHost : public ParticleHost
{
public:
    CVector GetFrameCameraPosition() override { return camera; }
    bool IsRayBlocked(void* owner, const CVector& first, const CVector& second) override
    {
        ++asked;
        return ParticleLineCheck(owner, first, second);
    }
    CVector camera{0, 0, 0};
    int asked = 0;
};

class GlowLineCheckTest : public ParticleLineCheckTest
{
protected:
    GlowLineCheckTest()
    {
        ParticleSystem::SetRenderDevice(&device);
        CreateParticleIndexBuffers(&device);
        m_previousHost = SetParticleHost(&host);
        // A glow of one long-lived particle, born at the first update; it
        // hides below the horizon (Forv) and is seen from the camera at the
        // line's far end.
        const std::string path = dir.file("glow.xml");
        test::WriteFile(path, "<PSEditor><PS Name=\"glow\" Class=\"GlowQuad\">"
                              "<Emitter ParticleAgeMin=\"100\" ParticleAgeMax=\"100\" EmitAtPeriod=\"0\" />"
                              "<Mesh Forv=\"1\" /></PS></PSEditor>");
        glow.reset(LoadParticleSystemFile(CStr(path.c_str())));
        CMatrix view;
        view.LookAt(to, from, CVector(0, 1, 0));
        device.SetViewMatrix(view);
        host.camera = to;
        inst.transform.m[3][0] = from.x;
        inst.transform.m[3][1] = from.y;
        inst.transform.m[3][2] = from.z;
    }
    ~GlowLineCheckTest() override
    {
        inst.Release(&device);
        SetParticleHost(m_previousHost);
        ReleaseParticleIndexBuffers(&device);
        ParticleSystem::SetRenderDevice(nullptr);
    }
    // One frame of 100 ms: the timer's step, the effect's update and its
    // draw, whose calls stay in the device's log.
    void Frame()
    {
        clock.Advance(100);
        glow->Update(inst, 0.1f, 1.0f);
        device.Log().Clear();
        glow->Render(inst.transform, inst);
    }
    // The frame drew the glow: one quad of the glow's own state set.
    ::testing::AssertionResult DrewOneGlow() const
    {
        const std::vector<std::string> names = device.Log().Names();
        const auto state = std::find(names.begin(), names.end(), "SetDeviceStateC");
        const auto draw = std::find(state, names.end(), "DrawIndexedRange");
        const auto restore = std::find(draw, names.end(), "RestoreDeviceStateC");
        if (device.Log().Count("DrawIndexedRange") != 1 || restore == names.end())
            return ::testing::AssertionFailure() << "no glow drawn in its state set";
        const RecordedCall* call = device.Log().Find("DrawIndexedRange");
        if (call->Int(0) != 3 || call->Int(3) != 4 || call->Int(5) != 2)
            return ::testing::AssertionFailure() << call->ToString();
        return ::testing::AssertionSuccess();
    }
    bool DrewNothing() const
    {
        return device.Log().Count("LockDynamicBuffer") == 0 && device.Log().Count("DrawIndexedRange") == 0 &&
               device.Log().Count("SetDeviceStateC") == 0;
    }

    struct DeleteSystem
    {
        void operator()(ParticleSystem* s) const { delete s; }
    };
    RecordingRenderDevice device;
    LineCheckHost host;
    test::FakeClock clock;
    test::TempDir dir;
    std::unique_ptr<ParticleSystem, DeleteSystem> glow;
    ParticleSystemInstance inst;

private:
    ParticleHost* m_previousHost = nullptr;
};

TEST_F(GlowLineCheckTest, TheGlowAsksOncePerIntervalAndHidesWhileTheLineIsBlocked)
{
    ASSERT_NE(glow, nullptr);
    // The glow rides on an object standing at the line's start, which does
    // not hide it; the wall halfway does.
    GeomObj* carrier = level.CreateBox(CVector(2, 2, 2), 1, from);
    carrier->LinkToCells();
    inst.glowTest.owner = NodeOf(carrier);
    GeomObj* wall = Wall();
    glow->StartInstance(inst);
    ASSERT_EQ(500u, inst.glowTest.interval);
    // Frames of 100 ms: the first frame asks, and then the first frame more
    // than 500 ms after the last question, every sixth. The wall goes
    // after frame 8 and comes back after frame 14; each answer holds until
    // the next question.
    std::vector<int> asks;
    std::vector<bool> drawn;
    for (int frame = 0; frame < 24; ++frame)
    {
        if (frame == 9 || frame == 15)
        {
            wall->SetPosition(CVector(60, 5, frame == 9 ? 100.0f : 64.0f));
            wall->LinkToCells();
        }
        const int before = host.asked;
        Frame();
        if (host.asked != before)
            asks.push_back(frame);
        ASSERT_EQ(1u, inst.count) << "one glow all along";
        const bool shown = frame >= 12 && frame < 18;
        if (shown)
            EXPECT_TRUE(DrewOneGlow()) << "frame " << frame;
        else
            EXPECT_TRUE(DrewNothing()) << "frame " << frame;
    }
    EXPECT_EQ((std::vector<int>{0, 6, 12, 18}), asks);
    EXPECT_TRUE(device.OpenStacks().empty());
}

}  // namespace
