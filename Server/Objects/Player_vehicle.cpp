// Player: the vehicle and the radio manager as children, and what is read
// from the vehicle.
#include "Server/Objects/Player.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/RadioManager.h"
#include "Server/ProcessManager.h"
#include "core/Log.h"
#include "scene/servers/ServerHost.h"

namespace {

// Wraps an event id as the parameter of a GE_SUBSCRIBE post, naming the event to be subscribed to.
AIParam PlayerEventParam(int eventId)
{
    AIParam param;
    param.SetId(eventId);
    return param;
}

// Parents the child to the player unless it already is: leaving the old
// parent first would take it from the player again.
void ParentToPlayer(Obj* child, int parentId)
{
    if (child->GetParentId() != parentId)
        child->SetParent(parentId, false);
}

}  // namespace

bool Player::CanHaveChild(const rtClass* childClass) const
{
    return childClass && childClass->IsDerivedFromName("Vehicle");
}

IVehicle* Player::VehicleKind() const
{
    return dynamic_cast<IVehicle*>(GetVehicle());
}

// The id is looked up at each call and no pointer is kept. This can be null while m_vehicleId is
// still set, for instance when the vehicle is dead but not yet detached, so the two tests are not
// interchangeable.
Obj* Player::GetVehicle() const
{
    Obj* vehicle = m_vehicleId != -1 && theObjects ? theObjects->GetEntityByObjId(m_vehicleId) : nullptr;
    return vehicle && vehicle->IsAlive() ? vehicle : nullptr;
}

int Player::GetRadioManagerId() const
{
    return m_radioManager ? m_radioManager->GetId() : -1;
}

// Called from both attach methods, so the radio manager gets its subscriptions whichever of the
// two children arrives first. Does nothing until there is a radio manager.
void Player::SubscribeRadioToVehicle(int vehicleId)
{
    if (!m_radioManager || !g_ProcessManager)
        return;
    for (int eventId : {int(GE_OBJECT_DIE), int(GE_PART_BROKEN)})
        g_ProcessManager->PostEvent(GE_SUBSCRIBE, vehicleId, m_radioManager->GetId(), 0.0f, PlayerEventParam(eventId),
                                    AIParam(), 1);
}

// The base is called first and its answer ignored. A child that is neither a vehicle nor a radio
// manager gets no further treatment, yet the answer is still true.
bool Player::AddChild(Obj* child)
{
    Obj::AddChild(child);
    if (!child)
        return false;
    if (dynamic_cast<IVehicle*>(child))
        AttachVehicle(child);
    else if (RadioManager* radio = dynamic_cast<RadioManager*>(child))
        AttachRadioManager(radio);
    return true;
}

void Player::AttachVehicle(Obj* vehicle)
{
    // A second vehicle is only parented; the current one stays. This also ends a nested call for
    // the same vehicle, should setting its parent lead back to AddChild.
    if (m_vehicleId != -1)
    {
        ParentToPlayer(vehicle, GetId());
        return;
    }
    // Set before the messages and before the parenting below: listeners asking for the vehicle
    // already find this one, and a nested attach stops at the test above.
    m_vehicleId = vehicle->GetId();
    // Not tested for null: AddChild calls this only after the same cast succeeded.
    IVehicle* kind = dynamic_cast<IVehicle*>(vehicle);
    kind->SetIsPlayerVehicle(true);
    kind->SetMoveStatus(0);
    kind->SetDrivingMode(0);
    if (PhysicObj* body = dynamic_cast<PhysicObj*>(vehicle))
        body->SetUpdatingByODE(true);
    kind->UnsubscribeLinkedFromPlayer();
    // Only nameless vehicles are renamed and counted. For player id 5 the first becomes
    // "PlayerVehicle_5_0" and the second "PlayerVehicle_5_1".
    if (vehicle->GetName().empty() && theObjects)
    {
        theObjects->RenameObject(vehicle->GetId(), CStr("PlayerVehicle_") + CStr(GetId()) + "_" +
                                                       CStr(m_numVehicleWithoutName));
        ++m_numVehicleWithoutName;
    }
    ServerSendMessage(APPMSG_PLAYER_VEHICLE_CHANGED);
    SendEvent(GE_PLAYER_VEHICLE_CHANGED, 0.0f, AIParam(), AIParam());
    SubscribeRadioToVehicle(vehicle->GetId());
    ParentToPlayer(vehicle, GetId());
}

void Player::AttachRadioManager(RadioManager* radio)
{
    // As with the vehicle, the first radio manager stays the current one and a later one is only
    // parented.
    if (m_radioManager)
    {
        ParentToPlayer(radio, GetId());
        return;
    }
    m_radioManager = radio;
    // Makes up for a vehicle attached before the radio manager, when SubscribeRadioToVehicle had
    // nobody to subscribe.
    if (m_vehicleId != -1)
        SubscribeRadioToVehicle(m_vehicleId);
    // Lets the radio manager hear of later vehicle changes, which AttachVehicle and RemoveChild
    // send as events.
    if (g_ProcessManager)
        g_ProcessManager->PostEvent(GE_SUBSCRIBE, GetId(), radio->GetId(), 0.0f,
                                    PlayerEventParam(GE_PLAYER_VEHICLE_CHANGED), AIParam(), 1);
    ParentToPlayer(radio, GetId());
}

// True only when the current vehicle or the radio manager was detached. For another child the base
// call still runs, but its parent is not touched here and the answer is false.
bool Player::RemoveChild(Obj* child)
{
    if (!child)
        return false;
    Obj::RemoveChild(child);
    IVehicle* vehicle = dynamic_cast<IVehicle*>(child);
    if (vehicle && child->GetId() == m_vehicleId)
    {
        vehicle->SetHorn(false);
        vehicle->SetIsPlayerVehicle(false);
        vehicle->UnsubscribeLinkedFromPlayer();
        // Cleared before the message and the event, so whoever reacts to them already finds the
        // player without a vehicle.
        m_vehicleId = -1;
        ServerSendMessage(APPMSG_PLAYER_VEHICLE_CHANGED);
        SendEvent(GE_PLAYER_VEHICLE_CHANGED, 0.0f, AIParam(), AIParam());
    }
    else if (child == m_radioManager)
        m_radioManager = nullptr;
    else
        return false;
    // Comes after the members are cleared, so a nested RemoveChild would find nothing left to
    // detach. A child that already has another parent keeps it.
    if (child->GetParentId() == GetId())
        child->SetParent(-1, false);
    return true;
}

// The object is created without a name and handed to AddChild, which records and subscribes it.
// Without the "radioManager" prototype or the object container the player simply has no radio
// manager.
void Player::CreateRadioManager()
{
    const int prototype = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(CStr("radioManager")) : -1;
    if (prototype < 0 || !theObjects)
        return;
    const int id = theObjects->CreateNewObject(prototype, CStr(), -1, -1);
    if (Obj* radio = theObjects->GetEntityByObjId(id))
        AddChild(radio);
}

void Player::PostLoadStep1()
{
    CreateRadioManager();
}

void Player::SetVehicle(int vehicleId, bool removeOld)
{
    // Detaching the vehicle only to attach it again would attach it dead
    // when it is also removed.
    if (vehicleId != -1 && vehicleId == m_vehicleId)
        return;
    // Looked up directly rather than through GetVehicle, so a dead vehicle is detached too and can
    // still pass on its place.
    Obj* old = theObjects && m_vehicleId != -1 ? theObjects->GetEntityByObjId(m_vehicleId) : nullptr;
    if (old)
    {
        RemoveChild(old);
        // The old vehicle is read again further down, so Remove must leave the object in memory
        // until this method ends.
        if (removeOld)
            old->Remove();
    }
    // The old vehicle is gone by now: an id of -1, an unknown id or a dead object leaves the
    // player without a vehicle.
    Obj* vehicle = theObjects ? theObjects->GetEntityByObjId(vehicleId) : nullptr;
    if (!vehicle || !vehicle->IsAlive())
        return;
    PhysicObj* body = dynamic_cast<PhysicObj*>(vehicle);
    if (body)
        body->SetUpdatingByODE(true);
    // Must follow the detaching of the old vehicle, since AttachVehicle would only parent the new
    // one while m_vehicleId is set.
    AddChild(vehicle);
    if (!old)
        return;
    PhysicObj* oldBody = dynamic_cast<PhysicObj*>(old);
    if (body && oldBody)
    {
        body->SetPosition(oldBody->GetPosition());
        body->SetRotation(oldBody->GetRotation());
    }
    vehicle->SetBelong(old->GetBelong());
    IVehicle* kind = dynamic_cast<IVehicle*>(vehicle);
    IVehicle* oldKind = dynamic_cast<IVehicle*>(old);
    if (kind && oldKind)
    {
        // God mode moves rather than being copied: the old vehicle loses it, even when it stays in
        // the world.
        kind->SetGodMode(oldKind->IsGodMode());
        oldKind->SetGodMode(false);
    }
}

void Player::SetVehicleByPrototype(int prototypeId, bool removeOld)
{
    if (prototypeId == -1)
    {
        SetVehicle(-1, removeOld);
        return;
    }
    // The new object is made before the old vehicle is detached. Without a container the id is -1
    // and SetVehicle only detaches.
    const int id = theObjects ? theObjects->CreateNewObject(prototypeId, CStr("Player1"), -1, -1) : -1;
    SetVehicle(id, removeOld);
}

// ---- readings and the repository

float Player::GetHealth() const
{
    // 0 also stands for having no live vehicle, here and in the three readings below, so it does
    // not prove that a vehicle is wrecked or out of fuel.
    IVehicle* kind = VehicleKind();
    return kind ? kind->GetHealth() : 0.0f;
}

float Player::GetMaxHealth() const
{
    IVehicle* kind = VehicleKind();
    return kind ? kind->GetMaxHealth() : 0.0f;
}

float Player::GetFuel() const
{
    IVehicle* kind = VehicleKind();
    return kind ? kind->GetFuel() : 0.0f;
}

float Player::GetMaxFuel() const
{
    IVehicle* kind = VehicleKind();
    return kind ? kind->GetMaxFuel() : 0.0f;
}

GeomRepository* Player::GetRepository() const
{
    IVehicle* kind = VehicleKind();
    if (!kind)
    {
        KLOG(LOG_LEVEL_WARNING, "Warning: cannot get repository cause the player hasn't got any vehicle");
        return nullptr;
    }
    return kind->GetRepository();
}

// This and the three methods below pass the call to the vehicle and answer false without a live
// one; unlike GetRepository they log nothing.
bool Player::AddItemsToRepository(const CStr& name, int amount)
{
    IVehicle* kind = VehicleKind();
    return kind && kind->AddItemsToRepository(name, amount);
}

bool Player::RemoveItemsFromRepository(const CStr& name, int amount)
{
    IVehicle* kind = VehicleKind();
    return kind && kind->RemoveItemsFromRepository(name, amount);
}

bool Player::HasAmountOfItemsInRepository(const CStr& name, int amount) const
{
    IVehicle* kind = VehicleKind();
    return kind && kind->HasAmountOfItemsInRepository(name, amount);
}

bool Player::CanPlaceItemsToRepository(const CStr& name, int amount) const
{
    IVehicle* kind = VehicleKind();
    return kind && kind->CanPlaceItemsToRepository(name, amount);
}

// ---- the rest of the object's life

void Player::SetPassed()
{
    Obj::SetPassed();
    if (Obj* vehicle = GetVehicle())
        vehicle->SetPassed();
}

void Player::Remove()
{
    Obj::Remove();
    // A vehicle that is already dead or removed is skipped, because GetVehicle answers null for
    // it.
    if (Obj* vehicle = GetVehicle())
        vehicle->Remove();
}

// The money counts at face value and the source is only passed on to the vehicle: 500 in money and
// a vehicle answering 1200 give 1700.
int Player::GetSchwarzFor(const Obj* coefficientSource)
{
    Obj* vehicle = GetVehicle();
    return GetMoney() + (vehicle ? vehicle->GetSchwarzFor(coefficientSource) : 0);
}
