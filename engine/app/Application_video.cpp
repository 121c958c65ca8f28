// The video player's part of the frame: whether a video plays, its frame in
// place of the game's, the skip, and the player's life with the
// application's.
#include "app/Application.h"

#include "video/VideoPlayer.h"

bool Application::PollVideo()
{
    return m_videoPlayer && m_videoPlayer->PollEvents() != 0;
}

void Application::DrawVideoFrame()
{
    if (m_videoPlayer)
        m_videoPlayer->Draw();
}

void Application::SkipVideo()
{
    if (m_videoPlayer)
        m_videoPlayer->Stop();
}

void Application::CreateVideoPlayer()
{
    if (m_videoPlayer)
        return;
    m_videoPlayer.reset(new VideoPlayer);
    m_videoPlayer->SetHost(&m_videoHost);
    m_videoPlayer->Init();
}

void Application::DeleteVideoPlayer()
{
    if (m_videoPlayer)
        m_videoPlayer->StopIfPlaying();
    m_videoPlayer.reset();
}

RenderDevice* Application::VideoAdaptor::GetRenderDevice()
{
    return m_app.m_renderDevice;
}

void Application::VideoAdaptor::DrawTexturedRect(float left, float top, float uLeft, float vTop, float right,
                                                 float bottom, float uRight, float vBottom, uint32_t colour)
{
    m_app.DrawTexturedRect(left, top, uLeft, vTop, right, bottom, uRight, vBottom, colour);
}
