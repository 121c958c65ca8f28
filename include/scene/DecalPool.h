#pragma once
// DecalPool: the geometry of every mark of one decal kind, carried by an
// SgDecalsNode. A decal clips the facing triangles of a target surface to
// its box, gets texture coordinates across the box and is appended to one
// vertex buffer (1000 vertices of x, y, z, u, v) and one index buffer (2000
// 16-bit indices) used as rings: a new decal discards the oldest ones when
// room runs out. All decals are drawn in one call.
//
// The pool owns its two device buffers (made in the constructor, released
// in the destructor) and its records. It is never copied. Nothing is
// reported: a decal that is too close to the last, builds nothing or misses
// its new surface is dropped.
#include "core/KernelAlloc.h"
#include "core/CVector.h"
#include "plugins/RenderDevice.h"

#include <cstdint>
#include <deque>

class Geom;

struct DecalDesc
{
    CVector position;
    CVector normal;  // out of the surface
    CVector axis;    // the width's direction, perpendicular to the normal
    float width;
    float height;
    float depth;     // half the box's extent along the normal
};

struct DecalTarget
{
    Geom* owner;                     // the surface's geometry owner
    int32_t triangleCount;
    const uint32_t* triangles;       // three vertex indices per triangle
    const uint8_t* vertices;         // each vertex starts with x, y, z floats
    int32_t stride;                  // bytes per vertex
    Geom* previousOwner;             // whose decals RetargetDecals moves
};

struct DecalRecord
{
    DecalDesc decal;
    Geom* owner;
    uint16_t firstVertex;
    int32_t firstIndex;
    uint16_t vertexCount;
    int32_t indexCount;
};

class DecalPool
{
public:
    KERNEL_ALLOCATED

    static const int kVertices = 1000;
    static const int kIndices = 2000;
    static const int kBuilt = 100;

    DecalPool();
    ~DecalPool();
    DecalPool(const DecalPool&) = delete;
    DecalPool& operator=(const DecalPool&) = delete;

    void AddDecal(const DecalDesc& decal, const DecalTarget& target);
    // Moves the decals of the target's previous owner onto the target's
    // owner (each is hit again with a short ray) and compacts the buffers.
    void RetargetDecals(const DecalTarget& target);
    // The caller has set the node's world matrix.
    void Draw(int textureId);

    typedef std::deque<DecalRecord, KernelAllocator<DecalRecord>> Records;
    const Records& GetRecords() const { return m_records; }

    float m_lastDecal[6] = {0, 0, 0, 0, 0, 0};  // position and normal of the last decal built
    float m_planes[6][4];
    uint16_t m_builtVertexCount = 0;
    int32_t m_builtTriangleCount = 0;
    CVector m_builtVertices[kBuilt];
    float m_builtUVs[kBuilt][2];
    uint32_t m_builtTriangles[kBuilt][3];
    Records m_records;
    int32_t m_drawVertexCount = 0;
    int32_t m_drawIndexCount = 0;
    uint16_t m_vertexWrite = 0;
    int32_t m_indexWrite = 0;
    MeshBufferHandle m_indexBuffer;
    MeshBufferHandle m_vertexBuffer;

private:
    void BuildGeometry(const DecalDesc& decal, const DecalTarget& target);
    void CollectTriangles(const DecalDesc& decal, const DecalTarget& target);
    int ClipToBox(CVector* points, int count);
    bool AddPolygon(int count, const CVector* points);
    bool FindRoom(int nv, int ni);
    void WriteBuilt(uint16_t* indices, uint8_t* vertices, int firstIndex, int firstVertex);
};
