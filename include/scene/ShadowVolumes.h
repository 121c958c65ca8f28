#pragma once
// ShadowVolumes: the sun's stencil shadows of animated models. Once a frame
// the model renderer hands it the light direction and up to 100 casters (a
// mesh and its world matrix); Render builds, per caster, the volume swept by
// the mesh's silhouette along the light and draws the volumes into the
// stencil buffer only; DrawShadowQuad then darkens every pixel whose stencil
// value is not zero with one translucent full-screen quad.
//
// Frame order (the renderer keeps it): SetLightDirection, SetEnabled(true),
// SetShadowColour, CreateShadowQuad, AddCaster for each caster, Render,
// DrawShadowQuad. All volume vertices of a frame go into one preallocated
// buffer and the silhouette edges into one shared edge list: nothing is
// allocated per frame. Casters past 100 and volumes past 85,000 vertices in
// all are dropped silently; a volume that would pass the edge list or the
// room left in the vertex buffer is not drawn.
//
// Drawing goes through the server host's render device; statistics lines
// and the timing groups "sv1" and "sv2" through its registries.
#include "core/CMatrix.h"
#include "core/CVector.h"
#include "core/KernelAlloc.h"

#include <cstdint>

class ModelMesh;
class RenderDevice;
class StatGroup;

class ShadowVolume
{
public:
    KERNEL_ALLOCATED

    // Takes the mesh's positions, triangles and the shared edge list.
    void Init(const ModelMesh* mesh, uint16_t* edgeBuffer, int edgeCapacity);
    // Writes six vertices per silhouette edge of the triangles facing the
    // light (n · L > 0) into out; answers how many it wrote, 0 when the
    // open edges pass the edge list or the volume passes capacity vertices.
    int Build(const CVector& lightDirection, float* out, int capacity);
    // The built triangles through the dynamic buffer with the matrix; the
    // colour is not used by the stencil-only state.
    void Draw(RenderDevice* device, const CMatrix& matrix, uint32_t colour);

    int GetVertexCount() const { return m_vertexCount; }
    int GetTriangleCount() const { return m_triangleCount; }

private:
    int m_triangleCount = 0;
    int m_vertexCount = 0;       // built this frame
    float* m_vertices = nullptr;  // inside the set's vertex buffer
    const uint8_t* m_positions = nullptr;  // three floats at the start of each vertex
    uint32_t m_stride = 12;
    int m_positionCount = 0;
    const uint16_t* m_triangles = nullptr;  // three indices a triangle
    uint16_t* m_edges = nullptr;
    int m_edgeCapacity = 0;
    const ModelMesh* m_mesh = nullptr;
};

class ShadowVolumes
{
public:
    KERNEL_ALLOCATED

    static const int kMaxCasters = 100;
    static const int kMaxEdges = 5000;
    static const int kMaxVertices = 100000;
    static const int kDrawnVertexLimit = 85000;

    ShadowVolumes();
    ~ShadowVolumes();
    ShadowVolumes(const ShadowVolumes&) = delete;
    ShadowVolumes& operator=(const ShadowVolumes&) = delete;

    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    void SetShadowColour(uint32_t argb) { m_shadowColour = argb; }
    uint32_t GetShadowColour() const { return m_shadowColour; }
    void SetLightDirection(const CVector& direction) { m_lightDirection = direction; }
    // (Re)creates the darkening quad with the current shadow colour's alpha.
    void CreateShadowQuad();
    // Queues a caster; nothing past 100 a frame.
    void AddCaster(const CMatrix& world, const ModelMesh* mesh);
    void Render();
    void DrawShadowQuad();
    // Releases the records, both buffers and the quad.
    void Clear();

    int GetCasterCount() const { return m_casterCount; }
    bool IsBuilt() const { return m_built; }
    int GetVerticesUsed() const { return m_verticesUsed; }
    int GetQuadId() const { return m_quad; }
    const CVector& GetCasterLight(int i) const { return m_casterLights[i]; }

private:
    bool m_enabled = false;
    uint32_t m_shadowColour = 0x77000000;
    bool m_built = false;
    CVector m_lightDirection{0, -1, 0};
    ShadowVolume* m_volumes[kMaxCasters];
    CVector m_casterLights[kMaxCasters];
    CMatrix m_casterMatrices[kMaxCasters];
    int m_casterCount = 0;
    uint16_t* m_edges = nullptr;
    float* m_vertexBuffer = nullptr;
    int m_verticesUsed = 0;
    int m_quad = -1;
    StatGroup* m_buildTime = nullptr;
    StatGroup* m_drawTime = nullptr;
};
