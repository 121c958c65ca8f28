// The scene servers' static tables and the object pool.
#include "models/ModelTextures.h"
#include "PoolManager.h"
#include "models/SoundTypeNames.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Start values: every other test leaves the tables alone, and this one runs
// in its own process before any change.
TEST(StaticTables, StartValues)
{
    EXPECT_EQ(std::string(g_SoundTypeNames[0].c_str()), "SINGLE");
    EXPECT_EQ(std::string(g_SoundTypeNames[1].c_str()), "DOUBLE");
    EXPECT_EQ(std::string(g_SoundTypeNames[2].c_str()), "TRIPLE");
    EXPECT_EQ(std::string(g_SoundTypeNames[3].c_str()), "FAKE");
    EXPECT_TRUE(ModelTextureTable.empty());
    EXPECT_EQ(std::string(g_CubeMapName.c_str()), "lobbycube.dds");
    EXPECT_EQ(std::string(g_CubeMapPath.c_str()), "data/models/textures/lobbycube.dds");
}

struct Pooled
{
    KERNEL_ALLOCATED
    int m_poolIndex = -1;
    int payload = 0;
};

TEST(PoolManager, BuiltForNObjects)
{
    for (int n : {0, 1, 5})
    {
        PoolManager<Pooled> pool(n);
        ASSERT_EQ(pool.GetCount(), n);
        std::vector<int> free(pool.GetFreeQueue().begin(), pool.GetFreeQueue().end());
        std::vector<int> all;
        for (int i = 0; i < n; ++i)
        {
            all.push_back(i);
            ASSERT_NE(pool.Get(i), nullptr);
            EXPECT_EQ(pool.Get(i)->m_poolIndex, i);
        }
        EXPECT_EQ(free, all) << n;
        EXPECT_EQ(pool.Get(n), nullptr);
    }
}

TEST(PoolManager, HandsOutFreeObjectsAndGrows)
{
    PoolManager<Pooled> pool(2);
    Pooled* a = pool.Acquire();
    Pooled* b = pool.Acquire();
    EXPECT_EQ(a->m_poolIndex, 1);  // the last freed first
    EXPECT_EQ(b->m_poolIndex, 0);
    EXPECT_EQ(pool.GetFreeCount(), 0);
    Pooled* c = pool.Acquire();  // none free: the pool grows
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_poolIndex, 2);
    EXPECT_EQ(pool.GetCount(), 3);
    pool.Release(a);
    EXPECT_EQ(pool.Acquire(), a);
    test::AssertRecorder asserts;
    Pooled stranger;
    stranger.m_poolIndex = 1;
    pool.Release(&stranger);
    EXPECT_EQ(asserts.expressions().size(), 1u);
    EXPECT_EQ(pool.GetFreeCount(), 0);
}

TEST(PoolManager, ASecondReleaseIsRefusedAndTheObjectHandedOutOnce)
{
    PoolManager<Pooled> pool(1);
    Pooled* a = pool.Acquire();
    ASSERT_NE(a, nullptr);
    pool.Release(a);
    test::AssertRecorder asserts;
    pool.Release(a);
    EXPECT_EQ(asserts.expressions().size(), 1u);
    EXPECT_EQ(pool.GetFreeCount(), 1);
    Pooled* first = pool.Acquire();
    Pooled* second = pool.Acquire();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Released once more after being handed out again, it is free as usual.
    pool.Release(first);
    EXPECT_EQ(pool.GetFreeCount(), 1);
    EXPECT_EQ(asserts.expressions().size(), 1u);
}

}  // namespace
