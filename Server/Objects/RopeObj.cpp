/*
 * Hangs a rope between two points, stretches its model to fit and replaces it with a jointed
 * object when it breaks. LoadFromXML supplies either tie positions or ready posts. PostLoadStep2
 * first builds posts from the positions, if there are any, by searching the scene for what stands
 * there; it then resolves the posts' names to objects or nodes, and removes the rope if that
 * fails. SaveToXML writes the posts, so a saved rope comes back by way of names rather than
 * positions. Break relies on the two posts and on the length scale left by the last stretch.
 */
#include "Server/Objects/RopeObj.h"

#include "Server/DataFile.h"
#include "Server/Objects/Base/JointedObj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/BreakableObject.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "models/AnimatedModel.h"
#include "scene/SceneCell.h"
#include "scene/SceneGraph.h"
#include "scene/SgAnimatedModelNode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Compared with a squared distance, so the reach is about 0.316: an offset of 0.3 gives 0.09 and
// matches, 0.32 gives 0.1024 and does not.
const float kNearNode = 0.1f;      // squared, on the ground plane
// Unlike the limit above, this one is compared with a plain length in all three dimensions.
const float kNearLoadPoint = 0.01f;
const float kUsableTie = 0.01f;    // squared length of a tie position set
const float kUsableObjectPos = 0.001f;
const float kVertical = 1e-6f;     // squared length of up x forward
const int kBrokenRopeLife = 60000;
const char kLoadPointPrefix[] = "LP_PART0";
const char kNameDelimiters[] = "(), ;\t";

Object* CreateRopeDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* RopeBase()
{
    return SimplePhysicObj::GetStaticClass();
}

CStr VectorText(const CVector& v)
{
    return StrFormat("%.3f %.3f %.3f", double(v.x), double(v.y), double(v.z));
}

// Height is ignored, so points one above the other have distance 0.
float FlatDistanceSq(const CVector& a, const CVector& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The node's model when it carries a skeleton; null otherwise.
AnimatedModel* SkeletonOf(SgNode* node)
{
    SgAnimatedModelNode* model = dynamic_cast<SgAnimatedModelNode*>(node);
    AnimatedModel* data = model ? model->GetModel() : nullptr;
    return data && !data->m_bones.empty() ? data : nullptr;
}

CStr LoadPointName(int n)
{
    return CStr(kLoadPointPrefix) + CStr(n);
}

// The world position of each load point of the node's model, in order
// ("LP_PART01", "LP_PART02", ... while they exist).
template <class F>
void ForEachLoadPoint(SgNode* node, AnimatedModel* model, F f)
{
    for (int n = 1;; ++n)
    {
        // The walk stops at the first missing number: with 1, 2 and 4 present, 4 is never visited.
        // The callback cannot end the walk early.
        const CStr name = LoadPointName(n);
        const int bone = model->GetBoneIdByName(name.c_str());
        if (bone < 0)
            return;
        const CMatrix world = model->GetBoneMatrix(bone) * node->m_worldMatrix;
        f(name, TransformPoint(CVector(0, 0, 0), world));
    }
}

BreakableObject* BreakableOfNode(SgNode* node)
{
    intptr_t owner = 0;
    if (!node || !node->GetPropertyRaw(SGNODE_PROP_OWNER, &owner) || !owner)
        return nullptr;
    // The property holds a raw address, which must have been stored from an Object pointer,
    // because the cast back adjusts nothing. The dynamic casts after it then sort out bodies and
    // owners of other types.
    PhysicBody* body = dynamic_cast<PhysicBody*>(reinterpret_cast<Object*>(owner));
    return body ? dynamic_cast<BreakableObject*>(body->GetOwnerObj()) : nullptr;
}

RopePost::NameList NamePath(SgNode* node)
{
    RopePost::NameList names;
    SceneGraph* scene = GetSceneGraph();
    const Object* root = scene ? scene->GetRoot() : nullptr;
    // Climbs from the node and inserts each name at the front, so the path reads from the top
    // down. The root itself is left out: a node "pole" under "yard" under the root gives "yard",
    // "pole". FindByNamePath walks the same list down again.
    for (const Object* at = node; at && at != root; at = at->GetParent())
        names.insert(names.begin(), at->GetName());
    return names;
}

SgNode* FindByNamePath(const RopePost::NameList& names)
{
    SceneGraph* scene = GetSceneGraph();
    Object* at = scene ? scene->GetRoot() : nullptr;
    // Once a name is not found, the pointer stays null through the remaining names.
    for (const CStr& name : names)
        at = at ? at->FindChild(name) : nullptr;
    // An empty path would otherwise leave the pointer at the root and return that as the tied
    // node.
    return names.empty() ? nullptr : dynamic_cast<SgNode*>(at);
}

}  // namespace

rtClass RopeObj::s_rtClass = {"RopeObj", sizeof(RopeObj), &CreateRopeDirectly, &RopeBase, -1, nullptr, 0};

// ---- prototype

bool RopeObjPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObjPrototypeInfo::LoadFromXML(doc, element))
        return false;
    XmlGetAttributeString(m_brokenModel, element, "BrokenModel");
    XmlGetAttributeVector(element, "Size", m_size);
    SetCollisionKind(SIMPLE_COLLISION_BOX);
    return true;
}

Obj* RopeObjPrototypeInfo::CreateObject()
{
    return new RopeObj(this);
}

// ---- life

RopeObj::RopeObj(const RopeObjPrototypeInfo* info) : SimplePhysicObj(info)
{
    DisableBody();
    DisableCollision(true);
}

RopeObj::~RopeObj() {}

Object* RopeObj::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

RopeObjPrototypeInfo* RopeObj::GetPrototypeInfo() const
{
    return dynamic_cast<RopeObjPrototypeInfo*>(Obj::GetPrototypeInfo());
}

// ---- XML

bool RopeObj::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadFromXML(doc, element))
        return false;
    CVector first, second;
    // The two tie positions are taken as a pair; one attribute alone changes nothing. The single &
    // reads both before deciding.
    if (XmlGetAttributeVector(element, "Tie1Pos", first) & XmlGetAttributeVector(element, "Tie2Pos", second))
        m_tiePositions = {first, second};
    // Zero stands for "not given": it fails the kUsableObjectPos test in TieByPositions, which
    // then searches by load points instead.
    m_tiedObjPositions = {CVector(0, 0, 0), CVector(0, 0, 0)};
    if (XmlGetAttributeVector(element, "TiedObj1Pos", first) & XmlGetAttributeVector(element, "TiedObj2Pos", second))
        m_tiedObjPositions = {first, second};
    ForEachChildElement(doc, element, "Post", [&](XmlNode* child) {
        RopePost post;
        XmlGetAttributeString(post.m_serverObjName, child, "ServerObjName");
        CStr hierarchy;
        if (XmlGetAttributeString(hierarchy, child, "NodesNameHierarchy"))
        {
            std::vector<CStr> names;
            // Spaces, brackets, commas, semicolons and tabs all separate, and the empty pieces
            // between neighbouring separators are dropped. A node name containing one of these
            // characters would come back as several names.
            CStr::SplitByDelimiters(&hierarchy, names, kNameDelimiters);
            for (const CStr& name : names)
                if (!name.empty())
                    post.m_nodesNameHierarchy.push_back(name);
        }
        XmlGetAttributeVector(child, "PostTiePos", post.m_postTiePos);
        XmlGetAttributeString(post.m_lpName, child, "LpName");
        m_posts.push_back(post);
    });
    return true;
}

bool RopeObj::SaveToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveToXML(doc, element))
        return false;
    // Posts are saved only as a complete pair; any other count writes none and still reports
    // success.
    if (m_posts.size() != 2)
        return true;
    for (const RopePost& post : m_posts)
    {
        ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_ELEMENT, "Post"));
        if (!child)
            return false;
        element->AppendChild(child.get());
        CStr hierarchy;
        // Joined with a space, one of the delimiters the load splits at.
        for (const CStr& name : post.m_nodesNameHierarchy)
            hierarchy = hierarchy.empty() ? name : hierarchy + " " + name;
        WriteStringAttribute(child.get(), "ServerObjName", post.m_serverObjName);
        WriteStringAttribute(child.get(), "NodesNameHierarchy", hierarchy);
        WriteVectorAttribute(child.get(), "PostTiePos", post.m_postTiePos);
        WriteStringAttribute(child.get(), "LpName", post.m_lpName);
    }
    return true;
}

// ---- set-up

void RopeObj::PostLoadStep2()
{
    SimplePhysicObj::PostLoadStep2();
    // Must come before SetUpPosts, which checks and resolves the posts made here. Without two tie
    // positions this call returns at once and the posts from the XML stand.
    TieByPositions();
    SetUpPosts();
}

// Searches only the grid cell containing the point, so a node linked in a neighbouring cell is
// missed however close it is. The first match in list order wins, not the nearest.
SgNode* RopeObj::FindTiedNode(const CVector& point, RopeFindMode mode) const
{
    SceneGraph* scene = GetSceneGraph();
    // A point outside the grid has no cell to search.
    if (!scene || !(point.x >= 0 && point.z >= 0))
        return nullptr;
    const float cellX = std::trunc(point.x / SCENE_CELL_SIZE), cellZ = std::trunc(point.z / SCENE_CELL_SIZE);
    // Tested while still floating point, since converting a value too large for int is undefined.
    // The negated form also turns away NaN, as does the test above.
    if (!(cellX < SCENE_GRID_SIZE && cellZ < SCENE_GRID_SIZE))
        return nullptr;
    SgNode* own = m_physicBody ? m_physicBody->GetNode() : nullptr;
    SceneCell& cell = scene->GetCell(int(cellX), int(cellZ));
    for (const SceneNodeList& list : cell.lists)
        for (SgNode* node : list)
        {
            if (mode == ROPE_FIND_BY_NODE_POSITION)
            {
                // The rope's own node is left out, or a rope standing at the searched point could
                // be tied to itself.
                if (node != own && FlatDistanceSq(node->m_worldPosition, point) < kNearNode)
                    return node;
                continue;
            }
            AnimatedModel* model = SkeletonOf(node);
            bool found = false;
            if (model)
                ForEachLoadPoint(node, model, [&](const CStr&, const CVector& at) {
                    // Keeps an earlier hit, because the walk goes on to the remaining load points
                    // after a match.
                    found = found || FlatDistanceSq(at, point) < kNearNode;
                });
            if (found)
                return node;
        }
    return nullptr;
}

void RopeObj::FillPost(RopePost& post, SgNode* node, const CVector& tie)
{
    Obj* tied = theObjects ? theObjects->GetEntityByObjId(post.m_tiedObjectId) : nullptr;
    // A post is recorded either by object name or by node path. ResolvePost looks at the object
    // name first and uses the path only when that is empty, so m_tiedObjectId has to be set before
    // this call.
    if (tied)
        post.m_serverObjName = tied->GetName();
    else
        post.m_nodesNameHierarchy = NamePath(node);
    post.m_tiedNode = node;
    AnimatedModel* model = SkeletonOf(node);
    if (!model)
        return;
    ForEachLoadPoint(node, model, [&](const CStr& name, const CVector& at) {
        // Much stricter than the search that found the node. A tie point 0.2 from the load point
        // passes there (0.04 is below 0.1) but fails here, and the post then keeps its former tie
        // position for SetUpPosts to judge. If several load points match, the last one wins.
        if ((at - tie).Length() < kNearLoadPoint)
        {
            post.m_postTiePos = tie;
            post.m_lpName = name;
        }
    });
}

void RopeObj::TieByPositions()
{
    if (!m_physicBody || !m_physicBody->GetNode() || m_tiePositions.size() != 2)
        return;
    // Both object positions must be usable; if one is near zero, both ends are searched by load
    // points.
    const bool byObjects = m_tiedObjPositions.size() == 2 && m_tiedObjPositions[0].LengthSq() >= kUsableObjectPos &&
                           m_tiedObjPositions[1].LengthSq() >= kUsableObjectPos;
    SgNode* nodes[2];
    for (int k = 0; k < 2; ++k)
        nodes[k] = byObjects ? FindTiedNode(m_tiedObjPositions[size_t(k)], ROPE_FIND_BY_NODE_POSITION)
                             : FindTiedNode(m_tiePositions[size_t(k)], ROPE_FIND_BY_LOAD_POINTS);
    m_tiedBreakables = {-1, -1};
    RopePost posts[2];
    // Index of the first end without a node, or -1 when both were found. If both are missing, only
    // end 0 is logged.
    const int missing = !nodes[0] ? 0 : (!nodes[1] ? 1 : -1);
    if (missing >= 0)
    {
        const CVector at = m_tiedObjPositions.size() == 2 ? m_tiedObjPositions[size_t(missing)] : CVector(0, 0, 0);
        KLOG(LOG_LEVEL_ERROR,
             "Error! Couldn't find tied object for RopeObj with name " + GetName() + " at pos " + VectorText(at));
    }
    else
    {
        // Replaces the searched positions with those of the nodes actually found.
        m_tiedObjPositions = {nodes[0]->m_worldPosition, nodes[1]->m_worldPosition};
        for (int k = 0; k < 2; ++k)
            if (BreakableObject* breakable = BreakableOfNode(nodes[k]))
            {
                breakable->ConnectRope(GetId());
                m_tiedBreakables[size_t(k)] = breakable->GetId();
                posts[k].m_tiedObjectId = breakable->GetId();
            }
        for (int k = 0; k < 2; ++k)
            FillPost(posts[k], nodes[k], m_tiePositions[size_t(k)]);
    }
    // Replaces any posts read from the XML, even when a node is missing and the new ones are
    // unfilled.
    m_posts.assign(posts, posts + 2);
    StretchModel(m_tiePositions[0], m_tiePositions[1]);
}

void RopeObj::RemoveWithLine(const CStr& line)
{
    KLOG(LOG_LEVEL_ERROR, line);
    Remove();
}

// True means the name or path was found, not that there is a node: an object without a physic body
// still passes with a null m_tiedNode.
bool RopeObj::ResolvePost(RopePost& post)
{
    if (post.m_serverObjName.empty())
    {
        post.m_tiedNode = FindByNamePath(post.m_nodesNameHierarchy);
        return post.m_tiedNode != nullptr;
    }
    Obj* object = theObjects ? theObjects->GetEntityByObjName(post.m_serverObjName) : nullptr;
    if (!object)
        return false;
    post.m_tiedObjectId = object->GetId();
    if (BreakableObject* breakable = dynamic_cast<BreakableObject*>(object))
        breakable->ConnectRope(GetId());
    if (SimplePhysicObj* simple = dynamic_cast<SimplePhysicObj*>(object))
        post.m_tiedNode = simple->GetPhysicBody() ? simple->GetPhysicBody()->GetNode() : nullptr;
    return true;
}

void RopeObj::SetUpPosts()
{
    if (!m_physicBody || !m_physicBody->GetNode() || m_posts.size() != 2)
        return;
    // The limit is on the squared length, so a tie position within 0.1 of the world origin counts
    // as unset.
    if (m_posts[0].m_postTiePos.LengthSq() < kUsableTie || m_posts[1].m_postTiePos.LengthSq() < kUsableTie)
    {
        RemoveWithLine("Rope " + GetName() + " has wrong post tie pose(s)");
        return;
    }
    for (RopePost& post : m_posts)
        if (!ResolvePost(post))
        {
            RemoveWithLine("Rope " + GetName() + " has wrong post names");
            return;
        }
    // StretchModel returns silently without a skeleton, so the case is caught here, where it can
    // be logged and the rope removed.
    if (!SkeletonOf(m_physicBody->GetNode()))
    {
        RemoveWithLine("Rope " + GetName() + " couldn't get the model");
        return;
    }
    StretchModel(m_posts[0].m_postTiePos, m_posts[1].m_postTiePos);
}

void RopeObj::StretchModel(const CVector& from, const CVector& to)
{
    SgAnimatedModelNode* node = m_physicBody ? m_physicBody->GetNode() : nullptr;
    AnimatedModel* model = SkeletonOf(node);
    if (!model)
        return;
    node->SetPosition(from);
    // Looking down a vertical rope, up (0, 1, 0) gives no side axis: the
    // rope takes (0, 0, 1) as its up there.
    const CVector forward = from - to;
    CVector up(0, 1, 0);
    // The limit grows with the rope's squared length, so long ropes are judged by angle. For a
    // forward of (0, 5, 0) the product is 0 and up is switched; for (3, 4, 0) its squared length
    // is 9 and up stays.
    if (CrossProduct(up, forward).LengthSq() < kVertical * std::max(1.0f, forward.LengthSq()))
        up = CVector(0, 0, 1);
    CMatrix look = CMatrix::Identity();
    look.LookAt(to, from, up);
    CMatrix turned = CMatrix::Identity();
    // Copies the rotation part transposed. For a pure rotation the transpose is the inverse, which
    // turns the look-at matrix into the node's own orientation.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            turned.Set(i, j, look.Get(j, i));
    Quaternion rotation;
    rotation.FromMatrix(turned);
    node->SetRotation(rotation);
    const float length = model->m_boxMax.z - model->m_boxMin.z;
    // Only z is stretched: a model 4 long between points 6 apart gets 1.5. A model without extent
    // along z keeps 1 rather than dividing by zero. Break passes the value on to the broken rope.
    m_lengthScale = length > 0 ? (to - from).Length() / length : 1.0f;
    node->SetScale(CVector(1, 1, m_lengthScale));
    // The transforms are refreshed before relinking, as position, rotation and scale have all just
    // changed.
    node->UpdateXForms(false, true);
    if (SceneGraph* scene = GetSceneGraph())
        scene->RelinkNode(node, true);
}

// ---- breaking

void RopeObj::Break(int breakerId, bool keepTie)
{
    const RopeObjPrototypeInfo* info = GetPrototypeInfo();
    SgAnimatedModelNode* node = m_physicBody ? m_physicBody->GetNode() : nullptr;
    // Everything needed is checked before anything changes, so a rope that lacks one of these
    // stays as it is.
    if (!info || info->m_brokenModel.empty() || !node || m_posts.size() != 2 || !theObjects || !G_PROTOTYPE_MANAGER)
        return;
    RequestDisableWithCollision();
    const int prototype = G_PROTOTYPE_MANAGER->GetPrototypeId(CStr("brokenRope"));
    // If the prototype is unknown or the new object is not a JointedObj, nothing takes the rope's
    // place, but Remove below still runs.
    const int id = prototype >= 0 ? theObjects->CreateNewObject(prototype, CStr(), -1, -1) : -1;
    JointedObj* broken = dynamic_cast<JointedObj*>(theObjects->GetEntityByObjId(id));
    if (broken)
    {
        broken->SetAsRope(true);
        broken->CreateMembers(info->m_brokenModel, node->GetPosition(), node->GetRotation(), 1.0f, nullptr,
                              m_lengthScale);
        theObjects->MarkPhysicStateChanged(broken);
        for (int k = 0; k < 2; ++k)
        {
            const RopePost& post = m_posts[size_t(k)];
            BreakableObject* holder = dynamic_cast<BreakableObject*>(theObjects->GetEntityByObjId(post.m_tiedObjectId));
            // A holder that did not cause the break is connected to the new object's id, because
            // this rope is about to be removed.
            if (holder && holder->GetId() != breakerId)
                holder->ConnectRope(broken->GetId());
            const CStr bone = LoadPointName(k + 1);
            // With holders 7 and 9, breaker 7 and keepTie false, the first end is left loose,
            // while the second is attached with id -1 and 9 is connected to the broken rope. With
            // keepTie true the first end is attached to 7. A post without a breakable holder also
            // takes the -1 branch.
            if (holder && holder->GetId() == breakerId)
            {
                if (keepTie)
                    broken->AttachBoneToObject(breakerId, post.m_postTiePos, bone);
            }
            else
                broken->AttachBoneToObject(-1, post.m_postTiePos, bone);
        }
        broken->StartTimer(kBrokenRopeLife, true);
    }
    // Comes last because the posts, the node and the length scale are still read above.
    Remove();
}
