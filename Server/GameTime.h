#pragma once
// GameTime: the game calendar as one 64-bit count of milliseconds.
//
// A calendar time packs as ((((year * 13 + month) * 32 + day) * 24 + hour)
// * 60 + minute) * 60000. The constructor from parts clamps the month to
// 1..12, the day to 1..30, the hour to 0..23 and the minute to 0..59; the
// year is kept, except that a year whose tick count would not fit 64 bits is
// held at the largest one that fits. A plain value, no allocation.
#include <cstdint>
#include <vector>

class GameTime
{
public:
    explicit GameTime(int64_t ticks = 0) : m_ticks(ticks) {}
    GameTime(int hour, int minute, int day, int month, int year);

    int64_t GetTicks() const { return m_ticks; }
    // Undoes the packing: hour, minute, day, month, year, in that order.
    std::vector<int> Split() const;

    static const int64_t kTicksPerMinute = 60000;
    static const int64_t kTicksPerHour = 60 * kTicksPerMinute;
    static const int64_t kTicksPerDay = 24 * kTicksPerHour;
    static const int64_t kTicksPerMonth = 32 * kTicksPerDay;
    static const int64_t kTicksPerYear = 13 * kTicksPerMonth;

private:
    int64_t m_ticks;
};
