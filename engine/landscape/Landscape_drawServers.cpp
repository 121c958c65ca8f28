// Landscape: the ground that the projectors, point lights and ground
// sprites draw on.
#include "landscape/Landscape.h"

#include "plugins/RenderDevice.h"
#include "scene/servers/ServerHost.h"

#include <cmath>

bool Landscape::GetCellHeightRange(int x, int z, float& low, float& high) const
{
    const SquareBounds* bounds = GetSquareBounds();
    if (!bounds || x < 0 || z < 0 || x >= m_levelSize || z >= m_levelSize ||
        m_squareBounds.size() < size_t(m_levelSize) * size_t(m_levelSize))
        return false;
    const SquareBounds& b = bounds[x + z * m_levelSize];
    low = b.minHeight;
    high = b.maxHeight;
    return true;
}

void Landscape::DrawProjectedCell(int x, int z, ShaderEffect* program)
{
    DrawCellForProjection(x, z, program);
}

void Landscape::DrawSprite(uint32_t colour, const CVector& position, const float scale[2], float angle)
{
    RenderDevice* device = ServerRenderDevice();
    // A scale of 0 would stretch the sprite over the whole level.
    if (!device || !(scale[0] > 0) || !(scale[1] > 0))
        return;
    float c = std::cos(angle), s = std::sin(angle);
    // Row vectors: u = sx ((x - px) c + (z - pz) s) + 0.5,
    //              v = sz ((z - pz) c - (x - px) s) + 0.5.
    CMatrix t = CMatrix::Identity();
    t.m[0][0] = scale[0] * c;
    t.m[1][0] = 0;
    t.m[2][0] = scale[0] * s;
    t.m[3][0] = 0.5f - scale[0] * (position.x * c + position.z * s);
    t.m[0][1] = -scale[1] * s;
    t.m[1][1] = 0;
    t.m[2][1] = scale[1] * c;
    t.m[3][1] = 0.5f - scale[1] * (position.z * c - position.x * s);
    device->SetTextureTransform(0, t, 0);
    DrawPatchesInRect(position.x, position.z, 0.5f / scale[0], 0.5f / scale[1], colour, false);
    device->ResetTextureStage(0);
}
