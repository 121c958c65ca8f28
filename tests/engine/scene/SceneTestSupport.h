#pragma once
// Scene tests' fixture: a fake application frame (recording render device,
// a world with a land size, a landscape whose height can be set, the
// statistics counters, ten server slots), node classes of the kinds the
// scene code tells apart, and a scene graph made under that host.
#include "core/Kernel.h"
#include "landscape/Landscape.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/NameIndexRegistry.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace test {

// A landscape with one flat height, recording what the scene asks of it.
class FakeLandscape : public Landscape
{
public:
    float GetHeightClamped(float x, float z, int mode, int flags) override;
    void UpdateNodeGeomTransforms(SgNode* node) override { moved.push_back(node); }
    void UnlinkNodeFromCollisionCell(SgNode* node, int x, int z, bool last) override;

    float height = 0;
    std::vector<SgNode*> moved;
    std::vector<std::string> unlinks;  // "name x z last"
};

class FakeWorld : public SceneWorld
{
public:
    int GetLandSize() override { return landSize; }
    CVector GetSunDirection() override { return CVector(0, -1, 0); }
    Landscape* GetLandscape() override { return landscape; }
    SceneGraph* GetSceneGraph() override { return scene; }

    int landSize = 16;
    Landscape* landscape = nullptr;
    SceneGraph* scene = nullptr;
};

class FakeHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return &device; }
    SceneWorld* GetWorld() override { return world; }
    NameIndexRegistry* GetStatistics() override { return &statistics; }
    SceneServers& GetServers() override { return servers; }

    RecordingRenderDevice device;
    FakeWorld* world = nullptr;
    NameIndexRegistry statistics;
    SceneServers servers;
};

// A server with named items and per-item query answers (codes 0 and 1).
class FakeServer : public ResourceServer
{
public:
    int AddItem(const char* fileRef, const char* name) override;
    bool QueryItem(int id, int code, void* out) override;
    bool Notify(int) override { return true; }
    void RenderItem(int, void*) override {}
    bool SaveServerFile(const char*) override { return true; }
    void LoadItemRefs(std::vector<ResourceItemRef, KernelAllocator<ResourceItemRef>>&) override {}
    void OnNodeRemoved(SgNode* node) override { removed.push_back(node); }
    void SetParam(int id, int code, int32_t value) { m_items[static_cast<size_t>(id)].params[code] = value; }

    std::vector<SgNode*> removed;
};

// A kind: a box of ±halfSize, an item of the fake server, property 4360,
// an IsFinished answer and a cast-shadow flag (8721).
class BoxNode : public SgNode
{
    DECLARE_RTCLASS(BoxNode)
public:
    Object* Clone() override { return new BoxNode(*this); }
    void UpdateBoundingBox() override;
    ResourceServer* GetServer() override { return s_server; }
    bool SetPropertyRaw(int id, const void* value) override;
    bool GetPropertyRaw(int id, void* value) override;
    bool IsFinished() override { return finished; }
    void Finish() override { ++finishes; }

    static FakeServer* s_server;
    float halfSize = 1;
    bool finished = true;
    int finishes = 0;
    bool castShadow = false;
    float boxHeight = 0;  // when set, the box is 0 … boxHeight in y
};

class SgSoundSourceNode : public BoxNode
{
    DECLARE_RTCLASS(SgSoundSourceNode)
};

class SgSpriteNode : public BoxNode
{
    DECLARE_RTCLASS(SgSpriteNode)
};

// Counts its per-frame updates and keeps updating while asked.
class UpdatingNode : public SgNode
{
    DECLARE_RTCLASS(UpdatingNode)
public:
    int Update(int elapsed, int now) override;

    std::vector<int> elapsed;
    bool keepGoing = false;
};

// The host, world, landscape, server and classes for one test; a scene
// graph made under them; the timer's frame time pinned.
class SceneTest : public ::testing::Test
{
protected:
    SceneTest();
    ~SceneTest() override;

    // A new node of type T named name under parent (the root when null).
    template <class T>
    T* Add(const char* name, SgNode* parent = nullptr)
    {
        T* node = new T;
        node->SetName(name);
        (parent ? parent : scene->GetRoot())->AddChild(node);
        return node;
    }
    void SetTime(uint32_t ms);
    void ExpectValid() { EXPECT_TRUE(scene->Validate()); }

    FakeHost host;
    FakeWorld world;
    FakeServer server;
    FakeLandscape* landscape = nullptr;
    std::unique_ptr<SceneGraph> scene;
    ServerHost* m_previousHost = nullptr;
    uint32_t m_savedTime = 0;
};

// The names of the nodes, in order.
std::vector<std::string> Names(const std::vector<SgNode*, KernelAllocator<SgNode*>>& nodes);
std::vector<std::string> Names(const SceneNodeList& nodes);

}  // namespace test
