// JointedObj: life cycle, timers, the members' space, the joints to outside
// bodies and the push of a dying walker.
#include "Server/Objects/Base/JointedObj.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/CompositeSupport.h"
#include "Server/Objects/Base/GeomObj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "core/Assert.h"
#include "core/GeomBox.h"
#include "core/Log.h"
#include "core/rtClass.h"
#include "landscape/CollisionCell.h"
#include "models/AnimatedModel.h"
#include "ode/OdeLayer.h"
#include "scene/SceneGraph.h"

#include <cmath>

using namespace composite;

namespace {

// Stands in the class record because the constructor needs a JointedObjPrototypeInfo, which a
// creator without arguments cannot supply. Objects are made through
// JointedObjPrototypeInfo::CreateObject instead.
Object* CreateJointedDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* JointedBase()
{
    return Obj::GetStaticClass();
}

}  // namespace

rtClass JointedObj::s_rtClass = {"JointedObj", sizeof(JointedObj), &CreateJointedDirectly, &JointedBase, -1,
                                 nullptr, 0};

Obj* JointedObjPrototypeInfo::CreateObject()
{
    return new JointedObj(this);
}

JointedObj::JointedObj(const JointedObjPrototypeInfo* info) : Obj(info) {}

JointedObj::~JointedObj()
{
    // m_ExtraJointInfos is not touched by DestroyJoints, so the records of how the extra joints
    // were made outlive the joints themselves.
    DestroyJoints();
    if (m_space)
        OdeLayer::dSpaceDestroy(m_space);
    m_space = nullptr;
    DeleteOwnedNode(m_pNode);
}

Object* JointedObj::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

// The cast relies on the constructor, which accepts nothing but a JointedObjPrototypeInfo.
JointedObjPrototypeInfo* JointedObj::GetPrototypeInfo() const
{
    return static_cast<JointedObjPrototypeInfo*>(Obj::GetPrototypeInfo());
}

void JointedObj::DestroyJoints()
{
    for (dJointID joint : m_Joints)
        OdeLayer::dJointDestroy(joint);
    for (dJointID joint : m_ExtraJoints)
        OdeLayer::dJointDestroy(joint);
    m_Joints.clear();
    // Cleared together with m_Joints: entry i of one describes entry i of the other.
    m_JointBones.clear();
    m_ExtraJoints.clear();
}

GeomObj* JointedObj::FindMemberObject(int id)
{
    return FindMember(id);
}

// Null has two causes here: an index past the last part, or an id whose object is gone. Callers
// cannot tell them apart.
GeomObj* JointedObj::GetMember(size_t index) const
{
    return index < m_Members.size() ? FindMember(m_Members[index]) : nullptr;
}

GeomObj* JointedObj::GetRootMember(int bone) const
{
    auto found = m_ExtraMembers.find(bone);
    return found == m_ExtraMembers.end() ? nullptr : FindMember(found->second);
}

void JointedObj::Remove()
{
    Obj::Remove();
    ForEachMember([](GeomObj& member) { member.Remove(); });
}

void JointedObj::StartTimer(int milliseconds, bool testVisibility)
{
    m_bDeadTimeActive = true;
    // 2500 milliseconds become 2.5 seconds left.
    m_DeadTimer = float(milliseconds) * 0.001f;
    m_bTestVisibility = testVisibility;
    if (theObjects)
        theObjects->AddToUpdating(GetId());
}

// Unlike StartTimer, this leaves the updating list alone and does not touch m_bTestVisibility.
void JointedObj::StartDisableTimer(int milliseconds)
{
    m_bDisableTimeActive = true;
    m_DisableTimer = float(milliseconds) * 0.001f;
}

void JointedObj::DisableMembers(bool disable)
{
    m_bEnabled = !disable;
    ForEachMember([disable](GeomObj& member) {
        if (disable)
            member.DisableBody();
        else
            member.EnableBody();
    });
}

void JointedObj::SetCollisionSpace(dSpaceID parent)
{
    // The one space moves between parents instead of being made anew: the
    // members keep pointing at the space they were handed.
    if (m_space)
    {
        // An ODE geom, and a space counts as one, can be in one space at a time, so it must leave
        // the old parent before it joins the new one. With a null parent it stays outside any
        // space.
        if (dSpaceID old = dGeomGetSpace(reinterpret_cast<dGeomID>(m_space)))
            OdeLayer::dSpaceRemove(old, reinterpret_cast<dGeomID>(m_space));
        if (parent)
            OdeLayer::dSpaceAdd(parent, reinterpret_cast<dGeomID>(m_space));
    }
    else
    {
        m_space = dSimpleSpaceCreate(parent);
        // With clean-up off, destroying the space in the destructor only lets go of the members'
        // boxes. Otherwise ODE would destroy geoms that the member objects still hold.
        dSpaceSetCleanup(m_space, 0);
    }
    dSpaceID space = m_space;
    // Done on both paths, so members made since the last call are put into the space too.
    ForEachMember([space](GeomObj& member) { member.SetSpace(space); });
}

void JointedObj::FlushDeferredState()
{
    DisableMembers(false);
    // CreateMembers leaves the members' space in the secondary collision space. The boxes are
    // tested against the root space before the move; in the other order the root space would
    // already hold the members' own space and the test would reach it too. Without a root space
    // the test is skipped and the members end up outside any parent.
    dSpaceID root = GetRootCollisionSpace();
    if (root)
        for (int id : m_Members)
            if (GeomObj* member = FindMember(id))
                if (member->GetBoxGeom())
                    dSpaceCollide2(member->GetBoxGeom()->GetGeom(), reinterpret_cast<dGeomID>(root), nullptr,
                                   &DynamicScene::NearCallback);
    SetCollisionSpace(root);
}

// Null covers a missing, dead, non-breakable or bodiless object alike. Both callers hand the
// result to dJointAttach, where a null body means the static world.
dBodyID JointedObj::FindBreakableBody(int objectId) const
{
    Obj* object = theObjects ? theObjects->GetEntityByObjId(objectId) : nullptr;
    if (!object || !object->IsAlive() || !object->GetClass()->IsDerivedFromName("BreakableObject"))
        return nullptr;
    PhysicObj* physic = dynamic_cast<PhysicObj*>(object);
    return physic ? physic->GetBody() : nullptr;
}

void JointedObj::AttachBoneToObject(int objectId, const CVector& anchor, const CStr& boneName)
{
    dBodyID body = FindBreakableBody(objectId);
    const int bone = m_pModel ? m_pModel->GetBoneIdByName(boneName.c_str()) : -1;
    if (bone == -1)
        return;
    GeomObj* member = nullptr;
    // Part index and member index are the same, because MakePartMembers adds one member per part
    // in order. The first part on the bone is taken.
    for (size_t i = 0; i < m_pModel->m_partRecords.size(); ++i)
        if (m_pModel->m_partRecords[i].bone == bone)
        {
            member = GetMember(i);
            break;
        }
    if (!member)
        return;
    dJointID joint = dJointCreateBall(GetPhysicsWorld(), nullptr);
    // Bodies must be attached before the anchor is set, since ODE stores the anchor relative to
    // them. The member goes in as the second body, which is where ReattachStaticJoint looks for
    // it.
    dJointAttach(joint, body, member->GetBody());
    dJointSetBallAnchor(joint, anchor.x, anchor.y, anchor.z);
    m_ExtraJoints.push_back(joint);
    if (!m_bRestoringExtraJoints)
    {
        ExtraJointInfo info;
        info.anchor = anchor;
        info.boneName = boneName;
        info.isStatic = body == nullptr;
        // Records share their index with m_ExtraJoints; ReattachStaticJoint depends on that
        // pairing.
        m_ExtraJointInfos.push_back(info);
    }
}

void JointedObj::ReattachStaticJoint(int objectId)
{
    dBodyID body = FindBreakableBody(objectId);
    if (m_ExtraJoints.empty())
        return;
    size_t chosen = 0;
    // There is no break, so the last match wins: static flags true, false, true choose index 2.
    for (size_t i = 0; i < m_ExtraJoints.size() && i < m_ExtraJointInfos.size(); ++i)
        if (m_ExtraJointInfos[i].isStatic)
            chosen = i;
    dJointID old = m_ExtraJoints[chosen];
    // The member's body and the anchor are read while the old joint still exists; the new joint is
    // built from them.
    dBodyID second = dJointGetBody(old, 1);
    dVector3 anchor;
    dJointGetBallAnchor(old, anchor);
    OdeLayer::dJointDestroy(old);
    dJointID joint = dJointCreateBall(GetPhysicsWorld(), nullptr);
    dJointAttach(joint, body, second);
    dJointSetBallAnchor(joint, anchor[0], anchor[1], anchor[2]);
    // The new joint takes the old slot, which keeps joints and records paired by index.
    m_ExtraJoints[chosen] = joint;
}

void JointedObj::PushFrom(const CVector& point, float strength)
{
    const CVector d = SoftNormalised(m_Centre - point);
    // With a direction of (0.6, -0.8, 0) and a strength of 10 the impulse is (6, 8, 0): a point
    // above the centre still throws the members upward. Each member gets the full impulse, not a
    // share of it.
    const CVector impulse(d.x * strength, std::fabs(d.y) * strength, d.z * strength);
    ForEachMember([&impulse](GeomObj& member) { member.AddImpulse(impulse); });
}

void JointedObj::UpdateNodeInScene()
{
    if (SceneGraph* scene = GetSceneGraph())
        if (m_pNode)
            scene->RelinkNode(m_pNode, false);
}

void JointedObj::SyncNode()
{
    for (dJointID joint : m_Joints)
        DebugDrawJoint(joint);
}
