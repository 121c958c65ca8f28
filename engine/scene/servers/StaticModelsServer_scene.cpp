// The static scene: every item's model packed into the shared vertex and
// index buffers, and the drawing of passes and models from them.
//
// BuildStaticScene places the models first (a pure pass over the counts that
// decides each model's buffers and offsets), creates the buffers at their
// final sizes, then prepares and copies each model by its recorded
// placement in one pass, so placing and filling cannot disagree.
#include "scene/servers/StaticModelsServer.h"

#include "core/Client.h"
#include "core/Log.h"
#include "gsmodel/GSModel.h"
#include "plugins/RenderDevice.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"

namespace {

float NPatchLevel()
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    return client ? client->NPatchLevel.GetFloat() : 0.0f;
}

int AlphaTestWorld()
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    return client ? client->alphaTestWorld.GetInt() : 0;
}

const float kBlendedBelow = 0.6f;

}  // namespace

void StaticModelsServer::ReleaseBuffers()
{
    RenderDevice* device = ServerRenderDevice();
    for (int i = 0; i < m_vertexBufferCount; ++i)
        if (m_vertexBuffers[i] >= 0 && device)
            device->ReleaseVertexBuffer(&m_vertexBuffers[i]);
    for (int i = 0; i < m_indexBufferCount; ++i)
        if (m_indexBuffers[i] >= 0 && device)
            device->ReleaseIndexBuffer(&m_indexBuffers[i]);
    for (int& id : m_vertexBuffers)
        id = -1;
    for (int& id : m_indexBuffers)
        id = -1;
    m_vertexBufferCount = 0;
    m_indexBufferCount = 0;
    m_currentVertexBuffer = 0;
    m_currentIndexBuffer = 0;
}

void StaticModelsServer::ClearScene()
{
    ReleaseBuffers();
    for (SceneEntry& entry : m_scene)
        entry.placement = Placement();
}

void StaticModelsServer::AbandonScene(const CStr& reason)
{
    KLOG(LOG_LEVEL_INFO, CStr("StaticScene: ") + reason + "; the static scene stays empty");
    ClearScene();
}

// The placement: a model that overflows the current buffer starts the next
// one, even when later, smaller models would still fit. It reads only the
// counts kept with the items, so the buffers are made at their final sizes
// before anything is written and no model's record is fetched twice. The
// refusals are logged once the fill has confirmed those counts.
void StaticModelsServer::PlaceModels(int& lastVertices, int& lastIndices, Refusals& refusals)
{
    int v = 0, x = 0, vertexBuffers = 0, indexBuffers = 0;
    for (int id = 0; id < GetItemCount(); ++id)
    {
        SceneEntry& entry = m_scene[size_t(id)];
        int64_t vertices = entry.size.vertices;
        int64_t indices = entry.size.indices;
        if (vertices > kBufferCapacity || indices > kBufferCapacity)
        {
            refusals.push_back(CStr("StaticScene: model ") + GetItemName(id) + " has " + CStr((long long)vertices) +
                               " vertices and " + CStr((long long)indices) +
                               " indices, more than one buffer holds (65536); it is not drawn");
            continue;
        }
        int vb = vertexBuffers - 1, firstVertex = v;
        int ib = indexBuffers - 1, firstIndex = x;
        if (!vertexBuffers || v + vertices > kBufferCapacity)
            vb = vertexBuffers, firstVertex = 0;
        if (!indexBuffers || x + indices > kBufferCapacity)
            ib = indexBuffers, firstIndex = 0;
        if (vb >= kMaxVertexBuffers || ib >= kMaxIndexBuffers)
        {
            refusals.push_back(CStr("StaticScene: no buffer left for model ") + GetItemName(id) +
                               " (4 vertex and 6 index buffers are full); it is not drawn");
            continue;
        }
        Placement& placement = entry.placement;
        placement.vertexBuffer = vb;
        placement.indexBuffer = ib;
        placement.firstVertex = firstVertex;
        placement.firstIndex = firstIndex;
        vertexBuffers = vb + 1;
        indexBuffers = ib + 1;
        v = firstVertex + int(vertices);
        x = firstIndex + int(indices);
    }
    m_vertexBufferCount = vertexBuffers;
    m_indexBufferCount = indexBuffers;
    lastVertices = v;
    lastIndices = x;
}

bool StaticModelsServer::CreateBuffers(RenderDevice* device, int lastVertices, int lastIndices)
{
    for (int i = 0; i < m_vertexBufferCount; ++i)
    {
        int size = i + 1 < m_vertexBufferCount ? kBufferCapacity : lastVertices;
        m_vertexBuffers[i] = device->CreateResource(kVertexFormat, size, CStr("ModelMesh"), 0);
        if (m_vertexBuffers[i] < 0)
            return false;
    }
    for (int i = 0; i < m_indexBufferCount; ++i)
    {
        int size = i + 1 < m_indexBufferCount ? kBufferCapacity : lastIndices;
        m_indexBuffers[i] = device->CreateIndexBuffer(size, 0);
        if (m_indexBuffers[i] < 0)
            return false;
    }
    return true;
}

// The buffers are locked one after the other, in item order.
bool StaticModelsServer::LockFor(RenderDevice* device, const Placement& placement, SceneLocks& locks)
{
    if (placement.vertexBuffer != locks.vertexBuffer)
    {
        if (locks.vertexBuffer >= 0)
            device->UnlockBuffer(m_vertexBuffers[locks.vertexBuffer]);
        locks.vertexBuffer = placement.vertexBuffer;
        locks.vertices =
            static_cast<unsigned char*>(device->LockVertexBuffer(m_vertexBuffers[locks.vertexBuffer], 0, nullptr, 0));
        if (!locks.vertices)
        {
            locks.vertexBuffer = -1;
            return false;
        }
    }
    if (placement.indexBuffer != locks.indexBuffer)
    {
        if (locks.indexBuffer >= 0)
            device->UnlockIndexBuffer(m_indexBuffers[locks.indexBuffer]);
        locks.indexBuffer = placement.indexBuffer;
        locks.indices = device->LockIndexBuffer(m_indexBuffers[locks.indexBuffer], 0, nullptr, 0);
        if (!locks.indices)
        {
            locks.indexBuffer = -1;
            return false;
        }
    }
    return true;
}

// One pass in item order: each model is prepared at its place and copied
// straight into the locked buffers while its record is still in the cache
// (a pass that prepared every model and a second that copied them fetched
// every record twice once the scene outgrew the cache).
StaticModelsServer::SceneResult StaticModelsServer::FillBuffers(RenderDevice* device)
{
    SceneLocks locks;
    SceneResult result = SCENE_DONE;
    int count = GetItemCount();
    for (int id = 0; id < count && result == SCENE_DONE; ++id)
    {
        if (m_progress)
            m_progress(id * 100 / count, m_progressUser);
        // Also a model left out: one that changed may fit now.
        const SceneEntry& entry = m_scene[size_t(id)];
        GSModel* model = entry.model;
        const ModelSize size = SizeOf(*model);
        const Placement& placement = entry.placement;
        if (size.vertices != entry.size.vertices || size.indices != entry.size.indices)
            result = SCENE_RESIZED;
        else if (placement.vertexBuffer < 0)
            continue;
        else if (!LockFor(device, placement, locks))
            result = SCENE_NO_LOCK;
        else if (!model->CheckModelling(GetItemName(id).c_str(), placement.firstVertex, placement.firstIndex))
        {
            KLOG(LOG_LEVEL_ERROR, CStr("StaticScene: error preparing model ") + GetItemName(id));
            result = SCENE_NOT_PREPARED;
        }
        else
            model->CopyToBuffers(locks.vertices + size_t(placement.firstVertex) * kVertexBytes,
                                 locks.indices + placement.firstIndex);
    }
    if (locks.vertexBuffer >= 0)
        device->UnlockBuffer(m_vertexBuffers[locks.vertexBuffer]);
    if (locks.indexBuffer >= 0)
        device->UnlockIndexBuffer(m_indexBuffers[locks.indexBuffer]);
    return result;
}

StaticModelsServer::ModelSize StaticModelsServer::SizeOf(const GSModel& model)
{
    ModelSize size;
    size.vertices = model.GetVertexCount();
    size.indices = int64_t(model.GetTriangleCount()) * 3;
    return size;
}

StaticModelsServer::SceneResult StaticModelsServer::BuildOnce()
{
    ClearScene();
    RenderDevice* device = ServerRenderDevice();
    if (!device)
    {
        AbandonScene("no render device");
        return SCENE_FAILED;
    }
    // The last buffers are sized exactly to what they hold.
    int lastVertices = 0, lastIndices = 0;
    Refusals refusals;
    PlaceModels(lastVertices, lastIndices, refusals);
    bool created = CreateBuffers(device, lastVertices, lastIndices);
    SceneResult result = created ? FillBuffers(device) : SCENE_FAILED;
    if (result != SCENE_RESIZED)
        for (const CStr& refusal : refusals)
            KLOG(LOG_LEVEL_INFO, refusal);
    if (!created)
        AbandonScene("cannot create the scene's buffers");
    else if (result == SCENE_NO_LOCK)
        AbandonScene("a buffer lock answered no memory");
    else if (result != SCENE_DONE)
    {
        // Logged where it failed (a resize is not a failure); the scene
        // has no buffers.
        ClearScene();
    }
    return result;
}

bool StaticModelsServer::BuildStaticScene()
{
    m_sceneBuilt = true;
    SceneResult result = BuildOnce();
    if (result == SCENE_RESIZED)
    {
        // A model changed after it was read (through the pointer 0x4009
        // hands out): the counts are taken from the models again, and the
        // scene is placed by them as if they had been read so.
        for (int id = 0; id < GetItemCount(); ++id)
            m_scene[size_t(id)].size = SizeOf(*m_scene[size_t(id)].model);
        result = BuildOnce();
    }
    return result == SCENE_DONE;
}

// ---- drawing

void StaticModelsServer::CheckTessellation(RenderDevice* device)
{
    if (m_tessellation && (NPatchLevel() < 1.0f || device->GetMaxNPatchLevel() < 1.0f))
        m_tessellation = false;
}

void StaticModelsServer::BeginPass(RenderDevice* device, const StaticModelPassParams* pass)
{
    static const StaticModelPassParams kDefaults;
    const StaticModelPassParams& p = pass ? *pass : kDefaults;
    device->SetAlphaTestRef(AlphaTestWorld());
    device->SetSamplerState(0, 1, p.samplers[0]);
    device->SetSamplerState(0, 2, p.samplers[1]);
    device->SetSamplerState(1, 1, p.samplers[2]);
    device->SetSamplerState(1, 2, p.samplers[3]);
    device->SetDeviceStateD(1);
    device->SetCullMode(2, 0);
    device->SetTexture(1, -1, -1.0);
    m_currentVertexBuffer = 0;
    m_currentIndexBuffer = 0;
    device->SetVertexBuffer(m_vertexBuffers[0]);
    device->SetIndexBuffer(m_indexBuffers[0], 0);
    device->SetDeviceStateE(0);
    if (!pass || pass->keepBlendMode == 0)
        device->SetBlendMode(2, 0);
    if (pass)
        m_tessellation = pass->tessellationAllowed;
    CheckTessellation(device);
    device->SetAlphaTestRef(80);
}

void StaticModelsServer::EndPass(RenderDevice* device, const StaticModelPassParams* pass)
{
    device->SetAlphaTestRef(0);
    device->RestoreDeviceStateD();
    if (!pass || pass->keepBlendMode == 0)
        device->SetBlendMode(0, 0);
    m_tessellation = true;
    CheckTessellation(device);
    device->RestoreDeviceStateE();
}

void StaticModelsServer::DrawModel(RenderDevice* device, int id, const StaticModelRenderRecord& params)
{
    const Placement* placement = GetPlacement(id);
    if (!placement || placement->vertexBuffer < 0 || !params.matrix)
        return;
    if (placement->vertexBuffer != m_currentVertexBuffer)
    {
        m_currentVertexBuffer = placement->vertexBuffer;
        device->SetVertexBuffer(m_vertexBuffers[m_currentVertexBuffer]);
    }
    if (placement->indexBuffer != m_currentIndexBuffer)
    {
        m_currentIndexBuffer = placement->indexBuffer;
        device->SetIndexBuffer(m_indexBuffers[m_currentIndexBuffer], 0);
    }
    device->SetCullMode(params.mode, 0);
    bool blended = params.fade < kBlendedBelow;
    if (blended)
        device->SetDeviceStateB(2);
    RenderMaterial material = {{1, 1, 1, params.fade}, {1, 1, 1, params.fade}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
    device->SetMaterial(material);
    bool tessellated = m_tessellation && m_items[size_t(id)].params[STATIC_FLAG_TESSELLATE] != 0;
    if (tessellated)
        device->SetNPatchLevel(NPatchLevel(), 0);
    GetModel(id)->Render(*params.matrix);
    if (tessellated)
        device->SetNPatchLevel(0, 0);
    if (blended)
        device->RestoreDeviceStateB();
}

void StaticModelsServer::RenderItem(int id, void* params)
{
    if (m_stats)
        m_stats->Start();
    if (!m_sceneBuilt)
        BuildStaticScene();
    if (RenderDevice* device = ServerRenderDevice())
    {
        if (id == -2)
            BeginPass(device, static_cast<const StaticModelPassParams*>(params));
        else if (id == -3)
            EndPass(device, static_cast<const StaticModelPassParams*>(params));
        else if (id >= 0 && params)
            DrawModel(device, id, *static_cast<const StaticModelRenderRecord*>(params));
    }
    if (m_stats)
        m_stats->Stop();
}
