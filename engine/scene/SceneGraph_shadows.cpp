// SceneGraph: projected shadows and the stencil caster list.
//
// Casters near the camera are drawn, flattened along the sun onto the
// ground under each one, into one colour channel of a shadow texture seen
// from straight above; three cells share a texture. Each tile is then
// projected onto its cells' landscape patches, roads and grass. A finer
// texture covers a circle just in front of the camera.
//
//   pass . . . . . . . . . RenderProjectedShadows
//   casters  . . . . . . . CollectShadowCasters, RenderCastersToTexture
//   projection . . . . . . PutShadowsOnGround, PutShadowsOnGrass,
//                          ShadowTextureTransform
//   detailed zone  . . . . RenderDetailedShadows
//   textures, stencil  . . UpdateShadowTextureSizes, CollectStencilShadowCasters
#include "scene/SceneGraph.h"

#include "scene/SceneTerrain.h"
#include "plugins/RenderDevice.h"
#include "scene/SceneWorld.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgGameUnitNode.h"
#include "scene/nodes/NodeSupport.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/SceneServers.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Draws sun shadows by rendering casters with flattened world matrices into a texture and
// projecting that texture back from above. RenderProjectedShadows does the detailed zone first,
// then takes the visible cells in groups of up to three, each cell owning one colour channel. All
// groups reuse the same texture, so a group must be projected before the next is rendered. Drawing
// and projecting must agree on centre, size and channel, or shadows land in the wrong place.
// CasterBatch changes node matrices only for the length of a draw. The stencil list is a separate
// path that hands the nearest casters to the animated models' server.
typedef std::vector<SgNode*, KernelAllocator<SgNode*>> SceneNodeVector;

// The index is the cell's place in its group: cell 0 draws in blue, 1 in green, 2 in red.
// Rendering and projection both index this table, which is why their loops stop at three.
const uint32_t kChannelColours[3] = {0x000000FF, 0x0000FF00, 0x00FF0000};
const int kStencilCasterLimit = 100;

// Parameter numbers handed to the shadow effects. The same number goes to several effects, so they
// must all agree on its meaning.
enum ShadowParameter
{
    PARAM_TEXTURE = 8,
    PARAM_FADE_START = 23,  // also the blur strength
    PARAM_FADE_END = 24,
    PARAM_DETAIL_RADIUS = 25,
    PARAM_DETAIL_CENTRE = 26,
    PARAM_CHANNEL = 28,
    PARAM_TRANSFORM = 29,
};

using nodes::Device;
using nodes::FrameNumber;
using nodes::GetClient;

bool SwitchOn(ConsoleVar Client::*var)
{
    return nodes::SwitchOn(var, false);
}

// Without a client the caller's fallback applies, so the defaults given at the call sites are live
// values.
float FloatVar(ConsoleVar Client::*var, float fallback)
{
    Client* client = GetClient();
    return client ? (client->*var).GetFloat() : fallback;
}

int IntVar(ConsoleVar Client::*var, int fallback)
{
    Client* client = GetClient();
    return client ? (client->*var).GetInt() : fallback;
}

// May be null; CasterBatch and CollectStencilShadowCasters both test for it.
ResourceServer* AnimatedServer()
{
    return nodes::ServerOf(&SceneServers::animatedModels);
}

// Orthographic projection of a square of side units onto the target.
CMatrix CasterProjection(float side)
{
    CMatrix p;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            p.m[i][j] = 0.0f;
    // Scales half a side to 1: with side 128, a point 64 units from the centre gives 64 * 2 / 128
    // = 1. The minus sign on the next line turns the picture over so that texture v grows with
    // world z, as ShadowTextureTransform expects.
    p.m[0][0] = 2.0f / side;
    p.m[1][1] = -2.0f / side;
    // Depth becomes (d - 1) * 0.0001, so distances from 1 to 10001 fit the range 0 to 1. Seen from
    // CasterView's height of 5000, ground at height 0 lies near the middle, at 0.4999.
    p.m[2][2] = 0.0001f;
    p.m[3][2] = -0.0001f;
    p.m[3][3] = 1.0f;
    return p;
}

CMatrix CasterView(float cx, float cz)
{
    CMatrix view;
    // The view looks straight down the y axis, so the up vector has to be z; an up vector along y
    // would be parallel to the view and define no orientation.
    view.LookAt(CVector(cx, 5000.0f, cz), CVector(cx, 0.0f, cz), CVector(0, 0, 1));
    return view;
}

// The flattening onto the plane y = h along L, for row vectors applied after
// the world matrix: S = (P . L4) I - P^T L4, P = (0, 1, 0, -h), L4 = (L, 0).
CMatrix FlattenMatrix(const CVector& l, float h)
{
    const float p[4] = {0.0f, 1.0f, 0.0f, -h};
    const float l4[4] = {l.x, l.y, l.z, 0.0f};
    // The sun's y ends up as the w of the flattened point, so it must not be 0. Example: L = (-1,
    // 2, 0), h = 0 and the point (0, 4, 0) give (4, 0, 0) with w = 2, which is (2, 0, 0) on the
    // ground.
    const float dot = l.y;
    CMatrix s;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            s.m[i][j] = (i == j ? dot : 0.0f) - p[i] * l4[j];
    return s;
}

void ChannelRgba(uint32_t channel, float t, float out[4])
{
    // Order is red, green, blue, alpha. For cell 0 of a group, whose colour is 0x000000FF, the
    // result is (0, 0, t, 0), so the shader weighs only that cell's channel.
    out[0] = (channel & 0x00FF0000) ? t : 0.0f;
    out[1] = (channel & 0x0000FF00) ? t : 0.0f;
    out[2] = (channel & 0x000000FF) ? t : 0.0f;
    out[3] = 0.0f;
}

// Flattens each caster's world matrix, draws them in one batch as kind 1
// and puts every matrix back.
void DrawFlattened(SceneNodeVector& nodes, ResourceServer* server, SceneTerrain* land, const CVector& sun,
                   std::vector<CMatrix, KernelAllocator<CMatrix>>& saved)
{
    if (nodes.empty())
        return;
    saved.clear();
    for (SgNode* node : nodes)
    {
        // The node's own matrix is overwritten below, so it is saved first. Entry i of saved
        // belongs to entry i of nodes; the restoring loop relies on that order.
        saved.push_back(node->m_worldMatrix);
        const float x = node->m_worldMatrix.m[3][0], z = node->m_worldMatrix.m[3][2];
        // One height, taken under the node's origin, serves the whole caster, so its shadow is
        // flat even on a slope. Without a landscape the plane is at 0.
        const float h = land ? land->GetHeightClamped(x, z, 0, 0) : 0.0f;
        node->m_worldMatrix = node->m_worldMatrix * FlattenMatrix(sun, h);
    }
    // The flattened matrices are valid only during this call, since the loop after it puts the
    // real ones back.
    server->RenderNodes(nodes.data(), static_cast<int>(nodes.size()), NodePassParams(1));
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i]->m_worldMatrix = saved[i];
}

// What drawing the casters into one texture shares: the animated models'
// server (the only one whose casters are drawn), the ground under them, the
// sun, and scratch lists that keep their room from cell to cell.
struct CasterBatch
{
    CasterBatch(ResourceServer* server, SceneTerrain* ground, const CVector& sunDirection, int size, int32_t frameNumber)
        : animated(server), land(ground), sun(sunDirection), landSize(size), frame(frameNumber)
    {
    }

    // The casters of each class in the span x span block at (x, z) that
    // keep answers true for, flattened and drawn.
    template <class Keep>
    void Draw(SceneGraph& scene, const rtClass* const* classes, int x, int z, int span, Keep keep)
    {
        for (int k = 0; k < SceneGraph::kShadowClassCount; ++k)
        {
            // CollectShadowCasters adds to the set without emptying it, so leftovers of the
            // previous class or cell have to go first.
            set.Clear();
            scene.CollectShadowCasters(set, classes[k], x, z, span, landSize, frame);
            // The set holds nodes of one exact class, so the first one stands for all when the
            // server is compared.
            if (set.Empty() || !animated || set.Front()->GetServer() != animated)
                continue;
            nodes.clear();
            for (SgNode* node : set)
                if (keep(node))
                    nodes.push_back(node);
            DrawFlattened(nodes, animated, land, sun, saved);
        }
    }

    ResourceServer* animated;
    SceneTerrain* land;
    CVector sun;
    int landSize;
    int32_t frame;
    NodeSet set;
    SceneNodeVector nodes;
    std::vector<CMatrix, KernelAllocator<CMatrix>> saved;
};

// Every scene node below node, depth first.
template <class Visit>
void VisitDescendants(SgNode* node, Visit& visit)
{
    // The starting node is not visited, so callers handle it themselves first. A child that is no
    // SgNode is skipped together with everything below it.
    for (Object* c = node->GetFirstChild(); c; c = c->GetNextSibling())
    {
        if (!c->IsKindOf(SgNode::GetStaticClass()))
            continue;
        SgNode* child = static_cast<SgNode*>(c);
        visit(child);
        VisitDescendants(child, visit);
    }
}

// Keeps spheres that overlap the zone's circle when seen from above; height plays no part. With a
// zone radius of 28 and a sphere radius of 2, the centres must be less than 30 apart.
class ZoneFilter : public SphereFilter
{
public:
    ZoneFilter(const CVector& c, float r) : m_centre(c), m_radius(r) {}
    bool Keep(const CVector& centre, float radius) const override
    {
        const float dx = centre.x - m_centre.x, dz = centre.z - m_centre.z;
        return std::sqrt(dx * dx + dz * dz) < radius + m_radius;
    }

private:
    CVector m_centre;
    float m_radius;
};

// The three states and lights every caster render starts with.
void BeginCasterStates(RenderDevice& d, SceneGraph& scene)
{
    // The clear happens once per texture. Clearing between the cells of a group would wipe the
    // channels already drawn.
    d.Clear(RENDER_CLEAR_COLOUR, 0);
    d.SetDeviceStateA(15);
    d.SetDeviceStateB(0);
    d.SetAlphaTestRef(IntVar(&Client::g_shadowAlphaTest, 1));
    d.SetDeviceStateC(2);
    d.SetDeviceStateE(0);
    d.SetDeviceStateD(1);
    scene.DisableAllLights();
    // Opens a bracket that the caller closes with EndCasterState, along with restoring states A to
    // E and setting the alpha reference back to 0.
    d.BeginCasterState();
    d.SetSamplerState(0, 1, 2);
    d.SetSamplerState(0, 2, 1);
    d.SetSamplerState(1, 1, 0);
    d.SetSamplerState(1, 2, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// The pass

void SceneGraph::RenderProjectedShadows()
{
    // Nothing has been changed on the device when one of these conditions fails, so the early
    // return has nothing to undo.
    SceneWorld* world = CurrentWorld();
    RenderDevice* device = Device();
    if (!SwitchOn(&Client::dsShadows) || !world || !device || !world->IsShadowVisible())
        return;
    RenderDevice& d = *device;
    // CollectShadowCasters compares for the exact class, so a node falls into at most one of these
    // two groups.
    const rtClass* classes[kShadowClassCount] = {SgGameUnitNode::GetStaticClass(),
                                                 SgAnimatedModelNode::GetStaticClass()};
    const int farRings = IntVar(&Client::g_shadowFarDist, 3);

    float viewStart = 0.0f, viewEnd = 0.0f;
    if (SceneTerrain* land = world->GetLandscape())
        land->GetViewDistances(viewStart, viewEnd);
    // The fade is bounded by both the view distance and the rings walked. With 3 rings and a view
    // end of 400, the end is min(2.5 * 128, 300) = 300; a view start of 100 gives a start of 75.
    // Without a landscape both are 0.
    const float fadeStart = std::min(0.75f * viewStart, 128.0f);
    const float fadeEnd = std::min((static_cast<float>(farRings) - 0.5f) * 128.0f, 0.75f * viewEnd);

    for (int stage = 0; stage < 8; ++stage)
        d.ResetTextureStage(stage);

    const float radius = FloatVar(&Client::g_shadowDetailRadius, 28.0f);
    CVector right, up, forward;
    d.GetCameraAxes(&right, &up, &forward);
    const CVector camera = d.GetCameraPosition();
    // The tiny addend keeps the division finite should the forward vector have no length.
    const CVector view = forward * (1.0f / std::sqrt(forward.LengthSq() + 1.1920929e-7f));
    // The zone's centre lies one unit more than its radius ahead, so the camera stays just outside
    // it: radius 28 puts the centre 29 units away along the view.
    const CVector centre = camera + view * (radius + 1.0f);
    // The ordinary ground shaders also receive the zone's centre and radius, because their passes
    // cover the same ground as the detailed one.
    for (ShaderEffect* shader : {m_lsDetailShadowShader, m_roadDetailShadowShader, m_lsShadowShader, m_roadShadowShader})
    {
        if (!shader)
            continue;
        shader->SetParameterVector(PARAM_DETAIL_CENTRE, centre);
        shader->SetParameterFloat(PARAM_DETAIL_RADIUS, radius);
    }
    RenderDetailedShadows(centre, radius, m_texDetShadow, classes);

    std::vector<ShadowCell, KernelAllocator<ShadowCell>> cells;
    // The walk is finished into a list before anything is drawn, since the cells must be sorted
    // and then taken in threes. farRings limits the walk here and the fade above, so both change
    // together.
    BeginVisibleCells(0, farRings);
    int x = 0, z = 0, visible = 0, ring = 0;
    while (NextVisibleCell(x, z, visible, ring))
        if (visible == 1)
            cells.push_back(ShadowCell{x, z});
    // Squared distance on the ground to the middle of the cell; the root is not needed for
    // ordering. Cell 2 has its middle at 2.5 * 128 = 320.
    auto distance = [&camera](const ShadowCell& c) {
        const float dx = (c.x + 0.5f) * 128.0f - camera.x, dz = (c.z + 0.5f) * 128.0f - camera.z;
        return dx * dx + dz * dz;
    };
    // Farthest cells come first, and cells equally far keep the order of the walk. The grass keys
    // and the groups below both follow this order.
    std::stable_sort(cells.begin(), cells.end(),
                     [&distance](const ShadowCell& a, const ShadowCell& b) { return distance(a) > distance(b); });

    std::vector<int32_t, KernelAllocator<int32_t>> keys;
    for (const ShadowCell& c : cells)
        keys.push_back(CellListKey(c.x, c.z));
    // The grass itself is drawn before the loop below projects shadows onto it.
    world->RenderGrass(keys.data(), static_cast<int>(keys.size()));

    int putDraws = 0, putPolys = 0, toTexDraws = 0, toTexPolys = 0, cellCount = 0;
    // Seven cells make groups of 3, 3 and 1. Each turn overwrites m_texShadow, so rendering and
    // projecting cannot be split into two separate loops.
    for (size_t first = 0; first < cells.size(); first += 3)
    {
        const int count = static_cast<int>(std::min<size_t>(3, cells.size() - first));
        const ShadowCell* chunk = cells.data() + first;
        RenderFrameStats before = {}, after = {};
        // The statistics are read before and after each step and subtracted, so that draws made
        // elsewhere in the frame are not counted.
        d.GetDrawStats(&before);
        if (SwitchOn(&Client::testShadowRenderToTexture))
            RenderCastersToTexture(chunk, count, 1, m_texShadow, classes);
        d.GetDrawStats(&after);
        toTexPolys += after.triangles - before.triangles;
        toTexDraws += after.indexedDraws - before.indexedDraws;
        cellCount += count;

        d.GetDrawStats(&before);
        if (SwitchOn(&Client::testShadowRenderToLandscape))
            PutShadowsOnGround(chunk, count, fadeStart, fadeEnd, 1, m_texShadow);
        if (SwitchOn(&Client::testShadowRenderToGrass))
            PutShadowsOnGrass(chunk, count, fadeStart, fadeEnd, 1, m_texShadow);
        d.GetDrawStats(&after);
        putPolys += after.triangles - before.triangles;
        putDraws += after.indexedDraws - before.indexedDraws;
    }

    // From here on only the statistics text is drawn; the shadows are complete.
    if (!SwitchOn(&Client::g_showShadowsStats))
        return;
    ServerHost* host = GetServerHost();
    d.SetDeviceStateB(0);
    host->SelectUIFont(CStr("Lucida Console"), 10.0f, 1, host->GetCodePage());
    const struct
    {
        const char* name;
        int value;
    } lines[] = {{"shadowPutDIPS", putDraws},
                 {"shadowPutPolys", putPolys},
                 {"shadowToTexDIPs", toTexDraws},
                 {"shadowToTexPolys", toTexPolys},
                 {"shadowCells", cellCount}};
    float y = 224.0f;
    for (const auto& line : lines)
    {
        char text[64];
        snprintf(text, sizeof text, "%-12s %8d", line.name, line.value);
        host->DrawText(724.0f, y, 0xFF888888, CStr(text), 0, -1);
        y += 12.0f;
    }
    d.RestoreDeviceStateB();
}

// ---------------------------------------------------------------------------
// Casters

void SceneGraph::CollectShadowCasters(NodeSet& out, const rtClass* nodeClass, int x, int z, int span, int landSize,
                                      int32_t frame)
{
    for (int cz = z; cz < z + span; ++cz)
        for (int cx = x; cx < x + span; ++cx)
        {
            // Both limits are tested before the mask, so a block reaching over the edge of the
            // land or the grid just loses those cells.
            if (cx < 0 || cz < 0 || cx >= landSize || cz >= landSize || cx >= SCENE_GRID_SIZE ||
                cz >= SCENE_GRID_SIZE || !(GetVisibleMask(cx, cz) & m_visibleBit))
                continue;
            auto take = [&out, nodeClass](SgNode* node) {
                if (node->GetClass() == nodeClass)
                    out.Insert(node);
            };
            for (SgNode* node : GetCell(cx, cz).shadowCasters)
            {
                // The stamp is checked only on the listed node. If it is stale the whole subtree
                // is left out; if it is current, descendants are taken without a check of their
                // own.
                if (node->m_testedFrame != frame)
                    continue;
                take(node);
                VisitDescendants(node, take);
            }
        }
}

void SceneGraph::RenderCastersToTexture(const ShadowCell* cells, int count, int span, int texture,
                                        const rtClass* const* classes)
{
    RenderDevice* device = Device();
    SceneWorld* world = CurrentWorld();
    if (!device || !world)
        return;
    RenderDevice& d = *device;
    const int32_t frame = FrameNumber();
    for (int stage = 0; stage < 4; ++stage)
        d.SetDeviceModeI(stage);
    // Nothing has to be closed when the target cannot be opened; the restores at the end belong to
    // the states set after this point.
    if (!d.BeginRenderToTexture(texture, 0))
        return;
    BeginCasterStates(d, *this);

    const CVector sun = world->GetSunDirection();
    const float side = static_cast<float>(span) * 128.0f;
    d.SetProjectionMatrix(CasterProjection(side));
    int w = 0, h = 0;
    d.GetTextureSize(texture, &w, &h);
    // Leaves a rim of one texel on each side: a texture 512 wide gets a viewport of 510. The clear
    // in BeginCasterStates comes before this narrowing, so the rim is cleared too and no caster
    // draws into it.
    d.SetViewport(1, 1, w - 2, h - 2, 0.0f, 1.0f);

    // With the switch off the texture is still cleared, so the projection that follows finds no
    // shadows in it.
    if (SwitchOn(&Client::testShadowActualRenderToTexture))
    {
        CasterBatch batch(AnimatedServer(), world->GetLandscape(), sun, world->GetLandSize(), frame);
        for (int i = 0; i < count && i < 3; ++i)
        {
            // Middle of the block in world units: cell 2 with span 1 gives 2.5 * 128 = 320.
            // PutShadowsOnGround and PutShadowsOnGrass compute the same centre and must keep doing
            // so.
            const float cx = (cells[i].x + span * 0.5f) * 128.0f, cz = (cells[i].z + span * 0.5f) * 128.0f;
            d.SetViewMatrix(CasterView(cx, cz));
            // The cell's colour confines its casters to one channel, which lets three cells share
            // the same area of the texture.
            d.SetTextureFactor(kChannelColours[i], 0);
            batch.Draw(*this, classes, cells[i].x, cells[i].z, span, [](SgNode*) { return true; });
        }
    }

    // Undoes BeginCasterStates while the texture is still the target. A state added there needs
    // its counterpart here and in RenderDetailedShadows.
    d.EndCasterState();
    d.RestoreDeviceStateD();
    d.SetAlphaTestRef(0);
    d.RestoreDeviceStateA();
    d.RestoreDeviceStateB();
    d.RestoreDeviceStateC();
    d.RestoreDeviceStateE();
    d.EndRenderToTexture();
}

// ---------------------------------------------------------------------------
// Projection

CMatrix SceneGraph::ShadowTextureTransform(float s, float cx, float cz)
{
    CMatrix t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t.m[i][j] = 0.0f;
    // For row vectors this gives u = 0.5 + s * (x - cx) and v = 0.5 + s * (z - cz); height drops
    // out. With s = 1/128 and cx = 320, x = 320 maps to 0.5 and x = 384 to 1.
    t.m[0][0] = s;
    t.m[2][1] = s;
    t.m[3][0] = 0.5f - s * cx;
    t.m[3][1] = 0.5f - s * cz;
    t.m[3][3] = 1.0f;
    return t;
}

void SceneGraph::PutShadowsOnGround(const ShadowCell* cells, int count, float fadeStart, float fadeEnd, int span,
                                    int texture)
{
    RenderDevice* device = Device();
    SceneWorld* world = CurrentWorld();
    if (!device || !world)
        return;
    RenderDevice& d = *device;
    BeginProjectedPass();
    d.SetDeviceStateA(91);
    d.SetAlphaTestRef(1);
    d.SetDeviceStateE(0);
    // Either shader may be missing; the other still gets its parameters and the loops skip the
    // null one.
    ShaderEffect* const shaders[2] = {m_roadShadowShader, m_lsShadowShader};
    for (ShaderEffect* shader : shaders)
    {
        if (!shader)
            continue;
        shader->SetParameterTexture(PARAM_TEXTURE, texture);
        shader->SetParameterFloat(PARAM_FADE_START, fadeStart);
        shader->SetParameterFloat(PARAM_FADE_END, fadeEnd);
    }
    int w = 0, h = 0;
    d.GetTextureSize(texture, &w, &h);
    // A texture that failed to be made reads 0 wide: there is no tile to
    // project.
    if (w > 0)
    {
        // Shrinks the tile by two texels at each edge so that sampling stays off the border. With
        // w = 512 and span 1, s is 0.9921875 / 128, and the cell's edges fall at about 0.004 and
        // 0.996.
        const float s = (1.0f - 4.0f / static_cast<float>(w)) / (static_cast<float>(span) * 128.0f);
        SceneTerrain* land = world->GetLandscape();
        for (int i = 0; i < count && i < 3; ++i)
        {
            float colour[4];
            // A transparency of 64 gives a strength of 0.5, placed in the channel this cell was
            // rendered with.
            ChannelRgba(kChannelColours[i], world->GetShadowTransparency() / 128.0f, colour);
            const CMatrix transform = ShadowTextureTransform(s, (cells[i].x + span * 0.5f) * 128.0f,
                                                             (cells[i].z + span * 0.5f) * 128.0f);
            for (ShaderEffect* shader : shaders)
                if (shader)
                    shader->SetParameterColour(PARAM_CHANNEL, colour);
            for (ShaderEffect* shader : shaders)
                if (shader)
                    shader->SetParameterMatrix(PARAM_TRANSFORM, transform);
            for (int z = cells[i].z; z < cells[i].z + span; ++z)
                for (int x = cells[i].x; x < cells[i].x + span; ++x)
                {
                    if (!IsCellVisible(x, z))
                        continue;
                    d.BeginProjectorGround();
                    d.SetDeviceStateC(2);
                    // DrawRoads takes a list of cell keys; here it is a list of one, so that the
                    // roads use this cell's transform and channel.
                    const int32_t key = CellListKey(x, z);
                    world->DrawRoads(&key, 1, 1, nullptr);
                    if (land)
                        land->DrawProjectedCell(x, z, m_lsShadowShader);
                    d.RestoreDeviceStateC();
                    d.EndProjectorGround();
                }
        }
    }
    // These states were set before the width test, so they are restored even when no tile was
    // projected.
    d.RestoreDeviceStateA();
    d.RestoreDeviceStateE();
    EndProjectedPass();
}

namespace {

// A null program or a name the program does not have leaves c at -1 and the call does nothing, so
// callers need not test for either. The overloads below follow the same rule.
void SetConstant(ShaderProgram* program, const char* name, float value)
{
    int c = program ? program->GetConstant(name) : -1;
    if (c >= 0)
        program->SetScalar(c, value);
}

void SetConstant(ShaderProgram* program, const char* name, const CVector& value)
{
    int c = program ? program->GetConstant(name) : -1;
    if (c >= 0)
        program->SetVector(c, value);
}

void SetConstant(ShaderProgram* program, const char* name, const CMatrix& value)
{
    int c = program ? program->GetConstant(name) : -1;
    if (c >= 0)
        program->SetMatrix(c, value);
}

// Taking the array by reference fixes its length at four when compiling; a plain pointer would be
// refused.
void SetConstant(ShaderProgram* program, const char* name, const float (&value)[4])
{
    int c = program ? program->GetConstant(name) : -1;
    if (c >= 0)
        program->SetVector4(c, value);
}

}  // namespace

void SceneGraph::PutShadowsOnGrass(const ShadowCell* cells, int count, float fadeStart, float fadeEnd, int span,
                                   int texture)
{
    RenderDevice* device = Device();
    SceneWorld* world = CurrentWorld();
    // Read before the test below, so grass drawn to less than 10 units is dropped before any
    // shader or state is touched.
    const float drawDist = FloatVar(&Client::g_grassDrawDist, 150.0f);
    if (!device || !world || drawDist < 10.0f)
        return;
    RenderDevice& d = *device;
    if (m_grassShadowVs)
        m_grassShadowVs->Begin();
    if (m_grassShadowPs)
        m_grassShadowPs->Begin();
    BeginProjectedPass();
    d.SetDeviceStateA(2);
    d.SetDeviceStateC(0);
    d.SetAlphaTestRef(IntVar(&Client::g_grassAlphatest, 70));
    d.SetDeviceStateE(0);

    const CMatrix view = d.GetViewMatrix();
    const CMatrix inverse = view.Invert();
    const float land = static_cast<float>(world->GetLandSize()) * 128.0f;
    SetConstant(m_grassShadowVs, "mViewProj", view * d.GetProjectionMatrix());
    // The last row of the inverted view matrix is the camera's position in the world.
    SetConstant(m_grassShadowVs, "ViewPos", CVector(inverse.m[3][0], inverse.m[3][1], inverse.m[3][2]));
    SetConstant(m_grassShadowVs, "drawDist", drawDist);
    SetConstant(m_grassShadowVs, "FadeStart", fadeStart);
    SetConstant(m_grassShadowVs, "FadeEnd", fadeEnd);
    // Maps world units to 0 to 1 across the land, with the second axis reversed. A land of 16
    // cells is 2048 units wide and gives 1/2048; a size of 0 gives 0 instead of a division by
    // zero.
    SetConstant(m_grassShadowVs, "lightmapScale", CVector(land > 0 ? 1.0f / land : 0.0f, land > 0 ? -1.0f / land : 0.0f, 0));

    d.SetTexture(2, texture, -1.0);
    d.SetTextureState(texture, 3, 3.0f);
    d.SetTextureState(texture, 4, 3.0f);
    int w = 0, h = 0;
    d.GetTextureSize(texture, &w, &h);
    if (w > 0)
    {
        // Has to stay the same formula as in PutShadowsOnGround, because both read the same tile
        // and the shadow must continue from ground to grass.
        const float s = (1.0f - 4.0f / static_cast<float>(w)) / (static_cast<float>(span) * 128.0f);
        for (int i = 0; i < count && i < 3; ++i)
        {
            float colour[4];
            ChannelRgba(kChannelColours[i], world->GetShadowTransparency() / 128.0f, colour);
            SetConstant(m_grassShadowPs, "TFactor", colour);
            SetConstant(m_grassShadowVs, "textureTransform",
                        ShadowTextureTransform(s, (cells[i].x + span * 0.5f) * 128.0f,
                                               (cells[i].z + span * 0.5f) * 128.0f));
            for (int z = cells[i].z; z < cells[i].z + span; ++z)
                for (int x = cells[i].x; x < cells[i].x + span; ++x)
                {
                    if (!IsCellVisible(x, z))
                        continue;
                    // DrawGrassBatches is told no cell, so the instances of this one have to be
                    // collected right before it.
                    world->CollectGrassInstances(x, z);
                    world->DrawGrassBatches(1);
                }
        }
    }
    d.RestoreDeviceStateC();
    d.RestoreDeviceStateA();
    d.RestoreDeviceStateE();
    EndProjectedPass();
    d.SetDeviceModeI(1);
}

// ---------------------------------------------------------------------------
// Detailed zone

void SceneGraph::RenderDetailedShadows(const CVector& c, float radius, int texture, const rtClass* const* classes)
{
    RenderDevice* device = Device();
    SceneWorld* world = CurrentWorld();
    // The zone's projection divides by its diameter.
    if (!device || !world || !(radius > 0.0f))
        return;
    RenderDevice& d = *device;
    const int landSize = world->GetLandSize();
    // Turns a world coordinate into a cell on the land. With 16 cells, 2100 / 128 gives 16 and is
    // clamped to 15; -50 gives 0. A zone around x = 250 with radius 28 spans 222 to 278, so cells
    // 1 and 2.
    auto clampCell = [landSize](float v) {
        int cell = static_cast<int>(v / 128.0f);
        return std::max(0, std::min(cell, landSize - 1));
    };
    const int x0 = clampCell(c.x - radius), z0 = clampCell(c.z - radius);
    const int x1 = clampCell(c.x + radius), z1 = clampCell(c.z + radius);
    const int32_t frame = FrameNumber();

    if (d.BeginRenderToTexture(texture, 0))
    {
        BeginCasterStates(d, *this);
        // The side is the zone's diameter, 56 for a radius of 28, and all cells are drawn under
        // this one projection.
        d.SetProjectionMatrix(CasterProjection(2.0f * radius));
        d.SetViewMatrix(CasterView(c.x, c.z));
        // 255 is the blue channel, the one picked out again by the third entry of colour in the
        // ground pass below.
        d.SetTextureFactor(255, 0);
        CasterBatch batch(AnimatedServer(), world->GetLandscape(), world->GetSunDirection(), landSize, frame);
        // The bound radius counts double, which leaves room for a shadow reaching past its caster.
        // With a zone of 28 and a bound of 3, the node is kept below a distance of 34.
        auto inZone = [&c, radius](SgNode* node) {
            const float dx = node->m_boundCentre.x - c.x, dz = node->m_boundCentre.z - c.z;
            return std::sqrt(dx * dx + dz * dz) < 2.0f * node->m_boundRadius + radius;
        };
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z)
                batch.Draw(*this, classes, x, z, 1, inZone);
        d.EndCasterState();
        d.RestoreDeviceStateD();
        d.RestoreDeviceStateE();
        d.RestoreDeviceStateC();
        d.SetAlphaTestRef(0);
        d.RestoreDeviceStateA();
        d.RestoreDeviceStateB();
        // The blur reads a copy and writes back into the detail texture, since a texture cannot be
        // sampled while it is the target. It therefore has to run before EndRenderToTexture.
        if (SwitchOn(&Client::g_shadowBlur))
        {
            d.SetDeviceStateB(0);
            d.SetDeviceStateC(0);
            d.SetDeviceStateE(0);
            d.SetDeviceStateA(0);
            d.SetAlphaTestRef(0);
            d.CopyTexture(m_texBlurShadow, texture);
            if (m_blurShadowShader)
            {
                m_blurShadowShader->SetParameterTexture(PARAM_TEXTURE, m_texBlurShadow);
                m_blurShadowShader->SetParameterFloat(PARAM_FADE_START,
                                                      FloatVar(&Client::g_shadowBlurCoeff, 0.0015f) * 0.0001f);
            }
            d.DrawFullScreenQuad(m_blurShadowShader);
            d.RestoreDeviceStateA();
            d.RestoreDeviceStateE();
            d.RestoreDeviceStateC();
            d.RestoreDeviceStateB();
        }
        d.EndRenderToTexture();
    }

    BeginProjectedPass();
    d.SetDeviceStateA(91);
    d.SetAlphaTestRef(1);
    d.SetDeviceStateE(0);
    d.BeginProjectorGround();
    if (m_lsDetailShadowShader)
        m_lsDetailShadowShader->SetParameterTexture(PARAM_TEXTURE, texture);
    const float colour[4] = {0.0f, 0.0f, world->GetShadowTransparency() / 128.0f, 0.0f};
    // No viewport rim was set for this texture, so the scale has no inset: a point one radius from
    // the centre lands exactly on 0 or 1.
    const CMatrix transform = ShadowTextureTransform(1.0f / (2.0f * radius), c.x, c.z);
    for (ShaderEffect* shader : {m_lsDetailShadowShader, m_roadDetailShadowShader})
    {
        if (!shader)
            continue;
        shader->SetParameterColour(PARAM_CHANNEL, colour);
        shader->SetParameterMatrix(PARAM_TRANSFORM, transform);
    }
    // The visible cells are gathered once and serve both the roads and the landscape patches.
    std::vector<int32_t, KernelAllocator<int32_t>> keys;
    for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z)
            if (IsCellVisible(x, z))
                keys.push_back(CellListKey(x, z));
    if (!keys.empty())
    {
        d.SetDeviceStateC(2);
        if (m_roadDetailShadowShader)
            m_roadDetailShadowShader->SetParameterTexture(PARAM_TEXTURE, texture);
        // Cells are far larger than the usual zone, so the filter narrows the roads to those
        // touching the circle. It is a local object and is needed only during the call.
        ZoneFilter filter(c, radius);
        world->DrawRoads(keys.data(), static_cast<int>(keys.size()), 3, &filter);
        d.RestoreDeviceStateC();
    }
    d.SetDeviceStateC(2);
    // The key carries x in its low 16 bits and z above them: 196613 is 3 * 65536 + 5, so x = 5 and
    // z = 3. A change to CellListKey must be matched here.
    if (SceneTerrain* land = world->GetLandscape())
        for (int32_t key : keys)
            land->DrawProjectedCell(key & 0xFFFF, key >> 16, m_lsDetailShadowShader);
    d.RestoreDeviceStateC();
    d.RestoreDeviceStateE();
    d.EndProjectorGround();
    d.RestoreDeviceStateA();
    EndProjectedPass();
}

// ---------------------------------------------------------------------------
// Textures and the stencil caster list

void SceneGraph::UpdateShadowTextureSizes()
{
    RenderDevice* device = Device();
    if (!device)
        return;
    const int shadowSize = IntVar(&Client::lgtShadowTexSz, 512);
    const int detailSize = IntVar(&Client::detShadowTexSz, 512);
    // Sizes start at 0, and a texture that could not be made reads 0 wide, so it differs from the
    // wanted size and is tried again on the next call. Comparing widths is enough because the
    // textures are made square.
    int w = 0, h = 0;
    device->GetTextureSize(m_texShadow, &w, &h);
    if (w != shadowSize)
    {
        device->ReleaseTexture(&m_texShadow);
        m_texShadow = device->CreateTexture("$TexShadow", shadowSize, shadowSize, 6);
    }
    w = h = 0;
    device->GetTextureSize(m_texDetShadow, &w, &h);
    if (w != detailSize)
    {
        // The blur texture is replaced together with the detail texture, as the blur copies one
        // into the other and they are kept the same size.
        device->ReleaseTexture(&m_texDetShadow);
        device->ReleaseTexture(&m_texBlurShadow);
        m_texDetShadow = device->CreateTexture("$DetTexShadow", detailSize, detailSize, 6);
        m_texBlurShadow = device->CreateTexture("$TexBlurShadow", detailSize, detailSize, 6);
    }
}

void SceneGraph::CollectStencilShadowCasters()
{
    RenderDevice* device = Device();
    ResourceServer* animated = AnimatedServer();
    if (!SwitchOn(&Client::g_stencilShadows) || !device || !animated)
        return;
    const rtClass* classes[2] = {SgAnimatedModelNode::GetStaticClass(), SgGameUnitNode::GetStaticClass()};
    NodeSet set;
    BeginVisibleCells(0, IntVar(&Client::g_shadowFarDist, 3));
    int x = 0, z = 0, visible = 0, ring = 0;
    while (NextVisibleCell(x, z, visible, ring))
    {
        if (!IsCellVisible(x, z))
            continue;
        for (const rtClass* nodeClass : classes)
        {
            // A caster needs the exact class and a shadow volume from its server; a failed query
            // or a volume of 0 leaves it out. Unlike CollectShadowCasters, this path does not look
            // at m_testedFrame.
            auto consider = [&set, nodeClass](SgNode* node) {
                int32_t volume = 0;
                if (node->GetClass() == nodeClass && node->QueryServerItem(6, &volume) && volume != 0)
                    set.Insert(node);
            };
            for (SgNode* node : GetCell(x, z).shadowCasters)
            {
                consider(node);
                VisitDescendants(node, consider);
            }
        }
    }
    if (set.Empty())
        return;
    // The set is copied into a list because the order by distance is needed, and RenderShadows
    // takes a plain array.
    SceneNodeVector list(set.begin(), set.end());
    const CVector camera = device->GetCameraPosition();
    // Nearest first, so the limit below cuts the farthest: of 130 casters the 100 closest to the
    // camera remain.
    std::stable_sort(list.begin(), list.end(), [&camera](SgNode* a, SgNode* b) {
        return (a->m_worldPosition - camera).LengthSq() < (b->m_worldPosition - camera).LengthSq();
    });
    const int count = std::min(static_cast<int>(list.size()), kStencilCasterLimit);
    animated->RenderShadows(list.data(), count);
}
