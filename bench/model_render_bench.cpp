// The animated models server's main pass over far nodes: 1,000 and 5,000
// nodes of one unit (eight static meshes of 300 triangles, one material
// with a shader; the pass queues at most 5,000 meshes) at 600 units, drawn as impostors (the nodes allow them)
// against the same nodes drawn as meshes (they do not), on the recording
// device with recording off, which still answers every call. Prints the
// time and the draw calls of each and the ratios; at 5,000 the impostor
// pass should be at least 5 times faster with at most 1/50 of the calls.
#include "BenchTiming.h"

#include "models/AnimatedModel.h"
#include "models/AnimatedModelInstance.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/NameIndexRegistry.h"
#include "scene/SgNode.h"
#include "scene/servers/AnimatedModelsServer.h"
#include "scene/servers/ServerHost.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using bench::Best;

class CountingDevice : public RecordingRenderDevice
{
public:
    void DrawIndexed(int kind, int base, int count, int first, int primitives) override
    {
        ++draws;
        RecordingRenderDevice::DrawIndexed(kind, base, count, first, primitives);
    }
    void DrawIndexedRange(int kind, ShaderEffect* effect, int base, int count, int first, int primitives) override
    {
        ++draws;
        RecordingRenderDevice::DrawIndexedRange(kind, effect, base, count, first, primitives);
    }
    void DrawIndexedDynamic(int kind, int base, int count, int first, int primitives) override
    {
        ++draws;
        RecordingRenderDevice::DrawIndexedDynamic(kind, base, count, first, primitives);
    }
    long draws = 0;
};

class BenchHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return &device; }
    SceneWorld* GetWorld() override { return nullptr; }
    NameIndexRegistry* GetStatistics() override { return &statistics; }
    SceneServers& GetServers() override { return servers; }

    CountingDevice device;
    NameIndexRegistry statistics;
    SceneServers servers;
};

class BenchNode : public SgNode
{
public:
    bool GetPropertyRaw(int id, void* value) override
    {
        if (id == 0x2203)
        {
            SkinSelection* p = &selection;
            std::memcpy(value, &p, sizeof p);
            return true;
        }
        if (id == 0x2210)
        {
            std::memcpy(value, &allowed, 1);
            return true;
        }
        return SgNode::GetPropertyRaw(id, value);
    }
    uint8_t allowed = 1;
    SkinSelection selection;
};

class BenchServer : public AnimatedModelsServer
{
public:
    int Add(AnimatedModelItem* item)
    {
        m_items.push_back(ResourceItem(item, CStr(""), CStr(""), CStr("unit")));
        return static_cast<int>(m_items.size()) - 1;
    }
};

AnimatedModel* UnitModel(RenderDevice& device)
{
    const int meshes = 1, vertices = 200, triangles = 300;
    AnimatedModel* model = new AnimatedModel;
    MaterialSet set(1);
    set[0].shaderName = "unit";
    set[0].shader = device.LoadShader("data/shaders/unit.fx", 1);
    model->m_skins.push_back(set);
    model->m_meshes = new ModelMesh[meshes];
    model->m_meshCount = meshes;
    for (int i = 0; i < meshes; ++i)
    {
        ModelMesh& m = model->m_meshes[i];
        m.m_type = MESH_STATIC;
        m.m_index = i;
        m.m_materialSets = &model->m_skins;
        m.m_vertexFormat = VERTEX_XYZNT1;
        m.m_stride = 32;
        m.m_vertexCount = vertices;
        m.m_drawIndexCount = triangles * 3;
        m.m_triangleCount = triangles;
        m.m_vertexBuffer = device.CreateMeshVertexBuffer(VERTEX_XYZNT1, vertices);
        m.m_indexBuffer = device.CreateMeshIndexBuffer(triangles * 3);
    }
    model->m_boxMax = CVector(1, 2, 1);
    model->m_boxMin = CVector(-1, 0, -1);
    return model;
}

}  // namespace

int main()
{
    BenchHost host;
    SetServerHost(&host);
    AnimatedModel::SetRenderDevice(&host.device);
    host.device.SetRecording(false);
    host.device.SetFormatStride(21, 20);
    std::unique_ptr<BenchServer> server(new BenchServer);
    server->Init();
    AnimatedModelItem* item = new AnimatedModelItem;
    item->m_models[0] = UnitModel(host.device);
    item->m_lodCount = 1;
    item->m_useImpostors = true;
    item->m_impostorTexture = host.device.CreateTexture("$ImpostorTex.unit", 256, 256, 1);
    item->m_impostorVertices = host.device.CreateResource(21, 240, CStr("Impostors"), 0);
    item->m_impostorIndices = host.device.CreateIndexBuffer(360, 0);
    int id = server->Add(item);

    std::printf("model_render_bench: main pass over far nodes (one mesh each), best of 40\n");
    for (int count : {1000, 5000})
    {
        std::vector<std::unique_ptr<BenchNode>> nodes;
        std::vector<SgNode*> list;
        for (int i = 0; i < count; ++i)
        {
            BenchNode* node = new BenchNode;
            node->m_itemId = id;
            float angle = float(i) * 0.01f;
            node->m_worldPosition = CVector(600 * std::cos(angle), 0, 600 * std::sin(angle));
            node->m_worldMatrix.m[3][0] = node->m_worldPosition.x;
            node->m_worldMatrix.m[3][2] = node->m_worldPosition.z;
            AnimatedModel* model = item->m_models[0];
            for (uint32_t m = 0; m < model->m_meshCount; ++m)
                node->selection.meshes.push_back(&model->m_meshes[m]);
            nodes.emplace_back(node);
            list.push_back(node);
        }
        auto pass = [&](bool impostors, long& draws) {
            for (auto& node : nodes)
                node->allowed = impostors ? 1 : 0;
            host.device.draws = 0;
            server->RenderNodes(list.data(), count, NodePassParams());
            host.statistics.ResetLines();
            draws = host.device.draws;
        };
        long impostorDraws = 0, meshDraws = 0;
        double impostorMs = Best(40, [&] { pass(true, impostorDraws); });
        double meshMs = Best(40, [&] { pass(false, meshDraws); });
        std::printf("  %5d nodes: impostors %8.3f ms, %6ld draws; meshes %8.3f ms, %6ld draws\n", count, impostorMs,
                    impostorDraws, meshMs, meshDraws);
        std::printf("  %5d nodes: impostor pass %.1fx faster than meshes, %.4f of their draw calls\n", count,
                    meshMs / impostorMs, double(impostorDraws) / double(meshDraws > 0 ? meshDraws : 1));
    }
    server.reset();
    AnimatedModel::SetRenderDevice(nullptr);
    SetServerHost(nullptr);
    return 0;
}
