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

// The best of several runs of timed, each between an untimed before and
// after: the bench's own set-up and clean-up of a run stay out of the figure.
template <class B, class F, class A>
double BestAfter(int runs, B before, F timed, A after)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i)
    {
        before();
        double t = Now();
        timed();
        best = std::min(best, Now() - t);
        after();
    }
    return best;
}

// The best block's milliseconds per call, over blocks blocks of perBlock
// calls each: a block is long enough to time, short enough that one busy
// moment of the machine spoils only it.
template <class F>
double BestPerCall(int blocks, int perBlock, F f)
{
    return Best(blocks, [&] {
               for (int i = 0; i < perBlock; ++i)
                   f();
           }) /
           perBlock;
}

}  // namespace bench
