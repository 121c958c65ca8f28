// The memory pool against glibc malloc/free and CStr against std::string on
// the same workloads; prints times and ratios (ours / reference).

#include "core/Kernel.h"
#include "core/MemoryPool.h"
#include "core/Random.h"
#include "core/stringqel.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Runs f repeats times and keeps the shortest time, since other load on the machine can only
// lengthen a run. f must therefore be repeatable and leave nothing behind that changes the next
// run.
template <class F>
double Seconds(F&& f, int repeats = 5)
{
    double best = 1e9;
    for (int r = 0; r < repeats; ++r)
    {
        auto t0 = Clock::now();
        f();
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (s < best)
            best = s;
    }
    return best;
}

// Writing each result to a volatile keeps the compiler from dropping the string work as unused.
volatile size_t g_sink;

struct Allocator
{
    void* (*alloc)(size_t);
    void (*release)(void*);
};

void* PoolAlloc(size_t n) { return g_Kernel->m_pool->Alloc(n, nullptr, 0); }
void PoolFree(void* p) { g_Kernel->m_pool->Free(p); }

// Many live blocks of one size, freed in allocation order.
void ManySmall(const Allocator& a, size_t size)
{
    // Static, since 100,000 pointers (800 KB at 8 bytes each) are a lot for the stack. Ten rounds
    // make the million allocations that main reports.
    static void* blocks[100000];
    for (int round = 0; round < 10; ++round)
    {
        for (void*& b : blocks)
            b = a.alloc(size);
        for (void* b : blocks)
            a.release(b);
    }
}

// Mixed sizes with a rolling window of live blocks, freed out of order.
void MixedSizes(const Allocator& a, const std::vector<size_t>& sizes)
{
    const size_t window = 4096;
    std::vector<void*> live(window, nullptr);
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        // The multiplier is odd and the window a power of two, so any 4096 successive values of i
        // reach each slot once: i = 1 gives 2481, i = 2 gives 866. A block thus lives for 4096
        // allocations before its slot comes round again.
        size_t slot = (i * 2654435761u) % window;
        if (live[slot])
            a.release(live[slot]);
        live[slot] = a.alloc(sizes[i]);
    }
    // Releases what is still live, so that the next timed run starts without leftovers; slots stay
    // null when there are fewer sizes than slots.
    for (void* b : live)
        if (b)
            a.release(b);
}

template <class Str>
size_t AppendHeavy()
{
    size_t total = 0;
    for (int i = 0; i < 2000; ++i)
    {
        Str s("reply_");
        // Each pass also builds and destroys a temporary; the string ends at 6 + 40 * 5 = 206
        // characters.
        for (int k = 0; k < 40; ++k)
            s += Str("word ");
        total += s.length();
    }
    return total;
}

template <class Str>
size_t CopyAndCompare()
{
    std::vector<Str> names;
    for (int i = 0; i < 20000; ++i)
        names.push_back(Str(("quest_name_" + std::to_string(i)).c_str()));
    size_t hits = 0;
    for (int r = 0; r < 5; ++r)
        for (size_t i = 1; i < names.size(); ++i)
        {
            Str copy = names[i];
            // Neighbouring names always differ, so each comparison adds 1.
            hits += copy == names[i - 1] ? 0 : 1;
        }
    return hits;
}

// Takes seconds and prints milliseconds; a ratio below 1 means ours is faster.
void Report(const char* name, double ours, double reference)
{
    printf("%-34s ours %8.2f ms   reference %8.2f ms   ratio %.2f\n", name, ours * 1e3, reference * 1e3,
           ours / reference);
}

}  // namespace

int main()
{
    Allocator pool{PoolAlloc, PoolFree};
    Allocator libc{malloc, free};
    printf("memory pool vs glibc malloc/free (single thread)\n");
    for (size_t size : {16, 64, 256, 1024})
    {
        char name[64];
        snprintf(name, sizeof name, "1M allocs of %zu bytes", size);
        Report(name, Seconds([&] { ManySmall(pool, size); }), Seconds([&] { ManySmall(libc, size); }));
    }
    std::vector<size_t> sizes(2000000);
    // A fixed seed, and one list shared by both allocators, so they serve identical requests.
    EngineSrand(7);
    // Scales before dividing: 0 gives 1 and 32767 gives 1024; the added 1 rules out empty
    // requests.
    for (size_t& s : sizes)
        s = 1 + (size_t(EngineRand()) * 1024) / 32768;
    Report("2M mixed 1..1024 bytes", Seconds([&] { MixedSizes(pool, sizes); }),
           Seconds([&] { MixedSizes(libc, sizes); }));

    printf("\nCStr vs std::string\n");
    Report("append-heavy", Seconds([] { g_sink = AppendHeavy<CStr>(); }),
           Seconds([] { g_sink = AppendHeavy<std::string>(); }));
    Report("copy and compare 20k names", Seconds([] { g_sink = CopyAndCompare<CStr>(); }),
           Seconds([] { g_sink = CopyAndCompare<std::string>(); }));
    return 0;
}
