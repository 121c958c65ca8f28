/*
 * Splits a matrix into a position and three column axes, then answers bounds and point tests from
 * them. Vectors are rows, so GetAABB places a corner by dot products with the axes, and ContainsXY
 * goes back through WorldToLocal. That way back is a true inverse only while the axes are
 * orthonormal.
 */
#include "core/OrientedBox.h"

#include "core/Quaternion.h"

#include <cmath>

void OrientedBox::Set(const CVector& boxMin, const CVector& boxMax, const CMatrix& m, bool normalizeOnly)
{
    position = CVector(m.m[3][0], m.m[3][1], m.m[3][2]);
    min = boxMin;
    max = boxMax;
    float* minPart[3] = {&min.x, &min.y, &min.z};
    float* maxPart[3] = {&max.x, &max.y, &max.z};
    for (int k = 0; k < 3; ++k)
    {
        CVector a(m.m[0][k], m.m[1][k], m.m[2][k]);
        float lengthSq = a.LengthSq();
        if (normalizeOnly)
        {
            axis[k] = a * (1.0f / std::sqrt(lengthSq + VECTOR_NORMALIZE_EPSILON));
            continue;
        }
        float length = std::sqrt(lengthSq);
        // A zero column stays zero and its extent becomes 0. Under a uniform scale of 2, a corner
        // at 1 moves to 2 over unit axes.
        axis[k] = length > 0.0f ? a * (1.0f / length) : a;
        *minPart[k] *= length;
        *maxPart[k] *= length;
    }
}

AABB OrientedBox::GetAABB() const
{
    AABB box;
    for (int corner = 0; corner < 8; ++corner)
    {
        CVector c((corner & 1) ? max.x : min.x, (corner & 2) ? max.y : min.y, (corner & 4) ? max.z : min.z);
        // The row vector c times the matrix whose columns are the axes.
        CVector w(position.x + DotProduct(axis[0], c), position.y + DotProduct(axis[1], c),
                  position.z + DotProduct(axis[2], c));
        // The first corner seeds the box, because from AABB's default start a box wholly beyond x
        // = 10000 would keep min.x at 10000.
        if (corner == 0)
            box.min = box.max = w;
        else
            box.Add(w);
    }
    return box;
}

bool OrientedBox::ContainsXY(const CVector& p) const
{
    CVector l = WorldToLocal(p - position);
    return min.x <= l.x && l.x <= max.x && min.y <= l.y && l.y <= max.y;
}

void CMatrix::SetFromQuaternionAndPosition(const Quaternion& q, const CVector& p)
{
    float x = q.x, y = q.y, z = q.z, w = q.w;
    // Needs a unit q. With z = w = 0.7071 the first row is (0, 1, 0), so x turns onto y.
    const float rows[4][4] = {
        {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0},
        {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0},
        {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0},
        {p.x, p.y, p.z, 1},
    };
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = rows[i][j];
}
