// Player: the fade of the scenery that hides the player's vehicle.
#include "Server/Objects/Player.h"

#include "Server/DynamicScene.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "plugins/RenderDevice.h"
#include "scene/SceneWorld.h"
#include "scene/SgNode.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>
#include <cmath>

namespace {

// The camera mode in which scenery fades.
const int kFadeCameraMode = 2;

// Null without a player, without a live vehicle, or when the object is no IVehicle; each cast
// passes a null on, so one test by the caller covers all these cases.
const IVehicle* FadePlayerVehicle()
{
    const IPlayer* player = dynamic_cast<const IPlayer*>(g_Player);
    return player ? dynamic_cast<const IVehicle*>(player->GetVehicle()) : nullptr;
}

// The point is a row vector and the translation sits in the fourth row. No w is computed, so the
// matrix must not carry a projection.
CVector FadePlaceByMatrix(const CVector& p, const CMatrix& m)
{
    return CVector(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                   p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                   p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]);
}

float FadeClamp01(float v)
{
    return std::min(std::max(v, 0.0f), 1.0f);
}

// Read anew for each node, so a changed setting takes effect at once; 0.4 stands in without a
// client.
float FadeTransparencyValue()
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    return client ? client->g_transparencyValue.GetFloat() : 0.4f;
}

}  // namespace

PlayerPrototypeInfo::PlayerPrototypeInfo()
{
    SceneWorld* world = ServerWorld();
    if (SceneGraph* scene = world ? world->GetSceneGraph() : nullptr)
        scene->SetNearFilter(new OccluderFadeHandler);
}

float OccluderFadeHandler::GetFadeRadius()
{
    const IVehicle* vehicle = FadePlayerVehicle();
    RenderDevice* device = ServerRenderDevice();
    if (!vehicle || !device)
        return 0.0f;
    const CVector camera = device->GetCameraPosition();
    const CVector p = vehicle->GetPosition();
    const CVector d(p.x - camera.x, p.y - camera.y, p.z - camera.z);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) + vehicle->GetSize().z * 0.5f;
}

bool OccluderFadeHandler::ComputeFade(SgNode* node, float ratio)
{
    ServerHost* host = GetServerHost();
    RenderDevice* device = ServerRenderDevice();
    const IVehicle* vehicle = FadePlayerVehicle();
    if (!node || !host || !device || !vehicle || host->GetCameraMode() != kFadeCameraMode)
        return false;
    // The screen rectangle of the node's box placed by its world matrix.
    float left = 1e30f, right = -1e30f, top = 1e30f, bottom = -1e30f;
    // The three bits of the index choose between the two box values on each axis: corner 5 takes
    // v[3], v[1] and v[5]. All eight are needed because rotation and projection can make any
    // corner the outermost.
    for (int corner = 0; corner < 8; ++corner)
    {
        const CVector local(node->m_box.v[(corner & 1) ? 3 : 0], node->m_box.v[(corner & 2) ? 4 : 1],
                            node->m_box.v[(corner & 4) ? 5 : 2]);
        const CVector screen = device->ProjectToScreen(FadePlaceByMatrix(local, node->m_worldMatrix));
        left = std::min(left, screen.x);
        right = std::max(right, screen.x);
        top = std::min(top, screen.y);
        bottom = std::max(bottom, screen.y);
    }
    const float centreX = (left + right) * 0.5f, centreY = (top + bottom) * 0.5f;
    const float halfWidth = (right - left) * 0.5f, halfHeight = (bottom - top) * 0.5f;
    const CVector position = vehicle->GetPosition();
    const CVector car = device->ProjectToScreen(position);
    const float r = host->ProjectedScreenSize(position, 0.8f * vehicle->GetSize().x);
    // The gap on the worse axis between the node's rectangle and a square of half side r around
    // the vehicle; negative when they overlap. Centres 100 apart, a half width of 50 and r = 30
    // give 20.
    const float d = std::max(std::fabs(centreX - car.x) - halfWidth - r, std::fabs(centreY - car.y) - halfHeight - r);
    if (!(r > d))
        return false;
    // 0 while the shapes overlap, rising to 1 as the gap nears r, so scenery does not pop in or
    // out at the edge.
    const float t = FadeClamp01(d / r);
    float a = FadeTransparencyValue();
    // Blends the setting back to opaque over the last fifth of the radius. With 0.4 the result is
    // 0.4 at ratio 0.8, 0.7 at 0.9 and 1 at 1.
    if (ratio > 0.8f)
        a = ((a - 1.0f) * ratio + (0.8f - a)) * -5.0f;
    a = FadeClamp01(a);
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    node->m_nearOpacity = FadeClamp01(a + t);
    // The opacity is stamped with its frame because it is meant for this frame alone.
    node->m_nearOpacityFrame = timer ? int32_t(timer->m_frameCount) : 0;
    return true;
}
