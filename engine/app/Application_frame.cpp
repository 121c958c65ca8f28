// The frame: RenderFrame's steps in their order, from the video check to
// the frame-information text. The overlays are Application_overlays.cpp;
// the video player's part is Application_video.cpp.
#include "app/Application.h"
#include "app/AppLookups.h"

#include "console/IConsole.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "plugins/SoundDevice.h"

using applookup::ClientFlag;
using applookup::TheClient;

namespace {

void StartGroup(StatGroup* group)
{
    if (group)
        group->Start();
}

void StopGroup(StatGroup* group)
{
    if (group)
        group->Stop();
}

}  // namespace

bool Application::RenderFrame()
{
    // A playing video is the whole frame: no timer step, no game hook.
    if (PollVideo())
    {
        m_videoPlaying = true;
        DrawVideoFrame();
        return true;
    }
    m_videoPlaying = false;
    if (m_frameStopped)
        return true;
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    if (timer)
        timer->NextFrame();
    if (m_renderDevice)
        m_renderDevice->BeginFrameStats();
    StepSound(timer);
    PrepareFrame();
    // The game's hook may stop the frame or switch rendering off.
    if (!m_frameStopped && m_renderingEnabled && m_renderDevice)
        DrawFrame();
    UpdateFrameInfo(timer);
    return true;
}

void Application::StepSound(Timer* timer)
{
    if (!m_sound || !(ClientFlag(&Client::snd_Enable) || ClientFlag(&Client::mus_Enable)))
        return;
    m_sound->Update(timer ? timer->m_frameDelta * 0.001 : 0.0);
}

void Application::DrawFrame()
{
    const int drawState = m_renderDevice->CanDraw();
    // A lost device skips everything up to the frame text.
    if (drawState == RENDER_CANNOT_DRAW)
        return;
    StartGroup(m_renderGroup);
    if (m_renderDevice->BeginScene())
        DrawScene(drawState == RENDER_WAS_RESET);
    // A failed scene still takes a requested screenshot and presents.
    TakeScreenshot();
    m_renderDevice->Present();
    StopGroup(m_renderGroup);
}

void Application::DrawScene(bool deviceReset)
{
    const bool antiAliasing = ClientFlag(&Client::g_antiAliasing);
    if (antiAliasing)
        m_renderDevice->BeginAntiAliasing(1);
    int clearFlags = RENDER_CLEAR_COLOUR | RENDER_CLEAR_DEPTH;
    if (m_renderDevice->HasCapability(RENDER_CAPABILITY_STENCIL_BUFFER))
        clearFlags |= RENDER_CLEAR_STENCIL;
    m_renderDevice->Clear(clearFlags, m_clearColor);
    // Both reasons are consumed together: one full redraw for the pair.
    const bool displayReset = TakeDisplayReset();
    RenderScene(deviceReset || displayReset);
    StartGroup(m_uiRenderGroup);
    Render();
    StopGroup(m_uiRenderGroup);
    DrawOverlays();
    if (ClientFlag(&Client::g_showEffectsStats))
        m_renderDevice->ShowEffectStats();
    if (antiAliasing)
        m_renderDevice->EndAntiAliasing();
    m_renderDevice->EndScene();
}

void Application::TakeScreenshot()
{
    if (!m_screenshotRequest)
        return;
    m_renderDevice->SaveScreenshot();
    // Continuous capture saves every frame without a word.
    if (m_continuousCapture)
        return;
    m_screenshotRequest = 0;
    Client* client = TheClient();
    if (IConsole* console = client ? client->GetConsole() : nullptr)
        console->PrintF("Screenshot saved\n");
    KLOG(LOG_LEVEL_INFO, "Screen shot");
}

void Application::UpdateFrameInfo(Timer* timer)
{
    if (!m_renderDevice)
        return;
    RenderViewport viewport = {0, 0, 0, 0, 0.0f, 1.0f};
    m_renderDevice->GetViewport(&viewport);
    const char* format = m_renderDevice->GetDisplayFormatName();
    m_frameInfo = StrFormat("%.3f fps [%dx%dx%s]", timer ? timer->m_fps : 0.0f, viewport.width, viewport.height,
                            format ? format : "");
}
