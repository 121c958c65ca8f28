#pragma once
// The road tests' scenario: a flat landscape of land size L with its
// collision grid in an ODE space of the test's own, a scene graph whose
// squares are all visible, a server host with the recording render device,
// and a road manager set up on that landscape. Road models are built in
// memory: one static mesh of position-and-normal vertices.
#include "models/AnimatedModel.h"
#include "LandscapeTestSupport.h"
#include "landscape/Landscape.h"
#include "landscape/roads/RoadManager.h"
#include "landscape/roads/RoadNode.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "landscape/WorldHost.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace test {

// The vertex format of the test models: position and normal.
const int kRoadFormat = 31;

struct RoadVertex
{
    float x, y, z;
    float nx = 0, ny = 1, nz = 0;
};

// A model of one static mesh with these vertices and triangles and the
// given number of material sets (one material each, no shader).
AnimatedModel* MakeRoadModel(const std::vector<RoadVertex>& vertices, const std::vector<uint16_t>& triangles,
                             int sets = 1, int meshes = 1);
// A straight piece: x from -halfWidth to halfWidth in the given steps, z
// from -5 to 5 in two rows, two triangles a quad.
AnimatedModel* MakeStripModel(const std::vector<float>& xs, float zMin = -5, float zMax = 5);

class RoadSceneWorld : public SceneWorld
{
public:
    int GetLandSize() override { return size; }
    CVector GetSunDirection() override { return CVector(0, -1, 0); }
    Landscape* GetLandscape() override { return land; }
    SceneGraph* GetSceneGraph() override { return scene; }
    uint32_t GetDiffuseColor() override { return diffuse; }
    uint32_t GetAmbientColor() override { return ambient; }

    int size = 2;
    Landscape* land = nullptr;
    SceneGraph* scene = nullptr;
    uint32_t diffuse = 0xFF8040;
    uint32_t ambient = 0x204060;
};

class RoadWorldHost : public WorldHost
{
public:
    dSpaceID GetRootSpace() override { return space; }
    float GetReduceDistFactor() override { return reduce; }
    dSpaceID space = nullptr;
    float reduce = 0.5f;
};

class RoadServerHost : public LandscapeServerHost
{
public:
    SceneWorld* GetWorld() override { return &world; }
    RoadSceneWorld world;
};

class RoadTest : public ::testing::Test
{
protected:
    explicit RoadTest(int levelSize = 2);
    ~RoadTest() override;

    // A roadset named name holding the models by type (taken over).
    Roadset* AddRoadset(const char* name, const std::vector<std::pair<int, AnimatedModel*>>& models);
    // A node under the manager's root; links in slot order ("" for none).
    RoadNode* AddNode(const char* name, const CVector& org, const std::vector<const char*>& links = {},
                      const char* roadset = "asphalt");
    // The placed position of model vertex k of the node's piece.
    CVector Placed(const RoadNode* node, int k) const;
    std::vector<std::string> Log() const { return log.Since(); }

    int L;
    dSpaceID space = nullptr;
    RoadWorldHost worldHost;
    WorldHost* previousWorld = nullptr;
    RoadServerHost host;
    ServerHost* previousHost = nullptr;
    RecordingRenderDevice& device = host.device;
    RenderDevice* previousModelDevice = nullptr;
    std::unique_ptr<SceneGraph> scene;
    RecordingLevel level;
    Landscape* land = nullptr;
    std::unique_ptr<RoadManager> manager;
    KernelLog log;
};

}  // namespace test
