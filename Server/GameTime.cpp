#include "GameTime.h"

#include <algorithm>
#include <cstdint>

namespace {

int Clamp(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}

}  // namespace

GameTime::GameTime(int hour, int minute, int day, int month, int year)
{
    month = Clamp(month, 1, 12);
    day = Clamp(day, 1, 30);
    hour = Clamp(hour, 0, 23);
    minute = Clamp(minute, 0, 59);
    // The rest of a year adds less than one year's ticks, so one year of
    // headroom keeps the sum inside 64 bits.
    const int64_t maxYear = INT64_MAX / kTicksPerYear - 1;
    int64_t y = std::min<int64_t>(std::max<int64_t>(year, -maxYear), maxYear);
    m_ticks = ((((y * 13 + month) * 32 + day) * 24 + hour) * 60 + minute) * kTicksPerMinute;
}

std::vector<int> GameTime::Split() const
{
    int64_t rest = m_ticks;
    int64_t year = rest / kTicksPerYear;
    rest -= year * kTicksPerYear;
    int64_t month = rest / kTicksPerMonth;
    rest -= month * kTicksPerMonth;
    int64_t day = rest / kTicksPerDay;
    rest -= day * kTicksPerDay;
    int64_t hour = rest / kTicksPerHour;
    rest -= hour * kTicksPerHour;
    int64_t minute = rest / kTicksPerMinute;
    return {static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(day), static_cast<int>(month),
            static_cast<int>(year)};
}
