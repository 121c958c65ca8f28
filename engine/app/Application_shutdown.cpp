// Application::Shutdown and the release of what init made, in the fixed
// order. Every step acts only on what exists, so a failed init unwinds
// through the same steps and a second Shutdown finds nothing to do.
#include "app/Application.h"

#include "Server/Server.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "ui/GfxServer.h"

void Application::Shutdown()
{
    // The configuration and the game's end belong to a start-up that
    // finished; saved once.
    if (m_started)
    {
        m_started = false;
        Client* client = g_Kernel->GetClient();
        client->levFileName.SetFromString("Empty", true);
        client->SaveConsoleConfig(m_configFile);
        OnShutdown();
    }
    ReleaseStarted();
    FreeFrameObjects();
}

void Application::ReleaseStarted()
{
    DeleteVideoPlayer();
    ReleaseServer();
    m_servers.Delete();
    ReleaseFrameResources();
    ShutdownUI();
    // The interfaces the plug-ins made go before their libraries; a device
    // handed in from outside (SetDevices) is its owner's.
    if (GetSoundModule())
        ReleaseSound();
    if (GetInputModule())
        ReleaseInput();
    if (GetRendererModule())
        ReleaseRenderer();
    ReleaseInputConsumer();
    if (m_crashHandlerInstalled)
        ShutdownCrashHandler();
    m_crashHandlerInstalled = false;
}

// Only the server this application made; one of another maker stays.
void Application::ReleaseServer()
{
    if (!m_ownServer)
        return;
    m_ownServer = false;
    if (g_Server)
    {
        g_Server->Shutdown();
        delete g_Server;
        g_Server = nullptr;
    }
}

// The quad batch's index buffer and the statistics graphs' vertices (the
// buffers of the frame's own drawing), and the loading screen's frame
// picture.
void Application::ReleaseFrameResources()
{
    if (!m_renderDevice || !GetRendererModule())
        return;
    m_quads.ReleaseIndexBuffer();
    if (m_graphResource >= 0)
        m_renderDevice->ReleaseVertexBuffer(&m_graphResource);
    m_graphResource = -1;
    if (m_loadingScreen.framePicture >= 0)
        m_renderDevice->ReleaseTexture(&m_loadingScreen.framePicture);
    m_loadingScreen.framePicture = -1;
}

// The UI server the station made for this application goes with it even
// when init did not make it (the first frame's drawing makes one): its fonts
// hold the application's device and host.
void Application::ShutdownUI()
{
    bool ours = g_GfxServer && g_GfxServer->GetHost() == &m_uiHost;
    if (!m_uiStarted && !ours)
        return;
    // The console draws through the UI server: it lets go first.
    AttachConsoleDrawHost(false);
    if (m_uiStarted)
        UiSrvShutdownHook();
    WndStation::Shutdown();
    if (m_uiStarted)
        WndShutdownHook();
    m_uiStarted = false;
}
