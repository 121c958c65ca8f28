#pragma once
// AnimatedModelInstance: what one shown object keeps of a shared
// AnimatedModel: the current pose of every bone, the playback clock, the
// deformed vertices of the skinned meshes and the pose to blend from.
//
// Lifetime: constructed unbound, bound with Init (a model without sequences
// gives a static instance, never evaluated, whose bones all answer the
// model's root matrix), driven every frame (Advance, then
// AnimatedModel::AnimateInstance), rebound with another Init, freed with
// Release. The model must outlive the binding. Main thread only.
//
// Playback (SetSequence, SetAction, Advance, ComputePose) belongs to the
// draft-model stack and is not built yet: no sequence plays, Advance holds
// frame 0 and ComputePose only records its key. Bone states can be set
// directly.

#include "AnimatedModel.h"

#include <cstdint>

struct BoneState
{
    int32_t stamp = -1000;  // frame stamp the matrix belongs to; -1000: never built
    CMatrix matrix;         // current model-space matrix
    Quaternion rotation;    // current rotation x, y, z, w
    CVector position;       // current position, relative to the parent
    int32_t parent = -1;    // current parent, -1 for a root; links can change it
};

// Kept by the object that shows a model: which meshes its skin number draws.
struct SkinSelection
{
    uint32_t skinNumber = 0;          // 0 .. skin count − 1
    ModelVector<ModelMesh*> meshes;   // the meshes to draw
    ModelVector<uint32_t> variants;   // one variant index per skin group
};

class AnimatedModelInstance
{
public:
    KERNEL_ALLOCATED

    AnimatedModelInstance();
    ~AnimatedModelInstance();
    AnimatedModelInstance(const AnimatedModelInstance&) = delete;
    AnimatedModelInstance& operator=(const AnimatedModelInstance&) = delete;

    void Init(AnimatedModel* model);
    // Detaches the model; frees the skinned arrays and both bone-state arrays.
    void Reset();
    void Release();

    // ---- playback (not built yet: see the banner)
    bool SetSequence(int index);
    bool SetAction(int action);
    void Advance(int step);
    void ComputePose(int key);

    // The bone's current matrix; the model's root matrix for a bone
    // outside, a static instance or an unbound one.
    const CMatrix& GetBoneMatrix(int bone) const;

    // Per-mesh arrays for a renderer. The six arrays are new (kernel
    // allocator; the caller frees each with KFree); formats and strides are
    // resized to the mesh count. Without a model count is 0 and the arrays
    // null.
    void GetMeshArrays(int& count, uint8_t**& vertexData, int*& vertexCounts, uint16_t**& indexData,
                       int*& triangleCounts, uint8_t*& flags, const CMatrix**& boneMatrices,
                       ModelVector<int32_t>& formats, ModelVector<int32_t>& strides) const;

    AnimatedModel* GetModel() const { return m_model; }
    bool IsStatic() const { return m_static; }
    int GetBoneCount() const { return m_model && !m_static ? m_model->m_boneCount : 0; }
    BoneState* GetBoneStates() { return m_bones; }
    const BoneState* GetBoneStates() const { return m_bones; }
    uint8_t* GetMeshVertices(int mesh) const;

    // ---- data, in the instance's order
    CVector m_boxMin = CVector(0, 0, 0);
    CVector m_boxMax = CVector(0, 0, 0);
    bool m_static = true;
    BoneState* m_bones = nullptr;  // one per bone of a non-static instance
    AnimatedModel* m_model = nullptr;
    const ModelSequence* m_sequence = nullptr;  // null before the first sequence
    int32_t m_frame = 0;
    int32_t m_timeLeft = 0;  // in the sequence's ticks
    ModelVector<uint8_t*> m_meshVertices;    // a skinned mesh's own vertices, else null
    ModelVector<int32_t> m_meshFormats;      // each mesh's vertex format
    ModelVector<int32_t> m_meshVertexSizes;  // each mesh's stride
    int32_t m_poseKey = -1;  // stamp of the last pose; -1: the clock moved
    int32_t m_ended = -1;    // 1: the sequence holds its last frame
    int32_t m_blendLeft = 0;
    bool m_blending = false;
    BoneState* m_savedBones = nullptr;  // the pose to blend from
    const ModelSequence* m_savedSequence = nullptr;
    int32_t m_savedFrame = 0;
    int32_t m_savedTimeLeft = 0;
    int32_t m_savedPoseKey = -1;
    int32_t m_savedEnded = 0;
};
