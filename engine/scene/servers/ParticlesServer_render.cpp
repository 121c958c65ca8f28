// ParticlesServer: one frame's particle nodes drawn as one batch.
//
// The batch is sorted by shader effect, then by system, so that effects and
// systems change as rarely as possible. Identities are ranks, not
// addresses: an effect ranks by its first appearance in item order (no
// effect ranks first), a system by its item id; the given order breaks
// ties, so the draw order is the same in every run.
#include "scene/servers/ParticlesServer.h"

#include "particles/ParticleSystem.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "scene/SceneTerrain.h"
#include "plugins/RenderDevice.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "scene/SgNode.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"

#include <algorithm>
#include <map>

namespace {

const int kParamAmbient = 16;
const int kParamDiffuse = 17;
const int kParamFog = 20;

static_assert(ParticlesServer::kMaxNodesPerClass <= 1 << 11, "a batch entry's place fits the key's index bits");

// Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the top byte is ignored. The scale
// is about 1/255, so 0xFF8000 gives roughly (1, 0.502, 0).
CVector UnpackColour(uint32_t word)
{
    const float scale = 0.003921569f;
    return CVector(float((word >> 16) & 0xFF) * scale, float((word >> 8) & 0xFF) * scale,
                   float(word & 0xFF) * scale);
}

bool WireframeOn()
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    return client && client->lsWireframe.GetBool();
}

// The five lettered states set here are given back in EndBatch, so the two calls must stay paired.
// RenderNodes makes its early returns before this call for that reason.
void BeginBatch(RenderDevice& device)
{
    device.SetDeviceStateC(1);
    device.SetDeviceStateB(2);
    device.SetDeviceStateA(0);
    device.SetDeviceStateE(0);
    device.SetDeviceStateD(0);
    device.SetAlphaTestRef(0);
    device.SetSamplerState(0, 1, 4);
    device.SetSamplerState(0, 2, 4);
    device.SetSamplerState(1, 1, 0);
    device.SetSamplerState(1, 2, 0);
    for (int stage = 0; stage < 8; ++stage)
        device.ResetTextureStage(stage);
    if (WireframeOn())
        device.SetFillMode(1, 0);
}

void EndBatch(RenderDevice& device)
{
    device.RestoreDeviceStateC();
    device.RestoreDeviceStateB();
    device.RestoreDeviceStateA();
    device.RestoreDeviceStateE();
    device.RestoreDeviceStateD();
    device.SetAlphaTestRef(0);
}

}  // namespace

void ParticlesServer::FillShaderParams(ParticleShaderParams& params) const
{
    // The defaults are written before the world is looked up, so a missing world leaves defined
    // values and not those of an earlier batch.
    params = ParticleShaderParams();
    SceneWorld* world = ServerWorld();
    if (!world)
        return;
    params.ambient = UnpackColour(world->GetAmbientColor());
    params.diffuse = UnpackColour(world->GetDiffuseColor());
    float start = 0.0f, end = 0.0f;
    if (SceneTerrain* landscape = world->GetLandscape())
        landscape->GetViewDistances(start, end);
    // Both distances are scaled by the same factor. With r = 0.5, start = 100 and end = 300 the
    // span is 150 - 50 = 100, and the fog vector becomes (150, 0.01, 50).
    float r = world->GetReduceDistFactor();
    float span = r * end - r * start;
    // Without a landscape both distances are 0: no span to divide by.
    params.fog = CVector(r * end, span != 0.0f ? 1.0f / span : 0.0f, r * start);
}

// Builds the upper part of the sort key for each item and keeps it until the ranks are marked
// stale, so an ordinary frame pays only for the flag test.
void ParticlesServer::UpdateRanks()
{
    if (!m_ranksStale)
        return;
    std::map<const ShaderEffect*, uint64_t> effects;
    m_ranks.assign(m_items.size(), 0);
    for (size_t id = 0; id < m_items.size(); ++id)
    {
        const ParticleSystem* system = static_cast<const ParticleSystem*>(m_items[id].payload);
        const ShaderEffect* effect = system ? system->GetShader() : nullptr;
        uint64_t rank = 0;
        // An effect already in the map keeps its number; a new one gets the map's size plus one.
        // Items with effects A, none, B, A therefore get the ranks 1, 0, 2, 1.
        if (effect)
            rank = effects.emplace(effect, uint64_t(effects.size() + 1)).first->second;
        // Effects beyond the limit share the highest rank, so the rank cannot spill out of its key
        // field. They are then told apart only by item id.
        rank = std::min(rank, kMaxEffectRank);
        // The rank sits above the item id, and the low index bits stay zero for RenderNodes to
        // fill with the entry's place in the batch.
        m_ranks[id] = rank << (kSystemBits + kIndexBits) | uint64_t(id) << kIndexBits;
    }
    m_ranksStale = false;
}

// Sends each value at most once for a given params object, to the first effect that has the
// parameter. An effect without it leaves the flag set, so a later system in the batch can still
// take the value.
void ParticlesServer::SetSharedValues(ParticleSystem* system, ParticleShaderParams& params) const
{
    ShaderEffect* effect = system->GetShader();
    if (!effect)
        return;
    struct Shared
    {
        int parameter;
        const CVector* value;
        bool* pending;
    };
    const Shared shared[3] = {{kParamAmbient, &params.ambient, &params.ambientPending},
                              {kParamDiffuse, &params.diffuse, &params.diffusePending},
                              {kParamFog, &params.fog, &params.fogPending}};
    for (const Shared& s : shared)
        if (*s.pending && effect->HasParameter(s.parameter))
        {
            effect->SetParameterVector(s.parameter, *s.value);
            *s.pending = false;
        }
}

// Collects the drawable nodes, sorts their keys and draws in key order. It returns 0 when the pass
// is not handled, which includes a pass kind other than 0, and 1 otherwise, even if every node was
// skipped.
int ParticlesServer::RenderNodes(SgNode** nodes, int count, NodePassParams pass)
{
    StatTimer timing(m_renderStats);
    RenderDevice* device = ServerRenderDevice();
    if (count <= 0 || !nodes || pass.kind != 0 || !device)
        return 0;
    // At the limit or above, the surplus nodes at the end of the list are dropped. The message is
    // logged once per server and not on every frame.
    if (count >= kMaxNodesPerClass)
    {
        if (!m_tooManyLogged)
            KLOG(LOG_LEVEL_INFO, CStr("ParticlesServer::RenderNodes: ") + CStr(count) + " nodes, the batch draws the first " +
                                     CStr(kMaxNodesPerClass - 1));
        m_tooManyLogged = true;
        count = kMaxNodesPerClass - 1;
    }

    BeginBatch(*device);
    if (SceneGraph* scene = GetSceneGraph())
        scene->SetupSunLight();
    ParticleShaderParams params;
    FillShaderParams(params);

    // This has to run before the loop, which indexes m_ranks by item id and needs the table to
    // match the current items.
    UpdateRanks();
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        SgNode* node = nodes[i];
        if (!node)
            continue;
        // Property 1, read as the node keeps it: the batch reads it for
        // every node of the frame.
        ParticleNodeHandle* handle = reinterpret_cast<ParticleNodeHandle*>(node->m_userSlots[0]);
        ParticleSystem* system = GetSystem(node->m_itemId);
        if (!handle || !handle->instance || !system)
            continue;
        // The place n advances only for nodes that are kept, so m_batch has no gaps and the low
        // bits of each key point at the right entry.
        m_batch[n] = BatchEntry{node, handle->instance, system};
        m_order[n] = m_ranks[size_t(node->m_itemId)] | uint64_t(n);
        ++n;
    }
    // The place in the low bits makes all keys different. The order is therefore fully determined
    // although std::sort is not stable.
    std::sort(m_order, m_order + n);
    // The mask strips the rank and item id and leaves the place. For a key made from item 5 at
    // place 3 it yields 3.
    const uint64_t indexMask = (uint64_t(1) << kIndexBits) - 1;
    for (int k = 0; k < n; ++k)
    {
        const BatchEntry& entry = m_batch[m_order[k] & indexMask];
        SetSharedValues(entry.system, params);
        entry.system->Render(entry.node->m_worldMatrix, *entry.instance);
    }

    EndBatch(*device);
    return 1;
}
