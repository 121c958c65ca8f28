// Gun: its run-time keys, its map passage, the cinematic fade-in it
// listens to and what hiding it does to the trigger.
#include "Server/Objects/Guns/Gun.h"

#include "Server/DynamicScene.h"
#include "Server/ProcessManager.h"
#include "core/CheckedAttributes.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "scene/SgNode.h"

#include <climits>
#include <cstdint>
#include <cstdio>

namespace {

// Counts go out as unsigned text, so one above 2147483647 does not turn negative, which
// GunReadCount would refuse on loading.
void GunWriteUnsigned(XmlNode* element, const char* name, uint32_t value)
{
    // The largest value, 4294967295, takes ten digits and a terminator, so 16 characters hold it.
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    WriteStringAttribute(element, name, CStr(text));
}

// A saved count: a whole number from 0 to the largest count, read by the
// checked 64-bit reader (which names a refusal), then held to 32 bits.
bool GunReadCount(XmlNode* element, const char* name, uint32_t& out)
{
    int64_t value = 0;
    if (!ReadInt64Checked(value, element, name, "Gun"))
        return false;
    // The range is tested before narrowing: a bare cast would turn -1 into 4294967295 and
    // 4294967296 into 0. A refused value leaves out untouched, so a member passed here keeps what
    // it had.
    if (value < 0 || value > int64_t(UINT32_MAX))
    {
        WarnValue("Gun", name, XmlAttributeText(element, name, nullptr), "is not a count, refused");
        return false;
    }
    out = uint32_t(value);
    return true;
}

}  // namespace

bool Gun::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehiclePart::LoadRuntimeFromXML(doc, element))
        return false;
    const char* const kOwner = "Gun";
    ReadObjectId(m_targetId, element, "TargetId", kOwner);
    GunReadCount(element, "CurBarrelNum", m_curBarrelNum);
    // The present rotation is the starting value. It is stored again only if the read succeeds: on
    // the barrel node or, while there is none, in the pending fields.
    Quaternion rotation = m_barrel ? m_barrel->GetRotation() : m_pendingBarrelRotation;
    if (ReadFiniteQuaternion(rotation, element, "BarrelNodeRotation", kOwner))
    {
        if (m_barrel)
            m_barrel->SetRotation(rotation);
        else
        {
            // Made by the second post-load step, which applies it then.
            m_pendingBarrelRotation = rotation;
            m_hasPendingBarrelRotation = true;
        }
    }
    // Any whole number: a script may store any state.
    ReadIntInRange(m_chargeState, element, "ChargeState", INT_MIN, INT_MAX, kOwner);
    ReadFiniteFloat(m_currentReChargingTime, element, "CurrentReChargingTime", kOwner);
    // The charge is read into a local because it is applied through its setter; a failed read
    // skips the setter.
    uint32_t shells = 0;
    if (GunReadCount(element, "ShellsInCurrentCharge", shells))
        SetShellsInCurrentCharge(shells);
    GunReadCount(element, "ShellsInPool", m_shellsInPool);
    XmlGetAttributeBool(m_isFiring, element, "IsFiring");
    XmlGetAttributeBool(m_wasShot, element, "WasShot");
    XmlGetAttributeBool(m_justShot, element, "JustShot");
    return true;
}

bool Gun::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehiclePart::SaveRuntimeToXML(doc, element))
        return false;
    WriteIntAttribute(element, "TargetId", m_targetId);
    GunWriteUnsigned(element, "CurBarrelNum", m_curBarrelNum);
    // The key is written only with a barrel node. Four decimals are kept, so each component can
    // come back up to 0.00005 off.
    if (m_barrel)
    {
        const Quaternion& q = m_barrel->GetRotation();
        char text[96];
        std::snprintf(text, sizeof text, "%.4f %.4f %.4f %.4f", q.x, q.y, q.z, q.w);
        WriteStringAttribute(element, "BarrelNodeRotation", CStr(text));
    }
    WriteIntAttribute(element, "ChargeState", m_chargeState);
    WriteFloatAttribute(element, "CurrentReChargingTime", m_currentReChargingTime);
    GunWriteUnsigned(element, "ShellsInCurrentCharge", m_shellsInCurrentCharge);
    GunWriteUnsigned(element, "ShellsInPool", m_shellsInPool);
    WriteBoolAttribute(element, "IsFiring", m_isFiring);
    WriteBoolAttribute(element, "WasShot", m_wasShot);
    WriteBoolAttribute(element, "JustShot", m_justShot);
    return true;
}

// Only the pointer is dropped; nothing is deleted here. Afterwards the code that tests m_barrel
// takes its branch for a gun without a node, so saving, for one, leaves out the barrel rotation.
void Gun::SetPassed()
{
    VehiclePart::SetPassed();
    m_barrel = nullptr;
}

void Gun::PostLoadStep1()
{
    VehiclePart::PostLoadStep1();
    // Without a player or a process manager no subscription is posted; the base class's step has
    // still run.
    if (!g_Player || !g_ProcessManager)
        return;
    AIParam event;
    event.SetId(GE_CINEMATIC_ENTER_FADE_IN);
    g_ProcessManager->PostEvent(GE_SUBSCRIBE, g_Player->GetId(), GetId(), 0.0f, event, AIParam(), 1);
}

int Gun::ProcessEvent(const GameEventRecord& event)
{
    // The base class sees the event first, and its answer stands for other events. The fade-in
    // returns 1 whatever the base answered.
    const int handled = VehiclePart::ProcessEvent(event);
    if (event.m_eventId != GE_CINEMATIC_ENTER_FADE_IN)
        return handled;
    StopFiringAnimation();
    return 1;
}

void Gun::DisableUpdating()
{
    VehiclePart::DisableUpdating();
    m_isFiring = false;
    // A large elapsed time lets the next interval test pass: MortarVolleyLauncher, for one,
    // refuses while this is below 60 / m_firingRate, which is 2 at a rate of 30.
    m_timeSinceLastShot = 1000.0f;
    UpdateBarrelAnimation();
}
