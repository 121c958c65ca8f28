// SceneGraph: the cell grid. Linking nodes into the cells under their
// bounding spheres, the shadow-caster sets, the visibility mask marked by a
// view volume, and the ring table that walks the cells from the camera out.
//
//   grid geometry  . . . . SceneLandSize, ClampCell, CellOfCoordinate
//   cell lists . . . . . . SceneNodeList::remove
//   linking  . . . . . . . LinkNodeToCells .. InvalidateCellRect
//   statistics . . . . . . CellStatistics
//   visibility mask  . . . MarkVisibleCells, MarkVisibleBox, MarkCellRect
//   ring table . . . . . . BuildRingTable, BeginVisibleCells (the step, NextVisibleCell, is inline in the header)
//   check  . . . . . . . . ValidateCells
#include "scene/SceneGraph.h"

#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "models/AnimatedModel.h"
#include "scene/SceneTerrain.h"
#include "plugins/RenderDevice.h"
#include "scene/ConvexVolume.h"
#include "scene/SceneWorld.h"
#include "scene/SgGameUnitNode.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>
#include <cmath>

namespace {

const int RING_COUNT = SceneGraph::kRingCount;
const uint8_t RING_END = SceneGraph::kRingEnd;
const int PROPERTY_CAST_SHADOW = 8721;

SceneWorld* CurrentWorld()
{
    return ServerWorld();
}

SceneTerrain* CurrentLandscape()
{
    SceneWorld* world = CurrentWorld();
    return world ? world->GetLandscape() : nullptr;
}

int ClassList(const SgNode* node)
{
    return node->GetClass()->m_classId;
}

void UnlinkFromCollisionCell(SceneTerrain* land, SgNode* node, int x, int z, bool last)
{
    land->UnlinkNodeFromCollisionCell(node, x, z, last);
    for (Object* c = node->GetFirstChild(); c; c = c->GetNextSibling())
        if (c->IsKindOf(SgNode::GetStaticClass()))
            UnlinkFromCollisionCell(land, static_cast<SgNode*>(c), x, z, last);
}

void FitToHeights(float box[6])
{
    if (SceneTerrain* land = CurrentLandscape())
        land->FitBoxToHeights(box);
}

}  // namespace

// Side of the usable grid in cells, the full grid when there is no world. The lower bound of 1
// keeps the range 0 to size - 1 that ClampCell uses from being empty.
int SceneLandSize()
{
    SceneWorld* world = CurrentWorld();
    int size = world ? world->GetLandSize() : SCENE_GRID_SIZE;
    return std::clamp(size, 1, SCENE_GRID_SIZE);
}

int ClampCell(int cell)
{
    return std::clamp(cell, 0, SceneLandSize() - 1);
}

void SceneNodeList::remove(const SgNode* node)
{
    m_nodes.erase(std::remove(m_nodes.begin(), m_nodes.end(), node), m_nodes.end());
}

// The comparisons are made in float, before the cast, because converting NaN or a value too large
// for int is undefined. On a full-size land 2.7 cells gives 2, a negative coordinate gives 0 and
// one past the end gives the last cell.
int CellOfCoordinate(float v)
{
    float cell = std::trunc(v / SCENE_CELL_SIZE);
    if (!(cell >= 0.0f))  // also NaN
        return 0;
    return ClampCell(cell >= static_cast<float>(SCENE_GRID_SIZE) ? SCENE_GRID_SIZE : static_cast<int>(cell));
}

// ---------------------------------------------------------------------------
// Linking

void SceneGraph::LinkNodeToCells(SgNode* node)
{
    if (!node)
        return;
    int list = ClassList(node);
    QEL_ASSERT(list >= 0 && list < SCENE_CELL_CLASS_LISTS);
    // The list number is an array index and a shift count below, so an id out of range must stop
    // here. A node that already has a record is refused: linking it twice would duplicate its
    // entries and lose the first record.
    if (list < 0 || list >= SCENE_CELL_CLASS_LISTS || node->m_cellRect)
        return;
    CellRect* record = new CellRect;
    if (!record)
        return;
    node->m_cellRect = record;
    record->classList = list;
    // The rectangle is frozen in the record here. Unlinking walks this copy, not the node's
    // current bounds, so it finds the right cells even after the node has moved.
    node->GetCellRect(record->x0, record->z0, record->x1, record->z1);
    for (int x = record->x0; x <= record->x1; ++x)
        for (int z = record->z0; z <= record->z1; ++z)
        {
            GetCell(x, z).lists[list].push_back(node);
            m_cellFilled[CellIndex(x, z)] |= uint64_t(1) << list;
        }
    LinkShadowCaster(node, record);
}

// Animated models that cast a shadow enter the caster sets of every cell
// their shadow can reach: the box grown by 1.3 times its height.
void SceneGraph::LinkShadowCaster(SgNode* node, CellRect* record)
{
    int32_t casts = 0, castShadow = 0;
    if (!node->QueryServerItem(0, &casts) || !casts)
        return;
    if (!node->GetPropertyRaw(PROPERTY_CAST_SHADOW, &castShadow) || !castShadow)
        return;
    const CVector& p = node->m_worldPosition;
    const NodeBox& box = node->m_subtreeBox;
    // Elements 1 and 4 are the lowest and highest y. A box 10 units high gives h = 13; with p.x =
    // 100 and x from -2 to 2, the range is 85 to 115.
    float h = (box.v[4] - box.v[1]) * 1.3f;
    int x0 = CellOfCoordinate(p.x + box.v[0] - h), z0 = CellOfCoordinate(p.z + box.v[2] - h);
    int x1 = CellOfCoordinate(p.x + box.v[3] + h), z1 = CellOfCoordinate(p.z + box.v[5] + h);
    for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z)
        {
            GetCell(x, z).shadowCasters.Insert(node);
            // Packs z in the high and x in the low 16 bits: x = 5, z = 3 gives 196613. The keys
            // are kept because this area cannot be worked out again once the node has moved.
            record->casterKeys.push_back(static_cast<uint32_t>(z) << 16 | static_cast<uint32_t>(x));
        }
}

// Undoes LinkNodeToCells from the stored record, and also takes the node's subtree out of the
// terrain's collision cells. A null or unlinked node is ignored. The record is deleted here.
void SceneGraph::UnlinkNodeFromCells(SgNode* node)
{
    CellRect* record = node ? node->m_cellRect : nullptr;
    if (!record)
        return;
    node->m_cellRect = nullptr;
    int list = record->classList;
    SceneTerrain* land = CurrentLandscape();
    for (int x = record->x0; x <= record->x1; ++x)
        for (int z = record->z0; z <= record->z1; ++z)
        {
            SceneCell& cell = GetCell(x, z);
            SceneNodeList& nodes = cell.lists[list];
            auto it = std::find(nodes.begin(), nodes.end(), node);
            if (it != nodes.end())
                nodes.erase(it);
            else if (g_Kernel && g_Kernel->m_Log)
                g_Kernel->m_Log->WriteAt("include\\scene/SceneGraph", 96,
                                         CStr("Warning, object not found: ") + node->GetName(), LOG_LEVEL_INFO);
            // Keeps the bit in step with the list: it is set while the cell holds at least one
            // node of this class.
            if (nodes.empty())
                m_cellFilled[CellIndex(x, z)] &= ~(uint64_t(1) << list);
            if (land)
                UnlinkFromCollisionCell(land, node, x, z, x == record->x1 && z == record->z1);
        }
    for (uint32_t key : record->casterKeys)
        GetCell(static_cast<int>(key & 0xFFFF), static_cast<int>(key >> 16)).shadowCasters.Erase(node);
    delete record;
}

bool SceneGraph::IsNodeLinked(const SgNode* node) const
{
    return node && node->m_cellRect && node->m_cellRect->IsValid();
}

// The limits are those of the full grid, not of the current land size. Cells outside are ignored
// here and read as not blocked in IsCellSpawnBlocked.
void SceneGraph::SetCellSpawnBlocked(int x, int z, bool blocked)
{
    if (x >= 0 && z >= 0 && x < SCENE_GRID_SIZE && z < SCENE_GRID_SIZE)
        GetCell(x, z).spawnBlocked = blocked;
}

bool SceneGraph::IsCellSpawnBlocked(int x, int z) const
{
    if (x < 0 || z < 0 || x >= SCENE_GRID_SIZE || z >= SCENE_GRID_SIZE)
        return false;
    return m_cells[CellIndex(x, z)].spawnBlocked;
}

// Returns whether the node was relinked; without force, an unchanged rectangle is left alone.
// Unlinking must come first, since LinkNodeToCells refuses a node that still has a record. A node
// not linked before is simply linked.
bool SceneGraph::RelinkNode(SgNode* node, bool force)
{
    if (!node || (!force && !node->CellRectChanged()))
        return false;
    UnlinkNodeFromCells(node);
    LinkNodeToCells(node);
    return true;
}

void SceneGraph::InvalidateCellRect(int x0, int z0, int x1, int z1)
{
    int size = SceneLandSize();
    if (x1 < 0 || z1 < 0 || x0 >= size || z0 >= size)
        return;
    x0 = std::max(x0, 0);
    z0 = std::max(z0, 0);
    x1 = std::min(x1, size - 1);
    z1 = std::min(z1, size - 1);
    if (z0 > z1)
        return;
    for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z)
            for (SceneNodeList& nodes : GetCell(x, z).lists)
                for (SgNode* node : nodes)
                {
                    node->m_changes = SGNODE_CHANGED_SCALE | SGNODE_CHANGED_POSITION | SGNODE_CHANGED_ROTATION;
                    node->UpdateXForms(false, true);
                }
}

// ---------------------------------------------------------------------------
// Statistics

namespace {

// The skin meshes of a model node and of its descendants: their number and
// their triangles. Nodes that keep no skin state add nothing.
void AddSkinMeshes(SgNode* node, CellStatisticsRecord& record)
{
    SkinSelection* skin = nullptr;
    if (node->IsKindOf(SgAnimatedModelNode::GetStaticClass()) &&
        node->GetPropertyRaw(ANODE_PROP_SKIN_CONFIG, &skin) && skin)
    {
        record.parts = static_cast<int16_t>(record.parts + static_cast<int>(skin->meshes.size()));
        for (const ModelMesh* mesh : skin->meshes)
            if (mesh)
                record.triangles += mesh->m_drawIndexCount / 3;
    }
    for (Object* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        if (child->IsKindOf(SgNode::GetStaticClass()))
            AddSkinMeshes(static_cast<SgNode*>(child), record);
}

}  // namespace

// Writes one record per cell, x by x: on a land of size 4, cell x = 2, z = 3 is record 11. A node
// counts in each cell it is linked to, so sums over cells can exceed the number of nodes. It also
// marks the cells as visited, which BuildRingTable resets.
void SceneGraph::CellStatistics(std::vector<CellStatisticsRecord, KernelAllocator<CellStatisticsRecord>>& out)
{
    const int size = SceneLandSize();
    out.assign(static_cast<size_t>(size) * size, CellStatisticsRecord());
    const int modelLists[] = {SgAnimatedModelNode::GetStaticClass()->m_classId,
                              SgGameUnitNode::GetStaticClass()->m_classId};
    for (int x = 0; x < size; ++x)
        for (int z = 0; z < size; ++z)
        {
            SceneCell& cell = GetCell(x, z);
            m_cellVisited[CellIndex(x, z)] = 1;
            CellStatisticsRecord& record = out[static_cast<size_t>(x) * size + z];
            int nodes = 0;
            for (const SceneNodeList& list : cell.lists)
                nodes += static_cast<int>(list.size());
            record.nodes = static_cast<int16_t>(nodes);
            for (int id : modelLists)
            {
                if (id < 0 || id >= SCENE_CELL_CLASS_LISTS)
                    continue;
                record.models = static_cast<int16_t>(record.models + static_cast<int>(cell.lists[id].size()));
                for (SgNode* node : cell.lists[id])
                    AddSkinMeshes(node, record);
            }
        }
}

// ---------------------------------------------------------------------------
// Visibility mask

void SceneGraph::MarkVisibleCells(ConvexVolume& volume, uint8_t bit)
{
    // Starts with one box over the whole land. The planes are reset before the recursion, which
    // narrows the active set as it descends.
    float extent = static_cast<float>(SceneLandSize()) * SCENE_CELL_SIZE;
    float box[6] = {0, 0, 0, extent, 0, extent};
    FitToHeights(box);
    volume.ResetActivePlanes();
    MarkVisibleBox(volume, box, bit);
}

// Sets or clears the bit under the box by recursive quartering. Class 2 is wholly inside, so the
// bit is set at once; 0 is wholly outside, so it is cleared; anything else is split further. The
// box is changed on the way: its far sides are cut to the land.
void SceneGraph::MarkVisibleBox(ConvexVolume& volume, float box[6], uint8_t bit)
{
    int inside = volume.ClassifyBox(false, box, CVector(0, 0, 0));
    if (inside == 2)
    {
        MarkCellRect(box, bit, 0xFF);
        return;
    }
    if (inside == 0)
    {
        MarkCellRect(box, 0, static_cast<uint8_t>(~bit));
        return;
    }
    // NarrowToBox changes the active planes for the quarters below. The saved mask is put back at
    // the end, so that the caller's remaining boxes are tested against the planes that hold for
    // their parent.
    uint32_t mask = volume.GetActiveMask();
    volume.NarrowToBox(box, CVector(0, 0, 0));
    float extent = static_cast<float>(SceneLandSize()) * SCENE_CELL_SIZE;
    box[3] = std::min(box[3], extent);
    box[5] = std::min(box[5], extent);
    float width = box[3] - box[0], depth = box[5] - box[2];
    // At one cell or less in either direction there is no further split, and a partly covered box
    // counts as visible.
    if (width <= SCENE_CELL_SIZE || depth <= SCENE_CELL_SIZE)
        MarkCellRect(box, bit, 0xFF);
    else
    {
        // Half the width is rounded up to whole cells: 6 cells split at 3, and so do 5. For a
        // width above one cell vx is always smaller than it, so the quarters shrink and the
        // recursion ends.
        float vx = SCENE_CELL_SIZE * std::ceil(width / 2 / SCENE_CELL_SIZE);
        float vz = SCENE_CELL_SIZE * std::ceil(depth / 2 / SCENE_CELL_SIZE);
        const float corners[4][2] = {{0, 0}, {vx, 0}, {vx, vz}, {0, vz}};
        for (const auto& corner : corners)
        {
            float quarter[6] = {box[0] + corner[0], box[1], box[2] + corner[1],
                                box[0] + corner[0] + vx, box[4], box[2] + corner[1] + vz};
            quarter[3] = std::min(quarter[3], extent);
            quarter[5] = std::min(quarter[5], extent);
            FitToHeights(quarter);
            MarkVisibleBox(volume, quarter, bit);
        }
    }
    volume.SetActiveMask(mask);
}

// Each byte becomes orBits | (andBits & byte). For bit value 2, setting uses 2 and 0xFF and turns
// 5 into 7; clearing uses 0 and 0xFD and turns 7 back into 5. The other bits stay as they were.
void SceneGraph::MarkCellRect(const float box[6], uint8_t orBits, uint8_t andBits)
{
    int size = SceneLandSize();
    // Box sides are rounded to the nearest cell border and the far side is exclusive: a box from 2
    // to 4 cells marks cells 2 and 3.
    auto cell = [size](float v) { return std::min(static_cast<int>(std::lround(v / SCENE_CELL_SIZE)), size); };
    int x0 = std::max(cell(box[0]), 0), z0 = std::max(cell(box[2]), 0);
    int x1 = cell(box[3]), z1 = cell(box[5]);
    for (int z = z0; z < z1; ++z)
        for (int x = x0; x < x1; ++x)
        {
            uint8_t& byte = m_visibleMask[static_cast<size_t>(z * 256 + x)];
            byte = static_cast<uint8_t>(orBits | (andBits & byte));
        }
}

void SceneGraph::ClearVisibleMask()
{
    std::fill(m_visibleMask.begin(), m_visibleMask.end(), 0);
}

// ---------------------------------------------------------------------------
// Ring table

void SceneGraph::BuildRingTable()
{
    m_ringTableValid = true;
    // Filling with the end mark first means that a ring ends wherever its entries stop, even when
    // it is empty.
    std::fill(m_ringX.begin(), m_ringX.end(), RING_END);
    RenderDevice* device = ServerRenderDevice();
    CVector camera = device ? device->GetCameraPosition() : CVector(0, 0, 0);
    int cx = static_cast<int>(camera.x / SCENE_CELL_SIZE), cz = static_cast<int>(camera.z / SCENE_CELL_SIZE);
    int filled[RING_COUNT] = {};
    int size = SceneLandSize();
    for (int x = 0; x < size; ++x)
        for (int z = 0; z < size; ++z)
        {
            m_cellVisited[CellIndex(x, z)] = 0;
            double dx = cx - x, dz = cz - z;
            // The ring is the distance to the camera's cell rounded down: offsets 3 and 4 give
            // ring 5, offsets 1 and 1 give ring 1. Cells beyond ring 100 or beyond a ring's room
            // are left out; ring 1 takes up to 19.
            int d = static_cast<int>(std::floor(std::sqrt(dz * dz + dx * dx)));
            // the last entry of a ring's room stays its end mark
            if (d > 100 || filled[d] >= 12 * d + 7)
                continue;
            size_t at = static_cast<size_t>(RingStart(d) + filled[d]++);
            m_ringX[at] = static_cast<uint8_t>(x);
            m_ringZ[at] = static_cast<uint8_t>(z);
        }
}

// Puts the cursor at the first entry of firstRing for the NextVisibleCell calls that follow. It
// does not build the table; false says that the table is not valid.
bool SceneGraph::BeginVisibleCells(int firstRing, int ringLimit)
{
    m_ringIndex = firstRing;
    m_ringLimit = ringLimit;
    m_ringPos = 0;
    return m_ringTableValid;
}

// ---------------------------------------------------------------------------
// Check

namespace {

// Descends through objects that are not nodes as well, so a linked node below one of those is
// still found. The starting object itself is not collected.
void CollectLinked(const Object* node, std::vector<const SgNode*, KernelAllocator<const SgNode*>>& out)
{
    for (const Object* c = node->GetFirstChild(); c; c = c->GetNextSibling())
    {
        if (c->IsKindOf(SgNode::GetStaticClass()) && static_cast<const SgNode*>(c)->m_cellRect)
            out.push_back(static_cast<const SgNode*>(c));
        CollectLinked(c, out);
    }
}

}  // namespace

// Checks records against cells in both directions. Each linked node must be listed exactly once in
// every cell of its rectangle, and each caster key needs its set entry. Then the totals must
// match: a node over 2 by 3 cells accounts for 6 entries, so one stray entry makes listed too
// high.
bool SceneGraph::ValidateCells() const
{
    std::vector<const SgNode*, KernelAllocator<const SgNode*>> linked;
    CollectLinked(&m_root, linked);
    size_t expected = 0, casterEntries = 0;
    for (const SgNode* node : linked)
    {
        const CellRect& r = *node->m_cellRect;
        int list = r.classList;
        if (list != ClassList(node))
            return false;
        if (!r.IsValid() || r.x0 < 0 || r.z0 < 0 || r.x1 >= SCENE_GRID_SIZE || r.z1 >= SCENE_GRID_SIZE)
            return false;
        for (int x = r.x0; x <= r.x1; ++x)
            for (int z = r.z0; z <= r.z1; ++z)
            {
                const SceneNodeList& nodes = m_cells[CellIndex(x, z)].lists[list];
                if (std::count(nodes.begin(), nodes.end(), node) != 1)
                    return false;
                ++expected;
            }
        for (uint32_t key : r.casterKeys)
        {
            size_t index = (key >> 16) * SCENE_GRID_SIZE + (key & 0xFFFF);
            // The range tests stand before the lookup, so a bad key fails without indexing
            // m_cells.
            if ((key & 0xFFFF) >= SCENE_GRID_SIZE || (key >> 16) >= SCENE_GRID_SIZE ||
                !m_cells[index].shadowCasters.Contains(const_cast<SgNode*>(node)))
                return false;
        }
        casterEntries += r.casterKeys.size();
    }
    size_t listed = 0, casters = 0;
    for (const SceneCell& cell : m_cells)
    {
        for (const SceneNodeList& nodes : cell.lists)
            listed += nodes.size();
        if (!cell.shadowCasters.Validate())
            return false;
        casters += cell.shadowCasters.Size();
    }
    // Every entry belongs to a linked node of the tree: nothing stale.
    return listed == expected && casters == casterEntries;
}
