#pragma once
// An application that completes the frame for tests: it records its five
// game operations and the station's user messages, and runs an optional
// action from Update (to post, stop or quit from inside the loop).
#include "app/Application.h"
#include "support/TestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace test {

// A fixed clock rate in place of the 100 ms measurement.
inline uint64_t FixedCpuClock(unsigned) { return 2400000000ull; }

// The test process's log (opened first, so the application keeps it) and
// the fixed clock.
inline const char* PrepareTestApplication()
{
    Application::SetSystemProbes(Application::SystemProbes{FixedCpuClock, nullptr});
    return KernelLogPath().c_str();
}

class TestApplication : public Application
{
public:
    TestApplication() : Application(PrepareTestApplication()) {}
    // An application that opens the log of that name itself.
    explicit TestApplication(const char* logFileName) : Application(logFileName) {}

    std::vector<std::string> calls;  // "OnInit", "Update", "RenderScene 0" ...
    std::vector<int> userMessages;   // types given to OnUserMessage
    std::function<void()> onUpdate;
    int updates = 0;
    int renders = 0;

    bool OnInit() override
    {
        calls.push_back("OnInit");
        return true;
    }
    void OnShutdown() override { calls.push_back("OnShutdown"); }
    void RenderScene(bool deviceReset) override
    {
        ++renders;
        calls.push_back(deviceReset ? "RenderScene 1" : "RenderScene 0");
    }
    void PrepareFrame() override { calls.push_back("PrepareFrame"); }
    void Update() override
    {
        ++updates;
        calls.push_back("Update");
        if (onUpdate)
            onUpdate();
    }
    int OnUserMessage(const AppMessage& message) override
    {
        userMessages.push_back(message.m_type);
        return 1;
    }
};

}  // namespace test
