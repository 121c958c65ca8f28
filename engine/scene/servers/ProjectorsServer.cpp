// ProjectorsServer: projector kinds, one projector's lit ground and models,
// the pass bracket and the frame counts overlay.
#include "scene/servers/ProjectorsServer.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "scene/SceneTerrain.h"
#include "plugins/RenderDevice.h"
#include "scene/ConvexVolume.h"
#include "scene/NodeRecords.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "scene/servers/DescriptorFile.h"
#include "scene/servers/ProjectedPass.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"

#include <cstdio>

namespace {

const DescriptorTexts kTexts = {"Projector", "ProjectorsServer:: cannot load ",
                                "ProjectorsServer:: projector descriptor missing in "};
// This has to agree with m_projection: its 1.7320508 is 1 / tan(30 degrees), half of this angle.
// If they differed, the cells and models chosen would not match the area the texture covers.
const float kConeAngle = 1.0471976f;  // pi / 3

Client* ConsoleClient()
{
    return g_Kernel ? g_Kernel->GetClient() : nullptr;
}

int32_t FrameNumber()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? static_cast<int32_t>(timer->m_frameCount) : 0;
}

// Keeps what meets the projector's cone.
class VolumeFilter : public SphereFilter
{
public:
    // The filter keeps a reference to the volume, so the volume must live longer. DrawProjector
    // declares the volume first for this reason.
    explicit VolumeFilter(const ConvexVolume& volume) : m_volume(volume) {}
    bool Keep(const CVector& centre, float radius) const override { return m_volume.IntersectsSphere(centre, radius); }

private:
    const ConvexVolume& m_volume;
};

}  // namespace

// Draws the counts gathered since the last display and then zeroes them. The frame number lets
// only the first call in a frame draw; later calls would show counts just cleared.
void ShowProjectedPassStats(ProjectedPassStats& stats, const char* const names[3], float firstY)
{
    Client* client = ConsoleClient();
    ServerHost* host = GetServerHost();
    RenderDevice* device = ServerRenderDevice();
    int32_t frame = FrameNumber();
    if (!client || !client->g_showProjectorsStats.GetBool() || frame == stats.shownFrame || !host || !device)
        return;
    device->SetDeviceStateB(0);
    host->SelectUIFont(CStr("Lucida Console"), 10.0f, 1, host->GetCodePage());
    for (int i = 0; i < 3; ++i)
    {
        char line[64];
        std::snprintf(line, sizeof line, "%-12s %8d", names[i], stats.counts[i]);
        // The rows are 12 units apart: a firstY of 284 puts them at 284, 296 and 308.
        host->DrawText(724.0f, firstY + 12.0f * static_cast<float>(i), 0xFF888888u, CStr(line), 0, -1);
    }
    device->RestoreDeviceStateB();
    stats.counts[0] = stats.counts[1] = stats.counts[2] = 0;
    stats.shownFrame = frame;
}

ProjectedPassStats& ProjectorsServer::FrameStats()
{
    // One set of counts is shared by all instances of the server. It is created on the first call.
    static ProjectedPassStats stats;
    return stats;
}

ProjectorsServer::ProjectorsServer() : m_stats(FindOrAddServerGroup("projectors"))
{
    if (RenderDevice* device = ServerRenderDevice())
    {
        m_attenuationTexture = device->LoadTexture("data\\textures\\attenuation_256.tga", 4);
        if (m_attenuationTexture >= 0)
        {
            device->SetTextureState(m_attenuationTexture, 0, 1);
            device->SetTextureState(m_attenuationTexture, 3, 3);
            device->SetTextureState(m_attenuationTexture, 4, 3);
        }
    }
    // With row vectors this maps the clip range -1 to 1 onto texture coordinates 0 to 1 and turns
    // y over. The corner (-1, 1) becomes (0, 0), and (1, -1) becomes (1, 1).
    const float bias[4][4] = {{0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0, 0, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            m_texBias.m[i][j] = bias[i][j];
            m_projection.m[i][j] = 0;
        }
    // A square perspective of 60 degrees with depth from 0.1 to 100. The terms 1.001001 and
    // -0.1001001 are 100 / 99.9 and -0.1 * 100 / 99.9, so z = 0.1 gives depth 0 and z = 100 gives
    // 1 after the division by w, which is z itself.
    m_projection.m[0][0] = m_projection.m[1][1] = 1.7320508f;
    m_projection.m[2][2] = 1.001001f;
    m_projection.m[2][3] = 1.0f;
    m_projection.m[3][2] = -0.1001001f;
    // Vectors multiply from the left, so the projection acts first and the bias second. Swapping
    // the factors would give a different mapping.
    m_projectorMatrix = m_projection * m_texBias;
}

ProjectorsServer::~ProjectorsServer()
{
    Release();
    if (RenderDevice* device = ServerRenderDevice())
        device->ReleaseTexture(&m_attenuationTexture);
}

bool ProjectorsServer::Init()
{
    m_initialised = true;
    return true;
}

bool ProjectorsServer::Release()
{
    m_initialised = false;
    RenderDevice* device = ServerRenderDevice();
    // The callback gives the texture of each descriptor back to the device. Without a device only
    // the descriptors themselves are dropped.
    DeleteDescriptors([device](ProjectorDescriptor& descriptor) {
        if (device)
            device->ReleaseTexture(&descriptor.textureId);
    });
    return true;
}

int ProjectorsServer::AddItem(const char* fileRef, const char* name)
{
    // The lambda turns the XML element into a descriptor. The radius is read whether or not there
    // is a device, so an item can exist and answer radius queries without a texture.
    return AddDescriptorItem(fileRef, name, kTexts, [](XmlNode* element) -> ProjectorDescriptor* {
        ProjectorDescriptor* descriptor = new ProjectorDescriptor;
        if (!descriptor)
            return nullptr;
        CStr texture;
        XmlGetAttributeString(texture, element, "Texture");
        ReadRadiusAttribute(element, descriptor->radius);
        if (RenderDevice* device = ServerRenderDevice())
        {
            descriptor->textureId = device->LoadTexture(texture.c_str(), 4);
            // Negative ids mean that the load failed. The descriptor is still returned, only
            // without the two texture states.
            if (descriptor->textureId >= 0)
            {
                device->SetTextureState(descriptor->textureId, 3, 3);
                device->SetTextureState(descriptor->textureId, 4, 3);
            }
        }
        return descriptor;
    });
}

bool ProjectorsServer::QueryItem(int id, int code, void* out)
{
    if (code != PROJECTOR_QUERY_RADIUS)
        return ResourceServer::QueryItem(id, code, out);
    // The radius is written as a float whatever type the descriptor keeps, so out must point to a
    // float. An unknown item or a null out gives false and writes nothing.
    const ProjectorDescriptor* descriptor = GetDescriptor(id);
    if (!descriptor || !out)
        return false;
    *static_cast<float*>(out) = static_cast<float>(descriptor->radius);
    return true;
}

// Negative ids steer the pass: -2 opens it, -3 closes it and -4 does nothing. Other ids draw one
// projector, so the calls must run -2, then the projectors, then -3, or the device states and the
// scene's pass are left open.
void ProjectorsServer::RenderItem(int id, void* params)
{
    StatTimer timer(m_stats);
    RenderDevice* device = ServerRenderDevice();
    if (!device || id == -4)
        return;
    if (id == -2)
    {
        BeginLitPass(*device, 4, 1);
        static const char* const names[3] = {"numProjectors", "numProjCells", "numProjModels"};
        // The overlay is drawn as the pass opens, before this pass's projectors add to the counts,
        // so it shows what earlier drawing left there.
        ShowProjectedPassStats(FrameStats(), names, 284.0f);
        return;
    }
    if (id == -3)
    {
        EndLitPass(*device);
        return;
    }
    const ProjectorDescriptor* descriptor = GetDescriptor(id);
    const LightRenderRecord* record = static_cast<const LightRenderRecord*>(params);
    if (descriptor && record)
        DrawProjector(*descriptor, record->matrix);
}

// The ground first (cells, then the roads of the lit cells), then the lit
// models in one batch: the cell walk also gathers the models.
void ProjectorsServer::DrawProjector(const ProjectorDescriptor& descriptor, const CMatrix& node)
{
    RenderDevice* device = ServerRenderDevice();
    SceneWorld* world = ServerWorld();
    SceneGraph* scene = world ? world->GetSceneGraph() : nullptr;
    SceneTerrain* landscape = world ? world->GetLandscape() : nullptr;
    Client* client = ConsoleClient();

    // Row 3 of the node's matrix is its position, and row 1, its local y axis, is the direction it
    // shines in.
    CVector eye(node.m[3][0], node.m[3][1], node.m[3][2]);
    CVector dir(node.m[1][0], node.m[1][1], node.m[1][2]);
    CMatrix view;
    view.LookAt(eye, eye + dir, CVector(0, 1, 0));
    // Takes a world point through the view and the cone's projection to texture coordinates. The
    // ground shaders and the model pass get this same matrix, so the picture runs on from ground
    // to models without a break.
    CMatrix projector = view * m_projectorMatrix;
    // The device is used without a test because RenderItem has already checked it. The world,
    // scene, landscape and client may still be null and are tested at each use.
    device->SetTexture(0, descriptor.textureId, -1.0);
    float r = static_cast<float>(descriptor.radius);
    ConvexVolume volume;
    // The volume ends at the descriptor's radius and not at the depth of 100 built into
    // m_projection. This is what limits which cells, roads and models are picked.
    volume.SetFrustum(eye, view, kConeAngle, kConeAngle, 0.1f, r);
    VolumeFilter filter(volume);
    NodeSet lit;
    CellKeys cells;

    device->SelectStageMode(0, 9);
    device->BeginProjectorGround();
    // The unit vector from the lit surface back towards the projector. The shaders and the model
    // pass both take the direction in this sense.
    CVector back = -dir.GetNormalized();
    ShaderEffect* ground[2] = {scene ? scene->GetLsProjectorShader() : nullptr,
                               scene ? scene->GetRoadProjectorShader() : nullptr};
    for (ShaderEffect* shader : ground)
        if (shader)
        {
            shader->SetParameterMatrix(29, projector);
            shader->SetParameterVector(28, eye);
            shader->SetParameterVector(26, back);
            shader->SetParameterFloat(23, r);
        }
    int far = client ? client->g_projectorsFarDist.GetInt() : 3;
    uint32_t specular = world ? world->GetSpecularColor() : 0xFFFFFFFFu;
    float blue = static_cast<float>(specular & 0xFF);
    ShaderEffect* all[4] = {ground[0], ground[1], scene ? scene->GetObjectProjectorShader() : nullptr,
                            scene ? scene->GetTreeProjectorShader() : nullptr};
    for (ShaderEffect* shader : all)
    {
        // Half a cell short of the far ring: with far = 3 this is 2.5 * 128 = 320 units.
        SetShaderFloat(shader, 24, (static_cast<float>(far) - 0.5f) * 128.0f);
        // A brighter specular colour gives a smaller value: a low byte of 255 gives 0.3, 128 about
        // 0.8 and 0 gives 1.3. Without a world the colour is all ones, hence 0.3.
        SetShaderFloat(shader, 25, 1.3f - blue / 255.0f);
    }

    // This draws the ground and also fills cells and lit. The roads and the model batch below
    // depend on both, so the walk cannot be moved after them.
    WalkLitCells(scene, landscape, far, filter, ground[0], lit, cells, FrameStats().counts[1]);

    // Set a second time inside the pass and paired with the restore near the end of this method.
    // It is separate from the pair made by BeginLitPass and EndLitPass.
    device->SetDeviceStateC(2);
    if (world)
        world->DrawRoads(cells.data(), static_cast<int>(cells.size()), 2, &filter);
    device->EndProjectorGround();

    int count = static_cast<int>(lit.Size());
    // With no model in reach, the sampler and texture coordinate changes are skipped along with
    // the batch.
    if (count > 0)
    {
        NodePassParams pass(2);
        pass.matrix = projector;
        pass.position[0] = eye.x, pass.position[1] = eye.y, pass.position[2] = eye.z;
        pass.direction[0] = back.x, pass.direction[1] = back.y, pass.direction[2] = back.z;
        // Only the object and tree shaders are served here, as the two ground shaders got the
        // radius in the first loop.
        SetShaderFloat(all[2], 23, r);
        SetShaderFloat(all[3], 23, r);
        device->SetTexCoordIndex(1, 0, 1);
        device->SetSamplerState(1, 1, 10);
        device->SetSamplerState(1, 2, 1);
        DrawLitModels(*device, lit, pass);
        // Puts the stage 1 samplers back to what BeginLitPass set, so the next projector's ground
        // starts from the same state.
        device->SetSamplerState(1, 1, 0);
        device->SetSamplerState(1, 2, 0);
    }
    device->RestoreDeviceStateC();
    device->SelectStageMode(0, 0);
    device->ResetTextureStage(1);
    // The cell count was already raised inside WalkLitCells, so only the models and the projector
    // itself are added here.
    FrameStats().counts[2] += count;
    FrameStats().counts[0] += 1;
}

void ProjectorsServer::LoadItemRefs(ItemRefs& refs)
{
    AddItemsFromRefs(*this, refs, "DataServer: cannot read ");
}

ResourceServer* CreateProjectorsServer()
{
    // The caller receives a newly allocated server and becomes its owner.
    return new ProjectorsServer();
}
