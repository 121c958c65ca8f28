// The intersection queries: the cell walk, the collectors, the counters and
// the hunt quests' kill notice.
#include "Server/IntersectionManager.h"

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "core/GeomBox.h"
#include "core/GeomObject.h"
#include "core/Log.h"
#include "landscape/CollisionCell.h"
#include "landscape/Landscape.h"
#include "scene/NameIndexRegistry.h"
#include "scene/servers/ServerHost.h"

#include <cmath>

// The order must match CounterIndex, whose values index the table built from these names.
const char* const kIntersectionCounterNames[4] = {"GetIntersectedObjects() calls", "objects checked for intersection",
                                                  "intersecting objects of them", "objects satisfied intersection"};

namespace {

enum CounterIndex
{
    COUNT_CALLS,
    COUNT_CHECKED,
    COUNT_TESTED,
    COUNT_OVERLAPS,
};

// The counters of the current host's table.
StatCounter** Counters()
{
    static StatCounterRef kept[4] = {StatCounterRef(kIntersectionCounterNames[0]),
                                     StatCounterRef(kIntersectionCounterNames[1]),
                                     StatCounterRef(kIntersectionCounterNames[2]),
                                     StatCounterRef(kIntersectionCounterNames[3])};
    // The table is filled anew on each call because the current host may have changed. Entries can
    // be null, which is why Count tests them.
    static StatCounter* counters[4] = {};
    ServerHost* host = GetServerHost();
    NameIndexRegistry* current = host ? host->GetStatistics() : nullptr;
    for (int i = 0; i < 4; ++i)
        counters[i] = kept[i].Get(current, true);
    return counters;
}

void Count(StatCounter** counters, CounterIndex which)
{
    if (counters[which])
        ++counters[which]->value;
}

// What the proxy stands for as an object, for the class filters: the game
// object, the scene node, or the scene's stand-in for its obstacles.
Object* OwnerObject(GeomUserData* record)
{
    if (!record)
        return nullptr;
    // The kind alone tells how to read the rest of the owner: the cast of the address is not
    // checked at run time, so a wrong kind would give a bad pointer.
    const GeomOwner owner = record->GetOwner();
    switch (owner.kind)
    {
    case GEOM_OWNER_OBJECT: return owner.object;
    case GEOM_OWNER_NODE:
    case GEOM_OWNER_STATIC_OBSTACLES: return static_cast<Object*>(owner.address);
    default: return nullptr;
    }
}

// An empty filter accepts everything here, unlike InFilterByKind.
bool InFilterExactly(const ClassFilter& filter, const rtClass* record)
{
    return filter.empty() || filter.count(record) != 0;
}

// One matching base class is enough. An empty filter accepts nothing, as the loop then has no
// entry to match.
bool InFilterByKind(const ClassFilter& filter, const rtClass* record)
{
    for (const rtClass* entry : filter)
        if (record && record->IsDerivedFrom(entry))
            return true;
    return false;
}

template <class Accept>
void Collect(void* data, dGeomID g1, dGeomID g2, Accept accept, IntersectionManager::Collector self)
{
    // A space is opened by ODE, which calls self again for the pairs inside it, so the recursion
    // must pass the same collector and data. Only pairs of plain geoms go on to the filter.
    if ((dGeomIsSpace(g1) || dGeomIsSpace(g2)) && g1 != g2)
    {
        dSpaceCollide2(g1, g2, data, self);
        return;
    }
    IntersectionTarget* target = static_cast<IntersectionTarget*>(data);
    if (!target || !target->result || !target->filter)
        return;
    // Both sides are examined, so the query's own record is collected too if it has an owner that
    // passes the filter.
    for (dGeomID geom : {g1, g2})
    {
        GeomUserData* record = OdeLayer::dGeomGetProxy(geom);
        Object* owner = OwnerObject(record);
        if (owner && accept(*target->filter, owner->GetClass()))
            target->result->Insert(record);
    }
}

// Any shape but a sphere is replaced by the sphere around its bounding box: extents of 2, 4 and 4
// have a diagonal of 6, hence a radius of 3. This is a coarse size, meant for the quick test.
float QueryRadius(dGeomID geom)
{
    if (dGeomGetClass(geom) == dSphereClass)
        return float(dGeomSphereGetRadius(geom));
    dReal box[6];
    dGeomGetAABB(geom, box);
    const dReal dx = box[1] - box[0], dy = box[3] - box[2], dz = box[5] - box[4];
    return float(0.5 * std::sqrt(dx * dx + dy * dy + dz * dz));
}

// The data of one query, handed to each visited cell. It is filled by position in
// GetIntersectedObjects, so the order of the fields matters, and its pointers are borrowed for the
// length of that call.
struct CellWalk
{
    dGeomID query;
    CVector centre;
    float radius;
    IntersectionManager::Collector collector;
    IntersectionTarget* target;
    // Read by Obstacles only; game objects are judged by their spheres in either case.
    bool exact;
    StatCounter** counters;

    void Objects(const CollisionCell& cell, int x, int y) const;
    void Obstacles(const CollisionCell& cell, int x, int y) const;
};

void CellWalk::Objects(const CollisionCell& cell, int x, int y) const
{
    for (int32_t id : cell.m_objectIds)
    {
        // Counted before the checks, so broken links and disabled objects are included, and an
        // object linked to several visited cells counts once for each.
        Count(counters, COUNT_CHECKED);
        Obj* object = theObjects ? theObjects->GetEntityByObjId(id) : nullptr;
        if (!object)
        {
            // A stale id is reported and skipped, so one bad link does not end the walk.
            KLOGF(LOG_LEVEL_ERROR, "Error: NULL object is linked to collision cell x = %d, y = %d, id = %d", x, y, id);
            continue;
        }
        PhysicObj* physic = dynamic_cast<PhysicObj*>(object);
        if (!physic)
        {
            KLOGF(LOG_LEVEL_ERROR, "Error: not PhysicObj is linked to collision cell x = %d, y = %d, id = %d", x, y,
                  id);
            continue;
        }
        GeomUserData* sphere = physic->GetIntersection();
        if (!sphere || !sphere->m_sphere || !sphere->m_enabled)
            continue;
        // Overlapping spheres are enough for an object. The collector is called directly with the
        // pair, without an ODE contact test, and decides by class alone.
        if (IntersectionManager::SphereIntersectionTest(sphere->GetPosition(), sphere->GetRadius(), centre, radius))
            collector(target, query, sphere->m_sphere->GetGeom());
    }
}

void CellWalk::Obstacles(const CollisionCell& cell, int x, int y) const
{
    if (!cell.m_obstacles)
        return;
    for (GeomUserData* record : *cell.m_obstacles)
    {
        Count(counters, COUNT_CHECKED);
        if (!record)
        {
            KLOGF(LOG_LEVEL_ERROR, "Error: NULL obstacle is linked to collision cell x = %d, y = %d", x, y);
            continue;
        }
        if (!record->m_enabled || !record->m_sphere)
            continue;
        if (!IntersectionManager::SphereIntersectionTest(record->GetPosition(), record->GetRadius(), centre, radius))
            continue;
        // The spheres are only a first sieve. An exact query also needs a contact with the
        // obstacle's box, and a single contact settles it; an obstacle without a box is accepted
        // on its sphere.
        if (exact && record->m_box)
        {
            dContactGeom contact;
            if (dCollide(query, record->m_box->GetGeom(), 1, &contact, sizeof contact) < 1)
                continue;
        }
        // The sphere's geom is passed even after a box test, because the collector finds the
        // record through the geom's proxy.
        collector(target, query, record->m_sphere->GetGeom());
    }
}

}  // namespace

// ---- the result set

void GeomUserDataSet::Insert(GeomUserData* record)
{
    // The reference is added only for a record that is new to the set, so a record met in several
    // cells is held once and matches the single Release in Clear.
    if (record && m_records.insert(record).second)
        record->AddRef();
}

void GeomUserDataSet::Clear()
{
    // The records are swapped out first, so a Release that leads back to this set finds it already
    // empty and cannot disturb the loop.
    Records records;
    records.swap(m_records);
    for (GeomUserData* record : records)
        record->Release();
}

// ---- the counters

void IntersectionManager::RegisterCounters()
{
    // Resetting is enough to register, since it fetches each counter and gives it its kind and a
    // zero value.
    ResetCounters();
}

void IntersectionManager::ResetCounters()
{
    StatCounter** counters = Counters();
    for (int i = 0; i < 4; ++i)
        if (counters[i])
        {
            counters[i]->kind = STAT_COUNTER_INT;
            counters[i]->value = 0;
        }
}

bool IntersectionManager::SphereIntersectionTest(const CVector& a, float radiusA, const CVector& b, float radiusB)
{
    StatCounter** counters = Counters();
    Count(counters, COUNT_TESTED);
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    const float sum = radiusA + radiusB;
    // Squares are compared to spare the root. Radii of 2 and 3 at a distance of 4 overlap, 25
    // against 16, but at 5 they only touch, and 25 against 25 is no overlap. NaN also fails the
    // test.
    if (!(sum * sum > dx * dx + dy * dy + dz * dz))
        return false;
    Count(counters, COUNT_OVERLAPS);
    return true;
}

// ---- the queries

void IntersectionManager::GetIntersectedObjects(GeomUserDataSet& result, Geom* query, const ClassFilter& filter,
                                                Collector collector, bool exact)
{
    // This return comes before the set is cleared, so the caller keeps its earlier contents; a
    // missing landscape below leaves the set empty instead.
    if (!query || !collector)
        return;
    result.Clear();
    IntersectionTarget target;
    target.result = &result;
    target.filter = &filter;
    const GeomCellRect rect = query->ComputeCellRect();
    StatCounter** counters = Counters();
    Count(counters, COUNT_CALLS);
    const dReal* p = dGeomGetPosition(query->GetGeom());
    CellWalk walk{query->GetGeom(),
                  CVector(float(p[0]), float(p[1]), float(p[2])),
                  QueryRadius(query->GetGeom()),
                  collector,
                  &target,
                  exact,
                  counters};
    Landscape* land = LandscapeOf(ServerWorld());
    if (!land)
        return;
    // Both bounds are inclusive: x from 3 to 4 with z from 7 to 7 visits two cells. The y here is
    // the cell's z index, and places without a cell are passed over.
    for (int x = rect.x0; x <= rect.x1; ++x)
        for (int y = rect.z0; y <= rect.z1; ++y)
            if (const CollisionCell* cell = land->GetCollisionCell(x, y))
            {
                walk.Objects(*cell, x, y);
                walk.Obstacles(*cell, x, y);
            }
}

void IntersectionManager::CollectIntersected(GeomUserDataSet& result, Geom* query, const ClassFilter& filter,
                                             bool exact)
{
    GetIntersectedObjects(result, query, filter, &CollectExactClass, exact);
}

void IntersectionManager::CollectIntersectedKindOf(GeomUserDataSet& result, Geom* query, const ClassFilter& filter,
                                                   bool exact)
{
    GetIntersectedObjects(result, query, filter, &CollectKindOf, exact);
}

// Classes are matched exactly, so an object of a derived class does not block the place unless its
// own class is listed; an empty filter lets any owned record block it. A null query finds nothing
// and therefore counts as free.
bool IntersectionManager::IsGeomFree(Geom* query, const ClassFilter& filter)
{
    GeomUserDataSet found;
    CollectIntersected(found, query, filter, true);
    return found.empty();
}

// Has the form of an ODE near callback and names itself as the collector, so spaces are searched
// with the same class rule.
void IntersectionManager::CollectExactClass(void* data, dGeomID g1, dGeomID g2)
{
    Collect(data, g1, g2, InFilterExactly, &CollectExactClass);
}

void IntersectionManager::CollectKindOf(void* data, dGeomID g1, dGeomID g2)
{
    Collect(data, g1, g2, InFilterByKind, &CollectKindOf);
}

// ---- hunt quests

void NotifyHuntQuestsOfKill(int belong)
{
    if (!theObjects)
        return;
    const ObjSlotTable& objects = theObjects->GetAllObjects();
    // The slots form a chain that ends at a negative index. The next index is read after the
    // notice, so OnVehicleKilled must leave the current record's link usable.
    for (int slot = objects.GetHead(); slot >= 0; slot = objects.GetRecord(slot).m_next)
        if (IDynamicQuestHunt* hunt = dynamic_cast<IDynamicQuestHunt*>(objects.GetRecord(slot).m_object))
            hunt->OnVehicleKilled(belong);
}
