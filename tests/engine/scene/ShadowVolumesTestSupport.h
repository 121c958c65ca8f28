#pragma once
// Stencil shadow volume tests' fixture: meshes of positions only, and a set
// of volumes switched on and lit straight down over the scene fixture, with
// the statistics lines it leaves.
#include "SceneTestSupport.h"

#include "models/AnimatedModel.h"
#include "core/Client.h"
#include "core/KernelAlloc.h"
#include "scene/ShadowVolumes.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace test {

// The positions (stride 12) and triangles of a mesh; the mesh frees its own
// arrays.
inline void FillPositionMesh(ModelMesh& mesh, const std::vector<CVector>& points,
                             const std::vector<uint16_t>& indices)
{
    mesh.m_type = MESH_STATIC;
    mesh.m_stride = 12;
    mesh.m_vertexCount = static_cast<int32_t>(points.size());
    mesh.m_vertices = static_cast<uint8_t*>(KAlloc(points.size() * 12));
    for (size_t i = 0; i < points.size(); ++i)
    {
        const float p[3] = {points[i].x, points[i].y, points[i].z};
        std::memcpy(mesh.m_vertices + i * 12, p, 12);
    }
    mesh.m_drawVertices = mesh.m_vertices;
    mesh.m_drawIndices = static_cast<uint16_t*>(KAlloc(indices.size() * 2));
    std::memcpy(mesh.m_drawIndices, indices.data(), indices.size() * 2);
    mesh.m_drawIndexCount = static_cast<int32_t>(indices.size());
    mesh.m_triangleCount = static_cast<uint32_t>(indices.size() / 3);
}

class ShadowVolumesTest : public SceneTest
{
protected:
    ShadowVolumesTest()
    {
        volumes.reset(new ShadowVolumes);
        volumes->SetEnabled(true);
        volumes->SetLightDirection(CVector(0, -1, 0));
        host.statistics.ResetLines();  // the scene's own lines of its set-up
    }
    ~ShadowVolumesTest() override
    {
        Client* client = g_Kernel->GetClient();
        client->g_stencilShadowsDebug.SetInt(0, true);
        client->g_twoSidedStencil.SetBool(true, true);
    }
    // The statistics lines since the last call.
    std::vector<std::string> Lines()
    {
        std::vector<std::string> out;
        for (int i = 0; i < host.statistics.GetLineCount(); ++i)
            out.push_back(host.statistics.GetLine(i).c_str());
        host.statistics.ResetLines();
        return out;
    }

    std::unique_ptr<ShadowVolumes> volumes;
};

}  // namespace test
