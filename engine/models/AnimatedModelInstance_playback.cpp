// Playback of an instance: choosing a sequence, the clock through key frames
// and follow-ups, and the pose interpolated from the keys.
#include "models/AnimatedModelInstance.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// Key frames over which a new sequence blends from the saved pose.
const int kBlendFrames = 7;

// A sequence without frames or without a positive key-frame duration has no
// clock to run: every path treats it as not playing.
bool Plays(const ModelSequence& s)
{
    return s.frameCount > 0 && s.ticksPerFrame > 0;
}

float Clamp01(float x)
{
    if (!(x > 0))  // also NaN
        return 0;
    return x < 1 ? x : 1;
}

int32_t ClampToInt(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    return v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Whether making parent the parent of bone would close a loop in the
// current parent chain.
bool ClosesLoop(const BoneState* states, int count, int bone, int parent)
{
    for (int p = parent, steps = 0; p >= 0 && p < count && steps <= count; p = states[p].parent, ++steps)
        if (p == bone)
            return true;
    return false;
}

// Bone states the instance holds and the model evaluates: indices from
// files are checked against this.
int StateCount(const AnimatedModel& model)
{
    int n = static_cast<int>(model.m_bones.size());
    return model.m_boneCount < n ? model.m_boneCount : n;
}

}  // namespace

bool AnimatedModelInstance::SetSequence(int index)
{
    AnimatedModel* model = m_model;
    if (!model || m_static || m_posedOutside || !m_bones || !m_savedBones || index < 0 || size_t(index) >= model->m_sequences.size())
        return false;
    const ModelSequence& s = model->m_sequences[index];
    int count = StateCount(*model);
    if (m_sequence && m_poseKey != -1)
    {
        m_savedSequence = m_sequence;
        m_savedFrame = m_frame;
        m_savedTimeLeft = m_timeLeft;
        m_savedPoseKey = m_poseKey;
        m_savedEnded = m_ended;
        for (int b = 0; b < count; ++b)
            m_savedBones[b] = m_bones[b];
        m_blendLeft = kBlendFrames;
        m_blending = true;
    }
    else
        m_blending = false;
    m_sequence = &s;
    m_frame = 0;
    m_ended = 0;
    m_timeLeft = 0;
    m_poseKey = -1;
    for (int b = 0; b < count; ++b)
    {
        const ModelBone& bone = model->m_bones[b];
        BoneState& state = m_bones[b];
        state.stamp = -1000;
        state.rotation = bone.rotation;
        state.position = bone.position;
        state.parent = bone.parent;
    }
    for (const SequenceLink& link : s.links)
    {
        if (link.start != 0 || link.bone < 0 || link.bone >= count || link.newParent < -1 || link.newParent >= count)
            continue;
        if (ClosesLoop(m_bones, count, link.bone, link.newParent))
            continue;
        m_bones[link.bone].parent = link.newParent;
    }
    m_timeLeft = s.ticksPerFrame;
    return true;
}

bool AnimatedModelInstance::SetAction(int action)
{
    if (!m_model || m_model->m_sequences.empty() || action < 0 || action >= kActionCount)
        return false;
    return SetSequence(m_model->m_actionTable[action]);
}

void AnimatedModelInstance::Advance(int elapsed)
{
    const ModelSequence* s = m_sequence;
    if (!s || !m_model || !Plays(*s))
    {
        m_frame = 0;
        return;
    }
    int32_t total = ClampToInt(int64_t(s->frameCount) * s->ticksPerFrame);
    if (m_timeLeft > total)
        m_timeLeft %= total;
    m_timeLeft = ClampToInt(int64_t(m_timeLeft) - elapsed);
    while (m_timeLeft <= 0)
    {
        StepFrame();
        s = m_sequence;
        m_timeLeft += s->ticksPerFrame;
        if (m_blending)
        {
            m_blendLeft -= 1;
            if (m_blendLeft < 0)
                m_blending = false;
        }
        SkipWholeCycles();
    }
    m_poseKey = -1;
}

void AnimatedModelInstance::StepFrame()
{
    const ModelSequence* s = m_sequence;
    int frames = s->frameCount;
    m_frame += 1;
    if (m_frame < frames - 1)
        return;
    int self = static_cast<int>(s - m_model->m_sequences.data());
    int next = s->nextSequence;
    const ModelSequence* target =
        next >= 0 && size_t(next) < m_model->m_sequences.size() ? &m_model->m_sequences[next] : nullptr;
    if (next == self)
        m_frame = 0;
    else if (target && Plays(*target))
    {
        // The time past the key frame carries into the follow-up, so one
        // long step can run through several sequences.
        int32_t over = m_timeLeft;
        SetSequence(next);
        m_timeLeft = over;
    }
    else
    {
        m_ended = 1;
        m_frame = frames - 1;
    }
}

// A sequence that loops on itself, or holds its last frame, comes back to
// the same frame after a whole cycle of key frames; long steps take those
// cycles at once instead of one key frame at a time.
void AnimatedModelInstance::SkipWholeCycles()
{
    if (m_timeLeft > 0)
        return;
    const ModelSequence* s = m_sequence;
    int frames = s->frameCount;
    int self = static_cast<int>(s - m_model->m_sequences.data());
    int next = s->nextSequence;
    int cycle;
    if (next == self)
        cycle = frames > 1 ? frames - 1 : 1;
    else if (m_frame == frames - 1 &&
             (next < 0 || size_t(next) >= m_model->m_sequences.size() || !Plays(m_model->m_sequences[next])))
        cycle = 1;
    else
        return;
    int64_t d = s->ticksPerFrame;
    int64_t steps = (-int64_t(m_timeLeft)) / d + 1;  // key frames until the time is positive
    steps -= steps % cycle;
    m_timeLeft = ClampToInt(m_timeLeft + steps * d);
    if (m_blending)
    {
        m_blendLeft = ClampToInt(m_blendLeft - steps);
        if (m_blendLeft < 0)
        {
            m_blendLeft = -1;
            m_blending = false;
        }
    }
}

bool AnimatedModelInstance::SetSequencePosition(float x)
{
    if (!m_sequence || !Plays(*m_sequence))
        return true;
    int frames = m_sequence->frameCount;
    int d = m_sequence->ticksPerFrame;
    int c = static_cast<int>(float(frames * d) * Clamp01(x));
    int frame = c / d;
    if (frame > frames - 2)
        frame = frames - 2;
    m_frame = frame < 0 ? 0 : frame;
    m_timeLeft = d - (c % d) - 1;
    return true;
}

void AnimatedModelInstance::ComputePose(int key)
{
    if (key >= 0 && key == m_poseKey)
        return;
    m_poseKey = key;
    const ModelSequence* s = m_sequence;
    if (!s || !m_model || !m_bones || !Plays(*s))
        return;
    int frames = s->frameCount;
    int n = s->channelCount > 0 ? s->channelCount : 0;
    if (s->keys.size() < size_t(frames) * size_t(n))
        return;  // keys the sequence does not have
    int count = StateCount(*m_model);
    float d = float(s->ticksPerFrame);
    int frameA = m_frame < 0 ? 0 : (m_frame < frames ? m_frame : frames - 1);
    int frameB = frameA;
    float t = 0;
    if (m_ended != 1)
    {
        frameB = (frameA + 1) % frames;
        t = Clamp01(1.0f - float(m_timeLeft) / d);
    }
    for (int k = 0; k < n; ++k)
    {
        const SequenceKey& a = s->Key(frameA, k);
        const SequenceKey& b = s->Key(frameB, k);
        if (a.bone < 0 || a.bone >= count)
            continue;
        BoneState& state = m_bones[a.bone];
        QuaternionSlerp(state.rotation, a.rotation, b.rotation, t);
        state.position = a.position + (b.position - a.position) * t;
    }
    if (!m_blending || !m_savedBones)
        return;
    float u = Clamp01(1.0f - (d * float(m_blendLeft - 1) + float(m_timeLeft)) / (d * kBlendFrames));
    int blended = n < count ? n : count;
    for (int i = 0; i < blended; ++i)
    {
        BoneState& state = m_bones[i];
        const BoneState& saved = m_savedBones[i];
        if (state.parent != saved.parent)
            continue;  // re-parented by the new sequence: its saved pose means something else
        Quaternion r = state.rotation;
        QuaternionSlerp(state.rotation, saved.rotation, r, u);
        state.position = saved.position + (state.position - saved.position) * u;
    }
}
