// Impostors: far models drawn as quads turned towards the camera about the
// vertical axis, textured with one of 25 pictures of the model taken in
// advance into a 256 x 256 texture (5 x 5 cells of 51 pixels, picture k
// showing the model turned by 14.4 k degrees).
//
// BuildImpostors takes the pictures of every item that has an impostor,
// when the world says the pictures no longer match its lighting; the main
// pass draws the impostors it queued, sorted by item, in batches of at most
// 60 quads, each placed and given its picture by one four-float constant
// from vertex-program register 20.
#include "scene/servers/AnimatedModelsServer.h"

#include "models/AnimatedModelInstance.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "plugins/RenderDevice.h"
#include "scene/NameIndexRegistry.h"
#include "scene/SceneWorld.h"
#include "scene/SgNode.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>
#include <cmath>

namespace {

const float kPi = 3.14159265358979f;
const int kViews = 25;
const int kCell = 51;
const int kAtlasSide = 256;
const int kBatch = 60;
const int kConstantRegister = 20;
const float kMinHeight = 0.01f;
const float kMaxHalfAngle = 1.5f;

void AddStatLine(const CStr& line)
{
    ServerHost* host = GetServerHost();
    if (NameIndexRegistry* statistics = host ? host->GetStatistics() : nullptr)
        statistics->AddLine(line);
}

uint32_t RealTime()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? timer->GetRealTime() : 0;
}

}  // namespace

namespace {

// The directions at which the pictures change, k × 2π / 25 for k = 0 .. 24.
struct SectorBounds
{
    float x[kViews], y[kViews];
    SectorBounds()
    {
        for (int k = 0; k < kViews; ++k)
        {
            double angle = k * 6.283185307179586 / kViews;
            x[k] = static_cast<float>(std::cos(angle));
            y[k] = static_cast<float>(std::sin(angle));
        }
    }
};
const SectorBounds kBounds;

// Whether the direction (x, y), at angle a in [0, 2π), has a ≥ bound k
// (k ≥ 1). Within one half-turn the cross product orders the angles.
bool AtOrPast(float x, float y, int k)
{
    bool boundInUpperHalf = 2 * k < kViews;
    if (y < 0 && boundInUpperHalf)
        return true;
    if (y >= 0 && !boundInUpperHalf)
        return false;
    return kBounds.x[k] * y - kBounds.y[k] * x >= 0;
}

}  // namespace

int AnimatedModelsServer::ImpostorViewIndex(const CVector& eye, const CVector& position, const CMatrix& world)
{
    // The eye's bearing a from the node, less the node's own heading, in
    // [0, 2π): a = atan2(E.x - P.x, -(E.z - P.z)) - atan2(M[0][2], M[2][2]).
    // Its picture is 1 + floor(a × 25 / 2π), modulo 25. The difference of
    // the two angles is the angle of the first direction turned back by
    // the second; its 25th of a turn is found by comparing it with the
    // sector bounds, which costs no trigonometry per node.
    float y1 = eye.x - position.x, x1 = -(eye.z - position.z);
    float y2 = world.m[0][2], x2 = world.m[2][2];
    float x = x1 * x2 + y1 * y2;
    float y = y1 * x2 - x1 * y2;
    if (!(x != 0 || y != 0))
        return 1;  // no direction: angle 0
    int lo = 0, hi = kViews - 1;  // the sector is in [lo, hi]
    while (lo < hi)
    {
        int mid = (lo + hi + 1) / 2;
        if (AtOrPast(x, y, mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return (1 + lo) % kViews;
}

int AnimatedModelsServer::BuildImpostors()
{
    RenderDevice* device = ServerRenderDevice();
    SceneWorld* world = ServerWorld();
    if (world)
        world->SetImpostorsValid(true);
    m_failedImpostors.clear();
    if (!device)
        return 0;
    bool beganScene = false;
    if (!device->IsInScene())
        beganScene = device->BeginScene();
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    device->SetBlendMode(0, 0);
    device->SetCullMode(2, 0);
    device->SetAlphaTestRef(client ? client->alphaTestWorld.GetInt() : 32);
    device->SetDepthTest(1, 0);
    device->SetFogMode(0, 0);
    for (int i = 0; i < 8; ++i)
        device->ResetTextureStage(i);
    UpdateFrameConstants();

    int hack = device->CreateRenderTexture("$TmpTexHack", kAtlasSide, kAtlasSide, 0);
    int target = device->CreateRenderTexture("$ImpostorTmpTex", kAtlasSide, kAtlasSide, 0);
    CMatrix savedView = device->GetViewMatrix();
    CMatrix savedProjection = device->GetProjectionMatrix();
    const float halfView = kPi / 16;

    for (ResourceItem& record : m_items)
    {
        AnimatedModelItem* item = static_cast<AnimatedModelItem*>(record.payload);
        if (!item || !item->m_useImpostors || item->m_lodCount == 0 || !item->m_models[0])
            continue;
        AnimatedModel* model = item->m_models[0];
        // A flat model would divide by zero, and a wide low one would turn
        // the horizontal field of view past a half turn.
        float h = std::max(model->m_boxMax.y - model->m_boxMin.y, kMinHeight);
        float w = model->m_boxMax.x - model->m_boxMin.x;
        float d = model->m_boxMax.z - model->m_boxMin.z;
        float c = item->m_impostorBase + h / 2;
        CMatrix view;
        view.LookAt(CVector(0, c, -(h / 2) / std::tan(halfView)), CVector(0, c, 0), CVector(0, 1, 0));
        CMatrix projection;
        for (auto& row : projection.m)
            for (float& e : row)
                e = 0;
        float angle = std::min(std::sqrt(w * w + d * d) / h * halfView, kMaxHalfAngle);
        projection.m[0][0] = 1.0f / std::tan(angle);
        projection.m[1][1] = 1.0f / std::tan(halfView);
        projection.m[2][2] = 1.0002f;
        projection.m[2][3] = 1.0f;
        projection.m[3][2] = -1.0002f;
        device->SetCameraMatrix(view);
        device->SetViewMatrix(view);
        device->SetProjectionMatrix(projection);
        if (device->BeginRenderToTexture(hack, 1))
        {
            device->Clear(RENDER_CLEAR_COLOUR, 0);
            device->EndRenderToTexture();
        }
        if (!device->BeginRenderToTexture(target, 1))
        {
            // The atlas keeps its old pictures; the item's far nodes are
            // drawn as meshes until the next build.
            KLOG(LOG_LEVEL_INFO, CStr("ServerAnimatedModels: cannot draw the impostor of ") + record.name);
            m_failedImpostors.insert(item);
            continue;
        }
        device->Clear(RENDER_CLEAR_COLOUR | RENDER_CLEAR_DEPTH, 0);
        for (int k = 0; k < kViews; ++k)
            DrawImpostorView(model, 14.4f * k, kCell * (k % 5), kCell * (k / 5));
        device->EndRenderToTexture();
        device->CopyTexture(item->m_impostorTexture, target);
    }

    if (beganScene)
        device->EndScene();
    device->SetCameraMatrix(savedView);
    device->SetViewMatrix(savedView);
    device->SetProjectionMatrix(savedProjection);
    device->ReleaseTexture(&hack);
    device->ReleaseTexture(&target);
    return 0;
}

void AnimatedModelsServer::DrawImpostorView(AnimatedModel* model, float angle, int left, int top)
{
    RenderDevice* device = ServerRenderDevice();
    if (!device || !model)
        return;
    device->SetViewport(left, top, kCell, kCell, 0.0f, 1.0f);
    float r = angle * 0.017453292f;
    CMatrix rotation;
    for (auto& row : rotation.m)
        for (float& e : row)
            e = 0;
    rotation.m[0][0] = std::cos(r);
    rotation.m[0][2] = -std::sin(r);
    rotation.m[2][0] = std::sin(r);
    rotation.m[2][2] = std::cos(r);
    rotation.m[1][1] = 1;
    rotation.m[3][3] = 1;
    AnimatedModelInstance* instance = new AnimatedModelInstance;
    if (!instance)
        return;
    instance->Init(model);
    instance->SetAction(0);
    device->SetWorldMatrix(rotation);
    for (uint32_t i = 0; i < model->m_meshCount; ++i)
    {
        ModelMesh& mesh = model->m_meshes[i];
        if (mesh.m_bone < 0)
            continue;
        ShaderEffect* shader = model->ApplyMaterial(mesh.GetMaterial(0));
        DrawImpostorMesh(instance, &mesh, shader);
    }
    device->ResetWorldMatrix(1);
    instance->Release();
    delete instance;
}

int AnimatedModelsServer::DrawImpostorMesh(AnimatedModelInstance* instance, const ModelMesh* mesh,
                                           ShaderEffect* effect)
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    bool timed = client && client->g_renderMeshesDebug.GetBool();
    uint32_t start = timed ? RealTime() : 0;
    DrawMeshGeometry(instance, mesh, effect);
    if (!timed)
        return 1;
    uint32_t end = RealTime();
    if (end < start || end - start <= 10)
        return 1;
    CStr ms = StrFormat("%u", end - start);
    AnimatedModel* model = instance ? instance->GetModel() : nullptr;
    if (model)
        KLOG(LOG_LEVEL_INFO, CStr("Critical render time for mesh of impostor '") + model->m_folder + "/" +
                                 model->m_fileName + "': " + ms + " ms");
    else
        KLOG(LOG_LEVEL_INFO, CStr("Critical render time for mesh of unknown impostor: ") + ms + " ms");
    return 1;
}

void AnimatedModelsServer::QueueImpostor(SgNode* node, AnimatedModelItem* item, const CVector& eye)
{
    m_impostorQueue.push_back(ImpostorRecord{node, item->m_models[0], item});
    const CVector& p = node->m_worldPosition;
    float scale = node->GetScale().x;
    int viewIndex = ImpostorViewIndex(eye, p, node->m_worldMatrix);
    ImpostorConstant c;
    c.v[0] = p.x;
    c.v[1] = item->m_impostorBase * scale + p.y;
    c.v[2] = p.z;
    c.v[3] = static_cast<float>(viewIndex) + 100.0f * std::trunc(100.0f * scale);
    m_impostorData.push_back(c);
    m_impostorKeys.push_back(node->m_itemId);
}

void AnimatedModelsServer::DrawImpostors(int count)
{
    RenderDevice* device = ServerRenderDevice();
    if (!device || count <= 0)
        return;
    m_impostorOrder.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        m_impostorOrder[size_t(i)] = i;
    const int32_t* keys = m_impostorKeys.data();
    auto byItem = [keys](int32_t a, int32_t b) { return keys[a] < keys[b]; };
    // Nodes of one item often arrive together; then there is nothing to
    // sort and no buffer to take for it.
    if (!std::is_sorted(m_impostorOrder.begin(), m_impostorOrder.end(), byItem))
        std::stable_sort(m_impostorOrder.begin(), m_impostorOrder.end(), byItem);
    AddStatLine(CStr("impostors = ") + StrFormat("%d", count));

    device->SetCullMode(0, 0);
    CMatrix view = device->GetViewMatrix();
    CMatrix viewProjection = view * device->GetProjectionMatrix();
    if (m_impostorVS)
    {
        m_impostorVS->SetMatrix(m_impostorVS->GetConstant("mViewProj"), viewProjection);
        m_impostorVS->SetVector(m_impostorVS->GetConstant("g_FogTerm"), m_shared[20 - kSharedFirst]);
        float yaw = 0, pitch = 0, roll = 0;
        view.GetEulerAngles(yaw, pitch, roll);
        CMatrix billboard;
        MatrixFromEulerAngles(billboard, -yaw, 0, 0);
        billboard.m[1][1] = 1;
        billboard.m[3][3] = 1;
        m_impostorVS->SetMatrix(m_impostorVS->GetConstant("mBillboard"), billboard);
        m_impostorVS->Begin();
    }
    if (m_impostorPS)
        m_impostorPS->Begin();
    device->SetTextureStageOp(0, 1, 1);
    device->SetTextureStageOp(0, 2, 1);
    device->SetBlendMode(0, 0);
    device->SetAlphaTestRef(5);

    ImpostorConstant constants[kBatch];
    int draws = 0;
    int i = 0;
    while (i < count)
    {
        const ImpostorRecord& first = m_impostorQueue[size_t(m_impostorOrder[size_t(i)])];
        int end = i + 1;
        while (end < count && m_impostorQueue[size_t(m_impostorOrder[size_t(end)])].model == first.model)
            ++end;
        AnimatedModelItem* item = first.item;
        device->SetTexture(0, item->m_impostorTexture, -1.0);
        device->SetVertexBuffer(item->m_impostorVertices);
        device->SetIndexBuffer(item->m_impostorIndices, 0);
        for (int batch = i; batch < end; batch += kBatch)
        {
            int n = std::min(kBatch, end - batch);
            for (int j = 0; j < n; ++j)
                constants[j] = m_impostorData[size_t(m_impostorOrder[size_t(batch + j)])];
            device->SetShaderConstant(kConstantRegister, reinterpret_cast<const float*>(constants), n);
            device->DrawIndexed(RENDER_TRIANGLE_LIST, 0, 4 * n, 0, 2 * n);
            ++draws;
        }
        i = end;
    }
    AddStatLine(CStr("impostors tris = ") + StrFormat("%d", 2 * count));
    AddStatLine(CStr("impostors dips = ") + StrFormat("%d", draws));
    device->SetBlendMode(0, 0);
}
