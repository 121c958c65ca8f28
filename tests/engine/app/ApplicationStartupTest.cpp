// Start-up and shut-down of the application on the test's recording devices
// behind a real plug-in library: the failing steps and what they leave, a
// full start-up in order, the main window, the command line, the servers,
// the console commands and the shut-down order.
#include "StartupFixture.h"

#include "Cinematic/Cinematic.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Server.h"
#include "app/CommandLine.h"
#include "console/IConsole.h"
#include "script/funcStack.h"
#include "script/ScriptServer.h"
#include "core/BuildText.h"
#include "core/CameraShake.h"
#include "core/Log.h"
#include "core/rtClass.h"
#include "models/ModelTextures.h"
#include "scene/servers/AnimatedModelsServer.h"
#include "scene/servers/DecalsServer.h"
#include "scene/servers/LightsServer.h"
#include "scene/servers/LsiServer.h"
#include "scene/servers/MusicServer.h"
#include "scene/servers/ParticlesServer.h"
#include "scene/servers/ProjectorsServer.h"
#include "scene/servers/SoundsServer.h"
#include "scene/servers/SpritesServer.h"
#include "scene/servers/StaticModelsServer.h"
#include "ui/GfxServer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

using test::MessageBoxes;
using test::StartupFixture;
using test::Trace;

namespace {

std::string Fixture(const char* name) { return std::string(PV_FIXTURE_MODULE_DIR) + "/" + name + ".so"; }

// Whether the lines hold each text, in this order (later lines may come
// between).
::testing::AssertionResult InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& texts)
{
    // at moves past each matched line, so one line can serve only one text, and two texts expected
    // in the same line would fail. An empty list of texts always succeeds.
    size_t at = 0;
    for (const std::string& text : texts)
    {
        while (at < lines.size() && lines[at].find(text) == std::string::npos)
            ++at;
        if (at == lines.size())
            return ::testing::AssertionFailure() << "missing, or out of order: " << text;
        ++at;
    }
    return ::testing::AssertionSuccess();
}

bool Holds(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// Answers like a processor whose highest leaf is 1. In leaf 1 the last register, EDX, has only bit
// 4 set; MMX is reported in bit 23, so the check for it fails while the vendor name can still be
// logged.
bool CpuWithoutMmx(unsigned leaf, CpuIdRegisters* out)
{
    *out = CpuIdRegisters{1, 0x756E6547u, 0x6C65746Eu, 0x49656E69u};  // "GenuineIntel"
    if (leaf == 1)
        *out = CpuIdRegisters{0, 0, 0, 1u << 4};
    return leaf <= 1;
}

class Startup : public StartupFixture
{
protected:
    // Nothing of what init makes is left: no device reference, texture or
    // buffer, no library, no server, player or UI server.
    void ExpectNothingLeft(const std::string& row)
    {
        // The recording devices belong to the fixture and outlive the application's use of them,
        // so a count of 0 means that the references taken during init were given back, not that
        // the device was deleted.
        EXPECT_EQ(render.GetRefCount(), 0) << row;
        EXPECT_EQ(render.GetLiveTextureCount(), 0u) << row;
        EXPECT_EQ(render.GetLiveVertexBufferCount(), 0u) << row;
        EXPECT_EQ(render.GetLiveIndexBufferCount(), 0u) << row;
        EXPECT_EQ(sound.GetRefCount(), 0) << row;
        EXPECT_EQ(app->GetRenderDevice(), nullptr) << row;
        EXPECT_EQ(app->GetInputDevice(), nullptr) << row;
        EXPECT_EQ(app->GetSoundDevice(), nullptr) << row;
        EXPECT_EQ(app->GetRendererModule(), nullptr) << row;
        EXPECT_EQ(app->GetInputModule(), nullptr) << row;
        EXPECT_EQ(app->GetSoundModule(), nullptr) << row;
        for (int i = 0; i < SceneServers::kCount; ++i)
            EXPECT_EQ(*app->GetServers().Slot(i), nullptr) << row;
        EXPECT_EQ(app->GetVideoPlayer(), nullptr) << row;
        EXPECT_EQ(g_GfxServer, nullptr) << row;
        EXPECT_EQ(g_Server, nullptr) << row;
        // The object container is registered by name in the kernel; a name left behind would lead
        // to an object that has gone with the server.
        EXPECT_EQ(g_Kernel->FindObject("g_ObjContainer"), nullptr) << row;
        EXPECT_EQ(g_Kernel->GetClient()->m_mainWindow, nullptr) << row << ": the window init made is gone";
    }
};

TEST_F(Startup, EachFailingStepEndsInitAndLeavesNothing)
{
    // Each row breaks one step. lines must appear in the log in this order, with others allowed
    // between; boxes is the complete list of message boxes; absent belongs to a later step and
    // shows that init stopped at the broken one.
    struct Row
    {
        std::string name;
        std::function<void(Startup&)> arrange;
        std::vector<std::string> lines;  // in order
        std::vector<std::string> boxes;
        std::string absent;  // a line of a later step
    };
    const std::string missing = Fixture("no_such_library");
    const std::vector<Row> rows = {
        {"no mmx", [](Startup&) { Application::SetSystemProbes({nullptr, CpuWithoutMmx}); },
         {"Path: ", "Exe: ", "Windows version: ", "Computer name: ", "Cpu: GenuineIntel", "Cpu clock: ~2400",
          "Processor should support mmx in order to run this program"},
         {},
         "cannot open cfg"},
        {"no configuration", [](Startup& t) { unlink(t.ConfigPath().c_str()); },
         {"Processor is mmx able", "ERROR! Application::init -- cannot open cfg: " + std::string("/")},
         {"Error!!! Can't open config!!!|Critical error|16"},
         "is bind to"},
        {"renderer library missing",
         [missing](Startup& t) {
             // missing is captured by value and the captured string lives in rows, so the pointer
             // stays valid through Init and Shutdown.
             t.files.renderer = missing.c_str();
             t.app->SetPluginFiles(t.files);
         },
         {"ERROR! Application::CreateRenderer -- cannot locate renderer driver " + missing},
         {},
         "cannot create device"},
        {"null renderer",
         [](Startup& t) {
             // Static because Init runs after this lambda has returned; a local string would be
             // gone by then, and the characters behind c_str() with it.
             static std::string nullFactory = Fixture("nullfactory");
             t.files.renderer = nullFactory.c_str();
             t.app->SetPluginFiles(t.files);
         },
         {"ERROR! Application::CreateRenderer -- cannot instantiate renderer"},
         {},
         "cannot create device"},
        {"device not created", [](Startup& t) { t.render.SetCreateDeviceAnswer(false); },
         {"NOTE! renderer is bind to", "ERROR! Application::init -- cannot create device"},
         {},
         "cannot initialize 3d"},
        {"no 3-D", [](Startup& t) { t.render.SetInit3DAnswer(false); },
         {"ERROR! Application::init -- cannot initialize 3d"},
         {"cannot initialize 3d|error|0"},
         "input is bind to"},
        {"input missing",
         [missing](Startup& t) {
             t.files.input = missing.c_str();
             t.app->SetPluginFiles(t.files);
         },
         {"ERROR! Application::CreateInput -- cannot locate input driver", "ERROR! Application::init -- cannot initialize input"},
         {},
         "sound is bind to"},
        {"impulses", [](Startup& t) { t.app->impulsesAnswer = false; },
         {"NOTE! sound is bind to", "Error: fail to init impulses"},
         {},
         "Engine inited in"},
        {"game start-up", [](Startup& t) { t.app->onInitAnswer = false; }, {"NOTE! sound is bind to"}, {},
         "Engine inited in"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The test framework has already run SetUp once, so each row first ends that fixture and
        // then builds a fresh one; the last row's is ended by the framework itself. Nothing a row
        // breaks carries over to the next.
        TearDown();
        SetUp();
        row.arrange(*this);
        test::KernelLog log;
        EXPECT_EQ(Init(), 0);
        std::vector<std::string> lines = log.Since();
        EXPECT_TRUE(InOrder(lines, row.lines));
        EXPECT_FALSE(Holds(lines, row.absent));
        EXPECT_EQ(MessageBoxes(), row.boxes);
        EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "OnShutdown"), 0);
        ExpectNothingLeft(row.name);
        // Init has already undone its own steps, so Shutdown finds nothing to release; calling it,
        // even twice, after a failed start must change nothing.
        app->Shutdown();
        app->Shutdown();
        ExpectNothingLeft(row.name);
        EXPECT_FALSE(Holds(Trace(), "OnShutdown")) << "the game never started";
    }
}

TEST_F(Startup, TheGamesOwnFailureComesAfterEverythingElseAndIsUnwound)
{
    app->onInitAnswer = false;
    EXPECT_EQ(Init(), 0);
    // The devices are released in the reverse of the order they were bound in, the renderer last.
    // OnShutdown is missing because OnInit returned false: a game that did not start is not told
    // to end.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"OnInit", "sound Release", "input Release", "render Release"}));
}

TEST_F(Startup, AFullStartLogsTheReportAndTheStepsInOrder)
{
    test::KernelLog log;
    ASSERT_EQ(Init(), 1);
    EXPECT_TRUE(InOrder(log.Since(), {GetBuildText(), "Path: ", "Exe: ", "Windows version: ", "Computer name: ",
                                      "Cpu: ", "Cpu clock: ~2400", "Processor is mmx able", "Physical memory: ",
                                      "Total memory:    ", "Physical memory available: ",
                                      "Total memory available:    ", "NOTE! renderer is bind to",
                                      "NOTE! input is bind to", "NOTE! sound is bind to",
                                      "----------------------- Engine inited in: "}));
    EXPECT_TRUE(MessageBoxes().empty());
    EXPECT_EQ(Trace(), std::vector<std::string>{"OnInit"});
    Client* client = g_Kernel->GetClient();
    EXPECT_STREQ(client->levFileName.GetText().c_str(), "Empty");
    EXPECT_EQ(app->GetMainWindow(), client->m_mainWindow);
    EXPECT_EQ(app->GetString("startupText"), CStr("ready")) << "the UI strings of ui_pathToResource";
    EXPECT_EQ(ModelTextureTable.count(CStr("hull.dds")), 1u) << "the model texture table";
    EXPECT_NE(app->GetVideoPlayer(), nullptr);
    EXPECT_EQ(app->GetCommandLine().GetTokens().size(), 0u);
}

TEST_F(Startup, EachOfTheFramesClassesIsRegisteredOnce)
{
    const char* const names[] = {
        "SgNode", "SgStaticModelNode", "SgAnimatedModelNode", "SgGameUnitNode", "SgSpriteNode", "SgLinesNode",
        "SgParticlesNode", "SgSoundSourceNode", "SgLoadpointNode", "SgPointLightSourceNode", "SgProjectorNode",
        "SgDecalsNode", "SgParticlesOpaqueNode", "Wnd", "ImageWnd", "EditWnd", "SliderWnd", "ScrollWnd",
        "ButtonWnd", "GlyphButton", "CheckWnd", "ModalWnd", "MenuWnd", "StringsListBoxWnd",
        "FormattedStringsListBoxWnd", "TextBoxWnd", "MsgBoxDlg", "ArtDlg", "LineWnd", "TabWnd", "ModelWnd",
        "ModelArrayWnd", "SgNodeArrayWnd", "ComboBoxWnd", "Landscape", "Level", "Cinematic", "ProgressBarWnd"};
    // Ties the list to the application's own count, so changing the number of engine classes
    // without changing the names here stops the build.
    static_assert(sizeof names / sizeof names[0] == Application::kEngineClassCount, "38 classes");
    // A second application of the process finds them all registered.
    test::StartApp second;
    rtClass** classes = nullptr;
    int count = 0;
    // GetClasses hands an array over through the reference, and the caller has to give it back
    // with the kernel's m_release, as done below.
    g_Kernel->GetClasses(classes, count);
    for (const char* name : names)
    {
        int seen = 0;
        // The comparison is evaluated before +=, so each class of that name adds 1; a sum of 0
        // would mean never registered, and 2 that the second application registered it again.
        for (int i = 0; i < count; ++i)
            seen += strcmp(classes[i]->m_name, name) == 0;
        EXPECT_EQ(seen, 1) << name;
    }
    g_Kernel->m_release(classes, nullptr, 0);
    ASSERT_NE(app->GetCinematic(), nullptr) << "made by class name";
    EXPECT_TRUE(app->GetCinematic()->IsKindOf("Cinematic"));
}

TEST_F(Startup, TheTenServersAreMadeInOrderAndActiveWithHasServers)
{
    for (bool hasServers : {true, false})
    {
        SCOPED_TRACE(hasServers);
        TearDown();
        SetUp();
        // Set before Init, which decides by it whether the servers are initialised. They are made
        // in either case; only IsInitialised() follows the variable.
        g_Kernel->GetClient()->hasServers.SetBool(hasServers, true);
        ASSERT_EQ(Init(), 1);
        SceneServers& s = app->GetServers();
        // dynamic_cast also gives null for an empty slot, so each of these lines checks both that
        // a server was made and that it is of the slot's type.
        EXPECT_NE(dynamic_cast<StaticModelsServer*>(s.staticModels), nullptr);
        EXPECT_NE(dynamic_cast<AnimatedModelsServer*>(s.animatedModels), nullptr);
        EXPECT_NE(dynamic_cast<LightsServer*>(s.lights), nullptr);
        EXPECT_NE(dynamic_cast<SpritesServer*>(s.sprites), nullptr);
        EXPECT_NE(dynamic_cast<LsiServer*>(s.lsiMarkers), nullptr);
        EXPECT_NE(dynamic_cast<ParticlesServer*>(s.particles), nullptr);
        EXPECT_NE(dynamic_cast<SoundsServer*>(s.sounds), nullptr);
        EXPECT_NE(dynamic_cast<MusicServer*>(s.music), nullptr);
        EXPECT_NE(dynamic_cast<ProjectorsServer*>(s.projectors), nullptr);
        EXPECT_NE(dynamic_cast<DecalsServer*>(s.decals), nullptr);
        for (int i = 0; i < SceneServers::kCount; ++i)
            EXPECT_EQ((*s.Slot(i))->IsInitialised(), hasServers) << i;
        app->Shutdown();
        for (int i = 0; i < SceneServers::kCount; ++i)
            EXPECT_EQ(*s.Slot(i), nullptr) << i;
    }
}

TEST_F(Startup, AWindowedStartTakesTheClientSizeOfItsWindow)
{
    // A host window of another size than the configuration's.
    HWND host = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 700, 500, nullptr, nullptr, nullptr, nullptr);
    // If no window of the system class "Static" can be made, the test registers a class of its own
    // with the default window procedure and tries again.
    if (!host)
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "StartupHost";
        RegisterClassA(&wc);
        host = CreateWindowExA(0, "StartupHost", "", WS_POPUP, 0, 0, 700, 500, nullptr, nullptr, nullptr, nullptr);
    }
    ASSERT_NE(host, nullptr);
    test::KernelLog log;
    ASSERT_EQ(Init("", host), 1);
    Client* client = g_Kernel->GetClient();
    // A WS_POPUP window without border or caption has a client area as large as itself, so the 700
    // by 500 asked for above must replace the configured size in r_width and r_height.
    EXPECT_EQ(client->r_width.GetInt(), 700);
    EXPECT_EQ(client->r_height.GetInt(), 500);
    EXPECT_EQ(app->GetMainWindow(), host);
    EXPECT_EQ(app->GetInputDevice(), nullptr) << "a host window gives no input interface";
    EXPECT_EQ(app->GetInputModule(), nullptr);
    EXPECT_TRUE(log.Contains("NOTE! Application::init -- input module was not inited deliberately"));
    // PollInput reports success even without an input device; the empty ring shows that it
    // produced no events.
    EXPECT_EQ(app->PollInput(), 1);
    EXPECT_EQ(app->GetRing().GetCount(), 0u) << "nothing is polled";
    app->Shutdown();
    // The host window is the test's own to destroy, and only after Shutdown, when the application
    // no longer needs it.
    DestroyWindow(host);
}

TEST_F(Startup, ItsOwnWindowIsMadeForTheConfiguredClientSize)
{
    ASSERT_EQ(Init(), 1);
    const Application::WindowRect& client = app->GetClientRect();
    EXPECT_EQ(client.right - client.left, 640);
    EXPECT_EQ(client.bottom - client.top, 480);
    EXPECT_EQ(g_Kernel->GetClient()->r_width.GetInt(), 640);
    EXPECT_NE(GetWindowLongA(app->GetMainWindow(), GWL_STYLE) & WS_VISIBLE, 0) << "placed and shown";
}

TEST_F(Startup, AZeroWindowRectangleBecomes800By600)
{
    // Has to be written before Init, which reads it. Both sizes are 0, so the rectangle made from
    // them is empty and Init replaces it by one of 800 by 600.
    WriteConfig("r_fullScreen=\"yes\" r_width=\"0\" r_height=\"0\" clipCursorWithinRenderWnd=\"false\"");
    test::KernelLog log;
    ASSERT_EQ(Init(), 1);
    EXPECT_TRUE(log.Contains("WARNING! Application::init -- zero window rect, expanding"));
    const Application::WindowRect& rect = app->GetWindowRect();
    EXPECT_EQ(rect.right - rect.left, 800);
    EXPECT_EQ(rect.bottom - rect.top, 600);
}

TEST_F(Startup, AMissingSoundPluginSwitchesSoundOffAndGoesOn)
{
    files.sound = "/no/such/sound.so";
    app->SetPluginFiles(files);
    Client* client = g_Kernel->GetClient();
    // Both are forced on first, so finding them off afterwards shows that Init switched them off.
    // Unlike a missing input library, a missing sound library does not end the start: Init still
    // returns 1, with no sound device.
    client->snd_Enable.SetBool(true, true);
    client->mus_Enable.SetBool(true, true);
    ASSERT_EQ(Init(), 1);
    EXPECT_FALSE(client->snd_Enable.GetBool());
    EXPECT_FALSE(client->mus_Enable.GetBool());
    EXPECT_EQ(app->GetSoundDevice(), nullptr);
}

// The switch is compared with regard to case: "-console" counts, even after two blanks, while
// "-Console" is just another token.
TEST_F(Startup, TheConsoleSwitchIsExact)
{
    ASSERT_EQ(Init("game.exe  -console"), 1);
    EXPECT_TRUE(app->IsConsoleSwitch());
    app->Shutdown();
    // The window is found through the application, so it has to be destroyed before app is
    // replaced.
    DestroyMainWindow();
    app = std::make_unique<test::StartApp>();
    app->SetPluginFiles(files);
    ASSERT_EQ(Init("game.exe -Console"), 1);
    EXPECT_FALSE(app->IsConsoleSwitch());
}

TEST(CommandLineTokens, PrintableAsciiRunsAreTokens)
{
    struct Case
    {
        std::string text;
        std::vector<std::string> tokens;
    };
    // Tokens are runs of the characters 0x21 ('!') to 0x7E ('~'); blanks, control characters, 0x7F
    // and the bytes from 0x80 up separate them. Some literals are split in pieces because a hex
    // escape would otherwise swallow a following letter such as b.
    const std::vector<Case> cases = {
        {"", {}},
        {"   \t ", {}},
        {"game.exe  -console", {"game.exe", "-console"}},
        {std::string("a\x7f" "b\x01" "c!~", 7), {"a", "b", "c!~"}},
        {"x\xe0\xff" "y z", {"x", "y", "z"}},
        {std::string("\x20!\x21", 3), {"!!"}},
    };
    for (const Case& c : cases)
    {
        CommandLine line;
        EXPECT_EQ(line.Parse(c.text.c_str()), static_cast<int>(c.tokens.size())) << c.text;
        std::vector<std::string> got;
        for (const CStr& token : line.GetTokens())
            got.push_back(token.c_str());
        EXPECT_EQ(got, c.tokens) << c.text;
    }
    CommandLine none;
    EXPECT_EQ(none.Parse(nullptr), 0);
    EXPECT_FALSE(none.HasSwitch("-console"));
}

TEST_F(Startup, ShutdownSavesEmptyAsTheLevelAndReleasesInOrder)
{
    ASSERT_EQ(Init(), 1);
    // A real name is set after Init, so the "Empty" in the saved file has to come from Shutdown.
    g_Kernel->GetClient()->levFileName.SetFromString("level.lev", true);
    std::string saved;
    // Runs inside Shutdown, when the game is told to end. Reading the file at that moment proves
    // that the configuration was written before; reading it after Shutdown would not show the
    // order.
    app->onShutdown = [&] { saved = test::ReadFile(ConfigPath()); };
    app->Shutdown();
    EXPECT_NE(saved.find("levFileName=\"Empty\""), std::string::npos) << "saved before the game's shut-down";
    EXPECT_EQ(Trace(), (std::vector<std::string>{"OnInit", "OnShutdown", "sound Release", "input Release",
                                                 "render Release"}));
    EXPECT_EQ(app->GetVideoPlayer(), nullptr);
    EXPECT_EQ(app->GetCameraShake(), nullptr);
    EXPECT_EQ(app->GetCinematic(), nullptr);
    EXPECT_EQ(g_GfxServer, nullptr);
    EXPECT_EQ(render.GetRefCount(), 0);
    EXPECT_EQ(render.GetLiveIndexBufferCount(), 0u);
    EXPECT_EQ(render.GetLiveVertexBufferCount(), 0u);
    EXPECT_EQ(render.GetLiveTextureCount(), 0u);
    app->Shutdown();
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "OnShutdown"), 1) << "a second Shutdown changes nothing";
}

TEST_F(Startup, AServerTheApplicationDidNotMakeIsNeitherReplacedNorDeleted)
{
    // Init registers the classes before it makes its server; this server is made by hand before
    // Init, so the registration has to be done here first.
    RegisterServerClasses();
    Server* foreign = new Server;
    g_Server = foreign;
    {
        test::KernelLog log;
        ASSERT_EQ(Init(), 1);
        EXPECT_EQ(g_Server, foreign) << "kept, not leaked under a new one";
        EXPECT_TRUE(log.Contains("Warning: a game server exists already"));
    }
    app->Shutdown();
    EXPECT_EQ(g_Server, foreign) << "its maker deletes it";
    // The fixture's tear-down finds the window through the application.
    DestroyMainWindow();
    app.reset();
    EXPECT_EQ(g_Server, foreign);
    // The test made this server, so the test shuts it down and deletes it. The global is cleared
    // first, so that it is not left pointing at a deleted object.
    g_Server = nullptr;
    foreign->Shutdown();
    delete foreign;
}

TEST_F(Startup, TheStartedApplicationHasItsServerAndShutdownLeavesNoServerAndNoName)
{
    ASSERT_EQ(Init(), 1);
    ASSERT_NE(g_Server, nullptr);
    EXPECT_NE(g_Kernel->FindClass("ObjContainer"), nullptr) << "the classes are registered before the server";
    EXPECT_EQ(g_Kernel->FindObject("g_ObjContainer"), static_cast<Object*>(g_Server->GetObjects()));
    // What the game's own start-up does next.
    g_Server->CreateManagers();
    EXPECT_NE(g_Kernel->FindObject("g_AIManager"), nullptr);
    EXPECT_NE(g_Kernel->FindObject("g_QuestStateManager"), nullptr);
    app->Shutdown();
    EXPECT_EQ(g_Server, nullptr);
    // The managers were made after Init, by the test's own call, yet their names must go together
    // with the server in Shutdown.
    for (const char* name : {"g_ObjContainer", "g_AIManager", "g_QuestStateManager"})
        EXPECT_EQ(g_Kernel->FindObject(name), nullptr) << name;
}

TEST_F(Startup, ConsoleCommandsReachTheStartedApplication)
{
    ASSERT_EQ(Init(), 1);
    IConsole* console = g_Kernel->GetClient()->GetConsole();
    ASSERT_NE(console, nullptr);
    // Start-up may have left messages in the queue; once it is emptied, the message read next is
    // the one /quit has sent.
    app->FlushMessages();
    console->executeCommand("/quit");
    AppMessage message;
    ASSERT_TRUE(app->ReadMessage(message, true));
    EXPECT_EQ(message.m_type, AM_QUIT);
    console->executeCommand("/s_modelsInfo models_report.txt");
    // Checks only that the report exists and can be opened, not what it holds. The command gives
    // no folder, and the file is expected in the fixture's one.
    EXPECT_TRUE(std::ifstream(dir.file("models_report.txt")).good()) << "written by the animated-models server";
}

TEST_F(Startup, TheConsoleStartsWithItsOwnCommandsAndRunsTheStartupScript)
{
    ScriptServer* scripts = g_Kernel->GetScriptServer();
    // Set to 0 first, so that a 1 read afterwards must have been written by the start-up script
    // during Init and cannot be left over from an earlier test.
    scripts->ExecuteString("startupScriptRan = 0", "startup test");
    ASSERT_EQ(Init(), 1);
    // The fixture's data\scripts\core.lua sets the global to 1.
    FuncStack stack;
    // CallFunction calls a function by its name, so reading the variable is wrapped in one.
    // tostring makes the result a string in any case; a variable that was never set would read
    // "nil".
    scripts->ExecuteString("function StartupTestRead() return tostring(startupScriptRan) end", "startup test");
    ASSERT_EQ(0, scripts->CallFunction("StartupTestRead", stack, 1));
    ASSERT_EQ(1, stack.GetNumOutArgs());
    EXPECT_STREQ("1", stack.NextOutArg().GetString());
}

TEST_F(Startup, TheCameraShakeReadsTheGlobalProperties)
{
    float maximum = g_GlobalProperties.m_maxShakeDamage;
    float coefficient = g_GlobalProperties.m_shakeDamageToDurationCoeff;
    // The application and its shake exist already, without Init, when these two are set, so Start
    // has to read the properties at the time of the call and not keep earlier copies.
    g_GlobalProperties.m_maxShakeDamage = 40.0f;
    g_GlobalProperties.m_shakeDamageToDurationCoeff = 3.0f;
    CameraShake* shake = app->GetCameraShake();
    ASSERT_NE(shake, nullptr);
    app->GetCamera().WorldOrigin = CVector(5, 0, 0);
    shake->Start(CVector(0, 0, 0), 10.0f, 10.0f);
    EXPECT_FLOAT_EQ(shake->m_strength, 0.25f);
    EXPECT_EQ(shake->m_duration, 750);
    g_GlobalProperties.m_maxShakeDamage = maximum;
    g_GlobalProperties.m_shakeDamageToDurationCoeff = coefficient;
}

TEST(ApplicationLog, ALogThatCannotBeOpenedLeavesTheApplicationUnconstructed)
{
    // The path is remembered because the log shared by the tests is closed below and has to be
    // opened again under the same name for those that follow.
    const std::string kernelLog = test::KernelLogPath();
    MessageBoxHandler previous = SetMessageBoxHandler(test::RecordMessageBox);
    MessageBoxes().clear();
    g_Kernel->m_Log->Close();
    {
        Application::SetSystemProbes({test::FixedCpuClock, nullptr});
        // The test application opens the process's log; this one names a
        // folder that is not there.
        test::TestApplication app("/no/such/folder/game.log");
        EXPECT_FALSE(app.IsConstructed());
        EXPECT_EQ(g_App, nullptr);
        // An application left unconstructed must still bear these calls: init returns 0 and
        // Shutdown does nothing visible. The list below holds a single entry, so neither of them
        // adds a message box to the one about the log.
        EXPECT_EQ(app.init(nullptr, nullptr, "game.cfg", nullptr, nullptr), 0);
        app.Shutdown();
        EXPECT_EQ(MessageBoxes(), std::vector<std::string>{"Error!!! Can't open log!!!|Critical error|16"});
    }
    ASSERT_TRUE(g_Kernel->m_Log->Open(kernelLog.c_str(), true));
    SetMessageBoxHandler(previous);
}

}  // namespace
