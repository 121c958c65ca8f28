/*
 * Flies a shell by evaluating a closed formula instead of stepping the physics body. The prototype
 * supplies the flight time and a blast wave, resolved from name to id in PostLoad. Each Update
 * advances the timer, then either removes the shell or moves it to PositionAt for that time. The
 * launch point and velocity must be set before the first Update, and together with the timer they
 * are what is saved.
 */
#include "Server/Objects/Guns/MortarShell.h"

#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Guns/ShellClassRecord.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

IMPLEMENT_PROTOTYPE_ONLY_RTCLASS(MortarShell, Shell)

bool MortarShellPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!ShellPrototypeInfo::LoadFromXML(doc, element))
        return false;
    SetCollisionKind(SIMPLE_COLLISION_BOX);
    ReadFloatAttribute(m_flyTime, element, "FlyTime");
    XmlGetAttributeString(m_blastWavePrototypeName, element, "BlastWavePrototype");
    return true;
}

void MortarShellPrototypeInfo::PostLoad()
{
    ShellPrototypeInfo::PostLoad();
    m_blastWavePrototypeId = G_PROTOTYPE_MANAGER && !m_blastWavePrototypeName.empty()
                                 ? G_PROTOTYPE_MANAGER->GetPrototypeId(m_blastWavePrototypeName)
                                 : -1;
    // The id is also -1 when there is no prototype manager, so a named blast wave is reported then
    // too. An empty name is accepted silently.
    if (m_blastWavePrototypeId == -1 && !m_blastWavePrototypeName.empty())
    {
        KLOG(LOG_LEVEL_ERROR, "Error: Unknown blast wave prototype name: '" + m_blastWavePrototypeName +
                                  "' for mortar shell '" + m_name + "'");
        QEL_ASSERT(!"Critical error, see log");
    }
}

Obj* MortarShellPrototypeInfo::CreateObject()
{
    return new MortarShell(this);
}

// The info must not be null: the flight time is read from it here. The timer runs from 0 up to
// that time.
MortarShell::MortarShell(const MortarShellPrototypeInfo* info)
    : Shell(info), m_lifeTime(0.0f, 0.0f, info->m_flyTime, 1.0f)
{
    // Moved only by its own update, yet counted as active.
    DisableBody();
    SetBodyEnabledMark(true);
    EnableCollision(false);
    SetNodeAction(1, true);
}

MortarShell::~MortarShell() = default;

MortarShellPrototypeInfo* MortarShell::GetPrototypeInfo() const
{
    return static_cast<MortarShellPrototypeInfo*>(Obj::GetPrototypeInfo());
}

CVector MortarShell::PositionAt(float t) const
{
    // Computed from the launch each time, so frame length adds no drift. A velocity of (0, 20, 30)
    // after 2 s gives 40 - 19.62 = 20.38 m up and 60 m along z.
    CVector p = m_initialPosition + m_initialVelocity * t;
    p.y -= 4.905f * t * t;
    return p;
}

void MortarShell::Update(float frameTime, int updateMode)
{
    Shell::Update(frameTime, updateMode);
    m_lifeTime.Update(frameTime);
    // The end is tested before moving, so a FlyTime of 0 removes the shell on its first update.
    if (!(m_lifeTime.Value.value < m_lifeTime.Max.value))
    {
        Remove();
        return;
    }
    const CVector p = PositionAt(m_lifeTime.Value.value);
    // The box needs this frame's step, which can be measured only before SetPosition overwrites
    // the old place.
    StretchShellBox(*this, p - GetPosition());
    SetPosition(p);
}

void MortarShell::Explode()
{
    const MortarShellPrototypeInfo* info = GetPrototypeInfo();
    if (info)
        RaiseShellBlastWave(info->m_blastWavePrototypeId, *this, GetGunObjId(), GetPosition());
}

bool MortarShell::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Shell::SaveRuntimeToXML(doc, element))
        return false;
    WriteFloatAttribute(element, "LifeTime", m_lifeTime.Value.value);
    WriteVectorAttribute(element, "InitialVelocity", m_initialVelocity);
    WriteVectorAttribute(element, "InitialPosition", m_initialPosition);
    return true;
}

bool MortarShell::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Shell::LoadRuntimeFromXML(doc, element))
        return false;
    float lifeTime = 0.0f;
    // Only the elapsed time is restored; the upper limit stays the one the constructor took from
    // the prototype.
    if (ReadFloatAttribute(lifeTime, element, "LifeTime"))
        m_lifeTime.Value.Set(lifeTime);
    XmlGetAttributeVector(element, "InitialVelocity", m_initialVelocity);
    XmlGetAttributeVector(element, "InitialPosition", m_initialPosition);
    return true;
}
