/*
 * Creates and resizes sphere geoms, passing each requested radius through one helper that enforces
 * the minimum.
 */
#include "core/GeomSphere.h"

#include "core/Log.h"

#include <cmath>

namespace {

const float kMinRadius = 0.1f;

dReal Radius(float radius)
{
    // Tested apart from the minimum, since a NaN compares false with everything and would pass the
    // check below unchanged.
    if (!std::isfinite(radius))
    {
        KLOG(LOG_LEVEL_INFO, "Warning: sphere geom radius is not a number, 0.1 taken");
        return kMinRadius;
    }
    return radius < kMinRadius ? kMinRadius : radius;
}

}  // namespace

GeomSphere* CreateGeomSphere(dSpaceID space, OdeLayer::dGeomMovedCallback callback, float radius)
{
    return MakeGeomWrapper<GeomSphere>([&] { return dCreateSphere(space, Radius(radius)); }, callback);
}

float GeomSphere::GetRadius() const
{
    return float(dGeomSphereGetRadius(m_geom));
}

void GeomSphere::SetRadius(float radius)
{
    OdeLayer::dGeomSphereSetRadius(m_geom, Radius(radius));
}
