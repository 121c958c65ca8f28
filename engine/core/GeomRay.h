#pragma once
// Geometry wrappers over the physics library (ODE): Geom holds one physics
// geometry, GeomRay a ray used for ray queries by the physics scene, the
// vehicles and the AI.
//
// A wrapper owns its geometry: destroying the wrapper destroys the geometry.
// Wrappers live in kernel memory; creation answers null when it fails.

#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/OrientedBox.h"

#include <ode/ode.h>

class Object;

// The landscape cells a geometry is linked to; -1, -1 at the start means
// none.
struct GeomCellRect
{
    int startX = -1;
    int startY = -1;
    int endX = -1;
    int endY = -1;
};

class Geom
{
public:
    KERNEL_ALLOCATED

    Geom() {}
    virtual ~Geom();
    Geom(const Geom&) = delete;
    Geom& operator=(const Geom&) = delete;

    dGeomID GetGeom() const { return m_geom; }
    // The geometry's current axis-aligned box (the physics library brings it
    // up to date first); an empty accumulating box without a geometry.
    AABB GetAABB() const;

    dGeomID m_geom = nullptr;
    int m_reserved[2] = {0, 0};
    GeomCellRect m_cells;
};

class GeomRay : public Geom
{
public:
    float GetLength() const;
    void SetLength(float length);
    // The unit direction (the third column of the ray's rotation).
    CVector GetDirection() const;
    // Keeps the start point (the geometry's position) and turns the ray.
    void SetDirection(const CVector& direction);
};

// A ray of the given length in the space, its owner kept as the geometry's
// object (OdeLayer::dGeomGetObject) and its category and collide bits 0xffff; null when memory runs out.
GeomRay* CreateGeomRay(dSpaceID space, Object* owner, float length);
