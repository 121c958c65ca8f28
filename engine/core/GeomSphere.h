#pragma once
// A sphere wrapper, the sensing sphere of objects and proxies; its radius is
// never below 0.1.
#include "core/GeomRay.h"

class GeomSphere : public Geom
{
public:
    using Geom::Geom;

    float GetRadius() const;
    // Raised to 0.1; a radius that is not a finite number becomes 0.1 (and
    // is logged), so no NaN shape reaches the contacts.
    void SetRadius(float radius);
};

// The radius as SetRadius takes it; null when memory runs out.
GeomSphere* CreateGeomSphere(dSpaceID space, OdeLayer::dGeomMovedCallback callback, float radius);
