// SceneGraph: the sun as device light 0, and the fade factor the model
// nodes draw with.
#include "scene/SceneGraph.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "plugins/RenderDevice.h"
#include "scene/SceneWorld.h"
#include "scene/SgStaticModelNode.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>
#include <cmath>

namespace {

// Unpacks a word with alpha in the top byte, then red, green and blue, into red, green, blue,
// alpha from 0 to 1: 0x80FF0000 gives 1, 0, 0 and about 0.5.
void ColourToFloats(uint32_t word, float out[4])
{
    const float scale = 0.003921569f;
    out[0] = static_cast<float>((word >> 16) & 0xFF) * scale;
    out[1] = static_cast<float>((word >> 8) & 0xFF) * scale;
    out[2] = static_cast<float>(word & 0xFF) * scale;
    out[3] = static_cast<float>((word >> 24) & 0xFF) * scale;
}

void SetSun(SceneWorld* world, const CVector& direction)
{
    RenderDevice* device = ServerRenderDevice();
    if (!device || !world)
        return;
    RenderLight light{};
    light.type = 2;
    ColourToFloats(world->GetDiffuseColor(), light.diffuse);
    ColourToFloats(world->GetAmbientColor(), light.ambient);
    light.position = direction;
    light.direction = direction;
    light.range = 1000.0f;
    device->SetLight(0, light);
    device->EnableLight(0, true);
}

}  // namespace

SceneWorld* SceneGraph::CurrentWorld() const
{
    if (m_world)
        return m_world;
    return ServerWorld();
}

void SceneGraph::DisableAllLights()
{
    if (RenderDevice* device = ServerRenderDevice())
        for (int i = 0, n = device->GetLightCount(); i < n; ++i)
            device->EnableLight(i, false);
}

void SceneGraph::SetupSunLight()
{
    SceneWorld* world = CurrentWorld();
    if (!world)
        return;
    CVector s = world->GetSunDirection();
    SetSun(world, CVector(-s.x, -s.y, -s.z));
}

// Turns the sun direction into the node's space. Each component is a dot product with one row of
// the world matrix, which for a pure rotation equals applying its inverse; translation plays no
// part. An identity matrix gives the same light as SetupSunLight.
void SceneGraph::SetupSunLightForNode(SgNode* node)
{
    SceneWorld* world = CurrentWorld();
    if (!world || !node)
        return;
    CVector s = world->GetSunDirection();
    const CMatrix& w = node->m_worldMatrix;
    CVector d;
    d.x = -(w.m[0][0] * s.x + w.m[0][1] * s.y + w.m[0][2] * s.z);
    d.y = -(w.m[1][0] * s.x + w.m[1][1] * s.y + w.m[1][2] * s.z);
    d.z = -(w.m[2][0] * s.x + w.m[2][1] * s.y + w.m[2][2] * s.z);
    SetSun(world, d);
}

// The node must not be null; a missing client, timer or device is replaced by default values.
float SceneGraph::NodeFadeFactor(SgNode* node)
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    // Outside 0..255 the divisor would reach zero or go negative.
    int alphaTest = std::min(std::max(client ? client->alphaTestWorld.GetInt() : 32, 0), 255);
    // Lowest opacity for near static models. The division is in integers: the default 32 gives 256
    // / 33 = 7 and so 1/7, about 0.143.
    float low = 1.0f / static_cast<float>(256 / (alphaTest + 1));

    // A near filter's opacity holds for the frame it was written in only:
    // a node the filter does not take again is drawn opaque.
    const int64_t frame = timer ? int64_t(timer->m_frameCount) : 0;
    const float nearOpacity = node->m_nearOpacityFrame == frame ? node->m_nearOpacity : 1.0f;

    float fade = 1.0f;
    if (node->m_deleteTime > 0)
    {
        // In the last 1500 time units before deletion the node fades out: 750 left gives 0.5, and
        // a time already past gives 0.
        int64_t left = int64_t(node->m_deleteTime) - int64_t(timer ? timer->m_frameTime : 0);
        if (left < 1500)
            fade = static_cast<float>(std::max<int64_t>(left, 0)) / 1500.0f;
    }
    // No operation keeps a view distance: 0 means the node is not faded by
    // distance, instead of drawing it fully transparent.
    float own = node->m_viewDistance;
    // Short distances scale the opacity: 10 becomes about 0.51. From 20 on the value stays above
    // 1, so the final minimum ignores it.
    if (own <= 0.0f)
        own = 1.0f;
    else if (own < 20.0f)
        own *= 0.051282052f;

    if (node->IsKindOf(SgStaticModelNode::GetStaticClass()))
    {
        int32_t trans = 0;
        ResourceServer* server = node->GetServer();
        if (server && node->m_itemId != -1 && server->QueryItem(node->m_itemId, 2, &trans) && trans != 0)
        {
            RenderDevice* device = ServerRenderDevice();
            CVector camera = device ? device->GetCameraPosition() : CVector(0, 0, 0);
            CVector diff(node->m_boundCentre.x - camera.x, node->m_boundCentre.y - camera.y,
                         node->m_boundCentre.z - camera.z);
            // Distance from the camera to the bounding sphere, less another 64. With radius 10 and
            // the camera 106 away, d is 32 and t is 0.5; fade 1 and low 0.143 then give about
            // 0.36. At d = 64 the curve reaches fade.
            float d = std::sqrt(diff.x * diff.x + diff.y * diff.y + diff.z * diff.z) - 64.0f - node->m_boundRadius;
            d = std::max(d, 0.0f);
            if (d <= 64.0f)
            {
                float t = d / 64.0f;
                float value = (fade - low) * t * t + low;
                // The minimum matters once fade is below low, where the curve would lie above
                // fade.
                return std::min(value, fade) * nearOpacity;
            }
        }
    }
    return std::min(fade, own) * nearOpacity;
}
