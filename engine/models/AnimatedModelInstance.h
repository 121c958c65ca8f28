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
// Playback (AnimatedModelInstance_playback.cpp): SetSequence or SetAction
// starts a sequence, blended over its first 7 key frames from the pose that
// was showing; Advance moves the clock by the caller's milliseconds through
// key frames and follow-up sequences; ComputePose interpolates the keys into
// the bone states once per engine frame. Playback never reads outside the
// model: a sequence without frames or with a key-frame duration of 0 or
// less does not play, and keys and events naming a bone outside the model,
// or re-parenting a bone into a loop, are skipped.

#include "models/AnimatedModel.h"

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

    // ---- playback (see the banner)
    // Starts the model's sequence index at frame 0, its bones at rest with
    // the sequence's re-parenting applied; blends from the current pose when
    // one was computed for the sequence playing. false, and nothing changes,
    // for an index outside the model's sequences or an unbound or static
    // instance.
    bool SetSequence(int index);
    // SetSequence of the action's sequence; false for an action outside
    // 0 .. 31 or one the model has no sequence for.
    bool SetAction(int action);
    // Moves the clock on by elapsed milliseconds: frames advance, and at the
    // last key frame the sequence holds (m_ended 1), loops, or starts its
    // follow-up. Marks the pose stale.
    void Advance(int elapsed);
    // Puts the clock at fraction x (clamped to 0 .. 1) of the sequence, at
    // most on its second-last frame. Always true.
    bool SetSequencePosition(float x);
    // Interpolates the bone states between the current key frame and the
    // next (blended with the saved pose while a blend runs); nothing when
    // key is not negative and equals the last key.
    void ComputePose(int key);

    // The bone's current matrix; the model's root matrix for a bone
    // outside, a static instance or an unbound one.
    const CMatrix& GetBoneMatrix(int bone) const;

    // Hands the pose to an outside driver (physics pieces that carry the
    // bones): an instance without bone states (a model without sequences)
    // gets them at the bind pose, and from then on neither playback nor
    // the model's animation moves a bone; the driver writes the matrices
    // and skins the meshes itself. False, and nothing changes, for an
    // unbound instance, one already driven, or when memory runs out.
    // Init and Reset give the pose back to the instance.
    bool TakeOutsidePose();
    bool IsPosedOutside() const { return m_posedOutside; }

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

private:
    // One key frame of Advance: the next frame, or at the last one the hold,
    // loop or follow-up.
    void StepFrame();
    void SkipWholeCycles();
    // Bone states at rest (matrices the identity) and the skinned meshes'
    // vertex arrays for the model; false when memory runs out.
    bool AllocatePose(AnimatedModel* model);

public:
    // ---- data, in the instance's order
    CVector m_boxMin = CVector(0, 0, 0);
    CVector m_boxMax = CVector(0, 0, 0);
    bool m_static = true;
    BoneState* m_bones = nullptr;  // one per bone of a non-static instance
    AnimatedModel* m_model = nullptr;
    const ModelSequence* m_sequence = nullptr;  // null before the first sequence
    int32_t m_frame = 0;
    int32_t m_timeLeft = 0;  // milliseconds until the next key frame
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
    bool m_posedOutside = false;  // TakeOutsidePose: the bones follow an outside driver
};
