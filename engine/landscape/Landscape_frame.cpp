// Landscape: the world's frame. UpdateVisibility decides the visible squares
// and whether water is in view; RenderWorld then draws, in a fixed order,
// the water's reflection map, the sky and the sun's halo, the depth guard,
// the terrain with its roads and wheel traces, the scene graph's node
// passes, the refraction and the water, the grass, the shores and the
// weather's effects.
//
//   visibility . . . . . . UpdateVisibility
//   frame  . . . . . . . . RenderWorld and its parts: DrawReflectionMap,
//                          DrawReflectedScene, DrawSkyAndTerrain,
//                          DrawNodePassesAndGrass, DrawRefractionAndWater,
//                          DrawShoresAndBlendedPass, ShowReflectionMaps
//   helpers  . . . . . . . DrawDepthGuard, DrawRoadsAndTraces,
//                          ReflectionMatrix, ReflectionDistance
#include "landscape/Landscape.h"

#include "landscape/Grass.h"
#include "landscape/LandscapeRender.h"
#include "landscape/LensFlares.h"
#include "landscape/roads/RoadManager.h"
#include "plugins/RenderDevice.h"
#include "scene/servers/StatGroup.h"
#include "core/ScreenQuads.h"

#include <algorithm>
#include <cmath>

using namespace landscape_render;

namespace {

const float kPi = 3.14159265f;
const float kQuarterPi = kPi / 4;

// The sky is rebuilt every second frame, drawn every frame.
uint32_t g_skyFrame = 0;

// A null group is skipped, so the callers can pass an m_statGroups entry without checking it.
void Start(StatGroup* group)
{
    if (group)
        group->Start();
}

void Stop(StatGroup* group)
{
    if (group)
        group->Stop();
}

// Truncation of a float kept within the int range a view distance can use.
int ClampedInt(float value, int low, int high)
{
    // Both limits are compared as floats before the conversion, because converting a float outside
    // the int range is undefined. The negated test also sends NaN to low.
    if (!(value > float(low)))
        return low;
    if (value >= float(high))
        return high;
    return int(value);
}

}  // namespace

// Builds the mirror for row vectors, with the translation in the last row. The plane's normal must
// have unit length, and its points satisfy a*x + b*y + c*z = d. With the water plane (0, 1, 0, 10)
// a point at y = 4 goes to -4 + 2 * 10 = 16, as far above the water as it was below.
CMatrix Landscape::ReflectionMatrix(const float plane[4])
{
    float a = plane[0], b = plane[1], c = plane[2], d = plane[3];
    CMatrix m = CMatrix::Identity();
    const float rows[4][4] = {{1 - 2 * a * a, -2 * a * b, -2 * a * c, 0},
                              {-2 * a * b, 1 - 2 * b * b, -2 * b * c, 0},
                              {-2 * a * c, -2 * b * c, 1 - 2 * c * c, 0},
                              {2 * a * d, 2 * b * d, 2 * c * d, 1}};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            m.m[r][k] = rows[r][k];
    return m;
}

int Landscape::ReflectionDistance(float divider, float modifier)
{
    // A modifier the user set to 0 (or below) would divide by zero.
    if (!(modifier > 0))
        modifier = 1;
    // Gives whole squares, fractions cut off: divider 3 with modifier 2 gives 1.5 * 8 + 4 = 16
    // squares. The clamp bounds the result for very large or negative dividers.
    return ClampedInt(divider / modifier * 8 + 4, 0, kMaxLevelSize);
}

// Has to run before RenderWorld, which reads the water flag, the reflection request and the two
// frusta set here. The water plane it mirrors with is the one the last RenderWorld stored.
void Landscape::UpdateVisibility(bool renderReflection)
{
    StatGroup* timing = m_statGroups[0];
    Start(timing);
    // While the lock is on, the frusta, the water flag and the reflection request stay as they
    // were, so the view can be studied from outside its own frustum. The timer is already running
    // and must be stopped before leaving.
    if (m_lockVis.GetBool())
    {
        Stop(timing);
        return;
    }
    // A request for one reflection map: DrawReflectionMap sets it back to 0 when it starts on the
    // map.
    m_renderReflection = renderReflection ? 1 : 0;
    // The view distance counts squares of 128 units, so 10 squares put the far limit at 1280
    // units.
    m_viewFrustum.SetFrustumFromCamera(float(m_viewDistance) * 128.0f, 1.0f, 1.0f, kQuarterPi);
    SceneGraph* scene = Scene();
    SceneWorld* world = World();
    if (scene)
    {
        scene->GatherVisibleNodes(true, m_viewFrustum, true);
        // The number tells the two markings apart: 1 for the camera's frustum here, 2 for the
        // mirrored one further down.
        scene->MarkVisibleCells(m_viewFrustum, 1);
    }
    // The landscape's own road network when it has one, else the world's.
    if (m_roadManager)
        m_roadManager->UpdateVisibility();
    else if (world)
        world->UpdateRoadVisibility();

    // Cleared on each update, then set by the first water cell found, which also ends the search.
    m_waterInFrustum = 0;
    int m = m_cellGridSize;
    // The size test guards the indexing below: a water map that was unloaded or sized for another
    // grid counts as having no water.
    if (Vars().g_drawWater.GetBool() && scene && m_waterMap.size() == size_t(m) * m)
    {
        scene->BeginVisibleCells(0, m_viewDistance);
        int x, z, visible, ring;
        while (!m_waterInFrustum && scene->NextVisibleCell(x, z, visible, ring))
        {
            // Squares outside the level have no cells in the water map, so they must be dropped
            // before an index is formed.
            if (!visible || x < 0 || z < 0 || x >= m_levelSize || z >= m_levelSize)
                continue;
            // A square covers 4 x 4 cells of the water map, stored row by row. Square x = 2, z = 1
            // covers columns 8 to 11 of rows 4 to 7.
            for (int row = 4 * z; row < 4 * z + 4 && !m_waterInFrustum; ++row)
                for (int col = 4 * x; col < 4 * x + 4; ++col)
                    if (m_waterMap[size_t(col + row * m)] != 0)
                    {
                        m_waterInFrustum = 1;
                        // Leaves the column loop only; the row loop and the square loop stop
                        // because their conditions test the flag.
                        break;
                    }
        }
    }

    RenderDevice* device = Device();
    if (m_waterInFrustum && device)
    {
        // The reflection stands on the left because row vectors pass through it first and through
        // the camera after it. The last row of the inverse is then the mirrored eye in world
        // space.
        CMatrix mirrored = ReflectionMatrix(m_waterPlane) * device->GetCameraMatrix();
        CMatrix inverse = mirrored.Invert();
        CVector eye(inverse.m[3][0], inverse.m[3][1], inverse.m[3][2]);
        RenderViewport viewport{};
        device->GetViewport(&viewport);
        // A height of 0 is taken as 1, since the aspect below divides by it.
        float w = float(viewport.width), h = float(viewport.height > 0 ? viewport.height : 1);
        float first = kQuarterPi, second = kQuarterPi;
        // The angle that is not scaled stays at a quarter of pi. A 1600 x 800 viewport gives first
        // = 2 * pi / 4 and leaves second alone; a 600 x 800 one gives second = 0.75 * pi / 4.
        if (w > h)
            first = w / h * kQuarterPi;
        else
            second = w / h * kQuarterPi;
        Client& vars = Vars();
        int q = ReflectionDistance(vars.lsViewDistanceDivider.GetFloat(), vars.g_reflectionDrawDistModifier.GetFloat());
        // The far limit uses the reflection's own distance, not m_viewDistance: 16 squares reach
        // 2048 units from the mirrored eye.
        m_reflectionFrustum.SetFrustum(eye, inverse, first, second, 1.0f, float(q) * 128.0f);
        if (scene)
            scene->MarkVisibleCells(m_reflectionFrustum, 2);
    }
    Stop(timing);
}

// Draws nothing: it only updates the visibility, and any arg other than 0 asks for a new
// reflection map.
void Landscape::RenderMainPass(int arg)
{
    UpdateVisibility(arg != 0);
}

// What one frame reads once at its start.
struct Landscape::FrameSettings
{
    bool fog = true;
    int quality = 3;
    float waterLevel = 0;
    // Kept apart from m_viewDistance, which the reflection pass changes for a while.
    int viewDistance = 4;   // the frame's own, in squares
};

// Runs the work between the begin and end marks of a named step. The work is finished when this
// returns, so the callers' lambdas can capture their locals by reference.
template <class Work>
void Landscape::FrameStep(const char* step, Work work)
{
    BeginFrameStep(step);
    work();
    EndFrameStep();
}

// Expects UpdateVisibility to have run for this view. The device states saved at the start are
// given back at the end, so a return added in between would leave them unbalanced.
void Landscape::RenderWorld()
{
    RenderDevice* device = Device();
    if (!device)
        return;
    Client& vars = Vars();
    FrameSettings frame;
    frame.fog = vars.r_enableFog.GetBool();

    // The matching PopFillMode is not in this function but near the end of
    // DrawShoresAndBlendedPass.
    device->PushFillMode(vars.lsWireframe.GetBool() ? 1 : 2);
    frame.waterLevel = m_host ? m_host->GetLevelFloat("WATERLEVEL") : 0.0f;
    // A level plane, normal straight up, at the height of the water. It outlives the frame,
    // because UpdateVisibility builds the next reflection frustum from it.
    m_waterPlane[0] = 0;
    m_waterPlane[1] = 1;
    m_waterPlane[2] = 0;
    m_waterPlane[3] = frame.waterLevel;
    frame.quality = vars.r_waterQuality.GetInt();
    // Read before DrawReflectedScene shortens the distance and changes the divider;
    // DrawSkyAndTerrain puts this value into m_viewDistance.
    frame.viewDistance = ViewDistanceSquares();
    device->EnableLighting(false, 0);
    // The addressing, both device states and the depth mode are saved here and given back after
    // the last pass. Each part below balances its own changes to them in the same way.
    device->PushTextureAddressing(1);
    device->SetDeviceStateA(0);
    device->SaveStateB();
    device->SaveDepthMode();
    device->SetFogEnabled(frame.fog);

    StatGroup* water = m_statGroups[3];
    StatGroup* render = m_statGroups[1];
    // m_waterVisible still holds what it was before this frame's node passes.
    // DrawNodePassesAndGrass deals with it again before the second test below, so the two tests
    // can differ within a frame.
    if (m_waterInFrustum == 1 && m_waterVisible)
    {
        FrameStep("start ls water", [&] { Start(water); });
        // Without a request from UpdateVisibility no new map is drawn, though the water itself
        // still is.
        if (m_renderReflection)
            DrawReflectionMap(frame);
        FrameStep("stop ls water", [&] { Stop(water); });
    }
    FrameStep("start ls render", [&] { Start(render); });
    DrawSkyAndTerrain(frame);
    FrameStep("stop ls render", [&] { Stop(render); });
    FrameStep("collision debug", [&] { DrawCollisionDebug(true); });

    // Must come before the water, because the refraction map starts from a copy of the frame as
    // drawn so far.
    DrawNodePassesAndGrass(frame);
    if (m_waterInFrustum == 1 && m_waterVisible)
    {
        FrameStep("start ls water", [&] { Start(water); });
        DrawRefractionAndWater(frame);
        FrameStep("stop ls water", [&] { Stop(water); });
    }
    DrawShoresAndBlendedPass();

    FrameStep("start ls render", [&] { Start(render); });
    // From here on the states saved at the start are given back, after the last world pass and
    // before the maps are shown on screen.
    device->EndFrameStates();
    device->PopTextureAddressing();
    device->RestoreDeviceStateA();
    device->RestoreDeviceStateB();
    device->PopDepthMode();
    if (vars.g_showReflRefrMaps.GetBool())
        ShowReflectionMaps();
    FrameStep("stop ls render", [&] { Stop(render); });
}

// The water's reflection map: the world mirrored in the water plane, its
// sky and the sun's halo, and with a water program above level 11 and
// quality 2 or 3 the reflected terrain and nodes.
void Landscape::DrawReflectionMap(const FrameSettings& frame)
{
    RenderDevice* device = Device();
    Client& vars = Vars();
    SceneGraph* scene = Scene();
    SceneWorld* world = World();
    // Uses up the request, so the map is not drawn again until UpdateVisibility asks for it.
    m_renderReflection = 0;
    device->BeginRenderToTexture(m_reflectionTarget, 1);
    // The fog colour remains wherever nothing is drawn into the map.
    device->Clear(3, FogColor());
    CMatrix reflection = ReflectionMatrix(m_waterPlane);
    // Both matrices are kept, because the main view needs them again once the map is done.
    CMatrix view = device->GetViewMatrix();
    CMatrix projection = device->GetProjectionMatrix();
    device->SetWorldMatrix(reflection);
    device->SetViewMatrix(reflection * view);
    int height = vars.r_height.GetInt();
    float aspect = height > 0 ? float(vars.r_width.GetInt()) / float(height) : 0.0f;
    if (!(aspect > 0))
    {
        // A height of 0 (or less) takes the viewport's own aspect.
        RenderViewport viewport{};
        device->GetViewport(&viewport);
        // A viewport without a usable size falls back to 4:3, so the projection never receives an
        // aspect of 0.
        aspect = viewport.width > 0 && viewport.height > 0 ? float(viewport.width) / float(viewport.height)
                                                           : 4.0f / 3.0f;
    }
    // A little wider than 45 degrees: the tangent of the half angle grows by a tenth, from 0.414
    // to 0.456, which gives about 49 degrees in all.
    float fov = 2.0f * std::atan(1.1f * std::tan(kPi / 8));
    device->SetProjectionMatrix(CMatrix::Perspective(fov, aspect, 1, 5000));
    // The sky and the halo are drawn without fog; the frame's fog setting comes back before the
    // reflected terrain.
    device->SetFogMode(0, 0);
    if (vars.g_drawSky.GetBool())
    {
        device->PushDepthMode(0);
        if (world)
            FrameStep("reflected sky", [&] { world->DrawSky(true); });
        device->PopDepthMode();
    }
    if (vars.lgtFlares.GetBool())
        FrameStep("flares", [&] {
            // Without a world the sun is taken to shine straight down.
            LensFlares::Draw(m_sunFlare, 1, world ? world->GetSunDirection() : CVector(0, -1, 0), 1.0f, 1.0f);
        });
    device->SetFogMode(frame.fog ? 1 : 0, 0);
    device->PushDepthMode(1);
    bool terrain = vars.g_drawReflectedTerrain.GetBool();
    bool models = vars.g_drawReflectedModels.GetBool();
    // Quality 3 reflects terrain and nodes. Quality 2 reflects the terrain alone, because
    // DrawReflectedScene leaves the nodes out there.
    if (m_waterPsVersion != 11 && (terrain || models) && (frame.quality == 3 || frame.quality == 2))
        DrawReflectedScene(frame);
    device->EndRenderToTexture();
    device->PopDepthMode();
    // Takes the mirror out of the matrices again; otherwise the main view would be drawn
    // reflected.
    device->ResetWorldMatrix(0);
    device->SetViewMatrix(view);
    device->SetProjectionMatrix(projection);
    // DrawReflectedScene may have left the scene graph in pass 2.
    if (scene)
        FrameStep("scene pass 1", [&] { scene->SetRenderPass(1); });
}

// The reflected terrain and nodes, over the shorter reflection distance
// and clipped at the water.
void Landscape::DrawReflectedScene(const FrameSettings& frame)
{
    RenderDevice* device = Device();
    Client& vars = Vars();
    SceneGraph* scene = Scene();
    bool terrain = vars.g_drawReflectedTerrain.GetBool();
    bool models = vars.g_drawReflectedModels.GetBool();
    // Both the distance and the divider are changed for this pass only and are put back in the
    // last step. A return added in between would leave the main view with the short distance.
    int savedDistance = m_viewDistance;
    ConsoleVar& divider = vars.lsViewDistanceDivider;
    // The set below goes through two decimals: the exact value and text
    // come back afterwards.
    uint32_t savedValue = divider.m_value;
    CStr savedText = divider.m_text;
    FrameStep("reflection distance", [&] {
        float l = divider.GetFloat();
        float modifier = vars.g_reflectionDrawDistModifier.GetFloat();
        if (!(modifier > 0))
            modifier = 1;
        // Worked out from the divider as read above, before SetFloat changes it; the other way
        // round, the modifier would be applied twice. Divider 3 with modifier 2 gives 16 squares
        // here and a divider of 1.5 for the pass.
        m_viewDistance = ReflectionDistance(l, modifier);
        divider.SetFloat(l / modifier, true);
    });
    bool clip = device->SupportsClipPlanes();
    if (clip)
    {
        WorldHost* host = GetWorldHost();
        WeatherWater waves = host ? host->GetWeatherWater() : WeatherWater();
        // The terrain's clip height lies below the water by twice the summed wave heights and
        // another 0.5. Water at 10 with waves of 1 and 0.5 gives 10 - 3 - 0.5 = 6.5.
        const float plane[4] = {0, 1, 0, frame.waterLevel - 2 * (waves.waveHBig + waves.waveHSmall) - 0.5f};
        device->SetClipPlane(0, plane);
        device->EnableClipPlane(0, true);
    }
    if (scene)
        FrameStep("scene pass 2", [&] { scene->SetRenderPass(2); });
    device->SetCullMode(1, 0);
    if (terrain)
        FrameStep("solid reflected 1", [&] { DrawSolidPass(SOLID_REFLECTED, 1); });
    if (clip)
    {
        // The nodes are clipped at the water level itself, without the allowance for waves that
        // the terrain has.
        const float plane[4] = {0, 1, 0, frame.waterLevel};
        device->SetClipPlane(0, plane);
        device->EnableClipPlane(0, true);
    }
    device->SetCullMode(1, 0);
    if (models && frame.quality != 2 && scene)
    {
        // Collects the nodes for the mirrored frustum. DrawNodePassesAndGrass therefore has to
        // collect them again for the camera before it renders.
        FrameStep("scene cells reflection", [&] { scene->GatherVisibleNodes(false, m_reflectionFrustum, false); });
        FrameStep("scene render 3", [&] { scene->Render(3); });
    }
    // Left on, the plane would go on cutting what is drawn after the map.
    if (clip)
        device->EnableClipPlane(0, false);
    FrameStep("view distance back", [&] {
        divider.m_value = savedValue;
        divider.m_text = savedText;
        m_viewDistance = savedDistance;
    });
}

// The sky (rebuilt every second frame), the sun's halo, the depth guard
// and the terrain with its roads and wheel traces.
void Landscape::DrawSkyAndTerrain(const FrameSettings& frame)
{
    RenderDevice* device = Device();
    Client& vars = Vars();
    SceneGraph* scene = Scene();
    SceneWorld* world = World();
    device->SetFogMode(0, 0);
    device->SetBlendMode(0, 0);
    device->SetDepthTest(0, 0);
    if (vars.g_drawSky.GetBool())
    {
        // The counter moves only in frames that draw the sky, so counts 0, 2, 4 and so on rebuild
        // it. Wrapping from the largest uint32_t to 0 keeps the alternation intact.
        if (g_skyFrame % 2 == 0 && world)
            FrameStep("build sky", [&] { world->BuildSky(); });
        ++g_skyFrame;
        if (world)
            FrameStep("sky", [&] { world->DrawSky(false); });
    }
    if (vars.lgtFlares.GetBool())
        FrameStep("flares", [&] {
            LensFlares::Draw(m_sunFlare, 1, world ? world->GetSunDirection() : CVector(0, -1, 0), 1.0f, 1.0f);
        });
    // Must precede the depth guard and the roads, which both take their reach from m_viewDistance.
    FrameStep("view distance n", [&] { m_viewDistance = frame.viewDistance; });
    if (vars.r_renderZGuard.GetBool())
        FrameStep("depth guard", [&] { DrawDepthGuard(); });

    device->SetFogMode(frame.fog ? 1 : 0, 0);
    device->PushDepthMode(1);
    // A second, inner level of saved states for the terrain alone, given back at the end of this
    // function.
    device->PushTextureAddressing(1);
    device->SetDeviceStateA(0);
    if (scene)
        FrameStep("scene pass 1", [&] { scene->SetRenderPass(1); });
    device->SetCullMode(1, 0);
    FrameStep("detail", [&] { DrawDetailPass(); });
    device->SetDepthTest(1, 0);
    device->SetDepthCompare(1, 0);
    device->SetCullMode(2, 0);
    FrameStep("solid far 0", [&] { DrawSolidPass(SOLID_FAR, 0); });
    // The transition squares come after the far ones and use their own depth test and blending.
    // The depth test returns to 1 before the roads.
    device->SetDepthTest(2, 0);
    device->SetBlendMode(2, 0);
    FrameStep("solid transition 0", [&] { DrawSolidPass(SOLID_TRANSITION, 0); });
    device->SetDepthTest(1, 0);
    DrawRoadsAndTraces();
    device->PopDepthMode();
    device->PopTextureAddressing();
    device->RestoreDeviceStateA();
}

// The opaque nodes, the water's visibility, the shadow pass and the grass
// (left to the shadow pass while shadows show).
void Landscape::DrawNodePassesAndGrass(const FrameSettings& frame)
{
    RenderDevice* device = Device();
    Client& vars = Vars();
    SceneGraph* scene = Scene();
    SceneWorld* world = World();
    device->SetFogMode(frame.fog ? 1 : 0, 0);
    device->SetCullMode(2, 0);
    device->SetDepthTest(1, 0);
    if (scene)
    {
        // Needed even though UpdateVisibility has gathered for this frustum, since the reflection
        // may have gathered for the mirrored one in between.
        FrameStep("scene cells view", [&] { scene->GatherVisibleNodes(false, m_viewFrustum, true); });
        FrameStep("scene render 0", [&] { scene->Render(0); });
    }
    if (vars.r_waterInQuery.GetBool())
    {
        // Runs after the terrain and the opaque nodes, so that what they drew can hide the water.
        // With the query switched off the water simply counts as visible.
        if (m_waterInFrustum == 1)
            FrameStep("water query", [&] { RenderWaterQuery(); });
    }
    else
        m_waterVisible = 1;
    device->SetFogMode(0, 0);
    if (scene)
        FrameStep("scene render 2", [&] { scene->Render(2); });
    device->SetFogMode(frame.fog ? 1 : 0, 0);
    // The grass is skipped here only when shadows are switched on and the world reports one
    // visible; without a world it is drawn here.
    if (!(vars.dsShadows.GetBool() && world && world->IsShadowVisible()))
        FrameStep("grass", [&] {
            Grass::CellList skip;
            GetGrass().SetFrustum(&m_viewFrustum);
            GetGrass().Render(skip);
        });
}

// The refraction map (the underwater terrain over a copy of the frame with
// a level-20 water program at quality 2 or 3, else the frame itself), then
// the water.
void Landscape::DrawRefractionAndWater(const FrameSettings& frame)
{
    RenderDevice* device = Device();
    if (m_waterPsVersion == 20 && (frame.quality == 3 || frame.quality == 2))
    {
        int copy = device->GetScreenCopyTexture();
        device->CopyToTexture(copy);
        device->BeginRenderToTexture(m_refractionTarget, 1);
        // The mask keeps only the top byte of the fog colour, so 0xFF336699 becomes 0xFF000000.
        device->Clear(3, FogColor() & 0xFF000000u);
        device->SetDeviceStateB(2);
        device->PushDepthMode(1);
        device->SetDeviceStateA(0);
        FrameStep("solid underwater 0", [&] { DrawSolidPass(SOLID_UNDERWATER, 0); });
        device->PopDepthMode();
        device->RestoreDeviceStateB();
        device->RestoreDeviceStateA();
        device->EndRenderToTexture();
    }
    else
        device->CopyToTexture(m_refractionTarget);
    device->SetDeviceStateB(0);
    device->PushDepthMode(2);
    // Follows EndRenderToTexture or the plain copy, so the refraction map is complete and the
    // screen is the target again.
    FrameStep("water", [&] { RenderWater(); });
    device->PopDepthMode();
    device->RestoreDeviceStateB();
}

// The shores, the blended nodes, the weather's effects, the fill mode
// back and the contour pass.
void Landscape::DrawShoresAndBlendedPass()
{
    RenderDevice* device = Device();
    SceneGraph* scene = Scene();
    SceneWorld* world = World();
    if (Vars().g_drawShores.GetBool())
        FrameStep("shores", [&] { RenderShores(); });
    device->SetDepthTest(2, 0);
    if (scene)
        FrameStep("scene render 1", [&] { scene->Render(1); });
    if (world)
        FrameStep("weather effects", [&] { world->UpdateWeatherEffects(); });
    // Balances the PushFillMode at the start of RenderWorld. The contours and the shown maps are
    // therefore not affected by the frame's wireframe setting.
    device->PopFillMode();
    device->SetFogMode(0, 0);
    device->SetDepthTest(0, 0);
    if (scene)
        FrameStep("contours", [&] { scene->RenderContours(); });
}

// The two maps as 256 x 256 squares at the top left, the reflection first.
void Landscape::ShowReflectionMaps()
{
    RenderDevice* device = Device();
    device->SetBlendMode(0, 0);
    device->SetAlphaTestRef(0);
    device->SetTextureStageOp(0, 1, 1);
    device->SetTextureStageOp(0, 2, 1);
    device->SetStageCount(1);
    float x0 = 0, y0 = 0, x1 = 256, y1 = 256, x2 = 512;
    // The corners are set in pixels and converted in pairs. x1 is both the right edge of the first
    // square and the left edge of the second, so they meet at pixel 256.
    device->ToScreenUnits(&x1, &y1);
    device->ToScreenUnits(&x2, &y0);
    device->SetTexture(0, m_reflectionTarget, -1.0);
    FrameStep("screen rect", [&] { DrawScreenRectUV(*device, x0, 0, 0, 0, x1, y1, 1, 1, 0xFFFFFFFFu); });
    device->SetTexture(0, m_refractionTarget, -1.0);
    FrameStep("screen rect", [&] { DrawScreenRectUV(*device, x1, 0, 0, 0, x2, y1, 1, 1, 0xFFFFFFFFu); });
}

// Fills depth without touching colour: a wall just short of the view distance, and the top and
// four sides of a box around the level. Later passes with a depth test are then held back by these
// surfaces.
void Landscape::DrawDepthGuard()
{
    RenderDevice* device = Device();
    if (!device)
        return;
    device->SetAlphaTestRef(0);
    device->SetColourWriteMask(0, 0);
    device->PushDepthMode(1);
    device->SetDeviceStateB(0);
    device->SetDeviceStateA(0);
    device->SetStageCount(0);

    int buffer = device->GetDynamicBuffer(2);
    int first = 0;
    // Asks for 25 vertices of 16 bytes each; at most 24 are written, 4 for the wall and 20 for the
    // box.
    uint8_t* out = static_cast<uint8_t*>(device->LockDynamicBuffer(buffer, 25, &first, 0));
    CVector right, up, forward;
    device->GetCameraAxes(&right, &up, &forward);
    CVector eye = device->GetCameraPosition();
    int emitted = 0;
    // Appends one vertex, a position and a colour. When the lock gave no memory nothing is written
    // or counted, and the states are still restored below.
    auto emit = [&](float x, float y, float z) {
        if (!out)
            return;
        const float position[3] = {x, y, z};
        const uint32_t colour = 0x00FFFFFFu;
        memcpy(out + size_t(emitted) * 16, position, 12);
        memcpy(out + size_t(emitted) * 16 + 12, &colour, 4);
        ++emitted;
    };
    // Looking steeply up or down, beyond about 64 degrees, leaves too little horizontal direction
    // to place a wall, so only the box is drawn.
    bool wall = std::fabs(forward.y) < 0.9f;
    if (wall)
    {
        // The tiny addend keeps the root above zero for the divisions that follow.
        float length = std::sqrt(forward.x * forward.x + forward.z * forward.z + 1.1920929e-7f);
        float hx = forward.x / length, hz = forward.z / length;
        // The wall stands 0.8 of a square inside the view distance: 10 squares give 9.2 * 128 =
        // 1177.6 units ahead of the eye.
        float k = (float(m_viewDistance) - 0.8f) * 128.0f;
        float cx = eye.x + k * hx, cz = eye.z + k * hz;
        // The heading turned by a right angle, scaled so that the wall reaches 10000 units to
        // either side.
        float sx = hz * 10000.0f, sz = -hx * 10000.0f;
        emit(cx + sx, 0, cz + sz);
        emit(cx - sx, 0, cz - sz);
        emit(cx - sx, 5000, cz - sz);
        emit(cx + sx, 5000, cz + sz);
    }
    // The box stays 8 units inside the level's edges: a level of 16 squares gives 2048 - 8 = 2040.
    float e = float(m_levelSize) * 128.0f - 8.0f;
    const float quads[5][4][3] = {
        {{8, 5000, 8}, {e, 5000, 8}, {e, 5000, e}, {8, 5000, e}},
        {{8, 0, 8}, {e, 0, 8}, {e, 5000, 8}, {8, 5000, 8}},
        {{e, 0, 8}, {e, 0, e}, {e, 5000, e}, {e, 5000, 8}},
        {{e, 0, e}, {8, 0, e}, {8, 5000, e}, {e, 5000, e}},
        {{8, 0, e}, {8, 0, 8}, {8, 5000, 8}, {8, 5000, e}},
    };
    for (const auto& quad : quads)
        for (const auto& v : quad)
            emit(v[0], v[1], v[2]);
    if (out)
    {
        device->UnlockBuffer(buffer);
        device->SetVertexBuffer(buffer);
        // Each group of four vertices is drawn as two triangles. The count starts at first, since
        // the lock may have given a range further into the shared buffer.
        for (int q = 0; q < emitted / 4; ++q)
            device->DrawPrimitive(5, first + 4 * q, 2);
    }
    device->RestoreDeviceStateA();
    device->RestoreDeviceStateB();
    device->PopDepthMode();
    // Turns colour writing back on; without this the terrain drawn next would not appear.
    device->SetColourWriteMask(15, 0);
}

// The roads of the squares of rings 0 up to ringLimit (exclusive), each as
// (row << 16) | column; onlyVisible leaves out the squares not in view.
void Landscape::DrawRoadsOfRings(int ringLimit, bool onlyVisible)
{
    SceneGraph* scene = Scene();
    SceneWorld* world = World();
    if (!scene)
        return;
    KVector<int32_t> cells;
    cells.reserve(1000);
    scene->BeginVisibleCells(0, ringLimit);
    int x, z, visible, ring;
    while (scene->NextVisibleCell(x, z, visible, ring))
        if (visible || !onlyVisible)
            cells.push_back(int32_t(uint32_t(z) << 16 | uint32_t(x)));
    // The same choice as in UpdateVisibility, so the network that is drawn is the one whose
    // visibility was updated.
    if (m_roadManager)
        m_roadManager->DrawRoads(cells.data(), int(cells.size()), 0, nullptr, false);
    else if (world)
        world->DrawRoads(cells.data(), int(cells.size()), 0, nullptr);
}

void Landscape::DrawRoadsAndTraces()
{
    Client& vars = Vars();
    SceneWorld* world = World();
    SceneGraph* scene = Scene();
    RenderDevice* device = Device();
    if (vars.g_drawRoads.GetBool() && scene && device)
    {
        device->SetDeviceStateA(0);
        // The ground is already drawn at this point, and the wheel traces follow the roads.
        FrameStep("roads", [&] { DrawRoadsOfRings(m_viewDistance, true); });
        device->RestoreDeviceStateA();
    }
    if (vars.g_drawWheelTraces.GetBool() && world)
        FrameStep("wheel traces", [&] { world->RenderWheelTraces(); });
}
