// The application's small services: window style, the ring read, the
// stopped frame, the blank frame, text and fonts, crash dumps, the camera
// projection, the station overrides and the computer-name script function.
#include "app/Application.h"

#include "app/GameInputHandler.h"
#include "core/Kernel.h"
#include "core/Stackwalker.h"
#include "plugins/InputDevice.h"
#include "script/ScriptServer.h"
#include "script/funcStack.h"
#include "ui/GfxServer.h"
#include "ui/StringDraw.h"
#include "mfc/WinUser.h"
#include "win32/Process.h"

#include <cmath>

// Ties the class record to WndStation as its base; GetStationClass returns the record's address.
IMPLEMENT_ABSTRACT_RTCLASS(Application, WndStation, nullptr)

rtClass* Application::GetStationClass() { return &s_rtClass; }

// The result is always 1: a failed SetWindowLongA is not reported.
int Application::ApplyWindowStyle(HWND window, bool fullScreen)
{
    ::SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(GetWindowStyle(fullScreen)));
    return 1;
}

bool Application::ReadMessage(AppMessage& out, bool remove)
{
    // Pop takes the message out of the ring; Peek leaves it for the next read.
    return remove ? m_ring.Pop(out) : m_ring.Peek(out);
}

// Drops the queued messages and flushes the input device, so that nothing from before the stop is
// handled after it. While m_frameStopped is set, further calls do nothing.
void Application::StopFrame()
{
    if (m_frameStopped)
        return;
    m_frameStopped = true;
    m_ring.Reset();
    if (m_input)
        m_input->Flush();
}

void Application::PresentBlankFrame()
{
    if (!m_mainWindow || !m_renderDevice)
        return;
    // Remembers who opened the scene: one opened here is ended here, a caller's stays open.
    bool opened = false;
    if (!m_renderDevice->IsInScene())
    {
        // A scene that cannot be opened is still followed by Present, without the clear.
        if (!m_renderDevice->BeginScene())
        {
            m_renderDevice->Present();
            return;
        }
        opened = true;
    }
    m_renderDevice->Clear(3, 0xFF000000u);
    if (opened)
        m_renderDevice->EndScene();
    m_renderDevice->Present();
}

void Application::ShutdownWindows() { WndStation::Shutdown(); }

void Application::WriteCrashDump()
{
    // The error is received but not passed on. The file name is relative, so the dump goes to the
    // current directory.
    unsigned error = 0;
    Stackwalker::WriteMiniDump("game.dmp", nullptr, &error);
}

void Application::InstallCrashHandler() { Stackwalker::Install(1, true); }
void Application::ShutdownCrashHandler() { Stackwalker::Shutdown(); }

void Application::DrawText(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex)
{
    if (!m_renderDevice)
        return;
    // x and y arrive in the virtual layout and are converted in this call's own copies, so the
    // caller's values stay.
    m_renderDevice->VirtualToScreen(&x, &y);
    DrawString(x, y, colour, text, flags, fontIndex);
}

bool SelectUIFont(const CStr& face, float height, unsigned a, unsigned b)
{
    return g_GfxServer && g_GfxServer->SetFont(face, height, 0, a, b);
}

bool SelectUIFontDefault(const CStr& face, float height) { return SelectUIFont(face, height, 1, 1); }

// Only the point's distance from the eye is used, not its direction: a point to the side counts
// the same as one straight ahead and equally far. Without a device the size is 0.
float ProjectedScreenSize(RenderDevice* device, const CVector& point, float length)
{
    if (!device)
        return 0.0f;
    CVector eye = device->GetCameraPosition();
    CVector d = point - eye;
    float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    CVector right, up, forward;
    device->GetCameraAxes(&right, &up, &forward);
    CVector a = forward * distance;
    CVector b = a + right * length;
    CVector pa = device->ProjectToScreen(a);
    CVector pb = device->ProjectToScreen(b);
    return std::fabs(pb.x - pa.x);
}

int Application::OnKillFocus()
{
    // Key releases no longer arrive once the focus is gone, so the input state is dropped first;
    // otherwise held keys could stay down.
    if (m_inputConsumer)
        m_inputConsumer->DropInputState();
    return WndStation::OnKillFocus();
}

int Application::CopyNameList(NameRegistry::List& out) const
{
    out = m_names.GetEntries();
    return 1;
}

namespace {

bool ScriptGetComputerName(FuncStack& stack)
{
    char name[1024] = {};
    DWORD size = sizeof name;
    // size goes in as the buffer's room and comes back as the name's length. On failure the script
    // gets an empty string and the call still succeeds.
    if (!GetComputerNameA(name, &size))
        name[0] = '\0';
    stack.AddOutArg().SetString(name);
    return true;
}

}  // namespace

void Application::RegisterScriptFunctions()
{
    // Called from the constructor, so the script server must exist by then; without one the
    // function is not registered.
    ScriptServer* scripts = g_Kernel ? g_Kernel->GetScriptServer() : nullptr;
    if (scripts)
        scripts->RegisterGlobalFunction(ScriptGetComputerName, "GetComputerName", "const char*", "",
                                        "returns network name for the current computer");
}
