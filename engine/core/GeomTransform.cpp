#include "core/GeomTransform.h"

// Geom transforms are deprecated in ODE in favour of geom offsets; the
// physic bodies' shapes are built on them all the same.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

GeomTransform* CreateGeomTransform(dSpaceID space, OdeLayer::dGeomMovedCallback callback)
{
    return MakeGeomWrapper<GeomTransform>(
        [&] {
            dGeomID geom = dCreateGeomTransform(space);
            dGeomTransformSetCleanup(geom, 0);
            return geom;
        },
        callback);
}

GeomTransform::~GeomTransform()
{
    SetGeom(nullptr);
}

void GeomTransform::SetGeom(Geom* inner)
{
    // The transform lets go of the old geom before it is destroyed, so it
    // never holds a dead one.
    dGeomTransformSetGeom(m_geom, nullptr);
    delete m_inner;
    m_inner = inner;
    if (inner)
        dGeomTransformSetGeom(m_geom, inner->GetGeom());
}

#pragma GCC diagnostic pop
