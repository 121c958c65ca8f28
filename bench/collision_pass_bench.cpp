// The collision pass with the game's contact handlers: 10 and 100 vehicles
// (a chassis and a cabin, four wheels on hinge-2 joints) driving on a
// triangle-mesh landscape for 400 frames at 100 Hz, collided through the
// dynamic scene's near callback and pair table and stepped, once with the
// real handlers and once with the same scene sending every pair to
// CollideAcceptContacts, in the same run. Prints the milliseconds per frame
// of both, their ratio at each size and its growth from 10 vehicles.
// Target: within 1.5x at 100 vehicles.
#include "BenchTiming.h"
#include "BenchVehicles.h"
#include "Server/AIFrameTime.h"
#include "Server/Colliders/CollisionCallbacks.h"
#include "Server/Colliders/CollisionPairs.h"
#include "Server/DynamicScene.h"
#include "core/GeomObject.h"

#include <cstdio>
#include <vector>

void RegisterLandscapeClasses();

namespace {

const int kFrames = 400;
const float kFrameTime = 0.01f;

// Two triangles 500 m a side at height 0, owned by a landscape geometry
// object so that the pair table sends the wheels to their landscape
// handler, in the root collision space.
struct LandscapeGround
{
    dTriMeshDataID data = nullptr;
    GeomObjectLandscape* owner = nullptr;
    float vertices[12] = {-10, 0, -10, 490, 0, -10, 490, 0, 490, -10, 0, 490};
    dTriIndex indices[6] = {0, 2, 1, 0, 3, 2};

    LandscapeGround()
    {
        data = dGeomTriMeshDataCreate();
        dGeomTriMeshDataBuildSingle(data, vertices, 3 * sizeof(float), 4, indices, 6, 3 * sizeof(dTriIndex));
        owner = new GeomObjectLandscape;
        owner->m_releaseGeom = false;
        owner->SetGeom(dCreateTriMesh(GetRootCollisionSpace(), data, nullptr, nullptr, nullptr));
        owner->AddUser();
    }
    ~LandscapeGround()
    {
        dGeomID geom = owner->GetGeom();
        owner->Release();
        delete owner;
        dGeomDestroy(geom);
        dGeomTriMeshDataDestroy(data);
    }
};

double TimeFrames(DynamicScene& scene, std::vector<Vehicle*>& vehicles, ObjContainer& container)
{
    const double start = bench::Now();
    for (int frame = 0; frame < kFrames; ++frame)
    {
        for (Vehicle* vehicle : vehicles)
            vehicle->Update(kFrameTime, 0);
        container.FlushPhysicStateChanges();
        scene.Collide(kFrameTime);
        scene.PhysicsStep(kFrameTime);
    }
    return (bench::Now() - start) / kFrames;
}

struct Figures
{
    double handlers = 0, accept = 0;  // milliseconds per frame
};

// The same start for both runs: a fresh set of vehicles each time.
Figures TimePass(test::PiecesLevel& level, DynamicScene& scene, int count)
{
    CollisionCallbackTable& table = CollisionCallbackTable::Instance();
    Figures figures;
    for (bool real : {true, false})
    {
        table.Init();
        if (real)
            RegisterCollisionPairs(table);
        std::vector<Vehicle*> vehicles = bench::PlaceDrivingCars(level, count);
        for (int frame = 0; frame < 30; ++frame)
        {
            scene.Collide(kFrameTime);
            scene.PhysicsStep(kFrameTime);
        }
        (real ? figures.handlers : figures.accept) = TimeFrames(scene, vehicles, level.Container());
        level.Container().RemoveAllObjects(true);
    }
    return figures;
}

}  // namespace

int main()
{
    test::PiecesLevel level;
    bench::SetUpDriving(level);
    RegisterLandscapeClasses();
    BindCollisionCallbacks();
    AIFrameTime::Set(kFrameTime, 0);
    DynamicScene scene;
    DynamicScene::SetInstance(&scene);
    LandscapeGround ground;
    double first = 0;
    for (int count : {10, 100})
    {
        const Figures f = TimePass(level, scene, count);
        const double ratio = f.accept > 0 ? f.handlers / f.accept : 0;
        if (count == 10)
            first = ratio;
        printf("%4d vehicles: %8.3f ms a frame with the handlers (all accepted %8.3f): ratio %.2f, growth from 10 "
               "vehicles %.2f\n",
               count, f.handlers, f.accept, ratio, first > 0 ? ratio / first : 0);
    }
    printf("target: within 1.5x at 100 vehicles\n");
    DynamicScene::SetInstance(nullptr);
    return 0;
}
