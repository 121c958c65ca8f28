#pragma once
// The driving vehicles the vehicle benches share: a car of a chassis and a
// cabin on four wheels (hinge-2 joints), its models built in the program,
// its classes registered, and rows of cars each driving to a point far
// ahead; a basket model for cars that carry one.
#include "../tests/Server/Objects/Base/CompositeTestSupport.h"
#include "../tests/Server/Objects/PhysicBodies/PartModelSupport.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Cabin.h"
#include "Server/Objects/Chassis.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Objects/Wheel.h"
#include "Server/Server.h"
#include "core/Kernel.h"

#include <cmath>
#include <string>
#include <vector>

namespace bench {

inline const char kDrivePrototypes[] =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
    "<Prototype Class=\"Chassis\" Name=\"chassis\" ModelFile=\"bench_chassis\" Mass=\"2500\" MaxHealth=\"100\" "
    "LoadPoints=\"NO_LP\" />\n"
    "<Prototype Class=\"Cabin\" Name=\"cabin\" ModelFile=\"bench_cabin\" Mass=\"50\" MaxSpeed=\"72\" "
    "MaxTorque=\"900\" />\n"
    "<Prototype Class=\"Wheel\" Name=\"wheel\" ModelFile=\"bench_wheel\" Mass=\"20\" Radius=\"0.4\" "
    "SuspensionCFM=\"0.0001\" SuspensionERP=\"0.5\" SuspensionModelFile=\"bench_spring\" />\n"
    "<Prototype Class=\"Vehicle\" Name=\"car\" AdditionalWheelsHover=\"0.3\" SteeringSpeed=\"2\" DiffRatio=\"3.5\" "
    "MaxEngineRpm=\"4000\" LowGearShiftLimit=\"1000\" HighGearShiftLimit=\"2500\">\n"
    "  <MainPartDescription id=\"CHASSIS\"><PartDescription id=\"CABIN\" lpName=\"NO_LP\" /></MainPartDescription>\n"
    "  <Parts><Part id=\"CHASSIS\" Prototype=\"chassis\" /><Part id=\"CABIN\" Prototype=\"cabin\" /></Parts>\n"
    "  <Wheels><Wheel Prototype=\"wheel\" steering=\"correct\" /><Wheel Prototype=\"wheel\" steering=\"correct\" />"
    "<Wheel Prototype=\"wheel\" /><Wheel Prototype=\"wheel\" /></Wheels>\n"
    "</Prototype>\n</Prototypes>\n";

// The chassis carries the four wheel load points: pairs at z ±1.5, x ±1,
// 0.2 below its centre, and their suspension points 0.3 above them; its box
// is 2 x 0.4 x 3 raised 0.2.
inline void BuildDriveModels(test::PiecesLevel& level)
{
    const std::vector<std::string> bones{"root",      "LP_WHL01L", "LP_WHL01R", "LP_WHL02L", "LP_WHL02R",
                                         "LP_SSP01L", "LP_SSP01R", "LP_SSP02L", "LP_SSP02R"};
    AnimatedModel& chassis = level.AddModel("bench_chassis");
    test::BuildGroupModel(chassis, {1}, bones);
    for (size_t b = 1; b < bones.size(); ++b)
        chassis.m_bones[b].position = CVector(bones[b][8] == 'L' ? 1.0f : -1.0f, bones[b][3] == 'S' ? 0.1f : -0.2f,
                                              bones[b][7] == '1' ? 1.5f : -1.5f);
    chassis.m_collisionPrimitives.front().position = CVector(0, 0.2f, 0);
    chassis.m_collisionPrimitives.front().size = CVector(2, 0.4f, 3);
    AnimatedModel& cabin = level.AddModel("bench_cabin");
    test::BuildGroupModel(cabin, {1});
    cabin.m_collisionPrimitives.front().position = CVector(0, 0.5f, 0.5f);
    cabin.m_collisionPrimitives.front().size = CVector(1, 0.4f, 1);
    test::BuildGroupModel(level.AddModel("bench_wheel"), {1});
    test::BuildGroupModel(level.AddModel("bench_spring"), {1});
}

// A basket for a car built on BuildDriveModels: its box is 1.6 x 0.5 x 1.2
// behind the cabin, on the chassis.
inline void BuildBasketModel(test::PiecesLevel& level)
{
    AnimatedModel& basket = level.AddModel("bench_basket");
    test::BuildGroupModel(basket, {1});
    basket.m_collisionPrimitives.front().position = CVector(0, 0.45f, -0.9f);
    basket.m_collisionPrimitives.front().size = CVector(1.6f, 0.5f, 1.2f);
}

// The classes and property names of the car, prototypes made by the game
// server's factory, the car's models and its prototypes.
inline void SetUpDriving(test::PiecesLevel& level)
{
    RegisterComplexObjectClasses();
    for (rtClass* record : {VehiclePart::GetStaticClass(), Wheel::GetStaticClass(), Cabin::GetStaticClass(),
                            Chassis::GetStaticClass(), Vehicle::GetStaticClass()})
        if (!g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
    SimplePhysicObj::RegisterPropertyNames();
    VehiclePart::RegisterPropertyNames();
    Cabin::RegisterPropertyNames();
    Chassis::RegisterPropertyNames();
    Vehicle::RegisterPropertyNames();
    PrototypeManager::SetInfoFactory(&Server::CreatePrototypeInfo);
    BuildDriveModels(level);
    // Both passes, as the game loads them: without the second the parts have
    // no geoms, the wheels not their radius and the chassis no load points.
    test::LoadPrototypeText(level.level.prototypes, kDrivePrototypes, true);
}

// count cars in rows 8 m apart, physics on, each driving at 8 m/s to a
// point 400 m ahead; the container's queues flushed.
inline std::vector<Vehicle*> PlaceDrivingCars(test::PiecesLevel& level, int count)
{
    const int prototype = level.level.prototypes.GetPrototypeId(CStr("car"));
    const int side = int(std::ceil(std::sqrt(double(count))));
    std::vector<Vehicle*> vehicles;
    for (int i = 0; i < count; ++i)
    {
        const int id = level.Container().CreateNewObject(prototype, CStr(), -1, OBJ_DEFAULT_BELONG);
        Vehicle* vehicle = dynamic_cast<Vehicle*>(level.Container().GetEntityByObjId(id));
        if (!vehicle)
            continue;
        const CVector at(10.0f + 8.0f * float(i % side), 1.0f, 10.0f + 8.0f * float(i / side));
        vehicle->SetPosition(at);
        vehicle->SetUpdatingByODE(true);
        vehicle->SetCruisingSpeed(8.0f);
        vehicle->MoveToPoint(at + CVector(0, 0, 400));
        vehicles.push_back(vehicle);
    }
    level.Container().ProcessQueues();
    return vehicles;
}

}  // namespace bench
