/*
 * Runs a vehicle part assembled from named sub-parts that live as separate objects in the
 * container. CreateParts or LoadFromXML fills m_parts through TakePart, SaveToXML compares that
 * map with the prototype's descriptions, and most other overrides pass their call on to the
 * sub-parts. Stored sub-parts are reached through LivePart, which asks the container before the
 * pointer is used, so a sub-part may vanish between two calls without being unregistered here.
 */
#include "Server/Objects/PhysicBodies/CompoundVehiclePart.h"

#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/ObjectLoader.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Utils.h"
#include "core/AIParam.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/servers/ServerHost.h"

namespace {

Object* CreateCompoundDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* CompoundBase()
{
    return VehiclePart::GetStaticClass();
}

}  // namespace

// The stored pointer is only compared with what the container now holds under the id, and handed
// out on a match. An id that has passed to a different object fails the comparison too.
VehiclePart* CompoundVehiclePart::LivePart(const SubPart& sub)
{
    return theObjects && theObjects->GetEntityByObjId(sub.Id) == sub.Part ? sub.Part : nullptr;
}

template <class F>
void CompoundVehiclePart::ForEachPart(F f) const
{
    for (const auto& entry : m_parts)
        if (VehiclePart* part = LivePart(entry.second))
            f(part);
}

rtClass CompoundVehiclePart::s_rtClass = {"CompoundVehiclePart", sizeof(CompoundVehiclePart), &CreateCompoundDirectly,
                                          &CompoundBase, -1, nullptr, 0};

CompoundVehiclePart::CompoundVehiclePart(const CompoundVehiclePartPrototypeInfo* info) : VehiclePart(info)
{
}

CompoundVehiclePart::~CompoundVehiclePart()
{
    // The container owns the sub-parts and they can outlive this object, so they are cut loose
    // from their owner here and not deleted.
    ForEachPart([&](VehiclePart* part) { part->SetOwner(nullptr); });
    m_parts.clear();
}

Object* CompoundVehiclePart::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

CompoundVehiclePartPrototypeInfo* CompoundVehiclePart::GetPrototypeInfo() const
{
    return dynamic_cast<CompoundVehiclePartPrototypeInfo*>(Obj::GetPrototypeInfo());
}

// ---- sub-parts

bool CompoundVehiclePart::TakePart(const CStr& name, Obj* object, int index)
{
    // The cast also gives null for a null object, so a failed creation or load ends in the same
    // logged refusal.
    VehiclePart* part = dynamic_cast<VehiclePart*>(object);
    if (!part)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: the part '") + name + "' isn't a VehiclePart");
        return false;
    }
    part->SetCompoundPart(this);
    // An entry already under this name is replaced. The id is kept beside the pointer so that
    // LivePart can check the sub-part without touching it.
    m_parts[name] = SubPart{part, index, part->GetId()};
    return true;
}

void CompoundVehiclePart::CreateParts()
{
    VehiclePart::OnCreated();
    const CompoundVehiclePartPrototypeInfo* info = GetPrototypeInfo();
    if (!info || !theObjects)
        return;
    for (const auto& entry : info->m_partsDescription)
    {
        const CStr& name = entry.first;
        const int prototype = entry.second.PrototypeId;
        // The compound's own id goes in as the parent, so the compound must already have its id
        // when this runs.
        const int id = theObjects->CreateNewObject(prototype, name, GetId(), -1);
        Obj* object = theObjects->GetEntityByObjId(id);
        VehiclePart* part = dynamic_cast<VehiclePart*>(object);
        if (part)
        {
            TakePart(name, part, entry.second.Index);
            // Posted after TakePart, so a receiver that looks the name up in m_parts finds the
            // sub-part there.
            ServerPostMessage(APPMSG_COMPOUND_PART_CREATED, GetId(), 0, 0, 0, name, AIParam());
            continue;
        }
        // Looked up only to name the prototype in the log; the failed name gets no entry in
        // m_parts.
        PrototypeInfo* prototypeInfo = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeInfo(prototype) : nullptr;
        KLOG(LOG_LEVEL_ERROR, "Error: couldn't create part for " + Describe() + " part name = " + name +
                                  ", part prototype id = " + CStr(prototype) +
                                  (prototypeInfo ? ", part prototype name = '" + prototypeInfo->m_name + "'"
                                                 : CStr(", part prototype is NULL")));
        AssertFailed("0", __FILE__, __LINE__);
    }
    ForEachPart([](VehiclePart* part) {
        part->UpdateNodeTransform();
        if (SgNode* node = part->GetNode())
            node->UpdateXForms(false, true);
    });
}

bool CompoundVehiclePart::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadFromXML(doc, element))
        return false;
    const CompoundVehiclePartPrototypeInfo* info = GetPrototypeInfo();
    if (!info || !theObjects)
        return true;
    // A copy, so that nothing the creations and loads below do to the prototype's map can disturb
    // the loop.
    const CompoundVehiclePartPrototypeInfo::DescriptionMap descriptions = info->m_partsDescription;
    ref_ptr<XmlNode> parts = FirstChildElement(doc, element, "Parts");
    for (const auto& entry : descriptions)
    {
        const CStr& name = entry.first;
        ref_ptr<XmlNode> saved = parts ? FirstChildElement(doc, parts.get(), name.c_str()) : ref_ptr<XmlNode>();
        int id = -1;
        if (saved)
        {
            // On failure the name is left without a sub-part; no default one is made in its place.
            if (!DynamicScene::LoadSavedPart(doc, saved.get(), name.c_str(), id))
                continue;
        }
        else
        {
            // A full save writes an element for every description, even for a lost sub-part, so a
            // missing element is not filled in. A level file leaves out sub-parts in their default
            // state, and those are made anew below.
            if (IsFullSaveMode())
                continue;
            id = theObjects->CreateObjectWithBelong(entry.second.PrototypeId, CStr(), GetId(), 0);
        }
        Obj* object = theObjects->GetEntityByObjId(id);
        // Only a vehicle part gets this compound as its parent; for anything else TakePart logs
        // the error and enters nothing.
        if (dynamic_cast<VehiclePart*>(object))
            AddChild(object);
        TakePart(name, object, entry.second.Index);
    }
    return true;
}

bool CompoundVehiclePart::SaveToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveToXML(doc, element))
        return false;
    ref_ptr<XmlNode> parts(doc->CreateNode(XML_NODE_ELEMENT, "Parts"));
    if (!parts || !element->AppendChild(parts.get()))
        return true;
    const CompoundVehiclePartPrototypeInfo* info = GetPrototypeInfo();
    const bool full = IsFullSaveMode();
    auto write = [&](const CStr& name, VehiclePart* part, const int* index) {
        ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_ELEMENT, name.c_str()));
        if (!child || !parts->AppendChild(child.get()))
            return;
        // A lost sub-part still leaves an element marked "no". Without it, loading a level file
        // would take the name for an omitted default and create a fresh sub-part.
        WriteStringAttribute(child.get(), "present", CStr(part ? "yes" : "no"));
        if (!part)
            return;
        part->SaveToXML(doc, child.get());
        if (index)
            child->SetAttribute("CompoundVehiclePartIndex", CStrFromUInt(unsigned(*index)).c_str());
    };
    if (info)
        for (const auto& entry : info->m_partsDescription)
        {
            auto found = m_parts.find(entry.first);
            VehiclePart* part = found == m_parts.end() ? nullptr : LivePart(found->second);
            // Outside a full save, a sub-part is left out only if it is live, of the described
            // prototype and in its default state. One that was lost, swapped for another prototype
            // or changed is written.
            if (full || !part || part->GetPrototypeId() != entry.second.PrototypeId || !part->IsInDefaultState())
                write(entry.first, part, &entry.second.Index);
        }
    // Second pass for sub-parts under names the prototype does not describe. They get no index
    // attribute, as there is no description to take it from; without prototype info every live
    // sub-part is written here.
    for (auto& entry : m_parts)
        if (!info || !info->m_partsDescription.count(entry.first))
            if (VehiclePart* part = LivePart(entry.second))
                write(entry.first, part, nullptr);
    return true;
}

// ---- forwarded operations

bool CompoundVehiclePart::AddChild(Obj* child)
{
    if (!child)
        return false;
    // Sets the parent link only; the entry in m_parts is made by TakePart.
    child->SetParent(GetId(), false);
    return true;
}

bool CompoundVehiclePart::CanHaveChild(const rtClass*) const
{
    return false;
}

bool CompoundVehiclePart::RemoveChild(Obj*)
{
    return false;
}

void CompoundVehiclePart::SetPassed()
{
    VehiclePart::SetPassed();
    ForEachPart([&](VehiclePart* part) { part->SetPassed(); });
}

void CompoundVehiclePart::Remove()
{
    VehiclePart::Remove();
    // LivePart is asked afresh for each entry, so a sub-part that an earlier removal took along is
    // skipped.
    ForEachPart([&](VehiclePart* part) { part->Remove(); });
}

void CompoundVehiclePart::SetBelong(int belong)
{
    PhysicBody::SetBelong(belong);
    ForEachPart([&](VehiclePart* part) { part->SetBelong(belong); });
}

void CompoundVehiclePart::EnableUpdating()
{
    PhysicBody::EnableUpdating();
    ForEachPart([&](VehiclePart* part) { part->EnableUpdating(); });
}

void CompoundVehiclePart::DisableUpdating()
{
    PhysicBody::DisableUpdating();
    ForEachPart([&](VehiclePart* part) { part->DisableUpdating(); });
}

void CompoundVehiclePart::SyncNode()
{
    // The base version is not called: only the sub-parts are synced.
    ForEachPart([&](VehiclePart* part) { part->SyncNode(); });
}

void CompoundVehiclePart::ResetSavedFlag()
{
    Obj::ResetSavedFlag();
    ForEachPart([&](VehiclePart* part) { part->ResetSavedFlag(); });
}

void CompoundVehiclePart::PostLoadStep1()
{
    // Unlike step 2, this step does not run the base version first.
    ForEachPart([&](VehiclePart* part) { part->RunPostLoadStep1(); });
}

void CompoundVehiclePart::PostLoadStep2()
{
    VehiclePart::PostLoadStep2();
    ForEachPart([&](VehiclePart* part) { part->RunPostLoadStep2(); });
}

void CompoundVehiclePart::AddGeomsToSpace(dSpaceID space)
{
    PhysicBody::AddGeomsToSpace(space);
    ForEachPart([&](VehiclePart* part) { part->AddGeomsToSpace(space); });
}

float CompoundVehiclePart::GetMass()
{
    float mass = 0;
    ForEachPart([&](VehiclePart* part) { mass += part->GetMass(); });
    return mass;
}

void CompoundVehiclePart::SetOwner(PhysicObj* owner)
{
    // Read before the base call replaces it. When the owner stays the same the sub-parts are not
    // told again.
    const PhysicObj* previous = GetOwner();
    PhysicBody::SetOwner(owner);
    if (owner == previous)
        return;
    ForEachPart([&](VehiclePart* part) { part->SetOwner(owner); });
}

// ---- value

float CompoundVehiclePart::GetDurability() const
{
    float sum = 0;
    // The qualified call takes the sub-part's own range, so a sub-part that is itself a compound
    // does not count with the sum of its own sub-parts.
    ForEachPart([&](VehiclePart* part) { sum += part->VehiclePart::GetDurability().Value.value; });
    return sum;
}

float CompoundVehiclePart::GetMaxDurability() const
{
    float sum = 0;
    ForEachPart([&](VehiclePart* part) { sum += part->VehiclePart::GetDurability().Max.value; });
    return sum;
}

int CompoundVehiclePart::GetSchwarzFor(const Obj* coefficientSource)
{
    const float coefficient = GetSchwarzCoefficient(this, coefficientSource);
    const float max = GetMaxDurability();
    // A maximum near zero, as when no sub-part is left, gives ratio 0 and avoids the division.
    // Otherwise, sub-parts at 50 of 100 and 25 of 50 give 75 / 150 = 0.5, so a price of 1000 with
    // coefficient 1.2 comes to 600 before rounding.
    const float ratio = max < 0.001f ? 0.0f : GetDurability() / max;
    return RoundPrice(coefficient * ratio * m_price.value);
}
