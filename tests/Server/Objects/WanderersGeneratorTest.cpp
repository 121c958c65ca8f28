// The wanderers generator (records chosen, slots filled in table order,
// placement) and the affix generator (how many affixes, one per group),
// on the fixture prototypes of tests/data/generators, draw by draw.
#include "VehicleTestSupport.h"
#include "GeneratorTestSupport.h"
#include "support/TestSupport.h"

#include "Server/Affix.h"
#include "Server/Objects/AffixGenerator.h"
#include "Server/Objects/WanderersGenerator.h"
#include "Server/Utils.h"
#include "core/GeomSphere.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using test::Draws;
using test::DrawsTaken;

using test::GeneratorData;

// The constructor loads the fixture vehicles, affixes and generators. A test then finds a
// prototype by name, seeds the engine's random generator, calls the generator under test and
// compares the outcome with the numbers Draws lists for the same seed. The affix manager instance
// is global, so it is swapped on entry and put back on exit.
class WanderersGeneratorTest : public test::VehicleLevelTest
{
protected:
    // The previous instance is read in the initializer list, before the body installs the
    // fixture's own. Read any later, it would be the address of a member that dies with the
    // fixture.
    WanderersGeneratorTest() : m_previousAffixes(AffixManager::GetInstance())
    {
        VehiclePart::RegisterPropertyNames();
        affixes.Load(GeneratorData("affixes.xml").c_str());
        AffixManager::SetInstance(&affixes);
        LoadVehicleFile("vehicles.xml");
        // The recorders start after vehicles.xml is loaded, so loadLines and loadAsserts hold just
        // what loading and refreshing wanderers.xml produced. Both are locals, hence the copies
        // into members.
        test::KernelLog log;
        test::AssertRecorder asserts;
        const std::string path = GeneratorData("wanderers.xml");
        level->prototypes.LoadPrototypes(path.c_str());
        level->prototypes.RefreshPrototypes(path.c_str());
        loadLines = log.Since();
        loadAsserts = asserts.expressions();
    }
    // The destructor body runs before the members are destroyed, so the global pointer leaves
    // affixes while that object still exists.
    ~WanderersGeneratorTest() override { AffixManager::SetInstance(m_previousAffixes); }

    WanderersGeneratorPrototypeInfo* Wanderers(const char* name)
    {
        return InfoOf<WanderersGeneratorPrototypeInfo>(name);
    }
    AffixGeneratorPrototypeInfo* Affixes(const char* name) { return InfoOf<AffixGeneratorPrototypeInfo>(name); }
    int Id(const char* name) { return level->prototypes.GetPrototypeId(CStr(name)); }
    // The cast gives null for an object that is no vehicle as well as for an id without an object,
    // so a test checks one pointer for both.
    Vehicle* VehicleOf(int id) { return dynamic_cast<Vehicle*>(level->world.container->GetEntityByObjId(id)); }
    // An empty slot gives -1, which lets one comparison cover both a fitted prototype and a slot
    // that must be bare.
    int PartPrototype(Vehicle* vehicle, const char* slot)
    {
        VehiclePart* part = vehicle->GetPart(CStr(slot));
        return part ? part->GetPrototypeId() : -1;
    }
    bool LoadLogged(const std::string& text) const
    {
        for (const std::string& line : loadLines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Prefixes and suffixes are counted together because the generator may add either kind. Tests
    // take the difference around a call, as affixes pile up on one part.
    static size_t AffixCount(Obj* object) { return object->GetPrefixes().size() + object->GetSuffixes().size(); }

    AffixManager affixes;
    std::vector<std::string> loadLines;
    std::vector<std::string> loadAsserts;

private:
    AffixManager* m_previousAffixes;
};

// ---- records

TEST_F(WanderersGeneratorTest, WithoutDesiredCountEveryRecordOnceInFileOrder)
{
    WanderersGeneratorPrototypeInfo* generator = Wanderers("all_records");
    ASSERT_NE(generator, nullptr);
    // This generator sets no desired count, so the argument must not matter: -1, 1 and 4 all give
    // the same two vehicles.
    for (int count : {-1, 1, 4})
    {
        SCOPED_TRACE(count);
        // The 77 is a leftover the call has to clear. If ids were merely appended, the size would
        // be 3 instead of 2.
        WanderersGeneratorPrototypeInfo::IdList ids{77};
        generator->CreateWanderers(ids, count);
        ASSERT_EQ(ids.size(), 2u);
        ASSERT_TRUE(VehicleOf(ids[0]) && VehicleOf(ids[1]));
        EXPECT_EQ(VehicleOf(ids[0])->GetPrototypeId(), Id("wanderer_truck"));
        EXPECT_EQ(VehicleOf(ids[1])->GetPrototypeId(), Id("wanderer_van"));
        EXPECT_STREQ(VehicleOf(ids[0])->GetName().c_str(), "Wanderer");
    }
}

TEST_F(WanderersGeneratorTest, DesiredCountDrawsTheCountThenTheRecords)
{
    WanderersGeneratorPrototypeInfo* generator = Wanderers("one_to_three");
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->m_desiredCountLow, 1);
    EXPECT_EQ(generator->m_desiredCountHigh, 3);
    const int records[] = {Id("wanderer_truck"), Id("wanderer_van")};
    // Indexed by the count itself, 1 to 3, so entry 0 stays unused.
    bool seen[4] = {};
    for (unsigned seed = 1; seed <= 12; ++seed)
    {
        SCOPED_TRACE(seed);
        // Four numbers cover the longest case: one draw for the count and one for each of up to
        // three records.
        const std::vector<int> draws = Draws(seed, 4);
        EngineSrand(seed);
        WanderersGeneratorPrototypeInfo::IdList caravan;
        generator->CreateWanderers(caravan, -1);
        // The count is the low bound plus the draw modulo the size of the range. A draw of 5 gives
        // 1 + 5 % 3 = 3 vehicles.
        const int count = 1 + draws[0] % 3;
        seen[count] = true;
        ASSERT_EQ(int(caravan.size()), count);
        // Vehicle i uses draw i + 1, since draw 0 went to the count. Each record is drawn
        // independently, so the same one may come up more than once.
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(VehicleOf(caravan[size_t(i)])->GetPrototypeId(), records[draws[size_t(i + 1)] % 2]);
        // The next number of the engine is looked up in the seed's sequence, which tells how many
        // were used before it. Two vehicles mean three draws.
        EXPECT_EQ(DrawsTaken(seed, EngineRand()), count + 1);

        // With the count passed in, no draw is spent on it, so after reseeding the very first
        // number already picks the record.
        EngineSrand(seed);
        WanderersGeneratorPrototypeInfo::IdList vagabond;
        generator->CreateWanderers(vagabond, 1);
        ASSERT_EQ(vagabond.size(), 1u);
        EXPECT_EQ(VehicleOf(vagabond[0])->GetPrototypeId(), records[draws[0] % 2]);
    }
    // Guards the loop itself: if the twelve seeds missed one of the counts, the checks above would
    // prove less than they seem to.
    EXPECT_TRUE(seen[1] && seen[2] && seen[3]);

    WanderersGeneratorPrototypeInfo* reversed = Wanderers("two_exactly");
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->m_desiredCountHigh, 3);  // raised to the low bound
    WanderersGeneratorPrototypeInfo::IdList ids;
    reversed->CreateWanderers(ids, -1);
    EXPECT_EQ(ids.size(), 3u);
}

TEST_F(WanderersGeneratorTest, DesiredCountWithoutRecordsChoosesNoneWithoutADraw)
{
    WanderersGeneratorPrototypeInfo* generator = Wanderers("no_records");
    ASSERT_NE(generator, nullptr);
    test::KernelLog log;
    EngineSrand(7);
    // The two ids put in beforehand show that the list is emptied even when nothing can be chosen.
    WanderersGeneratorPrototypeInfo::IdList ids{1, 2};
    generator->CreateWanderers(ids, -1);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(DrawsTaken(7, EngineRand()), 0);
    EXPECT_TRUE(log.Contains("Error: no vehicle records to choose from in wanderers generator 'no_records'"));
}

// ---- slots

TEST_F(WanderersGeneratorTest, SlotsAreDrawnKeptOrTakenOffInTableOrder)
{
    WanderersGeneratorPrototypeInfo* generator = Wanderers("all_records");
    ASSERT_NE(generator, nullptr);
    const unsigned seed = 99;
    // In the order of use, draws[0] is for the truck's cabin, draws[1] for the van's basket,
    // draws[2] for its cabin gun and draws[3] for its basket gun. A change in the table order
    // shifts these indices.
    const std::vector<int> draws = Draws(seed, 4);
    EngineSrand(seed);
    WanderersGeneratorPrototypeInfo::IdList ids;
    generator->CreateWanderers(ids, -1);
    // Draws: the truck's cabin, then the van's basket, its cabin gun and
    // its basket gun, in table order.
    EXPECT_EQ(DrawsTaken(seed, EngineRand()), 4);
    ASSERT_EQ(ids.size(), 2u);
    Vehicle* truck = VehicleOf(ids[0]);
    Vehicle* van = VehicleOf(ids[1]);
    ASSERT_TRUE(truck && van);

    EXPECT_EQ(PartPrototype(truck, "CABIN"), Id("cabin_b"));
    EXPECT_EQ(PartPrototype(truck, "CABIN_SMALL_GUN"), Id("small_gun_a"));  // present, no list: kept
    EXPECT_EQ(PartPrototype(truck, "CABIN_BIG_GUN"), -1);                   // Present 0: taken off
    EXPECT_EQ(PartPrototype(truck, "BASKET"), Id("gun_basket"));

    // The basket comes before its gun although the file lists the gun
    // first: the plain basket would have thrown a gun put on earlier off.
    EXPECT_EQ(PartPrototype(van, "BASKET"), Id("plain_basket"));
    EXPECT_EQ(PartPrototype(van, "BASKET_SMALL_GUN_0"), Id("small_gun_b"));
    const int cabinGuns[] = {Id("small_gun_a"), Id("small_gun_b"), Id("plain_gun")};
    // Parts are picked by scaling, not by the remainder used for records. A draw of 10922 gives
    // 32766 / 32768 = 0, 10923 gives 32769 / 32768 = 1, and 32767 still gives 2, so the index
    // stays inside the three entries.
    EXPECT_EQ(PartPrototype(van, "CABIN_SMALL_GUN"), cabinGuns[(3 * draws[2]) / 32768]);
    EXPECT_EQ(PartPrototype(van, "CABIN"), Id("cabin_a"));
}

TEST_F(WanderersGeneratorTest, ReplacedPartsAreRemovedAndNoAffixesApplied)
{
    WanderersGeneratorPrototypeInfo* generator = Wanderers("all_records");
    ASSERT_NE(generator, nullptr);
    WanderersGeneratorPrototypeInfo::IdList ids;
    generator->CreateWanderers(ids, -1);
    ASSERT_EQ(ids.size(), 2u);
    int removedCabins = 0;
    int removedBigGuns = 0;
    // Replaced parts are only marked as removed at this point and can still be found by id, so the
    // test walks the ids. A part with an id of 4096 or more would be missed.
    for (int id = 0; id < 4096; ++id)
    {
        Obj* object = level->world.container->GetEntityByObjId(id);
        if (!object || !object->IsRemoved())
            continue;
        removedCabins += object->GetPrototypeId() == Id("cabin_a") ? 1 : 0;
        removedBigGuns += object->GetPrototypeId() == Id("big_gun") ? 1 : 0;
    }
    // The one removed cabin is the truck's, replaced by cabin_b. The van keeps its cabin_a, so a
    // second one here would mean a needless replacement.
    EXPECT_EQ(removedCabins, 1);
    EXPECT_EQ(removedBigGuns, 1);
    VehiclePart* gun = VehicleOf(ids[1])->GetPart(CStr("BASKET_SMALL_GUN_0"));
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(AffixCount(gun), 0u);
}

TEST_F(WanderersGeneratorTest, UnknownNamesAreLoggedAndAFailedPartKeepsTheOld)
{
    EXPECT_TRUE(LoadLogged("Error: Unknown vehicle prototype 'no_such_vehicle' in wanderers generator"));
    EXPECT_TRUE(LoadLogged("Error: Unknown vehicle part prototype 'no_such_cabin' in wanderers generator"));
    int critical = 0;
    for (const std::string& expression : loadAsserts)
        critical += expression == "!\"Critical error, see log\"" ? 1 : 0;
    EXPECT_GE(critical, 3);

    WanderersGeneratorPrototypeInfo* generator = Wanderers("unknown_names");
    ASSERT_NE(generator, nullptr);
    ASSERT_EQ(generator->m_records.size(), 2u);
    // An unknown name becomes -1 and its record stays in the list, so the records after it keep
    // their positions.
    EXPECT_EQ(generator->m_records[0].prototypeId, -1);
    ASSERT_EQ(generator->m_records[1].slots[0].prototypeIds.size(), 1u);
    EXPECT_EQ(generator->m_records[1].slots[0].prototypeIds[0], -1);

    test::KernelLog log;
    test::AssertRecorder asserts;
    WanderersGeneratorPrototypeInfo::IdList ids;
    generator->CreateWanderers(ids, -1);
    ASSERT_EQ(ids.size(), 2u);
    // The list still gets an entry for the vehicle that could not be made. A caller has to expect
    // ids that lead to no vehicle.
    EXPECT_EQ(VehicleOf(ids[0]), nullptr);
    Vehicle* truck = VehicleOf(ids[1]);
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(PartPrototype(truck, "CABIN"), Id("cabin_a"));
    EXPECT_TRUE(asserts.Saw("partPrototypeId != INVALID_ID"));
    EXPECT_TRUE(asserts.Saw("0"));
    EXPECT_TRUE(log.Contains("Error: created a NULL part by prototype id -1"));
    EXPECT_TRUE(log.Contains("Prototype is NULL"));
}

TEST_F(WanderersGeneratorTest, APartTheVehicleRefusesLeavesTheOldOneInPlace)
{
    WanderersGeneratorPrototypeInfo* generator = Wanderers("refused_part");
    ASSERT_NE(generator, nullptr);
    test::AssertRecorder asserts;
    WanderersGeneratorPrototypeInfo::IdList ids;
    generator->CreateWanderers(ids, -1);
    ASSERT_EQ(ids.size(), 1u);
    Vehicle* truck = VehicleOf(ids[0]);
    ASSERT_NE(truck, nullptr);
    VehiclePart* cabin = truck->GetPart(CStr("CABIN"));
    ASSERT_NE(cabin, nullptr);
    EXPECT_EQ(cabin->GetPrototypeId(), Id("cabin_a"));
    // It is not enough that the slot still holds the old cabin: had it been marked as removed
    // before the new part was refused, the truck would be left with a dying part.
    EXPECT_FALSE(cabin->IsRemoved());
    EXPECT_FALSE(asserts.expressions().empty());
}

TEST_F(WanderersGeneratorTest, PlacedOnAFreePlaceAroundThePosition)
{
    WanderersGeneratorPrototypeInfo* generator = Wanderers("all_records");
    ASSERT_NE(generator, nullptr);
    const CVector at(40, 2, 72);
    WanderersGeneratorPrototypeInfo::IdList ids;
    generator->CreateWanderersAt(ids, at, -1);
    ASSERT_EQ(ids.size(), 2u);
    for (int id : ids)
    {
        Vehicle* vehicle = VehicleOf(id);
        ASSERT_NE(vehicle, nullptr);
        CVector expected;
        // A vehicle without cell geometry counts as a point, with radius 0. The radius must match
        // the one used for placing, or the search may settle on another spot.
        const float radius = vehicle->GetCellGeom() ? vehicle->GetCellGeom()->GetRadius() : 0.0f;
        ASSERT_TRUE(FindFreePlace(at, 0, radius, expected, false, nullptr));
        const CVector position = vehicle->GetPosition();
        // Only the place on the ground plane is compared; the height is left out.
        EXPECT_NEAR(position.x, expected.x, 1e-3f);
        EXPECT_NEAR(position.z, expected.z, 1e-3f);
    }
    EXPECT_EQ(generator->CreateObject(), nullptr);
}

// ---- affixes

TEST_F(WanderersGeneratorTest, AffixGeneratorReadsNamesAndInherits)
{
    AffixGeneratorPrototypeInfo* generator = Affixes("gun_affixes");
    ASSERT_NE(generator, nullptr);
    ASSERT_EQ(generator->m_affixNames.size(), 6u);
    EXPECT_STREQ(generator->m_affixNames[0].c_str(), "Sturdy");
    // The sixth name is empty and still counts as an entry, so the list is not compacted on load.
    EXPECT_TRUE(generator->m_affixNames[5].empty());
    AffixGeneratorPrototypeInfo* derived = Affixes("derived_affixes");
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(derived->m_affixNames, generator->m_affixNames);
    EXPECT_EQ(generator->CreateObject(), nullptr);
}

TEST_F(WanderersGeneratorTest, MaximumOneNeverAppliesAnAffix)
{
    VehiclePart* gun = level->Create<VehiclePart>("small_gun_a");
    ASSERT_NE(gun, nullptr);
    EngineSrand(5);
    // The maximum is exclusive: a call with maximum 1 can only choose zero affixes, yet it still
    // spends its draw.
    for (int i = 0; i < 200; ++i)
        Affixes("gun_affixes")->ApplyRandomAffixes(gun, 1);
    EXPECT_EQ(AffixCount(gun), 0u);
    EXPECT_EQ(DrawsTaken(5, EngineRand()), -1);  // one draw a call: 200, past the table
}

TEST_F(WanderersGeneratorTest, MaximumTwoAppliesAtMostOneOnAboutHalfTheCalls)
{
    VehiclePart* gun = level->Create<VehiclePart>("small_gun_a");
    ASSERT_NE(gun, nullptr);
    EngineSrand(11);
    int applied = 0;
    for (int i = 0; i < 1000; ++i)
    {
        const size_t before = AffixCount(gun);
        Affixes("gun_affixes")->ApplyRandomAffixes(gun, 2);
        // The sizes are unsigned, so a lost affix would wrap to a huge number and fail the next
        // check too.
        const size_t added = AffixCount(gun) - before;
        ASSERT_LE(added, 1u);
        applied += int(added);
    }
    // About 500 of 1000 calls should add one. The standard deviation is near 16, so the limits lie
    // more than four of them away, and the fixed seed makes the result repeatable.
    EXPECT_GT(applied, 430);
    EXPECT_LT(applied, 570);
}

TEST_F(WanderersGeneratorTest, OneAffixOfAGroupAndNoneForARefusingPrototype)
{
    VehiclePart* gun = level->Create<VehiclePart>("small_gun_a");
    ASSERT_NE(gun, nullptr);
    size_t mostInOneGroup = 0;
    size_t mostAcrossGroups = 0;
    EngineSrand(3);
    for (int i = 0; i < 200; ++i)
    {
        size_t before = AffixCount(gun);
        // Maximum 3 allows two affixes, but with a single group to draw from, one call adds no
        // more than one. The limit is per call, so the gun's total still grows.
        Affixes("one_group")->ApplyRandomAffixes(gun, 3);
        mostInOneGroup = std::max(mostInOneGroup, AffixCount(gun) - before);
        // Taken again because the call above may have added an affix, which must not be credited
        // to the next one.
        before = AffixCount(gun);
        Affixes("gun_affixes")->ApplyRandomAffixes(gun, 3);
        mostAcrossGroups = std::max(mostAcrossGroups, AffixCount(gun) - before);
    }
    EXPECT_EQ(mostInOneGroup, 1u);
    EXPECT_EQ(mostAcrossGroups, 2u);  // "build" and "fate"; "huge" is a big gun's

    VehiclePart* plain = level->Create<VehiclePart>("plain_gun");
    ASSERT_NE(plain, nullptr);
    EngineSrand(3);
    for (int i = 0; i < 50; ++i)
        Affixes("gun_affixes")->ApplyRandomAffixes(plain, 3);
    EXPECT_EQ(AffixCount(plain), 0u);
    // A part whose prototype takes no affixes is turned away before anything is drawn: after 50
    // calls the seed's first number is still the next.
    EXPECT_EQ(DrawsTaken(3, EngineRand()), 0);
}

}  // namespace
