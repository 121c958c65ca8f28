#pragma once
// A capped-cylinder wrapper (the library's capsule, axis along local z);
// its sizes are taken as given.
#include "core/GeomRay.h"

class GeomCCylinder : public Geom
{
public:
    using Geom::Geom;

    float GetRadius() const;
    // The length of the cylinder between the caps.
    float GetLength() const;
};

// Null when memory runs out.
GeomCCylinder* CreateGeomCCylinder(dSpaceID space, OdeLayer::dGeomMovedCallback callback, float radius,
                                   float length);
