// SceneGraph: the trace line. A segment is clipped to the level's box and
// walked cell by cell from its start; in each new cell the ground and the
// nodes of the chosen classes are ray-tested, and the walk stops in the
// first cell with a hit within the segment's length.
//
//   tested set . . . . . . TraceTestedSet
//   walk . . . . . . . . . TraceLine (and its clipping and kind order)
//   one cell . . . . . . . TraceCellNodes
#include "scene/SceneGraph.h"

#include "core/Kernel.h"
#include "core/Log.h"
#include "scene/SceneTerrain.h"
#include "scene/SceneWorld.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgGameUnitNode.h"
#include "scene/SgStaticModelNode.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

// ---------------------------------------------------------------------------
// Tested set

namespace {

// The mask must be a power of two less one, so the AND yields a valid slot.
size_t SlotOf(const SgNode* node, size_t mask)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(node) >> 4;
    return static_cast<size_t>((v * 0x9E3779B97F4A7C15ull) >> 20) & mask;
}

}  // namespace

// Keeps the slots allocated for the next trace and skips the fill when nothing was inserted.
void TraceTestedSet::Clear()
{
    if (m_count)
        std::fill(m_slots.begin(), m_slots.end(), nullptr);
    m_count = 0;
}

// Probes onward from the node's slot until the node or an empty slot turns up. Insert keeps at
// least half the slots empty, so the loop ends. Null marks an empty slot and must not be passed as
// a node.
bool TraceTestedSet::Contains(const SgNode* node) const
{
    if (m_slots.empty())
        return false;
    size_t mask = m_slots.size() - 1;
    for (size_t i = SlotOf(node, mask);; i = (i + 1) & mask)
    {
        if (m_slots[i] == node)
            return true;
        if (!m_slots[i])
            return false;
    }
}

// Returns true only for a node not yet in the set, which TraceCellNodes uses to test a node once
// per trace.
bool TraceTestedSet::Insert(SgNode* node)
{
    // Grows before more than half the slots fill: with 64 slots the 32nd node still fits (64 > 64
    // is false), while the 33rd asks for 66 and doubles the table. An empty table grows here
    // first, so the mask below is never taken from size zero.
    if ((m_count + 1) * 2 > m_slots.size())
        Grow();
    size_t mask = m_slots.size() - 1;
    for (size_t i = SlotOf(node, mask);; i = (i + 1) & mask)
    {
        if (m_slots[i] == node)
            return false;
        if (!m_slots[i])
        {
            m_slots[i] = node;
            ++m_count;
            return true;
        }
    }
}

// A slot depends on the mask, so each node is inserted afresh after the size changes. Insert
// counts them again from zero and cannot call back into Grow, as the old nodes fill at most a
// quarter of the new table.
void TraceTestedSet::Grow()
{
    std::vector<SgNode*, KernelAllocator<SgNode*>> old;
    old.swap(m_slots);
    m_slots.assign(old.empty() ? 64 : old.size() * 2, nullptr);
    m_count = 0;
    for (SgNode* node : old)
        if (node)
            Insert(node);
}

// ---------------------------------------------------------------------------
// Walk

namespace {

const float TRACE_CEILING = 2000.0f;
// Added under the root so that a segment of no length gives a zero direction instead of a division
// by zero.
const float DIRECTION_EPSILON = 1.1920929e-7f;
const float NO_HIT = -1.0f;

// Liang-Barsky against the box lo..hi; false when no part of a..b is in it.
bool ClipToBox(CVector& a, CVector& b, const float lo[3], const float hi[3])
{
    const float p[3] = {a.x, a.y, a.z};
    const float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    float t0 = 0.0f, t1 = 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        // Parallel to this pair of planes: the start alone decides, and dividing by d would fail.
        if (d[i] == 0.0f)
        {
            if (p[i] < lo[i] || p[i] > hi[i])
                return false;
            continue;
        }
        float ta = (lo[i] - p[i]) / d[i], tb = (hi[i] - p[i]) / d[i];
        if (ta > tb)
            std::swap(ta, tb);
        // The latest entry and the earliest exit over the three axes bound the part inside. For x
        // from -127 to 257 and a low side of 1, the entry is 128 / 384 = 1/3, which moves the
        // start to x = 1.
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1)
            return false;
    }
    a = CVector(p[0] + d[0] * t0, p[1] + d[1] * t0, p[2] + d[2] * t0);
    b = CVector(p[0] + d[0] * t1, p[1] + d[1] * t1, p[2] + d[2] * t1);
    return true;
}

bool InLevel(float v, float ssz)
{
    return v >= 0.0f && v < ssz;  // false for NaN too
}

// The integer of a coordinate for the error line; values no integer holds
// (an overflowed clip) print as INT_MIN.
int LoggedInt(float v)
{
    // Written as a negation so that NaN also takes this branch; casting such values to int is
    // undefined.
    if (!(v > -2147483648.0f && v < 2147483648.0f))
        return INT_MIN;
    return static_cast<int>(v);
}

void LogTraceError(float x0, float z0, int ssz, const CVector& a, const CVector& b)
{
    if (!g_Kernel || !g_Kernel->m_Log)
        return;
    CStr line = CStr("TRACELINE ERROR: x0 = ") + CStr(LoggedInt(x0)) + " z0 = " + CStr(LoggedInt(z0)) + "ssz = " +
                CStr(ssz) + " src = " + StrFormat("%.3f,%.3f,%.3f", a.x, a.y, a.z) + " dst = " +
                StrFormat("%.3f,%.3f,%.3f", b.x, b.y, b.z);
    g_Kernel->m_Log->WriteAt(__FILE__, __LINE__, line, LOG_LEVEL_INFO);
}

// Rounds down on both sides of zero: 127 gives 0, -1 and -128 give -1, -129 gives -2. Plain
// division would put -1 in cell 0.
int CellOf(int v)
{
    return v >= 0 ? v / 128 : -((127 - v) / 128);
}

// The kinds in the order they are tried: the four known classes first, any
// other class after them by class id.
int OrderKinds(const TraceKindSet& kinds, const rtClass* out[SCENE_CELL_CLASS_LISTS])
{
    const rtClass* fixed[4] = {GetSceneTerrainClass(), SgGameUnitNode::GetStaticClass(),
                               SgAnimatedModelNode::GetStaticClass(), SgStaticModelNode::GetStaticClass()};
    // A null entry in the set asks for all four known classes.
    bool defaults = kinds.count(nullptr) != 0;
    int count = 0;
    for (const rtClass* record : fixed)
        if (record && (defaults || kinds.count(record)))
            out[count++] = record;
    int known = count;
    for (const rtClass* record : kinds)
    {
        if (!record || std::find(fixed, fixed + 4, record) != fixed + 4 || count == SCENE_CELL_CLASS_LISTS)
            continue;
        out[count++] = record;
    }
    // Only the tail is sorted, so the known classes keep their places. The order matters on ties,
    // where TraceLine keeps the kind tried first.
    std::sort(out + known, out + count,
              [](const rtClass* a, const rtClass* b) { return a->m_classId < b->m_classId; });
    return count;
}

}  // namespace

// Returns the node hit, or the landscape for a ground hit, and writes the hit point to out. On a
// miss it returns null and leaves out as it was.
SgNode* SceneGraph::TraceLine(CVector& out, const CVector& start, const CVector& end, const TraceKindSet& kinds,
                              int flags)
{
    // Nothing below may turn a NaN or an infinity into a cell number.
    if (!start.IsFinite() || !end.IsFinite())
        return nullptr;
    int ssz = SceneLandSize() * static_cast<int>(SCENE_CELL_SIZE);
    const float lo[3] = {1.0f, 0.0f, 1.0f};
    const float hi[3] = {static_cast<float>(ssz - 1), TRACE_CEILING, static_cast<float>(ssz - 1)};
    CVector a = start, b = end;
    if (!ClipToBox(a, b, lo, hi))
        return nullptr;

    const rtClass* order[SCENE_CELL_CLASS_LISTS];
    int kindCount = OrderKinds(kinds, order);
    // Length and direction come from the unclipped segment, because the ray tests start at start
    // and not at the clipped point. The clipped ends only choose the cells to walk.
    CVector delta = end - start;
    float lengthSq = delta.LengthSq();
    float length = std::sqrt(lengthSq);
    CVector d = delta * (1.0f / std::sqrt(lengthSq + DIRECTION_EPSILON));
    // Both arrays are indexed by class id, not by position in the order.
    float best[SCENE_CELL_CLASS_LISTS];
    SgNode* hits[SCENE_CELL_CLASS_LISTS] = {};
    std::fill(best, best + SCENE_CELL_CLASS_LISTS, NO_HIT);
    SceneWorld* world = CurrentWorld();
    SceneTerrain* land = world ? world->GetLandscape() : nullptr;
    const rtClass* terrainClass = GetSceneTerrainClass();
    int landId = terrainClass ? terrainClass->m_classId : -1;
    // The ground test reports only a distance, so its node is filled in beforehand.
    if (landId >= 0 && landId < SCENE_CELL_CLASS_LISTS)
        hits[landId] = land;
    // Nodes left from an earlier trace would be skipped as already tested. The set belongs to the
    // graph, so one trace must end before another begins on it.
    m_traceTested.Clear();

    // A clip whose arithmetic overflowed leaves no point inside the level.
    float ssf = static_cast<float>(ssz);
    if (!InLevel(a.x, ssf) || !InLevel(a.z, ssf) || !InLevel(b.x, ssf) || !InLevel(b.z, ssf))
    {
        LogTraceError(a.x, a.z, ssz, start, end);
        return nullptr;
    }
    int x0 = static_cast<int>(a.x), z0 = static_cast<int>(a.z);
    int x1 = static_cast<int>(b.x), z1 = static_cast<int>(b.z);

    // Bresenham over the integer points; each new cell is tested once.
    int dx = std::abs(x1 - x0), dz = std::abs(z1 - z0);
    int sx = x0 < x1 ? 1 : -1, sz = z0 < z1 ? 1 : -1;
    int err = dx - dz;
    int x = x0, z = z0, lastX = INT_MIN, lastZ = INT_MIN;
    for (;;)
    {
        int cx = CellOf(x), cz = CellOf(z);
        // The walk never turns back on either axis, so a cell once left is not entered again and
        // comparing with the last one is enough.
        if ((cx != lastX || cz != lastZ) && cx >= 0 && cx < SCENE_GRID_SIZE && cz >= 0 && cz < SCENE_GRID_SIZE)
        {
            lastX = cx;
            lastZ = cz;
            for (int k = 0; k < kindCount; ++k)
            {
                int id = order[k]->m_classId;
                if (id < 0 || id >= SCENE_CELL_CLASS_LISTS)
                    continue;
                if (order[k] == terrainClass)
                {
                    if (land)
                        land->TraceRayInCell(best[id], cx, cz, start, d, (flags & 1) != 0);
                }
                else
                    hits[id] = TraceCellNodes(best[id], cx, cz, start, d, order[k], m_traceTested, flags);
            }
            int winner = -1;
            for (int k = 0; k < kindCount; ++k)
            {
                int id = order[k]->m_classId;
                if (id < 0 || id >= SCENE_CELL_CLASS_LISTS)
                    continue;
                // A hit past the segment's end is dropped: with length 50, a distance of 70
                // becomes NO_HIT. Any hit that remains ends the walk below, so none is carried
                // into the next cell.
                if (best[id] > length)
                    best[id] = NO_HIT;
                // The strict comparison leaves a tie with the kind tried earlier.
                if (best[id] >= 0.0f && (winner < 0 || best[id] < best[winner]))
                    winner = id;
            }
            if (winner >= 0)
            {
                out = start + d * best[winner];
                return hits[winner];
            }
        }
        // Checked after the cell test, so the last point's cell is tested too, and a segment
        // within one point still gets one test.
        if (x == x1 && z == z1)
            break;
        // Both tests use the value from before err changes, so one step may move on both axes.
        // With dx 3 and dz 1 the walk goes (0,0), (1,0), (2,1), (3,1).
        int e2 = 2 * err;
        if (e2 > -dz)
        {
            err -= dz;
            x += sx;
        }
        if (e2 < dx)
        {
            err += dx;
            z += sz;
        }
    }
    return nullptr;
}

// Finds the nearest hit among one class's nodes in one cell. The slot is written only when there
// is a hit, so the caller's value survives a miss.
SgNode* SceneGraph::TraceCellNodes(float& slot, int x, int z, const CVector& start, const CVector& direction,
                                   const rtClass* kind, TraceTestedSet& tested, int flags)
{
    int id = kind ? kind->m_classId : -1;
    if (id < 0 || id >= SCENE_CELL_CLASS_LISTS || x < 0 || x >= SCENE_GRID_SIZE || z < 0 || z >= SCENE_GRID_SIZE)
        return nullptr;
    // The world is needed only for the two relation filters; null here turns them off.
    SceneWorld* world = (flags & 6) ? CurrentWorld() : nullptr;
    // Also the upper limit: a hit at this distance or beyond is not taken.
    const float none = 100000.0f;
    float best = none;
    SgNode* result = nullptr;
    for (SgNode* node : GetCell(x, z).lists[id])
    {
        // A node listed in several cells is tested only in the first one walked.
        if (!tested.Insert(node))
            continue;
        if (world)
        {
            intptr_t owner = 0;
            node->GetPropertyRaw(SGNODE_PROP_OWNER, &owner);
            // Flag 4 drops relations of 3 and up, flag 2 those of 1 and below. With both set, only
            // relation 2 and the unfiltered 0 get through.
            int relation = owner ? world->GetRelationToPlayer(reinterpret_cast<Object*>(owner)) : 0;
            // 0: no player vehicle (or no owner), nothing to filter by.
            if (relation != 0 && (((flags & 4) && relation >= 3) || ((flags & 2) && relation <= 1)))
                continue;
        }
        SgNode* hit = nullptr;
        float distance = node->IntersectRay(start, direction, &hit, nullptr);
        if (distance >= 0.0f && distance < best)
        {
            best = distance;
            // The test may name a different node as the one struck; otherwise the listed node
            // itself is the result.
            result = hit ? hit : node;
        }
    }
    if (best != none)
        slot = best;
    return result;
}
