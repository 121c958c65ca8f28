// ComplexPhysicObj: the class, the operations forwarded to the parts and
// the script bindings.
#include "Server/Objects/Base/ComplexPhysicObj.h"

#include "Server/Objects/Base/AnimatedComplexPhysicObj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/PhysicBodies/CompoundVehiclePart.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "core/Assert.h"
#include "core/Client.h"
#include "core/ConsoleVar.h"
#include "core/GeomTransform.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "core/Xml.h"
#include "scene/SgAnimatedModelNode.h"
#include "script/ScriptContext.h"

namespace {

// Fills the creator slot of the class record. Creating the class by name therefore asserts and
// yields null; an instance needs a prototype, which the constructor takes.
Object* CreateComplexDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* ComplexBase()
{
    return PhysicObj::GetStaticClass();
}

// The number that a node's m_drawnFrame is compared with. Without a kernel or timer it is 0.
int CurrentFrameNumber()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? int(timer->m_frameCount) : 0;
}

// A null part or a part without a node counts as not drawn. The match must be exact: a node last
// drawn in frame 120 no longer counts once the timer reads 121.
bool WasDrawnThisFrame(const VehiclePart* part)
{
    const SgAnimatedModelNode* node = part ? part->GetNode() : nullptr;
    return node && node->m_drawnFrame == CurrentFrameNumber();
}

}  // namespace

rtClass ComplexPhysicObj::s_rtClass = {"ComplexPhysicObj", sizeof(ComplexPhysicObj), &CreateComplexDirectly,
                                       &ComplexBase, -1, ComplexPhysicObj::s_scriptMethods, 0};

ComplexPhysicObj::ComplexPhysicObj(const ComplexPhysicObjPrototypeInfo* info) : PhysicObj(info)
{
    // The outline settings are copied once. Changing the console variables later does not reach
    // objects that already exist, and without a client the defaults from the class declaration
    // stay.
    if (Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr)
    {
        m_contourColor = client->g_contourColor.GetColor();
        m_contourWidth = client->g_contourWidth.GetFloat();
    }
}

ComplexPhysicObj::~ComplexPhysicObj()
{
    // Drops the pointers only. The container owns the parts, so none is deleted here.
    m_parts.clear();
}

Object* ComplexPhysicObj::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

ComplexPhysicObjPrototypeInfo* ComplexPhysicObj::GetPrototypeInfo() const
{
    return dynamic_cast<ComplexPhysicObjPrototypeInfo*>(Obj::GetPrototypeInfo());
}

// ---- forwarded operations

void ComplexPhysicObj::SetPassed()
{
    PhysicObj::SetPassed();
    ForEachPart([](VehiclePart* part) { part->SetPassed(); });
}

void ComplexPhysicObj::Remove()
{
    // The parts are separate objects in the container, so removing only the owner would leave them
    // behind in the level.
    PhysicObj::Remove();
    ForEachPart([](VehiclePart* part) { part->Remove(); });
}

bool ComplexPhysicObj::AddChild(Obj* child)
{
    // A part that arrives this way still gets this object as its parent, but no entry in m_parts
    // is made here, so operations forwarded through ForEachPart do not reach it.
    const bool added = Obj::AddChild(child);
    if (dynamic_cast<VehiclePart*>(child))
    {
        QEL_ASSERT(!"a vehicle part joins a complex object through SetPart");
        child->SetParent(GetId(), false);
    }
    return added;
}

bool ComplexPhysicObj::RemoveChild(Obj* child)
{
    VehiclePart* part = dynamic_cast<VehiclePart*>(child);
    // A part that still names this object leaves it through SetPart, or
    // through SetParent, which tells this object first.
    QEL_ASSERT(!part || part->GetParentId() != GetId() || part->IsReleasedBy(this));
    return Obj::RemoveChild(child);
}

void ComplexPhysicObj::DetachChild(Obj* child)
{
    // Comparing the mapped pointer, and not just the name, keeps a departing part from pushing out
    // another one that holds the same name. The final false lets the remaining parts be placed
    // again.
    VehiclePart* part = dynamic_cast<VehiclePart*>(child);
    // A part already out of the map is leaving through SetPart itself.
    if (part && part->GetParentId() == GetId() && GetPart(part->GetPartName()) == part)
        SetPart(part->GetPartName(), nullptr, false);
}

void ComplexPhysicObj::SetBelong(int belong)
{
    Obj::SetBelong(belong);
    ForEachPart([belong](VehiclePart* part) { part->SetBelong(belong); });
}

void ComplexPhysicObj::EnableUpdating()
{
    PhysicObj::EnableUpdating();
    ForEachPart([](VehiclePart* part) { part->EnableUpdating(); });
}

void ComplexPhysicObj::DisableUpdating()
{
    PhysicObj::DisableUpdating();
    ForEachPart([](VehiclePart* part) { part->DisableUpdating(); });
}

void ComplexPhysicObj::SyncNode()
{
    // The first part in map order stands for the whole object: if it has a node that was not drawn
    // this frame, the work is skipped. A first part without a node does not stop the sync.
    if (!m_parts.empty())
    {
        VehiclePart* first = m_parts.begin()->second;
        if (first && first->GetNode() && !WasDrawnThisFrame(first))
            return;
    }
    // An object whose own collision space is disabled is not synced either.
    if (m_isSpaceOwner && m_space && !dGeomIsEnabled(reinterpret_cast<dGeomID>(m_space)))
        return;
    if (VehiclePart* cabin = GetPart(CStr("CABIN")))
        cabin->SyncNode();
}

int ComplexPhysicObj::GetSchwarzFor(const Obj* coefficientSource)
{
    int sum = 0;
    ForEachPart([&](VehiclePart* part) { sum += part->GetSchwarzFor(coefficientSource); });
    return sum;
}

Obj* ComplexPhysicObj::CloneThroughXml()
{
    // The base makes the copy, then each of its parts runs step 1 and step 2 before the next part
    // starts. A copy that is null or of another kind is returned as it is.
    Obj* copy = Obj::CloneThroughXml();
    if (ComplexPhysicObj* complex = dynamic_cast<ComplexPhysicObj*>(copy))
        complex->ForEachPart([](VehiclePart* part) {
            part->RunPostLoadStep1();
            part->RunPostLoadStep2();
        });
    return copy;
}

void ComplexPhysicObj::ResetSavedFlag()
{
    Obj::ResetSavedFlag();
    ForEachPart([](VehiclePart* part) { part->ResetSavedFlag(); });
}

void ComplexPhysicObj::PostLoadStep2()
{
    // The order matters: the parts finish their own second step before the skin and the outline
    // are applied to them. SetSkin is called with the stored number just to hand it on to the
    // parts attached by now.
    PhysicObj::PostLoadStep2();
    ForEachPart([](VehiclePart* part) { part->RunPostLoadStep2(); });
    SetSkin(m_skin);
    if (m_contourShown)
        ShowContourNodes();
}

// ---- PhysicObj

SgNode* ComplexPhysicObj::GetVisibilityNode() const
{
    // The map is ordered by name, so the part with the smallest name supplies the node. The answer
    // is null without parts, for an empty first entry, or when that part has no node.
    return m_parts.empty() || !m_parts.begin()->second ? nullptr : m_parts.begin()->second->GetNode();
}

void ComplexPhysicObj::DisableCollision(bool alsoMark)
{
    PhysicObj::DisableCollision(alsoMark);
    // With a space of its own the object leaves the parts' geoms alone; only without one are they
    // switched part by part. EnableCollision uses the same test, so the two stay symmetrical.
    if (m_space && m_isSpaceOwner)
        return;
    ForEachPart([](VehiclePart* part) { part->DisableGeoms(); });
}

void ComplexPhysicObj::EnableCollision(bool alsoMark)
{
    PhysicObj::EnableCollision(alsoMark);
    if (m_space && m_isSpaceOwner)
        return;
    ForEachPart([](VehiclePart* part) { part->EnableGeoms(); });
}

void ComplexPhysicObj::SetSpace(dSpaceID space)
{
    ForEachPart([space](VehiclePart* part) { part->AddGeomsToSpace(space); });
    PhysicObj::SetSpace(space);
}

void ComplexPhysicObj::SetSkin(int skin)
{
    // The number is remembered even when there are no parts yet, so that PostLoadStep2 can apply
    // it to those attached later.
    m_skin = skin;
    ForEachPart([skin](VehiclePart* part) { part->SetNodeIntProperty(skin); });
}

bool ComplexPhysicObj::IsVisible()
{
    // One drawn part is enough, whereas SyncNode asks only the first part.
    for (const auto& entry : m_parts)
        if (WasDrawnThisFrame(entry.second))
            return true;
    return false;
}

void ComplexPhysicObj::DumpPhysicInfo(XmlDocument* doc, XmlNode* node)
{
    PhysicObj::DumpPhysicInfo(doc, node);
    if (!doc || !node)
        return;
    ForEachPart([&](VehiclePart* part) {
        // A part whose element cannot be created or appended is left out of the dump; the others
        // still get theirs.
        ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_ELEMENT, "Part"));
        if (child && node->AppendChild(child.get()))
            part->DumpBodyPhysicInfo(doc, child.get());
    });
}

void ComplexPhysicObj::CollectGeomIds(GeomIdList& ids)
{
    // Adds the geom held inside each transform, not the transform itself. The list is not cleared
    // first, so a caller may gather several objects into one.
    ForEachPart([&](VehiclePart* part) {
        for (GeomTransform* geom : part->GetGeoms())
            if (geom)
                ids.push_back(geom->GetGeom());
    });
}

float ComplexPhysicObj::GetTotalMass()
{
    float mass = 0;
    ForEachPart([&](VehiclePart* part) { mass += part->GetMass(); });
    return mass;
}

void ComplexPhysicObj::UpdatePartNodes()
{
    ForEachPart([](VehiclePart* part) {
        part->UpdateNodeTransform();
        if (SgNode* node = part->GetNode())
            node->UpdateXForms(false, true);
    });
}

// ---- script bindings: arguments are read before anything with a
// destructor lives (Lua raises with longjmp)

namespace {

// Null when argument 0 is not a complex object. Each binding tests for this and then does nothing
// or pushes false or null.
ComplexPhysicObj* ComplexSelf(IScriptContext& context)
{
    return dynamic_cast<ComplexPhysicObj*>(context.GetObject(0, "ComplexPhysicObj"));
}

bool ScriptCanPartBeAttached(IScriptContext& context)
{
    ComplexPhysicObj* self = ComplexSelf(context);
    const char* name = context.GetString(1);
    bool answer = false;
    if (self && name)
        answer = self->CanPartBeAttached(CStr(name));
    context.PushBool(answer);
    return true;
}

bool ScriptSetPartByName(IScriptContext& context)
{
    ComplexPhysicObj* self = ComplexSelf(context);
    const char* name = context.GetString(1);
    // A part argument that ends up null is passed on all the same: SetPart then detaches whatever
    // part holds the name.
    VehiclePart* part = dynamic_cast<VehiclePart*>(context.GetObject(2, "VehiclePart"));
    if (self && name)
        self->SetPart(CStr(name), part, false);
    return true;
}

bool ScriptSetNewPart(IScriptContext& context)
{
    ComplexPhysicObj* self = ComplexSelf(context);
    const char* name = context.GetString(1);
    const char* prototype = context.GetString(2);
    bool answer = false;
    if (self && name && prototype)
        answer = self->SetNewPart(CStr(name), CStr(prototype));
    context.PushBool(answer);
    return true;
}

bool ScriptTakeOffPart(IScriptContext& context)
{
    ComplexPhysicObj* self = ComplexSelf(context);
    const char* name = context.GetString(1);
    VehiclePart* part = nullptr;
    if (self && name)
        part = self->TakeOffPart(CStr(name));
    // Null is pushed when the object or name is missing, as well as when TakeOffPart returns no
    // part.
    context.PushObject(part);
    return true;
}

bool ScriptGetPartByName(IScriptContext& context)
{
    ComplexPhysicObj* self = ComplexSelf(context);
    const char* name = context.GetString(1);
    VehiclePart* part = nullptr;
    if (self && name)
        part = self->GetPartByName(CStr(name));
    context.PushObject(part);
    return true;
}

}  // namespace

// The empty binding at the end closes the table, so new entries go before it.
const ScriptMethodBinding ComplexPhysicObj::s_scriptMethods[] = {
    ScriptMethodBinding("CanPartBeAttached", ScriptCanPartBeAttached, "bool", "string partName",
                        "Returns true if part with given name can be attached to object"),
    ScriptMethodBinding("SetPartByName", ScriptSetPartByName, "void", "string partName, object part",
                        "Sets a part with given name"),
    ScriptMethodBinding("SetNewPart", ScriptSetNewPart, "bool", "string partName, string partPrototypeName",
                        "Sets a new part with given prototype name, deletes old one"),
    ScriptMethodBinding("TakeOffPart", ScriptTakeOffPart, "VehiclePart", "string partName",
                        "Removes and returns part with given name"),
    ScriptMethodBinding("GetPartByName", ScriptGetPartByName, "VehiclePart", "string partName",
                        "Retrieve vehicle part by vehicle part name"),
    ScriptMethodBinding(),
};

// ---- class records

void RegisterComplexObjectClasses()
{
    if (!g_Kernel)
        return;
    rtClass* records[] = {ComplexPhysicObj::GetStaticClass(), AnimatedComplexPhysicObj::GetStaticClass(),
                          ComplexPhysicObjPartDescription::GetStaticClass()};
    // The comparison is by record and not just by name: a record already registered is skipped,
    // which makes a second call harmless, while a different record under the same name does not
    // prevent registration.
    for (rtClass* record : records)
        if (g_Kernel->FindClass(CStr(record->m_name)) != record)
            g_Kernel->RegisterClass(record);
}
