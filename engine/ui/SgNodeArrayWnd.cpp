/*
 * Collects nodes with their placements and, on each draw, renders them between BeginTargetDraw and
 * EndTargetDraw. The device's view matrix is set to identity and the camera is multiplied into
 * each node's matrix instead. Draw handles the listed nodes themselves and hands flagged ones to
 * DrawSubtree for everything beneath them.
 */
#include "ui/SgNodeArrayWnd.h"

#include "core/Assert.h"
#include "plugins/RenderDevice.h"
#include "scene/SceneGraph.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgNode.h"

IMPLEMENT_RTCLASS(SgNodeArrayWnd, ImageWnd, nullptr)

SgNodeArrayWnd::SgNodeArrayWnd()
{
    m_nodeClasses.push_back(SgAnimatedModelNode::GetStaticClass());
}

SgNodeArrayWnd::~SgNodeArrayWnd() {}

void SgNodeArrayWnd::AddNode(SgNode* node, const CMatrix& placement, bool withSubtree)
{
    QEL_ASSERT(node);
    if (!node)
        return;
    // The three lists run in parallel, and Draw reads them by one index, so they must grow and
    // shrink together.
    m_nodes.push_back(node);
    m_nodePlacements.push_back(placement);
    m_withSubtree.push_back(withSubtree);
}

void SgNodeArrayWnd::Clear()
{
    // Swapping with an empty temporary also gives back the storage, which clear() would keep.
    Vector<SgNode*>().swap(m_nodes);
    Vector<CMatrix>().swap(m_nodePlacements);
    std::vector<bool, KernelAllocator<bool>>().swap(m_withSubtree);
}

int SgNodeArrayWnd::Draw(const WndDrawContext& ctx)
{
    RenderDevice* device = BeginTargetDraw(ctx, !m_nodes.empty());
    if (!device)
        return 1;
    device->SetViewMatrix(CMatrix::Identity());
    device->SetDeviceStateD(0);
    device->SetDeviceStateC(1);
    // The projection before is not kept: the caller's frame sets its own.
    device->SetProjectionMatrix(ModelView::Projection());
    CMatrix view = m_view.ViewTransform();
    ModelView::SetLight(*device);

    // The scene graph is not asked for anything but has to be there to draw
    // through; without a world the nodes are left out.
    SceneGraph* scene = GetSceneGraph();
    for (const rtClass* kind : m_nodeClasses)
    {
        for (size_t j = 0; scene && j < m_nodes.size(); ++j)
        {
            CMatrix placed = m_nodePlacements[j] * view;
            SgNode* node = m_nodes[j];
            if (node->IsKindOf(kind))
                scene->RenderNodeWithMatrix(node, placed, false);
            if (m_withSubtree[j])
                DrawSubtree(node, kind, placed);
        }
    }

    device->RestoreDeviceStateC();
    device->RestoreDeviceStateD();
    EndTargetDraw(ctx, *device);
    return 1;
}

void SgNodeArrayWnd::DrawSubtree(SgNode* node, const rtClass* kind, const CMatrix& placed)
{
    SceneGraph* scene = GetSceneGraph();
    // Undoing the listed node's world matrix leaves each descendant's pose relative to that node,
    // which the placement and camera in placed then move. The caller has already checked that
    // there is a scene.
    CMatrix inverse = MakeInverseTransform(node->m_worldMatrix);
    Vector<SgNode*> stack;
    stack.push_back(node);
    while (!stack.empty())
    {
        SgNode* top = stack.back();
        stack.pop_back();
        for (Object* c = top->GetFirstChild(); c; c = c->GetNextSibling())
        {
            if (!c->IsKindOf(SgNode::GetStaticClass()))
                continue;
            SgNode* child = static_cast<SgNode*>(c);
            if (child->IsKindOf(kind))
                scene->RenderNodeWithMatrix(child, child->m_worldMatrix * inverse * placed, false);
            // Pushed whatever its kind, so matching nodes below a child of another kind are still
            // reached.
            if (child->GetFirstChild())
                stack.push_back(child);
        }
    }
}
