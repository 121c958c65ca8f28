/*
 * Builds four corners in memory and sends them through DrawScreenQuad, where every drawing helper
 * ends. The helpers differ only in how they fill positions and texture coordinates, and all of
 * them use depth 0. Each call locks, fills, unlocks and draws its own four vertices, so many quads
 * cost many draws.
 */
#include "core/ScreenQuads.h"

#include "plugins/RenderDevice.h"

#include <cmath>

namespace {

// The fourth value of every screen vertex.
const float kScreenW = 0.1f;

ScreenQuad RectQuad(float left, float top, float right, float bottom, float uLeft, float vTop, float uRight,
                    float vBottom, uint32_t colour)
{
    // The order is bottom left, top left, bottom right, top right, so the strip's two triangles
    // share the diagonal from top left to bottom right.
    return ScreenQuad{{left, left, right, right},
                      {bottom, top, bottom, top},
                      {uLeft, uLeft, uRight, uRight},
                      {vBottom, vTop, vBottom, vTop},
                      0.0f,
                      colour};
}

}  // namespace

void MakeScreenVertex(ScreenVertex& out, const float position[4], uint32_t colour, float u, float v)
{
    out = ScreenVertex{position[0], position[1], position[2], position[3], colour, u, v};
}

void RotatePointAbout(float& x, float& y, float angle, float cx, float cy)
{
    float c = std::cos(angle), s = std::sin(angle);
    // Both offsets are taken before x is overwritten, since y needs the old x too. Turning (1, 0)
    // about the origin by π/2 gives (0, 1).
    float dx = x - cx, dy = y - cy;
    x = dx * c - dy * s + cx;
    y = dy * c + dx * s + cy;
}

void DrawScreenQuad(RenderDevice& device, const ScreenQuad& quad)
{
    int buffer = device.GetDynamicBuffer(RENDER_FORMAT_SCREEN);
    int first = 0;
    ScreenVertex* vertices = static_cast<ScreenVertex*>(device.LockDynamicBuffer(buffer, 4, &first, 0));
    if (!vertices)
        return;
    for (int i = 0; i < 4; ++i)
    {
        const float position[4] = {quad.x[i], quad.y[i], quad.depth, kScreenW};
        MakeScreenVertex(vertices[i], position, quad.colour, quad.u[i], quad.v[i]);
    }
    device.UnlockBuffer(buffer);
    device.SetVertexBuffer(buffer);
    // The lock reports in first where the four vertices landed in the shared buffer, and the draw
    // has to start there.
    device.DrawPrimitive(RENDER_TRIANGLE_STRIP, first, 2);
}

void DrawScreenSquare(RenderDevice& device, float x, float y, float s, uint32_t colour)
{
    // With x = 100 and s = 8 the square spans 92 to 108.
    DrawScreenQuad(device, RectQuad(x - s, y - s, x + s, y + s, 0.0f, 0.0f, 1.0f, 1.0f, colour));
}

void DrawScreenRect(RenderDevice& device, float left, float top, float right, float bottom, uint32_t colour)
{
    DrawScreenQuad(device, RectQuad(left, top, right, bottom, 0.0f, 0.0f, 1.0f, 1.0f, colour));
}

void DrawScreenQuad4(RenderDevice& device, float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                     float y3, uint32_t colour)
{
    // The points must come in strip order: the first takes texture corner (0, 1), then (0, 0), (1,
    // 1) and (1, 0). Given around the outline instead, the shape would fold over itself.
    ScreenQuad quad{{x0, x1, x2, x3}, {y0, y1, y2, y3}, {0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f, 0.0f}, 0.0f,
                    colour};
    DrawScreenQuad(device, quad);
}

void DrawScreenRectUV(RenderDevice& device, float left, float top, float uLeft, float vTop, float right,
                      float bottom, float uRight, float vBottom, uint32_t colour)
{
    DrawScreenQuad(device, RectQuad(left, top, right, bottom, uLeft, vTop, uRight, vBottom, colour));
}

void DrawScreenRotatedRect(RenderDevice& device, float x, float y, float w, float h, uint32_t colour, float angle,
                           float pivotX, float pivotY, float texAngle, float texPivotU, float texPivotV)
{
    // Corners start centred on the origin, row by row: top left, top right, bottom left, bottom
    // right. This also forms a valid strip.
    ScreenQuad quad{{-w, w, -w, w}, {-h, -h, h, h}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, 0.0f,
                    colour};
    for (int i = 0; i < 4; ++i)
    {
        if (angle != 0.0f)
            RotatePointAbout(quad.x[i], quad.y[i], angle, pivotX, pivotY);
        // The move to (x, y) follows the turn because the pivot is measured from the centre; a
        // pivot of (0, 0) spins the rectangle in place.
        quad.x[i] += x;
        quad.y[i] += y;
        if (texAngle != 0.0f)
            RotatePointAbout(quad.u[i], quad.v[i], texAngle, texPivotU, texPivotV);
    }
    DrawScreenQuad(device, quad);
}
