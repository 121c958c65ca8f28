// DecalPool: clipping decals to their box, the ring buffers, moving decals
// onto a new surface, and drawing.
#include "scene/DecalPool.h"

#include "NodeSupport.h"
#include "core/GeomRay.h"
#include "ode/OdeLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Cuts decals out of a target's triangles and keeps them in fixed vertex and index buffers used as
// a ring. AddDecal clips the geometry into scratch arrays through BuildGeometry, lets FindRoom
// choose a place, dropping the oldest decals if needed, and has WriteBuilt copy it into the locked
// buffers. The records run from oldest to newest and must agree with the write positions and draw
// counts. RetargetDecals moves or rebuilds the records and packs them from the start of the
// buffers. Draw submits the whole used range in one call.
const int kVertexBytes = 20;  // x, y, z, u, v

float Dot(const CVector& a, const CVector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

CVector Cross(const CVector& a, const CVector& b)
{
    return CVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

CVector Sub(const CVector& a, const CVector& b)
{
    return CVector(a.x - b.x, a.y - b.y, a.z - b.z);
}

float Length(const CVector& v)
{
    return std::sqrt(Dot(v, v));
}

// The stride is in bytes and the position is its first twelve. Copying with memcpy keeps the read
// valid when the vertex data is not aligned for floats.
CVector VertexAt(const DecalTarget& target, uint32_t index)
{
    float xyz[3];
    memcpy(xyz, target.vertices + size_t(index) * size_t(target.stride), sizeof xyz);
    return CVector(xyz[0], xyz[1], xyz[2]);
}

// The ray the moved decals are found again with, in a space of its own,
// made on first use and destroyed when the program ends.
struct RetargetRay
{
    ~RetargetRay()
    {
        // The ray goes before its space: an ODE space by default destroys the geoms still inside
        // it, which would leave the GeomRay holding one that is gone.
        delete ray;
        if (space)
            OdeLayer::dSpaceDestroy(space);
    }
    GeomRay* Get()
    {
        if (!ray)
        {
            space = dSimpleSpaceCreate(nullptr);
            ray = CreateGeomRay(space, nullptr, 2.0f);
        }
        return ray;
    }
    dSpaceID space = nullptr;
    GeomRay* ray = nullptr;
};

RetargetRay g_retargetRay;

}  // namespace

DecalPool::DecalPool()
{
    // Without a device no buffers are created, but AddDecal still keeps its records; the code that
    // locks or draws checks for the device again.
    if (RenderDevice* device = nodes::Device())
    {
        m_indexBuffer = device->CreateMeshIndexBuffer(kIndices);
        m_vertexBuffer = device->CreateMeshVertexBuffer(1, kVertices);
    }
}

DecalPool::~DecalPool()
{
    if (RenderDevice* device = nodes::Device())
    {
        device->ReleaseMeshIndexBuffer(&m_indexBuffer);
        device->ReleaseMeshVertexBuffer(&m_vertexBuffer);
    }
}

// Leaves its result in the scratch arrays, where the next build replaces it, so a caller must
// write it out first. The normal and axis are used as given: they have to be perpendicular unit
// vectors for the box to have the stated size.
void DecalPool::BuildGeometry(const DecalDesc& decal, const DecalTarget& target)
{
    const CVector& p = decal.position;
    const CVector& n = decal.normal;
    const CVector& a = decal.axis;
    CVector b = Cross(n, a);
    // Remembered even when clipping leaves nothing. RetargetDecals builds through here too, so
    // AddDecal's distance test may compare with a moved decal.
    memcpy(m_lastDecal, &p, 3 * sizeof(float));
    m_lastDecal[3] = n.x, m_lastDecal[4] = n.y, m_lastDecal[5] = n.z;
    const CVector normals[6] = {a, CVector(-a.x, -a.y, -a.z), b, CVector(-b.x, -b.y, -b.z),
                                CVector(-n.x, -n.y, -n.z), n};
    // A point x is inside a plane when normal · x + d >= 0. With width 4 the first two planes give
    // -2 <= a · (x - p) <= 2. The depth counts to both sides of the centre, so the box is twice as
    // thick as depth.
    const float d[6] = {decal.width / 2 - Dot(a, p), decal.width / 2 + Dot(a, p),
                        decal.height / 2 - Dot(b, p), decal.height / 2 + Dot(b, p),
                        decal.depth + Dot(n, p),      decal.depth - Dot(n, p)};
    for (int i = 0; i < 6; ++i)
    {
        m_planes[i][0] = normals[i].x, m_planes[i][1] = normals[i].y, m_planes[i][2] = normals[i].z;
        m_planes[i][3] = d[i];
    }
    m_builtVertexCount = 0;
    m_builtTriangleCount = 0;
    CollectTriangles(decal, target);
    for (int i = 0; i < m_builtVertexCount; ++i)
    {
        CVector r = Sub(m_builtVertices[i], p);
        // Maps the box onto the texture: with width 4, an offset along the axis of -2 gives u = 0,
        // the centre 0.5 and +2 gives 1.
        m_builtUVs[i][0] = Dot(a, r) / decal.width + 0.5f;
        m_builtUVs[i][1] = Dot(b, r) / decal.height + 0.5f;
    }
}

void DecalPool::CollectTriangles(const DecalDesc& decal, const DecalTarget& target)
{
    // A position needs three floats, so a stride below 12 cannot hold one.
    if (!target.triangles || !target.vertices || target.stride < 12)
        return;
    for (int t = 0; t < target.triangleCount; ++t)
    {
        const uint32_t* tri = target.triangles + 3 * t;
        CVector points[9] = {VertexAt(target, tri[0]), VertexAt(target, tri[1]), VertexAt(target, tri[2])};
        // The cross product is not normalised, so the test below scales the limit by its length
        // instead. A triangle without area gives 0 <= 0 and is skipped, as is one facing away from
        // the decal normal.
        CVector c = Cross(Sub(points[1], points[0]), Sub(points[2], points[0]));
        // Triangles seen more edge-on than about 75.5° get no decal.
        if (Dot(c, decal.normal) <= 0.25f * Length(c))
            continue;
        int count = ClipToBox(points, 3);
        // A full scratch array ends the search but keeps the polygons gathered so far, so on a
        // dense mesh the decal is cut short rather than rejected.
        if (count > 0 && !AddPolygon(count, points))
            return;
    }
}

// A triangle clipped by six planes keeps at most nine points.
int DecalPool::ClipToBox(CVector* points, int count)
{
    CVector out[9];
    // Cuts the convex polygon by one plane after another, each pass working on the result of the
    // last. A plane adds at most one point, hence 3 + 6 = 9.
    for (int plane = 0; plane < 6 && count > 0; ++plane)
    {
        const float* pl = m_planes[plane];
        CVector n(pl[0], pl[1], pl[2]);
        int kept = 0;
        for (int i = 0; i < count; ++i)
        {
            // The previous point, wrapping from the first to the last so that the closing edge is
            // clipped too.
            const CVector& q = points[(i + count - 1) % count];
            const CVector& c = points[i];
            bool cIn = Dot(n, c) + pl[3] >= 0, qIn = Dot(n, q) + pl[3] >= 0;
            if (cIn != qIn && kept < 9)
            {
                // The share of the way from c to q at which the edge meets the plane. With c at
                // distance 1 and q at -3, t is 1 / 4. The crossing is stored before c, which keeps
                // the points in order round the polygon.
                float t = (Dot(n, c) + pl[3]) / Dot(n, Sub(c, q));
                out[kept++] = CVector(c.x * (1 - t) + q.x * t, c.y * (1 - t) + q.y * t, c.z * (1 - t) + q.z * t);
            }
            if (cIn && kept < 9)
                out[kept++] = c;
        }
        count = kept;
        for (int i = 0; i < count; ++i)
            points[i] = out[i];
    }
    return count;
}

bool DecalPool::AddPolygon(int count, const CVector* points)
{
    // Tested before anything is written, so a refused polygon leaves the arrays as they were. The
    // >= means a build holds at most kBuilt - 1 vertices.
    if (m_builtVertexCount + count >= kBuilt)
        return false;
    int s = m_builtVertexCount;
    for (int i = 2; i < count && m_builtTriangleCount < kBuilt; ++i)
    {
        // Splits the polygon into a fan round its first point: four points starting at 10 become
        // (10, 11, 12) and (10, 12, 13).
        uint32_t* tri = m_builtTriangles[m_builtTriangleCount++];
        tri[0] = uint32_t(s), tri[1] = uint32_t(s + i - 1), tri[2] = uint32_t(s + i);
    }
    for (int i = 0; i < count; ++i)
        m_builtVertices[s + i] = points[i];
    m_builtVertexCount = static_cast<uint16_t>(s + count);
    return true;
}

// Sets the write positions to a free stretch of nv vertices and ni indices and returns true on
// every path. It ends because each round returns, drops a record, or rewinds to 0, after which the
// first branch cannot be taken until records are dropped.
bool DecalPool::FindRoom(int nv, int ni)
{
    for (;;)
    {
        if (m_records.empty())
        {
            m_vertexWrite = 0;
            m_indexWrite = 0;
            m_drawVertexCount = nv;
            m_drawIndexCount = ni;
            return true;
        }
        const DecalRecord& oldest = m_records.front();
        // The write position is past the oldest decal, so the used part is one stretch and the
        // free space is the tail. The draw counts grow with it.
        if (m_indexWrite > oldest.firstIndex && m_vertexWrite > oldest.firstVertex)
        {
            if (kIndices - m_indexWrite >= ni && kVertices - m_vertexWrite >= nv)
            {
                m_drawVertexCount = m_vertexWrite + nv;
                m_drawIndexCount = m_indexWrite + ni;
                return true;
            }
            // The tail is too short. Both buffers rewind together, since a record's vertices and
            // indices must stay on the same lap; the draw counts keep the old end because decals
            // up there are still shown.
            m_vertexWrite = 0;
            m_indexWrite = 0;
            continue;
        }
        // Here the free space is the gap up to the oldest decal. With writing at 30 and the oldest
        // at 90, 60 indices fit; otherwise the oldest is dropped and the gap measured again.
        if (oldest.firstIndex - m_indexWrite >= ni && oldest.firstVertex - m_vertexWrite >= nv)
            return true;
        m_records.pop_front();
        // The new oldest decal starts at 0, so nothing of the previous lap is left and the drawn
        // range shrinks to the write position.
        if (!m_records.empty() && m_records.front().firstIndex == 0)
        {
            m_drawVertexCount = m_vertexWrite;
            m_drawIndexCount = m_indexWrite;
        }
    }
}

// Either pointer may be null, which lets AddDecal write the two buffers under separate locks.
// Indices are local to the build and are shifted by firstVertex: local 2 at 100 is stored as 102,
// and the sum has to fit 16 bits.
void DecalPool::WriteBuilt(uint16_t* indices, uint8_t* vertices, int firstIndex, int firstVertex)
{
    for (int t = 0; indices && t < m_builtTriangleCount; ++t)
        for (int k = 0; k < 3; ++k)
            indices[firstIndex + 3 * t + k] = static_cast<uint16_t>(m_builtTriangles[t][k] + uint32_t(firstVertex));
    for (int i = 0; vertices && i < m_builtVertexCount; ++i)
    {
        float v[5] = {m_builtVertices[i].x, m_builtVertices[i].y, m_builtVertices[i].z, m_builtUVs[i][0],
                      m_builtUVs[i][1]};
        memcpy(vertices + size_t(firstVertex + i) * kVertexBytes, v, sizeof v);
    }
}

void DecalPool::AddDecal(const DecalDesc& decal, const DecalTarget& target)
{
    CVector last(m_lastDecal[0], m_lastDecal[1], m_lastDecal[2]);
    // Skips a decal almost on top of the last one built: for a 2 by 1 decal, any centre closer
    // than 0.2.
    if (Length(Sub(decal.position, last)) < 0.2f * std::min(decal.width, decal.height))
        return;
    BuildGeometry(decal, target);
    if (m_builtVertexCount == 0 || m_builtTriangleCount == 0)
        return;
    int nv = m_builtVertexCount, ni = 3 * m_builtTriangleCount;
    // Has to come before the record is made, since it may rewind the write positions that the
    // record stores.
    FindRoom(nv, ni);
    m_records.push_back(DecalRecord{decal, target.owner, m_vertexWrite, m_indexWrite, uint16_t(nv), ni});
    RenderDevice* device = nodes::Device();
    if (uint16_t* indices = device ? device->LockMeshIndexBuffer(m_indexBuffer) : nullptr)
    {
        WriteBuilt(indices, nullptr, m_indexWrite, m_vertexWrite);
        // Stale triangles between the new end and the oldest decal become
        // degenerate, since Draw covers them.
        for (int i = m_indexWrite + ni; i < m_records.front().firstIndex; ++i)
            indices[i] = 0;
        device->UnlockMeshIndexBuffer(m_indexBuffer);
    }
    m_indexWrite += ni;
    if (void* vertices = device ? device->LockMeshVertexBuffer(m_vertexBuffer) : nullptr)
    {
        WriteBuilt(nullptr, static_cast<uint8_t*>(vertices), m_indexWrite, m_vertexWrite);
        device->UnlockMeshVertexBuffer(m_vertexBuffer);
    }
    m_vertexWrite = static_cast<uint16_t>(m_vertexWrite + nv);
}

void DecalPool::RetargetDecals(const DecalTarget& target)
{
    RenderDevice* device = nodes::Device();
    uint16_t* indices = device ? device->LockMeshIndexBuffer(m_indexBuffer) : nullptr;
    uint8_t* vertices = device ? static_cast<uint8_t*>(device->LockMeshVertexBuffer(m_vertexBuffer)) : nullptr;
    std::vector<uint16_t, KernelAllocator<uint16_t>> oldIndices;
    std::vector<uint8_t, KernelAllocator<uint8_t>> oldVertices;
    if (indices && vertices)
    {
        // The old contents are copied out first because packing overwrites them: after a wrap the
        // oldest decal lies high in the buffer and is moved to 0, over newer ones not yet handled.
        oldIndices.assign(indices, indices + m_drawIndexCount);
        oldVertices.assign(vertices, vertices + size_t(m_drawVertexCount) * kVertexBytes);
    }
    int a = 0, c = 0;
    Records kept;
    for (DecalRecord record : m_records)
    {
        if (record.owner == target.previousOwner)
        {
            GeomRay* ray = g_retargetRay.Get();
            // A continue in this branch drops the decal: there is no new surface, the ray misses
            // it, or clipping leaves nothing.
            if (!ray || !target.owner || !target.owner->GetGeom())
                continue;
            const CVector& p = record.decal.position;
            const CVector& n = record.decal.normal;
            // Starts one normal's length behind the old centre and points out through it, so the
            // new surface may lie on either side of the old one.
            OdeLayer::dGeomSetPosition(ray->GetGeom(), p.x - n.x, p.y - n.y, p.z - n.z);
            ray->SetDirection(n);
            dContactGeom contacts[3];
            int hits = dCollide(ray->GetGeom(), target.owner->GetGeom(), 3, contacts, sizeof(dContactGeom));
            if (hits <= 0)
                continue;
            // Takes the contact nearest the old centre; squared distances are enough for
            // comparing.
            int best = 0;
            double bestDistance = 1e30;
            for (int i = 0; i < hits; ++i)
            {
                double dx = contacts[i].pos[0] - p.x, dy = contacts[i].pos[1] - p.y, dz = contacts[i].pos[2] - p.z;
                double d = dx * dx + dy * dy + dz * dz;
                if (d < bestDistance)
                    bestDistance = d, best = i;
            }
            const dContactGeom& hit = contacts[best];
            DecalDesc moved = record.decal;
            moved.position = CVector(float(hit.pos[0]), float(hit.pos[1]), float(hit.pos[2]));
            CVector hn(float(hit.normal[0]), float(hit.normal[1]), float(hit.normal[2]));
            moved.normal = hn.GetNormalized();
            // The old axis need not lie in the new surface, so a new one is derived. Normal (0, 0,
            // 1) gives (-1, 0, 0); a normal along Y gives a zero product and falls back to (1, 0,
            // 0).
            CVector side = Cross(moved.normal, CVector(0, 1, 0));
            moved.axis = Length(side) < 0.00001f ? CVector(1, 0, 0) : side.GetNormalized();
            BuildGeometry(moved, target);
            if (m_builtVertexCount == 0 || m_builtTriangleCount == 0)
                continue;
            // When the buffers are full the loop ends, so this decal and the newer ones after it
            // are dropped.
            if (c + 3 * m_builtTriangleCount > kIndices || a + m_builtVertexCount > kVertices)
                break;
            record = DecalRecord{moved, target.owner, uint16_t(a), c, m_builtVertexCount, 3 * m_builtTriangleCount};
            WriteBuilt(indices, vertices, c, a);
        }
        else
        {
            if (c + record.indexCount > kIndices || a + record.vertexCount > kVertices)
                break;
            if (indices && vertices)
            {
                memcpy(vertices + size_t(a) * kVertexBytes, oldVertices.data() + size_t(record.firstVertex) * kVertexBytes,
                       size_t(record.vertexCount) * kVertexBytes);
                // Indices are absolute and follow their vertices: index 105 of a decal moved from
                // vertex 100 to 40 becomes 45.
                for (int i = 0; i < record.indexCount; ++i)
                    indices[c + i] =
                        static_cast<uint16_t>(oldIndices[size_t(record.firstIndex + i)] - record.firstVertex + a);
            }
            record.firstVertex = uint16_t(a);
            record.firstIndex = c;
        }
        a += record.vertexCount;
        c += record.indexCount;
        kept.push_back(record);
    }
    m_records.swap(kept);
    // The decals now lie in one stretch from 0, so the write positions and the drawn range end at
    // the same place, as FindRoom expects of an unwrapped ring.
    m_vertexWrite = uint16_t(a);
    m_drawVertexCount = a;
    m_indexWrite = m_drawIndexCount = c;
    if (indices)
        device->UnlockMeshIndexBuffer(m_indexBuffer);
    if (vertices)
        device->UnlockMeshVertexBuffer(m_vertexBuffer);
}

void DecalPool::Draw(int textureId)
{
    RenderDevice* device = nodes::Device();
    if (!device)
        return;
    device->SetTexture(0, textureId, -1.0);
    device->SetMeshVertexBuffer(m_vertexBuffer);
    device->SetMeshIndexBuffer(m_indexBuffer, m_vertexBuffer.first);
    CMatrix m = CMatrix::Identity();
    // Scales about the origin: a vertex 10 units out is drawn at 10.12, which holds decals on a
    // surface around the origin slightly off it instead of at equal depth.
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 1.012f;
    device->SetWorldMatrix(m);
    // One call covers everything from 0 to the draw counts, including the gap that AddDecal filled
    // with degenerate triangles.
    device->DrawIndexed(3, m_vertexBuffer.first, m_drawVertexCount, m_indexBuffer.first, m_drawIndexCount / 3);
    device->ResetWorldMatrix(1);
}
