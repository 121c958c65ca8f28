// Vehicles created from their prototypes: 100 and 1,000 vehicles (a
// chassis, a cabin and a basket on the chassis, each part's model with one
// collision box, four wheels on hinge-2 joints at the chassis' load points)
// made through the object container, which runs both post-load steps,
// against making the same bodies, geoms and hinge-2 joints directly with the
// physics library in the same run. Prints the milliseconds per 100
// vehicles of both, the ratio at each size and the growth from 100 to 1,000.
// Targets: linear growth and within 5x of the bare build.
#include "BenchTiming.h"
#include "BenchVehicles.h"
#include "Server/Objects/Base/ComplexPhysicObj.h"
#include "Server/Server.h"
#include "Server/Objects/Basket.h"
#include "Server/Objects/Cabin.h"
#include "Server/Objects/Chassis.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Objects/Wheel.h"
#include "core/Kernel.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

const int kRuns = 3;

const char kPrototypes[] =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
    "<Prototype Class=\"Chassis\" Name=\"chassis\" ModelFile=\"bench_chassis\" Mass=\"400\" MaxHealth=\"100\" LoadPoints=\"NO_LP\" />\n"
    "<Prototype Class=\"Cabin\" Name=\"cabin\" ModelFile=\"bench_cabin\" Mass=\"50\" MaxSpeed=\"72\" />\n"
    "<Prototype Class=\"Basket\" Name=\"basket\" ModelFile=\"bench_basket\" Mass=\"50\" />\n"
    "<Prototype Class=\"Wheel\" Name=\"wheel\" ModelFile=\"bench_wheel\" Mass=\"20\" Radius=\"0.4\" "
    "SuspensionModelFile=\"bench_spring\" />\n"
    "<Prototype Class=\"Vehicle\" Name=\"car\">\n"
    "  <MainPartDescription id=\"CHASSIS\"><PartDescription id=\"CABIN\" lpName=\"NO_LP\" />"
    "<PartDescription id=\"BASKET\" lpName=\"NO_LP\" /></MainPartDescription>\n"
    "  <Parts><Part id=\"CHASSIS\" Prototype=\"chassis\" /><Part id=\"CABIN\" Prototype=\"cabin\" />"
    "<Part id=\"BASKET\" Prototype=\"basket\" /></Parts>\n"
    "  <Wheels><Wheel Prototype=\"wheel\" steering=\"correct\" /><Wheel Prototype=\"wheel\" steering=\"correct\" />"
    "<Wheel Prototype=\"wheel\" /><Wheel Prototype=\"wheel\" /></Wheels>\n"
    "</Prototype>\n</Prototypes>\n";

double TimeVehicles(test::PiecesLevel& level, int count)
{
    const int prototype = level.level.prototypes.GetPrototypeId(CStr("car"));
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run)
    {
        const double start = bench::Now();
        for (int i = 0; i < count; ++i)
            level.Container().CreateNewObject(prototype, CStr(), -1, OBJ_DEFAULT_BELONG);
        best = std::min(best, bench::Now() - start);
        level.Container().RemoveAllObjects(true);
    }
    return best;
}

struct BareVehicle
{
    std::vector<dBodyID> bodies;
    std::vector<dGeomID> geoms;
    std::vector<dJointID> joints;
};

// The parts' geoms sit in geom transforms, as the vehicle parts' do; ODE
// 0.16 marks the transform deprecated but keeps it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void BuildBare(dWorldID world, BareVehicle& v)
{
    dBodyID body = dBodyCreate(world);
    dMass mass;
    dMassSetBoxTotal(&mass, 500, 2, 1, 4);
    dBodySetMass(body, &mass);
    v.bodies.push_back(body);
    for (int part = 0; part < 3; ++part)
    {
        dGeomID box = dCreateBox(nullptr, 1, 1, 1);
        dGeomID transform = dCreateGeomTransform(nullptr);
        dGeomTransformSetGeom(transform, box);
        dGeomTransformSetCleanup(transform, 1);
        dGeomSetBody(transform, body);
        v.geoms.push_back(transform);
    }
    const dReal up[3] = {0, 1, 0};
    const dReal axle[3] = {-1, 0, 0};
    for (int w = 0; w < 4; ++w)
    {
        dBodyID wheel = dBodyCreate(world);
        dMassSetSphereTotal(&mass, 20, 0.4);
        dBodySetMass(wheel, &mass);
        const dReal x = w % 2 ? -1 : 1, z = w < 2 ? 1.5 : -1.5;
        dBodySetPosition(wheel, x, -0.3, z);
        dGeomID sphere = dCreateSphere(nullptr, 0.4);
        dGeomSetBody(sphere, wheel);
        dJointID joint = dJointCreateHinge2(world, nullptr);
        dJointAttach(joint, body, wheel);
        dJointSetHinge2Axes(joint, up, axle);
        dJointSetHinge2Anchor(joint, x, -0.3, z);
        dJointSetHinge2Param(joint, dParamSuspensionCFM, 0.1);
        dJointSetHinge2Param(joint, dParamSuspensionERP, 0.8);
        dJointSetHinge2Param(joint, dParamFMax, 1000000);
        dJointSetHinge2Param(joint, dParamLoStop, w < 2 ? -3.1415927 : 0);
        dJointSetHinge2Param(joint, dParamHiStop, w < 2 ? 3.1415927 : 0);
        v.bodies.push_back(wheel);
        v.geoms.push_back(sphere);
        v.joints.push_back(joint);
    }
}

#pragma GCC diagnostic pop

void DestroyBare(BareVehicle& v)
{
    for (dJointID joint : v.joints)
        dJointDestroy(joint);
    for (dGeomID geom : v.geoms)
        dGeomDestroy(geom);
    for (dBodyID body : v.bodies)
        dBodyDestroy(body);
}

double TimeBare(int count)
{
    dWorldID world = dWorldCreate();
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run)
    {
        std::vector<BareVehicle> vehicles(static_cast<size_t>(count));
        const double start = bench::Now();
        for (BareVehicle& v : vehicles)
            BuildBare(world, v);
        best = std::min(best, bench::Now() - start);
        for (BareVehicle& v : vehicles)
            DestroyBare(v);
    }
    dWorldDestroy(world);
    return best;
}

}  // namespace

int main()
{
    test::PiecesLevel level(16);
    RegisterComplexObjectClasses();
    for (rtClass* record : {VehiclePart::GetStaticClass(), Wheel::GetStaticClass(), Cabin::GetStaticClass(),
                            Chassis::GetStaticClass(), Basket::GetStaticClass(), Vehicle::GetStaticClass()})
        if (!g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
    SimplePhysicObj::RegisterPropertyNames();
    VehiclePart::RegisterPropertyNames();
    Cabin::RegisterPropertyNames();
    Chassis::RegisterPropertyNames();
    Vehicle::RegisterPropertyNames();
    PrototypeManager::SetInfoFactory(&Server::CreatePrototypeInfo);
    bench::BuildDriveModels(level);
    bench::BuildBasketModel(level);
    // Both passes, as the game loads them: the parts' geoms, the wheels'
    // radius and the chassis' load points come from the models in the second.
    test::LoadPrototypeText(level.level.prototypes, kPrototypes, true);
    double first = 0, firstBare = 0;
    for (int count : {100, 1000})
    {
        const double vehicles = TimeVehicles(level, count);
        const double bare = TimeBare(count);
        const double per = 100.0 / count;
        printf("%5d vehicles: %8.3f ms per 100 (bare ODE %8.3f): ratio %.2f\n", count, vehicles * per, bare * per,
               vehicles / bare);
        if (count == 100)
            first = vehicles * per, firstBare = bare * per;
        else
            printf("growth per vehicle from 100 to 1,000: vehicles %.2f, bare %.2f (targets: linear, ratio within 5x)\n",
                   vehicles * per / first, bare * per / firstBare);
    }
    return 0;
}
