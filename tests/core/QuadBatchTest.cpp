/*
 * Checks how QuadBatch queues quads and turns them into device calls, using a
 * RecordingRenderDevice that logs the calls with their arguments and bytes. A batch starts with
 * BeginPrimitiveBatch, which picks the format and prepares the buffers. FillQuad then writes
 * vertices straight into the batch's array, and a flush copies them to the dynamic vertex buffer
 * and draws them. The parameterized tests run once for each of the two vertex formats, and the
 * plain tests cover empty, failing and misused batches.
 */
#include "core/QuadBatch.h"

#include "plugins/RecordingRenderDevice.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The stride is the size of one vertex in bytes: seven 4-byte fields make 28 for the screen
// format, six make 24 for the textured one.
struct Format
{
    const char* label;
    int format;
    int stride;
};

// Writes quad q's four vertices with values that differ per quad and per
// vertex, and appends their bytes to expected.
void FillQuad(QuadBatch& batch, const Format& f, int q, std::vector<uint8_t>& expected)
{
    void* at;
    // The allocation call must match the format the batch was begun with, since the two vertex
    // types differ in size.
    if (f.format == RENDER_FORMAT_SCREEN)
    {
        ScreenVertex* v = batch.AllocBatchQuad28();
        // The colour alone already tells vertices apart: quad 2, vertex 3 adds 11 to the base
        // value.
        for (int i = 0; i < 4; ++i)
            v[i] = ScreenVertex{float(q * 10 + i), float(q), 0.5f, 0.5f, 0xFF000000u + q * 4 + i, float(i & 1),
                                float(i >> 1)};
        at = v;
    }
    else
    {
        TexturedVertex* v = batch.AllocBatchQuad24();
        for (int i = 0; i < 4; ++i)
            v[i] = TexturedVertex{float(q * 10 + i), float(q), float(-i), 0x80000000u + q * 4 + i, float(i & 1),
                                  float(i >> 1)};
        at = v;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(at);
    // The bytes are copied now because the array is reused after a flush. One quad is 112 bytes in
    // the screen format and 96 in the textured one.
    expected.insert(expected.end(), bytes, bytes + 4 * f.stride);
}

class QuadBatchTest : public ::testing::TestWithParam<Format>
{
protected:
    QuadBatchTest() : batch(new QuadBatch(&device)) {}

    // Everything recorded after the first n calls.
    std::vector<std::string> TextsFrom(size_t n) const
    {
        std::vector<std::string> all = device.Log().Texts();
        // A mark beyond the end gives an empty list instead of an invalid range.
        return std::vector<std::string>(all.begin() + std::min(n, all.size()), all.end());
    }

    // Declared before the batch, so it is destroyed after it; the batch holds a pointer to the
    // device.
    RecordingRenderDevice device;
    std::unique_ptr<QuadBatch> batch;
};

const Format kFormats[] = {
    {"screen", RENDER_FORMAT_SCREEN, 28},
    {"textured", RENDER_FORMAT_TEXTURED, 24},
};

INSTANTIATE_TEST_SUITE_P(Formats, QuadBatchTest, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.label); });

TEST_P(QuadBatchTest, FlushDrawsQueuedQuadsFromTheFirstLockedVertex)
{
    const Format& f = GetParam();
    batch->BeginPrimitiveBatch(f.format);
    int vb = batch->GetVertexBuffer();
    int ib = batch->GetIndexBuffer();
    ASSERT_GE(vb, 0);
    ASSERT_GE(ib, 0);
    EXPECT_EQ(batch->GetStride(), f.stride);

    // Someone else drew 5 vertices from the dynamic buffer this frame, so
    // the flush's vertices do not start at 0.
    int first = -1;
    ASSERT_NE(device.LockDynamicBuffer(vb, 5, &first, 0), nullptr);
    device.UnlockBuffer(vb);

    std::vector<uint8_t> expected;
    FillQuad(*batch, f, 0, expected);
    FillQuad(*batch, f, 1, expected);
    // The count is in vertices, not quads: two quads make 8.
    EXPECT_EQ(batch->GetQueuedCount(), 8);

    // Taken after the setup lock, so the comparison below sees the calls of the flush alone.
    size_t mark = device.Log().Calls().size();
    batch->Flush();

    std::string v = std::to_string(vb), i = std::to_string(ib);
    // The start vertex 5 is handed to SetIndexBuffer, so the indices themselves can begin at 0
    // wherever the vertices landed. The draw covers 8 vertices and 4 triangles.
    EXPECT_EQ(TextsFrom(mark),
              (std::vector<std::string>{"LockDynamicBuffer(" + v + ", 8, 0) -> 5", "UnlockBuffer(" + v + ", [" +
                                            std::to_string(8 * f.stride) + " bytes])",
                                        "SetIndexBuffer(" + i + ", 5)", "SetVertexBuffer(" + v + ")",
                                        "DrawIndexed(3, 0, 8, 0, 4)"}));
    // The call after the mark is the unlock, and its second argument holds the bytes written.
    EXPECT_EQ(device.Log().Calls()[mark + 1].Bytes(1), expected);
    // The two quads' triangles over the indices counted from that vertex.
    const std::vector<uint16_t>* indices = device.GetIndices(ib);
    ASSERT_NE(indices, nullptr);
    // Each quad is split into the triangles 0, 1, 2 and 0, 2, 3; the second quad adds 4 to every
    // index.
    EXPECT_EQ(std::vector<uint16_t>(indices->begin(), indices->begin() + 12),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(batch->GetQueuedCount(), 0);
    EXPECT_TRUE(device.Log().Errors().empty());
}

TEST_P(QuadBatchTest, ShaderDrawsThroughTheEffectAndStaysSet)
{
    const Format& f = GetParam();
    ShaderEffect* effect = device.LoadShader("data/shaders/particles.fx", 1);
    ASSERT_NE(effect, nullptr);
    batch->SetShader(effect);
    batch->BeginPrimitiveBatch(f.format);
    std::vector<uint8_t> expected;
    FillQuad(*batch, f, 0, expected);
    batch->FlushPrimitiveBatch();

    const RecordedCall* draw = device.Log().Find("DrawIndexedRange");
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->ToString(),
              "DrawIndexedRange(3, " + std::to_string(RecordingRenderDevice::IdOf(effect)) + ", 0, 4, 0, 2)");
    // Count compares whole names, so the DrawIndexedRange call is not taken for a DrawIndexed.
    EXPECT_EQ(device.Log().Count("DrawIndexed"), 0u);
    // A flush leaves the shader in place for the batches that follow.
    EXPECT_EQ(batch->GetShader(), effect);
}

TEST_P(QuadBatchTest, FullBatchFlushesFirstAndGoesOnInTheSameFormat)
{
    const Format& f = GetParam();
    batch->BeginPrimitiveBatch(f.format);
    std::vector<uint8_t> expected;
    // 999 quads are 3996 vertices, still below the limit, so nothing is drawn yet.
    for (int q = 0; q < 999; ++q)
        FillQuad(*batch, f, q, expected);
    EXPECT_EQ(device.Log().Count("DrawIndexed"), 0u);

    // The 1000th quad would bring the count to 4000: the 999 go first.
    std::vector<uint8_t> last;
    FillQuad(*batch, f, 999, last);
    const RecordedCall* draw = device.Log().Find("DrawIndexed");
    ASSERT_NE(draw, nullptr);
    // 999 quads give 3996 vertices and, at two triangles each, 1998 triangles.
    EXPECT_EQ(draw->ToString(), "DrawIndexed(3, 0, 3996, 0, 1998)");
    EXPECT_EQ(device.Log().Find("UnlockBuffer")->Bytes(1), expected);
    EXPECT_EQ(batch->GetQueuedCount(), 4);

    // The quad queued after the flush sits at the start of the same array.
    batch->FlushPrimitiveBatch();
    // The index 1 asks for the second unlock, which belongs to the second flush.
    EXPECT_EQ(device.Log().Find("UnlockBuffer", 1)->Bytes(1), last);
    EXPECT_EQ(device.Log().Find("DrawIndexed", 1)->ToString(), "DrawIndexed(3, 0, 4, 0, 2)");
}

TEST_P(QuadBatchTest, BeginDropsUnflushedQuadsAndMakesTheIndexBufferOnce)
{
    const Format& f = GetParam();
    batch->BeginPrimitiveBatch(f.format);
    std::vector<uint8_t> dropped;
    FillQuad(*batch, f, 0, dropped);
    // The second begin discards the four queued vertices and reuses the existing index buffer.
    batch->BeginPrimitiveBatch(f.format);
    EXPECT_EQ(batch->GetQueuedCount(), 0);
    batch->FlushPrimitiveBatch();

    EXPECT_EQ(device.Log().Count("CreateIndexBuffer"), 1u);
    EXPECT_EQ(device.Log().Count("DrawIndexed"), 0u);
    const std::vector<uint16_t>* indices = device.GetIndices(batch->GetIndexBuffer());
    ASSERT_NE(indices, nullptr);
    // Room for 1000 quads at six indices each. The last quad starts at vertex 999 * 4 = 3996.
    ASSERT_EQ(indices->size(), 6000u);
    EXPECT_EQ(std::vector<uint16_t>(indices->end() - 6, indices->end()),
              (std::vector<uint16_t>{3996, 3997, 3998, 3996, 3998, 3999}));
}

TEST(QuadBatch, EmptyFlushMakesNoDeviceCall)
{
    RecordingRenderDevice device;
    std::unique_ptr<QuadBatch> batch(new QuadBatch(&device));
    batch->BeginPrimitiveBatch(RENDER_FORMAT_TEXTURED);
    // Beginning a batch makes device calls of its own, so the mark has to come after it.
    size_t mark = device.Log().Calls().size();
    batch->Flush();
    batch->FlushPrimitiveBatch();
    EXPECT_EQ(device.Log().Calls().size(), mark);
}

TEST(QuadBatch, OtherFormatOnlyEmptiesTheBatchAndMakesTheIndexBuffer)
{
    RecordingRenderDevice device;
    std::unique_ptr<QuadBatch> batch(new QuadBatch(&device));
    // This value selects neither vertex format, so no vertex buffer is made and its handle stays
    // -1, but the shared index buffer is still built.
    batch->BeginPrimitiveBatch(2);
    EXPECT_EQ(device.Log().Names(),
              (std::vector<std::string>{"CreateIndexBuffer", "LockIndexBuffer", "UnlockIndexBuffer"}));
    EXPECT_EQ(batch->GetVertexBuffer(), -1);
    EXPECT_EQ(batch->GetQueuedCount(), 0);
}

TEST(QuadBatch, LockWithoutRoomDropsTheQuadsWithoutDrawing)
{
    RecordingRenderDevice device;
    std::unique_ptr<QuadBatch> batch(new QuadBatch(&device));
    batch->BeginPrimitiveBatch(RENDER_FORMAT_SCREEN);
    // A lock left open by someone else: the device answers no memory.
    ASSERT_NE(device.LockDynamicBuffer(batch->GetVertexBuffer(), 1, nullptr, 0), nullptr);
    batch->AllocBatchQuad28();
    // The flush gets no memory, so it must neither unlock nor draw, and it empties the queue
    // rather than keep the quads for a later attempt.
    batch->Flush();
    EXPECT_EQ(device.Log().Count("DrawIndexed"), 0u);
    EXPECT_EQ(device.Log().Count("UnlockBuffer"), 0u);
    EXPECT_EQ(batch->GetQueuedCount(), 0);
}

TEST(QuadBatch, FlushBeforeAnyBatchIsMisuseAndDrawsNothing)
{
    test::AssertRecorder asserts;
    RecordingRenderDevice device;
    std::unique_ptr<QuadBatch> batch(new QuadBatch(&device));
    // Allocating works without a begun batch; it is the flush that asserts, makes no device call
    // and drops the quad.
    batch->AllocBatchQuad24();
    batch->Flush();
    EXPECT_FALSE(asserts.expressions().empty());
    EXPECT_TRUE(device.Log().Calls().empty());
    EXPECT_EQ(batch->GetQueuedCount(), 0);
}

TEST(QuadBatch, ReleaseIndexBufferGivesItBack)
{
    RecordingRenderDevice device;
    std::unique_ptr<QuadBatch> batch(new QuadBatch(&device));
    batch->BeginPrimitiveBatch(RENDER_FORMAT_SCREEN);
    ASSERT_EQ(device.GetLiveIndexBufferCount(), 1u);
    batch->ReleaseIndexBuffer();
    EXPECT_EQ(device.GetLiveIndexBufferCount(), 0u);
    // -1 is the handle that stands for no buffer.
    EXPECT_EQ(batch->GetIndexBuffer(), -1);
    EXPECT_TRUE(device.Log().Errors().empty());
}

}  // namespace
