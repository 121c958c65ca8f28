// SimplePhysicObj: its properties, the dead timer, the run-time state in a
// saved game and the script methods.
#include "Server/Objects/Base/SimplePhysicObj.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "scene/SgAnimatedModelNode.h"
#include "script/ScriptContext.h"

#include <cmath>

PropertyTable SimplePhysicObj::s_properties(&PhysicObj::s_properties);

namespace {

const char kBodyElement[] = "PhysicBody";

// Scales from a property or a script are checked before anything is
// stored: a scale of 0 or below would make every later ratio infinite.
bool IsUsableScale(float scale)
{
    // NaN fails the first test, since comparing with NaN gives false; infinity fails the second.
    return scale > 0 && std::isfinite(scale);
}

}  // namespace

// ---- properties

void SimplePhysicObj::RegisterPropertyNames()
{
    s_properties.RegisterProperty("Mass", SIMPLEPHYSICOBJ_PROPERTY_MASS, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("NodeScale", SIMPLEPHYSICOBJ_PROPERTY_NODE_SCALE, PROPERTY_SAVE_IF_CHANGED);
}

// A refused scale still returns true: the result says that the id was known, not that the value
// was taken.
bool SimplePhysicObj::SetPropertyById(int id, const AIParam& value)
{
    switch (id)
    {
    case SIMPLEPHYSICOBJ_PROPERTY_MASS: SetMassValue(value.AsFloat()); return true;
    case SIMPLEPHYSICOBJ_PROPERTY_NODE_SCALE:
    {
        // A refused scale is not kept (SetScale says why).
        const float scale = value.AsFloat();
        // With m_scale at 2, a value of 0 leaves 2 in the field that GetPropertyValueById reads
        // back.
        if (IsUsableScale(scale))
            m_scale = scale;
        SetScale(scale, true);
        return true;
    }
    default: return PhysicObj::SetPropertyById(id, value);
    }
}

bool SimplePhysicObj::GetPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case SIMPLEPHYSICOBJ_PROPERTY_MASS: value.SetFloat(GetMass()); return true;
    case SIMPLEPHYSICOBJ_PROPERTY_NODE_SCALE: value.SetFloat(m_scale); return true;
    default: return PhysicObj::GetPropertyValueById(id, value);
    }
}

bool SimplePhysicObj::GetDefaultPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case SIMPLEPHYSICOBJ_PROPERTY_MASS:
    {
        // The default mass is the prototype's own, so it differs between prototypes; without a
        // prototype it is 1.
        const SimplePhysicObjPrototypeInfo* info = GetPrototypeInfo();
        value.SetFloat(info ? info->m_mass : 1.0f);
        return true;
    }
    case SIMPLEPHYSICOBJ_PROPERTY_NODE_SCALE: value.SetFloat(1.0f); return true;
    default: return PhysicObj::GetDefaultPropertyValueById(id, value);
    }
}

// ---- dead timer

void SimplePhysicObj::SetDeadTimer(int milliseconds, bool testVisibility)
{
    // Starts or restarts the countdown that Update runs: 2500 milliseconds become 2.5 seconds. The
    // object joins the updating list because without updates the timer would stand still.
    m_deadTimeActive = true;
    m_deadTimer = float(milliseconds) * 0.001f;
    m_testVisibility = testVisibility;
    if (theObjects)
        theObjects->AddToUpdating(GetId());
}

// Counts the dead timer down after the base update. With 0.020 seconds left and frames of 0.016,
// the first update leaves 0.004 and the second, at -0.012, goes on to the removal.
void SimplePhysicObj::Update(float frameTime, int updateMode)
{
    PhysicObj::Update(frameTime, updateMode);
    if (!m_deadTimeActive)
        return;
    m_deadTimer -= frameTime;
    if (m_deadTimer > 0)
        return;
    // The timer stays active at or below 0, so an object held back for being visible is tested
    // again at each later update.
    if (m_testVisibility)
    {
        // Drawn in the frame before this one: still on screen.
        SgAnimatedModelNode* node = m_physicBody ? m_physicBody->GetNode() : nullptr;
        Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
        const int frame = timer ? int(timer->m_frameCount) : 0;
        // A node drawn in frame 99 keeps the object in frame 100; one last drawn in 98 lets it go.
        // Without a body or a node nothing can hold the removal back.
        if (node && node->m_drawnFrame + 1 == frame)
            return;
    }
    Remove();
}

// ---- run-time XML

bool SimplePhysicObj::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!PhysicObj::SaveRuntimeToXML(doc, element))
        return false;
    // Written only while the timer runs; when the attributes are missing, the loader leaves its
    // timer fields alone.
    if (m_deadTimeActive)
    {
        element->SetAttribute("DeadTimeActive", "1");
        element->SetAttribute("DeadTimer", StrFormat("%.3f", double(m_deadTimer)).c_str());
        element->SetAttribute("TestVisibility", m_testVisibility ? "1" : "0");
    }
    if (!m_physicBody)
        return true;
    ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_ELEMENT, kBodyElement));
    if (!child)
        return false;
    // The element joins the tree before the body writes into it, and the body's result becomes the
    // result of the whole save.
    element->AppendChild(child.get());
    return m_physicBody->SaveRuntimeToXML(doc, child.get());
}

bool SimplePhysicObj::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PhysicObj::LoadRuntimeFromXML(doc, element))
        return false;
    bool active = false;
    XmlGetAttributeBool(active, element, "DeadTimeActive");
    if (active)
    {
        m_deadTimeActive = true;
        // Loading bypasses SetDeadTimer, because the saved time is already in seconds, so it has
        // to enter the updating list itself.
        if (theObjects)
            theObjects->AddToUpdating(GetId());
        ReadFloatAttribute(m_deadTimer, element, "DeadTimer");
        XmlGetAttributeBool(m_testVisibility, element, "TestVisibility");
    }
    if (!m_physicBody)
        return true;
    // An empty node for FirstChild to fill. A missing or empty body element is no error: the body
    // keeps the state it has and the load succeeds.
    ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (child && element->FirstChild(child.get(), kBodyElement) && child->IsType(XML_NODE_ELEMENT) &&
        child->HasContent())
        return m_physicBody->LoadRuntimeFromXML(doc, child.get());
    return true;
}

// ---- script methods

namespace {

SimplePhysicObj* Self(IScriptContext& context)
{
    // static_cast makes no check of its own; it relies on the class name given to GetObject.
    return static_cast<SimplePhysicObj*>(context.GetObject(0, "SimplePhysicObj"));
}

bool ScriptSetMass(IScriptContext& context)
{
    SimplePhysicObj* self = Self(context);
    const float mass = context.GetFloat(1);
    // Without an object or a body the call does nothing, and the method still returns true.
    if (self && self->GetPhysicBody())
        self->SetMassValue(mass);
    return true;
}

bool ScriptSetNodeAction(IScriptContext& context)
{
    SimplePhysicObj* self = Self(context);
    const int action = context.GetInt(1);
    if (self)
        self->SetNodeAction(action, true);
    return true;
}

bool ScriptSetNextForAnimation(IScriptContext& context)
{
    SimplePhysicObj* self = Self(context);
    const int action = context.GetInt(1);
    const int next = context.GetInt(2);
    if (self)
        self->SetNextForAnimation(action, next);
    return true;
}

}  // namespace

// The default-made entry closes the table, so new methods go above it.
const ScriptMethodBinding SimplePhysicObj::s_scriptMethods[] = {
    ScriptMethodBinding("SetMass", ScriptSetMass, "void", "float newMass", "Sets new mass to object"),
    ScriptMethodBinding("SetNodeAction", ScriptSetNodeAction, "void", "int action",
                        "Sets new action to object's node"),
    ScriptMethodBinding("SetNextForAnimation", ScriptSetNextForAnimation, "void", "int action, int nextAction",
                        "Sets next anim action for given action"),
    ScriptMethodBinding(),
};
