// GSModel's files: the chunked container "GSM" (read and written) and the
// older plain stream (read only).
//
//   bytes  . . . . . . . little-endian fields and the two conversions
//   Load . . . . . . . . dispatch, stream form, chunked form, common tail
//   Save . . . . . . . . the chunked form, converted back
#include "gsmodel/GSModel.h"

#include "gsmodel/GSModelArena.h"

#include "core/DataSources.h"
#include "core/Log.h"
#include "core/PathFunctions.h"
#include "file/ChunkFile.h"
#include "file/FileObject.h"
#include "plugins/RenderDevice.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------
// Bytes

namespace {

// Chunk ids shared by Load and Save. Chunks 1 to 3 are required from container version 1 on, 4 is
// looked for from version 2 and 5 to 7 from version 3. Changing an id makes existing files
// unreadable.
const uint32_t kChunkHeader = 1;
const uint32_t kChunkVertices = 2;
const uint32_t kChunkTriangles = 3;
const uint32_t kChunkPrimitives = 4;
const uint32_t kChunkCollisionHeader = 5;
const uint32_t kChunkCollisionVertices = 6;
const uint32_t kChunkCollisionTriangles = 7;
const uint32_t kTriangleSize = 6;
const uint32_t kCollisionVertexSize = 12;


// Little-endian fields. On a little-endian host a field's bytes are its
// value, and copying them lets the compiler move whole vertices at once
// (assembling bytes one by one made loading several times slower).
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
uint32_t U32(const unsigned char* p)
{
    // Copied rather than read through a cast pointer, so p needs no alignment and no aliasing rule
    // is broken.
    uint32_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

uint16_t U16(const unsigned char* p)
{
    uint16_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

void PutU32(unsigned char* p, uint32_t v)
{
    memcpy(p, &v, sizeof v);
}

void PutU16(unsigned char* p, uint16_t v)
{
    memcpy(p, &v, sizeof v);
}
#else
uint32_t U32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t U16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void PutU32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

void PutU16(unsigned char* p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
#endif

float F32(const unsigned char* p)
{
    // Going through U32 settles the byte order for floats too; the bits are copied unchanged, with
    // no numeric conversion.
    uint32_t bits = U32(p);
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

void PutF32(unsigned char* p, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    PutU32(p, bits);
}

// Vertices from file bytes; the container's exchange of y and z (of the
// position and of the normal) is its own inverse. source may be the bytes
// of out itself: each vertex is read whole before it is written. The box of
// the positions is taken on the way, saving a pass over the vertices.
template <bool ExchangeYZ>
void DecodeVertices(const unsigned char* source, uint32_t count, float* out, CVector& boxMin, CVector& boxMax)
{
    // The box starts inside out, so a count of 0 yields the same empty box that ComputeBoundingBox
    // gives a model without vertices.
    float minX = 10000, minY = 10000, minZ = 10000, maxX = -10000, maxY = -10000, maxZ = -10000;
    for (uint32_t i = 0; i < count; ++i)
    {
        const unsigned char* v = source + size_t(i) * GSModel::kVertexStride;
        float x = F32(v), y = F32(v + 4), z = F32(v + 8), nx = F32(v + 12), ny = F32(v + 16), nz = F32(v + 20),
              u = F32(v + 24), w = F32(v + 28);
        if (ExchangeYZ)
        {
            // A file position (1, 2, 3) becomes (1, 3, 2) in memory.
            std::swap(y, z);
            std::swap(ny, nz);
        }
        float* o = out + size_t(i) * GSModel::kVertexFloats;
        o[0] = x;
        o[1] = y;
        o[2] = z;
        o[3] = nx;
        o[4] = ny;
        o[5] = nz;
        o[6] = u;
        o[7] = w;
        // The running bound comes first on purpose: a comparison with NaN is false, so std::min
        // and std::max then answer their first argument and a NaN coordinate leaves the box alone.
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        minZ = std::min(minZ, z);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        maxZ = std::max(maxZ, z);
    }
    boxMin = CVector(minX, minY, minZ);
    boxMax = CVector(maxX, maxY, maxZ);
}

void EncodeVertices(const float* vertices, uint32_t count, unsigned char* out)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const float* v = vertices + size_t(i) * GSModel::kVertexFloats;
        unsigned char* o = out + size_t(i) * GSModel::kVertexStride;
        // Same exchange as DecodeVertices<true>: components 1 and 2 trade places, and so do 4 and
        // 5. The texture pair goes out as it is.
        const float f[GSModel::kVertexFloats] = {v[0], v[2], v[1], v[3], v[5], v[4], v[6], v[7]};
        for (int k = 0; k < GSModel::kVertexFloats; ++k)
            PutF32(o + 4 * k, f[k]);
    }
}

// Triangles with their winding reversed (first and third index exchanged),
// which is also its own inverse. Answers the highest index, so that one
// comparison tells whether every triangle stays inside the vertices.
uint16_t DecodeTriangles(const unsigned char* source, uint32_t count, uint16_t* out)
{
    // Stays 0 when there are no triangles, which looks like a use of vertex 0. Callers therefore
    // test the triangle count before comparing.
    uint16_t highest = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const unsigned char* t = source + size_t(i) * kTriangleSize;
        // All three indices are read before any is written, because LoadStream decodes a block
        // onto itself.
        uint16_t a = U16(t), b = U16(t + 2), c = U16(t + 4);
        uint16_t* o = out + size_t(i) * 3;
        o[0] = c;
        o[1] = b;
        o[2] = a;
        highest = std::max(highest, std::max(a, std::max(b, c)));
    }
    return highest;
}

// base: what the indices in memory carry on top of the file's own.
void EncodeTriangles(const uint16_t* indices, uint32_t count, int base, unsigned char* out)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint16_t* t = indices + size_t(i) * 3;
        unsigned char* o = out + size_t(i) * kTriangleSize;
        // With base 100, the triangle (105, 103, 101) in memory is written as (1, 3, 5): the base
        // comes off and the winding turns back.
        PutU16(o, static_cast<uint16_t>(t[2] - base));
        PutU16(o + 2, static_cast<uint16_t>(t[1] - base));
        PutU16(o + 4, static_cast<uint16_t>(t[0] - base));
    }
}

// Exchanges y and z like the render vertices, but source and out must not overlap: o[1] is written
// before the bytes at v + 4 are read, so decoding in place would lose a coordinate.
void DecodeCollisionVertices(const unsigned char* source, uint32_t count, float* out)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const unsigned char* v = source + size_t(i) * kCollisionVertexSize;
        float* o = out + size_t(i) * 3;
        o[0] = F32(v);
        o[1] = F32(v + 8);
        o[2] = F32(v + 4);
    }
}

void EncodeCollisionVertices(const float* vertices, uint32_t count, unsigned char* out)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const float* v = vertices + size_t(i) * 3;
        unsigned char* o = out + size_t(i) * kCollisionVertexSize;
        PutF32(o, v[0]);
        PutF32(o + 4, v[2]);
        PutF32(o + 8, v[1]);
    }
}

// The folder the model's textures lie in: the file's folder in lower case
// with forward slashes, then a backslash; a bare file name has no folder.
CStr TexturePath(const char* modelFile, const CStr& texture)
{
    CStr path(modelFile);
    PathToSlashesLower(path);
    // The separators were unified just before, so one search finds the end of the folder whichever
    // kind the caller used.
    int slash = path.rfind('/');
    CStr result = slash < 0 ? texture : path.substr(0, slash) + "\\" + texture;
    PathToBackslashesLower(result);
    return result;
}

CStr Unsigned(uint64_t value)
{
    // The cast matches %llu exactly; uint64_t is plain unsigned long on some platforms, and a
    // variadic call does not convert it.
    return StrFormat("%llu", static_cast<unsigned long long>(value));
}

// The sizes must be equal, so a chunk with surplus bytes is refused like a short one. Both values
// are 64 bits wide, so a size computed from large counts cannot wrap into a match.
bool SizeIs(const char* fileName, uint32_t chunk, uint64_t size, uint64_t wanted)
{
    if (size == wanted)
        return true;
    KLOG(LOG_LEVEL_INFO, CStr("GSModel::Load -- ") + fileName + ": chunk " + CStr(int(chunk)) + " holds " +
                             Unsigned(size) + " bytes, its counts want " + Unsigned(wanted));
    return false;
}

// The chunk, or false with a line naming it.
bool RequireChunk(ChunkFile& file, uint32_t id, ChunkInfo& info, const char* fileName)
{
    if (file.GetChunkInfo(id, info) == CHUNK_OK)
        return true;
    KLOG(LOG_LEVEL_INFO, CStr("GSModel::Load -- ") + fileName + ": chunk " + CStr(int(id)) + " is missing");
    return false;
}

// From the arena when there is one, else from the kernel.
template <class T>
T* Allocate(uint64_t bytes, const char* fileName, GSModelArena* arena = nullptr)
{
    // The kernel is asked for at least one byte, so null can be taken as failure; the arena does
    // the same rounding itself. Kernel blocks must end in KFree, arena blocks must not.
    T* block = static_cast<T*>(arena ? arena->Allocate(bytes) : KAlloc(bytes ? bytes : 1));
    if (!block)
        KLOG(LOG_LEVEL_INFO, CStr("GSModel::Load -- ") + fileName + ": out of memory for " + Unsigned(bytes) +
                                 " bytes");
    return block;
}

}  // namespace

// ---------------------------------------------------------------------------
// Load

bool GSModel::Load(const char* fileName, GSModelArena* arena)
{
    // Unload has to run before the list is cleared: the texture references it releases are held in
    // m_materials.
    Unload();
    m_materials.clear();
    m_vertexFormat = 0;
    m_vertexStride = 0;
    m_flags = 0;
    m_headerTexture = CStr();
    // The vertex count is 0 here, so this sets the empty box, which also holds when loading fails
    // before any vertex is decoded.
    ComputeBoundingBox();
    if (!fileName)
        return false;
    m_name = fileName;
    ChunkFile file;
    // The open result picks the format: a file that is not a chunk container is tried as the older
    // plain stream, while any other error ends the load.
    int rc = file.Open(fileName, CHUNK_READ2);
    if (rc == CHUNK_NOT_CHUNK_FILE)
    {
        if (!LoadStream(fileName, arena))
        {
            // A step can fail after the header's counts were stored but before the buffers exist.
            // Unload sets the counts back to 0, so they never stand beside null pointers.
            Unload();
            return false;
        }
        return FinishLoad(fileName);
    }
    if (rc != CHUNK_OK)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Cannot read file: ") + fileName);
        return false;
    }
    bool ok = LoadChunked(file, fileName, arena);
    // The data has been decoded into the model's own buffers by now, so nothing below needs the
    // container open.
    file.Close();
    if (!ok)
    {
        Unload();
        return false;
    }
    // There is no Unload after this call: when FinishLoad answers false for a model without
    // vertices or triangles, what was read stays in place.
    return FinishLoad(fileName);
}

// Reads both header layouts, which differ in the bytes before the counts and in the room for the
// name. Both fill kHeaderSize: 8 + 9 + 131 = 148 chunked and 4 + 9 + 135 = 148 in the stream. The
// caller must have checked that header holds that many bytes.
bool GSModel::TakeHeader(const unsigned char* header, bool chunked, const char* fileName)
{
    // Chunked: "GSSM", version, counts, flag, name. Stream: version, counts,
    // flag, name.
    const unsigned char* p = header + (chunked ? 8 : 4);
    m_vertexCount = U32(p);
    m_triangleCount = U32(p + 4);
    m_flags = p[8];
    const char* name = reinterpret_cast<const char*>(p + 9);
    size_t room = chunked ? kTextureNameSizeChunked : kTextureNameSizeStream;
    // Sized for the larger of the two name fields plus a terminator. A name that fills its field
    // has no zero byte in the file, hence strnlen and the zero added by hand.
    char text[kTextureNameSizeStream + 1];
    size_t length = strnlen(name, room);
    memcpy(text, name, length);
    text[length] = 0;
    m_headerTexture = text;
    // 16-bit indices: the index count must fit the render fields' int.
    if (uint64_t(m_triangleCount) * 3 > 0x7FFFFFFF || m_vertexCount > 0x7FFFFFFF)
    {
        // 715827882 triangles give 2147483646 indices and still pass; one more gives 2147483649,
        // which an int cannot hold.
        KLOG(LOG_LEVEL_INFO, CStr("GSModel::Load -- ") + fileName + ": counts out of range");
        m_vertexCount = m_triangleCount = 0;
        return false;
    }
    return true;
}

// One block, the indices right behind the vertices: the static scene copies
// both from one place. The vertex bytes are a multiple of 32, so the
// indices start aligned.
bool GSModel::AllocateGeometry(const char* fileName, GSModelArena* arena)
{
    // For 3 vertices and 2 triangles the block is 96 + 12 = 108 bytes and the indices start at
    // offset 96. The 64-bit arithmetic cannot wrap, since TakeHeader has bounded both counts.
    uint64_t vertexBytes = uint64_t(m_vertexCount) * kVertexStride;
    uint64_t bytes = vertexBytes + uint64_t(m_triangleCount) * kTriangleSize;
    // Nothing to hold is not an error here: both pointers stay null and FinishLoad refuses the
    // model later.
    if (!bytes)
        return true;
    unsigned char* block = Allocate<unsigned char>(bytes, fileName, arena);
    if (!block)
        return false;
    // Unload frees m_geometry, so it must stay null for a block from the arena, which frees its
    // chunks as a whole.
    if (!arena)
        m_geometry = block;
    // A pointer is set only when its array has elements; otherwise it stays null, as GetVertices
    // promises.
    if (m_vertexCount)
        m_vertices = reinterpret_cast<float*>(block);
    if (m_triangleCount)
        m_indices = reinterpret_cast<uint16_t*>(block + vertexBytes);
    return true;
}

bool GSModel::CheckIndices(const uint16_t* indices, uint32_t triangles, uint32_t vertices, const char* fileName,
                           const char* what)
{
    // For render triangles this walk runs only after the highest index has failed the quick test,
    // to find the triangle to name. For the collision mesh it is the check itself. The counter is
    // 64 bits wide because three times a 32-bit count may not fit 32 bits.
    for (uint64_t i = 0; i < uint64_t(triangles) * 3; ++i)
        if (indices[i] >= vertices)
        {
            KLOG(LOG_LEVEL_INFO, CStr("GSModel::Load -- ") + fileName + ": " + what + " " + Unsigned(i / 3) +
                                     " uses vertex " + CStr(int(indices[i])) + " of " + Unsigned(vertices));
            return false;
        }
    return true;
}

// Reads the plain form: one header, the vertices, then the triangles, with nothing behind them.
// Each check runs only if the one before it passed, and a failure leaves ok false and falls
// through to the common Close and delete. Load cleans up the model itself.
bool GSModel::LoadStream(const char* fileName, GSModelArena* arena)
{
    DataSources* sources = g_Kernel->GetDataSources();
    FileProxy* file = sources ? sources->CreateFile() : nullptr;
    if (!file || !file->Open(fileName, FILE_MODE_READ))
    {
        KLOG(LOG_LEVEL_INFO, CStr("Cannot read file: ") + fileName);
        delete file;
        return false;
    }
    bool ok = false;
    unsigned char header[kHeaderSize];
    uint32_t size = file->GetSize();
    if (size < uint32_t(kHeaderSize) || file->Read(header, kHeaderSize) != uint32_t(kHeaderSize))
        KLOG(LOG_LEVEL_INFO, CStr("GSModel::Load -- ") + fileName + ": " + Unsigned(size) +
                                 " bytes cannot hold the header");
    else if (int32_t version = static_cast<int32_t>(U32(header)); version != 2 && version != 3)
        KLOG(LOG_LEVEL_INFO, CStr("GSSM Load (") + fileName + "): unsupported version (" + CStr(int(version)) +
                                 "), wants (" + "3" + ")");
    else if (TakeHeader(header, false, fileName))
    {
        uint64_t vertexBytes = uint64_t(m_vertexCount) * kVertexStride;
        uint64_t triangleBytes = uint64_t(m_triangleCount) * kTriangleSize;
        // Equality with the 32-bit file size also proves that both byte counts fit 32 bits, which
        // the casts in the Read calls below depend on.
        uint64_t wanted = kHeaderSize + vertexBytes + triangleBytes;
        if (wanted != size)
            KLOG(LOG_LEVEL_INFO, CStr("GSModel::Load -- ") + fileName + ": the file holds " + Unsigned(size) +
                                     " bytes, its counts want " + Unsigned(wanted));
        else if (AllocateGeometry(fileName, arena))
        {
            // The file's bytes are read straight into the final block and decoded there. This
            // works because a vertex takes 32 bytes and a triangle 6 in the file as in memory, so
            // no second buffer is needed.
            unsigned char* vertices = reinterpret_cast<unsigned char*>(m_vertices);
            unsigned char* indices = reinterpret_cast<unsigned char*>(m_indices);
            // An empty array has a null pointer, so its Read is left out and counts as done.
            ok = (!vertexBytes || file->Read(vertices, uint32_t(vertexBytes)) == vertexBytes) &&
                 (!triangleBytes || file->Read(indices, uint32_t(triangleBytes)) == triangleBytes);
            if (!ok)
                KLOG(LOG_LEVEL_INFO, CStr("Cannot read file: ") + fileName);
            else
            {
                // The stream keeps y and z in memory order, so only the byte order and the winding
                // are converted.
                DecodeVertices<false>(vertices, m_vertexCount, m_vertices, m_boxMin, m_boxMax);
                uint16_t highest = DecodeTriangles(indices, m_triangleCount, m_indices);
                // Version 2 streams get their normals (floats 3 to 5 of each vertex) negated,
                // version 3 streams do not. Chunked files never take this step, whatever version
                // they carry.
                if (version == 2)
                    for (uint32_t i = 0; i < m_vertexCount; ++i)
                        for (int k = 3; k < 6; ++k)
                            m_vertices[size_t(i) * kVertexFloats + k] = -m_vertices[size_t(i) * kVertexFloats + k];
                // If the highest index is too large, CheckIndices is bound to find it, log it and
                // answer false.
                ok = !m_triangleCount || highest < m_vertexCount ||
                     CheckIndices(m_indices, m_triangleCount, m_vertexCount, fileName, "triangle");
            }
        }
    }
    file->Close();
    delete file;
    return ok;
}

// Versions add up: 1 brings the geometry, 2 the collision primitives, 3 the collision mesh, and a
// higher number is read like 3. Version 0 loads nothing here, and FinishLoad then refuses the
// empty model.
bool GSModel::LoadChunked(ChunkFile& file, const char* fileName, GSModelArena* arena)
{
    const char* tag = "";
    uint32_t version = 0;
    if (file.GetName(tag) != CHUNK_OK || strcmp(tag, "GSM") != 0)
    {
        KLOG(LOG_LEVEL_INFO, CStr(fileName) + " is not tagged GSM");
        return false;
    }
    file.GetVersion(version);
    if (version >= 1 && !LoadChunkedGeometry(file, fileName, arena))
        return false;
    if (version >= 2 && !LoadCollisionPrimitives(file, fileName))
        return false;
    if (version >= 3 && !LoadCollisionMesh(file, fileName))
        return false;
    return true;
}

bool GSModel::LoadChunkedGeometry(ChunkFile& file, const char* fileName, GSModelArena* arena)
{
    ChunkInfo header, vertices, triangles;
    // The header comes first because the sizes wanted of the other chunks follow from its counts.
    if (!RequireChunk(file, kChunkHeader, header, fileName) || !SizeIs(fileName, kChunkHeader, header.size, kHeaderSize))
        return false;
    if (!TakeHeader(header.data, true, fileName))
        return false;
    // The allocation is last in the chain, so a file with a missing or wrongly sized chunk takes
    // nothing from the arena, which could not take a single block back.
    if (!RequireChunk(file, kChunkVertices, vertices, fileName) ||
        !SizeIs(fileName, kChunkVertices, vertices.size, uint64_t(m_vertexCount) * kVertexStride) ||
        !RequireChunk(file, kChunkTriangles, triangles, fileName) ||
        !SizeIs(fileName, kChunkTriangles, triangles.size, uint64_t(m_triangleCount) * kTriangleSize) ||
        !AllocateGeometry(fileName, arena))
        return false;
    DecodeVertices<true>(vertices.data, m_vertexCount, m_vertices, m_boxMin, m_boxMax);
    uint16_t highest = DecodeTriangles(triangles.data, m_triangleCount, m_indices);
    return !m_triangleCount || highest < m_vertexCount ||
           CheckIndices(m_indices, m_triangleCount, m_vertexCount, fileName, "triangle");
}

bool GSModel::LoadCollisionPrimitives(ChunkFile& file, const char* fileName)
{
    ChunkInfo info;
    // A missing chunk is fine: Save writes version 2 without it when the model has no primitives.
    if (file.GetChunkInfo(kChunkPrimitives, info) != CHUNK_OK)
        return true;
    // Two primitives make 4 + 2 * 44 = 92 bytes. A chunk too short for its count gives count 0,
    // wants 4 bytes and is refused by SizeIs.
    uint32_t count = info.size >= 4 ? U32(info.data) : 0;
    if (!SizeIs(fileName, kChunkPrimitives, info.size, 4 + uint64_t(count) * kCollisionPrimitiveSize))
        return false;
    if (!count)
        return true;
    // No arena is passed for collision data, even when Load got one, because Unload gives these
    // buffers to KFree.
    m_collisionPrimitives = Allocate<unsigned char>(uint64_t(count) * kCollisionPrimitiveSize, fileName);
    if (!m_collisionPrimitives)
        return false;
    // The records stay in the file's own layout, with no exchange of y and z and no byte order
    // conversion, and Save writes them back the same way.
    memcpy(m_collisionPrimitives, info.data + 4, size_t(count) * kCollisionPrimitiveSize);
    m_collisionPrimitiveCount = count;
    return true;
}

bool GSModel::LoadCollisionMesh(ChunkFile& file, const char* fileName)
{
    ChunkInfo header, vertices, triangles;
    if (file.GetChunkInfo(kChunkCollisionHeader, header) != CHUNK_OK)
        return true;
    if (!SizeIs(fileName, kChunkCollisionHeader, header.size, 8))
        return false;
    uint32_t vertexCount = U32(header.data), triangleCount = U32(header.data + 4);
    // Either count being 0 means no collision mesh; the rest of the model still loads.
    if (!vertexCount || !triangleCount)
    {
        KLOG(LOG_LEVEL_INFO, "Collision header present, but no actual data found");
        return true;
    }
    KLOG(LOG_LEVEL_INFO, CStr("Collision data for ") + fileName + ": " + Unsigned(triangleCount) + " faces, " +
                             Unsigned(vertexCount) + " vertices");
    if (!RequireChunk(file, kChunkCollisionVertices, vertices, fileName) ||
        !SizeIs(fileName, kChunkCollisionVertices, vertices.size, uint64_t(vertexCount) * kCollisionVertexSize) ||
        !RequireChunk(file, kChunkCollisionTriangles, triangles, fileName) ||
        !SizeIs(fileName, kChunkCollisionTriangles, triangles.size, uint64_t(triangleCount) * kTriangleSize))
        return false;
    // The buffers go straight into the members, so if the second allocation fails, the Unload in
    // Load frees the first. The counts stay local until the data is decoded, so HasCollisionMesh
    // cannot answer true for unfilled buffers.
    m_collisionVertices = Allocate<float>(uint64_t(vertexCount) * kCollisionVertexSize, fileName);
    m_collisionTriangles = Allocate<uint16_t>(uint64_t(triangleCount) * kTriangleSize, fileName);
    if (!m_collisionVertices || !m_collisionTriangles)
        return false;
    DecodeCollisionVertices(vertices.data, vertexCount, m_collisionVertices);
    DecodeTriangles(triangles.data, triangleCount, m_collisionTriangles);
    m_collisionVertexCount = vertexCount;
    m_collisionTriangleCount = triangleCount;
    return CheckIndices(m_collisionTriangles, triangleCount, vertexCount, fileName, "collision triangle");
}

bool GSModel::FinishLoad(const char* fileName)
{
    // Save accepts a model only with this format, and Load resets it to 0 at its start, so a model
    // whose load stopped earlier cannot be written.
    m_vertexFormat = kVertexFormat;
    m_vertexStride = kVertexStride;
    m_material = GSModelMaterial{{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
    GSModelMaterialRecord record;
    record.textureName = m_headerTexture;
    // The record keeps the name from the header and the folder is added only for the device, so
    // Save writes back the name it read. Without a device the id stays -1.
    if (m_device)
        record.textureId = m_device->LoadTexture(TexturePath(fileName, m_headerTexture).c_str(), 2);
    // Load cleared the list, so this is record 0, the one Render draws with. It is added before
    // the check below, so the next Unload also releases the texture of a refused model.
    m_materials.push_back(record);
    // The box was taken while the vertices were decoded (Load starts from
    // the empty one).
    if (!m_indices || !m_triangleCount || !m_vertices || !m_vertexCount)
    {
        KLOG(LOG_LEVEL_INFO, CStr("ERROR GSModel: file ") + fileName + " contains sick model: numTris=" +
                                 Unsigned(m_triangleCount) + "numVerts=" + Unsigned(m_vertexCount));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Save

bool GSModel::Save(const char* fileName)
{
    if (m_vertexFormat != kVertexFormat || !fileName)
        return false;
    // Every chunk is encoded before the container opens; a step that fails
    // once it is open abandons the write and the old file stays.
    EncodedChunks chunks;
    EncodeChunks(chunks);
    ChunkFile file;
    if (file.Open(fileName, CHUNK_WRITE) != CHUNK_OK)
    {
        KLOG(LOG_LEVEL_INFO, CStr("GSModel::Save -- cannot open ") + fileName + " for writing");
        return false;
    }
    // The version must match the chunks: LoadChunked looks for the collision mesh only from
    // version 3 on.
    bool ok = file.SetName("GSM") == CHUNK_OK && file.SetVersion(HasCollisionMesh() ? 3 : 2) == CHUNK_OK;
    // After the first failure ok stays false and the remaining chunks are skipped. The bytes
    // handed over here live in chunks until after Finish has run.
    for (const auto& chunk : chunks)
        ok = ok && file.AddChunk(chunk.first) == CHUNK_OK &&
             file.AppendDataRef(chunk.first, static_cast<uint32_t>(chunk.second.size()), chunk.second.data()) ==
                 CHUNK_OK;
    // Finish is called on failure too, since it is what ends the write either way.
    if (file.Finish(ok) != CHUNK_OK)
    {
        // The chunk file has logged why; the old file stays.
        KLOG(LOG_LEVEL_INFO, CStr("GSModel::Save -- could not write ") + fileName);
        return false;
    }
    return true;
}

void GSModel::EncodeChunks(EncodedChunks& chunks) const
{
    // Filled with zeros, so the bytes behind the texture name need no further care.
    Bytes header(kHeaderSize, 0);
    memcpy(header.data(), "GSSM", 4);
    // This is the header's own version field, 2 even in a version 3 container; TakeHeader skips
    // it.
    PutU32(&header[4], 2);
    PutU32(&header[8], m_vertexCount);
    PutU32(&header[12], m_triangleCount);
    header[16] = m_flags;
    const char* texture = m_materials.empty() ? "" : m_materials[0].textureName.c_str();
    // At most 130 characters are copied, from byte 17 to byte 146, so byte 147 stays 0 and ends
    // the name. A longer name is cut.
    memcpy(&header[17], texture, strnlen(texture, kTextureNameSizeChunked - 1));
    chunks.emplace_back(kChunkHeader, std::move(header));

    Bytes vertices(size_t(m_vertexCount) * kVertexStride);
    EncodeVertices(m_vertices, m_vertexCount, vertices.data());
    chunks.emplace_back(kChunkVertices, std::move(vertices));
    Bytes triangles(size_t(m_triangleCount) * kTriangleSize);
    // A model placed in the static scene's shared buffer holds its indices
    // moved by its base vertex; the file keeps the model's own.
    EncodeTriangles(m_indices, m_triangleCount, m_baseVertex, triangles.data());
    chunks.emplace_back(kChunkTriangles, std::move(triangles));

    // Left out when empty, which LoadCollisionPrimitives accepts.
    if (m_collisionPrimitiveCount)
    {
        Bytes primitives(4 + size_t(m_collisionPrimitiveCount) * kCollisionPrimitiveSize);
        PutU32(primitives.data(), m_collisionPrimitiveCount);
        memcpy(&primitives[4], m_collisionPrimitives, primitives.size() - 4);
        chunks.emplace_back(kChunkPrimitives, std::move(primitives));
    }
    // The same test chose version 3 in Save; the two must stay in step, or these chunks would be
    // written but not read.
    if (HasCollisionMesh())
    {
        Bytes counts(8);
        PutU32(&counts[0], m_collisionVertexCount);
        PutU32(&counts[4], m_collisionTriangleCount);
        chunks.emplace_back(kChunkCollisionHeader, std::move(counts));
        Bytes collisionVertices(size_t(m_collisionVertexCount) * kCollisionVertexSize);
        EncodeCollisionVertices(m_collisionVertices, m_collisionVertexCount, collisionVertices.data());
        chunks.emplace_back(kChunkCollisionVertices, std::move(collisionVertices));
        Bytes collisionTriangles(size_t(m_collisionTriangleCount) * kTriangleSize);
        // Base 0, because CheckModelling moves only the render indices; the collision triangles
        // always count from the model's own first vertex.
        EncodeTriangles(m_collisionTriangles, m_collisionTriangleCount, 0, collisionTriangles.data());
        chunks.emplace_back(kChunkCollisionTriangles, std::move(collisionTriangles));
    }
}
