/*
 * Keeps what one shown object needs beyond its shared model: bone states, deformed vertex buffers
 * and the sequence pointers. Init binds a model and either leaves the instance static, when there
 * are no sequences, or allocates a pose and brings it to the first frame. TakeOutsidePose instead
 * lets a caller drive the bones, giving a static instance a pose on demand. The getters then
 * answer from the pose, or from the model's root matrix while the instance is static.
 */
#include "models/AnimatedModelInstance.h"

#include <cstring>
#include <new>

namespace {

// Allocates at least one element, so null means failure even for a model without bones. KAlloc
// gives raw memory, hence the placement new; KFree later runs no destructors, so BoneState must
// not come to own anything.
BoneState* NewBoneStates(int count)
{
    BoneState* states = static_cast<BoneState*>(KAlloc(sizeof(BoneState) * size_t(count > 0 ? count : 1)));
    if (!states)
        return nullptr;
    for (int i = 0; i < count; ++i)
        new (states + i) BoneState();
    return states;
}

}  // namespace

AnimatedModelInstance::AnimatedModelInstance() {}

AnimatedModelInstance::~AnimatedModelInstance()
{
    Release();
}

// The model is dropped but never freed, as it is shared. m_meshVertices keeps its length with null
// entries, so a second Reset is harmless.
void AnimatedModelInstance::Reset()
{
    m_model = nullptr;
    for (uint8_t*& vertices : m_meshVertices)
    {
        KFree(vertices);
        vertices = nullptr;
    }
    KFree(m_bones);
    m_bones = nullptr;
    KFree(m_savedBones);
    m_savedBones = nullptr;
    m_sequence = nullptr;
    m_savedSequence = nullptr;
    m_static = true;
    m_posedOutside = false;
}

void AnimatedModelInstance::Release()
{
    Reset();
    m_meshVertices.clear();
    m_meshFormats.clear();
    m_meshVertexSizes.clear();
}

void AnimatedModelInstance::Init(AnimatedModel* model)
{
    Reset();
    if (!model)
        return;
    // Copied before the sequence test, so static instances get the box too.
    m_boxMin = model->m_boxMin;
    m_boxMax = model->m_boxMax;
    m_model = model;
    if (model->m_sequenceCount <= 0 || model->m_sequences.empty())
    {
        m_static = true;
        return;
    }
    if (!AllocatePose(model))
    {
        // Frees a half-made pose, then binds the model again: the instance stays usable as a
        // static one.
        Reset();
        m_model = model;
        return;
    }
    m_static = false;
    m_timeLeft = 0;
    m_blending = false;
    Advance(0);
    model->AnimateInstance(*this, false, nullptr);
}

// Overwrites the pose pointers without freeing them, so the instance must hold no pose on entry.
// After false the caller must Reset.
bool AnimatedModelInstance::AllocatePose(AnimatedModel* model)
{
    int boneCount = static_cast<int>(model->m_bones.size());
    m_bones = NewBoneStates(boneCount);
    m_savedBones = NewBoneStates(boneCount);
    if (!m_bones || !m_savedBones)
        return false;
    for (int b = 0; b < boneCount; ++b)
    {
        const ModelBone& bone = model->m_bones[b];
        m_bones[b].rotation = bone.rotation;
        m_bones[b].position = bone.position;
        m_bones[b].parent = bone.parent;
        m_bones[b].stamp = -1000;
        m_bones[b].matrix = CMatrix::Identity();
    }
    size_t meshCount = model->m_meshCount;
    m_meshVertices.assign(meshCount, nullptr);
    m_meshFormats.assign(meshCount, 0);
    m_meshVertexSizes.assign(meshCount, 0);
    for (size_t j = 0; j < meshCount; ++j)
    {
        const ModelMesh& mesh = model->m_meshes[j];
        m_meshFormats[j] = mesh.m_vertexFormat;
        m_meshVertexSizes[j] = static_cast<int32_t>(mesh.m_stride);
        // The extra byte keeps the request above zero for a mesh without vertices.
        if (mesh.m_type == MESH_SKINNED)
            m_meshVertices[j] = static_cast<uint8_t*>(KAlloc(size_t(mesh.m_vertexCount) * mesh.m_stride + 1));
    }
    return true;
}

// Answers true once per binding; later calls get false until Reset clears m_posedOutside. An
// instance that is already animated keeps its current matrices.
bool AnimatedModelInstance::TakeOutsidePose()
{
    if (!m_model || m_posedOutside)
        return false;
    if (m_static || !m_bones)
    {
        AnimatedModel* model = m_model;
        if (!AllocatePose(model))
        {
            Reset();
            m_model = model;
            return false;
        }
        // Starts from the bind pose, so bones the caller never sets still have a sensible matrix.
        for (int b = 0; b < model->m_boneCount && size_t(b) < model->m_bones.size(); ++b)
            m_bones[b].matrix = model->GetBoneMatrix(b);
        m_static = false;
    }
    m_posedOutside = true;
    return true;
}

// The reference points into the instance or model, so it must not be kept past a Reset.
const CMatrix& AnimatedModelInstance::GetBoneMatrix(int bone) const
{
    static const CMatrix identity = CMatrix::Identity();
    if (!m_model)
        return identity;
    if (bone < 0 || m_static || !m_bones || bone >= m_model->m_boneCount)
        return m_model->m_rootMatrix;
    return m_bones[bone].matrix;
}

uint8_t* AnimatedModelInstance::GetMeshVertices(int mesh) const
{
    return mesh >= 0 && size_t(mesh) < m_meshVertices.size() ? m_meshVertices[mesh] : nullptr;
}

// The caller owns the six arrays, but the buffers and matrices they point to stay with the
// instance and model.
void AnimatedModelInstance::GetMeshArrays(int& count, uint8_t**& vertexData, int*& vertexCounts,
                                          uint16_t**& indexData, int*& triangleCounts, uint8_t*& flags,
                                          const CMatrix**& boneMatrices, ModelVector<int32_t>& formats,
                                          ModelVector<int32_t>& strides) const
{
    count = m_model ? static_cast<int>(m_model->m_meshCount) : 0;
    size_t n = size_t(count > 0 ? count : 1);
    vertexData = static_cast<uint8_t**>(KAlloc(n * sizeof(uint8_t*)));
    vertexCounts = static_cast<int*>(KAlloc(n * sizeof(int)));
    indexData = static_cast<uint16_t**>(KAlloc(n * sizeof(uint16_t*)));
    triangleCounts = static_cast<int*>(KAlloc(n * sizeof(int)));
    flags = static_cast<uint8_t*>(KAlloc(n));
    boneMatrices = static_cast<const CMatrix**>(KAlloc(n * sizeof(CMatrix*)));
    formats.resize(size_t(count));
    strides.resize(size_t(count));
    if (!vertexData || !vertexCounts || !indexData || !triangleCounts || !flags || !boneMatrices)
    {
        count = 0;
        return;
    }
    for (int j = 0; j < count; ++j)
    {
        const ModelMesh& mesh = m_model->m_meshes[j];
        bool skinned = mesh.m_type == MESH_SKINNED;
        vertexData[j] = skinned ? GetMeshVertices(j) : mesh.m_drawVertices;
        vertexCounts[j] = mesh.m_vertexCount;
        indexData[j] = mesh.m_drawIndices;
        // Three indices a triangle: 36 indices give 12.
        triangleCounts[j] = mesh.m_drawIndexCount / 3;
        flags[j] = 0;
        // Null marks a skinned mesh, whose vertices already include the bones' movement.
        boneMatrices[j] = skinned ? nullptr : &GetBoneMatrix(mesh.m_bone);
        formats[j] = mesh.m_vertexFormat;
        strides[j] = static_cast<int32_t>(mesh.m_stride);
    }
}
