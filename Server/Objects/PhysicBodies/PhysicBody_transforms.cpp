// PhysicBody: the body's placement (its first geom, which rides on the
// owner's body) and the model's placement inside it (the inner geoms'
// origin shift and model rotation).
#include "Server/Objects/PhysicBodies/PhysicBody.h"

#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "core/GeomTransform.h"

#include <algorithm>
#include <cmath>

namespace {

// Direction getters turn this axis, so +z counts as ahead for both the body and its model.
const CVector kForward(0, 0, 1);

CVector LocalPosition(const Geom* inner)
{
    const dReal* p = dGeomGetPosition(inner->GetGeom());
    return CVector(float(p[0]), float(p[1]), float(p[2]));
}

Quaternion AxisTurn(const CVector& axis, float angle)
{
    Quaternion q;
    q.FromAxisAngle(axis, angle);
    return q;
}

}  // namespace

CVector PhysicBody::GetPosition() const
{
    if (m_geoms.empty())
        return CVector(0, 0, 0);
    const dReal* p = dGeomGetPosition(m_geoms.front()->GetGeom());
    return CVector(float(p[0]), float(p[1]), float(p[2]));
}

Quaternion PhysicBody::GetRotation() const
{
    return m_geoms.empty() ? Quaternion() : m_geoms.front()->GetQuaternion();
}

CVector PhysicBody::GetDirection() const
{
    return RotateVector(GetRotation(), kForward);
}

// The shift is what the first inner geom's position has beyond its record: a geom at (0, 3, 0)
// with a record at (0, 1, 0) gives (0, 2, 0). The first pair answers for the whole body, since
// SetGeomOrigin adds one shift to all pairs.
CVector PhysicBody::GetGeomOrigin() const
{
    if (m_geoms.empty() || m_geomInfos.empty() || !m_geoms.front()->GetInner())
        return CVector(0, 0, 0);
    return LocalPosition(m_geoms.front()->GetInner()) - m_geomInfos.front().m_position;
}

void PhysicBody::SetGeomOrigin(const CVector& shift)
{
    // Geoms and records are paired by index, so both lists must keep the same order; extra entries
    // in the longer one are left alone.
    for (size_t i = 0; i < m_geoms.size() && i < m_geomInfos.size(); ++i)
        if (Geom* inner = m_geoms[i]->GetInner())
        {
            const CVector p = m_geomInfos[i].m_position + shift;
            OdeLayer::dGeomSetPosition(inner->GetGeom(), p.x, p.y, p.z);
        }
}

CVector PhysicBody::GetModelOrigin() const
{
    return GetPosition() + RotateVector(GetRotation(), GetGeomOrigin());
}

void PhysicBody::SetModelOrigin(const CVector& point)
{
    // Solves GetModelOrigin for the shift: the world offset is turned back into the body's frame.
    // With the body at (5, 0, 0) and no rotation, the point (5, 1, 0) gives the shift (0, 1, 0).
    SetGeomOrigin(RotateVector(GetRotation().GetInversed(), point - GetPosition()));
}

void PhysicBody::SetGeomsRotation(const Quaternion& rotation)
{
    for (size_t i = 0; i < m_geoms.size() && i < m_geomInfos.size(); ++i)
        if (Geom* inner = m_geoms[i]->GetInner())
            inner->SetQuaternion(rotation * m_geomInfos[i].m_rotation);
}

Quaternion PhysicBody::GetModelRotation() const
{
    if (m_geoms.empty() || m_geomInfos.empty() || !m_geoms.front()->GetInner())
        return Quaternion();
    // The inner geom is turned by (model rotation × record rotation): the
    // record's part comes off on the right, so any record rotation reads
    // back the model rotation that was set.
    return m_geoms.front()->GetInner()->GetQuaternion() * m_geomInfos.front().m_rotation.GetInversed();
}

Quaternion PhysicBody::GetModelWorldRotation() const
{
    return GetRotation() * GetModelRotation();
}

void PhysicBody::SetModelRotation(const Quaternion& rotation)
{
    // Takes a world rotation and removes the body's part on the left, so GetModelWorldRotation
    // gives it back.
    SetGeomsRotation(GetRotation().GetInversed() * rotation);
}

CVector PhysicBody::GetModelDirection() const
{
    return RotateVector(GetModelRotation(), kForward);
}

CVector PhysicBody::GetModelWorldDirection() const
{
    return RotateVector(GetModelWorldRotation(), kForward);
}

void PhysicBody::SetDirection(const CVector& direction)
{
    // Yaw about y, then pitch about x: (1, 0, 0) gives a yaw of 90 degrees and (0, 1, 0) a pitch
    // of -90, which lifts +z to +y. The direction should have unit length, as the pitch reads y as
    // a sine; the clamp keeps rounding just past 1 from making asin return NaN.
    const float yaw = std::atan2(direction.x, direction.z);
    const float pitch = -std::asin(std::max(-1.0f, std::min(1.0f, direction.y)));
    SetModelRotation(AxisTurn(CVector(0, 1, 0), yaw) * AxisTurn(CVector(1, 0, 0), pitch));
}

void PhysicBody::SetPosition(const CVector& position)
{
    // The owner moves first, then the geoms are put at the same point. SetRotation has no such
    // step and works through the geoms alone.
    if (m_owner)
        m_owner->SetPosition(position);
    for (GeomTransform* geom : m_geoms)
        OdeLayer::dGeomSetPosition(geom->GetGeom(), position.x, position.y, position.z);
}

void PhysicBody::SetRotation(const Quaternion& rotation)
{
    for (GeomTransform* geom : m_geoms)
        geom->SetQuaternion(rotation);
}
