/*
 * Checks the small helpers of Utils: rounding, ratios, distances in the plane, lookups in paths
 * and nodes, the size of the world and, at most length, IndexedHeap. The heap orders item numbers
 * by keys that stay in the caller's memory and writes each item's slot back there if it is given a
 * place for it. A caller who lowers a key must then call SiftUp with the item's current slot.
 * Several tests check the slots after each step, because that call depends on them.
 */
#include "Server/Utils.h"

#include "ServerTestSupport.h"
#include "SizedWorld.h"
#include "core/Random.h"
#include "scene/SceneWorld.h"
#include "scene/SgNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

TEST(Rounding, PricesAndAmounts)
{
    // Halves go to the even neighbour: 6.5 gives 6 and 7.5 gives 8. A price is at least 1, even
    // for -4. An amount of 0.0001 or more is at least 1, but 0.00005 and negative values give 0.
    // Values too large for an int stop at INT_MAX.
    struct Row
    {
        float value;
        int price, amount;
    } rows[] = {
        {0.2f, 1, 1},    {6.5f, 6, 6},   {7.5f, 8, 8}, {2.5f, 2, 2}, {1.0f, 1, 1}, {0.00005f, 1, 0},
        {0.3f, 1, 1},    {-4.0f, 1, 0},  {3.4f, 3, 3}, {0.0001f, 1, 1},
        {1e12f, INT_MAX, INT_MAX},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.price, RoundPrice(row.value)) << row.value;
        EXPECT_EQ(row.amount, RoundAmount(row.value)) << row.value;
    }
}

TEST(Rounding, NearestIntStaysInsideTheIntRange)
{
    struct Row
    {
        float value;
        // Values beyond the int range, infinities included, stop at its ends, since converting
        // them directly is undefined in C++. NaN gives 0.
        int nearest;
    } rows[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {-0.4f, 0}, {1e12f, INT_MAX}, {-1e12f, INT_MIN},
                {INFINITY, INT_MAX}, {-INFINITY, INT_MIN}, {NAN, 0}};
    for (const Row& row : rows)
        EXPECT_EQ(row.nearest, NearestInt(row.value)) << row.value;
}

TEST(Durability, RatiosOfTheCurrentToTheMaximum)
{
    Durability d;
    d.m_value = 25;
    d.m_max = 100;
    EXPECT_FLOAT_EQ(0.25f, d.GetRatio());
    // 0.5625 is 0.75 * 0.75, the square of the missing share.
    EXPECT_FLOAT_EQ(0.5625f, d.GetRepairRatio());
    // So small a maximum counts as none, and both ratios are 0 instead of a huge quotient.
    d.m_max = 0.0005f;
    EXPECT_FLOAT_EQ(0.0f, d.GetRatio());
    EXPECT_FLOAT_EQ(0.0f, d.GetRepairRatio());
}

TEST(CeilSqrt, RoundsUp)
{
    struct Row
    {
        // 46340 squared is 2147395600 and still fits an int, but 46341 squared does not, so the
        // root of INT_MAX cannot be confirmed by squaring in int. Negative input gives 0.
        int n, root;
    } rows[] = {{16, 4}, {17, 5}, {0, 0}, {1, 1}, {2, 2}, {15, 4}, {INT_MAX, 46341}, {46340 * 46340, 46340}, {-3, 0}};
    for (const Row& row : rows)
        EXPECT_EQ(row.root, CeilSqrt(row.n)) << row.n;
}

TEST(IsFarFromOthers, OnlyThePlaneCountsAndTheSkippedPointIsIgnored)
{
    const CVector points[] = {CVector(0, 0, 0), CVector(3, 100, 0), CVector(10, 0, 10)};
    // The nearest point is 5 m away. The two distances are added: 2 + 2.9 = 4.9 is still less than
    // that, 2 + 3.1 = 5.1 is not.
    EXPECT_TRUE(IsFarFromOthers(CVector(0, 0, 5), points, 3, 2, 2.9f, -1));
    EXPECT_FALSE(IsFarFromOthers(CVector(0, 0, 5), points, 3, 2, 3.1f, -1));
    // The point at 3 m is nearer than 5 m whatever its height...
    EXPECT_FALSE(IsFarFromOthers(CVector(0, -50, 0), points, 3, 2, 3, 0));
    // ...unless it is the one skipped; then only the far one is left.
    EXPECT_TRUE(IsFarFromOthers(CVector(0, 0, 0), points, 3, 1, 1, 0));
    // Skipping the third point leaves the first one, which lies exactly at the tested place.
    EXPECT_FALSE(IsFarFromOthers(CVector(0, 0, 0), points, 3, 1, 1, 2));
    // With no points there is nothing to be near to, and the null array is not read.
    EXPECT_TRUE(IsFarFromOthers(CVector(0, 0, 0), nullptr, 0, 1, 1, -1));
}

// GetPoint has no range check, and its cast would turn -1 into a huge index, so GetPathPoint has
// to refuse bad indices before calling it.
class TestPath : public IPathPoints
{
public:
    int GetPointCount() const override { return static_cast<int>(points.size()); }
    bool IsEmpty() const override { return points.empty(); }
    CVector GetPoint(int index) const override { return points[static_cast<size_t>(index)]; }
    std::vector<CVector> points;
};

TEST(GetPathPoint, AnswersThePointsOfAPath)
{
    TestPath path;
    CVector out(9, 9, 9);
    EXPECT_FALSE(GetPathPoint(nullptr, 0, out));
    EXPECT_FALSE(GetPathPoint(&path, 0, out));
    path.points = {CVector(1, 2, 3), CVector(4, 5, 6)};
    ASSERT_TRUE(GetPathPoint(&path, 1, out));
    EXPECT_FLOAT_EQ(5.0f, out.y);
    EXPECT_FALSE(GetPathPoint(&path, 2, out));
    EXPECT_FALSE(GetPathPoint(&path, -1, out));
    // The refused lookups left the earlier result in place.
    EXPECT_FLOAT_EQ(5.0f, out.y);
}

TEST(GetNodeInterface, ANodesModelInstanceIsItsFirstUserSlot)
{
    EXPECT_EQ(nullptr, GetNodeInterface(nullptr));
    Object plain;
    EXPECT_EQ(nullptr, GetNodeInterface(&plain));
    SgNode node;
    EXPECT_EQ(nullptr, GetNodeInterface(&node));
    // Only the address matters: it is compared as a pointer and not used as a model instance.
    int stand_in = 0;
    intptr_t word = reinterpret_cast<intptr_t>(&stand_in);
    ASSERT_TRUE(node.SetPropertyRaw(1, &word));
    EXPECT_EQ(reinterpret_cast<AnimatedModelInstance*>(&stand_in), GetNodeInterface(&node));
    // Empty the slot before the locals are destroyed, because stand_in goes before node and the
    // slot would still hold its address.
    word = 0;
    node.SetPropertyRaw(1, &word);
}

// Every item in the heap knows its position, and positions are distinct.
void ExpectPositionsKept(const std::vector<int>& positions, const std::vector<uint32_t>& inHeap, unsigned count)
{
    std::vector<int> seen;
    for (uint32_t item : inHeap)
    {
        int p = positions[item];
        EXPECT_GE(p, 0);
        EXPECT_LT(p, static_cast<int>(count));
        seen.push_back(p);
    }
    // Sorting puts equal positions side by side, where adjacent_find would meet them.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen.end(), std::adjacent_find(seen.begin(), seen.end()));
}

TEST(IndexedHeap, PopsInKeyOrderAndKeepsThePositions)
{
    const std::vector<uint32_t> keys{5, 3, 4, 1};
    std::vector<int> positions(4, -1);
    IndexedHeap heap;
    // Two children per node, room for four items. Keys and positions are used in place, so both
    // vectors must outlive the heap and keep their storage.
    ASSERT_TRUE(heap.Init(2, 4, keys.data(), positions.data()));
    std::vector<uint32_t> inHeap;
    for (uint32_t item = 0; item < 4; ++item)
    {
        heap.Push(item);
        inHeap.push_back(item);
        ExpectPositionsKept(positions, inHeap, heap.GetCount());
    }
    uint32_t top = 99;
    ASSERT_TRUE(heap.Top(top));
    EXPECT_EQ(3u, top);
    EXPECT_EQ(0, positions[3]);
    std::vector<uint32_t> order;
    uint32_t item = 0;
    while (heap.Pop(item))
    {
        order.push_back(item);
        // Take the popped item out first, as its position no longer describes a slot in use.
        inHeap.erase(std::find(inHeap.begin(), inHeap.end(), item));
        ExpectPositionsKept(positions, inHeap, heap.GetCount());
    }
    // Items come out, not keys: item 3 has key 1, then come 1, 2 and 0 with keys 3, 4 and 5.
    EXPECT_EQ((std::vector<uint32_t>{3, 1, 2, 0}), order);
    EXPECT_FALSE(heap.Top(top));
    EXPECT_FALSE(heap.Pop(item));
}

TEST(IndexedHeap, AFullHeapIgnoresAPush)
{
    const uint32_t keys[] = {7, 8, 1};
    IndexedHeap heap;
    // Positions are optional; with null the heap just orders.
    ASSERT_TRUE(heap.Init(2, 2, keys, nullptr));
    heap.Push(0);
    heap.Push(1);
    heap.Push(2);  // the smallest key, but no room
    EXPECT_EQ(2u, heap.GetCount());
    uint32_t item = 0;
    ASSERT_TRUE(heap.Pop(item));
    EXPECT_EQ(0u, item);
}

TEST(IndexedHeap, ALoweredKeyMovesUpInPlace)
{
    std::vector<uint32_t> keys{50, 40, 30, 20, 10, 60, 70};
    std::vector<int> positions(keys.size(), -1);
    IndexedHeap heap;
    ASSERT_TRUE(heap.Init(2, unsigned(keys.size()), keys.data(), positions.data()));
    for (uint32_t item = 0; item < keys.size(); ++item)
        heap.Push(item);
    // Item 6 sits at the bottom; lowered below every other key it must come
    // out first, and the others keep their order.
    keys[6] = 5;
    heap.SiftUp(6, unsigned(positions[6]));
    std::vector<uint32_t> inHeap{0, 1, 2, 3, 4, 5, 6};
    ExpectPositionsKept(positions, inHeap, heap.GetCount());
    // A slot that does not hold the item changes nothing.
    keys[5] = 1;
    // Choose slot 0 or 1, whichever item 5 does not hold. The 99 in the next call lies outside the
    // heap.
    heap.SiftUp(5, unsigned(positions[5] == 0 ? 1 : 0));
    heap.SiftUp(5, 99);
    // Restore the key before popping, or the heap's order would no longer match its keys.
    keys[5] = 60;
    std::vector<uint32_t> order;
    uint32_t item = 0;
    while (heap.Pop(item))
        order.push_back(item);
    EXPECT_EQ((std::vector<uint32_t>{6, 4, 3, 2, 1, 0, 5}), order);
}

TEST(IndexedHeap, WideAritiesAndUnsignedKeysSortLikeASort)
{
    EngineSrand(3);
    std::vector<uint32_t> keys(500);
    for (uint32_t& k : keys)
        k = (uint32_t(EngineRand()) << 17) ^ uint32_t(EngineRand());
    keys[7] = 0xFFFFFFFFu;  // above every signed value
    // Arity 1 is the extreme case, a single chain of nodes.
    for (uint8_t arity : {1, 2, 3, 7})
    {
        std::vector<int> positions(keys.size());
        IndexedHeap heap;
        ASSERT_TRUE(heap.Init(arity, unsigned(keys.size()), keys.data(), positions.data()));
        for (uint32_t i = 0; i < keys.size(); ++i)
            heap.Push(i);
        std::vector<uint32_t> popped, sorted = keys;
        uint32_t item = 0;
        while (heap.Pop(item))
            popped.push_back(keys[item]);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, popped) << int(arity);
    }
    IndexedHeap none;
    // A refused Init leaves a heap without room, so the push after it is ignored.
    EXPECT_FALSE(none.Init(0, 4, keys.data(), nullptr));
    none.Push(1);
    EXPECT_EQ(0u, none.GetCount());
}

TEST(IndexedHeap, KeysAndPositionsInsideRecords)
{
    // Key and slot are fields of one record per item, with a neighbour
    // field on each side that the heap must never touch.
    struct Record
    {
        uint32_t before;
        uint32_t key;
        int slot;
        uint32_t after;
    };
    std::vector<Record> records(40);
    EngineSrand(11);
    // Forty keys below 50 are likely to repeat, and the slot of -1 marks a record not yet in the
    // heap.
    for (Record& r : records)
        r = Record{0xA5A5A5A5u, uint32_t(EngineRand()) % 50u, -1, 0x5A5A5A5Au};
    IndexedHeap heap;
    // The stride is the distance in bytes from one record to the next and serves both the key and
    // the slot pointer.
    ASSERT_TRUE(heap.Init(2, unsigned(records.size()), &records[0].key, &records[0].slot, sizeof(Record)));
    for (uint32_t i = 0; i < records.size(); ++i)
        heap.Push(i);
    // A lowered key moves up from the slot its record holds.
    records[33].key = 0;
    heap.SiftUp(33, unsigned(records[33].slot));
    uint32_t top = 0;
    ASSERT_TRUE(heap.Top(top));
    // Check the key and not the item: another record may have drawn 0 as well and be on top
    // instead of 33.
    EXPECT_EQ(0u, records[top].key);
    EXPECT_EQ(0, records[top].slot);
    std::vector<uint32_t> popped;
    std::vector<bool> out(records.size(), false);
    uint32_t item = 0;
    while (heap.Pop(item))
    {
        popped.push_back(records[item].key);
        out[item] = true;
        // The slots of the items still in the heap are its slots, each once.
        std::vector<int> slots;
        for (uint32_t i = 0; i < records.size(); ++i)
            if (!out[i])
                slots.push_back(records[i].slot);
        std::sort(slots.begin(), slots.end());
        ASSERT_EQ(heap.GetCount(), slots.size());
        // Sorted, the slots must read 0, 1, 2 and so on without a gap or a repeat.
        for (size_t k = 0; k < slots.size(); ++k)
            ASSERT_EQ(int(k), slots[k]);
    }
    std::vector<uint32_t> sorted;
    for (const Record& r : records)
        sorted.push_back(r.key);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, popped);
    for (const Record& r : records)
    {
        EXPECT_EQ(0xA5A5A5A5u, r.before);
        EXPECT_EQ(0x5A5A5A5Au, r.after);
    }
    // A stride too small for a key is refused like a zero arity.
    IndexedHeap narrow;
    // Two bytes cannot hold a 32-bit key, so neighbouring keys would overlap.
    EXPECT_FALSE(narrow.Init(2, 4, &records[0].key, &records[0].slot, 2));
    narrow.Push(0);
    EXPECT_EQ(0u, narrow.GetCount());
}

}  // namespace

namespace {

using test::SizedWorld;

class WorldHost : public test::GameHost
{
public:
    SceneWorld* GetWorld() override { return world; }
    SceneWorld* world = nullptr;
};

TEST(GameWorldSize, IsTheLandSizeInMetresAndZeroWithoutAWorld)
{
    // Without a host, and then with a host that has no world, the size is 0.
    EXPECT_EQ(0, GetGameWorldSize());
    WorldHost host;
    EXPECT_EQ(0, GetGameWorldSize());
    SizedWorld world;
    host.world = &world;
    EXPECT_EQ(1024, GetGameWorldSize());
    // The size is 128 m per land unit: 64 * 128 = 8192.
    world.landSize = 64;
    EXPECT_EQ(8192, GetGameWorldSize());
}

}  // namespace
