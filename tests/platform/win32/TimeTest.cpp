/*
 * Compares the performance counter, timeGetTime and GetTickCount across short sleeps, and checks
 * null arguments and the layout of LARGE_INTEGER. Lower bounds come from the sleep, while the
 * upper bounds are loose enough for a busy machine.
 */
#include "win32/Time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(Clocks, CounterAndMultimediaTimerAdvanceTogether)
{
    LARGE_INTEGER frequency, before, after;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_GT(frequency.QuadPart, 0);
    ASSERT_TRUE(QueryPerformanceCounter(&before));
    DWORD msBefore = timeGetTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_TRUE(QueryPerformanceCounter(&after));
    DWORD msAfter = timeGetTime();

    // Multiplied by 1000 before the division, since dividing first would cut the span to whole
    // seconds.
    LONGLONG counted = (after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart;
    // Unsigned subtraction gives the right span even if the millisecond count wraps between the
    // reads.
    DWORD timed = msAfter - msBefore;
    EXPECT_GE(counted, 30);
    EXPECT_GE(timed, 29u);
    EXPECT_LT(counted, 5000);
    // Both read the same clock: they agree to within the timer's resolution
    // and the time between the two reads.
    EXPECT_LE(std::abs(static_cast<long long>(timed) - counted), 5);
}

TEST(Clocks, NullDestinationsAreRefused)
{
    EXPECT_FALSE(QueryPerformanceFrequency(nullptr));
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST(Clocks, LargeIntegerHalvesOverlayTheQuadPart)
{
    LARGE_INTEGER v;
    v.QuadPart = 0x0000000500000007LL;
    EXPECT_EQ(v.LowPart, 7u);
    EXPECT_EQ(v.HighPart, 5);
}

TEST(Clocks, TickCountFollowsTheMultimediaTimer)
{
    DWORD timer = timeGetTime();
    DWORD ticks = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    DWORD later = GetTickCount();
    // The tick count is read second. Were it behind the timer, the unsigned difference would wrap
    // to a huge number and fail here.
    EXPECT_LE(ticks - timer, 5u);
    EXPECT_GE(later - ticks, 19u);
    EXPECT_LT(later - ticks, 5000u);
}

}  // namespace
