// The game's whole frame on the demo level: the game application headless
// on the null plug-ins, its frame as the main loop runs it (the server's
// update with physics, the objects and their AI, the events and the
// collision pass; the world's update; the frame drawn into the null
// device), with 100, 500 and 1,000 cars added, each driving by its AI to a
// point across the map. Against it, in the same run: bare ODE colliding and
// stepping the same bodies and joints on a plane at the ground's height.
// The peer steps with ODE's standard stepper (dWorldStep), the one the
// physics layer steps every island with, also for a quick step; the
// iterative quick step is timed too and printed for information only.
// Prints the milliseconds per frame of both (the best of twenty blocks of
// ten frames), their ratio, the share of each
// phase from the frame's own profiler groups, and the growth of the ratio
// from 100 to 1,000 cars.
// Target: within 3x of bare ODE's standard step at 500 cars, growing
// linearly.
#include "BenchContacts.h"
#include "BenchTiming.h"
#include "Game/FixedStepClock.h"
#include "Game/GameApplication.h"
#include "Game/GameOptions.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Server.h"
#include "core/DataSources.h"
#include "core/Kernel.h"
#include "scene/servers/StatGroup.h"
#include "support/DemoLevel.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const int kWarmUpFrames = 50;
const int kFrames = 200;
// The frames run in blocks; the best block gives the time per frame, so a
// block slowed by the rest of a shared machine stays out of the figures.
const int kBlocks = 20;
const int kStepMs = 20;
const float kGroundHeight = 12.0f;
const char kLevel[] = "data\\levels\\demo";

// The groups the figures read, by name; a missing one reads 0.
struct GroupTotals
{
    std::map<std::string, int64_t> ticks;

    void Read(StatGroupRegistry& groups)
    {
        ticks.clear();
        for (uint32_t i = 0; i < groups.GetCount(); ++i)
            if (const StatGroup* group = groups.GetGroup(i))
                ticks[group->GetName().c_str()] += group->GetTotalTicks();
    }
    int64_t operator[](const char* name) const
    {
        auto it = ticks.find(name);
        return it == ticks.end() ? 0 : it->second;
    }
};

struct Figures
{
    double frame = 0, bare = 0;  // milliseconds per frame; bare: dWorldStep
    double bareQuick = 0;        // the same with dWorldQuickStep, for information
    int vehicles = 0;            // cars the level took
    int bodies = 0, joints = 0;  // of the ODE world
    GroupTotals groups;          // the timed frames' ticks
};

// The best block's milliseconds per frame over kFrames frames.
template <class F>
double PerFrame(F frame)
{
    return bench::BestPerCall(kBlocks, kFrames / kBlocks, frame);
}

// The main loop's frame, with the profilers' frame around it.
void Frame(GameApplication& app)
{
    StatGroupRegistry& groups = app.GetProfilers();
    groups.BeginFrame();
    app.Update();
    app.DispatchMessages();
    if (StatGroup* one = app.GetOneFrameGroup())
        one->Start();
    app.RenderFrame();
    if (StatGroup* one = app.GetOneFrameGroup())
        one->Stop();
    groups.EndFrame();
}

// count cars in a square 10 m apart in the map's middle, each told by its
// AI to drive at 8 m/s to the map's far side.
int AddCars(int count)
{
    const int prototype = theObjects->GetPrototypeIdByName(CStr("car"));
    const int side = int(std::ceil(std::sqrt(double(count))));
    int made = 0;
    for (int i = 0; i < count; ++i)
    {
        const int id = theObjects->CreateNewObject(prototype, CStr(), -1, OBJ_DEFAULT_BELONG);
        Vehicle* vehicle = dynamic_cast<Vehicle*>(theObjects->GetEntityByObjId(id));
        if (!vehicle)
            continue;
        const CVector at(60.0f + 10.0f * float(i % side), kGroundHeight + 1.0f, 60.0f + 10.0f * float(i / side));
        vehicle->SetPosition(at);
        vehicle->SetUpdatingByODE(true);
        vehicle->SetCruisingSpeed(8.0f);
        vehicle->MoveToPoint(CVector(at.x, kGroundHeight, 460.0f));
        ++made;
    }
    theObjects->ProcessQueues();
    return made;
}

// The bodies that own geoms of the space and its subspaces, and the joints
// between them (each counted from both ends).
void CollectBodies(dSpaceID space, std::set<dBodyID>& bodies)
{
    for (int i = 0; i < dSpaceGetNumGeoms(space); ++i)
    {
        dGeomID geom = dSpaceGetGeom(space, i);
        if (dGeomIsSpace(geom))
            CollectBodies(reinterpret_cast<dSpaceID>(geom), bodies);
        else if (dBodyID body = dGeomGetBody(geom))
            bodies.insert(body);
    }
}

int CountJoints(int& bodyCount)
{
    std::set<dBodyID> bodies;
    CollectBodies(GetRootCollisionSpace(), bodies);
    bodyCount = int(bodies.size());
    int ends = 0;
    for (dBodyID body : bodies)
        ends += dBodyGetNumJoints(body);
    return ends / 2;
}

bool TimeSize(int count, Figures& figures)
{
    GameOptions options;
    options.headless = true;
    options.level = kLevel;
    FixedStepClock clock(kStepMs);
    GameApplication app("game_frame_bench.log", options, &clock);
    Application::PluginFiles files;
    const std::string renderer = std::string(PV_PLUGIN_DIR) + "/dxrender9.so";
    const std::string input = std::string(PV_PLUGIN_DIR) + "/input_di8.so";
    const std::string sound = std::string(PV_PLUGIN_DIR) + "/sound.so";
    files.renderer = renderer.c_str();
    files.input = input.c_str();
    files.sound = sound.c_str();
    app.SetPluginFiles(files);
    const char* commandLine = "";
    if (!app.IsConstructed() || !app.init(nullptr, nullptr, "data\\game.cfg", nullptr, &commandLine) ||
        !app.StartLevel())
    {
        std::fprintf(stderr, "game_frame_bench: the demo level does not start (see game_frame_bench.log)\n");
        app.Shutdown();
        return false;
    }
    for (int i = 0; i < kWarmUpFrames; ++i)
        Frame(app);
    figures.vehicles = AddCars(count);
    for (int i = 0; i < kWarmUpFrames; ++i)
        Frame(app);

    GroupTotals before;
    before.Read(app.GetProfilers());
    figures.frame = PerFrame([&] { Frame(app); });
    figures.groups.Read(app.GetProfilers());
    for (auto& entry : figures.groups.ticks)
        entry.second -= before[entry.first.c_str()];

    // The same bodies and joints, bare: the plane stands where the
    // landscape's ground does.
    dWorldID world = GetPhysicsWorld();
    figures.joints = CountJoints(figures.bodies);
    dGeomID ground = dCreatePlane(GetRootCollisionSpace(), 0, 1, 0, kGroundHeight);
    auto timeBare = [&](int (*step)(dWorldID, dReal)) {
        return PerFrame([&] {
            dSpaceCollide(GetRootCollisionSpace(), nullptr, &bench::PlainNearCallback);
            step(world, kStepMs * 0.001f);
            dJointGroupEmpty(GetContactGroup());
        });
    };
    figures.bare = timeBare(&::dWorldStep);
    figures.bareQuick = timeBare(&::dWorldQuickStep);
    dGeomDestroy(ground);
    app.Shutdown();
    return true;
}

// Shares of the frame's profiled ticks: OneFrame holds the world's update
// (and the server's in it) and the drawing; what lies outside the named
// groups of the server is the world's own update.
void PrintShares(const GroupTotals& g)
{
    const double frame = double(g["OneFrame"]);
    if (frame <= 0)
    {
        std::printf("      no profiler ticks\n");
        return;
    }
    const int64_t vehicles = g["AI vehicles update"];
    const int64_t culling = g["ls update vis"];
    const struct
    {
        const char* name;
        int64_t ticks;
    } phases[] = {
        {"physics", g["AI physic step"]},
        {"AI (vehicles' update)", vehicles},
        {"objects (other)", g["AI total objects update"] - vehicles},
        {"collision pass", g["AI collisions"]},
        {"scene update", g["OneFrame"] - g["Render"] - g["AI full update"]},
        {"culling", culling},
        {"drawing calls", g["Render"] - culling},
    };
    std::printf("      shares:");
    for (const auto& phase : phases)
        std::printf(" %s %.1f%%", phase.name, 100.0 * double(phase.ticks) / frame);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    // Sizes on the command line run only those (for a profile of one).
    std::vector<int> sizes{100, 500, 1000};
    if (argc > 1)
    {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            if (const int n = std::atoi(argv[i]); n > 0)
                sizes.push_back(n);
    }
    char folder[] = "/tmp/game_frame_benchXXXXXX";
    if (!mkdtemp(folder))
        return 1;
    std::string error;
    if (!test::WriteDemoLevel(folder, error))
    {
        std::fprintf(stderr, "game_frame_bench: %s\n", error.c_str());
        return 1;
    }
    if (chdir(folder) != 0)
        return 1;
    g_Kernel->GetDataSources()->AddDirectory("data", "*", true);
    double first = 0;
    int status = 0;
    for (int count : sizes)
    {
        Figures f;
        if (!TimeSize(count, f))
        {
            status = 1;
            break;
        }
        const double ratio = f.bare > 0 ? f.frame / f.bare : 0;
        if (first == 0)
            first = ratio;
        std::printf("%4d cars (%d made, %d bodies, %d joints): %8.3f ms a frame (bare ODE dWorldStep %8.3f): "
                    "ratio %.2f, growth from %d cars %.2f\n",
                    count, f.vehicles, f.bodies, f.joints, f.frame, f.bare, ratio, sizes.front(), first > 0 ? ratio / first : 0);
        std::printf("      for information, bare ODE dWorldQuickStep %8.3f ms: ratio %.2f\n", f.bareQuick,
                    f.bareQuick > 0 ? f.frame / f.bareQuick : 0);
        PrintShares(f.groups);
    }
    std::printf("target: within 3x of bare ODE's dWorldStep at 500 cars, growing linearly\n");
    std::system((std::string("rm -rf '") + folder + "'").c_str());
    return status;
}
