#pragma once
// The physics helpers' fixture: an animated models server whose items carry
// models built in the test, a scene graph in a world of its own, and an
// application host that hands node creation to a game client, as the
// application does. The game client answers the kernel client's item ids
// while the fixture lives.
#include "ModelItemServer.h"
#include "app/GameClient.h"
#include "core/Client.h"
#include "core/ClientItemsHost.h"
#include "core/Kernel.h"
#include "models/AnimatedModel.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/NameIndexRegistry.h"
#include "scene/NodeRecords.h"
#include "scene/SceneClasses.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test {

// Items by name; the model query answers the model set for the item (none
// when none is set); node updates are recorded.
class ModelServer : public ModelItemServer
{
public:
    struct Update
    {
        int item;
        SgNode* node;
        int elapsed;
    };

    void UpdateItem(int id, void* params) override
    {
        const NodeUpdateRecord* record = static_cast<const NodeUpdateRecord*>(params);
        updates.push_back({id, record->node, record->elapsed});
    }
    std::map<int, AnimatedModel*> models;  // not owned
    std::vector<Update> updates;

protected:
    bool FindModel(int id, AnimatedModel*& model) override
    {
        auto found = models.find(id);
        model = found == models.end() ? nullptr : found->second;
        return model != nullptr;
    }
};

class ModelSceneWorld : public SceneWorld
{
public:
    int GetLandSize() override { return 16; }
    CVector GetSunDirection() override { return CVector(0, -1, 0); }
    SceneTerrain* GetLandscape() override { return land; }
    SceneGraph* GetSceneGraph() override { return scene; }
    // The shadow world's answer (a real world whose weather decides); true
    // without one.
    bool IsShadowVisible() override { return shadows ? shadows->IsShadowVisible() : true; }

    SceneGraph* scene = nullptr;
    SceneTerrain* land = nullptr;  // none unless a test gives one
    SceneWorld* shadows = nullptr; // not owned
};

// Node creation goes to the game client, as in the application.
class ModelSceneHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return &device; }
    SceneWorld* GetWorld() override { return &world; }
    NameIndexRegistry* GetStatistics() override { return &statistics; }
    SceneServers& GetServers() override { return servers; }
    SgNode* CreateNodeFromId(int id) override { return game ? game->CreateNodeFromId(id) : nullptr; }

    RecordingRenderDevice device;
    ModelSceneWorld world;
    NameIndexRegistry statistics;
    SceneServers servers;
    GameClient* game = nullptr;
};

class ModelSceneTest : public ::testing::Test
{
protected:
    // Without a scene, the scene graph (costly to build) stays null.
    explicit ModelSceneTest(bool withScene = true)
    {
        RegisterSceneClasses();
        m_previousHost = SetServerHost(&host);
        host.servers.animatedModels = &models;
        if (withScene)
            scene.reset(new SceneGraph);
        host.world.scene = scene.get();
        m_previousItems = g_Kernel->GetClient()->m_itemsHost;
        game.reset(new GameClient);
        host.game = game.get();
    }
    ~ModelSceneTest() override
    {
        host.game = nullptr;
        game.reset();
        g_Kernel->GetClient()->SetItemsHost(m_previousItems);
        scene.reset();
        host.servers.animatedModels = nullptr;
        SetServerHost(m_previousHost);
    }

    // A model for a new item of that name; the fixture keeps it.
    AnimatedModel& AddModel(const char* name)
    {
        int item = models.AddItem("", name);
        m_models.emplace_back(new AnimatedModel);
        models.models[item] = m_models.back().get();
        return *m_models.back();
    }

    ModelSceneHost host;
    ModelServer models;
    std::unique_ptr<SceneGraph> scene;
    std::unique_ptr<GameClient> game;

private:
    ServerHost* m_previousHost = nullptr;
    ClientItemsHost* m_previousItems = nullptr;
    std::vector<std::unique_ptr<AnimatedModel>> m_models;
};

}  // namespace test
