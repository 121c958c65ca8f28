/*
 * Checks the device resources that a Landscape creates in its constructor: the order of creation,
 * the size of the water batch, and the contents of the water and terrain buffers. Each test builds
 * its landscape through Make, which prepares the device before construction, and then reads the
 * device log or the buffer contents by the handles the getters return. Expected indices are
 * written out as numbers. A water tile has 9 by 9 vertices, numbered 81 * slot + 9 * row + column,
 * and a terrain patch has 5 by 5.
 */
#include "LandscapeTestSupport.h"

#include <memory>

namespace test {
namespace {

class LandscapeBuffers : public LandscapeTest
{
protected:
    // A landscape made on a device with that many vertex constants; water
    // vertices are four 16-bit values.
    std::unique_ptr<Landscape> Make(int constants)
    {
        // The constant count must be set before construction, because the constructor sizes the
        // water batch from it.
        host.device.SetVertexConstantCount(constants);
        host.device.SetFormatStride(19, 8);
        // Find counts calls from the start of the log, so anything left from an earlier landscape
        // would shift the positions the tests rely on.
        host.device.Log().Clear();
        return std::unique_ptr<Landscape>(new Landscape);
    }
    std::vector<uint16_t> Indices(int buffer, size_t first, size_t count)
    {
        const std::vector<uint16_t>* all = host.device.GetIndices(buffer);
        // A missing or too short buffer gives an empty list, so the comparison fails instead of
        // reading past the end.
        if (!all || all->size() < first + count)
            return {};
        return std::vector<uint16_t>(all->begin() + long(first), all->begin() + long(first + count));
    }
};

TEST_F(LandscapeBuffers, ConstructionMakesItsResourcesInOrder)
{
    std::unique_ptr<Landscape> made = Make(96);
    std::vector<std::string> order;
    // Other calls are left out, so only the order among these kinds matters. The text of
    // CreateResource is kept because the call name alone does not tell the buffers apart.
    for (const RecordedCall& call : host.device.Log().Calls())
        if (call.name == "CreateResource")
            order.push_back("CreateResource " + call.Text(2));
        else if (call.name == "CreateQuery" || call.name == "CreateIndexBuffer" || call.name == "LoadShader" ||
                 call.name == "LoadShaderProgram")
            order.push_back(call.name);
    std::vector<std::string> expected = {"CreateResource LandUV", "CreateResource LandEditor", "CreateQuery",
                                         "CreateQuery", "CreateQuery"};
    // Three terrain index buffers, one for each level of detail, come before the water vertices;
    // the 16 after them are one for each water class.
    expected.insert(expected.end(), 3, "CreateIndexBuffer");
    expected.push_back("CreateResource Water");
    expected.insert(expected.end(), 16, "CreateIndexBuffer");
    expected.push_back("LoadShader");
    expected.insert(expected.end(), 7, "LoadShaderProgram");
    EXPECT_EQ(expected, order);

    const RecordedCall* uv = host.device.Log().Find("CreateResource", 0);
    const RecordedCall* editor = host.device.Log().Find("CreateResource", 1);
    ASSERT_TRUE(uv && editor);
    EXPECT_EQ(18, uv->Int(0));
    EXPECT_EQ(65535, uv->Int(1));
    EXPECT_EQ(9, editor->Int(0));
    EXPECT_EQ(1600, editor->Int(1));
    EXPECT_EQ(512, editor->Int(3));
    EXPECT_EQ(uv->result, made->GetPatchUVBuffer());
    EXPECT_EQ(editor->result, made->GetEditorBuffer());
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(9, host.device.Log().Find("CreateQuery", i)->Int(0));
        EXPECT_NE(nullptr, made->GetWaterQuery(int(i)));
    }
    // There are three queries, so index 3 is the first outside the range and gives null.
    EXPECT_EQ(nullptr, made->GetWaterQuery(3));
    EXPECT_TRUE(host.device.Log().Errors().empty());
}

TEST_F(LandscapeBuffers, WaterTilesPerBatchFollowTheVertexConstants)
{
    // The batch is the constant count minus 20, held between 1 and 809: 96 gives 76, and 20 gives
    // 0, raised to 1. With 810 tiles there would be 810 * 81 = 65610 vertices, more than a 16-bit
    // index can address. The pair 829 and 830 shows that reaching the limit exactly is not
    // reported as clamped.
    struct Case
    {
        int constants;
        int tiles;
        bool clamped;
    } cases[] = {{96, 76, false}, {829, 809, false}, {830, 809, true}, {2000, 809, true}, {21, 1, false},
                 {20, 1, true},   {10, 1, true}};
    for (const Case& c : cases)
    {
        KernelLog mark;
        std::unique_ptr<Landscape> made = Make(c.constants);
        SCOPED_TRACE(c.constants);
        EXPECT_EQ(c.tiles, made->GetWaterTilesPerBatch());
        const RecordedCall* water = host.device.Log().Find("CreateResource", 2);
        ASSERT_NE(nullptr, water);
        EXPECT_EQ("Water", water->Text(2));
        EXPECT_EQ(19, water->Int(0));
        EXPECT_EQ(c.tiles * 81, water->Int(1));
        EXPECT_EQ(size_t(c.tiles) * 4, made->GetWaterTileConstants().size());  // 16 bytes a tile
        const std::vector<uint16_t>* plain = host.device.GetIndices(made->GetWaterIndexBuffer(0));
        ASSERT_NE(nullptr, plain);
        // Class 0 has 8 bands of 2 * 9 strip indices plus 2 joining ones: 8 * 20 = 160 a tile.
        EXPECT_EQ(size_t(c.tiles) * 160, plain->size());
        EXPECT_EQ(c.clamped, mark.Contains("water tiles per batch, clamped to " + std::to_string(c.tiles)));
    }
    std::unique_ptr<Landscape> made = Make(96);
    EXPECT_EQ(6156, host.device.Log().Find("CreateResource", 2)->Int(1));
    EXPECT_EQ(12160u, host.device.GetIndices(made->GetWaterIndexBuffer(0))->size());
}

TEST_F(LandscapeBuffers, WaterVerticesAreColumnRowSlotZero)
{
    std::unique_ptr<Landscape> made = Make(22);  // two tiles
    const std::vector<uint8_t>* bytes = host.device.GetVertexBytes(made->GetWaterVertexBuffer());
    ASSERT_NE(nullptr, bytes);
    ASSERT_GE(bytes->size(), size_t(162) * 8);
    auto vertex = [&](int index, int field) {
        // A vertex takes 8 bytes and a field 2, low byte first. Slot 1, row 1, column 1 is vertex
        // 91 at byte 728 and holds 1, 1, 1, 0.
        const uint8_t* p = bytes->data() + index * 8 + field * 2;
        return int(p[0] | p[1] << 8);
    };
    for (int slot = 0; slot < 2; ++slot)
        for (int row = 0; row <= 8; ++row)
            for (int col = 0; col <= 8; ++col)
            {
                int index = 81 * slot + 9 * row + col;
                ASSERT_EQ(col, vertex(index, 0)) << index;
                ASSERT_EQ(row, vertex(index, 1)) << index;
                ASSERT_EQ(slot, vertex(index, 2)) << index;
                ASSERT_EQ(0, vertex(index, 3)) << index;
            }
}

TEST_F(LandscapeBuffers, WaterClassesOfTheCoarsestStep)
{
    std::unique_ptr<Landscape> made = Make(96);
    // At step 8 a tile is one quad with the corners 0, 8, 72 and 80. A halved edge adds its
    // midpoint: 4 on row 0, 36 on column 0, 76 on row 8 and 44 on column 8. The closing 80, 81
    // repeats the last vertex and names the first of the next slot; triangles with a repeated
    // vertex have no area, so the strip runs on without drawing the join.
    struct Case
    {
        int waterClass;
        std::vector<uint16_t> slot0;
    } cases[] = {
        {3, {0, 72, 8, 80, 80, 81}},
        {14, {0, 72, 4, 80, 8, 80, 80, 81}},      // row 0 halved
        {13, {0, 36, 8, 72, 80, 8, 80, 80, 81}},  // column 0 halved
        {12, {0, 72, 8, 76, 80, 8, 80, 80, 81}},  // row 8 halved
        {15, {0, 72, 8, 44, 72, 80, 80, 81}},     // column 8 halved
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.waterClass);
        EXPECT_EQ(c.slot0, Indices(made->GetWaterIndexBuffer(c.waterClass), 0, c.slot0.size()));
        // Slot 1 is the same strip 81 vertices on, joined to slot 2.
        std::vector<uint16_t> slot1;
        for (uint16_t index : c.slot0)
            slot1.push_back(uint16_t(index + 81));
        EXPECT_EQ(slot1, Indices(made->GetWaterIndexBuffer(c.waterClass), c.slot0.size(), c.slot0.size()));
    }
}

TEST_F(LandscapeBuffers, WaterIndicesPerTileOfEveryClass)
{
    std::unique_ptr<Landscape> made = Make(96);
    // Plain classes 0 ... 3, then for steps 2, 4 and 8 the edges row 8,
    // column 0, row 0 and column 8.
    const int perTile[16] = {160, 48, 16, 6, 60, 60, 56, 56, 22, 22, 20, 20, 9, 9, 8, 8};
    for (int waterClass = 0; waterClass < 16; ++waterClass)
    {
        SCOPED_TRACE(waterClass);
        EXPECT_EQ(perTile[waterClass], made->GetWaterIndexCount(waterClass));
        const std::vector<uint16_t>* all = host.device.GetIndices(made->GetWaterIndexBuffer(waterClass));
        ASSERT_NE(nullptr, all);
        ASSERT_EQ(size_t(76 * perTile[waterClass]), all->size());
        // Every tile ends on the first vertex of the next slot.
        for (int slot = 0; slot < 76; ++slot)
            ASSERT_EQ(81 * (slot + 1), (*all)[size_t((slot + 1) * perTile[waterClass] - 1)]) << slot;
    }
    // A class outside 0 to 15 gives buffer -1 and count 0, on either side of the range.
    EXPECT_EQ(-1, made->GetWaterIndexBuffer(16));
    EXPECT_EQ(0, made->GetWaterIndexCount(-1));

    // Step 2: four bands of ten indices, each with its two joining indices.
    const std::vector<uint16_t> stepTwo = {0,  18, 2,  20, 4,  22, 6,  24, 8,  26, 26, 18,  //
                                           18, 36, 20, 38, 22, 40, 24, 42, 26, 44, 44, 36,  //
                                           36, 54, 38, 56, 40, 58, 42, 60, 44, 62, 62, 54,  //
                                           54, 72, 56, 74, 58, 76, 60, 78, 62, 80, 80, 81};
    EXPECT_EQ(stepTwo, Indices(made->GetWaterIndexBuffer(1), 0, 48));
}

TEST_F(LandscapeBuffers, TerrainPatchBuffersOfThreeLevels)
{
    std::unique_ptr<Landscape> made = Make(96);
    ASSERT_EQ(3, made->GetLodCount());
    // With 4 squares a side, steps 1, 2 and 4 give 4 * 12, 2 * 8 and 1 * 6 indices a patch.
    const int perPatch[3] = {48, 16, 6};
    // The buffer sizes do not follow perPatch: 25, 9 and 4 are the vertices of a patch at each
    // step, times 512.
    const size_t sizes[3] = {25 * 512, 9 * 512, 4 * 512};
    for (int level = 0; level < 3; ++level)
    {
        EXPECT_EQ(perPatch[level], made->GetLodIndexCount(level));
        const std::vector<uint16_t>* all = host.device.GetIndices(made->GetLodIndexBuffer(level));
        ASSERT_NE(nullptr, all);
        EXPECT_EQ(sizes[level], all->size());
    }
    // Terrain bands start on the farther row, 5 before 0, where water bands start on the nearer
    // one. The pair 4, 10 joins the band to the next, which starts at vertex 10.
    EXPECT_EQ((std::vector<uint16_t>{5, 0, 6, 1, 7, 2, 8, 3, 9, 4, 4, 10}), Indices(made->GetLodIndexBuffer(0), 0, 12));
    // The second band ends in 14, 35: vertex 35 is 25 + 10, the first strip vertex of the next
    // patch.
    EXPECT_EQ((std::vector<uint16_t>{10, 0, 12, 2, 14, 4, 4, 20, 20, 10, 22, 12, 24, 14, 14, 35}),
              Indices(made->GetLodIndexBuffer(1), 0, 16));
    // The next block starts 25 vertices on.
    EXPECT_EQ((std::vector<uint16_t>{20, 0, 24, 4, 4, 45, 45, 25, 49, 29, 29, 70}),
              Indices(made->GetLodIndexBuffer(2), 0, 12));
    // Levels run from 0 to 2, so 3 gives -1.
    EXPECT_EQ(-1, made->GetLodIndexBuffer(3));
}

}  // namespace
}  // namespace test
