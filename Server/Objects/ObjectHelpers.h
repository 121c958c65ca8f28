#pragma once
// The small operations every game-object class shares: its random draws, the
// price coefficient of a resource, the camera turns of the look-at helpers
// and the cinematic keys the towns and the mover hand to the application.
//
// Every draw takes one number from the engine generator (EngineRand, 0 to
// 32767); each formula is also given as a function of the drawn number, so
// that a caller's range and rounding can be checked at its ends. Nothing
// here allocates except ResizeCinematicKeys.
//
// The case-blind name order lives in StrLessNoCase.h and the attribute
// writers beside the readers in core/XmlAttributes.h.

#include "Server/Objects/StrLessNoCase.h"
#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/Quaternion.h"

#include <vector>

class CameraProperties;

// ---- random draws

// (n x r) >> 15 in 64 bits: 0 <= result < n for every n >= 1 (a 32-bit
// product would wrap above n = 131076 and leave most of a long list unseen).
int RandomIntFrom(unsigned n, int drawn);
int RandomInt(unsigned n);
// n x r / 32768, truncated toward zero, in 64 bits (the same values as
// RandomInt for n >= 0; a negative n gives (n, 0]).
int RandomIntDivFrom(int n, int drawn);
int RandomIntDiv(int n);
// a + r x (1/32767) x (b - a): uniform over [a, b], both ends reached.
float RandomFloatFrom(float a, float b, int drawn);
float RandomFloat(float a, float b);

// ---- price coefficients

// A resource's price coefficient as a prototype gives it.
struct PriceCoefficient
{
    float Coeff = 1.0f;       // factor on the price, 1 leaves it
    float Dispersion = 0.0f;  // percent, 0 to 100: how far a draw strays from Coeff
};

// (x x Coeff) x RandomFloat(1 - d, 1 + d) with d = Dispersion / 100.
float ApplyPriceCoefficientFrom(const PriceCoefficient& coefficient, float x, int drawn);
float ApplyPriceCoefficient(const PriceCoefficient& coefficient, float x);

// ---- cameras

// Turns the camera to look from its WorldOrigin at the target: the angles
// of CMatrix::LookAt read back by CMatrix::GetEulerAngles (radians, into
// RotYaw, RotPitch and RotRoll). Up is (0, 1, 0) unless given.
void CameraLookAt(CameraProperties& camera, const CVector& target);
void CameraLookAtWithUp(CameraProperties& camera, const CVector& target, const CVector& up);

// ---- cinematic keys

// One point of a camera path as the game logic builds it for the
// application's cinematic.
struct CinematicKey
{
    CVector position{0, 0, 0};  // world coordinates, y up
    Quaternion rotation;        // x, y, z, w; identity by default
    float zoom = 1.0f;          // handed to the application at the point
    float speed = 1.0f;         // relative; only ratios between keys matter
    int time = 0;               // filled by the path's own timing
};

typedef std::vector<CinematicKey, KernelAllocator<CinematicKey>> CinematicKeys;

// Cuts the list to n keys, or appends default keys until it holds n.
void ResizeCinematicKeys(CinematicKeys& keys, size_t n);
