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
// object or a node: a sensor sphere and a box geom, both carrying the proxy
// as their data (kind "collision proxy" of the physics layer), and what they
// stand for. The last released reference clears and frees it.
#include "core/CMatrix.h"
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

class GeomBox;
class SgNode;

// What a collision proxy stands for.
enum GeomOwnerKind
{
    GEOM_OWNER_NONE,
    GEOM_OWNER_OBJECT,            // the game object of the owner id
    GEOM_OWNER_STATIC_OBSTACLES,  // the scene graph's stand-in for the level's obstacle boxes
    GEOM_OWNER_NODE,              // a scene node (SgNode), not a game object
};

// What GeomUserData::GetOwner answers: the live game object, or the
// address of what else the proxy stands for with its kind, so that no
// caller takes a scene node for a game object.
struct GeomOwner
{
    GeomOwnerKind kind = GEOM_OWNER_NONE;
    Object* object = nullptr;  // GEOM_OWNER_OBJECT: the game object (an Obj of the object container)
    void* address = nullptr;   // the other kinds
};

// Makes the sensor sphere of a proxy: passive mode, the proxy it senses
// for, radius. The game logic points it at its query-space sphere maker.
typedef Geom* (*SensorSphereMaker)(int passiveMode, GeomUserData* proxy, float radius);

class GeomUserData
{
public:
    KERNEL_ALLOCATED

    // Every field at its default: no geoms, no owner.
    GeomUserData() {}
    // The collision proxy of a level's static obstacle box (its placement,
    // unit axes and corners): a box of the corners' extent (each side at
    // least 0.1) at the box's position, turned by its axes, and a sensor
    // sphere around it; owned by the current scene graph's stand-in for
    // static obstacles. (landscape library)
    explicit GeomUserData(const OrientedBox& obstacle);
    // The proxy of a scene node: with a model item, a box of the model's
    // bounding box placed by the node and a sensor sphere around it; without
    // one, only the node as owner. (landscape library)
    explicit GeomUserData(SgNode* node);
    // The proxy of a physical object, from what it reads of the object: its
    // id, its body (the sensor sphere rides on it) and its prototype's
    // "IntersectionRadius". (game-logic library)
    GeomUserData(int32_t ownerId, dBodyID body, float intersectionRadius);
    ~GeomUserData() { Clear(); }
    GeomUserData(const GeomUserData&) = delete;
    GeomUserData& operator=(const GeomUserData&) = delete;

    // The maker of the sensor spheres of proxies made afterwards; answers
    // the previous one. Without one a sphere wrapper in no space is made.
    static SensorSphereMaker SetSensorSphereMaker(SensorSphereMaker maker);

    int AddRef() { return ++m_refCount; }
    // The last reference clears and frees the record; answers the count
    // left.
    int Release();
    // No owner id, no owner.
    void Init();
    // Deletes the sphere and the box wrappers (and so their geoms).
    void Clear();
    // Both geoms (those there are) on or off.
    void Enable();
    void Disable();
    // The sphere's radius, position and rotation (x, y, z, w); 0, the origin
    // and the identity without a sphere.
    float GetRadius() const;
    CVector GetPosition() const;
    Quaternion GetRotation() const;
    // The sphere's box grown to include the box's; with neither, an empty
    // accumulating box.
    AABB GetAABB() const;

    // ---- the owner (game-logic library: the object container's lookup)
    // The game object of the owner id while its slot holds it under the
    // same serial; null otherwise (and always for owner id -1).
    Object* GetLiveOwner() const;
    // The owner address with its kind when the owner id is -1, else the live
    // owner (none when it is gone).
    GeomOwner GetOwner() const;
    // The live owner's linear velocity; the zero vector without one.
    CVector GetOwnerVelocity() const;
    // Nothing while disabled or while the live owner's node was not found
    // visible this frame; otherwise the box (or, without one, the sphere)
    // through the landscape's debug drawing.
    void DebugDraw() const;

    int32_t m_refCount = 0;    // the references held (cells, nodes, owners)
    bool m_enabled = true;
    Geom* m_sphere = nullptr;  // owned
    GeomBox* m_box = nullptr;  // owned; obstacle and node proxies only
    int32_t m_ownerId = -1;    // the owning game object, -1 none
    void* m_owner = nullptr;   // what the proxy stands for when there is no owner id
    GeomOwnerKind m_ownerKind = GEOM_OWNER_NONE;

private:
    // The box of the given sides at position, turned by rotation, and the
    // sensor sphere of half its diagonal (from the sides it really got)
    // at the same place.
    void MakeBoxAndSphere(const CVector& sides, const CVector& position, const Quaternion& rotation);
    // The sensor sphere carrying this proxy; false when none could be made.
    bool MakeSphere(float radius);
};

// The matrix whose first three columns are the three axis vectors; every
// other element is zero.
CMatrix MatrixFromAxes(const CVector& a0, const CVector& a1, const CVector& a2);
