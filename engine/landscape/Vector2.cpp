/*
 * Normalises ground-plane vectors and builds the signed angle on that, with its size from the arc
 * cosine of the dot product and its sign from the cross product.
 */
#include "landscape/Vector2.h"

#include <cmath>

CVector2 CVector2::Normalized() const
{
    float square = x * x + y * y;
    if (square <= 1e-5f)
        return CVector2(0, 0);
    float inverse = 1.0f / std::sqrt(square);
    return CVector2(x * inverse, y * inverse);
}

float CVector2::SignedAngle(const CVector2& a, const CVector2& b)
{
    CVector2 na = a.Normalized();
    CVector2 nb = b.Normalized();
    float dot = na.x * nb.x + na.y * nb.y;
    // Rounding can carry the dot of two unit vectors just past 1.
    dot = dot > 1.0f ? 1.0f : (dot < -1.0f ? -1.0f : dot);
    float angle = std::acos(dot);
    // A zero cross product keeps the positive angle, so opposite vectors give about +pi.
    return a.x * b.y - a.y * b.x < 0 ? -angle : angle;
}
