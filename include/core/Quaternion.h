#pragma once
// The engine's rotation quaternion: x, y, z and the scalar part w. A default
// quaternion is the identity (0, 0, 0, 1). Products are Hamilton products in
// the order written. The interpolation helpers write into a caller-supplied
// result and return it; none of them allocates or fails.

#include "core/CVector.h"

struct CMatrix;

struct Quaternion
{
    float x, y, z, w;

    Quaternion() : x(0), y(0), z(0), w(1) {}
    Quaternion(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}

    // (0, 0, 0, 0).
    void Clear() { x = y = z = w = 0; }
    float Norm() const;
    // Divides by the norm; a zero quaternion becomes the identity.
    void Normalize();
    // (axis · sin(angle/2), cos(angle/2)); the axis is used as given.
    void FromAxisAngle(const CVector& axis, float angle);
    Quaternion GetConjugated() const { return Quaternion(-x, -y, -z, w); }
    // The conjugate divided by its length; the identity for a zero quaternion.
    Quaternion GetInversed() const;

    // From the rotation part (upper-left 3 × 3) of a row-major matrix.
    void FromMatrix(const CMatrix& m);
    // The rotation of MatrixFromEulerAngles(a, b, c).
    void FromEulerAngles(float a, float b, float c);
    // Angle 2·acos(w) about the normalised vector part; a quaternion without
    // a vector part gives angle 0 about (1, 0, 0).
    void ToAxisAngle(CVector& axis, float& angle) const;

    Quaternion& operator*=(float k)
    {
        x *= k;
        y *= k;
        z *= k;
        w *= k;
        return *this;
    }
    Quaternion operator*(float k) const { return Quaternion(x * k, y * k, z * k, w * k); }
    Quaternion& operator+=(const Quaternion& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        w += b.w;
        return *this;
    }
};

inline Quaternion operator+(const Quaternion& a, const Quaternion& b)
{
    return Quaternion(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}

// The Hamilton product a·b.
inline Quaternion operator*(const Quaternion& a, const Quaternion& b)
{
    return Quaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                      a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

inline float QuaternionDot(const Quaternion& a, const Quaternion& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Spherical interpolation from q1 (t = 0) to q2 (t = 1); nearly equal or
// nearly opposite pairs blend linearly and are renormalised.
Quaternion& QuaternionSlerp(Quaternion& result, const Quaternion& q1, const Quaternion& q2, float t);
// The same along the shorter arc (q2 negated when the pair points apart).
Quaternion& QuaternionSlerpShortest(Quaternion& result, const Quaternion& q1, const Quaternion& q2, float t);
// exp of the pure quaternion (v, 0) and log of a unit quaternion.
Quaternion& QuaternionExp(Quaternion& result, const CVector& v);
Quaternion& QuaternionLog(Quaternion& result, const Quaternion& q);
// The SQUAD control point of q between its neighbours a and b.
Quaternion& QuaternionSquadControl(Quaternion& result, const Quaternion& a, const Quaternion& q, const Quaternion& b);
// One SQUAD segment from q1 to q2 with the control points s1 and s2.
Quaternion& QuaternionSquadSegment(Quaternion& result, const Quaternion& q1, float t, const Quaternion& s1,
                                   const Quaternion& s2, const Quaternion& q2);
// Spline interpolation between the keys p1 and p2 with neighbours p0, p3.
Quaternion& QuaternionSquad(Quaternion& result, const Quaternion& p0, float t, const Quaternion& p1,
                            const Quaternion& p2, const Quaternion& p3);
