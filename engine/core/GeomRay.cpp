#include "core/GeomRay.h"

#include "ode/OdeLayer.h"

Geom::~Geom()
{
    if (m_geom)
        OdeLayer::dGeomDestroy(m_geom);
}

AABB Geom::GetAABB() const
{
    AABB box;
    if (!m_geom)
        return box;
    dReal b[6];
    dGeomGetAABB(m_geom, b);
    box.min = CVector(float(b[0]), float(b[2]), float(b[4]));
    box.max = CVector(float(b[1]), float(b[3]), float(b[5]));
    return box;
}

GeomRay* CreateGeomRay(dSpaceID space, Object* owner, float length)
{
    GeomRay* ray = new GeomRay;
    if (!ray)
        return nullptr;
    ray->m_geom = dCreateRay(space, length);
    OdeLayer::dGeomSetObjectData(ray->m_geom, owner);
    dGeomSetCategoryBits(ray->m_geom, 0xffff);
    dGeomSetCollideBits(ray->m_geom, 0xffff);
    return ray;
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
    const dReal* p = dGeomGetPosition(m_geom);
    OdeLayer::dGeomRaySet(m_geom, p[0], p[1], p[2], direction.x, direction.y, direction.z);
}
