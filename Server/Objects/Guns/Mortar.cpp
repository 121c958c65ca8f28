/*
 * Turns a target point into a launch direction and lets the base gun do the turning and the aim
 * test. GetAimPoint asks GetBallisticDirection for the arc, which solves for two flight times and
 * has SolveElevation turn each into an elevation checked by GetMissDistance. Fire then gives the
 * shell its starting point and velocity, from which the shell computes its own flight.
 */
#include "Server/Objects/Guns/Mortar.h"

#include "Server/Objects/DamageInfo.h"
#include "Server/Objects/Guns/MortarShell.h"
#include "Server/Objects/Guns/ShellClassRecord.h"
#include "core/XmlAttributes.h"
#include "scene/SgNode.h"

#include <cmath>
#include <utility>

IMPLEMENT_PROTOTYPE_ONLY_RTCLASS(Mortar, Gun)

namespace {

const float kMortarG2 = 96.23611f;       // 9.81²
const float kMortarTwoOverG2 = 0.020782221f;
const float kMortarHalfG = 4.905f;
const float kMortarNoArc = 1e10f;

// Azimuth is measured from +z towards +x, matching atan2(d.x, d.z) below; zero angles give (0, 0,
// 1). The result has unit length.
CVector MortarDirection(float azimuth, float elevation)
{
    return CVector(std::sin(azimuth) * std::cos(elevation), std::sin(elevation),
                   std::cos(azimuth) * std::cos(elevation));
}

}  // namespace

MortarPrototypeInfo::MortarPrototypeInfo()
{
    m_damageType = DAMAGE_BLAST;
    m_withShellsPoolLimit = true;
}

bool MortarPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!GunPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_initialVelocity, element, "InitialVelocity");
    return true;
}

Obj* MortarPrototypeInfo::CreateObject()
{
    return new Mortar(this);
}

Mortar::Mortar(const MortarPrototypeInfo* info) : Gun(info) {}

Mortar::~Mortar() = default;

MortarPrototypeInfo* Mortar::GetPrototypeInfo() const
{
    return static_cast<MortarPrototypeInfo*>(Obj::GetPrototypeInfo());
}

float Mortar::GetMissDistance(const CVector& origin, const CVector& target, float azimuth, float flightTime,
                              float elevation) const
{
    // The speed comes from the prototype, not from a parameter, so SolveElevation's checks hold
    // only when its speed equals InitialVelocity, as it does when GetAimPoint calls.
    const MortarPrototypeInfo* info = GetPrototypeInfo();
    const float v = info ? info->m_initialVelocity : 0.0f;
    CVector p = origin + MortarDirection(azimuth, elevation) * (v * flightTime);
    p.y -= kMortarHalfG * flightTime * flightTime;
    return (p - target).Length();
}

float Mortar::SolveElevation(const CVector& origin, const CVector& target, float azimuth, float tSquared,
                             float horizontal, float speed) const
{
    if (tSquared < 0.0f)
        return kMortarNoArc;
    const float t = std::sqrt(tSquared);
    // The cosine of the elevation: horizontal distance over the path speed * t. Above 1 the shell
    // could not cover the distance in that time.
    const float c = (1.0f / speed) / t * horizontal;
    if (std::fabs(c) > 1.0f)
        return kMortarNoArc;
    // The cosine is the same for an upward and a downward launch, and acos gives the upward one,
    // so the sign is settled by trying both against the target.
    float e = std::acos(c);
    // The target lies below the launch line: the arc leaves downwards.
    if (GetMissDistance(origin, target, azimuth, t, e) > 3.0f)
        e = -e;
    if (GetMissDistance(origin, target, azimuth, t, e) > 5.0f)
        return kMortarNoArc;
    return e;
}

CVector Mortar::GetBallisticDirection(const CVector& current, const CVector& origin, const CVector& target,
                                      float speed)
{
    const CVector d = target - origin;
    const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
    const float full = d.Length();
    const float azimuth = std::atan2(d.x, d.z);
    const float D = d.y * 9.81f - speed * speed;
    // With T the squared flight time, the arc obeys (g²/4)T² + D·T + full² = 0, and K is its
    // discriminant. A negative K means that no launch angle reaches the target at this speed.
    const float K = D * D - full * full * kMortarG2;
    if (K < 0.0f)
        return current;
    const float M = std::sqrt(K);
    // At 50 m/s and a level target 200 m away the roots are about 84.2 and 19.8, or 9.2 s and 4.4
    // s of flight, giving elevations of about 64 and 26 degrees.
    float e1 = SolveElevation(origin, target, azimuth, (M - D) * kMortarTwoOverG2, horizontal, speed);
    float e2 = SolveElevation(origin, target, azimuth, (-D - M) * kMortarTwoOverG2, horizontal, speed);
    // The lower elevation goes first. The no-arc marker is huge, so a lone usable solution also
    // ends up in e1.
    if (e2 < e1)
        std::swap(e1, e2);
    if (e1 != kMortarNoArc && IsElevationWithinStops(MortarDirection(azimuth, e1)))
        return MortarDirection(azimuth, e1);
    if (e2 != kMortarNoArc && IsElevationWithinStops(MortarDirection(azimuth, e2)))
        return MortarDirection(azimuth, e2);
    // Neither arc fits the stops, so the lower one is returned all the same.
    if (e1 != kMortarNoArc)
        return MortarDirection(azimuth, e1);
    return current;
}

CVector Mortar::GetAimPoint(const CVector& point)
{
    const CVector origin = m_barrel ? m_barrel->m_worldPosition : GetModelOrigin();
    const MortarPrototypeInfo* info = GetPrototypeInfo();
    const float speed = info ? info->m_initialVelocity : 0.0f;
    // The base gun aims in a straight line, so it gets a far point on the launch direction instead
    // of the target itself.
    return origin + GetBallisticDirection(GetFireDirection(), origin, point, speed) * 1000.0f;
}

void Mortar::TurnToPoint(const CVector& point, float dt)
{
    Gun::TurnToPoint(GetAimPoint(point), dt);
}

bool Mortar::IsAimedAt(const CVector& point)
{
    return Gun::IsAimedAt(GetAimPoint(point));
}

void Mortar::Fire()
{
    MortarShell* shell = dynamic_cast<MortarShell*>(LaunchShell());
    if (!shell)
        return;
    const MortarPrototypeInfo* info = GetPrototypeInfo();
    const CVector u = GetFireDirection();
    // The shell computes its flight from this velocity and the initial position, both zero until
    // set here.
    shell->SetInitialVelocity(u * (info ? info->m_initialVelocity : 0.0f));
    shell->SetInitialPosition(GetFirePosition());
    shell->SetPosition(shell->GetInitialPosition());
    shell->SetDirection(u);
}
