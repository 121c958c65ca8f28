// The path search's open list: 1k, 10k and 100k keyed items pushed and then
// popped through IndexedHeap (arity 2, positions kept) and through
// std::priority_queue of (key, item) pairs on the same keys, in the same
// run. Prints each size's times and the heap's ratio to the queue.
#include "BenchTiming.h"
#include "Server/Utils.h"
#include "core/Random.h"

#include <cstdio>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

namespace {

std::vector<uint32_t> Keys(size_t count)
{
    std::vector<uint32_t> keys(count);
    for (uint32_t& k : keys)
        k = (uint32_t(EngineRand()) << 15) | uint32_t(EngineRand());
    return keys;
}

// The sum of the popped items, so neither loop can be dropped.
uint64_t g_sink = 0;

void ThroughIndexedHeap(const std::vector<uint32_t>& keys, std::vector<int>& positions)
{
    IndexedHeap heap;
    heap.Init(2, unsigned(keys.size()), keys.data(), positions.data());
    for (uint32_t i = 0; i < keys.size(); ++i)
        heap.Push(i);
    uint32_t item = 0;
    while (heap.Pop(item))
        g_sink += item;
}

void ThroughPriorityQueue(const std::vector<uint32_t>& keys)
{
    typedef std::pair<uint32_t, uint32_t> Entry;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    for (uint32_t i = 0; i < keys.size(); ++i)
        queue.push(Entry(keys[i], i));
    while (!queue.empty())
    {
        g_sink += queue.top().second;
        queue.pop();
    }
}

}  // namespace

int main()
{
    EngineSrand(1);
    std::printf("IndexedHeap against std::priority_queue, push all then pop all\n");
    for (size_t count : {size_t(1000), size_t(10000), size_t(100000)})
    {
        std::vector<uint32_t> keys = Keys(count);
        std::vector<int> positions(count);
        int runs = count >= 100000 ? 10 : 50;
        double heap = bench::Best(runs, [&] { ThroughIndexedHeap(keys, positions); });
        double queue = bench::Best(runs, [&] { ThroughPriorityQueue(keys); });
        std::printf("%7zu items: IndexedHeap %8.3f ms, priority_queue %8.3f ms, ratio %.2f\n", count, heap, queue,
                    queue > 0 ? heap / queue : 0.0);
    }
    std::printf("(checksum %llu)\n", static_cast<unsigned long long>(g_sink));
    return 0;
}
