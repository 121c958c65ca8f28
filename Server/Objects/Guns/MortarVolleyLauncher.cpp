#include "Server/Objects/Guns/MortarVolleyLauncher.h"

#include "Server/Objects/Guns/ShellClassRecord.h"

IMPLEMENT_PROTOTYPE_ONLY_RTCLASS(MortarVolleyLauncher, Mortar)

namespace {

// Lifts the firing interval between the fire points of one volley.
const float kVolleyIntervalLifted = 1000000.0f;

}  // namespace

Obj* MortarVolleyLauncherPrototypeInfo::CreateObject()
{
    return new MortarVolleyLauncher(this);
}

MortarVolleyLauncher::MortarVolleyLauncher(const MortarVolleyLauncherPrototypeInfo* info) : Mortar(info) {}

MortarVolleyLauncher::~MortarVolleyLauncher() = default;

bool MortarVolleyLauncher::SetFiring(bool on)
{
    if (on && !CanFire())
        on = false;
    m_isFiring = on;
    if (!on)
        return false;
    // The trigger is held every frame: a volley the interval refuses waits
    // whole for the next frame rather than firing its other points.
    if (m_timeSinceLastShot < 60.0f / m_firingRate)
        return false;
    m_curBarrelNum = 0;
    const float remembered = m_timeSinceLastShot;
    const int points = GetNumFirePoints();
    bool all = true;
    for (int i = 0; i < points; ++i)
    {
        // Shoot takes a shell whatever the charge: an empty one ends the
        // volley (the count would wrap).
        if (m_shellsInCurrentCharge == 0 || m_chargeState != 0)
        {
            all = false;
            break;
        }
        if (!Shoot())
            all = false;
        m_timeSinceLastShot = kVolleyIntervalLifted;
    }
    m_timeSinceLastShot = all ? 0.0f : remembered;
    return all;
}
