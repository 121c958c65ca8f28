/*
 * Converts quaternions to and from matrices and axis-angle form, and interpolates between them.
 * Squad is built in layers: control points come from Log and Exp, and each segment blends three
 * shortest-path slerps. The interpolation and logarithm code takes acos of a dot product or of w,
 * so it expects unit quaternions.
 */
#include "core/CMatrix.h"
#include "core/Quaternion.h"

#include <cmath>

float Quaternion::Norm() const
{
    return std::sqrt(x * x + y * y + z * z + w * w);
}

void Quaternion::Normalize()
{
    float sq = x * x + y * y + z * z + w * w;
    // A zero quaternion has no direction to keep and is replaced by the default one.
    if (sq > 0)
    {
        float k = 1.0f / std::sqrt(sq);
        *this *= k;
    }
    else
        *this = Quaternion();
}

void Quaternion::FromAxisAngle(const CVector& axis, float angle)
{
    // The result has unit length only if the axis does. A half turn about z gives (0, 0, 1, 0).
    float s = std::sin(angle * 0.5f);
    x = axis.x * s;
    y = axis.y * s;
    z = axis.z * s;
    w = std::cos(angle * 0.5f);
}

Quaternion Quaternion::GetInversed() const
{
    Quaternion c = GetConjugated();
    float sq = x * x + y * y + z * z + w * w;
    // Written as a negation so that a NaN sum also takes this way out.
    if (!(sq > 0))
        return Quaternion();
    return c * (1.0f / std::sqrt(sq));
}

void Quaternion::FromMatrix(const CMatrix& m)
{
    float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
    if (trace > 0)
    {
        // For a rotation matrix r is twice w, and s turns the off-diagonal differences into x, y
        // and z. The identity has trace 3, so r = 2 and w = 1.
        float r = std::sqrt(trace + 1.0f);
        float s = 0.5f / r;
        w = r * 0.5f;
        x = (m.m[1][2] - m.m[2][1]) * s;
        y = (m.m[2][0] - m.m[0][2]) * s;
        z = (m.m[0][1] - m.m[1][0]) * s;
        return;
    }
    static const int next[3] = {1, 2, 0};
    // With no positive trace w may be near 0 and unfit as a divisor, so the largest diagonal
    // element picks the component to solve first. A half turn about x has diagonal (1, -1, -1): i
    // = 0, r = 2, x = 1 and w = 0.
    int i = m.m[1][1] > m.m[0][0] ? 1 : 0;
    if (m.m[2][2] > m.m[i][i])
        i = 2;
    int j = next[i];
    int k = next[j];
    float r = std::sqrt(m.m[i][i] - (m.m[k][k] + m.m[j][j]) + 1.0f);
    float s = 0.5f / r;
    float* q[3] = {&x, &y, &z};
    *q[i] = r * 0.5f;
    w = (m.m[j][k] - m.m[k][j]) * s;
    *q[j] = (m.m[i][j] + m.m[j][i]) * s;
    *q[k] = (m.m[i][k] + m.m[k][i]) * s;
}

void Quaternion::FromEulerAngles(float a, float b, float c)
{
    CMatrix m;
    MatrixFromEulerAngles(m, a, b, c);
    FromMatrix(m);
}

void Quaternion::ToAxisAngle(CVector& axis, float& angle) const
{
    float sq = x * x + y * y + z * z;
    if (sq != 0)
    {
        // The acos needs w within -1 to 1; the angle then runs from 0 to 2π.
        angle = 2.0f * std::acos(w);
        float k = 1.0f / std::sqrt(sq);
        axis = CVector(x * k, y * k, z * k);
    }
    else
    {
        angle = 0;
        axis = CVector(1, 0, 0);
    }
}

Quaternion& QuaternionSlerp(Quaternion& result, const Quaternion& q1, const Quaternion& q2, float t)
{
    float d = QuaternionDot(q1, q2);
    if (std::fabs(d + 1.0f) > 0.06f && std::fabs(d - 1.0f) > 0.06f)
    {
        float theta = std::acos(d);
        float k = 1.0f / std::sqrt(1.0f - d * d);
        // The right side is complete before result is written, so result may be q1 or q2 itself.
        // At d = 0 and t = 0.5 both weights are 0.7071.
        result = q1 * (std::sin((1.0f - t) * theta) * k) + q2 * (std::sin(t * theta) * k);
        return result;
    }
    // Nearly equal or nearly opposite: sin θ is too small to divide by.
    float h = d > 0 ? 1.0f - t : t - 1.0f;
    // For nearly opposite inputs h is negative, which turns q1 to q2's side; otherwise the two
    // would cancel near t = 0.5.
    Quaternion v = q1 * h + q2 * t;
    float sq = QuaternionDot(v, v);
    result = sq > 0 ? v * (1.0f / std::sqrt(sq)) : Quaternion();
    return result;
}

Quaternion& QuaternionSlerpShortest(Quaternion& result, const Quaternion& q1, const Quaternion& q2, float t)
{
    // q and -q are the same rotation, so negating q2 takes the shorter arc. At t = 1 the result is
    // then -q2.
    if (QuaternionDot(q1, q2) < 0)
        return QuaternionSlerp(result, q1, q2 * -1.0f, t);
    return QuaternionSlerp(result, q1, q2, t);
}

Quaternion& QuaternionExp(Quaternion& result, const CVector& v)
{
    float theta = v.Length();
    float s = std::sin(theta);
    // A zero v has s = 0 and takes k = 1, which avoids 0 / 0 and gives (0, 0, 0, 1).
    float k = std::fabs(s) > 0.00001f ? s / theta : 1.0f;
    result = Quaternion(v.x * k, v.y * k, v.z * k, std::cos(theta));
    return result;
}

Quaternion& QuaternionLog(Quaternion& result, const Quaternion& q)
{
    if (std::fabs(q.w) < 1.0f)
    {
        // A half turn about x, (1, 0, 0, 0), has theta = π/2 and gives (π/2, 0, 0, 0), which
        // QuaternionExp maps back.
        float theta = std::acos(q.w);
        float s = std::sin(theta);
        if (s > 0.00001f)
        {
            float k = theta / s;
            result = Quaternion(q.x * k, q.y * k, q.z * k, 0);
            return result;
        }
    }
    result = Quaternion(q.x, q.y, q.z, 0);
    return result;
}

Quaternion& QuaternionSquadControl(Quaternion& result, const Quaternion& a, const Quaternion& q, const Quaternion& b)
{
    Quaternion inv = q.GetInversed();
    Quaternion la, lb;
    QuaternionLog(lb, inv * b);
    QuaternionLog(la, inv * a);
    // For evenly spaced turns about one axis the two logarithms cancel, and the control point is q
    // itself.
    CVector sum(-(lb.x + la.x) * 0.25f, -(lb.y + la.y) * 0.25f, -(lb.z + la.z) * 0.25f);
    Quaternion e;
    QuaternionExp(e, sum);
    result = q * e;
    return result;
}

Quaternion& QuaternionSquadSegment(Quaternion& result, const Quaternion& q1, float t, const Quaternion& s1,
                                   const Quaternion& s2, const Quaternion& q2)
{
    Quaternion r1, r2;
    QuaternionSlerpShortest(r1, q1, q2, t);
    QuaternionSlerpShortest(r2, s1, s2, t);
    // The weight is 0 at both ends, so the curve meets q1 and q2 (up to sign), and peaks at 0.5
    // for t = 0.5.
    return QuaternionSlerpShortest(result, r1, r2, 2.0f * t * (1.0f - t));
}

Quaternion& QuaternionSquad(Quaternion& result, const Quaternion& p0, float t, const Quaternion& p1,
                            const Quaternion& p2, const Quaternion& p3)
{
    // The curve runs from p1 to p2; p0 and p3 only shape the control points.
    Quaternion s1, s2;
    QuaternionSquadControl(s1, p0, p1, p2);
    QuaternionSquadControl(s2, p1, p2, p3);
    return QuaternionSquadSegment(result, p1, t, s1, s2, p2);
}
