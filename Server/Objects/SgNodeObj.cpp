/*
 * Puts a single model into the scene as a game object that can be placed, turned and given another
 * model by C++ code, properties or Lua. The object keeps position, rotation and model name itself,
 * and the scene node is built from them, so values set before the node exists are not lost and a
 * rebuilt node stands where the old one did. All three routes end in SetPosition, SetRotation and
 * SetSgNode. The first two pass the value on to a live node and mark it changed, and Update then
 * relinks it in the scene graph. The node is first built in PostLoadStep2, unless SetSgNode comes
 * earlier, and is deleted with the object.
 */
#include "Server/Objects/SgNodeObj.h"

#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/PropertyIds.h"
#include "core/Assert.h"
#include "core/XmlFile.h"
#include "scene/SceneGraph.h"
#include "scene/SgNode.h"
#include "script/ScriptContext.h"

#include <cstdint>

bool SgNodeObjPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PrototypeInfo::LoadFromXML(doc, element))
        return false;
    XmlGetAttributeString(m_modelFile, element, "ModelFile");
    return true;
}

Obj* SgNodeObjPrototypeInfo::CreateObject()
{
    return new SgNodeObj(this);
}

namespace {

Object* CreateSgNodeObjDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* SgNodeObjBase()
{
    return Obj::GetStaticClass();
}

// ---- script methods: Lua raises with longjmp, so no stub holds a CStr
// across a call that can raise.

SgNodeObj* SgNodeObjSelf(IScriptContext& context)
{
    return static_cast<SgNodeObj*>(context.GetObject(0, "SgNodeObj"));
}

bool ScriptSetPosition(IScriptContext& context)
{
    SgNodeObj* self = SgNodeObjSelf(context);
    const CVector position = context.GetVector(1);
    if (self)
        self->SetPosition(position);
    return true;
}

bool ScriptGetPosition(IScriptContext& context)
{
    SgNodeObj* self = SgNodeObjSelf(context);
    // Without an object the script still gets a value, the zero vector, so the call returns one
    // result either way.
    context.PushVector(self ? self->GetPosition() : CVector(0, 0, 0));
    return true;
}

bool ScriptSetRotation(IScriptContext& context)
{
    SgNodeObj* self = SgNodeObjSelf(context);
    const Quaternion rotation = context.GetQuaternion(1);
    if (self)
        self->SetRotation(rotation);
    return true;
}

bool ScriptGetRotation(IScriptContext& context)
{
    SgNodeObj* self = SgNodeObjSelf(context);
    context.PushQuaternion(self ? self->GetRotation() : Quaternion());
    return true;
}

// The temporary string lives and dies inside this helper, after the stub's last call that can
// raise; a longjmp across it would skip its destructor. A null name is ignored, while an empty one
// goes through and takes the model away.
void SgNodeObjSetModel(SgNodeObj* self, const char* name)
{
    if (self && name)
        self->SetSgNode(CStr(name));
}

bool ScriptSetSgNode(IScriptContext& context)
{
    SgNodeObj* self = SgNodeObjSelf(context);
    const char* name = context.GetString(1);
    SgNodeObjSetModel(self, name);
    return true;
}

}  // namespace

// The empty entry closes the table, so new methods go before it.
const ScriptMethodBinding SgNodeObj::s_scriptMethods[] = {
    ScriptMethodBinding("SetPosition", ScriptSetPosition, "void", "const CVector& pos", "Sets position of SgNode"),
    ScriptMethodBinding("GetPosition", ScriptGetPosition, "CVector", "void", "Gets position of SgNodet"),
    ScriptMethodBinding("SetRotation", ScriptSetRotation, "void", "const Quaternion& rot",
                        "Sets rotation quaternion of SgNode"),
    ScriptMethodBinding("GetRotation", ScriptGetRotation, "Quaternion", "void",
                        "Gets rotation quaternion of SgNode"),
    ScriptMethodBinding("SetSgNode", ScriptSetSgNode, "void", "const CStr& modelName",
                        "Create SgNode with specified model name"),
    ScriptMethodBinding(),
};

rtClass SgNodeObj::s_rtClass = {"SgNodeObj", sizeof(SgNodeObj), &CreateSgNodeObjDirectly, &SgNodeObjBase, -1,
                                SgNodeObj::s_scriptMethods, 0};

PropertyTable SgNodeObj::s_properties(&Obj::s_properties);

// The prototype must not be null. Its model is only a starting value, and no node is made yet, so
// loading can still replace the name without building a node twice.
SgNodeObj::SgNodeObj(const SgNodeObjPrototypeInfo* info) : Obj(info), m_modelName(info->m_modelFile) {}

SgNodeObj::~SgNodeObj()
{
    DeleteNode();
}

Object* SgNodeObj::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

SgNodeObjPrototypeInfo* SgNodeObj::GetPrototypeInfo() const
{
    return dynamic_cast<SgNodeObjPrototypeInfo*>(Obj::GetPrototypeInfo());
}

// Each id has its case in the setter, the getter and the default getter below. A new property
// needs all three, or it falls through to Obj.
void SgNodeObj::RegisterPropertyNames()
{
    s_properties.RegisterProperty("Pos", PropertyIds::Pos, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("Rot", PropertyIds::Rot, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("ModelFile", PropertyIds::ModelFile, PROPERTY_SAVE_IF_CHANGED);
}

bool SgNodeObj::SetPropertyById(int id, const AIParam& value)
{
    switch (id)
    {
    // Goes through the setters rather than the fields, so a node already in the scene follows the
    // change.
    case PropertyIds::Pos:
        SetPosition(value.GetVector());
        return true;
    case PropertyIds::Rot:
        SetRotation(value.GetQuaternion());
        return true;
    case PropertyIds::ModelFile:
        SetSgNode(value.ToString());
        return true;
    default:
        return Obj::SetPropertyById(id, value);
    }
}

bool SgNodeObj::GetPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case PropertyIds::Pos:
        // Answers from the stored values, so it works without a node too.
        value.SetVector(m_position);
        return true;
    case PropertyIds::Rot:
        value.SetQuaternion(m_rotation);
        return true;
    case PropertyIds::ModelFile:
        value.SetString(m_modelName);
        return true;
    default:
        return Obj::GetPropertyValueById(id, value);
    }
}

bool SgNodeObj::GetDefaultPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case PropertyIds::Pos:
        value.SetVector(CVector(0, 0, 0));
        return true;
    case PropertyIds::Rot:
        value.SetQuaternion(Quaternion());
        return true;
    case PropertyIds::ModelFile:
    {
        const SgNodeObjPrototypeInfo* info = GetPrototypeInfo();
        // The default is the prototype's model, not an empty name, so an object that kept its
        // prototype's model does not count as changed.
        value.SetString(info ? info->m_modelFile : CStr());
        return true;
    }
    default:
        return Obj::GetDefaultPropertyValueById(id, value);
    }
}

void SgNodeObj::Update(float frameTime, int updateMode)
{
    Obj::Update(frameTime, updateMode);
    // Several moves between two updates cost one relink, as they only set the flag.
    if (!m_nodeChanged || !m_node)
        return;
    if (SceneGraph* scene = GetSceneGraph())
        scene->RelinkNode(m_node, true);
    // Stays set while the node still reports changes after the relink, and the next update tries
    // again.
    m_nodeChanged = m_node->m_changes != 0;
}

void SgNodeObj::PostLoadStep2()
{
    // The base finishes first; the node is then built from whatever position, rotation and model
    // loading has left in the fields.
    Obj::PostLoadStep2();
    BuildNode();
}

void SgNodeObj::SetPosition(const CVector& position)
{
    m_position = position;
    if (!m_node)
        return;
    m_node->SetPosition(position);
    m_nodeChanged = true;
}

void SgNodeObj::SetRotation(const Quaternion& rotation)
{
    m_rotation = rotation;
    if (!m_node)
        return;
    m_node->SetRotation(rotation);
    m_nodeChanged = true;
}

// Rebuilds even when the name is the same. An empty name leaves the object without a node, its
// position and rotation kept for the next model.
void SgNodeObj::SetSgNode(const CStr& modelName)
{
    m_modelName = modelName;
    BuildNode();
}

void SgNodeObj::BuildNode()
{
    DeleteNode();
    if (m_modelName.empty())
        return;
    m_node = CreateSgNodeAt(m_modelName, m_position, m_rotation, false);
    // The old node is already gone here, so a model that cannot be created leaves none; the name
    // stays stored.
    if (!m_node)
        return;
    // Converted to Object first, so that the number stored is the address of that base; whoever
    // reads it must turn it back into an Object pointer and cast down from there.
    const intptr_t owner = reinterpret_cast<intptr_t>(static_cast<Object*>(this));
    m_node->SetPropertyRaw(SGNODE_PROP_CREATOR, &owner);
}

void SgNodeObj::DeleteNode()
{
    if (!m_node)
        return;
    // The scene graph deletes its own node; the plain delete serves only when there is no graph
    // any more. Clearing the pointer afterwards makes a second call harmless, which BuildNode and
    // the destructor rely on.
    if (SceneGraph* scene = GetSceneGraph())
        scene->DeleteNode(m_node);
    else
        delete m_node;
    m_node = nullptr;
}
