#pragma once
// SgNodeArrayWnd: a model-view window that draws scene-graph nodes again,
// each at a placement of its own and optionally with its subtree, into its
// render target with the window's own camera, over its image.
//
// Only nodes of the kinds in the class list are drawn (the animated-model
// node kind); a listed node of another kind still has its descendants of
// those kinds drawn when its subtree flag is set.
//
// Lifetime: the nodes are not owned and must stay alive while listed; the
// one who adds a node clears the list before the scene destroys it. The
// window cannot be cloned (Clone asserts and answers null).

#include "ui/ImageWnd.h"
#include "ui/ModelView.h"

class SgNode;
struct rtClass;

class SgNodeArrayWnd : public ImageWnd
{
public:
    DECLARE_RTCLASS(SgNodeArrayWnd)

    SgNodeArrayWnd();
    SgNodeArrayWnd(const SgNodeArrayWnd&) = delete;
    SgNodeArrayWnd& operator=(const SgNodeArrayWnd&) = delete;
    ~SgNodeArrayWnd() override;

    Object* Clone() override;
    // The image window's attributes, then the view's; a new render target.
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override;
    int Draw(const WndDrawContext& ctx) override;

    using ImageWnd::Create;
    // Style 0 stands for kModelViewStyle. The image id is held with a
    // reference of its own; a render target that is not negative likewise,
    // else the window makes one for its rectangle. 0 when the window or the
    // render target could not be made.
    virtual int Create(int texture, uint32_t style, const WndRect& rect, int id, int renderTarget);
    // The same with the image loaded from the file.
    virtual int Create(const CStr& imageName, uint32_t style, const WndRect& rect, int id, int renderTarget);

    int SetRenderTarget(int texture) { return m_view.SetRenderTarget(texture); }
    int GetRenderTarget() const { return m_view.GetRenderTarget(); }
    const ModelView& GetView() const { return m_view; }

    // The same node may be listed more than once.
    void AddNode(SgNode* node, const CMatrix& placement, bool withSubtree);
    void Clear();
    size_t GetNodeCount() const { return m_nodes.size(); }

private:
    // The node's descendants of kind c, each at its pose relative to the
    // node, moved by the node's placement.
    void DrawSubtree(SgNode* node, const rtClass* kind, const CMatrix& placed);

    ModelView m_view;
    Vector<SgNode*> m_nodes;
    Vector<CMatrix> m_nodePlacements;
    std::vector<bool, KernelAllocator<bool>> m_withSubtree;
    Vector<const rtClass*> m_nodeClasses;
};
