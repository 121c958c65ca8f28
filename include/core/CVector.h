#pragma once
// The engine's three-component vector: three floats, nothing else, so arrays
// of vectors can be handed to the renderer and the physics library as they
// are. Value operations only; nothing here allocates or fails.

#include <cstdint>

struct CVector
{
    float x, y, z;

    // Leaves the components as they are, as the engine's vector always has.
    CVector() {}
    CVector(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    float Length() const;
    float LengthSq() const { return x * x + y * y + z * z; }
    // Divided by sqrt(x² + y² + z² + 1.1920929e-7): the small constant keeps
    // a zero vector at zero instead of dividing by zero.
    CVector GetNormalized() const;
    // No component is infinite or NaN (a body that blew up, a bad file).
    bool IsFinite() const;

    CVector& operator+=(const CVector& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    CVector& operator-=(const CVector& b)
    {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    CVector& operator*=(float k)
    {
        x *= k;
        y *= k;
        z *= k;
        return *this;
    }
};

// The constant the engine adds under every normalising square root.
const float VECTOR_NORMALIZE_EPSILON = 1.1920929e-7f;

inline CVector operator+(const CVector& a, const CVector& b) { return CVector(a.x + b.x, a.y + b.y, a.z + b.z); }
inline CVector operator-(const CVector& a, const CVector& b) { return CVector(a.x - b.x, a.y - b.y, a.z - b.z); }
inline CVector operator-(const CVector& a) { return CVector(-a.x, -a.y, -a.z); }
inline CVector operator*(const CVector& a, float k) { return CVector(a.x * k, a.y * k, a.z * k); }
inline CVector operator*(float k, const CVector& a) { return CVector(a.x * k, a.y * k, a.z * k); }

inline float DotProduct(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline CVector CrossProduct(const CVector& a, const CVector& b)
{
    return CVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// A unit normal as a colour: each component c becomes the byte c × 127 + 128
// (truncated, low 8 bits kept), alpha × 255 likewise; packed alpha, red,
// green, blue from the high byte down.
uint32_t PackNormalToColor(const CVector& normal, float alpha);
