// Pools, instances, update and emission of the particle run time.
#include "particles/ParticlePools.h"
#include "particles/ParticleSystemInstance.h"
#include "particles/ParticleSystemKinds.h"
#include "ParticleTestSupport.h"

#include "core/Kernel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using ptest::SystemPtr;

// The factory hands back a raw pointer. Wrapping it at once means the system is deleted when the
// test ends, even when an ASSERT leaves early.
SystemPtr Make(const char* kind)
{
    return SystemPtr(CreateParticleSystem(kind));
}

// The particles newest first, as the list holds them.
std::vector<const Particle*> Live(const ParticleSystemInstance& inst)
{
    // The pointers are borrowed from the instance, so they must not be used once its particles
    // have gone back to the pool.
    std::vector<const Particle*> out;
    for (const Particle* p = inst.firstParticle; p; p = p->next)
        out.push_back(p);
    return out;
}

// A burst of n particles at the first update (instance time 0).
void Burst(ParticleSystem& ps, float n, float life = 5.0f)
{
    // Equal lower and upper ages fix the life. The tests below get the full n from one update
    // whatever its step: 7 with a step of 0.01, 3 with a step of 0.
    ps.m_emitter.emitLength = 0.1f;
    ps.m_emitter.repeatPeriod = 1.0f;
    ps.m_emitter.emitAtPeriod = n;
    ps.m_emitter.particleAgeMin = life;
    ps.m_emitter.particleAgeMax = life;
}

class RunTime : public ptest::ParticleTest
{
protected:
    // Runs before the base class destroys its device member, so the device is still alive when the
    // instance is released.
    ~RunTime() override { inst.Release(&device); }
    ParticleSystemInstance inst;
};

TEST(ParticlePools, AFreshPoolHandsOutItsLastObjectFirst)
{
    PoolManager<Particle> pool(20000);
    Particle* p = pool.Acquire();
    ASSERT_NE(p, nullptr);
    // Index 19999 is 20000 - 1: the free objects are taken from the end. An object given back is
    // the next one out, so the order is last in, first out.
    EXPECT_EQ(p->m_poolIndex, 19999);
    pool.Release(p);
    EXPECT_EQ(pool.Acquire(), p);
    EXPECT_GE(GetParticlePool().GetCount(), 20000);
    EXPECT_GE(GetTrailPool().GetCount(), 8000);
}

TEST_F(RunTime, RestartingStripAllReturnsParticlesAndTrails)
{
    SystemPtr ps = Make("StripAll");
    ps->m_enable = false;
    Burst(*ps, 7);
    ps->Update(inst, 0.01f, 1.0f);
    ASSERT_EQ(inst.count, 7u);
    for (const Particle* p : Live(inst))
        EXPECT_NE(p->trail, nullptr);
    // Counted after the burst, so the differences below are just what the restart gives back: 7
    // particles and, with one trail on each, 7 trails.
    int particlesFree = GetParticlePool().GetFreeCount();
    int trailsFree = GetTrailPool().GetFreeCount();
    ps->StartInstance(inst);
    EXPECT_EQ(inst.count, 0u);
    EXPECT_EQ(inst.firstParticle, nullptr);
    EXPECT_EQ(GetParticlePool().GetFreeCount(), particlesFree + 7);
    EXPECT_EQ(GetTrailPool().GetFreeCount(), trailsFree + 7);
}

// One call of BuildEmissionMesh and its expected points. A radius above 0 puts them on a circle in
// the xz plane; radius 0 puts them on the line from first to second.
struct MeshCase
{
    int points;
    float radius;
    CVector first, second;
    std::vector<CVector> expected;
};

TEST_F(RunTime, EmissionMeshes)
{
    // Four points on radius 2 are a quarter turn apart, from (2, 0, 0) to (0, 0, 2) and on. Three
    // points on the line are (2, 2, 2) / 2 apart, with both ends included. A single point has no
    // spacing and goes to second, not first.
    const MeshCase cases[] = {
        {4, 2.0f, CVector(0, 0, 0), CVector(0, 0, 0), {CVector(2, 0, 0), CVector(0, 0, 2), CVector(-2, 0, 0), CVector(0, 0, -2)}},
        {3, 0.0f, CVector(0, 0, 0), CVector(2, 2, 2), {CVector(0, 0, 0), CVector(1, 1, 1), CVector(2, 2, 2)}},
        {1, 0.0f, CVector(5, 5, 5), CVector(1, 2, 3), {CVector(1, 2, 3)}},
    };
    for (const MeshCase& c : cases)
    {
        inst.BuildEmissionMesh(c.points, c.radius, c.first, c.second);
        ASSERT_TRUE(inst.ownsPointMesh);
        // The same instance is built again for the next case with no release in between, so a
        // build has to replace the old mesh, not add a second one.
        ASSERT_EQ(inst.meshCount, 1);
        ASSERT_EQ(inst.vertexCounts[0], c.points);
        EXPECT_EQ(inst.vertexFormats[0], 7);
        EXPECT_EQ(inst.vertexStrides[0], 32);
        for (int i = 0; i < c.points; ++i)
        {
            float xyz[3];
            // The position is the first three floats of a 32-byte vertex.
            memcpy(xyz, inst.meshVertices[0] + i * 32, sizeof xyz);
            EXPECT_NEAR(xyz[0], c.expected[i].x, 1e-5) << c.points << " point " << i;
            EXPECT_NEAR(xyz[1], c.expected[i].y, 1e-5) << c.points << " point " << i;
            EXPECT_NEAR(xyz[2], c.expected[i].z, 1e-5) << c.points << " point " << i;
        }
    }
}

TEST_F(RunTime, AnEmptyMeshIsNoMeshAndParticlesAreBornAtTheOffset)
{
    SystemPtr ps = Make("Quad");
    ps->m_points = 0;
    Burst(*ps, 3);
    ps->StartInstance(inst);
    EXPECT_FALSE(inst.HasMeshPoints());
    // Set after StartInstance, because a start draws a new offset and would overwrite this one.
    // The delay is cleared as well so that the next update emits at once.
    inst.emitterOffset = CVector(1, 2, 3);
    inst.startDelay = 0;
    ps->Update(inst, 0.0f, 1.0f);
    ASSERT_EQ(inst.count, 3u);
    for (const Particle* p : Live(inst))
    {
        EXPECT_FLOAT_EQ(p->birthPoint.x, 1);
        EXPECT_FLOAT_EQ(p->birthPoint.y, 2);
        EXPECT_FLOAT_EQ(p->birthPoint.z, 3);
    }
}

struct WalkCase
{
    bool forv, back;
    std::vector<int> indices;
};

TEST_F(RunTime, EmissionPointWalkOnFivePoints)
{
    // forv picks the end where the walk begins; back picks what happens at the far end. With back
    // the walk turns round without repeating the end point, so 4 is followed by 3. Without it the
    // walk jumps to the other end, so 4 is followed by 0.
    const WalkCase cases[] = {
        {true, false, {0, 1, 2, 3, 4, 0, 1, 2, 3, 4}},
        {true, true, {0, 1, 2, 3, 4, 3, 2, 1, 0, 1}},
        {false, true, {4, 3, 2, 1, 0, 1, 2, 3, 4, 3}},
        {false, false, {4, 3, 2, 1, 0, 4, 3, 2, 1, 0}},
    };
    for (const WalkCase& c : cases)
    {
        SystemPtr ps = Make("Quad");
        ps->m_radius = 0;
        ps->m_points = 5;
        // Five points up to x = 4 lie 1 apart, so the rounded x of a birth point is its index.
        ps->m_point2 = ps->m_point2Max = CVector(4, 0, 0);
        ps->m_forv = c.forv;
        ps->m_back = c.back;
        Burst(*ps, 10);
        ps->StartInstance(inst);
        inst.startDelay = 0;
        ps->Update(inst, 0.0f, 1.0f);
        std::vector<const Particle*> live = Live(inst);
        ASSERT_EQ(live.size(), 10u);
        // The list holds the newest first, while the expected indices are in order of emission.
        std::reverse(live.begin(), live.end());
        std::vector<int> seen;
        for (const Particle* p : live)
            seen.push_back(int(std::lround(p->birthPoint.x)));
        EXPECT_EQ(seen, c.indices) << "Forv " << c.forv << " Back " << c.back;
        inst.ReturnParticles();
    }
}

TEST(ParticleIntegrate, SpinTurnsThePositionAboutTheOrigin)
{
    Particle p;
    p.position = CVector(1, 0, 0);
    p.velocity = p.acceleration = p.angularAcceleration = CVector(0, 0, 0);
    p.angularVelocity = CVector(0.3f, 0.2f, 0.1f);
    p.Integrate(1.0f);
    // The result is a turn of 0.2 about y, then 0.3 about x, then 0.1 about z: (0.9801, 0,
    // -0.1987), then (0.9801, 0.0587, -0.1898), then the values here. Another order of the axes
    // gives other numbers.
    EXPECT_NEAR(p.position.x, 0.9693, 1e-4);
    EXPECT_NEAR(p.position.y, 0.1563, 1e-4);
    EXPECT_NEAR(p.position.z, -0.1898, 1e-4);
}

TEST_F(RunTime, ResetTimeZeroNeverRestarts)
{
    SystemPtr ps = Make("Quad");
    ps->m_emitter.resetTime = 0;
    ps->m_startFuncs[0].min = ps->m_startFuncs[0].max = 7;  // a start would move the offset
    for (int i = 0; i < 5; ++i)
        ps->Update(inst, 0.5f, 1.0f);
    // No point mesh, an offset still at 0 and a time of 5 * 0.5 all show that no start took place.
    EXPECT_FALSE(inst.ownsPointMesh);
    EXPECT_FLOAT_EQ(inst.emitterOffset.x, 0);
    EXPECT_FLOAT_EQ(inst.time, 2.5f);
}

TEST_F(RunTime, ResetTimeRestartsAtTheFirstUpdateAndAfterIt)
{
    SystemPtr ps = Make("Quad");
    ps->m_emitter.resetTime = 1.0f;
    ps->m_startFuncs[0].min = ps->m_startFuncs[0].max = 7;
    // The reset time is compared with the time before this step is added, so an instance can run
    // past it by up to one step.
    ps->Update(inst, 0.6f, 1.0f);
    EXPECT_TRUE(inst.ownsPointMesh);
    EXPECT_FLOAT_EQ(inst.emitterOffset.x, 7);
    EXPECT_FLOAT_EQ(inst.time, 0.6f);
    ps->Update(inst, 0.6f, 1.0f);  // time 0.6: not yet
    EXPECT_FLOAT_EQ(inst.time, 1.2f);
    ps->Update(inst, 0.1f, 1.0f);  // time 1.2 > 1: restarted
    EXPECT_FLOAT_EQ(inst.time, 0.1f);
}

TEST_F(RunTime, TheStartDelayWaits)
{
    SystemPtr ps = Make("Quad");
    ps->m_emitter.resetTime = 10.0f;
    // Equal ends of the range make the drawn delay exactly 1.
    ps->m_emitter.phase = ps->m_emitter.phaseMax = 1.0f;
    ps->Update(inst, 0.4f, 1.0f);  // starts: delay 1 drawn, nothing emitted yet this frame counts
    EXPECT_FLOAT_EQ(inst.startDelay, 1.0f);
    // Clears whatever the starting update emitted, so that the count of 0 below speaks for the
    // waiting updates alone.
    inst.ReturnParticles();
    float time = inst.time;
    ps->Update(inst, 0.4f, 1.0f);
    ps->Update(inst, 0.4f, 1.0f);
    EXPECT_TRUE(inst.updated);
    // While waiting, the instance time stands still and the steps add up in waited instead: 0.4 +
    // 0.4 = 0.8, still short of the delay of 1.
    EXPECT_FLOAT_EQ(inst.time, time);
    EXPECT_EQ(inst.count, 0u);
    EXPECT_NEAR(inst.waited, 0.8f, 1e-6);
    ps->Update(inst, 0.4f, 1.0f);  // 1.2 waited
    ps->Update(inst, 0.4f, 1.0f);
    // Checked after two more updates, so the test does not fix which of them sets the time going
    // again.
    EXPECT_GT(inst.time, time);
}

TEST_F(RunTime, ZeroRemainingLifeDiesInThatUpdate)
{
    SystemPtr ps = Make("Quad");
    Burst(*ps, 2, 0.5f);
    ps->Update(inst, 0.0f, 1.0f);
    ASSERT_EQ(inst.count, 2u);
    // Stops new births, so the count can only fall. The life of 0.5 goes to 0.25 and then to 0,
    // and these values are exact in binary.
    ps->m_emitter.emitAtPeriod = 0;
    ps->Update(inst, 0.25f, 1.0f);
    EXPECT_EQ(inst.count, 2u);
    ps->Update(inst, 0.25f, 1.0f);  // exactly 0 left
    EXPECT_EQ(inst.count, 0u);
    EXPECT_EQ(inst.firstParticle, nullptr);
}

TEST_F(RunTime, StripOneEmitsOnePerUpdateUnlessTheBurstLength)
{
    SystemPtr ps = Make("StripOne");
    ps->m_enable = false;
    ps->m_emitter.emitLength = 1.0f;
    // Although 100 particles are asked for, each of the three updates adds a single one.
    ps->m_emitter.emitAtPeriod = 100.0f;
    ps->m_emitter.particleAgeMin = ps->m_emitter.particleAgeMax = 10.0f;
    for (int i = 0; i < 3; ++i)
        ps->Update(inst, 0.1f, 1.0f);
    EXPECT_EQ(inst.count, 3u);
    ParticleSystemInstance other;
    SystemPtr burst = Make("StripOne");
    burst->m_enable = false;
    Burst(*burst, 6, 10.0f);
    // Checks the emitter's own count first, so that a failure below points at the StripOne update
    // and not at the emitter.
    ASSERT_EQ(burst->m_emitter.CountToEmit(0.0, 0.1f), 6);
    burst->Update(other, 0.1f, 1.0f);
    EXPECT_EQ(other.count, 6u);
    other.Release(&device);
}

TEST_F(RunTime, EmitParticleAtStopsAtTheCapacity)
{
    SystemPtr ps = Make("Quad");
    for (int i = 0; i < 201; ++i)
        ps->EmitParticleAt(inst, CVector(float(i), 0, 0));
    // The 201st call is dropped and no older particle makes room for it: the newest one is still
    // from i = 199.
    EXPECT_EQ(inst.count, 200u);
    EXPECT_FLOAT_EQ(inst.firstParticle->position.x, 199.0f);
}

TEST_F(RunTime, EmitAndSetPositionsInWorldAndLocalSpace)
{
    // The rows are the instance axes in world space and row 3 is the position. The x axis becomes
    // (0, 0, -1) and the z axis (1, 0, 0), so a world offset along x is an offset along z in the
    // instance.
    CMatrix m = CMatrix::Identity();
    m.m[0][0] = 0, m.m[0][2] = -1, m.m[2][0] = 1, m.m[2][2] = 0;  // a quarter turn about y
    m.m[3][0] = 10, m.m[3][1] = 0, m.m[3][2] = 5;
    inst.transform = m;
    for (bool local : {false, true})
    {
        SystemPtr ps = Make("Quad");
        ps->m_updateXForm = local;
        ps->m_sizeKeys[0] = 2.0f;
        ps->m_scaleParts = 1.5f;
        ps->EmitParticleAt(inst, CVector(11, 0, 5));
        ps->EmitParticleAt(inst, CVector(10, 2, 5));
        std::vector<const Particle*> live = Live(inst);
        ASSERT_EQ(live.size(), 2u);
        // Size key 0 times the scale: 2 * 1.5 = 3.
        EXPECT_FLOAT_EQ(live[1]->size, 3.0f);
        CVector p = live[1]->position;  // the first emitted
        if (local)
        {
            // (11, 0, 5) is one unit along the rotated x axis, which points to -z
            // in the instance.
            EXPECT_NEAR(p.x, 0, 1e-5);
            EXPECT_NEAR(p.z, 1, 1e-5);
        }
        else
        {
            // In world space the position is kept relative to the particle's origin: 11 - 10 = 1.
            EXPECT_NEAR(p.x, 1, 1e-5);
            EXPECT_NEAR(p.z, 0, 1e-5);
            EXPECT_FLOAT_EQ(live[1]->origin.x, 10);
        }
        // Positions are given out from the newest particle on, so the first goes to live[0] and
        // the second to live[1]. The third has no particle left and is ignored.
        const CVector to[3] = {CVector(10, 3, 5), CVector(12, 0, 5), CVector(99, 99, 99)};
        ps->SetParticlePositions(inst, to, 3);
        if (local)
        {
            EXPECT_NEAR(live[0]->position.y, 3, 1e-5);
            EXPECT_NEAR(live[1]->position.z, 2, 1e-5);
        }
        else
        {
            EXPECT_NEAR(live[0]->position.y, 3, 1e-5);
            EXPECT_NEAR(live[1]->position.x, 2, 1e-5);
        }
        inst.ReturnParticles();
    }
}

// A fixed effect with every attractor kind; its state after N updates is
// pinned so that any change to the order of draws or the arithmetic shows.
uint64_t ScenarioHash(int updates)
{
    // Goes before anything that may draw a random number, so that both runs see the same sequence.
    SetParticleRandomState(0);
    SystemPtr ps = Make("StripAll");
    ps->m_trailLen = 8;
    ps->m_radius = 3.0f;
    ps->m_points = 6;
    ps->m_emitter.emitAtPeriod = 40.0f;
    ps->m_emitter.particleAgeMin = 0.5f;
    ps->m_emitter.particleAgeMax = 1.5f;
    // The 120 updates cover 4 seconds, so a restart in the middle of the run is part of the pinned
    // state.
    ps->m_emitter.resetTime = 3.0f;
    for (int i = 0; i < 3; ++i)
    {
        ps->m_birthFuncs[i].min = -1.0f;
        ps->m_birthFuncs[i].max = 1.0f;
    }
    ps->m_colorKeys[0] = 0xFF102030u;
    ps->m_colorKeys[19] = 0x00F0E0D0u;
    // Must follow the two end keys, since it blends the unset keys between them.
    ps->FillColorKeys();
    ps->m_sizeKeys[19] = 2.0f;
    const char* kinds[] = {"Space", "Point", "Rotate"};
    for (const char* k : kinds)
    {
        Attractor* a = CreateAttractor(k);
        a->m_enabled = true;
        a->m_emitLength = 4.0f;
        a->m_repeatPeriod = 4.0f;
        for (int i = 0; i < 3; ++i)
        {
            a->m_funcs[i].min = 0.5f * float(i + 1);
            a->m_funcs[i].max = 1.0f * float(i + 1);
        }
        ps->AddAttractor(a);
    }
    ParticleSystemInstance inst;
    inst.transform.m[3][0] = 4.0f;
    // Each byte is xored in and then multiplied, so the order of the particles counts too.
    // Changing the seed or the multiplier changes the pinned number.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* data, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    };
    for (int i = 0; i < updates; ++i)
    {
        inst.transform.m[3][2] = 0.1f * float(i);
        ps->Update(inst, 1.0f / 30.0f, 1.0f);
    }
    for (const Particle* p = inst.firstParticle; p; p = p->next)
    {
        // Hashes chosen fields and not the whole particle, whose pointers can differ from run to
        // run.
        mix(&p->position, sizeof p->position);
        mix(&p->colour, sizeof p->colour);
        mix(&p->size, sizeof p->size);
    }
    mix(&inst.count, sizeof inst.count);
    inst.Release(nullptr);
    return h;
}

TEST(ParticleScenario, StateAfterNUpdatesIsPinned)
{
    // Two runs in one process must agree first, which shows that nothing left in the pools or the
    // random state leaks in. A planned change of behaviour needs the new number, which the failure
    // message prints.
    uint64_t first = ScenarioHash(120);
    EXPECT_EQ(first, ScenarioHash(120));
    EXPECT_EQ(first, 1642936543332562755ull) << first;
}

// Counts kernel allocations and passes them on. The members are static because the kernel holds a
// plain function pointer, and saved must be set before Alloc is installed.
struct CountingAlloc
{
    static int count;
    static KernelAllocFn saved;
    static void* Alloc(size_t size, const char* file, int line)
    {
        ++count;
        return saved(size, file, line);
    }
};
int CountingAlloc::count = 0;
KernelAllocFn CountingAlloc::saved = nullptr;

TEST_F(RunTime, AWarmUpdateMakesNoKernelAllocation)
{
    SystemPtr ps = Make("StripAll");
    ps->m_emitter.emitAtPeriod = 300.0f;
    ps->m_emitter.resetTime = 0.5f;
    ps->m_emitter.particleAgeMin = 0.2f;
    ps->m_emitter.particleAgeMax = 0.4f;
    Attractor* a = CreateAttractor("Space");
    a->m_enabled = true;
    ps->AddAttractor(a);
    // Two seconds of warm-up with several restarts, so that storage which grows on first use has
    // grown before counting begins.
    for (int i = 0; i < 60; ++i)
        ps->Update(inst, 1.0f / 30.0f, 1.0f);
    CountingAlloc::saved = g_Kernel->m_allocate;
    CountingAlloc::count = 0;
    g_Kernel->m_allocate = CountingAlloc::Alloc;
    for (int i = 0; i < 120; ++i)
        ps->Update(inst, 1.0f / 30.0f, 1.0f);
    // Put back before the checks. An ASSERT between the two assignments would leave the hook in
    // place for later tests.
    g_Kernel->m_allocate = CountingAlloc::saved;
    EXPECT_EQ(CountingAlloc::count, 0);
    // Without live particles the count of 0 allocations would prove nothing.
    EXPECT_GT(inst.count, 0u);
}

}  // namespace
