#pragma once
// The draft model file: a chunk file titled "DFT", version 1 (0 is read
// alike), holding one animated model whose meshes keep their vertex data
// component by component. All numbers little-endian, records packed.
//
// The model the file fills is AnimatedModel; the draft format's own names
// map onto it as follows: an animated mesh is a ModelMesh, a material a
// ModelMaterial, a mesh group a SkinGroup, skins are the material sets
// (m_skins); building group variants, computing the skin count and
// assigning mesh groups are BuildSkinVariants, UpdateSkinCount and
// AssignMeshSkinGroups; evaluating a bone chain from the rest pose is
// GetBoneMatrix (UpdateBoneState with stamp -1 on an instance).
#include <cstdint>

namespace draft {

const char kTitle[] = "DFT";
const uint32_t kVersion = 1;

enum Chunk : uint32_t
{
    CHUNK_MESHES = 1,
    CHUNK_SINGLE_SKIN = 2,
    CHUNK_BONES = 3,
    CHUNK_SEQUENCES = 4,
    CHUNK_COLLISION_MESH = 5,
    CHUNK_HEADER = 6,
    CHUNK_PRIMITIVES = 7,
    CHUNK_SKINS = 8,
    CHUNK_MESH_GROUPS = 9,
    CHUNK_PART_RECORDS = 10,
    CHUNK_ROTATION_LIMITS = 11,
};

enum Component : int32_t
{
    COMPONENT_POSITION = 0,
    COMPONENT_NORMAL = 1,
    COMPONENT_VALUE = 2,
    COMPONENT_UV1 = 3,
    COMPONENT_UV2 = 4,
    COMPONENT_UV3 = 5,
    COMPONENT_TANGENT = 20,
    COMPONENT_BINORMAL = 21,
    COMPONENT_WEIGHTS = 22,
};

enum MeshKind : int32_t
{
    KIND_RIGID = 1,
    KIND_SKINNED = 2,
    KIND_STATIC = 4,
};

const uint32_t kHeaderSize = 16;
const uint32_t kBoneRecord = 82;
const uint32_t kBoneNameField = 40;
const uint32_t kMeshHeader = 20;
const uint32_t kComponentDescriptor = 8;
const uint32_t kInfluenceRecord = 6;
const uint32_t kTriangleRecord = 6;
const uint32_t kSequenceHeader = 41;
const uint32_t kSequenceNameField = 25;
const uint32_t kEventRecord = 8;
const uint32_t kTransformRecord = 40;
const uint32_t kMaterialBlock = 68;
const uint32_t kMaterialFixed = kMaterialBlock + 8;  // block, texture count, shader name length
const uint32_t kMaxShaderName = 99;
const uint32_t kTextureRecord = 48;
const uint32_t kTextureNameField = 40;
const uint32_t kCollisionVertex = 12;
const uint32_t kPrimitiveRecord = 44;
const uint32_t kPartRecord = 48;
const uint32_t kLimitRecord = 28;
const uint32_t kGroupNameField = 20;
const uint32_t kGroupFixed = kGroupNameField + 12;  // name, upper, lower, listed count
// Counts the model keeps in 16 bits.
const uint32_t kMaxCount16 = 32767;

}  // namespace draft
