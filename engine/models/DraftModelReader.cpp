// The draft model reader: checks every count, size and index of the file
// against its chunk before use, reads the records the model keeps as they
// are, and hands bones, meshes and sequences to the conversion.
#include "models/DraftModel.h"
#include "models/ModelTextures.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "file/ChunkFile.h"
#include "file/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace draft;

namespace {

// The text of a name field, ending at its terminator or at the field's end.
CStr GetText(const uint8_t* p, size_t fieldSize)
{
    const void* zero = memchr(p, 0, fieldSize);
    size_t length = zero ? size_t(static_cast<const uint8_t*>(zero) - p) : fieldSize;
    std::string text(reinterpret_cast<const char*>(p), length);
    return CStr(text.c_str());
}

// A bounded cursor over one chunk.
class Cursor
{
public:
    explicit Cursor(const ChunkInfo& chunk) : m_data(chunk.data), m_size(chunk.size) {}

    // The next n bytes, null when the chunk ends before them.
    const uint8_t* Take(uint64_t n)
    {
        if (n > uint64_t(m_size - m_at))
            return nullptr;
        const uint8_t* p = m_data + m_at;
        m_at += static_cast<uint32_t>(n);
        return p;
    }
    // Whether count records of size bytes still fit, without overflow.
    bool Fits(uint64_t count, uint64_t size) const
    {
        uint64_t left = m_size - m_at;
        // Two factors below 2^32 multiply without overflow, and without the
        // division that the per-vertex checks would otherwise pay.
        if (count <= 0xFFFFFFFFu && size <= 0xFFFFFFFFu)
            return count * size <= left;
        return size == 0 || count <= left / size;
    }
    uint32_t Left() const { return m_size - m_at; }
    bool U32(uint32_t& out)
    {
        const uint8_t* p = Take(4);
        if (p)
            out = GetU32(p);
        return p != nullptr;
    }

private:
    const uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_at = 0;
};

// Whether every one of count little-endian 16-bit indices is below limit:
// eight at a time, each compared and the answers gathered, one test at the
// end rather than a branch an index.
bool IndicesBelow(const uint8_t* p, size_t count, int64_t limit)
{
    if (limit > 0xFFFF)
        return true;  // no 16-bit index reaches it
    if (limit <= 0)
        return count == 0;
    typedef uint16_t Index8 __attribute__((vector_size(16)));
    typedef int16_t Mask8 __attribute__((vector_size(16)));
    uint16_t top = static_cast<uint16_t>(limit - 1);
    const Index8 highest = {top, top, top, top, top, top, top, top};
    Mask8 above = {};
    size_t i = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    for (; i + 8 <= count; i += 8)
    {
        Index8 x;
        memcpy(&x, p + 2 * i, sizeof x);
        above |= x > highest;
    }
#endif
    bool below = true;
    for (int lane = 0; lane < 8; ++lane)
        below &= above[lane] == 0;
    for (; i < count; ++i)
        below &= GetU16(p + 2 * i) <= top;
    return below;
}

// Bytes a fixed-size component of a type may have in the file; 0 for a
// type that has no fixed size.
bool FixedSizeAllowed(int32_t type, int32_t size)
{
    switch (type)
    {
    case COMPONENT_POSITION:
    case COMPONENT_NORMAL:
    case COMPONENT_BINORMAL:
        return size == 12;
    case COMPONENT_VALUE:
        return size == 4;
    case COMPONENT_UV1:
    case COMPONENT_UV2:
    case COMPONENT_UV3:
        return size == 8;
    case COMPONENT_TANGENT:
        return size == 12 || size == 16;
    default:
        return false;
    }
}

ModelVector<VertexComponent> Descriptors(const DraftMesh& mesh)
{
    ModelVector<VertexComponent> out;
    for (const DraftComponent& c : mesh.components)
        out.push_back(VertexComponent{c.type, c.size});
    return out;
}

// One pass over a file; the outcome of every refusal is logged by the caller.
class DraftReader
{
public:
    DraftReader(AnimatedModel& model, ChunkFile& file) : m_model(model), m_file(file) {}

    enum Result
    {
        READ_OK,
        READ_DAMAGED,
        READ_REFUSED,  // logged already (vertex format, component)
    };
    Result Read(bool chainActions, const CStr& fileName);

private:
    bool Chunk(uint32_t id, ChunkInfo& info) { return m_file.GetChunkInfo(id, info) == CHUNK_OK; }
    bool ReadHeader(const ChunkInfo& chunk);
    bool ReadBones(const ChunkInfo& chunk);
    Result ReadMeshes(const ChunkInfo& chunk);
    Result ReadMesh(Cursor& in, DraftMesh& mesh);
    bool ReadWeights(Cursor& in, DraftMesh& mesh);
    bool ReadSequences(const ChunkInfo* chunk);
    bool ReadSequence(Cursor& in, DraftSequence& sequence);
    bool ReadSkins();
    bool ReadMaterial(Cursor& in, ModelMaterial& material, bool loadResources);
    bool ReadCollisionMesh(const ChunkInfo& chunk);
    bool ReadPrimitives(const ChunkInfo& chunk);
    bool ReadPartRecords(const ChunkInfo& chunk);
    bool ReadRotationLimits(const ChunkInfo& chunk);
    bool ReadMeshGroups(const ChunkInfo* chunk);
    bool BoneInRange(int64_t bone) const { return bone >= 0 && bone < int64_t(m_boneCount); }

    AnimatedModel& m_model;
    ChunkFile& m_file;
    uint32_t m_meshCount = 0;
    uint32_t m_materialsPerSkin = 0;
    uint32_t m_boneCount = 0;
    uint32_t m_sequenceCount = 0;
    DraftBones m_bones;
    DraftMeshes m_meshes;
    DraftSequences m_sequences;
};

DraftReader::Result DraftReader::Read(bool chainActions, const CStr& fileName)
{
    ChunkInfo header, bones, meshes;
    if (!Chunk(CHUNK_HEADER, header) || !Chunk(CHUNK_BONES, bones) || !Chunk(CHUNK_MESHES, meshes))
        return READ_DAMAGED;
    if (!ReadHeader(header) || !ReadBones(bones))
        return READ_DAMAGED;
    Result meshResult = ReadMeshes(meshes);
    if (meshResult != READ_OK)
        return meshResult;
    ChunkInfo info;
    bool hasSequences = Chunk(CHUNK_SEQUENCES, info);
    if (!ReadSequences(hasSequences ? &info : nullptr) || !ReadSkins())
        return READ_DAMAGED;
    if (Chunk(CHUNK_COLLISION_MESH, info) && !ReadCollisionMesh(info))
        return READ_DAMAGED;
    if (Chunk(CHUNK_PRIMITIVES, info) && !ReadPrimitives(info))
        return READ_DAMAGED;
    if (Chunk(CHUNK_PART_RECORDS, info) && !ReadPartRecords(info))
        return READ_DAMAGED;
    if (Chunk(CHUNK_ROTATION_LIMITS, info) && !ReadRotationLimits(info))
        return READ_DAMAGED;
    bool hasGroups = Chunk(CHUNK_MESH_GROUPS, info);
    if (!ReadMeshGroups(hasGroups ? &info : nullptr))
        return READ_DAMAGED;
    if (!ConvertDraftModel(m_model, fileName, chainActions, m_bones, m_meshes, m_sequences))
        return READ_REFUSED;
    return READ_OK;
}

bool DraftReader::ReadHeader(const ChunkInfo& chunk)
{
    Cursor in(chunk);
    const uint8_t* p = in.Take(kHeaderSize);
    if (!p)
        return false;
    m_meshCount = GetU32(p);
    m_materialsPerSkin = GetU32(p + 4);
    m_boneCount = GetU32(p + 8);
    m_sequenceCount = GetU32(p + 12);
    // The model keeps these counts in 16 bits.
    return m_meshCount <= kMaxCount16 && m_boneCount <= kMaxCount16 && m_sequenceCount <= kMaxCount16;
}

bool DraftReader::ReadBones(const ChunkInfo& chunk)
{
    Cursor in(chunk);
    if (!in.Fits(m_boneCount, kBoneRecord))
        return false;
    m_bones.resize(m_boneCount);
    for (uint32_t b = 0; b < m_boneCount; ++b)
    {
        const uint8_t* p = in.Take(kBoneRecord);
        DraftBone& bone = m_bones[b];
        GetName(p, kBoneNameField, bone.name, sizeof bone.name);
        bone.parent = GetI16(p + 40);
        bone.rest = DraftTransform::Read(p + 42);
        if (bone.parent != -1 && !BoneInRange(bone.parent))
            return false;
    }
    // Every walk up the hierarchy must reach a root.
    for (uint32_t b = 0; b < m_boneCount; ++b)
    {
        int parent = m_bones[b].parent;
        for (uint32_t steps = 0; parent >= 0; ++steps)
        {
            if (steps >= m_boneCount)
                return false;
            parent = m_bones[parent].parent;
        }
    }
    return true;
}

DraftReader::Result DraftReader::ReadMeshes(const ChunkInfo& chunk)
{
    Cursor in(chunk);
    if (!in.Fits(m_meshCount, kMeshHeader))
        return READ_DAMAGED;
    m_meshes.resize(m_meshCount);
    for (DraftMesh& mesh : m_meshes)
    {
        Result r = ReadMesh(in, mesh);
        if (r != READ_OK)
            return r;
    }
    return READ_OK;
}

DraftReader::Result DraftReader::ReadMesh(Cursor& in, DraftMesh& mesh)
{
    const uint8_t* p = in.Take(kMeshHeader);
    if (!p)
        return READ_DAMAGED;
    mesh.kind = GetI32(p);
    mesh.material = GetI16(p + 4);
    mesh.vertexCount = GetI32(p + 6);
    mesh.triangleCount = GetI32(p + 10);
    mesh.bone = GetI16(p + 14);
    uint32_t componentCount = GetU32(p + 16);
    if (mesh.kind != KIND_RIGID && mesh.kind != KIND_SKINNED && mesh.kind != KIND_STATIC)
        return READ_DAMAGED;
    if (mesh.vertexCount < 0 || mesh.triangleCount < 0)
        return READ_DAMAGED;
    if (mesh.kind != KIND_SKINNED && mesh.bone >= 0 && !BoneInRange(mesh.bone))
        return READ_DAMAGED;
    if (mesh.material >= 0 && uint32_t(mesh.material) >= m_materialsPerSkin)
        return READ_DAMAGED;
    if (!in.Fits(componentCount, kComponentDescriptor))
        return READ_DAMAGED;
    mesh.components.resize(componentCount);
    for (DraftComponent& c : mesh.components)
    {
        const uint8_t* d = in.Take(kComponentDescriptor);
        c.type = GetI32(d);
        c.size = GetI32(d + 4);
        for (const DraftComponent& other : mesh.components)
            if (&other != &c && &other < &c && other.type == c.type)
                return READ_DAMAGED;
        if (c.size > 0 && !FixedSizeAllowed(c.type, c.size))
            return READ_DAMAGED;
    }
    if (!VertexFormatFromComponents(Descriptors(mesh), mesh.format, mesh.vertexSize))
    {
        KLOG(LOG_LEVEL_ERROR, "Unsupported type of vertex");
        return READ_REFUSED;
    }
    for (DraftComponent& c : mesh.components)
    {
        if (c.size > 0)
        {
            c.file = in.Take(uint64_t(mesh.vertexCount) * uint32_t(c.size));
            if (!c.file)
                return READ_DAMAGED;
        }
        else if (c.type == COMPONENT_WEIGHTS)
        {
            if (!ReadWeights(in, mesh))
                return READ_DAMAGED;
        }
        else
        {
            KLOG(LOG_LEVEL_ERROR, "Unknown  component of vertex ");
            return READ_REFUSED;
        }
    }
    FoldBinormalIntoTangent(mesh);
    if (!in.Fits(mesh.triangleCount, kTriangleRecord))
        return READ_DAMAGED;
    const uint8_t* t = in.Take(uint64_t(mesh.triangleCount) * kTriangleRecord);
    size_t indices = size_t(mesh.triangleCount) * 3;
    if (!IndicesBelow(t, indices, mesh.vertexCount))
        return READ_DAMAGED;
    mesh.triangles = t;
    return READ_OK;
}

// The weights of vertices that each have n influences, from p up to
// vertices of them: the first has been checked to fit before end. Such
// vertices lie a fixed stride apart, so the walk steps by it and only
// compares each count; finding the next vertex does not wait on loading
// this one's count. N is n when it is a small count whose influences are
// written out, 0 for any count. top takes the largest bone; the answer is
// how many vertices were walked, p is left past them.
template <uint32_t N>
size_t SameCountRun(const uint8_t*& p, const uint8_t* end, size_t vertices, uint32_t n, uint32_t& top)
{
    size_t stride = 4 + size_t(n) * kInfluenceRecord;
    size_t v = 0;
    do
    {
        const uint8_t* record = p + 4;
        if (N > 0)
        {
            for (uint32_t k = 0; k < N; ++k)
                top = std::max<uint32_t>(top, GetU16(record + k * kInfluenceRecord));
        }
        else
        {
            for (; record < p + stride; record += kInfluenceRecord)
                top = std::max<uint32_t>(top, GetU16(record));
        }
        p += stride;
        ++v;
    } while (v < vertices && size_t(end - p) >= stride && GetU32(p) == n);
    return v;
}

bool DraftReader::ReadWeights(Cursor& in, DraftMesh& mesh)
{
    // Every vertex takes at least its 4-byte count, which bounds the vertex count.
    if (!in.Fits(uint32_t(mesh.vertexCount), 4))
        return false;
    size_t vertices = size_t(mesh.vertexCount);
    const uint8_t* start = in.Take(0);
    const uint8_t* end = start + in.Left();
    const uint8_t* p = start;
    uint32_t top = 0;  // the largest bone of any influence
    bool any = false;  // whether there is an influence at all
    size_t v = 0;
    while (v < vertices)
    {
        if (end - p < 4)
            return false;
        uint32_t n = GetU32(p);
        if (uint64_t(n) * kInfluenceRecord > uint64_t(end - p - 4))
            return false;
        any |= n > 0;
        switch (n)
        {
        case 1:
            v += SameCountRun<1>(p, end, vertices - v, n, top);
            break;
        case 2:
            v += SameCountRun<2>(p, end, vertices - v, n, top);
            break;
        case 3:
            v += SameCountRun<3>(p, end, vertices - v, n, top);
            break;
        case 4:
            v += SameCountRun<4>(p, end, vertices - v, n, top);
            break;
        default:
            v += SameCountRun<0>(p, end, vertices - v, n, top);
        }
    }
    mesh.weights = start;
    in.Take(uint64_t(p - start));
    // A negative 16-bit bone reads as 32768 or more unsigned, past any bone
    // count the header allows: one bound covers both ends.
    return !any || top < m_boneCount;
}

bool DraftReader::ReadSequences(const ChunkInfo* chunk)
{
    m_sequences.clear();
    m_sequences.resize(m_sequenceCount);
    if (!chunk)
    {
        if (!m_model.m_keepAnimated)
            return true;
        // A model kept animated gets one resting sequence of two frames.
        m_sequences.resize(1);
        DraftSequence& stand = m_sequences[0];
        stand = DraftSequence();
        strcpy(stand.name, "STAND1");
        stand.frameCount = 2;
        stand.steps = 10;
        stand.next = -1;
        const float rest[10] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
        stand.made.reserve(size_t(2) * m_boneCount * kTransformRecord);
        for (size_t t = 0; t < size_t(2) * m_boneCount; ++t)
            for (float f : rest)
                AppendF32(stand.made, f);
        return true;
    }
    Cursor in(*chunk);
    if (!in.Fits(m_sequenceCount, kSequenceHeader))
        return false;
    for (DraftSequence& sequence : m_sequences)
        if (!ReadSequence(in, sequence))
            return false;
    return true;
}

bool DraftReader::ReadSequence(Cursor& in, DraftSequence& sequence)
{
    const uint8_t* p = in.Take(kSequenceHeader);
    if (!p)
        return false;
    GetName(p, kSequenceNameField, sequence.name, sizeof sequence.name);
    sequence.frameCount = GetI32(p + 25);
    sequence.steps = GetI32(p + 29);
    sequence.next = GetI32(p + 33);
    sequence.eventCount = GetI32(p + 37);
    // The model keeps frame and event counts in 16 bits.
    if (sequence.frameCount < 0 || sequence.eventCount < 0 || uint32_t(sequence.frameCount) > kMaxCount16 ||
        uint32_t(sequence.eventCount) > kMaxCount16)
        return false;
    if (!in.Fits(uint32_t(sequence.eventCount), kEventRecord))
        return false;
    sequence.events.resize(size_t(sequence.eventCount));
    for (DraftEvent& event : sequence.events)
    {
        const uint8_t* e = in.Take(kEventRecord);
        event.value = GetI32(e);
        event.first = GetI16(e + 4);
        // Kept as they stand: what they mean is the sequence player's, which
        // checks what it uses.
        event.second = GetI16(e + 6);
    }
    uint64_t transforms = uint64_t(sequence.frameCount) * m_boneCount;
    if (!in.Fits(transforms, kTransformRecord))
        return false;
    sequence.file = in.Take(transforms * kTransformRecord);
    return true;
}

bool DraftReader::ReadSkins()
{
    ChunkInfo info;
    bool skins = Chunk(CHUNK_SKINS, info);
    if (!skins && !Chunk(CHUNK_SINGLE_SKIN, info))
        return false;
    Cursor in(info);
    uint32_t skinCount = 1;
    if (skins && !in.U32(skinCount))
        return false;
    // Every material takes at least its fixed part, which bounds the count.
    if (m_materialsPerSkin && !in.Fits(skinCount, uint64_t(m_materialsPerSkin) * kMaterialFixed))
        return false;
    if (!m_materialsPerSkin && skinCount > kMaxCount16)
        return false;
    // Each skin is sized only once the bytes for it are known to be there:
    // with no skin at all, the header's material count bounds nothing.
    m_model.m_skins.assign(skinCount, MaterialSet());
    for (uint32_t s = 0; s < skinCount; ++s)
    {
        bool load = !skins || m_model.m_loadAllSkins || m_model.m_skinsToLoad.count(int(s)) != 0;
        m_model.m_skins[s].resize(m_materialsPerSkin);
        for (ModelMaterial& material : m_model.m_skins[s])
            if (!ReadMaterial(in, material, load))
                return false;
    }
    return true;
}

bool DraftReader::ReadMaterial(Cursor& in, ModelMaterial& material, bool loadResources)
{
    material.textures.clear();
    const uint8_t* p = in.Take(kMaterialFixed);
    if (!p)
        return false;
    GetFloats(p, material.values, 17);
    uint32_t textureCount = GetU32(p + kMaterialBlock);
    uint32_t nameLength = GetU32(p + kMaterialBlock + 4);
    if (nameLength > kMaxShaderName)
        return false;
    const uint8_t* name = in.Take(nameLength);
    if (!name || !in.Fits(textureCount, kTextureRecord))
        return false;
    std::string shader(reinterpret_cast<const char*>(name), nameLength);
    material.shaderName = CStr(shader.c_str());
    if (loadResources && !material.shaderName.empty())
        m_model.LoadMaterialShader(material.shaderName, material.shader);
    for (uint32_t t = 0; t < textureCount; ++t)
    {
        const uint8_t* r = in.Take(kTextureRecord);
        MaterialTexture texture;
        texture.channel = GetI32(r + 40);
        texture.kind = GetI32(r + 44);
        texture.textureId = -1;
        if (texture.kind == 3)
        {
            texture.name = g_CubeMapName;
            m_model.m_hasEnvironmentMap = true;
            if (loadResources)
                m_model.LoadModelTexture(g_CubeMapPath, 3, texture.textureId);
        }
        else
        {
            texture.name = GetText(r, kTextureNameField);
            texture.name.MakeLower();
            CStr path = m_model.ResolveTexturePath(texture.name);
            if (loadResources)
                m_model.LoadModelTexture(path, texture.kind, texture.textureId);
        }
        material.textures.push_back(texture);
    }
    std::stable_sort(material.textures.begin(), material.textures.end(),
                     [](const MaterialTexture& a, const MaterialTexture& b) { return a.kind < b.kind; });
    return true;
}

bool DraftReader::ReadCollisionMesh(const ChunkInfo& chunk)
{
    Cursor in(chunk);
    uint32_t vertices = 0, triangles = 0;
    if (!in.U32(vertices) || !in.U32(triangles) || !in.Fits(vertices, kCollisionVertex))
        return false;
    const uint8_t* v = in.Take(uint64_t(vertices) * kCollisionVertex);
    if (!in.Fits(triangles, kTriangleRecord))
        return false;
    const uint8_t* t = in.Take(uint64_t(triangles) * kTriangleRecord);
    m_model.m_collisionVertices.resize(vertices);
    for (uint32_t i = 0; i < vertices; ++i)
        m_model.m_collisionVertices[i] = GetVector(v + 12 * i);
    m_model.m_collisionTriangles.resize(triangles);
    for (uint32_t i = 0; i < triangles; ++i)
        for (int k = 0; k < 3; ++k)
        {
            uint16_t index = GetU16(t + 6 * i + 2 * k);
            if (index >= vertices)
                return false;
            m_model.m_collisionTriangles[i].v[k] = index;
        }
    return true;
}

void GetPrimitive(const uint8_t* p, CollisionPrimitive& out)
{
    out.kind = GetI32(p);
    out.position = GetVector(p + 4);
    out.rotation = Quaternion(GetF32(p + 16), GetF32(p + 20), GetF32(p + 24), GetF32(p + 28));
    out.size = GetVector(p + 32);
}

bool DraftReader::ReadPrimitives(const ChunkInfo& chunk)
{
    Cursor in(chunk);
    uint32_t count = 0;
    if (!in.U32(count) || !in.Fits(count, kPrimitiveRecord))
        return false;
    m_model.m_collisionPrimitives.resize(count);
    for (CollisionPrimitive& primitive : m_model.m_collisionPrimitives)
        GetPrimitive(in.Take(kPrimitiveRecord), primitive);
    return true;
}

bool DraftReader::ReadPartRecords(const ChunkInfo& chunk)
{
    Cursor in(chunk);
    uint32_t count = 0;
    if (!in.U32(count) || !in.Fits(count, kPartRecord))
        return false;
    m_model.m_partRecords.resize(count);
    for (BonePart& part : m_model.m_partRecords)
    {
        const uint8_t* p = in.Take(kPartRecord);
        GetPrimitive(p, part.primitive);
        part.bone = GetI32(p + kPrimitiveRecord);
    }
    return true;
}

bool DraftReader::ReadRotationLimits(const ChunkInfo& chunk)
{
    Cursor in(chunk);
    uint32_t count = 0;
    if (!in.U32(count) || !in.Fits(count, kLimitRecord))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* p = in.Take(kLimitRecord);
        JointLimit limit;
        limit.id = GetU32(p);
        limit.lower = GetVector(p + 4);
        limit.upper = GetVector(p + 16);
        m_model.m_rotationLimits[limit.id] = limit;
    }
    return true;
}

bool DraftReader::ReadMeshGroups(const ChunkInfo* chunk)
{
    m_model.m_meshGroups.clear();
    if (!chunk)
    {
        SkinGroup main;
        main.name = "Main";
        for (uint32_t m = 0; m < m_meshCount; ++m)
            main.meshes.push_back(int32_t(m));
        main.maxSize = main.minSize = int32_t(m_meshCount);
        m_model.m_meshGroups.push_back(main);
        return true;
    }
    Cursor in(*chunk);
    uint32_t count = 0;
    if (!in.U32(count) || !in.Fits(count, kGroupFixed))
        return false;
    m_model.m_meshGroups.resize(count);
    for (SkinGroup& group : m_model.m_meshGroups)
    {
        const uint8_t* p = in.Take(kGroupFixed);
        if (!p)
            return false;
        group.name = GetText(p, kGroupNameField);
        int32_t upper = GetI32(p + 20);
        int32_t lower = GetI32(p + 24);
        uint32_t listed = GetU32(p + 28);
        if (!in.Fits(listed, 4))
            return false;
        const uint8_t* list = in.Take(uint64_t(listed) * 4);
        group.meshes.resize(listed);
        for (uint32_t i = 0; i < listed; ++i)
        {
            group.meshes[i] = GetI32(list + 4 * i);
            if (group.meshes[i] < 0 || uint32_t(group.meshes[i]) >= m_meshCount)
                return false;
        }
        int32_t n = static_cast<int32_t>(listed);
        if (upper < 0)
            upper = n;
        upper = std::min(upper, n);
        if (lower < 0)
            lower = n;
        lower = std::min(std::max(lower, 0), upper);
        group.maxSize = upper;
        group.minSize = lower;
    }
    return true;
}

}  // namespace

bool AnimatedModel::LoadFromDraft(const CStr& path, bool chainActions)
{
    // The sets to load are the caller's choice and outlive the old content.
    auto skinsToLoad = m_skinsToLoad;
    MakeEmpty();
    m_skinsToLoad = skinsToLoad;
    TakeLoadPath(path);

    ChunkFile file;
    if (file.Open(path.c_str(), CHUNK_READ) != CHUNK_OK)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("[AnimatedModel] : LoadFromDraft -- cannot open file ") + path);
        return false;
    }
    const char* title = "";
    uint32_t version = 0;
    file.GetName(title);
    file.GetVersion(version);
    if (!title || strcmp(title, kTitle) != 0)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("[AnimatedModel] : LoadFromDraft -- not a draft model file ") + path);
        file.Close();
        MakeEmpty();
        return false;
    }
    if (version > kVersion)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("[AnimatedModel] : LoadFromDraft -- tagged file version is wrong ") +
                                  CStr(static_cast<unsigned long>(version)));
        file.Close();
        MakeEmpty();
        return false;
    }
    DraftReader reader(*this, file);
    DraftReader::Result result = reader.Read(chainActions, path);
    file.Close();
    if (result == DraftReader::READ_OK)
        return true;
    if (result == DraftReader::READ_DAMAGED)
        KLOG(LOG_LEVEL_ERROR, CStr("[AnimatedModel] : LoadFromDraft -- damaged file ") + path);
    MakeEmpty();
    return false;
}
