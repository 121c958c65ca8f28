// The path search on generated 64 x 64, 256 x 256 and 1024 x 1024 grids
// (random walls and cell costs), corner to corner: SearchPath in one
// unbounded call against a plain Dijkstra over std::priority_queue with the
// same moves, costs and corner rule, and SearchPath in 2 ms slices against
// its own unbounded call. Both searches must agree on the path's cost.
// Prints each ratio and the growth of the times with the grid. Targets:
// within 1.5x of the plain Dijkstra at 1024 x 1024; slices at most 10 %
// dearer than one call.
#include "BenchTiming.h"
#include "Server/Ai/SearchPath.h"
#include "Server/Map.h"
#include "core/Kernel.h"
#include "core/Random.h"
#include "core/Timer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <queue>
#include <vector>

namespace {

const uint8_t kBv = 250;

void Generate(Map& map, int side, unsigned seed)
{
    EngineSrand(seed);
    map.Create(1.0f, 1.0f, float(side), float(side));
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x)
        {
            const int r = EngineRand() % 100;
            map.SetCell(x, z, r < 12 ? 255 : uint8_t(r % 10 * 10));
        }
    map.SetCell(0, 0, 0);
    map.SetCell(side - 1, side - 1, 0);
}

// The plain search: lazy deletion instead of a decrease-key heap.
uint64_t PlainDijkstra(const Map& map, int gx, int gz)
{
    const int w = map.GetWidth(), h = map.GetHeight();
    std::vector<uint32_t> cost(size_t(w) * size_t(h), 0xFFFFFFFFu);
    typedef std::pair<uint32_t, int> Entry;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    cost[0] = 0;
    open.push({0, 0});
    const int moves[8][3] = {{1, 0, 10}, {0, 1, 10}, {-1, 0, 10}, {0, -1, 10},
                             {1, 1, 14}, {-1, 1, 14}, {-1, -1, 14}, {1, -1, 14}};
    const int goal = gz * w + gx;
    while (!open.empty())
    {
        const Entry e = open.top();
        open.pop();
        if (e.first != cost[size_t(e.second)])
            continue;
        if (e.second == goal)
            return e.first;
        const int x = e.second % w, z = e.second / w;
        for (int d = 0; d < 8; ++d)
        {
            const int nx = x + moves[d][0], nz = z + moves[d][1];
            if (nx < 0 || nz < 0 || nx >= w || nz >= h)
                continue;
            const uint8_t v = map.GetCell(nx, nz);
            if (v >= kBv)
                continue;
            if (d >= 4 && (map.GetCell(x, nz) >= kBv || map.GetCell(nx, z) >= kBv))
                continue;
            const uint32_t c = e.first + v + uint32_t(moves[d][2]);
            if (c < cost[size_t(nz * w + nx)])
            {
                cost[size_t(nz * w + nx)] = c;
                open.push({c, nz * w + nx});
            }
        }
    }
    return UINT64_MAX;
}

// The search's cell path cost: with a half-width no cell passes, the path
// is the found cell path itself.
uint64_t SearchCost(const Map& map, const SearchPath& path)
{
    uint64_t cost = 0;
    for (unsigned i = 1; i < path.GetNumPoints(); ++i)
    {
        float ax = 0, az = 0, bx = 0, bz = 0;
        path.GetPoint(i - 1, ax, az);
        path.GetPoint(i, bx, bz);
        const int x0 = int(ax), z0 = int(az), x1 = int(bx), z1 = int(bz);
        cost += map.GetCell(x1, z1) + ((x0 != x1 && z0 != z1) ? 14u : 10u);
    }
    return cost;
}

void Search(Map& map, int side, float radius, uint32_t budget, SearchPath& path)
{
    path.Clear();
    path.StartSearch(&map, SearchPath::Point{0.5f, 0.5f}, SearchPath::Point{side - 0.5f, side - 0.5f}, radius, kBv);
    while (path.IsSearching())
        path.SearchStep(budget);
}

}  // namespace

int main()
{
    // Until its first frame step the kernel's timer counts no elapsed time.
    if (Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr)
        timer->NextFrame();
    const int sides[] = {64, 256, 1024};
    double previous[2] = {0, 0};
    int failures = 0;
    for (int side : sides)
    {
        Map map;
        Generate(map, side, 17u + unsigned(side));
        const int runs = side >= 1024 ? 3 : 10;
        SearchPath path;
        uint64_t plainCost = 0;
        const double plain = bench::Best(runs, [&] { plainCost = PlainDijkstra(map, side - 1, side - 1); });
        const double search = bench::Best(runs, [&] { Search(map, side, 1e9f, 0xFFFFFFFFu, path); });
        const uint64_t searchCost = SearchCost(map, path);
        if (path.GetResult() != SearchPath::RESULT_REACHED || searchCost != plainCost)
        {
            std::printf("%4d: the searches disagree (result %d, cost %llu against %llu)\n", side, path.GetResult(),
                        (unsigned long long)searchCost, (unsigned long long)plainCost);
            ++failures;
        }
        const double whole = bench::Best(runs, [&] { Search(map, side, 0.0f, 0xFFFFFFFFu, path); });
        int slices = 0;
        const double sliced = bench::Best(runs, [&] {
            path.Clear();
            path.StartSearch(&map, SearchPath::Point{0.5f, 0.5f}, SearchPath::Point{side - 0.5f, side - 0.5f}, 0.0f, kBv);
            for (slices = 0; path.IsSearching(); ++slices)
                path.SearchStep(2);
        });
        std::printf("%4d x %-4d: SearchPath %9.3f ms, plain Dijkstra %9.3f ms, ratio %.2fx", side, side, search, plain,
                    search / plain);
        if (previous[0] > 0)
            std::printf(", growth %.1fx against %.1fx", search / previous[0], plain / previous[1]);
        std::printf("\n             2 ms slices %9.3f ms in %d slices, one call %9.3f ms, ratio %.2fx\n", sliced, slices,
                    whole, sliced / whole);
        previous[0] = search;
        previous[1] = plain;
    }
    return failures ? 1 : 0;
}
