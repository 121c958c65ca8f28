// A vehicle part's prototype, its properties, modifiers and prices.
#include "VehiclePartTestSupport.h"

#include "Server/Modifier.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/PropertyIds.h"
#include "core/GeomTransform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::PartLevelTest;

// Notes the durability changes it is told of; may veto modifiers.
class RecordingPart : public VehiclePart
{
public:
    // The subclass adds nothing to construction, so a test can build a part straight from
    // prototype info and still have the base class call the two hooks below.
    explicit RecordingPart(const VehiclePartPrototypeInfo* info) : VehiclePart(info) {}
    // Called with the value a modifier would give before it is held to the bounds: 50 plus 80
    // arrives here as 130 although the maximum is 100. Answering true drops the change.
    bool FilterDurabilityModifier(const Modifier*, float* value) override
    {
        proposed.push_back(*value);
        return veto;
    }
    void UpdateEffects(float oldValue) override
    {
        // The old value is noted before the base runs, so the record is kept whatever the base
        // does with its effects.
        olds.push_back(oldValue);
        VehiclePart::UpdateEffects(oldValue);
    }
    // Stays set until a test clears it, so it applies to all durability modifiers that follow.
    bool veto = false;
    std::vector<float> proposed;
    std::vector<float> olds;
};

// Prices others at a quarter.
class QuarterPricer : public Obj, public ISchwarzCoefficientSource
{
public:
    // The object asked about is ignored, which keeps the expected price a plain quarter: 60
    // becomes 15.
    float GetSchwarzCoefficient(const Obj*) const override { return 0.25f; }
};

// The property is addressed by name, so the same helper also reaches "Price", or a name the part
// does not know such as "fuel".
Modifier DurModifier(int operation, float amount, const char* property = "dur")
{
    AIParam value;
    value.SetFloat(amount);
    Modifier modifier;
    modifier.Set(CStr(property), operation, value);
    return modifier;
}

class PartPrototypeTest : public PartLevelTest
{
protected:
    // Runs both passes over parts.xml, so a test body starts with prototypes that are already
    // refreshed and have their collision data built.
    PartPrototypeTest() { LoadParts("parts.xml"); }

    // Loads one prototype of the text into the level's manager; the info or
    // null.
    VehiclePartPrototypeInfo* LoadOne(const std::string& attributes)
    {
        // The same file is overwritten on each call, and the prototype is always named "one"; a
        // caller that loads repeatedly must clear the manager in between.
        const std::string path = dir.file("one.xml");
        test::WriteFile(path, "<Prototypes><Prototype Class=\"VehiclePart\" Name=\"one\" ModelFile=\"two\" " +
                                  attributes + " /></Prototypes>");
        // Runs the first pass without a refresh; that is enough for the armour range check, which
        // speaks up while the keys are read.
        level->prototypes.LoadPrototypes(path.c_str());
        return PartInfo("one");
    }
};

TEST_F(PartPrototypeTest, KeysLoadWithTheirDefaultsAndRules)
{
    const VehiclePartPrototypeInfo* armoured = PartInfo("armoured");
    ASSERT_TRUE(armoured);
    // Both signs are covered close to the limits: -25.1 and 25 load here, while -25.2 and 25.01
    // are refused in the range test below.
    const float expected[4] = {10, -25.1f, 25, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(expected[i], armoured->m_durCoeffsForDamageTypes[i]) << i;
    EXPECT_EQ(0u, armoured->m_price) << "a negative price is ignored";
    EXPECT_EQ("ET_PS_HARD_BLOW", std::string(armoured->m_blowEffect.c_str()));
    EXPECT_EQ(2u, armoured->m_loadPoints.size());
    EXPECT_EQ(1u, armoured->m_loadPoints.count(CStr("LP_LIGHT")));
    EXPECT_FLOAT_EQ(1.0f, armoured->m_repairCoef);
    EXPECT_TRUE(armoured->m_canBeUsedInAutogenerating);

    // One number in the list sets damage type 0 and leaves the other three at 0; it is not spread
    // over all types.
    const VehiclePartPrototypeInfo* single = PartInfo("single_coefficient");
    ASSERT_TRUE(single);
    EXPECT_FLOAT_EQ(5, single->m_durCoeffsForDamageTypes[0]);
    for (int i = 1; i < 4; ++i)
        EXPECT_FLOAT_EQ(0, single->m_durCoeffsForDamageTypes[i]) << i;
    EXPECT_EQ("ET_PS_SOFT_BLOW", std::string(single->m_blowEffect.c_str()));
}

TEST_F(PartPrototypeTest, AnArmourValueOutsideItsRangeInAnyPlaceStopsTheLoad)
{
    // Four places with two bad values make eight loads, so a check that looked at the first
    // coefficient alone would fail here.
    for (int place = 0; place < 4; ++place)
        for (const char* bad : {"-25.2", "25.01"})
        {
            // Builds a list with one bad entry among ones: place 1 with -25.2 gives "1, -25.2, 1,
            // 1".
            std::string list;
            for (int i = 0; i < 4; ++i)
                list += std::string(i ? ", " : "") + (i == place ? bad : "1");
            // Empties the manager so that LoadOne cannot find a "one" left by an earlier round and
            // answer it instead of null.
            level->prototypes.Clear();
            // Made anew in each round, so a message caused by an earlier list cannot satisfy the
            // checks for this one.
            test::KernelLog log;
            EXPECT_FALSE(LoadOne("DurCoeffsForDamageTypes=\"" + list + "\"")) << list;
            EXPECT_TRUE(log.Contains("Error: invalid DurCoeffsForDamageTypes for 'one'")) << list;
            EXPECT_TRUE(log.Contains("Critical error, see log")) << list;
        }
}

TEST_F(PartPrototypeTest, AFirstRecordThatIsNoBoxIsLoggedAndTheSizeKeyReplacesTheFirstRecord)
{
    // The fixture has already refreshed once before this log exists, so the refresh is repeated
    // for the box message to be captured.
    test::KernelLog log;
    level->prototypes.RefreshPrototypes((std::string(PV_TEST_DATA) + "/parts/parts.xml").c_str());
    EXPECT_TRUE(log.Contains("Error: collision geom in vehicle part name = 'round' is not BOX"));
    EXPECT_FALSE(log.Contains("'sized' is not BOX"));
    ASSERT_TRUE(PartInfo("round"));

    // The size key puts a box in the place of the first record, which is why "sized" draws no
    // message above and its first record has the y side 3.
    const VehiclePartPrototypeInfo* sized = PartInfo("sized");
    ASSERT_TRUE(sized);
    ASSERT_FALSE(sized->m_geomInfos.empty());
    EXPECT_FLOAT_EQ(3, sized->m_geomInfos.front().m_sizes.y);
    VehiclePart* part = CreatePart("sized");
    ASSERT_TRUE(part);
    const CVector size = part->GetSize();
    EXPECT_FLOAT_EQ(2, size.x);
    EXPECT_FLOAT_EQ(3, size.y);
    EXPECT_FLOAT_EQ(4, size.z);
    // The mass is that of a box of those sides: Ixx = m (y² + z²) / 12.
    EXPECT_NEAR(24.0 * (9 + 16) / 12, part->GetMassRecord().I[0], 1e-4);
    // The same 24 enters the inertia above: 24 × 25 / 12 = 50.
    EXPECT_FLOAT_EQ(24, part->GetMass());

    // The logged error does not stop the part from being made. Without a box to measure, GetSize
    // logs and answers a zero vector, so callers must expect a size of 0.
    VehiclePart* round = CreatePart("round");
    ASSERT_TRUE(round);
    test::KernelLog sizeLog;
    const CVector none = round->GetSize();
    EXPECT_TRUE(sizeLog.Contains("GetSize or empty node"));
    EXPECT_FLOAT_EQ(0, none.x + none.y + none.z);
}

TEST_F(PartPrototypeTest, GroupHealthSharesTheDurabilityAndTheGroupsHealthChildOverridesByName)
{
    // Groups 0 and 2 keep their share of 30, while the override by name lifts group 1 to 50
    // without touching its neighbours.
    const VehiclePartPrototypeInfo* info = PartInfo("three_groups");
    ASSERT_TRUE(info);
    ASSERT_EQ(3u, info->m_groupsHealth.size());
    EXPECT_FLOAT_EQ(30, info->m_groupsHealth[0]);
    EXPECT_FLOAT_EQ(50, info->m_groupsHealth[1]);
    EXPECT_FLOAT_EQ(30, info->m_groupsHealth[2]);
    VehiclePart* part = CreatePart("three_groups");
    ASSERT_TRUE(part);
    ASSERT_EQ(3u, part->GetGroups().size());
    EXPECT_FLOAT_EQ(50, part->GetGroupHealth(1));
    // A new part starts with its current group health equal to the maximum taken from the
    // prototype.
    EXPECT_FLOAT_EQ(50, part->GetGroups()[1].MaxHealth);
    // Index 3 is one past the last group; the getter answers 0 for it instead of reading beyond
    // the list.
    EXPECT_FLOAT_EQ(0, part->GetGroupHealth(3)) << "a group the part does not have";
}

TEST_F(PartPrototypeTest, PerMeshDataIsBuiltOncePerPrototype)
{
    VehiclePartPrototypeInfo* info = PartInfo("armoured");
    ASSERT_TRUE(info);
    // Two groups of three cubes give six meshes, numbered group by group, so group 1 begins at
    // mesh 3.
    ASSERT_EQ(6u, info->m_collisionMeshes.size());
    EXPECT_EQ(6u, info->m_boundsForMeshes.size());
    // A cube has six faces of two triangles, hence 12. The stride of 12 below is in bytes: three
    // floats to a vertex.
    EXPECT_EQ(12, info->m_numsTris[0]);
    EXPECT_EQ(12, info->m_vertsStride[5]);
    // The address is kept because equal counts alone would not show whether the refresh had thrown
    // the geoms away and built new ones.
    const Geom* first = info->m_collisionMeshes[0];
    // Mesh 3 is group 1's first cube at (4, 0, 0): its box lies around it.
    const dReal* centre = dGeomGetPosition(info->m_boundsForMeshes[3]->GetGeom());
    EXPECT_NEAR(4, centre[0], 1e-5);
    level->prototypes.RefreshPrototypes((std::string(PV_TEST_DATA) + "/parts/parts.xml").c_str());
    EXPECT_EQ(6u, info->m_collisionMeshes.size());
    EXPECT_EQ(first, info->m_collisionMeshes[0]);
    // The lookup goes by pointer and answers the mesh's index; a null geom matches nothing and
    // gives -1.
    EXPECT_EQ(3, info->FindCollisionMesh(info->m_collisionMeshes[3]));
    EXPECT_EQ(-1, info->FindCollisionMesh(nullptr));
}

// The hit search reads each mesh's box from a flat list: one entry per
// mesh, the faces of its box geom, and after a refresh still the same.
TEST_F(PartPrototypeTest, TheFlatMeshBoxesAreTheBoxGeomsFaces)
{
    VehiclePartPrototypeInfo* info = PartInfo("armoured");
    ASSERT_TRUE(info);
    // The first pass checks the data from the fixture's load, the second what is left after the
    // refresh at the end of the loop body.
    for (int pass = 0; pass < 2; ++pass)
    {
        ASSERT_EQ(info->m_boundsForMeshes.size(), info->m_meshSlabs.size());
        for (size_t i = 0; i < info->m_meshSlabs.size(); ++i)
        {
            const VehiclePartPrototypeInfo::MeshSlabs& slabs = info->m_meshSlabs[i];
            ASSERT_TRUE(slabs.valid) << "mesh " << i;
            const dReal* centre = dGeomGetPosition(info->m_boundsForMeshes[i]->GetGeom());
            dVector3 sides;
            // The lengths are full sides, so a face lies half a side from the centre: centre 4 and
            // side 1 give faces at 3.5 and 4.5.
            dGeomBoxGetLengths(info->m_boundsForMeshes[i]->GetGeom(), sides);
            for (int axis = 0; axis < 3; ++axis)
            {
                // Compared exactly, not within a tolerance: the flat list must hold the geom's
                // face rounded once to float, or the hit search and the geom would disagree at the
                // edge.
                EXPECT_EQ(float(centre[axis] - sides[axis] / 2), slabs.lo[axis]) << "mesh " << i;
                EXPECT_EQ(float(centre[axis] + sides[axis] / 2), slabs.hi[axis]) << "mesh " << i;
            }
        }
        level->prototypes.RefreshPrototypes((std::string(PV_TEST_DATA) + "/parts/parts.xml").c_str());
    }
    // Mesh 3 is group 1's unit cube at (4, 0, 0).
    EXPECT_NEAR(3.5f, info->m_meshSlabs[3].lo[0], 1e-5);
    EXPECT_NEAR(4.5f, info->m_meshSlabs[3].hi[0], 1e-5);
}

TEST_F(PartPrototypeTest, APartIsMadeOnlyByItsPrototype)
{
    // Records failed assertions so the test can look for their text after the two refused calls,
    // which both answer null.
    test::AssertRecorder asserts;
    EXPECT_EQ(nullptr, VehiclePart::GetStaticClass()->m_fnCreateObject());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
    VehiclePart* part = CreatePart("armoured");
    ASSERT_TRUE(part);
    EXPECT_EQ(nullptr, part->Clone());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be cloned\""));
    // Types 0 to 3 index the four coefficients. Type 4 and type -1 lie just outside on either side
    // and answer 0.
    EXPECT_FLOAT_EQ(-25.1f, part->GetDurCoeffForDamageType(1));
    EXPECT_FLOAT_EQ(25, part->GetDurCoeffForDamageType(2));
    EXPECT_FLOAT_EQ(0, part->GetDurCoeffForDamageType(4)) << "an unknown damage type has no armour";
    EXPECT_FLOAT_EQ(0, part->GetDurCoeffForDamageType(-1));
}

// ---- properties and prices

class PartValuesTest : public PartPrototypeTest
{
protected:
    // The base constructor has loaded parts.xml by the time this lookup runs, so the order of
    // construction matters.
    PartValuesTest() : info(PartInfo("priced")) {}
    // Borrowed from the level's prototype manager; clearing the manager would leave it dangling.
    const VehiclePartPrototypeInfo* info;
};

TEST_F(PartValuesTest, DurabilityIsStoredUnclampedAndTheMaximumPullsItDown)
{
    VehiclePart* part = CreatePart("priced");
    ASSERT_TRUE(part);
    EXPECT_FLOAT_EQ(100, part->GetPropertyById(PropertyIds::Durability).AsFloat());
    EXPECT_FLOAT_EQ(100, part->GetPropertyById(PropertyIds::MaxDurability).AsFloat());
    EXPECT_FLOAT_EQ(120, part->GetPropertyById(PropertyIds::Price).AsFloat());
    AIParam value;
    value.SetFloat(500);
    // The property setter accepts 500 over a maximum of 100. Bounds are applied by modifiers and
    // by a change of the maximum, not here.
    EXPECT_TRUE(part->SetPropertyById(PropertyIds::Durability, value));
    EXPECT_FLOAT_EQ(500, part->GetDurability().Value.value);
    value.SetFloat(50);
    // Lowering the maximum to 50 also cuts the stored 500 to 50, so the value does not stay above
    // the new limit.
    EXPECT_TRUE(part->SetPropertyById(PropertyIds::MaxDurability, value));
    EXPECT_FLOAT_EQ(50, part->GetDurability().Max.value);
    EXPECT_FLOAT_EQ(50, part->GetDurability().Value.value);
    EXPECT_EQ(PropertyIds::Price, part->GetPropertyId("price"));
    // The default still reads the prototype's 100 although this part's own maximum is now 50.
    EXPECT_FLOAT_EQ(100, part->GetDefaultPropertyById(PropertyIds::MaxDurability).AsFloat());
}

TEST_F(PartValuesTest, RepairAndValuePrices)
{
    VehiclePart* part = CreatePart("priced");
    ASSERT_TRUE(part);
    AIParam value;
    value.SetFloat(50);
    part->SetPropertyById(PropertyIds::Durability, value);
    // 0.5 of 120, at a quarter through the source.
    EXPECT_EQ(60, part->GetSchwarzFor(nullptr));
    // With no source the price stands in full at 60; the pricer scales it, 60 × 0.25 = 15.
    QuarterPricer pricer;
    EXPECT_EQ(15, part->GetSchwarzFor(&pricer));
    // (100 - 1) / 100 × 0.75 × 2 × 120.
    EXPECT_NEAR(178.2f, part->GetFullRepairPrice(), 1e-3);
    // Durability is still 50 of 100, so the missing half times 0.75 gives the 0.375 used below. A
    // price under 1 counts as 1 in this formula.
    value.SetFloat(0.4f);
    part->SetPropertyById(PropertyIds::Price, value);
    // 0.375 × 2 × max(1, 0.4) = 0.75 rounds to 1.
    EXPECT_EQ(1, part->GetRepairPrice());
    // A maximum this close to zero must be caught before the division: (0.0005 - 1) / 0.0005 would
    // be -1999, yet both prices have to be 0.
    value.SetFloat(0.0005f);
    part->SetPropertyById(PropertyIds::MaxDurability, value);
    EXPECT_EQ(0, part->GetRepairPrice());
    EXPECT_FLOAT_EQ(0, part->GetFullRepairPrice());
}

TEST_F(PartValuesTest, ModifiersGoThroughTheGuardTheBoundsAndTheListener)
{
    // Built directly, not through the level, because the prototype would create a plain
    // VehiclePart without the recording hooks.
    RecordingPart part(info);
    AIParam value;
    value.SetFloat(50);
    part.SetPropertyById(PropertyIds::Durability, value);
    EXPECT_TRUE(part.olds.empty()) << "the property sets no listener off";
    // The order is guard, bounds, listener: 50 + 80 is proposed as 130, stored as 100, and the
    // listener then hears the old value 50.
    EXPECT_TRUE(part.ApplyModifier(DurModifier(MO_ADD, 80)));
    EXPECT_FLOAT_EQ(100, part.GetDurability().Value.value) << "clamped to the maximum";
    ASSERT_EQ(1u, part.proposed.size());
    EXPECT_FLOAT_EQ(130, part.proposed[0]);
    ASSERT_EQ(1u, part.olds.size());
    EXPECT_FLOAT_EQ(50, part.olds[0]);

    part.veto = true;
    // A vetoed modifier still answers true, so the result tells that the property was recognised,
    // not that its value changed. The proposed 70 is dropped and the listener stays silent.
    EXPECT_TRUE(part.ApplyModifier(DurModifier(MO_SUB, 30)));
    EXPECT_FLOAT_EQ(100, part.GetDurability().Value.value) << "vetoed";
    EXPECT_EQ(1u, part.olds.size());

    // The price's reference is the prototype's price: 100 + 0.5 × 120.
    value.SetFloat(100);
    // Set apart from the prototype's 120 so the two possible references differ: multiplying the
    // current price would add 50 and give 150, not 160.
    part.SetPropertyById(PropertyIds::Price, value);
    EXPECT_TRUE(part.ApplyModifier(DurModifier(MO_MULT, 0.5f, "Price")));
    EXPECT_FLOAT_EQ(160, part.GetPrice());
    // A property the part does not have is the case that answers false.
    EXPECT_FALSE(part.ApplyModifier(DurModifier(MO_ADD, 1, "fuel")));
}

TEST_F(PartValuesTest, AffixesLeaveTheDurabilityFull)
{
    RecordingPart part(info);
    AIParam value;
    value.SetFloat(20);
    // Goes through the property, which does not call the listener, so the single entry checked
    // below must come from OnAffixesApplied.
    part.SetPropertyById(PropertyIds::Durability, value);
    part.OnAffixesApplied();
    EXPECT_FLOAT_EQ(100, part.GetDurability().Value.value);
    ASSERT_EQ(1u, part.olds.size());
    EXPECT_FLOAT_EQ(20, part.olds[0]);
}

}  // namespace
