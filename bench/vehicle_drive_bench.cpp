// Vehicles driving on a triangle-mesh ground: 10, 100 and 500 vehicles (a
// chassis and a cabin, four wheels on hinge-2 joints) each driving to a
// point far ahead for 600 frames at 100 Hz (the vehicles' updates, the
// physics layer's step, collision through a plain near callback), against
// bare ODE colliding and stepping the same bodies and joints for as many
// frames, in the same run. Prints the milliseconds per frame of both, their
// ratio at each size and its growth from 10 vehicles.
// Target: within 2x of bare ODE at 100 vehicles.
#include "../tests/Server/Objects/Base/CompositeTestSupport.h"
#include "../tests/Server/Objects/PhysicBodies/PartModelSupport.h"
#include "BenchTiming.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Cabin.h"
#include "Server/Objects/Chassis.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Objects/Wheel.h"
#include "Server/Server.h"
#include "core/Kernel.h"
#include "core/Log.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const int kFrames = 600;
const float kFrameTime = 0.01f;

const char kDrivePrototypes[] =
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
// 0.2 below its centre; its box is 2 x 0.4 x 3 raised 0.2.
void BuildDriveModels(test::PiecesLevel& level)
{
    const std::vector<std::string> bones{"root", "LP_WHL01L", "LP_WHL01R", "LP_WHL02L", "LP_WHL02R"};
    AnimatedModel& chassis = level.AddModel("bench_chassis");
    test::BuildGroupModel(chassis, {1}, bones);
    for (size_t b = 1; b < bones.size(); ++b)
        chassis.m_bones[b].position = CVector(bones[b][8] == 'L' ? 1.0f : -1.0f, -0.2f, bones[b][7] == '1' ? 1.5f : -1.5f);
    chassis.m_collisionPrimitives.front().position = CVector(0, 0.2f, 0);
    chassis.m_collisionPrimitives.front().size = CVector(2, 0.4f, 3);
    AnimatedModel& cabin = level.AddModel("bench_cabin");
    test::BuildGroupModel(cabin, {1});
    cabin.m_collisionPrimitives.front().position = CVector(0, 0.5f, 0.5f);
    cabin.m_collisionPrimitives.front().size = CVector(1, 0.4f, 1);
    test::BuildGroupModel(level.AddModel("bench_wheel"), {1});
    test::BuildGroupModel(level.AddModel("bench_spring"), {1});
}

// Two triangles 500 m a side at height 0, in the root collision space.
struct Ground
{
    dTriMeshDataID data = nullptr;
    dGeomID geom = nullptr;
    float vertices[12] = {-10, 0, -10, 490, 0, -10, 490, 0, 490, -10, 0, 490};
    dTriIndex indices[6] = {0, 2, 1, 0, 3, 2};

    Ground()
    {
        data = dGeomTriMeshDataCreate();
        dGeomTriMeshDataBuildSingle(data, vertices, 3 * sizeof(float), 4, indices, 6, 3 * sizeof(dTriIndex));
        geom = dCreateTriMesh(GetRootCollisionSpace(), data, nullptr, nullptr, nullptr);
    }
    ~Ground()
    {
        dGeomDestroy(geom);
        dGeomTriMeshDataDestroy(data);
    }
};

void PlainNearCallback(void*, dGeomID g1, dGeomID g2)
{
    if (dGeomIsSpace(g1) || dGeomIsSpace(g2))
    {
        dSpaceCollide2(g1, g2, nullptr, &PlainNearCallback);
        return;
    }
    dBodyID b1 = dGeomGetBody(g1), b2 = dGeomGetBody(g2);
    if (b1 == b2 || (b1 && b2 && dAreConnected(b1, b2)))
        return;
    dContact contacts[8];
    const int n = dCollide(g1, g2, 8, &contacts[0].geom, sizeof(dContact));
    for (int i = 0; i < n; ++i)
    {
        contacts[i].surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
        contacts[i].surface.mu = 0.8;
        contacts[i].surface.soft_erp = 0.8;
        contacts[i].surface.soft_cfm = 0.000005;
        dJointAttach(dJointCreateContact(GetPhysicsWorld(), GetContactGroup(), &contacts[i]), b1, b2);
    }
}

void CollideAndStep(bool throughLayer)
{
    dSpaceCollide(GetRootCollisionSpace(), nullptr, &PlainNearCallback);
    if (throughLayer)
        OdeLayer::dWorldQuickStep(GetPhysicsWorld(), kFrameTime);
    else
        dWorldQuickStep(GetPhysicsWorld(), kFrameTime);
    dJointGroupEmpty(GetContactGroup());
}

struct Figures
{
    double vehicles = 0, bare = 0;  // milliseconds per frame
    double speed = 0;               // mean speed after the vehicles' frames, m/s
};

Figures TimeDriving(test::PiecesLevel& level, int count)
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
    for (int frame = 0; frame < 50; ++frame)
        CollideAndStep(true);
    Figures figures;
    double start = bench::Now();
    for (int frame = 0; frame < kFrames; ++frame)
    {
        for (Vehicle* vehicle : vehicles)
            vehicle->Update(kFrameTime, 0);
        level.Container().FlushPhysicStateChanges();
        CollideAndStep(true);
    }
    figures.vehicles = (bench::Now() - start) / kFrames;
    for (Vehicle* vehicle : vehicles)
        figures.speed += vehicle->GetLinearVelocity().Length() / double(vehicles.size());
    start = bench::Now();
    for (int frame = 0; frame < kFrames; ++frame)
        CollideAndStep(false);
    figures.bare = (bench::Now() - start) / kFrames;
    level.Container().RemoveAllObjects(true);
    return figures;
}

}  // namespace

int main()
{
    test::PiecesLevel level;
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
    test::LoadPrototypeText(level.level.prototypes, kDrivePrototypes);
    Ground ground;
    double first = 0;
    for (int count : {10, 100, 500})
    {
        const Figures f = TimeDriving(level, count);
        const double ratio = f.bare > 0 ? f.vehicles / f.bare : 0;
        if (count == 10)
            first = ratio;
        printf("%4d vehicles: %8.3f ms a frame (bare ODE %8.3f): ratio %.2f, growth from 10 vehicles %.2f "
               "(mean speed %.1f m/s)\n",
               count, f.vehicles, f.bare, ratio, first > 0 ? ratio / first : 0, f.speed);
    }
    printf("target: within 2x of bare ODE at 100 vehicles\n");
    return 0;
}
