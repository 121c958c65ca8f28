// Team: the object XML (the AI record and the formation), the runtime XML
// (the path, the tactic id, the frozen flag) and the post-load step.
#include "Server/Objects/Team.h"

#include "Server/Ai/SearchPath.h"
#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/Formations/Formation.h"
#include "Server/ObjectLoader.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/ObjectOfClass.h"
#include "Server/Objects/TeamTacticSupport.h"
#include "Server/ProcessManager.h"
#include "Server/Server.h"
#include "core/CheckedAttributes.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Null when the element can't be created or attached, so callers write into it only after testing
// the result.
ref_ptr<XmlNode> AppendTeamElement(XmlDocument* doc, XmlNode* parent, const char* name)
{
    ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_ELEMENT, name));
    if (child && !parent->AppendChild(child.get()))
        return ref_ptr<XmlNode>();
    return child;
}

}  // namespace

bool Team::SaveToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveToXML(doc, element))
        return false;
    if (ref_ptr<XmlNode> ai = AppendTeamElement(doc, element, "AI"))
        m_ai.SaveToXml(doc, ai.get());
    // Without a formation no element is written; LoadFromXML then accepts the absence and
    // PostLoadStep1 creates a formation.
    if (m_formation)
        if (ref_ptr<XmlNode> formation = AppendTeamElement(doc, element, "Formation"))
            m_formation->SaveToXML(doc, formation.get());
    return true;
}

bool Team::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadFromXML(doc, element))
        return false;
    if (ref_ptr<XmlNode> ai = FirstChildElement(doc, element, "AI"))
        m_ai.LoadFromXml(doc, ai.get());
    ref_ptr<XmlNode> saved = FirstChildElement(doc, element, "Formation");
    if (!saved)
        return true;
    // A formation the team already has is loaded in place. Only a team without one has a new
    // object made from the XML.
    if (m_formation)
    {
        m_formation->LoadFromXML(doc, saved.get());
        return true;
    }
    const int id = DynamicScene::LoadObjectFromXml(doc, saved.get(), ObjectClassFilter());
    Obj* loaded = ObjectOfClass<Obj>(id);
    m_formation = dynamic_cast<Formation*>(loaded);
    // The team becomes the parent of a loaded formation. An object of another class is removed,
    // since nothing here would keep hold of it.
    if (m_formation)
        m_formation->SetParent(GetId(), true);
    else if (loaded)
        loaded->Remove();
    return true;
}

bool Team::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveRuntimeToXML(doc, element))
        return false;
    // Written even when m_path is null, because the loader treats a missing element differently
    // from an empty one.
    ref_ptr<XmlNode> path = AppendTeamElement(doc, element, "Path");
    if (path && m_path)
        m_path->SaveToXml(element, path.get());
    WriteIntAttribute(element, "TeamTacticId", m_tacticId);
    WriteBoolAttribute(element, "Frozen", m_frozen);
    return true;
}

bool Team::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadRuntimeFromXML(doc, element))
        return false;
    // An empty "Path" is what a team without a path writes: it gives no
    // path, else the formation would follow an empty one.
    ref_ptr<XmlNode> saved = FirstChildElement(doc, element, "Path");
    // A present element first drops the current path, then sets a new one if it has content. A
    // missing element leaves the path as it was.
    if (saved)
    {
        SetPath(nullptr);
        if (saved->HasContent())
        {
            SearchPath* path = new SearchPath;
            path->LoadFromXml(element, saved.get(), g_Server ? g_Server->GetMap() : nullptr);
            SetPath(path);
        }
    }
    ReadObjectId(m_tacticId, element, "TeamTacticId", "Team");
    XmlGetAttributeBool(m_frozen, element, "Frozen");
    return true;
}

// A team with vehicles does not count as default, even when the base state is.
bool Team::IsInDefaultState()
{
    return Obj::IsInDefaultState() && m_vehicles.empty();
}

void Team::PostLoadStep1()
{
    Obj::PostLoadStep1();
    m_spacer.reset(new LineOfFireSpacer(GetId()));
    m_behaviourDirty = true;
    if (g_Player && g_ProcessManager)
    {
        // Subscribes the team to the player's vehicle change; ProcessEvent answers that event by
        // marking the behaviour dirty. The player is the receiver of the request and the team its
        // sender.
        AIParam event;
        event.SetId(GE_PLAYER_VEHICLE_CHANGED);
        g_ProcessManager->PostEvent(GE_SUBSCRIBE, g_Player->GetId(), GetId(), 0.0f, event, AIParam(), 1);
    }
    // A formation read from a saved game moves at its saved speed.
    const bool savedFormation = m_formation && IsFullSaveMode();
    // Must come after savedFormation is worked out: a formation created here would otherwise pass
    // for a loaded one in a full save and miss its cruising speed below.
    if (!m_formation)
        CreateFormation();
    if (!m_formation)
        return;
    if (!m_vehicles.empty() && theObjects)
        theObjects->AddToUpdating(m_formation->GetId());
    // Runtime loading may have set the path before this formation existed, so it is handed over
    // here.
    if (m_path)
        m_formation->SetPath(m_path, false);
    // A loaded formation may list some of the vehicles already, so only the absent ones are added.
    // Vehicles that are not IFormationVehicle stay out of it.
    for (Obj* vehicle : m_vehicles)
        if (IFormationVehicle* member = dynamic_cast<IFormationVehicle*>(vehicle))
            if (std::find(m_formation->GetVehicles().begin(), m_formation->GetVehicles().end(), member) ==
                m_formation->GetVehicles().end())
                m_formation->AddVehicle(member);
    // Comes after the vehicles have joined and the path is set; the speed is taken from the team's
    // minimum cruising speed.
    if (!savedFormation)
        m_formation->SetLinearVelocity(GetMinCruisingSpeed());
}
