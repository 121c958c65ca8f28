// Points on the ground and inside the world.
#include "Server/Utils.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "landscape/CollisionCell.h"

#include <algorithm>

CVector GetPointOnGround(const CVector& point, bool useCollisionScene, int flag)
{
    // The height stays 0 when the client is asked for but there is none. With the collision scene
    // the ray's answer is taken as it is, and the client is not asked.
    float height = 0.0f;
    if (useCollisionScene)
        height = GetGroundHeightByRay(point.x, point.z, flag);
    else if (Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr)
        height = client->GetGroundHeight(point.x, point.z);
    return CVector(point.x, height, point.z);
}

CVector GetPointOnGround2D(float x, float z, bool useCollisionScene)
{
    // The 0 is a mere filler, since the height is replaced.
    return GetPointOnGround(CVector(x, 0, z), useCollisionScene, 0);
}

void ClampToWorld(float& x, float& z)
{
    const float size = float(GetGameWorldSize());
    // In a world of 1280 m, x = 1300 becomes 1275 and x = -3 becomes 5.
    x = std::min(std::max(x, 5.0f), size - 5.0f);
    z = std::min(std::max(z, 5.0f), size - 5.0f);
}
