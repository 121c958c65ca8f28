/*
 * Packs calendar parts into one millisecond count and splits it again, moves that count, measures
 * the time since it was last set, and stores both counts as XML attributes. Setting goes through
 * SetTicks, which moves the start along with the clock; Advance moves the clock alone, so the
 * difference between the two is the elapsed time. The splitting methods share one chain of
 * divisions and pick their fields from its result.
 */
#include "GameTime.h"

#include "Server/Objects/Base/GlobalProperties.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlFile.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {

int Clamp(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}

}  // namespace

GameTime::GameTime(int hour, int minute, int day, int month, int year)
{
    Set(hour, minute, day, month, year);
}

int64_t GameTime::Set(int hour, int minute, int day, int month, int year)
{
    month = Clamp(month, 1, 12);
    day = Clamp(day, 1, 30);
    hour = Clamp(hour, 0, 23);
    minute = Clamp(minute, 0, 59);
    // The rest of a year adds less than one year's ticks, so one year of
    // headroom keeps the sum inside 64 bits.
    const int64_t maxYear = INT64_MAX / kTicksPerYear - 1;
    int64_t y = std::min<int64_t>(std::max<int64_t>(year, -maxYear), maxYear);
    // 10:30 on day 2 of month 3 in year 1 packs as 16 months, 514 days, 12346 hours and 740790
    // minutes, which makes 44447400000 ticks.
    SetTicks(((((y * 13 + month) * 32 + day) * 24 + hour) * 60 + minute) * kTicksPerMinute);
    return m_ticks;
}

int64_t GameTime::Advance(float seconds)
{
    double ms = std::trunc(double(seconds * 1000.0f));
    // 2^63 itself is out of range; every double below it converts.
    const double limit = 9223372036854775808.0;
    bool fits = std::isfinite(ms) && ms > -limit && ms < limit;
    int64_t added = fits ? int64_t(ms) : 0;
    // The room left is compared before adding, because signed overflow is undefined.
    if (fits && ((added > 0 && m_ticks > INT64_MAX - added) || (added < 0 && m_ticks < INT64_MIN - added)))
        fits = false;
    if (!fits)
    {
        KLOGF(LOG_LEVEL_ERROR, "Error: GameTime::Advance by %g s ignored: the clock cannot hold it", double(seconds));
        return 0;
    }
    m_ticks += added;
    return added;
}

double GameTime::GetElapsedSeconds() const
{
    return double(m_ticks - m_start) * 0.001;
}

double GameTime::GetRealSecondsElapsed() const
{
    return double(m_ticks - m_start) / double(g_GlobalProperties.m_gameTimeMult) * 0.001;
}

void GameTime::SplitAll(int64_t (&parts)[6]) const
{
    int64_t rest = m_ticks;
    const int64_t units[5] = {kTicksPerYear, kTicksPerMonth, kTicksPerDay, kTicksPerHour, kTicksPerMinute};
    int64_t values[5];
    // Largest unit first, each taking its share from the rest. Strides of 13 months and 32 days
    // leave room for months to 12 and days to 30, so a set time comes back unchanged.
    for (int i = 0; i < 5; ++i)
    {
        values[i] = rest / units[i];
        rest -= values[i] * units[i];
    }
    parts[0] = values[3];
    parts[1] = values[4];
    parts[2] = values[2];
    parts[3] = values[1];
    parts[4] = values[0];
    parts[5] = rest / kTicksPerSecond;
}

std::vector<int> GameTime::Split() const
{
    int64_t p[6];
    SplitAll(p);
    return {int(p[0]), int(p[1]), int(p[2]), int(p[3]), int(p[4])};
}

std::vector<int> GameTime::Get24HourTime() const
{
    int64_t p[6];
    SplitAll(p);
    return {int(p[0]), int(p[1]), int(p[5])};
}

bool GameTime::LoadFromXml(XmlDocument*, XmlNode* node)
{
    XmlGetAttributeInt64(m_ticks, node, "Seconds");
    return XmlGetAttributeInt64(m_start, node, "Seconds0");
}

bool GameTime::SaveToXml(XmlDocument*, XmlNode* node) const
{
    if (!node || node->IsNull())
        return false;
    char text[32];
    snprintf(text, sizeof text, "%" PRId64, m_ticks);
    bool ok = node->SetAttribute("Seconds", text);
    snprintf(text, sizeof text, "%" PRId64, m_start);
    // SetAttribute stands before ok, so the start is written even when writing the clock failed.
    return node->SetAttribute("Seconds0", text) && ok;
}
