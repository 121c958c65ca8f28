// The application object: the frame's defaults of the virtual operations,
// and the adaptors through which the libraries below reach the
// application. Construction is Application_startup.cpp's.
#include "app/Application.h"

#include "app/GameInputHandler.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "plugins/InputDevice.h"
#include "scene/servers/ResourceServer.h"
#include "ui/wndbase.h"
#include "video/VideoPlayer.h"
#include "win32/Process.h"

#include <algorithm>

Application* g_App = nullptr;

void Application::SetDevices(RenderDevice* render, InputDevice* input, SoundDevice* sound)
{
    // The old device is taken back from its other users before m_renderDevice is overwritten. The
    // new one is shared only at the end, once the members and the quad batch already hold it.
    ShareRenderDevice(nullptr);
    m_renderDevice = render;
    m_input = input;
    m_sound = sound;
    // Passed on even when null, so the batch does not keep pointing at the device being replaced.
    m_quads.SetDevice(render);
    if (render)
        ShareRenderDevice(render);
}

// Takes ownership of the consumer: it is deleted when another replaces it or by
// ReleaseInputConsumer. Null is allowed and leaves the application without one.
void Application::SetInputConsumer(GameInputHandler* consumer)
{
    // Setting the current consumer again must do nothing, or the delete below would destroy the
    // object about to be stored.
    if (consumer == m_inputConsumer)
        return;
    delete m_inputConsumer;
    m_inputConsumer = consumer;
}

bool Application::TakeDisplayReset()
{
    // Reading consumes the request: however often it was set since the last call, the first caller
    // gets true and the next gets false until it is set again.
    bool reset = m_displayReset != 0;
    m_displayReset = 0;
    return reset;
}

// ---- the frame's defaults

void Application::ExecuteCommand(int id, CmdArgs& args) { m_commands.Execute(id, args); }
bool Application::Slot1(int, int) { return false; }
// The zoom is discarded here, so GetZoom keeps answering 1 unless a game overrides both.
void Application::SetZoom(float) {}
float Application::GetZoom() { return 1.0f; }
float Application::GetMouseSensitivity() { return m_mouseSensitivity; }

void Application::SetMouseSensitivity(float sensitivity)
{
    // The limits are console variables read at each call, so changing them affects the next
    // setting, not the value already stored. Without a client the value is stored unlimited.
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    if (client)
    {
        sensitivity = std::max(sensitivity, client->mouseMinSensitivity.GetFloat());
        // With limits 0.5 and 2, a request for 3 becomes 2 and one for 0.1 becomes 0.5. The upper
        // limit is applied last, so it wins if the two ever cross.
        sensitivity = std::min(sensitivity, client->mouseMaxSensitivity.GetFloat());
    }
    m_mouseSensitivity = sensitivity;
}

bool Application::GetSettingFlag1() { return m_settingFlag1; }
void Application::SetSettingFlag1(bool on) { m_settingFlag1 = on; }
bool Application::GetSettingFlag2() { return m_settingFlag2; }
void Application::SetSettingFlag2(bool on) { m_settingFlag2 = on; }
bool Application::Slot10(int, int) { return false; }
bool Application::Slot11(int, int) { return false; }
bool Application::SetPostEffect(const CStr&, int) { return false; }
bool Application::RemovePostEffect(const CStr&) { return false; }
void Application::ResetPostEffect() {}

// The loading screen's result is dropped, as this operation has none to give back.
void Application::ShowLoadingProgress(int percent, const char* text) { DrawLoadingScreen(percent, text); }
void Application::BeforeMessageBox() {}
void Application::AfterMessageBox() {}
int Application::GetGameMode() { return -1; }
int Application::GetDifficultyLevel() { return 0; }
bool Application::IsPickingAllowed() { return false; }
bool Application::PickUnderCursor(CVector*, Obj**) { return false; }
int Application::SetControlMode(const ControlModeRecord&) { return 1; }
bool Application::InitImpulses() { return true; }

void Application::ReleaseInputConsumer()
{
    delete m_inputConsumer;
    // Cleared so that a second call deletes nothing and UiAdaptor::OnInput sees that no consumer
    // is left.
    m_inputConsumer = nullptr;
}

int Application::RequestFade(float) { return 0; }

void Application::ToggleInputLanguage()
{
    // An application rendering into a host's window has no input interface, so the request is then
    // ignored.
    if (m_input)
        m_input->ToggleLayout();
}

int Application::ShowMessageBox(const CStr& title, const CStr& text, int boxStyle, bool notifyApplication)
{
    // The leading :: selects the free function; without it the name would find this method again
    // and recurse without end.
    return ::ShowMessageBox(title, text, boxStyle, notifyApplication);
}

// ---- hosts

int Application::ImpulseAdaptor::GetGameMode() { return m_app.GetGameMode(); }
void Application::ImpulseAdaptor::PostMessage(int type, int p1, int p2, int p3, int p4)
{
    // Impulses carry numbers only; the text and the parameter take PostMessage's empty defaults.
    m_app.PostMessage(type, p1, p2, p3, p4);
}
// The application is itself the window station, so its own address converts to the base class.
WndStation* Application::ImpulseAdaptor::GetWndStation() { return &m_app; }
bool Application::ImpulseAdaptor::HasModalWindow() { return m_app.HasModalWindow(); }

RenderDevice* Application::UiAdaptor::GetRenderDevice() { return m_app.m_renderDevice; }
SoundDevice* Application::UiAdaptor::GetSoundDevice() { return m_app.m_sound; }

float Application::UiAdaptor::GetScreenWidth()
{
    // Without a device this initial viewport is the answer, giving the UI its 1024 x 768 layout
    // size instead of 0.
    RenderViewport v = {0, 0, 1024, 768, 0.0f, 1.0f};
    if (m_app.m_renderDevice)
        m_app.m_renderDevice->GetViewport(&v);
    return static_cast<float>(v.width);
}

float Application::UiAdaptor::GetScreenHeight()
{
    // Same fallback as for the width, so both sizes come from one layout when there is no device:
    // 768 here.
    RenderViewport v = {0, 0, 1024, 768, 0.0f, 1.0f};
    if (m_app.m_renderDevice)
        m_app.m_renderDevice->GetViewport(&v);
    return static_cast<float>(v.height);
}

int Application::UiAdaptor::GetCodePage() { return m_app.m_codePage; }
QuadBatch* Application::UiAdaptor::GetQuadBatch() { return &m_app.m_quads; }
bool Application::UiAdaptor::FontNameHook(const CStr&) { return false; }

void Application::UiAdaptor::PostMessage(int type, int p1, int p2, int p3, int p4, const CStr& text,
                                         const AIParam& param)
{
    m_app.PostMessage(type, p1, p2, p3, p4, text, param);
}

int Application::UiAdaptor::SendMessage(int type, int p1, int p2, int p3, int p4, const CStr& text,
                                        const AIParam& param)
{
    // Unlike PostMessage above, this hands an answer back to the UI, so the result must be passed
    // through.
    return m_app.SendMessage(type, p1, p2, p3, p4, text, param);
}

// Enters a nested application loop for a modal window; RequestStop below ends the innermost one,
// so the UI has to pair the two.
void Application::UiAdaptor::Run() { m_app.Run(); }
void Application::UiAdaptor::RequestStop() { m_app.RequestStop(); }
float Application::UiAdaptor::GetMouseX() { return static_cast<float>(m_app.m_cursorX); }
float Application::UiAdaptor::GetMouseY() { return static_cast<float>(m_app.m_cursorY); }
bool Application::UiAdaptor::IsWindowedCursor() { return m_app.m_windowedCursor; }

int Application::UiAdaptor::OnInput(const AppMessage& message, Wnd* window)
{
    // With no consumer the answer is 0, the same as for input that nobody handled.
    return m_app.m_inputConsumer ? m_app.m_inputConsumer->OnInput(message, window) : 0;
}

// Goes through the virtual operation, so a game's override also runs for boxes opened by the UI.
void Application::UiAdaptor::BeforeMessageBox() { m_app.BeforeMessageBox(); }
void Application::UiAdaptor::AfterMessageBox() { m_app.AfterMessageBox(); }

void Application::CommandAdaptor::PostMessage(int type, int p1, int p2, int p3, int p4, const CStr& text,
                                              const AIParam& value)
{
    m_app.PostMessage(type, p1, p2, p3, p4, text, value);
}

// Read from the application at each call, so the commands see a device change at once and get null
// while there is none.
RenderDevice* Application::CommandAdaptor::GetRenderDevice() { return m_app.m_renderDevice; }

// Without the animated-models server (before init, after Shutdown) there
// is nothing to write.
bool Application::CommandAdaptor::WriteModelsReport(const char* fileName)
{
    ResourceServer* models = m_app.m_servers.animatedModels;
    // The null test comes first, so a missing server answers false and the console command reports
    // that saving failed.
    return models && models->WriteReport(fileName);
}
