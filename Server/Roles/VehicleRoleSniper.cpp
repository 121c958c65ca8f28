// VehicleRoleSniper: the search for high ground, its state machine and its
// firing at the nearest target.
#include "Server/Roles/VehicleRoleSniper.h"

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/CheckedAttributes.h"
#include "core/XmlAttributes.h"
#include "landscape/CollisionCell.h"

#include <cmath>

namespace {

const float kStuckSeconds = 300.0f;     // game seconds short of the peak
const float kStandingStill = 0.1f;      // m/s
const float kArrived = 2.0f;            // metres from the peak
const float kLineOfFireNeeded = 3.0f;   // the guns' sum over all targets
const float kReachShare = 0.6666667f;   // of the firing range

Object* CreateVehicleRoleSniperDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* VehicleRoleSniperBase()
{
    return VehicleRole::GetStaticClass();
}

// SearchPeak judges its samples by this height and FindPeak returns it, so both measure the ground
// in the same way.
float GroundHeight(float x, float z)
{
    return GetGroundHeightByRay(x, z, 0);
}

}  // namespace

// ---- prototype

bool VehicleRoleSniperPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    return VehicleRolePrototypeInfo::LoadFromXML(doc, element);
}

Obj* VehicleRoleSniperPrototypeInfo::CreateObject()
{
    return new VehicleRoleSniper(this);
}

float VehicleRoleSniperPrototypeInfo::Score(Obj* vehicle, Obj* /*targetVehicle*/)
{
    return GunsOf(vehicle);
}

float VehicleRoleSniperPrototypeInfo::ChooseTargetInTeam(Obj* vehicle, Obj* team, Obj*& /*chosen*/)
{
    const ITeam* members = dynamic_cast<const ITeam*>(team);
    return members ? Score(vehicle, nullptr) * float(members->GetVehicleCount()) : 0.0f;
}

float VehicleRoleSniperPrototypeInfo::ScoreForObject(Obj* vehicle, Obj* /*object*/)
{
    return Score(vehicle, nullptr);
}

// ---- class

rtClass VehicleRoleSniper::s_rtClass = {"VehicleRoleSniper", sizeof(VehicleRoleSniper),
                                        &CreateVehicleRoleSniperDirectly, &VehicleRoleSniperBase, -1, nullptr, 0};

VehicleRoleSniper::VehicleRoleSniper(const VehicleRoleSniperPrototypeInfo* info) : VehicleRole(info) {}

Object* VehicleRoleSniper::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

VehicleRoleSniperPrototypeInfo* VehicleRoleSniper::GetPrototypeInfo() const
{
    return dynamic_cast<VehicleRoleSniperPrototypeInfo*>(Obj::GetPrototypeInfo());
}

// ---- run-time state

bool VehicleRoleSniper::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehicleRole::LoadRuntimeFromXML(doc, element))
        return false;
    // Update has no case for a state outside this range: the role would then only fire and never
    // choose a peak.
    ReadIntInRange(m_sniperState, element, "SniperState", CHOOSE_PEAK, HOLD_PEAK, "VehicleRoleSniper");
    ReadFiniteVector(m_peak, element, "Peak", "VehicleRoleSniper");
    ReadFiniteFloat(m_deniedHeight, element, "DeniedHeight", "VehicleRoleSniper");
    // An absolute game time, compared with Now() in Update, so it makes sense only together with
    // the game calendar it was saved under.
    ReadFiniteFloat(m_lastChange, element, "LastChange", "VehicleRoleSniper");
    return true;
}

bool VehicleRoleSniper::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehicleRole::SaveRuntimeToXML(doc, element))
        return false;
    WriteIntAttribute(element, "SniperState", m_sniperState);
    WriteVectorAttribute(element, "Peak", m_peak);
    WriteFloatAttribute(element, "DeniedHeight", m_deniedHeight);
    WriteFloatAttribute(element, "LastChange", m_lastChange);
    return true;
}

// ---- aiming

void VehicleRoleSniper::SetTargetVehicle(Obj* object)
{
    VehicleRole::SetTargetVehicle(object);
    // GetTargetIds looks at TargetObj before the team, so this call is what makes the vehicle the
    // one that is shot at.
    SetTargetObj(object);
}

VehicleRoleSniper::IdList VehicleRoleSniper::GetTargetIds() const
{
    IdList ids;
    if (Obj* target = GetTargetObj())
    {
        ids.push_back(target->GetId());
        return ids;
    }
    if (const ITeam* team = dynamic_cast<const ITeam*>(GetTargetTeam()))
        for (int i = 0; i < team->GetVehicleCount(); ++i)
            if (Obj* vehicle = team->GetVehicle(i))
                ids.push_back(vehicle->GetId());
    return ids;
}

// Both line-of-fire tests pass this list on as the ids to ignore. The vehicle's team is its
// parent; with another kind of parent only the targets are listed.
VehicleRoleSniper::IdList VehicleRoleSniper::IgnoredIds(Obj* vehicle, const IdList& targets) const
{
    IdList ignored(targets);
    if (const ITeam* team = vehicle ? dynamic_cast<const ITeam*>(vehicle->GetParent()) : nullptr)
        for (int i = 0; i < team->GetVehicleCount(); ++i)
            if (Obj* member = team->GetVehicle(i))
                ignored.push_back(member->GetId());
    return ignored;
}

// ---- the frame

float VehicleRoleSniper::Now() const
{
    return theObjects ? float(theObjects->GetGameTime().GetElapsedSeconds()) : 0.0f;
}

void VehicleRoleSniper::Update(float dt, Obj* vehicle)
{
    if (!CheckTarget(dt, vehicle))
        return;
    IVehicle* driven = dynamic_cast<IVehicle*>(vehicle);
    const CVector s = PositionOf(vehicle);
    switch (m_sniperState)
    {
    case CHOOSE_PEAK:
        m_peak = FindPeak(vehicle);
        // The move order is given only here, once per choice; DRIVE_TO_PEAK just watches the
        // progress.
        if (driven)
            driven->MoveToPoint(m_peak);
        m_lastChange = Now();
        m_sniperState = DRIVE_TO_PEAK;
        break;
    case DRIVE_TO_PEAK:
        // The time runs from the choice of the peak, while the speed is that of this moment: a
        // vehicle still moving after 300 seconds may drive on, and one that halts before then is
        // left alone.
        if (Now() - m_lastChange > kStuckSeconds && GetObjectLinearVelocity(vehicle).Length() < kStandingStill)
        {
            // Stuck on the way: the next peak must lie below this height.
            m_deniedHeight = s.y - 1.0f;
            // Stuck at height 42, the vehicle next counts only samples below 41. The limit stays
            // through later choices until the vehicle is stuck again or a saved state is loaded.
            m_sniperState = CHOOSE_PEAK;
        }
        else if ((m_peak - s).Length() < kArrived)
            m_sniperState = HOLD_PEAK;
        break;
    case HOLD_PEAK:
        if (LacksLineOfFire(vehicle))
            m_sniperState = CHOOSE_PEAK;
        break;
    default:
        break;
    }
    // Outside the switch, so the vehicle shoots in every state, also on the way to the peak.
    Fire(vehicle, dt);
}

void VehicleRoleSniper::Fire(Obj* vehicle, float dt)
{
    const CVector s = PositionOf(vehicle);
    Obj* nearest = nullptr;
    float best = 1e10f;
    for (int id : GetTargetIds())
    {
        Obj* target = Resolve(id);
        if (!target || !target->IsAlive())
            continue;
        const float distance = (GetObjectMassCenter(target) - s).Length();
        // A strict comparison, so of two targets at equal distance the earlier in the list wins.
        if (distance < best)
        {
            best = distance;
            nearest = target;
        }
    }
    if (IVehicle* driven = dynamic_cast<IVehicle*>(vehicle))
        driven->FireInBursts(nearest != nullptr, dt, nearest);
}

// ---- the search

CVector VehicleRoleSniper::FindPeak(Obj* vehicle)
{
    const IdList ids = GetTargetIds();
    if (ids.empty())
        return PositionOf(vehicle);
    IVehicleFirepower* guns = dynamic_cast<IVehicleFirepower*>(vehicle);
    // With a firing range of 300 the reach is about 200: a window 400 wide around the targets'
    // mean position, sampled first every 40. Without IVehicleFirepower the reach and the step are
    // 0, and SearchPeak returns the middle at once.
    const float reach = (guns ? guns->GetMaxFiringRange() : 0.0f) * kReachShare;
    CVector centre(0, 0, 0);
    for (int id : ids)
        centre += GetObjectMassCenter(Resolve(id));
    centre = centre * (1.0f / float(ids.size()));
    CVector2 lower(centre.x - reach, centre.z - reach);
    CVector2 upper(centre.x + reach, centre.z + reach);
    ClampToWorld(lower.x, lower.y);
    ClampToWorld(upper.x, upper.y);
    const CVector2 best = SearchPeak(vehicle, lower, upper, reach * 0.2f);
    return CVector(best.x, GroundHeight(best.x, best.y), best.y);
}

// Each pass samples a grid, then calls itself on a window one step to each side of the best sample
// with half the step. From 40 the passes use 40, 20, 10, 5, 2.5 and 1.25; at 0.625 the middle,
// which is the last best, is returned.
CVector2 VehicleRoleSniper::SearchPeak(Obj* vehicle, const CVector2& lower, const CVector2& upper, float step)
{
    const CVector2 middle((lower.x + upper.x) / 2.0f, (lower.y + upper.y) / 2.0f);
    // A step that is not a positive number would never end the passes.
    if (!(step > 1.0f) || !std::isfinite(step))
        return middle;
    // Starts again in each pass, so the best is picked afresh from the finer samples; a sample at
    // height -1 or lower never counts.
    float bestHeight = -1.0f;
    CVector2 best = middle;
    for (float x = lower.x; x <= upper.x; x += step)
        for (float z = lower.y; z <= upper.y; z += step)
        {
            const float h = GroundHeight(x, z);
            // The line-of-fire test runs last, only for a sample that beats the best so far and
            // lies below the denied height. If none passes, best stays at the middle and the finer
            // passes go on around it.
            if (h > bestHeight && h < m_deniedHeight && !LacksLineOfFireFrom(vehicle, CVector(x, h, z)))
            {
                bestHeight = h;
                best = CVector2(x, z);
            }
        }
    return SearchPeak(vehicle, CVector2(best.x - step, best.y - step), CVector2(best.x + step, best.y + step),
                      step * 0.5f);
}

// The values add up over all targets, so two targets worth 1.5 each are just enough. With no guns
// or no targets the sum is 0 and the answer is true.
bool VehicleRoleSniper::LacksLineOfFireFrom(Obj* vehicle, const CVector& point)
{
    const IdList ids = GetTargetIds();
    const IdList ignored = IgnoredIds(vehicle, ids);
    IVehicleFirepower* guns = dynamic_cast<IVehicleFirepower*>(vehicle);
    float sum = 0.0f;
    for (int id : ids)
        if (Obj* target = Resolve(id))
            if (guns)
                sum += guns->GetLineOfFireValueFrom(point, GetObjectMassCenter(target), ignored);
    return sum < kLineOfFireNeeded;
}

// In HOLD_PEAK a true answer sends the vehicle to choose a new peak, also when no target resolves
// or the vehicle has no IVehicleFirepower.
bool VehicleRoleSniper::LacksLineOfFire(Obj* vehicle)
{
    const IdList ids = GetTargetIds();
    const IdList ignored = IgnoredIds(vehicle, ids);
    IVehicleFirepower* guns = dynamic_cast<IVehicleFirepower*>(vehicle);
    float sum = 0.0f;
    for (int id : ids)
        if (Obj* target = Resolve(id))
            if (guns)
                sum += guns->GetLineOfFireValue(GetObjectMassCenter(target), ignored);
    return sum < kLineOfFireNeeded;
}
