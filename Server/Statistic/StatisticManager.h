#pragma once
// StatisticManager: the statistics by name (byte order), owned by the
// manager and created on first use. The server creates the one manager
// (g_StatisticManager, null while absent); feeders reach it through the
// Feed helpers below, which update both the game's statistic under the
// bare name and the level's under the name followed by the level's name.
//
// A statistic asked for as a kind it is not answers null (logged at level
// 24), and so does one whose class cannot be created; feeders skip null.

#include "Server/Statistic/StatisticKinds.h"
#include "core/KernelAlloc.h"

#include <map>
#include <vector>

class StatisticManager
{
public:
    KERNEL_ALLOCATED
    typedef std::vector<Statistic*, KernelAllocator<Statistic*>> StatisticList;

    StatisticManager() = default;
    ~StatisticManager();
    StatisticManager(const StatisticManager&) = delete;
    StatisticManager& operator=(const StatisticManager&) = delete;

    // The statistic held under name, created from className when there is
    // none; null when it is of another kind or cannot be created.
    Statistic* GetStatistic(const CStr& name, const char* className);
    template <class T>
    T* GetStatisticOf(const CStr& name)
    {
        return static_cast<T*>(GetStatistic(name, T::GetStaticClass()->m_name));
    }
    // A new statistic (count 0) of the class; null, with the assertion
    // "IS_KIND_OF( res, Statistic )", when the class makes no statistic.
    Statistic* CreateStatistic(const CStr& className);
    // Null when none is held under the name.
    Statistic* FindStatistic(const CStr& name) const;

    void RemoveAll();
    void GetAllStatistics(StatisticList& out) const;
    // Resets the level's statistic of each base name that exists.
    void ResetLevelStatistics(const CStr& levelName);
    // Looks up the map's statistic of each base name (before the player
    // leaves the map); answers how many exist.
    int TouchMapStatistics(const CStr& mapName) const;
    // "<name>\t<ToString>\n" per statistic in name order.
    CStr DumpToString() const;
    // One "Statistic" child with "ClassName" per statistic, in name order.
    bool SaveToXml(XmlDocument* doc, XmlNode* element) const;
    // Replaces every statistic by the element's; a "ClassName" that names no
    // statistic class is logged and skipped, and a name already read keeps
    // its first statistic.
    bool LoadFromXml(XmlDocument* doc, XmlNode* element);

private:
    typedef std::map<CStr, Statistic*, std::less<CStr>, KernelAllocator<std::pair<const CStr, Statistic*>>> Map;

    void Enter(const CStr& name, Statistic* statistic);

    Map m_statistics;
};

extern StatisticManager* g_StatisticManager;

// The feeding pattern: the game's statistic of the bare name (Global set)
// and the current level's (the name + the server host's level name, Global
// clear) each get the same amount. Nothing without a manager.
void FeedIntStatistic(const char* name, int amount);
void FeedFloatStatistic(const char* name, float amount);
void FeedTimeStatistic(const char* name, int64_t milliseconds);
void FeedRatioNumerator(const char* name, int amount);
void FeedRatioDenominator(const char* name, int amount);
void FeedFavoriteString(const char* name, const CStr& value);
