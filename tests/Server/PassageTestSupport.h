#pragma once
// The kinds the passage to another map asks of later classes, as test
// objects: a vehicle that notes where it is put, a location with an exit, an
// NPC motion controller that controls an object by id, a dynamic quest that
// forgets itself when the player leaves, and a player who drives a vehicle.
// Made by hand (no prototype) and registered with AddPassObject.
#include "Objects/Base/ObjTestSupport.h"
#include "Objects/Base/VehicleKindStub.h"
#include "Server/DynamicScene.h"
#include "Server/ObjectInterfaces.h"
#include "Server/PassageData.h"

#include <type_traits>
#include <vector>

namespace test {

class PassVehicle : public TestThing, public VehicleKindStub
{
public:
    PassVehicle() : TestThing(nullptr) {}
    void SetGamePositionOnGround(const CVector& at, bool onGround) override
    {
        groundings.push_back(at);
        groundFlags.push_back(onGround);
        position = at;
    }
    void SetGodMode(bool on) override
    {
        godModeCalls.push_back(on);
        VehicleKindStub::SetGodMode(on);
    }
    std::vector<CVector> groundings;
    std::vector<bool> groundFlags;
    std::vector<bool> godModeCalls;
};

class PassLocation : public TestThing, public ILocation
{
public:
    PassLocation() : TestThing(nullptr) {}
    CVector GetPosition() const override { return position; }
    ILocation* GetExitLocation() const override { return exit; }
    CVector position{0, 0, 0};
    ILocation* exit = nullptr;
};

class PassController : public TestThing, public INPCMotionController
{
public:
    PassController() : TestThing(nullptr) {}
    Obj* GetControlledObject() const override { return theObjects ? theObjects->GetEntityByObjId(controlled) : nullptr; }
    int controlled = -1;
};

// Statuses as the dynamic quests number them.
enum
{
    PASS_QUEST_PROCESSING = 1,
    PASS_QUEST_COMPLETE = 2,
    PASS_QUEST_FORGOTTEN = 4,
};

class PassQuest : public TestThing, public IDynamicQuest
{
public:
    PassQuest() : TestThing(nullptr) {}
    void OnLeaveMap() override
    {
        ++leaveCalls;
        playerPassingAtLeave = g_Player && g_Player->IsPassing();
        if (status == PASS_QUEST_PROCESSING)
            status = PASS_QUEST_FORGOTTEN;
    }
    int GetStatus() const override { return status; }
    int GetHirerId() const override { return -1; }
    int status = PASS_QUEST_PROCESSING;
    int leaveCalls = 0;
    bool playerPassingAtLeave = false;
};

class PassPlayer : public TestThing, public IPlayer
{
public:
    PassPlayer() : TestThing(nullptr) {}
    Obj* GetVehicle() const override { return theObjects ? theObjects->GetEntityByObjId(vehicleId) : nullptr; }
    int vehicleId = -1;
};

// Named, registered with a new id in theObjects; the container owns it.
template <class T>
T* AddPassObject(const char* name)
{
    T* object = nullptr;
    if constexpr (std::is_default_constructible<T>::value)
        object = new T;
    else
        object = new T(nullptr);
    object->StoreName(CStr(name));
    if (!theObjects || theObjects->AddObject(object) == -1)
    {
        delete object;
        return nullptr;
    }
    return object;
}

// A player driving a new vehicle, both registered; the player is g_Player.
inline PassPlayer* AddDrivingPlayer(PassVehicle** vehicle = nullptr)
{
    PassPlayer* player = AddPassObject<PassPlayer>("hero");
    PassVehicle* car = AddPassObject<PassVehicle>("car");
    if (!player || !car)
        return nullptr;
    player->vehicleId = car->GetId();
    SetGlobalPlayer(player);
    if (vehicle)
        *vehicle = car;
    return player;
}

}  // namespace test
