#pragma once
// GSModel: one static triangle mesh of the scene (a building, a rock, a
// fence), its file, its place in the static scene's shared buffers and its
// drawing.
//
// Files: the chunked container "GSM" (versions 1-3; only this form is
// written) and the older plain stream of versions 2 and 3. The container
// stores positions and normals with y and z exchanged and triangles with the
// opposite winding to memory; Load converts, Save converts back, so a model
// saved and loaded again equals the one saved. Every record is read and
// written field by field, little-endian.
//
// Lifetimes: the model owns its collision buffers and one block holding its
// vertices and then its indices (kernel memory), or takes that block from
// the arena Load is given, which must outlive it; it holds one texture
// reference per material. Unload and the destructor give back what the
// model owns (an arena's block stays with the arena). The render device is the caller's and must
// outlive the model's textures; without a device no texture is loaded and
// nothing is drawn. CheckModelling points the render fields at the model's
// own buffers, which stay valid until the next Load or Unload.
//
// Errors: a file that cannot be read or does not hold what its counts say is
// refused with one log line naming the file (source "GSModel.cpp") and
// false; the model is then empty. A model without vertices or triangles
// keeps what was read and answers false.
#include "core/CMatrix.h"
#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <cstdint>
#include <utility>
#include <vector>

class RenderDevice;
class ChunkFile;
class FileObject;
class GSModelArena;

// Where debug lines go; the application draws them.
class LineDrawHost
{
public:
    virtual ~LineDrawHost() {}
    virtual void DrawLine(const CVector& start, const CVector& end, uint32_t colour) = 0;
};

// One texture of the model.
struct GSModelMaterialRecord
{
    int reserved[2] = {0, 0};  // kept 0
    CStr textureName;          // as the header names it
    int textureId = -1;        // the render device's texture; -1 none
};

// The fixed-function material every loaded model draws with.
struct GSModelMaterial
{
    float diffuse[4];   // 1 1 1 1
    float ambient[4];   // 1 1 1 1
    float specular[4];  // 0
    float emissive[4];  // 0
    float power;        // 0
};

class GSModel
{
public:
    KERNEL_ALLOCATED

    static const int kVertexFormat = 7;  // position, normal, one texture pair
    static const int kVertexStride = 32;
    static const int kVertexFloats = 8;  // x y z, nx ny nz, u v
    static const int kHeaderSize = 148;
    static const int kCollisionPrimitiveSize = 44;
    static const int kTextureNameSizeChunked = 131;
    static const int kTextureNameSizeStream = 135;

    explicit GSModel(RenderDevice* device = nullptr);
    ~GSModel();
    GSModel(const GSModel&) = delete;
    GSModel& operator=(const GSModel&) = delete;

    void SetDevice(RenderDevice* device) { m_device = device; }
    RenderDevice* GetDevice() const { return m_device; }
    // The one host that draws debug lines for every model; null draws none.
    static void SetLineHost(LineDrawHost* host);
    static LineDrawHost* GetLineHost();

    // Replaces whatever the model held by the file's model. With an arena
    // the vertices and indices come from it, right behind what it handed
    // out last; a later Load without one takes them from the kernel.
    bool Load(const char* fileName, GSModelArena* arena = nullptr);
    // The chunked form, version 3 when the model has a collision mesh, else
    // 2. Only a loaded model (vertex format 7) is written; false when it is
    // not, or when the file cannot be written (the old file then stays).
    bool Save(const char* fileName);
    // Points the render fields at the model and adds baseVertex to every
    // index. False, changing nothing, when baseVertex + vertex count passes
    // 65536 (16-bit indices could not reach the vertices).
    bool CheckModelling(const char* modelName, int baseVertex, int firstIndex);
    // Draws from the shared buffers with the first material's texture.
    void Render(const CMatrix& world);
    // Replaces material index's texture; true when the new one loaded.
    bool SetTexture(int index, const char* fileName);
    // Releases the textures and frees every buffer; the model is empty.
    void Unload();

    // ---- mesh operations (GSModel_mesh.cpp)
    // Reverses every triangle and negates every normal.
    void FlipWinding();
    // Copies the render fields' vertices and indices; -1 (copying nothing)
    // when either destination is null, else 1.
    int CopyToBuffers(void* vertexDestination, uint16_t* indexDestination);
    // Draws the render fields' range of the shared dynamic buffers.
    void Draw();
    // Over every vertex position; a model without vertices keeps the empty
    // box (10000 10000 10000)-(-10000 -10000 -10000).
    void ComputeBoundingBox();
    // Smooth normals: each vertex gets the average of the face normals of
    // the corners with its index (mode 0) or within 0.0001 of its position
    // (mode 1). Any other mode asserts and changes nothing.
    void ComputeNormals(int mode);
    // Multiplies every position, then recomputes the bounding box.
    void Scale(float factor);
    // A line along every vertex's normal through the line host; answers the
    // vertex count.
    int DrawNormals(const CMatrix& world, float length);

    // ---- what the model holds
    uint32_t GetVertexCount() const { return m_vertexCount; }
    uint32_t GetTriangleCount() const { return m_triangleCount; }
    uint8_t GetFlags() const { return m_flags; }
    int GetVertexFormat() const { return m_vertexFormat; }
    int GetVertexStride() const { return m_vertexStride; }
    // kVertexFloats floats per vertex; null when there are none.
    const float* GetVertices() const { return m_vertices; }
    // Three per triangle.
    const uint16_t* GetIndices() const { return m_indices; }
    const GSModelMaterial& GetMaterial() const { return m_material; }
    const std::vector<GSModelMaterialRecord, KernelAllocator<GSModelMaterialRecord>>& GetMaterials() const
    {
        return m_materials;
    }
    const CStr& GetName() const { return m_name; }
    const CVector& GetBoxMin() const { return m_boxMin; }
    const CVector& GetBoxMax() const { return m_boxMax; }

    uint32_t GetCollisionVertexCount() const { return m_collisionVertexCount; }
    uint32_t GetCollisionTriangleCount() const { return m_collisionTriangleCount; }
    const float* GetCollisionVertices() const { return m_collisionVertices; }  // x y z each
    const uint16_t* GetCollisionTriangles() const { return m_collisionTriangles; }
    uint32_t GetCollisionPrimitiveCount() const { return m_collisionPrimitiveCount; }
    // kCollisionPrimitiveSize bytes each, as the file holds them.
    const unsigned char* GetCollisionPrimitives() const { return m_collisionPrimitives; }
    bool HasCollisionMesh() const { return m_collisionVertexCount && m_collisionTriangleCount; }

    // The render fields CheckModelling sets.
    const float* GetRenderVertices() const { return m_renderVertices; }
    const uint16_t* GetRenderIndices() const { return m_renderIndices; }
    int GetRenderVertexCount() const { return m_renderVertexCount; }
    int GetRenderIndexCount() const { return m_renderIndexCount; }
    int GetBaseVertex() const { return m_baseVertex; }
    int GetFirstIndex() const { return m_firstIndex; }

private:
    // GSModel_file.cpp
    bool LoadStream(const char* fileName, GSModelArena* arena);
    bool LoadChunked(ChunkFile& file, const char* fileName, GSModelArena* arena);
    bool LoadChunkedGeometry(ChunkFile& file, const char* fileName, GSModelArena* arena);
    bool LoadCollisionPrimitives(ChunkFile& file, const char* fileName);
    bool LoadCollisionMesh(ChunkFile& file, const char* fileName);
    bool TakeHeader(const unsigned char* header, bool chunked, const char* fileName);
    bool AllocateGeometry(const char* fileName, GSModelArena* arena);
    bool CheckIndices(const uint16_t* indices, uint32_t triangles, uint32_t vertices, const char* fileName,
                      const char* what);
    bool FinishLoad(const char* fileName);
    typedef std::vector<unsigned char, KernelAllocator<unsigned char>> Bytes;
    typedef std::vector<std::pair<uint32_t, Bytes>, KernelAllocator<std::pair<uint32_t, Bytes>>> EncodedChunks;
    void EncodeChunks(EncodedChunks& chunks) const;
    void ResetRenderFields();

    RenderDevice* m_device;
    uint32_t m_vertexCount = 0;
    uint32_t m_triangleCount = 0;
    uint8_t m_flags = 0;  // the header's flag byte, written back unchanged
    GSModelMaterial m_material;
    CStr m_name;
    CStr m_headerTexture;  // the texture name of the header being read
    std::vector<GSModelMaterialRecord, KernelAllocator<GSModelMaterialRecord>> m_materials;
    int m_vertexFormat = 0;
    int m_vertexStride = 0;

    // render fields
    const uint16_t* m_renderIndices = nullptr;
    int m_firstIndex = 0;
    int m_baseVertex = 0;
    const float* m_renderVertices = nullptr;
    int m_renderVertexCount = 0;
    int m_renderIndexCount = 0;

    uint32_t m_collisionVertexCount = 0;
    uint32_t m_collisionTriangleCount = 0;
    float* m_collisionVertices = nullptr;
    uint16_t* m_collisionTriangles = nullptr;
    uint32_t m_collisionPrimitiveCount = 0;
    unsigned char* m_collisionPrimitives = nullptr;

    CVector m_boxMin{10000, 10000, 10000};
    CVector m_boxMax{-10000, -10000, -10000};

    // Both point into one block: the vertices, then the indices.
    float* m_vertices = nullptr;
    uint16_t* m_indices = nullptr;
    void* m_geometry = nullptr;  // that block when the model owns it; null from an arena
};
