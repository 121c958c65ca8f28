// Settlement and its prototype info: the children and parts, the locations
// and their placement, the vehicle spawn and the "Parts" XML.
#include "Server/Objects/Settlement.h"

#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/ObjectLoader.h"
#include "Server/Objects/Base/ComplexPhysicObjPrototypeInfo.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Location.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Objects/StaticAutoGun.h"
#include "Server/Objects/Team.h"
#include "Server/Objects/VehiclePrototypeInfo.h"
#include "Server/Utils.h"
#include "core/AIParam.h"
#include "core/Assert.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <algorithm>
#include <cstring>

namespace {

// Stands in the class record as the maker, so making a settlement by class alone asserts and gives
// null. The prototype's CreateObject is pure, which leaves the making to the derived kinds.
Object* CreateSettlementDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* SettlementBase()
{
    return SimplePhysicObj::GetStaticClass();
}

const char kSettlementTeamPrototype[] = "settlementTeam";
const char kLocationPrototype[] = "genericLocation";
const float kLocationRadius = 50.0f;
const float kSpawnSphereRadius = 5.0f;
const float kSpawnHeight = 2.0f;

// The name alone decides, by a case-sensitive search anywhere in it: "Town1_Caravan2" counts,
// "Town1_caravan" does not. A team must therefore have its final name before it reaches AddChild.
bool IsCaravanTeam(const Obj* team)
{
    return std::strstr(team->GetName().c_str(), "_Caravan") != nullptr;
}

// Kinds whose locations start active: plain, entrance, deployment,
// caravan arrival and passage.
bool StartsActive(int kind)
{
    // A kind missing from this list, an unknown one included, is switched off by CreateLocation
    // right after it is made.
    return kind == LOCATION_PLAIN || kind == LOCATION_ENTRANCE || kind == LOCATION_DEPLOYMENT ||
           kind == LOCATION_CARAVAN || kind == LOCATION_PASSAGE;
}

// Compares pointers and takes out one match, keeping the order of the rest, on which
// GetLocationOfKind depends. The result tells RemoveChild whether a team was a caravan at all.
template <class List>
bool EraseFrom(List& list, const Obj* object)
{
    auto found = std::find(list.begin(), list.end(), object);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

// The parts every settlement has, in the order they are handled.
const char* const kDefaultParts[] = {Settlement::kAttackTeam, Settlement::kDefendTeam};

}  // namespace

// ---- the prototype

bool SettlementPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObjPrototypeInfo::LoadFromXML(doc, element))
        return false;
    // Emptied first, so that loading the same prototype again replaces the zones instead of adding
    // to them.
    m_zones.clear();
    ForEachChildElement(doc, element, "zone", [this](XmlNode* node) {
        SettlementZone zone;
        if (const char* action = node->GetAttribute("action"))
            zone.action = action;
        XmlGetAttributeVector(node, "offset", zone.offset);
        ReadFloatAttribute(zone.radius, node, "radius");
        m_zones.push_back(zone);
    });
    if (const char* vehicles = element->GetAttribute("Vehicles"))
        m_vehiclesPrototypeName = vehicles;
    return true;
}

// Turns the name into the id that SpawnVehicle uses. An empty name is allowed and leaves -1
// without a word here; SpawnVehicle logs it only when a vehicle is asked for. An unknown name is
// logged at once and ends up as -1 too.
void SettlementPrototypeInfo::PostLoad()
{
    SimplePhysicObjPrototypeInfo::PostLoad();
    if (m_vehiclesPrototypeName.empty() || !G_PROTOTYPE_MANAGER)
        return;
    m_vehiclesPrototypeId = G_PROTOTYPE_MANAGER->GetPrototypeId(m_vehiclesPrototypeName);
    if (m_vehiclesPrototypeId == -1)
        KLOG(LOG_LEVEL_ERROR, "Error: invalid vehicles prototype '" + m_vehiclesPrototypeName +
                                  "' for settlement prototype '" + m_name + "'");
}

// ---- the class

const char Settlement::kAttackTeam[] = "AttackTeam";
const char Settlement::kDefendTeam[] = "DefendTeam";

rtClass Settlement::s_rtClass = {"Settlement", sizeof(Settlement), &CreateSettlementDirectly, &SettlementBase,
                                 -1, nullptr, 0};

Settlement::Settlement(const SettlementPrototypeInfo* info) : SimplePhysicObj(info), m_vehicleReserve(5, 0, 5)
{
    DisableBody();
    MarkStaticCollision();
}

Settlement::~Settlement()
{
    // Only the pointers are dropped. Removing the objects themselves is the work of Remove, which
    // has to run while the lists are still filled.
    m_parts.clear();
    m_caravanTeams.clear();
    m_locations.clear();
    m_guns.clear();
}

Object* Settlement::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

SettlementPrototypeInfo* Settlement::GetPrototypeInfo() const
{
    return dynamic_cast<SettlementPrototypeInfo*>(Obj::GetPrototypeInfo());
}

void Settlement::Remove()
{
    // Copies: each removal may come back here through RemoveChild.
    for (Location* location : LocationList(m_locations))
        location->Remove();
    for (StaticAutoGun* gun : GunList(m_guns))
        gun->Remove();
    for (const auto& part : PartMap(m_parts))
        if (part.second)
            part.second->Remove();
    for (Team* team : TeamList(m_caravanTeams))
        team->Remove();
    // The settlement goes last, because the removals above may still call back into it.
    SimplePhysicObj::Remove();
}

// ---- children

bool Settlement::CanHaveChild(const rtClass* childClass) const
{
    if (SimplePhysicObj::CanHaveChild(childClass))
        return true;
    // Any team passes here, whatever its name; the caravan test comes only in AddChild. A null
    // class gets no further than the base's answer.
    return childClass && (childClass->IsDerivedFrom(StaticAutoGun::GetStaticClass()) ||
                          childClass->IsDerivedFrom(Location::GetStaticClass()) ||
                          childClass->IsDerivedFrom(Team::GetStaticClass()));
}

bool Settlement::AddChild(Obj* child)
{
    // The base's answer is what the caller gets back in the end, even when the child has entered
    // one of the lists below.
    const bool added = SimplePhysicObj::AddChild(child);
    if (!child)
        return added;
    if (StaticAutoGun* gun = dynamic_cast<StaticAutoGun*>(child))
    {
        // Adding the same gun twice keeps a single entry. EraseFrom takes out only one match, so a
        // duplicate would stay behind as a stale pointer; the other two lists follow the same
        // rule.
        if (std::find(m_guns.begin(), m_guns.end(), gun) == m_guns.end())
            m_guns.push_back(gun);
    }
    else if (Location* location = dynamic_cast<Location*>(child))
    {
        if (std::find(m_locations.begin(), m_locations.end(), location) == m_locations.end())
            m_locations.push_back(location);
    }
    else if (Team* team = dynamic_cast<Team*>(child))
    {
        if (!IsCaravanTeam(team))
            QEL_ASSERT(0);
        else if (std::find(m_caravanTeams.begin(), m_caravanTeams.end(), team) == m_caravanTeams.end())
            m_caravanTeams.push_back(team);
    }
    else
        return added;
    // Already ours when made or loaded as our child: SetParent would take
    // it off the lists again.
    if (child->GetParentId() != GetId())
        child->SetParent(GetId(), false);
    return added;
}

bool Settlement::RemoveChild(Obj* child)
{
    SimplePhysicObj::RemoveChild(child);
    // The nested call made by SetParent below stops here: the outer call has already cleared the
    // list and will report the result.
    if (!child || m_releasingChild)
        return false;
    // Locations and guns are let go even when no list held them; a team
    // only when it is one of the caravans.
    if (dynamic_cast<Location*>(child))
        EraseFrom(m_locations, child);
    else if (dynamic_cast<StaticAutoGun*>(child))
        EraseFrom(m_guns, child);
    else if (!dynamic_cast<Team*>(child) || !EraseFrom(m_caravanTeams, child))
        return false;
    // A child that has meanwhile been given another parent keeps it; only the link to this
    // settlement is cut.
    if (child->GetParentId() == GetId())
    {
        // SetParent asks this settlement to remove the child again.
        m_releasingChild = true;
        child->SetParent(-1, false);
        m_releasingChild = false;
    }
    return true;
}

// The map is keyed by name, so the team is looked for by pointer. The walk ends at the erased
// entry, since its iterator is no longer valid.
void Settlement::DetachChild(Obj* child)
{
    SimplePhysicObj::DetachChild(child);
    for (auto it = m_parts.begin(); it != m_parts.end(); ++it)
        if (it->second == child)
        {
            m_parts.erase(it);
            return;
        }
}

// ---- parts

Team* Settlement::GetPart(const CStr& name) const
{
    auto found = m_parts.find(name);
    return found == m_parts.end() ? nullptr : found->second;
}

// The old entry leaves the map before its team loses its parent, so a call back into the
// settlement no longer finds it there. Passing null just empties the name. Passing the team
// already held lets it go and attaches it again, ending with the same entry.
void Settlement::SetPart(const CStr& name, Team* team)
{
    auto found = m_parts.find(name);
    if (found != m_parts.end())
    {
        Team* old = found->second;
        m_parts.erase(found);
        // An old team that already belongs to another parent is left with it.
        if (old && old->GetParentId() == GetId())
            old->SetParent(-1, false);
    }
    if (!team)
        return;
    m_parts[name] = team;
    team->SetParent(GetId(), true);
}

// Caravan teams are not counted. With 3 vehicles in the attack team, 2 in the defend team and a
// reserve of 4, this gives 5 and GetVehiclesWithReserve gives 9.
int Settlement::GetNumVehicles()
{
    int count = 0;
    for (const auto& part : m_parts)
        if (part.second)
            count += part.second->GetVehicleCount();
    return count;
}

// ---- locations

Location* Settlement::GetLocationOfKind(int kind) const
{
    for (Location* location : m_locations)
        if (location->GetKind() == kind)
            return location;
    return nullptr;
}

void Settlement::CreateLocation(int kind, const CStr& suffix, const CVector& position)
{
    // One location per kind: a second call for the same kind changes nothing, even with another
    // position or suffix, so callers may repeat it freely.
    if (GetLocationOfKind(kind) || !theObjects)
        return;
    const int prototype = PrototypeIdOf(kLocationPrototype);
    if (prototype == -1)
        return;
    const int id = theObjects->CreateNewObject(prototype, GetName() + suffix, -1, -1);
    Location* location = dynamic_cast<Location*>(theObjects->GetEntityByObjId(id));
    if (!location)
        return;
    AddChild(location);
    location->SetKind(kind);
    location->SetPosition(position);
    location->SetRadius(kLocationRadius);
    if (!StartsActive(kind))
    {
        AIParam inactive;
        inactive.SetId(0);
        location->SetPropertyById(PropertyIds::Active, inactive);
    }
}

CVector Settlement::PositionOfKind(int kind, const CVector& fallback) const
{
    const Location* location = GetLocationOfKind(kind);
    // The qualified call reads PhysicObj's own position and passes by any override further down;
    // SetPosition and SetRotation read the locations in the same way.
    return location ? location->PhysicObj::GetPosition() : fallback;
}

CVector Settlement::GetEnterPosition()
{
    return PositionOfKind(LOCATION_ENTRANCE, GetPosition());
}

CVector Settlement::GetDeployPosition()
{
    return PositionOfKind(LOCATION_DEPLOYMENT, GetPosition());
}

CVector Settlement::GetDefendPosition()
{
    // The fallback is not put on the ground. A settlement at (100, 20, 200) facing (0, 0, 1) gives
    // (100, 20, 250), whatever the terrain height there; the caravan and attack fallbacks work
    // alike.
    return PositionOfKind(LOCATION_DEFENCE, GetPosition() + GetDirection() * 50.0f);
}

CVector Settlement::GetCaravanPosition()
{
    return PositionOfKind(LOCATION_CARAVAN, GetPosition() + GetDirection() * 70.0f);
}

CVector Settlement::GetAttackPosition()
{
    return PositionOfKind(LOCATION_ATTACK, GetPosition() + GetDirection() * 100.0f);
}

// ---- vehicles

Obj* Settlement::SpawnVehicle()
{
    const SettlementPrototypeInfo* info = GetPrototypeInfo();
    if (!info || info->m_vehiclesPrototypeId == -1)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: settlement '" + GetName() + "' could not spawn vehicle: wrong prototype");
        return nullptr;
    }
    PrototypeInfo* vehicleInfo =
        G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeInfo(info->m_vehiclesPrototypeId) : nullptr;
    const VehiclePrototypeInfo* vehiclePrototype = dynamic_cast<const VehiclePrototypeInfo*>(vehicleInfo);
    // A prototype that is not a vehicle's is searched a place for with priority 0.
    const int priority = vehiclePrototype ? vehiclePrototype->GetPriority() : 0;
    CVector place;
    // The place is looked for before anything is made, so a crowded deployment area costs no
    // object that would have to be removed again.
    if (!FindFreePlace(GetDeployPosition(), priority, kSpawnSphereRadius, place, true, nullptr))
        return nullptr;
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    // The height found by the search is thrown away: over ground at 31.5 the vehicle starts at
    // 33.5. Without a client the ground counts as 0, which gives 2.
    place.y = (client ? client->GetGroundHeight(place.x, place.z) : 0.0f) + kSpawnHeight;
    // Only complex prototypes can be spawned; for any other kind the result is null, with nothing
    // logged.
    ComplexPhysicObjPrototypeInfo* complex = dynamic_cast<ComplexPhysicObjPrototypeInfo*>(vehicleInfo);
    Obj* vehicle = complex ? complex->CreateRandomObject() : nullptr;
    if (!vehicle)
        return nullptr;
    vehicle->SetBelong(GetBelong());
    if (PhysicObj* physical = dynamic_cast<PhysicObj*>(vehicle))
        physical->SetPosition(place);
    return vehicle;
}

// ---- placement

void Settlement::SetPositionImpl(const CVector& position)
{
    // The flag is cleared while the ground is looked for and the position set. It comes back only
    // if it was set before, so a settlement without collision does not gain it here.
    const bool collision = (m_physicFlags & PHYSICOBJ_COLLISION_ON) != 0;
    m_physicFlags &= ~uint32_t(PHYSICOBJ_COLLISION_ON);
    PhysicObj::SetPositionImpl(GetPointOnGround(position, true, 0));
    if (collision)
        m_physicFlags |= PHYSICOBJ_COLLISION_ON;
}

void Settlement::SetPosition(const CVector& position)
{
    // Read before the move, since the offsets are taken from it. With the settlement at (0, 10,
    // 0), a location at (30, 12, 0) and (100, 50, 0) asked for, the location goes to (130, 52, 0),
    // even if the settlement itself lands at height 8.
    const CVector old = GetPosition();
    SetPositionImpl(position);
    // Relative to the point asked for, not to the grounded one.
    for (Location* location : m_locations)
        location->SetPosition(position + (location->PhysicObj::GetPosition() - old));
}

void Settlement::SetRotation(const Quaternion& rotation)
{
    // Taken before the new rotation is set. Each offset is first turned back into the settlement's
    // own frame and then out by the new rotation; without the first step, going from 90 to 180
    // degrees would swing the locations by 180 instead of 90.
    const Quaternion undo = GetRotation().GetInversed();
    SetRotationImpl(rotation);
    const CVector centre = GetPosition();
    for (Location* location : m_locations)
    {
        const CVector offset = location->PhysicObj::GetPosition() - centre;
        location->SetPosition(centre + RotateVector(rotation, RotateVector(undo, offset)));
        // The location takes over the settlement's rotation outright; a turn of its own is not
        // kept.
        location->SetRotation(rotation);
    }
}

// ---- XML

bool Settlement::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObj::LoadFromXML(doc, element))
        return false;
    if (!theObjects)
        return true;
    const int defaultPrototype = PrototypeIdOf(kSettlementTeamPrototype);
    ref_ptr<XmlNode> parts = FirstChildElement(doc, element, "Parts");
    for (const char* name : kDefaultParts)
    {
        ref_ptr<XmlNode> saved = parts ? FirstChildElement(doc, parts.get(), name) : ref_ptr<XmlNode>();
        int id = -1;
        if (saved)
        {
            // When this fails the name is left without a team, and no default one is made in its
            // place. Only a name with no element at all gets a default team: if "Parts" holds just
            // "AttackTeam", "DefendTeam" is made afresh.
            if (!DynamicScene::LoadSavedPart(doc, saved.get(), name, id))
                continue;
        }
        else
        {
            id = theObjects->CreateObjectWithBelong(defaultPrototype, CStr(), -1, -1);
            if (id == -1)
                continue;
        }
        Obj* object = theObjects->GetEntityByObjId(id);
        // A null object takes the error branch as well, as the cast of null is null.
        if (Team* team = dynamic_cast<Team*>(object))
            SetPart(CStr(name), team);
        else
            KLOG(LOG_LEVEL_ERROR, CStr("Error: the part '") + name + "' isn't a Team");
    }
    return true;
}

bool Settlement::SaveToXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObj::SaveToXML(doc, element))
        return false;
    ref_ptr<XmlNode> parts(doc->CreateNode(XML_NODE_ELEMENT, "Parts"));
    if (!parts || !element->AppendChild(parts.get()))
        return true;
    const int defaultPrototype = PrototypeIdOf(kSettlementTeamPrototype);
    const bool full = IsFullSaveMode();
    for (const char* name : kDefaultParts)
    {
        Team* part = GetPart(CStr(name));
        // Left out only when the team exists, has the default prototype and is untouched, because
        // loading makes exactly such a team for an absent element. A missing part must not be
        // skipped: it is written with present "no", or the next load would create a team for it. A
        // full save writes both parts regardless.
        if (!full && part && part->GetPrototypeId() == defaultPrototype && part->IsInDefaultState())
            continue;
        ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_ELEMENT, name));
        if (!child || !parts->AppendChild(child.get()))
            continue;
        child->SetAttribute("present", part ? "yes" : "no");
        if (part)
            part->SaveToXML(doc, child.get());
    }
    return true;
}
