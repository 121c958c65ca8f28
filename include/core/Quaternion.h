#pragma once
// The engine's rotation quaternion: x, y, z and the scalar part w.

struct Quaternion
{
    float x, y, z, w;

    Quaternion() : x(0), y(0), z(0), w(1) {}
    Quaternion(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
};
