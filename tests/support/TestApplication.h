#pragma once
// An application that completes the frame for tests: it records its five
// game operations and the station's user messages, and runs an optional
// action from Update (to post, stop or quit from inside the loop).
#include "app/Application.h"

#include <functional>
#include <string>
#include <vector>

namespace test {

class TestApplication : public Application
{
public:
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
