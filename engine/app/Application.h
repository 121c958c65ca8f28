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
#include "win32/Types.h"
#include "plugins/RenderDevice.h"
#include "scene/servers/StatGroup.h"
#include "ui/UiHost.h"
#include "ui/WndStation.h"

#include <cstdint>
#include <vector>

class CmdArgs;
class GameInputHandler;
class InputDevice;
class SoundDevice;
class XmlDocument;
class XmlNode;
class Obj;

// The record operation 28 takes.
struct ControlModeRecord
{
    int32_t values[5];
};

class Application : public AppMessageHandler, public RenderDeviceListener, public WndStation
{
public:
    Application();
    ~Application() override;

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
    // and back; a handler keeps its handle for the application's life.
    int HandlerHandle(AppMessageHandler* handler);
    AppMessageHandler* HandlerOfHandle(int handle) const;
    const MessageRing& GetRing() const { return m_ring; }

    // ---- loop (Application_loop.cpp)
    int MainLoop();
    int Run();
    void RequestStop() { m_stopLoop = true; }
    bool PumpWindowMessages();
    bool IsQuitRequested() const { return m_quitRequested; }
    // The frame's drawing step: the game's PrepareFrame and RenderScene with
    // the display-reset flag, which it consumes; nothing without a device,
    // while rendering is off or while the frame is stopped.
    void RenderFrame();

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
    AppCommandHost* GetCommandHost() { return &m_commandHost; }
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

protected:
    // What the frame tells the station and a game of its video player.
    void SetVideoPlaying(bool on) { m_videoPlaying = on; }
    virtual void SkipVideo() {}

private:
    bool HandleKeyDown(const AppMessage& message);
    bool HandleKeyUp(const AppMessage& message);
    void ResumeStoppedFrame();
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
    int m_active = 0;
    uint32_t m_lastButtons = 0;
    uint32_t m_lastExtraButtons = 0;
    bool m_toggleGuard = false;
    bool m_layoutGuard = false;
    bool m_frameStopped = false;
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
    QuadBatch m_quads;
    AppCommands m_commands;
    ImpulseAdaptor m_impulseHost;
    UiAdaptor m_uiHost;
    CommandAdaptor m_commandHost;
};

extern Application* g_App;

// The UI server's font: face, height, 0, a and b; the default form passes 1
// and 1. False without a server or when the font is not there.
bool SelectUIFont(const CStr& face, float height, unsigned a, unsigned b);
bool SelectUIFontDefault(const CStr& face, float height);
// The width on screen of a world length seen at point, through the device's
// camera and projection; 0 without a device.
float ProjectedScreenSize(RenderDevice* device, const CVector& point, float length);
