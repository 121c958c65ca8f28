#pragma once
// The landscape's collision cells: one per 128-unit coarse square, each with
// the static geometry objects that lie over it, the ids of the game objects
// whose collision geometry overlaps it and the static obstacle records over
// it. The physics side switches static geometry and sleeping objects on only
// in active cells; the game server's queries walk the cells for candidates.
//
// Also here: the landscape's extra collision meshes, the collision debug
// drawing and the downward ground ray.
#include "core/CMatrix.h"
#include "core/CVector.h"
#include "core/GeomObject.h"
#include "core/KernelAlloc.h"
#include "core/OrientedBox.h"
#include "core/Quaternion.h"
#include "core/TwoEndedArray.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ode/ode.h>
#include <set>
#include <utility>
#include <vector>

class SgNode;

// The static geometry objects over a cell, in address order (the order the
// ray queries meet them in). Every insertion or erasure (and every clear)
// moves the version, so that what was copied from the set knows it is stale.
class GeomObjectSet
{
public:
    using Set = std::set<GeomObject*, std::less<GeomObject*>, KernelAllocator<GeomObject*>>;
    using iterator = Set::iterator;
    using const_iterator = Set::const_iterator;

    std::pair<iterator, bool> insert(GeomObject* object)
    {
        const std::pair<iterator, bool> result = m_set.insert(object);
        if (result.second)
            ++m_version;
        return result;
    }
    size_t erase(GeomObject* object)
    {
        const size_t erased = m_set.erase(object);
        if (erased)
            ++m_version;
        return erased;
    }
    iterator erase(const_iterator at)
    {
        ++m_version;
        return m_set.erase(at);
    }
    void clear()
    {
        m_set.clear();
        ++m_version;
    }
    const_iterator begin() const { return m_set.begin(); }
    const_iterator end() const { return m_set.end(); }
    size_t size() const { return m_set.size(); }
    bool empty() const { return m_set.empty(); }
    size_t count(GeomObject* object) const { return m_set.count(object); }
    const_iterator find(GeomObject* object) const { return m_set.find(object); }
    uint64_t version() const { return m_version; }

private:
    Set m_set;
    uint64_t m_version = 1;
};

// The ids of the game objects over a cell, in ascending order, in one run
// of memory: the ray queries and the cell pass walk them every frame, and a
// relink adds or takes one. The first ids live in the set itself, which
// leads its cell, so that a geom crossing a cell border, at 100k geoms
// with the cells long out of the caches, waits for the cell's own lines
// and no further array behind them; the search and the shift then run in
// lines already fetched. A crowded cell keeps its ids in a two-ended array
// instead (a level's objects are removed oldest first, lowest ids first, and
// taking the first id there moves nothing), and comes back into the set
// when it has emptied to half the set's room, so one id coming and going at
// the border does not move the rest back and forth.
//
// The walk's order is ascending, and adding or taking an id invalidates
// the walks under way, as erasing did the erased id's.
class ObjectIdSet
{
public:
    using const_iterator = const int32_t*;

    ObjectIdSet() = default;
    ObjectIdSet(const ObjectIdSet&) = delete;
    ObjectIdSet& operator=(const ObjectIdSet&) = delete;

    // False when the id was there already.
    bool insert(int32_t id);
    // How many were taken (0 or 1).
    size_t erase(int32_t id);
    size_t count(int32_t id) const { return std::binary_search(begin(), end(), id) ? 1 : 0; }
    size_t size() const { return m_crowded ? m_crowd.size() : m_count; }
    bool empty() const { return size() == 0; }
    void clear();
    const_iterator begin() const { return m_crowded ? m_crowd.begin() : m_near; }
    const_iterator end() const { return m_crowded ? m_crowd.end() : m_near + m_count; }
    // Changes with every id added or taken (and every clear): what was
    // copied from the ids holds while it is the same.
    uint64_t version() const { return m_version; }

    // How many ids the set holds in itself: with the cell's flags before
    // it and the set's own fields these fill the cell's first 192 bytes.
    static const uint32_t kNear = 34;

private:
    // What every edit reads comes first, the ids right behind it.
    uint32_t m_count = 0;  // ids in m_near while not crowded
    bool m_crowded = false;
    uint64_t m_version = 1;
    TwoEndedArray<int32_t, KernelAllocator<int32_t>> m_crowd;
    int32_t m_near[kNear];
};

// What the objects linked to a cell offer a ray, kept flat for the ray
// queries: for each linked id, in the ids' order, the object it named and
// that object's body's geoms that lie in a space, in the body's order, each
// with its space. The walk then reads one run of memory in place of each
// object, its body and its body's geom list.
//
// The landscape does not know what an object is: the game server fills the
// list and reads it back. It is right while the cell's ids and the physics
// layer's geom bindings (OdeLayer::dGeomBindingStamp) are as they were when
// it was filled; the first query after either changed fills it again.
struct CellRayObject
{
    int32_t id = -1;
    const void* object = nullptr;  // what the id named when filled; null for none
    const void* body = nullptr;    // the filler's view of it with a body; null for none
    uint32_t begin = 0, end = 0;   // its geoms in CellRayGeoms::geoms
};

struct CellRayGeom
{
    dGeomID geom = nullptr;
    dSpaceID space = nullptr;  // never null: geoms in no space are left out
};

// One static geometry object of a cell as a ray meets it: its geom, that
// geom's box and the box widened as the ray's segment is tested against it
// (the filler's), copied at the watched geoms' stamp. A geom on a body, or
// one whose box follows more than its own placement (a transform's inner
// geom, a mesh's data), is "live": its box is read at each query.
struct CellRayStatic
{
    dReal box[6] = {0, 0, 0, 0, 0, 0};
    dReal widened[6] = {0, 0, 0, 0, 0, 0};
    GeomObject* record = nullptr;
    dGeomID geom = nullptr;
    bool live = true;
};

class CellRayGeoms
{
public:
    // Whether the list was filled from these ids at this binding stamp.
    bool IsFreshFor(const ObjectIdSet& ids, uint64_t bindingStamp) const
    {
        return m_filled && m_idsVersion == ids.version() && m_bindingStamp == bindingStamp;
    }
    // Empties the list and marks it filled from these ids at this stamp;
    // the filler adds the entries next.
    void Restart(const ObjectIdSet& ids, uint64_t bindingStamp)
    {
        objects.clear();
        geoms.clear();
        m_idsVersion = ids.version();
        m_bindingStamp = bindingStamp;
        m_filled = true;
    }
    // Left to be filled again by the next query.
    void Invalidate() { m_filled = false; }

    // Whether the statics below were copied from this set at this watched
    // geoms' stamp (OdeLayer::dWatchedGeomStamp).
    bool AreStaticsFreshFor(const GeomObjectSet& set, uint64_t watchedStamp) const
    {
        return m_staticsVersion == set.version() && m_watchedStamp == watchedStamp;
    }
    // Empties the statics and marks them copied from this set at this stamp;
    // the filler adds the entries next.
    void RestartStatics(const GeomObjectSet& set, uint64_t watchedStamp)
    {
        statics.clear();
        m_staticsVersion = set.version();
        m_watchedStamp = watchedStamp;
    }

    std::vector<CellRayObject, KernelAllocator<CellRayObject>> objects;
    std::vector<CellRayGeom, KernelAllocator<CellRayGeom>> geoms;
    // The cell's static geometry objects with a geom, in the set's order,
    // each with its geom's box where a copy holds: the walk tests a run of
    // boxes and reads a record only for the boxes its ray meets.
    std::vector<CellRayStatic, KernelAllocator<CellRayStatic>> statics;

private:
    uint64_t m_idsVersion = 0;
    uint64_t m_bindingStamp = 0;
    uint64_t m_staticsVersion = 0;  // the sets' versions start at 1
    uint64_t m_watchedStamp = 0;    // and so does the stamp
    bool m_filled = false;
};
// Each entry holds one reference to its record.
typedef std::set<GeomUserData*, std::less<GeomUserData*>, KernelAllocator<GeomUserData*>> ObstacleSet;

// World units per collision cell side.
const float kCollisionCellEdge = 128.0f;

// A cell starts on a cache line, so that its first 192 bytes, what a relink
// reads and writes, are three whole lines.
class alignas(64) CollisionCell
{
public:
    // Cells are made only in their grid's block (CollisionCellGrid).
    static void* operator new(size_t) = delete;
    static void* operator new[](size_t) = delete;
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

    CollisionCell();
    // Releases every obstacle reference; the geometry objects are left to
    // their owners (the grid's teardown deals with them).
    ~CollisionCell();
    CollisionCell(const CollisionCell&) = delete;
    CollisionCell& operator=(const CollisionCell&) = delete;

    // Both mark the cell dirty, also when the set does not change.
    void AddObjectId(int32_t id);
    void RemoveObjectId(int32_t id);
    // A record already present is not referenced twice.
    void AddObstacle(GeomUserData* record);
    void RemoveObstacle(GeomUserData* record);

    // Asks for the lines an edit of the ids reads and writes (the flags and
    // the ids' own room), without waiting for them: a crossing asks for
    // those of every cell it visits first, so that the cells' misses are
    // under way together and not one after another.
    void RequestIdLines() const
    {
        const char* const first = reinterpret_cast<const char*>(this);
        for (size_t at = 0; at < kIdBytes; at += 64)
            __builtin_prefetch(first + at, 1);
    }
    // The bytes that lead the cell with what a relink reads and writes.
    static const size_t kIdBytes = 192;

    // What a relink writes leads the cell: the flags and the ids share its
    // first lines.
    bool m_active = false;
    bool m_dirty = false;
    ObjectIdSet m_objectIds;
    GeomObjectSet m_geoms;
    ObstacleSet* m_obstacles = nullptr;  // owned
    CellRayGeoms m_rayGeoms;             // filled by the ray queries
};

// The level's collision cells by value in one block of kernel memory, row
// by row (cell (col, row) at col + row x side). A cell's address is
// arithmetic on its column and row: a geom crossing a border goes straight
// to the lines of the cells it leaves and enters, with no table of
// pointers to read first, and the cells beside each other in a row share
// their pages. A level's block is big enough for the kernel's pool to map
// it in large pages where the system has them: a crossing's cells are then
// found under one or two address-translation entries, not one each.
class CollisionCellGrid
{
public:
    CollisionCellGrid() = default;
    ~CollisionCellGrid() { Clear(); }
    CollisionCellGrid(const CollisionCellGrid&) = delete;
    CollisionCellGrid& operator=(const CollisionCellGrid&) = delete;

    // Replaces the grid with side x side new, empty cells; a side below 1,
    // or memory running out (logged), leaves no grid. False without one.
    bool Make(int side);
    // Destroys every cell, row by row, and frees the block.
    void Clear();

    bool empty() const { return m_side == 0; }
    int Side() const { return m_side; }
    // Null outside 0 <= col, row < side (and always without a grid).
    CollisionCell* At(int col, int row) const
    {
        // Negative values wrap past the side: one compare per axis.
        if (unsigned(col) >= unsigned(m_side) || unsigned(row) >= unsigned(m_side))
            return nullptr;
        return m_cells + (size_t(col) + size_t(row) * size_t(m_side));
    }
    // Every cell, row by row.
    CollisionCell* begin() const { return m_cells; }
    CollisionCell* end() const { return m_cells + size_t(m_side) * size_t(m_side); }

private:
    void* m_block = nullptr;  // the kernel's block; the cells start at its first line boundary
    CollisionCell* m_cells = nullptr;
    int m_side = 0;
};

// A collision mesh of a scene node kept by the landscape for its ray tests:
// world-space vertices, 16-bit triangles, the world box and the mesh's local
// box carried by its transform.
struct ExtraMesh
{
    KERNEL_ALLOCATED

    ExtraMesh() {}
    ~ExtraMesh();
    ExtraMesh(const ExtraMesh&) = delete;
    ExtraMesh& operator=(const ExtraMesh&) = delete;

    // Copies the triangles and transforms the vertices (row vectors times
    // the matrix); false when memory runs out (the mesh stays empty).
    bool Build(int count, const float* localVertices, int triangles, const uint16_t* indices, const CMatrix& m);
    // Distance along the ray to the nearest triangle hit at distance >= 0
    // (front faces only, vertices taken third, second, first); -1 for none.
    float IntersectRay(const CVector& origin, const CVector& direction) const;
    // The mesh's height at (x, y) with z as the vertical axis: 5000 less the
    // distance of a ray cast down along -z from (x, y, 5000); -1 outside
    // the boxes or without a hit.
    float GetHeightAt(float x, float y) const;
    // Every triangle through the host's triangle drawing, raised 4 units.
    void DebugDraw(uint32_t colour) const;

    const SgNode* owner = nullptr;  // the node the mesh was built from
    int32_t vertexCount = 0;
    float* vertices = nullptr;      // vertexCount x 3 floats, kernel memory
    int32_t triangleCount = 0;
    uint16_t* triangles = nullptr;  // triangleCount x 3, kernel memory
    AABB worldBox;
    OrientedBox box;
};

// The cells under a world box's x and z ranges on a grid of n cells a side:
// each bound times 1/128 truncated toward zero, then clamped into 0 ... n - 1.
// A range whose first cell lies past its last is logged ("Error: incorrect
// cell AABB for geom: ...") and collapsed to its last cell; a bound that is
// not finite or lies beyond the int range is clamped into the grid first
// (NaN to 0) and logged the same way.
GeomCellRect CellRectOfBox(double minX, double minZ, double maxX, double maxZ, int n);

// Whether cell (x, z) lies in the rectangle (never for an empty one).
inline bool CellRectCovers(const GeomCellRect& rect, int x, int z)
{
    return x >= rect.x0 && x <= rect.x1 && z >= rect.z0 && z <= rect.z1;
}

// Registers the class records of the landscape's geometry objects with the
// kernel (those not yet registered).
void RegisterLandscapeClasses();

// The height of the nearest surface hit by a ray cast straight down at
// (x, z) from 3000 through the dynamic scene; 0 when nothing is hit. The ray
// is made on first use and lives until the process ends.
float GetGroundHeightByRay(float x, float z, int flag);

// Debug drawing of physics geoms, joints and masses through the server
// host's primitives and the render device's matrix stack. A shape is
// coloured by its geom's address (low 24 bits, opaque).
void DebugDrawGeom(dGeomID geom);
void DebugDrawGeomShape(dGeomID geom);
void DebugDrawJoint(dJointID joint);
// The box of the solid cube with the mass's inertia, placed and turned.
void DebugDrawBodyMass(const dMass& mass, const CVector& position, const Quaternion& rotation);
// Opaque colour from an identity (its low 24 bits).
uint32_t DebugColour(const void* identity);
