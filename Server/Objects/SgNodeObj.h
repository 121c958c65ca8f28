#pragma once
// SgNodeObj: the simplest visible game object: no physics, one scene node
// made from a model name and placed at a position and rotation of its own.
// LightObj derives from it.
//
// The node is owned: it is built by PostLoadStep2, rebuilt whenever the
// model name changes and deleted with the object through the scene graph.
// Without a model name there is no node; the stored pose waits for the next
// one. Made only through the prototype (direct creation and Clone refuse).
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "core/CVector.h"
#include "core/Quaternion.h"

class SgNode;

class SgNodeObjPrototypeInfo : public PrototypeInfo
{
public:
    // The base keys first (false when they fail), then "ModelFile".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    CStr m_modelFile;  // "ModelFile": the model the node is made of; empty: no node
};

class SgNodeObj : public Obj
{
    DECLARE_RTCLASS(SgNodeObj)
public:
    static const ScriptMethodBinding s_scriptMethods[];

    explicit SgNodeObj(const SgNodeObjPrototypeInfo* info);
    ~SgNodeObj() override;

    Object* Clone() override;
    SgNodeObjPrototypeInfo* GetPrototypeInfo() const override;

    // "Pos" (4), "Rot" (5) and "ModelFile" (44), saved when they differ from
    // their defaults (zero, identity, the prototype's model).
    static void RegisterPropertyNames();
    static PropertyTable s_properties;
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;

    // Relinks a moved node into the scene's cells.
    void Update(float frameTime, int updateMode) override;
    void PostLoadStep2() override;

    // Store the pose; a node present takes it at once.
    virtual void SetPosition(const CVector& position);
    virtual void SetRotation(const Quaternion& rotation);
    const CVector& GetPosition() const { return m_position; }
    const Quaternion& GetRotation() const { return m_rotation; }

    // Stores the model name and rebuilds the node.
    void SetSgNode(const CStr& modelName);
    // The node anew from the model name at the stored pose; none for an
    // empty name or a model that makes no node.
    void BuildNode();
    void DeleteNode();
    SgNode* GetNode() const { return m_node; }
    const CStr& GetModelName() const { return m_modelName; }
    bool IsNodeChanged() const { return m_nodeChanged; }

private:
    SgNode* m_node = nullptr;         // owned
    CStr m_modelName;                 // the prototype's model file to start with
    CVector m_position{0, 0, 0};      // world units
    Quaternion m_rotation;            // identity to start with
    bool m_nodeChanged = false;       // the node moved since its last relink
};
