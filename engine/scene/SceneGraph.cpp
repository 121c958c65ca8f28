// SceneGraph: construction and the shared shaders, the per-frame updates,
// the outline set, the near filter and the structural check.
//
//   construction . . . . . SceneGraph, ~SceneGraph, LoadShaders
//   per-frame work . . . . UpdateNodes, Update
//   outlines, filter . . . AddContouredNode .. SetNearFilter
//   check  . . . . . . . . Validate
// Node lifetime is in SceneGraph_sets.cpp, cells in SceneGraph_cells.cpp,
// look-ups in SceneGraph_lookup.cpp.
#include "scene/SceneGraph.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "plugins/RenderDevice.h"
#include "scene/servers/ServerHost.h"

namespace {

// Shared by both ring tables, so that an index valid in one is valid in the other.
const int RING_TABLE_BYTES = 240000;

// Accepts every node; its radius is the console's transparent radius.
class DefaultNearFilter : public NearFilter
{
public:
    bool Accept(SgNode*, float) override { return true; }
    // The variable is read at each call, so a change in the console takes effect at the next
    // query. Without a client the radius is 30.
    float Radius() override
    {
        Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
        if (!client)
            return 30.0f;
        const ConsoleVar& var = client->g_transparentRadius;
        // The variable may hold a float or an integer; anything not typed as float is read as an
        // integer and converted.
        return var.GetType() == CVAR_FLOAT ? var.GetFloat() : static_cast<float>(var.GetInt());
    }
};

// Taking a pointer to member lets one helper read different console variables, with the fallback
// used while there is no kernel or client.
int ConsoleInt(ConsoleVar Client::*member, int fallback)
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    return client ? (client->*member).GetInt() : fallback;
}

// The number is a literal given by the caller, not the place of the call: 53 is reported as
// SceneGraph:53. Without a kernel the failure passes silently.
void ReportMissing(const char* member, int line)
{
    if (g_Kernel)
        g_Kernel->OnAssert(CStr("engine\\scene\\SceneGraph:") + CStr(line), CStr(member));
}

// Walks the whole subtree depth first but does not ask the node itself, so a node without children
// gives true. A child that is not an SgNode is not asked either, yet its own descendants are.
bool DescendantsFinished(const Object* node)
{
    for (Object* c = node->GetFirstChild(); c; c = c->GetNextSibling())
    {
        if (c->IsKindOf(SgNode::GetStaticClass()) && !static_cast<SgNode*>(c)->IsFinished())
            return false;
        if (!DescendantsFinished(c))
            return false;
    }
    return true;
}

// Without a timer the time is 0. Both the updates and the timed deletions need a positive time
// that is earlier than now, so neither happens then.
uint32_t SceneTime()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? timer->m_frameTime : 0;
}

}  // namespace

// The cells and their two flag tables have one entry per grid square, so a single index serves all
// three.
SceneGraph::SceneGraph()
    : m_drawLists(static_cast<size_t>(SCENE_CELL_CLASS_LISTS * kDrawListCapacity), nullptr),
      m_nearNodes(kNearListCapacity, nullptr),
      m_cells(static_cast<size_t>(SCENE_GRID_SIZE * SCENE_GRID_SIZE)),
      m_cellFilled(static_cast<size_t>(SCENE_GRID_SIZE * SCENE_GRID_SIZE), 0),
      m_cellVisited(static_cast<size_t>(SCENE_GRID_SIZE * SCENE_GRID_SIZE), 0),
      m_visibleMask(256 * 256, 0),
      m_ringX(RING_TABLE_BYTES, 0xFF),
      m_ringZ(RING_TABLE_BYTES, 0)
{
    m_root.SetName("root");
    LoadShaders();
    m_root.m_isRoot = true;
    m_root.UpdateXForms(false, true);
    m_visibleBit = 1;
    // Allocated with new because SetNearFilter and the destructor delete whichever filter is
    // installed.
    m_nearFilter = new DefaultNearFilter;
}

SceneGraph::~SceneGraph()
{
    // Clear runs first, while the shaders and the near filter still exist.
    Clear();
    ReleaseShaders();
    delete m_nearFilter;
    m_nearFilter = nullptr;
}

// The effects, textures and programs in the order the passes expect them;
// each failure names its member.
void SceneGraph::LoadShaders()
{
    RenderDevice* device = ServerRenderDevice();
    // Without a device the loading is skipped as a whole, textures and programs included.
    if (!device)
        return;
    // Ties a file to the member that receives the effect, along with the name and number reported
    // if it does not load.
    struct EffectLoad
    {
        const char* file;
        ShaderEffect* SceneGraph::*member;
        const char* name;
        int line;
    };
    auto loadEffects = [&](const EffectLoad* loads, size_t count) {
        for (size_t i = 0; i < count; ++i)
        {
            ShaderEffect* effect = device->LoadShader(loads[i].file, 1);
            // Stored even when null, so that ReleaseShaders can tell a failed load from a held
            // effect.
            this->*(loads[i].member) = effect;
            if (!effect)
            {
                ReportMissing(loads[i].name, loads[i].line);
                // A missing effect is reported and the loop moves on, so the remaining effects are
                // still loaded.
                continue;
            }
            effect->PrepareEffect(1);
        }
    };
    static const EffectLoad passes[] = {
        {"data/shaders/roadProjector.fx", &SceneGraph::m_roadProjectorShader, "m_roadProjectorShader", 53},
        {"data/shaders/lsProjector.fx", &SceneGraph::m_lsProjectorShader, "m_lsProjectorShader", 58},
        {"data/shaders/objectProjector.fx", &SceneGraph::m_objProjectorShader, "m_objProjectorShader", 63},
        {"data/shaders/treeProjector.fx", &SceneGraph::m_treeProjectorShader, "m_treeProjectorShader", 68},
        {"data/shaders/lsLight.fx", &SceneGraph::m_lsLightShader, "m_lsLightShader", 73},
        {"data/shaders/roadLight.fx", &SceneGraph::m_roadLightShader, "m_roadLightShader", 78},
        {"data/shaders/objectlight.fx", &SceneGraph::m_objectLightShader, "m_objectLightShader", 83},
        {"data/shaders/treeLight.fx", &SceneGraph::m_treeLightShader, "m_treeLightShader", 88},
        {"data/shaders/roadSprite.fx", &SceneGraph::m_roadSpriteShader, "m_roadSpriteShader", 93},
    };
    loadEffects(passes, sizeof passes / sizeof passes[0]);

    // The sizes come from the console variables, or are 512 when there is no client. The blur
    // texture takes the detail size, so it matches the detail shadow texture.
    int shadowSize = ConsoleInt(&Client::lgtShadowTexSz, 512);
    int detailSize = ConsoleInt(&Client::detShadowTexSz, 512);
    m_texShadow = device->CreateTexture("$TexShadow", shadowSize, shadowSize, 6);
    m_texDetShadow = device->CreateTexture("$DetTexShadow", detailSize, detailSize, 6);
    m_texBlurShadow = device->CreateTexture("$TexBlurShadow", detailSize, detailSize, 6);
    device->SetTextureState(m_texBlurShadow, 0, 5);

    static const EffectLoad shadows[] = {
        {"data/shaders/lsShadows.fx", &SceneGraph::m_lsShadowShader, "m_lsShadowShader", 116},
        {"data/shaders/roadShadows.fx", &SceneGraph::m_roadShadowShader, "m_roadShadowShader", 121},
        {"data/shaders/lsDetailedShadows.fx", &SceneGraph::m_lsDetailShadowShader, "m_lsDetailShadowShader", 126},
        {"data/shaders/roadDetailedShadows.fx", &SceneGraph::m_roadDetailShadowShader, "m_roadDetailShadowShader",
         131},
        {"data/shaders/shadow.fx", &SceneGraph::m_shadowShader, "m_shadowShader", 136},
        {"data/shaders/blurShadow.fx", &SceneGraph::m_blurShadowShader, "m_blurShadowShader", 141},
    };
    loadEffects(shadows, sizeof shadows / sizeof shadows[0]);

    // Vertex and pixel programs are a different type from the effects, so they are loaded and
    // reported outside the tables.
    m_grassShadowVs = device->LoadShaderProgram("data/shaders/grassShadows.vs", "GrassVS", 0);
    if (!m_grassShadowVs)
        ReportMissing("m_grassShadowVs", 146);
    m_grassShadowPs = device->LoadShaderProgram("data/shaders/grassShadows.ps", "GrassPS", 3);
    if (!m_grassShadowPs)
        ReportMissing("m_grassShadowPs", 150);

    static const EffectLoad contour[] = {
        {"data/shaders/contour.fx", &SceneGraph::m_contourShader, "m_contourShader", 154},
    };
    loadEffects(contour, 1);
}

void SceneGraph::ReleaseShaders()
{
    // Holds the addresses of the members, so that each pointer can be cleared after its release
    // and a second call finds nothing to do. An effect added to the tables in LoadShaders needs an
    // entry here too, or its reference is not given back.
    ShaderEffect** effects[] = {
        &m_lsProjectorShader, &m_roadProjectorShader, &m_objProjectorShader, &m_treeProjectorShader,
        &m_roadLightShader,   &m_lsLightShader,       &m_objectLightShader,  &m_treeLightShader,
        &m_roadSpriteShader,  &m_shadowShader,        &m_blurShadowShader,   &m_lsShadowShader,
        &m_roadShadowShader,  &m_lsDetailShadowShader, &m_roadDetailShadowShader, &m_contourShader,
    };
    for (ShaderEffect** effect : effects)
        if (*effect)
        {
            (*effect)->Release();
            *effect = nullptr;
        }
    for (ShaderProgram** program : {&m_grassShadowVs, &m_grassShadowPs})
        if (*program)
        {
            (*program)->Release();
            *program = nullptr;
        }
    // The textures are numbers and not objects, so they can be given back only through the device.
    if (RenderDevice* device = ServerRenderDevice())
        for (int* texture : {&m_texShadow, &m_texDetShadow, &m_texBlurShadow})
            device->ReleaseTexture(texture);
}

void SceneGraph::MarkTransformDirty(SgNode* node)
{
    // The set refuses duplicates, so a node that moves several times between two updates is
    // entered once. A null node is refused as well.
    m_movedNodes.Insert(node);
}

void SceneGraph::AddUpdatingNode(SgNode* node)
{
    if (!node)
        return;
    // The set and the node's registration bit are changed together, here and in
    // RemoveUpdatingNode, so that the bit can stand for membership. Adding a node again changes
    // nothing.
    m_updatingNodes.Insert(node);
    node->m_registrations |= SGNODE_REGISTERED_UPDATING;
}

void SceneGraph::RemoveUpdatingNode(SgNode* node)
{
    if (!node)
        return;
    m_updatingNodes.Erase(node);
    node->m_registrations &= ~static_cast<uint32_t>(SGNODE_REGISTERED_UPDATING);
}

void SceneGraph::UpdateNodes()
{
    int32_t now = static_cast<int32_t>(SceneTime());
    // A node's update may create or destroy nodes: walk a copy and skip the
    // nodes that left the set meanwhile.
    // The copy lives in a buffer kept between frames; a walk nested in
    // this one (a node's update updating the nodes) takes a fresh one.
    NodeSet::Nodes nodes;
    nodes.swap(m_updatingWalk);
    m_updatingNodes.CopyTo(nodes);
    for (SgNode* node : nodes)
    {
        // A node is due only when m_updateFrom is positive and already past: with 500 the first
        // update can come at 501. Zero or less keeps the node registered but idle.
        if (!m_updatingNodes.Contains(node) || node->m_updateFrom <= 0 || node->m_updateFrom >= now)
            continue;
        // A last update of 1 marks a node that has no earlier update to measure from, and it gets
        // a fixed step of 100. At time 5000 such a node would otherwise be given 4999, whereas one
        // last updated at 4960 gets 40.
        int elapsed = node->m_lastUpdate == 1 ? 100 : now - node->m_lastUpdate;
        node->Update(elapsed, now);
        // The node may have left the set during its own update, so the time is stored only if it
        // is still a member.
        if (m_updatingNodes.Contains(node))
            node->m_lastUpdate = now;
    }
    nodes.clear();
    // The larger buffer is kept for the next frame. Normally m_updatingWalk is empty after the
    // swap above, but a nested walk may have left its own buffer there.
    if (nodes.capacity() > m_updatingWalk.capacity())
        nodes.swap(m_updatingWalk);
}

// Transforms are brought up to date first, then nodes whose time has run out are destroyed, and
// last the self-removing nodes with nothing left to wait for.
void SceneGraph::Update()
{
    for (SgNode* node : m_movedNodes)
        node->UpdateXForms(true, false);
    m_movedNodes.Clear();

    int32_t now = static_cast<int32_t>(SceneTime());
    // Destroying a node can take others out of the set, so a copy is walked and membership is
    // tested again for each entry. A delete time of 0 means no timed deletion, and one of 500
    // takes effect from 501.
    for (SgNode* node : m_scheduledNodes.Snapshot())
        if (m_scheduledNodes.Contains(node) && node->m_deleteTime > 0 && node->m_deleteTime < now)
        {
            // The node leaves both sets before it is destroyed, so the loop below does not meet it
            // again.
            m_selfRemovingNodes.Erase(node);
            m_scheduledNodes.Erase(node);
            DestroyNode(node);
        }

    for (SgNode* node : m_selfRemovingNodes.Snapshot())
    {
        if (!m_selfRemovingNodes.Contains(node))
            continue;  // gone with an ancestor
        // Only the descendants are asked, so a self-removing node without children goes at the
        // first update that reaches it.
        bool finished = DescendantsFinished(node);
        if (finished)
        {
            m_selfRemovingNodes.Erase(node);
            DestroyNode(node);
        }
    }
}

void SceneGraph::AddContouredNode(SgNode* node, uint32_t colour, float width)
{
    if (!node)
        return;
    // Calling this again for an outlined node adds no second entry but still replaces its colour
    // and width.
    m_outlinedNodes.Insert(node);
    node->m_outlined = true;
    node->m_outlineColour = colour;
    node->m_outlineWidth = width;
}

void SceneGraph::RemoveContouredNode(SgNode* node)
{
    if (!node)
        return;
    m_outlinedNodes.Erase(node);
    // The colour and width keep their last values; only the flag and the set entry are taken back.
    node->m_outlined = false;
}

// Takes ownership of the filter, which must therefore come from new, and deletes the one before
// it. Null is ignored, so a filter stays installed for as long as the graph lives.
void SceneGraph::SetNearFilter(NearFilter* filter)
{
    if (!filter)
        return;
    delete m_nearFilter;
    m_nearFilter = filter;
}
