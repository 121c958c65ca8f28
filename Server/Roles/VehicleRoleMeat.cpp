// VehicleRoleMeat: drives by a flank or figure-eight mover drawn anew after every retargeting.
#include "Server/Roles/VehicleRoleMeat.h"

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Roles/RoleMover.h"
#include "core/Assert.h"
#include "core/Random.h"

namespace {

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

VehicleRoleMeat::VehicleRoleMeat(const VehicleRoleMeatPrototypeInfo* info) : VehicleRole(info) {}

VehicleRoleMeat::~VehicleRoleMeat()
{
    delete m_mover;
}

Object* VehicleRoleMeat::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

VehicleRoleMeatPrototypeInfo* VehicleRoleMeat::GetPrototypeInfo() const
{
    return dynamic_cast<VehicleRoleMeatPrototypeInfo*>(Obj::GetPrototypeInfo());
}

void VehicleRoleMeat::SetTargetVehicle(Obj* object)
{
    VehicleRole::SetTargetVehicle(object);
    SetTargetObj(object);
}

void VehicleRoleMeat::SetTargetTeam(Obj* object)
{
    VehicleRole::SetTargetTeam(object);
    SetTargetObj(object);
}

void VehicleRoleMeat::SetTargetObj(Obj* object)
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

void VehicleRoleMeat::Update(float dt, Obj* vehicle)
{
    if (!CheckTarget(dt, vehicle))
        return;
    if (m_moverPending)
        CreateMover(vehicle);
    MoveByMover(vehicle, m_mover, dt);
    Fire(vehicle, dt);
}

void VehicleRoleMeat::CreateMover(Obj* vehicle)
{
    m_moverPending = false;
    delete m_mover;
    m_mover = nullptr;
    // Only a physical object can be moved against; nothing is drawn then.
    if (!vehicle || !dynamic_cast<PhysicObj*>(Resolve(m_moverTargetId)))
        return;
    const IVehicle* driven = dynamic_cast<const IVehicle*>(vehicle);
    const float size = driven ? driven->GetSize().Length() : 0.0f;
    if (EngineRand() % 2 == 1)
        m_mover = new FlankMover(m_moverTargetId, vehicle->GetId(), (EngineRand() * 3.0f / 32767.0f + 2.0f) * size);
    else
        m_mover = new FigureEightMover(m_moverTargetId, vehicle->GetId(),
                                       (EngineRand() * 5.0f / 32767.0f + 5.0f) * size);
}
