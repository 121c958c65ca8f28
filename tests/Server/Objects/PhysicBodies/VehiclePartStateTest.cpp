// A vehicle part's damage in its run-time state and across a passage to
// another map.
#include "VehiclePartTestSupport.h"

#include "core/GeomTransform.h"
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/ref_ptr.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::PartDamageTest;

class PartStateTest : public PartDamageTest
{
protected:
    // doc is made in the initialiser list, so g_Kernel has to be ready by then. The mark's index
    // is looked up in the body, after its default of -1 has been set.
    PartStateTest() : doc(g_Kernel->NewXmlDocument()) { blastMark = dynamicScene.GetNamedEffectIndex(CStr("blast_mark")); }

    // The element is made by the document but is not hung into its tree, so each test can build
    // and read one on its own.
    ref_ptr<XmlNode> Element(const char* name = "Runtime")
    {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, name));
        return element;
    }
    std::string Attribute(XmlNode* element, const char* name)
    {
        const char* text = element->GetAttribute(name);
        // The marker tells an absent attribute from an empty one, and a std::string must not be
        // built from a null pointer.
        return text ? text : "<none>";
    }
    ref_ptr<XmlNode> Child(XmlNode* element, const char* name, int skip = 0)
    {
        // This blank node is a cursor that FirstChild and NextSibling set to each match in turn.
        // skip is compared before it is lowered, so 0 returns the first child of that name and 1
        // the second; with too few children the result is a null pointer.
        ref_ptr<XmlNode> cursor(doc->CreateNode(XML_NODE_NONE, nullptr));
        for (bool more = element->FirstChild(cursor.get(), name); more; more = cursor->NextSibling(cursor.get(), name))
            if (skip-- == 0)
                return cursor;
        return ref_ptr<XmlNode>();
    }
    // Group 1 burning (health 0), a bullet mark on group 0 and a blast mark
    // on group 2.
    VehiclePart* DamagedPart()
    {
        VehiclePart* part = PlacedPart("three_groups");
        if (!part)
            return nullptr;
        PartHitInfo burn = ShotAtGroup(part, 1, 60);
        // Without a decal id this hit leaves no mark, so bullet_mark ends up with exactly the one
        // record that the next hit places.
        burn.m_decalId = -1;
        part->TakeDamage(burn);
        // The healths become 30 - 10 = 20 for group 0, 0 for group 1, where a loss of 60 stops at
        // zero, and 30 - 5 = 25 for group 2. The saved texts below are these numbers.
        part->TakeDamage(ShotAtGroup(part, 0, 10));
        PartHitInfo blast = ShotAtGroup(part, 2, 5);
        blast.m_decalId = blastMark;
        part->TakeDamage(blast);
        return part;
    }
    static size_t DecalCount(VehiclePart* part, int id)
    {
        auto found = part->GetDecalNodes().find(id);
        // An id without a node counts as 0, so a test can ask for a mark that was not placed,
        // where at() would throw.
        return found == part->GetDecalNodes().end() ? 0 : found->second->m_decals.GetRecords().size();
    }

    ref_ptr<XmlDocument> doc;
    int blastMark = -1;
};

TEST_F(PartStateTest, DamageRoundTripsThroughTheRunTimeNode)
{
    VehiclePart* part = DamagedPart();
    ASSERT_TRUE(part);
    ASSERT_TRUE(part->GetGroups()[1].JadedEffect);
    ASSERT_EQ(1u, DecalCount(part, bulletMark));
    ASSERT_EQ(1u, DecalCount(part, blastMark));
    ref_ptr<XmlNode> saved = Element();
    ASSERT_TRUE(part->SaveRuntimeToXML(doc.get(), saved.get()));
    EXPECT_EQ("20.000", Attribute(saved.get(), "MpHealth0"));
    EXPECT_EQ("0.000", Attribute(saved.get(), "MpHealth1"));
    EXPECT_EQ("25.000", Attribute(saved.get(), "MpHealth2"));
    // Effects are written for burning groups alone, with the group's number in the element's name,
    // so a missing element means that the group does not burn.
    EXPECT_FALSE(Child(saved.get(), "JadedEffect0"));
    ref_ptr<XmlNode> burning = Child(saved.get(), "JadedEffect1");
    ASSERT_TRUE(burning);
    EXPECT_EQ(std::string(part->GetGroups()[1].JadedEffect->GetName().c_str()), Attribute(burning.get(), "Name"));
    // The place is in model space: group 1's cube stands at x = 4 and its top face is at y = 0.5.
    EXPECT_EQ("4.000 0.500 0.000", Attribute(burning.get(), "Pos"));
    ref_ptr<XmlNode> bullets = Child(saved.get(), "Decals");
    ASSERT_TRUE(bullets);
    EXPECT_EQ("bullet_mark", Attribute(bullets.get(), "Name"));
    EXPECT_EQ("1", Attribute(bullets.get(), "Size"));
    EXPECT_EQ(std::to_string(bulletMark), Attribute(bullets.get(), "Id"));
    EXPECT_EQ("0.000 0.500 0.000", Attribute(bullets.get(), "Center0"));
    // The normal is read back as a vector and compared with a tolerance, because its text need not
    // be an exact 0 1 0.
    CVector normal(0, 0, 0);
    EXPECT_TRUE(XmlGetAttributeVector(bullets.get(), "Normal0", normal));
    EXPECT_NEAR(1, normal.y, 1e-5);
    EXPECT_NE("<none>", Attribute(bullets.get(), "Tangent0"));
    EXPECT_EQ("0", Attribute(bullets.get(), "Mesh0"));
    // Each decal id has its own Decals element, all of the same name, so the second kind of mark
    // is reached by skipping one.
    ref_ptr<XmlNode> blasts = Child(saved.get(), "Decals", 1);
    ASSERT_TRUE(blasts);
    // The number is an index into the prototype's collision meshes. The groups here have two
    // meshes each, so group 2 starts at 2 x 2 = 4.
    EXPECT_EQ("4", Attribute(blasts.get(), "Mesh0")) << "group 2's intact mesh";
    EXPECT_TRUE(Child(saved.get(), "Geom"));

    VehiclePart* copy = PlacedPart("three_groups");
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), saved.get()));
    for (int g = 0; g < 3; ++g)
        EXPECT_FLOAT_EQ(part->GetGroupHealth(g), copy->GetGroupHealth(g)) << g;
    SgNode* effect = copy->GetGroups()[1].JadedEffect;
    ASSERT_TRUE(effect);
    // Loading makes the effect but leaves it without a parent, so PostLoadStep2 has to follow
    // before the effect is part of the model.
    EXPECT_EQ(nullptr, effect->GetParent()) << "attached by the post-load step";
    EXPECT_NEAR(0.5f, effect->GetPosition().y, 1e-5);
    EXPECT_EQ(1u, DecalCount(copy, bulletMark));
    EXPECT_EQ(1u, DecalCount(copy, blastMark));

    copy->PostLoadStep2();
    ASSERT_TRUE(copy->GetNode());
    EXPECT_EQ(static_cast<Object*>(copy->GetNode()), effect->GetParent());
    EXPECT_EQ(static_cast<Object*>(copy->GetNode()), copy->GetDecalNodes().at(bulletMark)->GetParent());
    // Group 1 was saved with no health, which is variant 1 of its two.
    EXPECT_EQ(1u, copy->GetNode()->m_skinState.variants[1]) << "the variants come back with the skin number";
    const VehiclePartPrototypeInfo* info = copy->GetPrototypeInfo();
    // The owner is looked up again from the saved mesh number, because a pointer could not be
    // carried in the file.
    EXPECT_EQ(info->m_collisionMeshes[4], copy->GetDecalNodes().at(blastMark)->m_decals.GetRecords().front().owner);

    // Saved again, the same decals and no more.
    ref_ptr<XmlNode> again = Element();
    // Had the post-load step placed the loaded decals a second time, the new file would show a
    // Size of 2 and a Center1.
    copy->SaveRuntimeToXML(doc.get(), again.get());
    ref_ptr<XmlNode> bulletsAgain = Child(again.get(), "Decals");
    ASSERT_TRUE(bulletsAgain);
    EXPECT_EQ("1", Attribute(bulletsAgain.get(), "Size"));
    EXPECT_EQ("<none>", Attribute(bulletsAgain.get(), "Center1"));
}

TEST_F(PartStateTest, TheFirstGeomsPlaceIsReadBackNormalised)
{
    VehiclePart* part = PlacedPart("damage");
    ASSERT_TRUE(part);
    ref_ptr<XmlNode> element = Element();
    ref_ptr<XmlNode> geom = Element("Geom");
    geom->SetAttribute("Position", "1 2 3");
    // The quaternion has length 2 on purpose: w is the last number, and it has to come back as 1.
    geom->SetAttribute("Rotation", "0 0 0 2");
    element->AppendChild(geom.get());
    ASSERT_TRUE(part->LoadRuntimeFromXML(doc.get(), element.get()));
    // The saved place belongs to the geom inside the transform, so the position is read from the
    // inner one.
    Geom* inner = part->GetGeoms().front()->GetInner();
    ASSERT_TRUE(inner);
    const dReal* p = dGeomGetPosition(inner->GetGeom());
    EXPECT_NEAR(2, p[1], 1e-6);
    EXPECT_NEAR(1, inner->GetQuaternion().w, 1e-6);
    ref_ptr<XmlNode> saved = Element();
    part->SaveRuntimeToXML(doc.get(), saved.get());
    ref_ptr<XmlNode> written = Child(saved.get(), "Geom");
    ASSERT_TRUE(written);
    EXPECT_EQ("1.000 2.000 3.000", Attribute(written.get(), "Position"));
    // Rotations are written with four decimals and positions with three, and the text already
    // shows the normalised value.
    EXPECT_EQ("0.0000 0.0000 0.0000 1.0000", Attribute(written.get(), "Rotation"));
}

TEST_F(PartStateTest, ADecalOnAnUnknownMeshIsNeitherWrittenNorCounted)
{
    VehiclePart* part = PlacedPart("damage");
    ASSERT_TRUE(part);
    part->TakeDamage(ShotAtGroup(part, 0, 1));
    ASSERT_EQ(1u, DecalCount(part, bulletMark));
    // A second decal on a surface of the same shape that the prototype
    // does not own, away from the first.
    const VehiclePartPrototypeInfo* info = part->GetPrototypeInfo();
    // This serves purely as an owner that matches none of the prototype's meshes. It points to no
    // Geom, so nothing may dereference it.
    Geom* foreign = reinterpret_cast<Geom*>(0x1000);
    // The triangles and vertices are those of mesh 3, so the decal has a real surface to land on
    // although its owner is unknown.
    DecalTarget target{foreign, info->m_numsTris[3], info->m_inds[3], info->m_verts[3], info->m_vertsStride[3], nullptr};
    // The nine numbers are position, normal and tangent, three each. The position lies on top of
    // the cube at x = 4, away from the first mark at x = 0.
    const float decal[9] = {4, 0.5f, 0, 0, 1, 0, 1, 0, 0};
    DecalAddRecord record{decal, &target};
    // The node is handed a pointer to the record, which in turn points to the two locals above, so
    // all three have to live through the call.
    part->GetDecalNodes().at(bulletMark)->SetPropertyRaw(DECAL_PARAM_ADD, &record);
    ASSERT_EQ(2u, DecalCount(part, bulletMark));
    ref_ptr<XmlNode> saved = Element();
    part->SaveRuntimeToXML(doc.get(), saved.get());
    ref_ptr<XmlNode> decals = Child(saved.get(), "Decals");
    ASSERT_TRUE(decals);
    // The node holds two decals, but Size has to agree with the entries that are written, as the
    // loader uses it to know how many to look for.
    EXPECT_EQ("1", Attribute(decals.get(), "Size"));
    EXPECT_EQ("0", Attribute(decals.get(), "Mesh0"));
    EXPECT_EQ("<none>", Attribute(decals.get(), "Center1"));
}

TEST_F(PartStateTest, OnlyDecalsWithAllTheirOwnDataAndAKnownMeshArePlaced)
{
    VehiclePart* part = PlacedPart("damage");
    ASSERT_TRUE(part);
    ref_ptr<XmlNode> element = Element();
    ref_ptr<XmlNode> decals = Element("Decals");
    decals->SetAttribute("Name", "bullet_mark");
    // Size allows for entries 0 to 3, of which one is usable: 1 is absent, 2 has just a centre,
    // and 3 is complete but names mesh 99.
    decals->SetAttribute("Size", "4");
    // The id written here becomes the key of the decal node, which is why the counts below ask for
    // 5 and 6 and not for bulletMark.
    decals->SetAttribute("Id", "5");
    decals->SetAttribute("Center0", "0 0.5 0");
    decals->SetAttribute("Normal0", "0 1 0");
    decals->SetAttribute("Tangent0", "1 0 0");
    decals->SetAttribute("Mesh0", "0");
    decals->SetAttribute("Center2", "4 0.5 0");  // the rest of decal 2 is missing
    decals->SetAttribute("Center3", "4 0.5 0");
    decals->SetAttribute("Normal3", "0 1 0");
    decals->SetAttribute("Tangent3", "1 0 0");
    decals->SetAttribute("Mesh3", "99");
    element->AppendChild(decals.get());
    // A size no file could hold costs only the entries that are there.
    ref_ptr<XmlNode> huge = Element("Decals");
    huge->SetAttribute("Name", "blast_mark");
    // This is the largest signed 32-bit number, so neither memory nor time may grow with it. Entry
    // 5 still has to be found although entries 0 to 4 are missing.
    huge->SetAttribute("Size", "2147483647");
    huge->SetAttribute("Id", "6");
    huge->SetAttribute("Center5", "4 0.5 0");
    huge->SetAttribute("Normal5", "0 1 0");
    huge->SetAttribute("Tangent5", "1 0 0");
    huge->SetAttribute("Mesh5", "3");
    element->AppendChild(huge.get());
    // This element has a name and a size but no id, so there is no key to file its decals under.
    ref_ptr<XmlNode> unnamed = Element("Decals");
    unnamed->SetAttribute("Name", "bullet_mark");
    unnamed->SetAttribute("Size", "1");
    element->AppendChild(unnamed.get());
    test::KernelLog log;
    ASSERT_TRUE(part->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_EQ(2u, part->GetDecalNodes().size()) << "an element without id is skipped";
    EXPECT_EQ(1u, DecalCount(part, 5));
    EXPECT_EQ(1u, DecalCount(part, 6));
    // The message comes from decal 3 and its mesh 99; the entry is dropped with a warning while
    // the load as a whole succeeds.
    EXPECT_TRUE(log.Contains("Saved decal has a wrong mesh number for model two"));
}

TEST_F(PartStateTest, APassageKeepsTheEffectsAndDecalsForTheNextMap)
{
    VehiclePart* part = DamagedPart();
    ASSERT_TRUE(part);
    part->SetPassed();
    // The snapshot belongs to the part, so this pointer is good just until the part lets it go.
    const PassToAnotherMapData* data = part->GetPassData();
    ASSERT_TRUE(data);
    // One entry is made for the one burning group, and it carries its group number, since its
    // place in the list does not tell it.
    ASSERT_EQ(1u, data->JadedEffects.size());
    EXPECT_EQ(1, data->JadedEffects[0].Group);
    EXPECT_NEAR(0.5f, data->JadedEffects[0].Position.y, 1e-5);
    ASSERT_EQ(2u, data->DecalSets.size());
    EXPECT_EQ("bullet_mark", std::string(data->DecalSets[0].Name.c_str()));
    // Both sides are copied into a std::vector so that they can be compared. The mark on group 0
    // is kept by its mesh number, 0.
    EXPECT_EQ(std::vector<int>({0}), std::vector<int>(data->DecalSets[0].Meshes.begin(), data->DecalSets[0].Meshes.end()));
    EXPECT_EQ(nullptr, part->GetGroups()[1].JadedEffect);
    EXPECT_TRUE(part->GetDecalNodes().empty());
    EXPECT_EQ(nullptr, part->GetNode()) << "the node goes with the map";

    test::KernelLog log;
    // By now the decals and effects have left the part, so a second snapshot would be an empty
    // one. The first has to be kept, which the unchanged pointer and the two decal sets show.
    part->SetPassed();
    EXPECT_TRUE(log.Contains("Warning: Pass to another map data already created"));
    EXPECT_EQ(data, part->GetPassData());
    EXPECT_EQ(2u, data->DecalSets.size());

    // Rebuilding uses up the snapshot and the part no longer offers it, so data must not be read
    // after this call.
    part->RunPostLoadStep2();
    EXPECT_EQ(nullptr, part->GetPassData());
    ASSERT_TRUE(part->GetNode());
    SgNode* effect = part->GetGroups()[1].JadedEffect;
    ASSERT_TRUE(effect);
    EXPECT_EQ(static_cast<Object*>(part->GetNode()), effect->GetParent());
    EXPECT_EQ(1u, DecalCount(part, bulletMark));
    EXPECT_EQ(1u, DecalCount(part, blastMark));
    EXPECT_FLOAT_EQ(0, part->GetGroupHealth(1)) << "the health stays with the object";
}

TEST_F(PartStateTest, APassedPartWithoutASnapshotRebuildsNothing)
{
    VehiclePart* part = DamagedPart();
    ASSERT_TRUE(part);
    // The qualified name calls the base class's function directly, past the part's own SetPassed.
    // The part is then marked as passed without a snapshot having been taken.
    part->Obj::SetPassed();
    test::AssertRecorder asserts;
    part->RunPostLoadStep2();
    // The recorder matches the text of the failed condition, so renaming that member means
    // changing this string too.
    EXPECT_TRUE(asserts.Saw("m_passToAnotherMapData"));
    EXPECT_EQ(nullptr, part->GetPassData());
}

TEST_F(PartStateTest, ChangedValuesAreSavedAndReadBack)
{
    VehiclePart* part = CreatePart("priced");
    ASSERT_TRUE(part);
    AIParam value;
    // 40 differs from the prototype's 100, which is what gets the durability written and takes the
    // part out of its default state.
    value.SetFloat(40);
    part->SetPropertyById(PropertyIds::Durability, value);
    ref_ptr<XmlNode> saved = Element("Object");
    ASSERT_TRUE(part->SaveToXML(doc.get(), saved.get()));
    EXPECT_EQ("<none>", Attribute(saved.get(), "Price")) << "an unchanged value is not written";
    EXPECT_FALSE(part->IsInDefaultState());
    VehiclePart* copy = CreatePart("priced");
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->LoadFromXML(doc.get(), saved.get()));
    EXPECT_FLOAT_EQ(40, copy->GetDurability().Value.value);
    // Reading back the value of 40 must not lower the maximum along with it.
    EXPECT_FLOAT_EQ(100, copy->GetDurability().Max.value);
}

// A saved group health outside [0, the group's maximum] or not a number
// would reach the variant index of the next hit and repair: it is held to
// the range, and a text that is no number keeps the full health.
TEST_F(PartStateTest, ASavedGroupHealthIsHeldToItsRangeBeforeTheNextHitAndRepair)
{
    const float kFull = 30.0f;  // group 0 of the three groups
    // Finite numbers are held to 0 to 30: -5 becomes 0, and 40 and 1e9 become 30. Texts that give
    // no finite number keep the full 30, and that includes -inf, which is not taken down to 0. A
    // warning is due whenever the text was not used as it stands.
    const struct
    {
        const char* text;
        float health;
        bool warned;
    } rows[] = {{"12.5", 12.5f, false}, {"0", 0.0f, false},       {"nan", kFull, true}, {"inf", kFull, true},
                {"-inf", kFull, true},  {"-5", 0.0f, true},        {"1e9", kFull, true}, {"40", kFull, true},
                {"", kFull, true},      {"lots", kFull, true}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        // Each row gets a new part and a new log, so neither the health nor a warning of an
        // earlier row can reach it.
        VehiclePart* part = PlacedPart("three_groups");
        ASSERT_TRUE(part);
        ASSERT_FLOAT_EQ(kFull, part->GetGroups()[0].MaxHealth);
        ref_ptr<XmlNode> saved = Element();
        saved->SetAttribute("MpHealth0", row.text);
        test::KernelLog log;
        ASSERT_TRUE(part->LoadRuntimeFromXML(doc.get(), saved.get()));
        EXPECT_FLOAT_EQ(row.health, part->GetGroupHealth(0));
        // Comparing with the expected flag also catches a warning on a good value. The closing
        // quote ties the match to the whole text, which lets the empty row be told apart as ''.
        EXPECT_EQ(row.warned, log.Contains(std::string("Warning: VehiclePart: key 'MpHealth0' value '") + row.text +
                                           "'"));
        // From a full 30 the hit leaves 29 and the repair brings back 30; from 0 the hit stays at
        // 0 and the repair gives 1.
        part->TakeDamage(ShotAtGroup(part, 0, 1));
        Repair(part, 50, 1);
        const float health = part->GetGroupHealth(0);
        // A health that is not a number fails both comparisons, so this one check covers that case
        // as well as the two limits.
        EXPECT_TRUE(health >= 0.0f && health <= kFull) << health;
    }
}

}  // namespace
