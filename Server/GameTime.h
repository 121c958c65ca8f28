#pragma once
// GameTime: the game calendar as one 64-bit count of milliseconds, with the
// count at which the clock was last set.
//
// A calendar time packs as ((((year * 13 + month) * 32 + day) * 24 + hour)
// * 60 + minute) * 60000 + second * 1000 + millisecond. Setting from parts
// clamps the month to 1..12, the day to 1..30, the hour to 0..23 and the
// minute to 0..59; the year is kept, except that a year whose tick count
// would not fit 64 bits is held at the largest one that fits. The clock
// only adds milliseconds, so it carries at the field boundaries (day 31,
// day 0, month 0), not at calendar ones. Every set makes the start equal to
// the clock; elapsed time is measured from it.
#include <cstdint>
#include <vector>

class XmlDocument;
class XmlNode;

class GameTime
{
public:
    explicit GameTime(int64_t ticks = 0) : m_ticks(ticks), m_start(ticks) {}
    GameTime(int hour, int minute, int day, int month, int year);
    virtual ~GameTime() {}

    // Answers the count set.
    int64_t Set(int hour, int minute, int day, int month, int year);
    void SetTicks(int64_t ticks) { m_ticks = m_start = ticks; }
    int64_t GetTicks() const { return m_ticks; }
    int64_t GetStartTicks() const { return m_start; }
    // Adds seconds * 1000 truncated toward zero and answers what it added.
    // A time that is not finite, or whose milliseconds or sum would not fit
    // 64 bits, adds nothing and is logged.
    int64_t Advance(float seconds);
    // Game seconds since the last set.
    double GetElapsedSeconds() const;
    // The real seconds that game time takes at the global properties'
    // "GameTimeMult".
    double GetRealSecondsElapsed() const;

    // Undoes the packing: hour, minute, day, month, year, in that order.
    std::vector<int> Split() const;
    // Hour, minute and second of the clock.
    std::vector<int> Get24HourTime() const;

    // "Seconds" (the clock, in milliseconds despite the name) and
    // "Seconds0" (the start); a missing or empty attribute keeps its field.
    // Answers whether "Seconds0" was read.
    virtual bool LoadFromXml(XmlDocument* doc, XmlNode* node);
    virtual bool SaveToXml(XmlDocument* doc, XmlNode* node) const;

    static const int64_t kTicksPerSecond = 1000;
    static const int64_t kTicksPerMinute = 60000;
    static const int64_t kTicksPerHour = 60 * kTicksPerMinute;
    static const int64_t kTicksPerDay = 24 * kTicksPerHour;
    static const int64_t kTicksPerMonth = 32 * kTicksPerDay;
    static const int64_t kTicksPerYear = 13 * kTicksPerMonth;

private:
    // hour, minute, day, month, year, second.
    void SplitAll(int64_t (&parts)[6]) const;

    int64_t m_ticks;
    int64_t m_start;
};
