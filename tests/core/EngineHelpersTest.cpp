/*
 * Covers the engine's random fraction, the camera shake and the measuring of the processor clock.
 * The shake is driven through fakes for its properties and inputs, so time is a number the test
 * sets: Start fixes strength, duration and start time, and later updates derive offset and roll
 * from the elapsed time and the camera's distance. A further test leaves the inputs out and swaps
 * in a kernel timer that runs on a fake counter. Tests that touch kernel or process state compare
 * it or put it back.
 */
#include "core/CameraShake.h"
#include "core/Client.h"
#include "core/ConsoleVar.h"
#include "core/EngineHelpers.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "core/Random.h"
#include "win32/Process.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(RandomFraction, ThousandthsBelowOne)
{
    EngineSrand(1);
    for (int i = 0; i < 5000; ++i)
    {
        float f = RandomFraction();
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 1.0f);
        float thousandths = f * 1000.0f;
        // The product is not exact in floating point, so it is compared with the nearest whole
        // number within a tolerance.
        EXPECT_NEAR(thousandths, std::round(thousandths), 1e-3f);
    }
    // The first draw of seed 1 is 41: 0.041.
    EngineSrand(1);
    EXPECT_FLOAT_EQ(RandomFraction(), 0.041f);
}

class FakeProperties : public CameraShakeProperties
{
public:
    float GetMaxShakeDamage() override { return 100; }
    float GetShakeDamageToDurationCoeff() override { return 2; }
};

class FakeInputs : public CameraShakeInputs
{
public:
    unsigned GetTime() override { return time; }
    float GetLinearAmplitude() override { return 1; }
    float GetAngleAmplitude() override { return 0.3f; }

    // Stands still until a test changes it, so elapsed times are exact.
    unsigned time = 1000;
};

class Shake : public ::testing::Test
{
protected:
    FakeProperties properties;
    FakeInputs inputs;
    CVector camera{0, 0, 0};
    // Keeps the addresses of the members above, so a test moves the camera or the clock by
    // assigning to them.
    CameraShake shake{&properties, &camera, &inputs};
};

TEST_F(Shake, StartNormalisesTheIntensity)
{
    struct
    {
        float intensity;
        float strength;
        // 200 is above the maximum of 100 and is cut to strength 1; a negative intensity is raised
        // to 0, which also gives no duration.
        int duration;
    } cases[] = {{200, 1, 2000}, {50, 0.5f, 1000}, {-10, 0, 0}};
    for (auto& c : cases)
    {
        shake.Start(CVector(0, 0, 1), 10, c.intensity);
        EXPECT_FLOAT_EQ(shake.m_strength, c.strength) << c.intensity;
        EXPECT_EQ(shake.m_duration, c.duration) << c.intensity;
        EXPECT_EQ(shake.m_startTime, 1000u);
    }
    // Out of range: nothing changes.
    inputs.time = 5000;
    // The source is 50 away with a reach of 10, so the start time stays at 1000 although the clock
    // now says 5000.
    shake.Start(CVector(0, 0, 50), 10, 100);
    EXPECT_EQ(shake.m_startTime, 1000u);
    EXPECT_TRUE(shake.IsEnabled());
    shake.Disable();
    EXPECT_FALSE(shake.IsEnabled());
}

TEST_F(Shake, UpdateMovesTheCameraAndEndsTheShake)
{
    EngineSrand(7);
    shake.Start(CVector(0, 0, 0), 10, 100);  // at the centre: k = 0
    inputs.time = 1500;                       // a quarter of the 2 s
    shake.Update();
    float m = 0.75f;  // (1 - 500 / 2000) × strength 1 × (1 - 0)
    CVector offset = shake.GetOffset();
    EXPECT_NEAR(offset.Length(), m, 1e-3f);  // a unit direction times m
    // The random direction has no negative components, so the shake pushes towards the positive
    // side of each axis.
    EXPECT_GE(offset.x, 0.0f);
    EXPECT_GE(offset.y, 0.0f);
    EXPECT_GE(offset.z, 0.0f);
    // The bound comes to 0.5 × 0.75 × 0.3 × 2 = 0.225, with a little room for rounding.
    EXPECT_LE(std::fabs(shake.GetRoll()), 0.5f * m * 0.3f * 2.0f + 1e-6f);

    // The shake began at 1000 and lasts 2000 ms, so 3001 is the first millisecond past its end. A
    // start time of 0 then marks that none is running.
    inputs.time = 3001;  // past the duration
    shake.Update();
    EXPECT_EQ(shake.GetOffset().Length(), 0.0f);
    EXPECT_EQ(shake.GetRoll(), 0.0f);
    EXPECT_EQ(shake.m_startTime, 0u);
}

TEST_F(Shake, AtTheEdgeAndOutsideTheOutputsStay)
{
    shake.Start(CVector(10, 0, 0), 10, 100);  // the camera on the edge: k = 1
    inputs.time = 1100;
    shake.Update();
    EXPECT_EQ(shake.GetOffset().Length(), 0.0f);
    // At the edge the offset is zero, but the shake goes on and would be felt again nearer the
    // centre.
    EXPECT_EQ(shake.m_startTime, 1000u);

    // Restarts at the current time, 1100, which is the start time expected at the end.
    shake.Start(CVector(0, 0, 0), 10, 100);
    inputs.time = 1200;
    shake.Update();
    CVector before = shake.GetOffset();
    EXPECT_GT(before.Length(), 0.0f);
    camera = CVector(20, 0, 0);
    // Well past the end at 3100, yet the start time is not cleared: the distance is tested before
    // the expiry.
    inputs.time = 5000;
    shake.Update();
    EXPECT_EQ(shake.GetOffset().x, before.x);
    EXPECT_EQ(shake.m_startTime, 1100u);
}

// Without an inputs object the shake reads the kernel's timer and the
// client's console variables at the moment of use.
LARGE_INTEGER g_fakeCounter;
BOOL FakeFrequency(LARGE_INTEGER* f)
{
    // A thousand counts a second make one count a millisecond.
    f->QuadPart = 1000;
    return TRUE;
}
BOOL FakeCounter(LARGE_INTEGER* c)
{
    *c = g_fakeCounter;
    return TRUE;
}
DWORD FakeMilliseconds()
{
    return static_cast<DWORD>(g_fakeCounter.QuadPart);
}
const TimerClockSource kFakeClock = {FakeFrequency, FakeCounter, FakeMilliseconds};

TEST(ShakeWithoutInputs, ReadsTheKernelTimerAndTheClientVariables)
{
    g_fakeCounter.QuadPart = 50000;
    // The clock source is shared by the whole program. The timer picks it up when constructed, so
    // the previous source can go back at once and later timers are unaffected.
    const TimerClockSource* previous = Timer::SetClockSource(&kFakeClock);
    Timer timer;
    Timer::SetClockSource(previous);
    timer.NextFrame();  // the first step counts 10 ms
    Timer* kernelTimer = g_Kernel->m_timer;
    // The kernel now points at a local object, so its own timer has to be put back before this
    // test returns.
    g_Kernel->m_timer = &timer;
    Client* client = g_Kernel->GetClient();
    ASSERT_NE(client, nullptr);
    // Saves both texts, since the client's variables outlive this test.
    CStr linear = client->g_shakeLinearAmplitude.GetText();
    CStr angle = client->g_shakeAngleAmplitude.GetText();

    FakeProperties properties;
    CVector camera{0, 0, 0};
    CameraShake shake(&properties, &camera);
    shake.Start(CVector(0, 0, 0), 10, 100);
    EXPECT_EQ(shake.m_startTime, 10u);
    EXPECT_EQ(shake.m_duration, 2000);

    client->g_shakeLinearAmplitude.SetFromString("2", true);
    client->g_shakeAngleAmplitude.SetFromString("0", true);
    g_fakeCounter.QuadPart += 500;  // a quarter of the shake
    EngineSrand(3);
    shake.Update();
    // A quarter of 2000 ms has passed, leaving 0.75, times the linear amplitude of 2.
    EXPECT_NEAR(shake.GetOffset().Length(), 0.75f * 2.0f, 1e-3f);
    EXPECT_EQ(shake.GetRoll(), 0.0f);  // no angle amplitude

    // A change of a variable acts at the next update.
    client->g_shakeLinearAmplitude.SetFromString("1", true);
    g_fakeCounter.QuadPart += 500;
    shake.Update();
    // Half the time is gone and the amplitude is 1, so 0.5 remains.
    EXPECT_NEAR(shake.GetOffset().Length(), 0.5f, 1e-3f);

    // Together with the two steps of 500 this makes 2001 ms, one more than the duration.
    g_fakeCounter.QuadPart += 1001;  // past the end
    shake.Update();
    EXPECT_EQ(shake.m_startTime, 0u);

    client->g_shakeLinearAmplitude.SetFromString(linear.c_str(), true);
    client->g_shakeAngleAmplitude.SetFromString(angle.c_str(), true);
    g_Kernel->m_timer = kernelTimer;
}

TEST(ShakeWithoutProperties, HasNoStrength)
{
    CVector camera{0, 0, 0};
    CameraShake shake(nullptr, &camera);
    // An intensity that would give full strength above gives none here, as there is no maximum to
    // measure it against.
    shake.Start(CVector(0, 0, 0), 10, 100);
    EXPECT_EQ(shake.m_strength, 0.0f);
    EXPECT_EQ(shake.m_duration, 0);
}

TEST(CpuClock, MeasuresAPlausibleRateAndRestoresScheduling)
{
    HANDLE process = GetCurrentProcess();
    // Taken before the measurement, because it may pin the process to a processor or raise its
    // priority, and both must be undone.
    DWORD_PTR maskBefore = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(process, &maskBefore, &system));
    DWORD classBefore = GetPriorityClass(process);
    int priorityBefore = GetThreadPriority(GetCurrentThread());

    uint64_t hz = MeasureCpuClock(50);
    // Without a time stamp counter the answer is 0, which callers must treat as unknown. With one,
    // the limits are wide enough for any ordinary machine.
    if (CpuHasTimeStampCounter())
    {
        EXPECT_GT(hz, 100000000ull);     // 100 MHz
        EXPECT_LT(hz, 20000000000ull);   // 20 GHz
    }
    else
        EXPECT_EQ(hz, 0u);

    DWORD_PTR maskAfter = 0;
    ASSERT_TRUE(GetProcessAffinityMask(process, &maskAfter, &system));
    EXPECT_EQ(maskAfter, maskBefore);
    EXPECT_EQ(GetPriorityClass(process), classBefore);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), priorityBefore);
}

}  // namespace
