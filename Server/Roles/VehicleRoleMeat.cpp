// VehicleRoleMeat: drives by a flank or figure-eight mover drawn anew after every retargeting.
#include "Server/Roles/VehicleRoleMeat.h"

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Roles/RoleMover.h"
#include "core/Assert.h"
#include "core/Random.h"

namespace {

// Rates a vehicle by speed and guns and drives it by a mover of randomly drawn kind and width. The
// width scales with the vehicle, so large ones swing wider. The draws happen only in MakeMover, so
// the path's shape stays fixed for the life of a mover.
Object* CreateVehicleRoleMeatDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* VehicleRoleMeatBase()
{
    return VehicleRole::GetStaticClass();
}

}  // namespace

// ---- prototype

bool VehicleRoleMeatPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    return VehicleRolePrototypeInfo::LoadFromXML(doc, element);
}

Obj* VehicleRoleMeatPrototypeInfo::CreateObject()
{
    return new VehicleRoleMeat(this);
}

float VehicleRoleMeatPrototypeInfo::Score(Obj* vehicle, Obj* /*targetVehicle*/)
{
    return vehicle ? SpeedOf(vehicle) + GunsOf(vehicle) : 0.0f;
}

float VehicleRoleMeatPrototypeInfo::ChooseTargetInTeam(Obj* vehicle, Obj* team, Obj*& chosen)
{
    // The rating is the same for each member, so a positive one selects the first in the list.
    chosen = SelectBestInTeam(vehicle, team);
    return Score(vehicle, chosen);
}

float VehicleRoleMeatPrototypeInfo::ScoreForObject(Obj* vehicle, Obj* /*object*/)
{
    return Score(vehicle, nullptr);
}

// ---- class

rtClass VehicleRoleMeat::s_rtClass = {"VehicleRoleMeat", sizeof(VehicleRoleMeat),
                                      &CreateVehicleRoleMeatDirectly, &VehicleRoleMeatBase, -1, nullptr, 0};

VehicleRoleMeat::VehicleRoleMeat(const VehicleRoleMeatPrototypeInfo* info) : RetargetedMoverRole(info) {}

Object* VehicleRoleMeat::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

VehicleRoleMeatPrototypeInfo* VehicleRoleMeat::GetPrototypeInfo() const
{
    return dynamic_cast<VehicleRoleMeatPrototypeInfo*>(Obj::GetPrototypeInfo());
}

RoleMover* VehicleRoleMeat::MakeMover(Obj* vehicle, int targetId)
{
    const IVehicle* driven = dynamic_cast<const IVehicle*>(vehicle);
    // The size is the length of the whole dimension vector, not one side; anything that is no
    // vehicle gets 0, and so a width of 0.
    const float size = driven ? driven->GetSize().Length() : 0.0f;
    // The first draw picks the kind and a second the width, so each mover takes two numbers from
    // the shared generator. A second draw of 16384 gives a flank factor of about 3.5, which is 21
    // for size 6. The float factor comes before the division, which keeps the fraction.
    if (EngineRand() % 2 == 1)
        return new FlankMover(targetId, vehicle->GetId(), (EngineRand() * 3.0f / 32767.0f + 2.0f) * size);
    return new FigureEightMover(targetId, vehicle->GetId(), (EngineRand() * 5.0f / 32767.0f + 5.0f) * size);
}
