// GSModelArena and the models that take their geometry from one: blocks lie
// in the order they are asked for, a large block takes a chunk of its own,
// and a model's vertices and indices are one block wherever they come from.
#include "GsmBuilder.h"

#include "gsmodel/GSModel.h"
#include "gsmodel/GSModelArena.h"
#include "plugins/RecordingRenderDevice.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {
namespace arena {

using test::GsmTriangle;
using test::GsmVertex;

const size_t kGap = GSModelArena::kGap;
const size_t kChunkAllocation = GSModelArena::kChunkHeader + GSModelArena::kChunkBytes;

const unsigned char* Bytes(const void* p)
{
    return static_cast<const unsigned char*>(p);
}

size_t Rounded(size_t bytes)
{
    return (bytes + GSModelArena::kAlignment - 1) / GSModelArena::kAlignment * GSModelArena::kAlignment;
}

// Where the arena's next block starts when the last one was bytes at p.
const unsigned char* Behind(const void* p, size_t bytes)
{
    return Bytes(p) + Rounded(bytes) + kGap;
}

TEST(GSModelArena, BlocksFollowOneAnotherAndALargeOneTakesAChunkOfItsOwn)
{
    GSModelArena arena;
    void* a = arena.Allocate(40);
    void* b = arena.Allocate(0);
    // Larger than the rest of the chunk the small blocks share.
    const size_t largeBytes = GSModelArena::kChunkBytes;
    void* large = arena.Allocate(largeBytes);
    void* c = arena.Allocate(20);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    ASSERT_NE(nullptr, large);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(Behind(a, 40), b);
    // The small blocks go on behind the last small one.
    EXPECT_EQ(Behind(b, 1), c);
    EXPECT_EQ(2u, arena.GetChunkCount());
    for (void* p : {a, b, large, c})
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % GSModelArena::kAlignment);
    // Every block holds what it was asked for (the sanitizer build would
    // stop at a byte that belongs to no block).
    std::memset(a, 1, 40);
    std::memset(b, 2, 1);
    std::memset(large, 3, largeBytes);
    std::memset(c, 4, 20);
    EXPECT_EQ(1, Bytes(a)[39]);
    EXPECT_EQ(4, Bytes(c)[0]);

    arena.Clear();
    EXPECT_EQ(0u, arena.GetChunkCount());
    EXPECT_NE(nullptr, arena.Allocate(8));
    EXPECT_EQ(1u, arena.GetChunkCount());
}

// A block that does not fit the rest of the chunk but is no larger than
// kOwnChunkAbove starts the next shared chunk; what is left behind is less
// than that block.
TEST(GSModelArena, ASmallBlockThatDoesNotFitStartsTheNextChunk)
{
    GSModelArena arena;
    const size_t size = GSModelArena::kOwnChunkAbove - 64;
    std::vector<const unsigned char*> blocks;
    while (arena.GetChunkCount() < 2)
    {
        blocks.push_back(Bytes(arena.Allocate(size)));
        ASSERT_NE(nullptr, blocks.back());
    }
    ASSERT_GE(blocks.size(), 3u);
    for (size_t i = 1; i + 1 < blocks.size(); ++i)
        EXPECT_EQ(Behind(blocks[i - 1], size), blocks[i]);
    size_t inFirst = blocks.size() - 1;
    EXPECT_LT(GSModelArena::kChunkBytes - inFirst * (Rounded(size) + kGap), Rounded(size) + kGap);
}

TEST(GSModelArena, AFailedChunkAnswersNullAndTheArenaGoesOn)
{
    GSModelArena arena;
    {
        test::FailAllocationOfSize fail(kChunkAllocation);
        EXPECT_EQ(nullptr, arena.Allocate(8));
        EXPECT_EQ(1, fail.Hits());
        EXPECT_EQ(0u, arena.GetChunkCount());
    }
    void* a = arena.Allocate(8);
    EXPECT_NE(nullptr, a);
    EXPECT_EQ(nullptr, arena.Allocate(SIZE_MAX - 8));
    EXPECT_EQ(Behind(a, 8), arena.Allocate(8));
}

const std::vector<GsmVertex> kVertices = {
    {1, 2, 3, 0.1f, 0.2f, 0.3f, 0.5f, 0.6f},
    {4, 5, 6, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f},
    {-7, 8, -9, -0.7f, 0.8f, -0.9f, 0.9f, 1.0f},
    {2, 2, 2, 0, 1, 0, 0, 0},
};
const std::vector<GsmTriangle> kTriangles = {{0, 1, 2}, {3, 2, 1}};

class GSModelArenaLoad : public ::testing::Test
{
protected:
    std::string Write(const std::string& bytes, const std::string& name)
    {
        std::string path = m_dir.file(name);
        test::WriteFile(path, bytes);
        return path;
    }
    std::string Stream() { return Write(StreamBytes(), "stream.gsm"); }
    std::string Container()
    {
        return Write(test::ChunkContainer({{1, test::GsmChunkHeader(uint32_t(kVertices.size()),
                                                                   uint32_t(kTriangles.size()), 0, "r.tga")},
                                           {2, test::GsmVertices(kVertices)},
                                           {3, test::GsmTriangles(kTriangles)}},
                                          "GSM", 2),
                     "container.gsm");
    }
    static std::string StreamBytes()
    {
        return test::GsmStream(3, uint32_t(kVertices.size()), uint32_t(kTriangles.size()), 0, "r.tga",
                               test::GsmVertices(kVertices), test::GsmTriangles(kTriangles));
    }

    test::TempDir m_dir;
    RecordingRenderDevice m_device;
};

void ExpectSameGeometry(const GSModel& a, const GSModel& b)
{
    ASSERT_EQ(a.GetVertexCount(), b.GetVertexCount());
    ASSERT_EQ(a.GetTriangleCount(), b.GetTriangleCount());
    EXPECT_EQ(0, std::memcmp(a.GetVertices(), b.GetVertices(), size_t(a.GetVertexCount()) * GSModel::kVertexStride));
    EXPECT_EQ(0, std::memcmp(a.GetIndices(), b.GetIndices(), size_t(a.GetTriangleCount()) * 6));
    const CVector corners[4] = {a.GetBoxMin(), b.GetBoxMin(), a.GetBoxMax(), b.GetBoxMax()};
    for (int k = 0; k < 4; k += 2)
    {
        EXPECT_EQ(corners[k].x, corners[k + 1].x);
        EXPECT_EQ(corners[k].y, corners[k + 1].y);
        EXPECT_EQ(corners[k].z, corners[k + 1].z);
    }
}

// Both forms: the indices lie right behind the vertices, and from an arena
// the block lies right behind the arena's last one; the model holds and
// saves what a model loaded from the kernel does.
TEST_F(GSModelArenaLoad, TheGeometryIsOneBlockBehindTheArenasLastBlock)
{
    for (const std::string& path : {Stream(), Container()})
    {
        SCOPED_TRACE(path);
        GSModel own(&m_device);
        ASSERT_TRUE(own.Load(path.c_str()));
        const size_t vertexBytes = kVertices.size() * GSModel::kVertexStride;
        EXPECT_EQ(Bytes(own.GetVertices()) + vertexBytes, Bytes(own.GetIndices()));

        GSModelArena arena;
        void* before = arena.Allocate(100);
        GSModel model(&m_device);
        ASSERT_TRUE(model.Load(path.c_str(), &arena));
        EXPECT_EQ(Behind(before, 100), Bytes(model.GetVertices()));
        EXPECT_EQ(Bytes(model.GetVertices()) + vertexBytes, Bytes(model.GetIndices()));
        EXPECT_EQ(Behind(model.GetVertices(), vertexBytes + kTriangles.size() * 6), arena.Allocate(1));
        ExpectSameGeometry(own, model);

        std::string a = m_dir.file("own.gsm"), b = m_dir.file("arena.gsm");
        ASSERT_TRUE(own.Save(a.c_str()));
        ASSERT_TRUE(model.Save(b.c_str()));
        EXPECT_EQ(test::ReadFile(a), test::ReadFile(b));
    }
}

// A model from an arena that loads again without one takes the kernel's
// memory; it gives back only what it owns (a free of the arena's block
// would end the process) and leaves the arena as it was.
TEST_F(GSModelArenaLoad, ALaterLoadWithoutTheArenaTakesTheKernelsMemory)
{
    GSModelArena arena;
    GSModel model(&m_device);
    ASSERT_TRUE(model.Load(Stream().c_str(), &arena));
    const float* inArena = model.GetVertices();
    const size_t chunks = arena.GetChunkCount();
    void* next = arena.Allocate(1);

    const std::vector<GsmVertex> other = {{9, 9, 9, 0, 0, 1, 0, 0}, {8, 8, 8, 0, 0, 1, 0, 0}, {7, 7, 7, 0, 0, 1, 0, 0}};
    std::string path = Write(test::GsmStream(3, 3, 1, 0, "r.tga", test::GsmVertices(other),
                                             test::GsmTriangles({{0, 1, 2}})),
                             "other.gsm");
    ASSERT_TRUE(model.Load(path.c_str()));
    EXPECT_NE(inArena, model.GetVertices());
    EXPECT_EQ(9.0f, model.GetVertices()[0]);
    EXPECT_EQ(Bytes(model.GetVertices()) + 3 * GSModel::kVertexStride, Bytes(model.GetIndices()));
    EXPECT_EQ(chunks, arena.GetChunkCount());
    EXPECT_EQ(Behind(next, 1), arena.Allocate(1));
    // The arena's block still holds the first model's vertices.
    EXPECT_EQ(1.0f, inArena[0]);

    ASSERT_TRUE(model.Load(Stream().c_str()));
    GSModel own(&m_device);
    ASSERT_TRUE(own.Load(Stream().c_str()));
    ExpectSameGeometry(own, model);
    model.Unload();
    EXPECT_EQ(nullptr, model.GetVertices());
    EXPECT_EQ(nullptr, model.GetIndices());
}

TEST_F(GSModelArenaLoad, AnArenaWithoutMemoryRefusesTheModelWithALine)
{
    std::string path = Stream();
    GSModelArena arena;
    GSModel model(&m_device);
    test::KernelLog log;
    {
        test::FailAllocationOfSize fail(kChunkAllocation);
        EXPECT_FALSE(model.Load(path.c_str(), &arena));
        EXPECT_EQ(1, fail.Hits());
    }
    EXPECT_TRUE(log.Contains(path + ": out of memory for 140 bytes"));
    EXPECT_EQ(0u, model.GetVertexCount());
    EXPECT_EQ(nullptr, model.GetVertices());
    EXPECT_EQ(nullptr, model.GetIndices());
    EXPECT_EQ(0u, arena.GetChunkCount());
    EXPECT_TRUE(model.Load(path.c_str(), &arena));
}

}  // namespace arena
}  // namespace
