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

#include "ui/ModelView.h"

class SgNode;
struct rtClass;

class SgNodeArrayWnd : public ModelViewWnd
{
public:
    DECLARE_RTCLASS(SgNodeArrayWnd)

    SgNodeArrayWnd();
    SgNodeArrayWnd(const SgNodeArrayWnd&) = delete;
    SgNodeArrayWnd& operator=(const SgNodeArrayWnd&) = delete;
    ~SgNodeArrayWnd() override;

    int Draw(const WndDrawContext& ctx) override;

    // The same node may be listed more than once.
    void AddNode(SgNode* node, const CMatrix& placement, bool withSubtree);
    void Clear();
    size_t GetNodeCount() const { return m_nodes.size(); }

private:
    // The node's descendants of kind c, each at its pose relative to the
    // node, moved by the node's placement.
    void DrawSubtree(SgNode* node, const rtClass* kind, const CMatrix& placed);

    Vector<SgNode*> m_nodes;
    Vector<CMatrix> m_nodePlacements;
    std::vector<bool, KernelAllocator<bool>> m_withSubtree;
    Vector<const rtClass*> m_nodeClasses;
};
