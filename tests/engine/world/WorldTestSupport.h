#pragma once
// World tests' fixture: an application frame with a recording render
// device, four named servers and a message-box record; a world over a
// recording landscape, set as the host's world, with its level description
// (the "Level" class registered while the test runs); node classes for
// prefabs.
#include "core/Kernel.h"
#include "landscape/Landscape.h"
#include "plugins/RecordingRenderDevice.h"
#include "support/TestSupport.h"
#include "scene/NameIndexRegistry.h"
#include "scene/SgNode.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"
#include "weather/Weather.h"
#include "core/OrientedBox.h"
#include "world/World.h"
#include "landscape/WorldHost.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace test {

// Named items; a sequence query (codes 0x3008, 0x3009) answers the value
// set for the item, or nothing when none is set.
class NamedServer : public ResourceServer
{
public:
    int AddItem(const char* fileRef, const char* name) override;
    bool QueryItem(int id, int code, void* out) override;
    bool Notify(int) override { return true; }
    void RenderItem(int, void*) override {}
    bool SaveServerFile(const char*) override { return true; }
    void LoadItemRefs(std::vector<ResourceItemRef, KernelAllocator<ResourceItemRef>>&) override {}

    // (item, code) -> the float written after the sequence.
    std::map<std::pair<int, int>, float> answers;
    std::vector<int> sequences;  // the sequence numbers asked
};

// Records the world's calls in one journal.
class RecordingLandscape : public Landscape
{
public:
    explicit RecordingLandscape(std::vector<std::string>* journal) : m_journal(journal) {}
    float GetHeightClamped(float x, float z, int ignored, int deep) override;
    void OnFrame() override { Record("landscape frame"); }
    void UpdateCollisionCells() override { Record("collision cells"); }
    void RenderMainPass(int arg) override { Record("main pass " + std::to_string(arg)); }
    void RenderWorld() override { Record("render world"); }
    void OnDeviceLost() override { Record("device lost"); }
    // With linkObstacles the box also becomes the landscape's own proxy.
    void AddStaticObstacleBox(const OrientedBox& box) override
    {
        boxes.push_back(box);
        if (linkObstacles)
            Landscape::AddStaticObstacleBox(box);
    }
    bool Load() override
    {
        Record("landscape load");
        return loads;
    }
    bool FinishLoad() override
    {
        Record("collision grid");
        return true;
    }
    void Unload() override { Record("landscape unload"); }
    bool CreateBlank(float height) override
    {
        Record("blank " + std::to_string(static_cast<int>(height)));
        return true;
    }
    void CreatePassCell(int col, int row) override
    {
        Record("pass cell " + std::to_string(col) + " " + std::to_string(row));
    }

    bool loads = true;
    bool linkObstacles = false;
    void LinkNodeToCollisionCells(SgNode* node) override { Record("collision link " + Name(node)); }
    void LinkNodeObstacle(SgNode* node) override { Record("obstacle " + Name(node)); }

    std::vector<OrientedBox> boxes;

    std::vector<std::string> heightCalls;

private:
    static std::string Name(SgNode* node) { return node->GetName().c_str(); }
    void Record(const std::string& line)
    {
        if (m_journal)
            m_journal->push_back(line);
    }
    std::vector<std::string>* m_journal;
};

class TestServerHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return &device; }
    SceneWorld* GetWorld() override { return world; }
    NameIndexRegistry* GetStatistics() override { return &statistics; }
    SceneServers& GetServers() override { return servers; }
    StatGroupRegistry* GetStatGroups() override { return &groups; }
    void ShowMessageBox(const CStr& title, const CStr& text, int a, int b) override
    {
        boxes.push_back(std::string(title.c_str()) + "|" + text.c_str() + "|" + std::to_string(a) + "|" +
                        std::to_string(b));
    }

    RecordingRenderDevice device;
    SceneWorld* world = nullptr;
    NameIndexRegistry statistics;
    SceneServers servers;
    StatGroupRegistry groups;
    std::vector<std::string> boxes;
};

class RecordingWorldHost : public WorldHost
{
public:
    explicit RecordingWorldHost(std::vector<std::string>* journal) : m_journal(journal) {}
    void UpdateServer(int arg) override { m_journal->push_back("server " + std::to_string(arg)); }
    void FlushNodeUpdates() override { m_journal->push_back("flush node updates"); }
    void RenderDynamicScene() override { m_journal->push_back("dynamic scene"); }
    void InitServer() override { m_journal->push_back("server init"); }
    Object* GetPlayerVehicle() override { return vehicle; }
    Object* vehicle = nullptr;
    dSpaceID GetRootSpace() override { return space; }
    bool LoadPlayerPassMap(const CStr& path) override
    {
        m_journal->push_back(std::string("pass map ") + path.c_str());
        return !marked.empty();
    }
    bool IsPlayerPassable(int i, int j) override { return marked.count({i, j}) > 0; }
    void FreePlayerPassMap() override { m_journal->push_back("pass map freed"); }

    std::set<std::pair<int, int>> marked;  // the pass map's marked cells; empty: no data

    dSpaceID space = nullptr;

private:
    std::vector<std::string>* m_journal;
};

// A weather that records its per-frame tick.
class RecordingWeather : public Weather
{
public:
    explicit RecordingWeather(std::vector<std::string>* journal) : m_journal(journal) {}
    void Tick(float, float) override
    {
        if (m_journal)
            m_journal->push_back("weather");
    }

private:
    std::vector<std::string>* m_journal;
};

// Makes weather the manager's current one (the manager owns it).
void InstallWeather(WeatherManager& manager, Weather* weather);

// A plain node kind for prefab files.
class PrefabTestNode : public SgNode
{
    DECLARE_RTCLASS(PrefabTestNode)
public:
    Object* Clone() override { return new PrefabTestNode(*this); }
};

// Counts its per-frame updates (the scene graph's updating nodes).
class CountingNode : public SgNode
{
    DECLARE_RTCLASS(CountingNode)
public:
    int Update(int elapsed, int now) override;
    int UpdateXForms(bool checkChanged, bool force) override
    {
        if (s_journal && s_recordXForms)
            s_journal->push_back("xforms " + std::string(GetName().c_str()));
        return SgNode::UpdateXForms(checkChanged, force);
    }
    static std::vector<std::string>* s_journal;
    static bool s_recordXForms;
};

class WorldTest : public ::testing::Test
{
protected:
    WorldTest();
    ~WorldTest() override;

    // Writes a file into the test's folder and answers its path.
    std::string Write(const std::string& name, const std::string& text);
    // Writes a level description whose LEVEL section holds the keys, in
    // their order, and answers its path.
    std::string WriteLevel(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keys);
    Level& LevelOf() { return *world->GetLevel(); }

    std::vector<std::string> journal;
    TestServerHost host;
    NamedServer models, projectors, lights, sprites;
    RecordingLandscape* landscape = nullptr;
    std::unique_ptr<World> world;
    ServerHost* m_previousHost = nullptr;
    TempDir m_temp;
};

}  // namespace test
