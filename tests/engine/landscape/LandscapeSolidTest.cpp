// The solid squares: the static buffer, its four strips and the passes.
#include "LandscapeRenderSupport.h"

#include <cmath>
#include <cstring>
#include <set>

using namespace test;

namespace {

// Turns the recorded shader registers back into grid squares, so a pass can be checked by
// comparing the set it drew with the set expected from the distances.
class SolidTest : public RenderTest
{
protected:
    // The squares drawn, from register 5 (the square's origin) of each.
    std::set<std::pair<int, int>> DrawnSquares() const
    {
        // A set hides a square drawn twice, so tests that care also compare its size with the
        // number of draw calls.
        std::set<std::pair<int, int>> out;
        for (const auto& reg : Registers(5))
            out.insert({int(reg[0] / 128), int(reg[1] / 128)});
        return out;
    }
    // The squares of a level of side size whose distance from square (0, 0)
    // in whole squares rounded down lies in first ... last.
    static std::set<std::pair<int, int>> Rings(int size, int first, int last)
    {
        std::set<std::pair<int, int>> out;
        for (int x = 0; x < size; ++x)
            for (int z = 0; z < size; ++z)
            {
                int d = int(std::floor(std::sqrt(double(x * x + z * z))));
                if (d >= first && d <= last)
                    out.insert({x, z});
            }
        return out;
    }
};

// A square has 17 x 17 samples, numbered 17 x k + l, and the four levels step by 1, 2, 4 and 8
// samples. With step 8 each of the two bands has three pairs, then a join of two indices: 16, 272
// leads from the first band to the second.
TEST_F(SolidTest, StripsHoldTheirBandsAndJoins)
{
    Level(2);
    land->BuildSolidLandscape();
    const std::vector<uint16_t>* coarse = device.GetIndices(land->GetSolidIndexBuffer(3));
    ASSERT_NE(nullptr, coarse);
    EXPECT_EQ((std::vector<uint16_t>{136, 0, 144, 8, 152, 16, 16, 272, 272, 136, 280, 144, 288, 152, 152, 408}),
              *coarse);
    // With n bands a strip holds n x (2 x (n + 1) + 2) indices, for n = 16 that is 16 x 36 = 576.
    // The triangle count is 4 less: 2 because a strip of m indices has m - 2 triangles, and 2 more
    // because the join after the last band leads nowhere and is not drawn.
    const int triangles[4] = {572, 156, 44, 12};
    const size_t indices[4] = {576, 160, 48, 16};
    for (int lod = 0; lod < 4; ++lod)
    {
        EXPECT_EQ(triangles[lod], land->GetSolidStripTriangles(lod)) << lod;
        ASSERT_NE(nullptr, device.GetIndices(land->GetSolidIndexBuffer(lod)));
        EXPECT_EQ(indices[lod], device.GetIndices(land->GetSolidIndexBuffer(lod))->size()) << lod;
    }
    // The finest strip starts with the first band's first column pair.
    EXPECT_EQ(17, (*device.GetIndices(land->GetSolidIndexBuffer(0)))[0]);
    EXPECT_EQ(0, (*device.GetIndices(land->GetSolidIndexBuffer(0)))[1]);
}

TEST_F(SolidTest, VertexPacksHeightPositionAndNormal)
{
    Level(2);
    // Square (1, 0), sample k = 2, l = 3: height sample column 18, row 3.
    land->SetGridHeight(18, 3, 7.5f);
    // The grid is 2 x 16 + 1 = 33 samples wide. Its normals hold x, z, up, while the vertex stores
    // x, up, z, so the three different values would reveal a wrong order.
    land->GetNormalsForWrite()[3 * 33 + 18] = CVector(0.3f, -0.2f, 0.9f);  // x, z, up
    land->BuildSolidLandscape();
    ASSERT_GE(land->GetSolidBuffer(), 0);
    const RecordedCall* create = device.Log().Find("CreateResource");
    ASSERT_NE(nullptr, create);
    EXPECT_EQ(22, create->Int(0));
    // Four squares of 289 vertices each, 1156 in all. Neighbouring squares do not share their edge
    // vertices.
    EXPECT_EQ(2 * 2 * 289, create->Int(1));
    EXPECT_EQ("SolidLandscape", create->Text(2));
    const std::vector<uint8_t>* bytes = device.GetVertexBytes(land->GetSolidBuffer());
    ASSERT_NE(nullptr, bytes);
    ASSERT_EQ(size_t(4 * 289 * 12), bytes->size());
    // (1 x 2 + 0) x 289 + 2 x 17 + 3
    const uint8_t* v = bytes->data() + 615 * 12;
    // A vertex takes 12 bytes: the height as a float, then four 16-bit values. The first of these
    // packs the sample as k x 128 + l, here 259, and the other three are the normal times 1024
    // with the fraction cut off.
    float height;
    int16_t packed[4];
    memcpy(&height, v, 4);
    memcpy(packed, v + 4, 8);
    EXPECT_EQ(7.5f, height);
    EXPECT_EQ(2 * 128 + 3, packed[0]);
    EXPECT_EQ(307, packed[1]);   // 0.3 x 1024 = 307.2
    EXPECT_EQ(921, packed[2]);   // up: 921.6
    EXPECT_EQ(-204, packed[3]);  // z: -204.8, toward zero
}

// A device whose buffer "SolidLandscape" cannot be locked.
class NoSolidLockDevice : public RecordingRenderDevice
{
public:
    int CreateResource(int format, int vertexCount, const CStr& name, int flags) override
    {
        // The buffer is really created and its number kept, so only the lock fails and other
        // buffers work as usual.
        int id = RecordingRenderDevice::CreateResource(format, vertexCount, name, flags);
        if (std::string(name.c_str()) == "SolidLandscape")
            solid = id;
        return id;
    }
    void* LockVertexBuffer(int buffer, int count, int* first, int flags) override
    {
        if (buffer == solid)
            return nullptr;
        return RecordingRenderDevice::LockVertexBuffer(buffer, count, first, flags);
    }
    int solid = -1;
};

// Hands the landscape the failing device in place of the host's usual recording one.
class NoLockHost : public LandscapeServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return &failing; }
    NoSolidLockDevice failing;
};

// The index strips do not depend on the vertices, so a failed vertex lock must not stop them from
// being built. The buffer itself also stays with the landscape.
TEST(SolidLock, FailedLockIsReportedAndTheStripsAreStillBuilt)
{
    NoLockHost host;
    ServerHost* previous = SetServerHost(&host);
    {
        // The inner block destroys the landscape while its host and device are still installed.
        OpenLandscape land;
        ASSERT_TRUE(land.PrepareGrids(2));
        AssertRecorder asserts;
        land.BuildSolidLandscape();
        EXPECT_TRUE(asserts.Saw("buff != 0"));
        EXPECT_GE(host.failing.solid, 0);
        EXPECT_EQ(host.failing.solid, land.GetSolidBuffer());
        for (int lod = 0; lod < 4; ++lod)
            EXPECT_NE(nullptr, host.failing.GetIndices(land.GetSolidIndexBuffer(lod))) << lod;
        EXPECT_EQ(12, land.GetSolidStripTriangles(3));
        for (const RecordedCall& call : host.failing.Log().Calls())
        {
            // A buffer whose lock failed was never locked, so it must not be unlocked either.
            if (call.name == "UnlockBuffer")
            {
                EXPECT_NE(host.failing.solid, call.Int(0));
            }
        }
    }
    SetServerHost(previous);
}

// Squares are stored column by column, so (3, 5) starts at vertex (3 x 32 + 5) x 289 = 29189. That
// base goes into the index buffer bind, which lets every square share the same strip with indices
// 0 to 288.
TEST_F(SolidTest, SquareThreeFiveOfLevelSizeThirtyTwoStartsAtItsBaseVertex)
{
    Level(32);
    land->BuildSolidLandscape();
    land->SetViewDistance(12);
    // This has to follow Level, which makes every square visible again.
    OnlyVisible({{3, 5}});
    device.Log().Clear();
    land->DrawSolidPass(Landscape::SOLID_REFLECTED, 0);
    auto binds = Calls("SetIndexBuffer");
    ASSERT_EQ(1u, binds.size());
    EXPECT_EQ(land->GetSolidIndexBuffer(0), binds[0]->Int(0));
    EXPECT_EQ(29189, binds[0]->Int(1));
    auto draws = Calls("DrawIndexed");
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ((std::vector<int64_t>{4, 0, 289, 0, 572}),
              (std::vector<int64_t>{draws[0]->Int(0), draws[0]->Int(1), draws[0]->Int(2), draws[0]->Int(3),
                                    draws[0]->Int(4)}));
    ASSERT_EQ(1u, Registers(5).size());
    std::vector<float> origin = Registers(5)[0];
    // The origin is 3 x 128 = 384 and 5 x 128 = 640. Register 6 below holds the same place as a
    // fraction of the level, with 1 / (32 x 16) as the step of one sample.
    EXPECT_EQ((std::vector<float>{384, 640, 8}), std::vector<float>(origin.begin(), origin.begin() + 3));
    ASSERT_EQ(1u, Registers(6).size());
    EXPECT_FLOAT_EQ(3.0f / 32, Registers(6)[0][0]);
    EXPECT_FLOAT_EQ(5.0f / 32, Registers(6)[0][1]);
    EXPECT_FLOAT_EQ(1.0f / 512, Registers(6)[0][2]);
}

// The divider of 0.65 puts the border at int(12 x 0.65) = 7. The transition pass takes rings 6 and
// 7, the far pass 8 to 12, so no square belongs to both. The reflected pass ignores the border and
// draws rings 0 to 12.
TEST_F(SolidTest, DefaultsSplitTheRingsBetweenFarAndTransition)
{
    Level(16);
    land->BuildSolidLandscape();
    land->SetViewDistance(12);
    device.Log().Clear();
    land->DrawSolidPass(Landscape::SOLID_FAR, 0);
    EXPECT_EQ(Rings(16, 8, 12), DrawnSquares());
    EXPECT_EQ(DrawnSquares().size(), Calls("DrawIndexed").size());

    // DrawnSquares reads the entire log, so without this the far pass's squares would be counted
    // again.
    device.Log().Clear();
    land->DrawSolidPass(Landscape::SOLID_TRANSITION, 0);
    EXPECT_EQ(Rings(16, 6, 7), DrawnSquares());
    ASSERT_EQ(1u, Registers(7).size());
    EXPECT_NEAR(851.2f, Registers(7)[0][0], 1e-3);  // (7 - 0.35) x 128
    // The bind programs, with the eye under its capitalised name.
    bool viewPos = false;
    for (const RecordedCall* call : Calls("ShaderProgram::GetConstant"))
        viewPos = viewPos || call->Text(1) == "ViewPos";
    EXPECT_TRUE(viewPos);

    device.Log().Clear();
    // The second argument picks the strip for every square: level 1 has 156 triangles.
    land->DrawSolidPass(Landscape::SOLID_REFLECTED, 1);
    EXPECT_EQ(Rings(16, 0, 12), DrawnSquares());
    for (const RecordedCall* draw : Calls("DrawIndexed"))
        EXPECT_EQ(156, draw->Int(4));
}

TEST_F(SolidTest, SmallViewDistanceClampsTheTransitionRingsAtZero)
{
    Level(4);
    land->BuildSolidLandscape();
    land->SetViewDistance(4);
    vars.lsTransitionDevider.SetFloat(0.2f, true);  // int(0.8) = 0: rings -1 ... 0
    device.Log().Clear();
    land->DrawSolidPass(Landscape::SOLID_TRANSITION, 0);
    // The variable belongs to the kernel's client and outlives this test, so it is set back before
    // the check.
    vars.lsTransitionDevider.SetFloat(0.65f, true);
    EXPECT_EQ(Rings(4, 0, 0), DrawnSquares());
}

// The reduction factor scales both distances: the end becomes 1433.6 x 0.5 = 716.8 and the start
// 256 x 0.5 = 128. Register 4 holds the end, 1 / (716.8 - 128), the start and the water level. All
// four squares are drawn with the finest strip, so the triangle line reads 4 x 572 = 2288.
TEST_F(SolidTest, RegistersPerPassAndSquareAndTheStatisticLines)
{
    Level(2);
    level.floats["WATERLEVEL"] = 6.0f;
    weather.reduce = 0.5f;
    land->BuildSolidLandscape();
    land->SetViewDistance(12);
    device.Log().Clear();
    host.statistics.ResetLines();
    land->DrawSolidPass(Landscape::SOLID_REFLECTED, 0);
    // f = 0.5, start 256, end 1433.6.
    ASSERT_EQ(1u, Registers(4).size());
    EXPECT_NEAR(716.8f, Registers(4)[0][0], 1e-3);
    EXPECT_NEAR(1.0f / 588.8f, Registers(4)[0][1], 1e-7);
    EXPECT_NEAR(128.0f, Registers(4)[0][2], 1e-4);
    EXPECT_EQ(6.0f, Registers(4)[0][3]);
    EXPECT_EQ(4u, Registers(5).size());
    EXPECT_EQ(4u, Registers(6).size());
    EXPECT_EQ((std::vector<std::string>{"lanscapeDips = 4", "lanscapeTris = 2288"}), StatLines());
    auto fog = Calls("SetFogColor");
    ASSERT_EQ(1u, fog.size());
    EXPECT_EQ(0xFF102030u, uint32_t(fog[0]->Int(0)));

    host.statistics.ResetLines();
    // The list holds at most 50 lines. With 49 taken, only the first of the pass's two lines fits,
    // and with 50 taken neither does, and the existing lines stay as they are.
    for (int i = 0; i < 49; ++i)
        host.statistics.AddLine(CStr("line"));
    land->DrawSolidPass(Landscape::SOLID_REFLECTED, 0);
    ASSERT_EQ(50, host.statistics.GetLineCount());
    EXPECT_EQ(std::string("lanscapeDips = 4"), host.statistics.GetLine(49).c_str());

    host.statistics.ResetLines();
    for (int i = 0; i < 50; ++i)
        host.statistics.AddLine(CStr("line"));
    land->DrawSolidPass(Landscape::SOLID_REFLECTED, 0);
    EXPECT_EQ(50, host.statistics.GetLineCount());
    EXPECT_EQ(std::string("line"), host.statistics.GetLine(49).c_str());
}

TEST_F(SolidTest, UnderwaterKindUsesTheDeepProgramsAndTheAbsorption)
{
    Level(2);
    // Three different values show a swapped channel, and each is exact in binary, so the registers
    // can be compared for equality.
    level.floats["WATERABSRED"] = 0.25f;
    level.floats["WATERABSGREEN"] = 0.5f;
    level.floats["WATERABSBLUE"] = 0.75f;
    // The deep programs must be loaded before the pass that uses them.
    land->LoadWaterShaders();
    ASSERT_NE(nullptr, land->GetDeepLandscapeVs());
    land->BuildSolidLandscape();
    land->SetViewDistance(12);
    device.Log().Clear();
    land->DrawSolidPass(Landscape::SOLID_UNDERWATER, 0);
    ASSERT_EQ(1u, Registers(15).size());
    std::vector<float> absorb = Registers(15)[0];
    EXPECT_EQ((std::vector<float>{0.25f, 0.5f, 0.75f}), std::vector<float>(absorb.begin(), absorb.begin() + 3));
    auto fogMode = Calls("SetFogMode");
    ASSERT_EQ(1u, fogMode.size());
    EXPECT_EQ(0, fogMode[0]->Int(0));
    EXPECT_EQ(4u, Calls("DrawIndexed").size());
    const RecordedCall* state = device.Log().Find("SetTextureState");
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(device.GetScreenCopyTexture(), state->Int(0));
}

}  // namespace

namespace {

// The third argument chooses the test: 1 rejects a positive area, 2 rejects a negative one, and 0
// accepts here even what 1 rejects. With height equal to the row, the triangle's area is 8 x 1 / 2
// = 4, so 1 fails and 2 passes. Negating the heights gives -4 and swaps the two answers.
TEST_F(SolidTest, PatchFacingByTheSignOfTheScreenArea)
{
    Level(2);
    // Identity camera and projection: screen x = 8 column, y = height.
    device.SetCameraMatrix(CMatrix::Identity());
    device.SetProjectionMatrix(CMatrix::Identity());
    EXPECT_TRUE(land->TestPatchFacing(0, 0, 1));  // flat: every area 0
    EXPECT_TRUE(land->TestPatchFacing(0, 0, 2));
    for (int r = 0; r <= 32; ++r)
        for (int c = 0; c <= 32; ++c)
            land->SetGridHeight(c, r, float(r));
    // (0, 0), (8, 0), (8, 1): area 4.
    EXPECT_FALSE(land->TestPatchFacing(1, 1, 1));
    EXPECT_TRUE(land->TestPatchFacing(1, 1, 2));
    EXPECT_TRUE(land->TestPatchFacing(1, 1, 0));
    for (int r = 0; r <= 32; ++r)
        for (int c = 0; c <= 32; ++c)
            land->SetGridHeight(c, r, -float(r));
    EXPECT_TRUE(land->TestPatchFacing(1, 1, 1));
    EXPECT_FALSE(land->TestPatchFacing(1, 1, 2));
}

}  // namespace
