/*
 * Wraps the library's capsule; the getters ask the library each time instead of keeping a copy of
 * the sizes.
 */
#include "core/GeomCCylinder.h"

GeomCCylinder* CreateGeomCCylinder(dSpaceID space, OdeLayer::dGeomMovedCallback callback, float radius,
                                   float length)
{
    return MakeGeomWrapper<GeomCCylinder>([&] { return dCreateCapsule(space, radius, length); }, callback);
}

float GeomCCylinder::GetRadius() const
{
    // The library call fills both values, so the unneeded one is dropped.
    dReal radius, length;
    dGeomCapsuleGetParams(m_geom, &radius, &length);
    return float(radius);
}

float GeomCCylinder::GetLength() const
{
    dReal radius, length;
    dGeomCapsuleGetParams(m_geom, &radius, &length);
    return float(length);
}
