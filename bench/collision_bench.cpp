// The landscape's per-frame collision-cell pass on a 64 x 64 grid with 1k,
// 10k and 100k linked object ids (half of them moving, one pass-map box per
// cell) and 1 % of the cells dirty per frame, against a brute-force pass
// that re-evaluates every cell each frame (the same pass with every cell
// marked dirty). Target: at least 10x faster at 10k ids.
#include "BenchLevel.h"
#include "BenchTiming.h"
#include "core/Random.h"
#include "landscape/Landscape.h"
#include "landscape/WorldHost.h"

#include <ode/ode.h>

#include <cstdio>
#include <vector>

namespace {

const int kLevel = bench::kLevelCells;
const int kFrames = 200;

struct BenchObject : Object
{
    size_t index = 0;
};

// Objects by id in a plain table, as the object container keeps them.
class BenchWorld : public WorldHost
{
public:
    explicit BenchWorld(dSpaceID rootSpace) : space(rootSpace) {}
    ~BenchWorld() override
    {
        for (Object* o : objects)
            delete o;
    }
    Object* GetObjectById(int32_t id) override
    {
        return id >= 0 && size_t(id) < objects.size() ? objects[size_t(id)] : nullptr;
    }
    bool IsPhysicObj(Object*) override { return true; }
    uint32_t GetPhysicFlags(Object* o) override { return flags[Index(o)]; }
    bool IsUpdatingByODE(Object* o) override { return (flags[Index(o)] & PHYSICOBJ_BODY_ENABLED) != 0; }
    dSpaceID GetRootSpace() override { return space; }

    static size_t Index(Object* o) { return static_cast<BenchObject*>(o)->index; }

    dSpaceID space;
    std::vector<Object*> objects;
    std::vector<uint32_t> flags;
};

struct Frame
{
    std::vector<int> cells;  // the cells made dirty this frame
    std::vector<int> flips;  // objects whose body switches this frame
};

double RunFrames(Landscape& land, BenchWorld& world, const std::vector<Frame>& frames, bool everyCell)
{
    return bench::Best(3, [&] {
        for (const Frame& frame : frames)
        {
            for (int id : frame.flips)
                world.flags[size_t(id)] ^= PHYSICOBJ_BODY_ENABLED;
            if (everyCell)
            {
                for (int r = 0; r < kLevel; ++r)
                    for (int c = 0; c < kLevel; ++c)
                        land.GetCollisionCell(c, r)->m_dirty = true;
            }
            else
            {
                for (int cell : frame.cells)
                    land.GetCollisionCell(cell % kLevel, cell / kLevel)->m_dirty = true;
            }
            land.UpdateCollisionCells();
        }
    });
}

void Run(int ids)
{
    EngineSrand(1);
    dSpaceID space = dHashSpaceCreate(nullptr);
    BenchWorld world(space);
    WorldHost* previous = SetWorldHost(&world);
    bench::FlatLevel level;
    RegisterLandscapeClasses();
    Landscape* land = new Landscape;
    land->SetHost(&level);
    land->PrepareGrids(kLevel);
    land->InitCollision();
    // One pass-map box per cell: static geometry that switches with it.
    for (int r = 0; r < kLevel; ++r)
        for (int c = 0; c < kLevel; ++c)
            land->CreatePassCell(8 * c + 3, 8 * r + 3);
    std::vector<int> cellOf(static_cast<size_t>(ids));
    for (int id = 0; id < ids; ++id)
    {
        BenchObject* o = new BenchObject;
        o->index = size_t(id);
        world.objects.push_back(o);
        world.flags.push_back(PHYSICOBJ_COLLISION_ON | (EngineRand() & 1 ? PHYSICOBJ_BODY_ENABLED : 0));
        int cell = (EngineRand() * 32768 + EngineRand()) % (kLevel * kLevel);
        cellOf[size_t(id)] = cell;
        land->GetCollisionCell(cell % kLevel, cell / kLevel)->AddObjectId(id);
    }
    land->UpdateCollisionCells();
    std::vector<Frame> frames(kFrames);
    const int dirty = kLevel * kLevel / 100;
    for (Frame& frame : frames)
    {
        for (int i = 0; i < dirty; ++i)
        {
            int id = (EngineRand() * 32768 + EngineRand()) % ids;
            frame.flips.push_back(id);
            frame.cells.push_back(cellOf[size_t(id)]);
        }
    }
    double ours = RunFrames(*land, world, frames, false);
    double brute = RunFrames(*land, world, frames, true);
    std::printf("UpdateCollisionCells, %6d ids, L = %d, 1%% dirty, %d frames: %.3f ms, every cell %.3f ms, "
                "ratio %.1fx\n",
                ids, kLevel, kFrames, ours, brute, brute / ours);
    delete land;
    SetWorldHost(previous);
    dSpaceDestroy(space);
}

}  // namespace

int main()
{
    for (int ids : {1000, 10000, 100000})
        Run(ids);
    return 0;
}
