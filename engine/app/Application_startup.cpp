// The application's construction and destruction: the log, the paths, the
// engine's class records, the CPU clock, the frame's own objects and the
// table of resource-server factories.
#include "app/Application.h"

#include "Cinematic/Cinematic.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "core/BuildText.h"
#include "core/CameraShake.h"
#include "core/EngineHelpers.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "landscape/Landscape.h"
#include "level/Level.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgDecalsNode.h"
#include "scene/SgGameUnitNode.h"
#include "scene/SgLinesNode.h"
#include "scene/SgLoadpointNode.h"
#include "scene/SgNode.h"
#include "scene/SgParticlesNode.h"
#include "scene/SgPointLightSourceNode.h"
#include "scene/SgProjectorNode.h"
#include "scene/SgSoundSourceNode.h"
#include "scene/SgSpriteNode.h"
#include "scene/SgStaticModelNode.h"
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
#include "ui/ButtonWnd.h"
#include "ui/ComboBoxWnd.h"
#include "ui/EditWnd.h"
#include "ui/FormattedStringsListBoxWnd.h"
#include "ui/GlyphButton.h"
#include "ui/ImageWnd.h"
#include "ui/LineWnd.h"
#include "ui/MenuWnd.h"
#include "ui/ModalWnd.h"
#include "ui/ModelArrayWnd.h"
#include "ui/ModelWnd.h"
#include "ui/MsgBoxDlg.h"
#include "ui/ProgressBarWnd.h"
#include "ui/ScrollWnd.h"
#include "ui/SgNodeArrayWnd.h"
#include "ui/SliderWnd.h"
#include "ui/StringsListBoxWnd.h"
#include "ui/TabWnd.h"
#include "ui/TextBoxWnd.h"
#include "video/VideoPlayer.h"
#include "win32/Directory.h"
#include "win32/MessageBox.h"
#include "win32/Module.h"

namespace {

// One set for the whole process, shared by all applications. No entry is ever null, since
// SetSystemProbes replaces a null with its default, so callers need no check.
Application::SystemProbes g_probes = Application::DefaultSystemProbes();

}  // namespace

Application::SystemProbes Application::DefaultSystemProbes() { return SystemProbes{MeasureCpuClock, CpuId}; }

// Swaps the hardware queries, each on its own: a null entry selects the default, so a set of two
// nulls restores both. The clock is read once in the constructor, so a new measureCpuClock counts
// only for applications made after the call.
void Application::SetSystemProbes(const SystemProbes& probes)
{
    SystemProbes defaults = DefaultSystemProbes();
    g_probes.measureCpuClock = probes.measureCpuClock ? probes.measureCpuClock : defaults.measureCpuClock;
    g_probes.cpuId = probes.cpuId ? probes.cpuId : defaults.cpuId;
}

bool Application::ProbeCpuId(unsigned leaf, CpuIdRegisters* out) { return g_probes.cpuId(leaf, out); }

// Sets up in a fixed order: hosts and factories, the log, the process-wide pointers, the classes,
// then the objects that need those classes. m_constructed becomes true on the last line only, so a
// failed log leaves the application partly set up; its destructor still runs and releases what
// exists.
Application::Application(const char* logFileName)
    : m_focusHandler(this), m_impulseHost(*this), m_uiHost(*this), m_commandHost(*this), m_videoHost(*this)
{
    // Before any window is made: the station and its UI server draw and
    // post through the application.
    SetHost(&m_uiHost);
    m_commands.SetHost(&m_commandHost);
    m_sleep = ::Sleep;
    m_quality.Read();
    // Start values in the proportion 4:3; LoadState replaces them when a saved game carries the
    // attributes.
    m_camera.FovX = 120.0f;
    m_camera.FovY = 90.0f;
    FillServerFactories();
    if (!OpenLog(logFileName))
    {
        // OpenLog also fails without a kernel, and then there is nothing to show the box with.
        if (g_Kernel)
            g_Kernel->MessageBox(nullptr, "Error!!! Can't open log!!!", "Critical error", MB_ICONERROR);
        return;
    }
    KLOG(LOG_LEVEL_INFO, "Starting up...");
    // From here window messages reach this application through MainWndProc; an application made
    // later takes the pointer over.
    g_App = this;
    g_Kernel->m_appAssertHandler = AssertionHook;
    m_title = GetBuildText();
    RecordPaths();
    // Has to come before MakeFrameObjects, which creates the cinematic by its class name.
    RegisterEngineClasses();
    m_cpuClock = g_probes.measureCpuClock(100);
    SetHosts();
    m_oneFrame = m_profilers.GetGroup(m_profilers.AddGroup("OneFrame", 30));
    m_renderGroup = m_profilers.GetGroup(m_profilers.AddGroup("Render", 30));
    m_uiRenderGroup = m_profilers.GetGroup(m_profilers.AddGroup(" - UI Render", 30));
    RegisterScriptFunctions();
    MakeFrameObjects();
    m_constructed = true;
}

Application::~Application()
{
    // Covers an application that was never shut down or whose construction stopped early; after a
    // Shutdown both calls find nothing left. Unlike Shutdown, the destructor neither saves the
    // configuration nor calls OnShutdown.
    ReleaseStarted();
    FreeFrameObjects();
    ClearHosts();
    SetHost(nullptr);
    // The process-wide pointers are cleared only while they still hold the values set by the
    // constructor; a different handler or application set later stays.
    if (g_Kernel && g_Kernel->m_appAssertHandler == AssertionHook)
        g_Kernel->m_appAssertHandler = nullptr;
    if (g_App == this)
        g_App = nullptr;
    UnwatchHandlers();
}

// The process keeps one log: a later application writes into the one the
// first opened, and reopens it under its own name only when it was closed.
bool Application::OpenLog(const char* logFileName)
{
    if (!g_Kernel)
        return false;
    // A null name fails only when a log has to be opened; a log that is already on is used
    // whatever the name.
    if (!g_Kernel->m_Log)
        return logFileName && g_Kernel->InitLog(logFileName);
    if (g_Kernel->m_Log->IsOn())
        return true;
    return logFileName && g_Kernel->m_Log->Open(logFileName, true);
}

void Application::RecordPaths()
{
    char buffer[1024] = {};
    DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    // Both calls return 0 on failure. When the buffer is too short, the first returns the length
    // it needs and the second the buffer's size, so the test against 1024 catches both cases, and
    // such a path is recorded as empty.
    m_workingDirectory = length > 0 && length < sizeof buffer ? buffer : "";
    length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    m_executablePath = length > 0 && length < sizeof buffer ? buffer : "";
}

// The station (the first base) has registered the layouts' window classes;
// the rest follow in the frame's order. A record the kernel knows already
// (another application of the process, a library's own start-up) stays.
void Application::RegisterEngineClasses()
{
    rtClass* records[] = {
        SgNode::GetStaticClass(),          SgStaticModelNode::GetStaticClass(),
        SgAnimatedModelNode::GetStaticClass(), SgGameUnitNode::GetStaticClass(),
        SgSpriteNode::GetStaticClass(),    SgLinesNode::GetStaticClass(),
        SgParticlesNode::GetStaticClass(), SgSoundSourceNode::GetStaticClass(),
        SgLoadpointNode::GetStaticClass(), SgPointLightSourceNode::GetStaticClass(),
        SgProjectorNode::GetStaticClass(), SgDecalsNode::GetStaticClass(),
        SgParticlesOpaqueNode::GetStaticClass(), Wnd::GetStaticClass(),
        ImageWnd::GetStaticClass(),        EditWnd::GetStaticClass(),
        SliderWnd::GetStaticClass(),       ScrollWnd::GetStaticClass(),
        ButtonWnd::GetStaticClass(),       GlyphButton::GetStaticClass(),
        CheckWnd::GetStaticClass(),        ModalWnd::GetStaticClass(),
        MenuWnd::GetStaticClass(),         StringsListBoxWnd::GetStaticClass(),
        FormattedStringsListBoxWnd::GetStaticClass(), TextBoxWnd::GetStaticClass(),
        MsgBoxDlg::GetStaticClass(),       ArtDlg::GetStaticClass(),
        LineWnd::GetStaticClass(),         TabWnd::GetStaticClass(),
        ModelWnd::GetStaticClass(),        ModelArrayWnd::GetStaticClass(),
        SgNodeArrayWnd::GetStaticClass(),  ComboBoxWnd::GetStaticClass(),
        Landscape::GetStaticClass(),       Level::GetStaticClass(),
        Cinematic::GetStaticClass(),       ProgressBarWnd::GetStaticClass(),
    };
    // A class added to the list needs kEngineClassCount raised with it, or the build stops here.
    static_assert(sizeof records / sizeof records[0] == kEngineClassCount, "the frame registers 38 classes");
    for (rtClass* record : records)
        if (!g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
}

// The frame's flags keep their initial values (rendering on, the console
// switch off, the windowed cursor on, no main window).
void Application::MakeFrameObjects()
{
    // The shake holds a pointer into m_camera, so it must be deleted while the camera still
    // exists; FreeFrameObjects does this before the members are destroyed.
    m_cameraShake = new CameraShake(&g_GlobalProperties, &m_camera.WorldOrigin);
    Object* cinematic = g_Kernel->New("Cinematic");
    // If the object made is not a Cinematic, it is deleted at once, as nothing else here holds it;
    // deleting a null pointer does nothing.
    m_cinematic = KindCast<Cinematic>(cinematic);
    // This reference is the application's own and is given back by Release in FreeFrameObjects.
    if (m_cinematic)
        m_cinematic->AddRef();
    else
        delete cinematic;
}

// Runs from both Shutdown and the destructor, so each pointer is nulled after its release and the
// second run finds nothing.
void Application::FreeFrameObjects()
{
    delete m_cameraShake;
    m_cameraShake = nullptr;
    if (m_cinematic)
        m_cinematic->Release();
    m_cinematic = nullptr;
    if (m_auxLog)
        m_auxLog->Close();
    delete m_auxLog;
    m_auxLog = nullptr;
}

// Only stores the creating functions and makes no server, so the constructor can call it before
// the log is open.
void Application::FillServerFactories()
{
    m_serverFactories.staticModels = CreateStaticModelsServer;
    m_serverFactories.animatedModels = CreateAnimatedModelsServer;
    m_serverFactories.lights = CreateLightsServer;
    m_serverFactories.sprites = CreateSpritesServer;
    m_serverFactories.lsiMarkers = CreateLsiServer;
    m_serverFactories.particles = CreateParticlesServer;
    m_serverFactories.sounds = CreateSoundsServer;
    m_serverFactories.music = CreateMusicServer;
    m_serverFactories.projectors = CreateProjectorsServer;
    m_serverFactories.decals = CreateDecalsServer;
}
