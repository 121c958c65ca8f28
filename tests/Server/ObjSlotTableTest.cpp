/*
 * Checks a fixed-size table that hands out ids for object pointers and finds the objects again by
 * id. An id is the slot plus 16384 times the slot's serial, and the serial goes up when a freed
 * slot is used again, so an old id stops matching. Free slots form a stack and used slots a linked
 * list in order of adding. Validate runs after the changes to catch a broken link or count near
 * the step that caused it.
 */
#include "Server/Objects/Base/ObjSlotTable.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stand-ins: the table never looks at its objects.
std::vector<char> g_storage(20000);
// Gives each n its own address, so that results can be told apart; n must stay below the size of
// g_storage.
Obj* Fake(int n)
{
    return reinterpret_cast<Obj*>(&g_storage[size_t(n)]);
}

// Follows the links from the head until a negative slot ends the list, so the result shows the
// order of the list and not of the slots.
std::vector<int> UsedSlots(const ObjSlotTable& table)
{
    std::vector<int> slots;
    for (int slot = table.GetHead(); slot >= 0; slot = table.GetRecord(slot).m_next)
        slots.push_back(slot);
    return slots;
}

TEST(ObjSlotTable, IdsTakeTheFreedSlotAgainWithTheNextSerial)
{
    ObjSlotTable table;
    EXPECT_EQ(0, table.Add(Fake(1)));
    EXPECT_EQ(1, table.Add(Fake(2)));
    ASSERT_TRUE(table.Validate());
    EXPECT_EQ(Fake(1), table.Remove(0));
    ASSERT_TRUE(table.Validate());
    // Slot 0 comes back with serial 1: 0 + 1 x 16384.
    EXPECT_EQ(16384, table.Add(Fake(3)));
    ASSERT_TRUE(table.Validate());
    EXPECT_EQ(Fake(3), table.Find(16384));
    EXPECT_EQ(nullptr, table.Find(0));  // stale
    EXPECT_EQ(Fake(2), table.Find(1));
    EXPECT_EQ(nullptr, table.Find(-1));
    EXPECT_EQ(nullptr, table.Find(-10));
    EXPECT_EQ(nullptr, table.Find(2));  // free
    EXPECT_EQ((std::vector<int>{1, 0}), UsedSlots(table));  // in order of adding
    EXPECT_EQ(2, table.GetCount());
    EXPECT_EQ(nullptr, table.Remove(5));
    EXPECT_EQ(nullptr, table.Remove(-1));
    EXPECT_EQ(nullptr, table.Remove(ObjSlotTable::kSlots));
}

TEST(ObjSlotTable, RemovingFromTheMiddleAndTheEndsKeepsTheList)
{
    ObjSlotTable table;
    for (int i = 0; i < 5; ++i)
        table.Add(Fake(i));
    // Takes out a middle slot, then the head, then the tail, the three cases of unlinking. Remove
    // takes a slot number, not a full id.
    for (int slot : {2, 0, 4})
    {
        table.Remove(slot);
        ASSERT_TRUE(table.Validate()) << slot;
    }
    EXPECT_EQ((std::vector<int>{1, 3}), UsedSlots(table));
    EXPECT_EQ(1, table.GetHead());
    EXPECT_EQ(3, table.GetTail());
    // Last freed, first taken.
    EXPECT_EQ(4 + 16384, table.Add(Fake(9)));
    EXPECT_EQ(0 + 16384, table.Add(Fake(9)));
    ASSERT_TRUE(table.Validate());
}

// The given serial is kept, so the id is 7 + 3 x 16384 = 49159 and plain 7 finds nothing. A slot
// in use is refused under its own id and under any other serial, without disturbing its object.
TEST(ObjSlotTable, AddWithIdPlacesAnObjectUnderItsOwnSerial)
{
    ObjSlotTable table;
    const int id = 7 + 3 * 16384;
    ASSERT_TRUE(table.AddWithId(Fake(1), id));
    ASSERT_TRUE(table.Validate());
    EXPECT_EQ(Fake(1), table.Find(id));
    EXPECT_EQ(nullptr, table.Find(7));
    EXPECT_FALSE(table.AddWithId(Fake(2), id));  // held already
    EXPECT_EQ(Fake(1), table.Find(id));
    {
        test::AssertRecorder asserts;
        EXPECT_FALSE(table.AddWithId(Fake(2), 7 + 4 * 16384));
        EXPECT_FALSE(table.AddWithId(Fake(2), -3));
        EXPECT_TRUE(asserts.Saw("!node.m_isValid"));
        EXPECT_TRUE(asserts.Saw("id >= 0"));
    }
    EXPECT_EQ(Fake(1), table.Find(id));
    EXPECT_EQ(1, table.GetCount());
    ASSERT_TRUE(table.Validate());
    // Slot 7 left the free stack; the others still come in order.
    for (int slot = 0; slot < 7; ++slot)
        EXPECT_EQ(slot, table.Add(Fake(2)));
    EXPECT_EQ(8, table.Add(Fake(2)));
    ASSERT_TRUE(table.Validate());
}

TEST(ObjSlotTable, AFullTableAddsNothing)
{
    ObjSlotTable table;
    // The same pointers are added many times over; the table does not require its objects to be
    // distinct.
    for (int i = 0; i < ObjSlotTable::kSlots; ++i)
        ASSERT_EQ(i, table.Add(Fake(i % 100)));
    EXPECT_EQ(INVALID_ID, table.Add(Fake(1)));
    EXPECT_EQ(ObjSlotTable::kSlots, table.GetCount());
    ASSERT_TRUE(table.Validate());
}

TEST(ObjSlotTable, ASlotAtTheLastSerialIsRetiredAndClearBringsSerialsBack)
{
    ObjSlotTable table;
    const int last = 5 + ObjSlotTable::kRetiredSerial * 16384;
    // The largest id slot 5 can have: one more serial would add 16384 and pass the top of a 32-bit
    // int.
    EXPECT_EQ(2147467269, last);
    ASSERT_TRUE(table.AddWithId(Fake(1), last));
    EXPECT_EQ(Fake(1), table.Find(last));
    table.Remove(5);
    ASSERT_TRUE(table.Validate());
    EXPECT_EQ(ObjSlotTable::kSlots - 1, table.GetFreeCount());  // slot 5 is not reused
    // The mask strips the serial and leaves the slot, which must never be the retired one.
    for (int i = 0; i < ObjSlotTable::kSlots - 1; ++i)
        ASSERT_NE(5, table.Add(Fake(1)) & ObjSlotTable::kSlotMask);
    EXPECT_EQ(INVALID_ID, table.Add(Fake(1)));

    // Clear also resets the serials, so ids given out before it can be given out again for other
    // objects.
    table.Clear();
    ASSERT_TRUE(table.Validate());
    EXPECT_EQ(0, table.GetCount());
    EXPECT_EQ(0, table.Add(Fake(1)));
    EXPECT_EQ(0, table.GetRecord(5).m_totalObjects);
}

}  // namespace
