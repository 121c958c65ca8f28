// VehicleRoleOppressor: escorts its target at a fixed offset in the target's frame.
#include "Server/Roles/VehicleRoleOppressor.h"

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "core/Assert.h"
#include "core/XmlAttributes.h"

namespace {

// Only the class record s_rtClass refers to this function; a role needs its prototype info, which
// CreateObject passes to the constructor.
Object* CreateVehicleRoleOppressorDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* VehicleRoleOppressorBase()
{
    return VehicleRole::GetStaticClass();
}

}  // namespace

// ---- prototype

bool VehicleRoleOppressorPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehicleRolePrototypeInfo::LoadFromXML(doc, element))
        return false;
    XmlGetAttributeFloat2(m_shift, element, "OppressionShift");
    return true;
}

Obj* VehicleRoleOppressorPrototypeInfo::CreateObject()
{
    return new VehicleRoleOppressor(this);
}

float VehicleRoleOppressorPrototypeInfo::Score(Obj* vehicle, Obj* /*targetVehicle*/)
{
    return vehicle ? SpeedOf(vehicle) + GunsOf(vehicle) : 0.0f;
}

// Score ignores the target, so the value is the vehicle's own speed and gun sum whichever member
// SelectBestInTeam picks.
float VehicleRoleOppressorPrototypeInfo::ChooseTargetInTeam(Obj* vehicle, Obj* team, Obj*& chosen)
{
    chosen = SelectBestInTeam(vehicle, team);
    return Score(vehicle, chosen);
}

float VehicleRoleOppressorPrototypeInfo::ScoreForObject(Obj* vehicle, Obj* /*object*/)
{
    return Score(vehicle, nullptr);
}

// ---- class

rtClass VehicleRoleOppressor::s_rtClass = {"VehicleRoleOppressor", sizeof(VehicleRoleOppressor),
                                           &CreateVehicleRoleOppressorDirectly, &VehicleRoleOppressorBase, -1,
                                           nullptr, 0};

VehicleRoleOppressor::VehicleRoleOppressor(const VehicleRoleOppressorPrototypeInfo* info) : VehicleRole(info) {}

Object* VehicleRoleOppressor::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

VehicleRoleOppressorPrototypeInfo* VehicleRoleOppressor::GetPrototypeInfo() const
{
    return dynamic_cast<VehicleRoleOppressorPrototypeInfo*>(Obj::GetPrototypeInfo());
}

// The object is also stored as TargetObj, because GetEscortPoint reads its target from there.
void VehicleRoleOppressor::SetTargetVehicle(Obj* object)
{
    VehicleRole::SetTargetVehicle(object);
    SetTargetObj(object);
}

void VehicleRoleOppressor::SetTargetTeam(Obj* object)
{
    VehicleRole::SetTargetTeam(object);
    SetTargetObj(object);
}

// The escort point is computed anew on each call, which is how the vehicle follows a moving
// target; a vehicle that is not an IVehicle gets no move order but still reaches Fire.
void VehicleRoleOppressor::Update(float dt, Obj* vehicle)
{
    if (!CheckTarget(dt, vehicle))
        return;
    if (IVehicle* driven = dynamic_cast<IVehicle*>(vehicle))
        driven->MoveToPoint(GetEscortPoint(vehicle));
    Fire(vehicle, dt);
}

CVector VehicleRoleOppressor::GetEscortPoint(Obj* vehicle)
{
    const CVector s = PositionOf(vehicle);
    // Without a target the vehicle is sent to where it already is.
    Obj* target = GetTargetObj();
    if (!target)
        return s;
    const VehicleRoleOppressorPrototypeInfo* info = GetPrototypeInfo();
    const float ahead = info ? info->m_shift[0] : 0.0f;
    const float aside = info ? info->m_shift[1] : 0.0f;
    const CVector heading = GetGroundHeading(target);
    const CVector t = GetObjectMassCenter(target);
    // (-heading.z, heading.x) is the heading turned a quarter in the ground plane. With shift (10,
    // 5), the target at x 100, z 200 and heading (1, 0, 0), the point is x 110, z 205; with
    // heading (0, 0, 1) it is x 95, z 210. The height is the target's.
    return CVector(t.x + ahead * heading.x - aside * heading.z, t.y, t.z + ahead * heading.z + aside * heading.x);
}
