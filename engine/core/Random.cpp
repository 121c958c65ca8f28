/*
 * Steps one shared atomic state, so concurrent callers draw from a single sequence without a lock.
 */
#include "core/Random.h"

#include <atomic>
#include <cstdint>

static std::atomic<uint32_t> g_randState{1};

int EngineRand()
{
    uint32_t x = g_randState.load(std::memory_order_relaxed);
    uint32_t next;
    // A failed exchange reloads x, so next is computed again from the current state.
    do
        next = x * 214013u + 2531011u;
    while (!g_randState.compare_exchange_weak(x, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFF);
}

void EngineSrand(unsigned seed)
{
    g_randState.store(seed, std::memory_order_relaxed);
}
