/*
 * Owns the statistics by name and feeds them. A Feed helper asks for a statistic by name and kind,
 * which finds it or creates it through the kernel, and then adds the amount to the game's and the
 * level's copy. Enter takes the manager's reference and RemoveAll gives it back. Pointers handed
 * out are borrowed and must not be used after RemoveAll or LoadFromXml.
 */
#include "Server/Statistic/StatisticManager.h"

#include "Server/DataFile.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "scene/servers/ServerHost.h"

StatisticManager* g_StatisticManager = nullptr;

StatisticManager::~StatisticManager()
{
    RemoveAll();
}

// The name must not be held yet: the assignment would overwrite the old pointer without releasing
// it, which is why callers look it up first. The object gets the key as its name, because saving
// writes that name and loading uses it as the key again.
void StatisticManager::Enter(const CStr& name, Statistic* statistic)
{
    statistic->AddRef();
    statistic->SetName(name);
    m_statistics[name] = statistic;
}

Statistic* StatisticManager::FindStatistic(const CStr& name) const
{
    Map::const_iterator found = m_statistics.find(name);
    return found == m_statistics.end() ? nullptr : found->second;
}

Statistic* StatisticManager::GetStatistic(const CStr& name, const char* className)
{
    if (Statistic* existing = FindStatistic(name))
    {
        // A feeder would otherwise use it as the kind it asked for.
        if (existing->IsKindOf(className))
            return existing;
        KLOG(LOG_LEVEL_ERROR, CStr("Error: statistic '") + name + "' is " + existing->GetClassName() + ", not " +
                                  (className ? className : ""));
        return nullptr;
    }
    Statistic* created = CreateStatistic(CStr(className));
    if (created)
        Enter(name, created);
    return created;
}

Statistic* StatisticManager::CreateStatistic(const CStr& className)
{
    rtClass* record = g_Kernel ? g_Kernel->FindClass(className) : nullptr;
    // An abstract or foreign class makes no statistic; asking the kernel
    // for it would only assert there or create something to throw away.
    bool makesStatistic = record && record->m_fnCreateObject && record->IsDerivedFrom(Statistic::GetStaticClass());
    Object* object = makesStatistic ? g_Kernel->New(className) : nullptr;
    if (!object)
    {
        QEL_ASSERT(!"IS_KIND_OF( res, Statistic )");
        return nullptr;
    }
    return static_cast<Statistic*>(object);
}

void StatisticManager::RemoveAll()
{
    // Release has to come before clear, which only drops the raw pointers.
    for (auto& entry : m_statistics)
        entry.second->Release();
    m_statistics.clear();
}

void StatisticManager::GetAllStatistics(StatisticList& out) const
{
    // The list is replaced, not extended, and its pointers carry no extra reference.
    out.clear();
    for (const auto& entry : m_statistics)
        out.push_back(entry.second);
}

void StatisticManager::ResetLevelStatistics(const CStr& levelName)
{
    // Only looks up, so a level without statistics gets none created. For level "Town" the keys
    // are "WaresTown", "GameTimeTown" and so on. An empty level name would give the bare names and
    // reset the game's statistics.
    for (const char* base : StatisticNames::All)
        if (Statistic* statistic = FindStatistic(CStr(base) + levelName))
            statistic->Reset();
}

int StatisticManager::TouchMapStatistics(const CStr& mapName) const
{
    int found = 0;
    // The comparison adds 1 for a statistic that exists and 0 otherwise, so the answer lies
    // between 0 and 11.
    for (const char* base : StatisticNames::All)
        found += FindStatistic(CStr(base) + mapName) != nullptr;
    return found;
}

CStr StatisticManager::DumpToString() const
{
    CStr text;
    for (const auto& entry : m_statistics)
        text += entry.first + "\t" + entry.second->ToString() + "\n";
    return text;
}

bool StatisticManager::SaveToXml(XmlDocument* doc, XmlNode* element) const
{
    if (!doc || !element || element->IsNull())
        return false;
    bool ok = true;
    for (const auto& entry : m_statistics)
    {
        ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_ELEMENT, "Statistic"));
        // A child that cannot be made or appended ends the save at once, whereas a statistic that
        // fails to save only turns the answer to false and the rest are still written.
        if (!node || !element->AppendChild(node.get()))
            return false;
        node->SetAttribute("ClassName", entry.second->GetClassName());
        ok = entry.second->SaveToXml(doc, node.get()) && ok;
    }
    return ok;
}

bool StatisticManager::LoadFromXml(XmlDocument* doc, XmlNode* element)
{
    // Clears before the arguments are checked, so a null element leaves the manager empty as well
    // as answering false.
    RemoveAll();
    if (!doc || !element || element->IsNull())
        return false;
    ForEachChildElement(doc, element, "Statistic", [this, doc](XmlNode* node) {
        CStr className(XmlAttributeText(node, "ClassName"));
        rtClass* record = g_Kernel ? g_Kernel->FindClass(className) : nullptr;
        // The same test as in CreateStatistic, made beforehand so that an unknown class in the XML
        // is logged and skipped instead of raising the assertion.
        if (!record || !record->m_fnCreateObject || !record->IsDerivedFrom(Statistic::GetStaticClass()))
        {
            KLOG(LOG_LEVEL_ERROR, CStr("Error: StatisticManager: class '") + className + "' is no statistic, skipped");
            return;
        }
        Statistic* statistic = CreateStatistic(className);
        if (!statistic)
            return;
        statistic->LoadFromXml(doc, node);
        CStr name = statistic->GetName();
        // The duplicate was never entered and has no reference from the manager, so it is deleted
        // directly rather than released.
        if (FindStatistic(name))
            delete statistic;
        else
            Enter(name, statistic);
    });
    return true;
}

namespace {

// Both statistics of the feeding pattern, each skipped when it is null.
template <class T, class F>
void Feed(const char* name, F add)
{
    if (!g_StatisticManager)
        return;
    if (T* game = g_StatisticManager->GetStatisticOf<T>(CStr(name)))
    {
        // Set on each feed, because the lookup may just have created the statistic with the flag
        // clear. Feeding "GDP" on level "Town" updates "GDP" here and "GDPTown" below.
        game->m_global = true;
        add(*game);
    }
    if (T* level = g_StatisticManager->GetStatisticOf<T>(CStr(name) + ServerLevelName()))
    {
        level->m_global = false;
        add(*level);
    }
}

}  // namespace

void FeedIntStatistic(const char* name, int amount)
{
    Feed<IntStatistic>(name, [amount](IntStatistic& s) { s.Add(amount); });
}

void FeedFloatStatistic(const char* name, float amount)
{
    Feed<FloatStatistic>(name, [amount](FloatStatistic& s) { s.Add(amount); });
}

void FeedTimeStatistic(const char* name, int64_t milliseconds)
{
    Feed<TimeStatistic>(name, [milliseconds](TimeStatistic& s) { s.Add(milliseconds); });
}

void FeedRatioNumerator(const char* name, int amount)
{
    Feed<IntIntRatioStatistic>(name, [amount](IntIntRatioStatistic& s) { s.AddNumerator(amount); });
}

void FeedRatioDenominator(const char* name, int amount)
{
    Feed<IntIntRatioStatistic>(name, [amount](IntIntRatioStatistic& s) { s.AddDenominator(amount); });
}

void FeedFavoriteString(const char* name, const CStr& value)
{
    // Capturing by reference is enough, as Feed runs the function before it returns.
    Feed<FavoriteStringStatistic>(name, [&value](FavoriteStringStatistic& s) { s.Add(value); });
}
