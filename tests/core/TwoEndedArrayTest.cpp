// The two-ended array against a vector doing the same: every insertion and
// erasure, at the front, the back and inside, leaves the same entries in
// the same order, and emptying from the front leaves room it reuses.
#include "core/TwoEndedArray.h"

#include "core/Random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

typedef TwoEndedArray<int> Array;

std::vector<int> Items(const Array& array)
{
    return std::vector<int>(array.begin(), array.end());
}

// Where in the array an operation acts, as the tests pick it.
enum Where { FRONT, BACK, INSIDE };

size_t Place(Where where, size_t size)
{
    if (where == FRONT || size == 0)
        return 0;
    if (where == BACK)
        return size;
    return size_t(EngineRand()) % (size + 1);
}

TEST(TwoEndedArray, EveryInsertionAndErasureAgreesWithAVector)
{
    // Phases of inserting and erasing: filled at the back and emptied from
    // the front (the order objects come and go), the reverse, and inside.
    struct Phase
    {
        const char* what;
        Where insertAt, eraseAt;
        int inserts, erases;
    };
    const Phase phases[] = {
        {"back in, front out", BACK, FRONT, 300, 290},
        {"front in, back out", FRONT, BACK, 200, 150},
        {"inside both", INSIDE, INSIDE, 400, 380},
        {"front in, front out", FRONT, FRONT, 100, 120},
        {"back in, inside out", BACK, INSIDE, 500, 450},
    };
    EngineSrand(7);
    Array array;
    std::vector<int> model;
    int next = 0;
    for (int round = 0; round < 3; ++round)
        for (const Phase& phase : phases)
        {
            for (int i = 0; i < phase.inserts; ++i)
            {
                const size_t at = Place(phase.insertAt, model.size());
                Array::iterator put = array.insert(array.begin() + at, next);
                ASSERT_EQ(next, *put) << phase.what;
                model.insert(model.begin() + ptrdiff_t(at), next++);
            }
            ASSERT_EQ(model, Items(array)) << phase.what;
            for (int i = 0; i < phase.erases && !model.empty(); ++i)
            {
                size_t at = Place(phase.eraseAt, model.size());
                at = std::min(at, model.size() - 1);
                Array::iterator after = array.erase(array.begin() + at);
                model.erase(model.begin() + ptrdiff_t(at));
                ASSERT_EQ(at, size_t(after - array.begin())) << phase.what;
                if (at < model.size())
                {
                    ASSERT_EQ(model[at], *after) << phase.what;
                }
            }
            ASSERT_EQ(model, Items(array)) << phase.what;
            ASSERT_EQ(model.size(), array.size());
            ASSERT_EQ(model.empty(), array.empty());
        }
}

TEST(TwoEndedArray, RangesAndPushesAgreeWithAVector)
{
    // first, last: the range erased, as indices into the array of 0 ... 19.
    struct Row
    {
        size_t first, last;
    };
    const Row rows[] = {{0, 0}, {0, 1}, {0, 19}, {0, 20}, {19, 20}, {3, 7}, {12, 17}, {9, 11}};
    for (const Row& row : rows)
    {
        Array array;
        std::vector<int> model;
        for (int i = 0; i < 20; ++i)
        {
            array.push_back(i);
            model.push_back(i);
        }
        Array::iterator after = array.erase(array.begin() + row.first, array.begin() + row.last);
        model.erase(model.begin() + ptrdiff_t(row.first), model.begin() + ptrdiff_t(row.last));
        EXPECT_EQ(model, Items(array)) << row.first << ".." << row.last;
        EXPECT_EQ(row.first, size_t(after - array.begin()));
        // Pushed after the erasure: the room in front is handed back when
        // the back is full, and the order holds.
        for (int i = 100; i < 140; ++i)
        {
            array.push_back(i);
            model.push_back(i);
        }
        EXPECT_EQ(model, Items(array)) << row.first << ".." << row.last;
    }
}

TEST(TwoEndedArray, ComingAndGoingInOrderKeepsItsSizeBounded)
{
    // A window of 64 entries sliding over 100,000 values: each step takes
    // the oldest and adds a new one. The room in front is reused, so the
    // memory stays that of a small multiple of the window.
    Array array;
    for (int i = 0; i < 64; ++i)
        array.push_back(i);
    for (int i = 64; i < 100000; ++i)
    {
        ASSERT_EQ(i - 64, array[0]);
        array.erase(array.begin());
        array.push_back(i);
    }
    EXPECT_EQ(64u, array.size());
    EXPECT_EQ(100000 - 64, array[0]);
    EXPECT_EQ(99999, array[63]);
    EXPECT_LE(array.capacity(), 4u * 64u);
    array.clear();
    EXPECT_TRUE(array.empty());
    EXPECT_EQ(array.begin(), array.end());
}

}  // namespace
