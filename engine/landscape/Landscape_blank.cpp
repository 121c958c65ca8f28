// Landscape: the blank terrain a new level starts from, and the release of
// the alpha-set masks, which only the landscape's end gives back.
#include "landscape/Landscape.h"

#include "core/Log.h"
#include "plugins/RenderDevice.h"

namespace {

const uint32_t kBlankColour = 0xFF7F7F7Fu;  // opaque middle grey

}  // namespace

bool Landscape::CreateBlank(float height)
{
    int levelSize = m_host ? m_host->GetLevelSize() : 0;
    if (levelSize < 1 || levelSize > kMaxLevelSize)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: Landscape::CreateBlank -- LEVELSIZE ") + CStr(levelSize) +
                                  " is outside 1 ... 64");
        return false;
    }
    // A clear texture table: the blank terrain always shows the tile set's
    // first texture, whatever level the landscape held before.
    ClearTiles();
    SetGridSizes(levelSize);
    m_tilesPath = "data\\tiles\\";
    size_t samples = size_t(m_gridSize + 1) * (m_gridSize + 1);
    size_t cells = size_t(m_cellGridSize) * m_cellGridSize;
    KVector<float>(samples, height).swap(m_heights);
    HeightsReplaced();
    KVector<uint8_t>(samples, 0).swap(m_vertexBytes);
    KVector<uint32_t>(samples, kBlankColour).swap(m_colorMap);
    KVector<TextureSet>(size_t(m_levelSize) * m_levelSize).swap(m_cellTextures);
    KVector<int16_t>(cells, 0).swap(m_waterMap);
    ComputeSquareBounds();
    Tile blank;
    blank.texture = 0;
    blank.rotation = 0;
    blank.layerCount = 1;
    KVector<Tile>(cells, blank).swap(m_tiles);
    KVector<CVector>(samples, CVector(0, 0, 1)).swap(m_normals);
    ComputeNormals(0, 0, m_gridSize + 1, m_gridSize + 1);
    KVector<uint8_t>(cells, 0).swap(m_fineCellBytes);
    ReleaseWaterShaders();
    LoadWaterShaders();
    BuildTileTexCoords();
    m_loadAllTiles = true;
    TileSet(true);
    if (m_tileTextures.empty())
    {
        // Texture 0 does not exist and there are no draw lists: the tiles
        // stay without layers rather than name a texture that is not there.
        for (Tile& tile : m_tiles)
            tile.layerCount = 0;
    }
    else
        BuildTileBatches();
    InitGrassShaders();
    return true;
}

void Landscape::ReleaseAlphaSetMasks()
{
    RenderDevice* device = Device();
    for (TileSetEntry& entry : m_alphaSets)
        for (KVector<int32_t>& masks : entry.masks)
        {
            if (device)
                for (int32_t& id : masks)
                {
                    int texture = id;
                    device->ReleaseTexture(&texture);
                    id = -1;
                }
            masks.clear();
        }
}
