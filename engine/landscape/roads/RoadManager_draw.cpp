// RoadManager: per-frame visibility and drawing of the pieces.
#include "landscape/roads/RoadManager.h"

#include "models/AnimatedModel.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeRender.h"
#include "scene/ConvexVolume.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"

namespace {

// UpdateVisibility stamps nodes with this number and DrawRoads compares against it, so both must
// run in the same frame. Without a timer both see 0.
int32_t FrameNumber()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? static_cast<int32_t>(timer->m_frameCount) : 0;
}

using landscape_render::Device;

// Red, green and blue bytes times 1/255.
CVector ColourTimesByte(uint32_t colour)
{
    // For example 0xFF8000 becomes about (1.0, 0.502, 0); the top byte is ignored.
    const float k = 0.003921569f;
    return CVector(float((colour >> 16) & 0xFF) * k, float((colour >> 8) & 0xFF) * k, float(colour & 0xFF) * k);
}

// The scene graph's road shader of a special pass (1 ... 5).
ShaderEffect* PassShader(SceneGraph* scene, int pass)
{
    if (!scene)
        return nullptr;
    switch (pass)
    {
    case 1:
        return scene->m_roadShadowShader;
    case 2:
        return scene->m_roadProjectorShader;
    case 3:
        return scene->m_roadDetailShadowShader;
    case 4:
        return scene->m_roadLightShader;
    case 5:
        return scene->m_roadSpriteShader;
    default:
        return nullptr;
    }
}

}  // namespace

// Walks the scene graph's visible cells and stamps the current frame on each covering node whose
// bounding sphere meets the view frustum. A stamp from an earlier frame simply stops matching, so
// no flags need resetting. A node covering several cells may be stamped more than once, with the
// same value.
void RoadManager::UpdateVisibility()
{
    if (!m_coveredCells || !m_landscape)
        return;
    SceneGraph* scene = landscape_render::Scene();
    if (!scene)
        return;
    int radius = ViewDistanceSquares();
    const int32_t frame = FrameNumber();
    scene->BeginVisibleCells(0, radius);
    int x = 0, z = 0, visible = 0, ring = 0;
    while (scene->NextVisibleCell(x, z, visible, ring))
    {
        if (!visible)
            continue;
        const RoadVector<RoadNode*>* nodes = GetCoveredCell(x, z);
        if (!nodes)
            continue;
        for (RoadNode* node : *nodes)
            if (m_landscape->m_viewFrustum.IntersectsSphere(node->m_sphereCentre, node->m_sphereRadius))
                node->m_visibleFrame = frame;
    }
}

// Draws the nodes of the given cells that UpdateVisibility stamped this frame, each at most once
// per call. The early returns come before any node is flagged, so they leave no m_drawn behind.
bool RoadManager::DrawRoads(const int32_t* cells, int count, int pass, const SphereFilter* filter, bool plain)
{
    if (!m_coveredCells || m_roadsets.empty())
        return false;
    RenderDevice* device = Device();
    if (!device)
        return false;
    m_drawnNodes.clear();
    m_drawnNodes.reserve(400);
    const int32_t frame = FrameNumber();
    SceneWorld* world = landscape_render::World();
    // Without a world the light falls back to black ambient and white diffuse.
    const CVector ambient = ColourTimesByte(world ? world->GetAmbientColor() : 0);
    const CVector diffuse = ColourTimesByte(world ? world->GetDiffuseColor() : 0xFFFFFF);
    float start = 0, end = 0;
    if (m_landscape)
        m_landscape->GetViewDistances(start, end);
    const float r = landscape_render::ReduceDistFactor();
    // Holds the scaled end, the inverse of the fog range and the scaled start. With r = 1, start
    // 100 and end 500 this is (500, 0.0025, 100).
    const CVector fog(r * end, 1.0f / (r * end - r * start), r * start);
    SceneGraph* scene = landscape_render::Scene();
    if (scene)
        scene->SetupSunLight();
    const int L = LandSize();
    int triangles = 0;

    for (int c = 0; c < count && cells; ++c)
    {
        // The key 0x00030005 is column 5, row 3. Masking after the shift removes the sign bits
        // that a negative key would bring down.
        const int col = cells[c] & 0xFFFF, row = (cells[c] >> 16) & 0xFFFF;
        const RoadVector<RoadNode*>* nodes = GetCoveredCell(col, row);
        if (!nodes)
            continue;
        for (RoadNode* node : *nodes)
        {
            // A piece is listed in each cell it covers, so without the m_drawn test a long road
            // would be drawn once per cell.
            if (node->m_drawn || node->m_visibleFrame != frame)
                continue;
            if (filter && !filter->Keep(node->m_sphereCentre, node->m_sphereRadius))
                continue;
            AnimatedModel* model = GetNodeModel(node);
            if (!model)
                continue;
            // Set only once the filter and the model have passed, together with the entry in
            // m_drawnNodes that clears it again.
            node->m_drawn = true;
            m_drawnNodes.push_back(node);
            if (pass == 0)
            {
                // The main pass sets its own state per node. The depth mode pushed here is popped
                // after the node's meshes, so no exit may be added between the two.
                device->SetFogMode(1, 0);
                device->SetCullMode(2, 0);
                device->SetFillMode(2, 0);
                device->SetBlendMode(2, 0);
                device->SetAlphaTestRef(10);
                device->PushDepthMode(1);
            }
            // Comes after the main pass's settings because it overrides three of them: fog,
            // blending and the alpha reference.
            if (plain)
            {
                device->SetFogMode(0, 0);
                device->SetBlendMode(0, 0);
                device->SetAlphaTestRef(0);
            }
            // A skin number beyond the model's skins falls back to the first; number 3 on a model
            // with two skins gives 0.
            const int set = node->m_skinNumber < static_cast<int>(model->m_skins.size()) ? node->m_skinNumber : 0;
            for (int m = 0; m < model->GetMeshCount(); ++m)
            {
                const ModelMesh& mesh = model->m_meshes[m];
                device->SetMeshIndexBuffer(node->m_indexBuffer, node->m_vertexBuffer.first);
                device->SetMeshVertexBuffer(node->m_vertexBuffer);
                ShaderEffect* shader =
                    pass == 0 ? model->ApplyMaterial(mesh.GetMaterial(set)) : PassShader(scene, pass);
                const int tris = mesh.GetTriangleCount();
                if (shader)
                {
                    // Each constant is sent only if the shader has that parameter, since the main
                    // pass takes its shader from the material and the special passes from the
                    // scene graph.
                    if (shader->HasParameter(16))
                        shader->SetParameterVector(16, ambient);
                    if (shader->HasParameter(17))
                        shader->SetParameterVector(17, diffuse);
                    if (shader->HasParameter(20))
                        shader->SetParameterVector(20, fog);
                    if (shader->HasParameter(12))
                    {
                        // Scales world units to the light map, whose side is L cells of 128 units.
                        // L = 64 gives 1/8192; the second factor is negative, so z runs against
                        // the texture's v. With L = 0 both factors are 0.
                        const float inverse = L > 0 ? 1.0f / (float(L) * 128.0f) : 0.0f;
                        shader->SetParameterVector(26, CVector(inverse, -inverse, 0));
                        shader->SetParameterTexture(12, m_landscape ? m_landscape->GetLightmapTexture() : -1);
                    }
                    device->DrawIndexedRange(3, shader, 0, mesh.m_drawVertexCount, node->m_indexBuffer.first, tris);
                }
                else
                {
                    // The failure is reported and the triangles are still submitted, through the
                    // call that takes no shader.
                    AssertFailed("drawing road w/o shader", __FILE__, __LINE__);
                    device->DrawIndexedDynamic(3, 0, mesh.m_drawVertexCount, node->m_indexBuffer.first, tris);
                }
                triangles += tris;
            }
            if (pass == 0)
                device->PopDepthMode();
        }
    }
    if (pass == 0)
        landscape_render::AddStatLine("# road tris", triangles);
    // The flags are cleared before returning so that the next pass of the same frame can draw
    // these nodes again.
    for (RoadNode* node : m_drawnNodes)
        node->m_drawn = false;
    m_drawnNodes.clear();
    return true;
}
