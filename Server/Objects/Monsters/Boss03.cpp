/*
 * Runs the life of the flying boss, apart from its flight and drone steps. Update looks at which
 * parts are left to decide when a phase ends, and SetLiveState does the work of entering the next
 * one. Damage queues one modifier for the part hit and one for the boss, whose own health is
 * guarded by the live state. The drone team comes in through AddChild, whether it is made here or
 * loaded, and m_droneTeam follows it. Loading restores the places and the current wing path, but
 * the life always starts again in the drone phase.
 */
#include "Server/Objects/Monsters/Boss03.h"

#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/Modifier.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/CinematicMover.h"
#include "Server/Objects/DamageInfo.h"
#include "Server/Objects/Monsters/Boss03Part.h"
#include "Server/Objects/Monsters/MonsterClass.h"
#include "Server/Objects/Team.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <cmath>
#include <string>

// The phases depend on these names: a cabin or wing that cannot be found under its name counts as
// lost, and Update moves on to the next phase.
const char* const Boss03::kMainPart = "MAIN";
const char* const Boss03::kCabinPart = "CAB04";
const char* const Boss03::kWing1Part = "WING01";
const char* const Boss03::kWing2Part = "WING02";
const char* const Boss03::kDroneLoadPoint = "LP_LOAD01";

MONSTER_RTCLASS(Boss03, AnimatedComplexPhysicObj, Boss03::s_scriptMethods)

namespace {

// A broken part flies off with this force; the parts left that can no
// longer hang on their load points follow with it.
const float kPartBreakForce = 10.0f;
// The parts of a dead boss fly off with this force.
const float kDeathBreakForce = 15.0f;

}  // namespace

const char* Boss03::GetLiveStatusName(int state)
{
    // The order must follow the LiveStatus enum, since the state is used as the index. A new state
    // needs a name here and a higher bound below.
    static const CStr names[] = {CStr("LIVE_PLACING_DRONES"), CStr("LIVE_FIGHTING_WITH_WINGS"),
                                 CStr("LIVE_SMALL_HELICOPTER"), CStr("LIVE_DEAD")};
    return state >= 0 && state < 4 ? names[state].c_str() : "";
}

const char* Boss03::GetDroneSpawningStatusName(int state)
{
    static const CStr names[] = {CStr("DRONE_DECIDING"),      CStr("DRONE_FLYING_TO_SPAWN"),
                                 CStr("DRONE_START_PLACING"), CStr("DRONE_PLACING_NOW"),
                                 CStr("DRONE_END_PLACING"),   CStr("DRONE_FLYING_TO_SHOOT"),
                                 CStr("DRONE_SHOOTING")};
    return state >= 0 && state < 7 ? names[state].c_str() : "";
}

void Boss03::RegisterProperties() {}

Boss03::Boss03(const Boss03PrototypeInfo* info)
    : AnimatedComplexPhysicObj(info), m_health(info ? info->m_maxHealth : 1.0f, 0.0f, info ? info->m_maxHealth : 1.0f)
{
    // A guard that answers true refuses the change. Both direct sets and modifiers need one, or
    // the health could be changed by the other way in. The starting value is given to the range
    // before the guards are in place.
    m_health.ValueSetGuard.SetFunc(MakeMemberFunction(this, &Boss03::IsHealthLocked));
    m_health.ValueModifyGuard.SetFunc(MakeMemberFunction(this, &Boss03::IsHealthModifierLocked));
    DisableBody();
}

Boss03::~Boss03() {}

Object* Boss03::Clone()
{
    return monsters::RefuseClone();
}

Boss03PrototypeInfo* Boss03::GetPrototypeInfo() const
{
    return monsters::TypedPrototypeInfo<Boss03PrototypeInfo>(this);
}

// ---- live state

void Boss03::Update(float frameTime, int updateMode)
{
    AnimatedComplexPhysicObj::Update(frameTime, updateMode);
    // A step without time still runs the base update, but neither advances the phase nor fires.
    if (frameTime <= 0.0f)
        return;
    switch (m_liveStatus)
    {
    case LIVE_PLACING_DRONES:
        // The step that finds the cabin gone only enters the wing phase; the flight along the path
        // begins with the next update.
        if (Part(kCabinPart))
            UpdateDroneSpawning(frameTime);
        else
            SetLiveState(LIVE_FIGHTING_WITH_WINGS);
        break;
    case LIVE_FIGHTING_WITH_WINGS:
        // One wing is enough to keep flying; the boss dies only when both are gone.
        if (Part(kWing1Part) || Part(kWing2Part))
            FlyAlongPath(frameTime);
        else
            SetLiveState(LIVE_DEAD);
        break;
    case LIVE_SMALL_HELICOPTER:
        if (m_health.Value.value == m_health.Min.value)
            SetLiveState(LIVE_DEAD);
        break;
    default:
        break;
    }
    // The death above removed the boss and broke its guns off.
    if (!IsRemoved())
        FireAtTarget(frameTime, DynamicScene::GetPlayerVehicle());
}

void Boss03::SetLiveState(int state)
{
    switch (state)
    {
    case LIVE_PLACING_DRONES:
        SetPartDamageable(kCabinPart, true);
        break;
    case LIVE_FIGHTING_WITH_WINGS:
        if (VehiclePart* body = Part(kMainPart))
            body->SetNodeInUpdateList(false);
        SetPartDamageable(kWing1Part, true);
        SetPartDamageable(kWing2Part, true);
        StartFlyingWithWings();
        break;
    case LIVE_SMALL_HELICOPTER:
        break;
    case LIVE_DEAD:
    {
        // The guns are told to stop while they still belong to the boss, before the loop below
        // breaks the parts off.
        Vehicle::FireObjectWeapons(this, false, CVector(0, 0, 0), nullptr);
        SetSkin(monsters::DEAD_VISUAL_STATE);
        // The parts are gathered first, because breaking one off changes the set that ForEachPart
        // would still be walking.
        std::vector<VehiclePart*> parts;
        ForEachPart([&parts](VehiclePart* part) { parts.push_back(part); });
        for (VehiclePart* part : parts)
            BreakOffPart(part, kDeathBreakForce);
        Remove();
        break;
    }
    default:
        QEL_ASSERT(0);
        break;
    }
    // Stored after the entry work, so whatever that work calls still sees the old state, including
    // the health guards.
    m_liveStatus = state;
}

bool Boss03::IsHealthLocked(float*)
{
    // The new value is not looked at, so a gain is refused just like a loss. In the drone and wing
    // phases the boss is therefore worn down through its parts, not its health.
    return m_liveStatus != LIVE_SMALL_HELICOPTER;
}

Boss03Part* Boss03::GetBoss03Part(const CStr& name) const
{
    VehiclePart* res = GetPartByName(name);
    Boss03Part* part = dynamic_cast<Boss03Part*>(res);
    // Only a part of the wrong class is asserted. A missing part is normal once it has broken off
    // and gives null quietly.
    if (res && !part)
        AssertFailed("!res || IS_KIND_OF( res, Boss03Part )", __FILE__, __LINE__);
    return part;
}

void Boss03::SetPartDamageable(const char* name, bool damageable)
{
    if (Boss03Part* part = GetBoss03Part(CStr(name)))
        part->SetDamageable(damageable);
}

void Boss03::MakePartsUndamageable()
{
    // Unlike GetBoss03Part, this passes over parts of other classes without an assertion.
    ForEachPart([](VehiclePart* part) {
        if (Boss03Part* boss = dynamic_cast<Boss03Part*>(part))
            boss->SetDamageable(false);
    });
}

// Sums the durability in the prototypes, not in the live parts, so the maximum does not shrink as
// parts are lost. With a cabin of 100 and wings of 50 each it is 200, and it stays 200 after the
// cabin breaks off, while GetPartsDurability can then reach 100 at most.
float Boss03::ComputeMaxPartsDurability() const
{
    const Boss03PrototypeInfo* info = GetPrototypeInfo();
    if (!info || !G_PROTOTYPE_MANAGER)
        return 0.0f;
    float sum = 0.0f;
    for (const char* name : {kCabinPart, kWing1Part, kWing2Part})
    {
        const auto part = info->m_partPrototypes.find(CStr(name));
        if (part == info->m_partPrototypes.end())
            continue;
        const PrototypeInfo* partInfo = G_PROTOTYPE_MANAGER->GetPrototypeInfo(part->second);
        if (partInfo && partInfo->IsPrototypeOf(VehiclePart::GetStaticClass()))
            if (const VehiclePartPrototypeInfo* vehiclePart = dynamic_cast<const VehiclePartPrototypeInfo*>(partInfo))
                sum += vehiclePart->m_durability;
    }
    return sum;
}

float Boss03::GetPartsDurability() const
{
    float sum = 0.0f;
    for (const char* name : {kCabinPart, kWing1Part, kWing2Part})
        if (VehiclePart* part = Part(name))
            sum += part->GetDurability().Value.value;
    return sum;
}

// ---- health and damage

bool Boss03::ApplyModifier(const Modifier& modifier)
{
    // The base class gets the modifier first, and "hp" is tried only if it did not take it.
    if (AnimatedComplexPhysicObj::ApplyModifier(modifier))
        return true;
    if (modifier.m_PropertyName != "hp")
        return false;
    m_health.Value.ApplyModifier(&modifier, m_health.Max.value);
    return true;
}

void Boss03::Damage(const DamageInfo& info)
{
    // Remembered before the part is looked up, so a hit that names no known part still counts as
    // the last source.
    SetLastDamageSource(info.m_sourceId);
    VehiclePart* part = monsters::DamagedPart(this, info);
    if (!part)
        return;
    AIParam amount;
    amount.SetFloat(info.m_damage);
    Modifier dur;
    dur.Set(CStr("dur"), MO_SUB, amount);
    // Both changes are queued, not applied here. A hit of 20 asks for 20 off the part's "dur" and
    // 20 off the boss's "hp", and the health guard decides whether the second one has any effect.
    part->QueueModifier(dur);
    Modifier hp;
    hp.Set(CStr("hp"), MO_SUB, amount);
    hp.m_SenderID = info.m_sourceId;
    QueueModifier(hp);
    // The hit is passed on to the part only while ODE updates the boss, and not for water damage.
    if (IsUpdatingByODE() && info.m_damageType != DAMAGE_WATER)
        monsters::PassHitToPart(part, info);
}

// ---- children

bool Boss03::CanHaveChild(const rtClass* childClass) const
{
    // Teams are let in besides the base's own kinds, because the drone team is held as a child.
    return AnimatedComplexPhysicObj::CanHaveChild(childClass) ||
           (childClass && childClass->IsDerivedFrom(Team::GetStaticClass()));
}

bool Boss03::AddChild(Obj* child)
{
    const bool added = AnimatedComplexPhysicObj::AddChild(child);
    Team* team = dynamic_cast<Team*>(child);
    if (!team)
        return added;
    QEL_ASSERT(!m_droneTeam);
    // The first team stays the drones' team.
    if (m_droneTeam)
        return added;
    m_droneTeam = team;
    team->SetParent(GetId(), false);
    // The boss fills the team again after every loss, so the team lives as
    // long as the boss; one that removed itself with its last drone would
    // leave the next decision without a team.
    team->SetRemoveWhenChildrenDead(false);
    return added;
}

bool Boss03::RemoveChild(Obj* child)
{
    AnimatedComplexPhysicObj::RemoveChild(child);
    Team* team = dynamic_cast<Team*>(child);
    if (!team)
        return false;
    if (m_droneTeam != team)
        AssertFailed("m_droneTeam == pChild", __FILE__, __LINE__);
    team->SetParent(-1, false);
    // The pointer does not own the team, so it must be cleared when the team leaves. If some other
    // team is removed, the drones' team stays.
    if (m_droneTeam == team)
        m_droneTeam = nullptr;
    return true;
}

void Boss03::OnCreated()
{
    AnimatedComplexPhysicObj::OnCreated();
    // Comes after the base call, which makes the parts.
    MakeDroneTeam(false);
}

void Boss03::MakeDroneTeam(bool restoring)
{
    if (!G_PROTOTYPE_MANAGER || !theObjects)
        return;
    const int teamPrototype = G_PROTOTYPE_MANAGER->GetPrototypeId(CStr("settlementTeam"));
    // A team read with the boss gets its post-load steps with the other
    // loaded objects; one made in a running game gets them at once.
    const int id = restoring ? theObjects->CreateObjectWithBelong(teamPrototype, CStr(), -1, -1)
                             : theObjects->CreateNewObject(teamPrototype, CStr(), -1, -1);
    // Handing the team over through AddChild matters: that is where m_droneTeam, the team's parent
    // and its lifetime are set. If the team could not be made, the boss stays without one.
    if (Obj* team = theObjects->GetEntityByObjId(id))
        AddChild(team);
}

// ---- saving

void Boss03::ReadPlaces(XmlDocument* doc, XmlNode* element, const char* name, float hover, PointList& places)
{
    // Places are appended, and a missing list leaves them as they were.
    ref_ptr<XmlNode> list = FirstChildElement(doc, element, name);
    if (!list)
        return;
    ref_ptr<XmlNode> point(doc->CreateNode(XML_NODE_NONE, nullptr));
    for (bool more = point && list->FirstChild(point.get(), "Point"); more;
         more = point->NextSibling(point.get(), "Point"))
    {
        // Set anew for each point, so one without "Pos" does not take over the position of the
        // point before it.
        CVector at(0, 0, 0);
        XmlGetAttributeVector(point.get(), "Pos", at);
        const CVector ground = GetPointOnGround(at, true);
        // The height in the file is ignored: with ground at 12 and a hover of 10 the place lies at
        // 22. A saved place, written with its hover included, therefore does not rise again each
        // time it is loaded.
        places.push_back(CVector(at.x, ground.y + hover, at.z));
    }
}

void Boss03::WritePlaces(XmlDocument* doc, XmlNode* element, const char* name, const PointList& places) const
{
    ref_ptr<XmlNode> list(doc->CreateNode(XML_NODE_ELEMENT, name));
    if (!list || !element->AppendChild(list.get()))
        return;
    for (const CVector& place : places)
    {
        ref_ptr<XmlNode> point(doc->CreateNode(XML_NODE_ELEMENT, "Point"));
        if (point && list->AppendChild(point.get()))
            WriteVectorAttribute(point.get(), "Pos", place);
    }
}

bool Boss03::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!AnimatedComplexPhysicObj::LoadFromXML(doc, element))
        return false;
    XmlGetAttributeString(m_pathNameForFlyingWithWings, element, "PathNameForFlyingWithWings");
    const Boss03PrototypeInfo* info = GetPrototypeInfo();
    // The two lists hover at different heights, one for placing drones and one for shooting; 10
    // stands in for either when there is no prototype info.
    ReadPlaces(doc, element, "DronePlaces", info ? info->m_hoverForPlacingDrones : 10.0f, m_dronePlaces);
    ReadPlaces(doc, element, "ShootPlaces", info ? info->m_defaultHover : 10.0f, m_shootPlaces);
    // A saved team came back with the children; a boss a level places has
    // none, and every decision of its drone cycle needs one.
    if (!m_droneTeam && IsAlive() && !GetParentRepository())
        MakeDroneTeam(true);
    return true;
}

bool Boss03::SaveToXML(XmlDocument* doc, XmlNode* element)
{
    if (!AnimatedComplexPhysicObj::SaveToXML(doc, element))
        return false;
    WriteStringAttribute(element, "PathNameForFlyingWithWings", m_pathNameForFlyingWithWings);
    WritePlaces(doc, element, "DronePlaces", m_dronePlaces);
    WritePlaces(doc, element, "ShootPlaces", m_shootPlaces);
    return true;
}

bool Boss03::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!AnimatedComplexPhysicObj::LoadRuntimeFromXML(doc, element))
        return false;
    CinematicMover::ReadFlyTime(element, Describe(), m_currentFlyTime);
    // Unlike a mover's flight, a lap read back without points is kept: it
    // takes no time and ends at once.
    ref_ptr<XmlNode> saved = FirstChildElement(doc, element, "CurrentFlyPath");
    if (!saved)
        return true;
    CinematicFlyPaths* paths = CinematicMover::GetFlyPaths();
    CinematicFlyPath* path = paths ? paths->NewPath() : nullptr;
    if (!path || !path->LoadFromXml(saved.get()))
    {
        // The path may be null here, which delete accepts; otherwise the copy that failed to load
        // is freed. The load still succeeds, only without a restored path.
        delete path;
        KLOG(LOG_LEVEL_ERROR, "Error: the saved wing path of " + Describe() + " cannot be read");
        return true;
    }
    // From here on the boss owns the path.
    m_currentFlyPath.reset(path);
    return true;
}

bool Boss03::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!AnimatedComplexPhysicObj::SaveRuntimeToXML(doc, element))
        return false;
    WriteFloatAttribute(element, "CurrentFlyTime", m_currentFlyTime);
    return CinematicMover::WriteSavedPath(doc, element, m_currentFlyPath.get());
}

void Boss03::PostLoadStep1()
{
    PhysicObj::PostLoadStep1();
    SetPartDamageable(kCabinPart, true);
    // Set directly, without SetLiveState, so a saved phase is not resumed. If the cabin is already
    // gone, the first update with time moves on to the wings.
    m_liveStatus = LIVE_PLACING_DRONES;
    // Worked out once here, as the fixed maximum to hold GetPartsDurability against.
    m_maxPartsDurability = ComputeMaxPartsDurability();
}

void Boss03::PostLoadStep2()
{
    ComplexPhysicObj::PostLoadStep2();
    // A boss without this part simply plays no body animation.
    if (VehiclePart* body = Part(kMainPart))
        body->SetAnimAction(4, true);
}
