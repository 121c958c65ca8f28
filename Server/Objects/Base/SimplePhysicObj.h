#pragma once
// SimplePhysicObj: the physical object with exactly one body part, a
// PhysicBody its prototype makes from the model and the collision kind, and
// the base of most single-body game objects (shells, chests, breakables,
// prefabs, dummies and others). It adds the body's collision primitives,
// the mass set-up (a mass below 0.001 is logged and becomes 1), a uniform
// scale, and a dead timer that removes the object after a time, optionally
// only once it is no longer drawn.
//
// Lifetime: the object owns its body (made in the constructor, the owner
// set to the object) and the copy of the prototype's primitives. Like its
// base it is abstract: its class cannot be created or cloned.
//
// Sections: SimplePhysicObj.cpp (prototype info, bodies, mass, scale, the
// body's forwarding), SimplePhysicObj_state.cpp (properties, dead timer,
// run-time XML, scripts).
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/PhysicBodies/ModelGeomInfo.h"

class PhysicBody;

// How a prototype's body is made (SimplePhysicObjPrototypeInfo's kind).
enum SimpleCollisionKind
{
    SIMPLE_COLLISION_NONE = 0,
    SIMPLE_COLLISION_BOX = 1,
    SIMPLE_COLLISION_SPHERE = 2,
    SIMPLE_COLLISION_CYLINDER = 3,  // no body of its own: a disabled box
    SIMPLE_COLLISION_RAY = 4,
    SIMPLE_COLLISION_OBSOLETE = 5,
    SIMPLE_COLLISION_MODEL = 6,  // the model's own shapes
};

class SimplePhysicObjPrototypeInfo : public PhysicObjPrototypeInfo
{
public:
    // PhysicObj's keys, then "Mass" (when present), "ModelFile" and
    // "CollisionTrimeshAllowed".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The primitives from the model's shapes, the size and radius from the
    // model (the element's "Size" and "Radius" win), then the kind applied
    // again when one is set.
    void LoadFromModel(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override = 0;

    // A new body for an object of the prototype, by collision kind: 1 box,
    // 2 sphere, 4 ray of 1000, 6 generic with the primitives' geoms; the
    // others are asserted and give a box whose geoms are disabled. A body
    // without geoms gets a unit box; every geom's data is the body.
    virtual PhysicBody* CreatePhysicBody() const;
    // Stores the kind; 6 keeps the model's primitives, 1 and 2 have one box
    // of m_size or one sphere of m_radius, the others none (5 asserted).
    void SetCollisionKind(int kind);
    // "Box", "Sphere" and "Cylinder" are 1, 2 and 3; any other name answers
    // kind unchanged.
    static int KindFromName(const CStr& name, int kind);

    ModelGeomInfos m_primitives;       // from the model, or the kind's one shape
    bool m_trimeshAllowed = false;     // "CollisionTrimeshAllowed": the model's mesh may collide
    int m_collisionKind = SIMPLE_COLLISION_NONE;  // SimpleCollisionKind, set by the subclasses
    CStr m_modelFile;                  // "ModelFile", empty by default
    CVector m_size{0, 0, 0};           // "Size" of the box kind, metres; the model's first shape by default
    float m_radius = 1.0f;             // "Radius" of the sphere kind, metres; half the model's height by default
    float m_mass = 1.0f;               // "Mass", kg, 1 by default; below 0.001 objects use 1
};

// The ids of SimplePhysicObj's own properties.
enum SimplePhysicObjPropertyId
{
    SIMPLEPHYSICOBJ_PROPERTY_MASS = 6,
    SIMPLEPHYSICOBJ_PROPERTY_NODE_SCALE = 7,
};

class SimplePhysicObj : public PhysicObj
{
    DECLARE_RTCLASS(SimplePhysicObj)
public:
    static const ScriptMethodBinding s_scriptMethods[];

    // The prototype's primitives and body, then the mass set-up.
    explicit SimplePhysicObj(const SimplePhysicObjPrototypeInfo* info);
    ~SimplePhysicObj() override;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;

    SimplePhysicObjPrototypeInfo* GetPrototypeInfo() const override;
    void SetPassed() override;
    void Remove() override;
    void SetBelong(int belong) override;
    void EnableUpdating() override;
    void DisableUpdating() override;

    // ---- properties: "Mass" 6, "NodeScale" 7 (SimplePhysicObj_state.cpp)
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;
    static PropertyTable s_properties;
    static void RegisterPropertyNames();

    // The dead timer after PhysicObj's update.
    void Update(float frameTime, int updateMode) override;
    // After PhysicObj's part: the dead timer and the body's "PhysicBody"
    // element.
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    void UpdateNodeTransform() override;
    void UpdateNodeInScene() override;
    void CollectNodes(NodeList& nodes) override;
    // Nothing while the body's node was not drawn this frame.
    void SyncNode() override;
    void PostLoadStep1() override;
    // The cells, the body's own second step, the skin and the saved scale
    // (the mass as it is).
    void PostLoadStep2() override;

    // ---- PhysicObj
    CVector GetNodePosition() override;
    void DisableCollision(bool alsoMark) override;
    void EnableCollision(bool alsoMark) override;
    void LinkToCells() override;
    void UnlinkFromCells() override;
    void RefreshCellLinks() override;
    void SetSpace(dSpaceID space) override;
    void SetSkin(int skin) override;
    // The body's node was drawn in the current frame.
    bool IsVisible() override;

    // ---- its own operations
    // Removes the object once the time ran out; with testVisibility not
    // while its node is still drawn. Joins the updating list.
    virtual void SetDeadTimer(int milliseconds, bool testVisibility);
    // The body's animation action; force restarts one already playing.
    virtual void SetNodeAction(int action, bool force);
    virtual void SetNextForAnimation(int action, int nextAction);
    // The body's geoms in the object's space and its mass on the object's
    // body (a mass below 0.001 is logged and becomes a unit sphere of 1);
    // the cell radius from the body's model (15 without one).
    virtual void SetupBody();

    // The body's total mass, then SetupBody.
    void SetMassValue(float mass);
    // The primitives, the geoms and the node scaled to the uniform scale
    // (also the mass by the cube of the change with scaleMass). A scale
    // that is not a finite number above 0 is refused with a line.
    void SetScale(float scale, bool scaleMass);
    void RebuildPrimitives();
    void SetPrimitives(const ModelGeomInfos& primitives);
    void RecreateGeomsFromPrimitives(const ModelGeomInfos& primitives);

    PhysicBody* GetPhysicBody() const { return m_physicBody; }
    const ModelGeomInfos& GetPrimitives() const { return m_primitives; }
    float GetScale() const { return m_scale; }
    bool IsDeadTimerActive() const { return m_deadTimeActive; }
    float GetDeadTimer() const { return m_deadTimer; }
    bool GetTestVisibility() const { return m_testVisibility; }

protected:
    // The body's mass record for that total (a simple body's shape).
    void SetBodyTotalMass(float mass);
    // The first primitive's position as the mass-centre offset.
    void ApplyFirstPrimitiveOffset();

    PhysicBody* m_physicBody = nullptr;  // owned
    ModelGeomInfos m_primitives;
    float m_scale = 1.0f;
    bool m_deadTimeActive = false;
    float m_deadTimer = 0.0f;  // seconds left
    bool m_testVisibility = false;
};
