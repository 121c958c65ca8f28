/*
 * Runs a whole application start and shutdown inside a test. SetUp enters the temporary folder,
 * writes the files there, gives the fixture's own devices to the loaded module and creates the
 * application, but a test starts it by calling Init. Device releases and application hooks append
 * to one shared trace, so their relative order can be compared; message boxes go to a list of
 * their own. TearDown shuts the application down before it takes the devices back and frees the
 * module.
 */
#pragma once
// A started application: a working folder of its own (configuration, UI
// strings and schema, model textures, start-up script), the test's
// recording devices behind a plug-in library that hands them out, and a
// trace of the releases and the game's hooks in the order they came.
#include "ScriptedInputDevice.h"
#include "TestApplication.h"
#include "TestSupport.h"
#include "ClientVarsKept.h"

#include "core/Client.h"
#include "core/DataSources.h"
#include "core/Kernel.h"
#include "mfc/User.h"
#include "mfc/WinUser.h"
#include "plugins/RecordingRenderDevice.h"
#include "plugins/RecordingSoundDevice.h"
#include "win32/MessageBox.h"
#include "win32/Module.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace test {

// A static inside an inline function is one object for the whole program, so every source file
// that includes this header sees the same trace. It outlives each test, which is why SetUp clears
// it.
inline std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

// The entry is added before the base class does its work, so the trace shows the order in which
// the releases were called.
class TracedRender : public RecordingRenderDevice
{
public:
    int Release() override
    {
        Trace().push_back("render Release");
        return RecordingRenderDevice::Release();
    }
};

class TracedSound : public RecordingSoundDevice
{
public:
    int Release() override
    {
        Trace().push_back("sound Release");
        return RecordingSoundDevice::Release();
    }
};

class TracedInput : public ScriptedInputDevice
{
public:
    int Release() override
    {
        Trace().push_back("input Release");
        return ScriptedInputDevice::Release();
    }
};

// Tests steer the start through the public answers and read back what was drawn or zoomed. The
// hooks are traced whatever they answer.
class StartApp : public TestApplication
{
public:
    bool OnInit() override
    {
        Trace().push_back("OnInit");
        return onInitAnswer;
    }
    void OnShutdown() override
    {
        Trace().push_back("OnShutdown");
        // Calling an empty std::function throws, so the hook is optional.
        if (onShutdown)
            onShutdown();
    }
    bool InitImpulses() override { return impulsesAnswer; }
    int DrawString(float x, float y, uint32_t, const CStr& text, int flags, int) override
    {
        // Coordinates are cut to whole numbers: x 10.7, y 20, text "hi" and flags 3 are kept as
        // "10 20 hi 3".
        texts.push_back(std::to_string(int(x)) + " " + std::to_string(int(y)) + " " + text.c_str() + " " +
                        std::to_string(flags));
        return 4;
    }
    void SetZoom(float zoom) override { zooms.push_back(zoom); }
    std::vector<std::string> texts;
    std::vector<float> zooms;
    bool onInitAnswer = true;
    bool impulsesAnswer = true;
    std::function<void()> onShutdown;
};

inline std::vector<std::string>& MessageBoxes()
{
    static std::vector<std::string> boxes;
    return boxes;
}

// Stands in for a dialog: it keeps "text|caption|type" and answers IDOK at once, so a test never
// waits for a click.
inline int RecordMessageBox(HWND, const char* text, const char* caption, UINT type)
{
    MessageBoxes().push_back(std::string(text) + "|" + caption + "|" + std::to_string(type));
    return IDOK;
}

class StartupFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        char cwd[4096];
        m_oldCwd = getcwd(cwd, sizeof cwd) ? cwd : ".";
        // Must come before the folders and files below, whose paths are relative.
        ASSERT_EQ(0, chdir(dir.path().c_str()));
        // Parents stand before their children, since mkdir creates one level at a time.
        for (const char* folder : {"data", "data/if", "data/if/strings", "data/if/frames", "data/models", "data/scripts"})
            mkdir(folder, 0755);
        WriteConfig("r_fullScreen=\"no\" r_width=\"640\" r_height=\"480\" clipCursorWithinRenderWnd=\"false\"");
        WriteFile("data/if/strings/uiEditStrings.xml",
                  "<resource><string id=\"startupText\" value=\"ready\"/></resource>");
        WriteFile("data/if/frames/uiSchema2.xml", "<resource><schema/></resource>");
        WriteFile("data/models/ModelTextures.xml", "<Textures><file name=\"hull.dds\" path=\"data/models/t/hull.dds\"/></Textures>");
        WriteFile("data/scripts/core.lua", "startupScriptRan = 1\n");
        g_Kernel->GetDataSources()->AddDirectory("data", "*", true);
        m_hosted = LoadLibraryA(Hosted().c_str());
        ASSERT_NE(m_hosted, nullptr);
        m_setDevices = reinterpret_cast<void (*)(RenderDevice*, InputDevice*, SoundDevice*)>(
            reinterpret_cast<void (*)()>(GetProcAddress(m_hosted, "HostedDevicesSet")));
        // The module gets plain addresses of members, so TearDown has to replace them with null
        // before the fixture is destroyed.
        m_setDevices(&render, &input, &sound);
        render.SetScreenSize(1024, 768);
        render.SetCreateDeviceAnswer(true);
        render.SetInit3DAnswer(true);
        m_oldBox = SetMessageBoxHandler(RecordMessageBox);
        MessageBoxes().clear();
        Trace().clear();
        app = std::make_unique<StartApp>();
        // Relies on Hosted() having filled m_hostedPath when the library was loaded above.
        files.renderer = files.input = files.sound = m_hostedPath.c_str();
        app->SetPluginFiles(files);
    }
    void TearDown() override
    {
        if (app)
            app->Shutdown();
        // Needs app to still exist, because the window is asked from it.
        DestroyMainWindow();
        app.reset();
        Application::SetSystemProbes(Application::DefaultSystemProbes());
        m_setDevices(nullptr, nullptr, nullptr);
        FreeLibrary(m_hosted);
        SetMessageBoxHandler(m_oldBox);
        g_Kernel->GetDataSources()->ForgetDirectory("data");
        EXPECT_EQ(0, chdir(m_oldCwd.c_str()));
    }
    void DestroyMainWindow()
    {
        HWND window = app ? app->GetMainWindow() : nullptr;
        // The window may already be gone after Shutdown, so the handle is checked before it is
        // destroyed.
        if (window && IsWindow(window))
            DestroyWindow(window);
        MSG msg;
        // Empties the message queue for all windows of this thread, so nothing posted during one
        // test reaches the next.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
        }
        mfc::user::Activate(nullptr);
        ClipCursor(nullptr);
        while (ShowCursor(TRUE) < 0)
        {
        }
        while (ShowCursor(FALSE) > 0)
        {
        }
    }
    // The attributes are pasted in as XML text, so the caller supplies the quotes. Calling it
    // again before Init replaces the settings from SetUp.
    void WriteConfig(const std::string& attributes)
    {
        WriteFile(ConfigPath(), "<config " + attributes + "/>");
    }
    std::string ConfigPath() const { return dir.file("game.cfg"); }
    const std::string& Hosted()
    {
        m_hostedPath = std::string(PV_FIXTURE_MODULE_DIR) + "/hosted.so";
        return m_hostedPath;
    }
    int Init(const char* commandLine = "", HWND host = nullptr)
    {
        std::string config = ConfigPath();
        return app->init(nullptr, nullptr, config.c_str(), host, &commandLine);
    }

    CvarKeeper cvars;
    TempDir dir;
    TracedRender render;
    TracedInput input;
    TracedSound sound;
    // Declared after the devices, so it is destroyed before them even without the reset in
    // TearDown.
    std::unique_ptr<StartApp> app;
    Application::PluginFiles files;

private:
    std::string m_oldCwd;
    std::string m_hostedPath;
    HMODULE m_hosted = nullptr;
    void (*m_setDevices)(RenderDevice*, InputDevice*, SoundDevice*) = nullptr;
    MessageBoxHandler m_oldBox = nullptr;
};

}  // namespace test
