// Vehicle: the geometry an AI driver steers by: path corners and whether a
// point is passed, the two probe boxes, and the push away from obstacles
// the probes meet.
#include "Server/Objects/Vehicle.h"

#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/VehicleGeometry.h"
#include "core/GeomBox.h"
#include "core/GeomObject.h"

#include <algorithm>
#include <cmath>

namespace {

const float kNormEpsilon = 1.1920929e-7f;

// Height is dropped before the length is taken, so a slope does not shorten the result. A purely
// vertical vector gives zero.
CVector FlatUnit(const CVector& v)
{
    const CVector flat(v.x, 0.0f, v.z);
    return flat * (1.0f / std::sqrt(flat.LengthSq() + kNormEpsilon));
}

CVector SafeUnit(const CVector& v)
{
    return v * (1.0f / std::sqrt(v.LengthSq() + kNormEpsilon));
}

float FlatDistance(const CVector& a, const CVector& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

float FlatDot(const CVector& a, const CVector& b)
{
    return a.x * b.x + a.z * b.z;
}

// The obstacle's shape the probes test: its box when it has one.
dGeomID ObstacleShape(const GeomUserData* obstacle)
{
    if (obstacle->m_box)
        return obstacle->m_box->GetGeom();
    return obstacle->m_sphere ? obstacle->m_sphere->GetGeom() : nullptr;
}

}  // namespace

PathCorner Vehicle::GetPathCorner(const CVector& point, const CVector& following, bool strict)
{
    PathCorner corner;
    corner.turnAngle = GetTurnAngle(GetBodyPosition(), point, following);
    // The cap is 144 degrees. Without it the reach below would fall under 0.2 widths and then turn
    // negative for the sharpest turns.
    const float b = std::min(std::fabs(corner.turnAngle), 2.5132742f);
    corner.direction = FlatUnit(following - point);
    // The line to cross lies a fifth of the width before the point, measured along the outgoing
    // direction.
    corner.origin = point - corner.direction * (0.2f * m_size.x);
    // The reach shrinks from 2.2 widths on a straight to 0.2 at the capped angle. The floor of
    // half the size's diagonal then keeps the point reachable for a long vehicle.
    float reach = (2.2f - b * 0.7957746f) * m_size.x;
    reach = std::max(reach, m_size.Length() * 0.5f);
    reach = std::min(reach, 1e30f);
    corner.reachRadius = strict ? reach : reach * 3.0f;
    // Grows with the turn and with the square of the speed: a turn of 1 radian at speed 20 gives
    // about 10.2.
    corner.brakingDistance = std::fabs(corner.turnAngle) * GetLinearVelocity().LengthSq() * 0.025484199f;
    return corner;
}

CVector Vehicle::GetDirectionToPoint(const CVector& point, const CVector& following)
{
    const PathCorner corner = GetPathCorner(point, following, true);
    const CVector position = GetBodyPosition();
    // Turns up to 9 degrees never brake. For a sharper one with a braking distance of 10.2, a
    // point 8 away gives zero, so the path stops pulling, while one 15 away still gives a
    // direction.
    if (std::fabs(corner.turnAngle) > 0.15707964f && corner.brakingDistance > FlatDistance(position, point))
        return CVector(0, 0, 0);
    return FlatUnit(point - position);
}

bool Vehicle::IsPointPassed(const CVector& point, const CVector& following, bool strict)
{
    const PathCorner corner = GetPathCorner(point, following, strict);
    const CVector position = GetBodyPosition();
    // The vehicle must be near the point and also beyond the line through the corner's origin.
    // With the point at z 10, the next at z 20 and a width of 2, the line is at z 9.6: 9.7 passes,
    // 9.5 does not.
    return FlatDistance(position, point) < corner.reachRadius &&
           FlatDot(position, corner.direction) > FlatDot(corner.origin, corner.direction);
}

void Vehicle::PlaceProbeBox(bool look, const CVector& position, const CVector& destination, const CVector& heading)
{
    GeomBox* box = look ? m_lookBox : m_targetBox;
    if (!box)
        return;
    const float distance = (destination - position).Length();
    const float probe = look ? g_GlobalProperties.m_defaultLookBoxLength : g_GlobalProperties.m_defaultTargetBoxLength;
    const CVector direction = SafeUnit(look ? heading : destination - position);
    // The box ends at the destination when that is nearer than the probe length, so obstacles
    // beyond it are not met.
    const float length = std::min(probe, distance);
    box->SetLengths(CVector(1.5f * m_size.x, 2.0f * m_size.y, length));
    box->SetQuaternion(OrientationAlong(direction));
    // A box is positioned by its centre, so moving it half its length forward makes it start at
    // the vehicle.
    const CVector centre = position + direction * (length * 0.5f);
    OdeLayer::dGeomSetPosition(box->GetGeom(), centre.x, centre.y, centre.z);
}

CVector Vehicle::ComputeAvoidance(const CVector& position, const CVector& predicted, const CVector& velocity,
                                  const CVector& heading, bool look, CVector& desired)
{
    CVector sum(0, 0, 0);
    for (GeomUserData* record : m_seenGeoms)
    {
        Obj* owner = dynamic_cast<Obj*>(record->GetLiveOwner());
        if (owner == this)
            continue;
        // A record that names an owner which is no longer live is stale. An id of -1 means that
        // there was no owner to lose, and the obstacle still counts.
        if (record->m_ownerId != -1 && !owner)
            continue;
        if (owner && !(owner->GetFlags() & OBJ_FLAG_UPDATING))
            continue;
        // The same desired direction goes through all the calls, so an obstacle that zeroes it
        // also affects those handled after it.
        sum += AvoidObstacle(record, position, predicted, velocity, heading, look, desired);
    }
    return sum;
}

CVector Vehicle::AvoidObstacle(GeomUserData* obstacle, const CVector& position, const CVector& predicted,
                               const CVector& velocity, const CVector& heading, bool look, CVector& desired)
{
    if (!look && desired.LengthSq() < 0.001f)
        return CVector(0, 0, 0);
    const float repulsive = g_GlobalProperties.m_repulsiveCoeff;
    const CVector g = obstacle->GetPosition();
    const CVector gv = obstacle->GetOwnerVelocity();
    const CVector gPredicted = g + gv * g_GlobalProperties.m_predictionTime;
    const GeomUserData* own = GetIntersection();
    const float r0 = own ? own->GetRadius() : 0.0f;
    const float ro = obstacle->GetRadius();
    // This is the present gap between the two bounding spheres, while c below is the predicted
    // one: centres 10 apart with radii 3 and 2 leave 5.
    const float clearance = (position - g).Length() - (ro + r0);
    CVector r = predicted - gPredicted;
    float c = r.Length() - (ro + r0);
    const CVector h = look ? CVector(heading.x, 0.0f, heading.z) : desired;
    const CVector across = SafeUnit(CVector(h.z, 0.0f, -h.x));

    // A deep overlap, present or predicted, gets the full push with no contact test. Obstacles
    // with a box go on to that test instead.
    if ((c < -2.0f || clearance < -1.0f) && !obstacle->m_box)
    {
        desired = CVector(0, 0, 0);
        const CVector push = SafeUnit(r) * repulsive;
        return push + across * (push.Length() * 0.1f);
    }
    GeomBox* box = look ? m_lookBox : m_targetBox;
    dGeomID shape = ObstacleShape(obstacle);
    dContactGeom contact;
    if (!box || !shape || dCollide(shape, box->GetGeom(), 1, &contact, sizeof(contact)) < 1)
        return CVector(0, 0, 0);

    const CVector n = FlatUnit(position - g);
    // A near-zero cross product means the obstacle lies almost straight ahead or behind, where
    // neither side is clearly better. In the look pass h keeps the heading's length, so a higher
    // speed narrows this case.
    const float cross = n.x * h.z - n.z * h.x;
    if (cross * cross < 0.001f)
    {
        const CVector k(float(contact.pos[0]), float(contact.pos[1]), float(contact.pos[2]));
        if ((position - k).LengthSq() < r.LengthSq())
        {
            r = position - k;
            // The contact lies on the obstacle's surface, so only the vehicle's own radius is
            // subtracted.
            c = (position - k).Length() - r0;
        }
        CVector v = velocity - gv;
        if (r.LengthSq() > 0.01f)
            v = SafeUnit(r) * v.Length();
        // The needed distance grows with the square of the relative speed: at 10 it is about 5.1,
        // so a gap of 4 brakes and one of 6 does not.
        const bool braking = v.LengthSq() * 0.050968397f > c;
        if (braking)
            desired = CVector(0, 0, 0);
        const CVector push = SafeUnit(r) * (repulsive / std::max(1.0f, c * c));
        return push + across * (push.Length() * (braking ? 0.5f : 0.1f));
    }
    CVector side = FlatUnit(CVector(h.z, 0.0f, -h.x));
    const float alongDesired = FlatDot(SafeUnit(desired), side);
    float sign;
    // The look pass keeps to the side the desired direction already leans to. Without a clear
    // lean, or in the target pass, the side away from the obstacle's centre is taken.
    if (look && desired.LengthSq() > 0.0001f && std::fabs(alongDesired) > 0.1f)
        sign = FlatDot(desired, side) < 0.0f ? -1.0f : 1.0f;
    else
        sign = FlatDot(side, position - g) < 0.0f ? -1.0f : 1.0f;
    side = side * sign;
    // The look push fades with distance, to a quarter at a gap of 4, while the target push keeps
    // its full strength.
    return look ? side * (repulsive / std::max(1.0f, c)) : side * repulsive;
}
