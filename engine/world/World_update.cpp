/*
 * Advances the world one step per call and passes drawing on to the landscape and, when there is
 * one, the world host. Update takes a full path or a shorter one picked by a client debug switch.
 * Every method uses m_landscape without a test, so it must be set beforehand.
 */
#include "world/World.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "landscape/Grass.h"
#include "landscape/Landscape.h"
#include "scene/servers/StatGroup.h"
#include "landscape/WorldHost.h"

void World::Update()
{
    WorldHost* host = GetWorldHost();
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    // With the switch on, weather, landscape and scene still advance, but UpdateNodes, both host
    // calls, the Start/Stop pair and the collision cells are skipped.
    if (client && client->dbg_doNotUpdateAI.GetBool())
    {
        m_weather.Update();
        m_landscape->OnFrame();
        m_scene.Update();
        return;
    }
    m_weather.Update();
    m_scene.UpdateNodes();
    if (host)
        host->UpdateServer(0);
    m_landscape->OnFrame();
    m_scene.Update();
    if (m_aiOtherUpdate)
        m_aiOtherUpdate->Start();
    if (host)
        host->FlushNodeUpdates();
    if (m_aiOtherUpdate)
        m_aiOtherUpdate->Stop();
    m_landscape->UpdateCollisionCells();
}

void World::Render()
{
    m_landscape->RenderMainPass(1);
    m_landscape->RenderWorld();
    if (WorldHost* host = GetWorldHost())
        host->RenderDynamicScene();
}

// The shadow pass draws the grass of its cells itself; these reach the
// landscape's grass for it.
void World::RenderGrass(const int32_t* cells, int count)
{
    m_landscape->GetGrass().RenderExcept(cells, count);
}

void World::CollectGrassInstances(int x, int z)
{
    m_landscape->GetGrass().CollectCell(x, z);
}

void World::DrawGrassBatches(int mode)
{
    m_landscape->GetGrass().DrawCollected(mode);
}
