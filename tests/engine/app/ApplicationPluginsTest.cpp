// Loading the plug-ins: the loader's line, then the application's lines;
// the sound's retries with their pauses; releases; the assertion hook.
#include "AppFixture.h"
#include "TestSupport.h"

#include "core/Assert.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Stackwalker.h"
#include "win32/Module.h"

#include <string>

using test::AppFixture;

namespace {

// Loads plug-in libraries through the application, among them fixtures that fail at a chosen step,
// and checks the result, the log lines, the pauses and what stays loaded. The Plugins fixture
// installs RecordSleep as the sleeper, so the pauses between sound trials collect in g_sleeps and
// cost no time. It also opens the flaky sound library itself, to set how often it fails and to
// count its live devices. The last tests call the kernel's assertion hook and follow the release
// of the devices and the end of the run.
std::vector<DWORD> g_sleeps;
void RecordSleep(DWORD ms) { g_sleeps.push_back(ms); }

std::string Fixture(const char* name) { return std::string(PV_FIXTURE_MODULE_DIR) + "/" + name + ".so"; }
std::string Plugin(const char* name) { return std::string(PV_PLUGIN_DIR) + "/" + name + ".so"; }

// The lines since the mark that begin the application's messages.
std::vector<std::string> AppLines(const test::KernelLog& log)
{
    std::vector<std::string> out;
    for (const std::string& line : log.Since())
        for (const char* start : {"ERROR! ", "NOTE! ", "Warning: ", "GetLastError"})
            if (size_t at = line.find(start); at != std::string::npos)
            {
                out.push_back(line.substr(at));
                break;
            }
    return out;
}

class Plugins : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Takes away the fixture's own devices, so that a device found after a Create call can
        // only have come from the plug-in.
        app->SetDevices(nullptr, nullptr, nullptr);
        app->SetSleeper(RecordSleep);
        g_sleeps.clear();
        Client* client = g_Kernel->GetClient();
        // A failed sound start switches both of these off in the client, so each test begins by
        // turning them on.
        client->snd_Enable.SetBool(true, true);
        client->mus_Enable.SetBool(true, true);
        // The test holds its own reference to the library. That keeps the two function pointers
        // below valid, and the device count readable, after the application has released the
        // module.
        m_flaky = LoadLibraryA(Fixture("flakysound").c_str());
        ASSERT_NE(m_flaky, nullptr);
        // The inner cast turns the general type returned by GetProcAddress into a plain function
        // pointer, the outer one into the signature the library's function is called with.
        m_setFailures = reinterpret_cast<void (*)(int, int)>(
            reinterpret_cast<void (*)()>(GetProcAddress(m_flaky, "FlakySoundSetFailures")));
        m_live = reinterpret_cast<int (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(m_flaky, "FlakySoundLiveDevices")));
    }
    void TearDown() override
    {
        // Must come before FreeLibrary: releasing a device runs code that lives in the library.
        app->ReleaseSound();
        FreeLibrary(m_flaky);
        AppFixture::TearDown();
    }
    bool SoundOn() const
    {
        Client* client = g_Kernel->GetClient();
        // Either switch is enough, so a false result means that both sound and music are off.
        return client->snd_Enable.GetBool() || client->mus_Enable.GetBool();
    }

    HMODULE m_flaky = nullptr;
    void (*m_setFailures)(int, int) = nullptr;
    int (*m_live)() = nullptr;
};

TEST_F(Plugins, RendererAndInputFailuresLogTheirLinesAfterTheLoaders)
{
    struct Case
    {
        bool renderer;
        std::string file;
        std::vector<std::string> lines;  // prefixes, in order
    };
    const std::string missing = Fixture("no_such_library");
    // The cases follow the steps of loading: library not found, no factory in it, a factory that
    // returns null. Only a missing library adds the GetLastError line, where 126 is the system's
    // code for a module that was not found.
    const std::vector<Case> cases = {
        {true, missing,
         {"ERROR! PluginLibrary::Bind", "ERROR! Application::CreateRenderer -- cannot locate renderer driver " + missing,
          "GetLastError() = 126"}},
        {true, Fixture("nofactory"),
         {"ERROR! PluginLibrary::Bind", "ERROR! Application::CreateRenderer -- cannot get factory"}},
        {true, Fixture("nullfactory"),
         {"ERROR! PluginLibrary::Bind", "ERROR! Application::CreateRenderer -- cannot instantiate renderer"}},
        {false, missing,
         {"ERROR! PluginLibrary::Bind", "ERROR! Application::CreateInput -- cannot locate input driver " + missing,
          "GetLastError() = 126"}},
        {false, Fixture("nofactory"),
         {"ERROR! PluginLibrary::Bind", "ERROR! Application::CreateInpuit -- cannot get factory"}},
    };
    for (const Case& c : cases)
    {
        test::KernelLog log;
        bool ok = c.renderer ? app->CreateRenderer(c.file.c_str()) : app->CreateInput(c.file.c_str());
        EXPECT_FALSE(ok) << c.file;
        EXPECT_EQ(c.renderer ? static_cast<void*>(app->GetRenderDevice()) : static_cast<void*>(app->GetInputDevice()),
                  nullptr);
        std::vector<std::string> lines = AppLines(log);
        // Equal counts rule out extra lines. The texts are compared as prefixes, so the loader's
        // line may go on with details.
        ASSERT_EQ(lines.size(), c.lines.size()) << c.file;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].compare(0, c.lines[i].size(), c.lines[i]), 0) << lines[i];
    }
    EXPECT_TRUE(g_sleeps.empty()) << "only the sound retries";
}

TEST_F(Plugins, NullPluginsBindAndReleaseOnceEach)
{
    test::KernelLog log;
    ASSERT_TRUE(app->CreateRenderer(Plugin("dxrender9").c_str()));
    ASSERT_TRUE(app->CreateInput(Plugin("input_di8").c_str()));
    EXPECT_TRUE(log.Contains("NOTE! renderer is bind to " + Plugin("dxrender9")));
    EXPECT_TRUE(log.Contains("NOTE! input is bind to " + Plugin("input_di8")));
    EXPECT_NE(app->GetRendererModule(), nullptr);
    app->ReleaseInput();
    app->ReleaseRenderer();
    EXPECT_EQ(app->GetRenderDevice(), nullptr);
    // The module has to go as well as the device, or the library would stay loaded.
    EXPECT_EQ(app->GetInputModule(), nullptr);
    EXPECT_EQ(app->GetRendererModule(), nullptr);
}

TEST_F(Plugins, SoundOutcomes)
{
    struct Case
    {
        int factoryFailures;
        int initFailures;
        bool bound;
        std::vector<std::string> warnings;  // the application's lines after the loader's
        bool soundOff;
    };
    // Creating and initialising each get three trials. With two failures the third trial succeeds
    // and sound stays on; with three an error line follows and both switches go off. In the Init
    // cases the "is bind to" note comes first, since the device already exists by then.
    const std::vector<Case> cases = {
        {0, 0, true, {"NOTE! sound is bind to"}, false},
        {1, 0, true, {"Warning: sound was not created after trial 1", "NOTE! sound is bind to"}, false},
        {2, 0, true,
         {"Warning: sound was not created after trial 1", "Warning: sound was not created after trial 2",
          "NOTE! sound is bind to"},
         false},
        {3, 0, false,
         {"Warning: sound was not created after trial 1", "Warning: sound was not created after trial 2",
          "Warning: sound was not created after trial 3", "ERROR! qelApplication::CreateSound -- cannot instantiate sound"},
         true},
        {0, 1, true, {"NOTE! sound is bind to", "Warning: sound was not inited after trial 1"}, false},
        {0, 2, true,
         {"NOTE! sound is bind to", "Warning: sound was not inited after trial 1",
          "Warning: sound was not inited after trial 2"},
         false},
        {0, 3, false,
         {"NOTE! sound is bind to", "Warning: sound was not inited after trial 1",
          "Warning: sound was not inited after trial 2", "Warning: sound was not inited after trial 3",
          "ERROR! qelApplication::CreateSound -- cannot init sound"},
         true},
    };
    for (const Case& c : cases)
    {
        Client* client = g_Kernel->GetClient();
        // The case before may have switched sound off, so every case starts with it on.
        client->snd_Enable.SetBool(true, true);
        client->mus_Enable.SetBool(true, true);
        g_sleeps.clear();
        m_setFailures(c.factoryFailures, c.initFailures);
        test::KernelLog log;
        EXPECT_EQ(app->CreateSound(Fixture("flakysound").c_str()), c.bound) << c.factoryFailures << c.initFailures;
        std::vector<std::string> lines;
        // Leaves out the loader's lines, including its own note, which begins with the same "NOTE!
        // " marker as the application's.
        for (const std::string& line : AppLines(log))
            if (line.find("PluginLibrary") == std::string::npos && line.find("NOTE! plug-in") == std::string::npos)
                lines.push_back(line);
        ASSERT_EQ(lines.size(), c.warnings.size()) << c.factoryFailures << " " << c.initFailures;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].compare(0, c.warnings[i].size(), c.warnings[i]), 0) << lines[i];
        // One pause for each failure, the last included: three failed trials wait three times 1000
        // ms, not twice.
        size_t pauses = c.factoryFailures + c.initFailures;
        EXPECT_EQ(g_sleeps, std::vector<DWORD>(pauses, 1000u));
        EXPECT_EQ(!SoundOn(), c.soundOff);
        EXPECT_EQ(app->GetSoundDevice() != nullptr, c.bound);
        EXPECT_NE(app->GetSoundModule(), nullptr) << "the library stays loaded";
        EXPECT_EQ(m_live(), c.bound ? 1 : 0) << "a failed Init drops the device";
        // Also runs after a failed case, where there is no device but the module is still held and
        // has to be let go.
        app->ReleaseSound();
        EXPECT_EQ(m_live(), 0) << "one reference, dropped once";
        EXPECT_EQ(app->GetSoundModule(), nullptr);
    }
}

TEST_F(Plugins, MissingSoundLibraryCostsNoWaitAndAMissingFactoryTurnsSoundOff)
{
    test::KernelLog log;
    EXPECT_FALSE(app->CreateSound(Fixture("no_such_library").c_str()));
    EXPECT_TRUE(g_sleeps.empty());
    EXPECT_TRUE(SoundOn());
    EXPECT_TRUE(log.Contains("ERROR! qelApplication::CreateSound -- cannot locate sound driver"));
    // Comes second because it switches sound off, which would spoil the check above that a missing
    // library leaves it on.
    EXPECT_FALSE(app->CreateSound(Fixture("nofactory").c_str()));
    EXPECT_TRUE(log.Contains("ERROR! qelApplication::CreateSound -- cannot get factory"));
    EXPECT_FALSE(SoundOn());
}

std::vector<std::string> g_reports;
// Takes the place of the assertion report and returns, so the test goes on as it would after an
// ignored assertion.
void RecordAssert(const char* expression, const char* file, int line)
{
    g_reports.push_back(std::string(expression) + " @ " + file + ":" + std::to_string(line));
}

TEST_F(Plugins, AssertionHookReleasesInputThenRendererAndRaisesTheReport)
{
    ASSERT_TRUE(app->CreateRenderer(Plugin("dxrender9").c_str()));
    ASSERT_TRUE(app->CreateInput(Plugin("input_di8").c_str()));
    ASSERT_NE(g_Kernel->m_appAssertHandler, nullptr);
    AssertHandler previous = SetAssertHandler(RecordAssert);
    g_reports.clear();
    // Filled beforehand, so the check for an empty text below proves that the hook cleared it.
    CrashNoteText = "note";
    test::KernelLog log;
    g_Kernel->m_appAssertHandler(CStr("Game.cpp:12"), CStr("x > 0"));
    // Put back straight after the hook, so that an assertion later in the test reaches the usual
    // handler.
    SetAssertHandler(previous);
    EXPECT_EQ(app->GetInputDevice(), nullptr);
    EXPECT_EQ(app->GetRenderDevice(), nullptr);
    EXPECT_EQ(app->GetInputModule(), nullptr);
    EXPECT_EQ(app->GetRendererModule(), nullptr);
    EXPECT_TRUE(log.Contains("Assertion failed at Game.cpp:12"));
    EXPECT_TRUE(CrashNoteText.empty());
    EXPECT_EQ(g_reports, (std::vector<std::string>{"x > 0 @ Game.cpp:12:0"}));
    // The application goes on without the devices.
    app->PollInput();
    app->RenderFrame();
}

// The devices are released whatever the report answers; a run after an
// ignored report would draw and step with what they owned.
TEST_F(Plugins, AnIgnoredAssertionEndsTheRunAtItsNextPump)
{
    ASSERT_TRUE(app->CreateRenderer(Plugin("dxrender9").c_str()));
    ASSERT_TRUE(app->CreateInput(Plugin("input_di8").c_str()));
    Activate();
    EXPECT_FALSE(app->StoppedOnAssertion());
    AssertHandler previous = SetAssertHandler(RecordAssert);
    test::KernelLog log;
    g_Kernel->m_appAssertHandler(CStr("Game.cpp:12"), CStr("x > 0"));
    SetAssertHandler(previous);
    EXPECT_TRUE(app->StoppedOnAssertion());
    EXPECT_TRUE(app->IsQuitRequested());
    EXPECT_TRUE(log.Contains("Error: the game stops: a failed assertion released its renderer and input"));
    // Noted before Run, so that even one update made on the way out would show as a difference.
    const int updates = app->updates;
    EXPECT_EQ(app->Run(), 1);
    EXPECT_EQ(app->updates, updates) << "no frame after the devices went";
}

TEST_F(Plugins, TheHookIsClearedWithTheApplication)
{
    app.reset();
    EXPECT_EQ(g_Kernel->m_appAssertHandler, nullptr);
    // TearDown calls ReleaseSound on the application, so the test has to leave one behind.
    app = std::make_unique<test::TestApplication>();
}

}  // namespace
