// Landscape: the ground drawn for projected passes (projectors, point
// lights, shadows). Such a pass draws only the 32-unit patches under its
// rectangle or inside its volume, written as 5 x 5 grid vertices into the
// device's shared dynamic buffer in batches of at most 64 patches, or the
// solid square of one scene cell.
//
//   ranges . . . . . . . . PatchRange
//   collecting . . . . . . DrawPatchesInVolume, DrawPatchesInRect
//   batches  . . . . . . . WritePatchBatch, WritePatchBatchLit, WritePatchBatches
//   cells  . . . . . . . . DrawCellForProjection
//   set-up . . . . . . . . SetPatchStripBuffer, SetSolidSquareBuffers
#include "landscape/Landscape.h"

#include "plugins/RenderDevice.h"
#include "scene/ConvexVolume.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Four steps of 8 units, which is why a patch has 5 samples per side: neighbouring patches repeat
// the samples on their common edge.
const float PATCH_SIZE = 32.0f;
const float SAMPLE_STEP = 8.0f;
const int PATCH_SIDE = 5;                            // samples per patch side
const int PATCH_VERTICES = PATCH_SIDE * PATCH_SIDE;  // 25
// A full batch is 64 * 25 = 1600 vertices.
const int PATCHES_PER_BATCH = 64;
// The sphere around a patch centre that holds the whole patch and its
// slopes (half the diagonal of 32 x 32 and some height).
const float PATCH_RADIUS = 41.025642f;
const int FORMAT_COLOURED = 2;
const int FORMAT_LIT = 5;
const float CELL_SIZE = 128.0f;
// One unit less than half a cell, so the rectangle stays off the neighbours' patches. Cell 2 has
// its centre at 320 and spans 257 to 383, patches 8 to 11; with 64 the upper edge 384 would fall
// into patch 12.
const float CELL_HALF_EXTENT = 63.0f;

// Format 5: position, normal, colour; 28 bytes.
struct LitPatchVertex
{
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
};
// The vertices are copied into the buffer byte by byte, so padding would shift each one after the
// first.
static_assert(sizeof(LitPatchVertex) == 28, "format 5 is 28 bytes");

// trunc(v / 32) clamped into 0 ... last, decided in floats so that no value
// outside the integers is converted.
int ClampedPatch(float v, int last)
{
    // For example 140 / 32 = 4.375 gives patch 4, and -40 / 32 = -1.25 ends up at 0.
    float p = std::trunc(v / PATCH_SIZE);
    if (!(p >= 0.0f))  // also NaN
        return 0;
    if (p >= static_cast<float>(last))
        return last;
    return static_cast<int>(p);
}

}  // namespace

// Fills first and last patch in x, then in z, both ends included: x = 100 with halfX = 40 gives 60
// / 32 and 140 / 32, patches 1 to 4. A rectangle outside the level is not rejected but falls on
// the patches at the edge. False means there is no ground.
bool Landscape::PatchRange(float x, float z, float halfX, float halfZ, int range[4]) const
{
    if (m_levelSize <= 0 || m_heights.empty())
        return false;
    int last = 4 * m_levelSize - 1;
    range[0] = ClampedPatch(x - halfX, last);
    range[1] = ClampedPatch(x + halfX, last);
    range[2] = ClampedPatch(z - halfZ, last);
    range[3] = ClampedPatch(z + halfZ, last);
    return true;
}

void Landscape::DrawPatchesInVolume(float x, float z, float halfX, float halfZ, uint32_t colour, int,
                                    const ConvexVolume& volume)
{
    RenderDevice* device = Device();
    int r[4];
    if (!device || !PatchRange(x, z, halfX, halfZ, r))
        return;
    // The key list is a member reused by both collecting functions, so its content lasts only
    // until the next call.
    m_patchKeys.clear();
    for (int px = r[0]; px <= r[1]; ++px)
        for (int pz = r[2]; pz <= r[3]; ++pz)
        {
            float cx = PATCH_SIZE * (static_cast<float>(px) + 0.5f);
            float cz = PATCH_SIZE * (static_cast<float>(pz) + 0.5f);
            // The sphere sits at ground height in the middle of the patch. It is larger than the
            // patch, so some patches just outside the volume are drawn as well.
            if (volume.IntersectsSphere(CVector(cx, GetHeight(cx, cz), cz), PATCH_RADIUS))
                m_patchKeys.push_back(static_cast<uint32_t>(px + 256 * pz));
        }
    WritePatchBatch(m_patchKeys.data(), static_cast<int>(m_patchKeys.size()), colour);
    device->SetDeviceStateC(2);
    device->RestoreDeviceStateC();
}

void Landscape::DrawPatchesInRect(float x, float z, float halfX, float halfZ, uint32_t colour, bool force)
{
    RenderDevice* device = Device();
    int r[4];
    if (!device || !PatchRange(x, z, halfX, halfZ, r))
        return;
    // Without force, a single area box touching the rectangle suppresses the whole draw, not just
    // the patches under it. The comparison is in x and z only, and shared edges count as touching.
    if (!force)
        for (const NodeBox& area : m_areaObjects)
            if (x - halfX <= area.v[3] && x + halfX >= area.v[0] && z - halfZ <= area.v[5] && z + halfZ >= area.v[2])
                return;
    m_patchKeys.clear();
    for (int px = r[0]; px <= r[1]; ++px)
        for (int pz = r[2]; pz <= r[3]; ++pz)
            m_patchKeys.push_back(static_cast<uint32_t>(px + 256 * pz));
    if (m_patchMode)
        WritePatchBatchLit(m_patchKeys.data(), static_cast<int>(m_patchKeys.size()), colour);
    else
        WritePatchBatch(m_patchKeys.data(), static_cast<int>(m_patchKeys.size()), colour);
    device->SetDeviceStateC(2);
    device->RestoreDeviceStateC();
}

void Landscape::WritePatchBatch(const uint32_t* keys, int count, uint32_t colour)
{
    WritePatchBatches(keys, count, colour, false);
}

void Landscape::WritePatchBatchLit(const uint32_t* keys, int count, uint32_t colour)
{
    WritePatchBatches(keys, count, colour, true);
}

// Writes the patches in key order and draws each batch straight after writing it. 150 patches go
// out as 64, 64 and 22.
void Landscape::WritePatchBatches(const uint32_t* keys, int count, uint32_t colour, bool lit)
{
    RenderDevice* device = Device();
    if (!device || !keys || count <= 0 || m_heights.empty())
        return;
    int buffer = device->GetDynamicBuffer(lit ? FORMAT_LIT : FORMAT_COLOURED);
    // Without a patch strip the buffer is -1 and the count 0, so the vertices are written but no
    // draw follows.
    int indexBuffer = m_lodIndexBuffers.empty() ? -1 : m_lodIndexBuffers[0];
    int indicesPerPatch = m_lodIndexCounts.empty() ? 0 : m_lodIndexCounts[0];
    int row = m_gridSize + 1;
    int samples = static_cast<int>(m_heights.size());
    for (int done = 0; done < count; done += PATCHES_PER_BATCH)
    {
        int patches = std::min(PATCHES_PER_BATCH, count - done);
        int vertices = patches * PATCH_VERTICES;
        int first = 0;
        void* memory = device->LockDynamicBuffer(buffer, vertices, &first, 0);
        // A failed lock loses only this batch; the next one is still tried.
        if (!memory)
            continue;
        uint8_t* out = static_cast<uint8_t*>(memory);
        for (int p = 0; p < patches; ++p)
        {
            uint32_t key = keys[done + p];
            int px = static_cast<int>(key % 256), pz = static_cast<int>(key / 256);
            for (int j = 0; j < PATCH_SIDE; ++j)
                for (int i = 0; i < PATCH_SIDE; ++i)
                {
                    // Each patch begins 4 samples after its neighbour, in rows of m_gridSize + 1.
                    // On a grid of 64, patch 3, 2 with i = 1, j = 0 is 8 * 65 + 12 + 1 = 533.
                    int sample = (4 * pz + j) * row + 4 * px + i;
                    float h = sample >= 0 && sample < samples ? m_heights[static_cast<size_t>(sample)] : 0.0f;
                    float vx = PATCH_SIZE * static_cast<float>(px) + SAMPLE_STEP * static_cast<float>(i);
                    float vz = PATCH_SIZE * static_cast<float>(pz) + SAMPLE_STEP * static_cast<float>(j);
                    if (lit)
                    {
                        // Lit patches lie 0.5 above the ground and all have a normal pointing
                        // straight up, whatever the slope.
                        LitPatchVertex v{vx, h + 0.5f, vz, 0.0f, 1.0f, 0.0f, colour};
                        std::memcpy(out, &v, sizeof v);
                        out += sizeof v;
                    }
                    else
                    {
                        ColouredVertex v{vx, h, vz, colour};
                        std::memcpy(out, &v, sizeof v);
                        out += sizeof v;
                    }
                }
        }
        device->UnlockBuffer(buffer);
        int indices = patches * indicesPerPatch;
        // With fewer than 4 indices the count passed below, indices - 3, would be zero or
        // negative.
        if (indices < 4 || indexBuffer < 0)
            continue;
        device->SetVertexBuffer(buffer);
        // first shifts the indices to where this batch landed in the shared buffer, so one index
        // buffer serves every batch.
        device->SetIndexBuffer(indexBuffer, first);
        if (m_projectionProgram)
            device->DrawIndexedRange(RENDER_TRIANGLE_STRIP, m_projectionProgram, 0, vertices, 0, indices - 3);
        else
            device->DrawIndexed(RENDER_TRIANGLE_STRIP, 0, vertices, 0, indices - 3);
    }
}

// In patch mode the cell is drawn as patches, and area boxes may suppress it because force is
// false. Otherwise its solid square is drawn, which needs a program and the buffers from
// SetSolidSquareBuffers.
void Landscape::DrawCellForProjection(int cellX, int cellZ, ShaderEffect* program)
{
    if (m_patchMode)
    {
        SetProjectionProgram(program);
        DrawPatchesInRect(CELL_SIZE * (static_cast<float>(cellX) + 0.5f), CELL_SIZE * (static_cast<float>(cellZ) + 0.5f),
                          CELL_HALF_EXTENT, CELL_HALF_EXTENT, 0xFFFFFFFFu, false);
        // Taken back at once, so that later patch draws do not use this cell's program.
        SetProjectionProgram(nullptr);
        return;
    }
    RenderDevice* device = Device();
    if (!device || !program || m_solidBuffer < 0 || m_solidIndexBuffers[0] < 0)
        return;
    // Only this path needs the test, since the patch path clamps its range; here a bad cell would
    // select vertices of another square or beyond the buffer.
    if (cellX < 0 || cellZ < 0 || cellX >= m_levelSize || cellZ >= m_levelSize)
        return;
    program->SetParameterVector(27, CVector(CELL_SIZE * static_cast<float>(cellX), CELL_SIZE * static_cast<float>(cellZ),
                                            SAMPLE_STEP));
    device->SetDeviceStateB(2);
    device->SetVertexBuffer(m_solidBuffer);
    // The squares lie column by column in the vertex buffer: on a level of 16, cell x = 2, z = 3
    // is square 3 + 2 * 16 = 35.
    device->SetIndexBuffer(m_solidIndexBuffers[0], (cellZ + cellX * m_levelSize) * m_solidVerticesPerSquare);
    device->DrawIndexedRange(RENDER_TRIANGLE_STRIP, program, 0, m_solidVerticesPerSquare, 0, m_solidStripTriangles[0]);
    device->RestoreDeviceStateB();
}

// The buffer must hold the strips of 64 patches in a row, each indexing the next 25 vertices,
// because a batch draws them as one strip from index 0. Only entry 0 is replaced, and the buffer
// it held before is not released here.
void Landscape::SetPatchStripBuffer(int buffer, int indicesPerPatch)
{
    if (m_lodIndexBuffers.empty())
    {
        m_lodIndexBuffers.push_back(buffer);
        m_lodIndexCounts.push_back(indicesPerPatch);
        m_lodCount = 1;
        return;
    }
    m_lodIndexBuffers[0] = buffer;
    if (m_lodIndexCounts.empty())
        m_lodIndexCounts.push_back(indicesPerPatch);
    else
        m_lodIndexCounts[0] = indicesPerPatch;
}

// Sets only the first of the solid index buffers, the one DrawCellForProjection uses. A negative
// handle for either buffer makes that function return without drawing.
void Landscape::SetSolidSquareBuffers(int vertexBuffer, int verticesPerSquare, int indexBuffer, int stripTriangles)
{
    m_solidBuffer = vertexBuffer;
    m_solidVerticesPerSquare = verticesPerSquare;
    m_solidIndexBuffers[0] = indexBuffer;
    m_solidStripTriangles[0] = stripTriangles;
}
