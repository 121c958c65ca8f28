#include "core/MemoryPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct ClassCase
{
    size_t request;
    int classIndex;      // -1: private chunk
    size_t recorded;     // what the block records as its requested size
};

class MemoryPoolClasses : public ::testing::TestWithParam<ClassCase> {};

TEST_P(MemoryPoolClasses, RequestLandsInItsClass)
{
    MemoryPool pool;
    const ClassCase& c = GetParam();
    void* p = pool.Alloc(c.request, nullptr, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << "blocks are 16-byte aligned";
    int cls;
    size_t recorded;
    MemoryPool::Describe(p, &cls, &recorded);
    EXPECT_EQ(cls, c.classIndex);
    EXPECT_EQ(recorded, c.recorded);
    EXPECT_EQ(MemoryPool::ClassFor(c.request), c.classIndex);
    memset(p, 0xAB, c.recorded);  // every requested byte is writable
    pool.Free(p);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MemoryPoolClasses,
                         ::testing::Values(ClassCase{0, 0, 1}, ClassCase{1, 0, 1}, ClassCase{16, 0, 16},
                                           ClassCase{17, 1, 17}, ClassCase{64, 2, 64}, ClassCase{65, 3, 65},
                                           ClassCase{256, 4, 256}, ClassCase{512, 5, 512},
                                           ClassCase{1024, 6, 1024}, ClassCase{1025, -1, 1025},
                                           ClassCase{100000, -1, 100000}));

TEST(MemoryPool, PrivateChunkGoesBackToTheSystem)
{
    MemoryPool pool;
    size_t before = pool.GetBytesFromSystem();
    void* p = pool.Alloc(5000, nullptr, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_GT(pool.GetBytesFromSystem(), before + 5000);
    pool.Free(p);
    EXPECT_EQ(pool.GetBytesFromSystem(), before);
}

TEST(MemoryPool, ClassRefillsWhenItsLastBlockIsHandedOut)
{
    MemoryPool pool;
    ASSERT_EQ(pool.FreeBlocks(0), 1024u);
    size_t chunks = pool.GetChunkCount();
    std::vector<void*> blocks;
    for (int i = 0; i < 1023; ++i)
        blocks.push_back(pool.Alloc(16, nullptr, 0));
    EXPECT_EQ(pool.FreeBlocks(0), 1u);
    EXPECT_EQ(pool.GetChunkCount(), chunks);
    blocks.push_back(pool.Alloc(16, nullptr, 0));  // the 1024th
    EXPECT_EQ(pool.GetChunkCount(), chunks + 1) << "refilled at once";
    EXPECT_EQ(pool.FreeBlocks(0), 1024u);
    for (void* p : blocks)
        ASSERT_NE(p, nullptr);
    for (void* p : blocks)
        pool.Free(p);
    EXPECT_EQ(pool.FreeBlocks(0), 2048u) << "class chunks are kept until the pool goes";
}

TEST(MemoryPool, StatisticsFollowAllocations)
{
    MemoryPool pool;
    size_t used = pool.GetBytesInUse(), overhead = pool.GetOverhead();
    size_t allocs = pool.GetAllocCount();
    void* a = pool.Alloc(40, nullptr, 0);
    void* b = pool.Alloc(3000, nullptr, 0);
    EXPECT_EQ(pool.GetBytesInUse(), used + 3040);
    EXPECT_EQ(pool.GetLastRequestSize(), 3000u);
    EXPECT_EQ(pool.GetAllocCount(), allocs + 2);
    pool.Free(a);
    pool.Free(b);
    EXPECT_EQ(pool.GetBytesInUse(), used);
    EXPECT_EQ(pool.GetOverhead(), overhead);
    EXPECT_EQ(pool.GetAllocCount(), allocs + 2) << "the allocation count only grows";
    pool.Alloc(0, nullptr, 0);
    EXPECT_EQ(pool.GetLastRequestSize(), 1u) << "a request of 0 counts as 1";
}

// The mark stays at the most ever in use: freeing lowers only the bytes in
// use, and it moves again only past its old height.
TEST(MemoryPool, TheHighWaterMarkKeepsTheMostInUseAtOnce)
{
    MemoryPool pool;
    const size_t base = pool.GetBytesInUse();
    EXPECT_GE(pool.GetBytesHighWater(), base);
    void* a = pool.Alloc(100, nullptr, 0);
    void* b = pool.Alloc(2000, nullptr, 0);
    EXPECT_EQ(pool.GetBytesHighWater(), base + 2100);
    pool.Free(b);
    EXPECT_EQ(pool.GetBytesHighWater(), base + 2100);
    void* c = pool.Alloc(1500, nullptr, 0);
    EXPECT_EQ(pool.GetBytesHighWater(), base + 2100);
    void* d = pool.Realloc(c, 2500, nullptr, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_GE(pool.GetBytesHighWater(), base + 2600);
    pool.Free(a);
    pool.Free(d);
    EXPECT_EQ(pool.GetBytesInUse(), base);
    EXPECT_GE(pool.GetBytesHighWater(), base + 2600);
}

TEST(MemoryPool, FreedBlockIsReusedFirst)
{
    MemoryPool pool;
    void* a = pool.Alloc(100, nullptr, 0);
    pool.Free(a);
    EXPECT_EQ(pool.Alloc(120, nullptr, 0), a);
}

// A mass release followed by the same requests (a cache read again after
// its items went) must hand back the very blocks released, each once, with
// no new chunk and the free counts restored.
TEST(MemoryPool, BlocksFreedInBulkAreReusedBeforeAnyNewChunk)
{
    MemoryPool pool;
    const int count = 1500;  // class 1 holds 512 blocks a chunk: three chunks
    std::vector<char*> blocks;
    for (int i = 0; i < count; ++i)
        blocks.push_back(static_cast<char*>(pool.Alloc(20, nullptr, 0)));
    size_t chunks = pool.GetChunkCount(), freeLeft = pool.FreeBlocks(1);
    // Freed in a scattered order (7 and 1500 share no factor).
    for (int i = 0; i < count; ++i)
        pool.Free(blocks[size_t(i) * 7 % count]);
    EXPECT_EQ(pool.FreeBlocks(1), freeLeft + count);
    std::vector<char*> again;
    for (int i = 0; i < count; ++i)
        again.push_back(static_cast<char*>(pool.Alloc(30, nullptr, 0)));
    EXPECT_EQ(pool.GetChunkCount(), chunks) << "no chunk made while freed blocks remain";
    EXPECT_EQ(pool.FreeBlocks(1), freeLeft);
    std::sort(blocks.begin(), blocks.end());
    std::sort(again.begin(), again.end());
    EXPECT_EQ(blocks, again) << "the same blocks, each once";
    for (char* p : again)
        pool.Free(p);
}

struct ReallocCase
{
    const char* name;
    size_t from;  // 0: start from null
    size_t to;
    bool answersNull;
};

class MemoryPoolRealloc : public ::testing::TestWithParam<ReallocCase> {};

TEST_P(MemoryPoolRealloc, KeepsTheCommonBytes)
{
    MemoryPool pool;
    const ReallocCase& c = GetParam();
    size_t used = pool.GetBytesInUse();
    char* p = nullptr;
    if (c.from)
    {
        p = static_cast<char*>(pool.Alloc(c.from, nullptr, 0));
        for (size_t i = 0; i < c.from; ++i)
            p[i] = static_cast<char>(i * 7);
    }
    char* q = static_cast<char*>(pool.Realloc(p, c.to, "file.cpp", 12));
    EXPECT_EQ(q == nullptr, c.answersNull);
    size_t common = c.from < c.to ? c.from : c.to;
    for (size_t i = 0; q && i < common; ++i)
        ASSERT_EQ(q[i], static_cast<char>(i * 7)) << "byte " << i;
    if (q)
    {
        EXPECT_EQ(pool.GetBytesInUse(), used + c.to);
        pool.Free(q);
    }
    EXPECT_EQ(pool.GetBytesInUse(), used) << "nothing leaks";
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryPoolRealloc,
                         ::testing::Values(ReallocCase{"null_to_zero", 0, 0, true},
                                           ReallocCase{"null_to_size", 0, 30, false},
                                           ReallocCase{"to_zero_frees", 50, 0, true},
                                           ReallocCase{"shrink", 200, 10, false},
                                           ReallocCase{"grow_across_classes", 10, 900, false},
                                           ReallocCase{"grow_to_private", 1000, 4000, false},
                                           ReallocCase{"private_to_small", 4000, 8, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A system allocator that refuses once armed.
bool g_refuse = false;
void* RefusingAlloc(size_t n) { return g_refuse ? nullptr : malloc(n); }

TEST(MemoryPool, OutOfMemoryAnswersNullAndRecovers)
{
    MemoryPool pool;
    pool.SetSystemAllocator(RefusingAlloc, free);
    g_refuse = true;
    EXPECT_EQ(pool.Alloc(2000, nullptr, 0), nullptr) << "a private chunk that cannot be made";
    // Drain class 6 (16 blocks); the refill fails, so the next request of the
    // class answers null until a block comes back.
    std::vector<void*> blocks;
    for (int i = 0; i < 16; ++i)
        blocks.push_back(pool.Alloc(1000, nullptr, 0));
    for (void* p : blocks)
        ASSERT_NE(p, nullptr);
    EXPECT_EQ(pool.Alloc(1000, nullptr, 0), nullptr);
    void* kept = blocks.back();
    blocks.pop_back();
    EXPECT_EQ(pool.Realloc(kept, 1000, nullptr, 0), nullptr) << "failed realloc keeps the block";
    pool.Free(kept);
    void* again = pool.Alloc(1000, nullptr, 0);
    EXPECT_EQ(again, kept);
    g_refuse = false;
    pool.Free(again);
    for (void* p : blocks)
        pool.Free(p);
}

TEST(MemoryPoolDeathTest, TrailingGuardDamageEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            MemoryPool pool;
            char* p = static_cast<char*>(pool.Alloc(10, nullptr, 0));
            p[10] = 'x';  // one byte past the request: the tail guard
            pool.Free(p);
        },
        "tail guard damaged");
}

TEST(MemoryPoolDeathTest, HeadGuardDamageEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            MemoryPool pool;
            char* p = static_cast<char*>(pool.Alloc(10, nullptr, 0));
            p[-1] = 0;
            pool.Free(p);
        },
        "head guard damaged");
}

TEST(MemoryPoolDeathTest, CheckAllFindsADamagedLiveBlock)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            MemoryPool pool;
            char* p = static_cast<char*>(pool.Alloc(33, nullptr, 0));
            p[33] = 0;
            pool.CheckAll();
        },
        "tail guard damaged");
}

TEST(MemoryPool, CheckAllPassesAnIntactPool)
{
    MemoryPool pool;
    void* a = pool.Alloc(7, nullptr, 0);
    void* b = pool.Alloc(3000, nullptr, 0);
    pool.CheckAll();  // ends the process on damage
    EXPECT_EQ(pool.GetBytesInUse(), 3007u);
    pool.Free(a);
    pool.Free(b);
    pool.CheckAll();
    EXPECT_EQ(pool.GetBytesInUse(), 0u);
}

// A large-page source over aligned memory with a small page, so that a
// test can see every mapping and release the pool asks for.
const size_t kTestPage = 64 * 1024;

struct Mapping
{
    void* base;
    size_t bytes;
};
std::vector<Mapping> g_mapped;
std::vector<Mapping> g_unmapped;
bool g_mapRefuses = false;

void* TestMap(size_t bytes)
{
    if (g_mapRefuses)
        return nullptr;
    void* p = aligned_alloc(kTestPage, bytes);
    g_mapped.push_back({p, bytes});
    return p;
}

void TestUnmap(void* p, size_t bytes)
{
    g_unmapped.push_back({p, bytes});
    free(p);
}

size_t g_systemFrees = 0;
void CountingFree(void* p)
{
    ++g_systemFrees;
    free(p);
}

class MemoryPoolLargePages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_mapped.clear();
        g_unmapped.clear();
        g_mapRefuses = false;
        g_systemFrees = 0;
        pool.SetSystemAllocator(malloc, CountingFree);
        pool.SetLargePageSource(TestMap, TestUnmap, kTestPage);
    }
    MemoryPool pool;
};

// The chunk's bytes are its 32-byte header and one block of 16 + request
// + 4 bytes rounded to 16: half a page (32 KB) is reached at a request of
// 32701, a whole page is left at 65485.
struct LargeCase
{
    size_t request;
    size_t mapped;  // 0: from the system allocator
};

class MemoryPoolLargeSizes : public MemoryPoolLargePages, public ::testing::WithParamInterface<LargeCase> {};

TEST_P(MemoryPoolLargeSizes, HalfAPageOrMoreIsMappedInWholePages)
{
    const LargeCase& c = GetParam();
    const size_t before = pool.GetBytesFromSystem();
    char* p = static_cast<char*>(pool.Alloc(c.request, nullptr, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    memset(p, 0x5A, c.request);
    EXPECT_EQ(MemoryPool::InLargePages(p), c.mapped != 0);
    if (c.mapped)
    {
        ASSERT_EQ(g_mapped.size(), 1u);
        EXPECT_EQ(g_mapped[0].bytes, c.mapped);
        // The chunk's and the block's headers lead the page.
        EXPECT_EQ(p, static_cast<char*>(g_mapped[0].base) + 48);
        EXPECT_EQ(pool.GetBytesFromSystem(), before + c.mapped);
    }
    else
    {
        EXPECT_TRUE(g_mapped.empty());
    }
    pool.CheckAll();
    pool.Free(p);
    EXPECT_EQ(pool.GetBytesFromSystem(), before);
    if (c.mapped)
    {
        ASSERT_EQ(g_unmapped.size(), 1u);
        EXPECT_EQ(g_unmapped[0].base, g_mapped[0].base);
        EXPECT_EQ(g_unmapped[0].bytes, c.mapped);
        EXPECT_EQ(g_systemFrees, 0u);
    }
    else
    {
        EXPECT_TRUE(g_unmapped.empty());
        EXPECT_EQ(g_systemFrees, 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MemoryPoolLargeSizes,
                         ::testing::Values(LargeCase{32700, 0}, LargeCase{32701, kTestPage},
                                           LargeCase{65484, kTestPage}, LargeCase{65485, 2 * kTestPage},
                                           LargeCase{200000, 4 * kTestPage}));

TEST_F(MemoryPoolLargePages, RefusedPagesFallBackToTheSystemAllocator)
{
    g_mapRefuses = true;
    char* p = static_cast<char*>(pool.Alloc(100000, nullptr, 0));
    ASSERT_NE(p, nullptr);
    memset(p, 1, 100000);
    EXPECT_FALSE(MemoryPool::InLargePages(p));
    pool.Free(p);
    EXPECT_EQ(g_systemFrees, 1u);
    EXPECT_TRUE(g_unmapped.empty());
}

TEST_F(MemoryPoolLargePages, AMappedBlockGoesBackToItsOwnSource)
{
    // A realloc out of the pages keeps the bytes and unmaps them; a chunk
    // mapped before the source changed still goes back to the old one,
    // also when the pool itself ends with it live.
    char* p = static_cast<char*>(pool.Alloc(40000, nullptr, 0));
    ASSERT_TRUE(p && MemoryPool::InLargePages(p));
    for (int i = 0; i < 100; ++i)
        p[i] = char(i);
    char* q = static_cast<char*>(pool.Realloc(p, 100, nullptr, 0));
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(MemoryPool::InLargePages(q));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(q[i], char(i));
    ASSERT_EQ(g_unmapped.size(), 1u);
    pool.Free(q);
    {
        MemoryPool ending;
        ending.SetLargePageSource(TestMap, TestUnmap, kTestPage);
        void* live = ending.Alloc(40000, nullptr, 0);
        ASSERT_TRUE(live && MemoryPool::InLargePages(live));
        ending.SetLargePageSource(TestMap, TestUnmap, 0);
        EXPECT_FALSE(MemoryPool::InLargePages(ending.Alloc(40000, nullptr, 0))) << "no page size maps nothing";
        EXPECT_EQ(g_mapped.size(), 2u);
    }
    ASSERT_EQ(g_unmapped.size(), 2u);
    EXPECT_EQ(g_unmapped[1].base, g_mapped[1].base);
}

TEST(MemoryPool, TheSystemsLargePagesHoldABlock)
{
    // The default source, also when restored: where the system has large
    // pages, a block of a page and a half lies in two of them, its chunk on
    // a page boundary.
    MemoryPool pool;
    g_mapped.clear();
    pool.SetLargePageSource(TestMap, TestUnmap, kTestPage);
    pool.SetLargePageSource(nullptr, nullptr, 0);
    const size_t size = 3 * (size_t(1) << 20);
    char* p = static_cast<char*>(pool.Alloc(size, nullptr, 0));
    ASSERT_NE(p, nullptr);
    memset(p, 0x11, size);
    EXPECT_TRUE(g_mapped.empty());
    if (MemoryPool::InLargePages(p))
    {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p - 48) % (size_t(2) << 20), 0u);
    }
    pool.CheckAll();
    pool.Free(p);
}

TEST(MemoryPoolDeathTest, AMappedBlocksGuardsAreChecked)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            MemoryPool pool;
            pool.SetLargePageSource(TestMap, TestUnmap, kTestPage);
            char* p = static_cast<char*>(pool.Alloc(40000, nullptr, 0));
            p[40000] = 'x';
            pool.Free(p);
        },
        "tail guard damaged");
}

// The size classes' chunks cut from large pages. Class 6 (1,000-byte
// requests) holds 16 blocks of 1,056 bytes a chunk: 16,928 bytes with the
// chunk's header, 16,960 on whole lines, so a 64 KB page holds three behind
// its 64-byte head.
class MemoryPoolSmallChunkPages : public MemoryPoolLargePages
{
protected:
    static const size_t kChunkLine = 16960;
    static const size_t kPageHead = 64;

    // Blocks of class 6 until n refills beyond the first chunk have run.
    std::vector<char*> TakeClass6(int refills)
    {
        std::vector<char*> blocks;
        for (int i = 0; i < 16 * (refills + 1); ++i)
        {
            blocks.push_back(static_cast<char*>(pool.Alloc(1000, nullptr, 0)));
            EXPECT_NE(blocks.back(), nullptr);
        }
        return blocks;
    }
    static bool Within(const char* p, const Mapping& m)
    {
        return p >= static_cast<char*>(m.base) && p + 1000 <= static_cast<char*>(m.base) + m.bytes;
    }
};

TEST_F(MemoryPoolSmallChunkPages, RefillsAreCutFromOnePageAfterAnother)
{
    pool.SetSmallChunkPages(TestMap, TestUnmap, kTestPage);
    std::vector<char*> blocks = TakeClass6(4);
    ASSERT_EQ(g_mapped.size(), 2u);
    for (const Mapping& m : g_mapped)
        EXPECT_EQ(m.bytes, kTestPage);
    // Blocks are handed from the lowest address of a chunk up: each refill's
    // first block sits behind the page's head, the chunks before it in the
    // page and its own chunk's header.
    for (int refill = 1; refill <= 4; ++refill)
    {
        char* first = blocks[size_t(16 * refill)];
        const Mapping& page = g_mapped[refill <= 3 ? 0 : 1];
        const size_t slot = refill <= 3 ? size_t(refill - 1) : 0;
        EXPECT_EQ(first, static_cast<char*>(page.base) + kPageHead + slot * kChunkLine + 32 + 16) << refill;
        for (int k = 0; k < 16; ++k)
            EXPECT_TRUE(Within(blocks[size_t(16 * refill + k)], page)) << refill << " " << k;
    }
    for (size_t k = 0; k < 16; ++k)
        EXPECT_FALSE(Within(blocks[k], g_mapped[0]) || Within(blocks[k], g_mapped[1]))
            << "the chunk made with the pool came from the system allocator";
    for (char* b : blocks)
        memset(b, 0x3C, 1000);
    pool.CheckAll();
    for (char* b : blocks)
        pool.Free(b);
    EXPECT_TRUE(g_unmapped.empty()) << "a class's chunks stay while the pool lives";
}

TEST_F(MemoryPoolSmallChunkPages, ThePagesGoBackWhenThePoolEndsEachToItsSource)
{
    // A source changed under a page being cut: the next chunk starts a page
    // of the new size, and every page goes back once, with its own size.
    {
        MemoryPool ending;
        ending.SetSystemAllocator(malloc, CountingFree);
        ending.SetSmallChunkPages(TestMap, TestUnmap, kTestPage);
        std::vector<void*> blocks;
        for (int i = 0; i < 32; ++i)
            blocks.push_back(ending.Alloc(1000, nullptr, 0));
        ending.SetSmallChunkPages(TestMap, TestUnmap, 2 * kTestPage);
        for (int i = 0; i < 16; ++i)
            blocks.push_back(ending.Alloc(1000, nullptr, 0));
        ASSERT_EQ(g_mapped.size(), 2u);
        EXPECT_EQ(g_mapped[0].bytes, kTestPage);
        EXPECT_EQ(g_mapped[1].bytes, 2 * kTestPage);
        for (void* b : blocks)
            ending.Free(b);
        EXPECT_TRUE(g_unmapped.empty());
        g_systemFrees = 0;
    }
    ASSERT_EQ(g_unmapped.size(), 2u);
    for (const Mapping& m : g_mapped)
    {
        const auto back = std::find_if(g_unmapped.begin(), g_unmapped.end(),
                                       [&](const Mapping& u) { return u.base == m.base; });
        ASSERT_NE(back, g_unmapped.end());
        EXPECT_EQ(back->bytes, m.bytes);
    }
    EXPECT_EQ(g_systemFrees, size_t(MemoryPool::kClassCount)) << "only the chunks made with the pool were the system's";
}

TEST_F(MemoryPoolSmallChunkPages, WhatCannotBeCutComesFromTheSystemAllocator)
{
    struct Case
    {
        const char* what;
        size_t pageBytes;
        bool refuse;
        size_t pagesAfterwards;  // pages mapped once the source gives them again
    };
    const Case cases[] = {
        {"a refused page turns the pages off", kTestPage, true, 0},
        {"a page smaller than the chunk", 16384, false, 0},
        {"no page size", 0, false, 0},
        {"a page size that is not a power of two", 3 * 16384, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_mapped.clear();
        MemoryPool p;
        p.SetSmallChunkPages(TestMap, TestUnmap, c.pageBytes);
        g_mapRefuses = c.refuse;
        std::vector<void*> blocks;
        for (int i = 0; i < 48; ++i)
        {
            blocks.push_back(p.Alloc(1000, nullptr, 0));
            ASSERT_NE(blocks.back(), nullptr);
            if (i == 20)
                g_mapRefuses = false;
        }
        EXPECT_EQ(g_mapped.size(), c.pagesAfterwards);
        for (void* b : blocks)
            p.Free(b);
        g_mapRefuses = false;
    }
}

TEST(MemoryPoolDeathTest, ABlockInACutChunkHasItsGuardsChecked)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            MemoryPool pool;
            pool.SetSmallChunkPages(TestMap, TestUnmap, kTestPage);
            std::vector<char*> blocks;
            for (int i = 0; i < 17; ++i)
                blocks.push_back(static_cast<char*>(pool.Alloc(1000, nullptr, 0)));
            blocks.back()[1000] = 'x';
            pool.Free(blocks.back());
        },
        "tail guard damaged");
}

}  // namespace
