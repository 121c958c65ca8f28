/*
 * Builds a level around the collision scenario's land, makes it the current world through the
 * server host, and reads its cells back for the tests. The constructor keeps the host it replaces,
 * and the destructor puts that one back last, after the grid and the scene graph are gone.
 */
#include "GeomCellsSupport.h"

namespace test {

GeomLevel::GeomLevel() : CollisionScenario(4)
{
    levelHost.world = &levelWorld;
    levelHost.servers.animatedModels = &server;
    levelWorld.land = land;
    scenarioHost = SetServerHost(&levelHost);
    scene = new SceneGraph;
    scene->SetWorld(&levelWorld);
    levelWorld.scene = scene;
    // Made before a test links anything, so Relinks has a counter to find; without one it answers
    // 0.
    levelHost.statistics.FindOrAdd(CStr("relinks to collision cells"));
}

GeomLevel::~GeomLevel()
{
    // The grid goes while the level is still the current world.
    land->DestroyCollisionGrid();
    delete scene;
    SetServerHost(scenarioHost);
}

uint32_t GeomLevel::Relinks()
{
    StatCounter* counter = levelHost.statistics.Find(CStr("relinks to collision cells"));
    return counter ? counter->value : 0;
}

void GeomLevel::CleanCells()
{
    for (int z = 0; z < L; ++z)
        for (int x = 0; x < L; ++x)
            Cell(x, z)->m_dirty = false;
}

std::vector<std::pair<int, int>> GeomLevel::CellsWith(int32_t id) const
{
    // Filled row by row, so expected lists must run through the columns first.
    std::vector<std::pair<int, int>> cells;
    for (int z = 0; z < L; ++z)
        for (int x = 0; x < L; ++x)
            if (Cell(x, z)->m_objectIds.count(id))
                cells.emplace_back(x, z);
    return cells;
}

std::vector<std::pair<int, int>> GeomLevel::DirtyCells() const
{
    std::vector<std::pair<int, int>> cells;
    for (int z = 0; z < L; ++z)
        for (int x = 0; x < L; ++x)
            if (Cell(x, z)->m_dirty)
                cells.emplace_back(x, z);
    return cells;
}

}  // namespace test
