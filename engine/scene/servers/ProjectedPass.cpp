// The projected pass pieces the lights, projectors, decals and sprites
// servers share.
#include "scene/servers/ProjectedPass.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "scene/SceneTerrain.h"
#include "plugins/RenderDevice.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"

namespace {

// Half the diagonal of a 128-unit cell, a little short of it.
const float kCellRadius = 128.0f * 0.707f;

// Both ends of the pass use this, so stage 1 is back at 0 and 0 whatever was drawn in between.
void SetPassSamplers(RenderDevice& device, int stage0Filter, int stage0Mip)
{
    device.SetSamplerState(0, 1, stage0Filter);
    device.SetSamplerState(0, 2, stage0Mip);
    device.SetSamplerState(1, 1, 0);
    device.SetSamplerState(1, 2, 0);
}

}  // namespace

void SetShaderFloat(ShaderEffect* shader, int parameter, float value)
{
    if (shader)
        shader->SetParameterFloat(parameter, value);
}

void BeginLitPass(RenderDevice& device, int stage0Filter, int stage0Mip)
{
    SceneGraph::BeginProjectedPass();
    device.SetDeviceStateC(2);
    device.SetAlphaTestRef(0);
    device.SetDeviceStateD(0);
    device.SetDeviceStateA(92);
    device.SetDeviceStateE(0);
    SetPassSamplers(device, stage0Filter, stage0Mip);
}

void EndLitPass(RenderDevice& device)
{
    SceneGraph::EndProjectedPass();
    device.RestoreDeviceStateC();
    device.SetAlphaTestRef(0);
    device.RestoreDeviceStateD();
    device.RestoreDeviceStateA();
    device.RestoreDeviceStateE();
    SetPassSamplers(device, 4, 1);
}

void WalkLitCells(SceneGraph* scene, SceneTerrain* landscape, int far, const SphereFilter& reach,
                  ShaderEffect* ground, NodeSet& lit, CellKeys& cells, int32_t& cellCount)
{
    // A ring limit of 0 walks no ring at all.
    if (!scene || far <= 0 || !scene->BeginVisibleCells(0, far))
        return;
    // The scene keeps the position of the walk. Each step returns the next cell, and cells
    // reported as not visible are passed over before any height query or drawing.
    int x = 0, z = 0, visible = 0, ring = 0;
    while (scene->NextVisibleCell(x, z, visible, ring))
    {
        if (!visible)
            continue;
        // Without a landscape both heights stay 0, so the cell is tested at height 0 and its nodes
        // are still gathered.
        float low = 0, high = 0;
        if (landscape)
            landscape->GetCellHeightRange(x, z, low, high);
        // Cell indices count 128-unit squares, and the half moves from the corner to the middle.
        // Cell (2, -1) with heights 10 to 30 has its centre at (320, 20, -64).
        CVector centre((static_cast<float>(x) + 0.5f) * 128.0f, (low + high) * 0.5f,
                       (static_cast<float>(z) + 0.5f) * 128.0f);
        if (!reach.Keep(centre, kCellRadius))
            continue;
        if (landscape)
            landscape->DrawProjectedCell(x, z, ground);
        // The caller needs the keys after the walk, to draw the roads of just these cells. The
        // lists and the count are added to and not cleared here, so one counter can run over
        // several walks.
        cells.push_back(SceneGraph::CellListKey(x, z));
        scene->CollectLitNodes(x, z, reach, lit);
        cellCount += 1;
    }
}

void DrawLitModels(RenderDevice& device, const NodeSet& lit, const NodePassParams& pass)
{
    ServerHost* host = GetServerHost();
    ResourceServer* models = host ? host->GetServers().animatedModels : nullptr;
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    // The render call wants a plain array of node pointers, so the set is copied into a vector
    // that lives until the batch is drawn.
    std::vector<SgNode*, KernelAllocator<SgNode*>> nodes = lit.Snapshot();
    device.SetAlphaTestRef(client ? client->alphaTestWorld.GetInt() : 32);
    if (models)
        models->RenderNodes(nodes.data(), static_cast<int>(nodes.size()), pass);
    device.SetAlphaTestRef(0);
}
