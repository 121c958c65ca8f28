// Landscape: the tile map (container "TILEMAP" or the older text form), the
// tile-texture table, the draw lists and the blend layers of every tile.
#include "landscape/Landscape.h"

#include "core/Client.h"
#include "core/DataSources.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "file/ChunkFile.h"
#include "file/FileObject.h"
#include "file/LittleEndian.h"
#include "plugins/RenderDevice.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Loads the tile map and prepares it for drawing. ReadTiles drops the old state, then reads the
// container or falls back to text; both readers note the texture names in use, call TileSet, and
// then resolve the tiles' own textures. That order matters, because the land types must claim the
// low texture indices first. BuildTileBatches needs the loaded tiles: it derives blend layers from
// neighbouring tiles and queues packed entries by texture. The texture table, its name index and
// the draw lists share one numbering and must stay in step.
const uint32_t kTileChunk = 0x0BADF00D;

void EndFolder(CStr& folder)
{
    int n = folder.length();
    if (n == 0 || folder[n - 1] != '\\')
        folder += "\\";
}

// Keeps the value within 0 to 4, so -3 becomes 0 and 9 becomes 4. BuildTileBatches relies on it
// fitting in 8 bits.
int ClampRotation(int rotation)
{
    return rotation < 0 ? 0 : (rotation > 4 ? 4 : rotation);
}

// The tile chunk, every length and count checked against the chunk before
// its bytes are read.
struct TileChunk
{
    CStr folder;
    std::vector<CStr> names;
    const uint8_t* tiles = nullptr;
};

// Text up to the first NUL of a field of length bytes.
CStr FieldText(const uint8_t* p, size_t length)
{
    const void* zero = memchr(p, 0, length);
    size_t n = zero ? size_t(static_cast<const uint8_t*>(zero) - p) : length;
    KVector<char> text(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(p) + n);
    text.push_back(0);
    return CStr(text.data());
}

// Returns null on success, otherwise the end of a sentence for the caller's log. Reading starts
// past the 4-byte grid size, so size must be at least 4 or the unsigned size - at would wrap.
const char* ParseTileChunk(const uint8_t* data, size_t size, int tilesPerSide, TileChunk& out)
{
    size_t at = 4;
    if (size - at < 4)
        return "its folder is cut off";
    int32_t folderLength = GetI32(data + at);
    at += 4;
    if (folderLength < 0 || size_t(folderLength) + 1 > size - at)
        return "its folder is longer than the chunk";
    out.folder = FieldText(data + at, size_t(folderLength));
    at += size_t(folderLength) + 1;
    if (size - at < 4)
        return "its name count is cut off";
    int32_t nameCount = GetI32(data + at);
    at += 4;
    // A name takes at least 5 bytes, four for its length and one after its text, so 23 bytes left
    // allow at most 4 names.
    if (nameCount < 0 || size_t(nameCount) > (size - at) / 5)
        return "its name count is larger than the chunk";
    for (int32_t i = 0; i < nameCount; ++i)
    {
        if (size - at < 4)
            return "a name is cut off";
        int32_t length = GetI32(data + at);
        at += 4;
        if (length < 0 || size_t(length) + 1 > size - at)
            return "a name is longer than the chunk";
        out.names.push_back(FieldText(data + at, size_t(length)));
        at += size_t(length) + 1;
    }
    size_t tileBytes = size_t(tilesPerSide) * tilesPerSide * 4;
    if (size - at < tileBytes)
        return "its tiles are cut off";
    out.tiles = data + at;
    // A tile is two 16-bit values, name index and rotation. Checking the indices here lets the
    // caller look names up without a test.
    for (size_t i = 0; i < tileBytes; i += 4)
        if (GetU16(out.tiles + i) >= out.names.size())
            return "a tile names a texture past the name list";
    return nullptr;
}

}  // namespace

// Both readers rely on m_tiles already holding t * t default tiles. The old map is gone even when
// the load fails.
bool Landscape::ReadTiles(const char* fileName)
{
    ClearTiles();
    int t = m_cellGridSize;
    m_tiles.assign(size_t(t) * t, Tile());
    ChunkFile file;
    int opened = file.Open(fileName, CHUNK_READ);
    if (opened == CHUNK_NOT_CHUNK_FILE)
        return ReadTileText(fileName);
    if (opened != CHUNK_OK)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Cannot open tiles file ") + fileName);
        return false;
    }
    return ReadTileContainer(fileName, opened, file);
}

bool Landscape::ReadTileContainer(const char* fileName, int, ChunkFile& file)
{
    const char* name = "";
    file.GetName(name);
    if (strcmp(name, "TILEMAP") != 0)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: Bad tiles format title: '") + name + "'");
        return false;
    }
    uint32_t version = 0;
    file.GetVersion(version);
    if (version != 1)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: Wrong tiles format version: ") + CStr(static_cast<unsigned long>(version)));
        return false;
    }
    ChunkInfo info;
    if (file.GetChunkInfo(kTileChunk, info) != CHUNK_OK || info.size < 4)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: Tile map without its tile chunk: ") + fileName);
        return false;
    }
    int t = m_cellGridSize;
    uint32_t perSide = GetU32(info.data);
    if (perSide != uint32_t(t))
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: Bad tilemap file, landsize = ") + CStr(t) +
                                  ", tilemap size in file = " + CStr(static_cast<unsigned long>(perSide)));
        return false;
    }
    TileChunk chunk;
    if (const char* fault = ParseTileChunk(info.data, info.size, t, chunk))
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: Bad tilemap file ") + fileName + ": " + fault);
        return false;
    }
    m_tilesPath = chunk.folder;
    EndFolder(m_tilesPath);
    // Must precede TileSet, which, unless all tiles are wanted, loads just the land-type textures
    // named in this set.
    for (const CStr& used : chunk.names)
        m_usedTileNames.insert(used);
    TileSet(true);
    for (size_t i = 0; i < m_tiles.size(); ++i)
    {
        const uint8_t* p = chunk.tiles + i * 4;
        m_tiles[i].texture = AddTileTexture(m_tilesPath + chunk.names[GetU16(p)]);
        m_tiles[i].rotation = ClampRotation(GetU16(p + 2));
    }
    // Closed after the loop because chunk.tiles points into the data the file handed out, not into
    // a copy.
    file.Close();
    FinishTiles();
    return true;
}

bool Landscape::ReadTileText(const char* fileName)
{
    DataSources* sources = g_Kernel->GetDataSources();
    FileProxy* file = sources ? sources->CreateFile() : nullptr;
    if (!file || !file->Open(fileName, FILE_MODE_READ))
    {
        delete file;
        KLOG(LOG_LEVEL_INFO, CStr("Cannot open tiles file ") + fileName);
        return false;
    }
    CStr word;
    *file >> m_tilesPath;
    EndFolder(m_tilesPath);
    *file >> word;
    std::vector<CStr> fullNames;
    fullNames.reserve(m_tiles.size());
    // The size of fullNames doubles as the index of the tile being read, so it grows once both
    // name and rotation have arrived. Textures wait until the whole file is read, when the used
    // names are complete.
    while (fullNames.size() < m_tiles.size())
    {
        if (file->IsEof() || file->GetError())
        {
            file->Close();
            delete file;
            KLOG(LOG_LEVEL_INFO, "ReadTiles: premature stream eof or error");
            return false;
        }
        *file >> word;
        if (word.length() == 0)
            continue;
        CStr rotation;
        *file >> rotation;
        if (rotation.length() == 0)
            continue;  // the end of the file: the check above reports it
        m_tiles[fullNames.size()].rotation = ClampRotation(atoi(rotation.c_str()));
        m_usedTileNames.insert(word);
        fullNames.push_back(m_tilesPath + word);
    }
    file->Close();
    delete file;
    TileSet(true);
    for (size_t i = 0; i < m_tiles.size(); ++i)
        m_tiles[i].texture = AddTileTexture(fullNames[i]);
    FinishTiles();
    return true;
}

// TileSet has sized the draw lists already, but tiles whose texture belongs to no land type may
// have added textures since.
void Landscape::FinishTiles()
{
    AllocateTileDrawLists(m_tileTextures.size());
    BuildTileTexCoords();
    ApplyTileTextureFilter();
}

// Loads a texture on first use and returns the same index for the same full name afterwards.
// Without a device the entry is still made, with id -1, so the numbering is unaffected.
int Landscape::AddTileTexture(const CStr& fullName)
{
    auto found = m_tileTextureIndex.find(fullName);
    if (found != m_tileTextureIndex.end())
        return found->second;
    RenderDevice* device = Device();
    int id = device ? device->LoadTexture(fullName.c_str(), 2) : -1;
    if (device)
    {
        device->SetTextureState(id, 3, 1);
        device->SetTextureState(id, 4, 1);
    }
    int index = static_cast<int>(m_tileTextures.size());
    m_tileTextures.emplace_back();
    m_tileTextures.back().textureId = id;
    m_tileTextureIndex[fullName] = index;
    return index;
}

// Swapping with an empty vector gives the memory back, which clear would not. Textures and buffers
// are released before the table holding their ids goes, and the name index goes too, or
// AddTileTexture would return stale indices.
void Landscape::ClearTiles()
{
    KVector<Tile>().swap(m_tiles);
    RenderDevice* device = Device();
    for (TileTexture& texture : m_tileTextures)
    {
        if (!device)
            continue;
        device->ReleaseTexture(&texture.textureId);
        for (int& buffer : texture.vertexBuffers)
            device->ReleaseVertexBuffer(&buffer);
    }
    KVector<TileTexture>().swap(m_tileTextures);
    ReleaseTileStaging();
    KVector<TileDrawList>().swap(m_tileDrawLists);
    m_tileTextureIndex.clear();
    KVector<uint8_t>().swap(m_fineCellBytes);
}

// List i belongs to texture i. Entries queued earlier are lost, so batches have to be built after
// this.
void Landscape::AllocateTileDrawLists(size_t count)
{
    KVector<TileDrawList>().swap(m_tileDrawLists);
    m_tileDrawLists.resize(count);
    for (TileDrawList& list : m_tileDrawLists)
        list.entries.assign(TileDrawList::kCapacity, 0);
}

void Landscape::ApplyTileTextureFilter()
{
    RenderDevice* device = Device();
    if (!device)
        return;
    int filter = g_Kernel->GetClient()->g_texturesFilter.GetInt();
    for (TileTexture& texture : m_tileTextures)
    {
        device->SetTextureState(texture.textureId, 0, float(filter));
        if (filter == 3)
            device->SetTextureState(texture.textureId, 9, float(device->GetMaxAnisotropy()));
    }
}

// Layers of tile (x, y) from the textures at its four corners, the lowest
// texture index (lowest land-type priority) first and covering the tile.
void Landscape::DeriveTileLayers(int x, int y)
{
    int t = m_cellGridSize;
    auto textureAt = [&](int col, int row) { return m_tiles[ClampedGridIndex(col, row, t)].texture; };
    const int corners[4] = {textureAt(x, y), textureAt(x + 1, y), textureAt(x, y + 1), textureAt(x + 1, y + 1)};
    Tile& tile = m_tiles[x + y * t];
    tile.layerCount = 0;
    bool taken[4] = {};
    // Groups equal corners, bit k of the mask standing for corner k. Corners 5, 2, 5, 7 give
    // texture 5 mask 5 (bits 0 and 2), texture 2 mask 2 and texture 7 mask 8.
    for (int i = 0; i < 4; ++i)
    {
        if (taken[i])
            continue;
        int mask = 0;
        for (int k = i; k < 4; ++k)
            if (!taken[k] && corners[k] == corners[i])
            {
                mask |= 1 << k;
                taken[k] = true;
            }
        tile.layerTexture[tile.layerCount] = corners[i];
        tile.layerMask[tile.layerCount] = mask;
        ++tile.layerCount;
    }
    // A tile needs no blending when it and its eight neighbours share one land type, even if their
    // textures differ. A texture without a land type fails the test.
    auto landType = m_textureLandType.find(corners[0]);
    bool uniform = landType != m_textureLandType.end();
    for (int dy = -1; dy <= 1 && uniform; ++dy)
        for (int dx = -1; dx <= 1 && uniform; ++dx)
        {
            auto other = m_textureLandType.find(textureAt(x + dx, y + dy));
            uniform = other != m_textureLandType.end() && other->second == landType->second;
        }
    // Returns before the last line of the method, so mask 0 marks an unblended tile, while a
    // blended one starts with 15.
    if (tile.layerCount == 1 || uniform)
    {
        tile.layerTexture[0] = corners[0];
        tile.layerMask[0] = 0;
        tile.layerCount = 1;
        return;
    }
    // Insertion sort of at most four layers, mask moving with texture. The corners 5, 2, 5, 7 end
    // as textures 2, 5, 7 with masks 2, 5, 8, and the first mask then becomes 15.
    for (int i = 1; i < tile.layerCount; ++i)
        for (int k = i; k > 0 && tile.layerTexture[k] < tile.layerTexture[k - 1]; --k)
        {
            std::swap(tile.layerTexture[k], tile.layerTexture[k - 1]);
            std::swap(tile.layerMask[k], tile.layerMask[k - 1]);
        }
    tile.layerMask[0] = 15;
}

void Landscape::BuildTileBatches()
{
    int t = m_cellGridSize;
    if (m_tiles.size() < size_t(t) * t)
        return;
    for (int cy = 0; cy < m_levelSize; ++cy)
        for (int cx = 0; cx < m_levelSize; ++cx)
            for (int y = 4 * cy; y < 4 * cy + 4; ++y)
                for (int x = 4 * cx; x < 4 * cx + 4; ++x)
                {
                    DeriveTileLayers(x, y);
                    // While editing, the layers are refreshed but nothing is queued and no
                    // geometry is built.
                    if (g_landscapeEditing)
                        continue;
                    const Tile& tile = m_tiles[x + y * t];
                    for (int i = 0; i < tile.layerCount; ++i)
                    {
                        // A negative index becomes a huge size_t and fails the bounds test. The
                        // entry packs mask, rotation, y and x into a byte each: 5, 2, 10 and 3
                        // give 0x05020A03, so x and y must stay below 256.
                        size_t texture = size_t(tile.layerTexture[i]);
                        if (texture < m_tileDrawLists.size())
                            m_tileDrawLists[texture].Add(uint32_t(tile.layerMask[i]) << 24 |
                                                         uint32_t(tile.rotation) << 16 | uint32_t(y) << 8 |
                                                         uint32_t(x));
                        if (size_t(cx + cy * m_levelSize) < m_cellTextures.size())
                            m_cellTextures[cx + cy * m_levelSize].insert(tile.layerTexture[i]);
                    }
                }
    if (!g_landscapeEditing)
        BuildTileGeometry();
}
