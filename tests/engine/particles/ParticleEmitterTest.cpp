/*
 * Checks how a ParticleEmitter turns time into particle counts and how its settings are corrected
 * on the way in. Small tables hold the inputs beside the expected results, and one parameterized
 * test runs per row. Emitters are filled directly for the timing checks, through Set for the
 * argument corrections, and from an XML element for the loading rules. The last test covers the
 * float-to-count conversion on its own.
 */
#include "particles/ParticleForces.h"
#include "particles/ParticleSystemInstance.h"
#include "ParticleTestSupport.h"

#include <cmath>

using ptest::ParticleTest;
using ptest::SystemPtr;

namespace {

// Sets just the three values that the timing cases vary; everything else keeps the emitter's
// defaults.
ParticleEmitter Emitter(float length, float period, float rate)
{
    ParticleEmitter e;
    e.emitLength = length;
    e.repeatPeriod = period;
    e.emitAtPeriod = rate;
    return e;
}

struct CountCase
{
    const char* label;
    float length, period, rate;
    // Start of the frame and its length dt. A negative t stands for a frame before the emitter
    // starts.
    double t;
    float dt;
    int count;
};

const CountCase kCounts[] = {
    {"burst at time 0", 0.1f, 1.0f, 25.0f, 0.0, 0.02f, 25},
    {"burst only once", 0.1f, 1.0f, 25.0f, 0.04, 0.02f, 0},
    {"burst after a period", 0.1f, 1.0f, 25.0f, 1.0, 0.02f, 0},
    {"burst capped at the capacity", 0.1f, 1.0f, 500.0f, 0.0, 0.02f, 200},
    {"negative burst", 0.1f, 1.0f, -5.0f, 0.0, 0.02f, 0},
    {"NaN burst", 0.1f, 1.0f, NAN, 0.0, 0.02f, 0},
    {"one at time 0", 1.0f, 1.0f, 4.0f, 0.0, 0.01f, 1},
    {"one at time 0 with no rate", 1.0f, 1.0f, 0.0f, 0.0, 0.01f, 1},
    {"none between two due times", 1.0f, 1.0f, 4.0f, 0.05, 0.1f, 0},
    {"one when crossing a due time", 1.0f, 1.0f, 4.0f, 0.2, 0.1f, 1},
    {"several in a long frame", 1.0f, 1.0f, 4.0f, 0.0, 0.75f, 3},
    {"a frame longer than the window counts the window", 1.0f, 1.0f, 4.0f, 0.0, 5.0f, 4},
    {"outside the window", 1.0f, 3.0f, 4.0f, 1.5, 0.1f, 0},
    {"in the next window", 1.0f, 3.0f, 4.0f, 3.2, 0.1f, 1},
    {"before the start", 1.0f, 1.0f, 4.0f, -0.5, 0.1f, 0},
    {"EmitLength 0 at time 0", 0.0f, 1.0f, 4.0f, 0.0, 0.1f, 0},
    {"EmitLength 0 later", 0.0f, 0.0f, 4.0f, 2.0, 0.1f, 0},
    {"RepeatPeriod 0 repeats every EmitLength", 1.0f, 0.0f, 4.0f, 5.2, 0.1f, 1},
    {"NaN EmitLength", NAN, 1.0f, 4.0f, 0.0, 0.1f, 0},
};

class CountToEmitTest : public ::testing::TestWithParam<CountCase>
{
};

INSTANTIATE_TEST_SUITE_P(Cases, CountToEmitTest, ::testing::ValuesIn(kCounts),
                         [](const ::testing::TestParamInfo<CountCase>& info) {
                             std::string name = info.param.label;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them unique, so labels must still differ after the
                             // replacement. The unsigned cast matters because isalnum is undefined
                             // for negative char values.
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST_P(CountToEmitTest, Counts)
{
    const CountCase& c = GetParam();
    EXPECT_EQ(Emitter(c.length, c.period, c.rate).CountToEmit(c.t, c.dt), c.count);
}

TEST(ParticleEmitter, ARateOfTenGivesTenInASecond)
{
    // Period equals length, so the window stays open for the full second that the 64 frames cover.
    ParticleEmitter e = Emitter(1.0f, 1.0f, 10.0f);
    int total = 0;
    // Frames of 1/64 s, exact in binary, over one window.
    for (int frame = 0; frame < 64; ++frame)
        total += e.CountToEmit(frame / 64.0, 1.0f / 64.0f);
    // The first frame's forced particle comes on top of the ten.
    EXPECT_GE(total, 10);
    EXPECT_LE(total, 11);
}

TEST(ParticleEmitter, WindowsRepeatAndAZeroLengthIsNoWindow)
{
    ParticleEmitter e = Emitter(1.0f, 3.0f, 4.0f);
    // A window is open for the first second of each three and is half-open: 1.0 is already
    // outside, 3.0 is inside again, and 30.5 wraps to 0.5.
    struct Case
    {
        double x;
        bool in;
    } cases[] = {{-0.1, false}, {0.0, true}, {0.99, true}, {1.0, false}, {2.9, false}, {3.0, true}, {30.5, true}};
    for (const Case& c : cases)
        EXPECT_EQ(e.IsInWindow(c.x), c.in) << c.x;
    // With both length and period zero there is nothing to wrap by, and the answer must still be a
    // plain false.
    ParticleEmitter none = Emitter(0.0f, 0.0f, 4.0f);
    for (double x : {0.0, 0.5, 7.0})
        EXPECT_FALSE(none.IsInWindow(x)) << x;
}

TEST(ParticleEmitter, StopTimeStopsTheMotionGloballyOrPerParticle)
{
    Particle p;
    // ApplyStop changes the particle in place, so the motion has to be restored before each new
    // stopping mode is tried.
    auto moving = [&p] {
        p.velocity = CVector(1, 2, 3);
        p.angularVelocity = CVector(0.1f, 0, 0);
        p.position = CVector(5, 5, 5);
        p.birthTime = 2.0f;
    };
    ParticleEmitter e;
    moving();
    e.ApplyStop(p, 100.0f);  // StopTime 0 never stops
    EXPECT_EQ(p.velocity.x, 1.0f);
    // Without localStop the stop time is compared with the time passed in, whatever the birth
    // time. The bound is inclusive: 2.9 leaves the motion alone and 3.0 clears it.
    e.stopTime = 3.0f;
    e.ApplyStop(p, 2.9f);
    EXPECT_EQ(p.velocity.y, 2.0f);
    e.ApplyStop(p, 3.0f);
    EXPECT_EQ(p.velocity.x, 0.0f);
    EXPECT_EQ(p.velocity.z, 0.0f);
    EXPECT_EQ(p.angularVelocity.x, 0.0f);
    // Stopping clears both velocities but leaves the particle where it is.
    EXPECT_EQ(p.position.x, 5.0f);
    e.localStop = true;
    moving();
    e.ApplyStop(p, 4.9f);  // 2.9 s after birth
    EXPECT_EQ(p.velocity.x, 1.0f);
    // Birth at 2.0 plus a stop time of 3.0 makes 5.0 the first moment that stops this particle.
    e.ApplyStop(p, 5.0f);
    EXPECT_EQ(p.velocity.x, 0.0f);
}

TEST(ParticleEmitter, SetAppliesTheLoadingCorrections)
{
    ParticleEmitter e;
    // Three values are corrected here: 500 particles drop to 200, phase -1 rises to 0, and the
    // repeat period 0.5 is raised to the emit length 2.
    e.Set(1.0f, 2.0f, 500.0f, 30.0f, -1.0f, 2.0f, 0.5f);
    EXPECT_EQ(e.particleAgeMin, 1.0f);
    EXPECT_EQ(e.particleAgeMax, 2.0f);
    EXPECT_EQ(e.maxParticles, 200u);
    EXPECT_EQ(e.emitAtPeriod, 30.0f);
    EXPECT_EQ(e.phase, 0.0f);
    EXPECT_EQ(e.emitLength, 2.0f);
    EXPECT_EQ(e.repeatPeriod, 2.0f);
    // The count 12.9 is truncated, not rounded. The negative length becomes 0, so the period 0.5
    // is long enough to stay.
    e.Set(1.0f, 2.0f, 12.9f, 30.0f, 1.0f, -2.0f, 0.5f);
    EXPECT_EQ(e.maxParticles, 12u);
    EXPECT_EQ(e.emitLength, 0.0f);
    EXPECT_EQ(e.repeatPeriod, 0.5f);
}

struct LoadCase
{
    const char* label;
    const char* attributes;
    uint32_t maxParticles;
    float phase, emitLength, repeatPeriod, phaseMax, resetTime, stopTime;
    bool localStop;
};

// An unusable MaxParticles (negative, NaN or text) falls back to 200, not to 0. A missing or empty
// PhaseMax takes the value of Phase, and LocalStop is read as a number, where any fraction such as
// 2.5 counts as true.
const LoadCase kLoads[] = {
    {"defaults", "", 200, 0, 1, 1, 0, 0, 0, false},
    {"MaxParticles above 200", "MaxParticles=\"500\"", 200, 0, 1, 1, 0, 0, 0, false},
    {"MaxParticles negative", "MaxParticles=\"-3\"", 200, 0, 1, 1, 0, 0, 0, false},
    {"MaxParticles truncated", "MaxParticles=\"12.9\"", 12, 0, 1, 1, 0, 0, 0, false},
    {"MaxParticles NaN", "MaxParticles=\"nan\"", 200, 0, 1, 1, 0, 0, 0, false},
    {"MaxParticles not a number", "MaxParticles=\"many\"", 200, 0, 1, 1, 0, 0, 0, false},
    {"RepeatPeriod below EmitLength", "EmitLength=\"2\" RepeatPeriod=\"0.5\"", 200, 0, 2, 2, 0, 0, 0, false},
    {"negative Phase", "Phase=\"-1\" PhaseMax=\"2\"", 200, 0, 1, 1, 2, 0, 0, false},
    {"negative EmitLength", "EmitLength=\"-2\"", 200, 0, 0, 1, 0, 0, 0, false},
    {"PhaseMax absent", "Phase=\"0.5\"", 200, 0.5f, 1, 1, 0.5f, 0, 0, false},
    {"PhaseMax empty", "Phase=\"0.5\" PhaseMax=\"\"", 200, 0.5f, 1, 1, 0.5f, 0, 0, false},
    {"LocalStop 0.0", "LocalStop=\"0.0\"", 200, 0, 1, 1, 0, 0, 0, false},
    {"LocalStop 2.5", "LocalStop=\"2.5\"", 200, 0, 1, 1, 0, 0, 0, true},
    {"LocalStop empty", "LocalStop=\"\"", 200, 0, 1, 1, 0, 0, 0, false},
    {"stop and reset", "StopTime=\"4\" ResetTime=\"6\"", 200, 0, 1, 1, 0, 6, 4, false},
};

class EmitterLoadTest : public ParticleTest, public ::testing::WithParamInterface<LoadCase>
{
};

INSTANTIATE_TEST_SUITE_P(Cases, EmitterLoadTest, ::testing::ValuesIn(kLoads),
                         [](const ::testing::TestParamInfo<LoadCase>& info) {
                             std::string name = info.param.label;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST_P(EmitterLoadTest, ReadsAndCorrects)
{
    const LoadCase& c = GetParam();
    SystemPtr s = LoadText("Quad", std::string("<Emitter ") + c.attributes + " />");
    const ParticleEmitter& e = s->m_emitter;
    EXPECT_EQ(e.maxParticles, c.maxParticles);
    EXPECT_FLOAT_EQ(e.phase, c.phase);
    EXPECT_FLOAT_EQ(e.emitLength, c.emitLength);
    EXPECT_FLOAT_EQ(e.repeatPeriod, c.repeatPeriod);
    EXPECT_FLOAT_EQ(e.phaseMax, c.phaseMax);
    EXPECT_FLOAT_EQ(e.resetTime, c.resetTime);
    EXPECT_FLOAT_EQ(e.stopTime, c.stopTime);
    EXPECT_EQ(e.localStop, c.localStop);
    // No row sets the emission rate, so its default must survive every combination of attributes.
    EXPECT_FLOAT_EQ(e.emitAtPeriod, 10.0f);
}

TEST(ParticleCount, FloatsBecomeCountsInsideTheCapacity)
{
    // Fractions are cut off, so 199.9 gives 199, and NaN gives 0. Huge and infinite values have to
    // be limited while still floats, because converting them to int is undefined in C++.
    struct Case
    {
        float value;
        int count;
    } cases[] = {{NAN, 0}, {-1.0f, 0}, {0.9f, 0}, {1.9f, 1}, {199.9f, 199}, {200.0f, 200}, {1e30f, 200},
                 {INFINITY, 200}, {-INFINITY, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ClampParticleCount(c.value), c.count) << c.value;
}

}  // namespace
