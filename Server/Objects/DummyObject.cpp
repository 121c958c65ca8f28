/*
 * Gives a simple physical object a model that can be exchanged after creation, and fits its
 * collision shapes and scale to that model. The prototype's two switches act once, in the
 * constructor. Later the model changes through SetModelName, which scripts call too, through
 * InitFromNode, which adopts an existing scene node, or through the ModelName property. Each of
 * them updates m_modelName, and the work on shapes needs m_physicBody to be there.
 */
#include "Server/Objects/DummyObject.h"

#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Objects/PropertyIds.h"
#include "core/Assert.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "models/AnimatedModel.h"
#include "ode/OdeLayer.h"
#include "scene/SgAnimatedModelNode.h"
#include "script/ScriptContext.h"

#include <ode/ode.h>

// ---- prototype

bool DummyObjectPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObjPrototypeInfo::LoadFromXML(doc, element))
        return false;
    XmlGetAttributeBool(m_disablePhysics, element, "DisablePhysics");
    XmlGetAttributeBool(m_disableGeometry, element, "DisableGeometry");
    // These two lines follow the base load, so they replace whatever it set. The mesh flag copies
    // m_disablePhysics and so must also come after that key is read.
    SetCollisionKind(SIMPLE_COLLISION_MODEL);
    m_trimeshAllowed = m_disablePhysics;
    return true;
}

Obj* DummyObjectPrototypeInfo::CreateObject()
{
    return new DummyObject(this);
}

// ---- class record

namespace {

Object* CreateDummyObjectDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* DummyObjectBase()
{
    return SimplePhysicObj::GetStaticClass();
}

bool ScriptSetModelName(IScriptContext& context)
{
    DummyObject* self = static_cast<DummyObject*>(context.GetObject(0, "DummyObject"));
    const char* name = context.GetString(1);
    if (self)
        self->SetModelName(CStr(name ? name : ""));
    return true;
}

// The upper bound of the cell radius, which keeps an infinite model box from giving an infinite
// radius.
const float kMaxRadius = 1e30f;

}  // namespace

const ScriptMethodBinding DummyObject::s_scriptMethods[] = {
    ScriptMethodBinding("SetModelName", ScriptSetModelName, "void", "char* newModelName",
                        "Sets new model name for dummy object"),
    ScriptMethodBinding(),
};

rtClass DummyObject::s_rtClass = {"DummyObject", sizeof(DummyObject), &CreateDummyObjectDirectly,
                                  &DummyObjectBase, -1, DummyObject::s_scriptMethods, 0};

PropertyTable DummyObject::s_properties(&SimplePhysicObj::s_properties);

// ---- life

DummyObject::DummyObject(const DummyObjectPrototypeInfo* info) : SimplePhysicObj(info)
{
    if (info && info->m_disablePhysics)
        DisableBody();
    if (info && info->m_disableGeometry)
        DisableCollision(true);
    // The name is asked from the body, not from the prototype, so it is the one the body itself
    // reports.
    if (m_physicBody)
        m_modelName = m_physicBody->GetModelName();
}

DummyObject::~DummyObject() {}

Object* DummyObject::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

DummyObjectPrototypeInfo* DummyObject::GetPrototypeInfo() const
{
    return dynamic_cast<DummyObjectPrototypeInfo*>(Obj::GetPrototypeInfo());
}

// ---- model

void DummyObject::ApplyModelRadius()
{
    AnimatedModel* model = m_physicBody ? m_physicBody->GetModel() : nullptr;
    if (!model)
        return;
    // A box of 2 x 2 x 1 has a diagonal of 3 and gives 1.5; a unit cube gives about 0.87, raised
    // to 1. The argument order of std::min matters: a radius that is not a number fails the
    // comparison and becomes kMaxRadius.
    const float radius = 0.5f * (model->m_boxMax - model->m_boxMin).Length();
    SetCellRadius(std::max(1.0f, std::min(kMaxRadius, radius)));
}

void DummyObject::SetModelName(const CStr& name)
{
    // Stored before the body test, so an object without a body still reports the new name.
    m_modelName = name;
    if (!m_physicBody)
        return;
    m_physicBody->ReloadModel(name);
    ApplyModelRadius();
    RebuildPrimitives();
    // Comes after RebuildPrimitives so that it acts on the rebuilt geoms: a body at rest by being
    // disabled must have them static in contacts.
    if (m_body && !OdeLayer::dBodyIsEnabled(m_body))
        m_physicBody->SetGeomsStaticInContacts();
    // The mass value stays the same; setting it again runs the mass set-up for the new shapes.
    SetMassValue(GetMass());
    SetScale(m_scale, true);
    // The mass set-up takes the cell radius from the model's box as well;
    // the clamped one stands.
    ApplyModelRadius();
}

void DummyObject::InitFromNode(SgNode* node, const ModelGeomInfos* placements)
{
    if (!m_physicBody)
        return;
    m_physicBody->SetNode(node);
    // Name and box are read only after SetNode, since both come from the node just taken over.
    m_modelName = m_physicBody->GetModelName();
    SgAnimatedModelNode* own = m_physicBody->GetNode();
    // An empty list is not the same as null: it is passed on as it is, and the box below is not
    // built.
    if (placements && own)
        RecreateGeomsFromPrimitives(ModelGeomInfos(*placements));
    else if (!placements && own)
    {
        // Corners (-1, 0, -2) and (1, 3, 2) give sizes (2, 3, 4) around the centre (0, 1.5, 0).
        const CVector min = own->m_box.Min();
        const CVector max = own->m_box.Max();
        ModelGeomInfo box;
        box.m_kind = MODEL_GEOM_BOX;
        box.m_sizes = max - min;
        box.m_position = (max + min) * 0.5f;
        RecreateGeomsFromPrimitives(ModelGeomInfos(1, box));
    }
    SetScale(m_scale, true);
}

// ---- properties

void DummyObject::RegisterPropertyNames()
{
    s_properties.RegisterProperty("ModelName", PropertyIds::ModelName, PROPERTY_SAVE_IF_CHANGED);
}

bool DummyObject::SetPropertyById(int id, const AIParam& value)
{
    if (id != PropertyIds::ModelName)
        return SimplePhysicObj::SetPropertyById(id, value);
    value.GetString(m_modelName);
    if (m_physicBody)
    {
        m_physicBody->SetModelName(m_modelName);
        m_physicBody->RebuildGeomInfos();
    }
    // Runs after the geom infos are rebuilt, and the mass is set last so that it meets the new
    // shapes.
    RebuildPrimitives();
    SetMassValue(GetMass());
    return true;
}

bool DummyObject::GetPropertyValueById(int id, AIParam& value)
{
    if (id != PropertyIds::ModelName)
        return SimplePhysicObj::GetPropertyValueById(id, value);
    value.SetString(m_modelName);
    return true;
}

bool DummyObject::GetDefaultPropertyValueById(int id, AIParam& value)
{
    if (id != PropertyIds::ModelName)
        return SimplePhysicObj::GetDefaultPropertyValueById(id, value);
    const DummyObjectPrototypeInfo* info = GetPrototypeInfo();
    value.SetString(info ? info->m_modelFile : CStr());
    return true;
}
