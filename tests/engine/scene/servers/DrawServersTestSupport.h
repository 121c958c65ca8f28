#pragma once
// Drawing servers' fixture: a fake application frame with the recording
// render device, statistics groups, UI text and line recording; a world of
// land size 3 whose roads record what they are asked to draw; a flat
// landscape that records its projected cells and sprites; a recording
// server in the animated models slot; a scene graph made under that host,
// its camera at the centre of the level and the timer's frame pinned.
#include "core/Client.h"
#include "core/Kernel.h"
#include "landscape/Landscape.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/NameIndexRegistry.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test {

class DrawLandscape : public Landscape
{
public:
    float GetHeightClamped(float x, float z, int mode, int flags) override;
    bool GetCellHeightRange(int x, int z, float& low, float& high) const override;
    void DrawProjectedCell(int x, int z, ShaderEffect* program) override;
    void DrawSprite(uint32_t colour, const CVector& position, const float scale[2], float angle) override;

    int size = 3;
    float height = 0;                  // flat ground
    std::vector<std::pair<float, float>> heightAsks;  // (x, z) of every GetHeightClamped
    std::vector<std::string>* journal = nullptr;  // "cell x z", "sprite ..."
    std::vector<std::string> cells;    // "x z" of every projected cell
    std::vector<ShaderEffect*> cellPrograms;
    std::vector<std::string> sprites;  // "colour x y z sx sz angle"
};

struct RoadCall
{
    std::vector<int32_t> cells;
    int pass = 0;
    // The filter's answers for the probes the test set, in order.
    std::vector<bool> kept;
};

class DrawWorld : public SceneWorld
{
public:
    int GetLandSize() override { return landSize; }
    CVector GetSunDirection() override { return CVector(0, -1, 0); }
    Landscape* GetLandscape() override { return landscape; }
    SceneGraph* GetSceneGraph() override { return scene; }
    uint32_t GetSpecularColor() override { return specular; }
    void DrawRoads(const int32_t* cells, int count, int pass, const SphereFilter* filter) override;

    int landSize = 3;
    Landscape* landscape = nullptr;
    SceneGraph* scene = nullptr;
    uint32_t specular = 0xFFFFFFFF;
    std::vector<std::pair<CVector, float>> probes;  // spheres handed to the road filter
    std::vector<RoadCall> roads;
};

class DrawHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return &device; }
    SceneWorld* GetWorld() override { return world; }
    NameIndexRegistry* GetStatistics() override { return &statistics; }
    SceneServers& GetServers() override { return servers; }
    StatGroupRegistry* GetStatGroups() override { return &groups; }
    void SelectUIFont(const CStr& face, float height, int style, int codePage) override;
    int DrawText(float x, float y, uint32_t colour, const CStr& text, int flags, int font) override;
    void DrawLine(const CVector& from, const CVector& to, uint32_t colour) override;

    RecordingRenderDevice device;
    DrawWorld* world = nullptr;
    NameIndexRegistry statistics;
    SceneServers servers;
    StatGroupRegistry groups;
    std::vector<std::string> texts;  // "font face height style page" and "text x y colour 'line'"
    struct Line
    {
        CVector from, to;
        uint32_t colour;
    };
    std::vector<Line> lines;
};

// Stands in the animated models slot: records every RenderNodes batch.
class RecordingModelsServer : public ResourceServer
{
public:
    int AddItem(const char*, const char*) override { return -1; }
    bool Notify(int) override { return true; }
    void RenderItem(int, void*) override {}
    int RenderNodes(SgNode** nodes, int count, NodePassParams pass) override;
    bool SaveServerFile(const char*) override { return true; }
    void LoadItemRefs(ItemRefs&) override {}

    struct Batch
    {
        std::vector<std::string> names;
        NodePassParams pass;
    };
    std::vector<Batch> batches;
    std::vector<std::string>* journal = nullptr;
};

class DrawServersTest : public ::testing::Test
{
protected:
    static constexpr int kFrame = 11;

    DrawServersTest();
    ~DrawServersTest() override;

    // A file of the text in the temporary folder; its "file:" reference.
    std::string File(const std::string& name, const std::string& text);
    // Every device call since the last Clear, as text.
    std::vector<std::string> Calls() const { return host.device.Log().Texts(); }
    void Clear() { host.device.Log().Clear(); }
    // The id the recording device gave the scene graph's shader file.
    int EffectId(const char* fileName) const;
    // Sets a console variable of the client from its text; the fixture
    // puts it back afterwards.
    void SetVar(ConsoleVar Client::*member, const char* value);
    // A node of type T under parent (the root when null), drawn this frame,
    // its sphere of radius 5 at centre, listed in cell (cellX, cellZ) of
    // its class unless cellX is -1.
    template <class T>
    T* Node(const char* name, const CVector& centre, int cellX, int cellZ, SgNode* parent = nullptr)
    {
        T* node = new T;
        node->SetName(name);
        (parent ? parent : scene->GetRoot())->AddChild(node);
        node->m_boundCentre = centre;
        node->m_boundRadius = 5;
        node->m_drawnFrame = kFrame;
        if (cellX >= 0)
            scene->GetCell(cellX, cellZ).lists[node->GetClass()->m_classId].push_back(node);
        return node;
    }
    // Rebuilds the ring table around the camera and marks every cell
    // visible.
    void MarkAllVisible();
    // The refusals every descriptor server makes, each with its log line:
    // a protocol other than "file", a file that is not there ("<cannotLoad>
    // path err: "), a file whose root is wrongRoot rather than the server's
    // ("<missing> path"), and a servers file naming that missing file
    // ("<cannotRead>file:path id = gone"). No item is added.
    void ExpectRefusedFiles(ResourceServer& server, const std::string& cannotLoad, const std::string& missing,
                            const std::string& wrongRoot, const std::string& cannotRead);
    // The bracket of a lit pass (lights, projectors), with nothing recorded
    // before it: -2 opens the projected pass and sets the lit states, stage
    // 0's sampler filter and mip as given; -3 gives them back, stage 0 to
    // filter 4 and mip 1; -4 records nothing; no device stack is left open.
    void ExpectLitPassBracket(ResourceServer& server, const std::string& stage0Filter, const std::string& stage0Mip);

    DrawHost host;
    DrawWorld world;
    DrawLandscape* landscape = nullptr;
    RecordingModelsServer models;
    std::unique_ptr<SceneGraph> scene;
    TempDir dir;
    KernelLog log;
    ServerHost* m_previousHost = nullptr;
    uint32_t m_savedFrame = 0;
    std::vector<std::pair<ConsoleVar Client::*, std::string>> m_savedVars;
    std::map<std::string, int> m_effects;
};

}  // namespace test
