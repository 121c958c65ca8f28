#pragma once
// A box wrapper; no side is ever thinner than 0.1 (the physics library's
// contacts degrade on flatter boxes).
#include "core/GeomRay.h"

class GeomBox : public Geom
{
public:
    using Geom::Geom;

    CVector GetLengths() const;
    // Each side raised to 0.1.
    void SetLengths(const CVector& sides);
};

// Each side raised to 0.1; null when memory runs out.
GeomBox* CreateGeomBox(dSpaceID space, const CVector& sides, OdeLayer::dGeomMovedCallback callback);
