#pragma once
// PhysicBody: the collision and visual shell of one rigid piece of a game
// object: collision geoms built from a model's collision shapes, a mass
// record, the model's name, the animated scene node that shows the model,
// and the physical object (the owner) whose body carries the geoms.
//
// Geoms: one geometry transform per geometry record, each holding the
// record's shape as its inner geom placed at the record's position and
// rotation, shifted by the origin shift (the model origin in the owner's
// body frame) and turned by the model rotation. Once attached, every geom's
// data is the body (a game object to the physics layer), so the collision
// code finds the body and through it the owner.
//
// Node: made from the model name once the object is loaded; every move of
// the owner places it and queues the object for one relink per frame in the
// container's node-update queue. Hidden bodies keep their node out of its
// parent (the parent saved in property 4359) and their geoms disabled.
//
// Ownership: the body owns its geoms, its records and its node; neither
// the owner nor its physics body. Rotations are (x, y, z, w) and converted
// for the physics library at each call. Server update thread only.
//
// Sections: PhysicBody.cpp (construction, the class, cells and spaces),
// PhysicBody_geoms.cpp, PhysicBody_transforms.cpp, PhysicBody_node.cpp
// (node life, placement, visibility, animation), PhysicBody_state.cpp
// (run-time XML, map passage, debug dump).
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/NodeUpdateTicket.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/PhysicBodies/ModelGeomInfo.h"
#include "core/CVector.h"
#include "core/GeomRay.h"
#include "core/Quaternion.h"
#include "ode/BodyMoveOnce.h"
#include "scene/NodeRecords.h"

#include <cstdint>
#include <ode/ode.h>
#include <vector>

class AnimatedModel;
class GeomTransform;
class PhysicBodyPrototypeInfo;
class PhysicObj;
class SgAnimatedModelNode;

class PhysicBody : public Obj, public IPhysicBody, public IPhysicBodyDump
{
    DECLARE_RTCLASS(PhysicBody)
public:
    typedef std::vector<GeomTransform*, KernelAllocator<GeomTransform*>> GeomList;
    typedef std::vector<Geom*, KernelAllocator<Geom*>> InnerGeomList;

    // The prototype's model, records and trimesh flag; one transform in
    // the root collision space.
    explicit PhysicBody(const PhysicBodyPrototypeInfo* info);
    // Model "BOX", one transform in no space, one empty record.
    PhysicBody();
    ~PhysicBody() override;

protected:
    // The default construction under another model name. A shape body that
    // a prototype makes is named for the prototype's model at once: a
    // frame's bullets by the thousand would each build "BOX" only to drop it.
    explicit PhysicBody(const CStr& modelName);

public:
    // ---- the operations a body adds
    // Each geom out of its space and into the given one.
    virtual void AddGeomsToSpace(dSpaceID space);
    virtual void DisableGeoms();
    virtual void EnableGeoms();
    // The mass record's total.
    virtual float GetMass();
    // Under the owner's id (-1 without owner links nothing).
    virtual void LinkGeomsToCells();
    virtual void UnlinkGeomsFromCells();
    virtual void RelinkGeomsToCells();
    // Not supported: assertion "0", the empty rectangle.
    virtual GeomCellRect GetCellRect();
    // Stores the action as anim and effect action; unless forced, nothing
    // more while the node already plays it; then 8704 on the node tree.
    virtual void SetAnimation(int action, bool force);
    // The sequence that follows the action's on the node's shared model.
    virtual void SetNextAnimation(int action, int next);
    // Stores the action; an action outside 0..31, or (unless forced) the
    // one playing, goes no further; then 8709 on the node tree.
    virtual void SetAnimAction(int action, bool force);
    // Stores the action; within 0..31, 8708 on the node tree.
    virtual void SetEffectAction(int action);
    virtual void SetCfg(int value);
    // A new owner is stored and the geoms attached to its body.
    virtual void SetOwner(PhysicObj* owner);
    // "Name", "Id", "Position", "Rotation", "ModelName", "Owner", then one
    // "Geom" element per geom.
    virtual void DumpToXml(XmlDocument* doc, XmlNode* element);
    // The node's model; null without node.
    virtual AnimatedModel* GetModel();
    // Every transform's inner geom (null where it has none).
    virtual void CollectInnerGeoms(InnerGeomList& out);
    virtual int GetGeomCount();
    // An index outside the geoms is a misuse: assertion, null.
    virtual GeomTransform* GetGeom(int index);
    // The records again from the node's item (or the model name), then the
    // geoms from them.
    virtual void RebuildGeomInfos();

    // ---- Obj
    rtClass* GetFamilyClass() const override;
    bool CanHaveChild(const rtClass* childClass) const override;
    void SetPassed() override;
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    void SetBelong(int belong) override;
    // SetVisible and SetInvisible.
    void EnableUpdating() override;
    void DisableUpdating() override;
    void UpdateNodeTransform() override;
    // Whether the node should be placed after a geom moved by that body
    // move: once per body move (BodyMoveOnce).
    bool TakeNodeMove(uint32_t move) { return m_nodeMove.Take(move); }
    void UpdateNodeInScene() override;
    void SyncNode() override;
    void CollectNodes(NodeList& nodes) override;
    void PostLoadStep2() override;

    // ---- IPhysicBody, IPhysicBodyDump
    Obj* GetOwnerObj() const override;
    CVector GetPosition() const override;
    CVector GetDirection() const override;
    void DumpBodyPhysicInfo(XmlDocument* doc, XmlNode* element) override { DumpToXml(doc, element); }

    // ---- geoms (PhysicBody_geoms.cpp)
    // The geoms anew from the records (a kind outside 1..5 is logged,
    // asserted and keeps an empty transform), attached, the records kept.
    void CreateGeoms(const ModelGeomInfos& records);
    void DestroyGeoms();
    // The records replaced and re-applied to the geoms there are (spheres
    // and boxes resized), keeping the origin shift.
    void SetGeomSizes(const ModelGeomInfos& records);
    // Every geom gets the body as data and the owner's body; all static in
    // contacts for an owner whose body is off and does not auto-disable.
    void AttachGeomsToOwner();
    void SetGeomsStaticInContacts();
    void SetModelName(const CStr& name) { m_modelName = name; }
    const CStr& GetModelName() const { return m_modelName; }
    void SetTrimeshAllowed(bool allowed) { m_trimeshAllowed = allowed; }
    bool IsTrimeshAllowed() const { return m_trimeshAllowed; }
    const ModelGeomInfos& GetGeomInfos() const { return m_geomInfos; }
    const GeomList& GetGeoms() const { return m_geoms; }
    PhysicObj* GetOwner() const { return m_owner; }
    // -1 without owner.
    int GetOwnerId() const;
    const dMass& GetMassRecord() const { return m_mass; }

    // ---- transforms (PhysicBody_transforms.cpp)
    Quaternion GetRotation() const;
    CVector GetGeomOrigin() const;
    void SetGeomOrigin(const CVector& shift);
    CVector GetModelOrigin() const;
    void SetModelOrigin(const CVector& point);
    void SetGeomsRotation(const Quaternion& rotation);
    Quaternion GetModelRotation() const;
    Quaternion GetModelWorldRotation() const;
    void SetModelRotation(const Quaternion& rotation);
    CVector GetModelDirection() const;
    CVector GetModelWorldDirection() const;
    void SetDirection(const CVector& direction);
    // The owner's position setter first, then every geom.
    void SetPosition(const CVector& position);
    void SetRotation(const Quaternion& rotation);

    // ---- node (PhysicBody_node.cpp)
    // A new node of the model name at the model's place, the stored
    // actions and configuration re-applied, linked into the scene.
    void RebuildNode();
    void ReloadModel(const CStr& name);
    // The body takes the node (an animated model node only) and its item's
    // name as model name; null empties the model name.
    void SetNode(SgNode* node);
    void ReleaseNode();
    // The node goes to another owner (a splinter of a lost part): the body
    // forgets it without deleting it and answers it; null without node.
    SgAnimatedModelNode* HandOverNode();
    SgAnimatedModelNode* GetNode() const { return m_node; }
    void PlaceNode(const CVector& position, const Quaternion& rotation);
    void SetVisible() { EnableUpdating(); }
    void SetInvisible() { DisableUpdating(); }
    // -1 without node or playing sequence, else the action playing.
    int GetCurrentAnimation() const;
    // The node's current frame; 0 without node or animation.
    int GetNodeItemValue() const;
    // Stopped: out of the scene's updating set; else back in it, resumed
    // from the last frame's time.
    void SetNodeInUpdateList(bool stopped);
    // Property 8710: the list for a free body or an owner the physics moves,
    // an empty list otherwise.
    void SetNodeFlags(const SequenceList& list);
    // Property 8706 (skin); 0 without node.
    int SetNodeIntProperty(int value);
    // -1 without node.
    int GetNodeIntProperty() const;
    int GetAnimAction() const { return m_animAction; }
    int GetEffectAction() const { return m_effectAction; }
    int GetCfg() const { return m_cfg; }
    bool IsAnimationStopped() const { return m_animationStopped; }
    int GetAnimationTime() const { return m_animTime; }
    bool IsNodeDirty() const { return m_nodeDirty; }

    // Registers the body classes with the kernel, those not yet registered.
    static void RegisterClasses();

protected:
    // Through the scene graph when there is one.
    void DeleteCurrentNode();
    // The property on the node and every descendant, parents before their
    // children's children.
    void SetNodeTreeProperty(int id, const void* value);

    CStr m_modelName;
    dMass m_mass;
    GeomList m_geoms;  // owned
    float m_scaleFactor = 1.0f;
    SgAnimatedModelNode* m_node = nullptr;  // owned
    int32_t m_cfg = 0;
    ModelGeomInfos m_geomInfos;
    bool m_trimeshAllowed = false;
    PhysicObj* m_owner = nullptr;
    bool m_nodeDirty = true;
    BodyMoveOnce m_nodeMove;  // the body move that last placed the node
    NodeUpdateTicket m_nodeTicket;  // the node update last queued
    int32_t m_animAction = 0;
    int32_t m_effectAction = 0;
    bool m_animationStopped = false;
    int32_t m_animTime = 0;  // ms
};
