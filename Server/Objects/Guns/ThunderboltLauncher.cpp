/*
 * Turns one shot into a discharge that can strike several targets at once. Fire gets the
 * thunderbolt from LaunchShell, ties it to this gun, and then gives it either the ids of the
 * enemies found round the owner or the points drawn by GetRandomPoints. The prototype's ActionDist
 * serves both as the search radius and as the reach of the points.
 */
#include "Server/Objects/Guns/ThunderboltLauncher.h"

#include "Server/Objects/DamageInfo.h"
#include "Server/Objects/Guns/ShellClassRecord.h"
#include "Server/Objects/Vehicle.h"
#include "core/Random.h"
#include "core/XmlAttributes.h"

#include <cmath>

IMPLEMENT_PROTOTYPE_ONLY_RTCLASS(ThunderboltLauncher, Gun)

namespace {

// Scales the engine's draw to a fraction: 0 gives 0 and 32767 gives 1.
float DischargeUnit()
{
    return float(EngineRand()) * (1.0f / 32767.0f);
}

// Stretches the unit draw to both signs: 0 gives -1, 0.5 gives 0 and 1 gives 1.
float DischargeSymmetric()
{
    return 2.0f * DischargeUnit() - 1.0f;
}

}  // namespace

ThunderboltLauncherPrototypeInfo::ThunderboltLauncherPrototypeInfo()
{
    m_damageType = DAMAGE_ENERGY;
    m_withShellsPoolLimit = true;
}

bool ThunderboltLauncherPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!GunPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_actionDist, element, "ActionDist");
    return true;
}

Obj* ThunderboltLauncherPrototypeInfo::CreateObject()
{
    return new ThunderboltLauncher(this);
}

ThunderboltLauncher::ThunderboltLauncher(const ThunderboltLauncherPrototypeInfo* info) : Gun(info) {}

ThunderboltLauncher::~ThunderboltLauncher() = default;

ThunderboltLauncherPrototypeInfo* ThunderboltLauncher::GetPrototypeInfo() const
{
    return static_cast<ThunderboltLauncherPrototypeInfo*>(Obj::GetPrototypeInfo());
}

Thunderbolt::PointList ThunderboltLauncher::GetRandomPoints() const
{
    const ThunderboltLauncherPrototypeInfo* info = GetPrototypeInfo();
    const float reach = info ? info->m_actionDist : 0.0f;
    const int n = EngineRand() % 10 + 1;
    Thunderbolt::PointList points;
    for (int i = 0; i < n; ++i)
    {
        // Separate statements fix the order of the draws, which function arguments would leave to
        // the compiler.
        const float y = DischargeSymmetric();
        const float x = DischargeSymmetric();
        const float z = DischargeSymmetric();
        // The tiny term keeps the root above zero: if all three draws are 0, the offset is zero
        // and the point is the gun itself.
        const CVector offset = CVector(x, y, z) * (1.0f / std::sqrt(x * x + y * y + z * z + 1.1920929e-7f));
        points.push_back(GetPosition() + offset * (DischargeUnit() * reach));
    }
    return points;
}

void ThunderboltLauncher::Fire()
{
    Obj* owner = GetOwner();
    if (!owner)
    {
        CountShotStatistics();
        return;
    }
    Thunderbolt* bolt = dynamic_cast<Thunderbolt*>(LaunchShell());
    if (!bolt)
        return;
    // The source is set before either strike call, because the lightning branches out from the
    // gun.
    bolt->SetGun(GetId());
    bolt->SetBelong(GetBelong());
    bolt->EnableUpdating();
    const ThunderboltLauncherPrototypeInfo* info = GetPrototypeInfo();
    Vehicle::IdList enemies;
    Vehicle::CollectEnemiesInRadius(owner, info ? info->m_actionDist : 0.0f, enemies);
    if (enemies.empty())
    {
        bolt->StrikePoints(GetRandomPoints());
        return;
    }
    Thunderbolt::IdList ids(enemies.begin(), enemies.end());
    bolt->StrikeTargets(ids);
}
