// GSModel's geometric operations: winding, copies into the shared buffers,
// bounds, smooth normals, scaling and the debug drawing of normals.
#include "gsmodel/GSModel.h"

#include "core/Assert.h"
#include "plugins/RenderDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const float kSamePositionSq = 0.0001f * 0.0001f;

CVector Position(const float* vertices, int stride, uint32_t index)
{
    const float* v = reinterpret_cast<const float*>(reinterpret_cast<const char*>(vertices) + size_t(index) * stride);
    return CVector(v[0], v[1], v[2]);
}

float* VertexAt(float* vertices, int stride, uint32_t index)
{
    return reinterpret_cast<float*>(reinterpret_cast<char*>(vertices) + size_t(index) * stride);
}

}  // namespace

void GSModel::FlipWinding()
{
    for (uint32_t t = 0; t < m_triangleCount; ++t)
        std::swap(m_indices[t * 3], m_indices[t * 3 + 2]);
    for (uint32_t i = 0; i < m_vertexCount; ++i)
    {
        float* v = VertexAt(m_vertices, m_vertexStride, i);
        v[3] = -v[3];
        v[4] = -v[4];
        v[5] = -v[5];
    }
}

int GSModel::CopyToBuffers(void* vertexDestination, uint16_t* indexDestination)
{
    if (!vertexDestination || !indexDestination)
        return -1;
    if (m_renderVertices && m_renderVertexCount > 0)
        memcpy(vertexDestination, m_renderVertices, size_t(m_renderVertexCount) * m_vertexStride);
    if (m_renderIndices && m_renderIndexCount > 0)
        memcpy(indexDestination, m_renderIndices, size_t(m_renderIndexCount) * sizeof(uint16_t));
    return 1;
}

void GSModel::Draw()
{
    if (m_device)
        m_device->DrawIndexedDynamic(RENDER_TRIANGLE_LIST, m_baseVertex, m_renderVertexCount, m_firstIndex,
                                     m_renderIndexCount / 3);
}

void GSModel::ComputeBoundingBox()
{
    // Locals, not the members: stores into the box would alias the vertex
    // floats and keep the loop from staying in registers.
    float minX = 10000, minY = 10000, minZ = 10000, maxX = -10000, maxY = -10000, maxZ = -10000;
    for (uint32_t i = 0; i < m_vertexCount; ++i)
    {
        const float* v = VertexAt(m_vertices, m_vertexStride, i);
        minX = std::min(minX, v[0]);
        minY = std::min(minY, v[1]);
        minZ = std::min(minZ, v[2]);
        maxX = std::max(maxX, v[0]);
        maxY = std::max(maxY, v[1]);
        maxZ = std::max(maxZ, v[2]);
    }
    m_boxMin = CVector(minX, minY, minZ);
    m_boxMax = CVector(maxX, maxY, maxZ);
}

void GSModel::Scale(float factor)
{
    for (uint32_t i = 0; i < m_vertexCount; ++i)
    {
        float* v = VertexAt(m_vertices, m_vertexStride, i);
        v[0] *= factor;
        v[1] *= factor;
        v[2] *= factor;
    }
    ComputeBoundingBox();
}

// Every corner gets the average of the face normals of the corners that
// match it. The sums run over the matching corners in corner order, as a
// walk over all corners per corner would; mode 0 collects them per index in
// one pass, mode 1 finds the corners near a position through a list sorted
// by x, so neither is quadratic in the corner count.
void GSModel::ComputeNormals(int mode)
{
    QEL_ASSERT(mode == 0 || mode == 1);
    if (mode != 0 && mode != 1)
        return;
    const uint32_t corners = m_triangleCount * 3;
    for (uint32_t c = 0; c < corners; ++c)
        if (m_indices[c] >= m_vertexCount)
        {
            // Indices already moved into the shared buffer, or broken.
            QEL_ASSERT(m_indices[c] < m_vertexCount);
            return;
        }
    CVector* faces = static_cast<CVector*>(KAlloc(sizeof(CVector) * (m_triangleCount ? m_triangleCount : 1)));
    if (!faces)
        return;
    for (uint32_t t = 0; t < m_triangleCount; ++t)
    {
        CVector p0 = Position(m_vertices, m_vertexStride, m_indices[t * 3]);
        CVector p1 = Position(m_vertices, m_vertexStride, m_indices[t * 3 + 1]);
        CVector p2 = Position(m_vertices, m_vertexStride, m_indices[t * 3 + 2]);
        CVector n = CrossProduct(p0 - p1, p2 - p1);
        faces[t] = n * (1.0f / std::sqrt(n.LengthSq() + VECTOR_NORMALIZE_EPSILON));
    }
    auto write = [&](uint32_t vertex, const CVector& sum, uint32_t count) {
        if (!count)
            return;  // a position that is not a number matches nothing
        float* v = VertexAt(m_vertices, m_vertexStride, vertex);
        v[3] = sum.x / float(count);
        v[4] = sum.y / float(count);
        v[5] = sum.z / float(count);
    };
    if (mode == 0)
    {
        std::vector<CVector, KernelAllocator<CVector>> sums(m_vertexCount, CVector(0, 0, 0));
        std::vector<uint32_t, KernelAllocator<uint32_t>> counts(m_vertexCount, 0);
        for (uint32_t c = 0; c < corners; ++c)
        {
            sums[m_indices[c]] += faces[c / 3];
            ++counts[m_indices[c]];
        }
        for (uint32_t c = 0; c < corners; ++c)
            write(m_indices[c], sums[m_indices[c]], counts[m_indices[c]]);
    }
    else
    {
        std::vector<uint32_t, KernelAllocator<uint32_t>> byX(corners), near;
        for (uint32_t c = 0; c < corners; ++c)
            byX[c] = c;
        auto x = [&](uint32_t c) { return Position(m_vertices, m_vertexStride, m_indices[c]).x; };
        // Not-a-number positions sort last and match nothing.
        auto before = [&](uint32_t a, uint32_t b) {
            float xa = x(a), xb = x(b);
            return std::isnan(xb) ? !std::isnan(xa) : xa < xb;
        };
        std::sort(byX.begin(), byX.end(), before);
        std::vector<uint32_t, KernelAllocator<uint32_t>> rank(corners);
        for (uint32_t r = 0; r < corners; ++r)
            rank[byX[r]] = r;
        for (uint32_t c = 0; c < corners; ++c)
        {
            CVector pc = Position(m_vertices, m_vertexStride, m_indices[c]);
            near.clear();
            for (uint32_t r = rank[c]; r-- > 0 && pc.x - x(byX[r]) < 0.0001f;)
                near.push_back(byX[r]);
            for (uint32_t r = rank[c]; r < corners && x(byX[r]) - pc.x < 0.0001f; ++r)
                near.push_back(byX[r]);
            std::sort(near.begin(), near.end());
            CVector sum(0, 0, 0);
            uint32_t count = 0;
            for (uint32_t k : near)
                if ((Position(m_vertices, m_vertexStride, m_indices[k]) - pc).LengthSq() < kSamePositionSq)
                {
                    sum += faces[k / 3];
                    ++count;
                }
            write(m_indices[c], sum, count);
        }
    }
    KFree(faces);
}

int GSModel::DrawNormals(const CMatrix& world, float length)
{
    if (m_device)
    {
        m_device->SetDeviceStateA(0);
        m_device->SetWorldMatrix(world);
    }
    LineDrawHost* host = GetLineHost();
    for (uint32_t i = 0; i < m_vertexCount && host; ++i)
    {
        const float* v = VertexAt(m_vertices, m_vertexStride, i);
        CVector start(v[0], v[1], v[2]);
        CVector normal(v[3], v[4], v[5]);
        host->DrawLine(start, start + normal.GetNormalized() * length, 0);
    }
    if (m_device)
    {
        m_device->ResetWorldMatrix(1);
        m_device->RestoreDeviceStateA();
    }
    return static_cast<int>(m_vertexCount);
}
