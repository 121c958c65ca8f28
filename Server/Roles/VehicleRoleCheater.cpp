// VehicleRoleCheater: drives by a three-phase mover, remade after every retargeting.
#include "Server/Roles/VehicleRoleCheater.h"

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Roles/RoleMover.h"
#include "core/Assert.h"

namespace {

// Rates a vehicle by speed and guns together and supplies the mover that drives it. The ratings
// serve the choice of vehicle for the role, while MakeMover is the one step this class adds to the
// driving it inherits.
Object* CreateVehicleRoleCheaterDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* VehicleRoleCheaterBase()
{
    return VehicleRole::GetStaticClass();
}

}  // namespace

// ---- prototype

bool VehicleRoleCheaterPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    return VehicleRolePrototypeInfo::LoadFromXML(doc, element);
}

Obj* VehicleRoleCheaterPrototypeInfo::CreateObject()
{
    return new VehicleRoleCheater(this);
}

float VehicleRoleCheaterPrototypeInfo::Score(Obj* vehicle, Obj* /*targetVehicle*/)
{
    // The target plays no part: speed 30 and guns worth 12 rate 42 against anything.
    return vehicle ? SpeedOf(vehicle) + GunsOf(vehicle) : 0.0f;
}

float VehicleRoleCheaterPrototypeInfo::ChooseTargetInTeam(Obj* vehicle, Obj* team, Obj*& chosen)
{
    // Chosen is overwritten even when nothing is found, so a vehicle rated 0 leaves it null.
    chosen = SelectBestInTeam(vehicle, team);
    return Score(vehicle, chosen);
}

float VehicleRoleCheaterPrototypeInfo::ScoreForObject(Obj* vehicle, Obj* /*object*/)
{
    // Null is fine as the target because Score never looks at it.
    return Score(vehicle, nullptr);
}

// ---- class

rtClass VehicleRoleCheater::s_rtClass = {"VehicleRoleCheater", sizeof(VehicleRoleCheater),
                                         &CreateVehicleRoleCheaterDirectly, &VehicleRoleCheaterBase, -1, nullptr, 0};

VehicleRoleCheater::VehicleRoleCheater(const VehicleRoleCheaterPrototypeInfo* info) : RetargetedMoverRole(info) {}

Object* VehicleRoleCheater::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

VehicleRoleCheaterPrototypeInfo* VehicleRoleCheater::GetPrototypeInfo() const
{
    return dynamic_cast<VehicleRoleCheaterPrototypeInfo*>(Obj::GetPrototypeInfo());
}

RoleMover* VehicleRoleCheater::MakeMover(Obj* vehicle, int targetId)
{
    // The vehicle is dereferenced unchecked, so it must not be null. The mover receives ids, the
    // target's first and then the vehicle's.
    return new ThreePhaseMover(targetId, vehicle->GetId());
}
