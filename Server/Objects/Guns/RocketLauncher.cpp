/*
 * Launches a homing rocket and fills in what its flight needs. Fire() takes the shell from
 * LaunchShell() and passes on the gun's current target, the fire direction, the carrier's velocity
 * and the prototype's angle-limit flag. IsWithinStopAngles() widens the yaw stops, as the rocket
 * can turn towards its target after launch.
 */
#include "Server/Objects/Guns/RocketLauncher.h"

#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/DamageInfo.h"
#include "Server/Objects/Guns/Rocket.h"
#include "Server/Objects/Guns/ShellClassRecord.h"
#include "core/XmlFile.h"

IMPLEMENT_PROTOTYPE_ONLY_RTCLASS(RocketLauncher, Gun)

PropertyTable RocketLauncher::s_properties(&Gun::s_properties);

namespace {

const float kRocketFullTurn = 6.283184482025146f;
const float kRocketStopMargin = 1.5707964f;
// A rocket disappears after this long whatever it does.
const int kRocketDeadTimeMs = 100000;

}  // namespace

RocketLauncherPrototypeInfo::RocketLauncherPrototypeInfo()
{
    m_damageType = DAMAGE_BLAST;
}

bool RocketLauncherPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!GunPrototypeInfo::LoadFromXML(doc, element))
        return false;
    XmlGetAttributeBool(m_withAngleLimit, element, "WithAngleLimit");
    return true;
}

Obj* RocketLauncherPrototypeInfo::CreateObject()
{
    return new RocketLauncher(this);
}

RocketLauncher::RocketLauncher(const RocketLauncherPrototypeInfo* info) : Gun(info) {}

RocketLauncher::~RocketLauncher() = default;

RocketLauncherPrototypeInfo* RocketLauncher::GetPrototypeInfo() const
{
    return static_cast<RocketLauncherPrototypeInfo*>(Obj::GetPrototypeInfo());
}

bool RocketLauncher::IsFullCircle() const
{
    return m_yawHighStop - m_yawLowStop > kRocketFullTurn;
}

bool RocketLauncher::IsWithinStopAngles()
{
    // With stops at -0.5 and 0.5 a yaw between about -2.07 and 2.07 passes; stops more than a full
    // turn apart let any yaw pass.
    return IsFullCircle() ||
           (m_currentYaw > m_yawLowStop - kRocketStopMargin && m_currentYaw < m_yawHighStop + kRocketStopMargin);
}

void RocketLauncher::Fire()
{
    Rocket* rocket = dynamic_cast<Rocket*>(LaunchShell());
    if (!rocket)
        return;
    rocket->SetTargetId(m_targetId);
    rocket->SetDirection(GetFireDirection());
    // Read back from the rocket, so SetDirection() has to come first; the rocket's angle limit
    // measures its heading against this value.
    rocket->SetInitialDirection(rocket->GetDirection());
    PhysicObj* owner = GetOwner();
    // Without an owner the rocket simply inherits no velocity.
    rocket->SetVelocity(owner ? owner->GetLinearVelocity() : CVector(0, 0, 0));
    const RocketLauncherPrototypeInfo* info = GetPrototypeInfo();
    rocket->SetAngleLimit(info ? info->m_withAngleLimit : true);
    rocket->SetDeadTimer(kRocketDeadTimeMs, false);
    if (owner && owner->GetSpace())
        rocket->SetSpace(owner->GetSpace());
}
