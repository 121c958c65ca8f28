#pragma once
// A point or a direction (row vectors) under a CMatrix, the fourth column
// left out: models, particles and the draft conversion all take vectors
// through matrices this way. Kept out of CMatrix.h, so only the files that
// ask for these names see them.
#include "core/CMatrix.h"
#include "core/CVector.h"

// The point p under m: rotation rows, then the translation.
inline CVector TransformPoint(const CVector& p, const CMatrix& m)
{
    return CVector(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                   p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                   p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]);
}

// The direction d under m's upper 3 × 3 part: no translation.
inline CVector TransformDirection(const CVector& d, const CMatrix& m)
{
    return CVector(d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0],
                   d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
                   d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2]);
}

// The translation row of m: where it puts the origin.
inline CVector MatrixTranslation(const CMatrix& m)
{
    return CVector(m.m[3][0], m.m[3][1], m.m[3][2]);
}
