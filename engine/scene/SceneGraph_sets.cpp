// SceneGraph: handing nodes over, deleting them, clearing the tree and the
// check of the node sets.
#include "scene/SceneGraph.h"

#include <algorithm>
#include <cstring>

void SceneGraph::ReleaseSubtree(SgNode* node, bool finishing)
{
    node->m_finishing = finishing;
    for (Object* c = node->GetFirstChild(); c; c = c->GetNextSibling())
        if (c->IsKindOf(SgNode::GetStaticClass()))
            ReleaseSubtree(static_cast<SgNode*>(c), finishing);
}

void SceneGraph::ReleaseNode(SgNode* node)
{
    if (!node)
        return;
    node->m_diesWithParent = false;
    node->SetSaveFlag(false);
    m_selfRemovingNodes.Insert(node);
    ReleaseSubtree(node, true);
}

void SceneGraph::UnreleaseNode(SgNode* node)
{
    if (!node)
        return;
    m_selfRemovingNodes.Erase(node);
    ReleaseSubtree(node, false);
}

void SceneGraph::DeleteNode(SgNode*& node)
{
    if (!node)
        return;
    m_selfRemovingNodes.Erase(node);
    DestroyNode(node);
}

void SceneGraph::DestroyNode(SgNode*& node)
{
    if (!node)
        return;
    if (IsNodeLinked(node))
        UnlinkNodeFromCells(node);
    if (Object* parent = node->GetParent())
        parent->RemoveChild(node);
    // The destructor takes the node and its descendants out of every set.
    delete node;
    node = nullptr;
}

void SceneGraph::ScheduleNodeDeletion(SgNode* node, int32_t time)
{
    if (!node)
        return;
    node->m_deleteTime = time;
    m_scheduledNodes.Insert(node);
}

void SceneGraph::CancelNodeDeletion(SgNode* node)
{
    m_scheduledNodes.Erase(node);
}

void SceneGraph::DeleteScheduledNodes()
{
    // Destroying a node takes its scheduled descendants out of the set with
    // it, so each pass takes whatever is first now.
    while (SgNode* node = m_scheduledNodes.Front())
    {
        m_scheduledNodes.Erase(node);
        m_selfRemovingNodes.Erase(node);
        DestroyNode(node);
    }
}

void SceneGraph::Clear()
{
    m_clearing = true;
    // Every node goes: the frame's lists go with them at once instead of
    // node by node.
    std::memset(m_drawCounts, 0, sizeof m_drawCounts);
    m_nearCount = 0;
    for (Object* c = m_root.GetFirstChild(); c; c = c->GetNextSibling())
        if (c->IsKindOf(SgNode::GetStaticClass()) && IsNodeLinked(static_cast<SgNode*>(c)))
            UnlinkNodeFromCells(static_cast<SgNode*>(c));
    while (Object* c = m_root.GetFirstChild())
    {
        m_root.RemoveChild(c);
        if (c->GetRefCount() <= 0)
            delete c;
    }
    m_updatingNodes.Clear();
    m_scheduledNodes.Clear();
    m_selfRemovingNodes.Clear();
    m_outlinedNodes.Clear();
    m_movedNodes.Clear();
    m_clearing = false;
}

void SceneGraph::ForgetNode(SgNode* node)
{
    if (node->m_outlined)
        RemoveContouredNode(node);
    m_outlinedNodes.Erase(node);
    m_updatingNodes.Erase(node);
    node->m_registrations &= ~static_cast<uint32_t>(SGNODE_REGISTERED_UPDATING);
    m_scheduledNodes.Erase(node);
    m_selfRemovingNodes.Erase(node);
    m_movedNodes.Erase(node);
    DropFromDrawLists(node);
}

// A node destroyed between the gather and the passes leaves the frame's
// lists, which keep their order. Only a node listed in the last gather can
// be there; the destructor already sees the base class, so every list is
// searched.
void SceneGraph::DropFromDrawLists(SgNode* node)
{
    if (node->m_drawnFrame != m_gatherFrame)
        return;
    auto drop = [node](SgNode** nodes, int32_t& count) {
        SgNode** end = std::remove(nodes, nodes + count, node);
        count = static_cast<int32_t>(end - nodes);
    };
    for (int list = 0; list < SCENE_CELL_CLASS_LISTS; ++list)
        if (m_drawCounts[list])
            drop(&m_drawLists[static_cast<size_t>(list * kDrawListCapacity)], m_drawCounts[list]);
    drop(m_nearNodes.data(), m_nearCount);
}

bool SceneGraph::ValidateSets() const
{
    const NodeSet* sets[] = {&m_updatingNodes, &m_scheduledNodes, &m_selfRemovingNodes, &m_outlinedNodes,
                             &m_movedNodes};
    for (const NodeSet* set : sets)
    {
        if (!set->Validate())
            return false;
        // A set member that is not in the tree was destroyed or lost.
        for (SgNode* node : *set)
            if (node != &m_root && !node->IsDescendantOf(&m_root))
                return false;
    }
    for (SgNode* node : m_selfRemovingNodes)
        if (!node->m_finishing || node->m_diesWithParent)
            return false;
    for (SgNode* node : m_outlinedNodes)
        if (!node->m_outlined)
            return false;
    for (SgNode* node : m_updatingNodes)
        if (!(node->m_registrations & SGNODE_REGISTERED_UPDATING))
            return false;
    return true;
}

bool SceneGraph::Validate() const
{
    return m_root.Validate() && !m_root.GetParent() && ValidateSets() && ValidateCells();
}
