// Lair and its prototype info: the spawn every two seconds, the reserve's
// regrowth and the lair's death.
#include "Server/Objects/Lair.h"

#include "Server/ProcessManager.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Location.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Objects/Team.h"
#include "Server/Objects/VehiclesGenerator.h"
#include "core/AIParam.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"

namespace {

Object* CreateLairDirectly()
{
    // A negated string literal is false, so the assertion fails each time this is reached, and its
    // text names the reason. Where assertions do not stop the program, the caller gets nullptr.
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

// The class record stores this function rather than a pointer to the base record, so filling the
// static table does not need Settlement's record to be ready yet.
rtClass* LairBase()
{
    return Settlement::GetStaticClass();
}

const char kLairTeamPrototype[] = "settlementTeam";

}  // namespace

// ---- the prototype

bool LairPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SettlementPrototypeInfo::LoadFromXML(doc, element))
        return false;
    SetCollisionKind(SIMPLE_COLLISION_BOX);
    ReadIntAttribute(m_maxAttackers, element, "MaxAttackers");
    QEL_ASSERT(m_maxAttackers <= MAX_VEHICLES_IN_TEAM);
    ReadIntAttribute(m_maxDefenders, element, "MaxDefenders");
    QEL_ASSERT(m_maxDefenders <= MAX_VEHICLES_IN_TEAM);
    return true;
}

Obj* LairPrototypeInfo::CreateObject()
{
    return new Lair(this);
}

// ---- the class

rtClass Lair::s_rtClass = {"Lair", sizeof(Lair), &CreateLairDirectly, &LairBase, -1, nullptr, 0};

// Settlement has no level of its own.
PropertyTable Lair::s_properties(&SimplePhysicObj::s_properties);

// A null prototype gives each team a limit of 1. The regeneration timer starts full, so the first
// regrowth takes the whole 30 seconds of below-strength time.
Lair::Lair(const LairPrototypeInfo* info)
    : Settlement(info), m_regenerationTimer(30.0f, 0.0f, 30.0f, -1.0f), m_maxAttackers(info ? info->m_maxAttackers : 1),
      m_maxDefenders(info ? info->m_maxDefenders : 1)
{
    m_flags |= OBJ_FLAG_TIME_OUT;
    m_timeOut = kSpawnPeriod;
}

Lair::~Lair() = default;

Object* Lair::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

LairPrototypeInfo* Lair::GetPrototypeInfo() const
{
    return dynamic_cast<LairPrototypeInfo*>(Obj::GetPrototypeInfo());
}

int Lair::ProcessEvent(const GameEventRecord& event)
{
    // Settlement sees each event first, the location one included; only the returned value is
    // replaced for that one.
    const int handled = Settlement::ProcessEvent(event);
    return event.m_eventId == GE_OBJECT_ENTERS_LOCATION ? 1 : handled;
}

// ---- properties

void Lair::RegisterPropertyNames()
{
    s_properties.RegisterProperty("MaxDefenders", PropertyIds::MaxDefenders, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("MaxAttackers", PropertyIds::MaxAttackers, PROPERTY_SAVE_IF_CHANGED);
}

bool Lair::SetPropertyById(int id, const AIParam& value)
{
    if (id == PropertyIds::MaxDefenders)
        m_maxDefenders = value.AsInt();
    else if (id == PropertyIds::MaxAttackers)
        m_maxAttackers = value.AsInt();
    else
        return Settlement::SetPropertyById(id, value);
    return true;
}

bool Lair::GetPropertyValueById(int id, AIParam& value)
{
    if (id == PropertyIds::MaxDefenders)
        value.SetId(m_maxDefenders);
    else if (id == PropertyIds::MaxAttackers)
        value.SetId(m_maxAttackers);
    else
        return Settlement::GetPropertyValueById(id, value);
    return true;
}

bool Lair::GetDefaultPropertyValueById(int id, AIParam& value)
{
    if (id != PropertyIds::MaxDefenders && id != PropertyIds::MaxAttackers)
        return Settlement::GetDefaultPropertyValueById(id, value);
    value.SetId(0);
    return true;
}

// ---- creation

void Lair::OnCreated()
{
    Settlement::OnCreated();
    const int prototype = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(CStr(kLairTeamPrototype)) : -1;
    // A team already attached as a part is left alone, so running this on a lair that has its
    // teams adds no second pair. New teams are named after the lair and the part, and the cast
    // leaves the part empty when creation yields no Team.
    for (const char* part : {kAttackTeam, kDefendTeam})
        if (!GetPart(CStr(part)) && theObjects)
        {
            const int id = theObjects->CreateNewObject(prototype, GetName() + "_" + part, -1, -1);
            if (Team* team = dynamic_cast<Team*>(theObjects->GetEntityByObjId(id)))
                SetPart(CStr(part), team);
        }
    // Each fallback is taken before its location exists.
    CreateLocation(LOCATION_DEFENCE, CStr("_defend"), GetDefendPosition());
    CreateLocation(LOCATION_DEPLOYMENT, CStr("_deploy"), GetDeployPosition());
    CreateLocation(LOCATION_ATTACK, CStr("_attack"), GetAttackPosition());
}

int Lair::GetMaxVehicles()
{
    // A team that does not exist adds no room, since AssignToTeam could not place a vehicle in it.
    // With limits of 3 attackers and 2 defenders the lair adds 5 to the settlement's count, but
    // only 2 while the attack team is missing.
    return Settlement::GetMaxVehicles() + (GetAttackTeam() ? m_maxAttackers : 0) +
           (GetDefendTeam() ? m_maxDefenders : 0);
}

// ---- update

void Lair::Update(float frameTime, int updateMode)
{
    // The spawn comes before the state check. With one vehicle in reserve and no defender, a spawn
    // due now puts that vehicle into the defend team first, so UpdateState finds a defender and
    // the lair lives on with an empty reserve.
    Settlement::Update(frameTime, updateMode);
    if (TickTimeOut())
    {
        if (m_vehicleReserve.Value.value > 0 && GetNumVehicles() < GetMaxVehicles())
            TrySpawn();
        // Rearmed at each expiry, whether or not a vehicle came out, so a full or empty lair looks
        // again two seconds later.
        m_flags |= OBJ_FLAG_TIME_OUT;
        m_timeOut = kSpawnPeriod;
    }
    UpdateState(frameTime);
}

void Lair::TrySpawn()
{
    Obj* vehicle = SpawnVehicle();
    if (!vehicle)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: couldn't create vehicle for " + Describe() + ": no room");
        return;
    }
    // The reserve pays only once a vehicle exists; a failed spawn costs nothing and is tried again
    // at the next period.
    m_vehicleReserve.Value.Sub(1);
    AssignToTeam(vehicle);
}

void Lair::AssignToTeam(Obj* vehicle)
{
    Team* defenders = GetDefendTeam();
    Team* attackers = GetAttackTeam();
    Team* team = nullptr;
    CVector destination;
    // Defenders are filled before attackers. With limits of 2 and 1, the first two vehicles stay
    // at home and the third goes to the attack team; a lost defender is replaced before the next
    // attacker.
    if (defenders && defenders->GetVehicleCount() < m_maxDefenders)
    {
        team = defenders;
        destination = GetDefendPosition();
    }
    else if (attackers && attackers->GetVehicleCount() < m_maxAttackers)
    {
        team = attackers;
        destination = GetAttackPosition();
    }
    if (!team)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: vehicles counting mismatch");
        return;
    }
    team->AddChild(vehicle);
    // A count of 1 means the new vehicle is the team's sole member, so the order is given when a
    // team starts or has been emptied and refilled. Later members join without resetting the
    // destination.
    if (team->GetVehicleCount() == 1)
        team->SetDestination(destination);
}

void Lair::UpdateState(float frameTime)
{
    switch (m_state)
    {
    case STATE_GROWING:
    {
        // At full strength the timer is not advanced; it keeps its value and goes on from there
        // once a vehicle is lost.
        if (GetVehiclesWithReserve() < GetMaxVehiclesWithReserve())
            m_regenerationTimer.Update(frameTime);
        if (m_regenerationTimer.Value.value <= m_regenerationTimer.Min.value)
            m_state = STATE_RESTOCK;
        Team* defenders = GetDefendTeam();
        // Tested after the timer, so dying overrides a restock chosen a moment earlier in the same
        // update. The choice is final: STATE_DYING does not look at the teams or the reserve
        // again.
        if ((!defenders || defenders->GetVehicleCount() == 0) && m_vehicleReserve.Value.value <= 0)
            m_state = STATE_DYING;
        break;
    }
    case STATE_RESTOCK:
        m_vehicleReserve.Value.Add(1);
        // The timer must be refilled before growing resumes, otherwise it would still be at its
        // minimum and the reserve would gain a vehicle every second update.
        m_regenerationTimer.Value.Set(m_regenerationTimer.Max.value);
        m_state = STATE_GROWING;
        break;
    case STATE_DYING:
        // Remove marks the lair dead, which sends GE_OBJECT_DIE once.
        Remove();
        // STATE_DEAD falls to the default branch, so later updates do not call Remove again.
        m_state = STATE_DEAD;
        break;
    default:
        break;
    }
}
