#pragma once
// The third boss's test drone and the prototype kinds of the third and
// fourth bosses, free of the test framework so that the fuzz targets share
// them with the boss tests.
#include "../Base/VehicleKindStub.h"

#include "Server/Objects/Base/SimplePhysicObj.h"
#include "Server/Objects/Monsters/Boss03.h"
#include "Server/Objects/Monsters/Boss03Part.h"
#include "Server/Objects/Monsters/Boss04.h"
#include "Server/Objects/Monsters/Boss04Drone.h"
#include "Server/Objects/Monsters/Boss04Part.h"
#include "Server/Objects/Monsters/Boss04Station.h"
#include "Server/Objects/Monsters/Boss04StationPart.h"
#include "Server/Objects/PhysicBodies/VehiclePartPrototypeInfo.h"
#include "Server/Objects/Team.h"
#include "Server/Objects/Vehicle.h"

namespace test {

// A drone: a box of 1 m that answers the team's vehicle calls.
class Boss03TestDrone : public PhysicVehicleStub<SimplePhysicObj>
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"Boss03TestDrone", sizeof(Boss03TestDrone), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit Boss03TestDrone(const SimplePhysicObjPrototypeInfo* info) : PhysicVehicleStub(info) {}
    void SetGamePositionOnGround(const CVector& at, bool) override { SetPosition(at); }

private:
    static rtClass* Base() { return Vehicle::GetStaticClass(); }
};

class Boss03TestDroneInfo : public SimplePhysicObjPrototypeInfo
{
public:
    Boss03TestDroneInfo()
    {
        SetCollisionKind(SIMPLE_COLLISION_BOX);
        m_size = CVector(1, 1, 1);
    }
    Obj* CreateObject() override { return new Boss03TestDrone(this); }
};

// The prototype info of the third boss's classes, of the team its drones
// join and of the test drone; null for any other class.
inline PrototypeInfo* CreateBoss03KindInfo(const CStr& className)
{
    if (className == "Boss03")
        return new Boss03PrototypeInfo;
    if (className == "Boss03Part")
        return new Boss03PartPrototypeInfo;
    if (className == "Team")
        return new TeamPrototypeInfo;
    if (className == "Boss03TestDrone")
        return new Boss03TestDroneInfo;
    return nullptr;
}

// The prototype info of the fourth boss's classes and of its parts' plain
// vehicle part; null for any other class.
inline PrototypeInfo* CreateBoss04KindInfo(const CStr& className)
{
    if (className == "Boss04")
        return new Boss04PrototypeInfo;
    if (className == "Boss04Part")
        return new Boss04PartPrototypeInfo;
    if (className == "Boss04Station")
        return new Boss04StationPrototypeInfo;
    if (className == "Boss04StationPart")
        return new Boss04StationPartPrototypeInfo;
    if (className == "Boss04Drone")
        return new Boss04DronePrototypeInfo;
    if (className == "VehiclePart")
        return new VehiclePartPrototypeInfo;
    return nullptr;
}

}  // namespace test
