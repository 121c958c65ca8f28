// JointedObj: the frame's update: the node at the members' box, the bones
// after the members (a rope's free bones on a spline), the rest test and
// the timers.
#include "Server/Objects/Base/JointedObj.h"

#include "Server/Objects/Base/CompositeSupport.h"
#include "Server/Objects/Base/GeomObj.h"
#include "core/CatmullRom.h"
#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "models/AnimatedModelInstance.h"

#include <cmath>

using namespace composite;

// Guards the unchecked access later in the frame: PoseBones indexes part records and offsets by
// member number, and both it and DisableIfAtRest use FindMember's result without a null test. A
// single lost member is enough for false. The model must be known to exist before the call.
bool JointedObj::MembersMatchModel() const
{
    if (m_Members.size() != m_pModel->m_partRecords.size() || m_PartOffsetsInv.size() != m_Members.size())
        return false;
    for (int id : m_Members)
        if (!FindMember(id))
            return false;
    return true;
}

void JointedObj::Update(float frameTime, int)
{
    if (IsDead() || IsRemoved() || GetParentRepository())
        return;
    if (!m_pInstance || !m_pModel || !m_pNode)
    {
        Remove();
        return;
    }
    if (!MembersMatchModel())
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: members do not match the model's parts, removed: ") + Describe());
        Remove();
        return;
    }
    if (m_bEnabled)
    {
        const int frame = CurrentFrame();
        // The order matters: PoseBones subtracts the centre set by UpdateBounds, PoseRopeBones
        // reads matrices PoseBones has written, and the skinning needs the final ones.
        UpdateBounds();
        UpdateNodeInScene();
        PoseBones(frame);
        if (m_bAsRope)
            PoseRopeBones();
        m_pModel->SkinInstanceMeshes(*m_pInstance, true, GetNodeSkinMeshes(m_pNode));
        if (!m_bAsRope)
            DisableIfAtRest();
        // The flag stays: members woken again are stopped again.
        if (m_bDisableTimeActive)
        {
            // Counts down only while the object is enabled, whereas the dead timer below runs
            // either way.
            m_DisableTimer -= frameTime;
            if (m_DisableTimer <= 0)
                DisableMembers(true);
        }
    }
    if (m_bDeadTimeActive && DeadTimerExpired(m_DeadTimer, frameTime, m_bTestVisibility, m_pNode))
        Remove();
}

void JointedObj::UpdateBounds()
{
    m_Centre = BoundMembers(m_Members, m_pNode, *m_pInstance);
}

void JointedObj::PoseBones(int frame)
{
    BoneState* bones = m_pInstance->GetBoneStates();
    const int count = m_pInstance->GetBoneCount();
    // The node stands at the centre, unturned.
    CMatrix toNode = CMatrix::Identity();
    toNode.m[3][0] = -m_Centre.x;
    toNode.m[3][1] = -m_Centre.y;
    toNode.m[3][2] = -m_Centre.z;
    for (size_t i = 0; i < m_Members.size(); ++i)
    {
        const int bone = m_pModel->m_partRecords[i].bone;
        if (bone < 0 || bone >= count)
            continue;
        const GeomObj* member = FindMember(m_Members[i]);
        CMatrix body;
        body.SetFromQuaternionAndPosition(member->GetRotation(), member->GetPosition());
        // Row vectors pass the factors from left to right: part offset, body, node. With an
        // identity offset, a body at x = 12 and a centre at x = 10 put the bone at x = 2.
        bones[bone].matrix = m_PartOffsetsInv[i] * body * toNode;
        bones[bone].stamp = frame;
    }
    // Bones without a member follow their parent by their local pose. The pass runs in index
    // order, so in a chain of such bones a parent has to stand before its child to be posed in
    // time.
    for (int b = 0; b < count; ++b)
    {
        const int parent = bones[b].parent;
        if (bones[b].stamp == frame || parent < 0 || parent >= count)
            continue;
        CMatrix local;
        local.SetFromQuaternionAndPosition(bones[b].rotation, bones[b].position);
        bones[b].matrix = local * bones[parent].matrix;
    }
}

void JointedObj::PoseRopeBones()
{
    BoneState* bones = m_pInstance->GetBoneStates();
    const int count = m_pInstance->GetBoneCount();
    for (const auto& entry : m_RopeBones)
    {
        const int j = entry.first;
        const RopeBoneLink& link = entry.second;
        CVector p[4];
        for (int k = 0; k < 4; ++k)
        {
            const CMatrix& m = m_pInstance->GetBoneMatrix(link.bones[k]);
            p[k] = MatrixTranslation(m);
        }
        if (j < 0 || j >= count)
            continue;
        // Only the place comes from the curve, which runs from p[1] at t = 0 to p[2] at t = 1; the
        // rotation is built from the parent's below.
        const CVector position = CatmullRomPoint(p[0], p[1], p[2], p[3], link.t);
        Quaternion parentRotation;
        const int parent = m_pModel->m_bones[size_t(j)].parent;
        if (parent >= 0 && parent < count)
            parentRotation.FromMatrix(bones[parent].matrix);
        // A matrix of q turns a row vector by q: l × p turns by l first.
        bones[j].matrix.SetFromQuaternionAndPosition(bones[j].rotation * parentRotation, position);
    }
}

void JointedObj::DisableIfAtRest()
{
    // One member that is not at rest, finds no ground or is more than 0.2 away from it ends the
    // test for the whole object. With ground at 5.0, a y of 5.1 passes and 5.3 does not.
    for (int id : m_Members)
    {
        const GeomObj* member = FindMember(id);
        const CVector p = member->GetPosition();
        float ground = 0;
        if (!IsAtRest(*member, true) || !GetGroundHeight(p.x, p.z, ground) || std::fabs(p.y - ground) > 0.2f)
            return;
    }
    DisableMembers(true);
    for (int id : m_Members)
        FindMember(id)->DisableCollision(true);
}
