// A vehicle part's damage look: where a hit lands, group health and
// variants, decals and their move to a new variant, burning effects, the
// repair, and the load points hidden with broken-off meshes.
#include "VehiclePartTestSupport.h"

#include "Server/DynamicScene.h"
#include "Server/Modifier.h"
#include "Server/Objects/Base/CompositeSupport.h"
#include "Server/Objects/PropertyIds.h"
#include "core/GeomRay.h"
#include "core/MatrixTransform.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgDecalsNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using test::PartDamageTest;
using test::kJadedNames;

TEST_F(PartDamageTest, TheHitLandsOnTheSideTheAxisPicks)
{
    VehiclePart* part = PlacedPart("damage");
    ASSERT_TRUE(part);
    const VehiclePartPrototypeInfo* info = part->GetPrototypeInfo();
    for (bool top : {true, false})
    {
        // A new query for each side, so that a search that found nothing could not pass on the
        // first side's answer.
        PartHitQuery query;
        // The loss of 0 is of no account, as the search does not change health. This part has
        // three meshes for each group, so group 1's intact mesh is 1 x 3 + 0 = 3.
        part->FindHitLocation(ShotAtGroup(part, 1, 0, top), query);
        ASSERT_EQ(3, query.m_mesh) << "group 1's intact mesh";
        EXPECT_EQ(1, query.m_group);
        EXPECT_NEAR(4, query.m_point.x, 1e-3);
        EXPECT_NEAR(top ? 0.5f : -0.5f, query.m_point.y, 1e-3);
        // The normal points away from the model's origin.
        EXPECT_NEAR(top ? 1.0f : -1.0f, query.m_normal.y, 1e-3);
        // The search also leaves its point in the part, so it is not free of side effects even
        // when called without TakeDamage.
        EXPECT_NEAR(query.m_point.y, part->GetLastHitPoint().y, 1e-5);
        EXPECT_EQ(info->m_collisionMeshes.size(), 6u);
    }
    PartHitInfo miss = ShotAtGroup(part, 1, 0);
    // The shift of 3 along z is meant in model space while the hit is given in world space, so it
    // is turned by the node's matrix first. The cubes reach 0.5 from their centres, which puts the
    // shot well clear of them.
    miss.m_hitPoint = miss.m_hitPoint + TransformDirection(CVector(0, 0, 3), composite::GetNodeWorldMatrix(part->GetNode()));
    PartHitQuery none;
    part->FindHitLocation(miss, none);
    EXPECT_EQ(-1, none.m_mesh);
}

// The mesh and point a hit gets when the ray meets every drawn mesh's
// triangles with no box test first: the nearest contact to the far point.
PartHitQuery EveryMeshAnswer(VehiclePart* part, const CVector& point, const CVector& direction, const CVector& axis)
{
    const VehiclePartPrototypeInfo* info = part->GetPrototypeInfo();
    // The small term under the root keeps the division finite for a zero direction. It also makes
    // d a trace shorter than 1, which matters because the points are later compared exactly.
    const CVector d = direction * (1.0f / std::sqrt(direction.LengthSq() + 1.1920929e-7f));
    // The ray reaches 4 units to both sides of the hit point. A point at y = 0.5 shot downwards
    // gives a start at 4.5 and an end at -3.5, which is the length of 8 the geom is made with.
    const CVector start = point - 4.0f * d, end = point + 4.0f * d;
    const CVector mid = (start + end) * 0.5f;
    CVector r = (end - start).GetNormalized() * 100.0f;
    // The far point has to lie on the axis's side. For a shot down with the axis up, r is (0,
    // -100, 0) and is flipped, so the far point is near y = 100.5 and the top face wins over the
    // bottom one. A shot at right angles to the axis is not flipped and looks ahead along its own
    // direction.
    if (DotProduct(r, axis) < 0)
        r = -r;
    const CVector far = mid + r;
    GeomRay* ray = CreateGeomRay(nullptr, nullptr, 8.0f);
    OdeLayer::dGeomSetPosition(ray->GetGeom(), start.x, start.y, start.z);
    ray->SetDirection((end - start).GetNormalized());
    PartHitQuery answer;
    // Contacts lie within 4 units of the ray's middle and the far point is 100 away from it, so
    // distances stay near 104 at most and the first contact beats this start value.
    float best = 100000.0f;
    for (const ModelMesh* mesh : part->GetNode()->m_skinState.meshes)
    {
        dContactGeom contacts[3];
        // The table of collision meshes is indexed by the mesh's own number, not by its place in
        // the list of drawn meshes. At most three contacts are taken from a mesh, and the last
        // argument is the byte step between them.
        const int count = dCollide(ray->GetGeom(), info->m_collisionMeshes[size_t(mesh->m_index)]->GetGeom(), 3,
                                   contacts, sizeof(dContactGeom));
        for (int k = 0; k < count; ++k)
        {
            const CVector p(float(contacts[k].pos[0]), float(contacts[k].pos[1]), float(contacts[k].pos[2]));
            // The strict comparison lets the earlier mesh keep the hit when two contacts are
            // equally far, so the order of the drawn meshes decides ties.
            if ((p - far).Length() < best)
            {
                best = (p - far).Length();
                answer.m_mesh = mesh->m_index;
                answer.m_point = p;
            }
        }
    }
    // The ray was made with new ownership here and has to be freed before returning, or it would
    // outlast the test's physics.
    delete ray;
    return answer;
}

// The box test before each mesh's triangles only saves work: on shots that
// graze a cube's face or edge, miss it by a hair, start inside it, end on
// its face or cross several cubes, the search answers what testing every
// mesh answers. The part stands at the origin unturned, so that both see
// the same model-space ray to the last bit.
TEST_F(PartDamageTest, TheBoxTestsGiveWhatEveryMeshGives)
{
    VehiclePart* part = CreatePart("damage");
    ASSERT_TRUE(part && part->GetNode());
    part->SetPosition(CVector(0, 0, 0));
    part->SetRotation(Quaternion(0, 0, 0, 1));
    part->UpdateNodeTransform();
    // Each ray starts 4 units before its point and ends 4 after it, and the cube at x = 4 spans
    // 3.5 to 4.5 and -0.5 to 0.5 in y. So a point at y = 4.5 shot down ends at 0.5, right on the
    // top face, 4.5002 ends just above it, and -3.9 starts at 0.1, inside the cube.
    struct Shot
    {
        const char* what;
        CVector point, direction;
        int mesh;  // the answer when it is plain; -2 where only the comparison tells
    } shots[] = {
        {"down onto the cube", CVector(4.13f, 0.5f, 0.21f), CVector(0, -3, 0), 3},
        {"down along the side face", CVector(4.5f, 0.5f, 0.21f), CVector(0, -3, 0), -2},
        {"down a hair beside it", CVector(4.5001f, 0.5f, 0.21f), CVector(0, -3, 0), -1},
        {"from inside the cube", CVector(4.13f, -3.9f, 0.21f), CVector(0, -1, 0), -2},
        {"ending on the top face", CVector(4.13f, 4.5f, 0.21f), CVector(0, -1, 0), -2},
        {"ending a hair above it", CVector(4.13f, 4.5002f, 0.21f), CVector(0, -1, 0), -1},
        {"slanting across two cubes", CVector(2, 0.3f, 0.11f), CVector(1, -0.05f, 0), -2},
        {"along x through every cube", CVector(6, 0.1f, 0.2f), CVector(1, 0, 0), -2},
        {"over the edge of two faces", CVector(4.5f, 0.5f, 0.5f), CVector(0, -1, 1), -2},
        {"far from every cube", CVector(4.13f, 0.5f, 30), CVector(0, -1, 0), -1},
    };
    int hits = 0;
    for (const Shot& shot : shots)
    {
        PartHitInfo hit;
        hit.m_hitPoint = shot.point;
        hit.m_hitDirection = shot.direction;
        hit.m_hitAxis = CVector(0, 1, 0);
        PartHitQuery query;
        part->FindHitLocation(hit, query);
        const PartHitQuery every = EveryMeshAnswer(part, shot.point, shot.direction, CVector(0, 1, 0));
        EXPECT_EQ(every.m_mesh, query.m_mesh) << shot.what;
        if (shot.mesh != -2)
        {
            EXPECT_EQ(shot.mesh, query.m_mesh) << shot.what;
        }
        // The points are compared just where both sides name the same mesh; a disagreement has
        // already failed above, and a miss has no point worth comparing.
        if (every.m_mesh >= 0 && query.m_mesh == every.m_mesh)
        {
            ++hits;
            EXPECT_EQ(every.m_point.x, query.m_point.x) << shot.what;
            EXPECT_EQ(every.m_point.y, query.m_point.y) << shot.what;
            EXPECT_EQ(every.m_point.z, query.m_point.z) << shot.what;
        }
    }
    // Two searches that both missed everything would agree on every shot, so the count guards
    // against a comparison that passes without testing anything.
    EXPECT_GE(hits, 4) << "most shots meet a cube";
}

TEST_F(PartDamageTest, DamageStepsThroughTheVariantsOfFour)
{
    VehiclePart* part = PlacedPart("four_variants");
    ASSERT_TRUE(part);
    ASSERT_FLOAT_EQ(100, part->GetGroups()[0].MaxHealth);
    // The losses add up from row to row, so the order of the rows matters: 100, 67, 66, 33, 0.5,
    // 0.03, and then 0, since a loss of 5 stops at zero. The variants follow the lost share times
    // three steps: 33 lost gives 0.99, still variant 0, and 34 gives 1.02, variant 1. The last
    // variant is held back until almost nothing is left: 0.5 still shows 2, while 0.03 shows 3.
    struct Step
    {
        float loss;
        float health;
        uint32_t variant;
    } steps[] = {{0, 100, 0}, {33, 67, 0}, {1, 66, 1}, {33, 33, 2}, {32.5f, 0.5f, 2}, {0.47f, 0.03f, 3}, {5, 0, 3}};
    for (const Step& s : steps)
    {
        part->TakeDamage(ShotAtGroup(part, 0, s.loss));
        EXPECT_NEAR(s.health, part->GetGroupHealth(0), 1e-4);
        EXPECT_EQ(s.variant, Variant(part, 0)) << "health " << s.health;
        EXPECT_EQ(int(s.variant), part->GetCfg()) << "the body keeps the skin number";
    }
    EXPECT_FLOAT_EQ(100, part->GetDurability().Value.value) << "the durability is the vehicle's to change";
}

TEST_F(PartDamageTest, DamageAndRepairMapHealthDifferently)
{
    VehiclePart* part = PlacedPart("damage");
    ASSERT_TRUE(part);
    ASSERT_FLOAT_EQ(50, part->GetGroups()[0].MaxHealth);
    // This leaves 4 of 50. The expected variant agrees with the lost share times the two steps
    // between three variants: 0.92 x 2 = 1.84, so 1.
    part->TakeDamage(ShotAtGroup(part, 0, 46));
    EXPECT_EQ(1u, Variant(part, 0)) << "8 % by the damage mapping";
    // The durability starts at 50 and rises by 1, and group 0 gains that 1. The repair multiplies
    // by the three variants instead: 45 / 50 x 3 = 2.7, so 2. A small repair can therefore show a
    // worse variant than the hit before it.
    Repair(part, 50, 1);
    EXPECT_NEAR(5, part->GetGroupHealth(0), 1e-4);
    EXPECT_EQ(2u, Variant(part, 0)) << "10 % by the repair mapping";
    EXPECT_NEAR(50, part->GetGroupHealth(1), 1e-4) << "a full group stays full";
    EXPECT_EQ(0u, Variant(part, 1));
}

TEST_F(PartDamageTest, DecalsArePlacedAndMoveToTheNewVariantsMesh)
{
    VehiclePart* part = PlacedPart("damage");
    ASSERT_TRUE(part);
    const VehiclePartPrototypeInfo* info = part->GetPrototypeInfo();
    part->TakeDamage(ShotAtGroup(part, 0, 10));
    ASSERT_EQ(1u, part->GetDecalNodes().size());
    // The map is keyed by decal id, so its first entry is the one node made for this kind of mark.
    SgDecalsNode* node = part->GetDecalNodes().begin()->second;
    EXPECT_EQ(bulletMark, part->GetDecalNodes().begin()->first);
    EXPECT_EQ(static_cast<Object*>(part->GetNode()), node->GetParent());
    EXPECT_EQ(decals.GetItemByName("bullet_mark", true), node->m_itemId);
    // This is a reference into the node, so the checks after the second hit read the changed list
    // without fetching it again.
    const DecalPool::Records& records = node->m_decals.GetRecords();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(info->m_collisionMeshes[0], records.front().owner);
    EXPECT_NEAR(0.5f, records.front().decal.position.y, 1e-3);
    EXPECT_NEAR(1, records.front().decal.normal.y, 1e-3);
    // The tangent is n × (0, 1, 0), or the x axis where that vanishes.
    EXPECT_NEAR(1, records.front().decal.axis.x, 1e-3);

    // Health 0 of 50 shows variant 2, whose mesh (2) takes the decal over.
    part->TakeDamage(ShotAtGroup(part, 0, 40));
    ASSERT_EQ(2u, Variant(part, 0));
    // An empty list would let the loop below pass without checking a single owner.
    ASSERT_FALSE(records.empty());
    for (const DecalRecord& record : records)
        EXPECT_EQ(info->m_collisionMeshes[2], record.owner);
    EXPECT_EQ(1u, part->GetDecalNodes().size()) << "one node per decal id";

    // A shot with no loss still goes through the placing of the decal, so the ids below are tested
    // without changing any health.
    PartHitInfo unnamed = ShotAtGroup(part, 1, 0);
    unnamed.m_decalId = 0;  // a name the decals server does not hold
    part->TakeDamage(unnamed);
    unnamed.m_decalId = 7;  // outside the table
    part->TakeDamage(unnamed);
    EXPECT_EQ(1u, part->GetDecalNodes().size());
}

TEST_F(PartDamageTest, AOneVariantGroupTakesTheDecalAndNoHealth)
{
    VehiclePart* part = PlacedPart("mixed");
    ASSERT_TRUE(part);
    part->TakeDamage(ShotAtGroup(part, 0, 20));
    // The health stays at 25 because a single variant leaves no other look to change to, although
    // the decal above was still placed.
    EXPECT_FLOAT_EQ(25, part->GetGroupHealth(0));
    EXPECT_EQ(1u, part->GetDecalNodes().size());
    part->TakeDamage(ShotAtGroup(part, 1, 20));
    EXPECT_FLOAT_EQ(5, part->GetGroupHealth(1));
}

TEST_F(PartDamageTest, AGroupWithoutHealthBurnsOnceAndARepairPutsEverythingOut)
{
    VehiclePart* part = PlacedPart("damage");
    ASSERT_TRUE(part);
    // The children are counted before the first hit, so that the later checks measure just the
    // nodes that hits add.
    const int children = ChildCount(part);
    // The group starts to burn with 0.005 still left, so the test for burning is a small threshold
    // and not equality with zero.
    part->TakeDamage(ShotAtGroup(part, 0, 49.995f));
    EXPECT_NEAR(0.005f, part->GetGroupHealth(0), 1e-5);
    SgNode* burning = part->GetGroups()[0].JadedEffect;
    ASSERT_TRUE(burning);
    EXPECT_EQ(static_cast<Object*>(part->GetNode()), burning->GetParent());
    EXPECT_NEAR(0.5f, burning->GetPosition().y, 1e-3) << "at the hit point, in model space";
    const std::string name = burning->GetName().c_str();
    // The effect is one of three names, so the test accepts whichever was picked.
    EXPECT_TRUE(name == kJadedNames[0] || name == kJadedNames[1] || name == kJadedNames[2]) << name;
    EXPECT_EQ(children + 2, ChildCount(part)) << "the decals node and the effect";
    part->TakeDamage(ShotAtGroup(part, 0, 1));
    // The same pointer shows that a further hit on a burning group neither replaces the effect nor
    // adds another; the child count confirms that the decals node is reused too.
    EXPECT_EQ(burning, part->GetGroups()[0].JadedEffect);
    EXPECT_EQ(children + 2, ChildCount(part));
    // Group 1 goes from 50 to 40, which gives the repair below a second damaged group to raise.
    part->TakeDamage(ShotAtGroup(part, 1, 10));

    // A decrease repairs nothing.
    Repair(part, 100, -10);
    // The durability did fall from 100 to 90, so the change reached the part and was passed over
    // as a repair because of its sign.
    EXPECT_FLOAT_EQ(90, part->GetDurability().Value.value);
    EXPECT_EQ(burning, part->GetGroups()[0].JadedEffect);
    EXPECT_EQ(1u, part->GetDecalNodes().size());

    // Any rise does, though group 0 stays at its worst variant.
    Repair(part, 50, 0.001f);
    EXPECT_EQ(nullptr, part->GetGroups()[0].JadedEffect);
    EXPECT_TRUE(part->GetDecalNodes().empty());
    // Group 0 stood at 0 after the second hit and gains 0.001: (50 - 0.001) / 50 x 3 is just under
    // 3, so variant 2 stays even though the fire is out.
    EXPECT_EQ(2u, Variant(part, 0));
    EXPECT_NEAR(40.001f, part->GetGroupHealth(1), 1e-3);
}

TEST_F(PartDamageTest, TinyAndHealthlessGroupsNeitherBurnNorChangeTheirLook)
{
    VehiclePart* tiny = PlacedPart("tiny");
    ASSERT_TRUE(tiny);
    // The loss of 1 is far more than the group's 0.005, so its health ends at 0 and the worst look
    // is shown; just the effect is withheld.
    tiny->TakeDamage(ShotAtGroup(tiny, 0, 1));
    EXPECT_FLOAT_EQ(0, tiny->GetGroupHealth(0));
    EXPECT_EQ(3u, Variant(tiny, 0));
    EXPECT_EQ(nullptr, tiny->GetGroups()[0].JadedEffect) << "a group of 0.005 never burns";

    // A group without health has no step to cross: no variant from a
    // division by zero, in damage or in repair.
    VehiclePart* healthless = PlacedPart("healthless");
    ASSERT_TRUE(healthless);
    ASSERT_FLOAT_EQ(0, healthless->GetGroups()[0].MaxHealth);
    healthless->TakeDamage(ShotAtGroup(healthless, 0, 1));
    EXPECT_EQ(0u, Variant(healthless, 0));
    EXPECT_EQ(nullptr, healthless->GetGroups()[0].JadedEffect);
    AIParam max;
    // A maximum of 10 leaves room for the durability to rise from 0 to 5, so that the repair has a
    // real increase to work on.
    max.SetFloat(10);
    healthless->SetPropertyById(PropertyIds::MaxDurability, max);
    Repair(healthless, 0, 5);
    EXPECT_EQ(0u, Variant(healthless, 0));
}

TEST_F(PartDamageTest, AGroupWithoutVariantsIsSkippedByTheRepair)
{
    VehiclePart* part = PlacedPart("variantless");
    ASSERT_TRUE(part);
    part->TakeDamage(ShotAtGroup(part, 1, 50));
    // Group 1 has to be at its worst variant first, or the repair below would have nothing to
    // improve.
    ASSERT_EQ(2u, Variant(part, 1));
    Repair(part, 50, 30);
    // Group 0 has no variants to choose from and stays at 0; the next check shows that the repair
    // goes on to the groups after it.
    EXPECT_EQ(0u, Variant(part, 0));
    EXPECT_EQ(1u, Variant(part, 1)) << "(50 - 30) / 50 x 3";
}

TEST_F(PartDamageTest, BrokenLightsHideTheirLoadPointsAndTheProjector)
{
    VehiclePart* part = PlacedPart("lights");
    ASSERT_TRUE(part);
    part->UpdateHiddenLoadPoints();
    EXPECT_TRUE(part->GetHiddenLoadPoints().empty());
    SgAnimatedModelNode* node = part->GetNode();
    AnimatedModel* model = part->GetModel();
    ASSERT_TRUE(model);
    // The variant is set by hand, without a hit. The list of drawn meshes is collected anew
    // afterwards, so that the hidden points are worked out from the changed look.
    node->m_skinState.variants[0] = 1;
    model->CollectSkinMeshes(node->m_skinState);
    part->UpdateHiddenLoadPoints();
    EXPECT_EQ((VehiclePart::LoadPointSet{1}), part->GetHiddenLoadPoints()) << "one light still shines";
    node->m_skinState.variants[1] = 1;
    model->CollectSkinMeshes(node->m_skinState);
    part->UpdateHiddenLoadPoints();
    // Points 2 and 3 join the set once the second group's variant has changed too; with the first
    // alone just point 1 was hidden.
    EXPECT_EQ((VehiclePart::LoadPointSet{1, 2, 3}), part->GetHiddenLoadPoints());
    // The node holds the address of the part's own set, not a copy. It sees later changes at once,
    // and the set must stay where it is while the node refers to it.
    EXPECT_EQ(static_cast<const void*>(&part->GetHiddenLoadPoints()), node->m_userObject);
}

class PartWithoutEffectsTest : public PartDamageTest
{
protected:
    // The false handed to the base fixture is all that differs from the tests above; with it the
    // hit below makes no effect node.
    PartWithoutEffectsTest() : PartDamageTest(false) {}
};

TEST_F(PartWithoutEffectsTest, AnEffectNameThatMakesNoNodeLeavesTheGroupWithoutOne)
{
    VehiclePart* part = PlacedPart("damage");
    ASSERT_TRUE(part);
    const int children = ChildCount(part);
    // The loss of 50 empties the group, which would start a fire in the ordinary fixture. Failing
    // to make the effect must not hold up the variant or the decal.
    part->TakeDamage(ShotAtGroup(part, 0, 50));
    EXPECT_FLOAT_EQ(0, part->GetGroupHealth(0));
    EXPECT_EQ(2u, Variant(part, 0));
    EXPECT_EQ(nullptr, part->GetGroups()[0].JadedEffect);
    // The burning test counts two new children after its first hit; here the effect is the one
    // that is absent.
    EXPECT_EQ(children + 1, ChildCount(part)) << "the decals node only";
}

}  // namespace
