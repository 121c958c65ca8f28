// Vehicle: the script weapon mode (guns kept turned at the script's target,
// pointed and dispointed reports), burst fire with its shared hold timer,
// one named part's trigger and the player's recharge sound.
#include "Server/Objects/Vehicle.h"

#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/ProcessManager.h"
#include "Server/Objects/Guns/CompoundGun.h"
#include "Server/Objects/Guns/Gun.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Random.h"
#include "core/Timer.h"
#include "plugins/SoundDevice.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/SoundsServer.h"

namespace {

// Turns a vehicle's guns to the script's aim point, reports when one comes onto or leaves it, and
// fires in timed bursts. The kernel clock, read as 0 when there is no timer, drives the bursts;
// StartBurstTimer and FireInBursts share its start time, length and firing flag. SetPartFiring
// works one part directly, outside that timer.
uint32_t WeaponsKernelMs()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? timer->GetTime() : 0u;
}

AIParam WeaponsIdParam(int id)
{
    AIParam value;
    value.SetId(id);
    return value;
}

}  // namespace

void Vehicle::UpdateCustomGuns(float dt)
{
    // Turning comes first so that the test below follows this frame's turn.
    TurnWeaponsTowards(GetCustomControlWeaponsAimPoint(), dt);
    UpdateCustomGunPointing();
}

void Vehicle::UpdateCustomGunPointing()
{
    const CVector point = GetCustomControlWeaponsAimPoint();
    for (const auto& entry : m_parts)
    {
        bool pointed = false;
        if (Gun* gun = dynamic_cast<Gun*>(entry.second))
            pointed = gun->IsAimedAt(point);
        else if (CompoundGun* compound = dynamic_cast<CompoundGun*>(entry.second))
            pointed = compound->IsAimedAt(point);
        else
            continue;
        const int gunId = entry.second->GetId();
        auto found = m_gunPointed.find(gunId);
        // A gun without an entry counts as not pointed: if it is already aimed it reports at once,
        // if not it stays silent.
        const bool before = found != m_gunPointed.end() && found->second;
        if (pointed != before)
            SendEvent(pointed ? GE_CUSTOM_GUN_POINTED : GE_CUSTOM_GUN_DISPOINTED, 0.0f, WeaponsIdParam(GetId()),
                      WeaponsIdParam(gunId));
        m_gunPointed[gunId] = pointed;
    }
}

void Vehicle::StartBurstTimer(int msc)
{
    // A negative hold is no hold: unsigned, -1 would hold for 49 days.
    if (msc < 0)
        msc = 0;
    m_burstHoldMs = msc;
    // Starting from not firing makes the first flip, once the hold has run out, begin a burst
    // rather than a pause.
    m_burstFiring = false;
    m_burstStartTime = WeaponsKernelMs();
    m_burstLength = uint32_t(msc);
}

void Vehicle::FireInBursts(bool enable, float dt, Obj* target)
{
    // The last order stays readable for the role that gave it.
    m_firingInBursts = enable;
    m_burstTargetId = enable && target ? target->GetId() : -1;
    bool fire = false;
    if (enable)
    {
        const uint32_t now = WeaponsKernelMs();
        // Unsigned subtraction stays right when the clock wraps: a start of 4294967290 and a
        // present time of 10 give 16.
        if (now - m_burstStartTime > m_burstLength)
        {
            m_burstStartTime = now;
            m_burstFiring = !m_burstFiring;
            if (m_burstFiring)
            {
                // The upper bound itself is not reached: with 500 and 1500, a draw of 1200 gives
                // 500 + 200 = 700.
                const uint32_t low = uint32_t(g_GlobalProperties.m_minBurstTime);
                const uint32_t high = uint32_t(g_GlobalProperties.m_maxBurstTime);
                // Data without a span between the two fires for the shorter.
                m_burstLength = high > low ? low + uint32_t(EngineRand()) % (high - low) : low;
            }
            else
                m_burstLength = uint32_t(g_GlobalProperties.m_timeBetweenBursts);
        }
        fire = m_burstFiring;
    }
    // Called with false as well, so pauses and a disabled order reach the guns.
    FireAtTarget(fire, dt, target);
}

bool Vehicle::SetPartFiring(const CStr& partName, bool fire)
{
    if (partName.empty())
        return false;
    VehiclePart* part = GetPartByName(partName);
    if (!part)
        return false;
    if (CompoundGun* compound = dynamic_cast<CompoundGun*>(part))
    {
        compound->SetTargetIds(m_targetId, m_lockedTargetId);
        compound->SetFiring(fire);
        return true;
    }
    if (Gun* gun = dynamic_cast<Gun*>(part))
    {
        // A rocket launcher follows the locked target, another gun the current one; the id is set
        // before firing starts.
        gun->SetTargetId(gun->IsKindOf("RocketLauncher") ? m_lockedTargetId : m_targetId);
        gun->SetFiring(fire);
    }
    // True means the part exists, even if it is no gun and nothing was fired.
    return true;
}

void Vehicle::PlayRechargeSound()
{
    if (!m_isPlayerVehicle || !g_Kernel || !g_Kernel->GetClient() || !g_Kernel->GetClient()->snd_Enable.GetBool())
        return;
    SoundDevice* device = ServerSoundDevice();
    // While the last voice still plays no second one is started over it.
    if (m_rechargeSoundId != -1 && device && device->IsVoicePlaying(m_rechargeSoundId))
        return;
    m_rechargeSoundId = -1;
    ServerHost* host = GetServerHost();
    ResourceServer* sounds = host ? host->GetServers().sounds : nullptr;
    const int item = sounds ? sounds->GetItemByName("S_RECHARGE_WEAPON", true) : -1;
    if (item == -1)
        return;
    int handle = -1;
    if (!sounds->QueryItem(item, SOUND_QUERY_FIRST_SOUND, &handle))
        handle = -1;
    if (handle != -1 && device)
        m_rechargeSoundId = device->PlaySound(handle, 0);
}
