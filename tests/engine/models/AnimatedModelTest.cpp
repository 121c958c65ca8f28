// The model's own rules: the action table, skin variants, skin counts and
// numbers, queries and release.
#include "models/AnimatedModel.h"
#include "models/AnimatedModelInstance.h"
#include "GamBytes.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Appends a sequence under a name with the action id it would have been stored with.
// BuildActionTable overwrites that id only where the name is a known action, so tests choose ids
// that show whether it was touched.
void AddSequence(AnimatedModel& model, const char* name, int storedAction)
{
    ModelSequence s;
    strncpy(s.name, name, sizeof s.name - 1);
    s.actionId = storedAction;
    model.m_sequences.push_back(s);
    // The model keeps the count apart from the vector, so it is updated with each addition.
    model.m_sequenceCount = static_cast<int16_t>(model.m_sequences.size());
}

// Copies the table so that it can be compared whole: an entry filled by mistake fails the test as
// much as a missing one.
std::vector<int> Table(const AnimatedModel& model)
{
    return std::vector<int>(model.m_actionTable, model.m_actionTable + kActionCount);
}

std::vector<int> Nexts(const AnimatedModel& model)
{
    std::vector<int> out;
    for (const ModelSequence& s : model.m_sequences)
        out.push_back(s.nextSequence);
    return out;
}

// The table maps an action id to the index of the first sequence with that action's name. MOVE1 is
// action 2 and sits at index 1, so entry 2 is 1; the second MOVE1 is passed over and keeps its
// stored 9.
TEST(ActionTable, FirstNameWinsAndUnmatchedKeepTheirIds)
{
    AnimatedModel model;
    AddSequence(model, "walk", 17);      // no action name
    AddSequence(model, "MOVE1", 9);      // action 2
    AddSequence(model, "MOVE1", 9);      // second of the same name
    AddSequence(model, "stand1", 4);     // names compare case-sensitively
    AddSequence(model, "ALLFRAMES", 0);  // action 31
    model.BuildActionTable(false);
    // An entry of -1 means that the model has no sequence for the action; 0 would be a valid
    // sequence index.
    std::vector<int> expected(kActionCount, -1);
    expected[2] = 1;
    expected[31] = 4;
    EXPECT_EQ(Table(model), expected);
    EXPECT_EQ(model.m_sequences[0].actionId, 17);
    EXPECT_EQ(model.m_sequences[1].actionId, 2);
    EXPECT_EQ(model.m_sequences[2].actionId, 9);
    EXPECT_EQ(model.m_sequences[3].actionId, 4);
    EXPECT_EQ(model.m_sequences[4].actionId, 31);
}

TEST(ActionTable, NoNameMatchesLeavesEveryEntryEmpty)
{
    AnimatedModel model;
    AddSequence(model, "run", 3);
    AddSequence(model, "jump", 12);
    // Chaining is on here, so sequences without an action name get -1 as their next one instead of
    // looping.
    model.BuildActionTable(true);
    EXPECT_EQ(Table(model), std::vector<int>(kActionCount, -1));
    EXPECT_EQ(model.m_sequences[0].actionId, 3);
    EXPECT_EQ(model.m_sequences[1].actionId, 12);
    EXPECT_EQ(Nexts(model), (std::vector<int>{-1, -1}));
}

struct ChainCase
{
    // Also serves as the name of the generated test, where GoogleTest accepts only letters, digits
    // and underscores.
    const char* label;
    std::vector<std::string> names;
    bool chain;
    std::vector<int> next;
};

class ActionChain : public ::testing::TestWithParam<ChainCase>
{
};

// Covers how the next sequence is found: from the sequence's action to the action that follows it,
// and from there through the table to a sequence index. A -1 at either step gives -1.
TEST_P(ActionChain, NextSequences)
{
    const ChainCase& c = GetParam();
    AnimatedModel model;
    for (const std::string& name : c.names)
        AddSequence(model, name.c_str(), 0);
    model.BuildActionTable(c.chain);
    EXPECT_EQ(Nexts(model), c.next);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ActionChain,
    ::testing::Values(
        // Off: every sequence loops.
        ChainCase{"off", {"ATTACK1", "BLOCK1", "x"}, false, {0, 1, 2}},
        // ATTACK1 -> BLOCK1 (present), BLOCK1 -> itself, unmatched -> -1.
        ChainCase{"on", {"ATTACK1", "BLOCK1", "x"}, true, {1, 1, -1}},
        // STAND2's next action is -1; DEATH1 likewise.
        ChainCase{"nextMinusOne", {"STAND2", "DEATH1"}, true, {-1, -1}},
        // ATTACK2 -> BLOCK1, which the model lacks: the entry is -1.
        ChainCase{"entryMinusOne", {"ATTACK2"}, true, {-1}},
        // PAIN2 -> STAND1 at index 1; STAND1 -> STAND1.
        ChainCase{"toOther", {"PAIN2", "STAND1"}, true, {1, 1}}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.label); });

// SetNextSequence takes two action ids, not sequence indices. It looks both up in the table, links
// the first one's sequence to the second's and returns the index of the sequence it changed.
TEST(ActionTable, SetNextSequenceAndNameLookup)
{
    AnimatedModel model;
    // An empty model gives 0 as well, so the result alone does not tell this case from a change to
    // sequence 0.
    EXPECT_EQ(model.SetNextSequence(2, 3), 0);  // no sequences
    AddSequence(model, "MOVE1", 0);
    AddSequence(model, "MOVE2", 0);
    model.BuildActionTable(false);
    EXPECT_EQ(model.SetNextSequence(2, 3), 0);
    EXPECT_EQ(model.m_sequences[0].nextSequence, 1);
    EXPECT_EQ(model.SetNextSequence(3, -1), 1);
    // A next action of -1 is accepted and ends the chain, as no sequence follows.
    EXPECT_EQ(model.m_sequences[1].nextSequence, -1);
    EXPECT_EQ(GetAnimationIdByName("BLOCK2"), 11);
    EXPECT_EQ(GetAnimationIdByName("UNREACH1RUS"), 30);
    // An unknown name gives 0, not -1, and so does a null pointer; lower case counts as unknown.
    EXPECT_EQ(GetAnimationIdByName("block2"), 0);
    EXPECT_EQ(GetAnimationIdByName(nullptr), 0);
}

// ---- skin variants

typedef std::vector<std::vector<int>> Variants;

Variants VariantsOf(const SkinGroup& g)
{
    Variants out;
    for (const auto& v : g.variants)
        out.push_back(std::vector<int>(v.begin(), v.end()));
    return out;
}

struct VariantCase
{
    const char* label;
    int meshes;
    int maxSize;
    int minSize;
    Variants expected;
};

class SkinVariants : public ::testing::TestWithParam<VariantCase>
{
};

TEST_P(SkinVariants, Enumeration)
{
    const VariantCase& c = GetParam();
    AnimatedModel model;
    SkinGroup g;
    // Mesh numbers start at 10 while the expected variants hold 0, 1, 2 and so on: a variant
    // stores positions in the group's mesh list, not mesh numbers.
    for (int i = 0; i < c.meshes; ++i)
        g.meshes.push_back(10 + i);
    g.maxSize = c.maxSize;
    g.minSize = c.minSize;
    g.variants.push_back(ModelVector<int32_t>(1, 99));  // emptied first
    // The group is copied into the model, so the result is read from the model's copy and not from
    // g.
    model.m_meshGroups.push_back(g);
    model.BuildSkinVariants();
    EXPECT_EQ(VariantsOf(model.m_meshGroups[0]), c.expected);
}

// Larger subsets come first, and those of one size are in ascending order. For three meshes with
// sizes 2 down to 0 that gives 3 + 3 + 1 = 7 variants, the last one empty. A maximum above the
// mesh count is cut to it, and a minimum above the maximum leaves no variants.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkinVariants,
    ::testing::Values(VariantCase{"threeMax2Min0", 3, 2, 0, {{0, 1}, {0, 2}, {1, 2}, {0}, {1}, {2}, {}}},
                      VariantCase{"allOfThem", 3, 3, 3, {{0, 1, 2}}},
                      VariantCase{"fourPairs", 4, 2, 2, {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}},
                      VariantCase{"maxZeroMinZero", 3, 0, 0, {{}}},
                      VariantCase{"maxZeroMinOne", 3, 0, 1, {}},
                      VariantCase{"maxAboveCount", 2, 5, 1, {{0, 1}, {0}, {1}}}),
    [](const ::testing::TestParamInfo<VariantCase>& info) { return std::string(info.param.label); });

// The variants stay empty because the skin count and the skin numbers depend only on how many
// there are.
SkinGroup GroupWithVariants(int count)
{
    SkinGroup g;
    for (int i = 0; i < count; ++i)
        g.variants.push_back(ModelVector<int32_t>());
    return g;
}

TEST(SkinCount, ProductOfVariantCountsAndNeverZero)
{
    AnimatedModel model;
    model.UpdateSkinCount();
    EXPECT_EQ(model.GetSkinCount(), 1u);  // no groups: one skin
    model.m_meshGroups.push_back(GroupWithVariants(3));
    model.m_meshGroups.push_back(GroupWithVariants(4));
    model.UpdateSkinCount();
    EXPECT_EQ(model.GetSkinCount(), 12u);
    // The product would be 3 × 4 × 0 = 0; taking the empty group as 1 keeps it at 12.
    model.m_meshGroups.push_back(GroupWithVariants(0));  // counts as one empty variant
    model.UpdateSkinCount();
    EXPECT_EQ(model.GetSkinCount(), 12u);
}

TEST(SkinGroups, AssignKeepsTheLaterGroup)
{
    AnimatedModel model;
    model.m_meshes = new ModelMesh[3];
    model.m_meshCount = 3;
    SkinGroup a, b;
    a.meshes = {0, 1};
    b.meshes = {1};
    model.m_meshGroups.push_back(a);
    model.m_meshGroups.push_back(b);
    // Groups are gone through in order and a later one overwrites an earlier: mesh 1 is in both
    // and ends with group 1. Mesh 2 is in neither and has -1.
    model.AssignMeshSkinGroups();
    EXPECT_EQ(model.m_meshes[0].m_skinGroup, 0);
    EXPECT_EQ(model.m_meshes[1].m_skinGroup, 1);
    EXPECT_EQ(model.m_meshes[2].m_skinGroup, -1);
}

// ---- skin numbers

struct SkinNumberCase
{
    uint32_t number;
    uint32_t clamped;
    // One variant index for each group, with the last group changing fastest. With groups of 3 and
    // 4 variants, skin 7 is 1 × 4 + 3, hence {1, 3}.
    std::vector<uint32_t> digits;
};

class SkinNumbers : public ::testing::TestWithParam<SkinNumberCase>
{
};

TEST_P(SkinNumbers, DecodeAndEncode)
{
    const SkinNumberCase& c = GetParam();
    AnimatedModel model;
    model.m_meshGroups.push_back(GroupWithVariants(3));
    model.m_meshGroups.push_back(GroupWithVariants(4));
    model.UpdateSkinCount();
    ASSERT_EQ(model.GetSkinCount(), 12u);
    SkinSelection selection;
    selection.skinNumber = c.number;
    // The number is clamped in the selection itself before it is split, so the caller sees the
    // skin it really got: 20 becomes 11, the last of 12, and splits into {2, 3}.
    model.SelectSkin(selection);
    EXPECT_EQ(selection.skinNumber, c.clamped);
    EXPECT_EQ(std::vector<uint32_t>(selection.variants.begin(), selection.variants.end()), c.digits);
    SkinSelection back;
    back.variants.assign(c.digits.begin(), c.digits.end());
    model.EncodeSkin(back);
    EXPECT_EQ(back.skinNumber, c.clamped);
}

// The largest unsigned value has to clamp to 11 too; compared as a signed number it would be -1
// and slip under the limit.
INSTANTIATE_TEST_SUITE_P(Cases, SkinNumbers,
                         ::testing::Values(SkinNumberCase{7, 7, {1, 3}}, SkinNumberCase{20, 11, {2, 3}},
                                           SkinNumberCase{0, 0, {0, 0}}, SkinNumberCase{4, 4, {1, 0}},
                                           SkinNumberCase{0xFFFFFFFFu, 11, {2, 3}}));

TEST(SkinNumbers, EncodeClampsDigitsPastTheCount)
{
    AnimatedModel model;
    model.m_meshGroups.push_back(GroupWithVariants(3));
    model.m_meshGroups.push_back(GroupWithVariants(4));
    model.UpdateSkinCount();
    SkinSelection s;
    // The sum is clamped, not the single digit: cutting the 5 to 2 first would have given 2 × 4 +
    // 0 = 8.
    s.variants = {5, 0};  // 5 × 4 = 20 is past 11
    model.EncodeSkin(s);
    EXPECT_EQ(s.skinNumber, 11u);
}

TEST(SkinNumbers, GroupWithoutVariantsDecodesWithoutDividingByZero)
{
    AnimatedModel model;
    model.m_meshGroups.push_back(GroupWithVariants(0));
    model.m_meshGroups.push_back(GroupWithVariants(2));
    // Both the count of 0 and the group without variants could end up as a divisor. The count is
    // treated as leaving only skin 0, and the empty group gets digit 0.
    model.m_skinCount = 0;  // as a header can hold it
    SkinSelection s;
    s.skinNumber = 5;
    model.SelectSkin(s);
    EXPECT_EQ(s.skinNumber, 0u);
    EXPECT_EQ(std::vector<uint32_t>(s.variants.begin(), s.variants.end()), (std::vector<uint32_t>{0, 0}));
    // Digit 0 points at no variant in the first group and at an empty one in the second, so
    // neither adds a mesh.
    model.CollectSkinMeshes(s);
    EXPECT_TRUE(s.meshes.empty());
    model.UpdateSkinCount();
    EXPECT_EQ(model.GetSkinCount(), 2u);
    // After the update the count is 1 × 2 = 2, so skin 1 is valid and its digit falls to the
    // second group.
    s.skinNumber = 1;
    model.SelectSkin(s);
    EXPECT_EQ(std::vector<uint32_t>(s.variants.begin(), s.variants.end()), (std::vector<uint32_t>{0, 1}));
}

TEST(SkinNumbers, CollectSkinMeshes)
{
    AnimatedModel model;
    model.m_meshes = new ModelMesh[10];
    model.m_meshCount = 10;
    SkinGroup g;
    g.meshes = {5, 8};
    // Positions in the list above: {0, 1} stands for meshes 5 and 8, {1} for mesh 8 alone. Skin 9
    // is past the three skins and is clamped to 2, which again gives mesh 8.
    g.variants = {{0, 1}, {0}, {1}};
    model.m_meshGroups.push_back(g);
    model.UpdateSkinCount();
    struct
    {
        uint32_t number;
        std::vector<int> meshes;
    } cases[] = {{0, {5, 8}}, {1, {5}}, {2, {8}}, {9, {8}}};
    for (const auto& c : cases)
    {
        SkinSelection s;
        s.skinNumber = c.number;
        s.meshes.push_back(&model.m_meshes[0]);  // emptied first
        model.SelectSkin(s);
        model.CollectSkinMeshes(s);
        std::vector<int> got;
        // The selection holds pointers into the model's mesh array, so subtracting its start turns
        // them back into mesh numbers.
        for (ModelMesh* m : s.meshes)
            got.push_back(static_cast<int>(m - model.m_meshes));
        EXPECT_EQ(got, c.meshes) << "skin " << c.number;
    }
}

// ---- queries

TEST(ModelQueries, BoundsOfRecordLists)
{
    AnimatedModel model;
    model.m_partRecords.resize(2);
    model.m_collisionPrimitives.resize(1);
    EXPECT_NE(model.GetPartRecord(1), nullptr);
    EXPECT_EQ(model.GetPartRecord(2), nullptr);
    EXPECT_EQ(model.GetPartRecord(-1), nullptr);
    EXPECT_NE(model.GetCollisionPrimitive(0), nullptr);
    EXPECT_EQ(model.GetCollisionPrimitive(1), nullptr);
    EXPECT_EQ(model.GetMaterialCount(), 0);
    model.m_skins.resize(2);
    model.m_skins[0].resize(3);
    model.m_skins[1].resize(3);
    model.m_skins[1][2].textures.resize(1);
    model.m_skins[1][2].textures[0].textureId = 42;
    // Materials are counted for one set, not over all of them: two sets of three give 3, and a
    // model without sets gives 0.
    EXPECT_EQ(model.GetMaterialCount(), 3);
    EXPECT_EQ(model.GetTextureId(1, 2, 0), 42);
    // Texture, material and set are put out of range in turn; any of them yields -1, the same
    // value as a texture that is not loaded.
    EXPECT_EQ(model.GetTextureId(1, 2, 1), -1);
    EXPECT_EQ(model.GetTextureId(1, 3, 0), -1);
    EXPECT_EQ(model.GetTextureId(2, 0, 0), -1);
}

TEST(ModelQueries, MeshMaterialBySetAndIndex)
{
    AnimatedModel model;
    model.m_skins.resize(2);
    model.m_skins[0].resize(2);
    model.m_skins[1].resize(2);
    ModelMesh mesh;
    // The mesh points at the model's sets instead of holding a copy, so the pointers returned lead
    // to the model's own materials.
    mesh.m_materialSets = &model.m_skins;
    mesh.m_material = 1;
    EXPECT_EQ(mesh.GetMaterial(1), &model.m_skins[1][1]);
    EXPECT_EQ(mesh.GetMaterial(7), &model.m_skins[0][1]);  // set outside: set 0
    mesh.m_material = -1;
    // A negative index means the first material of set 0 whichever set is asked for, whereas an
    // index past the end, checked next, gives nullptr.
    EXPECT_EQ(mesh.GetMaterial(1), &model.m_skins[0][0]);
    mesh.m_material = 2;
    EXPECT_EQ(mesh.GetMaterial(0), nullptr);
}

TEST(ModelQueries, BonesByNameAndRestMatrices)
{
    AnimatedModel model;
    // The fields are name, id, parent, position and rotation; a parent of -1 marks a bone without
    // one.
    ModelBone root = {"root", 0, -1, CVector(1, 2, 3), Quaternion()};
    // A quarter turn about z: x goes to y.
    ModelBone arm = {"arm", 1, 0, CVector(4, 0, 0), Quaternion(0, 0, 0.70710678f, 0.70710678f)};
    ModelBone again = {"arm", 2, -1, CVector(0, 0, 0), Quaternion()};
    model.m_bones = {root, arm, again};
    model.m_boneCount = 3;
    // Two bones share the name, and the first in the list is returned. The comparison is
    // case-sensitive.
    EXPECT_EQ(model.GetBoneIdByName("arm"), 1);
    EXPECT_EQ(model.GetBoneIdByName("Arm"), -1);
    // The matrix includes the parent's: the root at (1, 2, 3) has no rotation, so the arm's (4, 0,
    // 0) ends up at (5, 2, 3).
    CMatrix m = model.GetBoneMatrix(1);
    // The arm's origin: its position in the root's frame plus the root's.
    EXPECT_FLOAT_EQ(m.m[3][0], 5);
    EXPECT_FLOAT_EQ(m.m[3][1], 2);
    EXPECT_FLOAT_EQ(m.m[3][2], 3);
    EXPECT_NEAR(m.m[0][1], 1, 1e-6);  // x axis → y
    CMatrix local;
    // With true the matrix is relative to the parent, so x stays 4 instead of 5. The assertion
    // guards the next line, which reads the output.
    ASSERT_TRUE(model.GetBoneMatrixByName("arm", true, local));
    EXPECT_FLOAT_EQ(local.m[3][0], 4);
    EXPECT_FALSE(model.GetBoneMatrixByName("leg", false, local));
    CMatrix outside = model.GetBoneMatrix(-1);
    // A bone index out of range gives the model's root matrix; the comparison is byte for byte, so
    // it has to be an exact copy.
    EXPECT_EQ(memcmp(&outside, &model.m_rootMatrix, sizeof outside), 0);
}

TEST(ModelLifetime, EmptyModel)
{
    AnimatedModel model;
    EXPECT_EQ(model.m_boneCount, 0);
    EXPECT_EQ(model.m_meshCount, 0u);
    EXPECT_TRUE(model.m_loadAllSkins);
    EXPECT_FALSE(model.m_noRenderResources);
    EXPECT_FALSE(model.m_keepAnimated);
    EXPECT_FALSE(model.m_hasEnvironmentMap);
    CMatrix identity = CMatrix::Identity();
    EXPECT_EQ(memcmp(&model.m_rootMatrix, &identity, sizeof identity), 0);
    // The table must already be empty before BuildActionTable is called, as an entry of 0 would
    // name a sequence that does not exist.
    EXPECT_EQ(Table(model), std::vector<int>(kActionCount, -1));
    JointLimit limit;
    EXPECT_EQ(limit.id, 0u);
    EXPECT_FLOAT_EQ(limit.lower.y, -6.2831855f);
    EXPECT_FLOAT_EQ(limit.upper.z, 6.2831855f);
}

TEST(ModelLifetime, LoadWithoutGamReadsTheDraftFile)
{
    // The log is created ahead of the call so that it is there to catch the message.
    test::KernelLog log;
    AnimatedModel model;
    // The file has to be absent for this test. The message names the path and the reader that
    // failed, which shows that Load went to the draft file.
    EXPECT_FALSE(model.Load("data/models/tank.sam", false));
    EXPECT_TRUE(log.Contains("[AnimatedModel] : LoadFromDraft -- cannot open file data/models/tank.sam"));
}

}  // namespace
