// The game's side of the passage to another map. The object container
// fades, collects the travellers into the passage record and posts 66549;
// in the frame after the one in which that message arrives, the old level
// goes (the travellers survive, held by the record), the target map's level
// loads the way the first level did, and its scene takes the travellers
// over, places the player and his escort and frees the record.
#include "Game/GameApplication.h"

#include "Server/PassageData.h"
#include "Server/Server.h"
#include "app/GameClient.h"
#include "core/Log.h"
#include "world/World.h"

void GameApplication::OnMapPassageDone(const AppMessage& message)
{
    // The frame that delivers the message still runs on the old level: its
    // world update may hold the travellers' last contacts.
    if (message.m_type == APPMSG_MAP_PASSAGE_DONE)
        m_mapPassagePending = true;
}

void GameApplication::FinishMapPassage()
{
    m_mapPassagePending = false;
    PassageData* passage = g_PassageData;
    // A passage started again since has not collected anyone yet: its own
    // message comes.
    if (!passage || passage->m_startTime != 0 || !g_GameClient || !g_GameClient->GetWorld())
        return;
    const CStr map = passage->m_targetMap;
    const CStr folder = m_worldHost.LevelFolderOfMap(map);
    KLOG(LOG_LEVEL_INFO, "NOTE! GameApplication -- passing to map " + map + " (" + folder + ")");
    World* world = g_GameClient->GetWorld();
    if (g_Server)
        g_Server->UnloadLevel();
    world->Unload();
    // The prototypes stay: the travellers are made of them.
    const bool loaded = !folder.empty() &&
                        LoadLevel(folder + "\\" + GameWorldHost::kLevelFileName, true);
    // The scene loader frees the record; a level that did not load leaves
    // it holding the travellers, who go with it.
    SetPassageData(nullptr);
    if (!loaded)
    {
        // The old level is gone: there is nothing left to play.
        KLOG(LOG_LEVEL_ERROR, "ERROR! GameApplication -- cannot load the level of map " + map);
        PostMessage(AM_QUIT);
        return;
    }
    KLOGF(LOG_LEVEL_INFO, "NOTE! GameApplication -- arrived on map %s at frame %d", map.c_str(), m_frames);
}
