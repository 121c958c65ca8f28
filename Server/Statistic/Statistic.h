#pragma once
// Statistic: the abstract base of the player's running statistics (time
// played, kills, shots, hits, the favourite gun, money, distance), each an
// object created by class name and held by name in the StatisticManager.
//
// Every statistic exists twice: for the whole game under its bare name
// (m_global set) and per level under the name followed by the level's
// name. Statistics are not copied: Clone raises the assertion "0" and
// answers null. Missing XML attributes leave the values as they were.

#include "core/AIParam.h"
#include "core/clazz.h"

class XmlDocument;
class XmlNode;

class Statistic : public Object
{
    DECLARE_RTCLASS(Statistic)
public:
    Object* Clone() override;
    // The "Statistic" record, whatever the kind.
    virtual rtClass* GetStatisticClass() const { return &Statistic::s_rtClass; }
    // "Name" into the object's name, "Global" as a boolean, then the kind's
    // own attributes.
    virtual bool LoadFromXml(XmlDocument* doc, XmlNode* node);
    // "Name", "Global" as 0 or 1, then the kind's own attributes.
    virtual bool SaveToXml(XmlDocument* doc, XmlNode* node) const;
    virtual CStr ToString() const = 0;
    virtual void Reset() = 0;
    virtual AIParam GetValue() const = 0;

    bool m_global = false;
};

// The eleven base names every feeder shares, in this order.
namespace StatisticNames {
extern const char* const Wares;
extern const char* const GameTime;
extern const char* const RealTime;
extern const char* const PeoplesKilled;
extern const char* const PathElapsed;
extern const char* const GDP;
extern const char* const DeathCounter;
extern const char* const VehiclesKilled;
extern const char* const ShellsEmitted;
extern const char* const FavoriteGun;
extern const char* const HitRatio;
const int kCount = 11;
extern const char* const All[kCount];
}  // namespace StatisticNames

// Registers the statistic class records with the kernel (once; a second
// call registers nothing).
void RegisterStatisticClasses();
