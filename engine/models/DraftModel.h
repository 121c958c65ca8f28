#pragma once
// The draft reader's temporary records and the steps shared by the reader,
// the conversion and the writer. The records live for one LoadFromDraft
// call; the reader has checked every count and index in them before the
// conversion sees them (bones below the bone count, triangle indices below
// the vertex count, no parent cycle).
#include "models/AnimatedModel.h"
#include "models/DraftFormat.h"

#include "file/LittleEndian.h"

#include <cstdint>

struct DraftTransform
{
    float position[3];
    float rotation[4];  // x, y, z, w
    float scale[3];

    // A record of draft::kTransformRecord bytes as the file holds it.
    static DraftTransform Read(const uint8_t* p)
    {
        DraftTransform t;
        GetFloats(p, t.position, 3);
        GetFloats(p + 12, t.rotation, 4);
        GetFloats(p + 28, t.scale, 3);
        return t;
    }
};

struct DraftBone
{
    char name[kBoneNameSize];  // zero-terminated
    int16_t parent;            // -1 for a root
    DraftTransform rest;
};

struct DraftComponent
{
    int32_t type;
    int32_t size;                    // bytes a vertex; 0 or less: variable (weights)
    const uint8_t* file = nullptr;   // planar: vertex count × size bytes, inside the open file's chunk
    ModelVector<uint8_t> widened;    // a tangent widened to 16 bytes, which replaces the file's bytes

    // The component's planar bytes; the file's chunk stays loaded for the
    // whole read and conversion, so they are not copied out of it.
    const uint8_t* Data() const { return widened.empty() ? file : widened.data(); }
};

struct DraftMesh
{
    int32_t kind = 0;
    int16_t material = 0;
    int32_t vertexCount = 0;
    int32_t triangleCount = 0;
    int16_t bone = 0;
    int32_t format = 0;
    int32_t vertexSize = 0;
    ModelVector<DraftComponent> components;
    // Weights, checked and left in the file's chunk: vertex by vertex a
    // 32-bit influence count n and n records of a 16-bit bone and a float
    // weight. Null when the mesh has no weights component.
    const uint8_t* weights = nullptr;
    // The triangles' indices, three a triangle, checked and left in the file's chunk.
    const uint8_t* triangles = nullptr;
};

struct DraftEvent
{
    int32_t value;   // offset 0
    int16_t first;   // offset 4
    int16_t second;  // offset 6
};

struct DraftSequence
{
    char name[draft::kSequenceNameField] = {};
    int32_t frameCount = 0;
    int32_t steps = 0;
    int32_t next = 0;
    int32_t eventCount = 0;
    ModelVector<DraftEvent> events;
    // The frames' bone transforms, frame-major (frame × bone count + bone),
    // draft::kTransformRecord bytes each as the file holds them: inside the
    // open file's chunk, which stays loaded for the whole read and
    // conversion, so they are not copied out of it; or in made, for a
    // sequence the reader makes up.
    const uint8_t* file = nullptr;
    ModelVector<uint8_t> made;

    const uint8_t* Transforms() const { return made.empty() ? file : made.data(); }
    // Transform i, below frame count × bone count.
    DraftTransform Transform(size_t i) const { return DraftTransform::Read(Transforms() + i * draft::kTransformRecord); }
};

typedef ModelVector<DraftBone> DraftBones;
typedef ModelVector<DraftMesh> DraftMeshes;
typedef ModelVector<DraftSequence> DraftSequences;

// The vertex format code and size of a component set (weights and binormal
// do not count); false for a set without a format.
bool VertexFormatFromComponents(const ModelVector<VertexComponent>& components, int32_t& formatCode,
                                int32_t& vertexSize);
// The components a vertex of a draft format code holds, in the draft order
// (the inverse of VertexFormatFromComponents); false for a code no
// component set gives. Weights are not part of a format.
bool ComponentsFromVertexFormat(int32_t formatCode, ModelVector<VertexComponent>& components);
// Where a component sits in one interleaved vertex; 0 for a type without a place.
int ComponentOffset(const ModelVector<VertexComponent>& components, int type);
// Turns a 12-byte tangent and a binormal into the 16-byte tangent with its
// handedness sign; a binormal without a tangent is logged and dropped.
void FoldBinormalIntoTangent(DraftMesh& mesh);

// Builds the model's bones, meshes, buffers, bind matrices, sequences,
// action table and skin groups from checked draft records; false after a
// mesh with a variable-size component it cannot place.
bool ConvertDraftModel(AnimatedModel& model, const CStr& fileName, bool chainActions, const DraftBones& bones,
                       DraftMeshes& meshes, const DraftSequences& sequences);
// True when a rigid or static mesh's bone chain holds still in every frame
// of every sequence; false for a skinned mesh and when the first sequence
// has no frame.
bool MeshNeverMoves(const DraftMesh& mesh, const DraftSequences& sequences, const DraftBones& bones);
// Every one of the ten floats closer than 0.0001.
bool BoneTransformsEqual(const DraftTransform& a, const DraftTransform& b);
