#pragma once
// PhysicObj: the game object with one rigid body in the physics world, and
// the base of every object that moves physically.
//
// Transforms: the object's position is its origin; the body sits at the
// mass centre, origin + m_massCenterOffset turned by the rotation. Rotations
// are (x, y, z, w) here and reordered at every physics call. Forward is +Z.
//
// Activity: game code asks for state changes (Request*) at any time; the
// container applies them once a frame (FlushDeferredState) in a fixed order.
// A body the world puts to sleep reports it through its enabled callback;
// a sleeping object then keeps its collision space switched on only while an
// active landscape collision cell lies under it, so bodies at rest cost
// nothing. The landscape's cell pass tells the object when a cell under it
// turns active or inactive (AddActiveCell, RemoveActiveCell).
//
// Sections: PhysicObj.cpp (construction, transforms, forces, properties),
// PhysicObj_activity.cpp, PhysicObj_xml.cpp, PhysicObj_script.cpp.
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "core/CVector.h"
#include "core/GeomRay.h"
#include "core/Quaternion.h"
#include "landscape/WorldHost.h"
#include "ode/BodyMoveOnce.h"

#include <cstddef>
#include <cstdint>
#include <ode/ode.h>

class GeomSphere;
class GeomUserData;
class QuerySphereGeom;

class PhysicObjPrototypeInfo : public PrototypeInfo
{
public:
    // The base keys, then "IntersectionRadius" and "LookRadius".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override = 0;

    float m_intersectionRadius = 0.0f;
    float m_lookRadius = 0.0f;
};

// Bits of PhysicObj's pending requests.
enum PhysicRequestBits
{
    PHYSIC_REQUEST_ROTATION = 1,
    PHYSIC_REQUEST_POSITION = 2,
    PHYSIC_REQUEST_ENABLE = 4,
    PHYSIC_REQUEST_DISABLE = 8,
    PHYSIC_REQUEST_DISABLE_WITH_COLLISION = 16,
    PHYSIC_REQUEST_WAKE = 32,
};

// Bit of PhysicObj's flag word beside the landscape's PhysicObjFlags.
const uint32_t PHYSICOBJ_STATIC_COLLISION = 4;

// The ids of PhysicObj's own properties.
enum PhysicObjPropertyId
{
    PHYSICOBJ_PROPERTY_POS = 4,
    PHYSICOBJ_PROPERTY_ROT = 5,
    PHYSICOBJ_PROPERTY_SKIN = 45,
};

class PhysicObj : public Obj, public IPhysicObj, public IPhysicObjDump
{
    DECLARE_RTCLASS(PhysicObj)
public:
    static const ScriptMethodBinding s_scriptMethods[];

    // The body in the physics world, the look sphere when the prototype's
    // look radius exceeds 0.01, and the cell sphere (radius 1).
    explicit PhysicObj(const PhysicObjPrototypeInfo* info);
    ~PhysicObj() override;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;

    PhysicObjPrototypeInfo* GetPrototypeInfo() const override;
    void SetPassed() override;
    void Remove() override;

    // ---- properties: "Pos" 4, "Rot" 5, "Skin" 45
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;
    static PropertyTable s_properties;
    // The property names and the "relinks to collision cells" counter (on,
    // count 0).
    static void RegisterPropertyNames();
    // The AI function "AIGetCurPos": the object's position.
    static AIParam AIGetCurPos(const Obj* object);

    void Update(float frameTime, int updateMode) override;
    void FlushDeferredState() override;
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    void EnableUpdating() override;
    void DisableUpdating() override;
    // The body's mass box through the landscape's debug drawing.
    void SyncNode() override;
    // The intersection sphere when the prototype's radius exceeds 0.01.
    void PostLoadStep1() override;
    void PostLoadStep2() override;

    // ---- IPhysicObj
    CVector GetLinearVelocity() const override;
    SgNode* GetVisibilityNode() const override { return nullptr; }

    // ---- transforms and motion
    virtual float GetMass();
    virtual void SetPosition(const CVector& position);
    virtual void SetRotation(const Quaternion& rotation);
    virtual CVector GetDirection();
    // A zero or non-finite direction leaves the rotation as it is.
    virtual void SetDirection(const CVector& direction);
    // The rotation whose rows are up × dir, up and dir.
    virtual void SetDirectionAndUp(const CVector& direction, const CVector& up);
    virtual CVector GetNodePosition();
    virtual void RequestEnable();
    virtual void RequestEnableIfAsleep();
    virtual void RequestDisableWithCollision();
    virtual void RequestDisable();
    virtual void RequestRotation(const Quaternion& rotation);
    virtual void RequestPosition(const CVector& position);
    // Moves the body so that the origin lands on the position.
    virtual void SetPositionImpl(const CVector& position);
    // Turns the body about the origin, which stays where it was.
    virtual void SetRotationImpl(const Quaternion& rotation);
    virtual void SetLinearVelocity(const CVector& velocity);

    // ---- activity (PhysicObj_activity.cpp)
    virtual void DisableBody();
    virtual void EnableBody();
    virtual void DisableCollision(bool alsoMark);
    virtual void EnableCollision(bool alsoMark);
    virtual void LinkToCells();
    virtual void UnlinkFromCells();
    virtual void RefreshCellLinks();
    // Whether a geom moved by the body move numbered move should refresh
    // the cell links: once per body move (BodyMoveOnce).
    bool TakeCellMove(uint32_t move) { return m_cellMove.Take(move); }
    // While set, moves of the body leave the nodes of the bodies it owns
    // where they are: an owner that moves its body several times in one
    // change places them itself, once, after the last move.
    bool HoldsBodyNodes() const { return m_holdBodyNodes; }
    void SetHoldBodyNodes(bool hold) { m_holdBodyNodes = hold; }
    virtual void MarkCellsTouched();
    virtual GeomCellRect GetCellRect();
    // Adopts another object's space; an own space goes.
    virtual void SetSpace(dSpaceID space);
    virtual void DebugDrawIntersection();
    virtual void SetUpdatingByODE(bool on);
    virtual void SetSkin(int skin) { m_skin = skin; }
    virtual bool IsVisible() { return false; }
    virtual void HideBodyFromContacts();
    virtual void ShowBodyToContacts();
    virtual void SetGeomsPosition(const CVector& position);
    virtual void SetGeomsRotation(const Quaternion& rotation);
    // Moves the object while the physics world does not; nothing here.
    virtual void UpdateOwnMotion(float /*frameTime*/) {}
    // The container's physics dump writes each physical object through this.
    void DumpPhysicInfo(XmlDocument* doc, XmlNode* node) override;

    void DisableBodyNow();
    // Whether a sleeping object's collision is on: on while an active cell
    // lies under it. Every cell looked at is marked touched.
    void RelinkToCells();
    void SetBodyEnabledMark(bool enabled);
    void AddActiveCell();
    void RemoveActiveCell();
    void ResetActiveCells();
    // A simple space of its own when it has none and owns its spaces, or
    // always with force; the object owns the new space from then on (one it
    // owned before goes once its geoms moved over).
    void CreateOwnSpace(bool force);
    // A fresh own space handed to the parts (SetSpace); the space owned
    // before goes once its geoms moved over.
    void CreateOwnSpaceForParts();
    void RelinkToSpace(dSpaceID parent);
    void ApplyStaticCollisionBits();
    void ResetCollisionBits();
    void MarkStaticCollision();
    void SetStayAsleep() { m_stayAsleep |= 1; }
    // The physics layer's enabled callback of every object's body.
    static void OnBodyStateChanged(dBodyID body);

    // ---- non-virtual transforms and forces
    CVector GetPosition() const;
    Quaternion GetRotation() const;
    CVector GetBodyPosition() const;
    void SetBodyPosition(const CVector& position);
    // The mass-centre offset turned by the body's rotation (body position =
    // position + this).
    CVector WorldMassCenterOffset() const;
    CVector GetRequestedPosition() const;
    Quaternion GetRequestedRotation() const;
    // SetRotation with current ⊗ rotation.
    void Rotate(const Quaternion& rotation);
    CVector LocalToWorld(const CVector& point) const;
    CVector GetAngularVelocityImpl() const;
    void SetAngularVelocityImpl(const CVector& velocity);
    void SetForce(const CVector& force);
    void SetTorque(const CVector& torque);
    void AddForce(const CVector& force);
    void AddTorque(const CVector& torque);
    void AddForceAtPos(const CVector& force, const CVector& point);
    void AddForceAtRelPos(const CVector& force, const CVector& point);
    // A torque in object axes.
    void AddBodyVector(const CVector& torque);
    // The force calls with the impulse divided by the AI's frame time;
    // nothing while that is 0.001 s or less.
    void AddImpulse(const CVector& impulse);
    void AddImpulseAtPos(const CVector& impulse, const CVector& point);
    void AddImpulseAtRelPos(const CVector& impulse, const CVector& point);
    // Thresholds as speeds (the body keeps their squares); idle time 0.
    void SetAutoDisable(bool on, float linearThreshold, float angularThreshold, int steps);
    bool IsUpdatingByODE() const { return m_updatingByODE != 0; }
    bool IsCollisionEnabled() const { return (m_physicFlags & PHYSICOBJ_COLLISION_ON) != 0; }
    uint32_t GetPhysicFlags() const { return m_physicFlags; }
    int GetActiveCellCount() const { return m_activeCellCount; }
    int GetSkin() const { return m_skin; }
    const CVector& GetMassCenterOffset() const { return m_massCenterOffset; }
    // Keeps the origin in place: the body and the transforms' inner geoms
    // move instead.
    void SetMassCenterOffset(const CVector& offset);
    // Clamped into [1, 1e30].
    void SetCellRadius(float radius);
    void SetGeomsEnabled(bool enabled);

    dBodyID GetBody() const { return m_body; }
    dSpaceID GetSpace() const { return m_space; }
    bool IsSpaceOwner() const { return m_isSpaceOwner; }
    uint32_t GetPendingChanges() const { return m_pendingChanges; }
    GeomUserData* GetIntersection() const { return m_intersection; }
    QuerySphereGeom* GetLookGeom() const { return m_lookGeom; }
    GeomSphere* GetCellGeom() const { return m_cellGeom; }

    // The class set every look sphere gets a copy of.
    static void AddLookClass(const rtClass* record);

protected:
    void AddRequest(uint32_t bit);
    // Undoes the old offset on the transforms' inner geoms and applies the
    // new one.
    void ShiftTransformedGeoms(const CVector& delta);
    // A simple space in the main space, or the secondary one while the main
    // one is locked.
    dSpaceID MakeSimpleSpace() const;
    void DestroyOwnSpace();
    void RetireSpace(dSpaceID previous, dSpaceID successor);
    void DetachContactJoints();

    uint32_t m_pendingChanges = 0;
    Quaternion m_pendingRotation;
    CVector m_pendingPosition{0, 0, 0};
    uint32_t m_stayAsleep = 0;
    CVector m_massCenterOffset{0, 0, 0};
    dSpaceID m_space = nullptr;
    bool m_isSpaceOwner = true;
    dBodyID m_body = nullptr;
    GeomUserData* m_intersection = nullptr;  // one reference held
    QuerySphereGeom* m_lookGeom = nullptr;   // owned
    GeomSphere* m_cellGeom = nullptr;        // owned
    uint32_t m_physicFlags = PHYSICOBJ_BODY_ENABLED | PHYSICOBJ_COLLISION_ON;
    int32_t m_updatingByODE = 1;
    int32_t m_activeCellCount = 0;
    BodyMoveOnce m_cellMove;  // the body move that last refreshed the cell links
    bool m_bodyWasEnabled = true;
    bool m_holdBodyNodes = false;  // HoldsBodyNodes
    int32_t m_skin = 0;
};

// ---- positions of any object (a physics body, a physical object, else a
// default)
CVector GetObjectPosition(Obj* object);
CVector GetObjectMassCenter(Obj* object);
CVector GetObjectLinearVelocity(Obj* object);
CVector GetObjectDirection(Obj* object);
// Nearest to the point first, by each object's GetPosition. Ids that name
// no live physical object are never dereferenced: they go last, in their
// given order.
void SortObjectIdsByDistance(int* ids, size_t count, const CVector& point);
