// The out-of-line container: reads of one never written take no memory and
// answer empty; once written it behaves as a member container would, its
// elements staying where they are until the holder goes.
#include "core/OnDemand.h"

#include "core/Kernel.h"
#include "core/MemoryPool.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

typedef std::vector<int, KernelAllocator<int>> IntList;
typedef std::map<int, int, std::less<int>, KernelAllocator<std::pair<const int, int>>> IntMap;

// The pool's allocation count, read before and after a step to see whether the step took memory.
size_t KernelAllocations()
{
    return g_Kernel->m_pool->GetAllocCount();
}

TEST(OnDemand, ReadsOfAContainerNeverWrittenTakeNoMemory)
{
    OnDemand<IntList> list;
    OnDemand<IntMap> map;
    // Taken after both holders are constructed, so the comparison covers the reads alone.
    const size_t before = KernelAllocations();
    int visited = 0;
    // Adding one makes an element of value zero show up in visited too.
    for (int value : list)
        visited += value + 1;
    for (auto& entry : map)
        visited += entry.second + 1;
    const OnDemand<IntMap>& constMap = map;
    for (const auto& entry : constMap)
        visited += entry.second + 1;
    EXPECT_EQ(visited, 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.size(), 0u);
    EXPECT_TRUE(map.find(3) == map.end()) << "nothing is found";
    EXPECT_TRUE(constMap.find(3) == constMap.end());
    EXPECT_EQ(map.erase(3), 0u);
    EXPECT_TRUE(map.Get().empty());
    list.clear();
    IntList none;
    list.swap(none);
    EXPECT_EQ(KernelAllocations(), before) << "no read, clear or empty swap makes the container";
}

TEST(OnDemand, AWrittenContainerKeepsItsElementsInPlace)
{
    OnDemand<IntMap> map;
    map.emplace(1, 10);
    map.emplace(2, 20);
    // Kept across the next write to compare addresses, not values.
    const int* first = &map.find(1)->second;
    map.emplace(3, 30);
    EXPECT_EQ(first, &map.find(1)->second) << "the container is not moved by later writes";
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map.erase(2), 1u);
    EXPECT_TRUE(map.find(2) == map.end());
    // This is the address of the container itself; the emplace after clear would change it if
    // clear had thrown the container away.
    const IntMap* made = &map.Get();
    map.clear();
    EXPECT_TRUE(map.empty());
    map.emplace(4, 40);
    EXPECT_EQ(made, &map.Get()) << "clear keeps the container, as a member's would";

    OnDemand<IntList> list;
    list.push_back(5);
    list.emplace_back(6);
    EXPECT_EQ(list.back(), 6);
    list[0] = 7;
    IntList taken;
    // The swap hands {7, 6} to taken and leaves the list empty. The second swap brings them back,
    // and pop_back then drops the 6.
    list.swap(taken);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(taken, (IntList{7, 6}));
    list.swap(taken);
    list.pop_back();
    EXPECT_EQ(list.Get(), (IntList{7}));
}

}  // namespace
