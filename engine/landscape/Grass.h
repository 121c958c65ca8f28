#pragma once
// Grass: the level's plants, many small copies of a few grass models laid
// on a fixed grid of 256 x 256 tiles of 32 units (x and z from 0 to 8192).
//
// A tile holds at most one group per kind, a group its plants; slots of a
// tile or group may be empty after removals, and the counts always equal
// the non-empty slots. A plant id is tile x 65536 + group slot x 256 +
// plant slot, valid while the slots keep their places (a save and a load
// compacts them). Kinds are a process-wide table of 20 (g_grassTypes); the
// landscape's grass counts those in use.
//
// The tile table exists from InitShaders (both grass programs loaded) to
// Release; without it no grass is read or drawn.
//
//   kinds and plants . . . . Grass.cpp
//   the grass file . . . . . Grass_file.cpp
//   drawing  . . . . . . . . Grass_render.cpp
#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"
#include "landscape/Vector2.h"

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

class AnimatedModel;
class ConvexVolume;
class Landscape;
class ShaderProgram;

struct GrassType
{
    int32_t vertexBuffer = -1;     // "Grass": instancesPerDraw copies of the model
    int32_t indexBuffer = -1;      // 16-bit, the copies' triangles
    int32_t texture = -1;
    uint16_t vertexCount = 0;      // of one copy
    uint16_t triangleCount = 0;
    uint16_t indexCount = 0;
    CStr name;                     // the model file name as given
    float radius = 0;              // bounding-box diagonal: culling radius at scale 1
};

static const int kGrassTypeCapacity = 20;
extern GrassType g_grassTypes[kGrassTypeCapacity];

struct GrassInstance
{
    float x = 0, y = 0, z = 0;
    float scale = 1.0f;
    float sinAngle = 0, cosAngle = 1.0f;
};

struct GrassGroup
{
    KERNEL_ALLOCATED
    int32_t type = 0;
    int32_t count = 0;
    std::vector<GrassInstance*, KernelAllocator<GrassInstance*>> plants;
};

struct GrassTile
{
    KERNEL_ALLOCATED
    int32_t groupCount = 0;
    int32_t reserved = 0;
    std::vector<GrassGroup*, KernelAllocator<GrassGroup*>> groups;
};

class Grass
{
public:
    KERNEL_ALLOCATED

    static const int kTileSide = 256;
    static const int kTileCount = kTileSide * kTileSide;
    static constexpr float kTileSize = 32.0f;
    static const int kMaxSlot = 256;          // slots an id can name
    static const int kMaxVisible = 2000;      // plants drawn per frame
    static const int kMaxBatch = 246;         // plants per draw call
    static const int kFirstRegister = 20;     // the plants' vertex constants
    static const int kMinStride = 32;         // position 0 ... 11, u, v 24 ... 31

    // Fills the model from the file; gam: the GAM reader, else the draft
    // reader. Tests replace it.
    typedef bool (*ModelLoader)(const CStr& path, bool gam, AnimatedModel& model);
    static ModelLoader SetModelLoader(ModelLoader loader);

    explicit Grass(Landscape* land);
    ~Grass();
    Grass(const Grass&) = delete;
    Grass& operator=(const Grass&) = delete;

    // ---- programs (Grass_render.cpp)
    // Both programs, then an empty tile table; false (no table) as soon as
    // one program is missing.
    bool InitShaders();
    bool HasTiles() const { return !m_tiles.empty(); }

    // ---- the file (Grass_file.cpp)
    void Load(const char* path);
    // False, the old file kept, when it cannot be created or written.
    bool Save(const char* path);
    void LoadTest();

    // ---- kinds
    // False for a 21st kind or a model that does not load; a name already
    // in use (any letter case) answers true and loads nothing.
    bool AddType(const CStr& name);
    bool LoadType(const CStr& name, GrassType& record);
    int GetTypeCount() const { return m_typeCount; }
    const char* GetTypeName(int i) const;
    int FindType(const CStr& name) const;

    // ---- plants
    // -1 for a kind not in use, a position outside 0 <= x, z < 8192, or a
    // group or plant that would need slot 256.
    int32_t AddInstance(int type, const CVector& position, float angle, float scale, bool snapToGround);
    int32_t FindNearestInstance(const CVector& point) const;
    void ScaleInstances(const CVector& centre, float radius, float factor);
    void SnapToGround(const CVector2& corner0, const CVector2& corner1);
    void RemoveInRect(const CVector2& corner0, const CVector2& corner1);
    void RemoveInRadius(const CVector& centre, float radius);
    void RemoveInstance(int32_t id);
    void ClearTile(int col, int row);
    static int32_t MakeInstanceId(int tile, int groupSlot, int plantSlot)
    {
        return int32_t(uint32_t(tile) * 65536u + uint32_t(groupSlot) * 256u + uint32_t(plantSlot));
    }
    // Every plant, the tile table, the kinds' resources and the programs.
    void Release();

    // ---- drawing (Grass_render.cpp)
    typedef std::deque<std::pair<int, int>> CellList;
    void Render(const CellList& skipCells);
    void CullBlock(int cellX, int cellZ, int& count, GrassInstance** plants, int* kinds);
    void DrawBatches(int count, GrassInstance* const* plants, const int* kinds, int pass);
    // Plants per draw call on this device: min((constants - 20) / 2, 246),
    // at least 1 copy.
    static int BatchSize(int vertexConstants);
    // The frustum the tiles and plants are culled by (the landscape's main
    // view); null culls nothing.
    void SetFrustum(const ConvexVolume* frustum) { m_frustum = frustum; }

    // The shadow pass's side: the frame's grass but for the listed cells
    // (keys z x 65536 + x), one cell's plants gathered into the shadow
    // list, and the gathered plants drawn in pass (0 normal, 1 shadow),
    // which empties the list.
    void RenderExcept(const int32_t* cells, int count);
    void CollectCell(int cellX, int cellZ);
    void DrawCollected(int pass);
    int GetCollectedCount() const { return m_shadowCount; }

    // The frame counters of the last Render.
    int GetCulledTiles() const { return m_culledTiles; }
    int GetFarPlants() const { return m_farPlants; }
    int GetBehindPlants() const { return m_behindPlants; }
    int GetCulledPlants() const { return m_culledPlants; }

    // ---- read access
    const GrassTile* GetTile(int index) const
    {
        return index >= 0 && size_t(index) < m_tiles.size() ? m_tiles[size_t(index)] : nullptr;
    }
    const GrassInstance* GetInstance(int32_t id) const;
    int GetTileRecordCount() const;
    ShaderProgram* GetVs() const { return m_vs; }
    ShaderProgram* GetPs() const { return m_ps; }

    // Reads the grass file's bytes (after the container): T, K, names and
    // records from the three chunks; false at the first bad record, with
    // what was read kept.
    bool ReadChunks(const uint8_t* head, size_t headSize, const uint8_t* names, size_t namesSize,
                    const uint8_t* records, size_t recordsSize, uint32_t version, const char* path);

private:
    static int TileIndex(float x, float z);
    void TileRange(float a, float b, int& first, int& last) const;
    // Runs test on every plant of the tiles under x0..x1, z0..z1; with
    // remove, a plant it answers true for is removed.
    template <class Test>
    void VisitArea(float x0, float x1, float z0, float z1, Test test, bool remove);
    // Removes one plant and frees the group and the tile that it empties;
    // true when the tile went.
    bool RemovePlant(int tile, size_t group, size_t plant);
    void FreeTile(int tile);
    float Height(float x, float z) const;

    Landscape* m_land;
    std::vector<GrassTile*, KernelAllocator<GrassTile*>> m_tiles;   // 65,536 entries once set up
    int m_typeCount = 0;
    ShaderProgram* m_vs = nullptr;
    ShaderProgram* m_ps = nullptr;
    const ConvexVolume* m_frustum = nullptr;
    int m_culledTiles = 0;
    int m_farPlants = 0;
    int m_behindPlants = 0;
    int m_culledPlants = 0;
    GrassInstance* m_visiblePlants[kMaxVisible] = {};
    int m_visibleKinds[kMaxVisible] = {};
    int m_shadowCount = 0;
    GrassInstance* m_shadowPlants[kMaxVisible] = {};
    int m_shadowKinds[kMaxVisible] = {};
};
