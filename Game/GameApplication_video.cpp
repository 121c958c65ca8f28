// The game's start-up videos: the console names them, the game plays them
// one after another once its level has loaded.
#include "Game/GameApplication.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "video/VideoPlayer.h"

void GameApplication::QueueStartupVideos()
{
    m_videos.clear();
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    if (!client || !client->autoPlayVideo.GetBool())
        return;
    for (const auto& name : client->video)
        if (!name.GetText().empty())
            m_videos.push_back(name.GetText());
}

bool GameApplication::PlayStartupVideos()
{
    VideoPlayer* player = GetVideoPlayer();
    if (!player)
    {
        m_videos.clear();
        return false;
    }
    if (player->IsActive())
        return true;
    if (!m_playingVideo.empty())
    {
        // The end of its stream released the player.
        KLOG(LOG_LEVEL_INFO, "NOTE! GameApplication -- video ended: " + m_playingVideo);
        m_playingVideo = CStr();
    }
    while (!m_videos.empty())
    {
        CStr name = m_videos.front();
        m_videos.pop_front();
        // A video that cannot play has said why; the next one goes on.
        if (player->Play(name.c_str()) == 1)
        {
            KLOG(LOG_LEVEL_INFO, "NOTE! GameApplication -- playing video " + name);
            m_playingVideo = name;
            return true;
        }
    }
    return false;
}
