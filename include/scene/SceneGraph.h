#pragma once
// SceneGraph: the world's scene.
//
// It owns the root of the node tree (every top-level node is the root's
// child), the 64 × 64 grid of scene cells the placed nodes are linked into,
// five insertion-ordered node sets that drive the per-frame work (updating,
// scheduled for deletion, self-removing, outlined, moved), the shaders and
// shadow textures the ground-projecting passes share, and the visibility
// mask and ring table through which the passes walk the visible cells.
//
// Lifetimes: a node belongs to the scene by being a descendant of the root;
// the sets only point at nodes. A destroyed node leaves every set and every
// cell (its destructor sees to it), so no set or cell ever holds a node that
// is gone. There is no set of all nodes.
//
// Errors: a shader or program that fails to load reports its member's name
// through the kernel's assertion hook and stays null; no pass uses it.
// Main thread only.
#include "scene/SceneCell.h"
#include "scene/SgNode.h"

#include <cstdint>
#include <set>
#include <vector>

class ConvexVolume;
class SceneWorld;
class ShaderEffect;
class SphereFilter;
class ShaderProgram;

// Decides which near nodes go to the near list.
class NearFilter
{
public:
    KERNEL_ALLOCATED

    virtual ~NearFilter() {}
    virtual bool Accept(SgNode* node, float normalisedDistance) = 0;
    virtual float Radius() = 0;
};

typedef std::vector<CStr, KernelAllocator<CStr>> NodePath;

// The classes a trace line tests. A null record among them stands for the
// default four: Landscape, SgStaticModelNode, SgAnimatedModelNode and
// SgGameUnitNode.
typedef std::set<const rtClass*, std::less<const rtClass*>, KernelAllocator<const rtClass*>> TraceKindSet;

// The nodes one trace has ray-tested, so that a node linked in several
// cells (or found in several lists) is tested once. Open addressing on the
// pointers; the table keeps its room between traces.
class TraceTestedSet
{
public:
    void Clear();
    // True when the node was not in the set yet.
    bool Insert(SgNode* node);
    bool Contains(const SgNode* node) const;
    size_t Size() const { return m_count; }

private:
    void Grow();

    std::vector<SgNode*, KernelAllocator<SgNode*>> m_slots;
    size_t m_count = 0;
};

class SceneGraph
{
public:
    KERNEL_ALLOCATED

    SceneGraph();
    ~SceneGraph();
    SceneGraph(const SceneGraph&) = delete;
    SceneGraph& operator=(const SceneGraph&) = delete;

    SgNode* GetRoot() { return &m_root; }
    // What the collision proxies of the level's static obstacle boxes name
    // as their owner: one fixed object for all of them, never released.
    Object* GetStaticObstacleOwner() { return &m_staticObstacles; }
    void SetWorld(SceneWorld* world) { m_world = world; }
    SceneWorld* GetWorld() const { return m_world; }
    bool IsClearing() const { return m_clearing; }

    // ---- ownership and deletion (SceneGraph_sets.cpp)
    // Hands the node over: it no longer dies with its parent, is not saved,
    // and is deleted by Update once every descendant is finished.
    void ReleaseNode(SgNode* node);
    void UnreleaseNode(SgNode* node);
    void DeleteNode(SgNode*& node);
    void DestroyNode(SgNode*& node);
    void ScheduleNodeDeletion(SgNode* node, int32_t time);
    void CancelNodeDeletion(SgNode* node);
    // Destroys every scheduled node whatever its time; a node destroyed
    // with a scheduled ancestor is not destroyed again.
    void DeleteScheduledNodes();
    // Destroys the tree below the root (children held elsewhere are only
    // detached) and empties the sets.
    void Clear();
    // Takes a node that is being destroyed out of every set.
    void ForgetNode(SgNode* node);

    // ---- per-frame work
    void MarkTransformDirty(SgNode* node);
    void AddUpdatingNode(SgNode* node);
    // Out of the updating set; nothing for a node not in it.
    void RemoveUpdatingNode(SgNode* node);
    void UpdateNodes();
    void Update();
    void AddContouredNode(SgNode* node, uint32_t colour, float width);
    void RemoveContouredNode(SgNode* node);
    // Takes ownership; null keeps the current filter.
    void SetNearFilter(NearFilter* filter);
    NearFilter* GetNearFilter() const { return m_nearFilter; }

    // ---- look-ups (SceneGraph_lookup.cpp)
    SgNode* FindNodeByName(const CStr& name);
    SgNode* FindNodeByPath(const NodePath& path);
    // The names from the node up to (not including) the root.
    void GetNodePath(SgNode* node, NodePath& path);
    // One line per node: "name pos(x y z) rot(x y z w) ". Written through a
    // temporary file; the answer of the close, 0 when it cannot be opened.
    int DumpToFile(const char* fileName);

    // ---- cells (SceneGraph_cells.cpp)
    void LinkNodeToCells(SgNode* node);
    void UnlinkNodeFromCells(SgNode* node);
    bool IsNodeLinked(const SgNode* node) const;
    bool RelinkNode(SgNode* node, bool force);
    void InvalidateCellRect(int x0, int z0, int x1, int z1);
    // One record per cell of the level, cell (x, z) at x × land size + z;
    // every cell is marked visited.
    void CellStatistics(std::vector<CellStatisticsRecord, KernelAllocator<CellStatisticsRecord>>& out);
    SceneCell& GetCell(int x, int z) { return m_cells[CellIndex(x, z)]; }
    bool IsCellVisited(int x, int z) const { return m_cellVisited[CellIndex(x, z)] != 0; }
    // Cells outside the grid are never blocked and cannot be blocked.
    void SetCellSpawnBlocked(int x, int z, bool blocked);
    bool IsCellSpawnBlocked(int x, int z) const;
    void MarkVisibleCells(ConvexVolume& volume, uint8_t bit);
    void MarkCellRect(const float box[6], uint8_t orBits, uint8_t andBits);
    uint8_t GetVisibleMask(int x, int z) const { return m_visibleMask[static_cast<size_t>(z * 256 + x)]; }
    // The current pass's bit of the visibility mask.
    uint8_t GetVisibleBit() const { return m_visibleBit; }
    // The render pass whose bit the visible-cell walks test (1 main view,
    // 2 the water reflection).
    void SetRenderPass(uint8_t bit) { m_visibleBit = bit; }
    void ClearVisibleMask();
    void BuildRingTable();
    bool BeginVisibleCells(int firstRing, int ringLimit);
    // Inline below: the gather takes one step per visible cell, and for a
    // sparse level the step is most of what an empty cell costs.
    bool NextVisibleCell(int& x, int& z, int& visible, int& ring);
    // The ring table: ring d (0 … kRingCount − 1) starts at RingStart(d)
    // and has room for 12·d + 8 entries; kRingEnd in the x table ends it.
    static constexpr int kRingCount = 101;
    static constexpr uint8_t kRingEnd = 0xFF;
    static constexpr int RingStart(int d) { return (6 * d + 2) * d; }

    // ---- the sun light and the fade of drawn models (SceneGraph_light.cpp)
    // Switches every device light off.
    void DisableAllLights();
    // Light 0 from the level's sun and the weather's colours, in world space.
    void SetupSunLight();
    // The same, with the sun's direction taken along the node's axes.
    void SetupSunLightForNode(SgNode* node);
    // The alpha a model node is drawn with: the fade-out over the last
    // 1500 ms before a scheduled deletion, the node's view distance (0: no
    // distance fade), and for near "trans" static models the fade towards
    // the camera.
    float NodeFadeFactor(SgNode* node);
    // The world set on the scene graph, else the host's current one.
    SceneWorld* CurrentWorld() const;

    // ---- visible nodes and render passes (SceneGraph_visible.cpp,
    // SceneGraph_passes.cpp)
    // reset true builds the ring table and clears the visibility mask, and
    // nothing else. reset false refills the class draw lists and the near
    // list from the cells the visible-cell walk answers; nearTest lets
    // nodes near the camera go to the near list. The lists stay valid
    // until the next gather.
    void GatherVisibleNodes(bool reset, const ConvexVolume& volume, bool nearTest);
    // The node (skipped while already collected) and its descendants; a
    // refused node takes its descendants along only while its property
    // 4355 is not 0.
    bool AddNodeWithSubtree(SgNode* node, const ConvexVolume& volume, int32_t frame);
    // One node into its class list or the near list; false when refused
    // (outside the volume or its audible range, or its class list full).
    bool AddNodeToDrawList(SgNode* node, const ConvexVolume& volume, int32_t frame);
    // Passes 0, 1 and 3 draw the gathered classes through their servers,
    // pass 2 the projected shadows; any other pass draws nothing.
    void Render(int pass);
    // The outline of the outlined animated models gathered this frame.
    void RenderContours();
    // One node drawn under a caller's matrix: the device's world matrix is
    // the inverse of the node's world matrix (rigid, or general when asked)
    // times matrix.
    void RenderNodeWithMatrix(SgNode* node, const CMatrix& matrix, bool generalInverse);
    // The node's class name in white at its screen position.
    void DrawNodeLabel(SgNode* node);
    // The projected-shadow pass (SceneGraph_shadows.cpp): casters near the
    // camera flattened into shadow textures and projected onto the ground,
    // the roads and the grass.
    void RenderProjectedShadows();

    // ---- trace line (SceneGraph_trace.cpp)
    // The first thing the segment from start to end meets, the landscape or
    // a node of the kinds, walking the cells from the start: the hit node
    // (the landscape for the ground), out set to the hit point; null, out
    // untouched, when nothing is hit within the segment. Flags: 1 the
    // landscape's extra collision meshes too, 2 no nodes whose owner is an
    // enemy of the player vehicle, 4 only nodes whose owner is its enemy or
    // neutral.
    SgNode* TraceLine(CVector& out, const CVector& start, const CVector& end, const TraceKindSet& kinds, int flags);
    // The ray test of one cell's list of the kind's class: the nearest hit
    // node, its distance written to best; null, best untouched, on none.
    SgNode* TraceCellNodes(float& best, int x, int z, const CVector& start, const CVector& direction,
                           const rtClass* kind, TraceTestedSet& tested, int flags);

    // ---- projected passes of the drawing servers (SceneGraph_projected.cpp)
    // The render states every projected pass (projectors, point lights,
    // ground sprites, shadows) shares, pushed and restored as one bracket.
    static void BeginProjectedPass();
    static void EndProjectedPass();
    // The tree shader when the model part's effect is given and its first
    // technique is "TreeTech", else the object shader.
    ShaderEffect* SelectProjectorShader(ShaderEffect* effect) const;
    ShaderEffect* SelectLightShader(ShaderEffect* effect) const;
    ShaderEffect* GetLsProjectorShader() const { return m_lsProjectorShader; }
    ShaderEffect* GetRoadProjectorShader() const { return m_roadProjectorShader; }
    ShaderEffect* GetObjectProjectorShader() const { return m_objProjectorShader; }
    ShaderEffect* GetTreeProjectorShader() const { return m_treeProjectorShader; }
    ShaderEffect* GetLsLightShader() const { return m_lsLightShader; }
    ShaderEffect* GetRoadLightShader() const { return m_roadLightShader; }
    ShaderEffect* GetObjectLightShader() const { return m_objectLightShader; }
    ShaderEffect* GetTreeLightShader() const { return m_treeLightShader; }
    // The key of a cell in the cell lists handed to the road drawing.
    static int32_t CellListKey(int x, int z) { return x + z * 65536; }
    // Whether cell (x, z) lies in the level and carries this frame's
    // visible bit.
    bool IsCellVisible(int x, int z) const;
    // The animated models of cell (x, z) lit by a pass: the game units,
    // the animated models and the plain nodes listed in the cell, in this
    // class order, drawn this frame and kept by the filter, when they are
    // animated models themselves, then every animated descendant of them
    // that is drawn this frame and kept. Nodes already drawn in this
    // frame's pass (m_drawPass) are left out; the set ignores repeats.
    // Nothing for a cell outside the level or not visible.
    void CollectLitNodes(int x, int z, const SphereFilter& filter, NodeSet& nodes);

    // ---- projected and stencil shadows (SceneGraph_shadows.cpp)
    // A cell of the shadow pass.
    struct ShadowCell
    {
        int x, z;
    };
    // The caster classes of the shadow pass: game units, then animated
    // models.
    static const int kShadowClassCount = 2;
    // Draws the casters of up to three cells, each into one colour channel
    // (blue, green, red) of texture, flattened along the sun onto the
    // ground under each caster; span is the side in cells one tile covers.
    void RenderCastersToTexture(const ShadowCell* cells, int count, int span, int texture,
                                const rtClass* const* classes);
    // The casters of one exact class listed in the visible cells of the
    // span x span block at (x, z) and tested in frame, with their
    // descendants of that class.
    void CollectShadowCasters(NodeSet& out, const rtClass* nodeClass, int x, int z, int span, int landSize,
                              int32_t frame);
    // Project a tile texture of up to three cells onto their landscape
    // patches and roads, or onto their grass.
    void PutShadowsOnGround(const ShadowCell* cells, int count, float fadeStart, float fadeEnd, int span,
                            int texture);
    void PutShadowsOnGrass(const ShadowCell* cells, int count, float fadeStart, float fadeEnd, int span,
                           int texture);
    // The finer shadow texture of the circle of radius around centre, drawn,
    // blurred when asked and projected; a radius of 0 or less skips it.
    void RenderDetailedShadows(const CVector& centre, float radius, int texture, const rtClass* const* classes);
    // Row-vector texture transform: u = 0.5 + s (x - cx), v = 0.5 + s (z - cz).
    static CMatrix ShadowTextureTransform(float s, float cx, float cz);
    // Recreates the shadow textures whose width no longer matches its size
    // variable.
    void UpdateShadowTextureSizes();
    // Hands the nearest 100 visible stencil-shadow casters to the animated
    // models server's RenderShadows.
    void CollectStencilShadowCasters();

    // Checks the tree, the five sets, every cell list against the nodes'
    // cell records, and the caster keys; false on the first disagreement.
    bool Validate() const;

    // Shared with the servers, the road manager and the shadow pass.
    ShaderEffect* m_lsProjectorShader = nullptr;
    ShaderEffect* m_roadProjectorShader = nullptr;
    ShaderEffect* m_objProjectorShader = nullptr;
    ShaderEffect* m_treeProjectorShader = nullptr;
    ShaderEffect* m_roadLightShader = nullptr;
    ShaderEffect* m_lsLightShader = nullptr;
    ShaderEffect* m_objectLightShader = nullptr;
    ShaderEffect* m_treeLightShader = nullptr;
    ShaderEffect* m_roadSpriteShader = nullptr;
    int m_texShadow = -1;
    int m_texDetShadow = -1;
    int m_texBlurShadow = -1;
    ShaderEffect* m_shadowShader = nullptr;
    ShaderEffect* m_blurShadowShader = nullptr;
    ShaderEffect* m_lsShadowShader = nullptr;
    ShaderEffect* m_roadShadowShader = nullptr;
    ShaderEffect* m_lsDetailShadowShader = nullptr;
    ShaderEffect* m_roadDetailShadowShader = nullptr;
    ShaderProgram* m_grassShadowVs = nullptr;
    ShaderProgram* m_grassShadowPs = nullptr;
    ShaderEffect* m_contourShader = nullptr;

    // Class list k of the draw lists starts at k × kDrawListCapacity.
    static constexpr int kDrawListCapacity = 2000;
    static constexpr int kNearListCapacity = 500;
    std::vector<SgNode*, KernelAllocator<SgNode*>> m_drawLists;  // 64 × 2000
    int32_t m_drawCounts[SCENE_CELL_CLASS_LISTS] = {};
    std::vector<SgNode*, KernelAllocator<SgNode*>> m_nearNodes;  // 500
    int32_t m_nearCount = 0;
    int32_t m_gatherFrame = 0;  // the frame the lists were gathered in

    // The two sets every frame walks keep their members' places in the
    // nodes.
    NodeSet m_updatingNodes{&SgNode::m_updatingPlace};
    NodeSet m_scheduledNodes;
    NodeSet m_selfRemovingNodes;
    NodeSet m_outlinedNodes;
    NodeSet m_movedNodes{&SgNode::m_movedPlace};
    NodeSet::Nodes m_updatingWalk;  // UpdateNodes' copy of m_updatingNodes

private:
    void LoadShaders();
    void ReleaseShaders();
    void ReleaseSubtree(SgNode* node, bool finishing);
    void LinkShadowCaster(SgNode* node, CellRect* record);
    void MarkVisibleBox(ConvexVolume& volume, float box[6], uint8_t bit);
    bool ValidateSets() const;
    void DropFromDrawLists(SgNode* node);
    bool ValidateCells() const;

    static size_t CellIndex(int x, int z) { return static_cast<size_t>(z * SCENE_GRID_SIZE + x); }

    std::vector<SceneCell, KernelAllocator<SceneCell>> m_cells;
    // Per cell, at CellIndex: bit i set while lists[i] holds a node (a link
    // sets it, the unlink that empties the list clears it), so that a walk
    // reads one word for a cell instead of every list head; and the visited
    // flag of the visibility pass.
    std::vector<uint64_t, KernelAllocator<uint64_t>> m_cellFilled;
    std::vector<uint8_t, KernelAllocator<uint8_t>> m_cellVisited;
    bool m_ringTableValid = false;
    SceneWorld* m_world = nullptr;
    bool m_clearing = false;
    NearFilter* m_nearFilter = nullptr;
    std::vector<uint8_t, KernelAllocator<uint8_t>> m_visibleMask;  // 256 rows of 256 cells
    uint8_t m_visibleBit = 1;
    std::vector<uint8_t, KernelAllocator<uint8_t>> m_ringX;
    std::vector<uint8_t, KernelAllocator<uint8_t>> m_ringZ;
    int32_t m_ringIndex = 0;
    int32_t m_ringLimit = 0;
    int32_t m_ringPos = 0;
    // Frame-wide values of a gather: the camera and eye positions, the near
    // radius and whether the current cell is near the camera.
    CVector m_gatherCamera{0, 0, 0};
    CVector m_gatherEye{0, 0, 0};
    float m_nearRadius = 0;
    bool m_nearCell = false;
    TraceTestedSet m_traceTested;
    std::vector<SgNode*, KernelAllocator<SgNode*>> m_gatherScratch;  // one cell's nodes
    // Last, so that it goes first: the sets and cells are still there when
    // the root's destructor leaves them.
    SgNode m_root;
    Object m_staticObstacles;
};

inline bool SceneGraph::NextVisibleCell(int& x, int& z, int& visible, int& ring)
{
    ring = m_ringIndex;
    if (m_ringIndex < 0 || m_ringIndex >= kRingCount)
        return false;
    while (m_ringX[static_cast<size_t>(RingStart(m_ringIndex) + m_ringPos)] == kRingEnd)
    {
        ++m_ringIndex;
        m_ringPos = 0;
        if (m_ringIndex >= m_ringLimit || m_ringIndex >= kRingCount)
            return false;
    }
    const size_t at = static_cast<size_t>(RingStart(m_ringIndex) + m_ringPos);
    x = m_ringX[at];
    z = m_ringZ[at];
    visible = (m_visibleMask[static_cast<size_t>(z * 256 + x)] & m_visibleBit) ? 1 : 0;
    ++m_ringPos;
    return true;
}
