// Landscape: the collision-cell grid, its water and terrain geometry, the
// obstacle links, the extra meshes, the cells' ray test, the per-frame
// activity pass, the dead-id check and the ground ray.
#include "landscape/roads/RoadManager.h"
#include "landscape/Landscape.h"
#include "ode/OdeLayer.h"

#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "scene/NameIndexRegistry.h"
#include "landscape/WorldHost.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// A new object of a geometry class; null (and nothing made) when the kernel
// cannot create it or it is no geometry object. The kernel logs an unknown
// class.
template <class T>
T* NewGeomObject(const char* className)
{
    Object* object = g_Kernel ? g_Kernel->New(CStr(className)) : nullptr;
    if (!object)
        return nullptr;
    // The cast below is unchecked, so an object of another class has to be turned away here.
    if (!object->IsKindOf(T::GetStaticClass()))
    {
        KLOG(LOG_LEVEL_INFO, CStr("Error: class ") + className + " is not a geometry object");
        delete object;
        return nullptr;
    }
    return static_cast<T*>(object);
}

}  // namespace

// The y results are rows along world z; the height of the box plays no part. Both ends belong to
// the range, so LinkObstacleToCells loops with <=.
void Landscape::GetCellRect(const AABB& box, int& x0, int& y0, int& x1, int& y1) const
{
    const GeomCellRect rect = CellRectOfBox(box.min.x, box.min.z, box.max.x, box.max.z, m_levelSize);
    x0 = rect.x0;
    y0 = rect.z0;
    x1 = rect.x1;
    y1 = rect.z1;
}

// Works in two stages: a flat two-triangle mesh for each wet water cell, stored in the collision
// cell that contains it, then one height field for the whole terrain, held in m_landscapeGeom.
// m_levelSize, the water map and the heights must be in place before the call. An object that
// cannot be made is left out and the result is still true.
bool Landscape::InitCollision()
{
    // A second set-up replaces the first one's grid instead of leaking it.
    DestroyCollisionGrid();
    const int L = m_levelSize, M = m_cellGridSize, N = m_gridSize;
    if (L <= 0)
        return true;
    dSpaceID space = WorldRootSpace();
    m_collisionCells.Make(L);
    for (int i = 0; i < L; ++i)
    {
        for (int j = 0; j < L; ++j)
        {
            CollisionCell* cell = m_collisionCells.At(j, i);
            if (!cell)
                continue;
            // A collision cell spans 4 x 4 water cells of 32 units, so 128 units a side: j = 1, i
            // = 0 takes columns 4 to 7 and rows 0 to 3. With an empty water map the loop body
            // never runs.
            for (int r = 4 * i; r < 4 * i + 4 && !m_waterMap.empty(); ++r)
            {
                for (int c = 4 * j; c < 4 * j + 4; ++c)
                {
                    if (m_waterMap[size_t(c) + size_t(r) * M] == 0)
                        continue;
                    GeomObjectWater* water = NewGeomObject<GeomObjectWater>("GeomObjectWater");
                    if (!water)
                        continue;
                    // Column 5, row 2 covers x 160 to 192 and z 64 to 96.
                    float x0 = c * 32.0f, x1 = x0 + 32.0f, z0 = r * 32.0f, z1 = z0 + 32.0f;
                    float w = GetWaterLevel(c, r);
                    // The physics library keeps pointers to these two arrays instead of copying
                    // them, so they are stored on the water object and must outlive the mesh data
                    // built from them.
                    water->m_vertices = static_cast<float*>(KAlloc(4 * 12));
                    water->m_indices = static_cast<int32_t*>(KAlloc(6 * 4));
                    dTriMeshDataID data = water->m_vertices && water->m_indices ? dGeomTriMeshDataCreate() : nullptr;
                    if (!data)
                    {
                        water->Release();
                        delete water;
                        continue;
                    }
                    const float vertices[12] = {x0, w, z0, x1, w, z0, x0, w, z1, x1, w, z1};
                    // Both triangles are wound so that their right-hand normal points up, along
                    // +y.
                    const int32_t indices[6] = {2, 1, 0, 3, 1, 2};
                    std::copy(vertices, vertices + 12, water->m_vertices);
                    std::copy(indices, indices + 6, water->m_indices);
                    // The strides are in bytes: 12 for a vertex of three floats and 12 for a
                    // triangle of three 32-bit indices.
                    dGeomTriMeshDataBuildSingle(data, water->m_vertices, 12, 4, water->m_indices, 6, 12);
                    water->m_triMeshData = data;
                    water->SetGeom(dCreateTriMesh(space, data, nullptr, nullptr, nullptr));
                    // A false flag marks the object as owned by the grid; DestroyCollisionGrid
                    // picks out what it must delete by it.
                    water->m_releaseGeom = false;
                    cell->m_geoms.insert(water);
                }
            }
        }
    }
    // Without at least two samples a side there is no surface to build; the water cells made above
    // stay.
    if (N <= 1 || m_heights.empty())
        return true;
    // The height field of the N x N samples, spacing 8, sample (0, 0) at
    // the origin: the physics library centres its field, so the geom is
    // placed at the field's middle.
    KVector<float> samples(size_t(N) * N);
    float low = 1e30f, high = -1e30f;
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c)
        {
            float h = GetGridHeight(c, r);
            samples[size_t(c) + size_t(r) * N] = h;
            low = std::min(low, h);
            high = std::max(high, h);
        }
    m_landscapeGeom = NewGeomObject<GeomObjectLandscape>("GeomObjectLandscape");
    if (!m_landscapeGeom)
        return true;
    // N samples have N - 1 gaps: 16 samples give a side of 120, and the centre at 60 puts sample 0
    // at 0.
    const float side = 8.0f * (N - 1);
    dHeightfieldDataID field = dGeomHeightfieldDataCreate();
    // The 1 after the sample pointer makes the library copy the heights, which is needed because
    // the local vector is gone when this method returns.
    dGeomHeightfieldDataBuildSingle(field, samples.data(), 1, side, side, N, N, 1.0, 0.0, 1.0, 0);
    dGeomHeightfieldDataSetBounds(field, low, high);
    // The last argument makes the geom placeable; without it the position below could not be set.
    dGeomID geom = dCreateHeightfield(space, field, 1);
    OdeLayer::dGeomSetPosition(geom, side * 0.5, 0, side * 0.5);
    m_landscapeGeom->SetGeom(geom);
    dGeomEnable(geom);
    return true;
}

// Takes down what InitCollision built, in the order the references demand: road meshes, then the
// objects the grid owns, then the cells, and last the height field. It also runs at the start of
// every InitCollision, where the grid may still be empty.
void Landscape::DestroyCollisionGrid()
{
    // The road meshes leave their cells and go first.
    if (m_roadManager)
        m_roadManager->ReleaseGeoms();
    if (!m_collisionCells.empty())
    {
        // Road objects are released by the road manager, which takes them
        // out of the cells first. A grid-owned object (water, pass cell) may
        // lie in many cells: every cell lets go of it before it is destroyed,
        // once. Objects of nodes stay for their nodes.
        KVector<GeomObject*> owned;
        for (CollisionCell& cell : m_collisionCells)
        {
            for (auto it = cell.m_geoms.begin(); it != cell.m_geoms.end();)
            {
                if ((*it)->m_releaseGeom)
                {
                    ++it;
                    continue;
                }
                owned.push_back(*it);
                it = cell.m_geoms.erase(it);
            }
        }
        // std::unique drops only neighbouring repeats, so the pointers are sorted first. A water
        // or pass object collected from three cells is then deleted once.
        std::sort(owned.begin(), owned.end());
        owned.erase(std::unique(owned.begin(), owned.end()), owned.end());
        for (GeomObject* object : owned)
        {
            object->m_releaseGeom = true;
            object->Release();
            delete object;
        }
        m_collisionCells.Clear();
    }
    if (m_landscapeGeom)
    {
        dGeomID geom = m_landscapeGeom->GetGeom();
        // The field data is fetched while the geom can still be asked for it. Destroying a height
        // field geom does not free its data, and the geom refers to that data, so the data goes
        // after Release.
        dHeightfieldDataID field = geom ? dGeomHeightfieldGetHeightfieldData(geom) : nullptr;
        m_landscapeGeom->m_releaseGeom = true;
        m_landscapeGeom->Release();
        if (field)
            dGeomHeightfieldDataDestroy(field);
        delete m_landscapeGeom;
        m_landscapeGeom = nullptr;
    }
}

// Adds the record to each cell that its bounding box touches, so one obstacle may be held by many
// cells.
void Landscape::LinkObstacleToCells(GeomUserData* record)
{
    // A proxy without geometry (a node without model) covers no cell.
    if (!record || (!record->m_sphere && !record->m_box) || m_collisionCells.empty())
        return;
    int x0, y0, x1, y1;
    GetCellRect(record->GetAABB(), x0, y0, x1, y1);
    for (int r = y0; r <= y1; ++r)
        for (int c = x0; c <= x1; ++c)
            if (CollisionCell* cell = GetCollisionCell(c, r))
                cell->AddObstacle(record);
}

// Needs the grid from InitCollision: without cells nothing is linked, and the closing Release
// gives up the only reference taken here.
void Landscape::AddStaticObstacleBox(const OrientedBox& box)
{
    GeomUserData* proxy = new GeomUserData(box);
    if (!proxy)
        return;
    // Held while it is linked: the cells' references are what keeps it.
    proxy->AddRef();
    LinkObstacleToCells(proxy);
    proxy->Release();
}

void Landscape::LinkNodeObstacle(SgNode* node)
{
    if (!node)
        return;
    // Both start at 0, so an owner property that cannot be read counts as no owner.
    intptr_t record = 0, owner = 0;
    if (!node->GetPropertyRaw(8718, &record) || !record)
        return;
    node->GetPropertyRaw(SGNODE_PROP_OWNER, &owner);
    // Only nodes without an owner are linked on their own account.
    if (owner)
        return;
    LinkObstacleToCells(reinterpret_cast<GeomUserData*>(record));
}

// The landscape owns the mesh it builds from these arrays until RemoveExtraMeshes deletes it. The
// owner pointer is only stored and compared as a key here; a mesh added with a null owner goes
// only when all meshes are cleared.
void Landscape::AddExtraMesh(const SgNode* owner, int vertexCount, const float* vertices, int triangleCount,
                             const uint16_t* triangles, const CMatrix& matrix)
{
    ExtraMesh* mesh = new ExtraMesh;
    if (!mesh)
        return;
    if (!mesh->Build(vertexCount, vertices, triangleCount, triangles, matrix))
    {
        KLOG(LOG_LEVEL_INFO, "Error: Landscape::AddExtraMesh -- the mesh could not be built");
        delete mesh;
        return;
    }
    mesh->owner = owner;
    m_extraMeshes.push_back(mesh);
}

// A null owner means every mesh, and the list's memory is given back as well.
void Landscape::RemoveExtraMeshes(const SgNode* owner)
{
    if (!owner)
    {
        for (ExtraMesh* mesh : m_extraMeshes)
            delete mesh;
        KVector<ExtraMesh*>().swap(m_extraMeshes);
        return;
    }
    for (auto it = m_extraMeshes.begin(); it != m_extraMeshes.end(); ++it)
    {
        if ((*it)->owner == owner)
        {
            delete *it;
            // The erase invalidates the iterator, so the loop has to end here, at the first mesh
            // found for the owner.
            m_extraMeshes.erase(it);
            return;
        }
    }
}

// Finds the nearest hit of the ray among the cell's terrain and, if asked, the extra meshes. The
// meshes are not sorted by cell, so the whole list is tested whichever cell is given. A negative
// distance means no hit, and out is written only when the result is true.
bool Landscape::TraceRayInCell(float& out, int col, int row, const CVector& origin, const CVector& direction,
                               bool testMeshes)
{
    float d = -1.0f;
    bool terrain = IntersectBlock(d, col, row, origin, direction) && d >= 0.0f;
    float best = -1.0f;
    if (testMeshes)
    {
        for (const ExtraMesh* mesh : m_extraMeshes)
        {
            float e = mesh->IntersectRay(origin, direction);
            // Mesh hits at 10000 or beyond are ignored; the terrain distance has no such limit
            // here.
            if (e >= 0.0f && e < 10000.0f && (best < 0.0f || e < best))
                best = e;
        }
    }
    if (best >= 0.0f)
    {
        // With terrain at 120 and meshes at 90 and 200, best is 90 and so is the result; terrain
        // at 60 would win instead.
        out = terrain && d < best ? d : best;
        return true;
    }
    if (terrain)
    {
        out = d;
        return true;
    }
    return false;
}

// Wakes or rests the cells whose dirty flag is set. A cell is wanted active while at least one of
// its objects is moved by the physics and has an enabled body. Geoms and resting objects hear of
// it only when that state changes. The distinct objects looked at on the way give the statistics
// value.
void Landscape::UpdateCollisionCells()
{
    WorldHost* host = GetWorldHost();
    m_cellObjectsMet.clear();
    const int L = m_collisionCells.Side();
    for (int y = 0; y < L; ++y)
    {
        for (int x = 0; x < L; ++x)
        {
            CollisionCell* cell = m_collisionCells.At(x, y);
            if (!cell->m_dirty)
                continue;
            cell->m_dirty = false;
            bool wantActive = false;
            for (int32_t id : cell->m_objectIds)
            {
                Object* object = host ? host->GetObjectById(id) : nullptr;
                m_cellObjectsMet.push_back(object);
                // Without a host each lookup gives null, so this test also keeps the host calls
                // below from running on a null pointer.
                if (!object)
                {
                    KLOG(LOG_LEVEL_INFO, CStr("Error: NULL object is linked to collision cell x = ") + CStr(x) +
                                             ", y = " + CStr(y) + ", id = " + CStr(id));
                    continue;
                }
                if (!host->IsPhysicObj(object))
                {
                    KLOG(LOG_LEVEL_INFO, CStr("Error: not PhysicObj is linked to collision cell x = ") + CStr(x) +
                                             ", y = " + CStr(y) + ", id = " + CStr(id));
                    continue;
                }
                if (host->IsUpdatingByODE(object) && (host->GetPhysicFlags(object) & PHYSICOBJ_BODY_ENABLED))
                {
                    wantActive = true;
                    // One moving object is enough; the ids after it are not looked up and do not
                    // enter the statistics.
                    break;
                }
            }
            // Acting only on a change keeps the calls paired: a geom gets one AddUser when the
            // cell wakes and one RemoveUser when it rests.
            if (wantActive == cell->m_active)
                continue;
            for (GeomObject* geom : cell->m_geoms)
            {
                if (wantActive)
                    geom->AddUser();
                else
                    geom->RemoveUser();
            }
            for (int32_t id : cell->m_objectIds)
            {
                Object* object = host ? host->GetObjectById(id) : nullptr;
                if (!object || !host->IsPhysicObj(object))
                    continue;
                uint32_t flags = host->GetPhysicFlags(object);
                // Objects with an enabled body are passed over, as are those with collision off.
                // What remains are the resting objects that can be hit, and the host is told of
                // the change for each.
                if ((flags & PHYSICOBJ_BODY_ENABLED) || !(flags & PHYSICOBJ_COLLISION_ON))
                    continue;
                if (wantActive)
                    host->OnCellActivated(object);
                else
                    host->OnCellDeactivated(object);
            }
            cell->m_active = wantActive;
        }
    }
    std::sort(m_cellObjectsMet.begin(), m_cellObjectsMet.end());
    // An object met in several cells counts once, and all null lookups together count as one.
    size_t met = size_t(std::unique(m_cellObjectsMet.begin(), m_cellObjectsMet.end()) - m_cellObjectsMet.begin());
    m_cellObjectsMet.clear();
    if (StatCounter* counter = GetCellsCounter())
    {
        counter->kind = STAT_COUNTER_INT;
        counter->value = uint32_t(met);
    }
}

// Searches every cell for an id that should no longer be linked. It reports each cell that still
// holds it but does not remove it.
void Landscape::CheckDeadObjectId(int32_t id)
{
    const int L = m_collisionCells.Side();
    for (int i = 0; i < L; ++i)
    {
        for (int j = 0; j < L; ++j)
        {
            const CollisionCell* cell = m_collisionCells.At(j, i);
            if (!cell->m_objectIds.count(id))
                continue;
            // Logged before the assertion, whose text sends the reader to the log.
            KLOG(LOG_LEVEL_INFO, CStr("Error: Dead objId: ") + CStr(id) + " in cell (" + CStr(j) + ", " + CStr(i) + ")");
            AssertFailed("!\"Error in checking for dead obj ids, see log\"", __FILE__, __LINE__);
        }
    }
}

namespace {

// The process-wide ground ray; destroyed with the other statics, before the
// kernel (the first static built) closes the physics library.
struct GroundRay
{
    GeomRay* ray = nullptr;
    RayHit hit;
    ~GroundRay() { delete ray; }
};

}  // namespace

// Drops a ray straight down from y = 3000 at (x, z) and returns the height of the hit. Ground
// above 3000 is not found. A miss, a missing host and a ray that could not be made all give 0, the
// same as ground at height 0.
float GetGroundHeightByRay(float x, float z, int flag)
{
    static GroundRay ground;
    // The ray is made on first use and kept for later calls; if that fails, the next call tries
    // again.
    if (!ground.ray)
        ground.ray = CreateGeomRay(nullptr, nullptr, 10000.0f);
    if (!ground.ray)
        return 0.0f;
    ground.ray->SetDirection(CVector(0, -1.0f, 0));
    OdeLayer::dGeomSetPosition(ground.ray->GetGeom(), x, 3000.0, z);
    ground.ray->GetAABB();
    WorldHost* host = GetWorldHost();
    if (host && host->TraceRay(ground.ray, ground.hit, 1, 0, 0, 1, nullptr, 1, flag))
        return ground.hit.point.y;
    return 0.0f;
}
