/*
 * Gives each particle test the same starting state and ways to get a system from XML. The
 * fixture's constructor changes settings shared by the whole process: the render device, the
 * filling of colour keys and the random state. Both loading helpers end in LoadParticleSystemFile
 * and return an owning pointer, so a system held by a test body is deleted while the device is
 * still set. A separate comparison checks two systems field by field, for tests that save and load
 * again.
 */
#pragma once
// Shared set-up of the particle tests: a recording render device set as the
// particles' device, the fixture folder, and files written on the fly.

#include "particles/ParticleSystem.h"
#include "particles/ParticleSystemRandom.h"
#include "plugins/RecordingRenderDevice.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ptest {

inline std::string DataFile(const std::string& name)
{
    return std::string(PV_TEST_DATA) + "/particles/" + name;
}

// Deletes through the base pointer, so the kinds depend on a virtual destructor.
struct DeleteSystem
{
    void operator()(ParticleSystem* s) const { delete s; }
};
typedef std::unique_ptr<ParticleSystem, DeleteSystem> SystemPtr;

class ParticleTest : public ::testing::Test
{
protected:
    ParticleTest()
    {
        // Members are built before this body runs, so the device already exists when its address
        // is handed over.
        ParticleSystem::SetRenderDevice(&device);
        // An earlier test may have changed these two, so they are set again for each test.
        ParticleSystem::SetFillColorKeys(true);
        SetParticleRandomState(0);
    }
    // The body runs before the device member is destroyed, so the static pointer does not outlive
    // the device.
    ~ParticleTest() override { ParticleSystem::SetRenderDevice(nullptr); }

    SystemPtr Load(const std::string& fixture) { return SystemPtr(LoadParticleSystemFile(DataFile(fixture).c_str())); }
    // A PSEditor file holding one PS element with this inside.
    SystemPtr LoadText(const std::string& className, const std::string& inside)
    {
        // Each call overwrites the same file in the test's own folder. The class name and the
        // inner text go in unescaped, so they have to be valid XML already. The system is always
        // named t, which is the name the log lines show.
        std::string path = dir.file("ps.xml");
        test::WriteFile(path, "<PSEditor><PS Name=\"t\" Class=\"" + className + "\">" + inside + "</PS></PSEditor>");
        return SystemPtr(LoadParticleSystemFile(path.c_str()));
    }

    RecordingRenderDevice device;
    test::TempDir dir;
};

// Every setting of two descriptions agrees (floats within tolerance),
// attractors included.
inline void ExpectSameSettings(const ParticleSystem& a, const ParticleSystem& b, float tolerance)
{
    EXPECT_EQ(a.GetClassName(), b.GetClassName());
    EXPECT_EQ(a.m_specific, b.m_specific);
    EXPECT_EQ(a.m_keepTrails, b.m_keepTrails);
    EXPECT_EQ(a.m_singleStrip, b.m_singleStrip);
    EXPECT_EQ(a.m_trailLen, b.m_trailLen);
    EXPECT_EQ(a.m_enable, b.m_enable);
    EXPECT_NEAR(a.m_radius, b.m_radius, tolerance);
    EXPECT_EQ(a.m_points, b.m_points);
    for (int i = 0; i < 3; ++i)
    {
        const CVector* va[] = {&a.m_point1, &a.m_point2, &a.m_point2Max, &a.m_bboxMin, &a.m_bboxMax};
        const CVector* vb[] = {&b.m_point1, &b.m_point2, &b.m_point2Max, &b.m_bboxMin, &b.m_bboxMax};
        for (int v = 0; v < 5; ++v)
        {
            // Steps from x to the other components by index, which relies on x, y and z being
            // consecutive floats in CVector.
            const float* pa = &va[v]->x;
            const float* pb = &vb[v]->x;
            EXPECT_NEAR(pa[i], pb[i], tolerance) << "vector " << v << " component " << i;
        }
        // Pointers to members let one body check both arrays; they need to have the same type for
        // this list to compile.
        for (auto fs : {&ParticleSystem::m_birthFuncs, &ParticleSystem::m_startFuncs})
        {
            EXPECT_NEAR((a.*fs)[i].min, (b.*fs)[i].min, tolerance);
            EXPECT_NEAR((a.*fs)[i].max, (b.*fs)[i].max, tolerance);
        }
    }
    for (int i = 0; i < ParticleSystem::kKeyCount; ++i)
    {
        EXPECT_EQ(a.m_colorKeys[i], b.m_colorKeys[i]) << i;
        EXPECT_NEAR(a.m_sizeKeys[i], b.m_sizeKeys[i], tolerance) << i;
    }
    EXPECT_EQ(a.m_blendMode, b.m_blendMode);
    EXPECT_EQ(a.m_forv, b.m_forv);
    EXPECT_EQ(a.m_back, b.m_back);
    EXPECT_EQ(a.m_orient, b.m_orient);
    EXPECT_NEAR(a.m_scaleParts, b.m_scaleParts, tolerance);
    EXPECT_EQ(a.m_updateXForm, b.m_updateXForm);
    EXPECT_NEAR(a.m_spriteAngle, b.m_spriteAngle, tolerance);
    EXPECT_EQ(a.m_texTiling, b.m_texTiling);
    EXPECT_EQ(a.GetTextureName(), b.GetTextureName());
    EXPECT_EQ(a.m_shaderType, b.m_shaderType);
    EXPECT_EQ(a.m_forceType, b.m_forceType);
    EXPECT_NEAR(a.m_parentDependency, b.m_parentDependency, tolerance);
    const ParticleEmitter& ea = a.m_emitter;
    const ParticleEmitter& eb = b.m_emitter;
    EXPECT_NEAR(ea.emitAtPeriod, eb.emitAtPeriod, tolerance);
    EXPECT_NEAR(ea.phase, eb.phase, tolerance);
    EXPECT_NEAR(ea.emitLength, eb.emitLength, tolerance);
    EXPECT_NEAR(ea.repeatPeriod, eb.repeatPeriod, tolerance);
    EXPECT_EQ(ea.maxParticles, eb.maxParticles);
    EXPECT_NEAR(ea.particleAgeMin, eb.particleAgeMin, tolerance);
    EXPECT_NEAR(ea.particleAgeMax, eb.particleAgeMax, tolerance);
    EXPECT_NEAR(ea.resetTime, eb.resetTime, tolerance);
    EXPECT_EQ(ea.localStop, eb.localStop);
    EXPECT_NEAR(ea.stopTime, eb.stopTime, tolerance);
    EXPECT_NEAR(ea.phaseMax, eb.phaseMax, tolerance);
    // Fatal, because the loop indexes both lists by the size of the first. It leaves this function
    // only, and the calling test goes on.
    ASSERT_EQ(a.GetAttractors().size(), b.GetAttractors().size());
    for (size_t i = 0; i < a.GetAttractors().size(); ++i)
    {
        const Attractor& x = *a.GetAttractors()[i];
        const Attractor& y = *b.GetAttractors()[i];
        EXPECT_EQ(x.GetClass(), y.GetClass());
        EXPECT_EQ(x.GetName(), y.GetName());
        EXPECT_EQ(x.m_workMode, y.m_workMode);
        EXPECT_EQ(x.m_emitterOn, y.m_emitterOn);
        EXPECT_EQ(x.m_polar, y.m_polar);
        EXPECT_EQ(x.m_interaction, y.m_interaction);
        EXPECT_NEAR(x.m_phase, y.m_phase, tolerance);
        EXPECT_NEAR(x.m_emitLength, y.m_emitLength, tolerance);
        EXPECT_NEAR(x.m_repeatPeriod, y.m_repeatPeriod, tolerance);
        EXPECT_NEAR(x.m_pos.x, y.m_pos.x, tolerance);
        EXPECT_NEAR(x.m_pos.y, y.m_pos.y, tolerance);
        EXPECT_NEAR(x.m_pos.z, y.m_pos.z, tolerance);
        EXPECT_EQ(x.m_enabled, y.m_enabled);
        EXPECT_EQ(x.m_localTime, y.m_localTime);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(x.m_funcs[k].min, y.m_funcs[k].min, tolerance);
            EXPECT_NEAR(x.m_funcs[k].max, y.m_funcs[k].max, tolerance);
            EXPECT_NEAR(x.m_funcs[k].omega, y.m_funcs[k].omega, tolerance);
            EXPECT_EQ(x.m_funcs[k].mode, y.m_funcs[k].mode);
        }
        // The magnitude exists only in point attractors, so it needs the derived type.
        auto* px = dynamic_cast<const PointAttractor*>(&x);
        auto* py = dynamic_cast<const PointAttractor*>(&y);
        // Both must be point attractors or neither. After this, a non-null px means that py can be
        // used as well.
        ASSERT_EQ(px != nullptr, py != nullptr);
        if (px)
        {
            EXPECT_NEAR(px->m_magnitude.min, py->m_magnitude.min, tolerance);
            EXPECT_NEAR(px->m_magnitude.max, py->m_magnitude.max, tolerance);
        }
    }
}

}  // namespace ptest
