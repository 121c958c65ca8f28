// InfectionTeam and its prototype info: the vehicles it is given, its
// give-ups and its run-time state.
#include "Server/Objects/InfectionTeam.h"

#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Objects/VehiclesGenerator.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <algorithm>

namespace {

// Fills the creation slot of the class record; a team needs its prototype info, so it is made
// through CreateObject instead.
Object* CreateInfectionTeamDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* InfectionTeamBase()
{
    return Team::GetStaticClass();
}

// Equals the default blind and critical distances, so with those defaults a team without vehicles
// would pass as beyond them; UpdateBehaviour therefore tests for emptiness separately.
const float kNoVehicleDistance = 1e6f;
// Once given up, the blind count starts this far below zero, so the order
// to leave is not repeated until the player came back.
const float kBlindGivenUp = -1e8f;

// Shared by both sources of vehicles in GenerateVehicles. Anything that is not a Vehicle joins
// without a skin.
void SkinAndJoin(Team& team, Obj* vehicle)
{
    if (Vehicle* skinned = dynamic_cast<Vehicle*>(vehicle))
        skinned->SetRandomSkin();
    team.AddChild(vehicle);
}

}  // namespace

// ---- the prototype

bool InfectionTeamPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!TeamPrototypeInfo::LoadFromXML(doc, element))
        return false;
    if (const char* generator = element->GetAttribute("VehiclesGenerator"))
        m_generatorName = generator;
    // Cleared first, so that loading again replaces the records instead of adding to them.
    m_vehicleRecords.clear();
    ref_ptr<XmlNode> vehicles = FirstChildElement(doc, element, "Vehicles");
    ForEachChildElement(doc, vehicles.get(), "Vehicle", [this](XmlNode* node) {
        VehicleRecord record;
        if (const char* name = node->GetAttribute("PrototypeName"))
            record.prototypeName = name;
        int count = 0;
        // A missing or negative count leaves 0. The record is still stored: it makes no vehicle,
        // but it counts towards the split draw and satisfies the check in PostLoad.
        if (ReadIntAttribute(count, node, "Count") && count >= 0)
            record.count = count;
        m_vehicleRecords.push_back(record);
    });
    return true;
}

void InfectionTeamPrototypeInfo::PostLoad()
{
    TeamPrototypeInfo::PostLoad();
    m_generatorId = m_generatorName.empty() || !G_PROTOTYPE_MANAGER ? -1
                                                                    : G_PROTOTYPE_MANAGER->GetPrototypeId(m_generatorName);
    // Either source is enough, so an unknown generator name passes without a message as long as
    // there are records.
    if (m_generatorId != -1 || !m_vehicleRecords.empty())
        return;
    if (!m_generatorName.empty())
        KLOG(LOG_LEVEL_ERROR, "Error: Unknown VehiclesGenerator: '" + m_generatorName + "' for infection team '" +
                                  m_name + "'");
    else
        KLOG(LOG_LEVEL_ERROR, "Error: no vehicle generator and no vehicles for InfectionTeam '" + m_name + "'");
    QEL_CRITICAL_ERROR();
}

Obj* InfectionTeamPrototypeInfo::CreateObject()
{
    return new InfectionTeam(this);
}

// ---- the class

rtClass InfectionTeam::s_rtClass = {"InfectionTeam", sizeof(InfectionTeam), &CreateInfectionTeamDirectly,
                                    &InfectionTeamBase, -1, nullptr, 0};

InfectionTeam::InfectionTeam(const InfectionTeamPrototypeInfo* info) : Team(info)
{
    // The team has no vehicles until GenerateVehicles runs and loses them all in the critical
    // give-up, so it must outlive an empty list.
    SetRemoveWhenChildrenDead(false);
}

InfectionTeam::~InfectionTeam() = default;

Object* InfectionTeam::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

// The cast gives null for a prototype of another type, which GenerateVehicles tests for.
InfectionTeamPrototypeInfo* InfectionTeam::GetPrototypeInfo() const
{
    return dynamic_cast<InfectionTeamPrototypeInfo*>(Obj::GetPrototypeInfo());
}

// The time already counted is kept: with 20 seconds behind it, a new limit of 15 is met at the
// next update still beyond the distance. The blind pair behaves the same way.
void InfectionTeam::SetCriticalDistAndTime(float distance, float time)
{
    m_criticalDist = distance;
    m_criticalTime = time;
}

void InfectionTeam::SetBlindDistAndTime(float distance, float time)
{
    m_blindDist = distance;
    m_blindTime = time;
}

// ---- vehicles

void InfectionTeam::GenerateVehicles(const std::vector<CVector>& points, int budget)
{
    // Set before the checks below, so a call that can place nothing still marks the team as
    // generated.
    m_generated = true;
    const InfectionTeamPrototypeInfo* info = GetPrototypeInfo();
    if (!info || points.empty() || !theObjects || !G_PROTOTYPE_MANAGER)
        return;
    const int records = int(info->m_vehicleRecords.size());
    bool split = false;
    // The chance grows with the number of records: three split when the draw is below 0.75, and
    // five give 1.25, which a draw of at most 1 cannot reach.
    if (records > 2)
        split = float(records) * 0.25f > float(EngineRand()) * (1.0f / 32767.0f);
    int total = 0;
    for (const InfectionTeamPrototypeInfo::VehicleRecord& record : info->m_vehicleRecords)
        total += record.count;
    int index = 0;
    for (const InfectionTeamPrototypeInfo::VehicleRecord& record : info->m_vehicleRecords)
        for (int k = 0; k < record.count; ++k)
        {
            // Raised before the vehicle is made, so one that fails still uses up its number in the
            // names and in the split.
            ++index;
            const int prototype = G_PROTOTYPE_MANAGER->GetPrototypeId(record.prototypeName);
            const int id = prototype == -1 ? -1 : theObjects->CreateNewObject(prototype, GetName() + CStr(index), -1, -1);
            Obj* vehicle = theObjects->GetEntityByObjId(id);
            IVehicle* placed = dynamic_cast<IVehicle*>(vehicle);
            if (!placed)
                continue;
            // Integer division gives the odd vehicle to the last point: with a total of 5, numbers
            // 1 and 2 go to the first point and 3 to 5 to the last. With a single point both are
            // the same.
            const CVector& point = split && total / 2 < index ? points.back() : points.front();
            CVector spot;
            // When no free place is found the vehicle is put at the point itself, so crowding does
            // not reduce the team.
            if (!FindFreePlace(point, 0, placed->GetIntersectionRadius(), spot, false, nullptr))
                spot = point;
            placed->SetGamePositionOnGround(spot, true);
            SkinAndJoin(*this, vehicle);
        }
    const VehiclesGeneratorPrototypeInfo* generator =
        info->m_generatorId == -1
            ? nullptr
            : dynamic_cast<const VehiclesGeneratorPrototypeInfo*>(G_PROTOTYPE_MANAGER->GetPrototypeInfo(info->m_generatorId));
    if (!generator)
        return;
    VehiclesGeneratorPrototypeInfo::IdList ids;
    // A negative budget is raised to 0 before the cast, since -1 as unsigned would become a huge
    // budget.
    generator->GenerateVehiclesAt(points, unsigned(std::max(budget, 0)), ids);
    for (int id : ids)
        if (Obj* vehicle = theObjects->GetEntityByObjId(id))
            SkinAndJoin(*this, vehicle);
}

float InfectionTeam::DistanceToNearestVehicle(const CVector& point) const
{
    float nearest = kNoVehicleDistance;
    for (Obj* vehicle : GetVehicles())
        if (IVehicle* member = dynamic_cast<IVehicle*>(vehicle))
            nearest = std::min(nearest, (member->GetPosition() - point).Length());
    return nearest;
}

// ---- the give-ups

void InfectionTeam::UpdateBehaviour(float frameTime, int updateMode)
{
    Team::UpdateBehaviour(frameTime, updateMode);
    IVehicle* player = dynamic_cast<IVehicle*>(DynamicScene::GetPlayerVehicle());
    if (!player)
        return;
    const bool empty = GetVehicles().empty();
    const float distance = DistanceToNearestVehicle(player->GetPosition());
    if (m_blindDist > distance || empty)
        m_timeBeyondBlindDist = 0.0f;
    else
        m_timeBeyondBlindDist += frameTime;
    if (m_timeBeyondBlindDist > m_blindTime)
    {
        // The order precedes the reset because the count also serves as the mark that it was
        // given. At -1e8 neighbouring floats are 8 apart, so ordinary frame times do not even move
        // the count; only the reset above starts it afresh.
        GetAI()->SetCommand(Team::kLeaveMapCommand);
        m_timeBeyondBlindDist = kBlindGivenUp;
    }
    // Counted only while beyond the distance: within it nothing is
    // removed, whatever the critical time.
    if (m_criticalDist > distance || empty)
    {
        m_timeBeyondCriticalDist = 0.0f;
        return;
    }
    m_timeBeyondCriticalDist += frameTime;
    // Reaching the time exactly is enough here, while the blind count has to exceed its limit. A
    // critical time of 0 therefore removes the vehicles in the first frame beyond the distance.
    if (m_timeBeyondCriticalDist < m_criticalTime)
        return;
    // Walks a copy of the list, so the loop stays valid if removing a vehicle changes the team's
    // own.
    for (Obj* vehicle : VehicleList(GetVehicles()))
        vehicle->Remove();
    m_timeBeyondCriticalDist = 0.0f;
}

// ---- run-time state

bool InfectionTeam::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Team::LoadRuntimeFromXML(doc, element))
        return false;
    XmlGetAttributeBool(m_generated, element, "Generated");
    ReadFloatAttribute(m_timeBeyondCriticalDist, element, "TimeBeyondCriticalDist");
    // May bring back the large negative mark, so a team already told to leave is not told again
    // after a load.
    ReadFloatAttribute(m_timeBeyondBlindDist, element, "TimeBeyondBlindDist");
    return true;
}

bool InfectionTeam::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Team::SaveRuntimeToXML(doc, element))
        return false;
    // The names must match those read in LoadRuntimeFromXML, or the counts would not survive a
    // save.
    WriteBoolAttribute(element, "Generated", m_generated);
    WriteFloatAttribute(element, "TimeBeyondCriticalDist", m_timeBeyondCriticalDist);
    WriteFloatAttribute(element, "TimeBeyondBlindDist", m_timeBeyondBlindDist);
    return true;
}
