#pragma once
// The generators' draws, replayed: the numbers the engine generator gives
// after a seed, and how many a call took, found by the number after it.
#include "core/Random.h"

#include <string>
#include <vector>

namespace test {

// A file of the generators' fixture set.
inline std::string GeneratorData(const char* name)
{
    return std::string(PV_TEST_DATA) + "/generators/" + name;
}

inline std::vector<int> Draws(unsigned seed, int n)
{
    EngineSrand(seed);
    std::vector<int> draws;
    for (int i = 0; i < n; ++i)
        draws.push_back(EngineRand());
    return draws;
}

// -1 when the number is not among the first 64 after the seed.
inline int DrawsTaken(unsigned seed, int next)
{
    const std::vector<int> draws = Draws(seed, 64);
    for (size_t i = 0; i < draws.size(); ++i)
        if (draws[i] == next)
            return int(i);
    return -1;
}

}  // namespace test
