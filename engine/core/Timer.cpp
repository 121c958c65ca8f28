/*
 * Converts performance counter ticks to 32-bit milliseconds and adds up the differences between
 * readings. Every change to the totals goes through Update: GetTime and GetRealTime call it
 * between frames, while NextFrame calls it with m_inFrameStep set and then derives the frame
 * deltas and the frame rate from the new totals. A pending m_reset is cleared only at the end of
 * NextFrame, so time reads made before that frame step add nothing.
 */
#include "core/Timer.h"

#include "core/Client.h"
#include "core/Kernel.h"

#include <cstdint>

namespace {

const TimerClockSource kSystemClock = {QueryPerformanceFrequency, QueryPerformanceCounter, timeGetTime};
const TimerClockSource* g_clockSource = &kSystemClock;

// The two console variables of the fixed step, when the client exists.
bool FixedStep(int& step)
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    if (!client || !client->timer_fixedtimestep.GetBool())
        return false;
    step = client->timer_timestepvalue.GetInt();
    return true;
}

}  // namespace

const TimerClockSource* Timer::SetClockSource(const TimerClockSource* source)
{
    // Only the pointer is kept, here and in each timer's m_source, so a substituted source must
    // outlive the timers made under it.
    const TimerClockSource* previous = g_clockSource;
    g_clockSource = source ? source : &kSystemClock;
    return previous;
}

Timer::Timer() : m_source(g_clockSource)
{
    LARGE_INTEGER frequency;
    // Frequency 0 makes ReadCounter fail each time, which sends Update to milliseconds() instead.
    m_frequency = m_source->queryFrequency(&frequency) ? frequency.QuadPart : 0;
    uint32_t ms = 0;
    m_lastClock = ReadCounter(ms) ? ms : 0;
}

bool Timer::ReadCounter(uint32_t& ms) const
{
    if (m_frequency <= 0)
        return false;
    LARGE_INTEGER counter;
    if (!m_source->queryCounter(&counter))
        return false;
    // counter * 1000 / frequency, split so the product cannot overflow;
    // for a non-negative counter the result is the same.
    int64_t c = counter.QuadPart;
    // The frequency is part of the key because m_frequency is a public member and the stored range
    // holds for one frequency only.
    if (m_msFrequency == m_frequency && c >= m_msFrom && c < m_msUntil)
    {
        ms = m_msValue;
        return true;
    }
    // At 10,000,000 ticks per second, counter 25,005,000 gives whole 2, rest 5,005,000 and value
    // 2500. The range stored below is then [25,005,000, 25,010,000).
    int64_t whole = c / m_frequency;
    int64_t rest = c % m_frequency;
    int64_t value = c >= 0 ? whole * 1000 + rest * 1000 / m_frequency : c * 1000 / m_frequency;
    ms = static_cast<uint32_t>(static_cast<uint64_t>(value));
    if (c >= 0)
    {
        // The first counter that converts to value + 1: c' * 1000 >= (value + 1) * f.
        // Every counter from c up to it converts to value, the conversion
        // being floor(c * 1000 / f) for a non-negative counter.
        const __int128 next = (static_cast<__int128>(value) + 1) * m_frequency;
        // Adding 999 rounds the division up, to the first counter that reaches the next
        // millisecond.
        const __int128 until = (next + 999) / 1000;
        m_msFrom = c;
        m_msUntil = until > INT64_MAX ? INT64_MAX : static_cast<int64_t>(until);
        m_msFrequency = m_frequency;
        m_msValue = ms;
    }
    return true;
}

void Timer::Update()
{
    int fixed = 0;
    bool fixedStep = FixedStep(fixed);
    uint32_t now;
    if (fixedStep)
        now = m_inFrameStep ? m_lastClock + static_cast<uint32_t>(fixed) : m_lastClock;
    else if (!ReadCounter(now))
        now = m_source->milliseconds();

    // Unsigned subtraction survives the wrap: from 4294967290 to 5 the step is 11.
    uint32_t step = now - m_lastClock;
    if (m_reset && !fixedStep)
        step = m_inFrameStep ? 10 : 0;
    m_realTime += step;
    // The fraction is dropped at each update: a step of 5 at scale 0.5 adds 2.
    m_time += static_cast<uint32_t>(static_cast<int64_t>(static_cast<double>(step) * m_timeScale));
    m_lastClock = now;
}

uint32_t Timer::GetTime()
{
    Update();
    return m_time;
}

uint32_t Timer::GetRealTime()
{
    Update();
    return m_realTime;
}

void Timer::ResetDelta(bool reset)
{
    if (reset)
        m_reset = true;
}

void Timer::NextFrame()
{
    m_inFrameStep = true;
    Update();
    m_inFrameStep = false;

    if (m_reset)
    {
        m_realFrameDelta = 10;
        m_frameDelta = static_cast<uint32_t>(static_cast<int64_t>(m_timeScale * 10.0f));
    }
    else
    {
        // These differences include what GetTime and GetRealTime already added since the last
        // frame step, because the frame marks move only here.
        m_frameDelta = m_time - m_frameTime;
        m_realFrameDelta = m_realTime - m_realFrameTime;
    }
    ++m_fpsFrames;
    ++m_frameCount;
    m_reset = false;
    m_frameTime = m_time;
    m_realFrameTime = m_realTime;
    m_seconds = static_cast<double>(m_time) * 0.001;
    if (m_fpsStart == 0)
        m_fpsStart = m_time;
    uint32_t elapsed = m_time - m_fpsStart;
    // 61 frames in 1016 ms give about 60.04. The window runs on game time, so it does not close
    // while m_timeScale is 0.
    if (elapsed > 1000)
    {
        m_fps = static_cast<float>(m_fpsFrames * 1000.0 / elapsed);
        m_fpsStart = m_time;
        m_fpsFrames = 0;
    }
}
