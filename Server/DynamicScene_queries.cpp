// The collision-cell queries: the ray walk through the landscape's cells,
// the geom-in-place test, ray tests against geom lists and the node sync.
#include "Server/DynamicScene.h"

#include "Server/IntersectionManager.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/GeomObject.h"
#include "core/Log.h"
#include "landscape/CollisionCell.h"
#include "landscape/Landscape.h"
#include "ode/OdeLayer.h"
#include "scene/SceneGraph.h"
#include "scene/SgNode.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

namespace {

const int kMaxContacts = 8;

CVector GeomPosition(dGeomID geom)
{
    const dReal* p = dGeomGetPosition(geom);
    return CVector(float(p[0]), float(p[1]), float(p[2]));
}

// Truncation toward zero, held inside [low, high] before the conversion so
// that no value outside the int range is converted.
int TruncInto(double value, int low, int high)
{
    if (!(value > low))
        return low;
    if (!(value < high))
        return high;
    return int(value);
}

// The cell index of a coordinate; -1 below the world or past the int range.
int CellOf(double value)
{
    if (!(value >= 0) || value >= 2147483647.0)
        return -1;
    return int(value) >> 7;
}

double DistanceSquared(const dReal* a, const CVector& b)
{
    const double dx = a[0] - b.x, dy = a[1] - b.y, dz = a[2] - b.z;
    return dx * dx + dy * dy + dz * dz;
}

bool BoxesOverlap(const dReal* a, const dReal* b)
{
    return !(a[0] > b[1] || a[1] < b[0] || a[2] > b[3] || a[3] < b[2] || a[4] > b[5] || a[5] < b[4]);
}

bool IsKindOfName(const Obj* object, const char* name)
{
    return object && object->GetClass() && object->GetClass()->IsDerivedFromName(name);
}

Landscape* CurrentLandscape()
{
    return LandscapeOf(ServerWorld());
}

void WarnMissingCell(int x, int z)
{
    KLOGF(LOG_LEVEL_INFO, "Warning: null collision cell item, cellX = %d, cellZ = %d", x, z);
}

Obj* ResolveLinkedId(int id, int x, int z)
{
    Obj* object = theObjects ? theObjects->GetEntityByObjId(id) : nullptr;
    if (!object)
        KLOGF(LOG_LEVEL_ERROR, "Error: NULL object is linked to collision cell x = %d, y = %d, id = %d", x, z, id);
    return object;
}

// The box a ray's segment is tested against: a ray's contacts lie on the
// geom, inside its box, and the margin keeps those at its faces. The ray's
// own box meets those of most geoms a long ray passes by, and the segment's
// slabs cost less than the geom's collider.
void WidenBox(const dReal* box, dReal* widened)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        const double margin = 1e-3 + 1e-6 * (std::fabs(box[2 * axis]) + std::fabs(box[2 * axis + 1]));
        widened[2 * axis] = box[2 * axis] - margin;
        widened[2 * axis + 1] = box[2 * axis + 1] + margin;
    }
}

bool IsStaticSkipped(const GeomObject* record, bool skipSmall, bool skipWater)
{
    if (!record || !record->GetGeom())
        return true;
    // The record's class records up to GeomObject, whose classes the two
    // skipped ones are, in place of dynamic_cast: every ray asks this of
    // each static box its path meets.
    for (const rtClass* kind = record->GetClass(); kind && kind != GeomObject::GetStaticClass(); kind = kind->GetBase())
        if (kind == GeomObjectPassCell::GetStaticClass() || (skipWater && kind == GeomObjectWater::GetStaticClass()))
            return true;
    return skipSmall && IsSmallGeom(record->GetGeom());
}

// The geoms of the body worth colliding: those in a space that is neither
// the query space nor the excluded one (spaces themselves are not geoms
// of a body).
template <class Visit>
void ForEachGeomFrom(dGeomID first, bool skipSmall, dSpaceID excluded, Visit visit)
{
    const dSpaceID query = GetQueryCollisionSpace();
    for (dGeomID geom = first; geom; geom = dBodyGetNextGeom(geom))
    {
        const dSpaceID space = dGeomGetSpace(geom);
        if (!space || space == query || space == excluded)
            continue;
        if (skipSmall && IsSmallGeom(geom))
            continue;
        if (!visit(geom))
            return;
    }
}

template <class Visit>
void ForEachBodyGeom(dBodyID body, bool skipSmall, dSpaceID excluded, Visit visit)
{
    if (body)
        ForEachGeomFrom(dBodyGetFirstGeom(body), skipSmall, excluded, visit);
}

// The body's geoms that lie in a space, in the body's order, with their
// spaces: what a cell's flat list keeps of an object (the spaces a query
// passes over, and the small geoms, are the query's to skip).
template <class Geoms>
void AppendBodyGeomsInSpaces(dBodyID body, Geoms& out)
{
    for (dGeomID geom = body ? dBodyGetFirstGeom(body) : nullptr; geom; geom = dBodyGetNextGeom(geom))
        if (const dSpaceID space = dGeomGetSpace(geom))
        {
            CellRayGeom entry;
            entry.geom = geom;
            entry.space = space;
            out.push_back(entry);
        }
}

bool IsPlayerVehicleOrItsPart(Obj* object)
{
    Obj* vehicle = DynamicScene::GetPlayerVehicle();
    return vehicle && (object == vehicle || object->GetParent() == vehicle);
}

// Whether objects are physical, asked once for each dynamic type met: a
// cell holds many objects of few classes, and dynamic_cast walks the whole
// hierarchy (comparing type names) for each. A type that is a PhysicObj is
// one for every object of it, so the downcast is then a static one.
class PhysicKinds
{
public:
    const PhysicObj* AsPhysicObj(const Obj* object)
    {
        if (!object)
            return nullptr;
        const std::type_info* type = &typeid(*object);
        for (const Kind& kind : m_kinds)
            if (kind.type == type)
                return kind.physic ? static_cast<const PhysicObj*>(object) : nullptr;
        const PhysicObj* physic = dynamic_cast<const PhysicObj*>(object);
        m_kinds[m_next] = Kind{type, physic != nullptr};
        m_next = (m_next + 1) % kSize;
        return physic;
    }

private:
    static const size_t kSize = 8;
    struct Kind
    {
        const std::type_info* type = nullptr;
        bool physic = false;
    };
    Kind m_kinds[kSize];
    size_t m_next = 0;
};

// One ray query: the best contact so far and the settings. The ray stands
// still through the query, so its box and space are read once.
struct RayTrace
{
    dGeomID ray;
    CVector start;
    dContactGeom& out;
    bool onlyMarked, skipSmall, skipPlayerVehicle, skipWater, skipShells, useTownLayers;
    RayQueryFilter* filter;
    double best = 1.0e30;
    bool found = false;
    dReal rayBox[6] = {};
    // The ray's segment: start, unit direction and length.
    dVector3 segmentStart = {0, 0, 0, 0};
    dVector3 segmentDirection = {0, 0, 0, 0};
    double segmentLength = 0;
    double segmentLow = 0, segmentHigh = 0;  // the length widened by its margins
    double inverseDirection[3] = {0, 0, 0};
    bool parallel[3] = {false, false, false};
    dSpaceID raySpace = nullptr;
    // One object's contacts, kept between objects so that a query allocates
    // once.
    std::vector<dContactGeom> hits;
    PhysicKinds kinds;
    // The geoms of an object that a cell's flat list did not see, read from
    // its body; kept likewise.
    std::vector<CellRayGeom> unlisted;
    const dSpaceID querySpace = GetQueryCollisionSpace();

    RayTrace(dGeomID rayGeom, const CVector& from, dContactGeom& result, bool marked, bool small, bool player,
             bool water, bool shells, bool towns, RayQueryFilter* objectFilter)
        : ray(rayGeom), start(from), out(result), onlyMarked(marked), skipSmall(small), skipPlayerVehicle(player),
          skipWater(water), skipShells(shells), useTownLayers(towns), filter(objectFilter)
    {
        dGeomGetAABB(ray, rayBox);
        dGeomRayGet(ray, segmentStart, segmentDirection);
        segmentLength = dGeomRayGetLength(ray);
        raySpace = dGeomGetSpace(ray);
        SetUpSegment();
    }
    void SetUpSegment()
    {
        segmentLow = -1e-6 * (segmentLength + 1.0);
        segmentHigh = segmentLength + 1e-6 * (segmentLength + 1.0);
        for (int axis = 0; axis < 3; ++axis)
        {
            // A NaN direction is not parallel: its slabs rule nothing out.
            parallel[axis] = std::fabs(segmentDirection[axis]) < 1e-12;
            inverseDirection[axis] = parallel[axis] ? 0.0 : 1.0 / segmentDirection[axis];
        }
    }
    void Offer(const dContactGeom& contact)
    {
        const double d = DistanceSquared(contact.pos, start);
        if (d < best)
        {
            best = d;
            out = contact;
            found = true;
        }
    }
    // dCollide after the boxes' test a space makes first: a geom whose box
    // the ray's misses is not handed to its collider (the terrain's would
    // walk its triangles all the same).
    bool Overlaps(dGeomID geom) const
    {
        dReal box[6];
        dGeomGetAABB(geom, box);
        return Overlaps(box);
    }
    // The same for a box read before, with its widened form (WidenBox): a
    // cell's copy of its statics' boxes.
    bool Overlaps(const dReal* box, const dReal* widened) const
    {
        return BoxesOverlap(rayBox, box) && SegmentMeets(widened);
    }
    bool Overlaps(const dReal* box) const
    {
        if (!BoxesOverlap(rayBox, box))
            return false;
        dReal widened[6];
        WidenBox(box, widened);
        return SegmentMeets(widened);
    }
    // Whether the ray's segment meets the box widened by WidenBox. A NaN
    // rules nothing out.
    // The ray's reciprocals are taken once (SetUpSegment): every box of the
    // walk's cells is tested against the same segment.
    bool SegmentMeets(const dReal* widened) const
    {
        double low = segmentLow;
        double high = segmentHigh;
        for (int axis = 0; axis < 3; ++axis)
        {
            const double lo = widened[2 * axis], hi = widened[2 * axis + 1];
            const double o = segmentStart[axis];
            if (parallel[axis])
            {
                if (o < lo || o > hi)
                    return false;
                continue;
            }
            const double t1 = (lo - o) * inverseDirection[axis], t2 = (hi - o) * inverseDirection[axis];
            low = std::max(low, std::min(t1, t2));
            high = std::min(high, std::max(t1, t2));
            if (low > high)
                return false;
        }
        return true;
    }
    int Collide(dGeomID geom, dContactGeom* contacts) const
    {
        if (!Overlaps(geom))
            return 0;
        return dCollide(ray, geom, kMaxContacts, contacts, sizeof(dContactGeom));
    }
    bool CellStatics(CollisionCell& cell, int cx, int cz);
    void CellObjects(CollisionCell& cell, int cx, int cz);
    void CollectHits(const CellRayGeom* first, const CellRayGeom* last);
    bool IsObjectSkipped(Obj* object, const PhysicObj& physic) const;
    void Town(const ITown& kind);
    void Terrain(Landscape* land);
    bool VisitCell(Landscape* land, int cx, int cz);
};

// Whether a copy of the geom's box holds until the watched geoms' stamp
// moves: a watched geom on no body whose box follows only its own placement
// and sizes, each set through the physics layer.
bool IsBoxCopyable(dGeomID geom)
{
    if (dGeomGetBody(geom) || !OdeLayer::dGeomIsWatched(geom))
        return false;
    switch (dGeomGetClass(geom))
    {
    case dSphereClass:
    case dBoxClass:
    case dCapsuleClass:
    case dCylinderClass:
    case dPlaneClass:
    case dRayClass: return true;
    default: return false;
    }
}

// The cell's statics with their boxes, copied again when its set or a
// watched geom changed since the last copy.
const std::vector<CellRayStatic, KernelAllocator<CellRayStatic>>& FreshCellStatics(CollisionCell& cell)
{
    CellRayGeoms& flat = cell.m_rayGeoms;
    const uint64_t stamp = OdeLayer::dWatchedGeomStamp();
    if (flat.AreStaticsFreshFor(cell.m_geoms, stamp))
        return flat.statics;
    flat.RestartStatics(cell.m_geoms, stamp);
    for (GeomObject* record : cell.m_geoms)
    {
        if (!record || !record->GetGeom())
            continue;
        CellRayStatic entry;
        entry.record = record;
        entry.geom = record->GetGeom();
        entry.live = !IsBoxCopyable(entry.geom);
        if (!entry.live)
        {
            dGeomGetAABB(entry.geom, entry.box);
            WidenBox(entry.box, entry.widened);
        }
        flat.statics.push_back(entry);
    }
    return flat.statics;
}

bool RayTrace::CellStatics(CollisionCell& cell, int cx, int cz)
{
    dContactGeom contacts[kMaxContacts];
    for (const CellRayStatic& entry : FreshCellStatics(cell))
    {
        // The boxes first: the record's kind is asked only of the few the
        // ray's box meets.
        if (!(entry.live ? Overlaps(entry.geom) : Overlaps(entry.box, entry.widened)) ||
            IsStaticSkipped(entry.record, skipSmall, skipWater))
            continue;
        const int n = dCollide(ray, entry.geom, kMaxContacts, contacts, sizeof(dContactGeom));
        for (int i = 0; i < n; ++i)
            // A record over several cells is met in each; its contact counts
            // only in its own.
            if (CellOf(contacts[i].pos[0]) == cx && CellOf(contacts[i].pos[2]) == cz)
                Offer(contacts[i]);
    }
    return found;
}

bool RayTrace::IsObjectSkipped(Obj* object, const PhysicObj& physic) const
{
    if (filter && !filter->AcceptObject(object))
        return true;
    if (onlyMarked && !(physic.GetPhysicFlags() & PHYSICOBJ_STATIC_COLLISION))
        return true;
    if (skipShells && IsKindOfName(object, "Shell"))
        return true;
    if (!physic.IsCollisionEnabled())
        return true;
    if (skipPlayerVehicle && IsPlayerVehicleOrItsPart(object))
        return true;
    return IsKindOfName(object, "BlastWave");
}

// The contacts of the ray with one body's geoms (in the body's geom order),
// each naming the ray and the geom it met. Geoms in the query space or in
// the ray's own are passed over, and small ones when asked.
void RayTrace::CollectHits(const CellRayGeom* first, const CellRayGeom* last)
{
    hits.clear();
    dContactGeom contacts[kMaxContacts];
    for (const CellRayGeom* entry = first; entry != last; ++entry)
    {
        if (entry->space == querySpace || entry->space == raySpace)
            continue;
        const dGeomID geom = entry->geom;
        if (skipSmall && IsSmallGeom(geom))
            continue;
        const int n = Collide(geom, contacts);
        for (int i = 0; i < n; ++i)
        {
            contacts[i].g1 = ray;
            contacts[i].g2 = geom;
            hits.push_back(contacts[i]);
        }
    }
}

// A town offers one point of all its contacts: the one that many layers up
// from the farthest.
void RayTrace::Town(const ITown& kind)
{
    std::stable_sort(hits.begin(), hits.end(), [&](const dContactGeom& a, const dContactGeom& b) {
        return DistanceSquared(a.pos, start) < DistanceSquared(b.pos, start);
    });
    const size_t count = hits.size();
    const size_t layers = size_t(std::max(0, kind.GetNumCollisionLayersBelowVehicle()));
    // With no layers the farthest point: count - 0 would lie past the end.
    const size_t index = count > layers ? std::min(count - layers, count - 1) : 0;
    dContactGeom point = hits[index];
    point.pos[3] = 0;
    point.g1 = nullptr;
    point.g2 = nullptr;
    Offer(point);
}

void RayTrace::CellObjects(CollisionCell& cell, int cx, int cz)
{
    // The cell's flat list in place of each object's body and geom list:
    // the id's object is still resolved (a stale id is logged as ever), but
    // the geoms come from one run of memory.
    const CellRayGeoms& flat = DynamicScene::FreshCellRayGeoms(cell);
    for (const CellRayObject& entry : flat.objects)
    {
        if (filter && !filter->AcceptId(entry.id))
            continue;
        Obj* object = ResolveLinkedId(entry.id, cx, cz);
        if (!object)
            continue;
        const PhysicObj* physic = nullptr;
        if (object == entry.object)
        {
            physic = static_cast<const PhysicObj*>(entry.body);
            if (!physic)
                continue;
            const CellRayGeom* geoms = flat.geoms.data();
            CollectHits(geoms + entry.begin, geoms + entry.end);
        }
        else
        {
            // Registered under the id after the list was filled.
            physic = kinds.AsPhysicObj(object);
            if (!physic || !physic->GetBody())
                continue;
            unlisted.clear();
            AppendBodyGeomsInSpaces(physic->GetBody(), unlisted);
            CollectHits(unlisted.data(), unlisted.data() + unlisted.size());
        }
        // The ray's contacts first: most objects of a cell lie off the ray,
        // and the object's own tests (the filter, its class) are asked only
        // of those it meets.
        if (hits.empty() || IsObjectSkipped(object, *physic))
            continue;
        const ITown* town = useTownLayers ? dynamic_cast<const ITown*>(object) : nullptr;
        if (town)
            Town(*town);
        else
            for (const dContactGeom& contact : hits)
                Offer(contact);
    }
}

void RayTrace::Terrain(Landscape* land)
{
    GeomObjectLandscape* terrain = land ? land->GetLandscapeGeom() : nullptr;
    if (!terrain || !terrain->GetGeom())
        return;
    dContactGeom contacts[kMaxContacts];
    const int n = Collide(terrain->GetGeom(), contacts);
    for (int i = 0; i < n; ++i)
        Offer(contacts[i]);
}

bool RayTrace::VisitCell(Landscape* land, int cx, int cz)
{
    CollisionCell* cell = land ? land->GetCollisionCell(cx, cz) : nullptr;
    if (!cell)
    {
        WarnMissingCell(cx, cz);
        return true;
    }
    CellStatics(*cell, cx, cz);
    CellObjects(*cell, cx, cz);
    return !found;
}

// The cells (128 units a side) of the integer points from (x0, z0) to
// (x1, z1), both included, in the points' order: each cell once for each run
// of points in it, until visit answers false or a point lies outside
// [0, worldSize) on either axis. The points of a run are stepped through
// without a visit: a ray's walk meets a hundred points for each cell.
template <class Visit>
void WalkCells(int x0, int z0, int x1, int z1, int worldSize, Visit visit)
{
    const int64_t dx = std::llabs(int64_t(x1) - x0), dz = -std::llabs(int64_t(z1) - z0);
    const int sx = x0 < x1 ? 1 : -1, sz = z0 < z1 ? 1 : -1;
    int64_t err = dx + dz;
    int x = x0, z = z0;
    for (;;)
    {
        if (x < 0 || x >= worldSize || z < 0 || z >= worldSize)
            return;
        const int cx = x >> 7, cz = z >> 7;
        if (!visit(cx, cz))
            return;
        // The cell's points inside the world.
        const int xLow = cx << 7, xHigh = xLow + std::min(127, worldSize - 1 - xLow);
        const int zLow = cz << 7, zHigh = zLow + std::min(127, worldSize - 1 - zLow);
        do
        {
            if (x == x1 && z == z1)
                return;
            const int64_t e2 = 2 * err;
            if (e2 >= dz)
            {
                err += dz;
                x += sx;
            }
            if (e2 <= dx)
            {
                err += dx;
                z += sz;
            }
        } while (x >= xLow && x <= xHigh && z >= zLow && z <= zHigh);
    }
}

// A ray outside every space from one point to the other; null when memory
// runs out or the segment has no finite length (far apart finite points
// overflow it too).
GeomRay* MakeSegmentRay(const RaySegment& segment)
{
    const CVector d = segment.to - segment.from;
    const float length = d.Length();
    if (!std::isfinite(length))
    {
        KLOGF(LOG_LEVEL_INFO, "Warning: ray segment (%g, %g, %g) - (%g, %g, %g) has no finite length; nothing is traced",
              double(segment.from.x), double(segment.from.y), double(segment.from.z), double(segment.to.x),
              double(segment.to.y), double(segment.to.z));
        return nullptr;
    }
    GeomRay* ray = CreateGeomRay(nullptr, nullptr, length);
    if (!ray)
        return nullptr;
    OdeLayer::dGeomSetPosition(ray->GetGeom(), segment.from.x, segment.from.y, segment.from.z);
    if (length > 0)
        ray->SetDirection(d * (1.0f / length));
    return ray;
}

}  // namespace

bool IgnoreObjectsFilter::AcceptId(int id)
{
    return std::find(m_ids.begin(), m_ids.end(), id) == m_ids.end();
}

bool IsSmallGeom(dGeomID geom)
{
    if (geom && dGeomGetClass(geom) == dGeomTransformClass)
    {
        // Transforms are deprecated in favour of geom offsets, but the
        // bodies' models carry them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        geom = dGeomTransformGetGeom(geom);
#pragma GCC diagnostic pop
    }
    if (!geom)
        return false;
    switch (dGeomGetClass(geom))
    {
    case dSphereClass: return dGeomSphereGetRadius(geom) <= 2.0;
    case dBoxClass:
    {
        dVector3 sides;
        dGeomBoxGetLengths(geom, sides);
        return (sides[0] <= 2.0) + (sides[1] <= 2.0) + (sides[2] <= 2.0) >= 2;
    }
    default: return false;
    }
}

const CellRayGeoms& DynamicScene::FreshCellRayGeoms(CollisionCell& cell)
{
    CellRayGeoms& flat = cell.m_rayGeoms;
    const uint64_t stamp = OdeLayer::dGeomBindingStamp();
    if (flat.IsFreshFor(cell.m_objectIds, stamp))
        return flat;
    flat.Restart(cell.m_objectIds, stamp);
    PhysicKinds kinds;
    for (int32_t id : cell.m_objectIds)
    {
        CellRayObject entry;
        entry.id = id;
        // Quietly: the query that meets a stale id logs it.
        const Obj* object = theObjects ? theObjects->GetEntityByObjId(id) : nullptr;
        entry.object = object;
        const PhysicObj* physic = kinds.AsPhysicObj(object);
        entry.begin = entry.end = uint32_t(flat.geoms.size());
        if (physic && physic->GetBody())
        {
            entry.body = physic;
            AppendBodyGeomsInSpaces(physic->GetBody(), flat.geoms);
            entry.end = uint32_t(flat.geoms.size());
        }
        flat.objects.push_back(entry);
    }
    return flat;
}

bool DynamicScene::ValidateCellRayGeoms(const CollisionCell& cell)
{
    const CellRayGeoms& flat = cell.m_rayGeoms;
    if (!flat.IsFreshFor(cell.m_objectIds, OdeLayer::dGeomBindingStamp()))
        return true;
    if (flat.objects.size() != cell.m_objectIds.size())
        return false;
    std::vector<CellRayGeom> now;
    size_t index = 0;
    for (int32_t id : cell.m_objectIds)
    {
        const CellRayObject& entry = flat.objects[index++];
        const Obj* object = theObjects ? theObjects->GetEntityByObjId(id) : nullptr;
        const PhysicObj* physic = dynamic_cast<const PhysicObj*>(object);
        if (entry.id != id || entry.object != object || entry.begin > entry.end || entry.end > flat.geoms.size())
            return false;
        const bool hasBody = physic && physic->GetBody();
        if (hasBody ? entry.body != physic : (entry.body != nullptr || entry.begin != entry.end))
            return false;
        now.clear();
        if (entry.body)
            AppendBodyGeomsInSpaces(physic->GetBody(), now);
        if (now.size() != entry.end - entry.begin)
            return false;
        for (size_t g = 0; g < now.size(); ++g)
            if (now[g].geom != flat.geoms[entry.begin + g].geom || now[g].space != flat.geoms[entry.begin + g].space)
                return false;
    }
    return true;
}

bool DynamicScene::TraceRay(GeomRay* ray, dContactGeom& out, bool onlyMarkedObjects, bool skipSmallGeoms,
                            bool skipPlayerVehicle, bool skipWater, RayQueryFilter* filter, bool skipShells,
                            bool useTownLayers)
{
    if (int(kCollisionCellEdge + 0.1f) != 128)
        AssertFailed("cellEdgeSize == 128", __FILE__, __LINE__);
    if (!ray)
        return false;
    const CVector start = GeomPosition(ray->GetGeom());
    const CVector direction = ray->GetDirection();
    const float length = ray->GetLength();
    if (!start.IsFinite() || !direction.IsFinite() || !std::isfinite(length))
        return false;
    RayTrace trace(ray->GetGeom(), start, out, onlyMarkedObjects, skipSmallGeoms, skipPlayerVehicle, skipWater,
                   skipShells, useTownLayers, filter);
    Landscape* land = CurrentLandscape();
    const int worldSize = GetGameWorldSize();
    if (worldSize > 0)
    {
        const double ex = double(start.x) + double(direction.x) * length;
        const double ez = double(start.z) + double(direction.z) * length;
        const int limit = 1 << 30;
        WalkCells(TruncInto(start.x, 0, worldSize - 1), TruncInto(start.z, 0, worldSize - 1),
                  TruncInto(ex, -limit, limit), TruncInto(ez, -limit, limit), worldSize,
                  [&](int cx, int cz) { return trace.VisitCell(land, cx, cz); });
    }
    trace.Terrain(land);
    return trace.found;
}

bool DynamicScene::TraceSegment(const RaySegment& segment, dContactGeom& out, bool onlyMarkedObjects,
                                bool skipSmallGeoms, bool skipPlayerVehicle, bool skipWater, RayQueryFilter* filter)
{
    GeomRay* ray = MakeSegmentRay(segment);
    if (!ray)
        return false;
    const bool hit =
        TraceRay(ray, out, onlyMarkedObjects, skipSmallGeoms, skipPlayerVehicle, skipWater, filter, true, false);
    delete ray;
    return hit;
}

// ---- the geom in place

namespace {

bool Touches(dGeomID a, dGeomID b)
{
    dContactGeom contact;
    return dCollide(a, b, 1, &contact, sizeof contact) > 0;
}

struct PlaceTest
{
    dGeomID geom;
    bool skipSmall, skipPlayerVehicle, skipWater, skipShells;

    bool Statics(const CollisionCell& cell) const
    {
        for (GeomObject* record : cell.m_geoms)
            if (!IsStaticSkipped(record, skipSmall, skipWater) && Touches(geom, record->GetGeom()))
                return true;
        return false;
    }
    bool IsObjectSkipped(Obj* object) const
    {
        const PhysicObj* physic = dynamic_cast<const PhysicObj*>(object);
        if (!physic || !physic->GetBody() || IsKindOfName(object, "BlastWave"))
            return true;
        if (skipShells && IsKindOfName(object, "Shell"))
            return true;
        return skipPlayerVehicle && IsPlayerVehicleOrItsPart(object);
    }
    bool Objects(const CollisionCell& cell, int cx, int cz) const
    {
        const dSpaceID own = dGeomGetSpace(geom);
        for (int32_t id : cell.m_objectIds)
        {
            Obj* object = ResolveLinkedId(id, cx, cz);
            if (!object || IsObjectSkipped(object))
                continue;
            bool touching = false;
            // The tested geom's own space holds its own object's geoms.
            ForEachBodyGeom(static_cast<PhysicObj*>(object)->GetBody(), skipSmall, own, [&](dGeomID other) {
                touching = other != geom && Touches(geom, other);
                return !touching;
            });
            if (touching)
                return true;
        }
        return false;
    }
};

}  // namespace

bool DynamicScene::IsGeomColliding(dGeomID geom, bool skipSmallGeoms, bool skipPlayerVehicle, bool skipWater,
                                   bool skipShells)
{
    if (!geom)
        return false;
    const dReal* p = dGeomGetPosition(geom);
    const double edge = double(int(kCollisionCellEdge + 0.1f));
    const int cells = GetGameWorldSize() / 128;
    const double fx = p[0] / edge, fz = p[2] / edge;
    if (!(fx > -1.0 && fx < cells && fz > -1.0 && fz < cells))
        return false;
    // Truncation toward zero: a position just below 0 belongs to cell 0.
    const int cx = int(fx), cz = int(fz);
    Landscape* land = CurrentLandscape();
    GeomObjectLandscape* terrain = land ? land->GetLandscapeGeom() : nullptr;
    if (terrain && terrain->GetGeom() && Touches(geom, terrain->GetGeom()))
        return true;
    CollisionCell* cell = land ? land->GetCollisionCell(cx, cz) : nullptr;
    if (!cell)
    {
        WarnMissingCell(cx, cz);
        return false;
    }
    PlaceTest test{geom, skipSmallGeoms, skipPlayerVehicle, skipWater, skipShells};
    return test.Statics(*cell) || test.Objects(*cell, cx, cz);
}

// ---- ray tests against a list of geoms

int FindNearestGeomAlongRay(GeomRay* ray, const std::vector<Geom*>& geoms, dContactGeom* out)
{
    if (!ray)
        return -1;
    const CVector start = GeomPosition(ray->GetGeom());
    double best = 1.0e30;
    int nearest = -1;
    dContactGeom contact, bestContact;
    for (size_t i = 0; i < geoms.size(); ++i)
    {
        if (!geoms[i] || dCollide(ray->GetGeom(), geoms[i]->GetGeom(), 1, &contact, sizeof contact) < 1)
            continue;
        const double d = DistanceSquared(contact.pos, start);
        if (d < best)
        {
            best = d;
            nearest = int(i);
            bestContact = contact;
        }
    }
    if (nearest >= 0 && out)
        *out = bestContact;
    return nearest;
}

int TraceSegmentAgainstGeoms(const RaySegment& segment, const std::vector<Geom*>& geoms, dContactGeom* out)
{
    GeomRay* ray = MakeSegmentRay(segment);
    const int index = FindNearestGeomAlongRay(ray, geoms, out);
    delete ray;
    return index;
}

// ---- scene nodes

void DynamicScene::SyncObjectNodes(Obj* object)
{
    if (!object)
        return;
    // Every node made comes here: the list's room is kept for the next
    // call (a call made from inside finds none kept and makes its own).
    static Obj::NodeList kept;
    Obj::NodeList nodes;
    nodes.swap(kept);
    nodes.clear();
    object->CollectNodes(nodes);
    SceneGraph* scene = GetSceneGraph();
    for (SgNode* node : nodes)
    {
        if (!node)
            continue;
        node->UpdateXForms(true, false);
        if (!scene)
            continue;
        // Linking keeps a node's old cells while it is linked, so a node that
        // moved is taken out of them first.
        if (scene->IsNodeLinked(node))
            scene->UnlinkNodeFromCells(node);
        scene->LinkNodeToCells(node);
    }
    nodes.clear();
    if (nodes.capacity() > kept.capacity())
        nodes.swap(kept);
}
