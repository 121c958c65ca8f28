// Keeping geoms linked into the level's collision cells while they move: 1k,
// 10k and 100k spheres on a 64 x 64 grid, each moving 0.64 units a frame
// along x (about 1 % of them cross a cell border per frame), relinked with
// Geom::RelinkToCells after each move, against unlinking and linking every
// geom every frame in the same run. Prints the ratio and how the time per geom grows with the
// count. Target: at least 10x faster at 10k geoms.
#include "BenchHosts.h"
#include "BenchLevel.h"
#include "BenchTiming.h"
#include "core/GeomSphere.h"
#include "core/Random.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kFrames = 20;
const float kStep = 0.64f;

struct Mover
{
    GeomSphere* geom = nullptr;
    float x = 0, z = 0, step = 0;
};

void Place(Mover& m, float x)
{
    OdeLayer::dGeomSetPosition(m.geom->GetGeom(), x, 1, m.z);
}

// The best of three runs of kFrames frames, every geom back at its start
// and linked before each run. Only the cell upkeep is timed: the moves are
// the physics step's work, the same for both ways. The product relinks a
// geom from its moved callback, right after the move, while the move's
// memory is still at hand; so the geoms move and are kept in runs of
// kRun, each run's upkeep timed right after its moves. Timing the upkeep
// in one pass after all the moves would make it fetch again, at 100k
// geoms from main memory, what the moves had fetched, a cost the product
// does not pay.
const size_t kRun = 256;

template <class Keep>
double TimeFrames(std::vector<Mover>& movers, Keep keep)
{
    double best = 1e30;
    for (int run = 0; run < 3; ++run)
    {
        for (size_t i = 0; i < movers.size(); ++i)
        {
            movers[i].geom->UnlinkFromCells(int32_t(i));
            Place(movers[i], movers[i].x);
            movers[i].geom->LinkToCells(int32_t(i), nullptr);
        }
        double total = 0;
        for (int frame = 1; frame <= kFrames; ++frame)
            for (size_t first = 0; first < movers.size(); first += kRun)
            {
                const size_t last = std::min(movers.size(), first + kRun);
                for (size_t i = first; i < last; ++i)
                {
                    Place(movers[i], movers[i].x + movers[i].step * float(frame));
                    movers[i].geom->GetAABB();  // the step brings the boxes up to date
                }
                const double start = bench::Now();
                for (size_t i = first; i < last; ++i)
                    keep(*movers[i].geom, int32_t(i));
                total += bench::Now() - start;
            }
        best = std::min(best, total);
    }
    return best;
}

double g_perGeomAt1k = 0;

void Run(int count)
{
    EngineSrand(1);
    std::vector<Mover> movers(static_cast<size_t>(count));
    const float side = bench::kLevelCells * 128.0f - 200.0f;
    for (Mover& m : movers)
    {
        m.geom = CreateGeomSphere(nullptr, nullptr, 1);
        m.x = 100.0f + side * float(EngineRand()) / 32767.0f;
        m.z = 100.0f + side * float(EngineRand()) / 32767.0f;
        m.step = EngineRand() & 1 ? kStep : -kStep;
    }
    double relink = TimeFrames(movers, [](Geom& g, int32_t id) { g.RelinkToCells(id); });
    double every = TimeFrames(movers, [](Geom& g, int32_t id) {
        g.UnlinkFromCells(id);
        g.LinkToCells(id, nullptr);
    });
    const double perGeom = relink / count;
    if (count == 1000)
        g_perGeomAt1k = perGeom;
    std::printf("RelinkToCells, %6d geoms, %d frames: %.3f ms, unlink and link every frame %.3f ms, ratio %.1fx, "
                "time per geom %.2fx that at 1k\n",
                count, kFrames, relink, every, every / relink, perGeom / g_perGeomAt1k);
    for (size_t i = 0; i < movers.size(); ++i)
    {
        movers[i].geom->UnlinkFromCells(int32_t(i));
        delete movers[i].geom;
    }
}

}  // namespace

int main()
{
    bench::FlatLevel level;
    bench::SceneHost host;
    bench::LevelWorld world;
    host.world = &world;
    ServerHost* previous = SetServerHost(&host);
    RegisterLandscapeClasses();
    world.landscape.SetHost(&level);
    world.landscape.PrepareGrids(bench::kLevelCells);
    world.landscape.InitCollision();
    for (int count : {1000, 10000, 100000})
        Run(count);
    world.landscape.DestroyCollisionGrid();
    SetServerHost(previous);
    return 0;
}
