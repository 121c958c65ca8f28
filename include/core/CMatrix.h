#pragma once
// The engine's 4 × 4 float matrix: row-major, points are row vectors
// multiplied from the left (p' = p · M), the translation is the fourth row.

#include "core/CVector.h"

#include <cmath>

struct Quaternion;

struct CMatrix
{
    float m[4][4];

    // Leaves the elements as they are, like CVector.
    CMatrix() {}

    // Inline so that plug-ins, which link no engine code, can use it.
    static CMatrix Identity()
    {
        CMatrix r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r.m[i][j] = i == j ? 1.0f : 0.0f;
        return r;
    }
    // The view matrix of a camera at eye looking at target: forward is
    // target - eye and right is up × forward, each divided by the square root
    // of its squared length + VECTOR_NORMALIZE_EPSILON; up' = forward × right.
    // Columns 0, 1 and 2 of the first three rows hold right, up' and forward,
    // column 3 is (0, 0, 0, 1), and the fourth row is (-right·eye, -up'·eye,
    // -forward·eye, 1). Inline for the same reason as Identity.
    void LookAt(const CVector& eye, const CVector& target, const CVector& up)
    {
        CVector forward = Normalised(target - eye);
        CVector right = Normalised(CrossProduct(up, forward));
        CVector upward = CrossProduct(forward, right);
        const CVector* axes[3] = {&right, &upward, &forward};
        for (int j = 0; j < 3; ++j)
        {
            m[0][j] = axes[j]->x;
            m[1][j] = axes[j]->y;
            m[2][j] = axes[j]->z;
            m[3][j] = -DotProduct(*axes[j], eye);
        }
        m[0][3] = m[1][3] = m[2][3] = 0.0f;
        m[3][3] = 1.0f;
    }
    float Get(int row, int column) const { return m[row][column]; }
    void Set(int row, int column, float value) { m[row][column] = value; }

    // The general inverse (no affine shape assumed), by Gauss-Jordan
    // elimination on floats with scaled partial pivoting. A matrix found
    // singular (a row of zeros, or a pivot of exactly 0) answers the
    // identity; nearly singular ones answer whatever the floats give.
    CMatrix Invert() const;
    // Left-handed perspective projection: vertical field of view fovY
    // (radians), aspect width / height, depth mapped from nearZ ... farZ to
    // 0 ... 1, w = view-space z.
    static CMatrix Perspective(float fovY, float aspect, float nearZ, float farZ);

    // Rows 0-2 the rotation of the unit quaternion q, row 3 (p, 1).
    void SetFromQuaternionAndPosition(const Quaternion& q, const CVector& p);
    // The Rx and Ry of MatrixFromEulerAngles, the rest the identity's.
    static CMatrix RotationX(float angle);
    static CMatrix RotationY(float angle);

    // b = asin(m[1][2]) (the sine clamped to [-1, 1], the arcsine taken in
    // extended precision and rounded to float); a = atan2(-m[0][2], m[2][2])
    // and c = atan2(-m[1][0], m[1][1]), also at m[1][2] = +1. Only the south
    // pole (float b at or below -1.5707964) takes a = -atan2(m[0][1],
    // m[0][0]) and c = 0; a sine that is no number gives b NaN, a =
    // atan2(m[0][1], m[0][0]) and c = 0.
    void GetEulerAngles(float& a, float& b, float& c) const;

private:
    static CVector Normalised(const CVector& v)
    {
        return v * (1.0f / std::sqrt(v.LengthSq() + VECTOR_NORMALIZE_EPSILON));
    }
};

// Element [i][j] = Σ a[i][k] · b[k][j]: with row vectors, a applies first.
CMatrix operator*(const CMatrix& a, const CMatrix& b);

// out = Ry(a) · Rx(b) · Rz(c), angles in radians, no translation, with
// Ry(a) = [[cos a, 0, -sin a], [0, 1, 0], [sin a, 0, cos a]],
// Rx(b) = [[1, 0, 0], [0, cos b, sin b], [0, -sin b, cos b]],
// Rz(c) = [[cos c, sin c, 0], [-sin c, cos c, 0], [0, 0, 1]].
void MatrixFromEulerAngles(CMatrix& out, float a, float b, float c);
// MatrixFromEulerAngles with a record's three consecutive angles a, b, c.
void MatrixFromAngleRecord(CMatrix& out, const float angles[3]);

// The inverse of a rigid transform m (rotation in rows 0-2, translation in
// row 3): the transposed rotation, column 3 (0, 0, 0, 1), and row 3
// -(t · Rᵀ), so element j of row 3 is -(t0 m[j][0] + t1 m[j][1] + t2 m[j][2]).
// Exact only without scale or shear; CMatrix::Invert takes any matrix.
inline CMatrix MakeInverseTransform(const CMatrix& m)
{
    CMatrix r;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m.m[j][i];
        r.m[i][3] = 0.0f;
    }
    for (int j = 0; j < 3; ++j)
        r.m[3][j] = -(m.m[3][0] * m.m[j][0] + m.m[3][1] * m.m[j][1] + m.m[3][2] * m.m[j][2]);
    r.m[3][3] = 1.0f;
    return r;
}
