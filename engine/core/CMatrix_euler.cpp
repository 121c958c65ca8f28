// CMatrix: the three angles of a rotation matrix.
#include "core/CMatrix.h"

#include <algorithm>
#include <cmath>

void CMatrix::GetEulerAngles(float& a, float& b, float& c) const
{
    const float halfPi = 1.5707963f;
    b = std::asin(std::min(std::max(m[1][2], -1.0f), 1.0f));
    if (std::fabs(b) >= halfPi)
    {
        a = (b > 0 ? 1.0f : -1.0f) * std::atan2(m[0][1], m[0][0]);
        c = 0.0f;
        return;
    }
    a = std::atan2(-m[0][2], m[2][2]);
    c = std::atan2(-m[1][0], m[1][1]);
}
