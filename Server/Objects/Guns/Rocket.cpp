/*
 * Flies a homing shell by hand until its flight time is up, then hands it to the physics as a
 * falling body. Each Update() raises the speed and the life time, fades the velocity inherited
 * from the launcher, lets Home() turn the rocket along an arc, and flies the rest of the frame
 * straight. The launcher has to set target, directions and inherited velocity after construction,
 * since the constructor fills in only the prototype's values. Explode() raises the blast wave
 * whose id PostLoad() looked up.
 */
#include "Server/Objects/Guns/Rocket.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Guns/ShellClassRecord.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_PROTOTYPE_ONLY_RTCLASS(Rocket, Shell)

namespace {

// The inherited velocity fades by this much a second after the first.
const float kInheritedDecay = 20.0f;

CVector RocketNormalised(const CVector& v)
{
    // A zero vector comes back unchanged instead of being divided by 0.
    const float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : v;
}

}  // namespace

bool RocketPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!ShellPrototypeInfo::LoadFromXML(doc, element))
        return false;
    SetCollisionKind(SIMPLE_COLLISION_BOX);
    ReadFloatAttribute(m_velocity, element, "Velocity");
    ReadFloatAttribute(m_acceleration, element, "Acceleration");
    ReadFloatAttribute(m_minTurningRadius, element, "MinTurningRadius");
    ReadFloatAttribute(m_flyTime, element, "FlyTime");
    XmlGetAttributeString(m_blastWavePrototypeName, element, "BlastWavePrototype");
    return true;
}

void RocketPrototypeInfo::PostLoad()
{
    ShellPrototypeInfo::PostLoad();
    if (m_blastWavePrototypeName.empty())
        return;
    // A missing prototype manager counts like an unknown name: the id becomes -1, for which
    // RaiseShellBlastWave() makes nothing.
    m_blastWavePrototypeId = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(m_blastWavePrototypeName) : -1;
    if (m_blastWavePrototypeId == -1)
        KLOG(LOG_LEVEL_INFO, "Unknown blast wave prototype name: " + m_blastWavePrototypeName);
}

Obj* RocketPrototypeInfo::CreateObject()
{
    return new Rocket(this);
}

// Speed and life time both start at 0. With Velocity 40 and Acceleration 20 the rocket needs two
// seconds to reach top speed; the life time rises by 1 a second, so it counts seconds up to
// FlyTime.
Rocket::Rocket(const RocketPrototypeInfo* info)
    : Shell(info), m_velocity(0.0f, 0.0f, info->m_velocity, info->m_acceleration),
      m_lifeTime(0.0f, 0.0f, info->m_flyTime, 1.0f), m_minTurningRadius(info->m_minTurningRadius)
{
    // Moved by its own update while it flies.
    DisableBody();
    EnableUpdating();
    RelinkToCells();
    EnableCollision(false);
    SetNodeAction(1, true);
}

Rocket::~Rocket() = default;

RocketPrototypeInfo* Rocket::GetPrototypeInfo() const
{
    return static_cast<RocketPrototypeInfo*>(Obj::GetPrototypeInfo());
}

void Rocket::SetVelocity(const CVector& velocity)
{
    m_initVelValue = velocity.Length();
    // The zero direction makes the inherited part in Update() vanish, whatever tiny length is kept
    // beside it.
    m_initVelDir = m_initVelValue > 0.001f ? velocity * (1.0f / m_initVelValue) : CVector(0, 0, 0);
}

void Rocket::PostLoadStep1()
{
    Shell::PostLoadStep1();
    // A rocket whose flight time is already used up keeps its body, because physics moves it from
    // then on.
    if (!IsFalling())
        DisableBody();
}

void Rocket::Update(float frameTime, int updateMode)
{
    Shell::Update(frameTime, updateMode);
    const float dt = frameTime;
    // Already falling since an earlier frame: the body does the moving, and only the nose is
    // turned along its velocity. At rest the old direction stays.
    if (IsFalling())
    {
        const CVector v = GetLinearVelocity();
        if (v.Length() > 0.0f)
            SetDirection(RocketNormalised(v));
        return;
    }
    m_velocity.Update(dt);
    m_lifeTime.Update(dt);
    const CVector d = RocketNormalised(GetDirection());
    const float speed = m_velocity.Value.value;
    // The flight time ran out in this very frame. The body takes over at the current flight speed
    // along the nose, without the inherited velocity, and the next update enters the branch above.
    if (IsFalling())
    {
        EnableBody();
        SetLinearVelocity(d * speed);
        SetNodeAction(8, true);
        return;
    }
    if (m_lifeTime.Value.value > 1.0f)
        m_initVelValue = std::max(0.0f, m_initVelValue - kInheritedDecay * dt);
    const CVector inherited = m_initVelDir * m_initVelValue;
    // The target is given up for good once the heading has swung more than about 143 degrees
    // (cosine -0.8) away from the launch direction.
    if (m_withAngleLimit && DotProduct(m_initialDirection, d) < -0.8f)
        m_targetObjId = -1;
    // Home() changes both rotation and position, so direction and start point are read again after
    // it. Only the time its arc left over is flown straight; the inherited velocity acts for the
    // whole frame.
    const float arcTime = Home(d, dt);
    const CVector flown = RocketNormalised(GetDirection());
    const CVector from = GetPosition();
    const CVector to = from + flown * (speed * (dt - arcTime)) + inherited * dt;
    StretchShellBox(*this, to - from);
    SetPosition(to);
}

float Rocket::Home(const CVector& d, float dt)
{
    Obj* found = m_targetObjId != -1 && theObjects ? theObjects->GetEntityByObjId(m_targetObjId) : nullptr;
    PhysicObj* target = dynamic_cast<PhysicObj*>(found);
    if (!target || !target->IsAlive())
        return 0.0f;
    const CVector p = GetPosition();
    CVector e = target->GetNodePosition() - p;
    const int radiusId = target->GetPropertyTable() ? target->GetPropertyTable()->GetPropertyId("GadgetAntiMissileRadius")
                                                    : -1;
    AIParam radius;
    if (radiusId != -1 && target->GetPropertyValueById(radiusId, radius))
    {
        const float r = radius.AsFloat();
        // Inside the target's radius the rocket loses it for good: with a radius of 30 and a
        // distance of 25, 900 exceeds 625 and the id is cleared.
        if (r * r > e.LengthSq())
        {
            m_targetObjId = -1;
            return 0.0f;
        }
    }
    // Within 0.1 m the direction to the target is too short to steer by.
    if (!(e.LengthSq() > 0.01f))
        return 0.0f;
    e = RocketNormalised(e);
    CVector axis = CrossProduct(d, e);
    bool replaced = false;
    if (axis.LengthSq() < 0.0003f)
    {
        // Straight ahead or behind: any side will do.
        axis = RocketNormalised(CrossProduct(d, CVector(d.x + 1000.0f, axis.y, axis.z)));
        replaced = true;
    }
    // The clamp keeps rounding from pushing the cosine outside the range acos accepts.
    const float angle = std::acos(std::min(std::max(DotProduct(e, d), -0.999999f), 0.999999f));
    const float speed = m_velocity.Value.value;
    // Small deviations are left alone. This also drops the straight-ahead case of the replaced
    // axis, so that axis is used only for a target almost exactly behind.
    if (!(angle > 0.02f && speed > 1e-6f))
        return 0.0f;
    if (replaced)
        KLOG(LOG_LEVEL_INFO, "Changed normal!");
    const float R = m_minTurningRadius;
    // The turn is what the speed allows on a circle of radius R, but no more than the angle
    // needed. At speed 40, R 20 and dt 0.05 the limit is 0.1 rad; a target 0.04 rad off takes an
    // arc of 0.02 s and leaves 0.03 s for straight flight.
    const float turn = std::min(angle, speed / R * dt);
    const float arcTime = R / speed * turn;
    // Points from the rocket to the centre of the turning circle, on the target's side. Rotating
    // this offset about the centre p + c gives the end of the arc.
    const CVector c = RocketNormalised(CrossProduct(axis, d)) * R;
    Quaternion q;
    q.FromAxisAngle(RocketNormalised(axis), turn);
    Quaternion rotation = q * GetRotation();
    if (rotation.Norm() > 0.0f)
        rotation.Normalize();
    else
        rotation = Quaternion();
    SetRotation(rotation);
    SetPosition(p + c - RotateVector(q, c));
    return arcTime;
}

void Rocket::Explode()
{
    const RocketPrototypeInfo* info = GetPrototypeInfo();
    if (info)
        RaiseShellBlastWave(info->m_blastWavePrototypeId, *this, GetGunObjId(), GetBodyPosition());
}

bool Rocket::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Shell::SaveRuntimeToXML(doc, element))
        return false;
    WriteFloatAttribute(element, "Velocity", m_velocity.Value.value);
    WriteFloatAttribute(element, "LifeTime", m_lifeTime.Value.value);
    WriteVectorAttribute(element, "InitialDirection", m_initialDirection);
    WriteVectorAttribute(element, "InitVelDir", m_initVelDir);
    WriteFloatAttribute(element, "InitVelValue", m_initVelValue);
    WriteIntAttribute(element, "TargetObjId", m_targetObjId);
    return true;
}

bool Rocket::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Shell::LoadRuntimeFromXML(doc, element))
        return false;
    float value = 0.0f;
    if (ReadFloatAttribute(value, element, "Velocity"))
        m_velocity.Value.Set(value);
    if (ReadFloatAttribute(value, element, "LifeTime"))
        m_lifeTime.Value.Set(value);
    XmlGetAttributeVector(element, "InitialDirection", m_initialDirection);
    XmlGetAttributeVector(element, "InitVelDir", m_initVelDir);
    ReadFloatAttribute(m_initVelValue, element, "InitVelValue");
    ReadIntAttribute(m_targetObjId, element, "TargetObjId");
    return true;
}
