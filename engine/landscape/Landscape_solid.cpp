// Landscape: the solid squares. Beyond the transition ring, in the water
// reflection and under water the ground is drawn from one static buffer
// that holds every 128-unit square as 17 x 17 vertices, with one of four
// strips of decreasing detail; the vertex program rebuilds x and z from
// the position code and the square's origin.
//
//   buffer and strips . . . BuildSolidLandscape, WriteSolidStrips
//   passes  . . . . . . . . DrawSolidPass
//   culling test  . . . . . TestPatchFacing
//   teardown  . . . . . . . ReleaseSolidLandscape
#include "landscape/Landscape.h"

#include "core/Assert.h"
#include "landscape/LandscapeRender.h"
#include "plugins/RenderDevice.h"

#include <algorithm>
#include <cstring>

using namespace landscape_render;

namespace {

const int kSolidFormat = 22;
// A 4-byte float height followed by four 16-bit values; BuildSolidLandscape's two copies must add
// up to this.
const int kSolidVertexBytes = 12;
const int kSquareSide = 17;
const int kSquareVertices = kSquareSide * kSquareSide;

// Fixed point with 1024 as 1.0, cut towards zero: -0.5 becomes -512. The components of a unit
// normal lie far inside the 16-bit range.
int16_t Fixed1024(float value)
{
    return static_cast<int16_t>(value * 1024.0f);
}

}  // namespace

// Fills the static buffer square by square, x outermost and then z, the order from which
// DrawSolidPass computes its base vertex. Neighbouring squares each store their shared border
// samples, so every square can be drawn alone. If the height or normal maps are too small it
// returns after releasing the old buffer, and the strips are not rewritten.
void Landscape::BuildSolidLandscape()
{
    RenderDevice* device = Device();
    if (!device)
        return;
    if (m_solidBuffer >= 0)
        device->ReleaseVertexBuffer(&m_solidBuffer);
    m_solidVerticesPerSquare = kSquareVertices;
    int size = m_levelSize;
    int stride = m_gridSize + 1;
    if (size < 1 || m_heights.size() < size_t(stride) * stride || m_normals.size() < m_heights.size())
        return;
    int count = size * size * kSquareVertices;
    m_solidBuffer = device->CreateResource(kSolidFormat, count, CStr("SolidLandscape"), 0);
    uint8_t* bytes =
        m_solidBuffer >= 0 ? static_cast<uint8_t*>(device->LockVertexBuffer(m_solidBuffer, count, nullptr, 0)) : nullptr;
    if (!bytes)
        AssertFailed("buff != 0", __FILE__, __LINE__);
    else
    {
        uint8_t* out = bytes;
        for (int i = 0; i < size; ++i)
            for (int j = 0; j < size; ++j)
                for (int k = 0; k < kSquareSide; ++k)
                    for (int l = 0; l < kSquareSide; ++l)
                    {
                        // i and k run along x, j and l along z, while the maps are stored row by
                        // row in z. With 2 squares a side and a stride of 33, square (1, 0) at k
                        // 3, l 5 reads 5 * 33 + 16 + 3 = 184. The grid must therefore have at
                        // least 16 steps per square.
                        size_t sample = size_t(16 * j + l) * stride + 16 * i + k;
                        const CVector& normal = m_normals[sample];  // x, z, up
                        // The position code holds the x step times 128 plus the z step: (3, 5)
                        // gives 389, and the largest, (16, 16), gives 2064. The normal is
                        // reordered from x, z, up to x, up, z.
                        const int16_t packed[4] = {int16_t(k * 128 + l), Fixed1024(normal.x), Fixed1024(normal.z),
                                                   Fixed1024(normal.y)};
                        memcpy(out, &m_heights[sample], 4);
                        memcpy(out + 4, packed, sizeof packed);
                        out += kSolidVertexBytes;
                    }
        device->UnlockBuffer(m_solidBuffer);
    }
    WriteSolidStrips(device);
}

// Each band of columns k ... k + m is walked along the rows as (k + m, l),
// (k, l); bands are joined by two degenerate triangles. The final joining
// pair points past the square and is never drawn: the triangle count stops
// four indices short.
void Landscape::WriteSolidStrips(RenderDevice* device)
{
    // The four strips use every 1st, 2nd, 4th and 8th vertex of the same 17 x 17 square, so
    // changing detail needs no other vertex buffer.
    for (int s = 0; s < 4; ++s)
    {
        int m = 1 << s;
        if (m_solidIndexBuffers[s] >= 0)
            device->ReleaseIndexBuffer(&m_solidIndexBuffers[s]);
        // 16 / m bands, each with 2 * (16 / m + 1) indices and 2 for the join: 16 * 36 = 576 for m
        // 1, 2 * 8 = 16 for m 8. A change to the loop below must keep this sum, or the writes
        // leave the buffer.
        int indexCount = ((16 / m + 2) * 32) / m;
        m_solidIndexBuffers[s] = device->CreateIndexBuffer(indexCount, 0);
        m_solidStripTriangles[s] = indexCount - 4;
        uint16_t* out =
            m_solidIndexBuffers[s] >= 0 ? device->LockIndexBuffer(m_solidIndexBuffers[s], 0, nullptr, 0) : nullptr;
        if (!out)
            continue;
        device->BeginIndexWrite();
        int a = 0, written = 0;
        for (int band = 0; band < 16; band += m)
        {
            for (int c = 0; c <= 16; c += m)
            {
                out[written++] = uint16_t(a + kSquareSide * m);
                out[written++] = uint16_t(a);
                // a is the vertex number 17 * k + l. Within a band it moves m rows on; after row
                // 16 it goes to row 0 of the next band, m columns further.
                a += c == 16 ? kSquareSide * m - 16 : m;
            }
            // Repeats the band's last index and the next band's first. For m 1 the first band ends
            // 33, 16, the join adds 16, 34, and the next band starts 34, 17. Each band thus takes
            // an even number of indices, which keeps the winding the same from band to band.
            out[written++] = uint16_t(a - kSquareSide * m + 16);
            out[written++] = uint16_t(a + kSquareSide * m);
        }
        m_solidStripTriangles[s] = written - 4;
        device->UnlockIndexBuffer(m_solidIndexBuffers[s]);
    }
}

void Landscape::ReleaseSolidLandscape()
{
    RenderDevice* device = Device();
    if (!device)
        return;
    if (m_solidBuffer >= 0)
        device->ReleaseVertexBuffer(&m_solidBuffer);
    for (int& buffer : m_solidIndexBuffers)
        if (buffer >= 0)
            device->ReleaseIndexBuffer(&buffer);
}

// Draws the visible squares of one ring range with a single strip detail. The kind chooses
// programs, constants and textures as well as the rings; the loop after the switch is common to
// the kinds. A lod outside 0 to 3 draws nothing.
void Landscape::DrawSolidPass(int kind, int lod)
{
    RenderDevice* device = Device();
    SceneGraph* scene = Scene();
    if (!device || lod < 0 || lod > 3)
        return;
    Client& vars = Vars();
    device->SetAlphaTestRef(0);
    device->SetFogColor(FogColor(), 0);
    device->SetFogEnabled(vars.r_enableFog.GetBool());

    float start, end;
    GetViewDistances(start, end);
    float f = ReduceDistFactor();
    float waterLevel = m_host ? m_host->GetLevelFloat("WATERLEVEL") : 0.0f;
    const float fade[4] = {f * end, 1.0f / (f * end - f * start), f * start, waterLevel};
    device->SetShaderConstant(4, fade, 1);

    CMatrix viewProj = device->GetCameraMatrix() * device->GetProjectionMatrix();
    int size = m_levelSize;
    // The step of one vertex in map coordinates from 0 to 1 across the level. With 4 squares a
    // side it is 1/64, so square 1 starts at 0.25 and its 16 steps end at 0.5, where square 2
    // starts.
    float scale = size > 0 ? 1.0f / (16.0f * size) : 0.0f;
    int n = m_viewDistance;
    float transition = vars.lsTransitionDevider.GetFloat();
    // With a view distance of 10 and a transition of 0.5, inner is 5: the transition pass hands
    // over the bounds 4 and 6, the far pass 6 and 11, so the two ranges meet at one bound.
    int inner = static_cast<int>(n * transition);
    // Small view distances put the transition ring's start below ring 0.
    int firstRing = 0, endRing = n + 1;
    switch (kind)
    {
    case SOLID_FAR:
        // The far rings start beyond the transition ring; otherwise drawn
        // as the reflection's ground.
        firstRing = inner + 1;
        [[fallthrough]];
    case SOLID_REFLECTED:
        BeginProgram(m_solidPs);
        BeginProgram(m_solidVs);
        SetProgramMatrix(m_solidVs, "mViewProj", viewProj);
        device->SetTexture(0, m_lightmapTexture, -1.0);
        break;
    case SOLID_UNDERWATER:
    {
        BeginProgram(m_deepLandscapeVs);
        BeginProgram(m_deepLandscapePs);
        SetProgramMatrix(m_deepLandscapeVs, "mViewProj", viewProj);
        // The camera's projection followed by the water texture matrix gives coordinates that
        // depend on the place on screen, which suits the screen copy bound below.
        SetProgramMatrix(m_deepLandscapeVs, "mTexture", viewProj * m_waterTexMatrix);
        SetProgramVector(m_deepLandscapeVs, "viewPos", EyeOf(device->GetCameraMatrix()));
        // Without a host the absorption stays zero.
        float absorb[4] = {0, 0, 0, 0};
        if (m_host)
        {
            absorb[0] = m_host->GetLevelFloat("WATERABSRED");
            absorb[1] = m_host->GetLevelFloat("WATERABSGREEN");
            absorb[2] = m_host->GetLevelFloat("WATERABSBLUE");
        }
        device->SetShaderConstant(15, absorb, 1);
        int copy = device->GetScreenCopyTexture();
        device->SetTextureState(copy, 0, 5);
        device->SetTexture(0, copy, -1.0);
        device->SetFogMode(0, 0);
        break;
    }
    case SOLID_TRANSITION:
    {
        firstRing = inner - 1;
        endRing = inner + 1;
        BeginProgram(m_solidBindPs);
        BeginProgram(m_solidBindVs);
        SetProgramMatrix(m_solidBindVs, "mViewProj", viewProj);
        SetProgramVector(m_solidBindVs, "ViewPos", EyeOf(device->GetCameraMatrix()));
        // A ring count turned into world units by the square's width of 128: inner 5 less a
        // product of 1 gives 512.
        const float blend[4] = {
            (inner - vars.lsViewDistanceDivider.GetFloat() * vars.lsTransitionCFactor.GetFloat()) * 128.0f, 0, 0, 0};
        device->SetShaderConstant(7, blend, 1);
        device->SetTexture(0, m_lightmapTexture, -1.0);
        break;
    }
    default:
        return;
    }
    firstRing = std::max(firstRing, 0);
    endRing = std::max(endRing, 0);

    device->SetVertexBuffer(m_solidBuffer);
    int dips = 0, triangles = 0;
    if (scene && endRing > firstRing && m_solidBuffer >= 0 && m_solidIndexBuffers[lod] >= 0)
    {
        scene->BeginVisibleCells(firstRing, endRing);
        int x, z, visible, ring;
        while (scene->NextVisibleCell(x, z, visible, ring))
        {
            // The scene can also hand over hidden cells and cells beyond the level's last square,
            // which have no vertices in the buffer.
            if (!visible || x >= size || z >= size)
                continue;
            const float origin[4] = {x * 128.0f, z * 128.0f, 8.0f, 0.0f};
            device->SetShaderConstant(5, origin, 1);
            const float offset[4] = {float(x) / size, float(z) / size, scale, 0.0f};
            device->SetShaderConstant(6, offset, 1);
            triangles += m_solidStripTriangles[lod];
            ++dips;
            // The strips number a square's vertices from 0, so the base selects the square. With 4
            // squares a side, square (1, 2) is number 6 and starts at vertex 1734. The factor
            // order must match the loops in BuildSolidLandscape.
            device->SetIndexBuffer(m_solidIndexBuffers[lod], (x * size + z) * m_solidVerticesPerSquare);
            device->DrawIndexed(RENDER_TRIANGLE_STRIP, 0, m_solidVerticesPerSquare, 0, m_solidStripTriangles[lod]);
        }
    }
    AddStatLine("lanscapeDips", dips);
    AddStatLine("lanscapeTris", triangles);
    device->EndFrameStates();
}

// Projects the 5 x 5 grid points of a patch of 4 x 4 height squares and looks at the winding of
// one triangle in each square. Kind 1 fails on the first positive area, kind 2 on the first
// negative one. Another kind, no device or no heights give true.
bool Landscape::TestPatchFacing(int col, int row, int kind)
{
    RenderDevice* device = Device();
    if (kind != 1 && kind != 2)
        return true;
    if (!device || m_heights.empty())
        return true;
    CMatrix transform = device->GetCameraMatrix() * device->GetProjectionMatrix();
    float sx[5][5], sy[5][5];
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
        {
            // Neighbouring patches share their border points: patch 0 covers columns 0 to 4, patch
            // 1 columns 4 to 8.
            int sc = 4 * col + c, sr = 4 * row + r;
            float p[4] = {sc * 8.0f, GetGridHeight(sc, sr), sr * 8.0f, 1.0f};
            float q[4] = {};
            for (int k = 0; k < 4; ++k)
                q[k] = p[0] * transform.m[0][k] + p[1] * transform.m[1][k] + p[2] * transform.m[2][k] +
                       p[3] * transform.m[3][k];
            // A zero w is replaced by 1 to avoid dividing by zero.
            float w = q[3] != 0.0f ? q[3] : 1.0f;
            sx[r][c] = q[0] / w;
            sy[r][c] = q[1] / w;
        }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float x0 = sx[r][c], y0 = sy[r][c];
            float x1 = sx[r][c + 1], y1 = sy[r][c + 1];
            float x2 = sx[r + 1][c + 1], y2 = sy[r + 1][c + 1];
            // Signed area of the projected triangle: (0, 0), (1, 0), (1, 1) gives 0.5, and the
            // opposite winding gives -0.5. An area of exactly 0, a triangle seen edge-on, decides
            // nothing and is passed over.
            float area = 0.5f * ((y0 - y1) * x2 + (y1 - y2) * x0 + (y2 - y0) * x1);
            if (area == 0.0f)
                continue;
            if ((kind == 1 && area > 0) || (kind == 2 && area < 0))
                return false;
        }
    return true;
}
