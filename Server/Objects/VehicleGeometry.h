#pragma once
// Small geometric helpers the vehicles share with steering, aiming, the
// camera and the sun: turning angles, signs, the rotation part of a matrix,
// the front side of a line in the x-z plane, and turning a body's scene
// node along a direction. The matrix ones (MatrixFromEulerAngles,
// CMatrix::RotationX and RotationY) are in core/CMatrix.h.
#include "core/CMatrix.h"
#include "core/CVector.h"
#include "core/Quaternion.h"

class PhysicBody;

// The signed angle in the x-z plane from the direction a→b to b→c: 3.1415927
// when c is within 0.01 of b; acos of the clamped dot product (so straight
// on gives acos(0.999999), not 0), negative for a turn to -x.
float GetTurnAngle(const CVector& a, const CVector& b, const CVector& c);
// 1 above 1e-6, -1 below -1e-6, else 0.
int SignWithDeadZone(float x);
// -1 below zero, else 1.
int SignOf(int x);
// The column form m · v of the upper 3 × 3 (not the row-vector transform).
CVector TransformByRotation(const CMatrix& m, const CVector& v);
float Lerp(float a, float b, float t);

// A line in the x-z plane: a normalised direction (the normal the front
// test uses) and a point on it.
struct Line2D
{
    CVector direction{0, 0, 1};
    CVector point{0, 0, 0};

    // direction = (1, 1, s) normalised, point zero.
    void Init(float s);
    // A line 40 units long through the point, perpendicular to the
    // direction in the x-z plane, drawn as a debug line on the ground.
    void DebugDraw() const;
};

// q·n > p·n over x and z: q lies on the side the direction points to.
bool IsInFrontOfLine2D(const Line2D& line, const CVector& q);

// The rotation that turns the forward axis (0, 0, 1) along the unit vector
// dir: Ry(atan2(dir.x, dir.z)) · Rx(-asin(dir.y)) as half-angle quaternions.
Quaternion OrientationAlong(const CVector& dir);
// Gives the body's scene node OrientationAlong(dir); a null body or one
// without a node is left alone.
void OrientNodeAlong(PhysicBody* body, const CVector& dir);
