// A basket's prototype: the grid size, the blocked slots and the free cells.
#include "VehicleTestSupport.h"

#include "Server/Objects/Base/GlobalProperties.h"

#include <gtest/gtest.h>

namespace {

// The fixture is built anew for each test, so parts.xml is loaded before every test body runs.
class BasketTest : public test::VehicleLevelTest
{
protected:
    BasketTest() { LoadVehicleFile("parts.xml"); }
    const BasketPrototypeInfo* Info(const char* name) { return InfoOf<BasketPrototypeInfo>(name); }
};

TEST_F(BasketTest, ABasketWithoutDescriptionHasATenByTenGridAndNoSlots)
{
    const BasketPrototypeInfo* plain = Info("plain_basket");
    ASSERT_TRUE(plain);
    EXPECT_EQ(10, plain->GetRepositoryWidth());
    EXPECT_EQ(10, plain->GetRepositoryHeight());
    EXPECT_TRUE(plain->GetSlots().empty());
    // With no slots to block anything, all 10 x 10 cells are free. This also needs the global
    // maximum size to be at least 10 x 10, since a grid that does not fit counts 0.
    EXPECT_EQ(100, plain->GetFreeCellCount());
    Basket* basket = CreatePart<Basket>("plain_basket");
    ASSERT_TRUE(basket);
    // Pointer equality: the part refers to the shared prototype, not to a copy.
    EXPECT_EQ(plain, basket->GetPrototypeInfo());
}

TEST_F(BasketTest, SlotsKeepTheirFirstPositionAndTheSizeIsRead)
{
    const BasketPrototypeInfo* edge = Info("edge_basket");
    ASSERT_TRUE(edge);
    EXPECT_EQ(8, edge->GetRepositoryWidth());
    EXPECT_EQ(6, edge->GetRepositoryHeight());
    ASSERT_EQ(3u, edge->GetSlots().size());
    EXPECT_EQ(0, edge->GetSlots().at(CStr("BASKET_SMALL_GUN_0")).x);
    EXPECT_EQ(2, edge->GetSlots().at(CStr("BASKET_SMALL_GUN_0")).y);
}

// The border adds one cell on each side: {0, 2, 2, 1} becomes {-1, 1, 4, 3}. The negative x shows
// that bounds are not clipped to the grid. An unknown slot gives all zeros even with the border
// asked for.
TEST_F(BasketTest, SlotBoundsTakeTheResourceSizeAndTheBorder)
{
    const BasketPrototypeInfo* edge = Info("edge_basket");
    const struct
    {
        const char* slot;
        bool border;
        RepositoryRect expected;
    } cases[] = {{"BASKET_SMALL_GUN_0", false, {0, 2, 2, 1}},
                 {"BASKET_SMALL_GUN_0", true, {-1, 1, 4, 3}},
                 {"BASKET_BIG_GUN_0", true, {3, 2, 5, 4}},
                 {"NO_SUCH_SLOT", true, {0, 0, 0, 0}}};
    for (const auto& c : cases)
    {
        const RepositoryRect r = edge->GetSlotBounds(CStr(c.slot), c.border);
        EXPECT_EQ(c.expected.x, r.x) << c.slot << c.border;
        EXPECT_EQ(c.expected.y, r.y) << c.slot << c.border;
        EXPECT_EQ(c.expected.w, r.w) << c.slot << c.border;
        EXPECT_EQ(c.expected.h, r.h) << c.slot << c.border;
    }
}

TEST_F(BasketTest, ASlotOfAnUnmappedPartTypeIsLoggedAndBlocksNothing)
{
    // Set so that the end of the logged message is known. The path is global, so it is cleared
    // again below; the checks between are EXPECTs, which let the test run on to that line.
    g_GlobalProperties.m_vehiclePartTypesPath = CStr("data/vehicleparts.xml");
    test::KernelLog log;
    const RepositoryRect r = Info("edge_basket")->GetSlotBounds(CStr("MYSTERY_MOUNT"), true);
    EXPECT_EQ(0, r.w);
    EXPECT_EQ(0, r.h);
    EXPECT_TRUE(log.Contains("BasketPrototypeInfo::GetSlotBounds error: invalid resource for basket slot "
                             "MYSTERY_MOUNT, see data/vehicleparts.xml"));
    g_GlobalProperties.m_vehiclePartTypesPath = CStr();
}

// Blocked cells are the bordered slots cut to R, the grid centred in the maximum size. The wide
// basket has 14 x 4 = 56 cells less 12, giving 44; the overlapping slots block 12 + 12 - 6 = 18 of
// 100, giving 82; the edge basket ends at 22.
TEST_F(BasketTest, FreeCellsCountEachBlockedCellOnceInsideTheCentredGrid)
{
    const struct
    {
        const char* basket;
        int maxW, maxH;
        int free;
    } cases[] = {
        {"plain_basket", 13, 13, 100},
        {"plain_basket", 9, 13, 0},     // the grid does not fit
        {"wide_basket", 13, 13, 0},     // 14 wide
        {"wide_basket", 16, 6, 44},     // R = {1, 1, 14, 4}: the bordered slot (1, 1, 4, 3) is inside
        {"overlap_basket", 13, 13, 82}, // two bordered slots of 12 cells sharing 6
        // R = {1, 1, 8, 6}: the small gun's (-1, 1, 4, 3) keeps 2 x 3 cells in it,
        // the big gun's (3, 2, 5, 4) all 20; the unmapped slot blocks nothing.
        {"edge_basket", 10, 8, 48 - 6 - 20},
    };
    for (const auto& c : cases)
    {
        // The count has to follow the limits in force at the call: the same plain basket gives 100
        // and then 0 when the width drops from 13 to 9.
        g_GlobalProperties.m_izvratRepositoryMaxSize[0] = c.maxW;
        g_GlobalProperties.m_izvratRepositoryMaxSize[1] = c.maxH;
        EXPECT_EQ(c.free, Info(c.basket)->GetFreeCellCount()) << c.basket << " in " << c.maxW << "x" << c.maxH;
    }
    g_GlobalProperties.m_izvratRepositoryMaxSize[0] = 13;
    g_GlobalProperties.m_izvratRepositoryMaxSize[1] = 13;
}

// Both generic ways to make an object, Clone and the class's create function, return null and
// raise their own assertion, while creation from the prototype by name works.
TEST_F(BasketTest, ABasketCannotBeCloned)
{
    Basket* basket = CreatePart<Basket>("plain_basket");
    test::AssertRecorder asserts;
    EXPECT_EQ(nullptr, basket->Clone());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be cloned\""));
    EXPECT_EQ(nullptr, Basket::GetStaticClass()->m_fnCreateObject());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
}

}  // namespace
