// The main loop with its nested runs, and the window-message pump.
#include "app/Application.h"

#include "mfc/WinUser.h"

int Application::Run()
{
    m_stopLoop = false;
    int result = MainLoop();
    m_stopLoop = false;
    return result;
}

int Application::MainLoop()
{
    while (!m_stopLoop)
    {
        if (!PumpWindowMessages())
            break;
        PollInput();
        m_profilers.BeginFrame();
        if (m_active)
            Update();
        DispatchMessages();
        if (m_active)
        {
            if (m_oneFrame)
                m_oneFrame->Start();
            RenderFrame();
            if (m_oneFrame)
                m_oneFrame->Stop();
        }
        m_profilers.EndFrame();
    }
    return 1;
}

bool Application::PumpWindowMessages()
{
    m_trackerDx = m_trackerDy = 0;
    MSG msg;
    while (!m_quitRequested && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (msg.message == WM_QUIT)
        {
            m_quitRequested = true;
            break;
        }
        ::DispatchMessageA(&msg);
        // Inactive, the application sleeps in the system's wait until a
        // message makes it active again.
        while (!m_active && !m_quitRequested)
        {
            if (!::GetMessageA(&msg, nullptr, 0, 0))
                m_quitRequested = true;
            else
                ::DispatchMessageA(&msg);
        }
    }
    return !m_quitRequested;
}
