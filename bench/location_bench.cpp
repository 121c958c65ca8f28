// 100 locations of radius 30 watching 1k and 10k vehicles that drive about
// a 16 x 16-cell level (2048 m a side) for 600 frames of 1/30 s: the
// locations' own spread looks (the first two updates, then every 0.3 to
// 0.7 s) against the same locations made to look every frame (the game
// start's reset before every update). Only the locations' updates are
// timed; the vehicles move between them. Prints both, their ratio and the
// growth from 1k to 10k. Target: at 10k the spread looks cost at most a
// fifth of looking every frame.
#include "BenchTiming.h"
#include "../tests/Server/Objects/LocationTestSupport.h"
#include "core/Random.h"

#include <cstdio>
#include <vector>

namespace {

const int kCells = 16;
const float kWorld = kCells * 128.0f;
const int kLocations = 100;
const int kFrames = 600;
const float kFrame = 1.0f / 30.0f;

float BenchUniform(float low, float high)
{
    return low + (high - low) * float(EngineRand()) / 32767.0f;
}

struct Driver
{
    test::VehicleDouble* vehicle;
    CVector at, velocity;
};

class LocationBenchLevel
{
public:
    explicit LocationBenchLevel(int vehicles) : level(kCells)
    {
        test::RegisterLocationClassOnce(Location::GetStaticClass());
        PhysicBody::RegisterClasses();
        SimplePhysicObj::RegisterPropertyNames();
        Location::RegisterPropertyNames();
        g_Relationship = &relationship;
        PrototypeManager::SetInfoFactory(test::CreateLocationTestInfo);
        test::LoadPrototypesBothPasses(level.prototypes,
                                "<Prototypes>\n"
                                "<Prototype Class=\"Location\" Name=\"area\" Radius=\"30\" />\n"
                                "<Prototype Class=\"VehicleDouble\" Name=\"car\" IntersectionRadius=\"2\" />\n"
                                "</Prototypes>\n");
        EngineSrand(7);
        for (int i = 0; i < kLocations; ++i)
        {
            Location* area = level.Create<Location>("area");
            area->SetBelong(-1);
            area->SetPosition(CVector(BenchUniform(30, kWorld - 30), 0, BenchUniform(30, kWorld - 30)));
            locations.push_back(area);
        }
        for (int i = 0; i < vehicles; ++i)
        {
            Driver d;
            d.vehicle = level.Create<test::VehicleDouble>("car");
            d.at = CVector(BenchUniform(10, kWorld - 10), 0, BenchUniform(10, kWorld - 10));
            d.velocity = CVector(BenchUniform(-15, 15), 0, BenchUniform(-15, 15));
            d.vehicle->SetPosition(d.at);
            d.vehicle->LinkToCells();
            drivers.push_back(d);
        }
    }
    ~LocationBenchLevel()
    {
        level.world.container->RemoveAllObjects(true);
        PrototypeManager::SetInfoFactory(test::CreatePhysicInfo);
        g_Relationship = nullptr;
    }

    void Drive()
    {
        for (Driver& d : drivers)
        {
            d.at = d.at + d.velocity * kFrame;
            if (d.at.x < 10 || d.at.x > kWorld - 10)
                d.velocity.x = -d.velocity.x;
            if (d.at.z < 10 || d.at.z > kWorld - 10)
                d.velocity.z = -d.velocity.z;
            d.vehicle->SetPosition(d.at);
            d.vehicle->RefreshCellLinks();
        }
    }
    // Milliseconds spent in the locations' updates over the frames.
    double Run(bool everyFrame)
    {
        GameEventRecord start;
        start.m_eventId = GE_GAME_START;
        AIFrameTime::Set(kFrame, 0);
        double spent = 0;
        for (int frame = 0; frame < kFrames; ++frame)
        {
            Drive();
            const double t = bench::Now();
            for (Location* area : locations)
            {
                if (everyFrame)
                    area->ProcessEvent(start);
                area->Update(kFrame, 0);
            }
            spent += bench::Now() - t;
            level.world.events.Update(kFrame, 1);
        }
        return spent;
    }

    test::PhysicsLevel level;
    Relationship relationship;
    std::vector<Location*> locations;
    std::vector<Driver> drivers;
};

struct Timing
{
    double spread, every;
};

Timing Measure(int vehicles)
{
    Timing timing;
    {
        LocationBenchLevel level(vehicles);
        timing.spread = level.Run(false);
    }
    {
        LocationBenchLevel level(vehicles);
        timing.every = level.Run(true);
    }
    return timing;
}

}  // namespace

int main()
{
    const int counts[] = {1000, 10000};
    Timing timings[2];
    for (int i = 0; i < 2; ++i)
    {
        timings[i] = Measure(counts[i]);
        printf("%5d vehicles: spread looks %8.2f ms, every frame %8.2f ms, ratio %.3f\n", counts[i],
               timings[i].spread, timings[i].every, timings[i].spread / timings[i].every);
    }
    const double ratio = timings[1].spread / timings[1].every;
    printf("growth 1k -> 10k: spread %.2fx, every frame %.2fx\n", timings[1].spread / timings[0].spread,
           timings[1].every / timings[0].every);
    printf("target at 10k: ratio <= 0.200: %s (%.3f)\n", ratio <= 0.2 ? "met" : "missed", ratio);
    return 0;
}
