// Playback of instances: starting sequences, the clock through key frames
// and follow-ups, poses between key frames and blends from the last pose,
// and playback on malformed sequences.
#include "models/AnimatedModel.h"
#include "models/AnimatedModelInstance.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

const float kTol = 1e-5f;

ModelBone Bone(int id, int parent)
{
    ModelBone b;
    memset(b.name, 0, sizeof b.name);
    b.name[0] = char('a' + id);
    b.id = id;
    b.parent = parent;
    b.position = CVector(-1, -1, -1);  // rest pose: never a key's value
    b.rotation = Quaternion();
    return b;
}

// A model of bones (parents given) and sequences built in the test. Keys of
// sequence s pose bone k of frame f at (base + 10 f + k, 0, 0) unless a test
// sets them.
class Playback : public ::testing::Test
{
protected:
    void Bones(std::vector<int> parents)
    {
        model.m_bones.clear();
        for (size_t i = 0; i < parents.size(); ++i)
            model.m_bones.push_back(Bone(int(i), parents[i]));
        model.m_boneCount = static_cast<int16_t>(parents.size());
        model.m_inverseBindMatrices.assign(parents.size(), CMatrix::Identity());
    }

    ModelSequence& Sequence(int frames, int duration, int next, int channels, float base = 0)
    {
        ModelSequence s;
        s.channelCount = static_cast<int16_t>(channels);
        s.frameCount = static_cast<int16_t>(frames);
        s.ticksPerFrame = static_cast<int16_t>(duration);
        s.nextSequence = static_cast<int16_t>(next);
        for (int f = 0; f < frames; ++f)
            for (int k = 0; k < channels; ++k)
            {
                SequenceKey key;
                key.bone = static_cast<int16_t>(k);
                key.position = CVector(base + 10.0f * f + k, 0, 0);
                key.rotation = Quaternion();
                s.keys.push_back(key);
            }
        model.m_sequences.push_back(s);
        model.m_sequenceCount = static_cast<int16_t>(model.m_sequences.size());
        return model.m_sequences.back();
    }

    void Bind()
    {
        instance.Init(&model);
        ASSERT_FALSE(instance.IsStatic());
    }

    float X(int bone) const { return instance.m_bones[bone].position.x; }

    AnimatedModel model;
    AnimatedModelInstance instance;
};

// ---- the clock

TEST_F(Playback, TwoFramesWithoutFollowUpHoldTheLastFrame)
{
    Bones({-1, 0});
    Sequence(2, 100, -1, 2);
    Bind();
    ASSERT_TRUE(instance.SetSequence(0));
    EXPECT_EQ(instance.m_timeLeft, 100);
    EXPECT_EQ(instance.m_ended, 0);
    instance.Advance(100);
    EXPECT_EQ(instance.m_frame, 1);
    EXPECT_EQ(instance.m_ended, 1);
    EXPECT_EQ(instance.m_timeLeft, 100);
    EXPECT_EQ(instance.m_poseKey, -1);
    instance.ComputePose(5);
    // Frame 1 exactly, not on the way to frame 0.
    EXPECT_NEAR(X(0), 10, kTol);
    EXPECT_NEAR(X(1), 11, kTol);
    instance.Advance(1000);
    EXPECT_EQ(instance.m_frame, 1);
    EXPECT_EQ(instance.m_ended, 1);
}

TEST_F(Playback, FiveFrameLoopRunsBackToFrameZero)
{
    Bones({-1});
    Sequence(5, 100, 0, 1);
    Bind();
    ASSERT_TRUE(instance.SetSequence(0));
    std::vector<int> frames{instance.m_frame};
    for (int i = 0; i < 5; ++i)
    {
        instance.Advance(100);
        frames.push_back(instance.m_frame);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 0, 1}));
    EXPECT_EQ(instance.m_ended, 0);
    // Frame 4 is reached only as the target of frame 3: halfway is 35.
    instance.m_frame = 3;
    instance.m_timeLeft = 50;
    instance.ComputePose(-1);
    EXPECT_NEAR(X(0), 35, kTol);
}

TEST_F(Playback, OneLongStepRunsThroughTwoFollowUps)
{
    Bones({-1});
    Sequence(3, 10, 1, 1);   // 0 → 1
    Sequence(2, 20, 2, 1);   // 1 → 2
    Sequence(4, 30, -1, 1);  // 2 holds
    Bind();
    ASSERT_TRUE(instance.SetSequence(0));
    // 75 ms: 10 to frame 1 and 10 to frame 2, the end of sequence 0; the
    // 55 left enter sequence 1, whose 20 reach its end; the 35 left enter
    // sequence 2, whose first 30 reach frame 1 with 25 to go.
    instance.Advance(75);
    EXPECT_EQ(instance.m_sequence, &model.m_sequences[2]);
    EXPECT_EQ(instance.m_frame, 1);
    EXPECT_EQ(instance.m_timeLeft, 25);
    EXPECT_EQ(instance.m_ended, 0);
    EXPECT_FALSE(instance.m_blending);  // no pose was ever computed
}

TEST_F(Playback, ClockLongerThanTheSequenceWrapsFirst)
{
    Bones({-1});
    Sequence(3, 10, 0, 1);
    Bind();
    ASSERT_TRUE(instance.SetSequence(0));
    instance.m_timeLeft = 75;  // more than the 30 ms the sequence lasts
    instance.Advance(10);      // 75 mod 30 = 15, then 5 left
    EXPECT_EQ(instance.m_frame, 0);
    EXPECT_EQ(instance.m_timeLeft, 5);
}

TEST_F(Playback, HugeStepsEndAtOnce)
{
    Bones({-1});
    Sequence(5, 1, 0, 1);   // loops, 1 ms a frame
    Sequence(3, 1, -1, 1);  // holds
    Bind();
    ASSERT_TRUE(instance.SetSequence(0));
    // 2^31 − 1 key frames from frame 0 around a loop of frames 0 .. 3.
    instance.Advance(INT_MAX);
    EXPECT_EQ(instance.m_frame, 3);
    EXPECT_EQ(instance.m_timeLeft, 1);
    ASSERT_TRUE(instance.SetSequence(1));
    instance.Advance(INT_MAX);
    EXPECT_EQ(instance.m_frame, 2);
    EXPECT_EQ(instance.m_ended, 1);
    EXPECT_EQ(instance.m_timeLeft, 1);
    instance.Advance(INT_MIN);  // a clock running back never underflows
    EXPECT_GT(instance.m_timeLeft, 0);
}

TEST_F(Playback, NextSequenceOfAnActionHoldsOrLoops)
{
    Bones({-1});
    Sequence(3, 10, 0, 1);
    strcpy(model.m_sequences[0].name, "MOVE1");
    model.BuildActionTable(false);
    Bind();
    ASSERT_EQ(model.SetNextSequence(2, -1), 0);
    ASSERT_TRUE(instance.SetAction(2));
    instance.Advance(50);
    EXPECT_EQ(instance.m_frame, 2);
    EXPECT_EQ(instance.m_ended, 1);
    ASSERT_EQ(model.SetNextSequence(2, 2), 0);
    ASSERT_TRUE(instance.SetAction(2));
    instance.Advance(20);  // frame 2 is the last: back to 0
    EXPECT_EQ(instance.m_frame, 0);
    EXPECT_EQ(instance.m_ended, 0);
}

// ---- sequences and blends

TEST_F(Playback, SequenceStartsAtRestWithItsReparenting)
{
    Bones({-1, 0, 0});
    ModelSequence& s = Sequence(2, 40, -1, 3);
    s.links = {SequenceLink{2, 0, 1}, SequenceLink{1, 1, -1}};  // kind 1 is not applied at the start
    Bind();
    instance.m_bones[1].position = CVector(5, 5, 5);
    ASSERT_TRUE(instance.SetSequence(0));
    EXPECT_EQ(instance.m_sequence, &model.m_sequences[0]);
    EXPECT_EQ(instance.m_frame, 0);
    EXPECT_EQ(instance.m_timeLeft, 40);
    EXPECT_EQ(instance.m_poseKey, -1);
    EXPECT_FLOAT_EQ(instance.m_bones[1].position.x, -1);  // the rest position again
    EXPECT_EQ(instance.m_bones[1].stamp, -1000);
    EXPECT_EQ(instance.m_bones[1].parent, 0);
    EXPECT_EQ(instance.m_bones[2].parent, 1);
}

TEST_F(Playback, FirstSequenceBeforeAnyPoseStartsNoBlend)
{
    Bones({-1});
    Sequence(2, 100, 0, 1);
    Sequence(2, 100, 1, 1, 70);
    Bind();
    ASSERT_TRUE(instance.SetSequence(0));
    ASSERT_TRUE(instance.SetSequence(1));  // sequence 0 never posed
    EXPECT_FALSE(instance.m_blending);
    instance.ComputePose(1);
    EXPECT_NEAR(X(0), 70, kTol);
}

// A pose of (0, 0, 0) with no rotation blends into sequence 1, which holds
// (70, 0, 0) and a quarter turn about z in every frame: after E ms the
// weight is E / 700.
TEST_F(Playback, BlendRunsOverSevenKeyFrames)
{
    Bones({-1});
    Sequence(2, 100, 0, 1, 0);
    ModelSequence& to = Sequence(2, 100, 1, 1, 70);
    const float s = std::sqrt(0.5f);
    for (SequenceKey& key : to.keys)
        key.position = CVector(70, 0, 0), key.rotation = Quaternion(0, 0, s, s);
    for (SequenceKey& key : model.m_sequences[0].keys)
        key.position = CVector(0, 0, 0);
    Bind();
    ASSERT_TRUE(instance.SetSequence(0));
    instance.ComputePose(1);
    ASSERT_TRUE(instance.SetSequence(1));
    ASSERT_TRUE(instance.m_blending);
    EXPECT_EQ(instance.m_blendLeft, 7);
    EXPECT_EQ(instance.m_savedSequence, &model.m_sequences[0]);
    EXPECT_EQ(instance.m_savedPoseKey, 1);
    struct Step
    {
        int advance;
        int elapsed;  // since the change
        bool blending;
    };
    const Step steps[] = {{0, 0, true},     {50, 50, true},   {50, 100, true}, {250, 350, true},
                          {300, 650, true}, {50, 700, true}, {100, 800, false}};
    int key = 2;
    for (const Step& step : steps)
    {
        instance.Advance(step.advance);
        instance.ComputePose(key++);
        float u = step.elapsed < 700 ? step.elapsed / 700.0f : 1.0f;
        EXPECT_NEAR(X(0), 70 * u, 1e-4) << step.elapsed;
        const Quaternion& r = instance.m_bones[0].rotation;
        // The saved rotation turned towards the quarter turn by u of it.
        float half = u * 3.14159265f / 4;
        EXPECT_NEAR(r.z, std::sin(half), kTol) << step.elapsed;
        EXPECT_NEAR(r.w, std::cos(half), kTol) << step.elapsed;
        EXPECT_EQ(instance.m_blending, step.blending) << step.elapsed;
    }
}

TEST_F(Playback, ReparentedBoneIsNotBlended)
{
    Bones({-1, 0, 0});
    Sequence(2, 100, 0, 3, 0);
    ModelSequence& to = Sequence(2, 100, 1, 3, 100);
    to.links = {SequenceLink{2, 0, 1}};
    Bind();
    ASSERT_TRUE(instance.SetSequence(0));
    instance.ComputePose(1);  // bones at 0, 1, 2
    ASSERT_TRUE(instance.SetSequence(1));
    instance.Advance(350);  // weight 0.5
    instance.ComputePose(2);
    // Sequence 1 holds frame 0 at 100 + k and frame 1 at 110 + k; with 50
    // of 100 ms left the pose is halfway, 105 + k, blended halfway from k.
    EXPECT_NEAR(X(0), (0 + 105) / 2.0f, 1e-4);
    EXPECT_NEAR(X(1), (1 + 106) / 2.0f, 1e-4);
    EXPECT_NEAR(X(2), 107, 1e-4);  // its own parent now: taken as it is
}

// ---- positions

TEST_F(Playback, SequencePosition)
{
    Bones({-1});
    Sequence(5, 100, 0, 1);
    Bind();
    EXPECT_TRUE(instance.SetSequencePosition(0.5f));  // nothing playing
    EXPECT_EQ(instance.m_frame, 0);
    ASSERT_TRUE(instance.SetSequence(0));
    instance.m_poseKey = 9;
    struct Case
    {
        float x;
        int frame;
        int timeLeft;
    };
    const Case cases[] = {{1.0f, 3, 99}, {0.5f, 2, 49}, {0.0f, 0, 99}, {0.75f, 3, 24},
                          {-2.0f, 0, 99}, {7.0f, 3, 99}, {NAN, 0, 99}};
    for (const Case& c : cases)
    {
        EXPECT_TRUE(instance.SetSequencePosition(c.x));
        EXPECT_EQ(instance.m_frame, c.frame) << c.x;
        EXPECT_EQ(instance.m_timeLeft, c.timeLeft) << c.x;
    }
    EXPECT_EQ(instance.m_poseKey, 9);
}

// ---- refusals and malformed data

TEST_F(Playback, SequencesOutsideTheModelChangeNothing)
{
    Bones({-1});
    Sequence(3, 10, 0, 1);
    Bind();
    ASSERT_TRUE(instance.SetSequence(0));
    instance.Advance(10);
    for (int index : {1, -1, 40000})
        EXPECT_FALSE(instance.SetSequence(index)) << index;
    for (int action : {0, 32, -1})
        EXPECT_FALSE(instance.SetAction(action)) << action;  // the table is empty, or outside it
    EXPECT_EQ(instance.m_sequence, &model.m_sequences[0]);
    EXPECT_EQ(instance.m_frame, 1);
    EXPECT_EQ(instance.m_timeLeft, 10);

    AnimatedModel empty;
    AnimatedModelInstance still;
    EXPECT_FALSE(still.SetSequence(0));  // unbound
    still.Init(&empty);
    EXPECT_FALSE(still.SetSequence(0));
    EXPECT_FALSE(still.SetAction(0));
    EXPECT_EQ(still.m_sequence, nullptr);
}

struct BadSequence
{
    const char* label;
    int frames;
    int duration;
};

class BadSequences : public Playback, public ::testing::WithParamInterface<BadSequence>
{
};

TEST_P(BadSequences, DoNotPlay)
{
    Bones({-1});
    Sequence(GetParam().frames, GetParam().duration, 0, 1, 50);
    Bind();
    ASSERT_TRUE(instance.SetSequence(0));
    instance.m_frame = 3;
    instance.Advance(100);
    EXPECT_EQ(instance.m_frame, 0);
    instance.m_timeLeft = 17;
    EXPECT_TRUE(instance.SetSequencePosition(0.5f));
    EXPECT_EQ(instance.m_frame, 0);
    EXPECT_EQ(instance.m_timeLeft, 17);
    instance.ComputePose(4);
    EXPECT_FLOAT_EQ(X(0), -1);  // still at rest
    EXPECT_EQ(instance.m_poseKey, 4);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadSequences,
                         ::testing::Values(BadSequence{"noFrames", 0, 100}, BadSequence{"zeroDuration", 3, 0},
                                           BadSequence{"negativeDuration", 3, -5}),
                         [](const ::testing::TestParamInfo<BadSequence>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(Playback, FollowUpIntoASequenceThatCannotPlayEnds)
{
    Bones({-1});
    Sequence(2, 100, 1, 1);
    Sequence(3, 0, 1, 1);   // no duration
    Sequence(2, 100, 3, 1);
    Sequence(0, 100, 3, 1);  // no frames
    Sequence(2, 100, 9, 1);  // follow-up outside the model
    Bind();
    for (int start : {0, 2, 4})
    {
        ASSERT_TRUE(instance.SetSequence(start));
        instance.Advance(100);
        EXPECT_EQ(instance.m_sequence, &model.m_sequences[start]) << start;
        EXPECT_EQ(instance.m_frame, 1) << start;
        EXPECT_EQ(instance.m_ended, 1) << start;
        EXPECT_EQ(instance.m_timeLeft, 100) << start;
    }
}

TEST_F(Playback, KeysOnBonesOutsideTheModelAreSkipped)
{
    Bones({-1, 0});
    ModelSequence& s = Sequence(2, 100, 0, 2);
    s.keys[1].bone = 99;
    s.keys[3].bone = -3;
    Bind();
    ASSERT_TRUE(instance.SetSequence(0));
    instance.ComputePose(1);
    EXPECT_NEAR(X(0), 0, kTol);
    EXPECT_FLOAT_EQ(X(1), -1);
    // Fewer keys than frames × keys a frame: nothing is posed.
    s.keys.resize(3);
    ASSERT_TRUE(instance.SetSequence(0));
    instance.ComputePose(2);
    EXPECT_FLOAT_EQ(X(0), -1);
}

TEST_F(Playback, EventsOutsideTheModelOrClosingALoopAreSkipped)
{
    Bones({-1, 0, 1});
    ModelSequence& s = Sequence(2, 100, 0, 3);
    s.links = {SequenceLink{0, 0, 2},    // 0 under 2, which is under 1 under 0
               SequenceLink{1, 0, 1},    // itself
               SequenceLink{99, 0, 0},   // no such bone
               SequenceLink{2, 0, 99},   // no such parent
               SequenceLink{2, 0, -1}};  // a root: fine
    Bind();
    ASSERT_TRUE(instance.SetSequence(0));
    EXPECT_EQ(instance.m_bones[0].parent, -1);
    EXPECT_EQ(instance.m_bones[1].parent, 0);
    EXPECT_EQ(instance.m_bones[2].parent, -1);
    EXPECT_EQ(model.AnimateInstance(instance, false, nullptr), 1);
    EXPECT_NEAR(instance.GetBoneMatrix(1).m[3][0], 0 + 1, kTol);  // key 1 under key 0
}

// ---- skinning

TEST(SkinMesh, WeightedPositionsAndNormals)
{
    AnimatedModel model;
    model.m_bones.resize(2);
    model.m_bones[0].parent = -1;
    model.m_bones[1].parent = -1;
    model.m_boneCount = 2;
    model.m_sequences.resize(1);
    model.m_sequenceCount = 1;
    AnimatedModelInstance instance;
    instance.Init(&model);
    ASSERT_FALSE(instance.IsStatic());
    CMatrix& moved = instance.m_bones[0].matrix;  // (10, 0, 0) along
    moved = CMatrix::Identity();
    moved.m[3][0] = 10;
    CMatrix& turned = instance.m_bones[1].matrix;  // a quarter turn about z, then (0, 5, 0)
    turned = CMatrix::Identity();
    turned.m[0][0] = 0, turned.m[0][1] = 1, turned.m[1][0] = -1, turned.m[1][1] = 0;
    turned.m[3][1] = 5;

    ModelMesh mesh;
    mesh.m_type = MESH_SKINNED;
    mesh.m_stride = 32;  // position, normal, two texture floats
    mesh.m_vertexCount = mesh.m_drawVertexCount = 2;
    float draw[16];
    for (int i = 0; i < 16; ++i)
        draw[i] = 100.0f + i;
    mesh.m_drawVertices = static_cast<uint8_t*>(KAlloc(sizeof draw));
    memcpy(mesh.m_drawVertices, draw, sizeof draw);
    mesh.m_skinVertices = static_cast<SkinVertex*>(KAlloc(2 * sizeof(SkinVertex)));
    for (int i = 0; i < 2; ++i)
        new (mesh.m_skinVertices + i) SkinVertex();
    SkinVertex& v = mesh.m_skinVertices[0];
    v.count = 2;
    v.influences[0] = SkinInfluence{0, 0.25f, CVector(1, 0, 0), CVector(0, 0, 1)};
    v.influences[1] = SkinInfluence{1, 0.75f, CVector(1, 0, 0), CVector(1, 0, 0)};
    mesh.m_skinVertices[1].count = 0;

    // Bone 0 takes the point to (11, 0, 0), bone 1 to (0, 6, 0); the
    // normals turn but do not move: (0, 0, 1) and (0, 1, 0).
    const float skinned[6] = {2.75f, 4.5f, 0, 0, 0.75f, 0.25f};
    for (bool keep : {false, true})
    {
        float out[16];
        for (float& f : out)
            f = -7;
        model.SkinMesh(instance, mesh, reinterpret_cast<uint8_t*>(out), keep);
        for (int c = 0; c < 6; ++c)
        {
            EXPECT_NEAR(out[c], skinned[c], kTol) << keep << " " << c;
            EXPECT_FLOAT_EQ(out[8 + c], 0) << keep << " " << c;  // no influences: zeros
        }
        for (int c : {6, 7, 14, 15})
            EXPECT_FLOAT_EQ(out[c], keep ? -7.0f : draw[c]) << keep << " " << c;
    }
}

}  // namespace
