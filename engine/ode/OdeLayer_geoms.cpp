// Geoms: the moved-callback, the static-in-contacts flag, the typed owner,
// the setters that tell the geom it moved, and destruction.
#include "ode/OdeLayerRecords.h"

#include <cstdint>

namespace OdeLayer {

// ---- the records' table

size_t GeomRecordTable::Home(dGeomID geom) const
{
    // Fibonacci hashing: the top bits of the address times 2^64 / phi.
    return size_t((uint64_t(reinterpret_cast<uintptr_t>(geom)) * 0x9E3779B97F4A7C15ull) >> m_shift);
}

GeomRecord* GeomRecordTable::Find(dGeomID geom)
{
    if (m_entries.empty() || !geom)
        return nullptr;
    const size_t mask = m_entries.size() - 1;
    for (size_t i = Home(geom);; i = (i + 1) & mask)
    {
        Entry& entry = m_entries[i];
        if (entry.geom == geom)
            return &entry.record;
        if (!entry.geom)
            return nullptr;
    }
}

GeomRecord& GeomRecordTable::FindOrAdd(dGeomID geom)
{
    // A null geom marks a free slot: it gets a scratch record.
    static GeomRecord scratch;
    if (!geom)
    {
        scratch = GeomRecord();
        return scratch;
    }
    // At most half full, so that probes stay short.
    if ((m_count + 1) * 2 > m_entries.size())
        Grow();
    const size_t mask = m_entries.size() - 1;
    size_t i = Home(geom);
    while (m_entries[i].geom && m_entries[i].geom != geom)
        i = (i + 1) & mask;
    Entry& entry = m_entries[i];
    if (!entry.geom)
    {
        entry.geom = geom;
        entry.record = GeomRecord();
        ++m_count;
    }
    return entry.record;
}

void GeomRecordTable::Erase(dGeomID geom)
{
    if (m_entries.empty() || !geom)
        return;
    const size_t mask = m_entries.size() - 1;
    size_t gap = Home(geom);
    while (m_entries[gap].geom != geom)
    {
        if (!m_entries[gap].geom)
            return;
        gap = (gap + 1) & mask;
    }
    // Each follower whose home is not between the gap and itself (going
    // round) would be lost past the gap: it moves into it.
    for (size_t j = (gap + 1) & mask; m_entries[j].geom; j = (j + 1) & mask)
    {
        const size_t home = Home(m_entries[j].geom);
        const bool stays = gap <= j ? (gap < home && home <= j) : (gap < home || home <= j);
        if (stays)
            continue;
        m_entries[gap] = m_entries[j];
        gap = j;
    }
    m_entries[gap] = Entry();
    --m_count;
}

void GeomRecordTable::Grow()
{
    RecordVector<Entry> old;
    old.swap(m_entries);
    const size_t size = old.empty() ? 64 : old.size() * 2;
    m_entries.assign(size, Entry());
    m_shift = 64;
    for (size_t s = size; s > 1; s >>= 1)
        --m_shift;
    m_count = 0;
    for (const Entry& entry : old)
        if (entry.geom)
            FindOrAdd(entry.geom) = entry.record;
}

// ---- geoms

GeomRecord* FindGeom(dGeomID geom)
{
    return GetRegistry().geoms.Find(geom);
}

void CallGeomMoved(dGeomID geom)
{
    GeomRecord* record = FindGeom(geom);
    if (record && record->moved)
        record->moved(geom);
}

void dGeomSetMovedCallback(dGeomID geom, dGeomMovedCallback callback)
{
    GetRegistry().geoms.FindOrAdd(geom).moved = callback;
}

dGeomMovedCallback dGeomGetMovedCallback(dGeomID geom)
{
    GeomRecord* record = FindGeom(geom);
    return record ? record->moved : nullptr;
}

void dGeomSetStaticInContacts(dGeomID geom, int flag)
{
    GetRegistry().geoms.FindOrAdd(geom).staticInContacts = flag != 0;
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
    GetRegistry().geoms.FindOrAdd(geom).kind = object ? DATA_OBJECT : DATA_NONE;
}

void dGeomSetProxyData(dGeomID geom, GeomUserData* proxy)
{
    ::dGeomSetData(geom, proxy);
    GetRegistry().geoms.FindOrAdd(geom).kind = proxy ? DATA_PROXY : DATA_NONE;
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
    ::dGeomSetBody(geom, body);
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

void dGeomRaySet(dGeomID geom, dReal px, dReal py, dReal pz, dReal dx, dReal dy, dReal dz)
{
    ::dGeomRaySet(geom, px, py, pz, dx, dy, dz);
    CallGeomMoved(geom);
}

void dGeomDestroy(dGeomID geom)
{
    GetRegistry().geoms.Erase(geom);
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
    if (!GetRegistry().geoms.empty())
        DropSpaceRecords(space);
    GetRegistry().geoms.Erase(reinterpret_cast<dGeomID>(space));
    ::dSpaceDestroy(space);
}

}  // namespace OdeLayer
