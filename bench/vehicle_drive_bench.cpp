// Vehicles driving on a triangle-mesh ground: 10, 100 and 500 vehicles (a
// chassis and a cabin, four wheels on hinge-2 joints) each driving to a
// point far ahead for 600 frames at 100 Hz (the vehicles' updates, the
// physics layer's step, collision through a plain near callback), against
// bare ODE colliding and stepping the same bodies and joints for as many
// frames, in the same run. The peer steps with ODE's standard stepper
// (dWorldStep), the one the physics layer steps every island with, also for
// a quick step; the iterative quick step is timed too and printed for
// information only. Prints the milliseconds per frame of both (the best of
// thirty blocks of twenty frames), their ratio at each size and its growth from
// 10 vehicles.
// Target: within 2x of bare ODE's standard step at 100 vehicles, 2.5x at
// 500, the cost per vehicle within 1.2x from 10 to 500.
#include "BenchContacts.h"
#include "BenchTiming.h"
#include "BenchVehicles.h"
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
// The frames run in blocks; the best block gives the time per frame, so a
// block slowed by the rest of a shared machine stays out of the figures.
const int kBlocks = 30;
const float kFrameTime = 0.01f;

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

void CollideAndStep(int (*step)(dWorldID, dReal))
{
    dSpaceCollide(GetRootCollisionSpace(), nullptr, &bench::PlainNearCallback);
    step(GetPhysicsWorld(), kFrameTime);
    dJointGroupEmpty(GetContactGroup());
}

// The best block's milliseconds per frame over kFrames frames.
template <class F>
double PerFrame(F frame)
{
    return bench::BestPerCall(kBlocks, kFrames / kBlocks, frame);
}

struct Figures
{
    double vehicles = 0, bare = 0;  // milliseconds per frame; bare: dWorldStep
    double bareQuick = 0;           // the same with dWorldQuickStep, for information
    double perVehicle = 0;          // the vehicles' frame per vehicle
    double barePerVehicle = 0;      // the bare frame per vehicle
    double speed = 0;               // mean speed after the vehicles' frames, m/s
};

Figures TimeDriving(test::PiecesLevel& level, int count)
{
    std::vector<Vehicle*> vehicles = bench::PlaceDrivingCars(level, count);
    for (int frame = 0; frame < 50; ++frame)
        CollideAndStep(&OdeLayer::dWorldQuickStep);
    Figures figures;
    figures.vehicles = PerFrame([&] {
        for (Vehicle* vehicle : vehicles)
            vehicle->Update(kFrameTime, 0);
        level.Container().FlushPhysicStateChanges();
        CollideAndStep(&OdeLayer::dWorldQuickStep);
    });
    for (Vehicle* vehicle : vehicles)
        figures.speed += vehicle->GetLinearVelocity().Length() / double(vehicles.size());
    auto timeBare = [](int (*step)(dWorldID, dReal)) { return PerFrame([&] { CollideAndStep(step); }); };
    figures.bare = timeBare(&::dWorldStep);
    figures.bareQuick = timeBare(&::dWorldQuickStep);
    figures.perVehicle = figures.vehicles / count;
    figures.barePerVehicle = figures.bare / count;
    level.Container().RemoveAllObjects(true);
    return figures;
}

}  // namespace

int main()
{
    test::PiecesLevel level;
    bench::SetUpDriving(level);
    Ground ground;
    double first = 0, firstPerVehicle = 0, firstBare = 0;
    for (int count : {10, 100, 500})
    {
        const Figures f = TimeDriving(level, count);
        const double ratio = f.bare > 0 ? f.vehicles / f.bare : 0;
        if (count == 10)
        {
            first = ratio;
            firstPerVehicle = f.perVehicle;
            firstBare = f.barePerVehicle;
        }
        printf("%4d vehicles: %8.3f ms a frame (bare ODE dWorldStep %8.3f): ratio %.2f, growth from 10 vehicles "
               "%.2f (mean speed %.1f m/s)\n",
               count, f.vehicles, f.bare, ratio, first > 0 ? ratio / first : 0, f.speed);
        printf("      %.4f ms a vehicle (%.2f times that at 10; bare ODE %.4f, %.2f times); for information, bare "
               "ODE dWorldQuickStep %8.3f ms: ratio %.2f\n",
               f.perVehicle, firstPerVehicle > 0 ? f.perVehicle / firstPerVehicle : 0, f.barePerVehicle,
               firstBare > 0 ? f.barePerVehicle / firstBare : 0, f.bareQuick, f.bareQuick > 0 ? f.vehicles / f.bareQuick : 0);
    }
    printf("target: within 2x of bare ODE's dWorldStep at 100 vehicles, 2.5x at 500, the cost per vehicle within "
           "1.2x from 10 to 500\n");
    return 0;
}
