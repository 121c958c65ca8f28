// SgNode: construction, copying, destruction, properties and the setters.
// The XML forms are in SgNode_xml.cpp, transforms in SgNode_xforms.cpp and
// picking in SgNode_picking.cpp.
#include "scene/SgNode.h"

#include "core/Assert.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "scene/SceneCell.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"
#include "script/ScriptContext.h"

#include <cstring>

namespace {

// Pushes nothing when argument 0 is no SgNode, and still returns true.
bool ScriptGetOrigin(IScriptContext& context)
{
    if (Object* self = context.GetObject(0, "SgNode"))
        context.PushVector(static_cast<SgNode*>(self)->GetPosition());
    return true;
}

float ConsoleNumber(const ConsoleVar& var)
{
    return var.GetType() == CVAR_FLOAT ? var.GetFloat() : static_cast<float>(var.GetInt());
}

// Finishes everything below the node but not the node itself. The recursion also passes through
// children that are no SgNode, so scene nodes beneath them are reached.
void FinishDescendants(Object* node)
{
    for (Object* c = node->GetFirstChild(); c; c = c->GetNextSibling())
    {
        if (c->IsKindOf(SgNode::GetStaticClass()))
            static_cast<SgNode*>(c)->Finish();
        FinishDescendants(c);
    }
}

}  // namespace

const ScriptMethodBinding SgNode::s_scriptMethods[] = {
    {"GetOrigin", ScriptGetOrigin, "CVector", "", "gets origin that node was initialized with"},
    {},
};

IMPLEMENT_RTCLASS(SgNode, Object, SgNode::s_scriptMethods)

int SgNode::s_xformCalls = 0;
int SgNode::s_xformChecks = 0;

// Null when there is no server world, so callers test the result before using it.
SceneGraph* GetSceneGraph()
{
    SceneWorld* world = ServerWorld();
    return world ? world->GetSceneGraph() : nullptr;
}

// Tells which ids hold a full pointer-sized value; the property calls copy the others as 32-bit
// words. A pointer id missing here would lose its upper half on a 64-bit build.
bool IsPointerProperty(int id)
{
    return id == 1 || id == 2 || id == SGNODE_PROP_OWNER || id == SGNODE_PROP_GEOMS ||
           id == SGNODE_PROP_DETACHED_PARENT || id == SGNODE_PROP_CREATOR;
}

// Takes the outline defaults from the console variables. Without a kernel or client the members
// keep their initial values.
SgNode::SgNode()
{
    if (Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr)
    {
        m_outlineColour = client->g_contourColor.GetColor();
        m_outlineWidth = ConsoleNumber(client->g_contourWidth);
    }
}

// The cell rectangle, the registrations and the detached list links are left out because they
// describe the original's own place in the scene. A shared m_cellRect, for example, would be
// released by both destructors.
SgNode::SgNode(const SgNode& other)
    : Object(other), m_updateFrom(other.m_updateFrom), m_lastUpdate(other.m_lastUpdate),
      m_deleteTime(other.m_deleteTime), m_localMatrix(other.m_localMatrix), m_worldMatrix(other.m_worldMatrix),
      m_position(other.m_position), m_scale(other.m_scale), m_rotation(other.m_rotation),
      m_worldPosition(other.m_worldPosition), m_boundCentre(other.m_boundCentre),
      m_boundRadius(other.m_boundRadius), m_subtreeBox(other.m_subtreeBox), m_box(other.m_box),
      m_onGround(other.m_onGround), m_changes(other.m_changes), m_boxDirty(other.m_boxDirty),
      m_diesWithParent(other.m_diesWithParent), m_outlineColour(other.m_outlineColour),
      m_outlineWidth(other.m_outlineWidth), m_itemId(other.m_itemId), m_userWord0(other.m_userWord0)
{
    memcpy(m_extraProps, other.m_extraProps, sizeof m_extraProps);
    // The copy names the same detached parent and must forget it as well.
    SgNode* detachedParent = GetDetachedParent();
    // The memcpy brought the pointer over but did not put the copy in the parent's list. If the
    // slot were not cleared first, SetDetachedParent would try to unlink a node with no neighbours
    // and reset the parent's list head, dropping the nodes already there.
    m_extraProps[SGNODE_PROP_DETACHED_PARENT - SGNODE_PROP_EXTRA_FIRST] = 0;
    SetDetachedParent(detachedParent);
}

Object* SgNode::Clone()
{
    return new SgNode(*this);
}

SgNode::~SgNode()
{
    SetDetachedParent(nullptr);
    // Each call takes the head off the list, so the loop ends with it empty and no node still
    // naming this one as detached parent.
    while (m_firstDetached)
        m_firstDetached->SetDetachedParent(nullptr);
    SceneGraph* scene = GetSceneGraph();
    // A node destroyed with its parent never passed through DestroyNode:
    // its cell entries must not outlive it.
    if (m_cellRect)
    {
        if (scene)
            scene->UnlinkNodeFromCells(this);
        else
            delete m_cellRect;
        m_cellRect = nullptr;
    }
    // Runs before ForgetNode, while the scene can still take over the surviving children.
    HandChildrenOn(scene);
    // GetServer answers the base's null here (the kind is already gone):
    // a kind that registers with its server tells it in its own destructor.
    if (m_registrations & SGNODE_REGISTERED_SERVER)
        if (ResourceServer* server = GetServer())
            server->OnNodeRemoved(this);
    // Leaves every set, not only the two the node keeps flags for, so that
    // no set keeps a pointer to a node destroyed with its parent.
    if (scene)
        scene->ForgetNode(this);
    m_outlined = false;
    m_registrations = 0;
}

// Empties the child list of a dying node. A scene node that does not die with its parent moves to
// the scene root and keeps its place in the world; other children are deleted, or merely unlinked
// if something still holds a reference.
void SgNode::HandChildrenOn(SceneGraph* scene)
{
    while (Object* c = m_firstChild)
    {
        UnlinkChild(c);
        SgNode* child = KindCast<SgNode>(c);
        // While the scene is clearing nothing is moved to the root, since the root's children are
        // going away too.
        bool survives = child && !child->m_diesWithParent && scene && !scene->IsClearing();
        if (!survives)
        {
            // A positive count means another holder still uses the child, so it is only detached
            // here.
            if (c->GetRefCount() <= 0)
                delete c;
            continue;
        }
        // Read before the child is moved, because its world place comes from the last transform
        // pass under the old parent. Below the root these values become its local position and
        // rotation.
        CVector position = child->m_worldPosition;
        Quaternion rotation = child->m_worldRotation;
        scene->AddUpdatingNode(child);
        scene->GetRoot()->AddChild(child);
        scene->MarkTransformDirty(child);
        // SetPosition also clears m_onGround. The saved height already includes the terrain, which
        // would otherwise be added a second time.
        child->SetPosition(position);
        child->SetRotation(rotation);
        // Entries made under the old parent are removed first, so that the child is not linked
        // twice.
        if (scene->IsNodeLinked(child))
            scene->UnlinkNodeFromCells(child);
        scene->LinkNodeToCells(child);
        FinishDescendants(child);
        scene->ReleaseNode(child);
    }
}

// The pointer is kept in the extra property slot itself, so GetPropertyRaw reads the same value.
SgNode* SgNode::GetDetachedParent() const
{
    return reinterpret_cast<SgNode*>(m_extraProps[SGNODE_PROP_DETACHED_PARENT - SGNODE_PROP_EXTRA_FIRST]);
}

// Moves this node from its old detached parent's list to the new one's; null only takes it out. An
// object that is no scene node is refused before anything changes, so the old link stays in force.
bool SgNode::SetDetachedParent(Object* parent)
{
    SgNode* node = KindCast<SgNode>(parent);
    if (parent && !node)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Warning: node '") + GetName() + "' refuses the detached parent '" +
                                 parent->GetName() + "', which is no scene node");
        return false;
    }
    // The first node of the list has no predecessor, so in that case the old parent's head pointer
    // moves on instead of a neighbour's link.
    if (SgNode* old = GetDetachedParent())
    {
        (m_prevDetached ? m_prevDetached->m_nextDetached : old->m_firstDetached) = m_nextDetached;
        if (m_nextDetached)
            m_nextDetached->m_prevDetached = m_prevDetached;
        m_nextDetached = m_prevDetached = nullptr;
    }
    m_extraProps[SGNODE_PROP_DETACHED_PARENT - SGNODE_PROP_EXTRA_FIRST] = reinterpret_cast<intptr_t>(node);
    // Added at the front. m_prevDetached is already null here, as a list head requires.
    if (node)
    {
        m_nextDetached = node->m_firstDetached;
        if (m_nextDetached)
            m_nextDetached->m_prevDetached = this;
        node->m_firstDetached = this;
    }
    return true;
}

// Object gets the first chance at each id. Returns true once an id is handled, which is how
// derived classes know whether to try their own ids; a null value is refused for the ids handled
// here.
bool SgNode::SetPropertyRaw(int id, const void* value)
{
    if (Object::SetPropertyRaw(id, value))
        return true;
    if (!value)
        return false;
    if (id == 0)
        memcpy(&m_userWord0, value, sizeof m_userWord0);
    else if (id == 1 || id == 2)
        memcpy(&m_userSlots[id - 1], value, sizeof(intptr_t));
    else if (id == SGNODE_PROP_TEXT)
        m_text = static_cast<const char*>(value);
    else if (id == SGNODE_PROP_DETACHED_PARENT)
    {
        // The value points to an object pointer. It goes through SetDetachedParent because writing
        // the slot directly would leave both parents' lists out of step with it.
        Object* parent = nullptr;
        memcpy(&parent, value, sizeof parent);
        return SetDetachedParent(parent);
    }
    else if (id >= SGNODE_PROP_EXTRA_FIRST && id <= SGNODE_PROP_EXTRA_LAST && id != SGNODE_PROP_ITEM_ID)
    {
        intptr_t& slot = m_extraProps[id - SGNODE_PROP_EXTRA_FIRST];
        if (IsPointerProperty(id))
            memcpy(&slot, value, sizeof slot);
        else
        {
            // Only four bytes may be read from the caller here. The word is sign-extended into the
            // slot, so -1 is stored as -1 and not as 4294967295.
            int32_t word;
            memcpy(&word, value, sizeof word);
            slot = word;
        }
    }
    else
        return false;
    return true;
}

// Mirrors SetPropertyRaw except for the text: setting takes a C string, while reading assigns to a
// CStr that the caller must already have constructed.
bool SgNode::GetPropertyRaw(int id, void* value)
{
    if (!value)
        return Object::GetPropertyRaw(id, value);
    if (id == 0)
        memcpy(value, &m_userWord0, sizeof m_userWord0);
    else if (id == 1 || id == 2)
        memcpy(value, &m_userSlots[id - 1], sizeof(intptr_t));
    else if (id == SGNODE_PROP_TEXT)
        *static_cast<CStr*>(value) = m_text;
    else if (id >= SGNODE_PROP_EXTRA_FIRST && id <= SGNODE_PROP_EXTRA_LAST && id != SGNODE_PROP_ITEM_ID)
    {
        const intptr_t& slot = m_extraProps[id - SGNODE_PROP_EXTRA_FIRST];
        if (IsPointerProperty(id))
            memcpy(value, &slot, sizeof slot);
        else
        {
            // Writes four bytes only, since the caller's buffer may be no larger than an int32_t.
            int32_t word = static_cast<int32_t>(slot);
            memcpy(value, &word, sizeof word);
        }
    }
    else
        return Object::GetPropertyRaw(id, value);
    return true;
}

bool SgNode::GetPropertyIds(std::set<int>& ids)
{
    Object::GetPropertyIds(ids);
    for (int id : {0, 1, 2, int(SGNODE_PROP_BELONG)})
        ids.insert(id);
    return true;
}

bool SgNode::AddChild(Object* child)
{
    return Object::AddChild(child);
}

bool SgNode::RemoveChild(Object* child)
{
    QEL_ASSERT(child);
    return child && Object::RemoveChild(child);
}

int SgNode::Update(int, int)
{
    m_updateFrom = 0;
    return 1;
}

bool SgNode::Render(int, const CMatrix&, float, float)
{
    return false;
}

// A plain node has no extent of its own. UpdateXForms later gives it a box made from its children.
void SgNode::UpdateBoundingBox()
{
    m_box = NodeBox{{0, 0, 0, 0, 0, 0}};
}

// False covers a missing server and an item id of -1 as well as a query the server declines, so
// out may be left unwritten.
bool SgNode::QueryServerItem(int code, void* out)
{
    ResourceServer* server = GetServer();
    return server && m_itemId != -1 && server->QueryItem(m_itemId, code, out);
}

bool SgNode::SetServerItemParam(int code, const void* value)
{
    ResourceServer* server = GetServer();
    return server && m_itemId != -1 && server->SetItemParam(m_itemId, code, value);
}

// Stops at the first ancestor already marked, because whoever marked it went on to the top as
// well. UpdateXForms needs this unbroken chain of marks to find a changed node from the root.
void SgNode::MarkAncestorsChanged()
{
    for (Object* a = m_parent; a && !a->GetChangedFlag(); a = a->GetParent())
        a->SetChangedFlag(true);
}

// The new position is taken as it stands: clearing m_onGround stops UpdateXForms from adding the
// terrain height to y. The matrices stay as they were until that pass runs.
void SgNode::SetPosition(const CVector& position)
{
    m_position = position;
    m_onGround = false;
    m_changes |= SGNODE_CHANGED_POSITION;
    MarkAncestorsChanged();
    if (SceneGraph* scene = GetSceneGraph())
        scene->MarkTransformDirty(this);
}

void SgNode::SetRotation(const Quaternion& rotation)
{
    m_rotation = rotation;
    m_changes |= SGNODE_CHANGED_ROTATION;
    MarkAncestorsChanged();
    if (SceneGraph* scene = GetSceneGraph())
        scene->MarkTransformDirty(this);
}

void SgNode::SetScale(const CVector& scale)
{
    m_scale = scale;
    m_changes |= SGNODE_CHANGED_SCALE;
    MarkAncestorsChanged();
    if (SceneGraph* scene = GetSceneGraph())
    {
        scene->MarkTransformDirty(this);
        // Unlike a move or a turn, a new scale relinks a node that already has cell entries at
        // once; one not yet linked is left out of the cells.
        if (scene->IsNodeLinked(this))
            scene->RelinkNode(this, false);
    }
}
