#pragma once
// Geometry wrappers over the physics library (ODE). Every collision shape of
// the game is one Geom around one ODE geom; the kinds (GeomBox, GeomSphere,
// GeomCCylinder, GeomRay, GeomTransform, GeomTriMesh) add their shape's
// accessors and whatever they own beside the geom.
//
// A wrapper owns its geometry: destroying the wrapper destroys the geometry
// (it does not unlink it from the collision cells; the owner unlinks first).
// Wrappers live in kernel memory; a creator answers null when the wrapper
// cannot be allocated, and then no geom is made. Every setter that moves,
// turns, resizes or re-bodies the geom goes through the physics layer, so
// the geom's moved-callback runs after it.
//
// The cell operations (ComputeCellRect ... MarkCellsChanged) walk the
// current level's collision-cell grid and are defined beside the grid, in
// the landscape library; without a landscape nothing is linked.
#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/OrientedBox.h"
#include "core/Quaternion.h"
#include "ode/OdeLayer.h"

#include <cstdint>
#include <ode/ode.h>

class XmlDocument;
class XmlNode;

// The rectangle of landscape collision cells a geom is linked into: first
// column (x) and row (z), last column and row, inclusive. Empty while
// x1 < x0; a new geom's is (0, 0, -1, -1).
struct GeomCellRect
{
    int32_t x0 = 0;
    int32_t z0 = 0;
    int32_t x1 = -1;
    int32_t z1 = -1;

    bool operator==(const GeomCellRect& o) const { return x0 == o.x0 && z0 == o.z0 && x1 == o.x1 && z1 == o.z1; }
    bool operator!=(const GeomCellRect& o) const { return !(*this == o); }
};

class Geom
{
public:
    KERNEL_ALLOCATED

    // Takes the geom, stores the callback in the layer's record of it (null
    // for none) and sets its category and collide bits to 0xFFFF.
    Geom(dGeomID geom, OdeLayer::dGeomMovedCallback callback);
    virtual ~Geom();
    Geom(const Geom&) = delete;
    Geom& operator=(const Geom&) = delete;

    // "Position" ("%.3f %.3f %.3f"), "Rotation" ("%.4f %.4f %.4f %.4f",
    // x y z w), "Enabled" ("1" or "0") and "Space" (the space's address as
    // an unsigned decimal) as attributes of the element.
    virtual void SaveToXml(XmlDocument* document, XmlNode* element) const;

    dGeomID GetGeom() const { return m_geom; }
    // (x, y, z, w); the library's order is converted both ways.
    Quaternion GetQuaternion() const;
    void SetQuaternion(const Quaternion& q);
    void SetBody(dBodyID body);
    dSpaceID GetSpace() const { return dGeomGetSpace(m_geom); }
    // Out of its current space (if any) and into the given one (if any).
    void AddToSpace(dSpaceID space);
    void Enable() { dGeomEnable(m_geom); }
    void Disable() { dGeomDisable(m_geom); }
    bool IsEnabled() const { return dGeomIsEnabled(m_geom) != 0; }
    // The library's class number (dSphereClass, dBoxClass, ...).
    int GetClass() const { return dGeomGetClass(m_geom); }
    // Contact joints on this geom then push only the other side.
    void SetStaticInContacts() { OdeLayer::dGeomSetStaticInContacts(m_geom, 1); }
    GeomCellRect GetCellRect() const { return m_cellRect; }
    // The geometry's current axis-aligned box (the library brings it up to
    // date first).
    AABB GetAABB() const;

    // ---- collision cells (landscape/Geom_cells.cpp)
    // The cells under the geom's box (x and z divided by the cell edge,
    // truncated toward zero, clamped into the grid); counts one "relinks
    // to collision cells". A box whose minimum lies past its maximum, or
    // that is not finite, is logged and collapsed. Empty without a level.
    GeomCellRect ComputeCellRect() const;
    // Nothing for id -1. Otherwise stores the given rectangle (or the
    // computed one when null) and adds the id to each of its cells.
    void LinkToCells(int32_t id, const GeomCellRect* rect);
    // Nothing for id -1. Otherwise takes the id out of every cell of the
    // stored rectangle, which stays as it was.
    void UnlinkFromCells(int32_t id);
    // Unlinks and links again only when the computed rectangle differs from
    // the stored one.
    void RelinkToCells(int32_t id);
    // Marks every cell of the stored rectangle changed.
    void MarkCellsChanged();

    dGeomID m_geom;
    GeomCellRect m_cellRect;
};

// The wrapper's memory first, then the geom: when the memory is not there
// no geom is made. make() answers the new geom.
template <class T, class Make>
T* MakeGeomWrapper(Make make, OdeLayer::dGeomMovedCallback callback)
{
    void* memory = T::operator new(sizeof(T));
    if (!memory)
        return nullptr;
    return new (memory) T(make(), callback);
}

class GeomRay : public Geom
{
public:
    using Geom::Geom;

    float GetLength() const;
    void SetLength(float length);
    // The unit direction (the third column of the ray's rotation).
    CVector GetDirection() const;
    // Keeps the start point (the geometry's position) and turns the ray.
    void SetDirection(const CVector& direction);
};

// A ray of the given length in the space (null: none); null when memory
// runs out.
GeomRay* CreateGeomRay(dSpaceID space, OdeLayer::dGeomMovedCallback callback, float length);

// (x, y, z, w) into the physics library's (w, x, y, z) order and back.
void ToPhysicsQuaternion(const Quaternion& q, dQuaternion out);
Quaternion FromPhysicsQuaternion(const dQuaternion q);
