// Landscape: the water surface. Every wet water cell of a visible square is
// one tile of 9 x 9 vertices that the vertex program places from one
// constant register (corner x, water height, corner z); the tiles of one
// strip class share an index buffer and go up to T at a time. The water
// programs mix the reflection and refraction pictures drawn before them;
// which programs run depends on the display's pixel-shader level.
//
//   set-up  . . . . . . . . LoadWaterShaders, LoadWaterTextures,
//                           ReleaseWaterShaders, SetUpWaterRendering
//   tiles . . . . . . . . . WalkVisibleWaterTiles, DrawWaterTiles,
//                           WaterTileLevel
//   passes  . . . . . . . . RenderWaterQuery, RenderWater
#include "landscape/Landscape.h"

#include "core/Timer.h"
#include "landscape/LandscapeRender.h"
#include "plugins/RenderDevice.h"

#include <algorithm>
#include <cmath>

using namespace landscape_render;

// The assembled pixel program of the lower shader levels, shared by every
// landscape and replaced by each set-up at those levels.
ShaderProgram* g_waterAsmPs = nullptr;

namespace {

const int kTileVertices = 81;
// World length of one cell's edge, so column 5 puts a tile's corner at x = 160 and its centre at x
// = 176.
const float kTileSize = 32.0f;
const float kHalfPi = 1.5707963f;
const float kTwoPi = 6.2831853f;

// Each params entry is a pair of state number and value. A negative handle stands for no texture,
// so nothing is set for it.
void SetParams(RenderDevice* device, int texture, const int (*params)[2], int count)
{
    if (texture < 0)
        return;
    for (int i = 0; i < count; ++i)
        device->SetTextureState(texture, params[i][0], float(params[i][1]));
}

// Takes the pointer by reference and nulls it, so a second release of the same program does
// nothing.
void ReleaseProgram(ShaderProgram*& program)
{
    if (program)
        program->Release();
    program = nullptr;
}

// Unpacks a colour with alpha in the top byte into red, green, blue, alpha as 0 ... 1. 0x80FF4000
// gives 1.0, 0.251, 0.0, 0.502.
void Tint(uint32_t colour, float out[4])
{
    out[0] = ((colour >> 16) & 0xFF) / 255.0f;
    out[1] = ((colour >> 8) & 0xFF) / 255.0f;
    out[2] = (colour & 0xFF) / 255.0f;
    out[3] = ((colour >> 24) & 0xFF) / 255.0f;
}

}  // namespace

// Level 0 is the finest strip and 3 the coarsest; only shader level 11 ever gets 0. A distance
// equal to a limit belongs to the coarser level: at level 20, 59 gives 1, 60 gives 2 and 150 gives
// 3.
int Landscape::WaterTileLevel(int psVersion, float distance)
{
    if (psVersion == 11)
        return distance < 100 ? 0 : distance < 200 ? 1 : distance < 400 ? 2 : 3;
    return distance < 60 ? 1 : distance < 150 ? 2 : 3;
}

void Landscape::SetUpWaterRendering()
{
    LoadWaterShaders();
}

// Can run when nothing is loaded, since negative handles and null programs are passed over.
// Textures need the device to be released; the programs are released without one too.
void Landscape::ReleaseWaterShaders()
{
    RenderDevice* device = Device();
    if (device)
    {
        int* textures[] = {&m_reflectionTarget, &m_refractionTarget, &m_waterWaveTexture, &m_waterSmallWaveTexture,
                           &m_fresnelTexture};
        for (int* texture : textures)
            if (*texture >= 0)
                device->ReleaseTexture(texture);
    }
    ReleaseProgram(m_waterVs);
    ReleaseProgram(m_waterPs);
    ReleaseProgram(m_waterSimpleVs);
    ReleaseProgram(m_waterSimplePs);
    ReleaseProgram(m_deepLandscapeVs);
    ReleaseProgram(m_deepLandscapePs);
    // Another landscape (a clone) leaves the shared program alone.
    if (m_setUpWaterAsm)
        ReleaseProgram(g_waterAsmPs);
    m_setUpWaterAsm = false;
}

void Landscape::LoadWaterShaders()
{
    // Everything from an earlier set-up goes first, so calling this again replaces the resources
    // instead of adding to them.
    ReleaseWaterShaders();
    RenderDevice* device = Device();
    if (!device)
        return;
    Client& vars = Vars();
    int quality = vars.r_waterQuality.GetInt();
    // The side also enters the half-texel offset of m_waterTexMatrix below, so the targets and the
    // matrix have to be made from the same value.
    int side = quality == 2 || quality == 3 ? 512 : 256;
    const int targetParams[3][2] = {{3, 3}, {4, 3}, {0, 2}};
    m_reflectionTarget = device->CreateRenderTexture("$RtReflection", side, side, 0);
    SetParams(device, m_reflectionTarget, targetParams, 3);
    m_refractionTarget = device->CreateRenderTexture("$RtRefraction", side, side, 0);
    SetParams(device, m_refractionTarget, targetParams, 3);

    // The level is found by stepping down: any value other than 11, 14 or 20 counts as 20, 20
    // falls to 14 and 14 falls to 11, which is not tested. A setting of 0 on a device with level 5
    // but not 6 goes 0, 20, 14 and stays there.
    int version = vars.g_forceWaterPSVersion.GetInt();
    if (version != 11 && version != 14 && version != 20)
        version = 20;
    if (version == 20 && !(vars.r_allowPS20.GetBool() && device->SupportsShaderLevel(6)))
        version = 14;
    if (version == 14 && !device->SupportsShaderLevel(5))
        version = 11;
    m_waterPsVersion = version;

    // Below level 20 the pixel program is the shared assembled one and m_waterPs stays null;
    // RenderWater makes the same choice by version. One wave texture serves both wave stages
    // there, so neither the small-wave nor the Fresnel texture is loaded.
    if (version != 20)
    {
        bool ps14 = version == 14;
        ReleaseProgram(g_waterAsmPs);
        m_setUpWaterAsm = true;
        g_waterAsmPs =
            device->LoadShaderAsm(ps14 ? "data/shaders/waterTest_ps14.asm" : "data/shaders/waterTest_ps11.asm", 1);
        m_waterVs = device->LoadShaderProgram(ps14 ? "data/shaders/waterTest_ps14.vs" : "data/shaders/waterTest_ps11.vs",
                                              "WaterVS", 0);
        m_waterWaveTexture = device->LoadTexture("data/textures/water_dsdt.shader", 2);
        const int waveParams[3][2] = {{3, 1}, {4, 1}, {0, 4}};
        SetParams(device, m_waterWaveTexture, waveParams, 3);
    }
    else
    {
        const char* vs = "data/shaders/waterTestLow_ps20.vs";
        const char* ps = "data/shaders/waterTestLow_ps20.ps";
        if (quality == 2)
        {
            vs = "data/shaders/waterTestMed_ps20.vs";
            ps = "data/shaders/waterTestMed_ps20.ps";
        }
        else if (quality == 3)
        {
            vs = "data/shaders/waterTest_ps20.vs";
            ps = "data/shaders/waterTest_ps20.ps";
        }
        m_waterVs = device->LoadShaderProgram(vs, "WaterVS", 1);
        m_waterPs = device->LoadShaderProgram(ps, "WaterPS", 6);
        if (quality == 2 || quality == 3)
        {
            m_deepLandscapeVs = device->LoadShaderProgram("data/shaders/landscapeDeep_ps20.vs", "LandscapeVS", 1);
            m_deepLandscapePs = device->LoadShaderProgram("data/shaders/landscapeDeep_ps20.ps", "LandscapePS", 6);
        }
        // Needs m_waterPsVersion already stored, because LoadWaterTextures returns at once for any
        // other level than 20.
        LoadWaterTextures();
        m_fresnelTexture = device->LoadTexture("data/textures/fresnel.dds", 0);
        const int fresnelParams[2][2] = {{3, 3}, {4, 3}};
        SetParams(device, m_fresnelTexture, fresnelParams, 2);
    }
    // The plain pair is loaded at every shader level, because RenderWaterQuery draws with it
    // whatever the level is.
    m_waterSimplePs = device->LoadShaderProgram("data/shaders/water_dumb.ps", "WaterPS", 3);
    m_waterSimpleVs = device->LoadShaderProgram("data/shaders/water_dumb.vs", "WaterVS", 0);

    // The matrix takes clip space to texture space for row vectors: u = 0.5 x + h w, v = -0.5 y +
    // h w, with w copied to the last two components for the divide. The extra 0.5 / side is half a
    // texel: with side 256, h is 0.50195 and the left edge x / w = -1 lands at u = 0.00195, the
    // centre of the first texel.
    float h = 0.5f + 0.5f / float(side);
    m_waterTexMatrix = CMatrix::Identity();
    const float rows[4][4] = {{0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0, 0, 0, 0}, {h, h, 1, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m_waterTexMatrix.m[r][c] = rows[r][c];
}

// Can be called again on its own to change the two wave textures, as each old one is released
// before its successor is loaded.
void Landscape::LoadWaterTextures()
{
    RenderDevice* device = Device();
    if (m_waterPsVersion != 20 || !device)
        return;
    // Folder and file name are joined without a separator, so the folder text has to end with one.
    CStr folder = Vars().weather_PathToTextures.GetText();
    const int params[3][2] = {{3, 1}, {4, 1}, {0, 5}};
    struct Wave
    {
        int* texture;
        const char* key;
        const char* fallback;
    };
    const Wave waves[2] = {{&m_waterWaveTexture, "WATERBIGTEX", "Water.tga"},
                           {&m_waterSmallWaveTexture, "WATERSMALLTEX", "WaterSm.tga"}};
    for (const Wave& wave : waves)
    {
        if (*wave.texture >= 0)
            device->ReleaseTexture(wave.texture);
        // The level may name its own texture; without a host or with an empty text the fallback
        // name is used.
        CStr name = m_host ? m_host->GetLevelText(wave.key) : CStr("");
        if (name.length() == 0)
            name = wave.fallback;
        *wave.texture = device->LoadTexture((folder + name).c_str(), 6);
        SetParams(device, *wave.texture, params, 3);
    }
}

// Column by column, each from row 0 up; the rows of a square the scene
// graph did not mark visible are passed four at a time.
void Landscape::WalkVisibleWaterTiles(KVector<int>& out)
{
    // Tiles are appended to out, so the caller passes an empty list. Without a scene, or with a
    // water map that is not m x m, nothing is added.
    SceneGraph* scene = Scene();
    int m = m_cellGridSize;
    if (!scene || m_waterMap.size() != size_t(m) * m)
        return;
    uint8_t bit = scene->GetVisibleBit();
    for (int col = 0; col < m; ++col)
        for (int row = 0; row < m;)
        {
            if (!(scene->GetVisibleMask(col / 4, row / 4) & bit))
            {
                // Jumps to the first row of the next square: from row 4, (4 / 4 + 1) * 4 = 8.
                row = (row / 4 + 1) * 4;
                continue;
            }
            // The key holds the column in the low byte and the row in the next one, which limits
            // both to 0 ... 255. Column 5, row 3 becomes 5 + 768 = 773.
            if (m_waterMap[size_t(col + row * m)] != 0)
                out.push_back(col | row << 8);
            ++row;
        }
}

// Draws the tiles in batches of at most m_waterTilesPerBatch; with 32 per batch, 70 tiles go as
// 32, 32 and 6. The caller must have set the vertex buffer and the index buffer of this same
// waterClass, since only the index count is looked up here. draws and triangles are added to, so
// they have to start at a set value.
void Landscape::DrawWaterTiles(const KVector<int>& tiles, int waterClass, int& draws, int& triangles)
{
    RenderDevice* device = Device();
    int batch = m_waterTilesPerBatch;
    // The constant array needs four floats for each tile of a full batch; the loop below writes it
    // without further checks.
    if (!device || batch < 1 || m_waterTileConstants.size() < size_t(batch) * 4)
        return;
    int perTile = m_waterIndexCounts[waterClass];
    for (size_t at = 0; at < tiles.size(); at += size_t(batch))
    {
        int n = int(std::min(tiles.size() - at, size_t(batch)));
        for (int i = 0; i < n; ++i)
        {
            int key = tiles[at + size_t(i)];
            int col = key & 0xFF, row = (key >> 8) & 0xFF;
            float* constant = &m_waterTileConstants[size_t(i) * 4];
            constant[0] = col * kTileSize;
            // The height is read anew for each draw, so a change of water level needs no new
            // vertex buffer.
            constant[1] = GetWaterLevel(col, row);
            constant[2] = row * kTileSize;
            constant[3] = 0.0f;
        }
        // Tile i of the batch is placed by register 20 + i. Every batch starts again at vertex and
        // index 0 and differs from the last only in these registers.
        device->SetShaderConstant(20, m_waterTileConstants.data(), n);
        // The 4 is taken off once per batch, not once per tile: with 150 per tile and 2 tiles, 296
        // are drawn, and the same number goes into the triangle total.
        int drawn = n * perTile - 4;
        device->DrawIndexed(RENDER_TRIANGLE_STRIP, 0, n * kTileVertices, 0, drawn);
        ++draws;
        triangles += drawn;
    }
}

// Keeps m_waterVisible up to date and, while no water is seen, draws the tiles with the plain
// programs inside a query. It returns the query's End value, or 0 when nothing was drawn. Both
// early exits come before any device state is touched, so they have nothing to restore.
int Landscape::RenderWaterQuery()
{
    RenderDevice* device = Device();
    if (!device)
        return 0;
    // m_waterQueryIndex marks the query issued last, so the next slot of the ring is the oldest
    // and its result has had the longest time to arrive. A non-zero third word counts as water
    // seen.
    RenderQuery* oldest = m_waterQueries[(m_waterQueryIndex + 1) % kWaterQueryCount];
    if (oldest && oldest->GetResult().words[2] != 0)
    {
        m_waterVisible = 1;
        return 0;
    }
    // The first call without a visible result only clears the flag. The plain drawing starts with
    // the next such call, when the flag is already 0.
    if (m_waterVisible == 1)
    {
        m_waterVisible = 0;
        return 0;
    }
    // Moving on reuses the slot just read, which is why its result had to be fetched before this
    // Begin.
    m_waterQueryIndex = (m_waterQueryIndex + 1) % kWaterQueryCount;
    RenderQuery* query = m_waterQueries[m_waterQueryIndex];
    if (query)
        query->Begin();
    // Class list 0 is only borrowed as storage here; RenderWater empties all the lists before it
    // sorts tiles into them.
    KVector<int>& tiles = m_waterClassLists[0];
    tiles.clear();
    WalkVisibleWaterTiles(tiles);

    Client& vars = Vars();
    device->PushDepthMode(1);
    device->SetDeviceStateA(0);
    device->SetFogEnabled(vars.r_enableFog.GetBool());
    device->SetDeviceStateB(0);
    device->SetStageCount(0);
    BeginProgram(m_waterSimpleVs);
    BeginProgram(m_waterSimplePs);
    float start, end;
    GetViewDistances(start, end);
    float f = ReduceDistFactor();
    SetProgramMatrix(m_waterSimpleVs, "mViewProj", device->GetCameraMatrix() * device->GetProjectionMatrix());
    // Both view distances are scaled by the weather factor before the term is built: start 100,
    // end 300 and f 0.5 give (150, 0.01, 50).
    SetProgramVector(m_waterSimpleVs, "g_FogTerm", CVector(f * end, 1.0f / (f * end - f * start), f * start));
    device->SetVertexBuffer(m_waterVertexBuffer);
    // Every tile uses strip 3, the coarsest, whatever its distance. The 3 here and the one passed
    // to DrawWaterTiles must agree, or the index count would not fit the buffer.
    device->SetIndexBuffer(m_waterIndexBuffers[3], 0);
    const float lod[4] = {4.0f, 0, 0, 0};
    device->SetShaderConstant(17, lod, 1);
    int draws = 0, triangles = 0;
    DrawWaterTiles(tiles, 3, draws, triangles);
    AddStatLine("waterTris", triangles);
    AddStatLine("waterDip", draws);
    device->PopDepthMode();
    device->RestoreDeviceStateA();
    device->EndFrameStates();
    device->RestoreDeviceStateB();
    return query ? query->End() : 0;
}

// Binds the textures and program constants for the shader level chosen at set-up, sorts the
// visible tiles by strip class and draws class by class. The reflection and refraction targets
// must already hold this frame's pictures.
void Landscape::RenderWater()
{
    RenderDevice* device = Device();
    if (!device)
        return;
    Client& vars = Vars();
    for (int stage = 0; stage < 4; ++stage)
        device->SetTexCoordIndex(stage, 0, stage);
    device->SetBlendMode(0, 0);
    device->SetFogEnabled(vars.r_enableFog.GetBool());
    device->SetAlphaTestRef(0);
    device->EnableLighting(false, 0);
    bool inQuery = vars.r_waterInQuery.GetBool();
    RenderQuery* query = nullptr;
    // With r_waterInQuery the full water takes the next slot of the same ring, so its result is
    // what RenderWaterQuery later reads as the oldest. Begin here is matched by End at the bottom.
    if (inQuery)
    {
        m_waterQueryIndex = (m_waterQueryIndex + 1) % kWaterQueryCount;
        query = m_waterQueries[m_waterQueryIndex];
        if (query)
            query->Begin();
    }
    int version = m_waterPsVersion;
    // The stage order has to match the programs: level 20 uses five stages with the pictures on 3
    // and 4, the lower levels use four with the pictures on 2 and 3.
    if (version == 20)
    {
        device->SetTexture(0, m_waterWaveTexture, -1.0);
        device->SetTexture(1, m_waterSmallWaveTexture, -1.0);
        device->SetTexture(2, m_fresnelTexture, -1.0);
        device->SetTexture(3, m_reflectionTarget, -1.0);
        device->SetTexture(4, m_refractionTarget, -1.0);
    }
    else
    {
        device->SetTexture(0, m_waterWaveTexture, -1.0);
        device->SetTexture(1, m_waterWaveTexture, -1.0);
        device->SetTexture(2, m_reflectionTarget, -1.0);
        device->SetTexture(3, m_refractionTarget, -1.0);
        device->SetStageCount(4);
        if (version == 11)
        {
            float a = vars.g_ps11_water_reflection_amount.GetFloat();
            float b = vars.g_ps11_water_refraction_amount.GetFloat();
            device->SetBumpMatrix(2, a, 0, 0, a);
            device->SetBumpMatrix(3, b, 0, 0, b);
        }
    }
    CVector eye = EyeOf(device->GetCameraMatrix());
    CMatrix viewProj = device->GetCameraMatrix() * device->GetProjectionMatrix();
    SetProgramMatrix(m_waterVs, "mViewProj", viewProj);
    // Chains world to clip space with clip to texture space, so each vertex finds its own screen
    // position in the two pictures.
    SetProgramMatrix(m_waterVs, "mTexture", viewProj * m_waterTexMatrix);
    float reflectionTint[4], refractionTint[4];
    Tint(m_host ? m_host->GetLevelColor("REFLECTIONTINT") : 0, reflectionTint);
    Tint(m_host ? m_host->GetLevelColor("REFRACTIONTINT") : 0, refractionTint);
    SceneWorld* world = World();
    if (version == 20)
    {
        WorldHost* worldHost = GetWorldHost();
        WeatherWater water = worldHost ? worldHost->GetWeatherWater() : WeatherWater();
        // Only the lowest byte of the specular colour counts, as a 0 ... 1 factor on the weather's
        // specularS; 0x80 gives 0.502. Without a world the factor is 0.
        float specular = ((world ? world->GetSpecularColor() : 0) & 0xFF) / 255.0f;
        const float heights[4] = {water.waveHSmall, water.waveHBig, water.specularS * specular, water.specularM};
        SetProgramVector4(m_waterPs, "waveHeightSpecular", heights);
        SetProgramVector(m_waterVs, "viewPos", eye);
        const float sizes[4] = {water.waveSizeSmall, water.waveSizeBig, std::cos(water.courseAngle),
                                std::sin(water.courseAngle)};
        SetProgramVector4(m_waterVs, "waveSize", sizes);
        CVector sun = world ? world->GetSunDirection() : CVector(0, 0, 0);
        // Turns the sun's direction into a point 20000 units along it.
        const float sunFar[4] = {sun.x * 20000.0f, sun.y * 20000.0f, sun.z * 20000.0f, 0};
        device->SetShaderConstant(15, sunFar, 1);
        const float sunColour[4] = {water.sunColor[0], water.sunColor[1], water.sunColor[2], 0};
        device->SetPixelShaderConstant(4, sunColour, 1);
    }
    else
    {
        SetProgramScalar(m_waterVs, "fresnelBias", 0.25f);
        SetProgramScalar(m_waterVs, "fresnelScale", 1.0f);
        SetProgramScalar(m_waterVs, "fresnelPower", 4.0f);
        SetProgramVector(m_waterVs, "ViewPos", eye);
        // The two tints take neighbouring pixel registers: 5 and 6 at level 14, 0 and 1 at level
        // 11.
        int reg = version == 14 ? 5 : 0;
        device->SetPixelShaderConstant(reg, reflectionTint, 1);
        device->SetPixelShaderConstant(reg + 1, refractionTint, 1);
    }
    float start, end;
    GetViewDistances(start, end);
    float f = ReduceDistFactor();
    SetProgramVector(m_waterVs, "g_FogTerm", CVector(f * end, 1.0f / (f * end - f * start), f * start));

    // The lists outlive the frame, so last frame's tiles and those left by RenderWaterQuery must
    // go before new ones are added.
    for (KVector<int>& list : m_waterClassLists)
        list.clear();
    KVector<int> tiles;
    WalkVisibleWaterTiles(tiles);
    int quality = vars.r_waterQuality.GetInt();
    for (int key : tiles)
    {
        int col = key & 0xFF, row = (key >> 8) & 0xFF;
        // Class 3, the coarsest plain strip, is used for all tiles at shader level 14 or water
        // quality 1.
        int waterClass = 3;
        if (version != 14 && quality != 1)
        {
            float cx = (col + 0.5f) * kTileSize, cz = (row + 0.5f) * kTileSize;
            // Measuring from the diagonal (1, 1) makes each quarter turn cover one side of the
            // tile. psi ends up in (0, 2 pi], counter-clockwise from that diagonal to the eye.
            float phi = CVector2::SignedAngle(CVector2(eye.x - cx, eye.z - cz), CVector2(1, 1));
            float psi = -phi;
            if (psi <= 0)
                psi += kTwoPi;
            // Sectors 0 to 3 mean the eye lies towards +z, -x, -z or +x, and the switch steps to
            // the neighbour on that side. An eye exactly on the diagonal gives psi = 2 pi and
            // sector 4; the neighbour then stays the tile itself and the class stays plain.
            int sector = static_cast<int>(psi / kHalfPi);
            float nx = cx, nz = cz;
            switch (sector)
            {
            case 0: nz += kTileSize; break;
            case 1: nx -= kTileSize; break;
            case 2: nz -= kTileSize; break;
            case 3: nx += kTileSize; break;
            default: break;
            }
            // Taking the larger axis distance makes the level rings square, so they follow the
            // tile grid.
            float own = std::max(std::fabs(eye.x - cx), std::fabs(eye.z - cz));
            float next = std::max(std::fabs(eye.x - nx), std::fabs(eye.z - nz));
            // A tile whose neighbour towards the eye has another level gets level * 4 + sector;
            // classes 0 to 3 are plain and 4 to 15 are these variants. At level 20 with the eye at
            // (16, 16), the tile centred on (80, 16) has own 64 and level 2, its neighbour at x =
            // 48 has next 32 and level 1, and the sector is 1, so the class is 9.
            int level = WaterTileLevel(version, own);
            // The finest strip has no half-step variant.
            waterClass = level != WaterTileLevel(version, next) && level > 0 && sector < 4 ? level * 4 + sector : level;
        }
        m_waterClassLists[waterClass].push_back(key);
    }
    uint32_t time = GameTime();
    if (version == 20)
    {
        WorldHost* worldHost = GetWorldHost();
        // Without a host the speed is 0 and the waves stand still. The lower levels ignore the
        // weather and run at a fixed rate, where a time of 4000 gives 1.0.
        float speed = worldHost ? worldHost->GetWeatherWater().speed : 0.0f;
        SetProgramScalar(m_waterVs, "timeVal", float(time) * speed * 0.001f);
    }
    else
    {
        SetProgramScalar(m_waterVs, "timeVal", float(time) * 0.00025f);
        // Nine vertices along an edge span eight steps, hence 1 / 8.
        SetProgramScalar(m_waterVs, "numVertsInWaterTileEdgeRec", 0.125f);
    }
    device->SetVertexBuffer(m_waterVertexBuffer);
    BeginProgram(m_waterVs);
    BeginProgram(version == 20 ? m_waterPs : g_waterAsmPs);
    const float lod[4] = {4.0f, 0, 0, 0};
    device->SetShaderConstant(17, lod, 1);
    int draws = 0, triangles = 0;
    // Index buffer and class number change together, as DrawWaterTiles looks up the index count by
    // k. The totals run on over all classes.
    for (int k = 0; k < kWaterClassCount; ++k)
    {
        if (m_waterClassLists[k].empty())
            continue;
        device->SetIndexBuffer(m_waterIndexBuffers[k], 0);
        DrawWaterTiles(m_waterClassLists[k], k, draws, triangles);
    }
    AddStatLine("waterTris", triangles);
    AddStatLine("waterDip", draws);
    // Covers the five stages of level 20, so neither picture stays bound after the water is drawn.
    for (int stage = 0; stage <= 4; ++stage)
        device->ResetTextureStage(stage);
    device->EndFrameStates();
    if (inQuery && query)
        query->End();
}
