// The vehicles generator's price picks: PickBestAffordable and
// PickRandomAffordable on sorted lists of 100, 1k and 10k entries, against
// a linear walk of the same lists to the first price not below the budget
// (what the picks did before they searched). Every fourth entry is not
// usable. Prints each time, the ratio to the walk and the growth from one
// size to the next.
#include "BenchTiming.h"
#include "Server/Objects/VehicleGeneratorInfoCache.h"
#include "core/Random.h"

#include <cstdio>
#include <vector>

namespace {

// The walk's answer for the best pick: the dearest usable entry below the
// budget, found from the front.
int LinearBest(const std::vector<PriceListEntry>& entries, float budget)
{
    size_t i = 0;
    while (i < entries.size() && float(entries[i].price) < budget)
        ++i;
    for (; i > 0; --i)
        if (entries[i - 1].usable)
            return entries[i - 1].prototypeId;
    for (const PriceListEntry& entry : entries)
        if (entry.usable)
            return entry.prototypeId;
    return -1;
}

int LinearRandom(const std::vector<PriceListEntry>& entries, float budget)
{
    size_t n = 1;
    while (n < entries.size() && float(entries[n].price) < budget)
        ++n;
    const size_t j = size_t(EngineRand()) % n;
    for (size_t i = j + 1; i > 0; --i)
        if (entries[i - 1].usable)
            return entries[i - 1].prototypeId;
    return -1;
}

}  // namespace

int main()
{
    const int kQueries = 20000;
    double previous[2] = {0, 0};
    std::printf("%8s %12s %12s %8s %12s %12s %8s %8s\n", "entries", "best ms", "walk ms", "ratio", "random ms",
                "walk ms", "ratio", "growth");
    for (int size : {100, 1000, 10000})
    {
        PriceList list;
        for (int i = 0; i < size; ++i)
        {
            PriceListEntry entry;
            entry.price = uint32_t(i * 10);
            entry.usable = i % 4 != 3;
            entry.prototypeId = i;
            list.Add(entry);
        }
        list.Sort();
        const std::vector<PriceListEntry>& entries = list.entries();
        std::vector<float> budgets;
        EngineSrand(1);
        for (int q = 0; q < kQueries; ++q)
            budgets.push_back(float(EngineRand() % (size * 10 + 1)));

        long sink = 0;
        const double best = bench::Best(5, [&] {
            for (float b : budgets)
                sink += list.PickBestAffordable(b);
        });
        const double bestWalk = bench::Best(5, [&] {
            for (float b : budgets)
                sink += LinearBest(entries, b);
        });
        const double random = bench::Best(5, [&] {
            for (float b : budgets)
                sink += list.PickRandomAffordable(b);
        });
        const double randomWalk = bench::Best(5, [&] {
            for (float b : budgets)
                sink += LinearRandom(entries, b);
        });
        const double growth = previous[0] > 0 ? best / previous[0] : 0.0;
        std::printf("%8d %12.3f %12.3f %7.1fx %12.3f %12.3f %7.1fx %7.2fx\n", size, best, bestWalk, bestWalk / best,
                    random, randomWalk, randomWalk / random, growth);
        previous[0] = best;
        previous[1] = random;
        if (sink == 42)
            std::printf("\n");
    }
    return 0;
}
