// Vehicles driving on a triangle-mesh ground: 10, 100 and 500 vehicles (a
// chassis and a cabin, four wheels on hinge-2 joints) each driving to a
// point far ahead for 600 frames at 100 Hz (the vehicles' updates, the
// physics layer's step, collision through a plain near callback), against
// bare ODE colliding and stepping the same bodies and joints for as many
// frames, in the same run. Prints the milliseconds per frame of both, their
// ratio at each size and its growth from 10 vehicles.
// Target: within 2x of bare ODE at 100 vehicles.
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

void CollideAndStep(bool throughLayer)
{
    dSpaceCollide(GetRootCollisionSpace(), nullptr, &bench::PlainNearCallback);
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
    std::vector<Vehicle*> vehicles = bench::PlaceDrivingCars(level, count);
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
    bench::SetUpDriving(level);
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
