/*
 * Draws stencil shadows by stretching the outlines of caster meshes along the light and then
 * laying one dark quad over the screen with the stencil test on. The light direction must be set
 * before casters are added, because each caster stores it turned into its own mesh space. Render
 * then builds the volumes one after another into a single shared vertex buffer and draws them into
 * the stencil without touching colour. DrawShadowQuad comes last and empties the caster list for
 * the next round. All volumes share one edge list, which holds data only during a single build.
 */
#include "scene/ShadowVolumes.h"

#include "models/AnimatedModel.h"
#include "plugins/RenderDevice.h"
#include "scene/NameIndexRegistry.h"
#include "scene/nodes/NodeSupport.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"

#include <cmath>
#include <cstring>

namespace {

const int kQuadResourceKind = 3;
const int kPositionFormat = 1;  // three floats a vertex
const int kTwoSidedStencilCapability = 9;

using nodes::Device;
using nodes::GetClient;

// Any value but zero keeps both the volumes and the quad from being drawn; without a client it
// counts as zero.
int StencilDebug()
{
    Client* client = GetClient();
    return client ? client->g_stencilShadowsDebug.GetInt() : 0;
}

bool TwoSidedAllowed()
{
    return nodes::SwitchOn(&Client::g_twoSidedStencil, true);
}

void AddStatLine(const CStr& line)
{
    ServerHost* host = GetServerHost();
    if (NameIndexRegistry* statistics = host ? host->GetStatistics() : nullptr)
        statistics->AddLine(line);
}

StatGroup* TakeGroup(const char* name)
{
    ServerHost* host = GetServerHost();
    StatGroupRegistry* groups = host ? host->GetStatGroups() : nullptr;
    return groups ? groups->FindOrAddGroup(name) : nullptr;
}

// Copied bytewise because the stride may leave the floats unaligned. The index is not checked
// here; Build does that first.
CVector Position(const uint8_t* base, uint32_t stride, int index)
{
    float p[3];
    std::memcpy(p, base + size_t(index) * stride, sizeof p);
    return CVector(p[0], p[1], p[2]);
}

// Returns the place after the three floats written, so that calls can be chained.
float* Put(float* out, const CVector& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    return out + 3;
}

}  // namespace

// ---- ShadowVolume

void ShadowVolume::Init(const ModelMesh* mesh, uint16_t* edgeBuffer, int edgeCapacity)
{
    // Only pointers are kept, so the mesh must stay alive until Build has read it. With the vertex
    // count at zero, Draw does nothing before a build.
    m_mesh = mesh;
    m_edges = edgeBuffer;
    m_edgeCapacity = edgeCapacity;
    m_vertexCount = 0;
    m_vertices = nullptr;
    m_triangleCount = 0;
    m_positions = nullptr;
    m_triangles = nullptr;
    if (!mesh)
        return;
    m_positions = mesh->m_vertices ? mesh->m_vertices : mesh->m_drawVertices;
    m_stride = mesh->m_stride;
    m_positionCount = mesh->m_vertexCount;
    m_triangles = mesh->m_drawIndices ? mesh->m_drawIndices : mesh->m_triangles;
    // The count must come from the same source as the indices chosen above: 36 draw indices make
    // 12 triangles.
    int fromIndices = mesh->m_drawIndices ? mesh->m_drawIndexCount / 3 : static_cast<int>(mesh->m_triangleCount);
    // A mesh without positions or indices, or with a stride too short for three floats, gets no
    // triangles, and Build then yields nothing.
    m_triangleCount = m_positions && m_triangles && m_stride >= 12 ? fromIndices : 0;
}

// Collects the edges of the triangles whose normals point along the light and cancels those met
// twice, which leaves the outline. Triangles 0,1,2 and 0,2,3 share edge 0-2, so four edges remain
// and give 24 vertices. The light must be in mesh space, and capacity counts vertices. Returns the
// vertices written, or 0 when nothing is to be drawn.
int ShadowVolume::Build(const CVector& light, float* out, int capacity)
{
    m_vertexCount = 0;
    m_vertices = out;
    if (!out || !m_edges)
        return 0;
    int edgeCount = 0;
    for (int t = 0; t < m_triangleCount; ++t)
    {
        const uint16_t* tri = m_triangles + size_t(t) * 3;
        // A triangle with an index past the vertices is left out, since Position would read beyond
        // the buffer.
        if (tri[0] >= m_positionCount || tri[1] >= m_positionCount || tri[2] >= m_positionCount)
            continue;
        CVector p0 = Position(m_positions, m_stride, tri[0]);
        CVector p1 = Position(m_positions, m_stride, tri[1]);
        CVector p2 = Position(m_positions, m_stride, tri[2]);
        CVector normal = CrossProduct(p1 - p0, p2 - p0);
        // Triangles facing against the light or edge-on to it are dropped, as are those of no
        // area, whose normal is zero.
        if (DotProduct(normal, light) <= 0.0f)
            continue;
        const uint16_t pairs[3][2] = {{tri[0], tri[1]}, {tri[1], tri[2]}, {tri[2], tri[0]}};
        for (const auto& pair : pairs)
        {
            int found = -1;
            for (int e = 0; e < edgeCount; ++e)
            {
                uint16_t a = m_edges[e * 2], b = m_edges[e * 2 + 1];
                if ((a == pair[0] && b == pair[1]) || (a == pair[1] && b == pair[0]))
                {
                    found = e;
                    break;
                }
            }
            if (found >= 0)
            {
                // The last edge moves into the gap, so removal is cheap and the list keeps no
                // order.
                --edgeCount;
                m_edges[found * 2] = m_edges[edgeCount * 2];
                m_edges[found * 2 + 1] = m_edges[edgeCount * 2 + 1];
            }
            else if (edgeCount < m_edgeCapacity)
            {
                // The direction of the edge within its triangle is kept, because the winding of
                // the wall built from it depends on that.
                m_edges[edgeCount * 2] = pair[0];
                m_edges[edgeCount * 2 + 1] = pair[1];
                ++edgeCount;
            }
            else
                return 0;  // more open edges than the list holds: not drawn
        }
    }
    // A volume that would not fit the room left is not drawn at all rather
    // than drawn open.
    if (edgeCount > capacity / 6)
        return 0;
    // AddCaster scales the light to about unit length, so the walls reach some 25 units in mesh
    // space.
    CVector offset = light * 25.0f;
    float* w = out;
    for (int e = 0; e < edgeCount; ++e)
    {
        // Each edge becomes a wall of two triangles, six vertices in all, running from the edge to
        // its shifted copy.
        CVector a = Position(m_positions, m_stride, m_edges[e * 2]);
        CVector b = Position(m_positions, m_stride, m_edges[e * 2 + 1]);
        w = Put(w, a);
        w = Put(w, b + offset);
        w = Put(w, b);
        w = Put(w, a);
        w = Put(w, a + offset);
        w = Put(w, b + offset);
        m_vertexCount += 6;
    }
    return m_vertexCount;
}

void ShadowVolume::Draw(RenderDevice* device, const CMatrix& matrix, uint32_t /*colour*/)
{
    // A volume whose build gave nothing ends here, so Render need not tell empty volumes apart.
    if (!device || m_vertexCount <= 0 || !m_vertices)
        return;
    int buffer = device->GetDynamicBuffer(kPositionFormat);
    int first = 0;
    // The device chooses where in the buffer the room starts; the draw below must begin at that
    // vertex.
    void* room = device->LockDynamicBuffer(buffer, m_vertexCount, &first, 0);
    if (!room)
        return;
    std::memcpy(room, m_vertices, size_t(m_vertexCount) * 3 * sizeof(float));
    device->UnlockBuffer(buffer);
    device->SetVertexBuffer(buffer);
    // The vertices are in mesh space, so each volume needs its own caster's matrix.
    device->SetObjectMatrix(matrix);
    device->DrawPrimitive(RENDER_TRIANGLE_LIST, first, m_vertexCount / 3);
}

// ---- ShadowVolumes

ShadowVolumes::ShadowVolumes()
{
    m_edges = static_cast<uint16_t*>(KAlloc(size_t(kMaxEdges) * 2 * sizeof(uint16_t)));
    m_vertexBuffer = static_cast<float*>(KAlloc(size_t(kMaxVertices) * 3 * sizeof(float)));
    for (int i = 0; i < kMaxCasters; ++i)
        m_volumes[i] = new ShadowVolume;
    m_buildTime = TakeGroup("sv1");
    m_drawTime = TakeGroup("sv2");
}

ShadowVolumes::~ShadowVolumes()
{
    Clear();
}

// With the pointers nulled, AddCaster refuses new casters and Render builds nothing afterwards.
void ShadowVolumes::Clear()
{
    for (ShadowVolume*& volume : m_volumes)
    {
        delete volume;
        volume = nullptr;
    }
    KFree(m_edges);
    m_edges = nullptr;
    KFree(m_vertexBuffer);
    m_vertexBuffer = nullptr;
    RenderDevice* device = Device();
    if (m_quad >= 0 && device)
        device->ReleaseVertexBuffer(&m_quad);
    m_quad = -1;
    m_casterCount = 0;
}

// Screen size and colour are written into the vertices, so a change of either shows only after
// this is called again.
void ShadowVolumes::CreateShadowQuad()
{
    RenderDevice* device = Device();
    if (!device)
        return;
    if (m_quad >= 0)
        device->ReleaseVertexBuffer(&m_quad);
    m_quad = device->CreateResource(kQuadResourceKind, 4, CStr("Shadow"), 0);
    if (m_quad < 0)
    {
        m_quad = -1;
        return;
    }
    // The corners of a virtual 1024 by 768 screen are converted to real screen coordinates.
    float x = 0, y = 0, w = 1024, h = 768;
    device->VirtualToScreen(&x, &y);
    device->VirtualToScreen(&w, &h);
    // Keeps the top byte and clears the rest: 0x80123456 becomes 0x80000000.
    uint32_t colour = m_shadowColour & 0xFF000000u;
    uint32_t* v = static_cast<uint32_t*>(device->LockVertexBuffer(m_quad, 4, nullptr, 0));
    if (!v)
        return;
    // In strip order: two corners on the left, then two on the right, so that two triangles cover
    // the quad.
    const float corners[4][2] = {{x, y + h}, {x, y}, {x + w, y + h}, {x + w, y}};
    for (int i = 0; i < 4; ++i)
    {
        float z = 0.0f, rhw = 0.1f;
        // A vertex is five 32-bit words: x, y, z, rhw and colour. The floats are copied as bits
        // into the integer buffer.
        std::memcpy(&v[i * 5 + 0], &corners[i][0], 4);
        std::memcpy(&v[i * 5 + 1], &corners[i][1], 4);
        std::memcpy(&v[i * 5 + 2], &z, 4);
        std::memcpy(&v[i * 5 + 3], &rhw, 4);
        v[i * 5 + 4] = colour;
    }
    device->UnlockBuffer(m_quad);
}

void ShadowVolumes::AddCaster(const CMatrix& world, const ModelMesh* mesh)
{
    StatTimer timer(m_buildTime);
    // Casters beyond the limit are left without a shadow.
    if (m_casterCount >= kMaxCasters || !m_volumes[m_casterCount])
        return;
    m_volumes[m_casterCount]->Init(mesh, m_edges, kMaxEdges);
    const CVector& l = m_lightDirection;
    CVector local;
    // Dot products with the matrix's first three rows turn the light into mesh space. A direction
    // has no position, so the translation row is not used.
    local.x = l.x * world.m[0][0] + l.y * world.m[0][1] + l.z * world.m[0][2];
    local.y = l.x * world.m[1][0] + l.y * world.m[1][1] + l.z * world.m[1][2];
    local.z = l.x * world.m[2][0] + l.y * world.m[2][1] + l.z * world.m[2][2];
    // Removes the scale the matrix brought in: at scale 2, (0,-1,0) becomes (0,-2,0) and returns
    // to (0,-1,0). The small term prevents a division by zero.
    float scale = 1.0f / std::sqrt(local.LengthSq() + 1.1920929e-7f);
    m_casterLights[m_casterCount] = local * scale;
    m_casterMatrices[m_casterCount] = world;
    ++m_casterCount;
}

void ShadowVolumes::Render()
{
    if (!m_enabled)
        return;
    RenderDevice* device = Device();
    m_verticesUsed = 0;
    m_built = true;
    int drawn = 0;
    {
        StatTimer timer(m_buildTime);
        for (int i = 0; i < m_casterCount && m_vertexBuffer; ++i)
        {
            int room = kMaxVertices - m_verticesUsed;
            int made = m_volumes[i]->Build(m_casterLights[i], m_vertexBuffer + size_t(m_verticesUsed) * 3, room);
            // The first volume to pass the limit ends the building; later casters are not tried,
            // and only the first drawn volumes are used below.
            if (m_verticesUsed + made > kDrawnVertexLimit)
                break;
            m_verticesUsed += made;
            ++drawn;
        }
    }
    int triangles = 0;
    if (device)
    {
        device->SetDepthTest(2, 0);
        device->SetStencilEnable(true, 0);
        device->BeginDeviceModeK(0);
        device->SetStencilFunc(7, 0);
        device->SetStencilPassOp(6, 0);
        device->SetColourWriteMask(0, 0);
        device->SetAlphaTestRef(0);
        device->BeginObjectMatrix();
        if (StencilDebug() == 0)
        {
            // One pass handles both faces where the device can do so; otherwise the volumes are
            // drawn twice with opposite culling and the second stencil operation. For 48 vertices
            // the statistics show 16 triangles or 32.
            if (device->HasCapability(kTwoSidedStencilCapability) && TwoSidedAllowed())
            {
                device->SetTwoSidedStencil(true, 0);
                device->SetBackStencilFunc(7, 0);
                device->SetBackStencilPassOp(7, 0);
                device->SetCullMode(0, 0);
                for (int i = 0; i < drawn; ++i)
                    m_volumes[i]->Draw(device, m_casterMatrices[i], 0x55FF0000);
                device->SetTwoSidedStencil(false, 0);
                triangles = m_verticesUsed / 3;
            }
            else
            {
                device->SetCullMode(2, 0);
                for (int i = 0; i < drawn; ++i)
                    m_volumes[i]->Draw(device, m_casterMatrices[i], 0x55FF0000);
                device->SetCullMode(1, 0);
                device->SetStencilPassOp(7, 0);
                for (int i = 0; i < drawn; ++i)
                    m_volumes[i]->Draw(device, m_casterMatrices[i], 0x55FF0000);
                triangles = 2 * m_verticesUsed / 3;
            }
        }
        device->EndObjectMatrix();
        device->EndDeviceModeK();
        // These are fixed values, not the ones found on entry, so a caller that needs other
        // settings must set them again.
        device->SetCullMode(2, 0);
        device->SetDepthTest(1, 0);
        device->SetColourWriteMask(15, 0);
        device->SetStencilEnable(false, 0);
    }
    AddStatLine(CStr("# of sv = ") + StrFormat("%d", drawn));
    AddStatLine(CStr("tris in svs = ") + StrFormat("%d", triangles));
}

void ShadowVolumes::DrawShadowQuad()
{
    if (!m_enabled)
        return;
    StatTimer timer(m_drawTime);
    m_built = false;
    RenderDevice* device = Device();
    if (device && StencilDebug() == 0)
    {
        device->SetDeviceStateB(0);
        device->SetDeviceStateE(0);
        device->SetDeviceStateA(2);
        device->SetStencilEnable(true, 0);
        device->SetStencilValue(0, 0);
        device->SetStencilFunc(5, 0);
        device->SetTexture(0, -1, -1.0);
        device->SetVertexBuffer(m_quad);
        device->DrawPrimitive(RENDER_TRIANGLE_STRIP, 0, 2);
        device->RestoreDeviceStateB();
        device->SetStencilEnable(false, 0);
        device->RestoreDeviceStateE();
        device->RestoreDeviceStateA();
    }
    // The volume objects stay allocated; the next AddCaster starts again at the first one.
    m_casterCount = 0;
}
