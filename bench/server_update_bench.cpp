// 1,000 and 5,000 geometric objects (1 m boxes) falling onto a plane in a
// loaded level: the game server's frame (Server::Update with a fixed frame
// time) against the same frame made of direct calls (the physics step, the
// container's update, the three event deliveries with their flushes and the
// collision pass) on the same level in the same run. Prints the
// milliseconds per frame of each and their ratio. Target: within 1.1x.
#include "BenchTiming.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/GeomObj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/ProcessManager.h"
#include "Server/Server.h"
#include "ode/OdeLayer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const float kH = 0.01f;
const int kFrames = 40;
const int kRuns = 3;

void LoadBoxPrototype()
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "pv_server_update_bench.xml";
    {
        std::ofstream out(path, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
               "<Prototype Class=\"GeomObj\" Name=\"box\" />\n</Prototypes>\n";
    }
    G_PROTOTYPE_MANAGER->LoadPrototypes(path.string().c_str());
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// The frame of direct calls, in the server's order.
void DirectFrame(DynamicScene& scene)
{
    scene.PhysicsStep(kH);
    theObjects->FlushPhysicStateChanges();
    g_ProcessManager->Update(0.0001f, 0);
    theObjects->FlushPhysicStateChanges();
    g_Server->CheckPlayerVehicle();
    theObjects->Update(kH, 2, false);
    theObjects->FlushPhysicStateChanges();
    g_ProcessManager->Update(kH, 1);
    theObjects->FlushPhysicStateChanges();
    g_Server->CheckPlayerVehicle();
    scene.Collide(kH);
    g_ProcessManager->Update(0.0001f, 0);
    theObjects->FlushPhysicStateChanges();
    g_Server->CheckPlayerVehicle();
}

struct Figures
{
    double server = 1e30, direct = 1e30;
};

// The best of the runs of each, taken in turns on a level rebuilt for each
// run, so that both sides meet the same falling boxes.
Figures Measure(Server& server, int count)
{
    Figures figures;
    for (int run = 0; run < 2 * kRuns; ++run)
    {
        const bool viaServer = run % 2 == 0;
        dGeomID plane = dCreatePlane(GetRootCollisionSpace(), 0, 1, 0, 0);
        const int prototype = GetPrototypeIdByName(CStr("box"));
        int side = 1;
        while (side * side < count)
            ++side;
        for (int i = 0; i < count; ++i)
        {
            int id = theObjects->CreateNewObject(prototype, CStr(), -1, -1);
            GeomObj* box = dynamic_cast<GeomObj*>(theObjects->GetEntityByObjId(id));
            if (!box)
                continue;
            box->SetBox(CVector(1, 1, 1), 10, 1, true);
            box->SetPosition(CVector(float(i % side) * 2.5f, 0.6f + float(i % 7) * 0.3f, float(i / side) * 2.5f));
        }
        theObjects->ProcessQueues();
        DynamicScene& scene = *server.GetDynamicScene();
        const double start = bench::Now();
        for (int f = 0; f < kFrames; ++f)
        {
            if (viaServer)
                server.Update(kH);
            else
                DirectFrame(scene);
        }
        const double perFrame = (bench::Now() - start) / kFrames;
        double& best = viaServer ? figures.server : figures.direct;
        best = std::min(best, perFrame);
        theObjects->RemoveAllObjects(true);
        OdeLayer::dGeomDestroy(plane);
    }
    return figures;
}

}  // namespace

int main()
{
    RegisterServerClasses();
    Server* server = new Server;
    g_Server = server;
    server->CreateManagers();
    server->Init(nullptr);
    // A saved game's load: nothing of its own runs frames.
    server->LoadServer(nullptr, nullptr, true, 1);
    LoadBoxPrototype();
    for (int count : {1000, 5000})
    {
        const Figures f = Measure(*server, count);
        std::printf("%5d boxes: Server::Update %.3f ms/frame, direct calls %.3f ms/frame, ratio %.3fx (target: "
                    "within 1.1x)\n",
                    count, f.server, f.direct, f.server / f.direct);
    }
    server->UnloadLevel();
    server->Shutdown();
    delete server;
    return 0;
}
