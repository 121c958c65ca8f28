/*
 * Stateless helpers for directions, signs and rotations. The turn angle and the line functions
 * work in the x-z plane, while the matrix and orientation functions use all three axes. Line2D's
 * direction is the line's normal: IsInFrontOfLine2D compares projections onto it, and DebugDraw
 * turns it by a quarter to get the line itself.
 */
#include "Server/Objects/VehicleGeometry.h"

#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Utils.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgNode.h"

#include <algorithm>
#include <cmath>

namespace {

const float kStraightLimit = 0.999999f;
const float kLineHalfLength = 20.0f;
const uint32_t kDebugLineColour = 0xFFFFFFFF;

CVector FlatNormalised(float x, float z)
{
    // The epsilon under the root keeps a zero vector from causing a division by zero.
    const float k = 1.0f / std::sqrt(x * x + z * z + VECTOR_NORMALIZE_EPSILON);
    return CVector(x * k, 0, z * k);
}

}  // namespace

float GetTurnAngle(const CVector& a, const CVector& b, const CVector& c)
{
    if ((c - b).Length() < 0.01f)
        return 3.1415927f;
    const CVector u = FlatNormalised(c.x - b.x, c.z - b.z);
    const CVector v = FlatNormalised(b.x - a.x, b.z - a.z);
    // Rounding can push the dot product of two unit vectors past 1, where acos gives NaN.
    const float d = std::min(std::max(u.x * v.x + u.z * v.z, -kStraightLimit), kStraightLimit);
    const float angle = std::acos(d);
    // From (0,0,0) through (0,0,1) to (1,0,1), u is +x and v is +z, so the cross term is 1 and the
    // angle +1.5708.
    return u.x * v.z - u.z * v.x < 0 ? -angle : angle;
}

int SignWithDeadZone(float x)
{
    if (x > 1e-6f)
        return 1;
    return x < -1e-6f ? -1 : 0;
}

int SignOf(int x)
{
    return x < 0 ? -1 : 1;
}

CVector TransformByRotation(const CMatrix& m, const CVector& v)
{
    return CVector(m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z,
                   m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
                   m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z);
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

void Line2D::Init(float s)
{
    const float k = 1.0f / std::sqrt(2.0f + s * s);
    direction = CVector(k, k, s * k);
    point = CVector(0, 0, 0);
}

void Line2D::DebugDraw() const
{
    const CVector along = FlatNormalised(-direction.z, direction.x) * kLineHalfLength;
    DrawDebugLine(point - along, point + along, 0.0f, kDebugLineColour);
}

bool IsInFrontOfLine2D(const Line2D& line, const CVector& q)
{
    const CVector& n = line.direction;
    const CVector& p = line.point;
    return q.z * n.z + q.x * n.x > p.z * n.z + p.x * n.x;
}

Quaternion OrientationAlong(const CVector& dir)
{
    const float yaw = std::atan2(dir.x, dir.z) * 0.5f;
    // A positive turn about x tips +z downwards, so a rising direction needs a negative pitch. The
    // clamp keeps asin in its domain.
    const float pitch = -std::asin(std::min(std::max(dir.y, -1.0f), 1.0f)) * 0.5f;
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    const float cx = std::cos(pitch), sx = std::sin(pitch);
    // (cy, 0, sy, 0) · (cx, sx, 0, 0), Hamilton product.
    return Quaternion(cy * sx, sy * cx, -sy * sx, cy * cx);
}

void OrientNodeAlong(PhysicBody* body, const CVector& dir)
{
    if (SgNode* node = body ? body->GetNode() : nullptr)
        node->SetRotation(OrientationAlong(dir));
}
