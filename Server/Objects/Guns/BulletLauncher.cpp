/*
 * Fires shots made of one or more ray bullets scattered inside a cone, and hangs a tracer effect
 * on some of them. The prototype info reads the bullet count, the scatter angle and the tracer
 * settings; the gun copies the first two at construction and looks up the tracer settings for each
 * bullet. Fire launches, turns and sizes the bullets one by one and then hands each to
 * AttachTracer, whose counter runs on from shot to shot. The scatter is kept as an angle, but the
 * property system sees it as an accuracy, where 100 means no scatter.
 */
#include "Server/Objects/Guns/BulletLauncher.h"

#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Guns/Bullet.h"
#include "Server/Objects/Guns/ShellClassRecord.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/PropertyIds.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "scene/SgNode.h"

#include <algorithm>

IMPLEMENT_PROTOTYPE_ONLY_RTCLASS(BulletLauncher, Gun)

PropertyTable BulletLauncher::s_properties(&Gun::s_properties);

namespace {

// Pi / 180 turns degrees into radians, and the half turns the cone's full opening into the angle
// from its axis: a GroupingAngle of 10 is stored as about 0.0873.
const float kBulletGroupingPerDegree = 0.017453292f * 0.5f;
// How far ahead of the fire point a tracer starts.
const float kTracerLead = 20.0f;

// A point taken through a matrix of row vectors.
CVector BulletPointThrough(const CMatrix& m, const CVector& p)
{
    // The fourth row holds the translation, so it is added once to each coordinate.
    return CVector(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                   p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                   p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]);
}

float MaxGroupingAngle()
{
    return g_GlobalProperties.m_maxGroupingAngle;
}

}  // namespace

bool BulletLauncherPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!GunPrototypeInfo::LoadFromXML(doc, element))
        return false;
    // Read into a signed int so that a negative count can still be recognised before the cast.
    int bullets = int(m_numBulletsInShot);
    if (ReadIntAttribute(bullets, element, "NumBulletsInShot"))
    {
        // A negative count would wrap to billions of bullets a shot.
        if (bullets >= 0)
            m_numBulletsInShot = uint32_t(bullets);
        else
            KLOG(LOG_LEVEL_INFO, "Warning: negative NumBulletsInShot ignored for " + Describe());
    }
    float degrees = 0.0f;
    ReadFloatAttribute(degrees, element, "GroupingAngle");
    m_groupingAngle = degrees * kBulletGroupingPerDegree;
    // Written as a negated range test so that a NaN, which fails every comparison, is reported
    // too. The angle is not corrected here; GetGroupingAngle limits it when a shot needs it.
    if (!(m_groupingAngle >= 0.0f && m_groupingAngle <= MaxGroupingAngle()))
        AssertFailed("m_groupingAngle >= 0.f && m_groupingAngle <= G_GLOB_PROP.m_maxGroupingAngle", __FILE__,
                     __LINE__);
    ReadIntAttribute(m_tracerRange, element, "TracerRange");
    XmlGetAttributeString(m_tracerEffect, element, "TracerEffect");
    return true;
}

Obj* BulletLauncherPrototypeInfo::CreateObject()
{
    return new BulletLauncher(this);
}

float BulletLauncherPrototypeInfo::GetShellDamage() const
{
    // The damage belongs to the whole shot and is shared out: 30 over 6 bullets is 5 each. The
    // test for zero bullets avoids a division by zero.
    return m_numBulletsInShot ? m_damage / float(m_numBulletsInShot) : 0.0f;
}

BulletLauncher::BulletLauncher(const BulletLauncherPrototypeInfo* info)
    : Gun(info), m_numBulletsInShot(info->m_numBulletsInShot), m_groupingAngle(info->m_groupingAngle)
{
}

BulletLauncher::~BulletLauncher() = default;

BulletLauncherPrototypeInfo* BulletLauncher::GetPrototypeInfo() const
{
    return static_cast<BulletLauncherPrototypeInfo*>(Obj::GetPrototypeInfo());
}

float BulletLauncher::GetShellDamage()
{
    // Uses the gun's own damage and bullet count, not the prototype's, so changes made to this gun
    // are counted.
    return m_numBulletsInShot ? m_damage / float(m_numBulletsInShot) : 0.0f;
}

float BulletLauncher::AccuracyFromAngle(float angle)
{
    const float maximum = MaxGroupingAngle();
    // No scatter allowed at all: every gun is perfectly accurate (0 / 0
    // would reach the saves as NaN).
    if (!(maximum > 0.0f))
        return 100.0f;
    // With a maximum of 0.2, an angle of 0.05 gives 100 - 25 = 75.
    return 100.0f - angle / maximum * 100.0f;
}

float BulletLauncher::AngleFromAccuracy(float accuracy)
{
    const float maximum = MaxGroupingAngle();
    // The inverse of AccuracyFromAngle: 75 with a maximum of 0.2 gives 0.2 - 0.15 = 0.05. With a
    // maximum of 0 each accuracy gives the angle 0.
    return maximum - accuracy * maximum * 0.01f;
}

float BulletLauncher::GetGroupingAngle() const
{
    // The stored angle may lie outside the range, since the property accepts any accuracy: 120
    // with a maximum of 0.2 stores -0.04, which is fired as 0. The inner max keeps the upper limit
    // from falling below the lower one.
    return std::min(std::max(m_groupingAngle, 0.0f), std::max(MaxGroupingAngle(), 0.0f));
}

float BulletLauncher::GetAccuracy() const
{
    return std::min(std::max(AccuracyFromAngle(m_groupingAngle), 0.0f), 100.0f);
}

void BulletLauncher::RegisterPropertyNames()
{
    s_properties.RegisterProperty("Accuracy", PropertyIds::Accuracy, PROPERTY_SAVE_IF_CHANGED);
}

bool BulletLauncher::SetPropertyById(int id, const AIParam& value)
{
    if (id != PropertyIds::Accuracy)
        return Gun::SetPropertyById(id, value);
    m_groupingAngle = AngleFromAccuracy(value.AsFloat());
    return true;
}

bool BulletLauncher::GetPropertyValueById(int id, AIParam& value)
{
    if (id != PropertyIds::Accuracy)
        return Gun::GetPropertyValueById(id, value);
    // Left unlimited, unlike GetAccuracy, because gadgets read this value, add to it and write it
    // back. From 95, adding 10 gives 105 and removing it gives 95 again; a limit of 100 would
    // leave 90.
    value.SetFloat(AccuracyFromAngle(m_groupingAngle));
    return true;
}

bool BulletLauncher::GetDefaultPropertyValueById(int id, AIParam& value)
{
    if (id != PropertyIds::Accuracy)
        return Gun::GetDefaultPropertyValueById(id, value);
    const BulletLauncherPrototypeInfo* info = GetPrototypeInfo();
    value.SetFloat(AccuracyFromAngle(info ? info->m_groupingAngle : 0.0f));
    return true;
}

void BulletLauncher::Fire()
{
    PhysicObj* owner = GetOwner();
    for (uint32_t i = 0; i < m_numBulletsInShot; ++i)
    {
        // The shot counts once, whatever the bullets.
        Bullet* bullet = dynamic_cast<Bullet*>(LaunchShell(i == 0));
        // A launch that yields no bullet costs only that bullet; the loop goes on with the rest.
        if (!bullet)
            continue;
        CVector direction;
        // Each bullet draws its own direction around the same fire direction, which is what
        // spreads the shot.
        RandomDirectionInCone(direction, GetFireDirection(), GetGroupingAngle());
        bullet->SetDirection(direction);
        bullet->SetRayLength(m_firingRange);
        bullet->SetFirePoint(m_curBarrelNum);
        if (owner && owner->GetSpace())
            bullet->SetSpace(owner->GetSpace());
        // Comes after SetDirection, because the tracer's start is worked out from the bullet's
        // final direction.
        AttachTracer(*bullet);
    }
    // With no bullets the loop never reaches LaunchShell, so the shot is counted here.
    if (m_numBulletsInShot == 0)
        CountShotStatistics();
}

void BulletLauncher::AttachTracer(Bullet& bullet)
{
    const BulletLauncherPrototypeInfo* info = GetPrototypeInfo();
    if (!info || info->m_tracerRange <= 0 || info->m_tracerEffect.empty() || !m_barrel)
        return;
    // Counts bullets, not shots: with a TracerRange of 3 and two bullets a shot, the first tracer
    // goes to the first bullet of the second shot.
    if (++m_tracerCounter < info->m_tracerRange)
        return;
    m_tracerCounter = 0;
    SgNode* n = CreateSgNodeByName(info->m_tracerEffect, 0, CVector(1, 1, 1), nullptr, true);
    QEL_ASSERT(n);
    if (!n)
        return;
    m_barrel->AddChild(n);
    const CVector start = bullet.GetPosition() + bullet.GetDirection() * kTracerLead;
    // The start point is in world space, but the node is a child of the barrel, so the point is
    // taken through the inverse of the barrel's world matrix.
    n->SetPosition(BulletPointThrough(GetBarrelWorldMatrix().Invert(), start));
    bullet.SetTracer(n);
}
