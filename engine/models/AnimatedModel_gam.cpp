// The GAM model file: a chunk file titled "IVR", version 1, holding a whole
// model field by field (little-endian, packed records).
//
// Sections: byte helpers; the reader (one function a chunk, each checking
// the chunk's size against its counts and every index against what it
// indexes); the writer.
#include "models/AnimatedModel.h"

#include "core/Assert.h"
#include "core/Log.h"
#include "file/ChunkFile.h"
#include "file/LittleEndian.h"

#include <cstring>

namespace {

// These ids are stored in the file, so renumbering one makes existing files unreadable. Read
// insists on the first five and treats the remaining ones as optional.
enum GamChunk : uint32_t
{
    GAM_HEADER = 1,
    GAM_BONES = 2,
    GAM_MESHES = 4,
    GAM_SEQUENCES = 8,
    GAM_MATERIALS = 15,
    GAM_COLLISION_MESH = 16,
    GAM_PRIMITIVES = 32,
    GAM_BONE_PARTS = 64,
    GAM_JOINT_LIMITS = 128,
    GAM_SKIN_GROUPS = 240,
};

// Each size is the sum of the packed fields on disk, not a sizeof: a bone is 40 name + 4 parent +
// 12 position + 16 rotation + 64 matrix = 136 bytes. The field offsets in the reader and the order
// of writes in GamWriter must change together with these numbers.
const uint32_t kBoneRecord = 136;
const uint32_t kMeshHeader = 72;
const uint32_t kSkinVertexRecord = 122;
const uint32_t kInfluenceRecord = 30;
const uint32_t kSequenceHeader = 39;
const uint32_t kLinkRecord = 8;
const uint32_t kKeyRecord = 30;
const uint32_t kMaterialRecord = 172;
const uint32_t kTextureRecord = 48;
const uint32_t kPrimitiveRecord = 44;
const uint32_t kPartRecord = 48;
const uint32_t kLimitRecord = 28;
const uint32_t kGroupHeader = 32;
const uint32_t kShaderNameField = 100;
const uint32_t kTextureNameField = 40;
const uint32_t kSequenceNameField = 25;
const uint32_t kGroupNameField = 20;
// Sets without materials take no bytes, so their number is bounded apart.
const int32_t kMaxEmptySets = 32767;

Quaternion GetQuaternion(const uint8_t* p)
{
    return Quaternion(GetF32(p), GetF32(p + 4), GetF32(p + 8), GetF32(p + 12));
}

// Reads a fixed-width text field that may fill its whole width with no terminating zero. In that
// case the length becomes the field size, and the local buffer supplies the zero that CStr needs.
CStr GetText(const uint8_t* p, uint32_t fieldSize)
{
    const void* zero = memchr(p, 0, fieldSize);
    size_t length = zero ? size_t(static_cast<const uint8_t*>(zero) - p) : fieldSize;
    char buffer[kShaderNameField + 1];
    if (length > kShaderNameField)
        length = kShaderNameField;
    memcpy(buffer, p, length);
    buffer[length] = 0;
    return CStr(buffer);
}

// A bounded cursor over one chunk's bytes.
class ChunkReader
{
public:
    // Borrows the chunk's bytes without copying them, so the ChunkFile's data must stay in place
    // while the cursor and the pointers from Take are in use.
    explicit ChunkReader(const ChunkInfo& chunk) : m_data(chunk.data), m_size(chunk.size) {}

    // The next n bytes, null when the chunk ends before them.
    const uint8_t* Take(uint64_t n)
    {
        // The cursor never passes m_size, so this subtraction cannot wrap. Because n is 64-bit, a
        // huge product from the caller is compared at full width, and the narrowing cast below is
        // reached only when n fits the remaining bytes.
        if (n > m_size - m_at)
            return nullptr;
        const uint8_t* p = m_data + m_at;
        m_at += static_cast<uint32_t>(n);
        return p;
    }
    // Whether count records of size bytes still fit.
    bool Fits(uint64_t count, uint64_t size) const { return count * size <= m_size - m_at; }
    // Leaves out untouched when fewer than four bytes remain, so callers either test the result or
    // have established the space with Fits beforehand.
    bool I32(int32_t& out)
    {
        const uint8_t* p = Take(4);
        if (p)
            out = GetI32(p);
        return p != nullptr;
    }

private:
    const uint8_t* m_data;
    uint32_t m_size;
    // Moves forward only in Take; Fits merely looks ahead. A successful Fits therefore covers the
    // following Take calls as long as they stay within the checked total.
    uint32_t m_at = 0;
};

}  // namespace

// ---- reader

class GamReader
{
public:
    GamReader(AnimatedModel& model, ChunkFile& file, const CStr& path)
        : m_model(model), m_file(file), m_path(path), m_device(AnimatedModel::GetRenderDevice())
    {
    }

    // False with the reason logged; the caller logs the format error and
    // empties the model.
    bool Read(bool chain);

private:
    bool Fail(const char* reason)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("AnimatedModel::LoadGAM -- ") + reason + ": " + m_path);
        return false;
    }
    // Any result other than CHUNK_OK counts as the chunk being absent. Read turns that into an
    // error for required chunks and skips the section for optional ones.
    bool Chunk(uint32_t id, ChunkInfo& info) { return m_file.GetChunkInfo(id, info) == CHUNK_OK; }
    bool ReadHeader(const ChunkInfo& chunk);
    bool ReadBones(const ChunkInfo& chunk);
    bool ReadMeshes(const ChunkInfo& chunk);
    bool ReadMesh(ChunkReader& in, ModelMesh& mesh);
    bool ReadSkinVertices(ChunkReader& in, ModelMesh& mesh);
    bool FillVertexBuffer(ModelMesh& mesh, const uint8_t* block);
    bool FillIndexBuffer(ModelMesh& mesh);
    bool ReadSequences(const ChunkInfo& chunk);
    bool ReadMaterials(const ChunkInfo& chunk);
    bool ReadMaterial(ChunkReader& in, ModelMaterial& material, bool loaded);
    bool ReadCollisionMesh(const ChunkInfo& chunk);
    bool ReadPrimitives(const ChunkInfo& chunk, bool parts);
    bool ReadJointLimits(const ChunkInfo& chunk);
    bool ReadSkinGroups(const ChunkInfo& chunk);
    // Takes a 64-bit value so that both signed fields and unsigned 16-bit indices compare
    // correctly. It relies on m_boneCount, so ReadHeader must have run first. The value -1 is
    // rejected here; callers for which it means "no bone" test for it separately.
    bool BoneInRange(int64_t bone) const { return bone >= 0 && bone < m_model.m_boneCount; }

    AnimatedModel& m_model;
    ChunkFile& m_file;
    // A reference, used only for log messages; the path string must outlive the reader.
    const CStr& m_path;
    // May be null. The two Fill functions then return success without creating buffers, and the
    // model keeps just its arrays in memory.
    RenderDevice* m_device;
    // Taken from the header and needed later by ReadMaterials, since the materials chunk stores
    // the number of sets but not their size.
    int32_t m_materialsPerSet = 0;
    int32_t m_headerSkinCount = 0;
};

// Runs the chunk readers in dependency order: the header supplies the counts, bones must be known
// before anything that checks a bone index, and meshes before skin groups. On failure the model is
// left partly filled, which is why LoadGAM empties it.
bool GamReader::Read(bool chain)
{
    static const uint32_t kRequired[] = {GAM_HEADER, GAM_BONES, GAM_MESHES, GAM_SEQUENCES, GAM_MATERIALS};
    // All required chunks are located before the first one is decoded, so a missing chunk is
    // reported before the model's contents are changed.
    ChunkInfo chunks[5];
    for (int i = 0; i < 5; ++i)
        if (!Chunk(kRequired[i], chunks[i]))
            return Fail((CStr("required chunk ") + CStr(int(kRequired[i])) + " is missing").c_str());
    if (!ReadHeader(chunks[0]) || !ReadBones(chunks[1]) || !ReadMeshes(chunks[2]) || !ReadSequences(chunks[3]))
        return false;
    // Comes after ReadSequences because the action ids arrive with the sequences.
    m_model.BuildActionTable(chain);
    if (!ReadMaterials(chunks[4]))
        return false;
    // From here on a missing chunk is fine, but one that is present and malformed still fails the
    // whole load.
    ChunkInfo info;
    if (Chunk(GAM_COLLISION_MESH, info) && !ReadCollisionMesh(info))
        return false;
    if (Chunk(GAM_PRIMITIVES, info) && !ReadPrimitives(info, false))
        return false;
    if (Chunk(GAM_BONE_PARTS, info) && !ReadPrimitives(info, true))
        return false;
    if (Chunk(GAM_JOINT_LIMITS, info) && !ReadJointLimits(info))
        return false;
    if (Chunk(GAM_SKIN_GROUPS, info) && !ReadSkinGroups(info))
        return false;
    // A skin count of 0 would leave no skin to select.
    m_model.m_skinCount = m_headerSkinCount > 0 ? uint32_t(m_headerSkinCount) : 1u;
    return true;
}

// Fills the counts that size all later chunks. They are signed 16-bit values, so once the negative
// check has passed each lies between 0 and 32767, and sums or products of two of them stay small
// enough for the later 64-bit size checks.
bool GamReader::ReadHeader(const ChunkInfo& chunk)
{
    ChunkReader in(chunk);
    const uint8_t* p = in.Take(16);
    if (!p)
        return Fail("header chunk is truncated");
    m_model.m_rigidMeshCount = GetI16(p);
    m_model.m_skinnedMeshCount = GetI16(p + 2);
    m_model.m_staticMeshCount = GetI16(p + 4);
    m_model.m_sequenceCount = GetI16(p + 6);
    m_materialsPerSet = GetI16(p + 8);
    m_model.m_boneCount = GetI16(p + 10);
    // Kept raw and left out of the negative check below, because Read replaces a value of 0 or
    // less with 1 at the end.
    m_headerSkinCount = GetI32(p + 12);
    if (m_model.m_rigidMeshCount < 0 || m_model.m_skinnedMeshCount < 0 || m_model.m_staticMeshCount < 0 ||
        m_model.m_sequenceCount < 0 || m_materialsPerSet < 0 || m_model.m_boneCount < 0)
        return Fail("header holds a negative count");
    return true;
}

bool GamReader::ReadBones(const ChunkInfo& chunk)
{
    ChunkReader in(chunk);
    int count = m_model.m_boneCount;
    // Checked before the resize so that the allocation is bounded by the data actually present. It
    // also guarantees that the Take calls in the loop succeed, so their pointers are used without
    // a test.
    if (!in.Fits(count, kBoneRecord))
        return Fail("bones chunk is truncated");
    m_model.m_bones.resize(size_t(count));
    m_model.m_inverseBindMatrices.resize(size_t(count));
    m_model.BonesChanged();
    for (int b = 0; b < count; ++b)
    {
        const uint8_t* p = in.Take(kBoneRecord);
        ModelBone& bone = m_model.m_bones[b];
        GetName(p, kBoneNameSize, bone.name, sizeof bone.name);
        // The id is not stored in the file; a bone's position in the chunk is its id, and parents,
        // meshes and keys refer to bones by that index.
        bone.id = b;
        bone.parent = GetI32(p + 40);
        bone.position = GetVector(p + 44);
        bone.rotation = GetQuaternion(p + 56);
        CMatrix& m = m_model.m_inverseBindMatrices[b];
        // The matrix is stored row by row: element i = 6 goes to m[1][2] and is read from offset
        // 72 + 24 = 96.
        for (int i = 0; i < 16; ++i)
            m.m[i / 4][i % 4] = GetF32(p + 72 + 4 * i);
        // A parent may come later in the file than its child, so only the range is tested here.
        // The cycle check waits for the loop below, when every parent has been read and can be
        // followed without leaving the array.
        if (bone.parent != -1 && !BoneInRange(bone.parent))
            return Fail("bone parent out of range");
    }
    // Every walk up the hierarchy must reach a root.
    for (int b = 0; b < count; ++b)
    {
        int parent = m_model.m_bones[b].parent;
        // A path without repeats visits at most count bones, so needing more steps than that
        // proves a loop. With two bones that are each other's parent, the walk is still going at
        // step 2 and is refused, where it would otherwise never end.
        for (int steps = 0; parent >= 0; ++steps)
        {
            if (steps >= count)
                return Fail("bone parents form a cycle");
            parent = m_model.m_bones[parent].parent;
        }
    }
    return true;
}

// The chunk has no mesh count of its own: the three header counts are added. The meshes follow one
// another with variable length, and the model's bounding box closes the chunk.
bool GamReader::ReadMeshes(const ChunkInfo& chunk)
{
    ChunkReader in(chunk);
    uint32_t count = uint32_t(m_model.m_rigidMeshCount) + uint32_t(m_model.m_skinnedMeshCount) +
                     uint32_t(m_model.m_staticMeshCount);
    // Only a lower bound, since each mesh takes at least its header. It limits the array
    // allocation; the variable parts are checked in ReadMesh.
    if (!in.Fits(count, kMeshHeader))
        return Fail("meshes chunk is truncated");
    if (count)
    {
        m_model.m_meshes = new ModelMesh[count];
        if (!m_model.m_meshes)
            return Fail("out of memory for the meshes");
    }
    // Set only once the array exists, so the count never announces meshes that were not allocated.
    // ReadSkinGroups checks its mesh indices against it.
    m_model.m_meshCount = count;
    for (uint32_t j = 0; j < count; ++j)
    {
        ModelMesh& mesh = m_model.m_meshes[j];
        mesh.m_index = static_cast<int32_t>(j);
        // Points at the model's container rather than at a set, because ReadMaterials fills and
        // resizes m_skins only later.
        mesh.m_materialSets = &m_model.m_skins;
        if (!ReadMesh(in, mesh))
            return false;
    }
    const uint8_t* box = in.Take(24);
    if (!box)
        return Fail("meshes chunk is truncated");
    m_model.m_boxMin = GetVector(box);
    m_model.m_boxMax = GetVector(box + 12);
    return true;
}

// Consumes one mesh in file order: header, vertices, then a second vertex block for bone-attached
// meshes or the influence records for skinned ones, and finally the triangles. Each part must be
// consumed exactly, or the next mesh would be decoded from the wrong offset.
bool GamReader::ReadMesh(ChunkReader& in, ModelMesh& mesh)
{
    const uint8_t* p = in.Take(kMeshHeader);
    if (!p)
        return Fail("meshes chunk is truncated");
    GetName(p, kMeshNameSize, mesh.m_name, sizeof mesh.m_name);
    mesh.m_type = GetI32(p + 40);
    mesh.m_bone = GetI32(p + 44);
    mesh.m_skinGroup = GetI32(p + 48);
    mesh.m_material = GetI32(p + 52);
    int32_t stride = GetI32(p + 56);
    mesh.m_vertexFormat = GetI32(p + 60);
    mesh.m_vertexCount = GetI32(p + 64);
    int32_t triangles = GetI32(p + 68);
    if (mesh.m_type != MESH_BONE_ATTACHED && mesh.m_type != MESH_SKINNED && mesh.m_type != MESH_STATIC)
        return Fail("mesh type is not 1, 2 or 4");
    if (mesh.m_bone != -1 && !BoneInRange(mesh.m_bone))
        return Fail("mesh bone out of range");
    if (stride < 0 || mesh.m_vertexCount < 0 || triangles < 0)
        return Fail("mesh holds a negative size");
    // Six floats are the least a skinned vertex must hold; anything narrower is refused before the
    // vertex data is taken.
    if (mesh.m_type == MESH_SKINNED && stride < int32_t(6 * sizeof(float)))
        return Fail("skinned mesh stride is below 24 bytes");
    // Vertices without bytes would let a count of any size past the chunk
    // size check and into the device's buffer.
    if (stride == 0 && mesh.m_vertexCount > 0)
        return Fail("mesh with vertices has a stride of 0");
    mesh.m_stride = uint32_t(stride);
    mesh.m_triangleCount = uint32_t(triangles);
    // Both factors are non-negative 32-bit values, so the 64-bit product cannot overflow. 100
    // vertices with a stride of 32 give 3200 bytes, which Take then checks against the chunk.
    uint64_t bytes = uint64_t(mesh.m_vertexCount) * mesh.m_stride;
    const uint8_t* vertices = in.Take(bytes);
    if (!vertices)
        return Fail("meshes chunk is truncated");
    // An empty mesh still requests one byte, so a null result means lack of memory and nothing
    // else.
    mesh.m_vertices = static_cast<uint8_t*>(KAlloc(bytes ? bytes : 1));
    if (!mesh.m_vertices)
        return Fail("out of memory for mesh vertices");
    memcpy(mesh.m_vertices, vertices, bytes);
    // An alias, not a second copy: after loading, the draw vertices and the mesh's own vertices
    // are the same memory, so it must not be freed twice. The draw indices below share m_triangles
    // in the same way.
    mesh.m_drawVertices = mesh.m_vertices;
    mesh.m_drawVertexCount = mesh.m_vertexCount;
    // Chooses what goes to the device. Static meshes upload the block just copied; bone-attached
    // ones carry a second block of equal size, which is uploaded but not kept in memory. It must
    // be taken even when there is no device, so that the cursor reaches the triangles.
    const uint8_t* block = vertices;
    if (mesh.m_type == MESH_BONE_ATTACHED && !(block = in.Take(bytes)))
        return Fail("meshes chunk is truncated");
    if (mesh.m_type != MESH_SKINNED && !FillVertexBuffer(mesh, block))
        return false;
    // Skinned meshes get no vertex buffer here, only their influence records.
    if (mesh.m_type == MESH_SKINNED && !ReadSkinVertices(in, mesh))
        return false;
    // A triangle is three 16-bit indices, hence 6 bytes. Since the whole array has to fit in a
    // chunk with a 32-bit size, 3 * triangles below stays within a signed 32-bit integer.
    const uint8_t* t = in.Take(uint64_t(triangles) * 6);
    if (!t)
        return Fail("meshes chunk is truncated");
    // The extra byte keeps the request above zero when the mesh has no triangles.
    mesh.m_triangles = static_cast<uint16_t*>(KAlloc(size_t(triangles) * 6 + 1));
    if (!mesh.m_triangles)
        return Fail("out of memory for mesh triangles");
    for (uint32_t i = 0; i < 3u * uint32_t(triangles); ++i)
    {
        mesh.m_triangles[i] = GetU16(t + 2 * i);
        // Ensures that later code can index the vertices by any stored triangle without a check. A
        // mesh with no vertices can therefore have no triangles either.
        if (mesh.m_triangles[i] >= mesh.m_vertexCount)
            return Fail("triangle index past the vertices");
    }
    mesh.m_drawIndices = mesh.m_triangles;
    mesh.m_drawIndexCount = 3 * triangles;
    return FillIndexBuffer(mesh);
}

// Reads one fixed-size record per vertex, following the vertex block and matching it by index. The
// size check comes before the allocation, so a large vertex count cannot request more memory than
// the chunk's data justifies.
bool GamReader::ReadSkinVertices(ChunkReader& in, ModelMesh& mesh)
{
    int count = mesh.m_vertexCount;
    if (!in.Fits(count, kSkinVertexRecord))
        return Fail("meshes chunk is truncated");
    mesh.m_skinVertices = static_cast<SkinVertex*>(KAlloc(sizeof(SkinVertex) * size_t(count ? count : 1)));
    if (!mesh.m_skinVertices)
        return Fail("out of memory for skin vertices");
    for (int v = 0; v < count; ++v)
    {
        const uint8_t* p = in.Take(kSkinVertexRecord);
        SkinVertex& skin = mesh.m_skinVertices[v];
        skin.count = GetU16(p);
        // The count later bounds loops over the fixed influences array, so a larger value would
        // run past its end.
        if (skin.count > kMaxInfluences)
            return Fail("skin vertex has more than 4 influences");
        for (int k = 0; k < kMaxInfluences; ++k)
        {
            // All slots are present on disk whatever the count says. Slot k = 2 starts at 2 + 2 *
            // 30 = 62, and the record ends at 2 + 4 * 30 = 122.
            const uint8_t* q = p + 2 + kInfluenceRecord * k;
            SkinInfluence& influence = skin.influences[k];
            influence.bone = GetU16(q);
            influence.weight = GetF32(q + 2);
            influence.position = GetVector(q + 6);
            influence.normal = GetVector(q + 18);
            // Only slots below the count are checked. The others keep whatever index the file
            // held, so code using the influences has to stop at skin.count.
            if (k < skin.count && !BoneInRange(influence.bone))
                return Fail("skin vertex bone out of range");
        }
    }
    return true;
}

// Uploads a block of vertexCount * stride bytes. Having no device or getting no valid buffer is
// not an error: the mesh stays loaded without one. The only failure is a stride that does not suit
// the vertex format.
bool GamReader::FillVertexBuffer(ModelMesh& mesh, const uint8_t* block)
{
    if (!m_device)
        return true;
    // The device's buffer holds its own vertex size a vertex; a file whose
    // stride is larger would write past it.
    if (mesh.m_vertexCount > 0 && int64_t(mesh.m_stride) > m_device->GetVertexSize(mesh.m_vertexFormat))
        return Fail("mesh stride exceeds the vertex size of its format");
    mesh.m_vertexBuffer = m_device->CreateMeshVertexBuffer(mesh.m_vertexFormat, mesh.m_vertexCount);
    if (!mesh.m_vertexBuffer.IsValid())
        return true;
    if (void* target = m_device->LockMeshVertexBuffer(mesh.m_vertexBuffer))
    {
        memcpy(target, block, size_t(mesh.m_vertexCount) * mesh.m_stride);
        m_device->UnlockMeshVertexBuffer(mesh.m_vertexBuffer);
    }
    return true;
}

// Uploads the draw indices, so m_drawIndices and m_drawIndexCount must be set before the call.
// Each index takes 2 bytes.
bool GamReader::FillIndexBuffer(ModelMesh& mesh)
{
    if (!m_device)
        return true;
    mesh.m_indexBuffer = m_device->CreateMeshIndexBuffer(mesh.m_drawIndexCount);
    if (!mesh.m_indexBuffer.IsValid())
        return true;
    if (uint16_t* target = m_device->LockMeshIndexBuffer(mesh.m_indexBuffer))
    {
        memcpy(target, mesh.m_drawIndices, size_t(mesh.m_drawIndexCount) * 2);
        m_device->UnlockMeshIndexBuffer(mesh.m_indexBuffer);
    }
    return true;
}

// Sequences have variable length: a header, then the links, then the keys. Every part is checked
// against the remaining bytes before its array is sized.
bool GamReader::ReadSequences(const ChunkInfo& chunk)
{
    ChunkReader in(chunk);
    int count = m_model.m_sequenceCount;
    if (!in.Fits(count, kSequenceHeader))
        return Fail("sequences chunk is truncated");
    m_model.m_sequences.resize(size_t(count));
    for (int s = 0; s < count; ++s)
    {
        ModelSequence& sequence = m_model.m_sequences[s];
        const uint8_t* p = in.Take(kSequenceHeader);
        // The check before the loop covers the headers alone. The links and keys of earlier
        // sequences may already have used up those bytes, so each header is tested again.
        if (!p)
            return Fail("sequences chunk is truncated");
        GetName(p, kSequenceNameField, sequence.name, sizeof sequence.name);
        sequence.frameCount = GetI16(p + 25);
        sequence.ticksPerFrame = GetI16(p + 27);
        sequence.nextSequence = GetI16(p + 29);
        sequence.linkCount = GetI16(p + 31);
        sequence.channelCount = GetI16(p + 33);
        sequence.actionId = GetI32(p + 35);
        if (sequence.frameCount < 0 || sequence.linkCount < 0 || sequence.channelCount < 0)
            return Fail("sequence holds a negative count");
        if (!in.Fits(sequence.linkCount, kLinkRecord))
            return Fail("sequences chunk is truncated");
        sequence.links.resize(size_t(sequence.linkCount));
        for (SequenceLink& link : sequence.links)
        {
            const uint8_t* q = in.Take(kLinkRecord);
            link.start = GetI32(q);
            link.bone = GetI16(q + 4);
            link.newParent = GetI16(q + 6);
            // A link must name an existing bone, while its new parent may also be -1, the same
            // value that marks a root in the bone table.
            if (!BoneInRange(link.bone) || (link.newParent != -1 && !BoneInRange(link.newParent)))
                return Fail("sequence link bone out of range");
        }
        // One key per channel per frame: 10 frames with 20 channels give 200 keys, or 6000 bytes.
        // With both factors at most 32767 the product cannot overflow.
        uint64_t keys = uint64_t(sequence.frameCount) * uint64_t(sequence.channelCount);
        if (!in.Fits(keys, kKeyRecord))
            return Fail("sequences chunk is truncated");
        sequence.keys.resize(size_t(keys));
        for (SequenceKey& key : sequence.keys)
        {
            const uint8_t* q = in.Take(kKeyRecord);
            uint16_t bone = GetU16(q);
            if (!BoneInRange(bone))
                return Fail("sequence key bone out of range");
            // The cast cannot change the value, since the range check has put it below a bone
            // count of at most 32767.
            key.bone = static_cast<int16_t>(bone);
            key.position = GetVector(q + 2);
            key.rotation = GetQuaternion(q + 14);
        }
    }
    return true;
}

// Reads the set count and then sets * m_materialsPerSet materials in sequence. Sets that were not
// selected for loading are decoded too, because the position of the next material depends on the
// texture count of the one before.
bool GamReader::ReadMaterials(const ChunkInfo& chunk)
{
    ChunkReader in(chunk);
    int32_t sets = 0;
    if (!in.I32(sets))
        return Fail("material sets chunk is truncated");
    // The negative test has to come first, as the cast to unsigned would turn a negative count
    // into a huge one. When a set has no materials the size check passes for any count, so the
    // separate limit is what bounds the resize.
    if (sets < 0 || (m_materialsPerSet == 0 && sets > kMaxEmptySets) ||
        !in.Fits(uint64_t(sets) * uint64_t(m_materialsPerSet), kMaterialRecord))
        return Fail("material sets chunk is truncated");
    m_model.m_skins.resize(size_t(sets));
    for (int32_t s = 0; s < sets; ++s)
    {
        MaterialSet& set = m_model.m_skins[s];
        set.resize(size_t(m_materialsPerSet));
        for (ModelMaterial& material : set)
            if (!ReadMaterial(in, material, m_model.m_loadAllSkins || m_model.m_skinsToLoad.count(s) != 0))
                return false;
    }
    return true;
}

// Decodes one material and its texture list. The loaded flag decides only whether the shader and
// textures are requested; names, channels and kinds are stored either way, so a later save still
// has them.
bool GamReader::ReadMaterial(ChunkReader& in, ModelMaterial& material, bool loaded)
{
    const uint8_t* p = in.Take(kMaterialRecord);
    if (!p)
        return Fail("material sets chunk is truncated");
    for (int i = 0; i < 17; ++i)
        material.values[i] = GetF32(p + 4 * i);
    int32_t textures = GetI32(p + 68);
    material.shaderName = GetText(p + 72, kShaderNameField);
    // The texture records come after the fixed part of this material, so their number can only be
    // checked now, before the list is sized.
    if (textures < 0 || !in.Fits(uint32_t(textures), kTextureRecord))
        return Fail("material sets chunk is truncated");
    if (loaded && !material.shaderName.empty())
        m_model.LoadMaterialShader(material.shaderName, material.shader);
    material.textures.resize(size_t(textures));
    for (MaterialTexture& texture : material.textures)
    {
        const uint8_t* q = in.Take(kTextureRecord);
        texture.name = GetText(q, kTextureNameField);
        texture.channel = GetI32(q + 40);
        texture.kind = GetI32(q + 44);
        // Marks the texture as not loaded and stays in place when the set is not selected.
        texture.textureId = -1;
        if (loaded)
            m_model.LoadModelTexture(m_model.ResolveTexturePath(texture.name), texture.kind, texture.textureId);
    }
    return true;
}

// Two counts followed by 12 bytes a vertex and 6 bytes a triangle: 4 vertices and 2 triangles need
// 48 + 12 = 60 bytes after the counts. The combined check lets both loops use Take without testing
// for null.
bool GamReader::ReadCollisionMesh(const ChunkInfo& chunk)
{
    ChunkReader in(chunk);
    int32_t vertices = 0, triangles = 0;
    if (!in.I32(vertices) || !in.I32(triangles) || vertices < 0 || triangles < 0 || !in.Fits(vertices, 12) ||
        !in.Fits(uint64_t(vertices) * 12 + uint64_t(triangles) * 6, 1))
        return Fail("collision mesh chunk is truncated");
    m_model.m_collisionVertices.resize(size_t(vertices));
    for (CVector& v : m_model.m_collisionVertices)
        v = GetVector(in.Take(12));
    m_model.m_collisionTriangles.resize(size_t(triangles));
    for (CollisionTriangle& t : m_model.m_collisionTriangles)
    {
        const uint8_t* p = in.Take(6);
        for (int i = 0; i < 3; ++i)
        {
            t.v[i] = GetU16(p + 2 * i);
            // Uses the count read from this chunk; the collision mesh has its own vertices,
            // independent of the drawn meshes.
            if (t.v[i] >= vertices)
                return Fail("collision triangle index past the vertices");
        }
    }
    return true;
}

// Handles two chunks that share the same 44-byte primitive. With parts set, each record has 4 more
// bytes for a bone index and goes to m_partRecords instead of m_collisionPrimitives.
bool GamReader::ReadPrimitives(const ChunkInfo& chunk, bool parts)
{
    ChunkReader in(chunk);
    int32_t count = 0;
    uint32_t record = parts ? kPartRecord : kPrimitiveRecord;
    if (!in.I32(count) || count < 0 || !in.Fits(uint32_t(count), record))
        return Fail(parts ? "bone parts chunk is truncated" : "collision primitives chunk is truncated");
    for (int32_t i = 0; i < count; ++i)
    {
        const uint8_t* p = in.Take(record);
        CollisionPrimitive primitive;
        primitive.kind = GetI32(p);
        primitive.position = GetVector(p + 4);
        primitive.rotation = GetQuaternion(p + 16);
        primitive.size = GetVector(p + 32);
        if (!parts)
        {
            m_model.m_collisionPrimitives.push_back(primitive);
            continue;
        }
        BonePart part;
        part.primitive = primitive;
        part.bone = GetI32(p + 44);
        // A part may be tied to no bone, stored as -1; any other value must be a valid index.
        if (part.bone != -1 && !BoneInRange(part.bone))
            return Fail("bone part bone out of range");
        m_model.m_partRecords.push_back(part);
    }
    return true;
}

// Stores the limits in a map keyed by their id, so a file with duplicate ids yields fewer entries
// than records. The writer counts the map's entries, not the records once read.
bool GamReader::ReadJointLimits(const ChunkInfo& chunk)
{
    ChunkReader in(chunk);
    int32_t count = 0;
    if (!in.I32(count) || count < 0 || !in.Fits(uint32_t(count), kLimitRecord))
        return Fail("joint limits chunk is truncated");
    for (int32_t i = 0; i < count; ++i)
    {
        const uint8_t* p = in.Take(kLimitRecord);
        JointLimit limit;
        limit.id = GetU32(p);
        limit.lower = GetVector(p + 4);
        limit.upper = GetVector(p + 16);
        m_model.m_rotationLimits[limit.id] = limit;  // a later record replaces an earlier one
    }
    return true;
}

// Reads nested lists: each group has mesh indices and then variants, and each variant is a list of
// positions. Mesh indices refer to the model's meshes, so ReadMeshes must have set m_meshCount.
bool GamReader::ReadSkinGroups(const ChunkInfo& chunk)
{
    ChunkReader in(chunk);
    int32_t count = 0;
    if (!in.I32(count) || count < 0 || !in.Fits(uint32_t(count), kGroupHeader))
        return Fail("skin groups chunk is truncated");
    m_model.m_meshGroups.resize(size_t(count));
    for (SkinGroup& group : m_model.m_meshGroups)
    {
        const uint8_t* p = in.Take(kGroupHeader);
        int32_t meshes = 0, variants = 0;
        if (!p)
            return Fail("skin groups chunk is truncated");
        group.name = GetText(p, kGroupNameField);
        group.minSize = GetI32(p + 20);
        group.maxSize = GetI32(p + 24);
        meshes = GetI32(p + 28);
        if (meshes < 0 || !in.Fits(uint32_t(meshes), 4))
            return Fail("skin groups chunk is truncated");
        group.meshes.resize(size_t(meshes));
        for (int32_t& mesh : group.meshes)
        {
            // The result needs no test because Fits has just confirmed space for the whole list.
            in.I32(mesh);
            if (mesh < 0 || uint32_t(mesh) >= m_model.m_meshCount)
                return Fail("skin group mesh index out of range");
        }
        // Every variant begins with its own 4-byte count, so this is the smallest size the list
        // can have. The loop checks each variant's contents again.
        if (!in.I32(variants) || variants < 0 || !in.Fits(uint32_t(variants), 4))
            return Fail("skin groups chunk is truncated");
        group.variants.resize(size_t(variants));
        for (ModelVector<int32_t>& variant : group.variants)
        {
            int32_t positions = 0;
            if (!in.I32(positions) || positions < 0 || !in.Fits(uint32_t(positions), 4))
                return Fail("skin groups chunk is truncated");
            variant.resize(size_t(positions));
            for (int32_t& position : variant)
            {
                in.I32(position);
                // Positions index this group's mesh list, not the model's meshes: in a group with
                // meshes 7 and 9, position 1 stands for mesh 9, and position 7 is refused.
                if (position < 0 || position >= meshes)
                    return Fail("skin variant position out of range");
            }
        }
    }
    return true;
}

// Checks the file's title and version before a GamReader touches the model's contents. Failures up
// to that point return without emptying the model, whereas a failed Read does empty it.
bool AnimatedModel::LoadGAM(const CStr& path, bool chain)
{
    if (m_noRenderResources)
    {
        KLOG(LOG_LEVEL_ERROR, "LoadGAM does work not for verification of models!!!");
        return false;
    }
    TakeLoadPath(path);

    ChunkFile file;
    if (file.Open(path.c_str(), CHUNK_READ) != CHUNK_OK)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("AnimatedModel::LoadGAM -- cannot open file ") + path);
        return false;
    }
    // Initialised so that strcmp has a valid string to compare even if GetName does not set one.
    const char* title = "";
    uint32_t version = 0;
    file.GetName(title);
    file.GetVersion(version);
    if (strcmp(title, "IVR") != 0)
    {
        KLOG(LOG_LEVEL_ERROR, "Wrong file format!!!");
        file.Close();
        return false;
    }
    // Only newer versions are refused; version 0 is accepted and read with the same layout as 1.
    if (version > 1)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("AnimatedModel::LoadGAM -- tagged file version is wrong: ") +
                                  CStr(static_cast<unsigned long>(version)));
        file.Close();
        return false;
    }
    GamReader reader(*this, file, path);
    if (!reader.Read(chain))
    {
        KLOG(LOG_LEVEL_ERROR, "Wrong file format!!!");
        // Read may have stopped after filling some arrays, so counts and contents need not agree;
        // the partial model is discarded.
        MakeEmpty();
        file.Close();
        return false;
    }
    file.Close();
    return true;
}

// ---- writer

namespace {

// One chunk as pieces: runs of small fields packed here and large arrays of
// the model taken by reference. Nothing reaches the file until every chunk
// is complete, so a refused save touches nothing on disk.
class ChunkWriter
{
public:
    // In the file a piece's own bytes come first and then its referenced block. One piece holds at
    // most one reference.
    struct Piece
    {
        ModelVector<uint8_t> bytes;
        const void* ref = nullptr;
        uint64_t refSize = 0;
    };

    // Starts with one empty piece, because Bytes always writes into the last one and needs it to
    // exist.
    explicit ChunkWriter(uint32_t id) : m_id(id) { m_pieces.emplace_back(); }

    // Keeps the low 16 bits, so -1 is written as FF FF and comes back as -1 through GetI16.
    void I16(int v) { U16(static_cast<uint16_t>(v)); }
    void U16(uint16_t v)
    {
        Bytes().push_back(static_cast<uint8_t>(v));
        Bytes().push_back(static_cast<uint8_t>(v >> 8));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    // Shifts the value out lowest byte first, which gives the file's byte order whatever the
    // host's.
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            Bytes().push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void F32(float f)
    {
        // Copies the bit pattern instead of converting the value, so the float goes out bit for
        // bit.
        uint32_t bits;
        memcpy(&bits, &f, sizeof bits);
        U32(bits);
    }
    void Vector(const CVector& v)
    {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Quat(const Quaternion& q)
    {
        F32(q.x);
        F32(q.y);
        F32(q.z);
        F32(q.w);
    }
    // A zero-padded name field; at most size − 1 characters.
    void Name(const char* text, uint32_t size)
    {
        // Stopping at size - 1 always leaves room for a zero: "Head" in a 20-byte field becomes 4
        // characters and 16 zeros. A null text gives a field of zeros alone.
        size_t length = text ? strnlen(text, size - 1) : 0;
        ModelVector<uint8_t>& bytes = Bytes();
        bytes.insert(bytes.end(), text, text + length);
        bytes.insert(bytes.end(), size - length, 0);
    }
    // Bytes that live until the file is closed.
    void Ref(const void* bytes, uint64_t size)
    {
        if (!size || !bytes)
            return;
        m_pieces.back().ref = bytes;
        m_pieces.back().refSize = size;
        // Opens a new piece so that fields written next follow the referenced block. A chunk with
        // one static mesh becomes its 72-byte header plus the vertices, then a piece with just the
        // triangles, then one with the 24-byte box.
        m_pieces.emplace_back();
    }
    // Bytes copied now.
    void Copy(const void* bytes, uint64_t size)
    {
        if (size && bytes)
            Bytes().insert(Bytes().end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    }
    // Adds in 64 bits, so a chunk too large for the file is measured correctly rather than
    // wrapping to a small number.
    uint64_t Size() const
    {
        uint64_t size = 0;
        for (const Piece& p : m_pieces)
            size += p.bytes.size() + p.refSize;
        return size;
    }
    // Hands the pieces to the file, which must keep them until it closes.
    bool Commit(ChunkFile& file) const
    {
        // Must be called after all writing is finished, since the file receives pointers into the
        // pieces' vectors and further writes could move them. The casts to 32 bits rely on the
        // limit tested in GamWriter::Build.
        if (file.AddChunk(m_id) != CHUNK_OK)
            return false;
        for (const Piece& p : m_pieces)
        {
            if (!p.bytes.empty() &&
                file.AppendDataRef(m_id, static_cast<uint32_t>(p.bytes.size()), p.bytes.data()) != CHUNK_OK)
                return false;
            if (p.ref && file.AppendDataRef(m_id, static_cast<uint32_t>(p.refSize), p.ref) != CHUNK_OK)
                return false;
        }
        return true;
    }

private:
    ModelVector<uint8_t>& Bytes() { return m_pieces.back().bytes; }

    uint32_t m_id;
    ModelVector<Piece> m_pieces;
};

// Writes 44 bytes in the order ReadPrimitives decodes them; bone parts append their bone index
// after it.
void WritePrimitive(ChunkWriter& out, const CollisionPrimitive& p)
{
    out.I32(p.kind);
    out.Vector(p.position);
    out.Quat(p.rotation);
    out.Vector(p.size);
}

// Builds the whole file in memory and hands it over in a separate step. SaveRefusal must have
// accepted the model first, as the writers index arrays without checking them. The writer and the
// model must both stay unchanged until the file is closed, because the chunks refer to their
// memory.
class GamWriter
{
public:
    explicit GamWriter(const AnimatedModel& model) : m_model(model) {}

    // Packs every chunk in memory; false when some chunk would exceed the
    // container's 32-bit sizes.
    bool Build()
    {
        WriteHeader();
        WriteBones();
        WriteMeshes();
        WriteSequences();
        WriteMaterials();
        WriteCollision();
        WriteSkinGroups();
        uint64_t total = 0;
        for (const ChunkWriter& chunk : m_chunks)
            total += chunk.Size();
        // The test covers the sum of all chunks, not each one. The limit is 256 MiB below 2^32, so
        // any single piece also fits the 32-bit sizes used by Commit.
        return total < 0xF0000000u;
    }
    bool Commit(ChunkFile& file) const
    {
        for (const ChunkWriter& chunk : m_chunks)
            if (!chunk.Commit(file))
                return false;
        return true;
    }

private:
    // The returned reference is valid only until the next Add, which may move the vector's
    // elements. Each writer therefore finishes one chunk before adding another.
    ChunkWriter& Add(uint32_t id)
    {
        m_chunks.emplace_back(id);
        return m_chunks.back();
    }
    void WriteHeader();
    void WriteBones();
    void WriteMeshes();
    void WriteMesh(ChunkWriter& out, const ModelMesh& mesh);
    void WriteSequences();
    void WriteMaterials();
    void WriteCollision();
    void WriteSkinGroups();

    const AnimatedModel& m_model;
    ModelVector<ChunkWriter> m_chunks;
};

void GamWriter::WriteHeader()
{
    ChunkWriter& out = Add(GAM_HEADER);
    out.I16(m_model.m_rigidMeshCount);
    out.I16(m_model.m_skinnedMeshCount);
    out.I16(m_model.m_staticMeshCount);
    out.I16(m_model.m_sequenceCount);
    // Every set has this size according to SaveRefusal, which also rules out an empty m_skins and
    // a size above 32767, the largest value this field can hold.
    out.I16(static_cast<int>(m_model.m_skins[0].size()));
    out.I16(m_model.m_boneCount);
    out.I32(static_cast<int32_t>(m_model.m_skinCount));
}

void GamWriter::WriteBones()
{
    ChunkWriter& out = Add(GAM_BONES);
    for (size_t b = 0; b < m_model.m_bones.size(); ++b)
    {
        const ModelBone& bone = m_model.m_bones[b];
        out.Name(bone.name, kBoneNameSize);
        out.I32(bone.parent);
        out.Vector(bone.position);
        out.Quat(bone.rotation);
        const CMatrix& m = m_model.m_inverseBindMatrices[b];
        for (int i = 0; i < 16; ++i)
            out.F32(m.m[i / 4][i % 4]);
    }
}

// Writes no count, as the reader derives it from the header; SaveRefusal makes sure that the three
// counts add up to m_meshCount.
void GamWriter::WriteMeshes()
{
    ChunkWriter& out = Add(GAM_MESHES);
    for (uint32_t j = 0; j < m_model.m_meshCount; ++j)
        WriteMesh(out, m_model.m_meshes[j]);
    out.Vector(m_model.m_boxMin);
    out.Vector(m_model.m_boxMax);
}

void GamWriter::WriteMesh(ChunkWriter& out, const ModelMesh& mesh)
{
    out.Name(mesh.m_name, kMeshNameSize);
    out.I32(mesh.m_type);
    out.I32(mesh.m_bone);
    out.I32(mesh.m_skinGroup);
    out.I32(mesh.m_material);
    out.I32(static_cast<int32_t>(mesh.m_stride));
    out.I32(mesh.m_vertexFormat);
    out.I32(mesh.m_vertexCount);
    out.I32(static_cast<int32_t>(mesh.m_triangleCount));
    uint64_t bytes = uint64_t(mesh.m_vertexCount) * mesh.m_stride;
    // Taken by reference to avoid duplicating large arrays, so the mesh must not change or be
    // freed before the file closes.
    out.Ref(mesh.m_vertices, bytes);
    if (mesh.m_type == MESH_BONE_ATTACHED)
    {
        // The bone-space vertices live only in the device's buffer; a model
        // without one writes its draw vertices.
        RenderDevice* device = m_model.m_noRenderResources ? nullptr : AnimatedModel::GetRenderDevice();
        const void* locked = device && mesh.m_vertexBuffer.IsValid()
                                 ? device->LockMeshVertexBuffer(mesh.m_vertexBuffer) : nullptr;
        // Has to be a copy rather than a reference, because the locked pointer is given back right
        // below, long before the file is written.
        out.Copy(locked ? locked : mesh.m_drawVertices, bytes);
        if (locked)
            device->UnlockMeshVertexBuffer(mesh.m_vertexBuffer);
    }
    if (mesh.m_type == MESH_SKINNED)
        for (int v = 0; v < mesh.m_vertexCount; ++v)
        {
            const SkinVertex& skin = mesh.m_skinVertices[v];
            out.U16(skin.count);
            // Writes every slot, used or not, since the reader expects a fixed 122 bytes a vertex.
            for (const SkinInfluence& in : skin.influences)
            {
                out.U16(in.bone);
                out.F32(in.weight);
                out.Vector(in.position);
                out.Vector(in.normal);
            }
        }
    out.Ref(mesh.m_triangles, uint64_t(mesh.m_triangleCount) * 6);
}

// Writes the sequences back to back, each as header, links and keys. The reader computes the
// number of keys from the frame and channel counts, so SaveRefusal compares that product with the
// array beforehand.
void GamWriter::WriteSequences()
{
    ChunkWriter& out = Add(GAM_SEQUENCES);
    for (const ModelSequence& s : m_model.m_sequences)
    {
        out.Name(s.name, kSequenceNameField);
        out.I16(s.frameCount);
        out.I16(s.ticksPerFrame);
        out.I16(s.nextSequence);
        // Taken from the array itself rather than from linkCount, so the stored number always
        // matches the links that follow.
        out.I16(static_cast<int>(s.links.size()));
        out.I16(s.channelCount);
        out.I32(s.actionId);
        for (const SequenceLink& link : s.links)
        {
            out.I32(link.start);
            out.I16(link.bone);
            out.I16(link.newParent);
        }
        for (const SequenceKey& key : s.keys)
        {
            out.U16(static_cast<uint16_t>(key.bone));
            out.Vector(key.position);
            out.Quat(key.rotation);
        }
    }
}

// Writes the number of sets, while their common size goes into the header. Texture ids are left
// out, as they are assigned again on loading.
void GamWriter::WriteMaterials()
{
    ChunkWriter& out = Add(GAM_MATERIALS);
    out.I32(static_cast<int32_t>(m_model.m_skins.size()));
    for (const MaterialSet& set : m_model.m_skins)
        for (const ModelMaterial& material : set)
        {
            for (float value : material.values)
                out.F32(value);
            out.I32(static_cast<int32_t>(material.textures.size()));
            out.Name(material.shaderName.c_str(), kShaderNameField);
            for (const MaterialTexture& texture : material.textures)
            {
                out.Name(texture.name.c_str(), kTextureNameField);
                out.I32(texture.channel);
                out.I32(texture.kind);
            }
        }
}

// Adds up to four optional chunks, each only when it has content. An omitted chunk loads as an
// empty list because Read skips what it does not find.
void GamWriter::WriteCollision()
{
    if (!m_model.m_collisionVertices.empty())
    {
        ChunkWriter& out = Add(GAM_COLLISION_MESH);
        out.I32(static_cast<int32_t>(m_model.m_collisionVertices.size()));
        out.I32(static_cast<int32_t>(m_model.m_collisionTriangles.size()));
        for (const CVector& v : m_model.m_collisionVertices)
            out.Vector(v);
        for (const CollisionTriangle& t : m_model.m_collisionTriangles)
            for (uint16_t index : t.v)
                out.U16(index);
    }
    if (!m_model.m_collisionPrimitives.empty())
    {
        ChunkWriter& out = Add(GAM_PRIMITIVES);
        out.I32(static_cast<int32_t>(m_model.m_collisionPrimitives.size()));
        for (const CollisionPrimitive& p : m_model.m_collisionPrimitives)
            WritePrimitive(out, p);
    }
    if (!m_model.m_partRecords.empty())
    {
        ChunkWriter& out = Add(GAM_BONE_PARTS);
        out.I32(static_cast<int32_t>(m_model.m_partRecords.size()));
        for (const BonePart& part : m_model.m_partRecords)
        {
            WritePrimitive(out, part.primitive);
            out.I32(part.bone);
        }
    }
    if (!m_model.m_rotationLimits.empty())
    {
        ChunkWriter& out = Add(GAM_JOINT_LIMITS);
        out.I32(static_cast<int32_t>(m_model.m_rotationLimits.size()));
        for (const auto& entry : m_model.m_rotationLimits)
        {
            // Takes the id from the limit, not from the map's key; for limits that came from
            // ReadJointLimits the two are equal.
            out.U32(entry.second.id);
            out.Vector(entry.second.lower);
            out.Vector(entry.second.upper);
        }
    }
}

// Unlike the collision chunks, this one is added even when there are no groups, and then holds
// just a count of 0.
void GamWriter::WriteSkinGroups()
{
    ChunkWriter& out = Add(GAM_SKIN_GROUPS);
    out.I32(static_cast<int32_t>(m_model.m_meshGroups.size()));
    for (const SkinGroup& group : m_model.m_meshGroups)
    {
        out.Name(group.name.c_str(), kGroupNameField);
        out.I32(group.minSize);
        out.I32(group.maxSize);
        out.I32(static_cast<int32_t>(group.meshes.size()));
        for (int32_t mesh : group.meshes)
            out.I32(mesh);
        out.I32(static_cast<int32_t>(group.variants.size()));
        for (const ModelVector<int32_t>& variant : group.variants)
        {
            out.I32(static_cast<int32_t>(variant.size()));
            for (int32_t position : variant)
                out.I32(position);
        }
    }
}

// The file's counts must describe the arrays they precede, and every set
// must have the size the header gives all of them.
const char* SaveRefusal(const AnimatedModel& model)
{
    // This test must stay first, because the following ones read m_skins[0].
    if (model.m_skins.empty())
        return "the model has no material sets";
    for (const MaterialSet& set : model.m_skins)
        if (set.size() != model.m_skins[0].size())
            return "the material sets differ in size";
    if (model.m_skins[0].size() > 32767)
        return "too many materials in a set";
    if (size_t(model.m_boneCount) != model.m_bones.size() ||
        model.m_inverseBindMatrices.size() != model.m_bones.size())
        return "the bone count does not match the bones";
    if (uint32_t(model.m_rigidMeshCount) + uint32_t(model.m_skinnedMeshCount) + uint32_t(model.m_staticMeshCount) !=
        model.m_meshCount)
        return "the mesh counts do not match the meshes";
    if (size_t(model.m_sequenceCount) != model.m_sequences.size())
        return "the sequence count does not match the sequences";
    // For example, 10 frames and 20 channels require exactly 200 keys; any other number would make
    // the reader take the next sequence from the wrong place. The link limit comes from the signed
    // 16-bit field that stores their number.
    for (const ModelSequence& s : model.m_sequences)
        if (s.keys.size() != size_t(s.frameCount) * size_t(s.channelCount > 0 ? s.channelCount : 0) ||
            s.links.size() > 32767)
            return "a sequence's keys do not match its frame and channel counts";
    // WriteMesh reads one skin record for each vertex without testing the pointer, so a null array
    // is acceptable only for a mesh with no vertices.
    for (uint32_t j = 0; j < model.m_meshCount; ++j)
        if (model.m_meshes[j].m_type == MESH_SKINNED && model.m_meshes[j].m_vertexCount > 0 &&
            !model.m_meshes[j].m_skinVertices)
            return "a skinned mesh has no skin vertices";
    return nullptr;
}

}  // namespace

// Checks and packs the model completely before the file is opened for writing, so a model that is
// refused or too large leaves an existing file at this path as it was.
bool AnimatedModel::SaveGAM(const CStr& path)
{
    if (const char* reason = SaveRefusal(*this))
    {
        KLOG(LOG_LEVEL_INFO, CStr("AnimatedModel::SaveGAM -- ") + reason + ", not saved: " + path);
        return false;
    }
    // Declared before the file so that it is destroyed after it: the file keeps pointers into the
    // writer's chunks until Close.
    GamWriter writer(*this);
    if (!writer.Build())
    {
        KLOG(LOG_LEVEL_INFO, CStr("AnimatedModel::SaveGAM -- the model is too large for the file: ") + path);
        return false;
    }
    ChunkFile file;
    if (file.Open(path.c_str(), CHUNK_WRITE) != CHUNK_OK)
    {
        KLOG(LOG_LEVEL_INFO, CStr("AnimatedModel::SaveGAM -- cannot open file ") + path);
        return false;
    }
    // Title and version must match what LoadGAM accepts.
    file.SetName("IVR");
    file.SetVersion(1);
    bool committed = writer.Commit(file);
    // Close writes whatever was committed; a commit cannot fail once the
    // sizes were checked, so a failed one is an internal fault.
    QEL_ASSERT(committed);
    // Close stands first in the condition so that it runs even when the commit failed. Success is
    // reported only if both steps succeeded.
    if (file.Close() != CHUNK_OK || !committed)
    {
        KLOG(LOG_LEVEL_INFO, CStr("AnimatedModel::SaveGAM -- cannot write file ") + path);
        return false;
    }
    return true;
}
