#pragma once
// The frame's tests: an application whose game hooks and texts are written
// into the recording render device's log between the device's own calls,
// so one trace shows the whole frame in order, over a fake clock.
#include "TestApplication.h"
#include "core/Client.h"
#include "core/CmdArgs.h"
#include "core/Kernel.h"
#include "plugins/RecordingRenderDevice.h"
#include "plugins/RecordingSoundDevice.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace test {

class FrameApp : public TestApplication
{
public:
    explicit FrameApp(RecordingRenderDevice& device) : m_device(device) {}
    void PrepareFrame() override
    {
        TestApplication::PrepareFrame();
        m_device.Log().Add("PrepareFrame");
        if (onPrepare)
            onPrepare();
    }
    void RenderScene(bool deviceReset) override
    {
        TestApplication::RenderScene(deviceReset);
        m_device.Log().Add("RenderScene").I(deviceReset);
    }
    int DrawString(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex) override
    {
        m_device.Log().Add("Text").F(x).F(y).I(colour).T(text.c_str()).I(flags).I(fontIndex);
        return 0;
    }
    std::function<void()> onPrepare;

private:
    RecordingRenderDevice& m_device;
};

// A text as the log shows it.
inline std::string Text(double x, double y, uint32_t colour, const std::string& text)
{
    CallLog log;
    log.Add("Text").F(x).F(y).I(colour).T(text.c_str()).I(0).I(-1);
    return log.Calls()[0].ToString();
}

// Sets a console variable for one test and puts the old value back.
class CvarSwitch
{
public:
    CvarSwitch(ConsoleVar Client::*var, bool on) : m_var(g_Kernel->GetClient()->*var), m_old(m_var.GetBool())
    {
        m_var.SetBool(on, true);
    }
    ~CvarSwitch() { m_var.SetBool(m_old, true); }
    CvarSwitch(const CvarSwitch&) = delete;
    CvarSwitch& operator=(const CvarSwitch&) = delete;

private:
    ConsoleVar& m_var;
    bool m_old;
};

// A recording device whose frame and memory statistics can be fixed.
class FrameDevice : public RecordingRenderDevice
{
public:
    void GetDrawStats(RenderFrameStats* out) override
    {
        RecordingRenderDevice::GetDrawStats(out);
        if (fixedStats)
            *out = stats;
    }
    void GetMemoryStats(RenderMemoryStats* out) override
    {
        RecordingRenderDevice::GetMemoryStats(out);
        if (fixedMemory)
            *out = memory;
    }
    bool fixedStats = false;
    RenderFrameStats stats = {};
    bool fixedMemory = false;
    RenderMemoryStats memory = {};
};

class FrameFixture : public ::testing::Test
{
protected:
    FrameFixture()
    {
        render.SetScreenSize(1024, 768);
        app = std::make_unique<FrameApp>(render);
        app->SetDevices(&render, nullptr, nullptr);
    }
    // The console command that toggles a display flag.
    void Toggle(int command)
    {
        CmdArgs args;
        app->GetCommands().Execute(command, args);
    }
    // The calls of the frame's own steps, markers and texts in order.
    std::vector<std::string> Trace(const std::set<std::string>& extra = {}) const
    {
        static const std::set<std::string> kSteps = {
            "BeginFrameStats", "PrepareFrame", "CanDraw",         "BeginScene",  "BeginAntiAliasing",
            "HasCapability",   "Clear",        "RenderScene",     "Text",        "ShowEffectStats",
            "EndAntiAliasing", "EndScene",     "SaveScreenshot",  "Present",     "CreateResource",
            "GetDrawStats",    "GetMemoryStats"};
        std::vector<std::string> out;
        for (const RecordedCall& call : render.Log().Calls())
            if (kSteps.count(call.name) || extra.count(call.name))
                out.push_back(call.ToString());
        return out;
    }
    std::vector<std::string> Texts() const { return render.Log().Texts("Text"); }

    FakeClock clock;
    FrameDevice render;
    std::unique_ptr<FrameApp> app;
};

}  // namespace test
