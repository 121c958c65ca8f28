// The pass grid's blocking tests on a 1024 x 1024 grid: 1k, 10k and 100k
// corridor tests (half widths 0 to 3) and footprint tests (size levels 1 to
// 8, all directions), against the same cell walks through a plain loop
// that asks GetCell, with its bounds check, for every cell. Both must give
// the same answers. Prints the ratio of each. Target: at least 2x faster
// than the plain loop.
#include "BenchTiming.h"
#include "Server/Map.h"
#include "core/Random.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const int kSide = 1024;
const uint8_t kThreshold = 128;

struct Corridor
{
    int x0, z0, x1, z1, w;
};

struct Footprint
{
    int x, z, direction, size;
};

int RandomCell(int margin)
{
    return margin + (EngineRand() * 32768 + EngineRand()) % (kSide - 2 * margin);
}

// ---- the plain loop: the walks' rules taken literally, one GetCell each

bool PlainLine4(const Map& map, int x0, int z0, int x1, int z1)
{
    const int dx = std::abs(x1 - x0), dz = std::abs(z1 - z0);
    const int sx = x1 < x0 ? -1 : 1, sz = z1 < z0 ? -1 : 1;
    const int64_t n = dx + dz;
    int x = x0, z = z0;
    int64_t alongX = 0, alongZ = 0;
    if (map.GetCell(x, z) > kThreshold)
        return true;
    for (int64_t i = 1; i <= n; ++i)
    {
        if (alongX * n - i * dx < alongZ * n - i * dz)
        {
            x += sx;
            ++alongX;
        }
        else
        {
            z += sz;
            ++alongZ;
        }
        if (map.GetCell(x, z) > kThreshold)
            return true;
    }
    return false;
}

bool PlainCorridor(const Map& map, const Corridor& c)
{
    if (c.w == 0)
        return PlainLine4(map, c.x0, c.z0, c.x1, c.z1);
    const int shifts[4][2] = {{c.w, 0}, {-c.w, 0}, {0, c.w}, {0, -c.w}};
    for (const auto& s : shifts)
        if (PlainLine4(map, c.x0 + s[0], c.z0 + s[1], c.x1 + s[0], c.z1 + s[1]))
            return true;
    return false;
}

bool PlainFootprint(const Map& map, const Footprint& f)
{
    const int level = f.size - 1 < 7 ? f.size - 1 : 7;
    for (const Map::Offset& o : map.GetFootprint(level, f.direction))
        if (map.GetCell(f.x + o.dx, f.z + o.dz) > kThreshold)
            return true;
    return false;
}

template <class Query, class Test>
double Time(const std::vector<Query>& queries, Test test, int& blocked)
{
    return bench::Best(5, [&] {
        blocked = 0;
        for (const Query& q : queries)
            blocked += test(q);
    });
}

void Run(const Map& map, int count)
{
    EngineSrand(unsigned(count));
    std::vector<Corridor> corridors(static_cast<size_t>(count));
    for (Corridor& c : corridors)
        c = Corridor{RandomCell(4), RandomCell(4), RandomCell(4), RandomCell(4), EngineRand() % 4};
    std::vector<Footprint> footprints(static_cast<size_t>(count));
    for (Footprint& f : footprints)
        f = Footprint{RandomCell(8), RandomCell(8), EngineRand() % 8, 1 + EngineRand() % 8};

    int fastBlocked = 0, plainBlocked = 0;
    double fast = Time(corridors, [&](const Corridor& c) { return map.IsCorridorBlocked(c.x0, c.z0, c.x1, c.z1, c.w, kThreshold); },
                       fastBlocked);
    double plain = Time(corridors, [&](const Corridor& c) { return PlainCorridor(map, c); }, plainBlocked);
    if (fastBlocked != plainBlocked)
    {
        std::printf("corridor answers differ: %d against %d\n", fastBlocked, plainBlocked);
        std::exit(1);
    }
    std::printf("corridors  %6d: %8.3f ms, plain GetCell loop %8.3f ms, ratio %.2fx (%d blocked)\n", count, fast,
                plain, plain / fast, fastBlocked);

    fast = Time(footprints, [&](const Footprint& f) { return map.IsCellBlockedForSize(f.x, f.z, f.direction, f.size, kThreshold); },
                fastBlocked);
    plain = Time(footprints, [&](const Footprint& f) { return PlainFootprint(map, f); }, plainBlocked);
    if (fastBlocked != plainBlocked)
    {
        std::printf("footprint answers differ: %d against %d\n", fastBlocked, plainBlocked);
        std::exit(1);
    }
    std::printf("footprints %6d: %8.3f ms, plain GetCell loop %8.3f ms, ratio %.2fx (%d blocked)\n", count, fast,
                plain, plain / fast, fastBlocked);
}

}  // namespace

int main()
{
    Map map;
    map.Create(16.0f, 16.0f, 16.0f * kSide, 16.0f * kSide);
    // Open ground with scattered obstacles: most walks run their whole
    // length, some stop early.
    EngineSrand(7);
    for (int i = 0; i < kSide * kSide / 4000; ++i)
        map.SetCell(RandomCell(0), RandomCell(0), 200);
    for (int count : {1000, 10000, 100000})
        Run(map, count);
    return 0;
}
