#pragma once
// The geometry tests' level: the collision scenario of land size 4 (cells 0
// ... 3 a side) made the current world's landscape, with a scene graph, the
// "relinks to collision cells" counter set up as the physics objects' start-up
// does, and the model server in the animated-models slot.
#include "CollisionTestSupport.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"

namespace test {

class LevelWorld : public SceneWorld
{
public:
    int GetLandSize() override { return land ? land->GetLevelSize() : 0; }
    CVector GetSunDirection() override { return CVector(0, -1, 0); }
    SceneTerrain* GetLandscape() override { return land; }
    SceneGraph* GetSceneGraph() override { return scene; }

    Landscape* land = nullptr;
    SceneGraph* scene = nullptr;
};

class LevelHost : public DrawingHost
{
public:
    SceneWorld* GetWorld() override { return world; }
    SceneWorld* world = nullptr;
};

class GeomLevel : public CollisionScenario
{
protected:
    GeomLevel();
    ~GeomLevel() override;

    // The counter's value.
    uint32_t Relinks();
    // Every cell's dirty flag cleared.
    void CleanCells();
    // The cells (col, row) that hold the id, and those marked dirty.
    std::vector<std::pair<int, int>> CellsWith(int32_t id) const;
    std::vector<std::pair<int, int>> DirtyCells() const;

    LevelHost levelHost;
    LevelWorld levelWorld;
    SceneGraph* scene = nullptr;
    ServerHost* scenarioHost = nullptr;
};

}  // namespace test
