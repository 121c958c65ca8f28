// The workshop: its repositories by type, its articles and stock moves, the
// prices it asks and pays, the counted sales and both XML forms.
#include "TownTestSupport.h"

#include "Server/DataFile.h"
#include "Server/GeomRepository.h"
#include "Server/GeomRepositoryItem.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Chassis.h"
#include "Server/Objects/PhysicBodies/VehiclePartPrototypeInfo.h"
#include "Server/ResourceManager.h"
#include "Server/Statistic/StatisticKinds.h"
#include "Server/Statistic/StatisticManager.h"
#include "core/Xml.h"
#include "core/XmlFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives each test a town with one loaded shop in it and a statistics manager of its own, so that
// the sales counted start from nothing.
class WorkshopTest : public test::TownLevelTest
{
protected:
    WorkshopTest()
    {
        m_previousStatistics = g_StatisticManager;
        g_StatisticManager = &statistics;
        alpha = NewTown();
        shop = NewBuilding<Workshop>(alpha, "shop");
        LoadInto(shop, "<Object />", false);
    }
    // Runs before the members are destroyed, so the global never points at a dead manager.
    ~WorkshopTest() override { g_StatisticManager = m_previousStatistics; }

    // Passes the text through a file and hands its first "Object" element to one of the two loads:
    // the runtime form or the object form. The root begins as an empty node, which FirstChild sets
    // on the element. False when the text cannot be read, has no such element or the load itself
    // refuses it.
    bool LoadInto(Obj* object, const std::string& text, bool runtime)
    {
        const std::string path = dir.file("load.xml");
        test::WriteFile(path, text);
        ref_ptr<XmlDocument> doc(ReadXmlFile(path.c_str()));
        ref_ptr<XmlNode> root(doc ? doc->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
        if (!root || !doc->FirstChild(root.get(), "Object"))
            return false;
        return runtime ? object->LoadRuntimeFromXML(doc.get(), root.get()) : object->LoadFromXML(doc.get(), root.get());
    }
    // The counterpart of LoadInto: the text it returns can be loaded into another object or
    // compared with a second save. The results of saving and writing are not looked at, so a
    // failure shows only in the text.
    std::string Saved(Obj* object, bool runtime)
    {
        object->ResetSavedFlag();
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
        doc->AppendChild(element.get());
        if (runtime)
            object->SaveRuntimeToXML(doc.get(), element.get());
        else
            object->SaveToXML(doc.get(), element.get());
        const std::string path = dir.file("saved.xml");
        CStr error;
        WriteXmlFile(path.c_str(), doc.get(), error);
        return test::ReadFile(path);
    }
    // The game's "Wares" count, or the level's.
    int Sold(const char* name = "Wares")
    {
        // A statistic that is missing, or is not an integer one, counts as 0, so a test may ask
        // before anything was sold.
        IntStatistic* counted = dynamic_cast<IntStatistic*>(statistics.FindStatistic(CStr(name)));
        return counted ? counted->m_value : 0;
    }
    // Replaces the town's coefficients instead of adding to them: after an empty text the earlier
    // 2 for GOODS is gone and 1 holds again. A failed assertion here leaves only this helper; the
    // test goes on.
    void SetCoefficients(const char* resourceCoeffs)
    {
        ASSERT_TRUE(LoadInto(alpha, std::string("<Object>") + resourceCoeffs + "</Object>", true));
    }
    // A negative durability keeps the one the prototype gives. Inside the fixture this method
    // hides the class of the same name, hence the leading colons.
    Obj* Ware(const char* prototype, float durability = -1)
    {
        ::Ware* ware = Make<::Ware>(prototype);
        if (ware && durability >= 0)
            ware->GetDurability().Value.Set(durability);
        return ware;
    }

    StatisticManager statistics;
    Town* alpha = nullptr;
    Workshop* shop = nullptr;

private:
    StatisticManager* m_previousStatistics = nullptr;
};

TEST_F(WorkshopTest, EachResourceTypeGoesToItsRepository)
{
    ResourceManager types;
    types.LoadResourceTypes(test::TownData("resourcetypes.xml").c_str());
    ResourceManager* previous = g_ResourceManager;
    // Put back by hand at the end, before the local manager dies. The checks between are EXPECTs,
    // since a failed ASSERT would leave the test early and skip that.
    g_ResourceManager = &types;
    // The numbers are 0 for goods, 1 for cabins and baskets, 2 for vehicles, 3 for guns and
    // gadgets. 4 means that no repository fits, as for ROCKS and for the id -1 below.
    struct Row
    {
        const char* resource;
        int repository;
    } rows[] = {{"SMALL_GUN", 3}, {"GUN", 3}, {"FOOD", 0}, {"GOODS", 0}, {"GADGET", 3},
                {"CABIN", 1},     {"VEHICLE_PART", 1}, {"VEHICLE", 2}, {"ROCKS", 4}};
    for (const Row& row : rows)
        EXPECT_EQ(row.repository, Workshop::GetRepositoryTypeForResource(types.GetResourceId(CStr(row.resource))))
            << row.resource;
    EXPECT_EQ(4, Workshop::GetRepositoryTypeForResource(-1));
    g_ResourceManager = previous;
}

TEST_F(WorkshopTest, RepositoryTypeNamesAndTheInvalidNameLine)
{
    // The order matters: the index of a name is its repository type, and each pair is checked both
    // ways.
    const char* names[] = {"Goods", "CabinsAndBaskets", "Vehicles", "GunsAndGadgets"};
    for (int type = 0; type < 4; ++type)
    {
        EXPECT_EQ(type, Workshop::GetRepositoryTypeByName(CStr(names[type])));
        EXPECT_STREQ(names[type], Workshop::GetRepositoryTypeName(type).c_str());
    }
    EXPECT_STREQ("", Workshop::GetRepositoryTypeName(4).c_str());
    EXPECT_STREQ("", Workshop::GetRepositoryTypeName(-1).c_str());
    test::KernelLog log;
    // Names are matched by case. The wrong one is logged and gives 4, for which GetRepository
    // returns null, so the result can be passed on unchecked.
    EXPECT_EQ(4, Workshop::GetRepositoryTypeByName(CStr("goods")));
    EXPECT_TRUE(log.Contains("Invalid workshop repository type name: 'goods'"));
    EXPECT_EQ(nullptr, shop->GetRepository(Workshop::GetRepositoryTypeByName(CStr("goods"))));
}

TEST_F(WorkshopTest, AShopAlwaysHasAGunsRepositoryAndAWorkshopOnlyWhenItReadsOne)
{
    GeomRepository* guns = shop->GetRepository(REPOSITORY_GUNS_AND_GADGETS);
    ASSERT_NE(nullptr, guns);
    EXPECT_EQ(1, guns->GetSortStyle());
    EXPECT_TRUE(guns->IsEmpty());
    EXPECT_EQ(g_GlobalProperties.m_groundRepositorySize[0], guns->GetWidth());
    // Only the guns repository comes unasked; the empty element gave the shop no other.
    EXPECT_EQ(nullptr, shop->GetRepository(REPOSITORY_GOODS));

    // The garage is no shop: it gets the repository its element names and no guns repository
    // besides.
    Workshop* garage = NewBuilding<Workshop>(alpha, "garage");
    ASSERT_TRUE(LoadInto(garage, "<Object><Goods /></Object>", false));
    EXPECT_EQ(nullptr, garage->GetRepository(REPOSITORY_GUNS_AND_GADGETS));
    EXPECT_NE(nullptr, garage->GetRepository(REPOSITORY_GOODS));
    // A type name in the wrong case is no shop.
    Workshop* lower = NewBuilding<Workshop>(alpha, "lowerShop");
    ASSERT_TRUE(LoadInto(lower, "<Object />", false));
    EXPECT_EQ(BUILDING_NONE, lower->GetBuildingType());
    EXPECT_EQ(nullptr, lower->GetRepository(REPOSITORY_GUNS_AND_GADGETS));
}

TEST_F(WorkshopTest, ValueAndHalfValueFollowTheTownsCoefficient)
{
    SetCoefficients("<ResourceCoeff Resource=\"GOODS\" Coeff=\"2\" />");
    struct Row
    {
        const char* ware;
        int value;
        int half;
    } rows[] = {{"grain", 20, 10}, {"penny", 2, 1}};
    for (const Row& row : rows)
    {
        Obj* ware = Ware(row.ware);
        EXPECT_EQ(row.value, shop->GetValue(ware)) << row.ware;
        EXPECT_EQ(row.half, shop->GetHalfValue(ware)) << row.ware;
        // Without an article the sale is the value, the purchase its half.
        EXPECT_EQ(row.value, shop->GetSalePrice(ware)) << row.ware;
        EXPECT_EQ(row.half, shop->GetPurchasePrice(ware)) << row.ware;
    }
    // A value of 1 halves to 1, never to 0.
    SetCoefficients("");
    EXPECT_EQ(1, shop->GetValue(Ware("penny")));
    EXPECT_EQ(1, shop->GetHalfValue(Ware("penny")));
    // Outside a town the coefficient is 1.
    Workshop* lonely = Make<Workshop>("shop");
    // The change reaches only the shop that stands in the town: its grain goes to 3 * 10 = 30,
    // while the lonely one still asks 10.
    SetCoefficients("<ResourceCoeff Resource=\"GOODS\" Coeff=\"3\" />");
    EXPECT_EQ(10, lonely->GetValue(Ware("grain")));
    EXPECT_EQ(30, shop->GetValue(Ware("grain")));
}

TEST_F(WorkshopTest, AnArticlePricesWhatItHoldsAndAWornWarePaysItsShare)
{
    const int grain = Id("grain");
    shop->AddArticle(grain);
    Article* article = shop->GetArticle(grain);
    ASSERT_NE(nullptr, article);
    const int sale = article->GetSalePrice();
    const int purchase = article->GetPurchasePrice();
    // With a price of 1 or 2, half of it could not be told from a least price of 1.
    ASSERT_GT(purchase, 2);
    // Once there is an article, its own prices hold in place of the value and its half.
    EXPECT_EQ(sale, shop->GetSalePrice(Ware("grain")));
    EXPECT_EQ(purchase, shop->GetPurchasePrice(Ware("grain")));
    // Durability 50 of 100: half the article's purchase price, rounded.
    EXPECT_EQ(RoundPrice(0.5f * float(purchase)), shop->GetPurchasePrice(Ware("grain", 50)));
    EXPECT_EQ(RoundPrice(0.5f * float(purchase)), shop->GetWornPurchasePrice(Ware("grain", 50)));
    // The price of an article it lacks makes the article.
    EXPECT_FALSE(shop->HasArticle(Id("penny")));
    // Called for its side effect: merely asking the price changes the shop's list of articles.
    shop->GetArticlePurchasePrice(Id("penny"));
    EXPECT_TRUE(shop->HasArticle(Id("penny")));
    // The cast picks the overload that takes an object; for null it answers -1, which cannot be
    // mistaken for a price.
    EXPECT_EQ(-1, shop->GetArticleSalePrice(static_cast<const Obj*>(nullptr)));
}

TEST_F(WorkshopTest, RepairSumsTheVehiclesPartsAndNeedsAPlayerVehicleForHealth)
{
    Vehicle* truck = NewTruck(CVector(0, 0, 30), kPlayerBelong);
    ASSERT_NE(nullptr, truck);
    // Whole: nothing to repair.
    EXPECT_EQ(0, shop->GetRepairPrice(truck));
    VehiclePart* cabin = truck->GetPartByName(CStr("CABIN"));
    ASSERT_NE(nullptr, cabin);
    // Only the cabin is damaged, so the price for the whole truck has to equal the cabin's alone.
    cabin->GetDurability().Value.Set(cabin->GetDurability().Max.value * 0.5f);
    const int cabinPrice = cabin->GetRepairPrice();
    ASSERT_GT(cabinPrice, 0);
    EXPECT_EQ(cabinPrice, shop->GetRepairPrice(cabin));
    EXPECT_EQ(cabinPrice, shop->GetRepairPrice(truck));
    EXPECT_FLOAT_EQ(cabin->GetFullRepairPrice(), shop->GetFullRepairPrice(cabin));
    // What cannot be repaired here, a ware or null, costs nothing.
    EXPECT_EQ(0, shop->GetRepairPrice(Ware("grain")));
    EXPECT_EQ(0, shop->GetRepairPrice(nullptr));
    // The full repair price is given for a single part; a whole vehicle yields 0, although its
    // ordinary repair price is a sum.
    EXPECT_FLOAT_EQ(0.0f, shop->GetFullRepairPrice(truck));

    player->vehicle = nullptr;
    // The unit price depends on the chassis of the player's vehicle, so without a vehicle there is
    // none and -1 says so.
    EXPECT_FLOAT_EQ(-1.0f, shop->GetHealthUnitPrice());
    player->vehicle = truck;
    const VehiclePartPrototypeInfo* chassis =
        dynamic_cast<const VehiclePartPrototypeInfo*>(truck->GetChassis()->GetPrototypeInfo());
    ASSERT_NE(nullptr, chassis);
    // The chassis prototype's repair coefficient scales the global price of a unit.
    EXPECT_FLOAT_EQ(g_GlobalProperties.m_healthUnitPrice * chassis->m_repairCoef, shop->GetHealthUnitPrice());
}

TEST_F(WorkshopTest, TheDurabilityOfWhatIsTraded)
{
    EXPECT_FLOAT_EQ(0.25f, shop->GetDurabilityRatio(Ware("grain", 25)));
    // The repair ratio is the missing share squared: 25 of 100 leaves 0.75 missing, and 0.75 *
    // 0.75 = 0.5625.
    EXPECT_FLOAT_EQ(0.75f * 0.75f, shop->GetDurabilityRepairRatio(Ware("grain", 25)));
    Vehicle* truck = NewTruck(CVector(0, 0, 30), kPlayerBelong);
    ASSERT_NE(nullptr, truck);
    VehiclePart* cabin = truck->GetPartByName(CStr("CABIN"));
    VehiclePart* basket = truck->GetPartByName(CStr("BASKET"));
    ASSERT_TRUE(cabin && basket);
    // With the cabin at 0, the sum's value is the basket's alone, while its maximum still counts
    // both parts.
    cabin->GetDurability().Value.Set(0.0f);
    const TradeDurability sum = shop->GetDurability(truck);
    EXPECT_FLOAT_EQ(basket->GetDurability().Value.value, sum.value);
    EXPECT_FLOAT_EQ(cabin->GetDurability().Max.value + basket->GetDurability().Max.value, sum.max);
    // A town has no durability, and the ratio is 0 instead of a division by a maximum of 0.
    EXPECT_FLOAT_EQ(0.0f, shop->GetDurabilityRatio(alpha));
    test::AssertRecorder asserts;
    // Unlike GetDurability, this one does not take a vehicle: it asserts and answers with a
    // maximum of 0. A ware gives its usual 100.
    EXPECT_FLOAT_EQ(0.0f, shop->GetTradeDurability(truck).max);
    EXPECT_TRUE(asserts.Saw("0"));
    EXPECT_FLOAT_EQ(100.0f, shop->GetTradeDurability(Ware("grain")).max);
}

TEST_F(WorkshopTest, SellingMoreThanAnArticleHoldsChangesNothing)
{
    const int grain = Id("grain");
    shop->AddArticle(grain);
    shop->GetArticle(grain)->IncreaseAmount(2);
    // Asking for 3 of the 2 held is refused as a whole: nothing is sold in part, and neither the
    // amount nor the count moves.
    EXPECT_FALSE(shop->SellFromArticle(grain, 3));
    EXPECT_EQ(2, shop->GetArticleAmount(grain));
    EXPECT_EQ(0, Sold());
    // There is no article for penny, and selling from it is refused.
    EXPECT_FALSE(shop->SellFromArticle(Id("penny"), 1));
    EXPECT_TRUE(shop->SellFromArticle(grain, 2));
    EXPECT_EQ(0, shop->GetArticleAmount(grain));
    EXPECT_EQ(2, Sold());
    // One sale goes to two counters, the game's and the level's, and both rise by the amount sold,
    // not by one per call.
    EXPECT_EQ(2, Sold("Waresr1m1"));
}

TEST_F(WorkshopTest, AWareAddedToAnArticleCountsForItsOwnPrototype)
{
    // A gun has an article though it is no ware.
    Obj* gun = Make<Obj>("townGun");
    ASSERT_NE(nullptr, gun);
    // This lookup knows wares only and gives -1 for a gun. Adding the gun therefore has to go by
    // the object's own prototype, or an article under -1 would appear, which the checks below rule
    // out.
    EXPECT_EQ(-1, Workshop::GetWarePrototypeId(gun->GetId()));
    shop->AddArticle(Id("townGun"));
    EXPECT_TRUE(shop->AddObject(gun));
    EXPECT_EQ(1, shop->GetArticleAmount(Id("townGun")));
    EXPECT_FALSE(shop->HasArticle(-1));
    EXPECT_EQ(1u, shop->GetArticleMap().size());
    Obj* grain = Ware("grain");
    EXPECT_EQ(Id("grain"), Workshop::GetWarePrototypeId(grain->GetId()));
    // Nobody added an article for grain before: the call makes it and counts the first piece.
    EXPECT_TRUE(shop->AddWareToArticle(grain->GetId()));
    EXPECT_EQ(1, shop->GetArticleAmount(Id("grain")));
    // Sold through its article.
    EXPECT_TRUE(shop->RemoveObject(gun));
    EXPECT_EQ(0, shop->GetArticleAmount(Id("townGun")));
    // One sale, the gun's; taking the grain in did not count.
    EXPECT_EQ(1, Sold());
}

TEST_F(WorkshopTest, OnlyASuccessfulRemovalFromTheStockCountsAsASale)
{
    Obj* gun = Make<Obj>("townGun");
    ASSERT_NE(nullptr, gun);
    // Not in the stock: refused and not counted.
    EXPECT_FALSE(shop->RemoveObjectFromRepository(gun));
    EXPECT_EQ(0, Sold());
    // There is no article for the gun in this test, so AddObject puts it into the guns repository,
    // where the item count shows it.
    ASSERT_TRUE(shop->AddObject(gun));
    EXPECT_EQ(1, shop->GetRepository(REPOSITORY_GUNS_AND_GADGETS)->GetNumItems());
    EXPECT_TRUE(shop->RemoveObject(gun));
    EXPECT_EQ(0, shop->GetRepository(REPOSITORY_GUNS_AND_GADGETS)->GetNumItems());
    EXPECT_EQ(1, Sold());
    // No repository for its resource: neither added nor removed.
    Obj* grain = Ware("grain");
    // The shop has no goods repository, and both calls report that by false. The count stays at
    // the one sale of the gun.
    EXPECT_FALSE(shop->AddObjectToRepository(grain));
    EXPECT_FALSE(shop->RemoveObjectFromRepository(grain));
    EXPECT_EQ(1, Sold());
}

TEST_F(WorkshopTest, RuntimeArticlesReplaceTheListAndADuplicateKeepsTheFirst)
{
    shop->AddArticle(Id("penny"));
    const std::string grain = std::to_string(Id("grain"));
    // Both elements name the same prototype: the 7 is read first and stays, the 9 is dropped. The
    // penny article goes because loading starts the list anew.
    ASSERT_TRUE(LoadInto(shop,
                         "<Object><Article PrototypeId=\"" + grain + "\" Amount=\"7\" /><Article PrototypeId=\"" +
                             grain + "\" Amount=\"9\" /></Object>",
                         true));
    EXPECT_FALSE(shop->HasArticle(Id("penny")));
    EXPECT_EQ(7, shop->GetArticleAmount(Id("grain")));
    EXPECT_EQ(1u, shop->GetArticleMap().size());

    const std::string saved = Saved(shop, true);
    EXPECT_NE(std::string::npos, saved.find("Amount=\"7\""));
    Workshop* other = NewBuilding<Workshop>(alpha, "shop");
    ASSERT_TRUE(LoadInto(other, saved, true));
    EXPECT_EQ(7, other->GetArticleAmount(Id("grain")));
    // Saving the reloaded shop has to give the same text to the letter, so anything lost or
    // changed on the way would show.
    EXPECT_EQ(saved, Saved(other, true));
}

TEST_F(WorkshopTest, TheObjectXmlCarriesTheRepositoriesAndWritesTheArticles)
{
    // A garage has only the repositories it reads. A shop would have a guns repository unasked,
    // and its absence from the text could not be checked.
    Workshop* garage = NewBuilding<Workshop>(alpha, "garage");
    ASSERT_TRUE(LoadInto(garage, "<Object><Goods /><Vehicles /></Object>", false));
    Obj* grain = Ware("grain");
    ASSERT_TRUE(garage->AddObjectToRepository(grain));
    // Grain lies in a repository and penny is only an article, so each of the two ways of saving
    // has something of its own to show.
    garage->AddArticle(Id("penny"));
    const std::string saved = Saved(garage, false);
    for (const char* part : {"<Goods", "<Vehicles", "<Article"})
        EXPECT_NE(std::string::npos, saved.find(part)) << part << "\n" << saved;
    EXPECT_EQ(std::string::npos, saved.find("<GunsAndGadgets"));

    Workshop* copy = NewBuilding<Workshop>(alpha, "garage");
    ASSERT_TRUE(LoadInto(copy, saved, false));
    ASSERT_NE(nullptr, copy->GetRepository(REPOSITORY_GOODS));
    // The grain was saved inside the Goods element and is made again from it on loading.
    EXPECT_EQ(1, copy->GetRepository(REPOSITORY_GOODS)->GetNumItems());
    EXPECT_NE(nullptr, copy->GetRepository(REPOSITORY_VEHICLES));
    // The object XML's articles are written only.
    EXPECT_TRUE(copy->GetArticleMap().empty());
}

}  // namespace
