#include "world/World.h"

#include "landscape/Landscape.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"

World::World(Landscape* landscape) : m_landscape(landscape ? landscape : new Landscape)
{
    m_scene.SetWorld(this);
    ServerHost* host = GetServerHost();
    if (StatGroupRegistry* groups = host ? host->GetStatGroups() : nullptr)
    {
        uint32_t index = groups->AddGroup("AI other update", 30);
        if (index != StatGroupRegistry::kAddFailed)
            m_aiOtherUpdate = groups->GetGroup(index);
    }
}

World::~World()
{
    // Templates are not under the root: the scene graph would not free them.
    ClearPrefabs();
    m_scene.Clear();
    delete m_landscape;
}

int World::GetLandSize()
{
    return m_landscape ? m_landscape->GetLevelSize() : 0;
}
