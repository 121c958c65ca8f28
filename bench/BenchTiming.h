#pragma once
// Timing for the benchmarks: a millisecond clock and the best of several
// runs, which keeps one slow run on a shared machine out of the figures.
#include <algorithm>
#include <chrono>

namespace bench {

inline double Now()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <class F>
double Best(int runs, F f)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i)
    {
        double t = Now();
        f();
        best = std::min(best, Now() - t);
    }
    return best;
}

}  // namespace bench
