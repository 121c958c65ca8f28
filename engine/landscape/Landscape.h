#pragma once
// Landscape: the terrain of the loaded level, a scene node of its own class.
//
// Owns the level's height field and its normals and colours, the water map,
// the beach-wave records, the shore lines, the tile grid with its texture
// table and draw lists, and the per-square bounds. The world owns one
// landscape for its whole life; Load builds every grid for the current level
// (reached through a LandscapeHost), FinishLoad builds the tile batches once
// the resource servers are loaded, Unload releases what a load built.
//
// Grids (L = LEVELSIZE, 1 ... 64): L x L coarse squares of 128 units, M x M
// water cells, tiles and fine squares of 32 units (M = 4L), N x N height
// squares of 8 units with (N + 1)^2 samples (N = 16L); (col, row) lies at
// col + row x side; world x runs along columns, z along rows, y is up.
//
// Errors: a file that cannot be read is logged (level 18), a malformed one
// too (level 24, "Error:..."); each reader answers false and keeps nothing
// of the bad file, and Load applies the fallback of that file (defaults,
// dry water, computed normals) or fails (no height field, no tile map). A
// failed internal check goes to the kernel's assertion hook and execution
// goes on. Queries never fail: out-of-range input answers the documented
// neutral value.
//
// Sections of the implementation: Landscape.cpp (class, construction,
// teardown, accessors), _load (the level load), _raster (the raster files
// and their writers), _bounds (square bounds), _queries (heights, normals,
// rays, boxes, index builders), _tiles (tile map, textures, layers).
#include "core/CMatrix.h"
#include "core/CVector.h"
#include "core/ConsoleVar.h"
#include "core/KernelAlloc.h"
#include "landscape/CollisionCell.h"
#include "landscape/LandscapeHost.h"
#include "landscape/LensFlares.h"
#include "landscape/Vector2.h"
#include "scene/ConvexVolume.h"
#include "scene/SceneWorld.h"
#include "scene/SceneTerrain.h"

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

class ConvexVolume;
class Grass;
class RenderDevice;
class RoadManager;
class ShaderEffect;
class ShaderProgram;
class StatGroup;
struct StatCounter;

template <class T>
using KVector = std::vector<T, KernelAllocator<T>>;

// Process-wide editing switch: while 1, BuildTileBatches builds no render
// batches and the shore-line reader also reads the shore set.
extern int g_landscapeEditing;
void SetLandscapeEditing(int on);

// One "Wave" of the beach-set file; the shore render reads the fields.
struct BeachWave
{
    float tcomp = -1.0f;       // < 0: the t-wave values below are read
    float tlevel = 0.1f;
    float tamplitude = 0.25f;
    float tphase = 0.0f;
    float tfreq = 0.2f;
    float scomp = -1.0f;       // < 0: the s-wave values below are read
    float slevel = 2.0f;
    float samplitude = 0.9f;
    float sphase = 0.15f;
    float sfreq = 0.2f;
    int32_t texture = -1;      // device texture, -1 when it did not load
};

// Height and water extent of one square.
struct SquareBounds
{
    float minHeight = 0;       // lowest height less up to 64 units
    float maxHeight = 0;       // highest height plus up to 64 units
    uint8_t hasWater = 0;      // coarse squares: any wet water cell
    float minWater = 0;        // coarse squares: lowest water level
    float maxWater = 0;        // coarse squares: highest water level
    uint8_t renderFlag = 0;    // the render's; 0 at allocation
    float renderValue = 0;     // the render's; 0 at allocation
};

// One 32-unit tile of the ground.
struct Tile
{
    int32_t texture = 0;           // index into the tile-texture table
    int32_t rotation = 0;          // quarter turns, 0 ... 4 (4 draws as 0)
    int32_t layerTexture[4] = {};  // texture of each blend layer
    int32_t layerMask[4] = {};     // corners: 1 own, 2 right, 4 below, 8 diagonal
    int32_t layerCount = 0;        // valid layers, 1 ... 4 once derived
};

struct TileTexture
{
    KVector<int> vertexBuffers;    // device buffers of the texture's geometry
    int textureId = -1;
};

// Packed entries (mask << 24 | rotation << 16 | row << 8 | column) of the
// tiles one texture draws.
struct TileDrawList
{
    static const uint32_t kCapacity = 65536;
    KVector<uint32_t> entries;     // kCapacity slots
    uint32_t count = 0;
    uint32_t capacity = kCapacity;
    // Drops the entry when the list is full.
    void Add(uint32_t entry);
};

typedef KVector<CVector> ShoreLine;

class Landscape : public SceneTerrain
{
    DECLARE_RTCLASS(Landscape)
public:
    static const int kMaxLevelSize = 64;
    static constexpr float kHeightScale = 0.12f;      // world units per stored unit
    static constexpr float kWaterToStored = 8.333334f;

    Landscape();
    ~Landscape() override;
    // A landscape with only the plain defaults of construction: nothing of
    // the source, no render resources, groups or console variable.
    Object* Clone() override;
    // The landscape is drawn by the world's render order, never as a node.
    bool Render(int flags, const CMatrix& m, float frameDelta, float frameTime) override;

    void SetHost(LandscapeHost* host) { m_host = host; }
    LandscapeHost* GetHost() const { return m_host; }

    // ---- level load (Landscape_load.cpp)
    virtual bool Load();
    virtual bool FinishLoad();
    virtual void Unload();

    // ---- raster files (Landscape_raster.cpp)
    bool LoadNormalMap(const char* path);
    bool LoadShoreLines(const char* path);
    bool SaveColorMap(const char* path, int border);
    bool SaveHeightMap(const char* path, int border);
    bool SaveNormalMap(const char* path);
    bool SaveShoreLines(const char* path);

    // ---- bounds (Landscape_bounds.cpp)
    void ComputeSquareBounds();
    void ComputeBoundsForGrid(SquareBounds* records, int count, int size);
    void ReleaseBounds();

    // ---- queries (Landscape_queries.cpp)
    float GetGridHeight(int col, int row) const;
    void SetGridHeight(int col, int row, float value);
    float GetHeight(float x, float z) const;
    float GetHeightClamped(float x, float z, int ignored, int deep) override;
    void SetHeight(float x, float z, float value);
    static float GetHeightScale() { return kHeightScale; }
    static float GetHeightFloor() { return -99999.0f; }
    // (x, z, up) order.
    CVector GetNormal(float x, float z) const;
    bool ComputeNormals(int firstCol, int firstRow, int cols, int rows);
    bool IntersectBlock(float& t, int blockCol, int blockRow, const CVector& origin, const CVector& direction) const;
    // Box: min x, y, z, max x, y, z; the y range is set from the squares
    // under it (upper edges inside a square include that square); left as
    // it is while no level is loaded.
    void FitBoxToHeights(float box[6]) override;
    void FitBoxToHeights(float box[6], float extra);
    void GetSquareGroundBounds(float& low, float& high, int col, int row) const;
    void GetSquareWaterBounds(float& low, float& high, int col, int row) const;
    bool HasWaterInSquare(int col, int row) const;
    bool HasWaterAt(int col, int row) const;
    Tile& GetSoilCell(int col, int row) { return m_tiles[col + row * m_cellGridSize]; }
    uint8_t GetSoilAt(float x, float z) override;
    void Update() {}
    void SetPassFlag() { m_renderReflection = 1; }
    void BuildTileTexCoords();
    // Start and end of the fade of the far terrain, in world units.
    void GetViewDistances(float& start, float& end) const override;

    // ---- water, cells, lightmap (Landscape.cpp)
    float GetWaterLevel(int col, int row) const;
    int GetCellGridSize() const { return m_cellGridSize; }
    int GetGridSize() const { return m_gridSize; }
    int GetLevelSize() const { return m_levelSize; }
    int GetLightmapTexture() const { return m_lightmapTexture; }
    void SetLightmapTexture(const char* name);
    void ToggleWireframe();
    int GetViewDistance() const { return m_viewDistance; }

    // ---- tiles (Landscape_tiles.cpp)
    bool ReadTiles(const char* fileName);
    void ClearTiles();
    int AddTileTexture(const CStr& fullName);
    void AllocateTileDrawLists(size_t count);
    void BuildTileBatches();
    void ApplyTileTextureFilter();
    void SetLoadAllTiles(bool on) { m_loadAllTiles = on; }
    const CStr& GetTilesPath() const { return m_tilesPath; }

    // ---- scene-graph hooks of the collision cells
    void UpdateNodeGeomTransforms(SgNode* node) override;
    void UnlinkNodeFromCollisionCell(SgNode* node, int x, int z, bool last) override;

    // ---- collision cells, terrain geometry and static node geometry
    // (Landscape_collision.cpp, Landscape_statics.cpp, Landscape_collisionDebug.cpp)
    // The nearest hit at distance >= 0 along a unit direction among the
    // ground triangles of collision cell (col, row) and, with testMeshes,
    // the extra collision meshes; true and the distance in out on a hit,
    // out untouched otherwise.
    bool TraceRayInCell(float& out, int col, int row, const CVector& origin, const CVector& direction,
                        bool testMeshes) override;
    // Builds the collision cells, a water mesh object for every wet water
    // cell (in its own cell only) and the terrain's height-field object;
    // the second half of FinishLoad. True.
    bool InitCollision();
    // Null unless 0 <= col, row < L (the side the grid was made with) and
    // without a grid; the same cell for the same (col, row) until the grid
    // is destroyed.
    CollisionCell* GetCollisionCell(int col, int row) const { return m_collisionCells.At(col, row); }
    // The cell rectangle under a world box: x and z divided by the cell
    // edge, truncated toward zero, clamped into the grid (CellRectOfBox:
    // inverted or non-finite boxes are logged and collapsed).
    void GetCellRect(const AABB& box, int& x0, int& y0, int& x1, int& y1) const;
    // Links the record into every cell under its box; each cell holds one
    // reference of its own. A record without geoms is linked nowhere.
    void LinkObstacleToCells(GeomUserData* record);
    // The node's obstacle record (property 8718) when the node has no owner
    // object.
    virtual void LinkNodeObstacle(SgNode* node);
    // A collision mesh of the node (vertices in its frame, matrix its world
    // matrix) for the cells' ray tests.
    void AddExtraMesh(const SgNode* owner, int vertexCount, const float* vertices, int triangleCount,
                      const uint16_t* triangles, const CMatrix& matrix);
    // Frees the first mesh of the owner; null frees every mesh.
    void RemoveExtraMeshes(const SgNode* owner);
    const KVector<ExtraMesh*>& GetExtraMeshes() const { return m_extraMeshes; }
    // Destroys the grid-owned geometry (water, pass cells) once each, the
    // cells and the terrain object; node and road objects are left to their
    // owners. Nothing without a grid.
    void DestroyCollisionGrid();
    GeomObjectLandscape* GetLandscapeGeom() const { return m_landscapeGeom; }

    // The per-frame pass: re-evaluates the activity of the dirty cells only
    // and switches their static geometry and sleeping objects with it.
    virtual void UpdateCollisionCells();
    // Logs and asserts once for every cell that still holds the id.
    void CheckDeadObjectId(int32_t id);

    // Static geometry of scene nodes (Landscape_statics.cpp).
    // The node and all its descendants in the node's cell rectangle; a node
    // with an owner object is linked only with property 4358 set.
    virtual void LinkNodeToCollisionCells(SgNode* node);
    void BuildNodeStatics(SgNode* node, int x0, int x1, int y0, int y1);
    void SetNodeGeomsEnabled(SgNode* node, bool enable);
    // Takes the node's objects out of cell (col, row); with last, destroys
    // them and clears the node's static set.
    void UnlinkNodeGeoms(SgNode* node, int col, int row, bool last);
    // The box over one unpassable 16-unit square of the pass map.
    virtual void CreatePassCell(int col, int row);

    // Debug drawing of the active cells' enabled geometry while cgDraw is
    // on (Landscape_collisionDebug.cpp).
    void DrawCollisionDebug(bool flag);

    // ---- projected patches (Landscape_patches.cpp)
    // Projected passes (projectors, point lights, shadows) draw the 32-unit
    // patches of the ground, 5 x 5 height samples each, in batches of at
    // most 64 through the device's shared dynamic buffer. A patch range is
    // clamped to the level; nothing is drawn while no level is loaded.
    //
    // One 128-unit scene cell for a projected pass drawn with program: the
    // patches of the cell in patch mode, else the cell's solid square.
    void DrawCellForProjection(int cellX, int cellZ, ShaderEffect* program);
    // Every patch under the rectangle x +- halfX, z +- halfZ; unless forced,
    // nothing while the rectangle overlaps an area object. Lit vertices in
    // patch mode.
    void DrawPatchesInRect(float x, float z, float halfX, float halfZ, uint32_t colour, bool force);
    // The patches under the rectangle whose sphere meets the volume.
    void DrawPatchesInVolume(float x, float z, float halfX, float halfZ, uint32_t colour, int reserved,
                             const ConvexVolume& volume);
    // The effect the patch batches are drawn with; null draws them plain.
    void SetProjectionProgram(ShaderEffect* program) { m_projectionProgram = program; }
    ShaderEffect* GetProjectionProgram() const { return m_projectionProgram; }
    // Keys px + 256 pz; format 2 vertices (position, colour), and format 5
    // (raised by 0.5, an upward normal, colour) for the lit ones.
    void WritePatchBatch(const uint32_t* keys, int count, uint32_t colour);
    void WritePatchBatchLit(const uint32_t* keys, int count, uint32_t colour);
    // Patch mode: projected passes draw patches instead of solid squares.
    void BeginPatchMode() { m_patchMode = true; }
    void EndPatchMode() { m_patchMode = false; }
    bool IsPatchMode() const { return m_patchMode; }
    // The boxes (min x, y, z, max x, y, z in world units) of the objects on
    // the ground that keep unforced patch rectangles from being drawn.
    KVector<NodeBox>& AreaObjects() { return m_areaObjects; }
    // The strip index buffer of the finest patch level and its indices per
    // patch, for a landscape whose construction did not build them.
    void SetPatchStripBuffer(int buffer, int indicesPerPatch);
    // The solid squares' vertex buffer and finest strip, as the level load
    // builds them.
    void SetSolidSquareBuffers(int vertexBuffer, int verticesPerSquare, int indexBuffer, int stripTriangles);

    // ---- the drawing servers' ground (Landscape_drawServers.cpp)
    // The lowest and highest ground height of 128-unit cell (x, z); false,
    // both untouched, outside the level or while none is loaded.
    bool GetCellHeightRange(int x, int z, float& low, float& high) const override;
    // One cell of a projectors or lights pass: DrawCellForProjection.
    void DrawProjectedCell(int x, int z, ShaderEffect* program) override;
    // A ground sprite: the texture transform of stage 0 maps the square of
    // half extents 0.5 / scale around position (turned by angle, radians)
    // onto 0 ... 1, the patches under it are drawn in colour, and stage 0 is
    // cleared.
    void DrawSprite(uint32_t colour, const CVector& position, const float scale[2], float angle) override;

    // ---- construction buffers, tile set file, blank landscape
    // (Landscape_buffers.cpp, Landscape_tileset.cpp, Landscape_blank.cpp)
    // One alpha set of the tile set: the mask textures of each of its four
    // mask lists ("mask1" ... "mask4"), device ids in file order.
    struct TileSetEntry
    {
        CStr name;
        KVector<int32_t> masks[4];
    };
    // One land type of the tile set; its position in the land-type list is
    // its index.
    struct LandType
    {
        CStr name;
        int32_t passMask = 0;
        int32_t alphaSet = 0;      // index into the alpha sets
        int32_t priority = 0;      // 0 ... 9
        KVector<int> tiles;        // texture indices of the loaded tiles
    };
    static const int kWaterClassCount = 16;
    static const int kWaterQueryCount = 3;
    static const int kMaxWaterTilesPerBatch = 809;  // 81 vertices each stay 16-bit indexable

    // A flat terrain at height for a new level of the host's land size,
    // every tile on the tile set's first texture; false (nothing changed)
    // when the landscape has no level.
    virtual bool CreateBlank(float height);
    // Writes "TileInfo.xml" into the tile folder from the alpha sets and
    // land types; a failed write is logged and the old file stays.
    void SaveTileSet();

    int GetPatchUVBuffer() const { return m_patchUVBuffer; }
    int GetEditorBuffer() const { return m_editorBuffer; }
    int GetWaterTilesPerBatch() const { return m_waterTilesPerBatch; }
    int GetWaterVertexBuffer() const { return m_waterVertexBuffer; }
    // -1 and 0 outside 0 ... 15.
    int GetWaterIndexBuffer(int waterClass) const;
    int GetWaterIndexCount(int waterClass) const;
    const KVector<float>& GetWaterTileConstants() const { return m_waterTileConstants; }
    // Null outside 0 ... 2 and on a device without queries.
    class RenderQuery* GetWaterQuery(int which) const;
    int GetLodCount() const { return m_lodCount; }
    int GetLodIndexBuffer(int level) const;
    int GetLodIndexCount(int level) const;
    const KVector<TileSetEntry>& GetAlphaSets() const { return m_alphaSets; }
    const KVector<LandType>& GetLandTypes() const { return m_landTypes; }
    // -1 for a name no alpha set has.
    int FindAlphaSet(const CStr& name) const;
    bool GetLoadAllTiles() const { return m_loadAllTiles; }

    // ---- solid squares (Landscape_solid.cpp)
    // Far from the camera, in the reflection and under water the ground is
    // drawn from one static buffer "SolidLandscape" of 17 x 17 vertices per
    // 128-unit square (12 bytes each: height, position code k x 128 + l,
    // normal x, up, z times 1024) with one of four strips of step 1, 2, 4, 8.
    enum SolidPassKind
    {
        SOLID_FAR = 0,
        SOLID_REFLECTED = 1,
        SOLID_UNDERWATER = 2,
        SOLID_TRANSITION = 3,
    };
    // Draws the visible squares of the kind's ring range with strip lod.
    void DrawSolidPass(int kind, int lod);
    // Whether the 4 x 4 height squares from sample (4 col, 4 row) face the
    // camera for kind 1 (no positive screen area) or kind 2 (no negative
    // one); true for any other kind.
    bool TestPatchFacing(int col, int row, int kind);
    // The view distance in squares the passes use (the frame sets it).
    void SetViewDistance(int squares) { m_viewDistance = squares; }
    int GetSolidBuffer() const { return m_solidBuffer; }
    int GetSolidIndexBuffer(int lod) const { return lod >= 0 && lod < 4 ? m_solidIndexBuffers[lod] : -1; }
    int GetSolidStripTriangles(int lod) const { return lod >= 0 && lod < 4 ? m_solidStripTriangles[lod] : 0; }

    // ---- detail tiles (Landscape_detail.cpp)
    // Near the camera every tile is drawn as a 5 x 5-vertex patch of each of
    // its layers: base layers (pass 0) opaque, blend layers (pass 1) through
    // their corner-mask shape. The patches of one texture lie in vertex
    // buffers "Landscape" of at most 65,535 vertices holding whole squares,
    // found per square through the texture's staging tables.
    // Writes the patches of the list's pass-p layers at vertices, fills the
    // texture's per-square tables and appends the size of every buffer it
    // closes to bufferSizes. vertexCount is the running count of the
    // current buffer.
    void BuildTileGeometry(uint8_t* vertices, int texture, int& vertexCount, const TileDrawList& drawList, int pass,
                           KVector<int>& bufferSizes);
    void FillPatchUVBuffer();
    void DrawDetailPass();
    void DrawTileLayer(TileDrawList& drawList, int texture, int pass);
    void DrawTileLayerDynamic(TileDrawList& drawList, int pass);
    // The staging tables of a texture, by square (x, z).
    uint32_t GetSquareStartVertex(int texture, int x, int z) const;
    uint16_t GetSquareBufferIndex(int texture, int x, int z) const;
    uint16_t GetSquarePatchCount(int texture, int x, int z) const;
    const KVector<uint8_t>& GetFineCellBytes() const { return m_fineCellBytes; }
    // Blend shape (0 ... 4) and quarter turns of a layer corner mask.
    static void CornerMaskShape(int mask, int& shape, int& turns);
    // The packed texture coordinate int(64 u) x 512 + int(64 v); u and v in
    // 0 ... 1 keep it below 65,536.
    static uint16_t PackPatchUV(float u, float v);

    // ---- shores (Landscape_shores.cpp)
    // A strip of surf along every shore line: a land and a water vertex per
    // point (24 bytes: position, colour, u, v), drawn once per beach wave.
    void RenderShores();
    void DrawShoreLinesDebug();
    void ReleaseShoreBuffers();
    KVector<BeachWave>& BeachWavesForWrite() { return m_beachWaves; }
    int GetShoreBuffer() const { return m_shoreBuffer; }
    int GetShoreIndexBuffer() const { return m_shoreIndexBuffer; }
    // One wave value at ms milliseconds: comp when it is not negative, else
    // level + amplitude x sin of the phase within the period 1000 / freq
    // ms; level alone when that period is shorter than 1 ms.
    static float WaveValue(float comp, float level, float amplitude, float phase, float freq, uint32_t ms);
    static const int kMaxShoreVertices = 65535;

    // ---- shore-line builder (Landscape_shoreBuilder.cpp)
    bool BuildShoreLines();
    void ExcludeWaterRegion(int col, int row);
    void IncludeWaterRegion(int col, int row);
    void SetShoreCellIncluded(int col, int row, bool included);
    static float GetWaterCellSize() { return 32.0f; }

    // ---- water (Landscape_water.cpp)
    // Every wet water cell of a visible square is one tile of 9 x 9
    // vertices placed by its own constant register; the tiles of one class
    // share a strip buffer and go T at a time.
    void LoadWaterTextures();
    int RenderWaterQuery();
    void RenderWater();
    int16_t* GetWaterMapForWrite() { return m_waterMap.empty() ? nullptr : m_waterMap.data(); }
    int GetWaterPsVersion() const { return m_waterPsVersion; }
    bool IsWaterVisible() const { return m_waterVisible != 0; }
    int GetReflectionTarget() const { return m_reflectionTarget; }
    int GetRefractionTarget() const { return m_refractionTarget; }
    const CMatrix& GetWaterTexMatrix() const { return m_waterTexMatrix; }
    ShaderProgram* GetWaterVs() const { return m_waterVs; }
    ShaderProgram* GetWaterPs() const { return m_waterPs; }
    ShaderProgram* GetDeepLandscapeVs() const { return m_deepLandscapeVs; }
    ShaderProgram* GetDeepLandscapePs() const { return m_deepLandscapePs; }
    int GetWaterQueryIndex() const { return m_waterQueryIndex; }
    const KVector<int>& GetWaterClassList(int waterClass) const { return m_waterClassLists[waterClass & 15]; }
    // The level of detail of a tile at Chebyshev distance d from the eye.
    static int WaterTileLevel(int psVersion, float distance);

    // ---- grass (Grass.cpp, Grass_file.cpp, Grass_render.cpp)
    // The level's plants and kinds; made on first use, freed with the
    // landscape.
    Grass& GetGrass();

    // ---- the world's frame (Landscape_frame.cpp)
    // This frame's visible squares, water flags and the two frustums; with
    // "lockVis" on, last frame's stay.
    void UpdateVisibility(bool renderReflection);
    // RenderWorld (below, the world's call) draws the whole 3-D frame in its
    // fixed order: reflection map, sky, flares, depth guard, terrain, roads,
    // node passes, water, grass, shores and the weather's effects. Every
    // device stack is back at its depth after it.
    // Depth-only walls across the view at the fade end and around the
    // level, so that later passes are rejected early behind them.
    void DrawDepthGuard();
    void DrawRoadsAndTraces();
    void DrawRoadsOfRings(int ringLimit, bool onlyVisible);
private:
    // RenderWorld's parts in their order (Landscape_frame.cpp).
    struct FrameSettings;
    template <class Work>
    void FrameStep(const char* step, Work work);
    void DrawReflectionMap(const FrameSettings& frame);
    void DrawReflectedScene(const FrameSettings& frame);
    void DrawSkyAndTerrain(const FrameSettings& frame);
    void DrawNodePassesAndGrass(const FrameSettings& frame);
    void DrawRefractionAndWater(const FrameSettings& frame);
    void DrawShoresAndBlendedPass();
    void ShowReflectionMaps();
public:
    const ConvexVolume& GetViewFrustum() const { return m_viewFrustum; }
    const ConvexVolume& GetReflectionFrustum() const { return m_reflectionFrustum; }
    bool IsWaterInFrustum() const { return m_waterInFrustum != 0; }
    FlareState& GetSunFlare() { return m_sunFlare; }
    // The reflection matrix of the plane a x + b y + c z = d.
    static CMatrix ReflectionMatrix(const float plane[4]);
    // The reflection's view distance in squares: int(divider / modifier x
    // 8 + 4); a modifier of 0 or less counts as 1, the result is kept
    // within 0 ... 64.
    static int ReflectionDistance(float divider, float modifier);

protected:
    // The frame's steps that hand over to other drawing code (a pass, the
    // sky, the scene graph, a timing): each runs between these two calls,
    // which do nothing here. A subclass can follow the frame's order
    // through them (the frame tests record them among the device's calls).
    virtual void BeginFrameStep(const char* /*step*/) {}
    virtual void EndFrameStep() {}

    // Water and grass shader steps of the blank landscape; their work
    // belongs to the water and grass code.
    virtual void ReleaseWaterShaders();
    virtual void LoadWaterShaders();
    // The grass programs and the empty plant table (Grass.cpp).
    virtual bool InitGrassShaders();

public:

    // ---- the world's calls (frame, drawing, the render device's events)
    // The per-frame hook the world calls before the scene graph's update.
    virtual void OnFrame() {}
    // The main render pass and the world's pass (terrain, water, grass,
    // roads, the scene graph's passes and the weather's effects).
    // RenderMainPass(arg) is UpdateVisibility(arg != 0) (Landscape_frame.cpp).
    virtual void RenderMainPass(int arg);
    virtual void RenderWorld();
    // The render device lost its resources; nothing to drop here.
    virtual void OnDeviceLost() {}
    virtual void SetCurrentPass(int pass) { m_currentPass = pass; }
    int GetCurrentPass() const { return m_currentPass; }
    // A box of a level's static obstacles file: its collision proxy, linked
    // into the cells under it (held by them); a landscape without a grid
    // keeps none.
    virtual void AddStaticObstacleBox(const OrientedBox& box);

    // ---- read access for the render, the tests and the tools
    const float* GetHeights() const { return m_heights.empty() ? nullptr : m_heights.data(); }
    const uint32_t* GetColorMap() const { return m_colorMap.empty() ? nullptr : m_colorMap.data(); }
    const int16_t* GetWaterMap() const { return m_waterMap.empty() ? nullptr : m_waterMap.data(); }
    const CVector* GetNormals() const { return m_normals.empty() ? nullptr : m_normals.data(); }
    CVector* GetNormalsForWrite() { return m_normals.empty() ? nullptr : m_normals.data(); }
    const KVector<BeachWave>& GetBeachWaves() const { return m_beachWaves; }
    KVector<ShoreLine>& GetShoreLines() { return m_shoreLines; }
    std::set<int32_t, std::less<int32_t>, KernelAllocator<int32_t>>& GetShoreSet() { return m_shoreSet; }
    const SquareBounds* GetSquareBounds() const { return m_squareBounds.empty() ? nullptr : m_squareBounds.data(); }
    const SquareBounds* GetCellBounds() const { return m_cellBounds.empty() ? nullptr : m_cellBounds.data(); }
    const KVector<TileTexture>& GetTileTextures() const { return m_tileTextures; }
    const KVector<TileDrawList>& GetTileDrawLists() const { return m_tileDrawLists; }
    const KVector<Tile>& GetTiles() const { return m_tiles; }
    const std::set<int, std::less<int>, KernelAllocator<int>>* GetCellTextures(int cell) const;
    const float* GetTileRotatedUVs() const { return m_tileRotatedUVs; }
    const float* GetTileLayerUVs() const { return m_tileLayerUVs.data(); }
    // Texture index -> land type, filled by the tile set reader.
    std::unordered_map<int, int>& TextureLandTypes() { return m_textureLandType; }
    std::unordered_map<int, int>& TexturePassMasks() { return m_texturePassMask; }
    const std::set<CStr>& GetUsedTileNames() const { return m_usedTileNames; }
    ConsoleVar& LockVis() { return m_lockVis; }
    StatGroup* GetStatGroup(int which) const { return m_statGroups[which]; }
    StatCounter* GetCellsCounter() const { return m_cellsCounter; }

protected:
    // Load steps whose work belongs to the water, shore, grass and solid
    // terrain code; Load calls them in its order.
    virtual void SetUpWaterRendering();
    virtual void BuildShoreLinesFromMaps();
    virtual void BuildShores();
    // The grass programs, then the level's grass file (Grass.cpp).
    virtual void LoadGrass(const CStr& path);
    virtual void BuildSolidLandscape();
    // The per-texture geometry of the tile batches (the detail tiles).
    virtual void BuildTileGeometry();
    // The tile set reader ("TileInfo.xml" in the tile folder): fixes the
    // load order of the textures and fills the land-type maps.
    virtual void TileSet(bool loadTextures);

private:
    struct CloneTag
    {
    };
    explicit Landscape(CloneTag);

    void CreateRenderResources();
    void ReleaseRenderResources();
    RenderDevice* Device() const;
    void SetGridSizes(int levelSize);

    // Load steps (Landscape_load.cpp)
    void LoadBeachWaves();
    bool LoadBeachWaveFile(const CStr& path);
    void LoadColorMap();
    bool LoadHeightField();
    void LoadWaterMap();
    void CopyEdgeRows();
    void ReleaseBeachWaves();

    // Raster readers on the file's bytes (Landscape_raster.cpp)
    bool ReadColorMapBytes(const uint8_t* bytes, size_t size);
    bool ReadHeightFieldBytes(const uint8_t* bytes, size_t size);
    bool ReadWaterMapBytes(const uint8_t* bytes, size_t size, float waterLevel);
public:
    // The raw rasters and the containers parsed from memory, for the
    // readers and the fuzz targets: each answers false (nothing changed)
    // for bytes that do not fit the level size.
    bool ParseColorMap(const uint8_t* bytes, size_t size) { return ReadColorMapBytes(bytes, size); }
    bool ParseHeightField(const uint8_t* bytes, size_t size) { return ReadHeightFieldBytes(bytes, size); }
    bool ParseWaterMap(const uint8_t* bytes, size_t size, float level) { return ReadWaterMapBytes(bytes, size, level); }
    bool ParseNormalChunk(const uint8_t* data, size_t size);
    bool ParseShoreChunks(const uint8_t* lines, size_t linesSize, const uint8_t* set, size_t setSize);
    // Sets L and sizes every grid for it, all zero; false outside 1 ... 64.
    bool PrepareGrids(int levelSize);

private:
    // Tiles (Landscape_tiles.cpp)
    bool ReadTileContainer(const char* fileName, int openResult, class ChunkFile& file);
    bool ReadTileText(const char* fileName);
    void FinishTiles();
    void DeriveTileLayers(int x, int y);

    LandscapeHost* m_host = nullptr;
    bool m_ownsResources = false;

    int m_levelSize = 0;      // L
    int m_cellGridSize = 0;   // M
    int m_gridSize = 0;       // N

    KVector<float> m_heights;
    // The lowest and highest sample, for the ray walk: a write through
    // SetGridHeight or SetHeight widens them, a load or a new grid has
    // them found again at the next ray (HeightsReplaced).
    mutable float m_heightLow = 0.0f, m_heightHigh = 0.0f;
    mutable bool m_heightRangeKnown = false;
    void HeightsReplaced() { m_heightRangeKnown = false; }
    void GetHeightRange(float& low, float& high) const;
    void WidenHeightRange(float value) const;
    KVector<uint8_t> m_vertexBytes;
    KVector<int16_t> m_waterMap;
    KVector<CVector> m_normals;
    KVector<uint32_t> m_colorMap;
    KVector<BeachWave> m_beachWaves;
    KVector<ShoreLine> m_shoreLines;
    std::set<int32_t, std::less<int32_t>, KernelAllocator<int32_t>> m_shoreSet;
    KVector<SquareBounds> m_squareBounds;
    KVector<SquareBounds> m_cellBounds;
    KVector<uint8_t> m_fineCellBytes;
    typedef std::set<int, std::less<int>, KernelAllocator<int>> TextureSet;
    KVector<TextureSet> m_cellTextures;

    KVector<Tile> m_tiles;
    KVector<TileTexture> m_tileTextures;
    KVector<TileDrawList> m_tileDrawLists;
    std::map<CStr, int> m_tileTextureIndex;
    std::set<CStr> m_usedTileNames;
    std::unordered_map<int, int> m_textureLandType;
    std::unordered_map<int, int> m_texturePassMask;
    CStr m_tilesPath;
    bool m_loadAllTiles = false;

    float m_tileRotatedUVs[4 * 25 * 2] = {};
    KVector<float> m_tileLayerUVs;

    int m_viewDistance = 4;
    int m_lightmapTexture = -1;
    int m_renderReflection = 0;
    KVector<uint8_t> m_scratch;

    ConsoleVar m_lockVis;
    StatGroup* m_statGroups[4] = {};   // "ls update vis", "ls render", "ls grass", "ls water"
    StatCounter* m_cellsCounter = nullptr;
    ShaderEffect* m_shoresShader = nullptr;
    ShaderProgram* m_solidVs = nullptr;
    ShaderProgram* m_solidPs = nullptr;
    ShaderProgram* m_solidBindVs = nullptr;
    ShaderProgram* m_solidBindPs = nullptr;
    ShaderProgram* m_landscapeVs = nullptr;
    ShaderProgram* m_landscapePsFP = nullptr;
    ShaderProgram* m_landscapePsSP = nullptr;

    // Terrain patch index buffers of the three levels of detail, the
    // indices per patch of each, and their number.
    KVector<int> m_lodIndexBuffers;
    KVector<int> m_lodIndexCounts;
    int m_lodCount = 0;

    // ---- collision state
    CollisionCellGrid m_collisionCells;        // L x L, empty without a grid
    GeomObjectLandscape* m_landscapeGeom = nullptr;
    KVector<ExtraMesh*> m_extraMeshes;
    KVector<Object*> m_cellObjectsMet;         // the per-frame pass's scratch

    // ---- projected patches state
    void WritePatchBatches(const uint32_t* keys, int count, uint32_t colour, bool lit);
    bool PatchRange(float x, float z, float halfX, float halfZ, int range[4]) const;

    ShaderEffect* m_projectionProgram = nullptr;
    bool m_patchMode = false;
    KVector<NodeBox> m_areaObjects;
    KVector<uint32_t> m_patchKeys;
    // The solid landscape squares: vertex buffer, vertices per square, the
    // index buffers of the four strips and their triangle counts.
    int m_solidBuffer = -1;
    int m_solidVerticesPerSquare = 289;
    int m_solidIndexBuffers[4] = {-1, -1, -1, -1};
    int m_solidStripTriangles[4] = {0, 0, 0, 0};

    // ---- construction buffers, tile set and blank landscape state
    // Construction steps (Landscape_buffers.cpp) and the teardown steps of
    // what they made.
    void CreateNamedBuffers();
    void CreateWaterQueries();
    void CreatePatchAndWaterBuffers();
    void CreateWaterBuffers(RenderDevice* device);
    void ReleaseWaterQueries();
    void ReleaseConstructionBuffers();
    void ReleaseAlphaSetMasks();
    // The tile set's parts (Landscape_tileset.cpp).
    void ReadAlphaSets(class XmlDocument* document, class XmlNode* alphaSets);
    void ReadLandTypes(class XmlDocument* document, class XmlNode* landTypes, bool loadTextures);

    int m_patchUVBuffer = -1;                       // "LandUV"
    int m_editorBuffer = -1;                        // "LandEditor"
    KVector<int> m_waterClassLists[kWaterClassCount];
    RenderQuery* m_waterQueries[kWaterQueryCount] = {};
    int m_waterQueryIndex = 0;
    int m_waterTilesPerBatch = 0;                   // T
    int m_waterVertexBuffer = -1;                   // "Water", T x 81 vertices
    KVector<float> m_waterTileConstants;            // four floats per tile
    int m_waterIndexBuffers[kWaterClassCount] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                 -1, -1, -1, -1, -1, -1, -1, -1};
    int m_waterIndexCounts[kWaterClassCount] = {};  // indices per tile
    KVector<TileSetEntry> m_alphaSets;
    std::map<CStr, int> m_alphaSetIndex;
    KVector<LandType> m_landTypes;

    // ---- solid squares state
    void WriteSolidStrips(RenderDevice* device);
    void ReleaseSolidLandscape();

    // ---- detail tiles state
    struct TileStaging;
    TileStaging* Staging(int texture) const;
    void ReleaseTileStaging();
    void CollectDetailSquares(int firstRing, int endRing);
    void WritePatch(uint8_t* out, int col, int row, const float* uvs) const;
    const float* PatchUVs(uint32_t entry, int pass, int alphaSet) const;
    int TextureAlphaSet(int texture) const;
    int MaskTexture() const;
    KVector<TileStaging*> m_tileStaging;    // one per tile texture
    int m_textureAlphaSet = 0;
    int m_layerPass = -1;

    // ---- shores state
    int m_shoreBuffer = -1;                 // "Shores"
    int m_shoreIndexBuffer = -1;
    KVector<int> m_shoreLineVertices;       // vertices of each line drawn

    // ---- the world's calls state
    int m_currentPass = 0;

    // ---- water state
    void WalkVisibleWaterTiles(KVector<int>& out);
    void DrawWaterTiles(const KVector<int>& tiles, int waterClass, int& draws, int& triangles);
    int m_waterPsVersion = 20;
    int m_reflectionTarget = -1;            // "$RtReflection"
    int m_refractionTarget = -1;            // "$RtRefraction"
    int m_waterWaveTexture = -1;
    int m_waterSmallWaveTexture = -1;
    int m_fresnelTexture = -1;
    ShaderProgram* m_waterVs = nullptr;
    ShaderProgram* m_waterPs = nullptr;
    ShaderProgram* m_waterSimpleVs = nullptr;
    ShaderProgram* m_waterSimplePs = nullptr;
    ShaderProgram* m_deepLandscapeVs = nullptr;
    ShaderProgram* m_deepLandscapePs = nullptr;
    CMatrix m_waterTexMatrix = CMatrix::Identity();
    uint8_t m_waterVisible = 0;
    bool m_setUpWaterAsm = false;           // g_waterAsmPs is this landscape's

    // ---- grass state
    Grass* m_grass = nullptr;

    // ---- frame state
    float m_waterPlane[4] = {0, 1, 0, 0};
    ConvexVolume m_reflectionFrustum;
    int32_t m_waterInFrustum = 0;
    FlareState m_sunFlare;
public:
    // ---- roads (landscape/roads)
    // The world's road manager: its collision meshes go before the grid
    // that holds them is destroyed. Set by the manager itself.
    void SetRoadManager(RoadManager* manager) { m_roadManager = manager; }
    RoadManager* GetRoadManager() const { return m_roadManager; }

private:
    RoadManager* m_roadManager = nullptr;

public:
    // ---- camera view volume
    // The camera's view volume of the current frame: the frame fills it
    // before the landscape's pass; what that pass draws (the wheel traces)
    // culls by it.
    ConvexVolume m_viewFrustum;
};

// Ray/triangle test that only front faces pass (counter-clockwise seen
// from the origin); t, u and v carry meaning only when it answers true.
bool IntersectTriangle(const CVector& origin, const CVector& direction, const CVector& a, const CVector& b,
                       const CVector& c, float& t, float& u, float& v);
// col and row clamped into 0 ... size - 1; answers col + size x row.
int ClampedGridIndex(int col, int row, int size);
// One strip over 64 blocks of (step + 1)^2 vertices; answers the indices of
// one block, n x (2n + 4).
int BuildPatchStripIndices(uint16_t* out, int n, int step, int pitch);
void BuildGridTriangleIndices(uint32_t* out, int first, int n);

// The level's landscape as the libraries above it see the world's terrain
// (the landscape is the only terrain there is); null without a world or a
// level.
inline Landscape* LandscapeOf(SceneWorld* world)
{
    return world ? static_cast<Landscape*>(world->GetLandscape()) : nullptr;
}
