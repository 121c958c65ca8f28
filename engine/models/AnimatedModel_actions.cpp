// Action names, bone lookup by name, the bind pose of bones and the shader
// defaults of a model.
#include "models/AnimatedModel.h"

#include "core/Kernel.h"
#include "core/Timer.h"

#include <algorithm>
#include <cstring>

const ActionName g_ActionNameTable[kActionCount + 1] = {
    {"STAND1", 0},    {"STAND2", 1},    {"MOVE1", 2},     {"MOVE2", 3},     {"ATTACK1", 4},
    {"ATTACK2", 5},   {"PAIN1", 6},     {"PAIN2", 7},     {"DEATH1", 8},    {"DEATH2", 9},
    {"BLOCK1", 10},   {"BLOCK2", 11},   {"RESERVED1", 12}, {"RESERVED2", 13}, {"RESERVED3", 14},
    {"RESERVED4", 15}, {"SEL1RUS", 16}, {"SEL2RUS", 17},  {"SEL3RUS", 18},  {"SEL4RUS", 19},
    {"AT1RUS", 20},   {"AT2RUS", 21},   {"AT3RUS", 22},   {"AT4RUS", 23},   {"WALK1RUS", 24},
    {"WALK2RUS", 25}, {"WALK3RUS", 26}, {"WALK4RUS", 27}, {"MOVE1A", 28},   {"MOVE2A", 29},
    {"UNREACH1RUS", 30}, {"ALLFRAMES", 31}, {nullptr, -1},
};

int GetActionSlotByName(const char* name)
{
    if (!name)
        return -1;
    for (int k = 0; g_ActionNameTable[k].name; ++k)
        if (strcmp(g_ActionNameTable[k].name, name) == 0)
            return k;
    return -1;
}

int GetAnimationIdByName(const char* name)
{
    int slot = GetActionSlotByName(name);
    return slot < 0 ? 0 : g_ActionNameTable[slot].id;
}

// ---- the action table

namespace {

bool IsAction(int action)
{
    return action >= 0 && action < kActionCount;
}

}  // namespace

int AnimatedModel::SetNextSequence(int action, int nextAction)
{
    if (m_sequences.empty() || !IsAction(action) || nextAction >= kActionCount)
        return 0;
    int s = m_actionTable[action];
    if (s < 0 || size_t(s) >= m_sequences.size())
        return s;
    m_sequences[s].nextSequence = nextAction < 0 ? int16_t(-1) : m_actionTable[nextAction];
    return s;
}

int16_t AnimatedModel::GetActionFrameDuration(int action) const
{
    if (!IsAction(action))
        return 0;
    int s = m_actionTable[action];
    return s >= 0 && size_t(s) < m_sequences.size() ? m_sequences[s].ticksPerFrame : int16_t(0);
}

void AnimatedModel::SetActionFrameRate(int action, int rate)
{
    if (!IsAction(action))
        return;
    const int s = m_actionTable[action];
    if (s >= 0 && size_t(s) < m_sequences.size())
        m_sequences[size_t(s)].ticksPerFrame = int16_t(rate);
}

int AnimatedModel::GetActionLastFrame(int action, bool want) const
{
    if (!want || !IsAction(action))
        return 0;
    int s = m_actionTable[action];
    if (s < 0 || size_t(s) >= m_sequences.size())
        return 0;
    // A sequence without frames has no last frame to name; 0 keeps callers
    // that index frames with the answer inside the sequence.
    int last = m_sequences[s].frameCount - 1;
    return last > 0 ? last : 0;
}

// ---- bones

namespace {

// The key of a name: its bytes up to the terminator or the field's end,
// zeros after. Two names strncmp finds equal over the field have one key.
template <class Key>
void MakeBoneKey(const char* name, Key& key)
{
    size_t n = 0;
    for (; n < sizeof(key.name) && name[n]; ++n)
        key.name[n] = name[n];
    std::memset(key.name + n, 0, sizeof(key.name) - n);
}

template <class Key>
bool KeyBefore(const Key& a, const Key& b)
{
    const int order = std::memcmp(a.name, b.name, sizeof(a.name));
    return order < 0 || (order == 0 && a.bone < b.bone);
}

}  // namespace

int AnimatedModel::FindBone(const char* name) const
{
    if (!name || m_boneCount <= 0)
        return -1;
    const size_t n = m_bones.size() < size_t(m_boneCount) ? m_bones.size() : size_t(m_boneCount);
    if (!m_boneIndexValid || m_boneIndexData != m_bones.data() || m_boneIndexSize != m_bones.size() ||
        m_boneIndexCount != m_boneCount)
    {
        m_boneIndex.resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            MakeBoneKey(m_bones[i].name, m_boneIndex[i]);
            m_boneIndex[i].bone = int32_t(i);
        }
        // Equal names stay in bone order: the first of them answers.
        std::sort(m_boneIndex.begin(), m_boneIndex.end(), KeyBefore<BoneNameKey>);
        m_boneIndexData = m_bones.data();
        m_boneIndexSize = m_bones.size();
        m_boneIndexCount = m_boneCount;
        m_boneIndexValid = true;
    }
    BoneNameKey key;
    MakeBoneKey(name, key);
    key.bone = -1;
    auto at = std::lower_bound(m_boneIndex.begin(), m_boneIndex.end(), key, KeyBefore<BoneNameKey>);
    if (at != m_boneIndex.end() && std::memcmp(at->name, key.name, sizeof(key.name)) == 0)
    {
        // The bone still carries the name: a bone renamed in place without
        // BonesChanged is caught here rather than answered.
        BoneNameKey now;
        MakeBoneKey(m_bones[size_t(at->bone)].name, now);
        if (std::memcmp(now.name, key.name, sizeof(key.name)) == 0)
            return at->bone;
    }
    // Not in the index, or the index is stale: the bones in order decide,
    // and a name found so is indexed again on the next look-up. A missing
    // load point is an error the callers log, so this is not the usual way.
    for (size_t i = 0; i < n; ++i)
        if (std::strncmp(m_bones[i].name, name, kBoneNameSize) == 0)
        {
            m_boneIndexValid = false;
            return int(i);
        }
    return -1;
}

int AnimatedModel::GetBoneIdByName(const char* name) const
{
    int bone = FindBone(name);
    return bone < 0 ? -1 : m_bones[bone].id;
}

namespace {

CMatrix RestMatrix(const ModelBone& bone)
{
    CMatrix r;
    r.SetFromQuaternionAndPosition(bone.rotation, bone.position);
    return r;
}

}  // namespace

CMatrix AnimatedModel::GetBoneMatrix(int bone) const
{
    if (bone < 0 || size_t(bone) >= m_bones.size())
        return CMatrix::Identity();
    CMatrix result = RestMatrix(m_bones[bone]);
    // Bounded by the bone count: a loaded model has no parent cycle, but a
    // model built in code might.
    int parent = m_bones[bone].parent;
    for (size_t steps = 0; parent >= 0 && size_t(parent) < m_bones.size() && steps < m_bones.size(); ++steps)
    {
        result = result * RestMatrix(m_bones[parent]);
        parent = m_bones[parent].parent;
    }
    return result;
}

bool AnimatedModel::GetBoneMatrixByName(const char* name, bool local, CMatrix& out) const
{
    out = CMatrix::Identity();
    int bone = FindBone(name);
    if (bone < 0)
        return false;
    out = local ? RestMatrix(m_bones[bone]) : GetBoneMatrix(bone);
    return true;
}

// ---- drawing

void SetModelShaderDefaults(ShaderEffect* effect)
{
    if (!effect)
        return;
    struct VectorDefault
    {
        int parameter;
        CVector value;
    };
    const VectorDefault defaults[] = {
        {16, CVector(0.5f, 0.5f, 0.5f)},     // ambient colour
        {17, CVector(0.7f, 0.7f, 0.7f)},     // diffuse colour
        {19, CVector(1, 1, 1)},
        {20, CVector(1075, 665, 409)},       // fog
    };
    for (const VectorDefault& d : defaults)
        if (effect->HasParameter(d.parameter))
            effect->SetParameterVector(d.parameter, d.value);
    if (effect->HasParameter(14))
    {
        Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
        effect->SetParameterFloat(14, timer ? static_cast<float>(timer->m_seconds) : 0.0f);
    }
}
