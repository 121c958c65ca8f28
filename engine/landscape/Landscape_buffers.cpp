// Landscape: the render resources every landscape makes once, whatever the
// level: the named vertex buffers of the terrain render, the water queries,
// the terrain patch index buffers of the three levels of detail and the
// water surface's vertex and index buffers.
//
// The water surface is drawn as tiles of 9 x 9 vertices, up to T tiles a
// draw, each placed by its own vertex constants. Class k (0 ... 3) is the
// plain strip with step 2^k; class 4q + e (q = 1 ... 3, step w = 2^q) draws
// edge e (0 row 8, 1 column 0, 2 row 0, 3 column 8) with the half step, so
// that it meets a neighbour drawn one level finer without cracks.
#include "landscape/Landscape.h"

#include "core/Log.h"
#include "plugins/RenderDevice.h"

#include <cstring>

namespace {

const int kUVFormat = 18;
const int kUVVertices = 65535;
const int kEditorFormat = 9;
const int kEditorVertices = 1600;
const int kEditorFlags = 512;
const int kWaterFormat = 19;
const int kQueryKind = 9;
const int kClassListRoom = 100;
const int kTileVertices = 81;
// Vertex constants the water shader keeps for itself.
const int kReservedConstants = 20;

// The indices of one water tile of a class in slot p, the tile's last index
// already joined to the first vertex of slot p + 1.
class WaterStrip
{
public:
    WaterStrip(KVector<uint16_t>& out, int slot) : m_out(out), m_base(kTileVertices * slot) {}

    void Add(int row, int col) { m_out.push_back(uint16_t(m_base + 9 * row + col)); }
    void AddNextSlot() { m_out.push_back(uint16_t(m_base + kTileVertices)); }
    void JoinNextSlot() { m_out.back() = uint16_t(m_base + kTileVertices); }

    // One plain band of step s whose top row is r.
    void PlainBand(int r, int s)
    {
        for (int c = 0; c <= 8; c += s)
        {
            Add(r, c);
            Add(r + s, c);
        }
        Add(r + s, 8);
        Add(r + s, 0);
    }

private:
    KVector<uint16_t>& m_out;
    int m_base;
};

void PlainTile(WaterStrip& strip, int s)
{
    for (int r = 0; r <= 8 - s; r += s)
        strip.PlainBand(r, s);
    strip.JoinNextSlot();
}

void RowZeroTile(WaterStrip& strip, int w)
{
    int h = w / 2;
    for (int c = 0; c <= 8 - w; c += w)
    {
        strip.Add(0, c);
        strip.Add(w, c);
        strip.Add(0, c + h);
        strip.Add(w, c + w);
    }
    strip.Add(0, 8);
    strip.Add(w, 8);
    strip.Add(w, 8);
    strip.Add(w, 0);
    for (int r = w; r <= 8 - w; r += w)
        strip.PlainBand(r, w);
    strip.JoinNextSlot();
}

void ColumnZeroTile(WaterStrip& strip, int w)
{
    int h = w / 2;
    for (int r = 0; r <= 8 - w; r += w)
    {
        strip.Add(r, 0);
        strip.Add(r + h, 0);
        strip.Add(r, w);
        strip.Add(r + w, 0);
        strip.Add(r + w, w);
        for (int c = w; c <= 8; c += w)
        {
            strip.Add(r, c);
            strip.Add(r + w, c);
        }
        strip.Add(r + w, 8);
        strip.Add(r + w, 0);
    }
    strip.JoinNextSlot();
}

void RowEightTile(WaterStrip& strip, int w)
{
    int h = w / 2;
    for (int r = 0; r <= 8 - 2 * w; r += w)
        strip.PlainBand(r, w);
    int r = 8 - w;
    for (int c = 0; c <= 8 - w; c += w)
    {
        strip.Add(r, c);
        strip.Add(8, c);
        strip.Add(r, c + w);
        strip.Add(8, c + h);
        strip.Add(8, c + w);
    }
    strip.Add(r, 8);
    strip.Add(8, 8);
    strip.Add(8, 8);
    strip.AddNextSlot();
}

void ColumnEightTile(WaterStrip& strip, int w)
{
    int h = w / 2;
    for (int r = 0; r <= 8 - w; r += w)
    {
        for (int c = 0; c <= 8 - 2 * w; c += w)
        {
            strip.Add(r, c);
            strip.Add(r + w, c);
        }
        int c = 8 - w;
        strip.Add(r, c);
        strip.Add(r + w, c);
        strip.Add(r, 8);
        strip.Add(r + h, 8);
        strip.Add(r + w, c);
        strip.Add(r + w, 8);
        strip.Add(r + w, 8);
        strip.Add(r + w, 0);
    }
    strip.JoinNextSlot();
}

// Appends one tile of the class in the slot.
void AppendWaterTile(KVector<uint16_t>& out, int waterClass, int slot)
{
    WaterStrip strip(out, slot);
    if (waterClass < 4)
    {
        PlainTile(strip, 1 << waterClass);
        return;
    }
    int w = 1 << (waterClass / 4);
    switch (waterClass % 4)
    {
    case 0: RowEightTile(strip, w); break;
    case 1: ColumnZeroTile(strip, w); break;
    case 2: RowZeroTile(strip, w); break;
    default: ColumnEightTile(strip, w); break;
    }
}

}  // namespace

void Landscape::CreateNamedBuffers()
{
    RenderDevice* device = Device();
    if (!device)
        return;
    m_patchUVBuffer = device->CreateResource(kUVFormat, kUVVertices, CStr("LandUV"), 0);
    m_editorBuffer = device->CreateResource(kEditorFormat, kEditorVertices, CStr("LandEditor"), kEditorFlags);
}

void Landscape::CreateWaterQueries()
{
    for (KVector<int>& list : m_waterClassLists)
        list.reserve(kClassListRoom);
    m_waterQueryIndex = 0;
    RenderDevice* device = Device();
    if (!device)
        return;
    for (RenderQuery*& query : m_waterQueries)
        query = device->CreateQuery(kQueryKind);
}

void Landscape::CreatePatchAndWaterBuffers()
{
    RenderDevice* device = Device();
    if (!device)
        return;
    const int quads[3] = {4, 2, 1};
    const int pitch[3] = {1, 2, 4};
    for (int level = 0; level < 3; ++level)
    {
        int n = quads[level];
        int buffer = device->CreateIndexBuffer((n + 1) * (n + 1) * 512, 0);
        uint16_t* indices = buffer >= 0 ? device->LockIndexBuffer(buffer, 0, nullptr, 0) : nullptr;
        int perPatch = n * (2 * n + 4);
        if (indices)
            perPatch = BuildPatchStripIndices(indices, n, 4, pitch[level]);
        m_lodIndexCounts.push_back(perPatch);
        if (indices)
            device->UnlockIndexBuffer(buffer);
        m_lodIndexBuffers.push_back(buffer);
        ++m_lodCount;
    }
    CreateWaterBuffers(device);
}

void Landscape::CreateWaterBuffers(RenderDevice* device)
{
    // T x 81 vertices must stay below 65,536 for 16-bit indices, and a
    // device with few constants still draws one tile at a time.
    int constants = device->GetVertexConstantCount();
    int tiles = constants - kReservedConstants;
    if (tiles < 1 || tiles > kMaxWaterTilesPerBatch)
    {
        int clamped = tiles < 1 ? 1 : kMaxWaterTilesPerBatch;
        KLOG(LOG_LEVEL_INFO, CStr("Landscape: ") + CStr(constants) + " vertex constants give " + CStr(tiles) +
                                 " water tiles per batch, clamped to " + CStr(clamped));
        tiles = clamped;
    }
    m_waterTilesPerBatch = tiles;

    m_waterVertexBuffer = device->CreateResource(kWaterFormat, tiles * kTileVertices, CStr("Water"), 0);
    if (m_waterVertexBuffer >= 0)
    {
        if (uint8_t* bytes = static_cast<uint8_t*>(device->LockVertexBuffer(m_waterVertexBuffer, 0, nullptr, 0)))
        {
            // Four 16-bit values a vertex: column, row, tile slot, 0.
            size_t at = 0;
            for (int slot = 0; slot < tiles; ++slot)
                for (int row = 0; row <= 8; ++row)
                    for (int col = 0; col <= 8; ++col)
                    {
                        const uint16_t vertex[4] = {uint16_t(col), uint16_t(row), uint16_t(slot), 0};
                        memcpy(bytes + at, vertex, sizeof vertex);
                        at += sizeof vertex;
                    }
            device->UnlockBuffer(m_waterVertexBuffer);
        }
    }
    m_waterTileConstants.assign(size_t(tiles) * 4, 0.0f);

    KVector<uint16_t> indices;
    for (int waterClass = 0; waterClass < kWaterClassCount; ++waterClass)
    {
        indices.clear();
        for (int slot = 0; slot < tiles; ++slot)
            AppendWaterTile(indices, waterClass, slot);
        int perTile = static_cast<int>(indices.size()) / tiles;
        int buffer = device->CreateIndexBuffer(static_cast<int>(indices.size()), 0);
        if (buffer >= 0)
        {
            if (uint16_t* target = device->LockIndexBuffer(buffer, 0, nullptr, 0))
            {
                memcpy(target, indices.data(), indices.size() * sizeof(uint16_t));
                device->UnlockIndexBuffer(buffer);
            }
        }
        m_waterIndexBuffers[waterClass] = buffer;
        m_waterIndexCounts[waterClass] = perTile;
    }
}

void Landscape::ReleaseWaterQueries()
{
    for (RenderQuery*& query : m_waterQueries)
    {
        if (query)
            query->Release();
        query = nullptr;
    }
}

// A landscape made without a device (a clone) has nothing to give back.
void Landscape::ReleaseConstructionBuffers()
{
    RenderDevice* device = Device();
    if (device)
    {
        for (int& buffer : m_lodIndexBuffers)
            if (buffer >= 0)
                device->ReleaseIndexBuffer(&buffer);
        for (int& buffer : m_waterIndexBuffers)
            if (buffer >= 0)
                device->ReleaseIndexBuffer(&buffer);
        int* vertexBuffers[3] = {&m_patchUVBuffer, &m_editorBuffer, &m_waterVertexBuffer};
        for (int* buffer : vertexBuffers)
            if (*buffer >= 0)
                device->ReleaseVertexBuffer(buffer);
    }
    KVector<int>().swap(m_lodIndexBuffers);
    KVector<int>().swap(m_lodIndexCounts);
    m_lodCount = 0;
    KVector<float>().swap(m_waterTileConstants);
}

int Landscape::GetWaterIndexBuffer(int waterClass) const
{
    return waterClass >= 0 && waterClass < kWaterClassCount ? m_waterIndexBuffers[waterClass] : -1;
}

int Landscape::GetWaterIndexCount(int waterClass) const
{
    return waterClass >= 0 && waterClass < kWaterClassCount ? m_waterIndexCounts[waterClass] : 0;
}

RenderQuery* Landscape::GetWaterQuery(int which) const
{
    return which >= 0 && which < kWaterQueryCount ? m_waterQueries[which] : nullptr;
}

int Landscape::GetLodIndexBuffer(int level) const
{
    return level >= 0 && size_t(level) < m_lodIndexBuffers.size() ? m_lodIndexBuffers[level] : -1;
}

int Landscape::GetLodIndexCount(int level) const
{
    return level >= 0 && size_t(level) < m_lodIndexCounts.size() ? m_lodIndexCounts[level] : 0;
}
