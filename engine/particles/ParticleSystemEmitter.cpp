// ParticleEmitter: emission timing, its XML attributes and the time windows
// the emitter and the attractors share.
#include "particles/ParticleForces.h"
#include "particles/ParticleSystemInstance.h"
#include "particles/ParticleSystemText.h"

#include "core/Xml.h"

#include <cmath>

using namespace pstext;

namespace {

// Ceiling for the result of ClampParticleCount; LoadFromXml and Set fall back to the same 200 for
// maxParticles.
const int kInstanceCapacity = 200;
// An EmitLength of exactly this value selects burst mode in CountToEmit: the whole EmitAtPeriod
// count at t == 0, then nothing at later times.
const float kBurstLength = 0.1f;

}  // namespace

// Drops whole periods from x and tests whether the rest lies inside the first length seconds. With
// length 2 and period 5, x = 11 leaves 1 and is inside, x = 13 leaves 3 and is outside. A period
// shorter than length is raised to it, which keeps the window open without a pause. The negated
// comparisons also turn NaN away.
bool IsInTimeWindow(double x, float length, float period)
{
    if (!(length > 0.0f) || !(x >= 0.0))
        return false;
    double p = period >= length ? period : length;
    return length > x - std::trunc(x / p) * p;
}

int ClampParticleCount(float value)
{
    // Written as a negation so that NaN gives 0 too and never reaches the integer cast.
    if (!(value > 0.0f))
        return 0;
    return value >= kInstanceCapacity ? kInstanceCapacity : static_cast<int>(value);
}

void ParticleEmitter::CorrectTimes()
{
    if (phase < 0.0f)
        phase = 0.0f;
    if (emitLength < 0.0f)
        emitLength = 0.0f;
    if (repeatPeriod < emitLength)
        repeatPeriod = emitLength;
}

void ParticleEmitter::LoadFromXml(XmlNode* element)
{
    ReadFloat(element, "ParticleAgeMin", particleAgeMin);
    ReadFloat(element, "ParticleAgeMax", particleAgeMax);
    float count = 0.0f;
    // A count outside 0..200 becomes 200, not the nearest bound: -5 gives 200 as well. Text that
    // holds no number leaves maxParticles as it was.
    if (ReadFloat(element, "MaxParticles", count))
        maxParticles = count >= 0.0f && count <= 200.0f ? static_cast<uint32_t>(count) : 200u;
    ReadFloat(element, "EmitAtPeriod", emitAtPeriod);
    ReadFloat(element, "Phase", phase);
    ReadFloat(element, "EmitLength", emitLength);
    ReadFloat(element, "RepeatPeriod", repeatPeriod);
    // The start delay collapses to Phase (as read, before its correction)
    // unless PhaseMax says otherwise.
    if (HasText(Attr(element, "PhaseMax")))
        ReadFloat(element, "PhaseMax", phaseMax);
    else
        phaseMax = phase;
    CorrectTimes();
    if (HasText(Attr(element, "ResetTime")))
        ReadFloat(element, "ResetTime", resetTime);
    float stop = 0.0f;
    localStop = HasText(Attr(element, "LocalStop")) && ReadFloat(element, "LocalStop", stop) && stop != 0.0f;
    // Unlike the timing fields above, the stop settings do not survive a missing attribute:
    // localStop falls back to false and stopTime to 0, which ApplyStop takes as no stop.
    stopTime = 0.0f;
    if (HasText(Attr(element, "StopTime")))
        ReadFloat(element, "StopTime", stopTime);
}

void ParticleEmitter::SaveToXml(XmlNode* element) const
{
    WriteFloat(element, "ParticleAgeMin", particleAgeMin);
    WriteFloat(element, "ParticleAgeMax", particleAgeMax);
    element->SetAttribute("MaxParticles", UInt(maxParticles).c_str());
    WriteFloat(element, "EmitAtPeriod", emitAtPeriod);
    WriteFloat(element, "Phase", phase);
    WriteFloat(element, "EmitLength", emitLength);
    WriteFloat(element, "RepeatPeriod", repeatPeriod);
    WriteFloat(element, "ResetTime", resetTime);
    WriteInt(element, "LocalStop", localStop ? 1 : 0);
    WriteFloat(element, "StopTime", stopTime);
    WriteFloat(element, "PhaseMax", phaseMax);
}

// The count follows the emitter's fixed rule: the window position f is the
// time into the current EmitLength span scaled by 1 / EmitLength, and one
// particle is due whenever f + g crosses a multiple of the spacing s.
int ParticleEmitter::CountToEmit(double t, float dt) const
{
    const float L = emitLength;
    if (t == 0.0 && L == kBurstLength)
        return ClampParticleCount(emitAtPeriod);
    // EmitLength 0 lies outside every window (and would divide by zero).
    if (!(L > 0.0f))
        return 0;
    int n = 0;
    if (t >= 0.0 && L != kBurstLength)
    {
        const float inv = 1.0f / L;
        // k counts the whole spans already past. With L = 2, EmitAtPeriod = 10, t = 3.15 and dt =
        // 0.1: k = 1, f = 0.575, g = 0.05 and s = 0.2, so (f + g) / s = 3.125 against f / s =
        // 2.875 crosses 3 and one particle is due.
        double k = std::trunc(t * inv);
        double f = (t - k * L) * inv;
        if (L > f)
        {
            float g = dt / L;
            if (g > 1.0f)
                g = 1.0f;
            if (f + g > L)
                g = static_cast<float>(L - f);
            // A rate of 0 (or below) spaces particles infinitely apart.
            if (emitAtPeriod > 0.0f)
            {
                float s = L / emitAtPeriod;
                // A step longer than the spacing owes several particles at once: g = 0.055 with s
                // = 0.01 gives 5.
                if (g > s)
                    n = ClampParticleCount(g / s);
                else
                    n = TruncToInt((f + g) * (1.0f / s)) != TruncToInt(f * (1.0f / s)) ? 1 : 0;
            }
        }
    }
    // The very first step has crossed no multiple yet, so one particle is forced, even at a rate
    // of 0.
    if (t == 0.0 && n == 0)
        n = 1;
    // The count above ignores repeatPeriod; this test silences the pause between the end of one
    // span and the next repeat.
    return static_cast<float>(t) >= 0.0f && IsInTimeWindow(t, L, repeatPeriod) ? n : 0;
}

void ParticleEmitter::ApplyStop(Particle& particle, float t) const
{
    if (stopTime == 0.0f)
        return;
    // With stopTime 2, a particle born at 3 stops at t = 5 when localStop is set; otherwise it is
    // held still from birth, as t is already past 2.
    float since = localStop ? t - particle.birthTime : t;
    if (since >= stopTime)
    {
        particle.velocity = CVector(0, 0, 0);
        particle.angularVelocity = CVector(0, 0, 0);
    }
}

bool ParticleEmitter::IsInWindow(double x) const
{
    return IsInTimeWindow(x, emitLength, repeatPeriod);
}

void ParticleEmitter::Set(float ageMin, float ageMax, float maxCount, float rate, float phaseStart, float length,
                          float period)
{
    particleAgeMin = ageMin;
    particleAgeMax = ageMax;
    maxParticles = maxCount >= 0.0f && maxCount <= 200.0f ? static_cast<uint32_t>(maxCount) : 200u;
    emitAtPeriod = rate;
    phase = phaseStart;
    emitLength = length;
    repeatPeriod = period;
    // Keeps repeatPeriod >= emitLength >= 0 for the values just stored; phaseMax, resetTime and
    // the stop settings are left alone.
    CorrectTimes();
}
