#pragma once
// Static collision geometry and collision proxies over the physics library.
//
// GeomObject holds one physics geom of the level's still geometry (water,
// terrain, static models, pass-map boxes, roads) with the mesh buffers it
// owns and the rectangle of landscape collision cells it lies in. The geom
// is switched on only while it has users (the active cells that hold it),
// so the physics step never tests geometry that nothing is near. The owner
// calls GeomObject::Release once and then deletes the object; destruction
// itself runs only the Object clean-up.
//
// GeomUserData is the reference-counted collision proxy of an obstacle, an
// object or a node: a bounding sphere and a box geom and what they stand
// for. The last released reference clears and frees it.
#include "core/GeomRay.h"
#include "core/OrientedBox.h"
#include "core/Quaternion.h"
#include "core/clazz.h"

#include <cstdint>
#include <ode/ode.h>

class GeomObject : public Object
{
    DECLARE_RTCLASS(GeomObject)
public:
    GeomObject() {}
    // A fresh object of the same kind with every default (no geom).
    Object* Clone() override;

    // Stores the geom: category bit 0 only, collide bits all but bit 0 (so
    // static geometry never tests static geometry), this object as the
    // geom's data, and the geom disabled while there is no user.
    void SetGeom(dGeomID geom);
    // The first user enables the geom when the object allows it.
    void AddUser();
    // The last user disables the geom.
    void RemoveUser();
    // The rectangle of collision cells: first column and row, last column
    // and row (inclusive).
    void SetCellBounds(int x0, int y0, int x1, int y1);
    // With m_releaseGeom, destroys the geom and its mesh data; in every case
    // frees the vertex and index buffers. Not the reference-count release of
    // Object: geometry objects are not reference counted.
    void Release();

    dGeomID GetGeom() const { return m_geom; }
    void DisableGeom()
    {
        if (m_geom)
            dGeomDisable(m_geom);
    }
    // Switches the geom on only when the object allows it.
    void EnableGeom()
    {
        if (m_geom && m_enableAllowed)
            dGeomEnable(m_geom);
    }
    void SetEnableAllowed(bool allowed) { m_enableAllowed = allowed; }

    float m_localOffset[3] = {0, 0, 0};
    Quaternion m_localRotation;  // x, y, z, w
    dTriMeshDataID m_triMeshData = nullptr;
    float* m_vertices = nullptr;   // float triples, kernel memory, owned
    int32_t* m_indices = nullptr;  // three per triangle, kernel memory, owned
    bool m_releaseGeom = true;
    dGeomID m_geom = nullptr;
    bool m_enableAllowed = true;
    int32_t m_cellRect[4] = {0, 0, -1, -1};  // x0, y0, x1, y1
    int32_t m_userCount = 0;
};

// A flat two-triangle mesh over one 32-unit water cell.
class GeomObjectWater : public GeomObject
{
    DECLARE_RTCLASS(GeomObjectWater)
public:
    Object* Clone() override;
};

// The terrain height field of the whole level; in no cell.
class GeomObjectLandscape : public GeomObject
{
    DECLARE_RTCLASS(GeomObjectLandscape)
public:
    Object* Clone() override;
};

// A collision mesh or primitive of a static scene model.
class GeomObjectStatics : public GeomObject
{
    DECLARE_RTCLASS(GeomObjectStatics)
public:
    Object* Clone() override;
};

// The box over one unpassable square of the player pass map.
class GeomObjectPassCell : public GeomObject
{
    DECLARE_RTCLASS(GeomObjectPassCell)
public:
    Object* Clone() override;
};

class RoadNode;

// The surface mesh of one road node.
class GeomObjectRoad : public GeomObject
{
    DECLARE_RTCLASS(GeomObjectRoad)
public:
    Object* Clone() override;

    RoadNode* m_roadNode = nullptr;
};

class GeomUserData
{
public:
    KERNEL_ALLOCATED

    GeomUserData() {}
    ~GeomUserData() { Clear(); }
    GeomUserData(const GeomUserData&) = delete;
    GeomUserData& operator=(const GeomUserData&) = delete;

    int AddRef() { return ++m_refCount; }
    // The last reference clears and frees the record; answers the count
    // left.
    int Release();
    // Deletes the sphere and the box wrappers (and so their geoms).
    void Clear();
    // The sphere's box grown to include the box's; with neither, an empty
    // accumulating box.
    AABB GetAABB() const;

    int32_t m_refCount = 0;
    bool m_enabled = true;
    Geom* m_sphere = nullptr;
    Geom* m_box = nullptr;
    int32_t m_ownerId = -1;    // the owning game object, -1 none
    void* m_owner = nullptr;   // what the proxy stands for when there is no owner id
};

// (x, y, z, w) into the physics library's (w, x, y, z) order and back.
void ToPhysicsQuaternion(const Quaternion& q, dQuaternion out);
Quaternion FromPhysicsQuaternion(const dQuaternion q);
