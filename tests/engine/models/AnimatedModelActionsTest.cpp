// Action names, the action table's queries, bones by name, bind-pose
// matrices and the shader defaults of a model.
#include "models/AnimatedModel.h"

#include "core/Kernel.h"
#include "core/Timer.h"
#include "plugins/RecordingRenderDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

using ::testing::ElementsAre;

namespace {

const float kS = 0.70710678f;  // sin and cos of a quarter turn's half angle

// Builds a bone whose name is terminated: the field is zeroed and at most its size less one is
// copied, so a longer name is cut. NameFillingTheField overwrites the field directly because it
// needs the unterminated case.
ModelBone Bone(const char* name, int id, int parent, CVector position, Quaternion rotation = Quaternion())
{
    ModelBone b;
    memset(b.name, 0, sizeof b.name);
    strncpy(b.name, name, sizeof b.name - 1);
    b.id = id;
    b.parent = parent;
    b.position = position;
    b.rotation = rotation;
    return b;
}

void ExpectMatrix(const CMatrix& m, const float (&want)[4][4])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.m[r][c], want[r][c], 1e-5) << "row " << r << " column " << c;
}

const float kIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

// ---- names

struct NameCase
{
    const char* label;
    const char* name;
    // Unknown names give 0 here, which is also STAND1's id, so an id of 0 alone does not show that
    // a name was found; the slot's -1 does.
    int id;    // GetAnimationIdByName
    int slot;  // GetActionSlotByName
};

class ActionNames : public ::testing::TestWithParam<NameCase>
{
};

// Runs both look-ups on the same name. The match is on the whole name and on case: STAND, STAND1X
// and stand1 miss although STAND1 is in the table, and a null name is answered like an unknown
// one.
TEST_P(ActionNames, IdAndSlot)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(GetAnimationIdByName(c.name), c.id);
    EXPECT_EQ(GetActionSlotByName(c.name), c.slot);
}

INSTANTIATE_TEST_SUITE_P(Cases, ActionNames,
                         ::testing::Values(NameCase{"allFrames", "ALLFRAMES", 31, 31},
                                           NameCase{"stand1", "STAND1", 0, 0},
                                           NameCase{"lowerCase", "stand1", 0, -1},
                                           NameCase{"empty", "", 0, -1},
                                           NameCase{"unknown", "FLY1", 0, -1},
                                           NameCase{"prefix", "STAND", 0, -1},
                                           NameCase{"longer", "STAND1X", 0, -1},
                                           NameCase{"middle", "RESERVED3", 14, 14},
                                           NameCase{"last", "UNREACH1RUS", 30, 30},
                                           NameCase{"null", nullptr, 0, -1}),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

// Ties position, id and look-up together: entry k must carry id k and be found under its own name
// as slot k. This also rules out two entries sharing a name, as one name has one answer. The entry
// after the last has a null name and id -1.
TEST(ActionNames, TableIdsArePositionsAndEndWithATerminator)
{
    for (int k = 0; k < kActionCount; ++k)
    {
        ASSERT_NE(g_ActionNameTable[k].name, nullptr) << k;
        EXPECT_EQ(g_ActionNameTable[k].id, k);
        EXPECT_EQ(GetActionSlotByName(g_ActionNameTable[k].name), k);
    }
    EXPECT_EQ(g_ActionNameTable[kActionCount].name, nullptr);
    EXPECT_EQ(g_ActionNameTable[kActionCount].id, -1);
    EXPECT_STREQ(g_ActionNameTable[8].name, "DEATH1");
    EXPECT_STREQ(g_ActionNameTable[20].name, "AT1RUS");
    EXPECT_STREQ(g_ActionNameTable[28].name, "MOVE1A");
}

// ---- the action table

// Sequences 0 (MOVE1: 6 frames of 40 ms) and 1 (MOVE2: 3 frames of 25 ms),
// plus sequence 2 without frames for ATTACK1.
class ActionQueries : public ::testing::Test
{
protected:
    // In the action table MOVE1 is 2, MOVE2 is 3 and ATTACK1 is 4, and the cases below use these
    // numbers; 5 and 7 have no sequence here. The table is built last because it is worked out
    // from the sequences already added.
    void SetUp() override
    {
        Add("MOVE1", 6, 40);
        Add("MOVE2", 3, 25);
        Add("ATTACK1", 0, 10);
        model.BuildActionTable(false);  // every sequence loops
    }

    void Add(const char* name, int frames, int duration)
    {
        ModelSequence s;
        strncpy(s.name, name, sizeof s.name - 1);
        s.frameCount = static_cast<int16_t>(frames);
        s.ticksPerFrame = static_cast<int16_t>(duration);
        model.m_sequences.push_back(s);
        model.m_sequenceCount = static_cast<int16_t>(model.m_sequences.size());
    }

    // Collects the follow-up of every sequence, not just the changed one, so a case also shows
    // that the others were left alone. After SetUp the list is {0, 1, 2}: each sequence follows
    // itself.
    std::vector<int> Follows() const
    {
        std::vector<int> out;
        for (const ModelSequence& s : model.m_sequences)
            out.push_back(s.nextSequence);
        return out;
    }

    AnimatedModel model;
};

struct NextCase
{
    const char* label;
    int action;
    int nextAction;
    // In the cases below this is the index of the action's own sequence (MOVE1 0, MOVE2 1), -1
    // when the action has no sequence, and 0 when a number is outside the table. That 0 equals
    // MOVE1's answer, so only follows tells the two apart.
    int answer;
    std::vector<int> follows;  // every sequence's follow-up afterwards
};

class SetNextSequenceCases : public ActionQueries, public ::testing::WithParamInterface<NextCase>
{
};

TEST_P(SetNextSequenceCases, AnswerAndFollowUps)
{
    const NextCase& c = GetParam();
    EXPECT_EQ(model.SetNextSequence(c.action, c.nextAction), c.answer);
    EXPECT_EQ(Follows(), c.follows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetNextSequenceCases,
    ::testing::Values(NextCase{"toOther", 2, 3, 0, {1, 1, 2}},     // MOVE1 runs into MOVE2
                      NextCase{"hold", 3, -1, 1, {0, -1, 2}},      // MOVE2 holds its last frame
                      NextCase{"loop", 3, 3, 1, {0, 1, 2}},        // MOVE2 loops
                      NextCase{"intoMissing", 2, 5, 0, {-1, 1, 2}},  // ATTACK2 has no sequence
                      NextCase{"missingAction", 7, 2, -1, {0, 1, 2}},
                      NextCase{"actionAbove", 32, 2, 0, {0, 1, 2}},
                      NextCase{"actionNegative", -1, 2, 0, {0, 1, 2}},
                      NextCase{"nextAbove", 2, 32, 0, {0, 1, 2}}),
    [](const ::testing::TestParamInfo<NextCase>& info) { return std::string(info.param.label); });

// Entry 2 points at sequence 0 while the vector is empty, so following it would index past the
// end. The three queries must look at the number of sequences before they use the table.
TEST(ActionQueriesEmpty, WithoutSequencesEverythingAnswersZero)
{
    AnimatedModel model;
    model.m_actionTable[2] = 0;  // a stale entry must not be followed
    EXPECT_EQ(model.SetNextSequence(2, 3), 0);
    EXPECT_EQ(model.GetActionFrameDuration(2), 0);
    EXPECT_EQ(model.GetActionLastFrame(2, true), 0);
}

// The last frame is the frame count less one when asked for, so MOVE1's 6 frames give 5 and
// MOVE2's 3 give 2; with false the answer is 0. ATTACK1 has no frames and must give 0, not -1.
TEST_F(ActionQueries, FrameDurationAndLastFrame)
{
    struct Case
    {
        int action;
        bool want;
        int duration;
        int last;
    };
    const Case cases[] = {
        {2, true, 40, 5},  {2, false, 40, 0}, {3, true, 25, 2},
        {4, true, 10, 0},                     // no frames: no last frame to name
        {5, true, 0, 0},                      // no sequence for the action
        {32, true, 0, 0},  {-1, true, 0, 0},  // outside the table
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(model.GetActionFrameDuration(c.action), c.duration) << c.action;
        EXPECT_EQ(model.GetActionLastFrame(c.action, c.want), c.last) << c.action << " " << c.want;
    }
}

TEST_F(ActionQueries, FrameRateGoesIntoTheActionsOwnSequenceOnly)
{
    struct Case
    {
        int action;
        int rate;
        std::vector<int> fields;  // every sequence's frame field afterwards
    };
    // 70000 does not fit in 16 bits: 70000 - 65536 = 4464 is what remains in the field.
    const Case cases[] = {
        {3, 2, {40, 2, 10}},     // MOVE2's sequence
        {2, 70000, {4464, 25, 10}},  // kept in 16 bits, as the file holds it
        {5, 7, {40, 25, 10}},    // no sequence for the action
        {32, 7, {40, 25, 10}},   {-1, 7, {40, 25, 10}},
    };
    const std::vector<int> original = {40, 25, 10};
    for (const Case& c : cases)
    {
        // Puts the three durations back first, since the previous case wrote into the same model;
        // otherwise the 2 from the first case would still stand in MOVE2 during the second.
        for (size_t i = 0; i < model.m_sequences.size(); ++i)
            model.m_sequences[i].ticksPerFrame = int16_t(original[i]);
        model.SetActionFrameRate(c.action, c.rate);
        std::vector<int> fields;
        for (const ModelSequence& s : model.m_sequences)
            fields.push_back(s.ticksPerFrame);
        EXPECT_EQ(fields, c.fields) << c.action;
        if (c.action == 3)
        {
            EXPECT_EQ(model.GetActionFrameDuration(3), 2);
        }
    }
    AnimatedModel empty;
    empty.m_actionTable[1] = 0;  // a stale entry must not be followed
    empty.SetActionFrameRate(1, 5);
    EXPECT_TRUE(empty.m_sequences.empty());
}

// ---- bones

TEST(BoneLookup, FirstOfRepeatedNamesAndTheBonesId)
{
    AnimatedModel model;
    EXPECT_EQ(model.GetBoneIdByName("root"), -1);  // no bones
    model.m_bones = {Bone("root", 10, -1, CVector(0, 0, 0)), Bone("arm", 11, 0, CVector(0, 0, 0)),
                     Bone("arm", 12, 0, CVector(0, 0, 0))};
    EXPECT_EQ(model.GetBoneIdByName("arm"), -1);  // the count says there are none
    model.m_boneCount = 3;
    EXPECT_EQ(model.GetBoneIdByName("arm"), 11);
    EXPECT_EQ(model.GetBoneIdByName("root"), 10);
    EXPECT_EQ(model.GetBoneIdByName("Arm"), -1);
    EXPECT_EQ(model.GetBoneIdByName("ar"), -1);
    EXPECT_EQ(model.GetBoneIdByName(""), -1);
    EXPECT_EQ(model.GetBoneIdByName(nullptr), -1);
}

// The look-ups answer from an index of the names: each case changes the
// bones after a first look-up and asks again, so that an index kept from
// before the change would answer the old bones.
struct BoneChange
{
    const char* what;
    void (*change)(AnimatedModel&);
    const char* name;
    int id;
};

void FourBones(AnimatedModel& model)
{
    model.m_bones = {Bone("root", 0, -1, CVector(0, 0, 0)), Bone("LP_A", 1, 0, CVector(0, 0, 0)),
                     Bone("LP_B", 2, 0, CVector(0, 0, 0)), Bone("LP_A", 3, 0, CVector(0, 0, 0))};
    model.m_boneCount = 4;
}

// The cases marked "told" call BonesChanged after writing; those marked "not told" do not, so a
// look-up has to check an indexed entry against the bone's present name. Renaming the first LP_A
// must then lead to the second, id 3, and an unknown name that a bone later takes must be found.
const BoneChange kBoneChanges[] = {
    {"unchanged: the first of two", [](AnimatedModel&) {}, "LP_A", 1},
    {"unchanged: unknown", [](AnimatedModel&) {}, "LP_C", -1},
    {"a bone added",
     [](AnimatedModel& m) {
         m.m_bones.push_back(Bone("LP_C", 4, 0, CVector(0, 0, 0)));
         m.m_boneCount = 5;
     },
     "LP_C", 4},
    {"the count lowered", [](AnimatedModel& m) { m.m_boneCount = 1; }, "LP_A", -1},
    {"the same count refilled",
     [](AnimatedModel& m) {
         m.m_bones = {Bone("LP_A", 7, -1, CVector(0, 0, 0)), Bone("x", 8, 0, CVector(0, 0, 0)),
                      Bone("y", 9, 0, CVector(0, 0, 0)), Bone("z", 10, 0, CVector(0, 0, 0))};
         m.BonesChanged();
     },
     "LP_A", 7},
    {"the first renamed in place, told",
     [](AnimatedModel& m) {
         strcpy(m.m_bones[1].name, "LP_Z");
         m.BonesChanged();
     },
     "LP_A", 3},
    {"the first renamed in place, not told", [](AnimatedModel& m) { strcpy(m.m_bones[1].name, "LP_Z"); }, "LP_A",
     3},
    {"an unknown name given to a bone, not told", [](AnimatedModel& m) { strcpy(m.m_bones[2].name, "LP_C"); },
     "LP_C", 2},
    {"cleared", [](AnimatedModel& m) { m.Clear(); }, "root", -1},
};

class BoneLookupAfterChange : public ::testing::TestWithParam<BoneChange>
{
};

TEST_P(BoneLookupAfterChange, AnswersTheBonesAsTheyAre)
{
    AnimatedModel model;
    FourBones(model);
    // Fill the index with every name first.
    EXPECT_EQ(model.GetBoneIdByName("root"), 0);
    EXPECT_EQ(model.GetBoneIdByName("LP_A"), 1);
    EXPECT_EQ(model.GetBoneIdByName("LP_B"), 2);
    // Asking for LP_C matters too: an index that remembered the miss would still answer -1 in the
    // cases that bring LP_C in.
    EXPECT_EQ(model.GetBoneIdByName("LP_C"), -1);
    GetParam().change(model);
    EXPECT_EQ(model.GetBoneIdByName(GetParam().name), GetParam().id) << GetParam().what;
    // Twice: the second answer comes from an index built after the change.
    EXPECT_EQ(model.GetBoneIdByName(GetParam().name), GetParam().id) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Bones, BoneLookupAfterChange, ::testing::ValuesIn(kBoneChanges));

// A name filling the whole field has no terminator in the bone: it equals
// every name that starts with the same 40 bytes, as a bounded compare does.
TEST(BoneLookup, NameFillingTheField)
{
    AnimatedModel model;
    FourBones(model);
    const std::string full(kBoneNameSize, 'q');
    memcpy(model.m_bones[2].name, full.data(), kBoneNameSize);
    model.BonesChanged();
    EXPECT_EQ(model.GetBoneIdByName(full.c_str()), 2);
    EXPECT_EQ(model.GetBoneIdByName((full + "tail").c_str()), 2);
    // These are 39 letters and then a terminator, which differs from the field's last byte, so the
    // shorter name does not match.
    EXPECT_EQ(model.GetBoneIdByName(full.substr(1).c_str()), -1);
    CMatrix out;
    EXPECT_TRUE(model.GetBoneMatrixByName(full.c_str(), true, out));
}

// root: a quarter turn about z at (1, 2, 3); mid: at (4, 0, 0); tip: a
// quarter turn about x at (0, 0, 5).
class BindPose : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.m_bones = {Bone("root", 0, -1, CVector(1, 2, 3), Quaternion(0, 0, kS, kS)),
                         Bone("mid", 1, 0, CVector(4, 0, 0)),
                         Bone("tip", 2, 1, CVector(0, 0, 5), Quaternion(kS, 0, 0, kS))};
        model.m_boneCount = 3;
        model.m_rootMatrix.m[3][0] = 50;  // bones outside must not answer it
    }

    AnimatedModel model;
};

// The first three rows hold where the x, y and z axes go and the fourth holds the origin. A
// quarter turn about z sends x to y, hence the first row (0, 1, 0).
const float kRoot[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
// The tip's z axis goes to -y here; the root then turns -y to x, which gives the third row (1, 0,
// 0) of kTipBind below.
const float kTipLocal[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 5, 1}};
// tip × mid × root: the tip's axes turned by the root, its origin
// (4, 0, 5) turned to (0, 4, 5) and moved by (1, 2, 3).
const float kTipBind[4][4] = {{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {1, 6, 8, 1}};

// Numbers -1 and 3 lie just outside the three bones and give the identity, so the 50 put in
// m_rootMatrix would show up if it were used for them. Bone 2 checks the chain over both of its
// ancestors.
TEST_F(BindPose, BoneMatrices)
{
    ExpectMatrix(model.GetBoneMatrix(-1), kIdentity);
    ExpectMatrix(model.GetBoneMatrix(3), kIdentity);
    ExpectMatrix(model.GetBoneMatrix(0), kRoot);
    ExpectMatrix(model.GetBoneMatrix(2), kTipBind);
}

// The flag chooses the bone's own matrix relative to its parent (true) or the one multiplied up
// through its ancestors (false). A failed look-up still writes its output, leaving the identity.
TEST_F(BindPose, BoneMatricesByName)
{
    CMatrix out;
    // Spoils one diagonal element so that a call that left the matrix as it was would fail the
    // compare.
    out.m[1][1] = 9;
    ASSERT_TRUE(model.GetBoneMatrixByName("tip", true, out));
    ExpectMatrix(out, kTipLocal);
    ASSERT_TRUE(model.GetBoneMatrixByName("tip", false, out));
    ExpectMatrix(out, kTipBind);
    EXPECT_FALSE(model.GetBoneMatrixByName("toe", false, out));
    ExpectMatrix(out, kIdentity);
    out.m[1][1] = 9;
    model.m_boneCount = 0;
    EXPECT_FALSE(model.GetBoneMatrixByName("tip", true, out));
    ExpectMatrix(out, kIdentity);
}

// ---- shader defaults

TEST(ModelShaderDefaults, OnlyTheParametersTheEffectHas)
{
    RecordingRenderDevice device;
    RecordingEffectSetup setup;
    // The effect knows 14, 17 and 20 but neither 16 nor 19, so the log must show those two asked
    // about and not set.
    setup.parameters = {14, 17, 20};
    device.SetEffectSetup("data/shaders/model.fx", setup);
    ShaderEffect* effect = device.LoadShader("data/shaders/model.fx", 1);
    ASSERT_NE(effect, nullptr);
    Timer& timer = *g_Kernel->GetTimer();
    // The timer belongs to the kernel and the next test uses it too, so its seconds are put back
    // before the first check on the log. 12.25 has an exact binary form.
    double seconds = timer.m_seconds;
    timer.m_seconds = 12.25;
    SetModelShaderDefaults(effect);
    SetModelShaderDefaults(nullptr);  // nothing to set, nothing called
    timer.m_seconds = seconds;
    std::string id = std::to_string(RecordingRenderDevice::IdOf(effect));
    // The order is part of the check: vectors 16, 17, 19 and 20, then the time in 14, each asked
    // about before it is set.
    EXPECT_THAT(device.Log().Texts("ShaderEffect::"),
                ElementsAre("ShaderEffect::HasParameter(" + id + ", 16) -> 0",
                            "ShaderEffect::HasParameter(" + id + ", 17) -> 1",
                            "ShaderEffect::SetParameterVector(" + id + ", 17, 0.7, 0.7, 0.7)",
                            "ShaderEffect::HasParameter(" + id + ", 19) -> 0",
                            "ShaderEffect::HasParameter(" + id + ", 20) -> 1",
                            "ShaderEffect::SetParameterVector(" + id + ", 20, 1075, 665, 409)",
                            "ShaderEffect::HasParameter(" + id + ", 14) -> 1",
                            "ShaderEffect::SetParameterFloat(" + id + ", 14, 12.25)"));
    EXPECT_TRUE(device.Log().Errors().empty());
}

// No setup is given for this path, and the recording device then has every parameter, so all five
// are set. The values of 16 and 19 are pinned here, because the effect in the test above lacks
// them.
TEST(ModelShaderDefaults, EveryParameterWhenTheEffectHasAll)
{
    RecordingRenderDevice device;
    ShaderEffect* effect = device.LoadShader("data/shaders/all.fx", 1);
    ASSERT_NE(effect, nullptr);
    Timer& timer = *g_Kernel->GetTimer();
    double seconds = timer.m_seconds;
    timer.m_seconds = 3.5;
    SetModelShaderDefaults(effect);
    timer.m_seconds = seconds;
    std::string id = std::to_string(RecordingRenderDevice::IdOf(effect));
    EXPECT_THAT(device.Log().Texts("ShaderEffect::Set"),
                ElementsAre("ShaderEffect::SetParameterVector(" + id + ", 16, 0.5, 0.5, 0.5)",
                            "ShaderEffect::SetParameterVector(" + id + ", 17, 0.7, 0.7, 0.7)",
                            "ShaderEffect::SetParameterVector(" + id + ", 19, 1, 1, 1)",
                            "ShaderEffect::SetParameterVector(" + id + ", 20, 1075, 665, 409)",
                            "ShaderEffect::SetParameterFloat(" + id + ", 14, 3.5)"));
}

}  // namespace
