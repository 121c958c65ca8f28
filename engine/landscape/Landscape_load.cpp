// Landscape: the level load in its fixed order, FinishLoad and Unload.
#include "landscape/Landscape.h"
#include "landscape/Grass.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/NumberText.h"
#include "core/Timer.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "landscape/LandscapeFiles.h"
#include "plugins/RenderDevice.h"

namespace {

// Without a kernel or a timer the time is 0, and the logged durations are then 0 too.
uint32_t Now()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? timer->GetTime() : 0;
}

void LogElapsed(const char* what, uint32_t start)
{
    // The unsigned difference stays right even when the timer wraps between the two readings.
    KLOG(LOG_LEVEL_INFO, CStr("----------------------- ") + what + " loaded in: " + CStr(int(Now() - start)));
}

// Replaces value by the attribute's number when the attribute is there.
void ReadNumber(XmlNode* node, const char* name, float& value)
{
    if (const char* text = node->GetAttribute(name))
        value = static_cast<float>(TextToDouble(text));
}

}  // namespace

// Sets up a flat, dry, grey level without reading any file. A size out of range returns false
// before anything is changed.
bool Landscape::PrepareGrids(int levelSize)
{
    if (levelSize < 1 || levelSize > kMaxLevelSize)
        return false;
    SetGridSizes(levelSize);
    // Samples sit on the corners of the grid, one more per side than there are steps: a grid of 4
    // has 5 x 5 = 25. The water map holds cells instead and has no extra row.
    size_t samples = size_t(m_gridSize + 1) * (m_gridSize + 1);
    m_heights.assign(samples, 0.0f);
    HeightsReplaced();
    m_vertexBytes.assign(samples, 0);
    m_colorMap.assign(samples, 0xff7f7f7fu);
    m_waterMap.assign(size_t(m_cellGridSize) * m_cellGridSize, 0);
    m_normals.assign(samples, CVector(0, 0, 1));
    m_cellTextures.assign(size_t(m_levelSize) * m_levelSize, TextureSet());
    return true;
}

// The level size, the heights and the tiles are required and make the load fail; the other maps
// have fallbacks. A false return does not undo what was loaded by then, which is left for Unload.
bool Landscape::Load()
{
    FunctionTrace trace("Landscape::Load()");
    if (!m_host)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: Landscape::Load -- the landscape has no level");
        return false;
    }
    int levelSize = m_host->GetLevelSize();
    if (levelSize < 1 || levelSize > kMaxLevelSize)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: Landscape::Load -- LEVELSIZE ") + CStr(levelSize) + " is outside 1 ... 64");
        return false;
    }
    // Comes first because the arrays below take their sizes from it.
    SetGridSizes(levelSize);
    LoadBeachWaves();
    // Has to come before the height field: CopyEdgeRows, run at the end of that load, also copies
    // rows of m_colorMap. A later colour map would overwrite them.
    LoadColorMap();
    if (!LoadHeightField())
        return false;
    LoadWaterMap();

    uint32_t start = Now();
    m_normals.assign(size_t(m_gridSize + 1) * (m_gridSize + 1), CVector(0, 0, 1));
    // Without a usable normal map the normals are computed for the whole grid, which needs the
    // heights to be in place.
    if (!LoadNormalMap(m_host->MakeFilePath(m_host->GetLevelText("NORMALMAP").c_str()).c_str()))
        ComputeNormals(0, 0, m_gridSize + 1, m_gridSize + 1);
    LogElapsed("Normal map", start);

    start = Now();
    if (!ReadTiles(m_host->MakeFilePath(m_host->GetLevelText("TILES").c_str()).c_str()))
        return false;
    LogElapsed("Tiles", start);

    ComputeSquareBounds();
    m_fineCellBytes.assign(size_t(m_cellGridSize) * m_cellGridSize, 0);
    SetUpWaterRendering();
    m_viewDistance = ViewDistanceSquares();

    start = Now();
    // The fallback works from maps already loaded, so this step has to stay behind the height
    // field and the water map.
    if (!LoadShoreLines(m_host->MakeFilePath(m_host->GetLevelText("SHORELINE").c_str()).c_str()))
        BuildShoreLinesFromMaps();
    LogElapsed("ShoreLine", start);

    LoadGrass(m_host->MakeFilePath("grass.xml"));
    BuildSolidLandscape();
    return true;
}

// Has no failure path: it returns true whatever the two steps do.
bool Landscape::FinishLoad()
{
    BuildTileBatches();
    InitCollision();
    return true;
}

// Waves are appended to what the list holds: a second load adds its file's
// waves behind the first one's.
void Landscape::LoadBeachWaves()
{
    CStr path = m_host->MakeFilePath(m_host->GetLevelText("BEACHSETS").c_str());
    // The level's own file is tried first and the common one only if that cannot be read. Having
    // neither is logged but does not stop the load.
    if (!LoadBeachWaveFile(path) && !LoadBeachWaveFile(CStr("data\\Beachsets.xml")))
        KLOG(LOG_LEVEL_INFO, "Error:No Beachset.xml file");
}

// False means only that the file could not be read. A document without a Beachsets root still
// returns true with no waves added, so the common file is not tried after it.
bool Landscape::LoadBeachWaveFile(const CStr& path)
{
    ref_ptr<XmlDocument> document(ReadXmlFile(path.c_str()));
    if (!document)
        return false;
    ref_ptr<XmlNode> root(document->CreateNode(0, ""));
    ref_ptr<XmlNode> wave(document->CreateNode(0, ""));
    if (!root || !wave || !document->FirstChild(root.get(), "Beachsets"))
        return true;
    RenderDevice* device = Device();
    float mipBias = g_Kernel->GetClient()->g_shoresMipBias.GetFloat();
    // The one wave node serves as the cursor: FirstChild and NextSibling both refill it.
    for (bool more = root->FirstChild(wave.get(), "Wave"); more; more = wave->NextSibling(wave.get(), "Wave"))
    {
        // A new record for each wave, so a missing attribute gets the type's default and not the
        // previous wave's number.
        BeachWave record;
        ReadNumber(wave.get(), "tcomp", record.tcomp);
        // A negative tcomp, read or default, is the sign to read the four other t numbers;
        // otherwise those in the file are ignored. scomp governs the s numbers in the same way.
        if (record.tcomp < 0)
        {
            ReadNumber(wave.get(), "tlevel", record.tlevel);
            ReadNumber(wave.get(), "tamplitude", record.tamplitude);
            ReadNumber(wave.get(), "tphase", record.tphase);
            ReadNumber(wave.get(), "tfreq", record.tfreq);
        }
        ReadNumber(wave.get(), "scomp", record.scomp);
        if (record.scomp < 0)
        {
            ReadNumber(wave.get(), "slevel", record.slevel);
            ReadNumber(wave.get(), "samplitude", record.samplitude);
            ReadNumber(wave.get(), "sphase", record.sphase);
            ReadNumber(wave.get(), "sfreq", record.sfreq);
        }
        const char* texture = wave->GetAttribute("texture");
        // With no device, or a texture that fails to load, the wave is still added and its texture
        // field keeps the default.
        int id = device ? device->LoadTexture(texture ? texture : "", 2) : -1;
        if (id >= 0)
        {
            device->SetTextureState(id, 3, 3);
            device->SetTextureState(id, 4, 3);
            device->SetTextureState(id, 7, mipBias);
            record.texture = id;
        }
        m_beachWaves.push_back(record);
    }
    return true;
}

void Landscape::LoadColorMap()
{
    size_t samples = size_t(m_gridSize + 1) * (m_gridSize + 1);
    // Defaults are filled in first, so the arrays have their full size whatever the reading does.
    m_colorMap.assign(samples, 0xff7f7f7fu);
    m_cellTextures.assign(size_t(m_levelSize) * m_levelSize, TextureSet());
    CStr path = m_host->MakeFilePath(m_host->GetLevelText("COLORMAP").c_str());
    KVector<uint8_t> bytes;
    if (ReadLevelFile(path, bytes) && ReadColorMapBytes(bytes.data(), bytes.size()))
        return;
    KLOG(LOG_LEVEL_INFO, CStr("Cannot read colormap: ") + path + "using default values");
    // Filled again because a reading that fails part way may already have changed some of the
    // samples.
    m_colorMap.assign(samples, 0xff7f7f7fu);
}

bool Landscape::LoadHeightField()
{
    size_t samples = size_t(m_gridSize + 1) * (m_gridSize + 1);
    m_heights.assign(samples, 0.0f);
    HeightsReplaced();
    m_vertexBytes.assign(samples, 0);
    CStr path = m_host->MakeFilePath(m_host->GetLevelText("HIGHMAP").c_str());
    KVector<uint8_t> bytes;
    if (!ReadLevelFile(path, bytes) || !ReadHeightFieldBytes(bytes.data(), bytes.size()))
    {
        KLOG(LOG_LEVEL_INFO, CStr("Cannot read heightfield: ") + path);
        return false;
    }
    // Only for heights that were read in full; it changes the colours too, which LoadColorMap has
    // set by now.
    CopyEdgeRows();
    return true;
}

// Rows N - 2, N - 1 and N each take a copy of the row before them, in the
// heights and the colours alike, so all three equal row N - 3.
void Landscape::CopyEdgeRows()
{
    HeightsReplaced();
    int stride = m_gridSize + 1;
    // The rows must go upwards, since each one copies the row just written. With N = 64, row 62
    // takes row 61, then 63 takes 62 and 64 takes 63.
    for (int row = m_gridSize - 2; row <= m_gridSize; ++row)
    {
        // A very small grid would otherwise read before the first row: N = 2 starts at row 0,
        // which has none before it.
        if (row < 1)
            continue;
        for (int col = 0; col < stride; ++col)
        {
            m_heights[col + row * stride] = m_heights[col + (row - 1) * stride];
            m_colorMap[col + row * stride] = m_colorMap[col + (row - 1) * stride];
        }
    }
}

void Landscape::LoadWaterMap()
{
    // Zero means no water in a cell. The full size is needed even without a file, since
    // UpdateVisibility tests it.
    m_waterMap.assign(size_t(m_cellGridSize) * m_cellGridSize, 0);
    CStr path = m_host->MakeFilePath(m_host->GetLevelText("DETMAP").c_str());
    KVector<uint8_t> bytes;
    if (ReadLevelFile(path, bytes) && ReadWaterMapBytes(bytes.data(), bytes.size(), m_host->GetLevelFloat("WATERLEVEL")))
        return;
    KLOG(LOG_LEVEL_INFO, CStr("Cannot open watermap: ") + path + " using empty waterfield");
}

void Landscape::ReleaseBeachWaves()
{
    RenderDevice* device = Device();
    for (BeachWave& wave : m_beachWaves)
        if (wave.texture >= 0 && device)
            device->ReleaseTexture(&wave.texture);
    // Cleared only after the textures are released, because these records hold their ids. It also
    // keeps a load after Unload from appending to the old waves.
    m_beachWaves.clear();
}

void Landscape::Unload()
{
    ReleaseSolidLandscape();
    // Swapping with an empty temporary gives the memory back, where clearing would usually keep
    // the capacity.
    KVector<float>().swap(m_heights);
    HeightsReplaced();
    KVector<uint8_t>().swap(m_vertexBytes);
    KVector<int16_t>().swap(m_waterMap);
    KVector<uint32_t>().swap(m_colorMap);
    KVector<TextureSet>().swap(m_cellTextures);
    ReleaseShoreBuffers();
    ReleaseBounds();
    RemoveExtraMeshes(nullptr);
    DestroyCollisionGrid();
    ClearTiles();
    ReleaseBeachWaves();
    KVector<CVector>().swap(m_normals);
    // The grass object itself is kept; only what it holds is released.
    if (m_grass)
        m_grass->Release();
}
