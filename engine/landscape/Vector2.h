#pragma once
// CVector2: a plain 2-D vector of two floats for the ground-plane maths of
// the vehicles, the AI, the roads and the water.
struct CVector2
{
    float x = 0;
    float y = 0;

    CVector2() {}
    CVector2(float ax, float ay) : x(ax), y(ay) {}

    // The unit vector of the same direction; (0, 0) for a vector whose
    // squared length is at most 1e-5.
    CVector2 Normalized() const;
    float LengthSquared() const { return x * x + y * y; }
    // The scalar a.x * b.y - a.y * b.x: positive when b lies
    // counter-clockwise of a.
    static float Cross(const CVector2& a, const CVector2& b) { return a.x * b.y - a.y * b.x; }
    // The angle from a to b in radians, in [-pi, pi]: negative when b lies
    // clockwise of a. A vector too short to normalise counts as (0, 0), so
    // its angle to anything is pi / 2.
    static float SignedAngle(const CVector2& a, const CVector2& b);
};
