// VehicleRoleCoward: drives away from a target that reaches it.
#include "Server/Roles/VehicleRoleCoward.h"

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "core/Assert.h"

namespace {

// Moves a vehicle away from a target that is too near and lets it fire meanwhile. The target's
// firing range sets the distance to keep, and the flight point is computed afresh in each update,
// so the vehicle halts once it is far enough away. Both target setters also fill TargetObj, which
// the check, the flight and the firing depend on.
Object* CreateVehicleRoleCowardDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* VehicleRoleCowardBase()
{
    return VehicleRole::GetStaticClass();
}

}  // namespace

// ---- prototype

VehicleRoleCowardPrototypeInfo::VehicleRoleCowardPrototypeInfo()
{
    // The coward keeps its distance and shoots from it only when it must.
    m_firingRangeCoeff = 0.3f;
}

bool VehicleRoleCowardPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    return VehicleRolePrototypeInfo::LoadFromXML(doc, element);
}

Obj* VehicleRoleCowardPrototypeInfo::CreateObject()
{
    return new VehicleRoleCoward(this);
}

float VehicleRoleCowardPrototypeInfo::Score(Obj* /*vehicle*/, Obj* /*targetVehicle*/)
{
    // A constant 0 can never pass the strict test in SelectBestInTeam, so that search finds no one
    // for this role.
    return 0.0f;
}

float VehicleRoleCowardPrototypeInfo::ChooseTargetInTeam(Obj* /*vehicle*/, Obj* /*team*/, Obj*& /*chosen*/)
{
    // Chosen is not written, so the caller's value survives.
    return 0.0f;
}

float VehicleRoleCowardPrototypeInfo::ScoreForObject(Obj* /*vehicle*/, Obj* /*object*/)
{
    return 0.0f;
}

// ---- class

rtClass VehicleRoleCoward::s_rtClass = {"VehicleRoleCoward", sizeof(VehicleRoleCoward),
                                        &CreateVehicleRoleCowardDirectly, &VehicleRoleCowardBase, -1, nullptr, 0};

VehicleRoleCoward::VehicleRoleCoward(const VehicleRoleCowardPrototypeInfo* info) : VehicleRole(info) {}

Object* VehicleRoleCoward::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

VehicleRoleCowardPrototypeInfo* VehicleRoleCoward::GetPrototypeInfo() const
{
    return dynamic_cast<VehicleRoleCowardPrototypeInfo*>(Obj::GetPrototypeInfo());
}

void VehicleRoleCoward::SetTargetVehicle(Obj* object)
{
    VehicleRole::SetTargetVehicle(object);
    SetTargetObj(object);
}

void VehicleRoleCoward::SetTargetTeam(Obj* object)
{
    VehicleRole::SetTargetTeam(object);
    // The team object itself becomes what is fled from and fired at; no single vehicle of it is
    // picked.
    SetTargetObj(object);
}

void VehicleRoleCoward::Update(float dt, Obj* vehicle)
{
    if (!CheckTarget(dt, vehicle))
        return;
    if (IVehicle* driven = dynamic_cast<IVehicle*>(vehicle))
        driven->MoveToPoint(GetFleePoint(vehicle));
    // Firing does not depend on the move: it goes on while fleeing and while holding.
    Fire(vehicle, dt);
}

CVector VehicleRoleCoward::GetFleePoint(Obj* vehicle)
{
    const CVector s = PositionOf(vehicle);
    Obj* target = GetTargetObj();
    if (!target)
        return s;
    // A target that is no gun carrier is taken to reach 100.
    float range = 100.0f;
    if (IVehicleFirepower* guns = dynamic_cast<IVehicleFirepower*>(target))
        range = guns->GetMaxFiringRange();
    else if (const IStaticAutoGun* tower = dynamic_cast<const IStaticAutoGun*>(target))
        range = tower->GetMaxFiringRange();
    const CVector t = GetObjectMassCenter(target);
    // Distance includes height, and at exactly one and a half ranges the vehicle holds. With range
    // 100 the limit is 150: a vehicle at (100, 0, 0) and a target at (40, 0, 0) are 60 apart, so
    // it heads for (160, 0, 0), the target's position mirrored through its own.
    if ((s - t).Length() < 1.5f * range)
        return s * 2.0f - t;
    return s;
}
