#pragma once
// DummyObject: the plainest physical game object, a model with a physics
// body and nothing else. Prefabs place them as scenery with a model of
// their own, torn-off vehicle parts become them, and particle effects throw
// their splinters (ParticleSplinter) as them. The prototype may start the
// body disabled ("DisablePhysics") and the collision switched off
// ("DisableGeometry"); an object without physics may collide as a triangle
// mesh, one with physics may not.
//
// Made only through the prototype (the class record and Clone refuse).
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "core/stringqel.h"

class SgNode;

class DummyObjectPrototypeInfo : public SimplePhysicObjPrototypeInfo
{
public:
    // The simple object's keys, then "DisablePhysics" and "DisableGeometry";
    // the collision kind becomes the model's own shapes and
    // "CollisionTrimeshAllowed" follows "DisablePhysics".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    bool m_disablePhysics = false;   // "DisablePhysics": the body starts disabled
    bool m_disableGeometry = false;  // "DisableGeometry": the collision starts off
};

class DummyObject : public SimplePhysicObj, public IDummyObject
{
    DECLARE_RTCLASS(DummyObject)
public:
    static const ScriptMethodBinding s_scriptMethods[];

    explicit DummyObject(const DummyObjectPrototypeInfo* info);
    ~DummyObject() override;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    DummyObjectPrototypeInfo* GetPrototypeInfo() const override;

    // ---- properties: "ModelName" 44 (saved when it differs from the
    // prototype's "ModelFile")
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;
    static PropertyTable s_properties;
    static void RegisterPropertyNames();

    // The body shows the model: its geoms rebuilt, the radius from the
    // model's box, the mass and the scale applied again.
    void SetModelName(const CStr& name) override;
    // The body takes the node over; its geoms are the placements given, or
    // one box of the node's bounding box without them.
    void InitFromNode(SgNode* node, const ModelGeomInfos* placements);

    const CStr& GetModelName() const { return m_modelName; }

private:
    // The radius half the model's box diagonal (kept within [1, 1e30]).
    void ApplyModelRadius();

    CStr m_modelName;
};
