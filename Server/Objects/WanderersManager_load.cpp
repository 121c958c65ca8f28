// WanderersManager: the object XML read, step by step, and the fatal
// faults that leave the manager inert with its element kept.
#include "Server/Objects/WanderersManager.h"

#include "Server/DataFile.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "core/Assert.h"
#include "core/CheckedAttributes.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <climits>
#include <cstdint>

namespace {

// Both the Locations and the Prototypes lists are split by this set, so a waypoint or prototype
// named in them must not contain one of these characters. The save joins names with a space, which
// belongs to the set.
const char kWandererNameDelimiters[] = "(), ;\t";
const char kWandererOwner[] = "WanderersManager";

// The pair starts at zero so that the result is defined even when the read writes nothing.
CVector2 ReadWandererCoord(XmlNode* node)
{
    float coord[2] = {0.0f, 0.0f};
    XmlGetAttributeFloat2(coord, node, "Coord");
    return CVector2(coord[0], coord[1]);
}

}  // namespace

// ---- fatal faults

void WanderersManager::KeepFaultyElement(XmlDocument* doc, XmlNode* element)
{
    // Set before the copy is tried, so the manager is inert even when its element cannot be kept.
    // SaveToXML then finds no kept document and returns false.
    m_inert = true;
    ref_ptr<XmlDocument> kept(g_Kernel ? g_Kernel->NewXmlDocument() : nullptr);
    // The root must be called "Object", because SaveToXML looks the kept element up by that name.
    ref_ptr<XmlNode> root = kept ? ref_ptr<XmlNode>(kept->CreateNode(XML_NODE_ELEMENT, "Object")) : ref_ptr<XmlNode>();
    if (!root || !kept->AppendChild(root.get()) || !CopyXmlContent(doc, element, kept.get(), root.get()))
    {
        KLOG(LOG_LEVEL_ERROR, "Error: the element of " + Describe() + " could not be kept for saving");
        return;
    }
    // Assigned only after the whole copy has worked, so a half-filled document is dropped here and
    // never reaches a save.
    m_faultyDocument = kept;
}

// Reports the fault and keeps the element, but does not stop the load by itself: the caller still
// has to return false or clear its flag.
void WanderersManager::FailLoad(XmlDocument* doc, XmlNode* element, const CStr& line)
{
    KLOG(LOG_LEVEL_ERROR, line);
    QEL_CRITICAL_ERROR();
    KeepFaultyElement(doc, element);
}

// The caller passes its own __LINE__ so that the report points at the failed check and not at this
// helper. __FILE__ is taken here, so callers must be in the same source file.
void WanderersManager::FailLoadAssert(XmlDocument* doc, XmlNode* element, const char* expression, int sourceLine)
{
    AssertFailed(expression, __FILE__, sourceLine);
    KeepFaultyElement(doc, element);
}

// ---- the steps

bool WanderersManager::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    // A failure in the base returns at once, without FailLoad and so without making the manager
    // inert here.
    if (!Obj::LoadFromXML(doc, element))
        return false;
    if (GetName().empty())
    {
        FailLoad(doc, element, "Error: name of " + Describe() + " is empty");
        return false;
    }
    ReadIntInRange(m_teamCount, element, "TeamCount", 0, INT_MAX, kWandererOwner);
    ReadFiniteFloat(m_rebornTimeout, element, "RebornTimeout", kWandererOwner);
    // Waypoints come first because paths and caravans turn waypoint names into indices. The ||
    // stops at the first fault, so the later steps do not run on half-read lists. LoadState
    // follows, since it bounds its indices by the waypoint and caravan counts.
    if (!LoadWaypoints(doc, element) || !LoadPaths(doc, element) || !LoadCaravans(doc, element) ||
        !LoadVagabonds(doc, element))
        return false;
    LoadState(doc, element);
    return CheckConsistency(doc, element);
}

bool WanderersManager::LoadWaypoints(XmlDocument* doc, XmlNode* element)
{
    // The callback has no way to end the walk, so after a fault this flag makes it skip the
    // remaining points. That keeps one fault from being reported, and the element from being kept,
    // more than once.
    bool good = true;
    if (ref_ptr<XmlNode> points = FirstChildElement(doc, element, "Points"))
        ForEachChildElement(doc, points.get(), "Point", [&](XmlNode* point) {
            if (!good)
                return;
            Waypoint waypoint;
            XmlGetAttributeString(waypoint.name, point, "Name");
            waypoint.position = ReadWandererCoord(point);
            XmlGetAttributeBool(waypoint.transition, point, "Transition");
            ReadObjectId(waypoint.locationId, point, "LocationId", kWandererOwner);
            if (waypoint.name.empty())
            {
                FailLoadAssert(doc, element, "!wayPointName.empty()", __LINE__);
                good = false;
                return;
            }
            // Paths and caravans find a waypoint by name alone, so a second entry of the same name
            // would take over the first one's index.
            if (m_waypointIndex.count(waypoint.name))
            {
                FailLoad(doc, element, "Error: duplicate waypoint name: '" + waypoint.name + "' for " + Describe());
                good = false;
                return;
            }
            // Taken before the push_back, so it equals the place the waypoint is about to get: 0
            // for the first point, 1 for the second. The name index and m_transitions both hold
            // this number, so the order of m_waypoints must not change afterwards.
            const int index = int(m_waypoints.size());
            m_waypointIndex[waypoint.name] = index;
            if (waypoint.transition)
                m_transitions.push_back(index);
            m_waypoints.push_back(waypoint);
        });
    // A missing "Points" element ends here too, as the flag is still true and the list empty.
    // Testing the flag avoids a second report after a fault in the loop.
    if (good && m_waypoints.empty())
    {
        FailLoad(doc, element, "Error: no waypoints for " + Describe());
        good = false;
    }
    return good;
}

bool WanderersManager::LoadPaths(XmlDocument* doc, XmlNode* element)
{
    // The section is optional. Paths are keyed by the ordered pair of begin and end, so a path
    // from A to B does not clash with one from B to A.
    bool good = true;
    if (ref_ptr<XmlNode> paths = FirstChildElement(doc, element, "Paths"))
        ForEachChildElement(doc, paths.get(), "Path", [&](XmlNode* node) {
            if (!good)
                return;
            PrecisePath path;
            XmlGetAttributeString(path.begin, node, "Begin");
            XmlGetAttributeString(path.end, node, "End");
            // A name that is no waypoint gives -1: such a path is never used.
            const std::pair<int, int> key(GetWaypointIndex(path.begin), GetWaypointIndex(path.end));
            ForEachChildElement(doc, node, "Point",
                                [&path](XmlNode* point) { path.points.push_back(ReadWandererCoord(point)); });
            if (path.points.empty())
            {
                FailLoad(doc, element, "Error: precise path has no points in " + Describe());
                good = false;
                return;
            }
            if (m_precisePaths.count(key))
            {
                FailLoad(doc, element,
                         "Error: duplicate path from '" + path.begin + "' to '" + path.end + "' for " + Describe());
                good = false;
                return;
            }
            m_precisePaths[key] = path;
        });
    return good;
}

bool WanderersManager::LoadCaravans(XmlDocument* doc, XmlNode* element)
{
    bool good = true;
    if (ref_ptr<XmlNode> caravans = FirstChildElement(doc, element, "Caravans"))
        ForEachChildElement(doc, caravans.get(), "Caravan", [&](XmlNode* node) {
            if (!good)
                return;
            // The entry is added before it is checked and filled through a reference. The
            // reference holds because nothing else is added to m_caravans during this call. A
            // faulty entry stays in the list, but the load fails with it.
            m_caravans.emplace_back();
            CaravanRoute& caravan = m_caravans.back();
            XmlGetAttributeString(caravan.prototypeName, node, "Prototype");
            CStr locations;
            XmlGetAttributeString(locations, node, "Locations");
            std::vector<CStr> names;
            CStr::SplitByDelimiters(&locations, names, kWandererNameDelimiters);
            // The route keeps the order of the names: with waypoints a, b and c at 0, 1 and 2, the
            // text "c a b" gives 2, 0, 1. A name may occur more than once.
            for (const CStr& name : names)
            {
                const int index = GetWaypointIndex(name);
                // An unknown waypoint would be stored as -1 and then used
                // as an index: the load stops here.
                if (index == -1)
                {
                    FailLoadAssert(doc, element, "index != -1", __LINE__);
                    good = false;
                    return;
                }
                caravan.route.push_back(index);
            }
            // A route needs a start and an end, so a single waypoint is refused.
            if (caravan.route.size() < 2)
            {
                FailLoad(doc, element, "Error: not enough points for caravan in " + Describe());
                good = false;
            }
        });
    return good;
}

// Turns the listed prototype names into ids, stopping at the first unknown one. No "Vagabonds"
// element is legal here; CheckConsistency later decides whether the manager has anything to send
// out.
bool WanderersManager::LoadVagabonds(XmlDocument* doc, XmlNode* element)
{
    ref_ptr<XmlNode> vagabonds = FirstChildElement(doc, element, "Vagabonds");
    if (!vagabonds)
        return true;
    CStr list;
    XmlGetAttributeString(list, vagabonds.get(), "Prototypes");
    std::vector<CStr> names;
    CStr::SplitByDelimiters(&list, names, kWandererNameDelimiters);
    m_vagabondPrototypeIds.clear();
    for (const CStr& name : names)
    {
        // Without a prototype manager the id is -1 for any name, so a list that has names fails
        // the load.
        const int id = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(name) : -1;
        if (id == -1)
        {
            FailLoad(doc, element, "Error: invalid vagabond prototype: '" + name + "' in " + Describe());
            return false;
        }
        m_vagabondPrototypeIds.push_back(id);
    }
    return true;
}

// Returns nothing because a bad saved state does not fail the load: refused waiting ids are logged
// and skipped, and a state without a team is passed over.
void WanderersManager::LoadState(XmlDocument* doc, XmlNode* element)
{
    ref_ptr<XmlNode> wanderers = FirstChildElement(doc, element, "Wanderers");
    if (!wanderers)
        return;
    CStr waiting;
    if (XmlGetAttributeString(waiting, wanderers.get(), "WaitingVagabonds"))
    {
        std::vector<CStr> ids;
        CStr::SplitByDelimiters(&waiting, ids, ",");
        for (const CStr& id : ids)
        {
            // Parsed in 64 bits so that a number too large for int can be seen and refused before
            // the cast: 2147483648 is above INT_MAX and is not stored.
            int64_t value = -1;
            if (ParseWholeInt64(id.c_str(), value) && value >= 0 && value <= INT_MAX)
                m_waitingTeams.push_back(int(value));
            else
                KLOG(LOG_LEVEL_INFO, CStr("Warning: ") + kWandererOwner + ": key 'WaitingVagabonds' value '" + id +
                                         "' is not an object id, refused");
        }
    }
    ForEachChildElement(doc, wanderers.get(), "TeamState", [this](XmlNode* node) {
        int teamId = -1;
        // A state that names no team could never be freed.
        if (!ReadObjectId(teamId, node, "TeamId", kWandererOwner) || teamId == -1)
            return;
        // Creates the entry or finds the one already there, so two elements with the same team id
        // write into one state.
        WandererState& state = m_wandererStates[teamId];
        const int lastWaypoint = int(m_waypoints.size()) - 1;
        ReadIntInRange(state.routeStep, node, "WayPointIndex", 0, INT_MAX, kWandererOwner);
        ReadIntInRange(state.pathPoint, node, "PrecisePathIndex", 0, INT_MAX, kWandererOwner);
        // With two caravans the range is -1 to 1; with none it shrinks to -1 alone. The two leg
        // ends are bounded by the waypoints in the same way, while the two indices above are only
        // kept from being negative.
        ReadIntInRange(state.caravanIndex, node, "CaravanInfoIndex", -1, int(m_caravans.size()) - 1, kWandererOwner);
        ReadIntInRange(state.legBegin, node, "PrecisePathBegin", -1, lastWaypoint, kWandererOwner);
        ReadIntInRange(state.legEnd, node, "PrecisePathEnd", -1, lastWaypoint, kWandererOwner);
        ReadFiniteFloat(state.timeout, node, "Timeout", kWandererOwner);
        // Must follow the reads of both leg ends. The save stores only these ends and not the
        // leg's points, so the leg is built from them here.
        BuildLeg(state, state.legBegin, state.legEnd);
    });
}

// Runs after the lists are filled, because each test weighs one list against another. A manager
// with caravans only passes without any transitions.
bool WanderersManager::CheckConsistency(XmlDocument* doc, XmlNode* element)
{
    if (!m_vagabondPrototypeIds.empty() && m_transitions.empty())
    {
        FailLoad(doc, element, "Error: " + Describe() + " has vagabonds but no transitions");
        return false;
    }
    // A vagabond's end is drawn again while it equals its start: with one
    // waypoint that draw never ends.
    if (!m_vagabondPrototypeIds.empty() && m_waypoints.size() < 2)
    {
        FailLoad(doc, element, "Error: " + Describe() + " has vagabonds but not enough waypoints");
        return false;
    }
    if (m_caravans.empty() && m_vagabondPrototypeIds.empty())
    {
        FailLoad(doc, element, "Error: " + Describe() + " has no caravans and no vagabonds");
        return false;
    }
    return true;
}

// ---- runtime

bool WanderersManager::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadRuntimeFromXML(doc, element))
        return false;
    // The running timer belongs to the runtime data, apart from the configured "RebornTimeout"
    // that LoadFromXML reads.
    ReadFiniteFloat(m_rebornTimer, element, "TimeBeforeReborn", kWandererOwner);
    return true;
}
