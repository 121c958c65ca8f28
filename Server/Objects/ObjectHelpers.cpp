/*
 * Turns raw engine draws into ranged integers, floats and scattered prices, and serves a few
 * camera and cinematic-key operations. The random functions come in pairs: the From form is plain
 * arithmetic on a given draw, and its partner takes one EngineRand number and passes it on.
 */
#include "Server/Objects/ObjectHelpers.h"

#include "core/CMatrix.h"
#include "core/CameraProperties.h"
#include "core/Random.h"

#include <cstdint>

int RandomIntFrom(unsigned n, int drawn)
{
    // With n = 10 the top draw 32767 gives 327670 >> 15 = 9, so n itself is not reached.
    return static_cast<int>((uint64_t(n) * uint64_t(unsigned(drawn))) >> 15);
}

int RandomInt(unsigned n)
{
    return RandomIntFrom(n, EngineRand());
}

int RandomIntDivFrom(int n, int drawn)
{
    // Division truncates where a shift would floor: n = -10 with draw 32767 gives -9, not -10.
    return static_cast<int>(int64_t(n) * drawn / 32768);
}

int RandomIntDiv(int n)
{
    return RandomIntDivFrom(n, EngineRand());
}

float RandomFloatFrom(float a, float b, int drawn)
{
    // The float nearest 1/32767 is 32769 x 2^-30: the top draw gives exactly b.
    const float inverseMax = 32769.0f / 1073741824.0f;
    return a + float(drawn) * inverseMax * (b - a);
}

float RandomFloat(float a, float b)
{
    return RandomFloatFrom(a, b, EngineRand());
}

float ApplyPriceCoefficientFrom(const PriceCoefficient& coefficient, float x, int drawn)
{
    const float d = coefficient.Dispersion * 0.01f;
    // Dispersion 20 gives d = 0.2, so x = 100 with Coeff 1.5 lands between 120 and 180.
    return (x * coefficient.Coeff) * RandomFloatFrom(1.0f - d, 1.0f + d, drawn);
}

float ApplyPriceCoefficient(const PriceCoefficient& coefficient, float x)
{
    return ApplyPriceCoefficientFrom(coefficient, x, EngineRand());
}

void CameraLookAt(CameraProperties& camera, const CVector& target)
{
    camera.LookAt(target);
}

void CameraLookAtWithUp(CameraProperties& camera, const CVector& target, const CVector& up)
{
    CMatrix view;
    view.LookAt(camera.WorldOrigin, target, up);
    view.GetEulerAngles(camera.RotYaw, camera.RotPitch, camera.RotRoll);
}

void ResizeCinematicKeys(CinematicKeys& keys, size_t n)
{
    keys.resize(n, CinematicKey());
}
