#include "ui/SgNodeArrayWnd.h"

#include "core/Assert.h"
#include "core/Xml.h"
#include "plugins/RenderDevice.h"
#include "scene/SceneGraph.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgNode.h"
#include "ui/WndTextureRef.h"

IMPLEMENT_RTCLASS(SgNodeArrayWnd, ImageWnd, nullptr)

SgNodeArrayWnd::SgNodeArrayWnd()
{
    m_nodeClasses.push_back(SgAnimatedModelNode::GetStaticClass());
}

SgNodeArrayWnd::~SgNodeArrayWnd() {}

Object* SgNodeArrayWnd::Clone()
{
    // A copy would share the render target: refused.
    QEL_ASSERT(false);
    return nullptr;
}

int SgNodeArrayWnd::Create(int texture, uint32_t style, const WndRect& rect, int id, int renderTarget)
{
    if (!Wnd::Create(CStr(), style ? style : kModelViewStyle, rect, id))
        return 0;
    HoldImage(texture);
    return m_view.TakeRenderTarget(renderTarget, GetRect());
}

int SgNodeArrayWnd::Create(const CStr& imageName, uint32_t style, const WndRect& rect, int id, int renderTarget)
{
    SetImageNameOnly(imageName);
    int image = LoadUiTexture(imageName);
    int result = Create(image, style, rect, id, renderTarget);
    ReleaseTextureRef(image);
    return result;
}

bool SgNodeArrayWnd::ReadFromXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!ImageWnd::ReadFromXmlNode(doc, node))
        return false;
    m_view.ReadFromXmlNode(node, GetRect());
    return true;
}

bool SgNodeArrayWnd::SaveToXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!ImageWnd::SaveToXmlNode(doc, node))
        return false;
    m_view.SaveToXmlNode(node);
    return true;
}

void SgNodeArrayWnd::AddNode(SgNode* node, const CMatrix& placement, bool withSubtree)
{
    QEL_ASSERT(node);
    if (!node)
        return;
    m_nodes.push_back(node);
    m_nodePlacements.push_back(placement);
    m_withSubtree.push_back(withSubtree);
}

void SgNodeArrayWnd::Clear()
{
    Vector<SgNode*>().swap(m_nodes);
    Vector<CMatrix>().swap(m_nodePlacements);
    std::vector<bool, KernelAllocator<bool>>().swap(m_withSubtree);
}

int SgNodeArrayWnd::Draw(const WndDrawContext& ctx)
{
    DrawImageAndPane(ctx, false);
    RenderDevice* device = UiRenderDevice();
    if (m_nodes.empty() || !device)
        return 1;
    if (!device->BeginRenderToTexture(m_view.GetRenderTarget(), 1))
        return 1;
    device->Clear(3, 0);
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
    device->EndRenderToTexture();
    m_view.DrawTarget(ctx, GetClientRect(), m_wndColor);
    return 1;
}

void SgNodeArrayWnd::DrawSubtree(SgNode* node, const rtClass* kind, const CMatrix& placed)
{
    SceneGraph* scene = GetSceneGraph();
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
            if (child->GetFirstChild())
                stack.push_back(child);
        }
    }
}
