#pragma once
// CameraShake: the camera shake that explosions start. The game's
// application owns one, calls Update once per frame and applies the offset
// and the roll to its camera.
//
// A shake reads, at the moment of use, the timer's scaled time
// (Timer::GetTime of the kernel's timer) and the console variables
// g_shakeLinearAmplitude and g_shakeAngleAmplitude of the kernel's client,
// and the game's global properties "MaxShakeDamage" and
// "ShakeDamageToDurationCoeff" through CameraShakeProperties, which the game
// server supplies. A test (or any owner with a clock of its own) may hand in
// a CameraShakeInputs object that replaces the timer and the two variables.

#include "core/CVector.h"
#include "core/KernelAlloc.h"

// The game's global properties a shake reads (the game server's).
class CameraShakeProperties
{
public:
    virtual ~CameraShakeProperties() {}
    virtual float GetMaxShakeDamage() = 0;              // intensity of a full shake
    virtual float GetShakeDamageToDurationCoeff() = 0;  // seconds of a full shake
};

// In place of the kernel's timer and the client's console variables.
class CameraShakeInputs
{
public:
    virtual ~CameraShakeInputs() {}
    virtual unsigned GetTime() = 0;          // scaled milliseconds
    virtual float GetLinearAmplitude() = 0;  // g_shakeLinearAmplitude, default 1.0
    virtual float GetAngleAmplitude() = 0;   // g_shakeAngleAmplitude, default 0.3
};

class CameraShake
{
public:
    KERNEL_ALLOCATED

    // position: the camera's position, read at every Start and Update.
    // Without properties a shake has strength 0 and duration 0. Without
    // inputs the kernel's timer and the client's variables are read (time 0
    // and the variables' defaults when the kernel has none).
    CameraShake(CameraShakeProperties* properties, const CVector* position, CameraShakeInputs* inputs = nullptr);

    // Starts (or replaces) a shake when the camera is within radius of the
    // centre; intensity is clamped to 0 .. "MaxShakeDamage".
    void Start(const CVector& centre, float radius, float intensity);
    void Update();
    void Enable() { m_enabled = true; }
    void Disable() { m_enabled = false; }
    bool IsEnabled() const { return m_enabled; }
    const CVector& GetOffset() const { return m_offset; }
    float GetRoll() const { return m_roll; }

    float m_strength = 1.0f;   // normalised intensity, 0 to 1
    int m_duration = 0;        // milliseconds
    bool m_enabled = true;
    const CVector* m_position;
    unsigned m_startTime = 0;  // 0: no shake
    CVector m_centre;
    float m_radius = 0;
    CVector m_offset;
    float m_roll = 0;

private:
    float Distance() const;
    unsigned GetTime() const;
    float GetLinearAmplitude() const;
    float GetAngleAmplitude() const;

    CameraShakeProperties* m_properties;
    CameraShakeInputs* m_inputs;
};
