// WanderersManager: the object XML written, in the order it is read; an
// inert manager writes back the element it was read from.
#include "Server/Objects/WanderersManager.h"

#include "Server/DataFile.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

namespace {

// Gives null both when the node cannot be made and when it cannot be attached, so callers have one
// result to test before they fill a section.
ref_ptr<XmlNode> AppendWandererElement(XmlDocument* doc, XmlNode* parent, const char* name)
{
    ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_ELEMENT, name));
    if (child && !parent->AppendChild(child.get()))
        return ref_ptr<XmlNode>();
    return child;
}

// Puts both numbers into one attribute, x first and a space between, to match the two-float read
// of "Coord" in the load.
void WriteWandererCoord(XmlNode* node, const CVector2& point)
{
    WriteStringAttribute(node, "Coord", CStrFromFloat(point.x) + " " + CStrFromFloat(point.y));
}

}  // namespace

bool WanderersManager::SaveToXML(XmlDocument* doc, XmlNode* element)
{
    if (m_inert)
    {
        // An inert manager whose element could not be kept has nothing to write back, so the save
        // reports failure.
        if (!doc || !element || !m_faultyDocument)
            return false;
        // Obj::SaveToXML is not called on this path, so the flag is set here.
        m_savedToXml = true;
        ref_ptr<XmlNode> kept = FindRootElement(m_faultyDocument.get(), "Object");
        return kept && CopyXmlContent(m_faultyDocument.get(), kept.get(), doc, element);
    }
    if (!Obj::SaveToXML(doc, element))
        return false;
    WriteIntAttribute(element, "TeamCount", m_teamCount);
    WriteFloatAttribute(element, "RebornTimeout", m_rebornTimeout);
    // The load finds each section by its element name, so a new section needs a step here and a
    // matching one in LoadFromXML.
    SavePoints(doc, element);
    SavePaths(doc, element);
    SaveCaravans(doc, element);
    SaveVagabonds(doc, element);
    SaveState(doc, element);
    return true;
}

void WanderersManager::SavePoints(XmlDocument* doc, XmlNode* element) const
{
    ref_ptr<XmlNode> points = AppendWandererElement(doc, element, "Points");
    // Asked once, so all points of one save are treated alike. Outside a full save "LocationId" is
    // left out of the element.
    const bool fullSave = IsFullSaveMode();
    for (size_t i = 0; points && i < m_waypoints.size(); ++i)
    {
        const Waypoint& waypoint = m_waypoints[i];
        ref_ptr<XmlNode> point = AppendWandererElement(doc, points.get(), "Point");
        WriteStringAttribute(point.get(), "Name", waypoint.name);
        WriteWandererCoord(point.get(), waypoint.position);
        WriteStringAttribute(point.get(), "Transition", CStr(waypoint.transition ? "true" : "false"));
        if (fullSave)
            WriteIntAttribute(point.get(), "LocationId", waypoint.locationId);
    }
}

void WanderersManager::SavePaths(XmlDocument* doc, XmlNode* element) const
{
    ref_ptr<XmlNode> paths = AppendWandererElement(doc, element, "Paths");
    for (PathMap::const_iterator it = m_precisePaths.begin(); paths && it != m_precisePaths.end(); ++it)
    {
        ref_ptr<XmlNode> path = AppendWandererElement(doc, paths.get(), "Path");
        // The names come from the path itself and not from its key. A path naming an unknown
        // waypoint has -1 in its key, yet is written back with the name it was read with.
        WriteStringAttribute(path.get(), "Begin", it->second.begin);
        WriteStringAttribute(path.get(), "End", it->second.end);
        for (size_t i = 0; path && i < it->second.points.size(); ++i)
            WriteWandererCoord(AppendWandererElement(doc, path.get(), "Point").get(), it->second.points[i]);
    }
}

void WanderersManager::SaveCaravans(XmlDocument* doc, XmlNode* element) const
{
    ref_ptr<XmlNode> caravans = AppendWandererElement(doc, element, "Caravans");
    for (size_t i = 0; caravans && i < m_caravans.size(); ++i)
    {
        const CaravanRoute& route = m_caravans[i];
        // The route holds indices, but the file needs names, so each index is looked up again:
        // with waypoints a, b and c, the route 2, 0 becomes "c a".
        CStr names;
        for (size_t k = 0; k < route.route.size(); ++k)
        {
            if (k)
                names += " ";
            // Guards the array access, so an index that is no waypoint adds no name.
            if (IsWaypoint(route.route[k]))
                names += m_waypoints[size_t(route.route[k])].name;
        }
        ref_ptr<XmlNode> caravan = AppendWandererElement(doc, caravans.get(), "Caravan");
        WriteStringAttribute(caravan.get(), "Prototype", route.prototypeName);
        WriteStringAttribute(caravan.get(), "Locations", names);
    }
}

void WanderersManager::SaveVagabonds(XmlDocument* doc, XmlNode* element) const
{
    CStr names;
    for (size_t i = 0; i < m_vagabondPrototypeIds.size(); ++i)
    {
        if (i)
            names += " ";
        // LoadVagabonds expects names, so the stored ids are translated back. The element itself
        // is written even when the list is empty.
        if (G_PROTOTYPE_MANAGER)
            names += G_PROTOTYPE_MANAGER->GetPrototypeName(m_vagabondPrototypeIds[i]);
    }
    WriteStringAttribute(AppendWandererElement(doc, element, "Vagabonds").get(), "Prototypes", names);
}

void WanderersManager::SaveState(XmlDocument* doc, XmlNode* element) const
{
    // LoadState takes a missing "Wanderers" element as no saved state and returns at once.
    if (m_wandererStates.empty())
        return;
    ref_ptr<XmlNode> wanderers = AppendWandererElement(doc, element, "Wanderers");
    if (!wanderers)
        return;
    if (!m_waitingTeams.empty())
    {
        CStr waiting;
        for (size_t i = 0; i < m_waitingTeams.size(); ++i)
        {
            // The separator goes before each id but the first, so teams 7 and 12 give "7,12". It
            // must stay a comma, the one delimiter LoadState splits this list by.
            if (i)
                waiting += ",";
            waiting += CStr(m_waitingTeams[i]);
        }
        WriteStringAttribute(wanderers.get(), "WaitingVagabonds", waiting);
    }
    for (const auto& entry : m_wandererStates)
    {
        const WandererState& state = entry.second;
        ref_ptr<XmlNode> node = AppendWandererElement(doc, wanderers.get(), "TeamState");
        WriteIntAttribute(node.get(), "TeamId", entry.first);
        WriteIntAttribute(node.get(), "WayPointIndex", state.routeStep);
        WriteIntAttribute(node.get(), "PrecisePathIndex", state.pathPoint);
        // The caravan index and the leg ends are positions in m_caravans and m_waypoints. They
        // keep their meaning after a load because SaveCaravans and SavePoints write those lists in
        // index order and the load appends them in the same order.
        WriteIntAttribute(node.get(), "CaravanInfoIndex", state.caravanIndex);
        WriteIntAttribute(node.get(), "PrecisePathBegin", state.legBegin);
        WriteIntAttribute(node.get(), "PrecisePathEnd", state.legEnd);
        WriteFloatAttribute(node.get(), "Timeout", state.timeout);
    }
}

bool WanderersManager::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveRuntimeToXML(doc, element))
        return false;
    // Pairs with the read in LoadRuntimeFromXML; the key must be the same in both.
    WriteFloatAttribute(element, "TimeBeforeReborn", m_rebornTimer);
    return true;
}
