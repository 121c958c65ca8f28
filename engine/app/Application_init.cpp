// Application::init: the engine's start-up in its fixed order. Each stage
// answers false when a step failed; the step has logged why, and FailInit
// releases everything made before it.
#include "app/Application.h"
#include "app/AppLookups.h"

#include "Server/Server.h"
#include "console/IConsole.h"
#include "core/Client.h"
#include "core/CmdArgs.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "models/ModelTextures.h"
#include "ui/GfxServer.h"
#include "mfc/WinUser.h"
#include "win32/MessageBox.h"

using applookup::TheClient;
using applookup::TheConsole;

namespace {

// The process's console outlives every application, and it never forgets a
// handler: its entries point at this relay, which hands each line to the
// application of the moment (its slot 0), never at one that may be gone.
class CommandRelay : public ConsoleCommandHandler
{
public:
    void Execute(int id, CmdArgs& args) override
    {
        if (g_App)
            g_App->ExecuteCommand(id, args);
    }
};

CommandRelay g_commandRelay;
IConsole* g_relayConsole = nullptr;

const char kWindowClass[] = "Halvorine";

}  // namespace

int Application::init(HMODULE instance, HICON__* icon, const char* configFile, HWND hostWindow,
                      const char* const* commandLine)
{
    if (!m_constructed)
        return 0;
    if (!InitBase(configFile, commandLine) || !InitDevices(instance, icon, hostWindow) || !InitEngine() ||
        !InitGame())
        return FailInit();
    m_started = true;
    KLOGF(LOG_LEVEL_INFO, "----------------------- Engine inited in: %u", g_Kernel->GetTimer()->GetTime() - m_startTime);
    return 1;
}

int Application::FailInit()
{
    ReleaseStarted();
    if (m_madeWindow)
    {
        if (TheClient()->m_mainWindow == m_madeWindow)
            TheClient()->m_mainWindow = nullptr;
        if (m_mainWindow == m_madeWindow)
            m_mainWindow = nullptr;
        if (IsWindow(m_madeWindow))
            DestroyWindow(m_madeWindow);
        m_madeWindow = nullptr;
    }
    return 0;
}

// Banner, command line, start time, crash handler, configuration name,
// system report, configuration, code page.
bool Application::InitBase(const char* configFile, const char* const* commandLine)
{
    KLOG(LOG_LEVEL_INFO, m_title);
    m_commandLine.Parse(commandLine ? *commandLine : nullptr);
    if (m_commandLine.HasSwitch("-console"))
        m_consoleSwitch = true;
    m_startTime = g_Kernel->GetTimer()->GetTime();
    InstallCrashHandler();
    m_crashHandlerInstalled = true;
    m_configFile = configFile ? configFile : "";
    if (!ReportSystemInfo() || !LoadConfiguration())
        return false;
    SetCodepage();
    return true;
}

bool Application::LoadConfiguration()
{
    Client* client = TheClient();
    if (client && client->LoadConsoleConfig(m_configFile))
        return true;
    KLOG(LOG_LEVEL_ERROR, CStr("ERROR! Application::init -- cannot open cfg: ") + m_configFile);
    g_Kernel->MessageBox(nullptr, "Error!!! Can't open config!!!", "Critical error", MB_ICONERROR);
    return false;
}

// The renderer and its device, the console commands, the main window, 3-D,
// the console's screen, the station's cursor, input and sound.
bool Application::InitDevices(HMODULE instance, HICON__* icon, HWND hostWindow)
{
    if (!CreateRenderer(m_pluginFiles.renderer))
        return false;
    if (!m_renderDevice->CreateDevice(LogRenderer, g_Kernel))
    {
        KLOG(LOG_LEVEL_ERROR, "ERROR! Application::init -- cannot create device");
        return false;
    }
    RegisterConsoleCommands();
    Client* client = TheClient();
    client->m_mainWindow = hostWindow;
    HWND window = hostWindow ? hostWindow : MakeMainWindow(instance, icon);
    ReadWindowRects(window);
    if (!client->r_fullScreen.GetBool())
    {
        client->r_width.SetInt(m_clientRect.right, true);
        client->r_height.SetInt(m_clientRect.bottom, true);
    }
    if (!m_renderDevice->Init3D(window))
    {
        g_Kernel->MessageBox(nullptr, "cannot initialize 3d", "error", 0);
        KLOG(LOG_LEVEL_ERROR, "ERROR! Application::init -- cannot initialize 3d");
        return false;
    }
    PlaceMainWindow(window);
    RenderViewport viewport = {0, 0, 0, 0, 0.0f, 1.0f};
    m_renderDevice->GetViewport(&viewport);
    // The console starts on the device's screen: with its own commands
    // (the start-up script's "/conScript" among them) and its text laid out
    // for that size.
    if (IConsole* console = TheConsole())
        console->Init(viewport.width, viewport.height);
    float x = static_cast<float>(m_cursorX), y = static_cast<float>(m_cursorY);
    m_renderDevice->ScreenToVirtual(&x, &y);
    SetMousePosition(WndPoint(x, y));
    m_mainWindow = window;
    return InitInputAndSound(hostWindow);
}

void Application::RegisterConsoleCommands()
{
    IConsole* console = TheConsole();
    if (!console)
        return;
    m_commands.Register(console, console == g_relayConsole ? nullptr : &g_commandRelay);
    g_relayConsole = console;
}

HWND Application::MakeMainWindow(HMODULE instance, HICON__* icon)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = icon;
    windowClass.lpszClassName = kWindowClass;
    // A second application of the process finds the class registered.
    RegisterClassA(&windowClass);
    Client* client = TheClient();
    DWORD style = GetWindowStyle(client->r_fullScreen.GetBool());
    RECT rect = {0, 0, client->r_width.GetInt(), client->r_height.GetInt()};
    AdjustWindowRect(&rect, style, FALSE);
    HWND window = CreateWindowExA(0, kWindowClass, m_title, style, CW_USEDEFAULT, CW_USEDEFAULT,
                                  rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
    client->m_mainWindow = window;
    m_madeWindow = window;
    return window;
}

void Application::ReadWindowRects(HWND window)
{
    m_windowStyle = static_cast<uint32_t>(GetWindowLongA(window, GWL_STYLE));
    RECT outer = {0, 0, 0, 0}, inner = {0, 0, 0, 0};
    ::GetWindowRect(window, &outer);
    ::GetClientRect(window, &inner);
    if (outer.right - outer.left == 0 || outer.bottom - outer.top == 0)
    {
        KLOG(LOG_LEVEL_INFO, "WARNING! Application::init -- zero window rect, expanding");
        SetWindowPos(window, nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER);
        ::GetWindowRect(window, &outer);
        ::GetClientRect(window, &inner);
    }
    m_windowRect = WindowRect{outer.left, outer.top, outer.right, outer.bottom};
    m_clientRect = WindowRect{inner.left, inner.top, inner.right, inner.bottom};
}

void Application::PlaceMainWindow(HWND window)
{
    if (TheClient()->r_fullScreen.GetBool())
        return;
    SetWindowPos(window, HWND_NOTOPMOST, m_windowRect.left, m_windowRect.top, m_windowRect.right - m_windowRect.left,
                 m_windowRect.bottom - m_windowRect.top, SWP_SHOWWINDOW);
}

bool Application::InitInputAndSound(HWND hostWindow)
{
    if (!hostWindow)
    {
        if (!CreateInput(m_pluginFiles.input))
        {
            KLOG(LOG_LEVEL_ERROR, "ERROR! Application::init -- cannot initialize input");
            return false;
        }
    }
    else
        KLOG(LOG_LEVEL_INFO, "NOTE! Application::init -- input module was not inited deliberately");
    if (!CreateSound(m_pluginFiles.sound))
    {
        // Start-up goes on without sound.
        TheClient()->snd_Enable.SetBool(false, true);
        TheClient()->mus_Enable.SetBool(false, true);
    }
    return true;
}

// The window system, the model textures, the video player, the resource
// servers and the impulses.
bool Application::InitEngine()
{
    WndStartupHook();
    UiSrvStartupHook();
    m_uiStarted = true;
    CreateUI();
    AttachConsoleDrawHost(true);
    LoadModelTextures();
    CreateVideoPlayer();
    m_servers.Create(m_serverFactories);
    m_servers.Init();
    if (!InitImpulses())
    {
        KLOG(LOG_LEVEL_ERROR, "Error: fail to init impulses");
        return false;
    }
    // The game server's classes, then the server (null when it could not
    // be allocated); shut-down deletes it before the resource servers.
    RegisterServerClasses();
    // A server of another maker stays with it: neither replaced (it would
    // leak) nor deleted at shut-down.
    if (g_Server && !m_ownServer)
    {
        KLOG(LOG_LEVEL_INFO, "Warning: a game server exists already; the application keeps it");
        return true;
    }
    ReleaseServer();
    g_Server = new Server;
    m_ownServer = g_Server != nullptr;
    return true;
}

// The cursor, the game's own start-up, the start-up script.
bool Application::InitGame()
{
    Client* client = TheClient();
    SetCursorMode(client->r_dxcursor.GetBool());
    if (client->clipCursorWithinRenderWnd.GetBool())
        ClipMouseToWindow(true);
    if (!OnInit())
        return false;
    if (IConsole* console = TheConsole())
        console->executeCommand("/conScript data\\scripts\\core.lua");
    client->levFileName.SetFromString("Empty", true);
    return true;
}

int Application::CreateUI()
{
    Client* client = TheClient();
    WndStation::Create(client->ui_pathToResource.GetText(), client->ui_pathToSchema.GetText());
    return 1;
}
