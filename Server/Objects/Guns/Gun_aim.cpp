// Gun: turning body and barrel towards a point, whether the gun is aimed,
// its yaw limits and the line-of-fire tests.
#include "Server/Objects/Guns/Gun.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "core/GeomRay.h"
#include "core/GeomTransform.h"
#include "core/MatrixTransform.h"
#include "ode/OdeLayer.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgNode.h"

#include <algorithm>
#include <cmath>

namespace {

const float kAimPi = 3.1415927f;
const float kAimTwoPi = 6.2831855f;
const float kAimDeadBand = 1e-6f;

// Takes off or adds a single turn, so it suits sums of two angles that are each within half a
// turn. For example 3.5 becomes about -2.783.
float AimWrap(float angle)
{
    if (angle > kAimPi)
        angle -= kAimTwoPi;
    else if (angle < -kAimPi)
        angle += kAimTwoPi;
    return angle;
}

// Differences within a millionth count as zero, which keeps rounding noise from choosing a turning
// direction.
int AimSign(float value)
{
    return value > kAimDeadBand ? 1 : (value < -kAimDeadBand ? -1 : 0);
}

// The small term under the root avoids a division by zero: a zero vector stays zero instead of
// becoming invalid.
CVector AimNormalised(const CVector& v)
{
    return v * (1.0f / std::sqrt(v.LengthSq() + 1.1920929e-7f));
}

float AimClamp(float value, float low, float high)
{
    return std::min(high, std::max(low, value));
}

CMatrix AimMatrixOf(const Quaternion& rotation, const CVector& position)
{
    CMatrix m;
    m.SetFromQuaternionAndPosition(rotation, position);
    return m;
}

// The two rays of the line-of-fire tests, shared by every gun; made on
// first use.
struct AimSharedRays
{
    GeomRay* lineOfFire = nullptr;
    GeomRay* target = nullptr;
    ~AimSharedRays() { Release(); }
    // Clearing the pointers matters twice: the destructor can run after an explicit release
    // without deleting again, and AimPlaceRay sees null and makes a new ray.
    void Release()
    {
        delete lineOfFire;
        delete target;
        lineOfFire = target = nullptr;
    }
};

AimSharedRays& AimRays()
{
    static AimSharedRays rays;
    return rays;
}

// The slot is passed by reference so that a newly made ray stays in the shared pair. Position,
// direction and length are all set on each call because another gun may have used the ray last;
// the 1000 is only a starting length.
GeomRay* AimPlaceRay(GeomRay*& ray, const CVector& from, const CVector& direction, float length)
{
    if (!ray)
        ray = CreateGeomRay(nullptr, nullptr, 1000.0f);
    if (!ray)
        return nullptr;
    OdeLayer::dGeomSetPosition(ray->GetGeom(), from.x, from.y, from.z);
    ray->SetDirection(direction);
    ray->SetLength(length);
    return ray;
}

}  // namespace

void Gun::ShutdownRays()
{
    AimRays().Release();
}

// Matrices apply from left to right here: the barrel's own transform first, then that of the node
// it hangs under. Without a barrel the result is identity, not the gun's place, so GetAimOrigin
// and ComputeAim test m_barrel first.
CMatrix Gun::GetBarrelWorldMatrix() const
{
    if (!m_barrel)
        return CMatrix::Identity();
    // The gun's node stands in the world; its barrel hangs right under it.
    CMatrix world = AimMatrixOf(m_barrel->GetRotation(), m_barrel->GetPosition());
    if (const SgNode* node = GetNode())
        world = world * AimMatrixOf(node->GetRotation(), node->GetPosition());
    return world;
}

// An index past the list falls back to the barrel's origin. Without a barrel the point is returned
// untransformed, still in model space.
CMatrix Gun::GetFirePointMatrix(uint32_t index) const
{
    const GunPrototypeInfo* info = GetPrototypeInfo();
    CMatrix point = CMatrix::Identity();
    if (info && index < info->m_firePoints.size())
        point = info->m_firePoints[index];
    if (!m_barrel)
        return point;
    return point * GetBarrelWorldMatrix();
}

CVector Gun::GetFirePosition() const
{
    const CMatrix m = GetFirePointMatrix(m_curBarrelNum);
    return MatrixTranslation(m);
}

CVector Gun::GetFireDirection() const
{
    const CMatrix m = GetFirePointMatrix(m_curBarrelNum);
    // Row 1 is the fire point's Y axis in world space, so shots leave along Y and not along Z.
    return CVector(m.m[1][0], m.m[1][1], m.m[1][2]);
}

CVector Gun::GetAimOrigin() const
{
    if (m_barrel)
    {
        const CMatrix m = GetBarrelWorldMatrix();
        return MatrixTranslation(m);
    }
    if (const SgNode* node = GetNode())
        return node->GetPosition();
    return GetPosition();
}

// Yaw is zero along +Z and grows towards +X. The pitch is negated to match TurnToPoint, which
// rotates the barrel by minus the pitch.
void Gun::GetAimAngles(float& yaw, float& pitch) const
{
    const CVector f = GetModelDirection();
    yaw = std::atan2(f.x, f.z);
    pitch = 0.0f;
    if (m_barrel)
    {
        float a = 0, b = 0, c = 0;
        AimMatrixOf(m_barrel->GetRotation(), CVector(0, 0, 0)).GetEulerAngles(a, b, c);
        pitch = -b;
    }
}

// Works out the next yaw and pitch without moving anything, each at most one step of turning speed
// times dt from the current angle, apart from the clamping to the stops. It does write
// m_currentYaw, which IsWithinStopAngles reads later.
void Gun::ComputeAim(const CVector& point, float dt, float& yaw, float& pitch)
{
    const float s = m_turningSpeed * dt;
    CVector start = GetModelOrigin();
    if (m_barrel)
    {
        const CMatrix m = GetBarrelWorldMatrix();
        start = MatrixTranslation(m);
    }
    const CVector d = AimNormalised(point - start);
    const PhysicObj* owner = GetOwner();
    // The stops are relative to the carrier, so the world direction is first turned into the
    // owner's space.
    const CVector local = owner ? RotateVector(owner->GetRotation().GetInversed(), d) : d;

    float a = 0, b = 0, c = 0;
    AimMatrixOf(GetModelRotation(), CVector(0, 0, 0)).GetEulerAngles(a, b, c);
    // Yaw is compared with the stops in a frame shifted by the mounting offset; the offset is
    // taken off again when the result is stored.
    const float currentYaw = AimWrap(a + m_mountingYawOffset);
    float currentPitch = 0.0f;
    if (m_barrel)
    {
        AimMatrixOf(m_barrel->GetRotation(), CVector(0, 0, 0)).GetEulerAngles(a, b, c);
        currentPitch = -b;
    }

    float desired = AimWrap(std::atan2(local.x, local.z) + m_mountingYawOffset);
    // Stored before the clamp on purpose of the later test: this is the yaw the target calls for,
    // not the one reached, so a target outside the stops can be recognised.
    m_currentYaw = desired;
    const CVector f = GetModelDirection();
    const bool fullCircle = m_yawHighStop - m_yawLowStop > 6.2831845f;
    int sign = 0;
    // With a full circle the cross product's sign picks the shorter way round, even across the
    // half-turn seam. Facing +Z with the target towards +X it is negative, so the yaw grows.
    if (fullCircle)
        sign = AimSign(f.x * local.z - f.z * local.x);
    else
    {
        // With limited yaw the plain difference is used, so the gun travels through its permitted
        // arc and does not cut across the blocked one.
        desired = AimClamp(desired, m_yawLowStop, m_yawHighStop);
        sign = AimSign(AimWrap(std::atan2(f.x, f.z) + m_mountingYawOffset) - desired);
    }
    float newYaw = currentYaw - float(sign) * s;
    // A change of sign means the step passed the goal, so it lands on it. From 0.10 towards 0.12
    // with a step of 0.05 the sum is 0.15, and the yaw becomes 0.12.
    if (AimSign(currentYaw - desired) * AimSign(newYaw - desired) <= 0)
        newYaw = desired;
    if (!fullCircle)
        newYaw = AimClamp(newYaw, m_yawLowStop, m_yawHighStop);
    yaw = AimWrap(newYaw - m_mountingYawOffset);

    // The inner clamp guards asin, since rounding can push a unit vector's component slightly past
    // 1.
    const float desiredPitch = AimClamp(std::asin(AimClamp(local.y, -1.0f, 1.0f)), m_lowStop, m_highStop);
    float newPitch = desiredPitch - currentPitch >= 0.0f ? currentPitch + s : currentPitch - s;
    if (AimSign(newPitch - desiredPitch) * AimSign(currentPitch - desiredPitch) <= 0)
        newPitch = desiredPitch;
    pitch = AimClamp(newPitch, m_lowStop, m_highStop);
}

void Gun::TurnToPoint(const CVector& point, float dt)
{
    float yaw = 0, pitch = 0;
    ComputeAim(point, dt, yaw, pitch);
    // Quaternions take the half angle: the body turns about Y and the barrel about X, with the
    // pitch negated.
    SetGeomsRotation(Quaternion(0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f)));
    if (m_barrel)
        m_barrel->SetRotation(Quaternion(std::sin(-pitch * 0.5f), 0.0f, 0.0f, std::cos(-pitch * 0.5f)));
    if (!m_geoms.empty())
        OnGeomMoved(m_geoms.front()->GetGeom());
}

bool Gun::IsAimedAt(const CVector& point)
{
    const CVector d = AimNormalised(point - GetAimOrigin());
    const CVector f = AimNormalised(GetFireDirection());
    // A point straight behind the barrel gives no cross product either.
    return CrossProduct(f, d).Length() < 0.02f && DotProduct(f, d) > 0.0f;
}

// Judges the yaw last wanted by ComputeAim, so the answer is only as fresh as the last aiming
// call. Each stop gets a margin of 0.1 radian, about 5.7 degrees.
bool Gun::IsWithinStopAngles()
{
    if (m_yawHighStop - m_yawLowStop > 6.283184482025146f)
        return true;
    return m_currentYaw > m_yawLowStop - 0.1f && m_currentYaw < m_yawHighStop + 0.1f;
}

// The direction is expected in world space and of unit length, because its height is fed straight
// to asin.
bool Gun::IsElevationWithinStops(const CVector& direction)
{
    const PhysicObj* owner = GetOwner();
    const CVector local = owner ? RotateVector(owner->GetRotation().GetInversed(), direction) : direction;
    const float elevation = std::asin(AimClamp(local.y, -1.0f, 1.0f));
    return elevation >= m_lowStop && elevation <= m_highStop;
}

bool Gun::IsLineOfFireFree(const CVector& from, const CVector& delta, const CVector& target, const IdList& ignoredIds)
{
    GeomRay* ray = AimPlaceRay(AimRays().lineOfFire, from, AimNormalised(delta), delta.Length());
    if (!ray)
        return false;
    IgnoreObjectsFilter filter(std::vector<int>(ignoredIds.begin(), ignoredIds.end()));
    dContactGeom hit;
    if (!DynamicScene::TraceRay(ray, hit, false, false, false, false, &filter, true, false))
        return true;
    const CVector position(float(hit.pos[0]), float(hit.pos[1]), float(hit.pos[2]));
    // A hit at or beyond the target does not block; the slack is on squared distances. With the
    // target 10 away, a hit at 9.9996 passes (99.992 + 0.01 > 100), while one at 9.9 blocks.
    return (from - position).LengthSq() + 0.01f > (from - target).LengthSq();
}

void Gun::AppendSelfAndAncestors(IdList& ids) const
{
    ids.push_back(GetId());
    // The counter ends the walk after 64 parents, even if the chain should loop.
    int guard = 0;
    for (Obj* parent = GetParent(); parent && guard < 64; parent = parent->GetParent(), ++guard)
        ids.push_back(parent->GetId());
}

bool Gun::CanShootAt(const CVector& point, IdList ignoredIds)
{
    return CanShootFrom(GetFirePosition(), point, ignoredIds);
}

// The list is taken by value, so the gun's own ids are added to a copy and the caller's list stays
// unchanged. The range is checked before the costlier trace.
bool Gun::CanShootFrom(const CVector& from, const CVector& point, IdList ignoredIds)
{
    AppendSelfAndAncestors(ignoredIds);
    const CVector delta = point - from;
    if (delta.Length() > m_firingRange)
        return false;
    return IsLineOfFireFree(from, delta, point, ignoredIds);
}

float Gun::GetDamageAt(const CVector& point, const IdList& ignoredIds)
{
    return CanShootAt(point, ignoredIds) ? m_damage : 0.0f;
}

float Gun::GetDamageFrom(const CVector& from, const CVector& point, const IdList& ignoredIds)
{
    return CanShootFrom(from, point, ignoredIds) ? m_damage : 0.0f;
}

bool Gun::IsTargetInLineOfFire(int targetId)
{
    if (targetId == -1)
        return false;
    // Traces where the barrel points now, not towards the target, and starts at the aim origin
    // instead of the fire point.
    GeomRay* ray = AimPlaceRay(AimRays().target, GetAimOrigin(), AimNormalised(GetFireDirection()), m_firingRange);
    if (!ray)
        return false;
    dContactGeom hit;
    if (!DynamicScene::TraceRay(ray, hit, false, false, true, true, nullptr, true, false))
        return false;
    const PhysicBody* body = dynamic_cast<const PhysicBody*>(OdeLayer::dGeomGetObject(hit.g2));
    Obj* owner = body ? body->GetOwnerObj() : nullptr;
    // A hit wheel counts as a hit on its parent, so a vehicle's id matches when only its wheel is
    // in the way.
    if (owner && owner->IsKindOf("Wheel"))
        owner = owner->GetParent();
    return owner && owner->GetId() == targetId;
}
