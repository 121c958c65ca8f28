// ComplexPhysicObj: attaching, replacing and finding parts, and the rule of
// which positions can take a part.
#include "Server/Objects/Base/ComplexPhysicObj.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/PhysicBodies/CompoundVehiclePart.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "core/AIParam.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "ode/OdeLayer.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/servers/ServerHost.h"

namespace {

// A compound part's sub-part while the container still holds it.
VehiclePart* LiveSubPart(const CompoundVehiclePart::SubPart& sub)
{
    return theObjects && sub.Part && theObjects->GetEntityByObjId(sub.Id) == sub.Part ? sub.Part : nullptr;
}

}  // namespace

void ComplexPhysicObj::CreateParts()
{
    const ComplexPhysicObjPrototypeInfo* info = GetPrototypeInfo();
    if (!info || !theObjects)
        return;
    // An override that always asks for a rebuild (the vehicle's) would
    // otherwise place every part once per part attached.
    DeferredRebuild once(*this);
    {
        // Each part's geoms join the body and the rebuild moves the body
        // three times: held, the geoms' listeners (the parts' nodes, the
        // cells) are told once, from where the rebuild leaves the body. The
        // rebuild has placed every node there already and the nodes are
        // placed once more below: the hold's release refreshes the cells
        // alone.
        BodyNodeHold nodes(*this);
        OdeLayer::BodyMoveHold hold(GetBody());
        for (const auto& entry : info->m_partPrototypes)
        {
            const CStr& name = entry.first;
            const int prototype = entry.second;
            const int id = theObjects->CreateNewObject(prototype, CStr(), -1, -1);
            Obj* made = theObjects->GetEntityByObjId(id);
            VehiclePart* part = KindCast<VehiclePart>(made);
            if (!part)
            {
                const PrototypeInfo* partInfo =
                    G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeInfo(prototype) : nullptr;
                KLOG(LOG_LEVEL_ERROR, "Error: couldn't create part for " + Describe() + " part name = " + name +
                                          ", part prototype id = " + CStr(prototype) +
                                          (partInfo ? ", part prototype name = '" + partInfo->m_name + "'"
                                                    : CStr(", part prototype is NULL")));
                AssertFailed("Error occured, see log", __FILE__, __LINE__);
                continue;
            }
            SetPart(name, part, true);
        }
        RebuildParts(false);
    }
    UpdatePartNodes();
    ForEachPart([](VehiclePart* part) {
        if (CompoundVehiclePart* compound = KindCast<CompoundVehiclePart>(part))
            for (const auto& sub : compound->GetParts())
                if (VehiclePart* subPart = LiveSubPart(sub.second))
                {
                    subPart->UpdateNodeTransform();
                    if (SgNode* node = subPart->GetNode())
                        node->UpdateXForms(false, true);
                }
    });
}

void ComplexPhysicObj::SetPart(const CStr& name, VehiclePart* part, bool noRebuild)
{
    if (part)
    {
        if (!noRebuild && !CanPartBeAttached(name))
            KLOG(LOG_LEVEL_INFO, "Warning: attaching a physic object part that can't be attached. Object desc: " +
                                     Describe() + ", part name = '" + name + "'");
        if (GetPart(name))
            SetPart(name, nullptr, true);
        // A part attached here under another name leaves that name first.
        if (part->GetParentId() == GetId() && GetPart(part->GetPartName()) == part)
            SetPart(part->GetPartName(), nullptr, true);
        part->SetPartName(name);
        part->SetOwner(this);
        m_parts[name] = part;
        part->SetParent(GetId(), true);
        if (m_flags & OBJ_FLAG_UPDATING)
            part->EnableUpdating();
        else
            part->DisableUpdating();
    }
    else
    {
        PartMap::iterator found = m_parts.find(name);
        if (found != m_parts.end())
        {
            VehiclePart* old = found->second;
            // Out of the map first: leaving the parent calls DetachChild.
            m_parts.erase(found);
            if (old)
            {
                old->SetParent(-1, false);
                old->SetOwner(nullptr);
            }
        }
    }
    if (!noRebuild && !m_rebuildDeferred)
    {
        RebuildParts(false);
        UpdatePartNodes();
    }
    if (m_contourShown)
        ShowContourNodes();
    ServerPostMessage(APPMSG_COMPLEX_PARTS_CHANGED, GetId(), 0, 0, 0, name, AIParam());
}

VehiclePart* ComplexPhysicObj::GetPart(const CStr& name) const
{
    PartMap::const_iterator found = m_parts.find(name);
    return found == m_parts.end() ? nullptr : found->second;
}

VehiclePart* ComplexPhysicObj::GetPartByName(const CStr& name) const
{
    if (name.empty())
        return nullptr;
    if (VehiclePart* part = GetPart(name))
        return part;
    for (const auto& entry : m_parts)
        if (const CompoundVehiclePart* compound = KindCast<CompoundVehiclePart>(entry.second))
        {
            CompoundVehiclePart::PartMap::const_iterator sub = compound->GetParts().find(name);
            if (sub != compound->GetParts().end())
                if (VehiclePart* part = LiveSubPart(sub->second))
                    return part;
        }
    return nullptr;
}

ComplexPhysicObj::NameList ComplexPhysicObj::GetPartNames() const
{
    NameList names;
    for (const auto& entry : m_parts)
        names.push_back(entry.first);
    return names;
}

bool ComplexPhysicObj::CanPartBeAttached(const CStr& name) const
{
    const ComplexPhysicObjPrototypeInfo* info = GetPrototypeInfo();
    const ComplexPhysicObjPartDescription* description = info ? info->FindDescription(name) : nullptr;
    if (!description)
        return false;
    for (const ComplexPhysicObjPartDescription* parent = description->GetParentDescription(); parent;
         description = parent, parent = parent->GetParentDescription())
    {
        const VehiclePart* carrier = GetPart(parent->GetName());
        const VehiclePartPrototypeInfo* carrierInfo = carrier ? carrier->GetPrototypeInfo() : nullptr;
        if (!carrierInfo)
            return false;
        for (const CStr& loadPoint : description->GetLoadPointNames())
            if (!carrierInfo->m_loadPoints.count(loadPoint))
                return false;
    }
    return true;
}

bool ComplexPhysicObj::SetNewPart(const CStr& name, const CStr& prototypeName)
{
    if (!CanPartBeAttached(name) || !G_PROTOTYPE_MANAGER || !theObjects)
        return false;
    const int prototype = G_PROTOTYPE_MANAGER->GetPrototypeId(prototypeName);
    if (prototype < 0)
        return false;
    // The new part first: the old one goes only once there is a
    // replacement, so a failure loses nothing.
    Obj* made = theObjects->GetEntityByObjId(theObjects->CreateNewObject(prototype, CStr(), -1, GetBelong()));
    VehiclePart* part = dynamic_cast<VehiclePart*>(made);
    if (!part)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: couldn't create part '" + prototypeName + "' for " + Describe() +
                                  ", part name = '" + name + "'; the old part stays");
        if (made)
            made->Remove();
        return false;
    }
    if (VehiclePart* old = GetPartByName(name))
        old->Remove();
    SetPart(name, part, false);
    return true;
}

VehiclePart* ComplexPhysicObj::TakeOffPart(const CStr& name)
{
    VehiclePart* found = GetPartByName(name);
    SetPart(name, nullptr, false);
    return found;
}
