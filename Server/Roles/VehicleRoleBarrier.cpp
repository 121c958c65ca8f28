// VehicleRoleBarrier: stands in its target's path.
#include "Server/Roles/VehicleRoleBarrier.h"

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "core/Assert.h"

namespace {

// Rates a vehicle by its speed alone and steers it to a point in front of the target. Each update
// checks the target, recomputes the point from the target's present place and heading, orders the
// move and then fires. All of this works on TargetObj, so a target has to be stored there to have
// any effect.
Object* CreateVehicleRoleBarrierDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* VehicleRoleBarrierBase()
{
    return VehicleRole::GetStaticClass();
}

}  // namespace

// ---- prototype

bool VehicleRoleBarrierPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    return VehicleRolePrototypeInfo::LoadFromXML(doc, element);
}

Obj* VehicleRoleBarrierPrototypeInfo::CreateObject()
{
    return new VehicleRoleBarrier(this);
}

float VehicleRoleBarrierPrototypeInfo::Score(Obj* vehicle, Obj* /*targetVehicle*/)
{
    // Only the vehicle counts, not the target: a maximum speed of 30 rates 3.
    return 0.1f * SpeedOf(vehicle);
}

float VehicleRoleBarrierPrototypeInfo::ChooseTargetInTeam(Obj* vehicle, Obj* team, Obj*& chosen)
{
    // As the rating ignores the candidate, all members tie and the first in the team's list is
    // chosen; a vehicle rated 0 gets none.
    chosen = SelectBestInTeam(vehicle, team);
    return Score(vehicle, chosen);
}

float VehicleRoleBarrierPrototypeInfo::ScoreForObject(Obj* /*vehicle*/, Obj* /*object*/)
{
    return 0.0f;
}

// ---- class

rtClass VehicleRoleBarrier::s_rtClass = {"VehicleRoleBarrier", sizeof(VehicleRoleBarrier),
                                         &CreateVehicleRoleBarrierDirectly, &VehicleRoleBarrierBase, -1, nullptr, 0};

VehicleRoleBarrier::VehicleRoleBarrier(const VehicleRoleBarrierPrototypeInfo* info) : VehicleRole(info) {}

Object* VehicleRoleBarrier::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

VehicleRoleBarrierPrototypeInfo* VehicleRoleBarrier::GetPrototypeInfo() const
{
    return dynamic_cast<VehicleRoleBarrierPrototypeInfo*>(Obj::GetPrototypeInfo());
}

void VehicleRoleBarrier::SetTargetVehicle(Obj* object)
{
    VehicleRole::SetTargetVehicle(object);
    // CheckTarget, GetBlockPoint and Fire read TargetObj, not TargetVehicle; null clears both.
    SetTargetObj(object);
}

void VehicleRoleBarrier::SetTargetTeam(Obj* object)
{
    // No team is kept: the vehicle of it scored for no vehicle, which is
    // none; TargetTeam and TargetObj stay as they were.
    Obj* chosen = SelectBestInTeam(nullptr, object);
    m_targetVehicle = chosen ? chosen->GetId() : -1;
}

void VehicleRoleBarrier::Update(float dt, Obj* vehicle)
{
    if (!CheckTarget(dt, vehicle))
        return;
    if (IVehicle* driven = dynamic_cast<IVehicle*>(vehicle))
        driven->MoveToPoint(GetBlockPoint(vehicle));
    Fire(vehicle, dt);
}

CVector VehicleRoleBarrier::GetBlockPoint(Obj* vehicle)
{
    const CVector s = PositionOf(vehicle);
    Obj* target = GetTargetObj();
    if (!target)
        return s;
    const CVector heading = GetGroundHeading(target);
    const CVector t = GetObjectMassCenter(target);
    // The dot product is how far the vehicle is ahead of the target along its heading, height
    // ignored. With the target at the origin heading (1, 0, 0), a vehicle at x = -20 is sent to
    // (10, 0, 0), while one at x = 3 drives at the target itself.
    if ((s.x - t.x) * heading.x + (s.z - t.z) * heading.z > 1.0f)
        return t;
    return CVector(t.x + 10.0f * heading.x, t.y, t.z + 10.0f * heading.z);
}
