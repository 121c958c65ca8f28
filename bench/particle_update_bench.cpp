// The particle update at scale: 1k, 10k and 100k particles in instances of
// 200, the description carrying one attractor of each kind, against a plain
// structure-of-arrays loop doing the same integration, spin, ageing and key
// lookups. Prints the time of one frame of each and their ratio.
#include "BenchTiming.h"
#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemInstance.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using bench::Best;

// One frame at 60 frames per second, used for both updates so that they integrate the same step.
const float kDt = 1.0f / 60.0f;

ParticleSystem* MakeDescription()
{
    ParticleSystem* ps = CreateParticleSystem("Quad");
    ps->m_enable = false;
    ps->m_emitter.emitLength = 0.1f;  // one burst of 200 at the start
    ps->m_emitter.emitAtPeriod = 200.0f;
    // The bench runs about 21 frames, some 0.35 s, so with this age no particle expires and the
    // load stays the same from frame to frame.
    ps->m_emitter.particleAgeMin = ps->m_emitter.particleAgeMax = 1.0e6f;
    for (int k = 0; k < 20; ++k)
    {
        // Even at k = 19 the three low bytes reach only 0xBE, 0xD1 and 0xE4, so nothing carries
        // into the top byte. Plain builds the same colour and size keys.
        ps->m_colorKeys[k] = 0xFF000000u | uint32_t(k * 0x0A0B0C);
        ps->m_sizeKeys[k] = 0.3f + 0.1f * float(k);
    }
    for (int i = 0; i < 3; ++i)
        ps->m_birthFuncs[i].min = -1.0f, ps->m_birthFuncs[i].max = 1.0f;
    for (const char* kind : {"Space", "Point", "Rotate", "Game"})
    {
        Attractor* a = CreateAttractor(kind);
        a->m_enabled = true;
        // The long emit time keeps the attractors from running out during the bench. Equal min and
        // max below fix their strengths at 0.01, 0.02 and 0.03, the constants that Plain::Update
        // uses.
        a->m_emitLength = a->m_repeatPeriod = 1.0e6f;
        for (int i = 0; i < 3; ++i)
            a->m_funcs[i].min = a->m_funcs[i].max = 0.01f * float(i + 1);
        a->m_pos = CVector(1000, 1000, 1000);
        ps->AddAttractor(a);
    }
    return ps;
}

// The same work on plain arrays.
struct Plain
{
    // One particle is the same index i across all these arrays, so they must keep equal lengths.
    // Update takes its count from px alone.
    std::vector<float> px, py, pz, vx, vy, vz, wx, wy, wz, life, total, size;
    std::vector<uint32_t> colour;
    uint32_t keys[20];
    float sizes[20];

    explicit Plain(int n)
    {
        for (auto* v : {&px, &py, &pz, &vx, &vy, &vz, &wx, &wy, &wz, &life, &total, &size})
            v->assign(size_t(n), 0.0f);
        colour.assign(size_t(n), 0);
        for (int i = 0; i < n; ++i)
        {
            px[i] = float(i % 7);
            py[i] = float(i % 5);
            wx[i] = 0.01f, wy[i] = 0.02f, wz[i] = 0.03f;
            // Life left starts equal to total life, so the spent fraction starts at 0.
            life[i] = total[i] = 1.0e6f;
        }
        for (int k = 0; k < 20; ++k)
            keys[k] = 0xFF000000u | uint32_t(k * 0x0A0B0C), sizes[k] = 0.3f + 0.1f * float(k);
    }
    void Update(float dt)
    {
        const size_t n = px.size();
        for (size_t i = 0; i < n; ++i)
        {
            // A constant force and a pull towards a point.
            float dx = 1000 - px[i], dy = 1000 - py[i], dz = 1000 - pz[i];
            // The small term keeps the square root above zero for a particle sitting exactly on
            // the point.
            float inv = 1.0f / std::sqrt(dx * dx + dy * dy + dz * dz + 1e-7f);
            vx[i] += (0.01f + dx * inv * 0.01f) * dt;
            vy[i] += (0.02f + dy * inv * 0.01f) * dt;
            vz[i] += (0.03f + dz * inv * 0.01f) * dt;
            life[i] -= dt;
            // Velocity and life are updated before this test, so an expired particle skips only
            // the movement, spin and key lookups.
            if (life[i] <= 0.0f)
                continue;
            px[i] += vx[i] * dt;
            py[i] += vy[i] * dt;
            pz[i] += vz[i] * dt;
            // Spins the position about y, then x, then z, each turn working on the result of the
            // one before. The new coordinates stay in locals because px and py are still read by
            // later lines.
            float a = wy[i] * dt, c = std::cos(a), s = std::sin(a);
            float x = px[i] * c + pz[i] * s, z = -px[i] * s + pz[i] * c;
            a = wx[i] * dt, c = std::cos(a), s = std::sin(a);
            float y = py[i] * c - z * s;
            z = py[i] * s + z * c;
            a = wz[i] * dt, c = std::cos(a), s = std::sin(a);
            px[i] = x * c - y * s;
            py[i] = x * s + y * c;
            pz[i] = z;
            float f = (total[i] - life[i]) / total[i];
            // Twenty keys split the life into steps of 0.05, and the cap keeps the index inside
            // the arrays. At f = 0.52, k is 10 and t is 0.4, so the size is 1.3 + 0.1 * 0.4 =
            // 1.34.
            int k = f * 20.0f >= 19.0f ? 19 : int(f * 20.0f);
            colour[i] = keys[k];
            float t = (f - float(k) * 0.05f) * 20.0f;
            // The last key has no successor to blend with, so its size is used as it is.
            size[i] = k >= 19 ? sizes[19] : sizes[k] + (sizes[k + 1] - sizes[k]) * t;
        }
    }
};

}  // namespace

int main()
{
    ParticleSystem* ps = MakeDescription();
    std::printf("particle update, one frame (best of 20)\n");
    std::printf("%10s %12s %12s %8s\n", "particles", "run time ms", "plain ms", "ratio");
    for (int count : {1000, 10000, 100000})
    {
        // Each instance holds a burst of 200, so the counts should be multiples of 200: 1,000
        // particles make 5 instances.
        const int instances = count / 200;
        std::vector<ParticleSystemInstance*> all;
        for (int i = 0; i < instances; ++i)
        {
            ParticleSystemInstance* inst = new ParticleSystemInstance;
            // This first update is not timed. It gives the new instance its burst, so the timed
            // frames work on existing particles.
            ps->Update(*inst, kDt, 1.0f);
            all.push_back(inst);
        }
        double ours = Best(20, [&] {
            for (ParticleSystemInstance* inst : all)
                ps->Update(*inst, kDt, 1.0f);
        });
        Plain plain(count);
        double theirs = Best(20, [&] { plain.Update(kDt); });
        // The table shows the particles counted in the instances after the timing, not the number
        // asked for.
        uint32_t live = 0;
        for (ParticleSystemInstance* inst : all)
            live += inst->count;
        std::printf("%10u %12.3f %12.3f %8.2f\n", live, ours, theirs, ours / theirs);
        for (ParticleSystemInstance* inst : all)
        {
            inst->Release(nullptr);
            delete inst;
        }
    }
    delete ps;
    return 0;
}
