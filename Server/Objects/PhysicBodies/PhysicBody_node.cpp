// PhysicBody: the scene node's life and placement, visibility, and the
// animations it plays.
#include "Server/Objects/PhysicBodies/PhysicBody.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "core/Assert.h"
#include "core/Client.h"
#include "core/GeomTransform.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "landscape/CollisionCell.h"
#include "models/AnimatedModel.h"
#include "models/AnimatedModelInstance.h"
#include "scene/SceneGraph.h"
#include "scene/SgAnimatedModelNode.h"

#include <cstdint>

namespace {

bool IsAction(int action)
{
    return action >= 0 && action <= 31;
}

Timer* KernelTimer()
{
    return g_Kernel ? g_Kernel->GetTimer() : nullptr;
}

Object* DetachedParent(SgNode* node)
{
    // The property carries a pointer in an integer word; starting from 0 gives null when the node
    // fills in nothing.
    intptr_t word = 0;
    node->GetPropertyRaw(SGNODE_PROP_DETACHED_PARENT, &word);
    return reinterpret_cast<Object*>(word);
}

void SetDetachedParent(SgNode* node, Object* parent)
{
    intptr_t word = reinterpret_cast<intptr_t>(parent);
    node->SetPropertyRaw(SGNODE_PROP_DETACHED_PARENT, &word);
}

}  // namespace

// ---- node life

void PhysicBody::DeleteCurrentNode()
{
    if (!m_node)
        return;
    SgNode* node = m_node;
    // The member is cleared before the deletion, so code reached from it finds a body without a
    // node.
    m_node = nullptr;
    if (SceneGraph* scene = GetSceneGraph())
        scene->DeleteNode(node);
    else
        delete node;
}

void PhysicBody::RebuildNode()
{
    const CVector origin = GetModelOrigin();
    const Quaternion rotation = GetRotation() * GetModelRotation();
    // The old node goes before the name is tested, so an empty or unusable name leaves the body
    // with no node and not with the previous model.
    DeleteCurrentNode();
    if (m_modelName.empty())
        return;
    SgNode* made = CreateSgNodeByName(m_modelName, 0, CVector(1, 1, 1), this, true);
    if (!made)
        return;
    // Every body made comes here: the class record answers as the cast
    // would, without its walk.
    m_node = KindCast<SgAnimatedModelNode>(made);
    if (!m_node)
    {
        // A name that makes no model node shows nothing: the body keeps no
        // node it would read as a model.
        if (SceneGraph* scene = GetSceneGraph())
            scene->DeleteNode(made);
        else
            delete made;
        return;
    }
    m_node->SetPosition(origin);
    m_node->SetRotation(rotation);
    // Forced, since the new node may already report this action as playing and the call would then
    // stop short. The stored values go through their own setters, which keep them unchanged and
    // pass them to the new node.
    SetAnimAction(m_animAction, true);
    SetEffectAction(m_effectAction);
    SetCfg(m_cfg);
    int32_t belong = GetBelong();
    m_node->SetPropertyRaw(SGNODE_PROP_BELONG, &belong);
    DynamicScene::SyncObjectNodes(this);
}

void PhysicBody::ReloadModel(const CStr& name)
{
    // The name comes first because RebuildNode reads it. The node comes before the geoms because
    // RebuildGeomInfos takes its shapes from the node's item, and from the name only when no node
    // was made.
    m_modelName = name;
    RebuildNode();
    RebuildGeomInfos();
}

void PhysicBody::SetNode(SgNode* node)
{
    // The current node is deleted even if the new one is null or refused. The node passed in must
    // therefore not be the one the body already holds.
    DeleteCurrentNode();
    SgAnimatedModelNode* model = dynamic_cast<SgAnimatedModelNode*>(node);
    if (node && !model)
    {
        AssertFailed("IS_KIND_OF( m_Node, SgAnimatedModelNode )", __FILE__, __LINE__);
        // Not kept: the scene graph deletes it once it is finished.
        if (SceneGraph* scene = GetSceneGraph())
            scene->ReleaseNode(node);
        else
            delete node;
    }
    m_node = model;
    if (!m_node)
    {
        m_modelName = CStr();
        return;
    }
    // The class has several bases, so the address of the Object part is taken explicitly before it
    // becomes an integer.
    intptr_t owner = reinterpret_cast<intptr_t>(static_cast<Object*>(this));
    m_node->SetPropertyRaw(SGNODE_PROP_OWNER, &owner);
    int32_t item = -1;
    m_node->GetPropertyRaw(SGNODE_PROP_ITEM_ID, &item);
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    // The client is asked with an offset id: item 5 is looked up as 5 + ITEM_ID_GAME_UNIT. Without
    // a client the name becomes empty.
    m_modelName = client ? client->GetItemName(item + ITEM_ID_GAME_UNIT) : CStr();
}

void PhysicBody::ReleaseNode()
{
    DeleteCurrentNode();
}

SgAnimatedModelNode* PhysicBody::HandOverNode()
{
    SgAnimatedModelNode* node = m_node;
    m_node = nullptr;
    return node;
}

AnimatedModel* PhysicBody::GetModel()
{
    return m_node ? m_node->GetModel() : nullptr;
}

void PhysicBody::CollectNodes(NodeList& nodes)
{
    if (m_node)
        nodes.push_back(m_node);
}

// ---- placement

void PhysicBody::UpdateNodeTransform()
{
    if (!m_node)
        return;
    // GetModelOrigin and GetModelWorldRotation, with the body's rotation
    // read from its geom once for both: every move of the body comes here.
    const Quaternion rotation = GetRotation();
    // The shift is in the body's axes, so it is rotated before it is added. At (10, 0, 0), turned
    // half way round the y axis, a shift of (0, 1, 2) becomes (0, 1, -2) and the node stands at
    // (10, 1, -2).
    PlaceNode(GetPosition() + RotateVector(rotation, GetGeomOrigin()), rotation * GetModelRotation());
}

void PhysicBody::PlaceNode(const CVector& position, const Quaternion& rotation)
{
    if (!m_node)
        return;
    m_node->SetPosition(position);
    m_node->SetRotation(rotation);
    // Set even if nothing can be queued; UpdateNodeInScene clears it after relinking.
    m_nodeDirty = true;
    // Once until the queue is next emptied: the update it brings finds the
    // node where the last move left it, and a wheel moves twice a frame.
    const int id = GetId() != -1 ? GetId() : GetOwnerId();
    // A body without an id of its own is queued under its owner's. With neither id the node is
    // moved but no update is queued.
    if (id != -1 && theObjects)
        theObjects->QueueNodeUpdateOnce(id, m_nodeTicket);
}

void PhysicBody::UpdateNodeInScene()
{
    SceneGraph* scene = GetSceneGraph();
    // An unlinked node keeps its dirty mark, so the relink still happens at the first update after
    // it is linked again.
    if (!m_nodeDirty || !m_node || !scene || !scene->IsNodeLinked(m_node))
        return;
    CountNodeRelink();
    scene->RelinkNode(m_node, false);
    m_nodeDirty = false;
}

void PhysicBody::SyncNode()
{
    Timer* timer = KernelTimer();
    const int32_t frame = timer ? int32_t(timer->m_frameCount) : 0;
    // Geoms are drawn only along with a node drawn this frame, or when the body has no node.
    if (m_node && m_node->m_drawnFrame != frame)
        return;
    for (GeomTransform* geom : m_geoms)
        if (geom->IsEnabled())
            DebugDrawGeom(geom->GetGeom());
}

// ---- visibility

void PhysicBody::EnableUpdating()
{
    Obj::EnableUpdating();
    EnableGeoms();
    if (!m_node)
        return;
    // Only a node that was taken out by hiding has a saved parent. The property is cleared after
    // use; otherwise the next hiding would keep this parent and not save the one the node has by
    // then.
    if (Object* parent = DetachedParent(m_node))
    {
        parent->AddChild(m_node);
        SetDetachedParent(m_node, nullptr);
    }
    SceneGraph* scene = GetSceneGraph();
    // The test keeps a body that is shown twice from being linked twice.
    if (scene && !scene->IsNodeLinked(m_node))
    {
        scene->LinkNodeToCells(m_node);
        m_node->Update(0, 1);
    }
}

void PhysicBody::DisableUpdating()
{
    Obj::DisableUpdating();
    DisableGeoms();
    SetGeomsStaticInContacts();
    if (!m_node)
        return;
    SceneGraph* scene = GetSceneGraph();
    if (scene && scene->IsNodeLinked(m_node))
        scene->UnlinkNodeFromCells(m_node);
    // Saved before the unlinking below, after which the node could no longer tell its parent. On a
    // second hiding the saved parent is kept and not overwritten with null.
    if (!DetachedParent(m_node))
        SetDetachedParent(m_node, m_node->GetParent());
    // Hidden a second time the node is out of its parent already.
    Object* parent = DetachedParent(m_node);
    // A node that had no parent saved null, and there is nothing to unlink.
    if (parent && m_node->GetParent() == parent)
        parent->UnlinkChild(m_node);
}

void PhysicBody::SetBelong(int belong)
{
    Obj::SetBelong(belong);
    if (m_node)
    {
        // Read back from the object, so the node gets the value that was actually stored.
        int32_t word = GetBelong();
        m_node->SetPropertyRaw(SGNODE_PROP_BELONG, &word);
    }
}

// ---- animation

void PhysicBody::SetNodeTreeProperty(int id, const void* value)
{
    // The node must exist; the setters check that before they call.
    m_node->SetPropertyRaw(id, value);
    // A body's node mostly stands alone: no stack to allocate for it.
    if (!m_node->GetFirstChild())
        return;
    // Children get the value when their parent is popped, so only those with children of their own
    // are pushed. If the root has a and b, and a has c, the order is root, a, b, c.
    std::vector<Object*, KernelAllocator<Object*>> stack(1, m_node);
    while (!stack.empty())
    {
        Object* node = stack.back();
        stack.pop_back();
        for (Object* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        {
            child->SetPropertyRaw(id, value);
            if (child->GetFirstChild())
                stack.push_back(child);
        }
    }
}

void PhysicBody::SetAnimation(int action, bool force)
{
    // Both actions are stored before any check, so RebuildNode can replay them on a later node.
    // There is no range check here: an action of 40 is still sent to the node.
    m_animAction = action;
    m_effectAction = action;
    if (!force && GetCurrentAnimation() == action)
        return;
    if (!m_node)
        return;
    NodeActionRecord record{action, force};
    SetNodeTreeProperty(ANODE_PROP_ACTION, &record);
}

void PhysicBody::SetAnimAction(int action, bool force)
{
    m_animAction = action;
    // Action 32, or a body without a node, ends here with the value stored and nothing sent.
    if (!IsAction(action) || (!force && GetCurrentAnimation() == action) || !m_node)
        return;
    NodeActionRecord record{action, force};
    SetNodeTreeProperty(ANODE_PROP_ACTION_ONLY, &record);
}

void PhysicBody::SetEffectAction(int action)
{
    m_effectAction = action;
    if (!IsAction(action) || !m_node)
        return;
    int32_t word = action;
    SetNodeTreeProperty(ANODE_PROP_SEQUENCE, &word);
}

void PhysicBody::SetNextAnimation(int action, int next)
{
    // The follow-up may also be -1, while the action itself must lie in 0..31.
    if (!m_node || !IsAction(action) || next < -1 || next > 31)
        return;
    int32_t item = -1;
    m_node->GetPropertyRaw(SGNODE_PROP_ITEM_ID, &item);
    if (item == -1)
        return;
    // The model is shared: every node of it plays the same follow-up.
    if (AnimatedModel* model = m_node->GetModel())
        model->SetNextSequence(action, next);
}

void PhysicBody::SetCfg(int value)
{
    m_cfg = value;
    if (!m_node)
        return;
    int32_t word = value;
    m_node->SetPropertyRaw(ANODE_PROP_SKIN_CONFIG, &word);
}

int PhysicBody::GetCurrentAnimation() const
{
    if (!m_node)
        return -1;
    intptr_t word = 0;
    m_node->GetPropertyRaw(1, &word);
    const AnimatedModelInstance* state = reinterpret_cast<const AnimatedModelInstance*>(word);
    // A static instance or one without a sequence counts as playing nothing, so an unforced call
    // with an action from 0 up is not held back.
    if (!state || state->m_static || !state->m_sequence)
        return -1;
    return state->m_sequence->actionId;
}

int PhysicBody::GetNodeItemValue() const
{
    if (!m_node)
        return 0;
    intptr_t word = 0;
    m_node->GetPropertyRaw(1, &word);
    const AnimatedModelInstance* state = reinterpret_cast<const AnimatedModelInstance*>(word);
    // Static instances are not excluded here, unlike in GetCurrentAnimation.
    return state ? state->m_frame : 0;
}

void PhysicBody::SetNodeInUpdateList(bool stopped)
{
    // Stored even without a node, so IsAnimationStopped answers the last request.
    m_animationStopped = stopped;
    if (!m_node)
        return;
    SceneGraph* scene = GetSceneGraph();
    if (stopped)
    {
        if (scene)
            scene->RemoveUpdatingNode(m_node);
        return;
    }
    Timer* timer = KernelTimer();
    int32_t now = timer ? int32_t(timer->m_frameTime) : 0;
    // The time is reset before the node rejoins the updating set, so the pause does not count as
    // playing time. Stopped at 1000 and resumed at 5000, the animation would otherwise have 4000
    // to catch up.
    m_node->SetPropertyRaw(ANODE_PROP_LAST_UPDATE, &now);
    if (scene)
        scene->AddUpdatingNode(m_node);
}

void PhysicBody::SetNodeFlags(const SequenceList& list)
{
    if (!m_node)
        return;
    // Static, so that the address handed to the node stays valid after this call.
    static const SequenceList s_empty;
    const bool own = !m_owner || m_owner->IsUpdatingByODE();
    m_node->SetPropertyRaw(ANODE_PROP_SEQUENCES, own ? &list : &s_empty);
}

int PhysicBody::SetNodeIntProperty(int value)
{
    if (!m_node)
        return 0;
    int32_t word = value;
    // The answer tells whether the node accepted the property, not which value it holds.
    return m_node->SetPropertyRaw(ANODE_PROP_SKIN, &word) ? 1 : 0;
}

int PhysicBody::GetNodeIntProperty() const
{
    if (!m_node)
        return -1;
    // Stays -1 if the node does not fill it in.
    int32_t word = -1;
    m_node->GetPropertyRaw(ANODE_PROP_SKIN, &word);
    return word;
}
