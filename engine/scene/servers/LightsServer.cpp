// LightsServer: point light kinds, one light's lit ground and models, the
// pass bracket and the lens flares.
#include "scene/servers/LightsServer.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "scene/servers/FlareTextures.h"
#include "plugins/RenderDevice.h"
#include "scene/NodeRecords.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "scene/servers/DescriptorFile.h"
#include "scene/servers/ProjectedPass.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"

#include <cmath>

namespace {

const DescriptorTexts kTexts = {"Light", "LightServer:: cannot load ", "LightsServer:: light descriptor missing in "};

float Distance(const CVector& a, const CVector& b)
{
    return std::sqrt((a - b).LengthSq());
}

// Keeps what the light's sphere meets.
class SphereReachFilter : public SphereFilter
{
public:
    SphereReachFilter(const CVector& centre, float radius) : m_centre(centre), m_radius(radius) {}
    bool Keep(const CVector& centre, float radius) const override
    {
        // Strict, so spheres that merely touch are left out: with a reach of 10 and a model radius
        // of 5, a distance of 14 is kept and 15 is not.
        return Distance(centre, m_centre) < radius + m_radius;
    }

private:
    CVector m_centre;
    float m_radius;
};

void SetVector(ShaderEffect* shader, int parameter, const CVector& value)
{
    // Without a scene graph the shader pointers are null, and the parameter is skipped.
    if (shader)
        shader->SetParameterVector(parameter, value);
}

}  // namespace

ProjectedPassStats& LightsServer::FrameStats()
{
    // One set of counters for all lights servers: 0 counts lights, 1 cells and 2 models, in the
    // order of the names RenderItem shows.
    static ProjectedPassStats stats;
    return stats;
}

LightsServer::LightsServer() : m_stats(FindOrAddServerGroup("point lights")) {}

LightsServer::~LightsServer()
{
    // Inside a destructor the virtual call resolves to this class's Release.
    Release();
}

bool LightsServer::Init()
{
    m_initialised = true;
    // A second Init must not leave the first load's references behind.
    ReleaseFlares();
    // A missing device is no failure: Init still returns true, just without flare textures.
    if (ServerRenderDevice())
        LensFlares::LoadTextures();
    return true;
}

void LightsServer::ReleaseFlares()
{
    LensFlares::ReleaseTextures();
}

int LightsServer::GetFlareTexture(int index) const
{
    if (index >= 0 && index < 6)
        return g_flareTextures[index];
    return index == 6 ? g_flareGlowTexture : -1;
}

bool LightsServer::Release()
{
    m_initialised = false;
    ReleaseFlares();
    // The callback is empty because a LightDesc holds only plain numbers and has nothing of its
    // own to free.
    DeleteDescriptors([](LightDesc&) {});
    return true;
}

int LightsServer::AddItem(const char* fileRef, const char* name)
{
    // The callback turns the "Light" element into a payload. An attribute that is absent leaves
    // the default from LightDesc: radius 10, white, ttl -1.
    return AddDescriptorItem(fileRef, name, kTexts, [](XmlNode* element) -> LightDesc* {
        LightDesc* descriptor = new LightDesc;
        if (!descriptor)
            return nullptr;
        ReadRadiusAttribute(element, descriptor->radius);
        CVector colour;
        if (XmlGetAttributeVector(element, "Color", colour))
        {
            descriptor->colour[0] = colour.x;
            descriptor->colour[1] = colour.y;
            descriptor->colour[2] = colour.z;
        }
        ReadFloatAttribute(descriptor->ttl, element, "Ttl");
        return descriptor;
    });
}

bool LightsServer::QueryItem(int id, int code, void* out)
{
    // Codes other than the radius go to the base class. For the radius, out must point to a float,
    // although the descriptor stores an integer.
    if (code != LIGHT_QUERY_RADIUS)
        return ResourceServer::QueryItem(id, code, out);
    const LightDesc* descriptor = GetDescriptor(id);
    if (!descriptor || !out)
        return false;
    *static_cast<float*>(out) = static_cast<float>(descriptor->radius);
    return true;
}

// A pass runs as -2, then any number of item ids, then -3, because the state set by BeginLitPass
// is undone only by EndLitPass. An id of -4 does nothing.
void LightsServer::RenderItem(int id, void* params)
{
    StatTimer timer(m_stats);
    RenderDevice* device = ServerRenderDevice();
    if (!device || id == -4)
        return;
    if (id == -2)
    {
        BeginLitPass(*device, 2, 0);
        static const char* const names[3] = {"numLights", "numLightCells", "numLightModels"};
        // Shown at the start of the pass, so the lights about to be drawn are not in these numbers
        // yet.
        ShowProjectedPassStats(FrameStats(), names, 320.0f);
        return;
    }
    if (id == -3)
    {
        EndLitPass(*device);
        return;
    }
    const LightDesc* descriptor = GetDescriptor(id);
    // For an item id, params must point to a LightRenderRecord; null draws nothing.
    const LightRenderRecord* record = static_cast<const LightRenderRecord*>(params);
    if (descriptor && record)
        DrawLight(*descriptor, record->matrix);
}

// Draws the ground first, gathering the models within reach on the way, then the roads, and last
// the gathered models. RenderItem has already checked that a device exists, so it is used here
// without a test.
void LightsServer::DrawLight(const LightDesc& descriptor, const CMatrix& node)
{
    RenderDevice* device = ServerRenderDevice();
    SceneWorld* world = ServerWorld();
    SceneGraph* scene = world ? world->GetSceneGraph() : nullptr;
    SceneTerrain* landscape = world ? world->GetLandscape() : nullptr;
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;

    int far = client ? client->g_projectorsFarDist.GetInt() : 3;
    device->BeginProjectorGround();
    CVector p(node.m[3][0], node.m[3][1], node.m[3][2]);
    float r = static_cast<float>(descriptor.radius);
    CVector c(descriptor.colour[0], descriptor.colour[1], descriptor.colour[2]);
    // The order matters: the first two shaders light landscape and roads, the last two objects and
    // trees, and the loops below pick them by index.
    ShaderEffect* all[4] = {scene ? scene->GetLsLightShader() : nullptr, scene ? scene->GetRoadLightShader() : nullptr,
                            scene ? scene->GetObjectLightShader() : nullptr,
                            scene ? scene->GetTreeLightShader() : nullptr};
    // Only the ground shaders get the light's position here; for the models it travels in the pass
    // parameters.
    for (int i = 0; i < 2; ++i)
    {
        SetVector(all[i], 28, p);
        SetShaderFloat(all[i], 23, r);
        SetVector(all[i], 26, c);
    }
    // All four shaders get the same far distance, half a cell step short of the limit: far 3 gives
    // 2.5 * 128 = 320.
    for (ShaderEffect* shader : all)
        SetShaderFloat(shader, 24, (static_cast<float>(far) - 0.5f) * 128.0f);

    SphereReachFilter filter(p, r);
    NodeSet lit;
    CellKeys cells;
    // One walk serves both later steps: cells feeds the road drawing and lit the model drawing.
    WalkLitCells(scene, landscape, far, filter, all[0], lit, cells, FrameStats().counts[1]);

    device->SetDeviceStateC(2);
    // The same filter limits the roads to the light's sphere. This has to happen before
    // EndProjectorGround closes the ground bracket.
    if (world)
        world->DrawRoads(cells.data(), static_cast<int>(cells.size()), 4, &filter);
    device->EndProjectorGround();

    int count = static_cast<int>(lit.Size());
    if (count > 0)
    {
        NodePassParams pass(3);
        pass.position[0] = p.x, pass.position[1] = p.y, pass.position[2] = p.z;
        // The model shaders get radius and colour only when there is a model to draw.
        for (int i = 2; i < 4; ++i)
        {
            SetShaderFloat(all[i], 23, r);
            SetVector(all[i], 26, c);
        }
        device->SetTexCoordIndex(0, 0, 0);
        device->SetSamplerState(0, 1, 2);
        // Changed for the models only, and set to 0 again after them.
        device->SetSamplerState(0, 2, 1);
        DrawLitModels(*device, lit, pass);
        device->SetSamplerState(0, 1, 2);
        device->SetSamplerState(0, 2, 0);
    }
    // Pairs with SetDeviceStateC above and so runs even when no model was lit.
    device->RestoreDeviceStateC();
    FrameStats().counts[2] += count;
    FrameStats().counts[0] += 1;
}

void LightsServer::LoadItemRefs(ItemRefs& refs)
{
    AddItemsFromRefs(*this, refs, "LightServer: cannot read ");
}

ResourceServer* CreateLightsServer()
{
    return new LightsServer();
}
