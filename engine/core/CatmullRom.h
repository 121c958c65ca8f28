#pragma once
// The uniform Catmull-Rom spline (tension 0.5) through four control values:
// t = 0 gives p1, t = 1 gives p2, and p0, p3 shape the tangents there.
// Pure value functions, inline so that tight sampling loops keep them.
#include "core/CVector.h"

// The four weights of p0 .. p3 at t.
inline void CatmullRomWeights(float t, float (&w)[4])
{
    float t2 = t * t;
    float t3 = t2 * t;
    w[0] = 0.5f * (-t3 + 2.0f * t2 - t);
    w[1] = 0.5f * (3.0f * t3 - 5.0f * t2 + 2.0f);
    w[2] = 0.5f * (-3.0f * t3 + 4.0f * t2 + t);
    w[3] = 0.5f * (t3 - t2);
}

inline float CatmullRomValue(float p0, float p1, float p2, float p3, float t)
{
    float w[4];
    CatmullRomWeights(t, w);
    return w[0] * p0 + w[1] * p1 + w[2] * p2 + w[3] * p3;
}

inline CVector CatmullRomPoint(const CVector& p0, const CVector& p1, const CVector& p2, const CVector& p3, float t)
{
    float w[4];
    CatmullRomWeights(t, w);
    return CVector(w[0] * p0.x + w[1] * p1.x + w[2] * p2.x + w[3] * p3.x,
                   w[0] * p0.y + w[1] * p1.y + w[2] * p2.y + w[3] * p3.y,
                   w[0] * p0.z + w[1] * p1.z + w[2] * p2.z + w[3] * p3.z);
}
