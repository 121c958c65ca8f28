// The debug views' drawing helpers: screen and world text, ground lines,
// crosses, circles and paths.
#include "Server/Utils.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "plugins/RenderDevice.h"
#include "scene/servers/ServerHost.h"

#include <cmath>

namespace {

// Without a kernel or a client the ground counts as height 0, so lines are still drawn, at their
// offset alone.
float GroundHeight(float x, float z)
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    return client ? client->GetGroundHeight(x, z) : 0.0f;
}

// The point's own y is dropped: only x and z decide where the end lies.
CVector Lifted(const CVector& p, float offset)
{
    return CVector(p.x, GroundHeight(p.x, p.z) + offset, p.z);
}

// The two diagonals of the rectangle of half sizes hx, hz around the point.
void DrawCrossedDiagonals(const CVector& p, uint32_t colour, float hx, float hz, float offset)
{
    // The y passed on has no effect, because DrawDebugLine replaces it by the ground height under
    // each corner.
    DrawDebugLine(CVector(p.x - hx, p.y, p.z - hz), CVector(p.x + hx, p.y, p.z + hz), offset, colour);
    DrawDebugLine(CVector(p.x + hx, p.y, p.z - hz), CVector(p.x - hx, p.y, p.z + hz), offset, colour);
}

}  // namespace

int DrawDebugText(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex)
{
    ServerHost* host = GetServerHost();
    return host ? host->DrawDebugText(x, y, colour, text, flags, fontIndex) : 0;
}

void DrawDebugText3D(const CVector& point, uint32_t colour, float fontSize, const CStr& text)
{
    ServerHost* host = GetServerHost();
    RenderDevice* device = host ? host->GetRenderDevice() : nullptr;
    if (!device)
        return;
    const CVector screen = device->ProjectToScreen(point);
    // The font is selected before the text call, which passes no font name or size of its own.
    host->SelectUIFont(CStr("Tahoma"), fontSize, 0, host->GetCodePage());
    host->DrawDebugText(screen.x, screen.y, colour, text, 0, -1);
}

void DrawDebugLine(const CVector& a, const CVector& b, float heightOffset, uint32_t colour)
{
    ServerHost* host = GetServerHost();
    if (!host)
        return;
    // Only the two ends follow the ground. The stretch between them is straight, so a long line
    // can cut through a rise; callers that want to follow the terrain draw several short lines, as
    // the circle does.
    const CVector from = Lifted(a, heightOffset);
    const CVector to = Lifted(b, heightOffset);
    // Lines are drawn untextured.
    if (RenderDevice* device = host->GetRenderDevice())
        device->SetTexture(0, -1, -1.0);
    host->DrawLine(from, to, colour);
}

void DrawDebugX(const CVector& point, uint32_t colour, float size, float heightOffset)
{
    // Half the side reaches each corner from the centre: size 4 puts the corners 2 m away along x
    // and along z.
    const float h = size * 0.5f;
    DrawCrossedDiagonals(point, colour, h, h, heightOffset);
}

void DrawDebugRectX(const CVector& point, uint32_t colour, float sizeX, float sizeZ)
{
    DrawCrossedDiagonals(point, colour, sizeX * 0.5f, sizeZ * 0.5f, 0.5f);
}

void DrawDebugCircle(const CVector& centre, uint32_t colour, float radius)
{
    // A fortieth of the full turn in radians (2 * pi / 40), so it must change together with the
    // loop's count of 40.
    const float step = 0.15707964f;
    // The point at angle 0. The loop starts at step 1 and joins each point to the one before, and
    // step 40 comes back here, up to rounding, to close the circle.
    CVector previous(centre.x + radius, centre.y, centre.z);
    for (int k = 1; k <= 40; ++k)
    {
        const float angle = float(k) * step;
        CVector next(centre.x + radius * std::cos(angle), centre.y, centre.z + radius * std::sin(angle));
        DrawDebugLine(previous, next, 0.5f, colour);
        previous = next;
    }
}

void DrawDebugPath(const IPathPoints* path, uint32_t colour)
{
    if (!path || path->IsEmpty())
        return;
    // Starting at 1 gives each line its predecessor: five points make four lines, and a single
    // point draws nothing.
    for (int i = 1; i < path->GetPointCount(); ++i)
        DrawDebugLine(path->GetPoint(i - 1), path->GetPoint(i), 0.3f, colour);
}
