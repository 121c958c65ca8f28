// Grass: drawing. The plants of the visible scene cells within the draw
// distance, in front of the camera and inside the view are kept (at most
// 2000 a frame), sorted far to near and drawn in runs of one kind, many per
// draw call: each plant is two constant registers from register 20 ((x, y,
// z, scale), (sin, cos of its turn, sin, cos of its sway phase)) and every
// vertex of a copy carries 2 x its copy number to find them.
#include "landscape/Grass.h"

#include "core/Kernel.h"
#include "core/Timer.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeRender.h"
#include "plugins/RenderDevice.h"
#include "scene/ConvexVolume.h"
#include "scene/servers/StatGroup.h"

#include <algorithm>
#include <cmath>

using namespace landscape_render;

namespace {

// The game time in seconds, the clock the scene nodes sway by.
float GameSeconds()
{
    // Converting to float before the division keeps the fraction, so a game time of 2500 gives 2.5
    // and the sway moves smoothly within a second.
    return float(GameTime()) / 1000.0f;
}

// Half the diagonal is 16 x sqrt 2 = 22.63, so the sphere reaches about as far again beyond a
// tile's corners, which leaves room for ground above or below the height at its centre.
const float kTileRadius = 45.26167f;   // half the diagonal of a 32 x 32 tile, and some

}  // namespace

// Each plant takes two registers, counted from kFirstRegister up. With that at 20, a device of 96
// constants gives (96 - 20) / 2 = 38 plants per call.
int Grass::BatchSize(int vertexConstants)
{
    int n = (vertexConstants - kFirstRegister) / 2;
    // DrawBatches fills a fixed array sized by kMaxBatch, so a device with more constants must not
    // raise the batch above it.
    if (n > kMaxBatch)
        n = kMaxBatch;
    // A result below 1 would leave the drawing loop without progress, so even a device with too
    // few constants gets 1.
    return n < 1 ? 1 : n;
}

// Loads both programs or keeps neither, and may be called again because the old pair is released
// first. The tile table is made only on success; until then it is empty and Render returns early.
bool Grass::InitShaders()
{
    RenderDevice* device = Device();
    if (!device)
        return false;
    if (m_vs)
        m_vs->Release();
    if (m_ps)
        m_ps->Release();
    // The pixel program is loaded only after the vertex program succeeds, so without this a failed
    // vertex load would leave a pointer to a released program.
    m_ps = nullptr;
    m_vs = device->LoadShaderProgram("data/shaders/grassTest_vs11.vs", "GrassVS", 0);
    if (m_vs)
        m_ps = device->LoadShaderProgram("data/shaders/grassTest_ps11.ps", "GrassPS", 3);
    if (!m_vs || !m_ps)
    {
        if (m_vs)
            m_vs->Release();
        m_vs = nullptr;
        return false;
    }
    // An existing table is kept, so loading the programs again does not lose the plants already in
    // it.
    if (m_tiles.empty())
        m_tiles.assign(size_t(kTileCount), nullptr);
    return true;
}

// Sets the device state, gathers the plants of the visible cells through CullBlock and hands the
// list to DrawBatches. Cells in skipCells, given as (x, z), are left out. All early returns come
// before the statistics group starts and the depth mode is pushed, so both stay paired.
void Grass::Render(const CellList& skipCells)
{
    Client& vars = Vars();
    float d = vars.g_grassDrawDist.GetFloat();
    // A draw distance below 10 units switches the grass off entirely.
    if (d < 10.0f)
        return;
    RenderDevice* device = Device();
    if (!device || m_tiles.empty())
        return;
    StatGroup* group = m_land ? m_land->GetStatGroup(2) : nullptr;
    if (group)
        group->Start();

    if (m_vs)
        m_vs->Begin();
    if (m_ps)
        m_ps->Begin();
    device->PushDepthMode(2);
    device->SetAlphaTestRef(vars.g_grassAlphatest.GetInt());
    device->SetBlendMode(2, 0);
    device->SetFogMode(0, 0);
    device->SetCullMode(0, 0);

    CMatrix camera = device->GetCameraMatrix();
    if (m_vs)
    {
        m_vs->SetMatrix(m_vs->GetConstant("mViewProj"), camera * device->GetProjectionMatrix());
        m_vs->SetVector(m_vs->GetConstant("ViewPos"), EyeOf(camera));
        m_vs->SetScalar(m_vs->GetConstant("drawDist"), d);
        // The level's side in world units, 128 per square: a level of 8 squares gives 1024 and a
        // scale of 1 / 1024. The scale turns world x and z into lightmap coordinates with the
        // second axis reversed; without a level it is 0, which avoids a division by zero.
        float side = float(m_land ? m_land->GetLevelSize() : 0) * 128.0f;
        float inverse = side > 0 ? 1.0f / side : 0.0f;
        m_vs->SetVector(m_vs->GetConstant("lightmapScale"), CVector(inverse, -inverse, 0));
    }

    m_culledTiles = m_farPlants = m_behindPlants = m_culledPlants = 0;
    int count = 0;
    if (SceneGraph* scene = Scene())
    {
        // The ring limit follows the draw distance in 128-unit cells, rounded up, plus one: 300
        // units give 3 + 1 = 4.
        scene->BeginVisibleCells(0, int(std::ceil(d / 128.0f)) + 1);
        int x, z, visible, ring;
        while (scene->NextVisibleCell(x, z, visible, ring))
        {
            if (!visible)
                continue;
            if (std::find(skipCells.begin(), skipCells.end(), std::make_pair(x, z)) != skipCells.end())
                continue;
            CullBlock(x, z, count, m_visiblePlants, m_visibleKinds);
        }
    }
    // Called even when nothing was kept, because DrawBatches then still writes its two statistics
    // lines as 0.
    DrawBatches(count, m_visiblePlants, m_visibleKinds, 0);

    AddStatLine("grass instances", count);
    AddStatLine("grass tiles cull s", m_culledTiles);
    AddStatLine("grass instances far away", m_farPlants);
    AddStatLine("grass instances behind cam", m_behindPlants);
    AddStatLine("grass instances cull", m_culledPlants);

    device->PopDepthMode();
    if (group)
        group->Stop();
}

// Appends the kept plants of one 128-unit cell at plants[count], with their kinds at the same
// index, and advances count. Calls for several cells therefore build one list; the caller sets
// count to 0 beforehand and provides room for kMaxVisible entries in both arrays.
void Grass::CullBlock(int cellX, int cellZ, int& count, GrassInstance** plants, int* kinds)
{
    RenderDevice* device = Device();
    if (!device || m_tiles.empty())
        return;
    CMatrix camera = device->GetCameraMatrix();
    CVector eye = EyeOf(camera);
    CVector forward(camera.m[0][2], camera.m[1][2], camera.m[2][2]);
    float d = Vars().g_grassDrawDist.GetFloat();
    float d2 = d * d;
    // A cell covers 4 x 4 tiles: cell (2, 1) means columns 8 to 11 and rows 4 to 7. Tiles outside
    // the table are skipped one by one, so a cell at or beyond the edge is harmless.
    for (int row = 4 * cellZ; row < 4 * cellZ + 4; ++row)
        for (int col = 4 * cellX; col < 4 * cellX + 4; ++col)
        {
            if (col < 0 || row < 0 || col >= kTileSide || row >= kTileSide)
                continue;
            const GrassTile* tile = m_tiles[size_t(col + row * kTileSide)];
            if (!tile)
                continue;
            float cx = (col + 0.5f) * kTileSize, cz = (row + 0.5f) * kTileSize;
            // One sphere test at ground height rejects a whole tile before its plants are looked
            // at. Without a frustum the tile passes.
            if (m_frustum && !m_frustum->IntersectsSphere(CVector(cx, Height(cx, cz), cz), kTileRadius))
            {
                ++m_culledTiles;
                continue;
            }
            for (const GrassGroup* group : tile->groups)
            {
                // The type indexes g_grassTypes here and again in DrawBatches, so a group with an
                // unknown type must not reach the list.
                if (!group || group->type < 0 || group->type >= m_typeCount)
                    continue;
                const GrassType& kind = g_grassTypes[group->type];
                for (GrassInstance* plant : group->plants)
                {
                    // This ends only the current group; later groups stop at their first plant in
                    // the same way. Plants met after the list is full enter none of the
                    // statistics.
                    if (count >= kMaxVisible)
                        break;
                    if (!plant)
                        continue;
                    CVector position(plant->x, plant->y, plant->z);
                    // The vector runs from the plant to the eye, so a positive product with the
                    // viewing direction means the plant is behind. Looking along +z from 0, a
                    // plant at z = -5 gives +5 and is dropped.
                    CVector toEye = eye - position;
                    if (toEye.LengthSq() > d2)
                        ++m_farPlants;
                    else if (toEye.x * forward.x + toEye.y * forward.y + toEye.z * forward.z > 0)
                        ++m_behindPlants;
                    else if (m_frustum && !m_frustum->IntersectsSphere(position, kind.radius * plant->scale))
                        ++m_culledPlants;
                    else
                    {
                        plants[count] = plant;
                        kinds[count] = group->type;
                        ++count;
                    }
                }
            }
        }
}

// Draws count plants, where kinds[i] belongs to plants[i]. Only neighbours in the distance order
// share a draw call, so kinds sorted as 1, 1, 2, 1 need three runs. Pass 1 uses three texture
// stages instead of two, and only pass 0 writes statistics.
void Grass::DrawBatches(int count, GrassInstance* const* plants, const int* kinds, int pass)
{
    RenderDevice* device = Device();
    if (!device || count <= 0)
    {
        if (device && pass == 0)
        {
            AddStatLine("grass polys", 0);
            AddStatLine("grass dips", 0);
        }
        return;
    }
    CVector eye = device->GetViewPosition();
    int batch = BatchSize(device->GetVertexConstantCount());
    float t = GameSeconds();

    // Indices are sorted instead of the plants, which leaves the caller's two parallel arrays
    // untouched.
    std::vector<int> order(static_cast<size_t>(count));
    std::vector<float> distance(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        order[size_t(i)] = i;
        CVector v = CVector(plants[i]->x, plants[i]->y, plants[i]->z) - eye;
        distance[size_t(i)] = v.LengthSq();
    }
    // Squared distances sort the same way as real ones and save the square roots.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return distance[size_t(a)] > distance[size_t(b)]; });

    // Eight floats per plant, two registers of four, for the largest batch BatchSize can answer.
    float registers[2 * kMaxBatch * 4];
    int polygons = 0, draws = 0;
    for (int at = 0; at < count;)
    {
        int kindIndex = kinds[order[size_t(at)]];
        int end = at;
        while (end < count && kinds[order[size_t(end)]] == kindIndex)
            ++end;
        const GrassType& kind = g_grassTypes[kindIndex];
        polygons += (end - at) * kind.triangleCount;
        device->SetTexture(0, kind.texture, -1.0);
        device->SetVertexBuffer(kind.vertexBuffer);
        device->SetIndexBuffer(kind.indexBuffer, 0);
        device->SetTexture(1, m_land ? m_land->GetLightmapTexture() : -1, -1.0);
        device->SetStageCount(pass == 1 ? 3 : 2);
        // The copies in the buffers keep their indices within 16 bits.
        int kindBatch = batch;
        // With 1000 vertices per copy this allows 65 copies, since 65 x 1000 vertices still fit
        // 16-bit indices.
        if (kind.vertexCount > 0 && kindBatch > 65536 / kind.vertexCount)
            kindBatch = 65536 / kind.vertexCount;
        // A run longer than one batch is split: 100 plants at 38 per call go as 38, 38 and 24.
        while (at < end)
        {
            int n = std::min(end - at, kindBatch);
            for (int i = 0; i < n; ++i)
            {
                const GrassInstance& p = *plants[order[size_t(at + i)]];
                // The phase advances 2 radians a second, a full sway in about 3.14 seconds, and
                // the plant's x shifts it so that neighbours do not move in step.
                float phase = 2.0f * t + p.x;
                float* r = registers + 8 * i;
                r[0] = p.x;
                r[1] = p.y;
                r[2] = p.z;
                r[3] = p.scale;
                r[4] = p.sinAngle;
                r[5] = p.cosAngle;
                r[6] = std::sin(phase);
                r[7] = std::cos(phase);
            }
            device->SetShaderConstant(kFirstRegister, registers, 2 * n);
            // Draws the first n copies in the buffers; copy i reads the two registers written for
            // plant i above.
            device->DrawIndexed(3, 0, n * kind.vertexCount, 0, n * kind.triangleCount);
            ++draws;
            at += n;
        }
    }
    if (pass == 0)
    {
        AddStatLine("grass polys", polygons);
        AddStatLine("grass dips", draws);
    }
}

void Grass::RenderExcept(const int32_t* cells, int count)
{
    // Each entry packs x in the low 16 bits and z in the high 16: 0x00020005 is cell (5, 2). The
    // unsigned cast keeps the shift from extending a sign. A null array skips no cell.
    CellList skip;
    for (int i = 0; cells && i < count; ++i)
        skip.push_back(std::make_pair(int(uint32_t(cells[i]) & 0xFFFFu), int(uint32_t(cells[i]) >> 16)));
    Render(skip);
}

// Adds a cell to a list separate from Render's, which grows over calls until DrawCollected. It
// holds plain pointers, so the plants must live until then.
void Grass::CollectCell(int cellX, int cellZ)
{
    CullBlock(cellX, cellZ, m_shadowCount, m_shadowPlants, m_shadowKinds);
}

void Grass::DrawCollected(int pass)
{
    DrawBatches(m_shadowCount, m_shadowPlants, m_shadowKinds, pass);
    // Emptying the list starts the next collection afresh; a second pass over the same cells needs
    // them collected again.
    m_shadowCount = 0;
}
