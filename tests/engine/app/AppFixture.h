#pragma once
// A running test application with its main window (not yet shown), the
// recording render device and the scripted input device.
#include "TestApplication.h"
#include "ScriptedInputDevice.h"
#include "mfc/User.h"
#include "mfc/WinUser.h"
#include "plugins/RecordingRenderDevice.h"

#include <gtest/gtest.h>

#include <memory>

namespace test {

class AppFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Application::MainWndProc;
        wc.lpszClassName = "TestMainWindow";
        RegisterClassA(&wc);
        app = std::make_unique<TestApplication>();
        app->SetDevices(&render, &input, nullptr);
        window = CreateWindowExA(0, "TestMainWindow", "", WS_POPUP | WS_SYSMENU, 0, 0, 1024, 768, nullptr, nullptr,
                                 nullptr, nullptr);
        app->SetMainWindow(window);
        // No loop of a test may run for ever: a loop still polling after
        // 100000 frames fails the test and is stopped.
        input.onUpdate = [this] {
            if (input.updates == 100000)
            {
                ADD_FAILURE() << "the loop did not end";
                app->RequestStop();
            }
        };
    }
    void TearDown() override
    {
        if (IsWindow(window))
            DestroyWindow(window);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
        }
        mfc::user::Activate(nullptr);
        app.reset();
        UnregisterClassA("TestMainWindow", nullptr);
        while (ShowCursor(TRUE) < 0)
        {
        }
        while (ShowCursor(FALSE) > 0)
        {
        }
    }
    // Activates the application the way the system does.
    void Activate() { mfc::user::Activate(window); }

    RecordingRenderDevice render;
    ScriptedInputDevice input;
    std::unique_ptr<TestApplication> app;
    HWND window = nullptr;
};

}  // namespace test
