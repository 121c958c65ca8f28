/*
 * Runs a boss that carries three stations around it and sends out drones until it dies. The
 * prototype turns its names into ids in PostLoad and its loadpoints into bone ids in
 * LoadFromModel. Stations are made on creation or on loading; NextState then leads from waiting to
 * spawning, where Update makes drones on a random timer, and on to death. A destroyed station
 * breaks off the parts bound to it, and the loss of the last one also kills the boss. m_stations
 * and m_drones follow the children, and a station's place in its list selects its parts.
 */
#include "Server/Objects/Monsters/Boss04.h"

#include "Server/AIFrameTime.h"
#include "Server/DataFile.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/DamageInfo.h"
#include "Server/Objects/Monsters/ArmCycle.h"
#include "Server/Objects/Monsters/Boss04Drone.h"
#include "Server/Objects/Monsters/Boss04Part.h"
#include "Server/Objects/Monsters/Boss04Station.h"
#include "Server/Objects/Monsters/MonsterClass.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/ProcessManager.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "core/Random.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "models/AnimatedModel.h"
#include "models/AnimatedModelInstance.h"
#include "scene/SgAnimatedModelNode.h"
#include "script/ScriptContext.h"

#include <algorithm>
#include <vector>

namespace {

const char kNameDelimiters[] = "(), ;\t";
const char kMainPart[] = "MAIN";
const int kStationCount = 3;
// 120 degrees: the stations' spacing about the vertical.
const float kStationAngleStep = 2.0943952f;
// What a dying boss does to each of its drones.
const float kDroneKillDamage = 1e9f;

bool ScriptBoss04NextState(IScriptContext& context)
{
    if (Boss04* self = monsters::ScriptReceiver<Boss04>(context))
        self->NextState();
    return true;
}

// Missing text gives an empty list rather than leaving the old names, so an absent attribute
// clears what the caller passes in.
void SplitNames(const char* text, std::vector<CStr>& names)
{
    names.clear();
    if (!text)
        return;
    const CStr list(text);
    CStr::SplitByDelimiters(&list, names, kNameDelimiters);
}

}  // namespace

const ScriptMethodBinding Boss04::s_scriptMethods[] = {
    ScriptMethodBinding("NextState", ScriptBoss04NextState, "void", "", "Switches boss to next state of life"),
    ScriptMethodBinding(),
};

MONSTER_RTCLASS(Boss04, ComplexPhysicObj, Boss04::s_scriptMethods)

// ---- the prototype

Boss04PrototypeInfo::~Boss04PrototypeInfo() {}

bool Boss04PrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObjPrototypeInfo::LoadFromXML(doc, element))
        return false;
    XmlGetAttributeString(m_stationPrototypeName, element, "StationPrototype");
    XmlGetAttributeString(m_dronePrototypeName, element, "DronePrototype");
    XmlGetAttributeFloat2(m_timeBetweenDrones, element, "TimeBetweenDrones");
    // Read as a signed number first: -1 put straight into the unsigned limit would become a huge
    // count. A negative value is ignored and the earlier limit stays.
    int maxDrones = int(m_maxDrones);
    if (ReadIntAttribute(maxDrones, element, "MaxDrones") && maxDrones >= 0)
        m_maxDrones = unsigned(maxDrones);
    if (const char* lps = element->GetAttribute("DroneSpawningLps"))
    {
        std::vector<CStr> names;
        SplitNames(lps, names);
        m_droneSpawningLps.assign(names.begin(), names.end());
    }
    // Without the element the earlier bindings stay; with it they are rebuilt from nothing.
    if (ref_ptr<XmlNode> bindings = FirstChildElement(doc, element, "StationToPartBindings"))
    {
        m_stationToPartBindings.clear();
        int i = 0;
        ForEachChildElement(doc, bindings.get(), "Station", [&](XmlNode* station) {
            int id = -1;
            ReadIntAttribute(id, station, "id");
            // The position in the file decides which station a list belongs to. The id is only
            // checked against it, so stations must be written in the order 0, 1, 2.
            QEL_ASSERT(id == i);
            std::vector<CStr> parts;
            SplitNames(station->GetAttribute("Parts"), parts);
            m_stationToPartBindings.push_back(NameList(parts.begin(), parts.end()));
            ++i;
        });
    }
    return true;
}

void Boss04PrototypeInfo::PostLoad()
{
    ComplexPhysicObjPrototypeInfo::PostLoad();
    // Reset to -1 so that no id from an earlier load survives when a name is empty or there is no
    // manager.
    m_stationPrototypeId = -1;
    m_dronePrototypeId = -1;
    if (!G_PROTOTYPE_MANAGER)
        return;
    if (!m_stationPrototypeName.empty())
        m_stationPrototypeId = G_PROTOTYPE_MANAGER->GetPrototypeId(m_stationPrototypeName);
    if (!m_dronePrototypeName.empty())
        m_dronePrototypeId = G_PROTOTYPE_MANAGER->GetPrototypeId(m_dronePrototypeName);
}

void Boss04PrototypeInfo::LoadFromModel(XmlDocument* doc, XmlNode* element)
{
    ComplexPhysicObjPrototypeInfo::LoadFromModel(doc, element);
    // The bone ids are looked up once; a second call must not append them again.
    if (!m_droneSpawningLpIds.empty())
        return;
    auto main = m_partPrototypes.find(CStr(kMainPart));
    if (main == m_partPrototypes.end())
    {
        AssertFailed("iter != m_partPrototypeIds.end()", __FILE__, __LINE__);
        return;
    }
    const PrototypeInfo* pi = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeInfo(main->second) : nullptr;
    const Boss04PartPrototypeInfo* part = dynamic_cast<const Boss04PartPrototypeInfo*>(pi);
    // A non-null part means pi is non-null too, so the call on pi is reached only with a prototype
    // in hand.
    if (!part || !pi->IsPrototypeOf(Boss04Part::GetStaticClass()))
    {
        AssertFailed("IS_PROTOTYPE_OF( pi, Boss04Part )", __FILE__, __LINE__);
        return;
    }
    AnimatedModel* model = armcycle::FindAnimatedModel(part->m_modelFile);
    if (!model)
        return;
    for (const CStr& name : m_droneSpawningLps)
    {
        const int bone = model->GetBoneIdByName(name.c_str());
        // An unknown loadpoint is logged and left out, so drones start from the ones that were
        // found. If none is found, CanSpawnDrone refuses every drone.
        if (bone < 0)
        {
            KLOG(LOG_LEVEL_ERROR, "Error: LoadPoint not found! Model = '" + part->m_modelFile + "', lp = " + name);
            continue;
        }
        m_droneSpawningLpIds.push_back(bone);
    }
}

Obj* Boss04PrototypeInfo::CreateObject()
{
    return new Boss04(this);
}

// ---- the boss

Boss04::Boss04(const Boss04PrototypeInfo* info) : ComplexPhysicObj(info)
{
    // The boss is placed through SetPosition and SetRotation, which carry the stations along.
    DisableBody();
}

Boss04::~Boss04() {}

Object* Boss04::Clone()
{
    return monsters::RefuseClone();
}

Boss04PrototypeInfo* Boss04::GetPrototypeInfo() const
{
    return monsters::TypedPrototypeInfo<Boss04PrototypeInfo>(this);
}

int Boss04::ProcessEvent(const GameEventRecord& event)
{
    // The base handles the event first; its answer is kept for all events but the station's, which
    // is answered with 1.
    const int answer = ComplexPhysicObj::ProcessEvent(event);
    if (event.m_eventId != GE_BOSS04_STATION_DESTROYED)
        return answer;
    OnStationDestroyed(event);
    return 1;
}

void Boss04::Update(float frameTime, int updateMode)
{
    ComplexPhysicObj::Update(frameTime, updateMode);
    // The test order matters: the time-out is ticked only while spawning, so the other states do
    // not use it up.
    if (m_state != STATE_SPAWNING || !TickTimeOut())
        return;
    const Boss04PrototypeInfo* info = GetPrototypeInfo();
    if (info && m_drones.size() < info->m_maxDrones)
        SpawnDrone();
    // Started again even when the limit was reached, so a place freed by a lost drone is filled at
    // a later tick, not at once.
    StartSpawnDelay();
}

void Boss04::StartSpawnDelay()
{
    const Boss04PrototypeInfo* info = GetPrototypeInfo();
    if (!info)
        return;
    // The two times may be given in either order. For 8 and 4 the range is 4 to 8: a draw of 0
    // gives 4 seconds and 32767 gives 8.
    const float low = std::min(info->m_timeBetweenDrones[0], info->m_timeBetweenDrones[1]);
    const float high = std::max(info->m_timeBetweenDrones[0], info->m_timeBetweenDrones[1]);
    SetTimeOut(low + float(EngineRand()) * (high - low) / 32767.0f);
    m_flags |= OBJ_FLAG_TIME_OUT;
}

// ---- children

bool Boss04::CanHaveChild(const rtClass* childClass) const
{
    if (ComplexPhysicObj::CanHaveChild(childClass))
        return true;
    return childClass && (childClass->IsDerivedFrom(Boss04Station::GetStaticClass()) ||
                          childClass->IsDerivedFrom(Boss04Drone::GetStaticClass()));
}

bool Boss04::AddChild(Obj* child)
{
    if (!child)
        return ComplexPhysicObj::AddChild(child);
    Boss04Station* station = dynamic_cast<Boss04Station*>(child);
    Boss04Drone* drone = dynamic_cast<Boss04Drone*>(child);
    // The old parent is left first: leaving this boss would take the child
    // out of the lists again.
    if ((station || drone) && child->GetParentId() != GetId())
        child->SetParent(GetId(), false);
    const bool added = ComplexPhysicObj::AddChild(child);
    // A station is listed once even if it is added twice. A second entry would move it twice in
    // SetPosition and shift the part bindings of those after it.
    if (station && std::find(m_stations.begin(), m_stations.end(), station) == m_stations.end())
        m_stations.push_back(station);
    if (drone && std::find(m_drones.begin(), m_drones.end(), drone) == m_drones.end())
        m_drones.push_back(drone);
    return added;
}

bool Boss04::RemoveChild(Obj* child)
{
    // The base's answer is not used; the result says whether the child was in one of the two
    // lists, and SetState relies on that.
    ComplexPhysicObj::RemoveChild(child);
    auto station = std::find(m_stations.begin(), m_stations.end(), dynamic_cast<Boss04Station*>(child));
    // A child of another class casts to null, which AddChild never stores, so it is not found. The
    // check on child covers a null argument.
    if (child && station != m_stations.end())
    {
        // Taken out of the list before the parent is cleared, so a removal called back from
        // SetParent finds nothing left to erase.
        m_stations.erase(station);
        child->SetParent(-1, false);
        return true;
    }
    auto drone = std::find(m_drones.begin(), m_drones.end(), dynamic_cast<Boss04Drone*>(child));
    if (child && drone != m_drones.end())
    {
        m_drones.erase(drone);
        child->SetParent(-1, false);
        return true;
    }
    return false;
}

// ---- life

void Boss04::OnCreated()
{
    ComplexPhysicObj::OnCreated();
    // False asks for new objects; LoadFromXML passes true to restore them instead.
    CreateStations(false);
}

// Goes one way only, from waiting through spawning to dead. A call on a dead boss is logged and
// changes nothing.
void Boss04::NextState()
{
    switch (m_state)
    {
    case STATE_WAITING:
        SetState(STATE_SPAWNING);
        break;
    case STATE_SPAWNING:
        SetState(STATE_DEAD);
        break;
    case STATE_DEAD:
        KLOG(LOG_LEVEL_INFO, "Warning: setting DEAD state for Boss04 twice");
        break;
    default:
        AssertFailed("0", __FILE__, __LINE__);
        break;
    }
}

void Boss04::SetState(int state)
{
    // Stored before the teardown, so a station event arriving during it meets the dead check in
    // OnStationDestroyed and does not start a second death.
    m_state = state;
    if (state == STATE_SPAWNING)
    {
        StartSpawnDelay();
        return;
    }
    if (state != STATE_DEAD)
        return;
    // Stations are let go without damage. If RemoveChild answers false and the same station is
    // still last, it is popped by hand, so the loop always ends.
    while (!m_stations.empty())
    {
        Boss04Station* station = m_stations.back();
        if (!RemoveChild(station) && !m_stations.empty() && m_stations.back() == station)
            m_stations.pop_back();
    }
    while (!m_drones.empty())
    {
        // The drone is killed while it is still a child, then released.
        Boss04Drone* drone = m_drones.back();
        DamageInfo damage;
        damage.m_sourceId = -1;
        damage.m_damage = kDroneKillDamage;
        damage.m_damageType = DAMAGE_BLAST;
        damage.m_partName = kMainPart;
        drone->Damage(damage);
        // The damage may already have taken the drone out of the list. Checking the last entry
        // again keeps a different drone from being popped unharmed.
        if (!RemoveChild(drone) && !m_drones.empty() && m_drones.back() == drone)
            m_drones.pop_back();
    }
    MarkDead();
}

void Boss04::CreateStations(bool restoring)
{
    // Stations are made only into an empty list; a second set would spoil the match between list
    // position and part binding.
    if (!m_stations.empty())
    {
        QEL_ASSERT(m_stations.empty());
        return;
    }
    const Boss04PrototypeInfo* info = GetPrototypeInfo();
    if (!info || !theObjects)
        return;
    float angle = 0.0f;
    // The angles are 0, about 2.094 and about 4.189 radians, spreading the stations evenly round
    // the boss.
    for (int i = 0; i < kStationCount; ++i, angle += kStationAngleStep)
    {
        const int id = restoring ? theObjects->CreateObjectWithBelong(info->m_stationPrototypeId, CStr(), -1, -1)
                                 : theObjects->CreateNewObject(info->m_stationPrototypeId, CStr(), -1, -1);
        Obj* made = theObjects->GetEntityByObjId(id);
        Boss04Station* station = dynamic_cast<Boss04Station*>(made);
        if (!station)
        {
            // An object of the wrong class is removed, or it would stay in the world with nobody
            // keeping it.
            if (made)
                made->Remove();
            // Logged once per boss rather than for each of the three stations.
            if (!m_missingStationLogged)
                KLOG(LOG_LEVEL_ERROR, "Error: the station prototype '" + info->m_stationPrototypeName +
                                          "' makes no boss04 station for " + Describe());
            m_missingStationLogged = true;
            continue;
        }
        Quaternion turn;
        turn.FromAxisAngle(CVector(0, 1, 0), angle);
        // Each station stands one unit from the centre and faces outward: the second lies at about
        // (0.87, 0, -0.5) from the boss.
        station->SetPosition(GetPosition() + RotateVector(turn, CVector(0, 0, 1)));
        station->SetRotation(turn);
        AddChild(station);
    }
}

// Checks all that a drone needs before it is made: the main part with a model, at least one
// loadpoint and at least one path. Each lack is logged on its own, and SpawnDrone then leaves
// without creating anything.
bool Boss04::CanSpawnDrone(const VehiclePart* main, const AnimatedModel* model) const
{
    const Boss04PrototypeInfo* info = GetPrototypeInfo();
    if (!info)
        return false;
    if (!main || !model)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: no model of part MAIN for boss04: " + Describe());
        return false;
    }
    if (info->m_droneSpawningLpIds.empty())
    {
        KLOG(LOG_LEVEL_ERROR, "Error: no drone spawning loadpoints for boss04");
        return false;
    }
    if (m_pathNamesForDrones.empty())
    {
        KLOG(LOG_LEVEL_ERROR, "Error: no fly paths for drones of boss04: " + Describe());
        return false;
    }
    return true;
}

void Boss04::SpawnDrone()
{
    const Boss04PrototypeInfo* info = GetPrototypeInfo();
    VehiclePart* main = GetPartByName(CStr(kMainPart));
    // The model shown by the part's node is preferred, and the part's own model stands in when the
    // node has none.
    const AnimatedModelInstance* instance = main ? GetNodeInterface(main->GetNode()) : nullptr;
    const AnimatedModel* model = instance && instance->GetModel() ? instance->GetModel() : nullptr;
    if (!model && main)
        model = main->GetModel();
    // A drone made before these checks would fly without a path.
    if (!info || !theObjects || !CanSpawnDrone(main, model))
        return;
    const int id = theObjects->CreateNewObject(info->m_dronePrototypeId, CStr(), -1, -1);
    Obj* made = theObjects->GetEntityByObjId(id);
    Boss04Drone* drone = dynamic_cast<Boss04Drone*>(made);
    if (!drone)
    {
        if (made)
            made->Remove();
        if (!m_missingDroneLogged)
            KLOG(LOG_LEVEL_ERROR, "Error: the drone prototype '" + info->m_dronePrototypeName +
                                      "' makes no boss04 drone for " + Describe());
        m_missingDroneLogged = true;
        return;
    }
    AddChild(drone);
    const Boss04PrototypeInfo::IdList& bones = info->m_droneSpawningLpIds;
    // A draw from 0 to 32767 times the count, shifted by 15, gives an index within the list;
    // CanSpawnDrone has made sure that the list is not empty.
    const int bone = bones[size_t((EngineRand() * int(bones.size())) >> 15)];
    // The animated pose is used only if the instance has bone states and this bone; otherwise the
    // bone's matrix comes from the model. The order of the tests keeps a null instance from being
    // used.
    const bool posed = instance && instance->GetModel() && !instance->IsStatic() && instance->GetBoneStates() &&
                       bone < instance->GetBoneCount();
    const CMatrix local = posed ? instance->GetBoneMatrix(bone) : model->GetBoneMatrix(bone);
    Quaternion turn;
    turn.FromMatrix(local);
    const Quaternion rotation = GetRotation();
    // The bone's place is relative to the boss, so it is turned by the boss's rotation and added
    // to its position.
    drone->SetPosition(GetPosition() + RotateVector(rotation, MatrixTranslation(local)));
    drone->SetRotation(rotation * turn);
    const size_t path = size_t((EngineRand() * int(m_pathNamesForDrones.size())) >> 15);
    drone->SetFlyPath(m_pathNamesForDrones[path]);
}

void Boss04::OnStationDestroyed(const GameEventRecord& event)
{
    const Boss04PrototypeInfo* info = GetPrototypeInfo();
    // The sender's position in m_stations picks its part list, so the list has to keep the order
    // in which the stations were made.
    for (size_t i = 0; i < m_stations.size(); ++i)
    {
        if (m_stations[i]->GetId() != event.m_senderId)
            continue;
        if (!info || i >= info->m_stationToPartBindings.size())
        {
            // A short binding list breaks nothing off for the station.
            if (!m_missingBindingLogged)
                KLOG(LOG_LEVEL_ERROR, "Error: no parts bound to station " + CStr(int(i)) + " of " + Describe());
            m_missingBindingLogged = true;
            break;
        }
        // Parts that are already gone are not found by name and are passed over. The force is 0,
        // so the others come loose without a push.
        for (const CStr& name : info->m_stationToPartBindings[i])
            if (VehiclePart* part = GetPartByName(name))
                BreakOffPart(part, 0.0f);
        // The destroyed station stays in the list, which keeps the positions of the others in step
        // with their bindings.
        break;
    }
    if (m_state == STATE_DEAD)
        return;
    // One station still standing keeps the boss alive: after two of three are lost this returns,
    // after the third it falls through. The sender must already report itself destroyed when its
    // event arrives.
    for (const Boss04Station* station : m_stations)
        if (!station->IsDestroyed())
            return;
    SetState(STATE_DEAD);
}

// ---- moving

void Boss04::SetPosition(const CVector& position)
{
    // Read before the base moves the boss, or the shift would come out as zero. A move from x = 10
    // to x = 12 shifts each station by 2.
    const CVector old = GetPosition();
    ComplexPhysicObj::SetPosition(position);
    const CVector shift = position - old;
    for (Boss04Station* station : m_stations)
        station->SetPosition(station->GetPosition() + shift);
}

void Boss04::SetRotation(const Quaternion& rotation)
{
    // The turn that leads from the old rotation to the new one, taken before the base overwrites
    // the old. Going from 30 to 50 degrees about the vertical gives a turn of 20.
    const Quaternion change = rotation * GetRotation().GetInversed();
    ComplexPhysicObj::SetRotation(rotation);
    const CVector centre = GetPosition();
    for (Boss04Station* station : m_stations)
    {
        // The station circles the boss's centre by that turn, keeping its distance, and turns by
        // the same amount, so the whole group moves as one rigid body.
        station->SetPosition(centre + RotateVector(change, station->GetPosition() - centre));
        station->SetRotation(change * station->GetRotation());
    }
}

// ---- state

bool Boss04::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObj::LoadFromXML(doc, element))
        return false;
    std::vector<CStr> names;
    // A missing attribute empties the list, and without path names CanSpawnDrone lets no drone
    // out.
    SplitNames(element->GetAttribute("PathNamesForDrones"), names);
    m_pathNamesForDrones.assign(names.begin(), names.end());
    // A dead boss gets no stations, and those already in the list are kept rather than doubled.
    if (m_state != STATE_DEAD && m_stations.empty())
        CreateStations(true);
    return true;
}

bool Boss04::SaveToXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObj::SaveToXML(doc, element))
        return false;
    // Joined with spaces, which SplitNames parts again on loading: A and B are written as "A B". A
    // name must therefore hold none of the delimiters.
    CStr joined;
    for (const CStr& name : m_pathNamesForDrones)
        joined = joined.empty() ? name : joined + " " + name;
    WriteStringAttribute(element, "PathNamesForDrones", joined);
    return true;
}

bool Boss04::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObj::LoadRuntimeFromXML(doc, element))
        return false;
    // Put straight into the field, not through SetState, so loading a state does not run its entry
    // work, such as killing drones or marking the boss dead.
    ReadIntAttribute(m_state, element, "Boss04State");
    return true;
}

bool Boss04::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObj::SaveRuntimeToXML(doc, element))
        return false;
    WriteIntAttribute(element, "Boss04State", m_state);
    return true;
}
