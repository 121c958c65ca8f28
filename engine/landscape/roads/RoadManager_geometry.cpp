// RoadManager: building a node's piece and welding its seams.
#include "landscape/roads/RoadManager.h"

#include "models/AnimatedModel.h"
#include "core/GeomObject.h"
#include "core/Kernel.h"
#include "core/KernelAlloc.h"
#include "core/Log.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeRender.h"
#include "landscape/Vector2.h"
#include "landscape/WorldHost.h"

#include <cmath>
#include <cstring>

namespace {

using landscape_render::Device;

// Place of vertex k in a list, -1 when absent.
int FindInList(const RoadVector<int32_t>& list, int k)
{
    // A linear search, run for each vertex and each edge during a build; the place it returns is
    // what pairs a vertex with its neighbour's.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == k)
            return static_cast<int>(i);
    return -1;
}

bool OnSomeLevel(const CVector& p)
{
    const float limit = 1.0e6f;
    // Comparisons with NaN are false, so a position that is no number fails here just as an
    // infinite or far one does.
    return std::fabs(p.x) < limit && std::fabs(p.y) < limit && std::fabs(p.z) < limit;
}

const uint16_t* MeshTriangles(const ModelMesh& mesh)
{
    return mesh.m_triangles ? mesh.m_triangles : mesh.m_drawIndices;
}

bool TrianglesInRange(const ModelMesh& mesh)
{
    const uint16_t* triangles = MeshTriangles(mesh);
    // A mesh without a triangle array passes only when it claims no triangles; otherwise
    // BuildNodeGeometry would read through a null pointer.
    if (!triangles)
        return mesh.m_triangleCount == 0;
    for (size_t i = 0; i < size_t(mesh.m_triangleCount) * 3; ++i)
        if (triangles[i] >= mesh.m_vertexCount)
            return false;
    return true;
}

GeomObjectRoad* NewRoadGeom()
{
    Object* object = g_Kernel ? g_Kernel->New(CStr("GeomObjectRoad")) : nullptr;
    if (GeomObjectRoad* geom = dynamic_cast<GeomObjectRoad*>(object))
        return geom;
    delete object;
    return new GeomObjectRoad;
}

}  // namespace

// Bends the model along the curve from the node to its forward neighbour, sets it on the ground or
// at cliff height, welds its edges to neighbours already built, then fills the render buffers, the
// collision mesh and the bounds. A node that fails one of the early checks ends up without a
// collision mesh.
void RoadManager::BuildNodeGeometry(RoadNode* node)
{
    if (!node)
        return;
    // A mesh left from an earlier build goes with its cells; without a
    // forward link the node owns no piece.
    ReleaseNodeGeom(node);
    RoadNode* forward = node->m_links[ROAD_FWD_Z];
    if (!forward)
        return;
    AnimatedModel* model = GetNodeModel(node);
    if (!model || model->GetMeshCount() == 0 || model->m_meshes[0].m_vertexCount <= 0)
        return;
    if (!TrianglesInRange(model->m_meshes[0]))
    {
        KLOG(18, CStr("RoadManager: a road model's triangles name missing vertices; road node ") + node->GetName() +
                     " gets no piece");
        return;
    }
    // GetNodeModel has answered, so the roadset index, type and model number are good and the
    // tables can be indexed directly.
    Roadset& set = *m_roadsets[size_t(node->m_roadsetIndex)];
    const int t = node->m_type;
    const ModelMesh& mesh = model->m_meshes[0];
    const RoadEdgeLists& edges = set.m_edges[t][size_t(node->m_modelNum)];
    const RoadEdgeLists& coincident = set.m_coincident[t][size_t(node->m_modelNum)];
    const float L = set.m_length[t];
    const int vertexCount = mesh.m_vertexCount;
    const int triangleCount = static_cast<int>(mesh.m_triangleCount);

    // Inverted limits, so the first vertex replaces them. The box is kept in x and z only; the
    // height goes to m_top.
    node->m_boxMin = CVector(10000, 0, 10000);
    node->m_boxMax = CVector(-10000, 0, -10000);
    node->m_top = -1000;

    // Angle between the straight line to the forward node and the z axis. It turns the normals of
    // cliff pieces; the positions follow the curve instead.
    float theta = CVector2::SignedAngle(CVector2(forward->m_org.x - node->m_org.x, forward->m_org.z - node->m_org.z),
                                        CVector2(0, 1));
    const float c = std::cos(theta), s = std::sin(theta);

    float* positions = static_cast<float*>(KAlloc(sizeof(float) * 3 * size_t(vertexCount)));
    if (!positions)
        return;
    RenderDevice* device = Device();
    if (device)
    {
        // The buffers of an earlier build are released before their handles are overwritten, as
        // nothing else here would remember them.
        if (node->m_vertexBuffer.IsValid())
            device->ReleaseMeshVertexBuffer(&node->m_vertexBuffer);
        if (node->m_indexBuffer.IsValid())
            device->ReleaseMeshIndexBuffer(&node->m_indexBuffer);
        node->m_vertexBuffer = device->CreateMeshVertexBuffer(mesh.m_vertexFormat, vertexCount);
        node->m_indexBuffer = device->CreateMeshIndexBuffer(triangleCount * 3);
    }

    // Place every vertex on the curve and the ground, then weld the seams.
    for (int k = 0; k < vertexCount; ++k)
    {
        CVector m = RoadVertexPosition(mesh, k);
        float z = node->m_reversed ? -m.z : m.z;
        // Maps the model's z to the curve parameter. With L = 32, z = -16 gives 0, z = 0 gives 0.5
        // and z = 16 gives 1; a reversed node sends z = -16 to 1. The clamp holds back vertices
        // slightly past an end.
        float u = L != 0 ? (L * 0.5f + z) / L : 0.0f;
        u = u < 0 ? 0 : u > 1 ? 1 : u;
        CVector p = node->GetCurvePoint(u, m.x);
        if (!OnSomeLevel(p))
        {
            // Positions that are no numbers or lie far beyond any level
            // make no piece (the ground queries cannot take them).
            KLOG(18, CStr("RoadManager: road node ") + node->GetName() + " lies outside any level and gets no piece");
            // The positions have no owner yet and the buffers hold nothing useful, so both are
            // given back before leaving.
            KFree(positions);
            if (device && node->m_vertexBuffer.IsValid())
                device->ReleaseMeshVertexBuffer(&node->m_vertexBuffer);
            if (device && node->m_indexBuffer.IsValid())
                device->ReleaseMeshIndexBuffer(&node->m_indexBuffer);
            return;
        }
        // A cliff adds the model's height to the curve's own; other roads drop the curve's height
        // and lie on the terrain, or at 0 without a landscape.
        if (node->m_asCliff)
            p.y += m.y;
        else
            p.y = (m_landscape ? m_landscape->GetHeight(p.x, p.z) : 0.0f) + m.y;
        for (int e = 0; e < ROAD_LINK_COUNT; ++e)
        {
            int i = FindInList(edges.lists[e], k);
            if (i < 0)
                continue;
            CVector joined;
            // Fails while the neighbour has no piece yet. The vertex then keeps its own place, and
            // the neighbour takes it over when it is built, so one side of each pair is enough.
            if (GetJoinVertex(node, i, e, joined))
                p = joined;
            // BuildEdgeTables puts a vertex in one edge list at most, so the search ends at the
            // first hit.
            break;
        }
        positions[3 * k] = p.x;
        positions[3 * k + 1] = p.y;
        positions[3 * k + 2] = p.z;
        // Taken after the weld, so the box and the top include positions borrowed from a
        // neighbour.
        node->m_boxMin.x = std::min(node->m_boxMin.x, p.x);
        node->m_boxMin.z = std::min(node->m_boxMin.z, p.z);
        node->m_boxMax.x = std::max(node->m_boxMax.x, p.x);
        node->m_boxMax.z = std::max(node->m_boxMax.z, p.z);
        node->m_top = std::max(node->m_top, p.y);
    }
    // Vertices that repeat an edge vertex (split normals or texture seams)
    // take its placed position, so the piece has no crack of its own.
    for (int k = 0; k < vertexCount; ++k)
        for (int e = 0; e < ROAD_LINK_COUNT; ++e)
        {
            // Needs a second pass: the edge vertex being copied may have a higher number than its
            // repeat, and its welded place is final only once the first loop is done.
            if (FindInList(coincident.lists[e], k) < 0)
                continue;
            CVector mk = RoadVertexPosition(mesh, k);
            for (int32_t j : edges.lists[e])
                if ((RoadVertexPosition(mesh, j) - mk).Length() < 0.1f)
                    memcpy(positions + 3 * k, positions + 3 * j, sizeof(float) * 3);
            break;
        }

    // Vertex buffer: placed position, the model's other bytes, the normal.
    const uint8_t* source = mesh.m_vertices ? mesh.m_vertices : mesh.m_drawVertices;
    uint8_t* target = device && node->m_vertexBuffer.IsValid()
                          ? static_cast<uint8_t*>(device->LockMeshVertexBuffer(node->m_vertexBuffer))
                          : nullptr;
    if (target && source)
    {
        const size_t stride = mesh.m_stride;
        int deviceStride = device->GetVertexSize(mesh.m_vertexFormat);
        // The device's vertex may differ in size from the model's. With a stride of 32 and a
        // device size of 24, vertices are written 24 bytes apart and the last 8 source bytes are
        // dropped.
        const size_t out = deviceStride > 0 ? size_t(deviceStride) : stride;
        const size_t bytes = std::min(stride, out);
        for (int k = 0; k < vertexCount; ++k)
        {
            uint8_t* v = target + size_t(k) * out;
            memcpy(v, source + size_t(k) * stride, bytes);
            memcpy(v, positions + 3 * k, std::min<size_t>(12, bytes));
            // The normal occupies bytes 12 to 23, so a shorter vertex has no room for one.
            if (bytes < 24)
                continue;
            float n[3];
            memcpy(n, v + 12, sizeof n);
            float turned[3];
            if (node->m_asCliff)
            {
                // Mirrors the normal as the position was mirrored, then turns it about the y axis
                // by theta. With theta at 90 degrees, (0, 0, 1) becomes (1, 0, 0).
                float nz = node->m_reversed ? -n[2] : n[2];
                turned[0] = n[0] * c + nz * s;
                turned[1] = n[1];
                turned[2] = nz * c - n[0] * s;
            }
            else
            {
                // Flat roads take the ground's normal at the placed vertex so that they are lit
                // like the terrain. Without a landscape (0, 0, 1) ends up as (0, 1, 0), straight
                // up.
                CVector g = m_landscape ? m_landscape->GetNormal(positions[3 * k], positions[3 * k + 2])
                                        : CVector(0, 0, 1);
                // The terrain keeps (x, z, up); vertices want (x, up, z).
                turned[0] = g.x;
                turned[1] = g.z;
                turned[2] = g.y;
            }
            memcpy(v + 12, turned, sizeof turned);
        }
    }
    if (target)
        device->UnlockMeshVertexBuffer(node->m_vertexBuffer);

    // Collision mesh and triangles; mirroring turns the winding.
    GeomObjectRoad* geom = NewRoadGeom();
    geom->m_roadNode = node;
    // The geom and the node share this one array. ODE's trimesh data refers to the vertex and
    // index arrays without copying them, so both must stay alive and in place as long as the
    // collision mesh.
    geom->m_vertices = positions;
    geom->m_triMeshData = dGeomTriMeshDataCreate();
    // At least one triangle's room is requested, so a model without triangles does not ask for
    // zero bytes.
    int32_t* indices = static_cast<int32_t*>(KAlloc(sizeof(int32_t) * 3 * size_t(triangleCount > 0 ? triangleCount : 1)));
    geom->m_indices = indices;
    uint16_t* drawn = device && node->m_indexBuffer.IsValid() ? device->LockMeshIndexBuffer(node->m_indexBuffer) : nullptr;
    int written = 0;
    for (int i = 0; i < triangleCount && indices; ++i)
    {
        const uint16_t* tri = MeshTriangles(mesh) + 3 * i;
        uint16_t a = tri[0], b = tri[1], d = tri[2];
        // A reversed piece has z negated but x unchanged, which is a reflection and would turn its
        // faces over. Swapping the outer indices, (0, 1, 2) to (2, 1, 0), turns them back for
        // drawing and collision alike.
        if (node->m_reversed)
            std::swap(a, d);
        if (drawn)
        {
            drawn[3 * i] = a;
            drawn[3 * i + 1] = b;
            drawn[3 * i + 2] = d;
        }
        indices[3 * i] = a;
        indices[3 * i + 1] = b;
        indices[3 * i + 2] = d;
        ++written;
    }
    if (drawn)
        device->UnlockMeshIndexBuffer(node->m_indexBuffer);
    // Both strides are 12 bytes: three floats per vertex and three 32-bit indices per triangle. If
    // the index array could not be allocated, written is 0 and the mesh is built empty.
    dGeomTriMeshDataBuildSingle(geom->m_triMeshData, positions, 12, vertexCount, indices, written * 3, 12);
    geom->SetGeom(dCreateTriMesh(WorldRootSpace(), geom->m_triMeshData, nullptr, nullptr, nullptr));
    node->m_geom = geom;
    // From here on neighbours can weld to this piece, because GetEdgeVertex refuses a node whose
    // m_positions is null. Setting it last keeps half-placed vertices out of their reach.
    node->m_positions = positions;

    // Bounding sphere over the edge vertices.
    CVector low(10000, 10000, 10000), high(-10000, -10000, -10000);
    for (int e = 0; e < ROAD_LINK_COUNT; ++e)
        for (int32_t k : edges.lists[e])
        {
            const float* p = positions + 3 * k;
            low = CVector(std::min(low.x, p[0]), std::min(low.y, p[1]), std::min(low.z, p[2]));
            high = CVector(std::max(high.x, p[0]), std::max(high.y, p[1]), std::max(high.z, p[2]));
        }
    node->m_sphereCentre = CVector((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f);
    float dx = high.x - low.x, dy = high.y - low.y, dz = high.z - low.z;
    // Half the diagonal of the box around the edge vertices. Extents of 6, 2 and 3 give a diagonal
    // of 7 and a radius of 3.5. UpdateVisibility and the draw filter both test this sphere.
    node->m_sphereRadius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Finds the piece across the given edge and the link slot by which it points back, then reads
// vertex i of that slot's edge. False means there is nothing to weld to, and the caller keeps its
// own position.
bool RoadManager::GetJoinVertex(const RoadNode* node, int i, int edge, CVector& out) const
{
    const RoadNode* m = nullptr;
    const RoadNode* a = node;
    switch (edge)
    {
    case ROAD_FWD_Z:
        m = node->m_links[ROAD_FWD_Z];
        if (!m)
            return false;
        // Where the forward node has a twin with a road behind it, the piece to meet is that
        // road's, so the search moves to the twin's back neighbour and looks for its link to the
        // twin.
        if (m->m_twin && m->m_twin->m_links[ROAD_BACK_Z])
        {
            a = m->m_twin;
            m = a->m_links[ROAD_BACK_Z];
        }
        break;
    case ROAD_BACK_Z:
        m = node->m_links[ROAD_BACK_Z];
        if (!m)
        {
            if (!node->m_twin || !node->m_twin->m_links[ROAD_FWD_Z])
                return false;
            // The twin's first empty link slot is taken.
            m = node->m_twin;
            a = nullptr;
        }
        break;
    case ROAD_FWD_X:
    case ROAD_BACK_X:
        m = node->m_links[edge];
        if (!m)
            return false;
        break;
    default:
        return false;
    }
    // The neighbour's slot number doubles as the number of its edge. If no slot points back the
    // link is one-sided and no weld is made.
    for (int k = 0; k < ROAD_LINK_COUNT; ++k)
        if (m->m_links[k] == a)
            return GetEdgeVertex(m, i, k, out);
    return false;
}

bool RoadManager::GetEdgeVertex(const RoadNode* m, int i, int k, CVector& out) const
{
    if (!m || !m->m_positions || k < 0 || k >= ROAD_LINK_COUNT)
        return false;
    AnimatedModel* model = GetNodeModel(m);
    if (!model)
        return false;
    // A reversed piece has its model's ends exchanged, so edge 0 is read from list 1 and edge 1
    // from list 0; the sides stay as they are.
    if (m->m_reversed && k < 2)
        k = 1 - k;
    const RoadVector<int32_t>& list =
        m_roadsets[size_t(m->m_roadsetIndex)]->m_edges[m->m_type][size_t(m->m_modelNum)].lists[k];
    const int n = static_cast<int>(list.size());
    // Facing edges may have different vertex counts. A position past the shorter list gets no
    // partner and stays unwelded.
    if (i < 0 || i >= n)
        return false;
    // Facing lists are sorted the same way along their edge: one of the
    // two is read backwards so that facing vertices pair up.
    bool backwards = false;
    const RoadNode* fx = m->m_links[ROAD_FWD_X];
    const RoadNode* bx = m->m_links[ROAD_BACK_X];
    // True when n exists and its given slot points back at this node; it shows which end of the
    // neighbour meets the junction's side.
    auto inSlot = [m](const RoadNode* n, int slot) { return n && n->m_links[slot] == m; };
    switch (m->m_type)
    {
    case ROAD_JUNCTION4:
        backwards = (k == 2 && inSlot(fx, 0)) || (k == 3 && inSlot(bx, 1));
        break;
    case ROAD_JUNCTION3:
        backwards = (k == 2 && (m->m_reversed ? inSlot(fx, 1) : inSlot(fx, 0))) ||
                    (k == 3 && (m->m_reversed ? inSlot(bx, 0) : inSlot(bx, 1)));
        break;
    case ROAD_STRAIGHT:
        backwards = (k == 0 && m->m_links[ROAD_FWD_Z] && m->m_links[ROAD_FWD_Z]->m_twin) ||
                    (k == 1 && m->m_twin);
        break;
    default:
        break;
    }
    // With five vertices in the list, i = 1 reads entry 3 backwards and entry 1 forwards.
    int vertex = list[size_t(backwards ? n - 1 - i : i)];
    const ModelMesh& mesh = model->m_meshes[0];
    if (vertex < 0 || vertex >= mesh.m_vertexCount)
        return false;
    const float* p = m->m_positions + 3 * vertex;
    out = CVector(p[0], p[1], p[2]);
    return true;
}

// Moves the point at right angles onto one side line of the road from the node to its forward
// neighbour. It is left unchanged without a node, a forward link or a roadset, or when both nodes
// share one place.
void RoadManager::ProjectToRoadSide(const RoadNode* node, float& x, float& z) const
{
    const RoadNode* f = node ? node->m_links[ROAD_FWD_Z] : nullptr;
    Roadset* set = node ? GetRoadset(node->m_roadsetIndex) : nullptr;
    if (!f || !set)
        return;
    float dx = f->m_org.x - node->m_org.x, dz = f->m_org.z - node->m_org.z;
    float length = std::sqrt(dx * dx + dz * dz);
    if (length <= 0)
        return;
    dx /= length;
    dz /= length;
    // The line parallel to the segment, half the type's width to the side
    // of the perpendicular (-dz, dx).
    float half = 0.5f * set->m_width[node->m_type];
    float ox = node->m_org.x - dz * half, oz = node->m_org.z + dx * half;
    // For a segment from (0, 0) to (0, 10) and a width of 8, the line passes through (-4, 0); the
    // point (3, 7) has along = 7 and moves to (-4, 7). The distance is not clamped, so the result
    // may lie beyond either end.
    float along = (x - ox) * dx + (z - oz) * dz;
    x = ox + along * dx;
    z = oz + along * dz;
}
