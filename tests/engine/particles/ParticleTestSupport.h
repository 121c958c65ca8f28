#pragma once
// Shared set-up of the particle tests: a recording render device set as the
// particles' device, the fixture folder, and files written on the fly.

#include "ParticleSystem.h"
#include "ParticleSystemRandom.h"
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
        ParticleSystem::SetRenderDevice(&device);
        ParticleSystem::SetFillColorKeys(true);
        SetParticleRandomState(0);
    }
    ~ParticleTest() override { ParticleSystem::SetRenderDevice(nullptr); }

    SystemPtr Load(const std::string& fixture) { return SystemPtr(LoadParticleSystemFile(DataFile(fixture).c_str())); }
    // A PSEditor file holding one PS element with this inside.
    SystemPtr LoadText(const std::string& className, const std::string& inside)
    {
        std::string path = dir.file("ps.xml");
        test::WriteFile(path, "<PSEditor><PS Name=\"t\" Class=\"" + className + "\">" + inside + "</PS></PSEditor>");
        return SystemPtr(LoadParticleSystemFile(path.c_str()));
    }

    RecordingRenderDevice device;
    test::TempDir dir;
};

}  // namespace ptest
