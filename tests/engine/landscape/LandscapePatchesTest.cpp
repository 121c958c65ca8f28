// The ground drawn for projected passes: patch ranges, the volume test,
// batches of 64 patches, the vertex contents and the cell draw.
#include "LandscapeTestSupport.h"
#include "landscape/Landscape.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/ConvexVolume.h"
#include "scene/servers/ServerHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Used for lists of device calls, so one EXPECT_EQ compares the names and their order together.
typedef std::vector<std::string> Lines;

// Mirrors the vertex written in patch mode: six floats and a 32-bit colour, 28 bytes without
// padding. That equals the stride the fixture sets for format 5, so the recorded bytes can be read
// back as an array of these.
struct Lit
{
    float x, y, z, nx, ny, nz;
    uint32_t colour;
};

// A level of land size 4: 16 patches a side, height samples 65 a side
// whose sample (c, r) lies at height c + 100 r.
class PatchesTest : public ::testing::Test
{
protected:
    static constexpr int L = 4;

    PatchesTest()
    {
        // The host is put in place before the landscape exists, and the previous one is kept so
        // that the destructor can put it back.
        previous = SetServerHost(&host);
        device.SetFormatStride(5, 28);
        land = new Landscape;
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and a
        // constructor does not allow that.
        EXPECT_TRUE(land->PrepareGrids(L));
        // Both bounds are inclusive, which gives 65 samples a side. Each sample has its own
        // height, so a vertex taken from the wrong sample shows: sample (4, 8) is 804, sample (8,
        // 4) is 408.
        for (int r = 0; r <= 16 * L; ++r)
            for (int c = 0; c <= 16 * L; ++c)
                land->SetGridHeight(c, r, static_cast<float>(c + 100 * r));
        strip = device.CreateIndexBuffer(25 * 512, 0);
        // 48 is the number of strip indices for one patch; the index counts expected of the draws
        // below are multiples of it.
        land->SetPatchStripBuffer(strip, 48);
        effect = device.LoadShader("data/shaders/lsShadows.fx", 1);
        // Drops the calls made by the setup, so a test's log starts with its own drawing.
        device.Log().Clear();
    }
    ~PatchesTest() override
    {
        if (effect)
            effect->Release();
        // The landscape goes while the test's host is still installed; only then does the previous
        // host return.
        delete land;
        SetServerHost(previous);
    }

    // The vertices written with each unlock of the dynamic buffer.
    std::vector<std::vector<ColouredVertex>> Batches() const
    {
        // Reads argument 1 of each unlock as plain ColouredVertex data. Batches written in patch
        // mode have the Lit layout instead, so the tests of that mode decode the array themselves.
        std::vector<std::vector<ColouredVertex>> out;
        for (const RecordedCall& c : device.Log().Calls())
            if (c.name == "UnlockBuffer")
                out.push_back(c.Array<ColouredVertex>(1));
        return out;
    }
    // The keys of the patches written, from each patch's first vertex.
    std::vector<int> Keys() const
    {
        // Relies on 25 vertices for each patch, the first at its low corner, and on patches 32
        // units wide. A first vertex at x = 32, z = 64 gives 1 + 256 * 2 = 513.
        std::vector<int> keys;
        for (const auto& batch : Batches())
            for (size_t p = 0; p < batch.size(); p += 25)
                keys.push_back(static_cast<int>(batch[p].x) / 32 + 256 * (static_cast<int>(batch[p].z) / 32));
        return keys;
    }
    // Builds the expected keys with x in the outer loop and z in the inner one. The vectors are
    // compared in order, so the drawing order is tested too: Range(2, 3, 2, 3) is 514, 770, 515,
    // 771.
    static std::vector<int> Range(int px0, int px1, int pz0, int pz1)
    {
        std::vector<int> keys;
        for (int px = px0; px <= px1; ++px)
            for (int pz = pz0; pz <= pz1; ++pz)
                keys.push_back(px + 256 * pz);
        return keys;
    }

    // Declared before device, which refers to a member of it.
    test::LandscapeServerHost host;
    RecordingRenderDevice& device = host.device;
    ServerHost* previous = nullptr;
    Landscape* land = nullptr;
    int strip = -1;
    ShaderEffect* effect = nullptr;
};

TEST_F(PatchesTest, RangesAreClampedToTheLevelsBorderPatches)
{
    // In the second case x runs from 990 to 1010, which gives columns 30 and 31, both clamped to
    // 15, while z from 30 to 50 gives rows 0 and 1. A rectangle off the level therefore still
    // draws the border patches nearest to it.
    struct Case
    {
        float x, z, halfX, halfZ;
        std::vector<int> keys;
    } cases[] = {
        {-100, 300, 20, 1000, Range(0, 0, 0, 15)},   // left of the level, z beyond both ends
        {1000, 40, 10, 10, Range(15, 15, 0, 1)},     // right of it
        {100, 100, 20, 20, Range(2, 3, 2, 3)},       // inside: trunc(80 / 32) ... trunc(120 / 32)
        {3000, 3000, 5, 5, Range(15, 15, 15, 15)},   // beyond the far corner
    };
    for (const Case& c : cases)
    {
        // Keys() reads every unlock in the log, so the calls of the case before must go first.
        device.Log().Clear();
        land->DrawPatchesInRect(c.x, c.z, c.halfX, c.halfZ, 0xFF00FF00u, true);
        EXPECT_EQ(c.keys, Keys()) << c.x << " " << c.z;
    }
}

TEST_F(PatchesTest, VolumeKeepsThePatchesWhoseSphereMeetsIt)
{
    // Flat ground replaces the fixture's slope, so that the spheres do not depend on uneven
    // heights.
    for (int r = 0; r <= 16 * L; ++r)
        for (int c = 0; c <= 16 * L; ++c)
            land->SetGridHeight(c, r, 0);
    // The far plane z <= far; patch centres lie at z = 16, 48, 80, 112.
    // The sphere of row 2 (z = 80) reaches 41.025642 towards it.
    struct Case
    {
        // The two distances lie on either side of the sphere's reach. From z = 80 the plane is
        // 41.02 away in the first case, within 41.025642, and 41.03 in the second, just out of
        // reach, which drops keys 512 and 513.
        float far;
        std::vector<int> keys;
    } cases[] = {
        {80 - 41.02f, {0, 256, 512, 1, 257, 513}},
        {80 - 41.03f, {0, 256, 1, 257}},
    };
    for (const Case& c : cases)
    {
        ConvexVolume volume;
        // Opening angles of 179 degrees push the side planes out of the way, leaving the far plane
        // to decide.
        volume.SetFrustum(CVector(0, 0, 0), CMatrix::Identity(), 179 * 3.14159265f / 180, 179 * 3.14159265f / 180,
                          0.1f, c.far);
        device.Log().Clear();
        // Centre (16, 56) with half sizes (16, 56) covers columns 0 to 1 and rows 0 to 3. Row 3,
        // centred at z = 112, lies beyond the far plane in both cases.
        land->DrawPatchesInVolume(16, 56, 16, 56, 0xFFFFFFFFu, 0, volume);
        EXPECT_EQ(c.keys, Keys()) << c.far;
        Lines names = device.Log().Names();
        // Stops the test here on a short log, since size() - 2 would wrap around below.
        ASSERT_GE(names.size(), 2u);
        EXPECT_EQ("SetDeviceStateC", names[names.size() - 2]);
        EXPECT_EQ(2, device.Log().Find("SetDeviceStateC")->Int(0));
        EXPECT_EQ("RestoreDeviceStateC", names.back());
    }
}

TEST_F(PatchesTest, SixtyFivePatchesGoInBatchesOfSixtyFourAndOne)
{
    std::vector<uint32_t> keys;
    // Fills four whole rows of 16 patches and then one more: i = 64 gives patch (0, 4), key 1024.
    for (uint32_t i = 0; i < 65; ++i)
        keys.push_back(i % 16 + 256 * (i / 16));
    land->WritePatchBatch(keys.data(), 65, 0x12345678u);

    const CallLog& log = device.Log();
    ASSERT_EQ(2u, log.Count("LockDynamicBuffer"));
    const RecordedCall* lock0 = log.Find("LockDynamicBuffer", 0);
    const RecordedCall* lock1 = log.Find("LockDynamicBuffer", 1);
    int buffer = static_cast<int>(log.Find("GetDynamicBuffer")->result);
    EXPECT_EQ(2, log.Find("GetDynamicBuffer")->Int(0));
    EXPECT_EQ(buffer, lock0->Int(0));
    // 64 patches of 25 vertices; the second lock asks for the 25 vertices of the patch left over.
    EXPECT_EQ(1600, lock0->Int(1));
    EXPECT_EQ(25, lock1->Int(1));
    EXPECT_EQ((Lines{"GetDynamicBuffer", "LockDynamicBuffer", "UnlockBuffer", "SetVertexBuffer", "SetIndexBuffer",
                     "DrawIndexed", "LockDynamicBuffer", "UnlockBuffer", "SetVertexBuffer", "SetIndexBuffer",
                     "DrawIndexed"}),
              log.Names());
    const RecordedCall* index0 = log.Find("SetIndexBuffer", 0);
    const RecordedCall* index1 = log.Find("SetIndexBuffer", 1);
    EXPECT_EQ(strip, index0->Int(0));
    // The lock's result is where the batch begins in the dynamic buffer. Passed on as the base of
    // the index buffer, it lets both batches use the same strip from index 0.
    EXPECT_EQ(lock0->result, index0->Int(1));
    EXPECT_EQ(lock1->result, index1->Int(1));
    const RecordedCall* draw0 = log.Find("DrawIndexed", 0);
    const RecordedCall* draw1 = log.Find("DrawIndexed", 1);
    // Comparing all five arguments as one vector shows the whole call when one differs. The last
    // is the batch's index count less 3: 64 * 48 - 3 = 3069, and 45 for the single patch.
    EXPECT_EQ((std::vector<int64_t>{4, 0, 1600, 0, 64 * 48 - 3}),
              (std::vector<int64_t>{draw0->Int(0), draw0->Int(1), draw0->Int(2), draw0->Int(3), draw0->Int(4)}));
    EXPECT_EQ((std::vector<int64_t>{4, 0, 25, 0, 48 - 3}),
              (std::vector<int64_t>{draw1->Int(0), draw1->Int(1), draw1->Int(2), draw1->Int(3), draw1->Int(4)}));
    EXPECT_EQ(std::vector<int>(keys.begin(), keys.end()), Keys());
    EXPECT_TRUE(device.Log().Errors().empty());

    // With a projection program the batches go through it.
    device.Log().Clear();
    land->SetProjectionProgram(effect);
    land->WritePatchBatch(keys.data(), 1, 0);
    const RecordedCall* ranged = device.Log().Find("DrawIndexedRange");
    ASSERT_TRUE(ranged);
    EXPECT_EQ(0u, device.Log().Count("DrawIndexed"));
    EXPECT_EQ(4, ranged->Int(0));
    EXPECT_EQ(25, ranged->Int(3));
    EXPECT_EQ(45, ranged->Int(5));

    // Fewer than 4 indices in a batch: written, not drawn.
    device.Log().Clear();
    // With 3 indices for the patch, the count less 3 is 0 and nothing is left to draw.
    land->SetPatchStripBuffer(strip, 3);
    land->WritePatchBatch(keys.data(), 1, 0);
    EXPECT_EQ((Lines{"GetDynamicBuffer", "LockDynamicBuffer", "UnlockBuffer"}), device.Log().Names());
}

TEST_F(PatchesTest, VerticesOfBothFormats)
{
    uint32_t key = 1 + 256 * 2;  // patch (1, 2): x from 32, z from 64
    land->WritePatchBatch(&key, 1, 0x80FF0000u);
    std::vector<ColouredVertex> plain = device.Log().Find("UnlockBuffer")->Array<ColouredVertex>(1);
    ASSERT_EQ(25u, plain.size());
    // Vertices run along x in rows of five, 8 units apart, so index 24 is row 4, column 4. The
    // patch starts at sample (4, 8), and 4 samples further each way is (8, 12), height 8 + 1200.
    struct Expect
    {
        size_t index;
        float x, y, z;
    } expected[] = {
        {0, 32, 4 + 800, 64},    // sample (4, 8)
        {1, 40, 5 + 800, 64},    // along x first
        {5, 32, 4 + 900, 72},    // the next row
        {6, 40, 5 + 900, 72},
        {24, 64, 8 + 1200, 96},  // sample (8, 12)
    };
    for (const Expect& e : expected)
    {
        EXPECT_EQ(e.x, plain[e.index].x) << e.index;
        EXPECT_EQ(e.y, plain[e.index].y) << e.index;
        EXPECT_EQ(e.z, plain[e.index].z) << e.index;
        EXPECT_EQ(0x80FF0000u, plain[e.index].colour) << e.index;
    }

    device.Log().Clear();
    land->WritePatchBatchLit(&key, 1, 0x80FF0000u);
    EXPECT_EQ(5, device.Log().Find("GetDynamicBuffer")->Int(0));
    std::vector<Lit> lit = device.Log().Find("UnlockBuffer")->Array<Lit>(1);
    ASSERT_EQ(25u, lit.size());
    for (const Expect& e : expected)
    {
        const Lit& v = lit[e.index];
        EXPECT_EQ(e.x, v.x) << e.index;
        // Lit vertices lie half a unit above the ground. Their normal points straight up although
        // the fixture's ground slopes.
        EXPECT_EQ(e.y + 0.5f, v.y) << e.index;
        EXPECT_EQ(e.z, v.z) << e.index;
        EXPECT_EQ(0.0f, v.nx);
        EXPECT_EQ(1.0f, v.ny);
        EXPECT_EQ(0.0f, v.nz);
        EXPECT_EQ(0x80FF0000u, v.colour);
    }
}

TEST_F(PatchesTest, AreaObjectKeepsAnUnforcedRectangleUndrawn)
{
    // The box covers 100 to 120 on x and z, and the rectangle below covers 75 to 105, so the two
    // overlap.
    land->AreaObjects().push_back(NodeBox{{100, 0, 100, 120, 50, 120}});
    land->DrawPatchesInRect(90, 90, 15, 15, 0xFFFFFFFFu, false);
    // The rectangle is turned down before the device is touched: not even a buffer is asked for.
    EXPECT_TRUE(device.Log().Calls().empty());

    land->DrawPatchesInRect(90, 90, 15, 15, 0xFFFFFFFFu, true);
    EXPECT_EQ(Range(2, 3, 2, 3), Keys());

    device.Log().Clear();
    land->DrawPatchesInRect(30, 30, 10, 10, 0xFFFFFFFFu, false);  // clear of the area
    EXPECT_EQ(Range(0, 1, 0, 1), Keys());
}

TEST_F(PatchesTest, PatchModeDrawsLitBatches)
{
    land->BeginPatchMode();
    land->DrawPatchesInRect(30, 30, 10, 10, 0xFFFFFFFFu, true);
    EXPECT_EQ(5, device.Log().Find("GetDynamicBuffer")->Int(0));
    // Leaving the mode must bring back the plain format, which the second draw shows.
    land->EndPatchMode();
    device.Log().Clear();
    land->DrawPatchesInRect(30, 30, 10, 10, 0xFFFFFFFFu, true);
    EXPECT_EQ(2, device.Log().Find("GetDynamicBuffer")->Int(0));
}

TEST_F(PatchesTest, CellForProjectionInPatchMode)
{
    land->BeginPatchMode();
    land->DrawCellForProjection(1, 2, effect);
    // The cell's centre (192, 320) ± 63: patches 4 ... 7 by 8 ... 11.
    std::vector<Lit> lit = device.Log().Find("UnlockBuffer")->Array<Lit>(1);
    // With a half size of 63 the far sides are 255 and 383, still in patches 7 and 11. A half size
    // of 64 would reach 256 and 384 and take in another column and row.
    ASSERT_EQ(16u * 25u, lit.size());
    EXPECT_EQ(128.0f, lit[0].x);
    EXPECT_EQ(256.0f, lit[0].z);
    EXPECT_EQ(0xFFFFFFFFu, lit[0].colour);
    ASSERT_TRUE(device.Log().Find("DrawIndexedRange"));
    // The effect was the projection program while the patches were drawn, as the ranged draw
    // shows, and is no longer set afterwards.
    EXPECT_EQ(nullptr, land->GetProjectionProgram());

    // An area object over the cell keeps it undrawn: the rectangle is not forced.
    device.Log().Clear();
    land->AreaObjects().push_back(NodeBox{{200, 0, 300, 210, 10, 310}});
    land->DrawCellForProjection(1, 2, effect);
    EXPECT_TRUE(device.Log().Calls().empty());
}

TEST_F(PatchesTest, CellForProjectionDrawsTheSolidSquare)
{
    // 289 vertices are the 17 by 17 points of one square, and the buffer holds L * L such squares
    // one after another.
    int vertices = device.CreateResource(22, L * L * 289, "SolidLandscape", 0);
    int indices = device.CreateIndexBuffer(576, 0);
    land->SetSolidSquareBuffers(vertices, 289, indices, 572);
    device.Log().Clear();
    land->DrawCellForProjection(3, 1, effect);
    const RecordedCall* parameter = device.Log().Find("ShaderEffect::SetParameterVector");
    ASSERT_TRUE(parameter);
    // The device gives the effect its number, so the test reads it from the log instead of
    // assuming one.
    std::string id = std::to_string(parameter->Int(0));
    // The vector holds the cell's corner, 3 * 128 = 384 and 1 * 128 = 128. The base vertex counts
    // squares with z running fastest: (1 + 3 * 4) * 289 = 3757.
    Lines expected = {"ShaderEffect::SetParameterVector(" + id + ", 27, 384, 128, 8)",
                      "SetDeviceStateB(2)",
                      "SetVertexBuffer(" + std::to_string(vertices) + ")",
                      "SetIndexBuffer(" + std::to_string(indices) + ", " + std::to_string((1 + 3 * L) * 289) + ")",
                      "DrawIndexedRange(4, " + id + ", 0, 289, 0, 572)",
                      "RestoreDeviceStateB()"};
    EXPECT_EQ(expected, device.Log().Texts());
    // The device state pushed for the draw has been popped again.
    EXPECT_TRUE(device.OpenStacks().empty());
}

}  // namespace
