// SceneGraph: gathering the visible nodes. Every frame the visible cells
// are walked from the camera out and their nodes sorted into one draw list
// per class, or into the near list when they are close to the camera; the
// passes then draw the lists class by class.
//
//   gather . . . . . . . . GatherVisibleNodes
//   one node . . . . . . . AddNodeWithSubtree, AddNodeToDrawList
#include "scene/SceneGraph.h"

#include "scene/SceneTerrain.h"
#include "plugins/RenderDevice.h"
#include "scene/ConvexVolume.h"
#include "scene/SgSoundSourceNode.h"
#include "scene/nodes/NodeSupport.h"
#include "scene/servers/ServerHost.h"

#include <cmath>
#include <cstring>

namespace {

// A class list takes nodes only while it holds fewer than this.
const int DRAW_LIST_LIMIT = 1999;
const float DEFAULT_AUDIBLE_RANGE = 750.0f;
// Half the diagonal of a cell: a cell is near when its centre lies within
// this plus the near radius of the camera.
const float CELL_HALF_DIAGONAL = 128.0f * 0.707f;

using nodes::Device;
using nodes::FrameNumber;

float DistanceSq(const CVector& a, const CVector& b)
{
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

int32_t IntProperty(Object* object, int id)
{
    int32_t value = 0;
    if (!object || !object->GetPropertyRaw(id, &value))
        return 0;
    return value;
}

// The sphere test at twice the radius and at the radius in one pass over
// the planes: 0 outside even the coarse sphere, 1 inside only the coarse
// one, 2 inside both.
int SphereReach(const ConvexVolume& volume, const CVector& c, float radius)
{
    uint32_t mask = volume.GetActiveMask();
    unsigned count = volume.GetPlaneCount();
    float coarse = 2.0f * radius;
    bool fine = true;
    for (unsigned i = 0; i < count; ++i)
    {
        if (!(mask >> i & 1))
            continue;
        const float* p = volume.GetPlane(static_cast<int>(i));
        float d = p[0] * c.x + p[1] * c.y + p[2] * c.z - p[3];
        if (d > coarse)
            return 0;
        if (d > radius)
            fine = false;
    }
    return fine ? 2 : 1;
}

// The fields a gather reads lie on a few lines of a large node; the
// cell's nodes are scattered in memory, so their lines are asked for
// before the first of them is tested.
void Prefetch(const SgNode* node)
{
    __builtin_prefetch(node);
    __builtin_prefetch(&node->m_boundCentre);
    __builtin_prefetch(&node->m_collected);
    __builtin_prefetch(&node->m_testedFrame);
}

void ClearCollected(SgNode* const* nodes, int count)
{
    for (int i = 0; i < count; ++i)
        nodes[i]->m_collected = false;
}

void AddDescendants(SceneGraph& scene, SgNode* node, const ConvexVolume& volume, int32_t frame)
{
    for (Object* c = node->GetFirstChild(); c; c = c->GetNextSibling())
    {
        if (!c->IsKindOf(SgNode::GetStaticClass()))
            continue;
        SgNode* child = static_cast<SgNode*>(c);
        // A descendant linked in a cell of its own may already be listed
        // this frame; listing it twice would draw it twice.
        if (!child->m_collected)
            scene.AddNodeToDrawList(child, volume, frame);
        AddDescendants(scene, child, volume, frame);
    }
}

}  // namespace

void SceneGraph::GatherVisibleNodes(bool reset, const ConvexVolume& volume, bool nearTest)
{
    if (reset)
    {
        BuildRingTable();
        ClearVisibleMask();
        return;
    }
    std::memset(m_drawCounts, 0, sizeof m_drawCounts);
    m_nearCount = 0;
    RenderDevice* device = Device();
    m_gatherCamera = device ? device->GetCameraPosition() : CVector(0, 0, 0);
    m_gatherEye = device ? device->GetViewPosition() : CVector(0, 0, 0);
    m_nearRadius = m_nearFilter ? m_nearFilter->Radius() : 0.0f;
    int32_t frame = FrameNumber();
    m_gatherFrame = frame;

    BeginVisibleCells(0, ViewDistanceSquares());
    int x = 0, z = 0, visible = 0, ring = 0;
    const float reach = CELL_HALF_DIAGONAL + m_nearRadius;
    while (NextVisibleCell(x, z, visible, ring))
    {
        if (visible != 1)
            continue;
        // Most visible cells of a sparse level hold nothing: they cost the
        // step, the flag and the word of filled lists, and their large
        // record is never read.
        const size_t index = CellIndex(x, z);
        m_cellVisited[index] = 1;
        uint64_t filled = m_cellFilled[index];
        if (!filled)
            continue;
        const float dx = (static_cast<float>(x) + 0.5f) * SCENE_CELL_SIZE - m_gatherCamera.x;
        const float dz = (static_cast<float>(z) + 0.5f) * SCENE_CELL_SIZE - m_gatherCamera.z;
        m_nearCell = nearTest && reach * reach > dx * dx + dz * dz;
        const SceneCell& cell = m_cells[index];
        m_gatherScratch.clear();
        // The lists in class order, as a walk of them all would take them.
        for (; filled; filled &= filled - 1)
            for (SgNode* node : cell.lists[__builtin_ctzll(filled)])
            {
                Prefetch(node);
                m_gatherScratch.push_back(node);
            }
        for (SgNode* node : m_gatherScratch)
            AddNodeWithSubtree(node, volume, frame);
    }

    for (int list = 0; list < SCENE_CELL_CLASS_LISTS; ++list)
        ClearCollected(&m_drawLists[static_cast<size_t>(list * kDrawListCapacity)], m_drawCounts[list]);
    ClearCollected(m_nearNodes.data(), m_nearCount);
    m_nearCell = false;
}

bool SceneGraph::AddNodeWithSubtree(SgNode* node, const ConvexVolume& volume, int32_t frame)
{
    if (!node || node->m_collected)
        return false;
    if (!AddNodeToDrawList(node, volume, frame) && IntProperty(node, SGNODE_PROP_DESCEND_REFUSED) == 0)
        return true;
    AddDescendants(*this, node, volume, frame);
    return true;
}

bool SceneGraph::AddNodeToDrawList(SgNode* node, const ConvexVolume& volume, int32_t frame)
{
    int list = node->GetClass()->m_classId;
    if (list < 0 || list >= SCENE_CELL_CLASS_LISTS || m_drawCounts[list] >= DRAW_LIST_LIMIT)
        return false;

    if (node->GetClass() == SgSoundSourceNode::GetStaticClass())
    {
        int64_t range = IntProperty(node->GetParent(), SGNODE_PROP_AUDIBLE_DISTANCE);
        if (range == 0)
            range = static_cast<int64_t>(DEFAULT_AUDIBLE_RANGE);
        if (DistanceSq(m_gatherEye, node->m_worldPosition) > static_cast<float>(range * range))
            return false;
    }
    else
    {
        // The coarse test marks the nodes near the view that the shadow pass
        // may still take as casters.
        int reach = SphereReach(volume, node->m_boundCentre, node->m_boundRadius);
        if (reach == 0)
            return false;
        node->m_testedFrame = frame;
        if (reach == 1)
            return false;

        float d2 = DistanceSq(m_gatherCamera, node->m_boundCentre);
        float r = m_nearRadius;
        // A full near list leaves the extra nodes to their class list.
        if (m_nearCell && node->m_nearCulled && d2 < r * r && m_nearCount < kNearListCapacity &&
            m_nearFilter->Accept(node, std::sqrt(d2) / r))
        {
            node->m_drawPass = frame;
            node->m_drawnFrame = frame;
            node->m_collected = true;
            m_nearNodes[static_cast<size_t>(m_nearCount++)] = node;
            return true;
        }
    }

    node->m_collected = true;
    m_drawLists[static_cast<size_t>(list * kDrawListCapacity + m_drawCounts[list]++)] = node;
    node->m_drawnFrame = frame;
    return true;
}
