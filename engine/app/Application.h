#pragma once
// Application: the engine's abstract game application, one per process
// (g_App). It owns the render device, the input and sound interfaces, the
// main window, the message ring and the per-frame loop, and it is itself the
// window station that routes every message it does not take into the
// in-game window tree. A game derives from it and supplies OnInit,
// OnShutdown, RenderScene, PrepareFrame, Update and the station's
// OnUserMessage; the other virtual operations are there for a game to
// override and keep the frame's defaults here.
//
// Loop: Run clears the stop flag and runs MainLoop until RequestStop ends
// the innermost loop; the window station runs nested loops for its modal
// windows. The quit path is AM_QUIT -> WM_CLOSE -> DestroyWindow ->
// WM_DESTROY -> WM_QUIT; from then on every loop ends at its next pump.
// Main thread only.
#include "app/AppCommands.h"
#include "app/ApplicationHosts.h"
#include "app/CommandLine.h"
#include "app/FrameTimeGraph.h"
#include "app/QualitySettings.h"
#include "core/QuadBatch.h"
#include "app/MessageRing.h"
#include "app/NameRegistry.h"
#include "core/CameraProperties.h"
#include "core/AppMessageHandler.h"
#include "core/stringqel.h"
#include "core/CVector.h"
#include "gdi/Charset.h"
#include "plugins/PluginLibrary.h"
#include "plugins/PluginTypes.h"
#include "impulses/GameImpulse.h"
#include "win32/Process.h"
#include "win32/Types.h"
#include "plugins/RenderDevice.h"
#include "scene/NameIndexRegistry.h"
#include "scene/servers/SceneServers.h"
#include "scene/servers/StatGroup.h"
#include "ui/UiConsoleDrawHost.h"
#include "ui/UiHost.h"
#include "ui/WndStation.h"
#include "video/VideoHost.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class CmdArgs;
class Timer;
struct OrientedBox;
class GameInputHandler;
class VideoPlayer;
class InputDevice;
class SoundDevice;
class XmlDocument;
class XmlNode;
class Obj;
class CameraShake;
class Cinematic;
class Log;
struct HICON__;

// The record operation 28 takes.
struct ControlModeRecord
{
    int32_t values[5];
};

class Application : public AppMessageHandler,
                    public AppMessageHandlerWatcher,
                    public RenderDeviceListener,
                    public WndStation
{
public:
    // Opens the kernel's log under logFileName (a log the process already
    // has open is kept: one log a process). When it cannot be opened the
    // message box says so and the object stays unconstructed: init then
    // answers 0 at once and the destructor is the only other call it takes.
    explicit Application(const char* logFileName);
    ~Application() override;
    bool IsConstructed() const { return m_constructed; }

    // ---- start-up and shut-down (Application_startup.cpp,
    // Application_init.cpp, Application_shutdown.cpp)
    // 1 when the engine is ready. A failing step logs why and releases
    // everything init made before it, so the application is as constructed.
    // hostWindow null makes the main window; otherwise the application
    // renders into the host's window and makes no input interface.
    int init(HMODULE instance, HICON__* icon, const char* configFile, HWND hostWindow,
             const char* const* commandLine);
    // Saves the configuration and ends the game (after a successful init
    // only), then releases what exists, in the fixed order; safe after a
    // failed init and when called twice.
    void Shutdown();
    // The system report; false when the processor lacks MMX.
    bool ReportSystemInfo();
    // The window system from ui_pathToResource and ui_pathToSchema; 1.
    int CreateUI();
    const CommandLine& GetCommandLine() const { return m_commandLine; }
    const CStr& GetWorkingDirectory() const { return m_workingDirectory; }
    const CStr& GetExecutablePath() const { return m_executablePath; }
    const CStr& GetConfigFile() const { return m_configFile; }
    // The main window's style and rectangles as init read them.
    uint32_t GetMainWindowStyle() const { return m_windowStyle; }
    struct WindowRect
    {
        int32_t left, top, right, bottom;
    };
    const WindowRect& GetWindowRect() const { return m_windowRect; }
    const WindowRect& GetClientRect() const { return m_clientRect; }
    // What the constructor and the report measure; the processor's own
    // unless replaced before an application is made (tests).
    struct SystemProbes
    {
        uint64_t (*measureCpuClock)(unsigned milliseconds);
        bool (*cpuId)(unsigned leaf, CpuIdRegisters* out);
    };
    static void SetSystemProbes(const SystemProbes& probes);
    static SystemProbes DefaultSystemProbes();
    // The class records the constructor registers.
    static constexpr int kEngineClassCount = 38;
    // Where init finds the three plug-ins: the engine's names unless set.
    struct PluginFiles
    {
        const char* renderer = PLUGIN_RENDERER_LIBRARY;
        const char* input = PLUGIN_INPUT_LIBRARY;
        const char* sound = PLUGIN_SOUND_LIBRARY;
    };
    void SetPluginFiles(const PluginFiles& files) { m_pluginFiles = files; }
    // The ten resource servers, made at init and deleted at shut-down.
    SceneServers& GetServers() { return m_servers; }
    const ServerFactories& GetServerFactories() const { return m_serverFactories; }
    // The frame's camera shake and the cinematic player, made with the
    // application and freed by Shutdown (null afterwards).
    CameraShake* GetCameraShake() const { return m_cameraShake; }
    Cinematic* GetCinematic() const { return m_cinematic; }

    // ---- the loading screen and small services (Application_services.cpp)
    // The pictures (device texture handles, -1 none) and texts of the
    // loading screen; a game fills them.
    // The record's frame picture is the application's: it goes back to the
    // device when the device goes.
    struct LoadingScreenRecord
    {
        CStr first;
        CStr caption;
        CStr subtitle;
        CStr hint;
        int framePicture = -1;
    };
    struct LoadingPictures
    {
        int background = -1;
        int corner = -1;
        int progressBar = -1;
        int frame = -1;
        int fallbackFrame = -1;
        int cornerPicture = -1;  // DrawCornerPicture's
    };
    LoadingPictures& GetLoadingPictures() { return m_loadingPictures; }
    LoadingScreenRecord& GetLoadingScreen() { return m_loadingScreen; }
    // One complete loading-screen frame; the present's result.
    bool DrawLoadingScreen(int percent, const char* text);
    // True when the music server holds the name and was asked to play it.
    bool PlayMusic(const char* name, int a, int b);
    void StopMusic();
    // The corner picture in its 2-D pass; the pass end's result (1).
    int DrawCornerPicture();
    QualitySettings& GetQualitySettings() { return m_quality; }

    // ---- the hosts of the libraries below (ApplicationHosts.h)
    ServerHost* GetServerHost() { return &m_serverHost; }
    ParticleHost* GetParticleHost() { return &m_particleHost; }
    ConsoleDrawHost* GetConsoleDrawHost() { return &m_consoleDrawHost; }
    // The sound names the models asked for, each once.
    void AddModelSoundName(const CStr& soundId) { m_modelSoundNames.insert(soundId); }
    typedef std::set<CStr, std::less<CStr>, KernelAllocator<CStr>> NameSet;
    const NameSet& GetModelSoundNames() const { return m_modelSoundNames; }

    // ---- the virtual operations, in slot order
    virtual void ExecuteCommand(int id, CmdArgs& args);
    virtual bool Slot1(int a, int b);
    virtual void SetZoom(float zoom);
    virtual float GetZoom();
    virtual float GetMouseSensitivity();
    virtual void SetMouseSensitivity(float sensitivity);
    virtual bool GetSettingFlag1();
    virtual void SetSettingFlag1(bool on);
    virtual bool GetSettingFlag2();
    virtual void SetSettingFlag2(bool on);
    virtual bool Slot10(int a, int b);
    virtual bool Slot11(int a, int b);
    virtual bool SetPostEffect(const CStr& name, int value);
    virtual bool RemovePostEffect(const CStr& name);
    virtual void ResetPostEffect();
    virtual bool OnInit() = 0;
    virtual void OnShutdown() = 0;
    virtual void RenderScene(bool deviceReset) = 0;
    virtual void PrepareFrame() = 0;
    virtual void Update() = 0;
    virtual uint32_t GetWindowStyle(bool fullScreen);
    virtual void ShowLoadingProgress(int percent, const char* text);
    virtual void BeforeMessageBox();
    virtual void AfterMessageBox();
    virtual int GetGameMode();
    virtual int GetDifficultyLevel();
    virtual bool IsPickingAllowed();
    virtual bool PickUnderCursor(CVector* point, Obj** object);
    virtual int SetControlMode(const ControlModeRecord& record);
    virtual bool InitImpulses();
    virtual void ReleaseInputConsumer();
    virtual int RequestFade(float seconds);
    virtual void LoadState(XmlDocument* xml, XmlNode* node);
    virtual void SaveState(XmlDocument* xml, XmlNode* node);
    virtual void ToggleInputLanguage();
    virtual int ShowMessageBox(const CStr& title, const CStr& text, int boxStyle, bool notifyApplication);

    // ---- messages (Application_messages.cpp)
    void PostMessage(int type, int p1 = 0, int p2 = 0, int p3 = 0, int p4 = 0, const CStr& text = CStr(),
                     const AIParam& param = AIParam());
    int SendMessage(int type, int p1 = 0, int p2 = 0, int p3 = 0, int p4 = 0, const CStr& text = CStr(),
                    const AIParam& param = AIParam());
    void DispatchMessages();
    void FlushMessages() { m_ring.Flush(); }
    void SetInputFocus(AppMessageHandler* handler);
    AppMessageHandler* GetInputFocus() const { return m_focusHandler; }
    int HandleMessage(const AppMessage& message) override;
    // The handle a focus message carries for a handler (from 1; 0 for null)
    // and back; a handler keeps its handle for the application's life, and
    // once it is destroyed its handle resolves to null (and the focus it
    // held comes back to the application).
    int HandlerHandle(AppMessageHandler* handler);
    AppMessageHandler* HandlerOfHandle(int handle) const;
    void OnHandlerDestroyed(AppMessageHandler* handler) override;
    const MessageRing& GetRing() const { return m_ring; }

    // ---- loop (Application_loop.cpp)
    int MainLoop();
    int Run();
    void RequestStop() { m_stopLoop = true; }
    bool PumpWindowMessages();
    bool IsQuitRequested() const { return m_quitRequested; }

    // ---- the frame (Application_frame.cpp, Application_overlays.cpp)
    // One frame: a playing video replaces it whole; otherwise the timer and
    // sound step, the game prepares, and unless the frame is stopped,
    // rendering is off or the device cannot draw, the scene, the window
    // station and the switched-on overlays are drawn, a requested
    // screenshot taken and the frame presented. The frame-information text
    // is rebuilt every frame that is not stopped. Always true.
    bool RenderFrame();
    // "%.3f fps [WxHxformat]" of the last frame.
    const CStr& GetFrameInfo() const { return m_frameInfo; }
    // The colour the frame is cleared to (ARGB, 0 at construction).
    void SetClearColor(uint32_t colour) { m_clearColor = colour; }
    uint32_t GetClearColor() const { return m_clearColor; }
    // Processor time-stamp ticks per second; the profiler overlay's
    // milliseconds divide by it (0: unknown, every figure reads 0).
    void SetCpuClock(uint64_t ticksPerSecond) { m_cpuClock = ticksPerSecond; }
    uint64_t GetCpuClock() const { return m_cpuClock; }
    // The frame's named counters and text lines; the counter overlay prints
    // them and empties the lines every drawn frame.
    NameIndexRegistry& GetCounters() { return m_counters; }
    // The graphs of the graphical statistics; null before their first frame.
    const FrameTimeGraph* GetStatsGraph(int index) const
    {
        return index >= 0 && index < kStatsGraphs && m_graphs ? &m_graphs[index] : nullptr;
    }
    static constexpr int kStatsGraphs = 7;
    // The profiler groups of the frame and the window station's pass.
    StatGroup* GetOneFrameGroup() const { return m_oneFrame; }
    StatGroup* GetRenderGroup() const { return m_renderGroup; }
    StatGroup* GetUiRenderGroup() const { return m_uiRenderGroup; }

    // ---- text (renderHelpers.cpp): the UI's string drawing, in the UI
    // server's fonts. Screen pixels; flag 1 centres the text on (x, y); a
    // font index other than -1 becomes the current font. Answers the
    // triangles drawn, 4 a glyph.
    virtual int DrawString(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex);
    // In the scene, facing the camera; flag 1 centres, flag 2 draws over
    // everything; "^" and a digit 0-7 set the colour of what follows.
    int DrawString3D(const CVector& position, const CStr& text, int flags, float scale);
    void BeginTextRender();
    void EndTextRender();

    // ---- debug primitives (renderHelpers.cpp). Immediate: each locks just
    // its vertices in the device's dynamic buffer and draws at once, in the
    // device's current world matrix (3-D) or in screen pixels (Screen*).
    // Colours are ARGB. Nothing is drawn without a device.
    void DrawLine(const CVector& from, const CVector& to, uint32_t colour);
    // Three lines through p along x, y and z, each half long either way.
    void DrawCross(const CVector& p, float half, uint32_t colour);
    void DrawCrossAt(const CVector& p, float half, uint32_t colour) { DrawCross(p, half, colour); }
    // Filled, with texture coordinates (0,0), (1,0), (1,1) per triangle.
    void DrawTriangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2,
                      uint32_t colour);
    // Triangles (p0, p1, p2) and (p0, p2, p3).
    void DrawQuad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2,
                  float x3, float y3, float z3, uint32_t colour);
    // The twelve edges of the axis-aligned box, with no texture on stages
    // 0 and 1.
    void DrawBox(const CVector& min, const CVector& max, uint32_t colour);
    void DrawScreenLine(float x1, float y1, float x2, float y2, uint32_t colour);
    void DrawScreenRectFrame(float x1, float y1, float x2, float y2, uint32_t colour);
    // Corners in virtual units (the 1024 x 768 layout).
    void DrawRectFrame(float x1, float y1, float x2, float y2, uint32_t colour);
    void DrawRect(float x0, float y0, float x1, float y1, uint32_t colour)
    {
        m_uiHost.DrawRect(x0, y0, x1, y1, colour);
    }
    void DrawTexturedRect(float x0, float y0, float u0, float v0, float x1, float y1, float u1, float v1,
                          uint32_t colour)
    {
        m_uiHost.DrawTexturedRect(x0, y0, u0, v0, x1, y1, u1, v1, colour);
    }
    // The quad batch (core/QuadBatch.h): begin with format 4 or 6, queue
    // quads, flush. A quad that would fill the batch flushes it first.
    void BeginPrimitiveBatch(int format) { m_quads.BeginPrimitiveBatch(format); }
    ScreenVertex* AllocBatchQuad28() { return m_quads.AllocBatchQuad28(); }
    TexturedVertex* AllocBatchQuad24() { return m_quads.AllocBatchQuad24(); }
    void FlushPrimitiveBatch() { m_quads.FlushPrimitiveBatch(); }
    // A square of half size h about (cx, cy) in screen pixels, queued in
    // the format-4 batch.
    void AddScreenSquare(float cx, float cy, float h, uint32_t colour);

    // ---- input (Application_input.cpp)
    int PollInput();

    // ---- window procedure (Application_wndproc.cpp)
    // (The window system's LRESULT, WPARAM and LPARAM: the framework's
    // window headers do not mix with the in-game window system's names.)
    intptr_t WndProc(HWND hwnd, UINT message, uintptr_t wParam, intptr_t lParam);
    // The procedure registered with the window class.
    static intptr_t MainWndProc(HWND hwnd, UINT message, uintptr_t wParam, intptr_t lParam);

    // ---- plug-ins (Application_plugins.cpp). A file name with a folder is
    // opened as it stands; the engine's names are looked up beside the
    // executable.
    bool CreateRenderer(const char* fileName = PLUGIN_RENDERER_LIBRARY);
    bool CreateInput(const char* fileName = PLUGIN_INPUT_LIBRARY);
    bool CreateSound(const char* fileName = PLUGIN_SOUND_LIBRARY);
    void ReleaseRenderer();
    void ReleaseInput();
    void ReleaseSound();
    void ReleasePluginsOnCrash();
    void OnAssertionFailed(const CStr& location, const CStr& expression);
    // Whether a failed assertion released the renderer and input: the run
    // then ends at its next pump (the caller's exit status says so).
    bool StoppedOnAssertion() const { return m_stoppedOnAssertion; }
    // The sound retries' pause; win32 Sleep unless replaced (tests).
    typedef void (*Sleeper)(DWORD milliseconds);
    void SetSleeper(Sleeper sleeper);
    HMODULE GetRendererModule() const { return m_rendererLibrary.GetModule(); }
    HMODULE GetInputModule() const { return m_inputLibrary.GetModule(); }
    HMODULE GetSoundModule() const { return m_soundLibrary.GetModule(); }

    // ---- display modes, cursor and code page (Application_display.cpp)
    bool SwitchDisplayMode(HWND window, int width, int height, bool fullScreen);
    int SetCursorMode(bool windowedCursor);
    void SetCursorPosition(float x, float y);
    int GetMouseX() const { return m_cursorX; }
    int GetMouseY() const { return m_cursorY; }
    void ClipMouseToWindow(bool clip);
    void SetSystemCursorVisible(bool show);
    // Chooses the text code page from ui_codePageName.
    void SetCodepage();
    const CPINFOEXA& GetCodePageInfo() const { return m_codePageInfo; }
    uint16_t GetAdditionalInputLanguage() const;

    // ---- support (Application_support.cpp)
    int ApplyWindowStyle(HWND window, bool fullScreen);
    const char* GetTitle() const { return m_title; }
    void SetTitle(const char* title) { m_title = title; }
    bool ReadMessage(AppMessage& out, bool remove);
    void StopFrame();
    void EnableRendering() { m_renderingEnabled = true; }
    void DisableRendering() { m_renderingEnabled = false; }
    bool IsRenderingEnabled() const { return m_renderingEnabled; }
    void PresentBlankFrame();
    void ShutdownWindows();
    void WriteCrashDump();
    void InstallCrashHandler();
    void ShutdownCrashHandler();
    void DrawText(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex);
    rtClass* GetStationClass() override;
    static rtClass s_rtClass;
    // The station's focus loss: the input consumer forgets its state first.
    int OnKillFocus() override;
    // The station operations after Wnd's table: the name list's copy, and
    // three the frame leaves empty.
    int CopyNameList(NameRegistry::List& out) const;
    int ReservedStationQuery() const { return 0; }
    void ReservedStationOp1() {}
    void ReservedStationOp2() {}
    NameRegistry& GetNameRegistry() { return m_names; }
    CameraProperties& GetCamera() { return m_camera; }
    // The camera-mode word the game logic reads and sets (0 at start).
    int GetCameraMode() const { return m_cameraMode; }
    void SetCameraMode(int mode) { m_cameraMode = mode; }

    // ---- state the frame's other parts and the tests reach
    RenderDevice* GetRenderDevice() const { return m_renderDevice; }
    InputDevice* GetInputDevice() const { return m_input; }
    SoundDevice* GetSoundDevice() const { return m_sound; }
    void SetDevices(RenderDevice* render, InputDevice* input, SoundDevice* sound);
    HWND GetMainWindow() const { return m_mainWindow; }
    void SetMainWindow(HWND window) { m_mainWindow = window; }
    bool IsActive() const { return m_active != 0; }
    bool IsWindowedCursor() const { return m_windowedCursor; }
    void SetWindowedCursor(bool on) { m_windowedCursor = on; }
    bool IsConsoleSwitch() const { return m_consoleSwitch; }
    void SetConsoleSwitch(bool on) { m_consoleSwitch = on; }
    bool IsFrameStopped() const { return m_frameStopped; }
    void SetFrameStopped(bool on) { m_frameStopped = on; }
    uint32_t GetStopRealTime() const { return m_stopRealTime; }
    bool IsVideoPlaying() const { return m_videoPlaying; }
    bool TakeDisplayReset();
    int GetScreenshotRequest() const { return m_screenshotRequest; }
    int GetContinuousCapture() const { return m_continuousCapture; }
    int GetCursorX() const { return m_cursorX; }
    int GetCursorY() const { return m_cursorY; }
    void SetCursorPosition(int x, int y) { m_cursorX = x, m_cursorY = y; }
    void SetInputConsumer(GameInputHandler* consumer);
    GameInputHandler* GetInputConsumer() const { return m_inputConsumer; }
    QuadBatch* GetQuadBatch() { return &m_quads; }
    ImpulseHost* GetImpulseHost() { return &m_impulseHost; }
    UiHost* GetUiHost() { return &m_uiHost; }
    // The video player, made with the application; null once it is gone.
    VideoPlayer* GetVideoPlayer() const { return m_videoPlayer.get(); }
    AppCommandHost* GetCommandHost() { return &m_commandHost; }
    // The console commands and the display flags they switch.
    AppCommands& GetCommands() { return m_commands; }
    StatGroupRegistry& GetProfilers() { return m_profilers; }
    // The code page of the UI texts.
    int GetCodePage() const { return m_codePage; }
    // The windowed-mouse tracker.
    int GetTrackerDx() const { return m_trackerDx; }
    int GetTrackerDy() const { return m_trackerDy; }
    int GetTrackerX() const { return m_trackerX; }
    int GetTrackerY() const { return m_trackerY; }

    // RenderDeviceListener: nothing here.
    int OnDeviceEvent() override { return 0; }
    void OnDeviceLost() override {}
    void OnDeviceRestored() override {}

    // The video player of init's step; made when there is none (a game or
    // a test without init may make it itself).
    void CreateVideoPlayer();

protected:
    // The loading screen's hint: formatted text (colour codes) in a box of
    // virtual units, through the UI server.
    virtual void DrawTextBox(float x, float y, float width, float height, const CStr& text);
    // What the frame tells the station and a game of its video player.
    void SetVideoPlaying(bool on) { m_videoPlaying = on; }
    // Stops the playing video (a released Escape).
    virtual void SkipVideo();

private:
    // ---- the video player's part of the frame (Application_video.cpp)
    // Whether a video plays this frame.
    bool PollVideo();
    // Draws and presents the video's frame in place of the game's.
    void DrawVideoFrame();
    // Stopped and deleted before the devices go.
    void DeleteVideoPlayer();

    // ---- construction (Application_startup.cpp)
    bool OpenLog(const char* logFileName);
    void RecordPaths();
    void RegisterEngineClasses();
    void MakeFrameObjects();
    void FillServerFactories();
    // ---- init's stages (Application_init.cpp); false ends init
    bool InitBase(const char* configFile, const char* const* commandLine);
    bool LoadConfiguration();
    bool InitDevices(HMODULE instance, HICON__* icon, HWND hostWindow);
    HWND MakeMainWindow(HMODULE instance, HICON__* icon);
    void ReadWindowRects(HWND window);
    void PlaceMainWindow(HWND window);
    bool InitInputAndSound(HWND hostWindow);
    bool InitEngine();
    bool InitGame();
    void RegisterConsoleCommands();
    int FailInit();
    // ---- shut-down (Application_shutdown.cpp)
    // Shut-down's steps after the game's: what init made, null-safe.
    void ReleaseStarted();
    void ReleaseFrameResources();
    void ShutdownUI();
    // The objects the constructor made.
    void FreeFrameObjects();
    static bool ProbeCpuId(unsigned leaf, CpuIdRegisters* out);
    // ---- the report (Application_report.cpp)
    void ReportCpu();
    bool ReportMmx();
    void ReportMemory();

    // ---- the frame's steps (Application_frame.cpp)
    void StepSound(Timer* timer);
    void DrawFrame();
    void DrawScene(bool deviceReset);
    void TakeScreenshot();
    void UpdateFrameInfo(Timer* timer);
    // ---- the overlays (Application_overlays.cpp), in drawing order
    void DrawOverlays();
    void SelectOverlayFont();
    void DrawGraphicalStats();
    void SampleGraphs(int* used, uint32_t* colours);
    void DrawGraphLines(int used, const uint32_t* colours);
    float DrawMemoryStats();
    float DrawProfilers(float y);
    void DrawCounters(float y);
    void DrawDeviceMemoryStats();
    void DrawDeviceStats();

    bool HandleKeyDown(const AppMessage& message);
    bool HandleKeyUp(const AppMessage& message);
    void ResumeStoppedFrame();
    // Every handler still alive forgets this application as its watcher.
    void UnwatchHandlers();
    void ReleaseServer();
    void ApplyActivation(bool active);
    void Queue(AppMessage& message);
    void QueueMouse(int type, int value, int valueY);
    void PollKeys();
    void PollCursor(int& dx, int& dy);
    void PollButtons();
    void RegisterScriptFunctions();
    static void AssertionHook(const CStr& location, const CStr& expression);
    static void LogRenderer(const char* message);
    static void LogInput(const char* message);
    static void LogSound(const char* message);
    bool MakeSound(CreateSoundFn factory, int attempt);
    bool InitSound();
    // The adaptors that implement the hosts of the libraries below.
    class ImpulseAdaptor : public ImpulseHost
    {
    public:
        explicit ImpulseAdaptor(Application& app) : m_app(app) {}
        int GetGameMode() override;
        void PostMessage(int type, int p1, int p2, int p3, int p4) override;
        WndStation* GetWndStation() override;
        bool HasModalWindow() override;

    private:
        Application& m_app;
    };
    class UiAdaptor : public UiHost
    {
    public:
        explicit UiAdaptor(Application& app) : m_app(app) {}
        RenderDevice* GetRenderDevice() override;
        SoundDevice* GetSoundDevice() override;
        float GetScreenWidth() override;
        float GetScreenHeight() override;
        int GetCodePage() override;
        QuadBatch* GetQuadBatch() override;
        bool FontNameHook(const CStr& name) override;
        void PostMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam& param) override;
        int SendMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam& param) override;
        void Run() override;
        void RequestStop() override;
        float GetMouseX() override;
        float GetMouseY() override;
        bool IsWindowedCursor() override;
        int OnInput(const AppMessage& message, Wnd* window) override;
        void BeforeMessageBox() override;
        void AfterMessageBox() override;

    private:
        Application& m_app;
    };
    class VideoAdaptor : public VideoHost
    {
    public:
        explicit VideoAdaptor(Application& app) : m_app(app) {}
        RenderDevice* GetRenderDevice() override;
        void DrawTexturedRect(float left, float top, float uLeft, float vTop, float right, float bottom, float uRight,
                              float vBottom, uint32_t colour) override;

    private:
        Application& m_app;
    };
    class CommandAdaptor : public AppCommandHost
    {
    public:
        explicit CommandAdaptor(Application& app) : m_app(app) {}
        void PostMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam& value) override;
        RenderDevice* GetRenderDevice() override;
        bool WriteModelsReport(const char* fileName) override;

    private:
        Application& m_app;
    };

    RenderDevice* m_renderDevice = nullptr;
    SoundDevice* m_sound = nullptr;
    InputDevice* m_input = nullptr;
    HWND m_mainWindow = nullptr;
    int m_displayReset = 0;
    int m_screenshotRequest = 0;
    int m_continuousCapture = 0;
    MessageRing m_ring;
    AppMessageHandler* m_focusHandler;
    std::vector<AppMessageHandler*> m_handlers;
    int m_cursorX = 100;
    int m_cursorY = 100;
    float m_mouseSensitivity = 1.0f;
    bool m_settingFlag1 = false;
    bool m_settingFlag2 = false;
    bool m_stopLoop = false;
    bool m_quitRequested = false;
    bool m_stoppedOnAssertion = false;
    int m_active = 0;
    uint32_t m_lastButtons = 0;
    uint32_t m_lastExtraButtons = 0;
    bool m_toggleGuard = false;
    bool m_layoutGuard = false;
    bool m_frameStopped = false;
    bool m_ownServer = false;  // g_Server is the one InitEngine made
    uint32_t m_stopRealTime = 0;
    bool m_videoPlaying = false;
    bool m_consoleSwitch = false;
    bool m_windowedCursor = true;
    int m_trackerDx = 0;
    int m_trackerDy = 0;
    int m_trackerX = 0;
    int m_trackerY = 0;
    int m_codePage = 1251;
    CPINFOEXA m_codePageInfo = {};
    const char* m_title = "";
    bool m_renderingEnabled = true;
    int m_switchDepth = 0;
    PluginLibrary m_rendererLibrary;
    PluginLibrary m_inputLibrary;
    PluginLibrary m_soundLibrary;
    Sleeper m_sleep;
    NameRegistry m_names;
    CameraProperties m_camera;
    GameInputHandler* m_inputConsumer = nullptr;
    StatGroupRegistry m_profilers;
    StatGroup* m_oneFrame = nullptr;
    StatGroup* m_renderGroup = nullptr;
    StatGroup* m_uiRenderGroup = nullptr;
    NameIndexRegistry m_counters;
    CStr m_frameInfo;
    uint32_t m_clearColor = 0;
    uint64_t m_cpuClock = 0;
    // Made on the first frame that shows them, kept to the end.
    std::unique_ptr<FrameTimeGraph[]> m_graphs;
    int m_graphResource = -1;
    QuadBatch m_quads;
    AppCommands m_commands;
    ImpulseAdaptor m_impulseHost;
    UiAdaptor m_uiHost;
    CommandAdaptor m_commandHost;
    VideoAdaptor m_videoHost;
    std::unique_ptr<VideoPlayer> m_videoPlayer;

    // ---- start-up and shut-down
    bool m_constructed = false;
    // init ran to its end and Shutdown has not yet saved the configuration.
    bool m_started = false;
    bool m_crashHandlerInstalled = false;
    bool m_uiStarted = false;
    CommandLine m_commandLine;
    CStr m_configFile;
    CStr m_workingDirectory;
    CStr m_executablePath;
    uint32_t m_startTime = 0;
    uint32_t m_windowStyle = 0;
    WindowRect m_windowRect = {0, 0, 0, 0};
    WindowRect m_clientRect = {0, 0, 0, 0};
    PluginFiles m_pluginFiles;
    // The main window this init made; a failed init destroys it.
    HWND m_madeWindow = nullptr;
    ServerFactories m_serverFactories;
    SceneServers m_servers;
    CameraShake* m_cameraShake = nullptr;
    Cinematic* m_cinematic = nullptr;
    Log* m_auxLog = nullptr;
    QualitySettings m_quality;
    LoadingPictures m_loadingPictures;
    LoadingScreenRecord m_loadingScreen;

    // ---- the hosts of the libraries below
    ApplicationServerHost m_serverHost{*this};
    ApplicationParticleHost m_particleHost{*this};
    UiConsoleDrawHost m_consoleDrawHost{m_uiHost};
    NameSet m_modelSoundNames;
    int m_cameraMode = 0;
    void SetHosts();
    void ClearHosts();
    void AttachConsoleDrawHost(bool attach);
    // The models and the particle systems draw through the application's
    // render device while it exists; null takes back the one handed out.
    void ShareRenderDevice(RenderDevice* device);
    // The crash report's sound figure, while a sound device exists.
    static size_t SoundMemoryUsed();
};

extern Application* g_App;

// The UI server's font: face, height, 0, a and b; the default form passes 1
// and 1. False without a server or when the font is not there.
bool SelectUIFont(const CStr& face, float height, unsigned a, unsigned b);
bool SelectUIFontDefault(const CStr& face, float height);
// The width on screen of a world length seen at point, through the device's
// camera and projection; 0 without a device.
float ProjectedScreenSize(RenderDevice* device, const CVector& point, float length);
