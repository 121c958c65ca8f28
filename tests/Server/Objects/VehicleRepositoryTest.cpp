// A vehicle's basket repository: shaped by the basket, overflowing into a
// chest, emptied into the drop repository when the basket goes.
#include "VehicleTestSupport.h"

#include "Server/GeomRepository.h"
#include "Server/IzvratRepository.h"

#include <gtest/gtest.h>

namespace {

// The prototypes are loaded in the constructor, so each test can make its vehicle straight away.
class VehicleRepositoryTest : public test::VehicleLevelTest
{
protected:
    VehicleRepositoryTest() { LoadVehicleFile("vehicles.xml"); }
    int Scrap() const { return level->prototypes.GetPrototypeId(CStr("scrap")); }
    // The items held by chests of the level.
    int ItemsInChests()
    {
        int items = 0;
        const ObjSlotTable& table = level->world.container->GetAllObjects();
        // The used slots form a chain through m_next that ends at a negative index. The cast picks
        // out the chests, and a chest without a repository adds nothing.
        for (int slot = table.GetHead(); slot >= 0; slot = table.GetRecord(slot).m_next)
            if (IChest* chest = dynamic_cast<IChest*>(table.GetRecord(slot).m_object))
                items += chest->GetRepository() ? chest->GetRepository()->GetAmountOfItems(Scrap()) : 0;
        return items;
    }
};

TEST_F(VehicleRepositoryTest, TheBasketShapesTheRepository)
{
    Vehicle* truck = MakeVehicle("truck");
    ASSERT_TRUE(truck->GetRepository());
    EXPECT_EQ(4, truck->GetRepository()->GetWidth());
    EXPECT_EQ(3, truck->GetRepository()->GetHeight());
    EXPECT_EQ(truck, truck->GetRepository()->GetOwner());
    ASSERT_TRUE(truck->GetDropRepository());
    EXPECT_EQ(14, truck->GetDropRepository()->GetWidth());
    EXPECT_EQ(300, truck->GetDropRepository()->GetHeight());
}

TEST_F(VehicleRepositoryTest, ItemsBeyondTheBasketEndInAChestBesideTheVehicle)
{
    Vehicle* truck = MakeVehicle("truck");
    // The basket is 4 by 3, and twelve pieces of scrap fill it completely, so not even one more
    // can be placed.
    EXPECT_TRUE(truck->AddItemsToRepository(CStr("scrap"), 12));
    EXPECT_TRUE(truck->HasAmountOfItemsInRepository(CStr("scrap"), 12));
    EXPECT_FALSE(truck->CanPlaceItemsToRepository(CStr("scrap"), 1));
    EXPECT_EQ(0, ItemsInChests());
    EXPECT_TRUE(truck->AddItemsToRepository(CStr("scrap"), 5)) << "the overflow is dropped, not refused";
    EXPECT_EQ(12, truck->GetRepository()->GetAmountOfItems(Scrap()));
    // All five go to a chest while the basket keeps its twelve. Taking two out leaves ten, so two
    // fit again and a check for eleven fails.
    EXPECT_EQ(5, ItemsInChests());
    EXPECT_TRUE(truck->RemoveItemsFromRepository(CStr("scrap"), 2));
    EXPECT_TRUE(truck->CanPlaceItemsToRepository(CStr("scrap"), 2));
    EXPECT_FALSE(truck->HasAmountOfItemsInRepository(CStr("scrap"), 11));
}

TEST_F(VehicleRepositoryTest, LosingTheBasketMovesTheItemsToTheDropRepository)
{
    Vehicle* truck = MakeVehicle("truck");
    ASSERT_TRUE(truck->AddItemsToRepository(CStr("scrap"), 3));
    // Setting the part to null takes the basket off. Its three pieces move to the drop repository,
    // which exists apart from the basket.
    truck->SetPart(CStr("BASKET"), nullptr, false);
    EXPECT_EQ(nullptr, truck->GetRepository());
    EXPECT_EQ(3, truck->GetDropRepository()->GetAmountOfItems(Scrap()));
    EXPECT_FALSE(truck->AddItemsToRepository(CStr("scrap"), 0) && truck->GetRepository());
    EXPECT_FALSE(truck->HasAmountOfItemsInRepository(CStr("scrap"), 1)) << "no basket repository";
}

TEST_F(VehicleRepositoryTest, AVehicleWithoutBasketDropsWhatItIsGiven)
{
    Vehicle* plain = MakeVehicle("plain_vehicle");
    EXPECT_EQ(nullptr, plain->GetRepository());
    EXPECT_FALSE(plain->CanPlaceItemsToRepository(CStr("scrap"), 1));
    // CanPlaceItemsToRepository and AddItemsToRepository answer differently here: nothing can be
    // placed, yet adding succeeds because the items go to a chest. A null object is still refused.
    EXPECT_TRUE(plain->AddItemsToRepository(CStr("scrap"), 2));
    EXPECT_EQ(2, ItemsInChests());
    EXPECT_FALSE(plain->AddObjectToRepository(nullptr));
}

}  // namespace
