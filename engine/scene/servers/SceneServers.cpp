/*
 * Creates, initialises and deletes the ten servers by walking Slot from 0 to 9, so each step meets
 * them in the same order. Create has to run before Init, which passes over empty slots.
 */
#include "scene/servers/SceneServers.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "scene/servers/ResourceServer.h"

ResourceServer** SceneServers::Slot(int position)
{
    ResourceServer** slots[kCount] = {&staticModels, &animatedModels, &lights, &sprites,    &lsiMarkers,
                                      &particles,    &sounds,         &music,  &projectors, &decals};
    return position >= 0 && position < kCount ? slots[position] : nullptr;
}

void SceneServers::Create(const ServerFactories& factories)
{
    // This order must match the table in Slot, since the two are paired by position alone: entry 8
    // is projectors in both.
    const ServerFactory order[kCount] = {factories.staticModels, factories.animatedModels, factories.lights,
                                         factories.sprites,      factories.lsiMarkers,     factories.particles,
                                         factories.sounds,       factories.music,          factories.projectors,
                                         factories.decals};
    for (int i = 0; i < kCount; ++i)
    {
        ResourceServer** slot = Slot(i);
        if (!*slot && order[i])
            *slot = order[i]();
    }
}

void SceneServers::Init()
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    if (!client || !client->hasServers.GetBool())
        return;
    for (int i = 0; i < kCount; ++i)
        if (ResourceServer* server = *Slot(i))
            server->Init();
}

void SceneServers::Delete()
{
    for (int i = 0; i < kCount; ++i)
    {
        ResourceServer** slot = Slot(i);
        // Deleting null does nothing, so empty slots need no test; clearing the slot lets Create
        // fill it again.
        delete *slot;
        *slot = nullptr;
    }
}
