#pragma once
// A world of a set land size and nothing else, for what the game logic
// reads of the current world's size.
#include "scene/SceneWorld.h"

namespace test {

class SizedWorld : public SceneWorld
{
public:
    int GetLandSize() override { return landSize; }
    CVector GetSunDirection() override { return CVector(0, -1, 0); }
    SceneTerrain* GetLandscape() override { return nullptr; }
    SceneGraph* GetSceneGraph() override { return nullptr; }
    int landSize = 8;
};

}  // namespace test
