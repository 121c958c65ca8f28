// The animated models server's passes: the main pass with its levels of
// detail and impostor choice, the silhouette, projector, point-light and
// contour passes, the alpha-blended pass nearest first, and the stencil
// shadow pass.
//
// A pass queues every mesh with its material into a server-owned queue
// (5000 records, reserved once), sorts an index array of it by shader, then
// by material, so that state changes group, and draws it. The shared shader
// values (time, wave, weather colours, fog) are refreshed once a pass and
// pushed into the first shader of the pass that has each.
#include "scene/servers/AnimatedModelsServer.h"

#include "models/AnimatedModelInstance.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "core/Timer.h"
#include "scene/SceneTerrain.h"
#include "plugins/RenderDevice.h"
#include "scene/NameIndexRegistry.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "scene/SgNode.h"
#include "scene/ShadowVolumes.h"
#include "scene/servers/MeshMaterialManager.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const int kPropInstance = 1;
const int kPropItemId = 0x1108;
const int kPropMeshes = 0x2203;
const int kPropImpostorAllowed = 0x2210;
const uint32_t kSlowDrawMs = 10;

// The order the shared values are pushed in.
const int kPushOrder[7] = {16, 17, 19, 18, 20, 14, 15};

Client* GetClient()
{
    return g_Kernel ? g_Kernel->GetClient() : nullptr;
}

void AddStatLine(const CStr& line)
{
    ServerHost* host = GetServerHost();
    if (NameIndexRegistry* statistics = host ? host->GetStatistics() : nullptr)
        statistics->AddLine(line);
}

int AlphaTestWorld()
{
    Client* client = GetClient();
    return client ? client->alphaTestWorld.GetInt() : 32;
}

// Without a timer this gives 0 at both ends of a measurement, so DrawModelMesh reports nothing.
uint32_t RealTime()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? timer->GetRealTime() : 0;
}

// Turns the low three bytes into components from 0 to 1, red first; the top byte is ignored.
// 0xFF8000 gives about (1, 0.502, 0).
CVector Unpack(uint32_t colour)
{
    const float k = 1.0f / 255.0f;
    return CVector(((colour >> 16) & 0xFF) * k, ((colour >> 8) & 0xFF) * k, (colour & 0xFF) * k);
}

// A material counts as alpha-tested when it has a texture and either no
// shader or a first pass that tests alpha.
bool IsAlphaTested(const ModelMaterial* material)
{
    if (!material || material->textures.empty())
        return false;
    if (!material->shader)
        return true;
    ShaderPassInfo info = {};
    return material->shader->GetPassInfo(0, &info) && info.alphaTest;
}

bool IsTreeShader(const ModelMaterial* material)
{
    if (!material || !material->shader)
        return false;
    ShaderPassInfo info = {};
    return material->shader->GetPassInfo(0, &info) && std::strncmp(info.name, "TreeTech", sizeof info.name) == 0;
}

int FirstTexture(const ModelMaterial* material)
{
    return material && !material->textures.empty() ? material->textures[0].textureId : -1;
}

// Points into the node's selection and copies nothing, so the result is good only while that
// selection lives. On null the passes skip the node.
const ModelVector<ModelMesh*>* NodeMeshes(SgNode* node)
{
    SkinSelection* selection = nullptr;
    if (!node->GetPropertyRaw(kPropMeshes, &selection) || !selection)
        return nullptr;
    return &selection->meshes;
}

}  // namespace

// The passes use this as their gate: a result means that m_models[0] exists and m_lodCount is at
// least 1, so clamping a level to m_lodCount - 1 cannot go below 0.
AnimatedModelItem* AnimatedModelsServer::NodeItem(SgNode* node) const
{
    if (!node)
        return nullptr;
    AnimatedModelItem* item = GetItem(node->m_itemId);
    // An item without a model cannot be drawn.
    return item && item->m_lodCount > 0 && item->m_models[0] ? item : nullptr;
}

// Refreshes the shared values and marks them all for pushing. Without a world the colours and
// distances keep their last values, while the time-based ones still change.
void AnimatedModelsServer::UpdateFrameConstants()
{
    SceneWorld* world = ServerWorld();
    if (world)
    {
        m_shared[16 - kSharedFirst] = Unpack(world->GetAmbientColor());
        m_shared[17 - kSharedFirst] = Unpack(world->GetDiffuseColor());
        m_shared[18 - kSharedFirst] = Unpack(world->GetPlantColor());
        m_shared[19 - kSharedFirst] = Unpack(world->GetSpecularColor());
        float start = 0, end = 0;
        if (SceneTerrain* landscape = world->GetLandscape())
            landscape->GetViewDistances(start, end);
        float f = world->GetReduceDistFactor();
        // The vector holds the scaled end, the inverse of the range and the scaled start. With f =
        // 0.5, start 100 and end 600 the span is 250 and the result (300, 0.004, 50). An empty
        // range stores 0 rather than dividing by zero.
        float span = f * end - f * start;
        m_shared[20 - kSharedFirst] = CVector(f * end, span != 0.0f ? 1.0f / span : 0.0f, f * start);
    }
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    float t = timer ? static_cast<float>(timer->m_seconds) : 0.0f;
    m_shared[14 - kSharedFirst] = CVector(t, 0, 0);
    // The pair moves round a circle of radius 0.01, once in pi seconds; at t = 0 it is (0, 0.01).
    m_shared[15 - kSharedFirst] = CVector(0.01f * std::sin(2 * t), 0.01f * std::cos(2 * t), 0);
    for (bool& dirty : m_sharedDirty)
        dirty = true;
}

// A value is marked clean once a shader has taken it, so later shaders are not given it until
// UpdateFrameConstants marks it again. One that the shader lacks stays marked for the next.
// Parameter 14 is a plain float, so just x is sent.
void AnimatedModelsServer::PushSharedValues(ShaderEffect* effect)
{
    for (int parameter : kPushOrder)
    {
        int i = parameter - kSharedFirst;
        if (!m_sharedDirty[i] || !effect->HasParameter(parameter))
            continue;
        if (parameter == 14)
            effect->SetParameterFloat(14, m_shared[i].x);
        else
            effect->SetParameterVector(parameter, m_shared[i]);
        m_sharedDirty[i] = false;
    }
}

// Binds the mesh's buffers by type and issues one draw. Bone-attached meshes are moved through the
// world matrix, skinned ones have their vertices copied into a dynamic buffer, and the rest are
// drawn from their own buffers as they are.
void AnimatedModelsServer::DrawMeshGeometry(const AnimatedModelInstance* instance, const ModelMesh* mesh,
                                            ShaderEffect* effect)
{
    RenderDevice* device = ServerRenderDevice();
    if (!device || !mesh)
        return;
    int baseVertex = mesh->m_vertexBuffer.first;
    switch (mesh->m_type)
    {
    case MESH_BONE_ATTACHED:
        // This push is paired with the pop after the draw. The early return in the switch belongs
        // to the skinned case, so the matrix stack stays balanced; a return added on this path
        // would have to pop first.
        device->PushWorldMatrix();
        device->MultiplyWorldMatrix(instance ? instance->GetBoneMatrix(mesh->m_bone) : CMatrix::Identity());
        device->SetMeshVertexBuffer(mesh->m_vertexBuffer);
        device->SetMeshIndexBuffer(mesh->m_indexBuffer, baseVertex);
        break;
    case MESH_SKINNED:
    {
        const uint8_t* source = instance ? instance->GetMeshVertices(mesh->m_index) : nullptr;
        if (!source)
            source = mesh->m_drawVertices;
        int buffer = device->GetDynamicBuffer(mesh->m_vertexFormat);
        // The lock overwrites baseVertex with the place of the vertices in the dynamic buffer, so
        // the index buffer has to be bound after it.
        void* room = device->LockDynamicBuffer(buffer, mesh->m_vertexCount, &baseVertex, 0);
        // No room this frame: the mesh is skipped rather than drawn from
        // memory the device never gave.
        if (!room)
            return;
        if (source)
            std::memcpy(room, source, size_t(mesh->m_vertexCount) * mesh->m_stride);
        device->UnlockBuffer(buffer);
        device->SetVertexBuffer(buffer);
        device->SetMeshIndexBuffer(mesh->m_indexBuffer, baseVertex);
        break;
    }
    default:
        device->SetMeshVertexBuffer(mesh->m_vertexBuffer);
        device->SetMeshIndexBuffer(mesh->m_indexBuffer, baseVertex);
        break;
    }
    int triangles = mesh->m_drawIndexCount / 3;
    if (effect)
    {
        PushSharedValues(effect);
        device->DrawIndexedRange(RENDER_TRIANGLE_LIST, effect, 0, mesh->m_vertexCount, mesh->m_indexBuffer.first,
                                 triangles);
    }
    else
        device->DrawIndexedDynamic(RENDER_TRIANGLE_LIST, 0, mesh->m_vertexCount, mesh->m_indexBuffer.first,
                                   triangles);
    if (mesh->m_type == MESH_BONE_ATTACHED)
        device->PopWorldMatrix();
}

// Draws one mesh and, with the debug option on, logs it if it took longer than kSlowDrawMs. The
// result is 1 in every case, even when nothing could be drawn.
int AnimatedModelsServer::DrawModelMesh(SgNode* node, const ModelMesh* mesh, ShaderEffect* effect)
{
    Client* client = GetClient();
    bool timed = client && client->g_renderMeshesDebug.GetBool();
    uint32_t start = timed ? RealTime() : 0;
    AnimatedModelInstance* instance = nullptr;
    if (node)
        node->GetPropertyRaw(kPropInstance, &instance);
    DrawMeshGeometry(instance, mesh, effect);
    if (!timed)
        return 1;
    uint32_t end = RealTime();
    // The first test keeps the unsigned subtraction from wrapping. A draw from 100 to 110 takes 10
    // ms and is not logged; one from 100 to 111 is.
    if (end < start || end - start <= kSlowDrawMs)
        return 1;
    CStr ms = StrFormat("%u", end - start);
    int32_t id = -1;
    if (node)
        node->GetPropertyRaw(kPropItemId, &id);
    AnimatedModel* model = nullptr;
    if (id != -1 && QueryItem(id, AMODEL_QUERY_MODEL, &model) && model)
        KLOG(LOG_LEVEL_INFO, CStr("Critical render time for mesh of model '") + model->m_folder + "/" +
                                 model->m_fileName + "': " + ms + " ms");
    else
        KLOG(LOG_LEVEL_INFO, CStr("Critical render time for mesh of unknown model: ") + ms + " ms");
    return 1;
}

// Sets the states and picks the shader by pass kind: 0 main, 1 silhouette, 2 projector, 3 point
// light, 4 contour. Where effect stays null, DrawMeshGeometry uses the draw call that takes no
// shader. The device is not tested here because RenderNodes has done so.
void AnimatedModelsServer::PrepareRecord(const MeshRenderRecord& record, const NodePassParams& pass,
                                         ShaderEffect*& effect)
{
    RenderDevice* device = ServerRenderDevice();
    SceneGraph* scene = GetSceneGraph();
    const ModelMaterial* material = record.material;
    SgNode* node = record.node;
    bool alphaTested = IsAlphaTested(material);
    effect = nullptr;
    switch (pass.kind)
    {
    case 0:
        if (scene)
            scene->SetupSunLightForNode(node);
        effect = record.model->ApplyMaterial(material);
        break;
    case 1:
    {
        Client* client = GetClient();
        if (alphaTested)
        {
            device->SetAlphaTestRef(client ? client->g_shadowAlphaTest.GetInt() : 1);
            device->SetTexture(0, FirstTexture(material), -1.0);
        }
        else
        {
            // A mesh without alpha test must not inherit the reference value or the texture of the
            // record drawn before it.
            device->SetAlphaTestRef(0);
            device->ResetTextureStages(0);
        }
        break;
    }
    case 2:
    case 3:
    {
        if (scene)
        {
            bool tree = IsTreeShader(material);
            if (pass.kind == 2)
                effect = tree ? scene->m_treeProjectorShader : scene->m_objProjectorShader;
            else
                effect = tree ? scene->m_treeLightShader : scene->m_objectLightShader;
        }
        if (effect)
        {
            // The light's position and direction are taken into the node's own space, so the
            // shader can compare them with untransformed vertices. For an unrotated, unscaled node
            // at (10, 0, 0), a light at (12, 0, 0) becomes (2, 0, 0).
            CMatrix inverse = node->m_worldMatrix.Invert();
            CVector position(pass.position[0], pass.position[1], pass.position[2]);
            if (pass.kind == 2)
                effect->SetParameterMatrix(29, node->m_worldMatrix * pass.matrix);
            effect->SetParameterVector(28, TransformPoint(position, inverse));
            if (pass.kind == 2)
            {
                CVector direction(pass.direction[0], pass.direction[1], pass.direction[2]);
                effect->SetParameterVector(26, TransformDirection(direction, inverse));
            }
        }
        int stage = pass.kind == 2 ? 1 : 0;
        if (alphaTested)
        {
            device->SetAlphaTestRef(AlphaTestWorld());
            device->SetTexture(stage, FirstTexture(material), -1.0);
        }
        else
        {
            device->SetAlphaTestRef(0);
            device->ResetTextureStages(stage);
        }
        break;
    }
    case 4:
        effect = scene ? scene->m_contourShader : nullptr;
        if (effect)
            effect->SetParameterFloat(23, node->m_outlineWidth);
        if (alphaTested)
            device->SetTexture(0, FirstTexture(material), -1.0);
        else
            device->ResetTextureStages(0);
        device->SetTextureFactor(node->m_outlineColour, 0);
        break;
    default:
        break;
    }
}

// Works in three steps: queue the meshes or impostors, sort the mesh records, then prepare and
// draw them. Kind 0 alone sets the common states, uses impostors and chooses levels of detail.
// Null nodes and nodes without a drawable item are skipped.
int AnimatedModelsServer::RenderNodes(SgNode** nodes, int count, NodePassParams pass)
{
    RenderDevice* device = ServerRenderDevice();
    if (!device)
        return 1;
    // No return lies between this Start and the Stop at the end; one added in between would have
    // to stop the statistics too.
    if (m_stats)
        m_stats->Start();
    SceneWorld* world = ServerWorld();
    const bool reflection = pass.flags[0], mayBuild = pass.flags[1], impostorsAllowed = pass.flags[2];
    if (world && !world->AreImpostorsValid() && mayBuild)
        BuildImpostors();
    Client* client = GetClient();
    if (pass.kind == 0)
    {
        device->SetAlphaTestRef(AlphaTestWorld());
        device->SetBlendMode(2, 0);
        // A mirrored view reverses the winding of the triangles, so a reflection needs the
        // opposite cull mode.
        device->SetCullMode(reflection ? 1 : 2, 0);
        device->SetDepthTest(1, 0);
        device->SetFogMode(1, 0);
        device->SetBlendMode(0, 0);
        for (int i = 0; i < 8; ++i)
            device->ResetTextureStage(i);
        if (client && client->lsWireframe.GetBool())
            device->SetFillMode(1, 0);
        UpdateFrameConstants();
    }
    CVector eye = device->GetViewPosition();
    float threshold = client ? client->g_impostorThreshold.GetFloat() : 500.0f;
    float thresholdSq = threshold * threshold;

    m_meshQueue.clear();
    m_impostorQueue.clear();
    m_impostorData.clear();
    m_impostorKeys.clear();
    bool meshesFull = false, impostorsFull = false;
    for (int n = 0; n < count; ++n)
    {
        SgNode* node = nodes ? nodes[n] : nullptr;
        AnimatedModelItem* item = NodeItem(node);
        if (!item)
            continue;
        float d2 = (node->m_worldPosition - eye).LengthSq();
        if (pass.kind == 0)
        {
            uint8_t allowed = 0;
            node->GetPropertyRaw(kPropImpostorAllowed, &allowed);
            // In reflections impostors start beyond 150 units (150 * 150 = 22500) even when the
            // threshold is farther. Items in m_failedImpostors fall through to their meshes.
            bool far = d2 > thresholdSq || (reflection && d2 > 22500.0f);
            if (far && allowed && impostorsAllowed && !m_failedImpostors.count(item))
            {
                if (m_impostorQueue.size() < size_t(kQueueSize))
                    QueueImpostor(node, item, eye);
                else
                    impostorsFull = true;
                // This is also reached when the impostor queue is full: such a node does not fall
                // back to its meshes.
                continue;
            }
        }
        int level = 0;
        // The limits are 300, 200 and 100 units squared: a node 250 units away has d2 = 62500 and
        // gets level 2. An item with two levels is then held at level 1. Passes other than the
        // main one use level 0.
        if (pass.kind == 0)
            level = d2 > 90000.0f ? 3 : d2 > 40000.0f ? 2 : d2 > 10000.0f ? 1 : 0;
        if (level >= item->m_lodCount)
            level = item->m_lodCount - 1;
        AnimatedModel* model = item->m_models[level];
        const ModelVector<ModelMesh*>* meshes = model ? NodeMeshes(node) : nullptr;
        if (!meshes)
            continue;
        for (ModelMesh* mesh : *meshes)
        {
            ModelMaterial* material = m_logos ? m_logos->GetMeshMaterial(node, mesh) : (mesh ? mesh->GetMaterial(0) : nullptr);
            if (!mesh || !material)
                continue;
            if (m_meshQueue.size() >= size_t(kQueueSize))
            {
                // The break leaves just this node's meshes; the outer loop goes on, and later
                // nodes can still be queued as impostors.
                meshesFull = true;
                break;
            }
            m_meshQueue.push_back(MeshRenderRecord{mesh, material, node, model});
        }
    }
    if (meshesFull)
        KLOG(LOG_LEVEL_INFO, CStr("ServerAnimatedModels: more than ") + StrFormat("%d", kQueueSize) +
                                 " meshes in one pass, the rest are not drawn");
    if (impostorsFull)
        KLOG(LOG_LEVEL_INFO, CStr("ServerAnimatedModels: more than ") + StrFormat("%d", kQueueSize) +
                                 " impostors in one pass, the rest are not drawn");

    m_meshOrder.resize(m_meshQueue.size());
    for (size_t i = 0; i < m_meshOrder.size(); ++i)
        m_meshOrder[i] = static_cast<int32_t>(i);
    const MeshRenderRecord* queue = m_meshQueue.data();
    // Sorting indices leaves the records where they are. std::less is used because a plain < need
    // not order pointers to unrelated objects. The address of textures serves as the material's
    // identity, and equal records keep their queue order.
    std::stable_sort(m_meshOrder.begin(), m_meshOrder.end(), [queue](int32_t a, int32_t b) {
        const ModelMaterial* ma = queue[a].material;
        const ModelMaterial* mb = queue[b].material;
        if (ma->shader != mb->shader)
            return std::less<const ShaderEffect*>()(ma->shader, mb->shader);
        return std::less<const void*>()(&ma->textures, &mb->textures);
    });
    if (pass.kind == 0)
        AddStatLine(CStr("meshes = ") + StrFormat("%d", static_cast<int>(m_meshQueue.size())));
    for (int32_t index : m_meshOrder)
    {
        const MeshRenderRecord& record = m_meshQueue[size_t(index)];
        ShaderEffect* effect = nullptr;
        PrepareRecord(record, pass, effect);
        device->SetWorldMatrix(record.node->m_worldMatrix);
        DrawModelMesh(record.node, record.mesh, effect);
        device->ResetWorldMatrix(1);
    }
    if (pass.kind == 0 && !m_impostorQueue.empty())
        DrawImpostors(static_cast<int>(m_impostorQueue.size()));
    if (m_stats)
        m_stats->Stop();
    return 1;
}

// Draws node by node without the queue, because sorting by shader would undo the distance order.
// The caller's array itself is reordered, and the comparison reads the nodes directly, so its
// entries must not be null. Level 0 is used at any distance.
void AnimatedModelsServer::RenderNodeList(SgNode** nodes, int count)
{
    RenderDevice* device = ServerRenderDevice();
    if (!nodes || count <= 0 || !device)
        return;
    device->SetAlphaTestRef(AlphaTestWorld());
    device->SetBlendMode(2, 0);
    device->SetCullMode(2, 0);
    device->SetDepthTest(1, 0);
    device->SetFogMode(0, 0);
    for (int i = 0; i < 8; ++i)
        device->ResetTextureStage(i);
    UpdateFrameConstants();
    CVector camera = device->GetCameraPosition();
    std::sort(nodes, nodes + count, [&camera](SgNode* a, SgNode* b) {
        return (a->m_boundCentre - camera).LengthSq() < (b->m_boundCentre - camera).LengthSq();
    });
    SceneGraph* scene = GetSceneGraph();
    // Every shader that was given the node's alpha gets 1 back at the end,
    // so no later pass inherits a fade.
    ModelVector<ShaderEffect*> faded;
    for (int n = 0; n < count; ++n)
    {
        SgNode* node = nodes[n];
        AnimatedModelItem* item = NodeItem(node);
        if (!item)
            continue;
        AnimatedModel* model = item->m_models[0];
        if (scene)
            scene->SetupSunLightForNode(node);
        const ModelVector<ModelMesh*>* meshes = NodeMeshes(node);
        if (!meshes)
            continue;
        for (ModelMesh* mesh : *meshes)
        {
            if (!mesh)
                continue;
            ModelMaterial* material = m_logos ? m_logos->GetMeshMaterial(node, mesh) : mesh->GetMaterial(0);
            ShaderEffect* effect = model->ApplyMaterial(material);
            if (effect && effect->HasParameter(21))
            {
                // Set again for each mesh, since nodes with different fades can share a shader.
                // Without a scene the node is drawn unfaded.
                effect->SetParameterFloat(21, scene ? scene->NodeFadeFactor(node) : 1.0f);
                if (std::find(faded.begin(), faded.end(), effect) == faded.end())
                    faded.push_back(effect);
            }
            device->SetWorldMatrix(node->m_worldMatrix);
            DrawModelMesh(node, mesh, effect);
            device->ResetWorldMatrix(1);
        }
    }
    for (ShaderEffect* effect : faded)
        effect->SetParameterFloat(21, 1.0f);
}

// Collects the casting meshes, renders their volumes and then draws the shadow quad. Nothing is
// drawn when the client's option is off; without a client the pass runs.
int AnimatedModelsServer::RenderShadows(SgNode** nodes, int count)
{
    Client* client = GetClient();
    if (client && !client->g_stencilShadows.GetBool())
        return 1;
    StatTimer timer(m_stats);
    SceneWorld* world = ServerWorld();
    if (!nodes || count <= 0)
        return 1;
    // Made at the first call that gets this far, then kept for later ones.
    if (!m_shadows)
        m_shadows = new ShadowVolumes;
    if (!m_shadows)
        return 1;
    // The direction is negated for SetLightDirection, so it points towards the sun. Without a
    // world the light falls straight down: (0, -1, 0) is passed as (0, 1, 0).
    CVector sun = world ? world->GetSunDirection() : CVector(0, -1, 0);
    m_shadows->SetLightDirection(-sun);
    if (!m_shadows->IsEnabled())
        m_shadows->SetEnabled(true);
    float intensity = world ? world->GetShadowIntensity() : 1.0f;
    // 76.5 is 30 per cent of 255. An intensity of 1 is cut to 76, or 0x4C, which makes the colour
    // 0x4C000000: black at about 30 per cent opacity.
    uint32_t alpha = static_cast<uint32_t>(static_cast<int>(intensity * 76.5f)) & 0xFF;
    m_shadows->SetShadowColour(alpha << 24);
    m_shadows->CreateShadowQuad();
    for (int n = 0; n < count; ++n)
    {
        SgNode* node = nodes[n];
        if (!NodeItem(node))
            continue;
        const ModelVector<ModelMesh*>* meshes = NodeMeshes(node);
        if (!meshes)
            continue;
        // Skinned and bone-attached meshes cast nothing here, and static ones need at least 10
        // triangles: a box of 12 casts, a quad of 2 does not.
        for (ModelMesh* mesh : *meshes)
            if (mesh && mesh->m_type == MESH_STATIC && mesh->GetTriangleCount() >= 10)
                m_shadows->AddCaster(node->m_worldMatrix, mesh);
    }
    // The volumes go first because they mark the stencil buffer, which decides where the quad
    // darkens the picture.
    m_shadows->Render();
    m_shadows->DrawShadowQuad();
    m_shadowFlags = 0;
    return 1;
}
