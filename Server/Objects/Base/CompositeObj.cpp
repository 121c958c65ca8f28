// CompositeObj: construction, the members, activation, the frame's update
// and the run-time state.
#include "Server/Objects/Base/CompositeObj.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/CompositeSupport.h"
#include "Server/Objects/Base/GeomObj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/GeomBox.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "core/Random.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "models/AnimatedModelInstance.h"
#include "scene/SceneGraph.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>

using namespace composite;

namespace {

// Breaks an animated model into separate boxed bodies and draws the model from wherever those
// bodies go. Init takes over the node, builds the members and parks them in the secondary
// collision space; FlushDeferredState wakes them and moves them to the main one. From then on
// Update finds the members' bounds, poses the bones relative to m_position, skins the meshes and
// puts resting members to sleep, in that order. The lists m_Members, m_partInverse and m_partBones
// run in parallel: one index means the same piece in all three. Members are held by id and looked
// up at each use, so one that has gone shows up as null.
Object* CreateCompositeDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* CompositeBase()
{
    return Obj::GetStaticClass();
}

CMatrix PartMatrix(const BonePart& part)
{
    CMatrix m;
    m.SetFromQuaternionAndPosition(part.primitive.rotation, part.primitive.position);
    return m;
}

CMatrix MemberMatrix(const GeomObj& member)
{
    CMatrix m;
    m.SetFromQuaternionAndPosition(member.GetRotation(), member.GetPosition());
    return m;
}

// Row-vector order: the translation sits in the fourth row, so a product applies its left factor
// first.
CMatrix TranslationMatrix(const CVector& p)
{
    CMatrix m = CMatrix::Identity();
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
    return m;
}

// FlushDeferredState runs its collision pass only for the side effect on the bounds, so the pairs
// found are dropped.
void IgnorePair(void*, dGeomID, dGeomID) {}

}  // namespace

rtClass CompositeObj::s_rtClass = {"CompositeObj", sizeof(CompositeObj), &CreateCompositeDirectly,
                                   &CompositeBase, -1, nullptr, 0};

Obj* CompositeObjPrototypeInfo::CreateObject()
{
    return new CompositeObj(this);
}

CompositeObj::CompositeObj(const CompositeObjPrototypeInfo* info) : Obj(info) {}

CompositeObj::~CompositeObj()
{
    DestroyJoints();
    DeleteOwnedNode(m_node);
}

Object* CompositeObj::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

CompositeObjPrototypeInfo* CompositeObj::GetPrototypeInfo() const
{
    return static_cast<CompositeObjPrototypeInfo*>(Obj::GetPrototypeInfo());
}

GeomObj* CompositeObj::GetMember(size_t index) const
{
    return index < m_Members.size() ? FindMember(m_Members[index]) : nullptr;
}

// An empty member list counts as present.
bool CompositeObj::MembersPresent() const
{
    for (int id : m_Members)
        if (!FindMember(id))
            return false;
    return true;
}

void CompositeObj::Remove()
{
    Obj::Remove();
    for (size_t i = 0; i < m_Members.size(); ++i)
        if (GeomObj* member = GetMember(i))
            member->Remove();
}

// ---- building

void CompositeObj::Init(const CStr& modelName, float totalMass, SgNode* node)
{
    // The mass has to be stored before CreateMemberObjects, which splits it among the members.
    m_mass = totalMass;
    m_modelName = modelName;
    if (!m_Members.empty())
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: pieces made twice for ") + Describe());
        return;
    }
    if (!TakeModelNode(m_node, node, modelName, CVector(0, 0, 0), Quaternion(), m_instance, m_model))
    {
        Remove();
        return;
    }
    // The argument may have been null; from here on it is the node the composite owns.
    node = m_node;
    m_enabled = true;
    // This matrix is both kept as the initial pose and used to place the members in the world.
    m_initialNodeMatrix = GetNodeWorldMatrix(node);
    m_position = MatrixTranslation(m_initialNodeMatrix);
    if (!CreateMemberObjects(m_initialNodeMatrix))
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: no \"Member\" prototype for the pieces of ") + Describe());
        Remove();
        return;
    }
    MoveMembersToSecondarySpace();
    // PoseBones writes the bone matrices from now on, so the node's own updating is stopped.
    StopUpdatingNode(node);
    m_instance->m_boxMin = m_model->m_boxMin;
    m_instance->m_boxMax = m_model->m_boxMax;
    BoneState* bones = m_instance->GetBoneStates();
    // PoseBones takes a bone whose stamp equals the current frame as already posed; clearing the
    // stamps drops marks left from earlier.
    for (int b = 0; b < m_instance->GetBoneCount(); ++b)
        bones[b].stamp = 0;
    // Category 3 against collide 0xFFFC: members pass through each other
    // and still meet everything else.
    for (size_t i = 0; i < m_Members.size(); ++i)
        if (GeomObj* member = GetMember(i))
            SetBoxBits(*member, 3, 0xFFFC);
}

bool CompositeObj::CreateMemberObjects(const CMatrix& nodeMatrix)
{
    const ModelVector<BonePart>& parts = m_model->m_partRecords;
    float totalVolume = 0;
    // The box volumes weight the mass: boxes of 1×1×1 and 1×1×3 have volumes 1 and 3, so a mass of
    // 10 is split into 2.5 and 7.5.
    for (const BonePart& part : parts)
        totalVolume += part.primitive.size.x * part.primitive.size.y * part.primitive.size.z;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const BonePart& part = parts[i];
        GeomObj* member = CreateMemberObject();
        if (!member)
        {
            // The members made so far are removed and all three lists emptied together, so none is
            // left out of step.
            for (size_t k = 0; k < m_Members.size(); ++k)
                if (GeomObj* made = GetMember(k))
                    made->Remove();
            m_Members.clear();
            m_partInverse.clear();
            m_partBones.clear();
            return false;
        }
        const CVector& size = part.primitive.size;
        // Parts without volume share the mass equally.
        const float share = totalVolume > 0 ? size.x * size.y * size.z / totalVolume : 1.0f / float(parts.size());
        member->SetBox(size, m_mass * share, 1.0f, false);
        const CMatrix partMatrix = PartMatrix(part);
        // Read from left to right: from the part's box to its bone, to the model, to the world.
        const CMatrix world = partMatrix * m_instance->GetBoneMatrix(part.bone) * nodeMatrix;
        member->SetPosition(MatrixTranslation(world));
        Quaternion rotation;
        rotation.FromMatrix(world);
        member->SetRotation(rotation);
        m_Members.push_back(member->GetId());
        member->SetParent(GetId(), false);
        // Kept so that PoseBones can go the other way, from the member's world pose back to the
        // bone's.
        m_partInverse.push_back(partMatrix.Invert());
        m_partBones.push_back(part.bone);
    }
    return true;
}

// ---- controls

void CompositeObj::SetDeadTimer(int milliseconds, bool testVisibility)
{
    m_deadTimeActive = true;
    m_deadTimer = float(milliseconds) * 0.001f;
    m_testVisibility = testVisibility;
    // The timer is looked at only in Update, so the composite must be on the updating list. Update
    // returns early while m_enabled is false, and the timer stands still then.
    if (theObjects)
        theObjects->AddToUpdating(GetId());
}

void CompositeObj::ApplyExplosion(const CVector& centre, float strength)
{
    for (size_t i = 0; i < m_Members.size(); ++i)
    {
        GeomObj* member = GetMember(i);
        if (!member || !member->GetBoxGeom())
            continue;
        const dReal* at = dGeomGetPosition(member->GetBoxGeom()->GetGeom());
        const CVector d = SoftNormalised(CVector(float(at[0]), float(at[1]), float(at[2])) - centre);
        // The absolute value turns a downward push upward: direction (0.6, -0.8, 0) with strength
        // 10 gives the impulse (6, 8, 0).
        member->AddImpulse(CVector(d.x * strength, std::fabs(d.y) * strength, d.z * strength));
        const CVector spin = SoftNormalised(CVector(float(EngineRand()), float(EngineRand()), float(EngineRand())));
        const float mass = member->GetMass();
        // A heavier piece spins more slowly: strength 10 on mass 4 scales the direction by 2.5.
        // The test keeps a mass of 0 out of the division.
        member->SetAngularVelocityImpl(mass > 0 ? spin * (strength / mass) : CVector(0, 0, 0));
    }
}

void CompositeObj::SetDisabled(bool disabled)
{
    // The flag also gates Update, so a disabled composite keeps the bones as they were last posed.
    m_enabled = !disabled;
    for (size_t i = 0; i < m_Members.size(); ++i)
        if (GeomObj* member = GetMember(i))
        {
            if (disabled)
                member->DisableBody();
            else
                member->EnableBody();
        }
}

void CompositeObj::MoveMembersTo(dSpaceID space)
{
    for (size_t i = 0; i < m_Members.size(); ++i)
        if (GeomObj* member = GetMember(i))
            member->SetSpace(space);
}

void CompositeObj::MoveMembersToMainSpace()
{
    MoveMembersTo(GetRootCollisionSpace());
}

void CompositeObj::MoveMembersToSecondarySpace()
{
    MoveMembersTo(GetSecondaryCollisionSpace());
}

void CompositeObj::FlushDeferredState()
{
    m_enabled = true;
    dSpaceID root = GetRootCollisionSpace();
    for (size_t i = 0; i < m_Members.size(); ++i)
        if (GeomObj* member = GetMember(i))
        {
            member->EnableBody();
            // One pass against the main space brings the box's bounds up
            // to date before it joins that space.
            if (member->GetBoxGeom() && root)
                dSpaceCollide2(member->GetBoxGeom()->GetGeom(), reinterpret_cast<dGeomID>(root), nullptr, &IgnorePair);
        }
    // Done after the loop, so the members go through their pass before this call moves any of them
    // into the main space.
    MoveMembersToMainSpace();
}

void CompositeObj::DestroyJoints()
{
    for (dJointID joint : m_joints)
        if (joint)
            OdeLayer::dJointDestroy(joint);
    // Both lists are emptied together, since a joint and its pair share an index.
    m_joints.clear();
    m_jointPairs.clear();
}

void CompositeObj::JoinTouchingMembers()
{
    DestroyJoints();
    dWorldID world = GetPhysicsWorld();
    if (!world)
        return;
    // One box in no space serves as the probe for all members. It is made after the world check,
    // so the early return leaves nothing to destroy.
    dGeomID probe = dCreateBox(nullptr, 1, 1, 1);
    const size_t n = m_Members.size();
    for (size_t p = 0; p < n; ++p)
    {
        GeomObj* a = GetMember(p);
        if (!a || !a->GetBoxGeom())
            continue;
        // The probe is a tenth longer than the member: a side of 2 becomes 2.2 and reaches 0.1
        // past each face, so pieces with a narrow gap still count as touching.
        const CVector sides = a->GetBoxGeom()->GetLengths() * 1.1f;
        OdeLayer::dGeomBoxSetLengths(probe, sides.x, sides.y, sides.z);
        const dReal* at = dGeomGetPosition(a->GetBoxGeom()->GetGeom());
        OdeLayer::dGeomSetPosition(probe, at[0], at[1], at[2]);
        dQuaternion q;
        dGeomGetQuaternion(a->GetBoxGeom()->GetGeom(), q);
        OdeLayer::dGeomSetQuaternion(probe, q);
        // Every other member is tried, not just the later ones, because only one side is enlarged:
        // across a gap of 0.3 a box of length 10 reaches its neighbour (0.5 past the face), while
        // one of length 1 does not (0.05).
        for (size_t k = 0; k < n; ++k)
        {
            GeomObj* b = GetMember(k);
            if (k == p || !b || !b->GetBoxGeom())
                continue;
            const std::pair<int, int> pair{int(p), int(k)};
            const std::pair<int, int> reverse{int(k), int(p)};
            // Each touching pair is joined once, whichever side found it.
            if (std::find(m_jointPairs.begin(), m_jointPairs.end(), pair) != m_jointPairs.end() ||
                std::find(m_jointPairs.begin(), m_jointPairs.end(), reverse) != m_jointPairs.end())
                continue;
            dContactGeom contact;
            // One contact is enough to know that the two touch.
            if (dCollide(probe, b->GetBoxGeom()->GetGeom(), 1, &contact, sizeof contact) <= 0)
                continue;
            dJointID joint = dJointCreateFixed(world, nullptr);
            m_jointPairs.push_back(pair);
            m_joints.push_back(joint);
            // The bodies must be attached before dJointSetFixed, which records their current
            // relative pose as the one to hold.
            dJointAttach(joint, a->GetBody(), b->GetBody());
            dJointSetFixed(joint);
        }
    }
    OdeLayer::dGeomDestroy(probe);
}

// ---- the frame

void CompositeObj::Update(float frameTime, int)
{
    if (!m_enabled || IsDead() || IsRemoved() || GetParentRepository() || !m_instance)
        return;
    // PoseBones and SettleMembers use GetMember's result without a null test and rely on this
    // check.
    if (!m_node || !m_model || !MembersPresent())
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: pieces lost, removed: ") + Describe());
        Remove();
        return;
    }
    // This comes first: it sets m_position, from which PoseBones measures, and the node is
    // relinked only once it has moved.
    UpdateBounds();
    UpdateNodeInScene();
    PoseBones();
    m_model->SkinInstanceMeshes(*m_instance, true, GetNodeSkinMeshes(m_node));
    SettleMembers();
    // Kept for last, so that nothing in the frame works on the composite after its removal.
    if (m_deadTimeActive && DeadTimerExpired(m_deadTimer, frameTime, m_testVisibility, m_node))
        Remove();
}

void CompositeObj::UpdateBounds()
{
    m_position = BoundMembers(m_Members, m_node, *m_instance);
}

void CompositeObj::PoseBones()
{
    // The model is drawn under the node's matrix, and the node stands at
    // m_position unturned: a bone's matrix is its world pose moved back by
    // that position, so that drawing puts each piece where its member is.
    const int frame = CurrentFrame();
    BoneState* bones = m_instance->GetBoneStates();
    const int count = m_instance->GetBoneCount();
    const CMatrix worldToNode = TranslationMatrix(-m_position);
    for (size_t i = 0; i < m_Members.size(); ++i)
    {
        // A member whose bone is out of range still moves as a body but poses nothing.
        const int bone = m_partBones[i];
        if (bone < 0 || bone >= count)
            continue;
        // Solves member = part × bone × node for the bone. Without rotation, a part at (0, 1, 0)
        // in its bone, a member at (5, 3, 0) and m_position (5, 0, 0) give a bone at (0, 2, 0). If
        // two parts share a bone, the later one stands.
        bones[bone].matrix = m_partInverse[i] * MemberMatrix(*GetMember(i)) * worldToNode;
        bones[bone].stamp = frame;
    }
    // Bones that no member drives follow their parents by their own rotation and position. Going
    // up by index, a child finds this frame's matrix in any parent with a lower index.
    for (int b = 0; b < count; ++b)
    {
        if (bones[b].stamp == frame)
            continue;
        CMatrix local;
        local.SetFromQuaternionAndPosition(bones[b].rotation, bones[b].position);
        const int parent = bones[b].parent;
        // A root bone stands in the node's own frame.
        bones[b].matrix = parent < 0 || parent >= count ? local : local * bones[parent].matrix;
    }
}

void CompositeObj::SettleMembers()
{
    for (size_t i = 0; i < m_Members.size(); ++i)
    {
        GeomObj* member = GetMember(i);
        // Members whose body is already disabled are skipped, so a settled piece is not handled
        // again each frame.
        if (!(member->GetPhysicFlags() & PHYSICOBJ_BODY_ENABLED) || !IsAtRest(*member))
            continue;
        const CVector p = member->GetPosition();
        // With the ground at 5.0, a member at height 5.15 is on it and one at 5.4 is not. Where no
        // ground height is found, the member only sleeps.
        float ground = 0;
        // On the ground a piece is done for good; on another piece it only
        // sleeps, so it falls again when the one below moves.
        if (GetGroundHeight(p.x, p.z, ground) && std::fabs(p.y - ground) <= 0.2f)
        {
            member->DisableBody();
            member->DisableCollision(true);
        }
        else
            member->DisableBodyNow();
    }
}

void CompositeObj::UpdateNodeInScene()
{
    if (SceneGraph* scene = GetSceneGraph())
        if (m_node)
            scene->RelinkNode(m_node, false);
}

void CompositeObj::SyncNode()
{
    ServerHost* host = GetServerHost();
    // The instance's box is relative to m_position, so both corners are shifted by it. The node is
    // unturned, and no rotation is needed.
    if (host && m_instance)
        host->DrawBox(m_instance->m_boxMin + m_position, m_instance->m_boxMax + m_position, 0xFFFF0000u);
}
