// Geoms: the moved-callback, the static-in-contacts flag, the typed owner,
// the setters that tell the geom it moved, and destruction.
#include "ode/OdeLayerRecords.h"

#include "core/KernelAlloc.h"
#include "core/Log.h"

#include <cmath>
#include <cstdint>

namespace OdeLayer {

namespace {

uint64_t g_bindingStamp = 1;
uint64_t g_watchedStamp = 1;

}  // namespace

void AdvanceBindingStamp()
{
    ++g_bindingStamp;
}

void AdvanceWatchedStamp()
{
    ++g_watchedStamp;
}

// ---- geoms

GeomRecord* FindGeom(dGeomID geom)
{
    return GetRegistry().geoms.Find(geom);
}

void CallGeomMoved(dGeomID geom)
{
    GeomRecord* record = FindGeom(geom);
    if (!record)
        return;
    if (record->watched)
        AdvanceWatchedStamp();
    if (record->moved)
        record->moved(geom);
}

namespace {

// The geom's record to set one field in. Clearing a field of a geom without
// a record changes nothing: no record is made for it (every object's cell
// sphere is made without a callback, a frame's bullets by the thousand).
GeomRecord* RecordToSet(dGeomID geom, bool clearing)
{
    return clearing ? FindGeom(geom) : &GetRegistry().geoms.FindOrAdd(geom);
}

}  // namespace

void dGeomSetMovedCallback(dGeomID geom, dGeomMovedCallback callback)
{
    if (GeomRecord* record = RecordToSet(geom, !callback))
        record->moved = callback;
}

dGeomMovedCallback dGeomGetMovedCallback(dGeomID geom)
{
    GeomRecord* record = FindGeom(geom);
    return record ? record->moved : nullptr;
}

void dGeomSetStaticInContacts(dGeomID geom, int flag)
{
    if (GeomRecord* record = RecordToSet(geom, flag == 0))
        record->staticInContacts = flag != 0;
}

int dGeomIsStaticInContacts(dGeomID geom)
{
    GeomRecord* record = FindGeom(geom);
    return record && record->staticInContacts ? 1 : 0;
}

dBodyID dGeomGetContactBody(dGeomID geom)
{
    if (dGeomIsStaticInContacts(geom))
        return nullptr;
    dBodyID body = ::dGeomGetBody(geom);
    BodyRecord* record = body ? FindBody(body) : nullptr;
    return record && record->list == LIST_PARKED ? nullptr : body;
}

void dGeomSetObjectData(dGeomID geom, Object* object)
{
    ::dGeomSetData(geom, object);
    if (GeomRecord* record = RecordToSet(geom, !object))
        record->kind = object ? DATA_OBJECT : DATA_NONE;
}

void dGeomSetProxyData(dGeomID geom, GeomUserData* proxy)
{
    ::dGeomSetData(geom, proxy);
    if (GeomRecord* record = RecordToSet(geom, !proxy))
        record->kind = proxy ? DATA_PROXY : DATA_NONE;
}

Object* dGeomGetObject(dGeomID geom)
{
    GeomRecord* record = FindGeom(geom);
    return record && record->kind == DATA_OBJECT ? static_cast<Object*>(::dGeomGetData(geom)) : nullptr;
}

GeomUserData* dGeomGetProxy(dGeomID geom)
{
    GeomRecord* record = FindGeom(geom);
    return record && record->kind == DATA_PROXY ? static_cast<GeomUserData*>(::dGeomGetData(geom)) : nullptr;
}

void dGeomSetPosition(dGeomID geom, dReal x, dReal y, dReal z)
{
    ::dGeomSetPosition(geom, x, y, z);
    CallGeomMoved(geom);
}

void dGeomSetRotation(dGeomID geom, const dMatrix3 r)
{
    ::dGeomSetRotation(geom, r);
    CallGeomMoved(geom);
}

void dGeomSetQuaternion(dGeomID geom, const dQuaternion q)
{
    ::dGeomSetQuaternion(geom, q);
    CallGeomMoved(geom);
}

void dGeomSetBody(dGeomID geom, dBodyID body)
{
    // A geom on no body put on none changes nothing: every object's new
    // geoms are so bound before they have an owner.
    if (!body && geom && !::dGeomGetBody(geom))
        return;
    AdvanceBindingStamp();
    ::dGeomSetBody(geom, body);
    // Bound to a held body, the geom is one of those the hold's end tells:
    // an owner that binds its parts' geoms and then places its body tells
    // each of them once, from where the body ends. It stands where the body
    // is already, so its watchers hear of it now.
    if (HoldBodyMove(body))
    {
        const GeomRecord* record = FindGeom(geom);
        if (record && record->watched)
            AdvanceWatchedStamp();
        return;
    }
    CallGeomMoved(geom);
}

void dGeomBoxSetLengths(dGeomID geom, dReal lx, dReal ly, dReal lz)
{
    ::dGeomBoxSetLengths(geom, lx, ly, lz);
    CallGeomMoved(geom);
}

void dGeomSphereSetRadius(dGeomID geom, dReal radius)
{
    ::dGeomSphereSetRadius(geom, radius);
    CallGeomMoved(geom);
}

void dGeomCapsuleSetParams(dGeomID geom, dReal radius, dReal length)
{
    ::dGeomCapsuleSetParams(geom, radius, length);
    CallGeomMoved(geom);
}

void dGeomCylinderSetParams(dGeomID geom, dReal radius, dReal length)
{
    ::dGeomCylinderSetParams(geom, radius, length);
    CallGeomMoved(geom);
}

void dGeomPlaneSetParams(dGeomID geom, dReal a, dReal b, dReal c, dReal d)
{
    ::dGeomPlaneSetParams(geom, a, b, c, d);
    CallGeomMoved(geom);
}

void dGeomRaySetLength(dGeomID geom, dReal length)
{
    ::dGeomRaySetLength(geom, length);
    CallGeomMoved(geom);
}

namespace {

// Below this squared length a direction is noise, and at zero the library
// stops the process while normalising it.
const dReal kShortestRayDirection2 = 1e-12;

bool IsUsableRayDirection(dReal dx, dReal dy, dReal dz)
{
    if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(dz))
        return false;
    return dx * dx + dy * dy + dz * dz >= kShortestRayDirection2;
}

}  // namespace

void dGeomRaySet(dGeomID geom, dReal px, dReal py, dReal pz, dReal dx, dReal dy, dReal dz)
{
    // Rays are aimed along directions computed all over the game; one bad
    // direction costs a query, never the process.
    if (!IsUsableRayDirection(dx, dy, dz))
    {
        KLOGF(LOG_LEVEL_INFO,
              "Warning: ray direction (%g, %g, %g) refused: not finite or too short; the ray keeps its place and "
              "direction",
              double(dx), double(dy), double(dz));
        return;
    }
    ::dGeomRaySet(geom, px, py, pz, dx, dy, dz);
    CallGeomMoved(geom);
}

void dGeomDestroy(dGeomID geom)
{
    AdvanceBindingStamp();
    Registry& r = GetRegistry();
    // A transform with clean-up on takes its inner geom with it, behind the
    // layer's back: that record goes too, or a geom made in its memory
    // would inherit it.
    if (geom && !r.geoms.empty() && ::dGeomGetClass(geom) == dGeomTransformClass)
    {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        GeomRecord inner;
        if (::dGeomTransformGetCleanup(geom) && r.geoms.Erase(::dGeomTransformGetGeom(geom), &inner) &&
            inner.watched)
            AdvanceWatchedStamp();
#pragma GCC diagnostic pop
    }
    GeomRecord erased;
    if (r.geoms.Erase(geom, &erased) && erased.watched)
        AdvanceWatchedStamp();
    ::dGeomDestroy(geom);
}

namespace {

// The records of every geom the space's clean-up destroys, sub-spaces' too.
void DropSpaceRecords(dSpaceID space)
{
    if (!::dSpaceGetCleanup(space))
        return;
    Registry& r = GetRegistry();
    const int n = ::dSpaceGetNumGeoms(space);
    for (int i = 0; i < n; ++i)
    {
        dGeomID g = ::dSpaceGetGeom(space, i);
        if (::dGeomIsSpace(g))
            DropSpaceRecords(reinterpret_cast<dSpaceID>(g));
        r.geoms.Erase(g);
    }
}

}  // namespace

void dSpaceDestroy(dSpaceID space)
{
    AdvanceBindingStamp();
    // The geoms its clean-up destroys may be watched ones.
    AdvanceWatchedStamp();
    if (!GetRegistry().geoms.empty())
        DropSpaceRecords(space);
    GetRegistry().geoms.Erase(reinterpret_cast<dGeomID>(space));
    ::dSpaceDestroy(space);
}

void dSpaceAdd(dSpaceID space, dGeomID geom)
{
    AdvanceBindingStamp();
    ::dSpaceAdd(space, geom);
}

void dSpaceRemove(dSpaceID space, dGeomID geom)
{
    AdvanceBindingStamp();
    ::dSpaceRemove(space, geom);
}

uint64_t dGeomBindingStamp()
{
    return g_bindingStamp;
}

void dGeomWatchPlacement(dGeomID geom)
{
    if (!geom)
        return;
    GetRegistry().geoms.FindOrAdd(geom).watched = true;
    AdvanceWatchedStamp();
}

int dGeomIsWatched(dGeomID geom)
{
    const GeomRecord* record = FindGeom(geom);
    return record && record->watched ? 1 : 0;
}

uint64_t dWatchedGeomStamp()
{
    return g_watchedStamp;
}

}  // namespace OdeLayer
