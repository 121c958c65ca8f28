// CMatrix: the three angles of a rotation matrix.
#include "core/CMatrix.h"

#include <algorithm>
#include <cmath>

void CMatrix::GetEulerAngles(float& a, float& b, float& c) const
{
    // The float nearest pi/2 lies just above it: the arcsine of +1 taken in
    // extended precision stays below it, so the north pole keeps the general
    // formulas, while the float pitch of -1 rounds onto -1.5707964 and takes
    // the pole rule. A sine past +-1 by rounding (a product of rotations)
    // is clamped first so that it reads as the pole it stands for.
    const float halfPi = 1.5707964f;
    const float sine = std::min(std::max(m[1][2], -1.0f), 1.0f);
    const long double pitch = std::asin(static_cast<long double>(sine));
    b = static_cast<float>(pitch);
    if (pitch < halfPi && b > -halfPi)
    {
        a = std::atan2(-m[0][2], m[2][2]);
        c = std::atan2(-m[1][0], m[1][1]);
    }
    else if (b <= -halfPi)
    {
        a = -std::atan2(m[0][1], m[0][0]);
        c = 0.0f;
    }
    else
    {
        // Only a sine that is no number comes here.
        a = std::atan2(m[0][1], m[0][0]);
        c = 0.0f;
    }
}
