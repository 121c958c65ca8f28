// SceneGraph: what the projected passes of the drawing servers share: the
// pass bracket, the choice of a model part's shader and the lit models of
// a cell.
//
//   bracket  . . . . . . . BeginProjectedPass, EndProjectedPass
//   shaders  . . . . . . . SelectProjectorShader, SelectLightShader
//   lit nodes  . . . . . . IsCellVisible, CollectLitNodes
#include "scene/SceneGraph.h"

#include "plugins/RenderDevice.h"
#include "scene/SceneWorld.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgGameUnitNode.h"
#include "scene/nodes/NodeSupport.h"
#include "scene/servers/ServerHost.h"

#include <cstring>

namespace {

using nodes::Device;
using nodes::FrameNumber;

// Supports passes that draw light or projector textures over models already drawn this frame. The
// frame stamps on the nodes decide what qualifies, so the ordinary drawing must have set
// m_drawnFrame before CollectLitNodes runs. That method starts from the nodes listed in one
// visible cell and walks down their children, adding animated models to the caller's set. The
// shader choice rests on the name of the effect's first technique, and the bracket methods change
// and restore shared device states, so they must be called in pairs.
bool IsTreeEffect(ShaderEffect* effect)
{
    // A null effect or an effect without a technique name counts as no tree and so gets the object
    // shader.
    const char* technique = effect ? effect->GetTechniqueName(0) : nullptr;
    return technique && std::strcmp(technique, "TreeTech") == 0;
}

// Drawn this frame, not yet in this frame's pass, and kept by the filter.
bool IsLit(const SgNode* node, int32_t frame, const SphereFilter& filter)
{
    return node->m_drawnFrame == frame && node->m_drawPass != frame &&
           filter.Keep(node->m_boundCentre, node->m_boundRadius);
}

void CollectLitDescendants(SgNode* node, int32_t frame, const SphereFilter& filter, NodeSet& nodes)
{
    const rtClass* animated = SgAnimatedModelNode::GetStaticClass();
    for (Object* c = node->GetFirstChild(); c; c = c->GetNextSibling())
    {
        if (!c->IsKindOf(SgNode::GetStaticClass()))
            continue;
        SgNode* child = static_cast<SgNode*>(c);
        if (child->IsKindOf(animated) && IsLit(child, frame, filter))
            nodes.Insert(child);
        // The walk goes on below a child that was not lit itself, so a lit model hanging under an
        // unlit one is still found.
        CollectLitDescendants(child, frame, filter, nodes);
    }
}

}  // namespace

void SceneGraph::BeginProjectedPass()
{
    if (RenderDevice* device = Device())
    {
        device->SetDeviceStateB(2);
        device->SetDeviceStateF(3);
        device->SetDeviceStateH(-0.1f);
        device->SetDeviceStateG(0);
    }
}

void SceneGraph::EndProjectedPass()
{
    if (RenderDevice* device = Device())
    {
        device->RestoreDeviceStateF();
        device->RestoreDeviceStateB();
        device->RestoreDeviceStateH();
        device->RestoreDeviceStateG();
    }
}

ShaderEffect* SceneGraph::SelectProjectorShader(ShaderEffect* effect) const
{
    return IsTreeEffect(effect) ? m_treeProjectorShader : m_objProjectorShader;
}

ShaderEffect* SceneGraph::SelectLightShader(ShaderEffect* effect) const
{
    return IsTreeEffect(effect) ? m_treeLightShader : m_objectLightShader;
}

bool SceneGraph::IsCellVisible(int x, int z) const
{
    // The range test comes first because the mask is looked up by cell.
    int size = SceneLandSize();
    if (x < 0 || z < 0 || x >= size || z >= size)
        return false;
    return (GetVisibleMask(x, z) & m_visibleBit) != 0;
}

void SceneGraph::CollectLitNodes(int x, int z, const SphereFilter& filter, NodeSet& nodes)
{
    if (!IsCellVisible(x, z))
        return;
    int32_t frame = FrameNumber();
    const rtClass* animated = SgAnimatedModelNode::GetStaticClass();
    const rtClass* classes[3] = {SgGameUnitNode::GetStaticClass(), animated, SgNode::GetStaticClass()};
    SceneCell& cell = GetCell(x, z);
    for (const rtClass* record : classes)
    {
        int list = record->m_classId;
        // The class id doubles as the index of the cell's list, so an id outside the range has no
        // list to read.
        if (list < 0 || list >= SCENE_CELL_CLASS_LISTS)
            continue;
        for (SgNode* node : cell.lists[list])
        {
            // A listed node that fails here takes its whole subtree with it, unlike a child in
            // CollectLitDescendants.
            if (node->m_drawnFrame != frame || !filter.Keep(node->m_boundCentre, node->m_boundRadius))
                continue;
            if (node->IsKindOf(animated) && node->m_drawPass != frame)
                nodes.Insert(node);
            CollectLitDescendants(node, frame, filter, nodes);
        }
    }
}
