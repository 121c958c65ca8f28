// The vehicles generator: its price lists, its desired counts, the cache
// it buys from and seeded generations on the fixture prototypes of
// tests/data/generators, draw by draw.
#include "GeneratorTestSupport.h"
#include "VehicleTestSupport.h"
#include "support/TestSupport.h"

#include "Server/Objects/VehicleGeneratorInfoCache.h"
#include "Server/Objects/VehiclesGenerator.h"
#include "Server/Objects/Ware.h"
#include "core/Kernel.h"
#include "core/Random.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using test::Draws;
using test::DrawsTaken;

// Ids are given out from 100 in the order of the arguments, before the sort, so an id tells where
// an entry stood in the call. Prices 300, 100, 200 get 100, 101, 102 and are sorted to 101, 102,
// 100.
PriceList ListOf(const std::vector<std::pair<uint32_t, bool>>& prices)
{
    PriceList list;
    int id = 0;
    for (const auto& price : prices)
    {
        PriceListEntry entry;
        entry.price = price.first;
        entry.usable = price.second;
        entry.prototypeId = 100 + id++;
        list.Add(entry);
    }
    list.Sort();
    return list;
}

// ---- price lists

TEST(PriceListTest, BestAffordableWalksDownFromTheBudget)
{
    const PriceList list = ListOf({{300, true}, {100, true}, {200, false}});  // sorted: 100, 200, 300
    struct Case
    {
        // The pick must cost strictly less than the budget. At 300 the entry of that price is out
        // and 200 is unusable, which leaves 101. At 50 nothing is below, and the cheapest usable
        // entry is taken all the same.
        float budget;
        int expected;
    } cases[] = {{250, 101}, {50, 101}, {1000, 100}, {300, 101}, {100.5f, 101}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.budget);
        EngineSrand(3);
        EXPECT_EQ(list.PickBestAffordable(c.budget), c.expected);
        // Drawing one more number and finding its place in the sequence of the seed tells how many
        // draws the call used; here it must be none.
        EXPECT_EQ(DrawsTaken(3, EngineRand()), 0);
    }
    // With no usable entry there is nothing to fall back on, and the answer is -1 at any budget,
    // as it is for an empty list.
    EXPECT_EQ(ListOf({{100, false}}).PickBestAffordable(1000), -1);
    EXPECT_EQ(PriceList().PickBestAffordable(1000), -1);
}

TEST(PriceListTest, RandomAffordableDrawsOnceAmongTheAffordable)
{
    const PriceList list = ListOf({{100, true}, {200, true}, {300, true}});
    for (unsigned seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE(seed);
        const std::vector<int> draws = Draws(seed, 1);
        EngineSrand(seed);
        // 100 and 200 are below 250, so the draw is taken modulo 2: a draw of 7 gives index 1 and
        // id 101.
        EXPECT_EQ(list.PickRandomAffordable(250), 100 + draws[0] % 2);
        EXPECT_EQ(DrawsTaken(seed, EngineRand()), 1);
        // One entry is below 150 and none is below 50 or 100, yet the first is returned each time.
        // At least one candidate is kept, and the draw is made even when there is no choice.
        for (float budget : {150.0f, 50.0f, 100.0f})
        {
            EngineSrand(seed);
            EXPECT_EQ(list.PickRandomAffordable(budget), 100);
            EXPECT_EQ(DrawsTaken(seed, EngineRand()), 1);
        }
    }
    // Walking down to a usable entry, else the first usable affordable one.
    const PriceList gaps = ListOf({{100, false}, {200, true}, {300, true}});
    EngineSrand(1);
    // Only the unusable entry is below 150. The search does not go on to dearer entries, so the
    // result is -1.
    EXPECT_EQ(gaps.PickRandomAffordable(150), -1);
    for (unsigned seed = 1; seed <= 10; ++seed)
    {
        const std::vector<int> draws = Draws(seed, 1);
        EngineSrand(seed);
        // Index 2 is usable and gives 102, and index 1 gives 101. Index 0 is unusable with nothing
        // cheaper below it, so the first usable affordable entry is taken, which is 101 again.
        EXPECT_EQ(gaps.PickRandomAffordable(1000), draws[0] % 3 == 2 ? 102 : 101);
    }
    EngineSrand(9);
    EXPECT_EQ(PriceList().PickRandomAffordable(500), -1);
    // An empty list returns before drawing, so it does not shift the random sequence for what
    // follows.
    EXPECT_EQ(DrawsTaken(9, EngineRand()), 0);
}

TEST(PriceListTest, TheSearchFindsTheFirstPriceNotBelowTheBudgetAtEverySize)
{
    // Every size up to a few full tree levels, prices in threes, every
    // fourth entry unusable; budgets on, between, below and above the
    // prices, and NaN (nothing is below it).
    for (int size = 0; size <= 40; ++size)
    {
        SCOPED_TRACE(size);
        std::vector<std::pair<uint32_t, bool>> prices;
        // Integer division makes the prices 0, 0, 0, 10, 10, 10, 20 and so on, and entries 1, 5, 9
        // and so on are unusable.
        for (int i = 0; i < size; ++i)
            prices.push_back({uint32_t(i / 3 * 10), i % 4 != 1});
        const PriceList list = ListOf(prices);
        std::vector<float> budgets{-1.0f, std::numeric_limits<float>::quiet_NaN(), 1e9f};
        // Steps of 5 land on each price and halfway between neighbours, and run past the dearest:
        // for 7 entries the prices end at 20 and the budgets at 30.
        for (int price = 0; price <= size / 3 * 10 + 10; price += 5)
            budgets.push_back(float(price));
        for (float budget : budgets)
        {
            SCOPED_TRACE(budget);
            // A plain linear count serves as the reference for the search. A comparison with NaN
            // is false, so for NaN it stays at 0.
            size_t below = 0;
            while (below < list.size() && float(list.entries()[below].price) < budget)
                ++below;
            EXPECT_EQ(below, list.FirstNotBelow(budget));
            // The best pick: the dearest usable one below, else the
            // cheapest usable one.
            int best = -1;
            // An unusable entry leaves best at -1, which keeps the loop going down. With 7 entries
            // and a budget of 15, six are below; entry 5 is unusable and entry 4 gives id 104.
            for (size_t i = below; i > 0 && best < 0; --i)
                best = list.entries()[i - 1].usable ? list.entries()[i - 1].prototypeId : -1;
            // Runs only when the walk down found nothing, and then takes the cheapest usable entry
            // of the whole list.
            for (size_t i = 0; i < list.size() && best < 0; ++i)
                best = list.entries()[i].usable ? list.entries()[i].prototypeId : -1;
            EXPECT_EQ(best, list.PickBestAffordable(budget));
        }
    }
    // An entry added after the sort is searched too.
    PriceList grown = ListOf({{100, true}, {200, true}});
    // The price is the highest of the list, so the order still holds without another sort. The
    // usable flag keeps its default, and the pick at 301 expects such an entry to count as usable.
    PriceListEntry dearer;
    dearer.price = 300;
    dearer.prototypeId = 7;
    grown.Add(dearer);
    EXPECT_EQ(2u, grown.FirstNotBelow(300));
    EXPECT_EQ(3u, grown.FirstNotBelow(301));
    EXPECT_EQ(7, grown.PickBestAffordable(301));
}

TEST(PriceListTest, WareListDrawsWithoutTheUsableFlag)
{
    WareList wares;
    for (uint32_t price : {30u, 10u, 20u})
    {
        WarePriceEntry entry;
        entry.price = price;
        entry.prototypeId = int(price);
        wares.Add(entry);
    }
    wares.Sort();
    for (unsigned seed = 1; seed <= 10; ++seed)
    {
        const std::vector<int> draws = Draws(seed, 1);
        EngineSrand(seed);
        // Ids equal prices here. After the sort 10 and 20 are below 25, so an even draw gives 10
        // and an odd one 20.
        EXPECT_EQ(wares.PickRandomAffordable(25), draws[0] % 2 == 0 ? 10 : 20);
    }
    EngineSrand(2);
    EXPECT_EQ(WareList().PickRandomAffordable(25), -1);
    EXPECT_EQ(DrawsTaken(2, EngineRand()), 0);
}

// The random picks choose by index, so entries of equal price that changed places would give
// another prototype for the same seed.
TEST(PriceListTest, EqualPricesKeepTheirOrder)
{
    const PriceList list = ListOf({{200, true}, {100, true}, {200, true}, {100, true}});
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list.entries()[0].prototypeId, 101);
    EXPECT_EQ(list.entries()[1].prototypeId, 103);
    EXPECT_EQ(list.entries()[2].prototypeId, 100);
    EXPECT_EQ(list.entries()[3].prototypeId, 102);
}

// ---- the generator on the fixture prototypes

using test::GeneratorData;

// Sets up the resource types, the prototypes and the info cache that the generators buy from. The
// cache is one shared instance, so it is created and destroyed with each test.
class VehiclesGeneratorTest : public test::VehicleLevelTest
{
protected:
    VehiclesGeneratorTest()
    {
        VehiclePart::RegisterPropertyNames();
        if (!g_Kernel->FindClass(CStr("Ware")))
            g_Kernel->RegisterClass(Ware::GetStaticClass());
        // The generator's own resource types in place of the vehicles'.
        ownTypes.LoadResourceTypes(GeneratorData("resourcetypes.xml").c_str());
        // Types are loaded and the global manager is pointed at them before any prototype file is
        // read, so that the prototypes are read against this set.
        ownTypes.LoadVehiclePartTypes(test::VehicleData("vehicleparttypes.xml").c_str());
        g_ResourceManager = &ownTypes;
        LoadVehicleFile("vehicles.xml");
        // Stays in scope to the end of the constructor, so asserts raised while the generator
        // prototypes load and refresh go to it.
        test::AssertRecorder asserts;
        const std::string path = GeneratorData("vehicles.xml");
        level->prototypes.LoadPrototypes(path.c_str());
        level->prototypes.RefreshPrototypes(path.c_str());
        // Comes after the prototypes are loaded, since the cache is filled from them.
        VehicleGeneratorInfoCache::CreateInstance();
    }
    ~VehiclesGeneratorTest() override { VehicleGeneratorInfoCache::DestroyInstance(); }

    VehiclesGeneratorPrototypeInfo* Generator(const char* name)
    {
        return InfoOf<VehiclesGeneratorPrototypeInfo>(name);
    }
    int Id(const char* name) { return level->prototypes.GetPrototypeId(CStr(name)); }
    Vehicle* VehicleOf(int id) { return dynamic_cast<Vehicle*>(level->world.container->GetEntityByObjId(id)); }
    // Returns -1 for an empty slot, which the tests use to say that no gun was mounted.
    int PartPrototype(Vehicle* vehicle, const char* slot)
    {
        VehiclePart* part = vehicle->GetPart(CStr(slot));
        return part ? part->GetPrototypeId() : -1;
    }

    ResourceManager ownTypes;
};

// Each value is loaded as a prototype of its own. "4-2" raises the high count to the low one with
// a warning, "6" is kept but trips the team size assertion, and an empty value leaves both counts
// at -1.
TEST_F(VehiclesGeneratorTest, DesiredCountTable)
{
    struct Case
    {
        const char* value;
        int low;
        int high;
        bool warning;
        bool assertion;
    } cases[] = {
        {"2-4", 2, 4, false, false}, {"3", 3, 3, false, false}, {"4-2", 4, 4, true, false},
        {"6", 6, 6, false, true},    {"", -1, -1, false, false},
    };
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Prototype"));
        element->SetAttribute("Class", "VehiclesGenerator");
        element->SetAttribute("Name", "counted");
        element->SetAttribute("DesiredCount", c.value);
        // The info and both recorders are made anew for each case, so a count, warning or
        // assertion from one value cannot be credited to the next.
        VehiclesGeneratorPrototypeInfo info;
        test::KernelLog log;
        test::AssertRecorder asserts;
        ASSERT_TRUE(info.LoadFromXML(doc.get(), element.get()));
        EXPECT_EQ(info.m_desiredCountLow, c.low);
        EXPECT_EQ(info.m_desiredCountHigh, c.high);
        EXPECT_EQ(log.Contains("Warning: high desired count is less than low desired count in VehiclesGenerator "
                               "'counted'"),
                  c.warning);
        EXPECT_EQ(asserts.Saw("m_desiredCountHigh <= MAX_VEHICLES_IN_TEAM"), c.assertion);
    }
}

TEST_F(VehiclesGeneratorTest, CountsComeFromTheRangeOrTheFirstDescription)
{
    VehiclesGeneratorPrototypeInfo* ranged = Generator("two_to_four");
    ASSERT_NE(ranged, nullptr);
    // Indexed by the count itself, hence five places for counts up to 4. It makes sure that the
    // seeds really reach 2, 3 and 4.
    bool seen[5] = {};
    for (unsigned seed = 1; seed <= 15; ++seed)
    {
        const std::vector<int> draws = Draws(seed, 1);
        EngineSrand(seed);
        VehiclesGeneratorPrototypeInfo::IdList ids;
        ranged->GenerateVehicles(1000, ids);
        // The first draw settles the count: a draw of 7 gives 2 + 7 % 3 = 3.
        const size_t count = size_t(2 + draws[0] % 3);
        EXPECT_EQ(ids.size(), count);
        seen[count] = true;
    }
    EXPECT_TRUE(seen[2] && seen[3] && seen[4]);

    // No DesiredCount: one place per listed prototype; no budget share: the
    // vehicles as their prototypes make them.
    VehiclesGeneratorPrototypeInfo* plain = Generator("unequipped");
    ASSERT_NE(plain, nullptr);
    const std::vector<int> draws = Draws(5, 2);
    EngineSrand(5);
    VehiclesGeneratorPrototypeInfo::IdList ids;
    plain->GenerateVehicles(1000, ids);
    ASSERT_EQ(ids.size(), 2u);
    const int prototypes[] = {Id("rig_one"), Id("rig_two")};
    for (size_t i = 0; i < 2; ++i)
    {
        Vehicle* vehicle = VehicleOf(ids[i]);
        ASSERT_NE(vehicle, nullptr);
        EXPECT_EQ(vehicle->GetPrototypeId(), prototypes[draws[i] % 2]);
        EXPECT_EQ(PartPrototype(vehicle, "CABIN"), Id("cabin_cheap"));
        EXPECT_EQ(PartPrototype(vehicle, "BASKET"), Id("basket_cheap"));
        EXPECT_EQ(PartPrototype(vehicle, "GUN_A"), -1);
    }
    // Two draws for two vehicles: each takes one to choose its prototype, and a count that comes
    // from the description takes none.
    EXPECT_EQ(DrawsTaken(5, EngineRand()), 2);
}

TEST_F(VehiclesGeneratorTest, CacheHoldsTheGroupItsPartsGunsAndWares)
{
    VehicleGeneratorInfoCache* cache = VehicleGeneratorInfoCache::GetInstance();
    ASSERT_NE(cache, nullptr);
    cache->EnsureBuilt();
    const VehicleGeneratorInfo* group = cache->FindGroup(CStr("war_rig"));
    ASSERT_NE(group, nullptr);
    // Groups are found by the name of the group, not by that of a vehicle prototype.
    EXPECT_EQ(cache->FindGroup(CStr("rig_one")), nullptr);
    ASSERT_EQ(group->cabins.size(), 3u);
    EXPECT_EQ(group->cabins.entries()[1].prototypeId, Id("cabin_mid"));
    // An unusable cabin stays in the list with its flag cleared; it is the picking that passes
    // over it.
    EXPECT_FALSE(group->cabins.entries()[1].usable);
    EXPECT_EQ(group->baskets.size(), 2u);
    EXPECT_EQ(group->chassis.size(), 1u);
    ASSERT_EQ(group->gunSlots.size(), 2u);
    EXPECT_STREQ(group->gunSlots[0].c_str(), "GUN_A");
    EXPECT_STREQ(group->gunSlots[1].c_str(), "GUN_B");
    ASSERT_NE(cache->FindGuns(CStr("SMALL_GUN")), nullptr);
    EXPECT_EQ(cache->FindGuns(CStr("SMALL_GUN"))->size(), 2u);
    ASSERT_NE(cache->FindGuns(CStr("GUN")), nullptr);
    EXPECT_EQ(cache->FindGuns(CStr("GUN"))->size(), 3u);
    ASSERT_EQ(cache->GetWares().size(), 3u);
    // Wares are sorted by price, so the cheapest comes first. The seeded generation below relies
    // on the same order.
    EXPECT_EQ(cache->GetWares().entries()[0].prototypeId, Id("food_ware"));
    EXPECT_EQ(cache->GetWares().entries()[2].prototypeId, Id("wood_ware"));
}

// Replays the generator's choices from the same seed. `next` moves along the draws in the order
// the generator uses them, so a draw added, dropped or moved there upsets what is expected from
// that point on.
TEST_F(VehiclesGeneratorTest, SeededGenerationBuysWhatTheDrawsSay)
{
    VehiclesGeneratorPrototypeInfo* generator = Generator("equipped");
    ASSERT_NE(generator, nullptr);
    const unsigned seed = 21;
    const std::vector<int> draws = Draws(seed, 64);
    EngineSrand(seed);
    VehiclesGeneratorPrototypeInfo::IdList ids;
    generator->GenerateVehicles(1000, ids);
    ASSERT_EQ(ids.size(), 1u);
    Vehicle* vehicle = VehicleOf(ids[0]);
    ASSERT_NE(vehicle, nullptr);

    // Draws 0 and 1: the count and the choice; 2 to 5: the share factors.
    size_t next = 2;
    // The constant is 1/32767, so a draw becomes a factor from 0.8 to 1.2; a draw of 16384 gives
    // about 1. The four go to cabin, basket, guns and wares in turn.
    float factors[4];
    for (float& f : factors)
        f = float(draws[next++]) * 3.0518509e-05f * 0.4f + 0.8f;
    const float cabinBudget = 0.25f * factors[0] * 1000.0f;   // 200 .. 300: 100 (200 is not usable)
    const float basketBudget = 0.25f * factors[1] * 1000.0f;  // 200 .. 300: 150
    ASSERT_GT(cabinBudget, 100.0f);
    ASSERT_GT(basketBudget, 150.0f);
    EXPECT_EQ(PartPrototype(vehicle, "CABIN"), cabinBudget > 300.0f ? Id("cabin_dear") : Id("cabin_cheap"));
    EXPECT_EQ(PartPrototype(vehicle, "BASKET"), Id("basket_dear"));

    // Guns: a slot of the two, a gun of its list, then the other slot.
    float guns = 0.5f * factors[2] * 1000.0f;
    std::vector<std::string> slots{"GUN_A", "GUN_B"};
    while (guns > 0 && !slots.empty())
    {
        const size_t k = size_t(draws[next++]) % slots.size();
        const std::string slot = slots[k];
        // A slot is taken out once drawn, so each is filled at most once. The last slot left still
        // uses up a draw, though modulo 1 gives 0 whatever it is.
        slots.erase(slots.begin() + std::ptrdiff_t(k));
        Vehicle* v = vehicle;
        VehiclePart* part = v->GetPart(CStr(slot.c_str()));
        ASSERT_NE(part, nullptr) << slot;
        if (slot == "GUN_A")
        {
            // [60, 120], both below the budget.
            EXPECT_EQ(part->GetPrototypeId(), draws[next++] % 2 == 0 ? Id("small_a") : Id("small_b"));
        }
        else
        {
            ++next;  // a list of one still draws
            EXPECT_EQ(part->GetPrototypeId(), Id("big_a"));
        }
        // The price of the gun comes off what is left, and the loop ends at zero or below. With
        // 500 to spend, a gun of 60 leaves 440 for the other slot.
        guns -= float(part->GetSchwarzFor(nullptr));
    }

    // Wares: drawn among those below what is left, while it exceeds 0.1.
    GeomRepository* repository = vehicle->GetRepository();
    ASSERT_NE(repository, nullptr);
    float worth = 0.1f * factors[3] * 1000.0f;
    const int wares[] = {Id("food_ware"), Id("metal_ware"), Id("wood_ware")};
    const float prices[] = {10, 20, 30};
    std::vector<int> expected;
    while (worth > 0.1f)
    {
        size_t n = 0;
        while (n < 3 && prices[n] < worth)
            ++n;
        // Keeps one candidate when no ware is below the rest, which avoids a division by zero and
        // matches the draw that is still made.
        n = std::max<size_t>(n, 1);
        const size_t pick = size_t(draws[next++]) % n;
        // Checked after the draw, so the draw that ends the buying counts too. With 10 left, food
        // at 10 is drawn but not strictly below, and the loop stops; twelve items stop it as well.
        if (!(worth > prices[pick]) || expected.size() == 12)
            break;
        expected.push_back(wares[pick]);
        worth -= prices[pick];
    }
    ASSERT_EQ(repository->GetNumItems(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
    {
        Obj* item = repository->GetItem(int(i)).GetObject();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetPrototypeId(), expected[i]);
    }
    // The total must match exactly, so a draw made without a visible effect on the vehicle is also
    // caught.
    EXPECT_EQ(DrawsTaken(seed, EngineRand()), int(next));
}

TEST_F(VehiclesGeneratorTest, ZeroBudgetOrNoShareLeavesThePrototypesVehicles)
{
    VehiclesGeneratorPrototypeInfo* generator = Generator("equipped");
    ASSERT_NE(generator, nullptr);
    EngineSrand(4);
    VehiclesGeneratorPrototypeInfo::IdList ids;
    generator->GenerateVehicles(0, ids);
    ASSERT_EQ(ids.size(), 1u);
    Vehicle* vehicle = VehicleOf(ids[0]);
    ASSERT_NE(vehicle, nullptr);
    EXPECT_EQ(PartPrototype(vehicle, "CABIN"), Id("cabin_cheap"));
    EXPECT_EQ(PartPrototype(vehicle, "GUN_A"), -1);
    // Only the count and the choice are drawn; with a budget of zero the four share factors are
    // not.
    EXPECT_EQ(DrawsTaken(4, EngineRand()), 2);
}

TEST_F(VehiclesGeneratorTest, AGroupNotStrictlyCloserLosesAndIsRemoved)
{
    // Both groups are one vehicle of the same parts: equally close to any
    // budget, so the first stays.
    VehiclesGeneratorPrototypeInfo* generator = Generator("tied");
    ASSERT_NE(generator, nullptr);
    VehiclesGeneratorPrototypeInfo::IdList ids;
    generator->GenerateVehicles(1000, ids);
    ASSERT_EQ(ids.size(), 1u);
    ASSERT_NE(VehicleOf(ids[0]), nullptr);
    EXPECT_EQ(VehicleOf(ids[0])->GetPrototypeId(), Id("rig_one"));
    EXPECT_FALSE(VehicleOf(ids[0])->IsRemoved());
    int removed = 0;
    // The losing vehicle's id is not handed back, so the ids are searched for it. The queues have
    // not been run since, and it can still be found, marked as removed.
    for (int id = 0; id < 4096; ++id)
        if (Obj* object = level->world.container->GetEntityByObjId(id))
            removed += object->GetPrototypeId() == Id("rig_two") && object->IsRemoved() ? 1 : 0;
    EXPECT_EQ(removed, 1);
}

TEST_F(VehiclesGeneratorTest, AVehicleOutsideTheCacheIsLoggedAndKept)
{
    VehiclesGeneratorPrototypeInfo* generator = Generator("lonely");
    ASSERT_NE(generator, nullptr);
    test::KernelLog log;
    VehiclesGeneratorPrototypeInfo::IdList ids;
    // The missing group costs the vehicle its purchases, not its place: its id is still returned.
    generator->GenerateVehicles(1000, ids);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_TRUE(log.Contains("Error: invalid group name: 'loner' for "));
    EXPECT_NE(VehicleOf(ids[0]), nullptr);
}

TEST_F(VehiclesGeneratorTest, NothingToChooseFromYieldsNoVehiclesAndNoDraw)
{
    for (const char* name : {"no_descriptions", "empty_description"})
    {
        SCOPED_TRACE(name);
        VehiclesGeneratorPrototypeInfo* generator = Generator(name);
        ASSERT_NE(generator, nullptr);
        test::KernelLog log;
        EngineSrand(8);
        // Starts with an entry in it, so an empty list at the end shows that the call clears it
        // and does not merely add nothing.
        VehiclesGeneratorPrototypeInfo::IdList ids{3};
        generator->GenerateVehicles(1000, ids);
        EXPECT_TRUE(ids.empty());
        EXPECT_EQ(DrawsTaken(8, EngineRand()), 0);
        EXPECT_TRUE(log.Contains(std::string("Error: no vehicle prototypes to generate from in VehiclesGenerator '") +
                                 name + "'"));
    }
    test::AssertRecorder asserts;
    // A generator cannot be created as an object itself: the call asserts and returns null. The
    // recorder has to be in place before it.
    EXPECT_EQ(Generator("unequipped")->CreateObject(), nullptr);
    EXPECT_TRUE(asserts.Saw("0"));
}

TEST_F(VehiclesGeneratorTest, ThreeVehiclesOnTwoPointsSplitWithProbabilityThreeQuarters)
{
    VehiclesGeneratorPrototypeInfo* generator = Generator("three_on_two_points");
    ASSERT_NE(generator, nullptr);
    // The points are 50 apart on both axes, far more than the tolerance of 8, so a vehicle cannot
    // pass for standing at both.
    const std::vector<CVector> points{CVector(40, 0, 40), CVector(90, 0, 90)};
    int splits = 0;
    for (unsigned seed = 1; seed <= 12; ++seed)
    {
        SCOPED_TRACE(seed);
        // Draws: the count, three choices, then the split.
        const std::vector<int> draws = Draws(seed, 5);
        // The chance is 3 * 0.25 = 0.75, compared with the draw scaled to 0 .. 1. Draws up to
        // 24575 split the group, which is three quarters of the 32768 values.
        const bool split = 3 * 0.25f > float(draws[4]) * (1.0f / 32767.0f);
        splits += split ? 1 : 0;
        EngineSrand(seed);
        VehiclesGeneratorPrototypeInfo::IdList ids;
        generator->GenerateVehiclesAt(points, 1000, ids);
        ASSERT_EQ(ids.size(), 3u);
        for (size_t k = 0; k < 3; ++k)
        {
            Vehicle* vehicle = VehicleOf(ids[k]);
            ASSERT_NE(vehicle, nullptr);
            // Only the third vehicle moves to the second point in a split; the first two stay at
            // the first point either way.
            const CVector& point = split && k == 2 ? points[1] : points[0];
            EXPECT_NEAR(vehicle->GetPosition().x, point.x, 8.0f) << k;
            EXPECT_NEAR(vehicle->GetPosition().z, point.z, 8.0f) << k;
        }
        // The vehicles are removed and the queues run before the next seed, so that they do not
        // stand in the way of the next group.
        for (int id : ids)
            VehicleOf(id)->Remove();
        level->world.container->ProcessQueues();
    }
    // Both outcomes must occur among the twelve seeds, or one of the two placements would go
    // untested.
    EXPECT_GT(splits, 0);
    EXPECT_LT(splits, 12);
}

}  // namespace
