#include "gsmodel/GSModel.h"

#include "core/Log.h"
#include "plugins/RenderDevice.h"

namespace {

LineDrawHost* g_lineHost = nullptr;

const GSModelMaterial kDefaultMaterial = {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};

}  // namespace

LineDrawHost* GSModel::GetLineHost()
{
    return g_lineHost;
}

void GSModel::SetLineHost(LineDrawHost* host)
{
    g_lineHost = host;
}

GSModel::GSModel(RenderDevice* device) : m_device(device), m_material(kDefaultMaterial) {}

GSModel::~GSModel()
{
    Unload();
}

void GSModel::ResetRenderFields()
{
    m_renderIndices = nullptr;
    m_renderVertices = nullptr;
    m_renderVertexCount = 0;
    m_renderIndexCount = 0;
    m_baseVertex = 0;
    m_firstIndex = 0;
}

void GSModel::Unload()
{
    for (GSModelMaterialRecord& record : m_materials)
        if (m_device)
            m_device->ReleaseTexture(&record.textureId);
        else
            record.textureId = -1;
    KFree(m_geometry);
    m_geometry = nullptr;
    KFree(m_collisionVertices);
    KFree(m_collisionTriangles);
    KFree(m_collisionPrimitives);
    m_indices = nullptr;
    m_vertices = nullptr;
    m_collisionVertices = nullptr;
    m_collisionTriangles = nullptr;
    m_collisionPrimitives = nullptr;
    m_vertexCount = m_triangleCount = 0;
    m_collisionVertexCount = m_collisionTriangleCount = m_collisionPrimitiveCount = 0;
    // The render fields pointed into the buffers just freed.
    ResetRenderFields();
}

bool GSModel::CheckModelling(const char*, int baseVertex, int firstIndex)
{
    // The sum is the highest index the shared buffer would need; past 65536
    // the 16-bit addition below would wrap onto other models' vertices.
    if (baseVertex < 0 || int64_t(baseVertex) + m_vertexCount > 65536)
        return false;
    m_renderVertices = m_vertices;
    m_renderIndices = m_indices;
    m_renderVertexCount = static_cast<int>(m_vertexCount);
    m_renderIndexCount = static_cast<int>(m_triangleCount * 3);
    // The indices already carry the base of the last placement (0 after a
    // load): moving by the difference lets the static scene place a model
    // again when it rebuilds, instead of adding one base onto another.
    // A rebuild that keeps the model where it was leaves its indices as
    // they are, so it does not walk every model's memory twice.
    int delta = baseVertex - m_baseVertex;
    if (delta != 0)
        for (uint32_t i = 0; i < m_triangleCount * 3; ++i)
            m_indices[i] = static_cast<uint16_t>(m_indices[i] + delta);
    m_baseVertex = baseVertex;
    m_firstIndex = firstIndex;
    return true;
}

void GSModel::Render(const CMatrix& world)
{
    if (!m_device)
        return;
    m_device->SetTexture(0, m_materials.empty() ? -1 : m_materials[0].textureId, -1.0);
    m_device->SetWorldMatrix(world);
    m_device->DrawIndexed(RENDER_TRIANGLE_LIST, m_baseVertex, m_renderVertexCount, m_firstIndex,
                          m_renderIndexCount / 3);
    m_device->ResetWorldMatrix(1);
}

bool GSModel::SetTexture(int index, const char* fileName)
{
    if (index < 0 || index >= static_cast<int>(m_materials.size()) || !fileName)
        return false;
    GSModelMaterialRecord& record = m_materials[index];
    if (m_device)
        m_device->ReleaseTexture(&record.textureId);
    record.textureId = m_device ? m_device->LoadTexture(fileName, 2) : -1;
    record.textureName = fileName;
    return record.textureId >= 0;
}
