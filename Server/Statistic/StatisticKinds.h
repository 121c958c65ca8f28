#pragma once
// The kinds of statistic: a count, a sum, a hit ratio, a time and the most
// frequent name. Each is created by its class name ("IntStatistic", ...).
#include "Server/Statistic/Statistic.h"
#include "core/KernelAlloc.h"

#include <cstdint>
#include <map>

// "%d"; XML "Value".
class IntStatistic : public Statistic
{
    DECLARE_RTCLASS(IntStatistic)
public:
    void Add(int amount) { m_value += amount; }
    bool LoadFromXml(XmlDocument* doc, XmlNode* node) override;
    bool SaveToXml(XmlDocument* doc, XmlNode* node) const override;
    CStr ToString() const override;
    void Reset() override { m_value = 0; }
    AIParam GetValue() const override;

    int m_value = 0;
};

// "%.2f"; XML "Value" written "%.3f".
class FloatStatistic : public Statistic
{
    DECLARE_RTCLASS(FloatStatistic)
public:
    void Add(float amount) { m_value += amount; }
    bool LoadFromXml(XmlDocument* doc, XmlNode* node) override;
    bool SaveToXml(XmlDocument* doc, XmlNode* node) const override;
    CStr ToString() const override;
    void Reset() override { m_value = 0.0f; }
    AIParam GetValue() const override;

    float m_value = 0.0f;
};

// The numerator as a percentage of the denominator ("%.2f"), 100 while the
// denominator is 0; XML "Numerator" and "Denominator".
class IntIntRatioStatistic : public Statistic
{
    DECLARE_RTCLASS(IntIntRatioStatistic)
public:
    void AddNumerator(int amount) { m_numerator += amount; }
    void AddDenominator(int amount) { m_denominator += amount; }
    float GetPercentage() const;
    bool LoadFromXml(XmlDocument* doc, XmlNode* node) override;
    bool SaveToXml(XmlDocument* doc, XmlNode* node) const override;
    CStr ToString() const override;
    void Reset() override { m_numerator = m_denominator = 0; }
    AIParam GetValue() const override;

    int m_numerator = 0;
    int m_denominator = 0;
};

// Milliseconds, shown as "<d> days <hh> hours <mm> minutes <ss> seconds "
// with the parts that are 0 left out; XML "Milliseconds".
class TimeStatistic : public Statistic
{
    DECLARE_RTCLASS(TimeStatistic)
public:
    void Add(int64_t milliseconds) { m_milliseconds += milliseconds; }
    bool LoadFromXml(XmlDocument* doc, XmlNode* node) override;
    bool SaveToXml(XmlDocument* doc, XmlNode* node) const override;
    CStr ToString() const override;
    void Reset() override { m_milliseconds = 0; }
    // Days, hours, minutes and seconds.
    AIParam GetValue() const override;

    int64_t m_milliseconds = 0;
};

// Counts per name; the answer is the name of the highest count, the first
// in byte order among equal ones, empty while no count is positive. XML:
// one child "Counter" ("Name", "Value") per name.
class FavoriteStringStatistic : public Statistic
{
    DECLARE_RTCLASS(FavoriteStringStatistic)
public:
    typedef std::map<CStr, int, std::less<CStr>, KernelAllocator<std::pair<const CStr, int>>> Counters;

    void Add(const CStr& name) { ++m_counters[name]; }
    CStr GetFavorite() const;
    bool LoadFromXml(XmlDocument* doc, XmlNode* node) override;
    bool SaveToXml(XmlDocument* doc, XmlNode* node) const override;
    CStr ToString() const override { return GetFavorite(); }
    void Reset() override { m_counters.clear(); }
    AIParam GetValue() const override;

    Counters m_counters;
};
