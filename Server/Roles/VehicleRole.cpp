// VehicleRole: the prototype's key and team choice, the class record, the
// run-time keys, the target check, firing and the move by a mover.
#include "Server/Roles/VehicleRole.h"

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/Team.h"
#include "Server/Roles/RoleMover.h"
#include "core/Assert.h"
#include "core/CheckedAttributes.h"
#include "core/XmlAttributes.h"
#include "landscape/Vector2.h"

namespace {

// Supplies what the roles share: rating vehicles through the prototype, remembering targets by id,
// and the steps a role's update is built from. The SetTarget methods store ids, and the getters
// resolve them again on each use, so a role holds no pointer to an object that may go away. In a
// frame CheckTarget has to come first, because its false answer means the tactic is being cleared;
// moving and firing follow only after true. Rating calls go from the role to its prototype, whose
// own Score also decides SelectBestInTeam.
Object* CreateVehicleRoleDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* VehicleRoleBase()
{
    return Obj::GetStaticClass();
}

}  // namespace

// ---- prototype

bool VehicleRolePrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PrototypeInfo::LoadFromXML(doc, element))
        return false;
    // Without an element the coefficient keeps what construction gave it: 1.0 here, 0.3 for the
    // coward.
    if (element)
        ReadFiniteFloat(m_firingRangeCoeff, element, "FiringRangeCoeff", "VehicleRolePrototypeInfo");
    return true;
}

Obj* VehicleRolePrototypeInfo::SelectBestInTeam(Obj* vehicle, Obj* team)
{
    const ITeam* members = dynamic_cast<const ITeam*>(team);
    if (!members)
        return nullptr;
    Obj* best = nullptr;
    // Starting at 0 with a strict comparison is what shuts out members rated 0 and keeps the
    // earliest of equals: ratings 0, 4, 7, 7 give the third member.
    float bestScore = 0.0f;
    for (int i = 0; i < members->GetVehicleCount(); ++i)
    {
        Obj* candidate = members->GetVehicle(i);
        const float score = Score(vehicle, candidate);
        if (score > bestScore)
        {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}

float VehicleRolePrototypeInfo::SpeedOf(Obj* vehicle)
{
    const IVehicle* driven = dynamic_cast<const IVehicle*>(vehicle);
    return driven ? driven->GetMaxSpeed() : 0.0f;
}

float VehicleRolePrototypeInfo::GunsOf(Obj* vehicle)
{
    IVehicleFirepower* guns = dynamic_cast<IVehicleFirepower*>(vehicle);
    return guns ? guns->GetTotalGunValue() : 0.0f;
}

// ---- class

rtClass VehicleRole::s_rtClass = {"VehicleRole", sizeof(VehicleRole), &CreateVehicleRoleDirectly, &VehicleRoleBase,
                                  -1, nullptr, 0};

VehicleRole::VehicleRole(const VehicleRolePrototypeInfo* info) : Obj(info) {}

VehicleRole::~VehicleRole() {}

Object* VehicleRole::Clone()
{
    // Negating a string literal gives false, so the assertion fails on every call and shows its
    // text; null is the answer where execution goes on.
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

VehicleRolePrototypeInfo* VehicleRole::GetPrototypeInfo() const
{
    // The qualified call reaches Obj's version instead of recursing, and the cast gives null for a
    // prototype of another kind, which the forwarding methods below turn into 0 or none.
    return dynamic_cast<VehicleRolePrototypeInfo*>(Obj::GetPrototypeInfo());
}

Obj* VehicleRole::Resolve(int id)
{
    // The test for a negative id makes -1 mean "no target" without a lookup, and the container may
    // itself be absent.
    return id >= 0 && theObjects ? theObjects->GetEntityByObjId(id) : nullptr;
}

CVector VehicleRole::PositionOf(Obj* vehicle)
{
    if (PhysicObj* physic = dynamic_cast<PhysicObj*>(vehicle))
        return physic->GetPosition();
    if (IVehicle* driven = dynamic_cast<IVehicle*>(vehicle))
        return driven->GetPosition();
    return CVector(0, 0, 0);
}

CVector VehicleRole::GetGroundHeading(Obj* target)
{
    const CVector velocity = GetObjectLinearVelocity(target);
    // The speed test uses the full length, height included, and a slow target falls back to its
    // facing. Velocity (3, 0, 4) has length 5 and gives (0.6, 0, 0.8); a purely vertical one ends
    // at the (1, 0, 0) fallback.
    const CVector heading = velocity.Length() >= 5.0f ? velocity : GetObjectDirection(target);
    const CVector2 flat = CVector2(heading.x, heading.z).Normalized();
    if (flat.LengthSquared() < 0.0001f)
        return CVector(1, 0, 0);
    // The second component of the flat vector carries the world's z.
    return CVector(flat.x, 0, flat.y);
}

// ---- run-time state

bool VehicleRole::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadRuntimeFromXML(doc, element))
        return false;
    // The ids go straight into the fields, not through the SetTarget methods, so an override that
    // also sets TargetObj does not run here; that is why all three are saved and read separately.
    ReadObjectId(m_targetVehicle, element, "TargetVehicle", "VehicleRole");
    ReadObjectId(m_targetTeam, element, "TargetTeam", "VehicleRole");
    ReadObjectId(m_targetObj, element, "TargetObj", "VehicleRole");
    return true;
}

bool VehicleRole::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveRuntimeToXML(doc, element))
        return false;
    WriteIntAttribute(element, "TargetVehicle", m_targetVehicle);
    WriteIntAttribute(element, "TargetTeam", m_targetTeam);
    WriteIntAttribute(element, "TargetObj", m_targetObj);
    return true;
}

// ---- the role's operations

float VehicleRole::Score(Obj* vehicle, Obj* target)
{
    VehicleRolePrototypeInfo* info = GetPrototypeInfo();
    return info ? info->Score(vehicle, target) : 0.0f;
}

float VehicleRole::ChooseTargetInTeam(Obj* vehicle, Obj* team, Obj*& chosen)
{
    VehicleRolePrototypeInfo* info = GetPrototypeInfo();
    return info ? info->ChooseTargetInTeam(vehicle, team, chosen) : 0.0f;
}

float VehicleRole::ScoreForObject(Obj* vehicle, Obj* object)
{
    VehicleRolePrototypeInfo* info = GetPrototypeInfo();
    return info ? info->ScoreForObject(vehicle, object) : 0.0f;
}

void VehicleRole::SetTargetVehicle(Obj* object)
{
    m_targetVehicle = object ? object->GetId() : -1;
}

void VehicleRole::SetTargetTeam(Obj* object)
{
    m_targetTeam = object ? object->GetId() : -1;
}

void VehicleRole::SetTargetObj(Obj* object)
{
    m_targetObj = object ? object->GetId() : -1;
}

void VehicleRole::Fire(Obj* vehicle, float dt)
{
    if (IVehicle* driven = dynamic_cast<IVehicle*>(vehicle))
        driven->FireInBursts(true, dt, GetTargetObj());
}

Obj* VehicleRole::SelectBestInTeam(Obj* vehicle, Obj* team)
{
    VehicleRolePrototypeInfo* info = GetPrototypeInfo();
    return info ? info->SelectBestInTeam(vehicle, team) : nullptr;
}

// ---- the frame

bool VehicleRole::CheckTarget(float /*dt*/, Obj* vehicle)
{
    Obj* target = GetTargetObj();
    // Enmity is tested on each call, so a target that changes sides ends the tactic just as a
    // vanished one does. A vehicle whose parent is no team is only stopped, and the answer is
    // still false.
    if (target && vehicle && target->IsEnemyOf(vehicle))
        return true;
    if (IVehicle* driven = dynamic_cast<IVehicle*>(vehicle))
    {
        driven->SetMoveStatus(0);
        driven->SetDrivingMode(0);
    }
    // The team removes the roles of all its vehicles, this one included.
    if (Team* team = vehicle ? dynamic_cast<Team*>(vehicle->GetParent()) : nullptr)
        team->SetTactic(nullptr);
    return false;
}

void VehicleRole::MoveByMover(Obj* vehicle, RoleMover* mover, float dt)
{
    IVehicle* driven = dynamic_cast<IVehicle*>(vehicle);
    if (!driven)
        return;
    // Preset to the vehicle's own position, so that without a mover the order below holds it in
    // place.
    CVector destination = driven->GetPosition();
    if (mover && !mover->GetTargetPoint(destination, dt))
        return;
    driven->MoveToPoint(destination);
}
