#pragma once
// A geometry transform: places an inner geom (its wrapper owned here) at an
// offset. The wrapper, not the library, deletes the inner geom.
#include "core/GeomRay.h"

class GeomTransform : public Geom
{
public:
    using Geom::Geom;
    // The inner wrapper first, then the transform.
    ~GeomTransform() override;

    // Deletes the inner wrapper held (if any), then takes the new one (null
    // for none). The inner geom must be in no space.
    void SetGeom(Geom* inner);
    Geom* GetInner() const { return m_inner; }

    Geom* m_inner = nullptr;  // owned
};

// Its clean-up mode 0; null when memory runs out.
GeomTransform* CreateGeomTransform(dSpaceID space, OdeLayer::dGeomMovedCallback callback);
