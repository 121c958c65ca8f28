// ComplexPhysicObj: the state XML. A level file holds only the parts that
// differ from the prototype's (missing, of another prototype, changed, or
// extra); a full save holds every part.
#include "Server/Objects/Base/ComplexPhysicObj.h"

#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/ObjectLoader.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

// Reads and writes the parts as one child element per part name under "Parts", plus a small
// run-time record with the aiming state. Loading goes through the prototype's full list of part
// names, settles for each whether it is present, gets an object from the saved element or from the
// part's prototype, and hands it to SetPart; RebuildParts then places them all together. Saving is
// the mirror image: outside a full save it leaves out whatever loading would recreate by itself,
// so the two sides must agree on what a missing element means.
bool ComplexPhysicObj::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadFromXML(doc, element))
        return false;
    const ComplexPhysicObjPrototypeInfo* info = GetPrototypeInfo();
    if (!info || !theObjects)
        return true;
    ref_ptr<XmlNode> parts = FirstChildElement(doc, element, "Parts");
    const bool full = IsFullSaveMode();
    // Every part is placed once, after the loop.
    DeferredRebuild once(*this);
    for (const CStr& name : info->m_allPartNames)
    {
        // A name without a part prototype starts as absent, so only a saved element can bring that
        // part in.
        ComplexPhysicObjPrototypeInfo::PartPrototypeMap::const_iterator prototype = info->m_partPrototypes.find(name);
        bool present = prototype != info->m_partPrototypes.end();
        ref_ptr<XmlNode> saved = parts ? FirstChildElement(doc, parts.get(), name.c_str()) : ref_ptr<XmlNode>();
        if (saved)
            XmlGetAttributeBool(present, saved.get(), "present");
        if (!present)
            continue;
        int id = -1;
        if (saved)
        {
            id = DynamicScene::LoadObjectFromXml(doc, saved.get(), ObjectClassFilter());
            if (id == -1)
            {
                KLOG(LOG_LEVEL_ERROR, "Error: could not read object part from XML, part name = '" + name + "'");
                continue;
            }
        }
        else
        {
            // SaveToXML writes all the prototype's parts in full mode, so a missing element is not
            // a request for the default part.
            if (full)
                continue;
            // Without an element, present is true only if the prototype was found, so the -1 is
            // not passed on from here.
            const int prototypeId = prototype != info->m_partPrototypes.end() ? prototype->second : -1;
            id = theObjects->CreateObjectWithBelong(prototypeId, CStr(), -1, -1);
        }
        Obj* object = theObjects->GetEntityByObjId(id);
        if (VehiclePart* part = dynamic_cast<VehiclePart*>(object))
            SetPart(name, part, true);
        else
        {
            KLOG(LOG_LEVEL_ERROR, "Error: the part '" + name + "' isn't a VehiclePart");
            // Nothing else holds it: it would stay in the level unowned.
            if (object)
                object->Remove();
        }
    }
    // With false, a gun is centred on its arc again: limits -0.5 and 1.5 give base angle 0.5 and
    // stops -1 and 1. In full save mode AttachPartAtLoadPoint leaves the geoms' rotations as they
    // are.
    RebuildParts(false);
    return true;
}

bool ComplexPhysicObj::SaveToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveToXML(doc, element))
        return false;
    ref_ptr<XmlNode> parts(doc->CreateNode(XML_NODE_ELEMENT, "Parts"));
    if (!parts || !element->AppendChild(parts.get()))
        return true;
    // A null part gives an element that holds only the "present" attribute.
    auto write = [&](const CStr& name, VehiclePart* part, const char* present) {
        ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_ELEMENT, name.c_str()));
        if (!child || !parts->AppendChild(child.get()))
            return;
        child->SetAttribute("present", present);
        if (part)
            part->SaveToXML(doc, child.get());
    };
    const ComplexPhysicObjPrototypeInfo* info = GetPrototypeInfo();
    const bool full = IsFullSaveMode();
    if (info)
        for (const auto& entry : info->m_partPrototypes)
        {
            VehiclePart* part = GetPart(entry.first);
            // A missing part is written as "0"; without that element a level load would create the
            // default part again.
            if (full || !part || part->GetPrototypeId() != entry.second || !part->IsInDefaultState())
                write(entry.first, part, part ? "1" : "0");
        }
    // Names outside m_partPrototypes have no default to compare with, so these parts are written
    // in either mode.
    for (const auto& entry : m_parts)
        if (entry.second && (!info || !info->m_partPrototypes.count(entry.first)))
            write(entry.first, entry.second, "yes");
    return true;
}

bool ComplexPhysicObj::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PhysicObj::LoadRuntimeFromXML(doc, element))
        return false;
    ReadIntAttribute(m_aimTargetId, element, "TargetId");
    ReadFloatAttribute(m_reAimTimeLeft, element, "TimeOutForReAimGuns");
    XmlGetAttributeVector(element, "TargetPos", m_aimPoint);
    return true;
}

bool ComplexPhysicObj::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!PhysicObj::SaveRuntimeToXML(doc, element))
        return false;
    WriteIntAttribute(element, "TargetId", m_aimTargetId);
    WriteFloatAttribute(element, "TimeOutForReAimGuns", m_reAimTimeLeft);
    WriteVectorAttribute(element, "TargetPos", m_aimPoint);
    return true;
}
