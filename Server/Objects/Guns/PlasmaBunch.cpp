/*
 * Flies a shell straight along its direction at a speed that climbs from zero to the prototype's
 * limit. Update advances the speed and the flight timer, removes the shell when the time is up,
 * and otherwise moves it by its own step, since the physics body is disabled. The current speed
 * and the elapsed time are saved, so a loaded shell resumes its acceleration where it stopped.
 */
#include "Server/Objects/Guns/PlasmaBunch.h"

#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Guns/ShellClassRecord.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <cmath>

IMPLEMENT_PROTOTYPE_ONLY_RTCLASS(PlasmaBunch, Shell)

bool PlasmaBunchPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!ShellPrototypeInfo::LoadFromXML(doc, element))
        return false;
    SetCollisionKind(SIMPLE_COLLISION_BOX);
    ReadFloatAttribute(m_velocity, element, "Velocity");
    ReadFloatAttribute(m_acceleration, element, "Acceleration");
    ReadFloatAttribute(m_flyTime, element, "FlyTime");
    XmlGetAttributeString(m_blastWavePrototypeName, element, "BlastWavePrototype");
    return true;
}

void PlasmaBunchPrototypeInfo::PostLoad()
{
    ShellPrototypeInfo::PostLoad();
    // The manager logs an unknown name.
    if (G_PROTOTYPE_MANAGER && !m_blastWavePrototypeName.empty())
        m_blastWavePrototypeId = G_PROTOTYPE_MANAGER->GetPrototypeId(m_blastWavePrototypeName);
}

Obj* PlasmaBunchPrototypeInfo::CreateObject()
{
    return new PlasmaBunch(this);
}

// The speed starts at 0 and gains Acceleration each second up to Velocity: with 50 and 100 it is
// at full speed after 2 s. The info must not be null.
PlasmaBunch::PlasmaBunch(const PlasmaBunchPrototypeInfo* info)
    : Shell(info), m_speed(0.0f, 0.0f, info->m_velocity, info->m_acceleration),
      m_lifeTime(0.0f, 0.0f, info->m_flyTime, 1.0f)
{
    DisableBody();
    SetBodyEnabledMark(true);
    EnableCollision(false);
    SetNodeAction(1, true);
}

PlasmaBunch::~PlasmaBunch() = default;

PlasmaBunchPrototypeInfo* PlasmaBunch::GetPrototypeInfo() const
{
    return static_cast<PlasmaBunchPrototypeInfo*>(Obj::GetPrototypeInfo());
}

void PlasmaBunch::Update(float frameTime, int updateMode)
{
    Shell::Update(frameTime, updateMode);
    const float dt = frameTime;
    m_speed.Update(dt);
    m_lifeTime.Update(dt);
    if (!(m_lifeTime.Value.value < m_lifeTime.Max.value))
    {
        Remove();
        return;
    }
    const float s = m_speed.Value.value;
    const CVector from = GetPosition();
    // The step uses the speed just updated: 40 m/s over 0.05 s moves the shell 2 m.
    const CVector p = from + GetDirection() * (dt * s);
    StretchShellBox(*this, p - from);
    const CVector v = GetLinearVelocity();
    // Rescales the reported velocity to the current speed and keeps its direction: (0, 0, 10) at
    // speed 40 becomes (0, 0, 40). The small term prevents a division by zero, so a zero velocity
    // stays zero.
    SetLinearVelocity(v * (s / std::sqrt(v.LengthSq() + 1.1920929e-7f)));
    SetPosition(p);
}

bool PlasmaBunch::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Shell::SaveRuntimeToXML(doc, element))
        return false;
    WriteFloatAttribute(element, "Velocity", m_speed.Value.value);
    WriteFloatAttribute(element, "LifeTime", m_lifeTime.Value.value);
    return true;
}

bool PlasmaBunch::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Shell::LoadRuntimeFromXML(doc, element))
        return false;
    float value = 0.0f;
    // Here the key holds the current speed, whereas the prototype's key of the same name holds the
    // limit.
    if (ReadFloatAttribute(value, element, "Velocity"))
        m_speed.Value.Set(value);
    if (ReadFloatAttribute(value, element, "LifeTime"))
        m_lifeTime.Value.Set(value);
    return true;
}
