/*
 * Implements the base geom wrapper and the ray built on it. Reads come straight from ODE, while
 * moves, turns and resizes go through OdeLayer, where the constructor has registered the moved
 * callback. Rotations pass through the two converters at the end, because the engine keeps w last
 * and ODE keeps it first.
 */
#include "core/GeomRay.h"

#include "core/Serialization.h"
#include "core/Xml.h"

#include <cinttypes>
#include <cstdio>

Geom::Geom(dGeomID geom, OdeLayer::dGeomMovedCallback callback) : m_geom(geom)
{
    OdeLayer::dGeomSetMovedCallback(geom, callback);
    dGeomSetCategoryBits(geom, 0xFFFF);
    dGeomSetCollideBits(geom, 0xFFFF);
}

Geom::~Geom()
{
    // Null when a derived destructor has already destroyed the geom, as GeomTriMesh does; without
    // the test it would be destroyed twice.
    if (m_geom)
        OdeLayer::dGeomDestroy(m_geom);
}

void Geom::SaveToXml(XmlDocument* /*document*/, XmlNode* element) const
{
    if (!element)
        return;
    const dReal* p = dGeomGetPosition(m_geom);
    CStr text;
    VectorToStr(text, CVector(float(p[0]), float(p[1]), float(p[2])));
    element->SetAttribute("Position", text.c_str());
    QuaternionToStr(text, GetQuaternion());
    element->SetAttribute("Rotation", text.c_str());
    element->SetAttribute("Enabled", IsEnabled() ? "1" : "0");
    // The whole address: a 32-bit number would cut it on 64-bit.
    char space[32];
    std::snprintf(space, sizeof(space), "%" PRIuPTR, reinterpret_cast<uintptr_t>(GetSpace()));
    element->SetAttribute("Space", space);
}

Quaternion Geom::GetQuaternion() const
{
    dQuaternion q;
    dGeomGetQuaternion(m_geom, q);
    return FromPhysicsQuaternion(q);
}

void Geom::SetQuaternion(const Quaternion& q)
{
    dQuaternion out;
    ToPhysicsQuaternion(q, out);
    OdeLayer::dGeomSetQuaternion(m_geom, out);
}

void Geom::SetBody(dBodyID body)
{
    OdeLayer::dGeomSetBody(m_geom, body);
}

void Geom::AddToSpace(dSpaceID space)
{
    // An ODE geom belongs to one space at a time, so it leaves the old one before it joins the
    // next.
    if (dSpaceID current = dGeomGetSpace(m_geom))
        OdeLayer::dSpaceRemove(current, m_geom);
    if (space)
        OdeLayer::dSpaceAdd(space, m_geom);
}

AABB Geom::GetAABB() const
{
    AABB box;
    if (!m_geom)
        return box;
    dReal b[6];
    dGeomGetAABB(m_geom, b);
    // ODE lists the box as min and max per axis (x, x, y, y, z, z), so even indices are minimums
    // and odd ones maximums.
    box.min = CVector(float(b[0]), float(b[2]), float(b[4]));
    box.max = CVector(float(b[1]), float(b[3]), float(b[5]));
    return box;
}

GeomRay* CreateGeomRay(dSpaceID space, OdeLayer::dGeomMovedCallback callback, float length)
{
    return MakeGeomWrapper<GeomRay>([&] { return dCreateRay(space, length); }, callback);
}

float GeomRay::GetLength() const
{
    return float(dGeomRayGetLength(m_geom));
}

void GeomRay::SetLength(float length)
{
    OdeLayer::dGeomRaySetLength(m_geom, length);
}

CVector GeomRay::GetDirection() const
{
    // ODE's rotation is 3 rows of 4; the direction is column 2.
    const dReal* r = dGeomGetRotation(m_geom);
    return CVector(float(r[2]), float(r[6]), float(r[10]));
}

void GeomRay::SetDirection(const CVector& direction)
{
    // The call below sets start and direction together, so the current start is passed back in to
    // leave it unchanged.
    const dReal* p = dGeomGetPosition(m_geom);
    OdeLayer::dGeomRaySet(m_geom, p[0], p[1], p[2], direction.x, direction.y, direction.z);
}

void ToPhysicsQuaternion(const Quaternion& q, dQuaternion out)
{
    // The identity (0, 0, 0, 1) becomes (1, 0, 0, 0).
    out[0] = q.w;
    out[1] = q.x;
    out[2] = q.y;
    out[3] = q.z;
}

Quaternion FromPhysicsQuaternion(const dQuaternion q)
{
    return Quaternion(float(q[1]), float(q[2]), float(q[3]), float(q[0]));
}
