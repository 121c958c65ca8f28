// Landscape: the detail tiles. Within the transition ring every tile is
// drawn with its ground textures: a 5 x 5-vertex patch for its base layer
// (pass 0, opaque) and one for each blend layer (pass 1, through the blend
// shape of its corner mask). The patches are built once per load, per
// texture, grouped by 128-unit square into vertex buffers of at most 65,535
// vertices that never split a square, so one indexed draw with a base
// vertex draws a square's patches of one pass.
//
//   geometry  . . . . . . . BuildTileGeometry (the batch step and one pass),
//                           WritePatch, FillPatchUVBuffer
//   staging tables  . . . . Staging, ReleaseTileStaging, GetSquare*
//   the pass  . . . . . . . DrawDetailPass, CollectDetailSquares,
//                           DrawTileLayer, DrawTileLayerDynamic
#include "landscape/Landscape.h"

#include "core/Assert.h"
#include "landscape/LandscapeRender.h"
#include "plugins/RenderDevice.h"

#include <algorithm>
#include <cstring>

using namespace landscape_render;

namespace {

const int kPatchFormat = 17;
// A float height, a 16-bit position code and a 16-bit packed texture coordinate, in the order
// WritePatch stores them.
const int kPatchVertexBytes = 8;
const int kPatchVertices = 25;
// Start vertices are kept in 16 bits for each pass, so a buffer must stay within that range.
const int kMaxBufferVertices = 65535;
// The whole 25-vertex patches that fit in one buffer: 65,535 / 25 = 2,621, or 65,525 vertices.
const int kUVCopies = 2621;
// The editing-mode patch vertex: position, normal, colour and two pairs of
// texture coordinates.
const int kEditFormat = 9;
// 12 bytes of position, 12 of normal, 4 of colour and two pairs of 8.
const int kEditVertexBytes = 44;

struct ShapeTurns
{
    int shape;
    int turns;
};

// Indexed by the four-bit corner mask. Masks with equivalent corners share a shape and differ in
// turns: the single corners 1, 2, 8 and 4 are shape 3 with turns 0, 1, 2 and 3. Only masks 0 and
// 15 have shape 0, which EntryPass takes as the base layer.
const ShapeTurns kCornerMaskShapes[16] = {
    {0, 0}, {3, 0}, {3, 1}, {1, 1}, {3, 3}, {1, 0}, {4, 1}, {2, 0},
    {3, 2}, {4, 0}, {1, 2}, {2, 1}, {1, 3}, {2, 3}, {2, 2}, {0, 0},
};

// A tile entry holds the column in bits 0 to 7, the row in bits 8 to 15, the rotation from bit 16
// and the mask from bit 24. 0x05020301 is column 1, row 3, rotation 2, mask 5. Bits above the mask
// are dropped here.
int EntryMask(uint32_t entry)
{
    return int(entry >> 24) & 15;
}

// Base layers (whole-tile shape) are pass 0, every other layer pass 1.
int EntryPass(uint32_t entry)
{
    return kCornerMaskShapes[EntryMask(entry)].shape == 0 ? 0 : 1;
}

}  // namespace

// Per-square tables of one texture's geometry: square (x, z) at z x 256 + x
// (start vertex and buffer index) and z x 64 + x (patch count), each with
// pass 0 in the low half and pass 1 in the high half.
struct Landscape::TileStaging
{
    KVector<uint32_t> startVertex = KVector<uint32_t>(65536, 0);
    // Eight bits for each pass, so a texture can address 256 buffers.
    KVector<uint16_t> bufferIndex = KVector<uint16_t>(65536, 0);
    // A square has 4 x 4 tiles, so a texture used once per tile gives at most 16 patches, well
    // within the eight bits of a pass.
    KVector<uint16_t> patchCount = KVector<uint16_t>(4096, 0);
    // Runs on across buffer splits, unlike the running vertex count, which restarts in each new
    // buffer.
    int32_t total = 0;          // patch vertices written
    int32_t currentBuffer = 0;  // index of the buffer being filled

    void Clear()
    {
        std::fill(startVertex.begin(), startVertex.end(), 0u);
        std::fill(bufferIndex.begin(), bufferIndex.end(), uint16_t(0));
        std::fill(patchCount.begin(), patchCount.end(), uint16_t(0));
        total = 0;
        currentBuffer = 0;
    }
};

void Landscape::CornerMaskShape(int mask, int& shape, int& turns)
{
    const ShapeTurns& entry = kCornerMaskShapes[mask & 15];
    shape = entry.shape;
    turns = entry.turns;
}

// Stored unsigned: u = 1, the right edge of every tile, makes 32,768.
uint16_t Landscape::PackPatchUV(float u, float v)
{
    // Both coordinates are cut to steps of 1/64, with u above the low nine bits: (0.5, 0.25) gives
    // 32 x 512 + 16 = 16,400. v must stay below 8, or it carries into u. Values outside 16 bits
    // are clamped, not wrapped.
    int packed = static_cast<int>(64.0f * u) * 512 + static_cast<int>(64.0f * v);
    return static_cast<uint16_t>(std::clamp(packed, 0, 65535));
}

Landscape::TileStaging* Landscape::Staging(int texture) const
{
    // Null also for a valid texture whose draw list was empty at load, because the batch step
    // leaves its slot unset. Callers must test for it.
    return texture >= 0 && size_t(texture) < m_tileStaging.size() ? m_tileStaging[texture] : nullptr;
}

void Landscape::ReleaseTileStaging()
{
    for (TileStaging* staging : m_tileStaging)
        delete staging;
    // The swap also gives back the vector's memory, which clear() would keep. Staging pointers
    // obtained earlier are dangling from here on.
    KVector<TileStaging*>().swap(m_tileStaging);
}

uint32_t Landscape::GetSquareStartVertex(int texture, int x, int z) const
{
    const TileStaging* staging = Staging(texture);
    // Both passes come back in one value, and the caller shifts out the one it wants. 0 is also a
    // real start vertex, so GetSquarePatchCount has to tell whether the square holds anything.
    return staging && x >= 0 && z >= 0 && x < 256 && z < 256 ? staging->startVertex[z * 256 + x] : 0;
}

uint16_t Landscape::GetSquareBufferIndex(int texture, int x, int z) const
{
    const TileStaging* staging = Staging(texture);
    return staging && x >= 0 && z >= 0 && x < 256 && z < 256 ? staging->bufferIndex[z * 256 + x] : 0;
}

uint16_t Landscape::GetSquarePatchCount(int texture, int x, int z) const
{
    const TileStaging* staging = Staging(texture);
    // This table is 64 squares wide, not 256 like the other two, so both its index and its limits
    // differ.
    return staging && x >= 0 && z >= 0 && x < 64 && z < 64 ? staging->patchCount[z * 64 + x] : 0;
}

// The land type's alpha set; 0 without a land type, and for a set beyond
// the eight the texture-coordinate tables hold.
int Landscape::TextureAlphaSet(int texture) const
{
    auto found = m_textureLandType.find(texture);
    if (found == m_textureLandType.end() || found->second < 0 || size_t(found->second) >= m_landTypes.size())
        return 0;
    int set = m_landTypes[found->second].alphaSet;
    // PatchUVs turns this number directly into an offset, so a value beyond 7 would read past the
    // sets of the coordinate table.
    return set >= 0 && set < 8 ? set : 0;
}

int Landscape::MaskTexture() const
{
    if (m_alphaSets.empty() || m_alphaSets[0].masks[0].empty())
        return -1;
    return m_alphaSets[0].masks[0][0];
}

// The 25 (u, v) pairs of an entry's patch: the tile's rotation for base
// layers, the blend shape's atlas cell for blend layers.
const float* Landscape::PatchUVs(uint32_t entry, int pass, int alphaSet) const
{
    // Each rotation is a block of 50 floats, so rotation 2 starts at float 100.
    if (pass == 0)
        return &m_tileRotatedUVs[((entry >> 16) & 3) * kPatchVertices * 2];
    int shape, turns;
    CornerMaskShape(EntryMask(entry), shape, turns);
    // Blocks run by alpha set, then five shapes, then four turns. Set 1, shape 3, turns 2 is block
    // (5 + 3) x 4 + 2 = 34 and starts at float 1,700.
    size_t block = size_t((alphaSet * 5 + shape) * 4 + turns) * kPatchVertices * 2;
    return &m_tileLayerUVs[block];
}

// Vertices row by row: sample (4c + i, 4r + D) with its position code
// inside the square and the packed texture coordinate.
void Landscape::WritePatch(uint8_t* out, int col, int row, const float* uvs) const
{
    int stride = m_gridSize + 1;
    for (int d = 0; d < 5; ++d)
        for (int i = 0; i < 5; ++i)
        {
            // A tile spans four sample steps, and neighbours share their edge samples: column 0
            // ends on sample 4, where column 1 begins. Samples beyond the height grid get height
            // 0.
            int sc = 4 * col + i, sr = 4 * row + d;
            float height = sc <= m_gridSize && sr <= m_gridSize ? m_heights[size_t(sr) * stride + sc] : 0.0f;
            // k and l run from 0 to 16 within the square. Column 5 with i = 2 gives k = 6, row 3
            // with d = 1 gives l = 13, and the code is 6 x 128 + 13 = 781. The largest, 2,064,
            // fits the signed 16 bits.
            int k = 4 * (col % 4) + i, l = 4 * (row % 4) + d;
            int16_t position = int16_t(k * 128 + l);
            uint16_t uv = PackPatchUV(uvs[(d * 5 + i) * 2], uvs[(d * 5 + i) * 2 + 1]);
            memcpy(out, &height, 4);
            memcpy(out + 4, &position, 2);
            memcpy(out + 6, &uv, 2);
            out += kPatchVertexBytes;
        }
}

// Writes one pass of one texture and records where each square's patches went. The caller runs
// pass 0, then pass 1 with the same vertexCount and bufferSizes, so pass 1 carries on in the
// buffer pass 0 left open. Entries of a square must be adjacent within a pass: coming back to a
// square later would merge a second run into the records of the first.
void Landscape::BuildTileGeometry(uint8_t* vertices, int texture, int& vertexCount, const TileDrawList& drawList,
                                  int pass, KVector<int>& bufferSizes)
{
    TileStaging* staging = Staging(texture);
    if (!staging)
        return;
    int shift = pass == 0 ? 0 : 8;
    int v = vertexCount;
    int alphaSet = TextureAlphaSet(texture);
    int lastX = -1, lastZ = -1, first = 0, patches = 0;
    auto closeSquare = [&]() {
        // The first entry also arrives as a change of square, with nothing yet to record.
        if (lastX < 0 || patches == 0)
            return;
        QEL_ASSERT(lastX >= 0);
        QEL_ASSERT(lastX < 64);
        QEL_ASSERT(lastZ >= 0);
        QEL_ASSERT(lastZ < 64);
        if (lastX >= 64 || lastZ >= 64)
            return;
        // OR keeps the other pass's half. This relies on freshly zeroed tables and on each square
        // being closed once in a pass.
        staging->patchCount[lastZ * 64 + lastX] |= uint16_t(patches << shift);
        staging->startVertex[lastZ * 256 + lastX] |= uint32_t(first) << (16 * pass);
        staging->bufferIndex[lastZ * 256 + lastX] |= uint16_t((staging->currentBuffer & 0xFF) << shift);
    };
    uint8_t* out = vertices;
    uint32_t count = std::min<uint32_t>(drawList.count, uint32_t(drawList.entries.size()));
    for (uint32_t e = 0; e < count; ++e)
    {
        uint32_t entry = drawList.entries[e];
        if (EntryPass(entry) != pass)
            continue;
        int col = int(entry & 0xFF), row = int((entry >> 8) & 0xFF);
        // Four tiles to a square along each axis: column 13 is in square 3.
        int x = (col >> 2) & 63, z = (row >> 2) & 63;
        if (x != lastX || z != lastZ)
        {
            closeSquare();
            lastX = x;
            lastZ = z;
            first = v;
            patches = 0;
        }
        WritePatch(out, col, row, PatchUVs(entry, pass, alphaSet));
        out += kPatchVertices * kPatchVertexBytes;
        ++patches;
        v += kPatchVertices;
        staging->total += kPatchVertices;
        // Tested after the patch is written, which does no harm because the scratch memory is
        // continuous and only the numbering restarts. If a square starts at 65,300, its tenth
        // patch brings v to 65,550: the old buffer closes at 65,300 vertices, v becomes 250 and
        // the square starts at 0 in the next buffer. The caller later cuts the scratch memory at
        // the recorded sizes.
        if (v > kMaxBufferVertices)
        {
            // The square moves whole into a new buffer.
            bufferSizes.push_back(first);
            v -= first;
            ++staging->currentBuffer;
            first = 0;
        }
    }
    // The last square has no following entry to close it.
    closeSquare();
    vertexCount = v;
}

// The batch step of the tile batches: every texture's draw list becomes
// its patches, both passes, in buffers "Landscape"; the lists are emptied
// for the frames' square entries.
void Landscape::BuildTileGeometry()
{
    RenderDevice* device = Device();
    ReleaseTileStaging();
    m_tileStaging.assign(m_tileTextures.size(), nullptr);
    uint32_t longest = 0;
    for (const TileDrawList& list : m_tileDrawLists)
        longest = std::max(longest, list.count);
    // Each entry yields one patch in exactly one of the two passes, so 200 bytes for each entry of
    // the longest list hold both passes of any texture.
    KVector<uint8_t> scratch(size_t(longest) * kPatchVertices * kPatchVertexBytes);
    size_t textures = std::min(m_tileTextures.size(), m_tileDrawLists.size());
    for (size_t t = 0; t < textures; ++t)
    {
        TileDrawList& list = m_tileDrawLists[t];
        if (list.count == 0)
            continue;
        m_tileStaging[t] = new TileStaging;
        TileStaging& staging = *m_tileStaging[t];
        int running = 0;
        KVector<int> sizes;
        BuildTileGeometry(scratch.data(), int(t), running, list, 0, sizes);
        // Pass 1 goes directly behind pass 0. The offset comes from total, because running
        // restarts whenever a buffer is split.
        size_t passZero = size_t(staging.total) * kPatchVertexBytes;
        BuildTileGeometry(scratch.data() + passZero, int(t), running, list, 1, sizes);
        // The list changes meaning here from tile entries to the square entries collected in each
        // frame, so none of the old ones may remain.
        list.count = 0;
        // The buffer still open at the end was not pushed by the split code.
        sizes.push_back(running);
        if (!device)
            continue;
        size_t offset = 0;
        for (int size : sizes)
        {
            if (size <= 0)
                continue;
            int buffer = device->CreateResource(kPatchFormat, size, CStr("Landscape"), 0);
            if (void* target = buffer >= 0 ? device->LockVertexBuffer(buffer, size, nullptr, 0) : nullptr)
            {
                memcpy(target, scratch.data() + offset, size_t(size) * kPatchVertexBytes);
                device->UnlockBuffer(buffer);
            }
            // Pushed even if creating or locking it failed, so that positions in vertexBuffers
            // still match the buffer indices in the staging tables.
            m_tileTextures[t].vertexBuffers.push_back(buffer);
            offset += size_t(size) * kPatchVertexBytes;
        }
    }
    FillPatchUVBuffer();
}

void Landscape::FillPatchUVBuffer()
{
    RenderDevice* device = Device();
    if (!device || m_patchUVBuffer < 0)
        return;
    uint8_t* out = static_cast<uint8_t*>(device->LockVertexBuffer(m_patchUVBuffer, 0, nullptr, 0));
    if (!out)
        return;
    const size_t copyBytes = kPatchVertices * 2 * sizeof(float);
    // Each copy is the rotation 0 set, the first 50 floats of the table. Patches start at
    // multiples of 25, so vertex 60 reads pair 10 of the set whichever patch it belongs to. The
    // buffer must have room for 2,621 x 200 = 524,200 bytes.
    for (int copy = 0; copy < kUVCopies; ++copy)
        memcpy(out + copy * copyBytes, m_tileRotatedUVs, copyBytes);
    device->UnlockBuffer(m_patchUVBuffer);
}

// Square entries (z << 8 | x) of the visible squares into the lists of
// their textures; in editing mode the tiles' own layer entries instead.
void Landscape::CollectDetailSquares(int firstRing, int endRing)
{
    SceneGraph* scene = Scene();
    if (!scene || endRing <= firstRing)
        return;
    scene->BeginVisibleCells(firstRing, endRing);
    int x, z, visible, ring;
    int m = m_cellGridSize;
    while (scene->NextVisibleCell(x, z, visible, ring))
    {
        if (!visible || x >= m_levelSize || z >= m_levelSize)
            continue;
        // Outside editing an entry names a whole square, whose patches are already in vertex
        // buffers. DrawTileLayer decodes this form and DrawTileLayerDynamic the tile form below,
        // so collecting and drawing must agree on the mode.
        if (!g_landscapeEditing)
        {
            for (int t : m_cellTextures[size_t(x + z * m_levelSize)])
                if (t >= 0 && size_t(t) < m_tileDrawLists.size())
                    m_tileDrawLists[t].Add(uint32_t(z) << 8 | uint32_t(x));
            continue;
        }
        // The tile map may be absent or smaller than the grid; the square then adds nothing.
        if (m_tiles.size() < size_t(m) * m)
            continue;
        // Square 3 covers tiles 12 to 15.
        for (int row = 4 * z; row < 4 * z + 4; ++row)
            for (int col = 4 * x; col < 4 * x + 4; ++col)
            {
                const Tile& tile = m_tiles[size_t(col + row * m)];
                for (int i = 0; i < tile.layerCount && i < 4; ++i)
                {
                    int t = tile.layerTexture[i];
                    if (t >= 0 && size_t(t) < m_tileDrawLists.size())
                        m_tileDrawLists[t].Add(uint32_t(tile.layerMask[i]) << 24 | uint32_t(tile.rotation & 0xFF) << 16 |
                                               uint32_t(row) << 8 | uint32_t(col));
                }
            }
    }
}

void Landscape::DrawDetailPass()
{
    RenderDevice* device = Device();
    if (!device)
        return;
    Client& vars = Vars();
    // The product is truncated: a view distance of 10 with a factor of 0.45 gives 4, and 5 is
    // passed on as the end ring. A negative result is raised to 0, for which CollectDetailSquares
    // returns at once.
    int inner = static_cast<int>(m_viewDistance * vars.lsTransitionDevider.GetFloat());
    float f = ReduceDistFactor();
    float start, end;
    GetViewDistances(start, end);
    device->SetFogStart(f * start, 0);
    device->SetFogEnd(f * end, 0);
    CollectDetailSquares(0, std::max(inner + 1, 0));

    SceneWorld* world = World();
    if (g_landscapeEditing)
    {
        RenderLight light = {};
        light.type = 2;
        CVector sun = world ? world->GetSunDirection() : CVector(0, -1, 0);
        // The light points opposite to the world's sun vector. Without a world the light is white,
        // along (0, 1, 0), with no ambient part.
        light.direction = CVector(-sun.x, -sun.y, -sun.z);
        CVector diffuse = ColourVector(world ? world->GetDiffuseColor() : 0xFFFFFF);
        CVector ambient = ColourVector(world ? world->GetAmbientColor() : 0) * 0.5f;
        const float diffuseRgba[4] = {diffuse.x, diffuse.y, diffuse.z, 1.0f};
        const float ambientRgba[4] = {ambient.x, ambient.y, ambient.z, 1.0f};
        memcpy(light.diffuse, diffuseRgba, sizeof diffuseRgba);
        memcpy(light.ambient, ambientRgba, sizeof ambientRgba);
        light.range = 1000.0f;
        device->SetLight(0, light);
    }
    device->EnableLighting(true, 0);
    device->EnableLight(0, true);
    RenderMaterial material = {};
    for (int i = 0; i < 4; ++i)
        material.diffuse[i] = material.ambient[i] = 1.0f;
    device->SetMaterial(material);

    if (!vars.lsShadows.GetBool())
    {
        // Nothing is drawn in this case, but the squares have been collected already and would
        // otherwise still be listed in the next frame.
        device->SetStageCount(0);
        for (TileDrawList& list : m_tileDrawLists)
            list.count = 0;
    }
    else
    {
        // Maps world units to 0 to 1 across the level: with 64 squares the factor is 1 / 8,192, so
        // 4,096 becomes 0.5. The second axis uses the negated factor. An empty level gives 0
        // instead of a division by zero.
        float scale = m_levelSize > 0 ? 1.0f / (128.0f * m_levelSize) : 0.0f;
        device->SetVertexStream(1, m_patchUVBuffer);
        device->SetTexture(0, MaskTexture(), -1.0);
        device->SetTexture(2, m_lightmapTexture, -1.0);
        device->SetFogColor(FogColor(), 0);
        device->SetFogFormula(3, 0);
        if (g_landscapeEditing)
        {
            CMatrix lightmap = CMatrix::Identity();
            lightmap.m[0][0] = scale;
            lightmap.m[1][1] = -scale;
            device->SetTextureTransform(2, lightmap, 0);
            device->SetTextureStageOp(2, 1, 17);
            device->SetTextureStageOp(2, 2, 10);
            device->SetStageCount(3);
        }
        else if (m_landscapeVs)
        {
            m_landscapeVs->Begin();
            // The second value is the inverse of the fog span, so start and end must differ.
            const float fog[4] = {f * end, 1.0f / (f * end - f * start), f * start, f * end};
            m_landscapeVs->SetVector4(m_landscapeVs->GetConstant("g_FogTerm"), fog);
            SetProgramMatrix(m_landscapeVs, "mViewProj", device->GetCameraMatrix() * device->GetProjectionMatrix());
            m_landscapeVs->SetVector(m_landscapeVs->GetConstant("lightmapScale"), CVector(scale, -scale, 0));
            SetProgramMatrix(m_landscapeVs, "mWorld", device->GetWorldMatrix());
        }
        size_t textures = std::min(m_tileTextures.size(), m_tileDrawLists.size());
        for (size_t t = 0; t < textures; ++t)
        {
            TileDrawList& list = m_tileDrawLists[t];
            if (list.count == 0)
                continue;
            device->SetTexture(1, m_tileTextures[t].textureId, -1.0);
            // Must be set before the draws below: DrawTileLayerDynamic gets no texture index and
            // reads the alpha set from this member.
            m_textureAlphaSet = TextureAlphaSet(int(t));
            device->SetTexCoordIndex(1, 0, 1);
            if (g_landscapeEditing)
            {
                device->SetDepthTest(1, 0);
                DrawTileLayerDynamic(list, 0);
                device->SetTexCoordIndex(1, 0, 1);
                device->SetDepthTest(2, 0);
                DrawTileLayerDynamic(list, 1);
            }
            else
            {
                // Pass 1 uses the same height samples as pass 0, so the base goes down first and
                // the depth test is switched before the blend layers cover it.
                device->SetDepthTest(1, 0);
                DrawTileLayer(list, int(t), 0);
                device->SetDepthTest(2, 0);
                DrawTileLayer(list, int(t), 1);
            }
            // Emptied only now because both passes walk the same list.
            list.count = 0;
        }
    }
    // Puts back the blend, alpha test, stage and light state that the layers changed, before roads
    // or later drawing use the device.
    device->SetAlphaTestRef(0);
    device->SetBlendMode(0, 0);
    device->SetTexCoordIndex(0, 0, 0);
    device->SetTexCoordIndex(1, 0, 1);
    device->ResetTextureStage(2);
    device->SetStageCount(1);
    device->EnableLight(0, false);
    device->EnableLighting(false, 0);
    // The editing view builds no road batches of its own: the roads of
    // every square of rings 0 to n go here.
    if (g_landscapeEditing && vars.g_drawRoads.GetBool())
        DrawRoadsOfRings(m_viewDistance + 1, false);
    if (g_landscapeEditing && vars.g_drawShores.GetBool())
    {
        device->SetTexture(0, -1, -1.0);
        DrawShoreLinesDebug();
    }
}

void Landscape::DrawTileLayer(TileDrawList& drawList, int texture, int pass)
{
    RenderDevice* device = Device();
    if (!device)
        return;
    if (pass == 0)
    {
        device->SetBlendMode(0, 0);
        device->SetAlphaTestRef(0);
        if (m_landscapePsFP)
            m_landscapePsFP->Begin();
    }
    else
    {
        device->SetBlendMode(2, 0);
        device->SetAlphaTestRef(1);
        if (m_landscapePsSP)
            m_landscapePsSP->Begin();
    }
    // Recorded ahead of the early return below, since the blend state has already changed by then
    // and DrawTileLayerDynamic compares against this value.
    m_layerPass = pass;
    const TileStaging* staging = Staging(texture);
    if (!staging || texture < 0 || size_t(texture) >= m_tileTextures.size() || m_lodIndexBuffers.empty() ||
        m_lodIndexCounts.empty())
        return;
    const KVector<int>& buffers = m_tileTextures[texture].vertexBuffers;
    int shift = pass == 0 ? 0 : 8;
    uint32_t count = std::min<uint32_t>(drawList.count, uint32_t(drawList.entries.size()));
    for (uint32_t e = 0; e < count; ++e)
    {
        int x = int(drawList.entries[e] & 0xFF), z = int((drawList.entries[e] >> 8) & 0xFF);
        // Vertices carry only their place inside the square, so the square's corner is supplied
        // separately: square 3 starts at 384. Samples are 8 units apart, 16 steps to the 128
        // units.
        const float origin[4] = {x * 128.0f, z * 128.0f, 8.0f, 0.0f};
        device->SetShaderConstant(10, origin, 1);
        uint32_t first = (staging->startVertex[z * 256 + x] >> (16 * pass)) & 0xFFFF;
        size_t buffer = (staging->bufferIndex[z * 256 + x] >> shift) & 0xFF;
        // The other two tables are 256 wide, but this one is only 64, so the index is tested
        // first. A count of 0 means the texture has no patch of this pass in the square, and its
        // start vertex of 0 must not be used.
        int patches = x < 64 && z < 64 ? (staging->patchCount[z * 64 + x] >> shift) & 0xFF : 0;
        if (first >= 0xFFFF || patches == 0 || buffer >= buffers.size())
            continue;
        device->SetIndexBuffer(m_lodIndexBuffers[0], int(first));
        device->SetVertexBuffer(buffers[buffer]);
        // One call draws all the square's patches, so the index buffer has to hold their strips
        // one after another, each 25 vertices further on. The last three indices of the final
        // patch are left off.
        device->DrawIndexed(RENDER_TRIANGLE_STRIP, 0, kPatchVertices * patches, 0, m_lodIndexCounts[0] * patches - 3);
    }
}

// The editing view builds its patches every frame from the tile entries:
// position, normal, colour, the pass's texture coordinates and the
// rotation-0 coordinates of the shared stream.
void Landscape::DrawTileLayerDynamic(TileDrawList& drawList, int pass)
{
    RenderDevice* device = Device();
    if (!device || m_lodIndexBuffers.empty() || m_lodIndexCounts.empty())
        return;
    // State is set only when the pass differs from the last one drawn, so other code that changes
    // the blend state must keep m_layerPass in step.
    if (pass != m_layerPass)
    {
        device->SetBlendMode(pass == 0 ? 0 : 2, 0);
        device->SetAlphaTestRef(pass == 0 ? 0 : 1);
        device->SetTextureStageOp(1, 1, pass == 0 ? 2 : 4);
        m_layerPass = pass;
    }
    KVector<uint32_t> tiles;
    uint32_t count = std::min<uint32_t>(drawList.count, uint32_t(drawList.entries.size()));
    int m = m_cellGridSize;
    // A tile map read after the load released the marks with the tiles.
    if (m_fineCellBytes.size() != size_t(m) * m)
        m_fineCellBytes.assign(size_t(m) * m, 0);
    for (uint32_t e = 0; e < count; ++e)
    {
        uint32_t entry = drawList.entries[e];
        if (EntryPass(entry) != pass)
            continue;
        int col = int(entry & 0xFF), row = int((entry >> 8) & 0xFF);
        if (col >= m || row >= m)
            continue;
        // Marks the tiles that have a blend layer. Marks add up from frame to frame; here they are
        // reset only when the grid size no longer matches.
        if (pass == 1 && size_t(col + row * m) < m_fineCellBytes.size())
            m_fineCellBytes[size_t(col + row * m)] = 1;
        tiles.push_back(entry);
    }
    // At least 1, or the loop below would never advance. A chunk of 30 splits 100 tiles into 30,
    // 30, 30 and 10.
    int chunk = std::max(Vars().clampCells.GetInt(), 1);
    int buffer = device->GetDynamicBuffer(kEditFormat);
    int stride = m_gridSize + 1;
    for (size_t at = 0; at < tiles.size(); at += size_t(chunk))
    {
        int n = int(std::min(tiles.size() - at, size_t(chunk)));
        int first = 0;
        uint8_t* out = static_cast<uint8_t*>(device->LockDynamicBuffer(buffer, kPatchVertices * n, &first, 0));
        // A failed lock gives up the rest of this pass; chunks already drawn stay.
        if (!out)
            return;
        for (int i = 0; i < n; ++i)
        {
            uint32_t entry = tiles[at + size_t(i)];
            int col = int(entry & 0xFF), row = int((entry >> 8) & 0xFF);
            const float* uvs = PatchUVs(entry, pass, m_textureAlphaSet);
            for (int d = 0; d < 5; ++d)
                for (int k = 0; k < 5; ++k)
                {
                    int sc = 4 * col + k, sr = 4 * row + d;
                    size_t sample = size_t(sr) * stride + sc;
                    bool inside = sc <= m_gridSize && sr <= m_gridSize && sample < m_heights.size();
                    // Stored normals have z up. The y and z parts change places when written
                    // below, so this default becomes (0, 1, 0), straight up in world space.
                    CVector normal = inside && sample < m_normals.size() ? m_normals[sample] : CVector(0, 0, 1);
                    const float values[6] = {8.0f * sc, inside ? m_heights[sample] : 0.0f, 8.0f * sr,
                                             normal.x, normal.z, normal.y};
                    const uint32_t colour = 0xFFFFFFFFu;
                    const float* own = &uvs[(d * 5 + k) * 2];
                    // The first 25 pairs of the table, the same rotation 0 set that
                    // FillPatchUVBuffer repeats for the static patches.
                    const float* shared = &m_tileRotatedUVs[(d * 5 + k) * 2];
                    memcpy(out, values, sizeof values);
                    memcpy(out + 24, &colour, 4);
                    memcpy(out + 28, own, 8);
                    memcpy(out + 36, shared, 8);
                    out += kEditVertexBytes;
                }
        }
        device->UnlockBuffer(buffer);
        // The lock reports where in the shared dynamic buffer this chunk begins. As the base
        // vertex, it lets the same patch indices serve any chunk.
        device->SetIndexBuffer(m_lodIndexBuffers[0], first);
        device->DrawIndexedDynamic(RENDER_TRIANGLE_STRIP, 0, kPatchVertices * n, 0, m_lodIndexCounts[0] * n - 3);
    }
}
