/*
 * Holds what the kinds of statistic share: the class record, the base names, and the reading and
 * writing of the name and the global flag. The kinds call the base LoadFromXml and SaveToXml and
 * add their own attributes. RegisterStatisticClasses hands the records to the kernel, through
 * which the manager later creates statistics by class name.
 */
#include "Server/Statistic/Statistic.h"

#include "Server/Statistic/StatisticKinds.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/XmlFile.h"

IMPLEMENT_ABSTRACT_RTCLASS(Statistic, Object, nullptr)

namespace StatisticNames {
const char* const Wares = "Wares";
const char* const GameTime = "GameTime";
const char* const RealTime = "RealTime";
const char* const PeoplesKilled = "PeoplesKilled";
const char* const PathElapsed = "PathElapsed";
const char* const GDP = "GDP";
const char* const DeathCounter = "DeathCounter";
const char* const VehiclesKilled = "VehiclesKilled";
const char* const ShellsEmitted = "ShellsEmitted";
const char* const FavoriteGun = "FavoriteGun";
const char* const HitRatio = "HitRatio";
// The manager walks this array to build level names, so a new base name needs an entry here and a
// higher kCount; a count without its entry would leave a null pointer at the end.
const char* const All[kCount] = {Wares,        GameTime,       RealTime,      PeoplesKilled, PathElapsed, GDP,
                                 DeathCounter, VehiclesKilled, ShellsEmitted, FavoriteGun,   HitRatio};
}  // namespace StatisticNames

Object* Statistic::Clone()
{
    QEL_ASSERT(0);
    return nullptr;
}

bool Statistic::LoadFromXml(XmlDocument*, XmlNode* node)
{
    if (!node || node->IsNull())
        return false;
    CStr name;
    // The name is replaced only when the attribute was read, and a missing one is no failure.
    if (XmlGetAttributeString(name, node, "Name"))
        SetName(name);
    XmlGetAttributeBool(m_global, node, "Global");
    return true;
}

bool Statistic::SaveToXml(XmlDocument*, XmlNode* node) const
{
    if (!node || node->IsNull())
        return false;
    // The first result is kept aside so that "Global" is written even when "Name" failed.
    bool ok = node->SetAttribute("Name", GetName().c_str());
    return node->SetAttribute("Global", m_global ? "1" : "0") && ok;
}

void RegisterStatisticClasses()
{
    // Without a kernel nothing is registered or remembered for later, so the call has to be made
    // again once the kernel exists.
    if (!g_Kernel)
        return;
    rtClass* records[] = {Statistic::GetStaticClass(),      IntStatistic::GetStaticClass(),
                          FloatStatistic::GetStaticClass(), IntIntRatioStatistic::GetStaticClass(),
                          TimeStatistic::GetStaticClass(),  FavoriteStringStatistic::GetStaticClass()};
    for (rtClass* record : records)
        if (!g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
}
