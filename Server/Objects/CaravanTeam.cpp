// CaravanTeam: the prototype, the class, generation, the guards' split and
// return, the wait for the player to move out, and the object and runtime
// XML.
#include "Server/Objects/CaravanTeam.h"

#include "Server/DynamicScene.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/ObjectOfClass.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/VagabondTeam.h"
#include "Server/Objects/WanderersGenerator.h"
#include "Server/ProcessManager.h"
#include "core/Assert.h"
#include "core/CheckedAttributes.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <algorithm>

namespace {

// The class record needs a creation function, but a caravan cannot exist without its prototype, so
// this one asserts and returns null. Caravans are made by CaravanTeamPrototypeInfo::CreateObject.
Object* CreateCaravanTeamDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* CaravanTeamBase()
{
    return Team::GetStaticClass();
}

// Each of these characters ends a ware name, so a name cannot itself contain a space, comma,
// semicolon, tab or parenthesis.
const char kCaravanWareDelimiters[] = "(), ;\t";

// An empty name is never reported, because a caravan may do without traders or without guards. A
// name that is given but yields -1 is an error, and so is any given name while there is no
// prototype manager.
int ResolveCaravanGenerator(const CStr& name, const char* kind, const CStr& caravan)
{
    const int id = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(name) : -1;
    if (id == -1 && !name.empty())
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: Unknown VehiclesGenerator for ") + kind + ": '" + name +
                                  "' for caravan team '" + caravan + "'");
        QEL_CRITICAL_ERROR();
    }
    return id;
}

}  // namespace

// ---- prototype

bool CaravanTeamPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!TeamPrototypeInfo::LoadFromXML(doc, element))
        return false;
    XmlGetAttributeString(m_tradersGenerator, element, "TradersVehiclesGeneratorName");
    XmlGetAttributeString(m_guardsGenerator, element, "GuardVehiclesGeneratorName");
    CStr wares;
    if (XmlGetAttributeString(wares, element, "WaresPrototypes"))
    {
        // The list is emptied only when the attribute is present, so an element without it leaves
        // the wares as they were.
        m_wares.clear();
        CStr::SplitByDelimiters(&wares, m_wares, kCaravanWareDelimiters);
    }
    // Wares matter only to traders: a caravan of guards alone passes with an empty list.
    if (!m_tradersGenerator.empty() && m_wares.empty())
    {
        KLOG(LOG_LEVEL_ERROR, "Error: no wares for caravan with traders: '" + m_name + "'");
        QEL_CRITICAL_ERROR();
    }
    return true;
}

void CaravanTeamPrototypeInfo::PostLoad()
{
    TeamPrototypeInfo::PostLoad();
    // The names are looked up among the prototypes here, not in LoadFromXML, so a generator must
    // be known to the manager by the time this runs, wherever it stands in the files.
    m_tradersGeneratorId = ResolveCaravanGenerator(m_tradersGenerator, "traders", m_name);
    m_guardsGeneratorId = ResolveCaravanGenerator(m_guardsGenerator, "guards", m_name);
}

Obj* CaravanTeamPrototypeInfo::CreateObject()
{
    return new CaravanTeam(this);
}

// ---- class

rtClass CaravanTeam::s_rtClass = {"CaravanTeam", sizeof(CaravanTeam), &CreateCaravanTeamDirectly, &CaravanTeamBase,
                                  -1, nullptr, 0};

CaravanTeam::CaravanTeam(const CaravanTeamPrototypeInfo* info) : Team(info)
{
    // The base flag looks only at the caravan's own vehicles. RemoveIfEmpty also looks at the
    // guard team, so a caravan whose traders are dead can outlast them while its guards still
    // fight.
    SetRemoveWhenChildrenDead(false);
}

CaravanTeamPrototypeInfo* CaravanTeam::GetPrototypeInfo() const
{
    // The cast gives null when the prototype is missing or of another class, which is why Generate
    // and AddRandomWares test the result.
    return dynamic_cast<CaravanTeamPrototypeInfo*>(Obj::GetPrototypeInfo());
}

Team* CaravanTeam::GetGuardTeam() const
{
    Team* guards = ObjectOfClass<Team>(m_guardTeamId);
    // A guard id that names the caravan itself counts as no guard team. Otherwise SplitOffGuards
    // would move vehicles from the caravan into itself.
    return guards != this ? guards : nullptr;
}

// The id list is not shortened when guards leave for their own team. That is how vehicles that
// have come back are recognised as guards again and can be split off at the next attack.
bool CaravanTeam::IsGuard(const Obj* vehicle) const
{
    return vehicle && std::find(m_guardVehicles.begin(), m_guardVehicles.end(), vehicle->GetId()) != m_guardVehicles.end();
}

void CaravanTeam::Remove()
{
    // Cleared before the guards go: a guard id naming this caravan would
    // bring the removal back here without end.
    Team* guards = GetGuardTeam();
    m_guardTeamId = -1;
    Team::Remove();
    if (guards)
        guards->Remove();
}

bool CaravanTeam::RemoveChild(Obj* child)
{
    // A team that does not remove itself leaves the updating set with its
    // last vehicle; the caravan must still get its next update, which
    // decides whether it goes (RemoveIfEmpty).
    // The removal comes back here through the vehicle's SetParent: the
    // outer call restores the flag.
    const bool previous = GetRemoveWhenChildrenDead();
    SetRemoveWhenChildrenDead(true);
    const bool removed = Team::RemoveChild(child);
    // Only the outermost call switches the flag off again. The outer call saves false and sets
    // true; the nested one saves true and puts true back; then the outer one restores false.
    SetRemoveWhenChildrenDead(previous);
    return removed;
}

// ---- generation

void CaravanTeam::Generate(const CVector& position)
{
    const CaravanTeamPrototypeInfo* info = GetPrototypeInfo();
    IdList ids;
    if (info && info->m_tradersGeneratorId != -1)
    {
        ids = GenerateVehicles(info->m_tradersGeneratorId, position);
        // Wares are handed out before the guards are added to the ids, so only traders get them.
        for (int id : ids)
            AddRandomWares(id);
    }
    if (info && info->m_guardsGeneratorId != -1)
    {
        // The new ids replace the old list, so guards of an earlier generation are no longer
        // recognised by IsGuard.
        m_guardVehicles = GenerateVehicles(info->m_guardsGeneratorId, position);
        ids.insert(ids.end(), m_guardVehicles.begin(), m_guardVehicles.end());
    }
    JoinWanderers(*this, ids);
    // A wait left over from before would let the next UpdateBehaviour remove the vehicles just
    // made.
    m_waitingForPlayerToMoveout = false;
}

// Returns the ids of the vehicles made, or an empty list after an assertion when the id is -1 or
// does not lead to a wanderers generator. Generate tests for -1 first, so that assertion concerns
// other callers.
CaravanTeam::IdList CaravanTeam::GenerateVehicles(int generatorPrototypeId, const CVector& position)
{
    IdList ids;
    if (generatorPrototypeId == -1)
    {
        AssertFailed("protoId != INVALID_ID", __FILE__, __LINE__);
        return ids;
    }
    const WanderersGeneratorPrototypeInfo* generator =
        G_PROTOTYPE_MANAGER
            ? dynamic_cast<WanderersGeneratorPrototypeInfo*>(G_PROTOTYPE_MANAGER->GetPrototypeInfo(generatorPrototypeId))
            : nullptr;
    if (!generator)
    {
        AssertFailed("proto", __FILE__, __LINE__);
        return ids;
    }
    generator->CreateWanderersAt(ids, position, -1);
    return ids;
}

void CaravanTeam::AddRandomWares(int vehicleId)
{
    if (const CaravanTeamPrototypeInfo* info = GetPrototypeInfo())
        AddRandomWareTo(ObjectOfClass<Obj>(vehicleId), info->m_wares);
}

// ---- the attack and the guards

void CaravanTeam::OnNoticeEnemy(int)
{
}

void CaravanTeam::OnAttackedBy(int attackerId)
{
    // Recorded before the guards are considered, since the traders' fire in UpdateBehaviour
    // depends on it even in a caravan without guards. A later attacker replaces the earlier one.
    // Once the guards have split off, HasGuards is false and a new attacker changes only the
    // traders' target, not the guard team's.
    m_curAttackerId = attackerId;
    if (!HasGuards())
        return;
    SplitOffGuards();
    if (Team* guards = GetGuardTeam())
        guards->AttackTarget(attackerId);
}

bool CaravanTeam::HasGuards() const
{
    // Walks the vehicles present rather than the id list, which still names guards that have split
    // off or are gone.
    for (Obj* vehicle : GetVehicles())
        if (IsGuard(vehicle))
            return true;
    return false;
}

void CaravanTeam::SplitOffGuards()
{
    if (m_guardTeamId == -1 && theObjects && G_PROTOTYPE_MANAGER)
    {
        const int prototypeId = G_PROTOTYPE_MANAGER->GetPrototypeId(CStr("guardTeam"));
        // On the caravan's side from the start: the formation the team makes
        // as it is created takes the team's side then.
        const int id = prototypeId == -1 ? -1 : theObjects->CreateNewObject(prototypeId, CStr(), -1, GetBelong());
        if (Team* guards = dynamic_cast<Team*>(ObjectOfClass<Obj>(id)))
        {
            m_guardTeamId = id;
            // The subscription is what lets the team's news reach this caravan's ProcessEvent. Of
            // the two events, GE_ENEMY_DESTROYED gets the extra handling there; GE_ENEMY_LOST goes
            // to the base class alone.
            for (int event : {GE_ENEMY_DESTROYED, GE_ENEMY_LOST})
            {
                AIParam which;
                which.SetId(event);
                if (g_ProcessManager)
                    g_ProcessManager->PostEvent(GE_SUBSCRIBE, id, GetId(), 0.0f, which, AIParam(), 1);
            }
            guards->SetBelong(GetBelong());
            // The guard team runs empty each time its vehicles rejoin the caravan. It has to
            // survive that, because its id is kept and the same team is used for the next attack.
            guards->SetRemoveWhenChildrenDead(false);
        }
        else if (Obj* made = ObjectOfClass<Obj>(id))
            // Not a team: the guards stay with the caravan.
            made->Remove();
    }
    Team* guards = GetGuardTeam();
    if (!guards)
        return;
    // The guards are gathered first, so that RemoveChild does not change the list while it is
    // being walked.
    std::vector<Obj*> leaving;
    for (Obj* vehicle : GetVehicles())
        if (IsGuard(vehicle))
            leaving.push_back(vehicle);
    for (Obj* vehicle : leaving)
    {
        RemoveChild(vehicle);
        guards->AddChild(vehicle);
    }
}

int CaravanTeam::ProcessEvent(const GameEventRecord& event)
{
    // The base class sees every event first. For GE_ENEMY_DESTROYED its answer is then replaced by
    // 1, even if OnGuardsEnemyDestroyed finds no guard team.
    const int handled = Team::ProcessEvent(event);
    if (event.m_eventId != GE_ENEMY_DESTROYED)
        return handled;
    OnGuardsEnemyDestroyed(event);
    return 1;
}

void CaravanTeam::OnGuardsEnemyDestroyed(const GameEventRecord& event)
{
    if (m_guardTeamId == -1)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: GE_ENEMY_DESTROYED passed from unknown object: objId = " + CStr(event.m_senderId));
        if (Obj* sender = ObjectOfClass<Obj>(event.m_senderId))
            KLOG(LOG_LEVEL_ERROR, "Sender: " + sender->Describe());
        return;
    }
    Team* guards = GetGuardTeam();
    if (!guards)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: guardTeamId != NULL but guardTeam == NULL");
        return;
    }
    // A copy, because RemoveChild below takes vehicles out of the team's own list during the loop.
    const VehicleList returning = guards->GetVehicles();
    // Tested before the guards are added back, since afterwards the caravan would no longer look
    // empty. With no vehicles left and two guards returning the event is sent; with one trader
    // alive it is not.
    if (GetVehicles().empty() && !returning.empty())
    {
        // The traders are lost: the manager sends the caravan on.
        SendEvent(GE_LOST_GUARDS_NEED_DIRECTION, 0.0f, AIParam(), AIParam());
        // Without this a wait begun earlier could remove the returning guards at the next update.
        m_waitingForPlayerToMoveout = false;
    }
    for (Obj* vehicle : returning)
    {
        if (IVehicle* guard = dynamic_cast<IVehicle*>(vehicle))
            guard->SetRole(nullptr);
        guards->RemoveChild(vehicle);
        AddChild(vehicle);
    }
}

// ---- the step

void CaravanTeam::UpdateBehaviour(float frameTime, int updateMode)
{
    Team::UpdateBehaviour(frameTime, updateMode);
    if (m_waitingForPlayerToMoveout)
    {
        Obj* playerVehicle = DynamicScene::GetPlayerVehicle();
        // Having no player vehicle counts as being far enough away.
        if (!playerVehicle || GetDistToPhysicObj(playerVehicle) > g_GlobalProperties.m_distanceFromPlayerToMoveout)
            RemoveVehicles();
    }
    // Comes after the wait, so a caravan whose vehicles have just been removed can go in the same
    // step.
    RemoveIfEmpty();
    if (m_curAttackerId == -1)
        return;
    Obj* attacker = ObjectOfClass<Obj>(m_curAttackerId);
    // When the attacker no longer exists, this loop runs one last time with false, zero time and
    // null, which ends the bursts. The id is then cleared, and later steps return before reaching
    // the loop.
    for (Obj* vehicle : GetVehicles())
        if (IVehicle* trader = dynamic_cast<IVehicle*>(vehicle))
            trader->FireInBursts(attacker != nullptr, attacker ? frameTime : 0.0f, attacker);
    if (!attacker)
        m_curAttackerId = -1;
}

void CaravanTeam::RemoveIfEmpty()
{
    // The IsRemoved test keeps a caravan that is already going from being removed twice.
    if (!GetVehicles().empty() || IsRemoved())
        return;
    Team* guards = GetGuardTeam();
    // A guard team that still has vehicles keeps the empty caravan alive, so that there is
    // something for those guards to return to.
    if (!guards || guards->GetVehicles().empty())
        Remove();
}

void CaravanTeam::OnPathNotFound()
{
    // Nothing is removed at this point; UpdateBehaviour checks the distance to the player on its
    // next step.
    m_waitingForPlayerToMoveout = true;
}

// ---- XML

bool CaravanTeam::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Team::LoadFromXML(doc, element))
        return false;
    XmlGetAttributeBool(m_waitingForPlayerToMoveout, element, "WaitingForPlayerToMoveout");
    return true;
}

bool CaravanTeam::SaveToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Team::SaveToXML(doc, element))
        return false;
    WriteBoolAttribute(element, "WaitingForPlayerToMoveout", m_waitingForPlayerToMoveout);
    return true;
}

bool CaravanTeam::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Team::LoadRuntimeFromXML(doc, element))
        return false;
    ReadObjectId(m_guardTeamId, element, "GuardTeamId", "CaravanTeam");
    CStr guards;
    if (XmlGetAttributeString(guards, element, "GuardVehicles"))
        ParseIntList(guards, m_guardVehicles);
    ReadObjectId(m_curAttackerId, element, "CurAttackerId", "CaravanTeam");
    return true;
}

bool CaravanTeam::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Team::SaveRuntimeToXML(doc, element))
        return false;
    WriteIntAttribute(element, "GuardTeamId", m_guardTeamId);
    // These ids are the only record of which vehicles are guards. Without them a loaded caravan
    // would treat its guards as traders and never split them off.
    WriteStringAttribute(element, "GuardVehicles", JoinInts(m_guardVehicles));
    WriteIntAttribute(element, "CurAttackerId", m_curAttackerId);
    return true;
}
