// Instances of a model: bone matrices up the hierarchy, processor skinning,
// and the skin numbers that choose which grouped meshes are drawn.
#include "models/AnimatedModel.h"
#include "models/AnimatedModelInstance.h"

#include "core/Assert.h"
#include "core/Timer.h"

#include <cstring>

namespace {

// The bone's rotation and position as a row-vector matrix.
void BuildLocal(const BoneState& state, CMatrix& r)
{
    r.SetFromQuaternionAndPosition(state.rotation, state.position);
}

int FrameStamp()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? static_cast<int>(timer->m_frameCount & 0x7FFFFFFF) : 0;
}

// Component c of p transformed as a point (with the translation row) and as
// a direction (without it).
inline float TransformedPoint(const CMatrix& m, const CVector& p, int c)
{
    return p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
}

inline float TransformedDirection(const CMatrix& m, const CVector& p, int c)
{
    return p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c];
}

}  // namespace

int AnimatedModel::AnimateInstance(AnimatedModelInstance& instance, bool keepVertices,
                                   const ModelVector<ModelMesh*>* meshes)
{
    // An outside driver poses and skins the instance itself.
    if (instance.m_static || !instance.m_bones || instance.m_posedOutside)
        return 1;
    int stamp = FrameStamp();
    instance.ComputePose(stamp);
    for (int b = 0; b < m_boneCount; ++b)
        UpdateBoneState(instance, stamp, b);
    SkinInstanceMeshes(instance, keepVertices, meshes);
    return 1;
}

void AnimatedModel::UpdateBoneState(AnimatedModelInstance& instance, int stamp, int bone) const
{
    BoneState* states = instance.m_bones;
    int count = m_boneCount;
    if (!states || bone < 0 || bone >= count)
        return;
    if (stamp >= 0 && states[bone].stamp == stamp)
        return;
    int chainStack[64];
    ModelVector<int> chainHeap;
    int* chain = chainStack;
    if (count > 64)
    {
        chainHeap.resize(size_t(count));
        chain = chainHeap.data();
    }
    // Collect the bone and its ancestors up to one that is current, or a
    // root. Sequence links can close a loop of current parents; after
    // bone-count steps the walk gives up and the last bone counts as a root.
    int n = 0;
    int b = bone;
    bool loop = false;
    chain[n++] = b;
    for (;;)
    {
        int parent = states[b].parent;
        if (parent < 0 || parent >= count)
            break;
        if (n == count)
        {
            QEL_ASSERT(!"bone parents form a loop; the walk treats the last bone as a root");
            loop = true;
            break;
        }
        chain[n++] = parent;
        b = parent;
        if (stamp >= 0 && states[parent].stamp == stamp)
            break;
    }
    for (int i = n - 1; i >= 0; --i)
    {
        BoneState& state = states[chain[i]];
        int parent = state.parent;
        bool root = parent < 0 || parent >= count || (loop && i == n - 1);
        if (root)
            BuildLocal(state, state.matrix);
        else
        {
            CMatrix local;
            BuildLocal(state, local);
            state.matrix = local * states[parent].matrix;
        }
        state.stamp = stamp;
    }
}

void AnimatedModel::SkinInstanceMeshes(AnimatedModelInstance& instance, bool keepVertices,
                                       const ModelVector<ModelMesh*>* meshes) const
{
    size_t count = meshes ? meshes->size() : m_meshCount;
    for (size_t i = 0; i < count; ++i)
    {
        const ModelMesh* mesh = meshes ? (*meshes)[i] : &m_meshes[i];
        if (!mesh || mesh->m_type != MESH_SKINNED || mesh->m_bone == -1)
            continue;
        uint8_t* out = instance.GetMeshVertices(mesh->m_index);
        if (out)
            SkinMesh(instance, *mesh, out, keepVertices);
    }
}

void AnimatedModel::SkinMesh(const AnimatedModelInstance& instance, const ModelMesh& mesh, uint8_t* out,
                             bool keep) const
{
    if (!out || !mesh.m_skinVertices || mesh.m_stride < 6 * sizeof(float))
        return;
    if (!keep && mesh.m_drawVertices)
    {
        int n = mesh.m_drawVertexCount < mesh.m_vertexCount ? mesh.m_drawVertexCount : mesh.m_vertexCount;
        memcpy(out, mesh.m_drawVertices, size_t(n) * mesh.m_stride);
    }
    // The matrices are looked up here rather than through the instance for
    // every influence: this loop is where skinning spends its time.
    const BoneState* states = instance.IsStatic() ? nullptr : instance.GetBoneStates();
    int boneCount = states ? instance.GetBoneCount() : 0;
    const CMatrix& outside = instance.GetBoneMatrix(-1);
    for (int v = 0; v < mesh.m_vertexCount; ++v)
    {
        const SkinVertex& skin = mesh.m_skinVertices[v];
        float sum[6] = {0, 0, 0, 0, 0, 0};
        int influences = skin.count < kMaxInfluences ? skin.count : kMaxInfluences;
        for (int k = 0; k < influences; ++k)
        {
            const SkinInfluence& in = skin.influences[k];
            const CMatrix& m = in.bone < boneCount ? states[in.bone].matrix : outside;
            for (int c = 0; c < 3; ++c)
            {
                sum[c] += in.weight * TransformedPoint(m, in.position, c);
                sum[3 + c] += in.weight * TransformedDirection(m, in.normal, c);
            }
        }
        // Strides need not keep floats aligned.
        memcpy(out + size_t(v) * mesh.m_stride, sum, sizeof sum);
    }
}

// ---- skin numbers

namespace {

uint32_t VariantCount(const SkinGroup& group)
{
    return group.variants.empty() ? 1u : static_cast<uint32_t>(group.variants.size());
}

}  // namespace

void AnimatedModel::SelectSkin(SkinSelection& selection) const
{
    uint32_t s = m_skinCount ? m_skinCount : 1;
    if (selection.skinNumber > s - 1)
        selection.skinNumber = s - 1;
    selection.variants.assign(m_meshGroups.size(), 0);
    uint32_t c = s;
    uint32_t b = selection.skinNumber;
    for (size_t k = 0; k < m_meshGroups.size(); ++k)
    {
        c /= VariantCount(m_meshGroups[k]);
        if (c == 0)
            break;  // a skin count that is not the groups' product
        selection.variants[k] = b / c;
        b %= c;
    }
}

void AnimatedModel::EncodeSkin(SkinSelection& selection) const
{
    uint64_t number = 0;
    uint64_t weight = 1;
    for (size_t k = m_meshGroups.size(); k-- > 0;)
    {
        uint32_t digit = k < selection.variants.size() ? selection.variants[k] : 0;
        number += uint64_t(digit) * weight;
        weight *= VariantCount(m_meshGroups[k]);
        if (weight > 0xFFFFFFFFu)
            weight = 0xFFFFFFFFu;
    }
    uint32_t s = m_skinCount ? m_skinCount : 1;
    selection.skinNumber = number > s - 1 ? s - 1 : static_cast<uint32_t>(number);
}

void AnimatedModel::CollectSkinMeshes(SkinSelection& selection) const
{
    selection.meshes.clear();
    for (size_t k = 0; k < m_meshGroups.size() && k < selection.variants.size(); ++k)
    {
        const SkinGroup& group = m_meshGroups[k];
        uint32_t digit = selection.variants[k];
        if (digit >= group.variants.size())
            continue;  // a group without variants shows nothing
        for (int32_t p : group.variants[digit])
        {
            if (p < 0 || size_t(p) >= group.meshes.size())
                continue;
            int32_t mesh = group.meshes[p];
            if (mesh >= 0 && uint32_t(mesh) < m_meshCount)
                selection.meshes.push_back(&m_meshes[mesh]);
        }
    }
}
