// The application's debug drawing: immediate lines, crosses, triangles,
// boxes and screen frames through the device's dynamic buffers; screen
// squares queued in the quad batch; a softened copy of a texture; packed
// normals of a height grid; and the text members over the UI's string
// drawing.
#include "app/renderHelpers.h"

#include "app/Application.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/OrientedBox.h"
#include "core/ScreenQuads.h"
#include "ui/StringDraw.h"
#include "ui/TextDraw.h"

#include <cmath>

namespace {

// Locks count vertices of the format's dynamic buffer; null when there is no
// room (the primitive is then dropped).
template <class Vertex>
Vertex* LockImmediate(RenderDevice& device, int format, int count, int& buffer, int& first)
{
    // On success the caller gets two things back besides the vertices: the buffer to unlock and
    // draw from, and the position of its first vertex in it. Both must go on to DrawImmediate
    // unchanged, since the dynamic buffer is shared and the vertices need not start at 0.
    buffer = device.GetDynamicBuffer(format);
    first = 0;
    return static_cast<Vertex*>(device.LockDynamicBuffer(buffer, count, &first, 0));
}

// Second half of the pair begun by LockImmediate, to be called only when that returned vertices
// and after all of them are filled in. The unlock comes first because the device draws from the
// buffer next. The last argument counts primitives, not vertices: 8 line vertices are 4
// primitives.
void DrawImmediate(RenderDevice& device, int buffer, int first, int kind, int primitives)
{
    device.UnlockBuffer(buffer);
    device.SetVertexBuffer(buffer);
    device.DrawPrimitive(kind, first, primitives);
}

void SetTriangle(TexturedVertex* v, const float* p0, const float* p1, const float* p2, uint32_t colour)
{
    v[0] = TexturedVertex{p0[0], p0[1], p0[2], colour, 0.0f, 0.0f};
    v[1] = TexturedVertex{p1[0], p1[1], p1[2], colour, 1.0f, 0.0f};
    v[2] = TexturedVertex{p2[0], p2[1], p2[2], colour, 1.0f, 1.0f};
}

void SetScreenLine(ScreenVertex* v, float x1, float y1, float x2, float y2, uint32_t colour)
{
    v[0] = ScreenVertex{x1, y1, 0.5f, 0.5f, colour, 0.0f, 0.0f};
    v[1] = ScreenVertex{x2, y2, 0.5f, 0.5f, colour, 1.0f, 1.0f};
}

// The 12 edges of a box from its eight corners, corner k having the
// maximum on x when bit 0 is set, on y with bit 1, on z with bit 2: the
// loop at minimum y, the loop at maximum y, and the four verticals.
template <class Draw>
void DrawBoxEdges(const CVector (&c)[8], Draw draw)
{
    // These four corners have bit 1 clear, so they lie at minimum y, and neighbours differ in one
    // bit, which makes each step a real edge. Level 1 sets bit 1 to lift the loop to maximum y:
    // for k = 1 it joins 4 | 2 = 6 to 5 | 2 = 7, the edge along x at maximum y and z.
    const int loop[4] = {0, 4, 5, 1};
    for (int level = 0; level < 2; ++level)
        for (int k = 0; k < 4; ++k)
            draw(c[loop[k] | level * 2], c[loop[(k + 1) % 4] | level * 2]);
    // Joins each lower corner to the one above it: 0 to 2, 4 to 6, 5 to 7 and 1 to 3.
    for (int k = 0; k < 4; ++k)
        draw(c[loop[k]], c[loop[k] | 2]);
}

// Numbers the corners as DrawBoxEdges expects; the two must change together. Corner 5, binary 101,
// is (max.x, min.y, max.z).
void BoxCorners(const CVector& min, const CVector& max, CVector (&c)[8])
{
    for (int k = 0; k < 8; ++k)
        c[k] = CVector(k & 1 ? max.x : min.x, k & 2 ? max.y : min.y, k & 4 ? max.z : min.z);
}

float Dot(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

// ---- immediate primitives

void Application::DrawLine(const CVector& from, const CVector& to, uint32_t colour)
{
    if (!m_renderDevice)
        return;
    int buffer, first;
    ColouredVertex* v = LockImmediate<ColouredVertex>(*m_renderDevice, RENDER_FORMAT_COLOURED, 2, buffer, first);
    if (!v)
        return;
    v[0] = ColouredVertex{from.x, from.y, from.z, colour};
    v[1] = ColouredVertex{to.x, to.y, to.z, colour};
    DrawImmediate(*m_renderDevice, buffer, first, RENDER_LINE_LIST, 1);
}

// Each arm reaches half to both sides, so it is 2 × half long. The arms are separate lines with
// their own locks, so one can be dropped while the others appear.
void Application::DrawCross(const CVector& p, float half, uint32_t colour)
{
    DrawLine(CVector(p.x - half, p.y, p.z), CVector(p.x + half, p.y, p.z), colour);
    DrawLine(CVector(p.x, p.y - half, p.z), CVector(p.x, p.y + half, p.z), colour);
    DrawLine(CVector(p.x, p.y, p.z - half), CVector(p.x, p.y, p.z + half), colour);
}

void Application::DrawTriangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                               float z2, uint32_t colour)
{
    if (!m_renderDevice)
        return;
    int buffer, first;
    TexturedVertex* v = LockImmediate<TexturedVertex>(*m_renderDevice, RENDER_FORMAT_TEXTURED, 3, buffer, first);
    if (!v)
        return;
    const float p[3][3] = {{x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}};
    SetTriangle(v, p[0], p[1], p[2], colour);
    DrawImmediate(*m_renderDevice, buffer, first, RENDER_TRIANGLE_LIST, 1);
}

void Application::DrawQuad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2,
                           float x3, float y3, float z3, uint32_t colour)
{
    if (!m_renderDevice)
        return;
    int buffer, first;
    TexturedVertex* v = LockImmediate<TexturedVertex>(*m_renderDevice, RENDER_FORMAT_TEXTURED, 6, buffer, first);
    if (!v)
        return;
    // The quad is split along the diagonal from corner 0 to corner 2, so the corners must be given
    // in order round the outline. Both triangles share one lock of six vertices and are drawn or
    // dropped together.
    const float p[4][3] = {{x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}};
    SetTriangle(v, p[0], p[1], p[2], colour);
    SetTriangle(v + 3, p[0], p[2], p[3], colour);
    DrawImmediate(*m_renderDevice, buffer, first, RENDER_TRIANGLE_LIST, 2);
}

void Application::DrawBox(const CVector& min, const CVector& max, uint32_t colour)
{
    if (!m_renderDevice)
        return;
    // Both texture stages are changed for the lines and not put back, so whatever is drawn
    // afterwards must set its own textures.
    m_renderDevice->SetTexture(0, -1, -1.0);
    m_renderDevice->SetTexture(1, -1, -1.0);
    CVector c[8];
    BoxCorners(min, max, c);
    DrawBoxEdges(c, [&](const CVector& a, const CVector& b) { DrawLine(a, b, colour); });
}

void DrawOrientedBox(const OrientedBox& box, uint32_t colour)
{
    // Only the application is tested here, as DrawLine checks for the device itself. Unlike
    // DrawBox, this leaves the texture stages as they are.
    if (!g_App)
        return;
    CVector c[8];
    BoxCorners(box.min, box.max, c);
    // Each local corner turned by the box's matrix (its rows times the
    // corner) and moved to its position.
    for (CVector& corner : c)
        corner = box.position + CVector(Dot(box.axis[0], corner), Dot(box.axis[1], corner), Dot(box.axis[2], corner));
    DrawBoxEdges(c, [&](const CVector& a, const CVector& b) { g_App->DrawLine(a, b, colour); });
    g_App->DrawCross(box.position, 10.0f, colour);
}

void Application::DrawScreenLine(float x1, float y1, float x2, float y2, uint32_t colour)
{
    if (!m_renderDevice)
        return;
    int buffer, first;
    ScreenVertex* v = LockImmediate<ScreenVertex>(*m_renderDevice, RENDER_FORMAT_SCREEN, 2, buffer, first);
    if (!v)
        return;
    SetScreenLine(v, x1, y1, x2, y2, colour);
    DrawImmediate(*m_renderDevice, buffer, first, RENDER_LINE_LIST, 1);
}

void Application::DrawScreenRectFrame(float x1, float y1, float x2, float y2, uint32_t colour)
{
    if (!m_renderDevice)
        return;
    int buffer, first;
    ScreenVertex* v = LockImmediate<ScreenVertex>(*m_renderDevice, RENDER_FORMAT_SCREEN, 8, buffer, first);
    if (!v)
        return;
    // Each side starts where the one before ended, and the last returns to (x1, y1). All eight
    // vertices come from one lock, so a frame is never drawn with sides missing.
    SetScreenLine(v, x1, y1, x2, y1, colour);
    SetScreenLine(v + 2, x2, y1, x2, y2, colour);
    SetScreenLine(v + 4, x2, y2, x1, y2, colour);
    SetScreenLine(v + 6, x1, y2, x1, y1, colour);
    DrawImmediate(*m_renderDevice, buffer, first, RENDER_LINE_LIST, 4);
}

void Application::DrawRectFrame(float x1, float y1, float x2, float y2, uint32_t colour)
{
    if (!m_renderDevice)
        return;
    // The conversion overwrites the coordinates through the pointers; they are this method's own
    // copies, so the caller's values stay untouched.
    m_renderDevice->VirtualToScreen(&x1, &y1);
    m_renderDevice->VirtualToScreen(&x2, &y2);
    DrawScreenRectFrame(x1, y1, x2, y2, colour);
}

// ---- the batch

void Application::AddScreenSquare(float cx, float cy, float h, uint32_t colour)
{
    // h is half the side: with cx = 100 and h = 8 the square runs from x = 92 to 108. The corners
    // go round the outline, with the texture spanning it once. The vertices are only stored in the
    // batch here, not drawn.
    ScreenVertex* v = m_quads.AllocBatchQuad28();
    v[0] = ScreenVertex{cx - h, cy - h, 0.0f, 0.5f, colour, 0.0f, 0.0f};
    v[1] = ScreenVertex{cx + h, cy - h, 0.0f, 0.5f, colour, 1.0f, 0.0f};
    v[2] = ScreenVertex{cx + h, cy + h, 0.0f, 0.5f, colour, 1.0f, 1.0f};
    v[3] = ScreenVertex{cx - h, cy + h, 0.0f, 0.5f, colour, 0.0f, 1.0f};
}

// ---- textures and height grids

bool TexSoften(RenderDevice& device, int target, int source, int n, float r, uint32_t colour)
{
    int w = 0, h = 0;
    device.GetTextureSize(source, &w, &h);
    // A refusal returns before any device state is changed, so there is nothing to undo. Past this
    // point there is no early return; one added later would have to restore the state set and end
    // the render target first.
    if (!device.BeginRenderToTexture(target, 0))
    {
        KLOG(LOG_LEVEL_INFO, "TexSoften: cannot set rt to tex");
        return false;
    }
    device.Clear(1, 0xFFFFFFFFu);
    device.SetTexture(0, source, -1.0);
    device.SetDeviceStateA(2);
    const float centre = w / 2.0f;
    // Handling n of 1 or less apart also keeps the division by n below away from zero. For a
    // source 256 wide the single square gets 128.5 as its last size value, where the grid's
    // squares get 128.
    if (n <= 1)
        DrawScreenSquare(device, centre, centre, centre + 0.5f, colour);
    else
    {
        const float step = w * r * 2.0f / n;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                DrawScreenSquare(device, centre + (-r + i * step), centre + (-r + j * step), centre, colour);
    }
    device.RestoreDeviceStateA();
    return device.EndRenderToTexture();
}

void HeightsToNormals(const uint16_t* heights, uint32_t* out, int width, int rows)
{
    for (int row = 0; row < rows; ++row)
    {
        for (int i = 0; i < width - 2; ++i)
        {
            const float h = heights[i];
            const float dx = heights[i + 1] - h;
            const float dz = heights[i + width] - h;
            // The constant under the root stands for the squared third component and keeps the
            // root above zero on flat ground, which gives (0, 0, 1). With h = 100, the next sample
            // 103 and the one width ahead 104, dx = 3 and dz = 4, so s is about 0.196 and the
            // normal about (0.588, 0.784, 0.196).
            const float s = 1.0f / std::sqrt(dx * dx + dz * dz + 1.0000001f);
            out[i] = PackNormalToColor(CVector(dx * s, dz * s, s), h);
        }
        heights += width - 1;
        out += width - 2;
    }
}

// ---- text

int Application::DrawString(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex)
{
    // The leading :: is needed here and in the text members below: without it the name would
    // resolve to the member itself, which would call itself without end.
    return ::DrawString(x, y, colour, text, flags, fontIndex);
}

int Application::DrawString3D(const CVector& position, const CStr& text, int flags, float scale)
{
    return ::DrawString3D(position, text, flags, scale);
}

void Application::BeginTextRender() { ::BeginTextRender(); }
void Application::EndTextRender() { ::EndTextRender(); }
