// Collision cells, extra meshes and the class records of the landscape's
// geometry objects.
#include "landscape/CollisionCell.h"
#include "landscape/roads/RoadNode.h"

#include "core/Kernel.h"
#include "core/Log.h"
#include "landscape/Landscape.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Without memory for the set m_obstacles stays null and the cell still works for ids and geometry;
// the obstacle methods test for that.
CollisionCell::CollisionCell()
{
    if (void* memory = KAlloc(sizeof(ObstacleSet)))
        m_obstacles = new (memory) ObstacleSet;
}

CollisionCell::~CollisionCell()
{
    if (m_obstacles)
    {
        // Take the records out first: a release may free a record, and the
        // set must not hold its pointer then.
        ObstacleSet records;
        // Should a release come back to RemoveObstacle on this cell, it finds the set empty and
        // gives up no reference twice.
        records.swap(*m_obstacles);
        for (GeomUserData* record : records)
            record->Release();
        // The set was built by placement new in kernel memory, so its destructor and the freeing
        // are two separate steps.
        m_obstacles->~ObstacleSet();
        KFree(m_obstacles);
        m_obstacles = nullptr;
    }
}

bool CollisionCellGrid::Make(int side)
{
    // The old grid goes first, also when the new one then fails: a false answer always leaves an
    // empty grid.
    Clear();
    if (side < 1)
        return false;
    // Widened before multiplying, so that the product is not computed in int.
    const size_t count = size_t(side) * size_t(side);
    const size_t align = alignof(CollisionCell);
    // The kernel's blocks are 16-byte aligned: the room to move up to the
    // next line boundary comes on top.
    void* block = count <= (SIZE_MAX - align) / sizeof(CollisionCell) ? KAlloc(count * sizeof(CollisionCell) + align)
                                                                      : nullptr;
    if (!block)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: no memory for the ") + CStr(side) + " x " + CStr(side) + " collision cells");
        return false;
    }
    // Rounds up to the next multiple of align, a power of two. With 64, a block at 4112 puts the
    // cells at 4160, and one at 4096 stays there; the move is at most 63 bytes, which the extra
    // align bytes cover.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + align - 1) & ~uintptr_t(align - 1);
    CollisionCell* cells = reinterpret_cast<CollisionCell*>(first);
    for (size_t i = 0; i < count; ++i)
        new (cells + i) CollisionCell;
    // The members are set only once every cell is constructed. The block's own address is kept
    // beside the cells' because KFree needs the one KAlloc gave.
    m_block = block;
    m_cells = cells;
    m_side = side;
    return true;
}

void CollisionCellGrid::Clear()
{
    // The grid is empty before the first cell goes: whatever a released
    // obstacle reaches while its cell is destroyed finds no cell.
    CollisionCell* const first = m_cells;
    // end() is worked out from m_cells and m_side, so it has to be read before they are reset
    // below.
    CollisionCell* const last = end();
    void* const block = m_block;
    m_block = nullptr;
    m_cells = nullptr;
    m_side = 0;
    for (CollisionCell* cell = first; cell != last; ++cell)
        cell->~CollisionCell();
    KFree(block);
}

// Keeps the ids sorted and unique in whichever store is in use. Up to 34 ids stay in m_near; the
// 35th moves them all to m_crowd.
bool ObjectIdSet::insert(int32_t id)
{
    if (m_crowded)
    {
        auto at = std::lower_bound(m_crowd.begin(), m_crowd.end(), id);
        if (at != m_crowd.end() && *at == id)
            return false;
        m_crowd.insert(at, id);
    }
    else
    {
        int32_t* const last = m_near + m_count;
        int32_t* at = std::lower_bound(m_near, last, id);
        if (at != last && *at == id)
            return false;
        if (m_count < kNear)
        {
            // Shifts the tail up by one. The ranges overlap, so the copy runs from the back, or it
            // would overwrite ids not yet moved.
            std::copy_backward(at, last, last + 1);
            *at = id;
            ++m_count;
        }
        else
        {
            // Full: the ids move out, the new one in its place among them.
            m_crowd.clear();
            // The ids below the new one, the new one, then those above it: m_crowd comes out
            // sorted without a sort.
            for (const int32_t* p = m_near; p != at; ++p)
                m_crowd.push_back(*p);
            m_crowd.push_back(id);
            for (const int32_t* p = at; p != last; ++p)
                m_crowd.push_back(*p);
            m_crowded = true;
            m_count = 0;
        }
    }
    // Reached only when an id was really added, so a repeated insert leaves lists copied from the
    // ids fresh.
    ++m_version;
    return true;
}

size_t ObjectIdSet::erase(int32_t id)
{
    if (m_crowded)
    {
        auto at = std::lower_bound(m_crowd.begin(), m_crowd.end(), id);
        if (at == m_crowd.end() || *at != id)
            return 0;
        m_crowd.erase(at);
        // Back into m_near at 17 ids, not at 34: after a return it takes 18 more ids to crowd the
        // set again.
        if (m_crowd.size() <= kNear / 2)
        {
            m_count = uint32_t(m_crowd.size());
            std::copy(m_crowd.begin(), m_crowd.end(), m_near);
            m_crowd.clear();  // keeps its memory for the next crowd
            m_crowded = false;
        }
    }
    else
    {
        int32_t* const last = m_near + m_count;
        int32_t* at = std::lower_bound(m_near, last, id);
        if (at == last || *at != id)
            return 0;
        std::copy(at + 1, last, at);
        --m_count;
    }
    ++m_version;
    return 1;
}

// The version moves even when the set was empty already, so a copy made earlier counts as stale in
// any case.
void ObjectIdSet::clear()
{
    m_count = 0;
    m_crowded = false;
    m_crowd.clear();
    ++m_version;
}

void CollisionCell::AddObjectId(int32_t id)
{
    m_objectIds.insert(id);
    m_dirty = true;
}

void CollisionCell::RemoveObjectId(int32_t id)
{
    m_objectIds.erase(id);
    m_dirty = true;
}

void CollisionCell::AddObstacle(GeomUserData* record)
{
    // The reference is taken only when the insertion took place, which keeps one reference per
    // entry. A null record, or a cell without a set, changes nothing.
    if (record && m_obstacles && m_obstacles->insert(record).second)
        record->AddRef();
}

void CollisionCell::RemoveObstacle(GeomUserData* record)
{
    // The entry is erased before the release, since the release may free the record; a record that
    // was not in the set is not released.
    if (m_obstacles && m_obstacles->erase(record))
        record->Release();
}

namespace {

// Truncation toward zero of a world coordinate into cells; a value the int
// cannot hold (NaN included) is marked bad and answered at the nearer end.
int CellOfCoordinate(double v, bool& bad)
{
    // 0.0078125 is 1/128, one over the cell edge: 300 gives 2.34 and cell 2, while -100 gives
    // -0.78 and cell 0, not -1.
    const double cell = v * 0.0078125;
    // The range is tested before the cast, as casting a double the int cannot hold is undefined.
    // NaN fails both comparisons and falls through to the bad case.
    if (cell > -2147483648.0 && cell < 2147483648.0)
        return static_cast<int>(cell);
    bad = true;
    if (std::isnan(cell))
        return 0;
    return cell > 0 ? 2147483647 : -2147483647 - 1;
}

int ClampCell(int cell, int n)
{
    return cell < 0 ? 0 : (cell > n - 1 ? n - 1 : cell);
}

// One axis: steps of the rectangle for its first and last cell.
void CellRange(double low, double high, int n, const char* first, const char* last, int32_t& a, int32_t& b)
{
    bool bad = false;
    int lo = CellOfCoordinate(low, bad), hi = CellOfCoordinate(high, bad);
    // Bad bounds are pulled into the grid before the order is tested and logged. On 16 cells, 200
    // to infinity becomes 1 to 15.
    if (bad)
    {
        lo = ClampCell(lo, n);
        hi = ClampCell(hi, n);
    }
    if (bad || lo > hi)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: incorrect cell AABB for geom: ") + first + " = " + CStr(lo) + ", " + last +
                                  " = " + CStr(hi));
        // A reversed range shrinks to its last cell: 500 to 100 gives cells 3 and 0, and ends as 0
        // to 0.
        if (lo > hi)
            lo = hi;
    }
    // Cells outside the grid are clamped without a log line, so a box wholly beyond the edge lands
    // in the border cells: 20 to 25 on 16 cells becomes 15 to 15.
    a = ClampCell(lo, n);
    b = ClampCell(hi, n);
}

}  // namespace

GeomCellRect CellRectOfBox(double minX, double minZ, double maxX, double maxZ, int n)
{
    GeomCellRect rect;
    CellRange(minX, maxX, n, "x0", "x1", rect.x0, rect.x1);
    CellRange(minZ, maxZ, n, "z0", "z1", rect.z0, rect.z1);
    return rect;
}

ExtraMesh::~ExtraMesh()
{
    KFree(vertices);
    KFree(triangles);
}

bool ExtraMesh::Build(int count, const float* localVertices, int triangleTotal, const uint16_t* indices,
                      const CMatrix& m)
{
    if (count < 0 || triangleTotal < 0 || (count > 0 && !localVertices) || (triangleTotal > 0 && !indices))
        return false;
    // 12 bytes are a vertex's three floats, and 6 below a triangle's three 16-bit indices. Both
    // blocks are obtained before any member changes, so a failure leaves the mesh as it was.
    float* world = count ? static_cast<float*>(KAlloc(size_t(count) * 12)) : nullptr;
    uint16_t* copy = triangleTotal ? static_cast<uint16_t*>(KAlloc(size_t(triangleTotal) * 6)) : nullptr;
    if ((count && !world) || (triangleTotal && !copy))
    {
        KFree(world);
        KFree(copy);
        return false;
    }
    if (copy)
        std::memcpy(copy, indices, size_t(triangleTotal) * 6);
    AABB local;
    for (int i = 0; i < count; ++i)
        local.Add(CVector(localVertices[3 * i], localVertices[3 * i + 1], localVertices[3 * i + 2]));
    box.Set(local.min, local.max, m, false);
    worldBox = AABB();
    for (int i = 0; i < count; ++i)
    {
        float x = localVertices[3 * i], y = localVertices[3 * i + 1], z = localVertices[3 * i + 2];
        // Row vector times matrix: the translation stands in the fourth row, m[3].
        CVector w(x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
                  x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
                  x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]);
        world[3 * i] = w.x;
        world[3 * i + 1] = w.y;
        world[3 * i + 2] = w.z;
        worldBox.Add(w);
    }
    // The former arrays are freed only after the new ones are filled, so a mesh can be built again
    // in place.
    KFree(vertices);
    KFree(triangles);
    vertices = world;
    triangles = copy;
    vertexCount = count;
    triangleCount = triangleTotal;
    return true;
}

float ExtraMesh::IntersectRay(const CVector& origin, const CVector& direction) const
{
    // Negative means no hit yet, which is also the answer when no triangle is met.
    float best = -1.0f;
    for (int i = 0; i < triangleCount; ++i)
    {
        const uint16_t* t = triangles + 3 * i;
        // Build copies indices unchecked, so a triangle naming a vertex beyond the array is
        // skipped here, and likewise in DebugDraw.
        if (t[0] >= vertexCount || t[1] >= vertexCount || t[2] >= vertexCount)
            continue;
        CVector a(vertices[3 * t[0]], vertices[3 * t[0] + 1], vertices[3 * t[0] + 2]);
        CVector b(vertices[3 * t[1]], vertices[3 * t[1] + 1], vertices[3 * t[1] + 2]);
        CVector c(vertices[3 * t[2]], vertices[3 * t[2] + 1], vertices[3 * t[2] + 2]);
        float d, u, v;
        // A hit behind the origin is no hit; the nearest one in front wins.
        if (IntersectTriangle(origin, direction, c, b, a, d, u, v) && d >= 0.0f && (best < 0.0f || d < best))
            best = d;
    }
    return best;
}

float ExtraMesh::GetHeightAt(float x, float y) const
{
    // The cheap world box test comes first, then the turned box, and only then the walk over every
    // triangle.
    if (x < worldBox.min.x || x > worldBox.max.x || y < worldBox.min.y || y > worldBox.max.y)
        return -1.0f;
    if (!box.ContainsXY(CVector(x, y, 0)))
        return -1.0f;
    // The direction has length one, so a hit at distance 4880 means height 120. Surfaces above
    // 5000 lie behind the origin and do not count.
    float d = IntersectRay(CVector(x, y, 5000.0f), CVector(0, 0, -1.0f));
    return d < 0.0f ? -1.0f : 5000.0f - d;
}

void ExtraMesh::DebugDraw(uint32_t colour) const
{
    ServerHost* host = GetServerHost();
    if (!host)
        return;
    for (int i = 0; i < triangleCount; ++i)
    {
        const uint16_t* t = triangles + 3 * i;
        if (t[0] >= vertexCount || t[1] >= vertexCount || t[2] >= vertexCount)
            continue;
        CVector p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = CVector(vertices[3 * t[k]], vertices[3 * t[k] + 1] + 4.0f, vertices[3 * t[k] + 2]);
        host->DrawTriangle(p[0], p[1], p[2], colour);
    }
}

// Each record is looked up by name first, so classes the kernel already knows are passed over.
// Without a kernel nothing is registered.
void RegisterLandscapeClasses()
{
    if (!g_Kernel)
        return;
    // The road node comes first: level files create it by name.
    rtClass* records[] = {RoadNode::GetStaticClass(),            GeomObject::GetStaticClass(),          GeomObjectWater::GetStaticClass(),
                          GeomObjectLandscape::GetStaticClass(), GeomObjectStatics::GetStaticClass(),
                          GeomObjectRoad::GetStaticClass(),      GeomObjectPassCell::GetStaticClass()};
    for (rtClass* record : records)
        if (!g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
}
