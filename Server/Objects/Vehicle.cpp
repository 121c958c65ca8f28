// Vehicle: the class, construction and destruction, children, moves, the
// properties and the queries over all vehicles.
#include "Server/Objects/Vehicle.h"

#include "Server/Ai/AIManager.h"
#include "Server/DynamicScene.h"
#include "Server/GeomRepository.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/ObjectOfClass.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Ai/SearchPath.h"
#include "Server/Objects/VehicleKinematics.h"
#include "Server/Objects/Wheel.h"
#include "Server/Relationship.h"
#include "Server/Roles/VehicleRole.h"
#include "core/Assert.h"
#include "core/GeomBox.h"
#include "core/GeomSphere.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "ode/OdeLayer.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>

const char* const kVehiclePartSlots[12] = {
    "CHASSIS",         "CABIN",          "BASKET",
    "ENGINE",          "CABIN_SMALL_GUN", "CABIN_BIG_GUN",
    "CABIN_SPECIAL_WEAPON", "BASKET_SMALL_GUN_0", "BASKET_SMALL_GUN_1",
    "BASKET_BIG_GUN_0", "BASKET_BIG_GUN_1", "BASKET_SIDE_GUN"};

namespace {

Object* CreateVehicleDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* VehicleBase()
{
    return ComplexPhysicObj::GetStaticClass();
}

// A repository made by class name through the kernel, one reference held.
// Every vehicle made asks for two, so the callers keep their names made once.
ref_ptr<GeomRepository> NewRepository(const CStr& className)
{
    rtClass* record = g_Kernel ? g_Kernel->FindClass(className) : nullptr;
    return ref_ptr<GeomRepository>(record ? dynamic_cast<GeomRepository*>(g_Kernel->CreateObject(record)) : nullptr);
}

// f(object) for every object of the update list, in list order.
template <class F>
void ForEachUpdating(F f)
{
    if (!theObjects)
        return;
    const ObjSlotTable& table = theObjects->GetUpdatingObjects();
    for (int slot = table.GetHead(); slot >= 0; slot = table.GetRecord(slot).m_next)
        if (Obj* object = table.GetRecord(slot).m_object)
            f(object);
}

CVector TurnVector(const CVector& v, const Quaternion& q)
{
    CMatrix m;
    m.SetFromQuaternionAndPosition(q, CVector(0, 0, 0));
    return TransformDirection(v, m);
}

}  // namespace

rtClass Vehicle::s_rtClass = {"Vehicle", sizeof(Vehicle), &CreateVehicleDirectly, &VehicleBase, -1,
                              Vehicle::s_scriptMethods, 0};

PropertyTable Vehicle::s_properties(&ComplexPhysicObj::s_properties);

Vehicle::Vehicle(const VehiclePrototypeInfo* info)
    : ComplexPhysicObj(info), m_diffRatio(info->m_diffRatio), m_maxEngineRpm(info->m_maxEngineRpm),
      m_lowGearShiftLimit(info->m_lowGearShiftLimit), m_highGearShiftLimit(info->m_highGearShiftLimit),
      m_steeringSpeed(info->m_steeringSpeed), m_driftCoeff(info->m_driftCoeff), m_priority(info->m_priority),
      m_cameraHeight(info->m_cameraHeight), m_cameraMaxDist(info->m_cameraMaxDist)
{
    m_ai.SetDecisionMatrix(info->m_decisionMatrix);
    m_lookBox = CreateGeomBox(nullptr, CVector(1, 1, 1), nullptr);
    m_targetBox = CreateGeomBox(nullptr, CVector(1, 1, 1), nullptr);
    m_takingGeom = CreateGeomSphere(nullptr, nullptr, info->m_takingRadius);
    QEL_ASSERT(0 != m_lookBox && 0 != m_targetBox && 0 != m_takingGeom);
    if (m_lookBox)
        m_lookBox->Disable();
    if (m_targetBox)
        m_targetBox->Disable();
    if (m_takingGeom)
        m_takingGeom->SetBody(GetBody());
    static const CStr kGridRepository("IzvratRepository");
    static const CStr kGroundRepository("GeomRepository");
    m_repository = NewRepository(kGridRepository);
    if (m_repository)
    {
        m_repository->Clear(false);
        m_repository->SetSize(15, 35);
    }
    m_dropRepository = NewRepository(kGroundRepository);
    if (m_dropRepository)
        m_dropRepository->SetSize(g_GlobalProperties.m_groundRepositorySize[0],
                                  g_GlobalProperties.m_groundRepositorySize[1]);
}

Vehicle::~Vehicle()
{
    // The horn goes off as SetHorn(false) turns it off; its node belongs to
    // the chassis' node tree by now, which deletes it with itself.
    m_hornSoundNode = nullptr;
    SetHorn(false);
    ReleaseTrailerJoint();
    delete m_path;
    delete m_kinematics;
    delete m_takingGeom;
    delete m_lookBox;
    delete m_targetBox;
}

VehiclePrototypeInfo* Vehicle::GetPrototypeInfo() const
{
    return dynamic_cast<VehiclePrototypeInfo*>(Obj::GetPrototypeInfo());
}

bool Vehicle::IsThePlayers() const
{
    return DynamicScene::GetPlayerVehicle() == this;
}

// ---- life cycle

void Vehicle::OnCreated()
{
    ComplexPhysicObj::OnCreated();
    UpdateRepository();
}

void Vehicle::Remove()
{
    for (WheelSlot& slot : m_wheels)
        if (slot.m_present && slot.m_wheel)
        {
            slot.m_wheel->Detach();
            slot.m_wheel->Remove();
        }
    GadgetMap gadgets;
    gadgets.swap(m_gadgets);
    for (auto& entry : gadgets)
        entry.second->Remove();
    // Each id is cleared before what it names goes: a removal that comes
    // back here (a trailer, role or recollection id naming this vehicle)
    // finds nothing left to remove. Only an object of the id's own class
    // is taken along.
    Obj* const owned[] = {ObjectOfClass<Vehicle>(m_trailerId),
                          dynamic_cast<Obj*>(ObjectOfClass<IVehicleRecollection>(m_recollectionId)),
                          ObjectOfClass<VehicleRole>(m_roleId)};
    m_trailerId = m_recollectionId = m_roleId = -1;
    for (Obj* other : owned)
        if (other && other != this)
            other->Remove();
    ComplexPhysicObj::Remove();
}

void Vehicle::SetPassed()
{
    // The horn's node hangs under the chassis's node, which the parts'
    // passage deletes.
    SetHorn(false);
    ComplexPhysicObj::SetPassed();
    for (GeomRepository* repository : {m_repository.get(), m_dropRepository.get()})
        if (repository)
            for (const GeomRepositoryItem& item : repository->GetItems())
                if (Obj* object = theObjects ? theObjects->GetEntityByObjId(item.m_objId) : nullptr)
                    object->SetPassed();
    for (WheelSlot& slot : m_wheels)
        if (slot.m_present && slot.m_wheel)
            slot.m_wheel->SetPassed();
    for (auto& entry : m_gadgets)
        entry.second->SetPassed();
    // The trailer passes with its own cargo; the recollection keeps aiming
    // the enemies of the next map.
    for (int id : {m_trailerId, m_recollectionId})
        if (Obj* object = theObjects && id != -1 ? theObjects->GetEntityByObjId(id) : nullptr)
            object->SetPassed();
    m_roleId = -1;
    // What was near belongs to the old map.
    m_seenGeoms.Clear();
    m_prevSeenGeoms.Clear();
    m_chestsInReach = 0;
    m_prevChestsInReach = 0;
    m_pastTakingPos = CVector(0, 0, 0);
    m_engineSoundNode = nullptr;
}

void Vehicle::SetBelong(int belong)
{
    ComplexPhysicObj::SetBelong(belong);
    for (WheelSlot& slot : m_wheels)
        if (slot.m_present && slot.m_wheel)
            slot.m_wheel->SetBelong(belong);
    if (Obj* trailer = theObjects && m_trailerId != -1 ? theObjects->GetEntityByObjId(m_trailerId) : nullptr)
        trailer->SetBelong(belong);
}

// ---- children

bool Vehicle::CanHaveChild(const rtClass* childClass) const
{
    if (ComplexPhysicObj::CanHaveChild(childClass))
        return true;
    return childClass && (childClass->IsDerivedFromName("Bullet") || childClass->IsDerivedFromName("Gadget"));
}

bool Vehicle::AddChild(Obj* child)
{
    const bool added = ComplexPhysicObj::AddChild(child);
    if (!child)
        return added;
    if (child->IsKindOf("Bullet"))
        child->SetParent(GetId(), false);
    else if (dynamic_cast<IGadget*>(child))
        FileGadget(child);
    return added;
}

void Vehicle::FileGadget(Obj* gadget)
{
    const int slot = dynamic_cast<IGadget*>(gadget)->GetSlotNum();
    // Two gadgets of one slot (a damaged save) would share one entry, and
    // the first one's removal would take the second one's: the slot keeps
    // the gadget that came first.
    const GadgetMap::const_iterator held = m_gadgets.find(slot);
    if (held != m_gadgets.end() && held->second != gadget)
    {
        KLOG(LOG_LEVEL_INFO, StrFormat("Warning: Vehicle: gadget slot %d of ", slot) + Describe() + " holds " +
                                 held->second->Describe() + "; " + gadget->Describe() + " is removed");
        gadget->Remove();
        return;
    }
    m_gadgets[slot] = gadget;
    ServerPostMessage(APPMSG_VEHICLE_GADGET_CHANGED, GetId(), slot);
    gadget->SetParent(GetId(), false);
}

bool Vehicle::RemoveChild(Obj* child)
{
    ComplexPhysicObj::RemoveChild(child);
    // Clearing the parent below comes back here through Obj::SetParent.
    if (!child || child->GetParentId() != GetId() || m_releasingChild)
        return false;
    struct Releasing
    {
        bool& flag;
        explicit Releasing(bool& f) : flag(f) { flag = true; }
        ~Releasing() { flag = false; }
    } releasing(m_releasingChild);
    if (child->IsKindOf("Bullet"))
    {
        child->SetParent(-1, false);
        return true;
    }
    IGadget* gadget = dynamic_cast<IGadget*>(child);
    if (!gadget)
        return false;
    const int slot = gadget->GetSlotNum();
    const GadgetMap::iterator filed = m_gadgets.find(slot);
    if (filed != m_gadgets.end() && filed->second == child)
    {
        m_gadgets.erase(filed);
        ServerSendMessage(APPMSG_VEHICLE_GADGET_CHANGED, GetId(), slot);
        gadget->ApplyTo(this, false);
    }
    child->SetParent(-1, false);
    return true;
}

// ---- moves

void Vehicle::SetPositionImpl(const CVector& position)
{
    const CVector before = GetPosition();
    ComplexPhysicObj::SetPositionImpl(position);
    CarryWheels(before, GetRotation());
    m_inventoryMessagePending = true;
    m_pastTakingPos = GetPosition();
}

void Vehicle::SetRotationImpl(const Quaternion& rotation)
{
    const Quaternion before = GetRotation();
    ComplexPhysicObj::SetRotationImpl(rotation);
    CarryWheels(GetPosition(), before);
}

void Vehicle::CarryWheels(const CVector& oldPosition, const Quaternion& oldRotation)
{
    const CVector position = GetPosition();
    const Quaternion rotation = GetRotation();
    // A vehicle made at the origin is moved to the origin and back four
    // times by the post-load steps, each of which would move every wheel's
    // body to where it is. At the origin, unturned, carrying
    // changes no wheel (the offset comes back exactly, the turn is the
    // identity), so such a move carries nothing; anywhere else a move to
    // the same place still carries, as its rounding is part of the drive.
    auto atHome = [](const CVector& p, const Quaternion& q) {
        return p.x == 0 && p.y == 0 && p.z == 0 && q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1;
    };
    if (atHome(position, rotation) && atHome(oldPosition, oldRotation))
        return;
    const Quaternion change = rotation * oldRotation.GetInversed();
    auto carry = [&](PhysicObj* object) {
        const CVector offset = object->GetPosition() - oldPosition;
        object->SetPositionImpl(position + TurnVector(offset, change));
        object->SetRotationImpl(change * object->GetRotation());
    };
    for (WheelSlot& slot : m_wheels)
        if (slot.m_present && slot.m_wheel)
        {
            // Three moves of the wheel's body; its node and cells follow
            // the last.
            OdeLayer::BodyMoveHold hold(slot.m_wheel->GetBody());
            carry(slot.m_wheel);
        }
    if (PhysicObj* trailer =
            theObjects && m_trailerId != -1 ? dynamic_cast<PhysicObj*>(theObjects->GetEntityByObjId(m_trailerId))
                                            : nullptr)
        carry(trailer);
}

void Vehicle::SetLinearVelocity(const CVector& velocity)
{
    ComplexPhysicObj::SetLinearVelocity(velocity);
    for (WheelSlot& slot : m_wheels)
        if (slot.m_present && slot.m_wheel)
            slot.m_wheel->SetLinearVelocity(velocity);
}

void Vehicle::SetCustomLinearVelocity(float speed)
{
    SetLinearVelocity(GetDirection() * speed);
}

float Vehicle::GetIntersectionRadius() const
{
    const VehiclePrototypeInfo* info = GetPrototypeInfo();
    return info ? info->m_intersectionRadius : 0.0f;
}

float Vehicle::GetMass()
{
    float mass = ComplexPhysicObj::GetMass();
    for (WheelSlot& slot : m_wheels)
        if (slot.m_present && slot.m_wheel)
            mass += slot.m_wheel->GetMass();
    return mass;
}

// ---- properties

void Vehicle::RegisterPropertyNames()
{
    s_properties.RegisterProperty("DriftCoeff", PropertyIds::DriftCoeff, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("GadgetAntiMissileRadius", PropertyIds::GadgetAntiMissileRadius,
                                  PROPERTY_SAVE_IF_CHANGED);
    if (!g_AIManager)
        return;
    g_AIManager->AddFunction(CStr("VehicleAIOnDefend"), &Vehicle::AIOnDefend);
    g_AIManager->AddFunction(CStr("VehicleAIOnAttack"), &Vehicle::AIOnAttack);
    g_AIManager->AddFunction(CStr("VehicleAIOnMove"), &Vehicle::AIOnMove);
    g_AIManager->AddFunction(CStr("VehicleAIOnDead"), &Vehicle::AIOnDead);
}

bool Vehicle::SetPropertyById(int id, const AIParam& value)
{
    switch (id)
    {
    case PropertyIds::DriftCoeff:
        m_driftCoeff = value.AsFloat();
        return true;
    case PropertyIds::GadgetAntiMissileRadius:
        m_gadgetAntiMissileRadius = value.AsFloat();
        return true;
    default:
        return ComplexPhysicObj::SetPropertyById(id, value);
    }
}

bool Vehicle::GetPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case PropertyIds::DriftCoeff:
        value.SetFloat(m_driftCoeff);
        return true;
    case PropertyIds::GadgetAntiMissileRadius:
        value.SetFloat(m_gadgetAntiMissileRadius);
        return true;
    default:
        return ComplexPhysicObj::GetPropertyValueById(id, value);
    }
}

bool Vehicle::GetDefaultPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case PropertyIds::DriftCoeff:
    {
        // Found only here: a save asks for every default.
        const VehiclePrototypeInfo* info = GetPrototypeInfo();
        value.SetFloat(info ? info->m_driftCoeff : 1.0f);
        return true;
    }
    case PropertyIds::GadgetAntiMissileRadius:
        value.SetFloat(0.0f);
        return true;
    default:
        return ComplexPhysicObj::GetDefaultPropertyValueById(id, value);
    }
}

// ---- queries over vehicles

void Vehicle::CollectEnemiesInRadius(const Obj* source, float radius, IdList& ids)
{
    if (!source || !theObjects)
        return;
    const PhysicObj* from = dynamic_cast<const PhysicObj*>(source);
    const CVector center = from ? from->GetPosition() : CVector(0, 0, 0);
    ForEachUpdating([&](Obj* object) {
        PhysicObj* candidate = dynamic_cast<PhysicObj*>(object);
        if (!candidate || !(object->IsKindOf("Vehicle") || object->IsKindOf("StaticAutoGun")))
            return;
        if (!object->IsAlive() || object->GetParentRepository())
            return;
        if (!g_Relationship || g_Relationship->GetRelation(object->GetBelong(), source->GetBelong()) > 1)
            return;
        if ((candidate->GetPosition() - center).Length() < radius)
            ids.push_back(object->GetId());
    });
}

Vehicle::IdList Vehicle::GetAllVehicleIds()
{
    IdList ids;
    ForEachUpdating([&](Obj* object) {
        if (object->IsKindOf("Vehicle"))
            ids.push_back(object->GetId());
    });
    return ids;
}

float Vehicle::GetDamageAt(const CVector& point, const IdList& ignoredIds)
{
    IdList ignored(ignoredIds);
    ignored.push_back(GetId());
    float damage = 0;
    ForEachPart([&](VehiclePart* part) {
        if (IGunDamage* gun = dynamic_cast<IGunDamage*>(part))
            damage += gun->GetDamageAt(point, ignored);
    });
    return damage;
}

float Vehicle::GetDamageFrom(const CVector& from, const CVector& point, const IdList& ignoredIds)
{
    IdList ignored(ignoredIds);
    ignored.push_back(GetId());
    float damage = 0;
    ForEachPart([&](VehiclePart* part) {
        if (IGunDamage* gun = dynamic_cast<IGunDamage*>(part))
            damage += gun->GetDamageFrom(from, point, ignored);
    });
    return damage;
}
