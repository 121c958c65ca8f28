// VehicleRoleCheater: drives by a three-phase mover, remade after every retargeting.
#include "Server/Roles/VehicleRoleCheater.h"

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Roles/RoleMover.h"
#include "core/Assert.h"

namespace {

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
    return vehicle ? SpeedOf(vehicle) + GunsOf(vehicle) : 0.0f;
}

float VehicleRoleCheaterPrototypeInfo::ChooseTargetInTeam(Obj* vehicle, Obj* team, Obj*& chosen)
{
    chosen = SelectBestInTeam(vehicle, team);
    return Score(vehicle, chosen);
}

float VehicleRoleCheaterPrototypeInfo::ScoreForObject(Obj* vehicle, Obj* /*object*/)
{
    return Score(vehicle, nullptr);
}

// ---- class

rtClass VehicleRoleCheater::s_rtClass = {"VehicleRoleCheater", sizeof(VehicleRoleCheater),
                                         &CreateVehicleRoleCheaterDirectly, &VehicleRoleCheaterBase, -1, nullptr, 0};

VehicleRoleCheater::VehicleRoleCheater(const VehicleRoleCheaterPrototypeInfo* info) : VehicleRole(info) {}

VehicleRoleCheater::~VehicleRoleCheater()
{
    delete m_mover;
}

Object* VehicleRoleCheater::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

VehicleRoleCheaterPrototypeInfo* VehicleRoleCheater::GetPrototypeInfo() const
{
    return dynamic_cast<VehicleRoleCheaterPrototypeInfo*>(Obj::GetPrototypeInfo());
}

void VehicleRoleCheater::SetTargetVehicle(Obj* object)
{
    VehicleRole::SetTargetVehicle(object);
    SetTargetObj(object);
}

void VehicleRoleCheater::SetTargetTeam(Obj* object)
{
    VehicleRole::SetTargetTeam(object);
    SetTargetObj(object);
}

void VehicleRoleCheater::SetTargetObj(Obj* object)
{
    VehicleRole::SetTargetObj(object);
    delete m_mover;
    m_mover = nullptr;
    if (object)
    {
        m_moverTargetId = object->GetId();
        m_moverPending = true;
    }
}

void VehicleRoleCheater::Update(float dt, Obj* vehicle)
{
    if (!CheckTarget(dt, vehicle))
        return;
    if (m_moverPending)
        CreateMover(vehicle);
    MoveByMover(vehicle, m_mover, dt);
    Fire(vehicle, dt);
}

void VehicleRoleCheater::CreateMover(Obj* vehicle)
{
    m_moverPending = false;
    delete m_mover;
    m_mover = nullptr;
    // Only a physical object can be moved against.
    if (!vehicle || !dynamic_cast<PhysicObj*>(Resolve(m_moverTargetId)))
        return;
    m_mover = new ThreePhaseMover(m_moverTargetId, vehicle->GetId());
}
