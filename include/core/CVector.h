#pragma once
// The engine's three-component vector: three floats, nothing else.

struct CVector
{
    float x, y, z;

    // Leaves the components as they are, as the engine's vector always has.
    CVector() {}
    CVector(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
};
