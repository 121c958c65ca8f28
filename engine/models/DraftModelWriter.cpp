// The draft model writer: checks the model can be stored, packs every chunk
// in memory, then hands them to the chunk file, whose Close writes a
// temporary file and renames it, so a failed save keeps the old file.
#include "models/DraftModel.h"

#include "core/Log.h"
#include "file/ChunkFile.h"
#include "file/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

using namespace draft;

namespace {

struct Out
{
    std::string s;

    Out& U32(uint32_t v)
    {
        const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
        s.append(bytes, 4);
        return *this;
    }
    Out& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    Out& I16(int v)
    {
        const char bytes[2] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
        s.append(bytes, 2);
        return *this;
    }
    Out& F(float f)
    {
        uint32_t bits;
        memcpy(&bits, &f, 4);
        return U32(bits);
    }
    Out& V(const CVector& v) { return F(v.x).F(v.y).F(v.z); }
    Out& Q(const Quaternion& q) { return F(q.x).F(q.y).F(q.z).F(q.w); }
    Out& Ones() { return F(1).F(1).F(1); }
    // A zero-padded field; the caller has checked that the text fits.
    Out& Name(const char* text, size_t field)
    {
        size_t length = strnlen(text, field - 1);
        s.append(text, length);
        s.append(field - length, '\0');
        return *this;
    }
    Out& Raw(const void* bytes, size_t n)
    {
        s.append(static_cast<const char*>(bytes), n);
        return *this;
    }
};

bool Fits(const char* text, size_t field)
{
    return strnlen(text, field) < field;
}

bool StorableSize(int32_t type, int32_t size)
{
    switch (type)
    {
    case COMPONENT_POSITION:
    case COMPONENT_NORMAL:
        return size == 12;
    case COMPONENT_VALUE:
        return size == 4;
    case COMPONENT_UV1:
    case COMPONENT_UV2:
    case COMPONENT_UV3:
        return size == 8;
    case COMPONENT_TANGENT:
        return size == 16;
    default:
        return false;
    }
}

typedef ModelVector<VertexComponent> Components;

// A mesh read from a draft file keeps its components; one read from a GAM
// file has only its vertex format code, from which the components follow
// (with the weights of a skinned mesh). Empty when the code has none.
Components MeshComponents(const ModelMesh& mesh)
{
    if (!mesh.m_components.empty())
        return mesh.m_components;
    Components derived;
    if (!ComponentsFromVertexFormat(mesh.m_vertexFormat, derived))
        return derived;
    if (mesh.m_type == MESH_SKINNED && mesh.m_skinVertices)
        derived.push_back(VertexComponent{COMPONENT_WEIGHTS, 0});
    return derived;
}

class DraftWriter
{
public:
    explicit DraftWriter(const AnimatedModel& model);
    // True when a mesh holds a variable-size component other than weights.
    bool HasUnknownComponent() const;
    // The reason the model cannot be stored, null when it can.
    const char* Check() const;
    void Pack();
    bool Write(const CStr& path);

private:
    bool CheckMesh(const ModelMesh& mesh, const Components& components) const;
    void PackMesh(Out& out, const ModelMesh& mesh, const Components& components) const;
    void PackMaterial(Out& out, const ModelMaterial& material) const;

    const AnimatedModel& m_model;
    ModelVector<Components> m_components;  // one a mesh
    std::string m_chunks[12];
    bool m_present[12] = {};
};

DraftWriter::DraftWriter(const AnimatedModel& model) : m_model(model)
{
    m_components.reserve(model.m_meshCount);
    for (uint32_t i = 0; i < model.m_meshCount; ++i)
        m_components.push_back(MeshComponents(model.m_meshes[i]));
}

bool DraftWriter::HasUnknownComponent() const
{
    for (const Components& components : m_components)
        for (const VertexComponent& c : components)
            if (c.size <= 0 && c.code != COMPONENT_WEIGHTS)
                return true;
    return false;
}

bool DraftWriter::CheckMesh(const ModelMesh& mesh, const Components& components) const
{
    // The reader refuses a mesh, even an empty one, whose components give no format.
    int32_t format = 0, size = 0;
    if (!VertexFormatFromComponents(components, format, size))
        return false;
    if (mesh.m_vertexCount < 0 || (mesh.m_vertexCount > 0 && !mesh.m_vertices))
        return false;
    if (mesh.m_triangleCount > 0 && !mesh.m_triangles)
        return false;
    int32_t used = 0;
    for (const VertexComponent& c : components)
    {
        if (c.size <= 0)
        {
            if (c.code != COMPONENT_WEIGHTS || mesh.m_type != MESH_SKINNED ||
                (mesh.m_vertexCount > 0 && !mesh.m_skinVertices))
                return false;
            continue;
        }
        if (!StorableSize(c.code, c.size))
            return false;
        used = std::max<int32_t>(used, ComponentOffset(components, c.code) + c.size);
    }
    return used <= int32_t(mesh.m_stride);
}

const char* DraftWriter::Check() const
{
    for (const ModelBone& bone : m_model.m_bones)
        if (!Fits(bone.name, kBoneNameField))
            return "bone name longer than 39 characters";
    if (m_model.m_bones.size() != size_t(m_model.m_boneCount))
        return "bone count does not match the bones";
    if (m_model.m_sequences.size() != size_t(m_model.m_sequenceCount))
        return "sequence count does not match the sequences";
    for (const ModelSequence& sequence : m_model.m_sequences)
    {
        if (!Fits(sequence.name, kSequenceNameField))
            return "sequence name longer than 24 characters";
        if (sequence.frameCount < 0 || sequence.channelCount != m_model.m_boneCount ||
            sequence.keys.size() != size_t(sequence.frameCount) * size_t(m_model.m_boneCount) ||
            sequence.links.size() != size_t(std::max<int16_t>(sequence.linkCount, 0)))
            return "sequence keys do not match its counts";
        // The file keeps one transform a bone a frame, in bone order, with
        // no bone index: keys in another order would come back on other bones.
        for (size_t k = 0; k < sequence.keys.size(); ++k)
            if (sequence.keys[k].bone != int(k % size_t(m_model.m_boneCount)))
                return "sequence keys not in bone order";
    }
    size_t perSkin = m_model.m_skins.empty() ? 0 : m_model.m_skins[0].size();
    for (const MaterialSet& skin : m_model.m_skins)
    {
        if (skin.size() != perSkin)
            return "skins of unequal size";
        for (const ModelMaterial& material : skin)
        {
            if (strlen(material.shaderName.c_str()) > kMaxShaderName)
                return "shader name longer than 99 bytes";
            for (const MaterialTexture& texture : material.textures)
                if (!Fits(texture.name.c_str(), kTextureNameField))
                    return "texture name longer than 39 characters";
        }
    }
    for (uint32_t i = 0; i < m_model.m_meshCount; ++i)
    {
        if (m_components[i].empty())
            return "mesh vertex format has no draft components";
        if (!CheckMesh(m_model.m_meshes[i], m_components[i]))
            return "mesh holds data the format cannot store";
        // The header stores the first skin's material count, and the reader
        // holds every mesh's material index below it.
        const ModelMesh& mesh = m_model.m_meshes[i];
        if (mesh.m_material >= 0 && size_t(mesh.m_material) >= perSkin)
            return "mesh material index past the materials of a skin";
        // The reader holds the bone of a rigid or static mesh below the bone
        // count (a skinned mesh made static keeps bone 0, with no bone at all).
        if (mesh.m_type != MESH_SKINNED && mesh.m_bone >= m_model.m_boneCount)
            return "mesh bone past the bones";
    }
    for (const SkinGroup& group : m_model.m_meshGroups)
        if (!Fits(group.name.c_str(), kGroupNameField))
            return "group name longer than 19 characters";
    return nullptr;
}

// One vertex's component, Size bytes of floats, from the interleaved vertex.
template <size_t Size>
uint8_t* PutComponent(uint8_t* p, const uint8_t* from)
{
    for (size_t i = 0; i < Size; i += 4)
    {
        float f;
        memcpy(&f, from + i, 4);
        p = PutF32(p, f);
    }
    return p;
}

// A fixed-size component of every vertex, planar, as the file keeps it.
template <size_t Size>
uint8_t* PutPlanar(uint8_t* p, const uint8_t* vertices, size_t stride, size_t count)
{
    for (size_t v = 0; v < count; ++v, vertices += stride)
        p = PutComponent<Size>(p, vertices);
    return p;
}

// Influences written for a skinned vertex: the kept ones, at most four.
int StoredInfluences(const SkinVertex& skin)
{
    return std::min<int>(skin.count, kMaxInfluences);
}

// The bytes of a mesh block, with room for four influences a vertex: the
// influence counts are known only once each vertex is written.
size_t MeshBytesAtMost(const ModelMesh& mesh, const Components& components)
{
    size_t vertices = size_t(std::max<int32_t>(mesh.m_vertexCount, 0));
    size_t bytes = kMeshHeader + kComponentDescriptor * components.size() + size_t(kTriangleRecord) * mesh.m_triangleCount;
    for (const VertexComponent& c : components)
        bytes += vertices * (c.size > 0 ? size_t(c.size) : 4 + size_t(kInfluenceRecord) * kMaxInfluences);
    return bytes;
}

// The checks have made sure of the storable sizes, the vertex and influence
// data and the triangles the mesh's counts call for.
void DraftWriter::PackMesh(Out& out, const ModelMesh& mesh, const Components& components) const
{
    size_t at = out.s.size();
    out.s.resize(at + MeshBytesAtMost(mesh, components));
    uint8_t* const start = reinterpret_cast<uint8_t*>(&out.s[at]);
    uint8_t* p = start;
    p = PutU32(p, uint32_t(mesh.m_type));
    p = PutU16(p, uint32_t(mesh.m_material));
    p = PutU32(p, uint32_t(mesh.m_vertexCount));
    p = PutU32(p, mesh.m_triangleCount);
    p = PutU16(p, uint32_t(mesh.m_bone));
    p = PutU32(p, uint32_t(components.size()));
    for (const VertexComponent& c : components)
    {
        p = PutU32(p, uint32_t(c.code));
        p = PutU32(p, uint32_t(c.size));
    }
    size_t vertices = size_t(std::max<int32_t>(mesh.m_vertexCount, 0));
    for (const VertexComponent& c : components)
    {
        if (c.size > 0)
        {
            if (!vertices)
                continue;  // an empty mesh may hold no vertex array
            const uint8_t* from = mesh.m_vertices + ComponentOffset(components, c.code);
            switch (c.size)
            {
            case 4:
                p = PutPlanar<4>(p, from, mesh.m_stride, vertices);
                break;
            case 8:
                p = PutPlanar<8>(p, from, mesh.m_stride, vertices);
                break;
            case 12:
                p = PutPlanar<12>(p, from, mesh.m_stride, vertices);
                break;
            default:
                p = PutPlanar<16>(p, from, mesh.m_stride, vertices);
                break;
            }
            continue;
        }
        for (size_t v = 0; v < vertices; ++v)
        {
            const SkinVertex& skin = mesh.m_skinVertices[v];
            int n = StoredInfluences(skin);
            p = PutU32(p, uint32_t(n));
            for (int k = 0; k < n; ++k)
            {
                p = PutU16(p, skin.influences[k].bone);
                p = PutF32(p, skin.influences[k].weight);
            }
        }
    }
    for (uint32_t i = 0; i < 3 * mesh.m_triangleCount; ++i)
        p = PutU16(p, mesh.m_triangles[i]);
    out.s.resize(at + size_t(p - start));
}

void DraftWriter::PackMaterial(Out& out, const ModelMaterial& material) const
{
    for (float value : material.values)
        out.F(value);
    out.U32(uint32_t(material.textures.size())).U32(uint32_t(strlen(material.shaderName.c_str())));
    out.Raw(material.shaderName.c_str(), size_t(strlen(material.shaderName.c_str())));
    for (const MaterialTexture& texture : material.textures)
        out.Name(texture.name.c_str(), kTextureNameField).I32(texture.channel).I32(texture.kind);
}

void DraftWriter::Pack()
{
    const AnimatedModel& m = m_model;
    size_t perSkin = m.m_skins.empty() ? 0 : m.m_skins[0].size();
    Out header;
    header.U32(m.m_meshCount).U32(uint32_t(perSkin)).U32(uint32_t(m.m_boneCount)).U32(uint32_t(m.m_sequenceCount));
    m_chunks[CHUNK_HEADER] = std::move(header.s);
    Out bones;
    for (const ModelBone& bone : m.m_bones)
        bones.Name(bone.name, kBoneNameField).I16(bone.parent).V(bone.position).Q(bone.rotation).Ones();
    m_chunks[CHUNK_BONES] = std::move(bones.s);
    Out meshes;
    size_t meshBytes = 0;
    for (uint32_t i = 0; i < m.m_meshCount; ++i)
        meshBytes += MeshBytesAtMost(m.m_meshes[i], m_components[i]);
    meshes.s.reserve(meshBytes);
    for (uint32_t i = 0; i < m.m_meshCount; ++i)
        PackMesh(meshes, m.m_meshes[i], m_components[i]);
    m_chunks[CHUNK_MESHES] = std::move(meshes.s);
    Out sequences;
    for (const ModelSequence& s : m.m_sequences)
    {
        sequences.Name(s.name, kSequenceNameField).I32(s.frameCount).I32(s.ticksPerFrame).I32(s.nextSequence);
        sequences.I32(s.linkCount);
        for (const SequenceLink& link : s.links)
            sequences.I32(link.start).I16(link.bone).I16(link.newParent);
        for (const SequenceKey& key : s.keys)
            sequences.V(key.position).Q(key.rotation).Ones();
    }
    m_chunks[CHUNK_SEQUENCES] = std::move(sequences.s);
    Out skins;
    skins.U32(uint32_t(m.m_skins.size()));
    for (const MaterialSet& skin : m.m_skins)
        for (const ModelMaterial& material : skin)
            PackMaterial(skins, material);
    m_chunks[CHUNK_SKINS] = std::move(skins.s);
    m_present[CHUNK_HEADER] = m_present[CHUNK_BONES] = m_present[CHUNK_MESHES] = true;
    m_present[CHUNK_SEQUENCES] = m_present[CHUNK_SKINS] = m_present[CHUNK_MESH_GROUPS] = true;
    if (!m.m_collisionVertices.empty())
    {
        Out c;
        c.U32(uint32_t(m.m_collisionVertices.size())).U32(uint32_t(m.m_collisionTriangles.size()));
        for (const CVector& v : m.m_collisionVertices)
            c.V(v);
        for (const CollisionTriangle& t : m.m_collisionTriangles)
            c.I16(t.v[0]).I16(t.v[1]).I16(t.v[2]);
        m_chunks[CHUNK_COLLISION_MESH] = std::move(c.s);
        m_present[CHUNK_COLLISION_MESH] = true;
    }
    if (!m.m_collisionPrimitives.empty())
    {
        Out c;
        c.U32(uint32_t(m.m_collisionPrimitives.size()));
        for (const CollisionPrimitive& p : m.m_collisionPrimitives)
            c.I32(p.kind).V(p.position).Q(p.rotation).V(p.size);
        m_chunks[CHUNK_PRIMITIVES] = std::move(c.s);
        m_present[CHUNK_PRIMITIVES] = true;
    }
    if (!m.m_partRecords.empty())
    {
        Out c;
        c.U32(uint32_t(m.m_partRecords.size()));
        for (const BonePart& p : m.m_partRecords)
            c.I32(p.primitive.kind).V(p.primitive.position).Q(p.primitive.rotation).V(p.primitive.size).I32(p.bone);
        m_chunks[CHUNK_PART_RECORDS] = std::move(c.s);
        m_present[CHUNK_PART_RECORDS] = true;
    }
    if (!m.m_rotationLimits.empty())
    {
        Out c;
        c.U32(uint32_t(m.m_rotationLimits.size()));
        for (const auto& entry : m.m_rotationLimits)
            c.U32(entry.first).V(entry.second.lower).V(entry.second.upper);
        m_chunks[CHUNK_ROTATION_LIMITS] = std::move(c.s);
        m_present[CHUNK_ROTATION_LIMITS] = true;
    }
    Out groups;
    groups.U32(uint32_t(m.m_meshGroups.size()));
    for (const SkinGroup& g : m.m_meshGroups)
    {
        groups.Name(g.name.c_str(), kGroupNameField).I32(g.maxSize).I32(g.minSize).U32(uint32_t(g.meshes.size()));
        for (int32_t mesh : g.meshes)
            groups.I32(mesh);
    }
    m_chunks[CHUNK_MESH_GROUPS] = std::move(groups.s);
}

bool DraftWriter::Write(const CStr& path)
{
    static const uint32_t kOrder[] = {CHUNK_HEADER,    CHUNK_BONES,          CHUNK_MESHES,      CHUNK_SEQUENCES,
                                      CHUNK_SKINS,     CHUNK_COLLISION_MESH, CHUNK_PRIMITIVES,  CHUNK_PART_RECORDS,
                                      CHUNK_ROTATION_LIMITS, CHUNK_MESH_GROUPS};
    ChunkFile file;
    if (file.Open(path.c_str(), CHUNK_WRITE) != CHUNK_OK)
    {
        KLOG(LOG_LEVEL_INFO, CStr("AnimatedModel::Save -- cannot open file ") + path);
        return false;
    }
    bool ok = file.SetName(kTitle) == CHUNK_OK && file.SetVersion(kVersion) == CHUNK_OK;
    for (uint32_t id : kOrder)
    {
        if (!ok || !m_present[id])
            continue;
        const std::string& bytes = m_chunks[id];
        ok = bytes.size() <= 0xFFFFFFFFu && file.AddChunk(id) == CHUNK_OK &&
             file.AppendDataRef(id, uint32_t(bytes.size()), bytes.data()) == CHUNK_OK;
    }
    // The chunk file has no way to drop a write under way; every piece is
    // packed and checked before, so only the file itself can fail here.
    bool closed = file.Close() == CHUNK_OK;
    if (!ok || !closed)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("AnimatedModel::Save -- cannot write file ") + path);
        return false;
    }
    return true;
}

}  // namespace

bool AnimatedModel::Save(const CStr& path)
{
    DraftWriter writer(*this);
    if (writer.HasUnknownComponent())
    {
        KLOG(LOG_LEVEL_ERROR, "Unknown  component of vertex ");
        return false;
    }
    const char* reason = writer.Check();
    if (reason)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("AnimatedModel::Save -- ") + reason + ", not saved: " + path);
        return false;
    }
    writer.Pack();
    return writer.Write(path);
}
