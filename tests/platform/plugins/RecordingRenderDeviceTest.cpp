/*
 * Drives a RecordingRenderDevice through short scripts and checks what it keeps: the log of calls
 * with their values, the live state behind its getters, and the errors it notes on misuse. A
 * script makes calls, then reads the log as text with Texts() or takes one call's arguments by
 * index through Find(). Every test builds its own device, so logs, ids and scripted answers do not
 * carry over. A lock hands out writable memory and the data enters the log at the unlock, so
 * scripts write between the two. The Misuse table provokes exactly one error per case.
 */
#include "plugins/RecordingRenderDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The offset sits in row 3, as row vectors need it: Translation(1, 2, 3) has m[3][0] = 1 and
// m[3][2] = 3, the element the first test reads back from the log.
CMatrix Translation(float x, float y, float z)
{
    CMatrix m = CMatrix::Identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

TEST(RecordingRenderDevice, RecordsAScriptedFrameWithItsValues)
{
    RecordingRenderDevice d;
    int texture = d.LoadTexture("data\\env\\sky.tga", 2);
    ASSERT_GE(texture, 0);
    CMatrix world = Translation(1, 2, 3);

    d.BeginScene();
    // Flags and colour are logged as decimal numbers, so 0xFF102030 shows up as 4279246896.
    d.Clear(RENDER_CLEAR_COLOUR | RENDER_CLEAR_DEPTH, 0xFF102030);
    d.SetDeviceStateA(2);
    d.SetTexture(0, texture, -1.0);
    int vb = d.GetDynamicBuffer(RENDER_FORMAT_COLOURED);
    int first = -1;
    // The lock reports the position of its first vertex through &first, and the log shows that
    // position as the result, not the pointer.
    auto* v = static_cast<ColouredVertex*>(d.LockDynamicBuffer(vb, 3, &first, 0));
    ASSERT_NE(v, nullptr);
    v[0] = {0, 0, 0, 0xFFFF0000};
    v[1] = {1, 0, 0, 0xFF00FF00};
    v[2] = {0, 1, 0, 0xFF0000FF};
    d.UnlockBuffer(vb);
    d.SetVertexBuffer(vb);
    d.SetWorldMatrix(world);
    d.DrawPrimitive(RENDER_TRIANGLE_LIST, first, 1);
    d.ResetWorldMatrix(1);
    d.RestoreDeviceStateA();
    d.EndScene();
    d.Present();

    // The device chooses the ids, so they are spliced into the expected texts instead of being
    // written out.
    std::string t = std::to_string(texture), b = std::to_string(vb);
    // ElementsAre demands exactly these calls in this order, so one extra logged call fails the
    // test. Bulk data appears as a size: three 16-byte vertices give [48 bytes], a matrix of
    // sixteen floats [64 bytes].
    EXPECT_THAT(d.Log().Texts(),
                ElementsAre("LoadTexture(\"data\\env\\sky.tga\", 2) -> " + t, "BeginScene() -> 1",
                            "Clear(3, 4279246896)", "SetDeviceStateA(2)", "SetTexture(0, " + t + ", -1)",
                            "GetDynamicBuffer(2) -> " + b, "LockDynamicBuffer(" + b + ", 3, 0) -> 0",
                            "UnlockBuffer(" + b + ", [48 bytes])", "SetVertexBuffer(" + b + ")",
                            "SetWorldMatrix([64 bytes])", "DrawPrimitive(3, 0, 1)", "ResetWorldMatrix(1)",
                            "RestoreDeviceStateA()", "EndScene()", "Present() -> 1"));
    // Buffers and matrices are kept as values.
    std::vector<ColouredVertex> written = d.Log().Find("UnlockBuffer")->Array<ColouredVertex>(1);
    // Argument 0 of UnlockBuffer is the buffer id, argument 1 the vertex data. The size is
    // asserted first because the next checks index the vector.
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[1].x, 1.0f);
    EXPECT_EQ(written[2].colour, 0xFF0000FFu);
    EXPECT_EQ(d.Log().Find("SetWorldMatrix")->Matrix(0).m[3][2], 3.0f);
    EXPECT_TRUE(d.Log().Errors().empty());
    // SetDeviceStateA and SetWorldMatrix were each matched by their restoring call, so no stack is
    // left open.
    EXPECT_TRUE(d.OpenStacks().empty());
    RenderFrameStats stats;
    d.GetDrawStats(&stats);
    EXPECT_EQ(stats.draws, 1);
    EXPECT_EQ(stats.triangles, 1);
}

TEST(RecordingRenderDevice, DynamicLocksFollowOneAnotherAndWrap)
{
    RecordingRenderDevice d;
    int vb = d.GetDynamicBuffer(RENDER_FORMAT_SCREEN);
    // Asking for the same format again returns the same buffer, which is why the positions below
    // carry on from lock to lock.
    EXPECT_EQ(d.GetDynamicBuffer(RENDER_FORMAT_SCREEN), vb);
    int first = -1;
    d.LockDynamicBuffer(vb, 10, &first, 0);
    d.UnlockBuffer(vb);
    EXPECT_EQ(first, 0);
    d.LockDynamicBuffer(vb, 4, &first, 0);
    d.UnlockBuffer(vb);
    // The second lock begins where the 10 vertices of the first one ended.
    EXPECT_EQ(first, 10);
    // A lock that does not fit behind the last one starts over at 0.
    d.LockDynamicBuffer(vb, 16380, &first, 0);
    d.UnlockBuffer(vb);
    // The earlier locks took 10 and 4 vertices, so this one would have run from 14 to 14 + 16380 =
    // 16394, past the end of the buffer.
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(d.Log().Errors().empty());
}

TEST(RecordingRenderDevice, StaticBuffersKeepWhatWasWritten)
{
    RecordingRenderDevice d;
    int vb = d.CreateResource(RENDER_FORMAT_TEXTURED, 4, "Shores", 0);
    // A count of 0 locks the whole buffer, so v[3], the last of the four vertices, may be written.
    auto* v = static_cast<TexturedVertex*>(d.LockVertexBuffer(vb, 0, nullptr, 0));
    ASSERT_NE(v, nullptr);
    v[3].u = 0.25f;
    d.UnlockBuffer(vb);
    ASSERT_NE(d.GetVertexBytes(vb), nullptr);
    EXPECT_EQ(d.GetVertexBytes(vb)->size(), 4 * sizeof(TexturedVertex));
    EXPECT_EQ(reinterpret_cast<const TexturedVertex*>(d.GetVertexBytes(vb)->data())[3].u, 0.25f);

    int ib = d.CreateIndexBuffer(3, 0);
    uint16_t* idx = d.LockIndexBuffer(ib, 0, nullptr, 0);
    ASSERT_NE(idx, nullptr);
    idx[0] = 2;
    idx[1] = 1;
    idx[2] = 0;
    d.UnlockIndexBuffer(ib);
    // The indices are checked in two places: in the buffer itself and in the copy the log took at
    // the unlock.
    EXPECT_EQ(*d.GetIndices(ib), (std::vector<uint16_t>{2, 1, 0}));
    EXPECT_EQ(d.Log().Find("UnlockIndexBuffer")->Array<uint16_t>(1), (std::vector<uint16_t>{2, 1, 0}));

    // Release takes the address of the id and sets it to -1, so this variable no longer names the
    // released buffer.
    d.ReleaseVertexBuffer(&vb);
    d.ReleaseIndexBuffer(&ib);
    EXPECT_EQ(vb, -1);
    EXPECT_EQ(ib, -1);
    EXPECT_EQ(d.GetLiveVertexBufferCount(), 0u);
    EXPECT_TRUE(d.Log().Errors().empty());
}


// A buffer made after one was released may get its storage; it must read as
// a new buffer does (zero where nothing was written), never the old bytes.
TEST(RecordingRenderDevice, ABufferOnReleasedStorageHoldsOnlyItsOwnData)
{
    struct Case
    {
        int first, second;  // element counts of the released and the new buffer
    };
    // An equal, a smaller and a larger successor. With 8 then 3 the old storage is longer than
    // needed; with 3 then 8 it is too short, so both a reused head and an added tail have to read
    // zero.
    for (const Case c : {Case{8, 8}, Case{8, 3}, Case{3, 8}})
    {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        RecordingRenderDevice d;
        int vb = d.CreateResource(RENDER_FORMAT_TEXTURED, c.first, "ModelMesh", 0);
        auto* bytes = static_cast<uint8_t*>(d.LockVertexBuffer(vb, 0, nullptr, 0));
        ASSERT_NE(bytes, nullptr);
        // Nonzero filler makes any byte left over from the old buffer visible in the comparison
        // below.
        std::fill(bytes, bytes + c.first * sizeof(TexturedVertex), uint8_t(0xAB));
        d.UnlockBuffer(vb);
        int ib = d.CreateIndexBuffer(c.first, 0);
        uint16_t* indices = d.LockIndexBuffer(ib, 0, nullptr, 0);
        ASSERT_NE(indices, nullptr);
        std::fill(indices, indices + c.first, uint16_t(0xABCD));
        d.UnlockIndexBuffer(ib);
        // Both buffers are released before the new ones are made, since only released storage can
        // be taken over.
        d.ReleaseVertexBuffer(&vb);
        d.ReleaseIndexBuffer(&ib);

        int vb2 = d.CreateResource(RENDER_FORMAT_TEXTURED, c.second, "ModelMesh", 0);
        auto* v = static_cast<TexturedVertex*>(d.LockVertexBuffer(vb2, 0, nullptr, 0));
        ASSERT_NE(v, nullptr);
        // Only the first element is written; the others show what the new buffer held by itself.
        v[0].u = 0.5f;
        d.UnlockBuffer(vb2);
        int ib2 = d.CreateIndexBuffer(c.second, 0);
        uint16_t* idx = d.LockIndexBuffer(ib2, 0, nullptr, 0);
        ASSERT_NE(idx, nullptr);
        idx[0] = 7;
        d.UnlockIndexBuffer(ib2);

        std::vector<uint8_t> expectedBytes(size_t(c.second) * sizeof(TexturedVertex), 0);
        TexturedVertex first{};
        first.u = 0.5f;
        // The whole vertex is copied from a zeroed one, so the fields of element 0 other than u
        // are expected to be zero too.
        memcpy(expectedBytes.data(), &first, sizeof first);
        ASSERT_NE(d.GetVertexBytes(vb2), nullptr);
        EXPECT_EQ(*d.GetVertexBytes(vb2), expectedBytes);
        std::vector<uint16_t> expectedIndices(size_t(c.second), 0);
        expectedIndices[0] = 7;
        EXPECT_EQ(*d.GetIndices(ib2), expectedIndices);
        // The index given to Find counts from zero: 0 is the unlock of the released buffer, 1 that
        // of the new one.
        EXPECT_EQ(d.Log().Find("UnlockIndexBuffer", 1)->Array<uint16_t>(1), expectedIndices);
        EXPECT_TRUE(d.Log().Errors().empty());
    }
}
// The clear of released storage waits for the buffer's first lock or read:
// every way of reaching a buffer made on old storage must still find zero
// wherever nothing was written, whether it is read before any lock, locked
// only in part, or locked twice.
TEST(RecordingRenderDevice, ABufferOnReleasedStorageReadsZeroHoweverItIsReached)
{
    // Large enough that a lock of 3 leaves five elements outside the locked range.
    const int kCount = 8;
    struct Case
    {
        const char* what;
        int lockCount;  // 0 the whole buffer; -1 no lock before the read
        int secondLock;  // a later whole lock writing nothing: 0 none
    };
    for (const Case c : {Case{"read before any lock", -1, 0}, Case{"part locked", 3, 0},
                         Case{"part locked, then all", 3, 1}, Case{"all locked", 0, 0}})
    {
        SCOPED_TRACE(c.what);
        RecordingRenderDevice d;
        int oldVb = d.CreateResource(RENDER_FORMAT_TEXTURED, kCount, "ModelMesh", 0);
        int oldIb = d.CreateIndexBuffer(kCount, 0);
        auto* oldBytes = static_cast<uint8_t*>(d.LockVertexBuffer(oldVb, 0, nullptr, 0));
        uint16_t* oldIndices = d.LockIndexBuffer(oldIb, 0, nullptr, 0);
        ASSERT_NE(oldBytes, nullptr);
        ASSERT_NE(oldIndices, nullptr);
        std::fill(oldBytes, oldBytes + kCount * sizeof(TexturedVertex), uint8_t(0xAB));
        std::fill(oldIndices, oldIndices + kCount, uint16_t(0xABCD));
        d.UnlockBuffer(oldVb);
        d.UnlockIndexBuffer(oldIb);
        d.ReleaseVertexBuffer(&oldVb);
        d.ReleaseIndexBuffer(&oldIb);

        int vb = d.CreateResource(RENDER_FORMAT_TEXTURED, kCount, "ModelMesh", 0);
        int ib = d.CreateIndexBuffer(kCount, 0);
        // The expectation starts as all zeros and changes only where the script writes, so the
        // case without a lock is compared with plain zeros.
        std::vector<uint8_t> expectedBytes(kCount * sizeof(TexturedVertex), 0);
        std::vector<uint16_t> expectedIndices(kCount, 0);
        if (c.lockCount >= 0)
        {
            auto* v = static_cast<TexturedVertex*>(d.LockVertexBuffer(vb, c.lockCount, nullptr, 0));
            uint16_t* idx = d.LockIndexBuffer(ib, c.lockCount, nullptr, 0);
            ASSERT_NE(v, nullptr);
            ASSERT_NE(idx, nullptr);
            // Element 1 lies inside both lock sizes and has untouched neighbours on either side.
            v[1].u = 0.5f;
            idx[1] = 7;
            d.UnlockBuffer(vb);
            d.UnlockIndexBuffer(ib);
            TexturedVertex written{};
            written.u = 0.5f;
            // One vertex size past the start is element 1, matching v[1] above.
            memcpy(expectedBytes.data() + sizeof written, &written, sizeof written);
            expectedIndices[1] = 7;
            // The unlock records the locked range as it now reads.
            size_t locked = c.lockCount ? size_t(c.lockCount) : size_t(kCount);
            // A lock of 3 has to log 3 elements, not all 8. Index 1 skips the unlock of the old
            // buffer.
            EXPECT_EQ(d.Log().Find("UnlockBuffer", 1)->Bytes(1),
                      std::vector<uint8_t>(expectedBytes.begin(), expectedBytes.begin() + locked * sizeof written));
            EXPECT_EQ(d.Log().Find("UnlockIndexBuffer", 1)->Array<uint16_t>(1),
                      std::vector<uint16_t>(expectedIndices.begin(), expectedIndices.begin() + locked));
        }
        // The whole lock after the partial one must do two things at once: keep the 0.5 and 7
        // already written, and show zeros in the five elements the first lock did not cover.
        if (c.secondLock)
        {
            ASSERT_NE(d.LockVertexBuffer(vb, 0, nullptr, 0), nullptr);
            ASSERT_NE(d.LockIndexBuffer(ib, 0, nullptr, 0), nullptr);
            d.UnlockBuffer(vb);
            d.UnlockIndexBuffer(ib);
        }
        // The getters are themselves a way of reaching the buffer. In the case without a lock they
        // are the first access, so the old bytes must be gone by the time they return.
        ASSERT_NE(d.GetVertexBytes(vb), nullptr);
        ASSERT_NE(d.GetIndices(ib), nullptr);
        EXPECT_EQ(*d.GetVertexBytes(vb), expectedBytes);
        EXPECT_EQ(*d.GetIndices(ib), expectedIndices);
        EXPECT_TRUE(d.Log().Errors().empty());
    }
}

TEST(RecordingRenderDevice, MeshBuffersOfAPoolGetRunningFirstPositions)
{
    RecordingRenderDevice d;
    // Both requests name format 7 and share one pool: the handles have the same id and differ in
    // first, with b starting behind the 10 vertices of a.
    MeshBufferHandle a = d.CreateMeshVertexBuffer(7, 10);
    MeshBufferHandle b = d.CreateMeshVertexBuffer(7, 5);
    ASSERT_TRUE(a.IsValid());
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.first, 0);
    EXPECT_EQ(b.first, 10);
    auto* bytes = static_cast<uint8_t*>(d.LockMeshVertexBuffer(b));
    ASSERT_NE(bytes, nullptr);
    bytes[5 * 32 - 1] = 0xAB;  // the last byte of b's five 32-byte vertices
    d.UnlockMeshVertexBuffer(b);
    // Argument 2 holds the data of b alone, 5 * 32 = 160 bytes, so its last byte is the one
    // written at offset 159.
    EXPECT_EQ(d.Log().Find("UnlockMeshVertexBuffer")->Bytes(2).back(), 0xAB);
    d.ReleaseMeshVertexBuffer(&a);
    EXPECT_FALSE(a.IsValid());
    // Handles are counted, not pools: a is gone, while b lives on under the same id.
    EXPECT_EQ(d.GetLiveMeshBufferCount(), 1u);
}

TEST(RecordingRenderDevice, VertexSizeIsTheMeshBufferStride)
{
    RecordingRenderDevice d;
    // The stride set here has to show in two places: in the answer of GetVertexSize and in the
    // size of a mesh lock, where three vertices make 3 * 32 = 96 bytes.
    d.SetFormatStride(7, 32);
    EXPECT_EQ(d.GetVertexSize(7), 32);
    // Format 2 is RENDER_FORMAT_COLOURED, as the log of the first test shows; its vertices take 16
    // bytes.
    EXPECT_EQ(d.GetVertexSize(2), 16);
    EXPECT_EQ(d.GetVertexSize(19), 64);  // unknown: room for any vertex
    MeshBufferHandle h = d.CreateMeshVertexBuffer(7, 3);
    ASSERT_NE(d.LockMeshVertexBuffer(h), nullptr);
    d.UnlockMeshVertexBuffer(h);
    EXPECT_EQ(d.Log().Find("UnlockMeshVertexBuffer")->Bytes(2).size(), 3u * 32);
    // Without an index Find gives the first such call, here the one for format 7.
    EXPECT_EQ(d.Log().Find("GetVertexSize")->ToString(), "GetVertexSize(7) -> 32");
}

TEST(RecordingRenderDevice, MeshIndexBufferRecordsItsIndicesOnUnlock)
{
    RecordingRenderDevice d;
    MeshBufferHandle h = d.CreateMeshIndexBuffer(3);
    uint16_t* indices = d.LockMeshIndexBuffer(h);
    ASSERT_NE(indices, nullptr);
    indices[0] = 0x0102;
    // indices[1] is left unwritten and has to be logged as 0.
    indices[2] = 0x0304;
    d.UnlockMeshIndexBuffer(h);
    const RecordedCall* unlock = d.Log().Find("UnlockMeshIndexBuffer");
    ASSERT_NE(unlock, nullptr);
    EXPECT_THAT(unlock->Array<uint16_t>(2), ElementsAre(0x0102, 0, 0x0304));
    EXPECT_NE(d.LockMeshIndexBuffer(h), nullptr);  // unlocked again
    d.UnlockMeshIndexBuffer(h);
    d.ReleaseMeshIndexBuffer(&h);
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(d.GetLiveMeshBufferCount(), 0u);
    EXPECT_TRUE(d.Log().Errors().empty());
}

TEST(RecordingRenderDevice, TexturesAreReferenceCounted)
{
    RecordingRenderDevice d;
    // The size is registered by file name, and GetTextureSize later answers with it for the
    // texture loaded under that name.
    d.SetTextureFileSize("ui\\button.tga", 128, 32);
    int a = d.LoadTexture("ui\\button.tga", 4);
    int b = d.LoadTexture("ui\\button.tga", 4);
    // A second load of the same file returns the same id and adds a reference.
    EXPECT_EQ(a, b);
    EXPECT_EQ(d.GetTextureRefs(a), 2);
    int w = 0, h = 0;
    d.GetTextureSize(a, &w, &h);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 32);
    EXPECT_STREQ(d.GetTextureName(a), "ui\\button.tga");
    d.AddRefTexture(a);
    // Two loads and one AddRefTexture make three references; releasing through b leaves two.
    d.ReleaseTexture(&b);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(d.GetTextureRefs(a), 2);
    // ReleaseTexture sets its argument to -1, so id keeps the number for the query below, while
    // other and a give back the last two references.
    int id = a, other = a;
    d.ReleaseTexture(&other);
    d.ReleaseTexture(&a);
    EXPECT_EQ(d.GetTextureRefs(id), 0);
    EXPECT_EQ(d.GetLiveTextureCount(), 0u);
    int none = -1;
    // Releasing -1 counts as releasing nothing and notes no error, unlike releasing an id whose
    // references are used up.
    d.ReleaseTexture(&none);
    EXPECT_TRUE(d.Log().Errors().empty());

    // The name is refused whichever kind of load asks for it: a texture load answers -1, a shader
    // load null.
    d.FailLoad("missing.tga");
    EXPECT_EQ(d.LoadTexture("missing.tga", 2), -1);
    EXPECT_EQ(d.LoadShader("missing.tga", 1), nullptr);
}

TEST(RecordingRenderDevice, TextureLocksHonourTheRowPaddingAndKeepWhatWasWritten)
{
    RecordingRenderDevice d;
    d.SetTextureRowPadding(24);
    int t = d.CreateTexture("$Tex", 4, 3, 5);
    int pitch = 0;
    uint8_t* rows = static_cast<uint8_t*>(d.LockTexture(t, &pitch));
    ASSERT_NE(rows, nullptr);
    // Four pixels of 4 bytes plus 24 bytes of padding make a pitch of 40. Rows must be stepped by
    // the pitch, not by the pixel width, so the last pixel byte of row 2 lies at 2 * 40 + 15 = 95.
    EXPECT_EQ(pitch, 4 * 4 + 24);
    rows[2 * pitch + 15] = 0xAB;  // the last byte of the last row
    d.UnlockTexture(t);
    int kept = 0;
    const std::vector<uint8_t>* pixels = d.GetTexturePixels(t, &kept);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(kept, pitch);
    // The kept pixels and the logged bytes include the padding: 3 * 40 = 120.
    EXPECT_EQ(pixels->size(), size_t(3 * pitch));
    EXPECT_EQ((*pixels)[2 * pitch + 15], 0xAB);
    EXPECT_EQ(d.Log().Find("UnlockTexture")->Bytes(1).size(), size_t(3 * pitch));
    // An id that was not given out answers null, and the check at the end shows that no error is
    // noted for asking.
    EXPECT_EQ(d.GetTexturePixels(t + 100, &kept), nullptr);

    // FailLoad also covers textures created by name, not only those loaded from files.
    d.FailLoad("$Refused");
    EXPECT_EQ(d.CreateTexture("$Refused", 4, 4, 5), -1);
    EXPECT_TRUE(d.Log().Errors().empty());
}

TEST(RecordingRenderDevice, VertexConstantsAreSettableAndQueriesCountedUntilReleased)
{
    RecordingRenderDevice d;
    // 256 is the answer until a test sets another one.
    EXPECT_EQ(256, d.GetVertexConstantCount());
    d.SetVertexConstantCount(96);
    EXPECT_EQ(96, d.GetVertexConstantCount());
    RenderQuery* a = d.CreateQuery(9);
    RenderQuery* b = d.CreateQuery(9);
    EXPECT_EQ(2u, d.GetLiveQueryCount());
    // Release is called on the query itself, yet the count kept by the device follows.
    a->Release();
    EXPECT_EQ(1u, d.GetLiveQueryCount());
    b->Release();
    EXPECT_EQ(0u, d.GetLiveQueryCount());
}

TEST(RecordingRenderDevice, EffectCallsAreRecordedUnderTheEffect)
{
    RecordingRenderDevice d;
    // The setup scripts what an effect answers. It is registered under a path, and LoadShader with
    // the same path picks it up.
    RecordingEffectSetup setup;
    setup.technique = "TreeTech";
    setup.parameters = {16, 17};
    d.SetEffectSetup("data/shaders/tree.fx", setup);
    ShaderEffect* e = d.LoadShader("data/shaders/tree.fx", 1);
    ASSERT_NE(e, nullptr);
    // The id of the effect comes first among the logged arguments, which tells the calls of
    // several effects apart.
    std::string id = std::to_string(RecordingRenderDevice::IdOf(e));
    e->PrepareEffect(1);
    EXPECT_STREQ(e->GetTechniqueName(0), "TreeTech");
    EXPECT_TRUE(e->HasParameter(16));
    EXPECT_FALSE(e->HasParameter(20));
    e->SetParameterFloat(23, 0.5f);
    e->Release();
    // The prefix narrows the texts to calls made on effects, so LoadShader is not in the list.
    EXPECT_THAT(d.Log().Texts("ShaderEffect::"),
                ElementsAre("ShaderEffect::PrepareEffect(" + id + ", 1)", "ShaderEffect::GetTechniqueName(" + id + ", 0)",
                            "ShaderEffect::HasParameter(" + id + ", 16) -> 1",
                            "ShaderEffect::HasParameter(" + id + ", 20) -> 0",
                            "ShaderEffect::SetParameterFloat(" + id + ", 23, 0.5)", "ShaderEffect::Release(" + id + ")"));
    EXPECT_TRUE(d.Log().Errors().empty());
    // The effect object outlives its Release in this device, so a late call still lands on it and
    // is noted as an error.
    e->SetParameterFloat(23, 1.0f);
    ASSERT_EQ(d.Log().Errors().size(), 1u);
    EXPECT_THAT(d.Log().Errors()[0], HasSubstr("after Release"));
}

TEST(RecordingRenderDevice, AnEffectKeepsTheSetupItWasLoadedUnder)
{
    RecordingRenderDevice d;
    RecordingEffectSetup first;
    first.technique = "First";
    first.passCount = 2;
    d.SetEffectSetup("a.fx", first);
    ShaderEffect* early = d.LoadShader("a.fx", 0);
    RecordingEffectSetup second;
    second.technique = "Second";
    second.parameters = {5};
    // Registering the path again changes later loads only: early keeps its technique and its two
    // passes.
    d.SetEffectSetup("a.fx", second);
    ShaderEffect* late = d.LoadShader("a.fx", 0);
    ShaderEffect* plain = d.LoadShader("b.fx", 0);
    ASSERT_TRUE(early && late && plain);
    EXPECT_STREQ(early->GetTechniqueName(0), "First");
    EXPECT_EQ(early->GetPassCount(), 2);
    EXPECT_TRUE(early->HasParameter(9)) << "no parameter list: every parameter";
    EXPECT_STREQ(late->GetTechniqueName(0), "Second");
    // The second setup leaves passCount alone, and the default is 1.
    EXPECT_EQ(late->GetPassCount(), 1);
    EXPECT_FALSE(late->HasParameter(9));
    // A path without a setup still loads and answers with defaults.
    EXPECT_STREQ(plain->GetTechniqueName(0), "Default");
}

TEST(RecordingRenderDevice, EffectCallsWithRecordingOffKeepNothingButStillAnswer)
{
    RecordingRenderDevice d;
    RecordingEffectSetup setup;
    setup.technique = "Tech";
    d.SetEffectSetup("c.fx", setup);
    d.SetRecording(false);
    ShaderEffect* e = d.LoadShader("c.fx", 1);
    ASSERT_NE(e, nullptr);
    e->PrepareEffect(1);
    EXPECT_STREQ(e->GetTechniqueName(0), "Tech");
    EXPECT_EQ(e->GetPassCount(), 1);
    e->Release();
    e->SetParameterFloat(3, 1.0f);  // after Release, while nothing is kept
    EXPECT_TRUE(d.Log().Calls().empty());
    // The late call above was misuse, yet errors are dropped along with calls while recording is
    // off.
    EXPECT_TRUE(d.Log().Errors().empty());
    // Recording again: the released effect is still there to be caught.
    d.SetRecording(true);
    e->SetParameterFloat(3, 2.0f);
    std::string id = std::to_string(RecordingRenderDevice::IdOf(e));
    // The log begins with this call; nothing from the time without recording turns up in it.
    EXPECT_THAT(d.Log().Texts("ShaderEffect::"), ElementsAre("ShaderEffect::SetParameterFloat(" + id + ", 3, 2)"));
    ASSERT_EQ(d.Log().Errors().size(), 1u);
    EXPECT_THAT(d.Log().Errors()[0], HasSubstr("after Release"));
}

TEST(RecordingRenderDevice, CameraAnswersFollowTheViewAndProjection)
{
    RecordingRenderDevice d;
    d.SetScreenSize(800, 600);
    // The camera at (10, 0, -5) looking along +z: the view is the inverse
    // translation.
    d.SetViewMatrix(Translation(-10, 0, 5));
    CMatrix p = CMatrix::Identity();
    p.m[2][3] = 1;  // w = view z
    p.m[3][3] = 0;
    d.SetProjectionMatrix(p);
    CVector eye = d.GetCameraPosition();
    EXPECT_FLOAT_EQ(eye.x, 10);
    EXPECT_FLOAT_EQ(eye.z, -5);
    // In view space the point is (10 - 10, 0, 5 + 5) = (0, 0, 10). Dividing by w = 10 puts it at
    // the middle of the 800 by 600 screen, and z comes back as the view depth 10, not as the
    // divided value 1.
    CVector s = d.ProjectToScreen(CVector(10, 0, 5));
    EXPECT_FLOAT_EQ(s.x, 400);
    EXPECT_FLOAT_EQ(s.y, 300);
    EXPECT_FLOAT_EQ(s.z, 10);
    // The middle of the screen has to map back to the direction the camera looks in, +z.
    CVector dir = d.ScreenToWorldDirection(400, 300);
    EXPECT_NEAR(dir.z, 1.0f, 1e-6);
    // Both axes are scaled by 0.78125: 512 becomes 400 and 384 becomes 300. ScreenToVirtual undoes
    // it.
    float x = 512, y = 384;
    d.VirtualToScreen(&x, &y);
    EXPECT_FLOAT_EQ(x, 400);
    EXPECT_FLOAT_EQ(y, 300);
    d.ScreenToVirtual(&x, &y);
    EXPECT_FLOAT_EQ(x, 512);
}

TEST(RecordingRenderDevice, ListenersAreToldAndRemoved)
{
    struct Listener : RenderDeviceListener
    {
        int events = 0, lost = 0, restored = 0;
        // The comma operator counts the event and still returns 0.
        int OnDeviceEvent() override { return ++events, 0; }
        void OnDeviceLost() override { ++lost; }
        void OnDeviceRestored() override { ++restored; }
    } l;
    RecordingRenderDevice d;
    d.AddListener(&l);
    d.NotifyListeners(1);
    d.NotifyListeners(2);
    d.RemoveListener(&l);
    // Sent after the removal, so it must not reach l: both counts stay at 1.
    d.NotifyListeners(2);
    EXPECT_EQ(l.lost, 1);
    EXPECT_EQ(l.restored, 1);
    EXPECT_EQ(d.GetListenerCount(), 0u);
}

// Each misuse the device notices, and the error it notes.
struct Misuse
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* label;
    // Receives a new device and performs the misuse, with whatever calls are needed to get there.
    std::function<void(RecordingRenderDevice&)> act;
    // Matched as a part of the message, so the rest of the wording may change.
    const char* error;
};

// Carries the parameter type for TEST_P; it needs no state, since the test makes its own device.
class RecordingRenderDeviceMisuse : public ::testing::TestWithParam<Misuse>
{
};

// The preparing calls of a case must note nothing themselves, because the test demands exactly one
// error.
const Misuse kMisuses[] = {
    {"RestoreWithoutSet", [](RecordingRenderDevice& d) { d.RestoreDeviceStateC(); }, "RestoreDeviceStateC without"},
    {"PopDepthWithoutPush", [](RecordingRenderDevice& d) { d.PopDepthMode(); }, "PopDepthMode without"},
    {"ResetWorldWithoutSet", [](RecordingRenderDevice& d) { d.ResetWorldMatrix(1); }, "ResetWorldMatrix without"},
    {"UnlockWithoutLock",
     [](RecordingRenderDevice& d) { d.UnlockBuffer(d.GetDynamicBuffer(RENDER_FORMAT_SCREEN)); },
     "UnlockBuffer without a lock"},
    {"SetUnknownTexture", [](RecordingRenderDevice& d) { d.SetTexture(0, 77, -1.0); }, "unknown texture 77"},
    {"ReleaseTwice",
     [](RecordingRenderDevice& d) {
         // The first release sets t to -1, and releasing -1 is allowed. Only the copy still holds
         // the old id that makes the second release an error.
         int t = d.LoadTexture("a.tga", 2), copy = t;
         d.ReleaseTexture(&t);
         d.ReleaseTexture(&copy);
     },
     "ReleaseTexture of unknown texture"},
    {"EndSceneOutsideScene", [](RecordingRenderDevice& d) { d.EndScene(); }, "EndScene without BeginScene"},
    {"DrawWithoutEffect", [](RecordingRenderDevice& d) { d.DrawIndexedRange(3, nullptr, 0, 4, 0, 2); },
     "DrawIndexedRange without an effect"},
    {"RemoveStrangeListener", [](RecordingRenderDevice& d) { d.RemoveListener(nullptr); }, "never added"},
    {"LockMeshIndexTwice",
     [](RecordingRenderDevice& d) {
         MeshBufferHandle h = d.CreateMeshIndexBuffer(6);
         d.LockMeshIndexBuffer(h);
         // The first lock is still open here, which is what the device notes.
         d.LockMeshIndexBuffer(h);
     },
     "LockMeshIndexBuffer of a locked buffer"},
    {"UnlockMeshVertexWithoutLock",
     [](RecordingRenderDevice& d) { d.UnlockMeshVertexBuffer(d.CreateMeshVertexBuffer(7, 4)); },
     "UnlockMeshVertexBuffer without a lock"},
    {"LockVertexMeshAsIndex",
     [](RecordingRenderDevice& d) { d.LockMeshIndexBuffer(d.CreateMeshVertexBuffer(7, 4)); },
     "LockMeshIndexBuffer of unknown mesh buffer"},
    {"ReleaseMeshIndexTwice",
     [](RecordingRenderDevice& d) {
         // As with textures, the release invalidates h, so a copy is needed to present the old
         // handle again.
         MeshBufferHandle h = d.CreateMeshIndexBuffer(6), copy = h;
         d.ReleaseMeshIndexBuffer(&h);
         d.ReleaseMeshIndexBuffer(&copy);
     },
     "ReleaseMeshIndexBuffer of unknown mesh buffer"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecordingRenderDeviceMisuse, ::testing::ValuesIn(kMisuses),
                         [](const ::testing::TestParamInfo<Misuse>& info) { return std::string(info.param.label); });

TEST_P(RecordingRenderDeviceMisuse, IsNotedAsAnError)
{
    RecordingRenderDevice d;
    GetParam().act(d);
    // Asserted before the message is read, since Errors()[0] needs an entry to exist.
    ASSERT_EQ(d.Log().Errors().size(), 1u);
    EXPECT_THAT(d.Log().Errors()[0], HasSubstr(GetParam().error));
}

TEST(RecordingRenderDevice, UnbalancedPushesShowAsOpenStacks)
{
    RecordingRenderDevice d;
    // SetDeviceStateB and SaveStateB each add a level and RestoreDeviceStateB takes one away: 2 -
    // 1 leaves "DeviceStateB x1". PushFillMode has no pop at all.
    d.SetDeviceStateB(2);
    d.SaveStateB();
    d.RestoreDeviceStateB();
    d.PushFillMode(1);
    EXPECT_THAT(d.OpenStacks(), ElementsAre("DeviceStateB x1", "FillMode x1"));
}

TEST(RecordingRenderDevice, RecordingOffKeepsNothingButStillAnswers)
{
    RecordingRenderDevice d;
    d.SetRecording(false);
    int vb = d.GetDynamicBuffer(RENDER_FORMAT_TEXTURED);
    // The position pointer may be null when the caller does not need the first vertex.
    EXPECT_NE(d.LockDynamicBuffer(vb, 4, nullptr, 0), nullptr);
    d.UnlockBuffer(vb);
    // A restore without a set is misuse and would be noted if recording were on.
    d.RestoreDeviceStateA();
    EXPECT_GE(d.LoadTexture("b.tga", 2), 0);
    EXPECT_TRUE(d.Log().Calls().empty());
    EXPECT_TRUE(d.Log().Errors().empty());
}

}  // namespace

TEST(RecordingRenderDevice, LifetimeAnswersAreSettablePerMode)
{
    RecordingRenderDevice device;
    EXPECT_TRUE(device.CreateDevice(nullptr, nullptr));
    // Creation succeeds by default, as the line above shows, until an answer is set.
    device.SetCreateDeviceAnswer(false);
    device.SetInit3DAnswer(false);
    EXPECT_FALSE(device.CreateDevice(nullptr, nullptr));
    EXPECT_FALSE(device.Init3D(nullptr));

    // The refusal holds for one mode only, 800 by 600 with false as the last mode argument. The
    // same size with true still succeeds, and only then does the viewport become 800 wide.
    device.SetResetDisplayAnswer(800, 600, false, false);
    EXPECT_FALSE(device.ResetDisplay(nullptr, 800, 600, false));
    RenderViewport v;
    device.GetViewport(&v);
    EXPECT_NE(v.width, 800) << "a failed reset keeps the screen size";
    EXPECT_TRUE(device.ResetDisplay(nullptr, 800, 600, true)) << "another mode";
    device.GetViewport(&v);
    EXPECT_EQ(v.width, 800);

    // A refused BeginScene must leave the device outside a scene, or the successful call below
    // would count as nested.
    device.SetBeginSceneAnswer(false);
    EXPECT_FALSE(device.BeginScene());
    EXPECT_FALSE(device.IsInScene());
    device.SetBeginSceneAnswer(true);
    EXPECT_TRUE(device.BeginScene());
    // A nested BeginScene answers false and opens nothing, so a single EndScene closes the scene.
    EXPECT_FALSE(device.BeginScene()) << "inside a scene";
    device.EndScene();
}
