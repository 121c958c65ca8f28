/*
 * Drives Timer with a clock that moves only when a case moves it, so each expected time is exact.
 * The fixture installs the fake clock and turns the fixed step off before each case, and puts both
 * back afterwards. A case then sets the fake's frequency and counter, builds its own Timer, and
 * alternates clock moves with NextFrame or the Get calls. The clock must be set up before the
 * Timer is built, because a new timer takes its frequency from it. A new timer also starts with a
 * reset pending, so cases that measure steps spend one NextFrame first.
 */
#include "core/Timer.h"

#include "core/Client.h"
#include "core/Kernel.h"

#include <gtest/gtest.h>

namespace {

// A clock the test moves by hand.
struct FakeClock
{
    // The state is static because the clock source holds plain function pointers, which carry no
    // object.
    static LONGLONG counter;  // ticks
    static LONGLONG frequency;
    static DWORD milliseconds;

    // A frequency of 0 makes this answer false, which stands for a machine without a performance
    // counter.
    static BOOL Frequency(LARGE_INTEGER* out)
    {
        out->QuadPart = frequency;
        return frequency != 0;
    }
    static BOOL Counter(LARGE_INTEGER* out)
    {
        out->QuadPart = counter;
        return TRUE;
    }
    static DWORD Milliseconds() { return milliseconds; }
};
LONGLONG FakeClock::counter = 0;
LONGLONG FakeClock::frequency = 1000;
DWORD FakeClock::milliseconds = 0;

const TimerClockSource kFake = {FakeClock::Frequency, FakeClock::Counter, FakeClock::Milliseconds};

class TimerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeClock::counter = 5000;
        FakeClock::frequency = 1000;  // one tick a millisecond
        FakeClock::milliseconds = 0;
        // The clock source is shared by all timers, so the previous one is kept for TearDown to
        // restore.
        m_previous = Timer::SetClockSource(&kFake);
        SetFixedStep(false, 40);
    }
    void TearDown() override
    {
        SetFixedStep(false, 40);
        Timer::SetClockSource(m_previous);
    }
    // The two settings live in the kernel's client and outlast a case, which is why both SetUp and
    // TearDown write them.
    static void SetFixedStep(bool on, int step)
    {
        Client* client = g_Kernel->GetClient();
        client->timer_fixedtimestep.SetBool(on, false);
        client->timer_timestepvalue.SetInt(step, false);
    }
    // Adds ticks, which equal milliseconds only while the frequency is 1000.
    void Advance(int ms) { FakeClock::counter += ms; }

    const TimerClockSource* m_previous = nullptr;
};

TEST_F(TimerTest, KernelOwnsATimer)
{
    ASSERT_NE(g_Kernel->GetTimer(), nullptr);
}

TEST_F(TimerTest, FixedStepAdvancesOnlyByFrames)
{
    SetFixedStep(true, 40);
    Timer timer;
    for (int frame = 1; frame <= 3; ++frame)
    {
        timer.NextFrame();
        EXPECT_EQ(timer.m_realTime, 40u * frame);
        EXPECT_EQ(timer.m_time, 40u * frame);
        Advance(1000);  // the real clock plays no part
        EXPECT_EQ(timer.GetTime(), 40u * frame);
        EXPECT_EQ(timer.GetRealTime(), 40u * frame);
    }
}

TEST_F(TimerTest, FramesPerSecondWindowsIncludeTheirOpeningFrame)
{
    SetFixedStep(true, 40);
    Timer timer;
    for (int frame = 1; frame <= 26; ++frame)
        timer.NextFrame();
    // Frame 1 opens the window at 40 ms and frame 26 stands at 1040, exactly 1000 later, which is
    // not yet enough to close it.
    EXPECT_EQ(timer.m_fps, 0.0f) << "no window has closed yet";
    timer.NextFrame();
    // Frame 27 at 1080 ms closes the window: 27 frames, the opening one included, over 1040 ms.
    // The next window takes 26 more frames over another 1040 ms, which gives 25.
    EXPECT_NEAR(timer.m_fps, 27 * 1000.0 / 1040, 1e-4);
    for (int frame = 0; frame < 26; ++frame)
        timer.NextFrame();
    EXPECT_FLOAT_EQ(timer.m_fps, 25.0f);
    EXPECT_EQ(timer.m_frameCount, 53u);
    EXPECT_DOUBLE_EQ(timer.m_seconds, 53 * 40 * 0.001);
}

TEST_F(TimerTest, ResetReportsTenMillisecondFrames)
{
    Timer timer;
    Advance(5000);  // a long pause before the first frame
    timer.NextFrame();
    EXPECT_EQ(timer.m_realFrameDelta, 10u);
    EXPECT_EQ(timer.m_realTime, 10u) << "only 10 ms of the pause count";
    // The reset is spent, so this step counts in full: 10 + 33 = 43.
    Advance(33);
    timer.NextFrame();
    EXPECT_EQ(timer.m_realFrameDelta, 33u);

    timer.ResetDelta(true);
    Advance(700);
    EXPECT_EQ(timer.GetRealTime(), 43u) << "a read during a reset counts nothing";
    timer.ResetDelta(false);
    EXPECT_TRUE(timer.m_reset) << "false leaves the pending reset";
    Advance(700);
    timer.NextFrame();
    EXPECT_EQ(timer.m_realFrameDelta, 10u);
    // Both pauses of 700 ms are dropped, and the frame that ends the reset adds its 10 to the 43.
    EXPECT_EQ(timer.m_realTime, 53u);
}

TEST_F(TimerTest, ResetWithFixedStepStillReportsTenButAdvancesTheStep)
{
    SetFixedStep(true, 40);
    Timer timer;
    // The reported deltas and the totals part here: the deltas come from the reset's 10 ms,
    // doubled to 20 for game time, while the totals grow by the 40 ms step, doubled to 80.
    timer.m_timeScale = 2.0f;
    timer.NextFrame();
    EXPECT_EQ(timer.m_realFrameDelta, 10u);
    EXPECT_EQ(timer.m_frameDelta, 20u);
    EXPECT_EQ(timer.m_realTime, 40u);
    EXPECT_EQ(timer.m_time, 80u);
}

TEST_F(TimerTest, ScaleAppliesToGameTimeOnly)
{
    Timer timer;
    timer.NextFrame();  // spends the start-up reset
    timer.m_timeScale = 0.5f;
    uint32_t real = timer.m_realTime, game = timer.m_time;
    Advance(33);
    timer.NextFrame();
    EXPECT_EQ(timer.m_realTime - real, 33u);
    // Half of 33 is 16.5, and the fraction is cut off.
    EXPECT_EQ(timer.m_time - game, 16u);
    EXPECT_EQ(timer.m_frameDelta, 16u);
}

TEST_F(TimerTest, ClockWrapGivesTheTrueStep)
{
    // The counter in milliseconds passes 2^32 between two updates.
    FakeClock::counter = (1LL << 32) - 5;
    Timer timer;
    timer.NextFrame();
    uint32_t before = timer.m_realTime;
    Advance(12);
    // The low 32 bits go from 0xFFFFFFFB to 7; subtracting them as unsigned numbers still gives
    // 12.
    EXPECT_EQ(timer.GetRealTime() - before, 12u);
}

TEST_F(TimerTest, WithoutACounterTheMultimediaTimerServes)
{
    FakeClock::frequency = 0;
    // Adding 0x20 later carries this past 2^32 to 0x10, and the difference must stay 0x20.
    FakeClock::milliseconds = 0xFFFFFFF0u;
    Timer timer;
    EXPECT_EQ(timer.m_frequency, 0);
    timer.NextFrame();
    uint32_t before = timer.m_realTime;
    FakeClock::milliseconds += 0x20;  // wraps too
    EXPECT_EQ(timer.GetRealTime() - before, 0x20u);
}

TEST_F(TimerTest, HighFrequencyCounterConvertsWithoutOverflow)
{
    FakeClock::frequency = 10000000;               // 100 ns ticks
    // Multiplying this by 1000 first would give 3e21, far beyond the 9.2e18 a signed 64-bit number
    // holds.
    FakeClock::counter = 3000000000000000000LL;  // ~9.5 years of uptime
    Timer timer;
    timer.NextFrame();
    uint32_t before = timer.m_realTime;
    FakeClock::counter += 250 * 10000;  // 250 ms
    EXPECT_EQ(timer.GetRealTime() - before, 250u);
}

// The conversion floor(counter * 1000 / frequency) modulo 2^32, done the
// long way.
uint32_t Milliseconds(LONGLONG counter, LONGLONG frequency)
{
    // The 128-bit product has room for any 64-bit counter. One tick at 7 a second gives 1000 / 7,
    // cut to 142.
    return static_cast<uint32_t>(static_cast<unsigned __int128>(static_cast<__int128>(counter) * 1000 / frequency));
}

TEST_F(TimerTest, EveryReadConvertsItsOwnCounterAcrossMillisecondEdges)
{
    // Odd frequencies put the edges between ticks at uneven spacings; each
    // walk steps a tick at a time over several edges, then goes back, then
    // jumps, and every read must give its own counter's millisecond.
    struct Case
    {
        LONGLONG frequency;
        LONGLONG start;
    };
    const Case cases[] = {
        {1000, 5000},                    // one tick a millisecond: every read is an edge
        {3579545, 123456789},            // edges 3579 or 3580 ticks apart
        {10000000, 3000000000000000000LL}, // far from zero
        {7, 0},                          // several milliseconds a tick
        {100003, 9000000000000000000LL / 1000},    // near where c * 1000 would overflow
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frequency);
        FakeClock::frequency = c.frequency;
        FakeClock::counter = c.start;
        Timer timer;
        timer.NextFrame();
        // Only differences are compared, because the timer's total does not begin at the clock's
        // zero. Unsigned subtraction keeps them right across a wrap.
        const uint32_t base = timer.m_realTime;
        const uint32_t baseMs = Milliseconds(c.start, c.frequency);
        auto expectAt = [&](LONGLONG counter) {
            FakeClock::counter = counter;
            EXPECT_EQ(timer.GetRealTime() - base, Milliseconds(counter, c.frequency) - baseMs) << "counter " << counter;
        };
        // Three milliseconds' worth of ticks and ten more: 3579 * 3 + 10 = 10747 at 3579545 a
        // second. At 7 a second the division gives 0, leaving ten ticks.
        const LONGLONG span = c.frequency / 1000 * 3 + 10;
        for (LONGLONG t = 0; t <= span; ++t)
            expectAt(c.start + t);
        // Going backwards would expose a result remembered from a later counter and reused below
        // its own millisecond.
        for (LONGLONG t = span; t >= 0; t -= 3)
            expectAt(c.start + t);
        expectAt(c.start + 5 * c.frequency + 1);
        expectAt(c.start + 1);
    }
}

TEST_F(TimerTest, AChangedFrequencyConvertsAfresh)
{
    FakeClock::frequency = 1000;
    FakeClock::counter = 100000;
    Timer timer;
    timer.NextFrame();
    const uint32_t before = timer.m_realTime;
    // Reading once at the unchanged counter leaves any remembered conversion in place before the
    // frequency changes under it.
    EXPECT_EQ(timer.GetRealTime(), before);
    // The same counter read at half the rate is half the milliseconds.
    timer.m_frequency = 2000;
    // 100000 ticks now make 50000 ms instead of 100000. The total was 10, so it wraps below zero,
    // and the unsigned difference still comes to 50000.
    EXPECT_EQ(before - timer.GetRealTime(), 50000u);
}

}  // namespace
