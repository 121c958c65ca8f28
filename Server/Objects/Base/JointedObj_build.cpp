// JointedObj: members, root members and joints made from a model, and the
// links of a rope's free bones.
#include "Server/Objects/Base/JointedObj.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/CompositeSupport.h"
#include "Server/Objects/Base/GeomObj.h"
#include "Server/Utils.h"
#include "core/GeomBox.h"
#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "models/AnimatedModelInstance.h"
#include "scene/SceneGraph.h"
#include "scene/SgNode.h"

#include <algorithm>
#include <cmath>

using namespace composite;

namespace {

const float kPi = 3.1415927f;

CMatrix RotationMatrix(const Quaternion& q)
{
    CMatrix m;
    m.SetFromQuaternionAndPosition(q, CVector(0, 0, 0));
    return m;
}

// Matrices here act on row vectors: rows 0 to 2 are the axes and row 3 is the translation.
// Products therefore read from left to right, from the local frame to the world.
CVector Row(const CMatrix& m, int row)
{
    return CVector(m.m[row][0], m.m[row][1], m.m[row][2]);
}

// A member's pose as the part stands in a bone frame of world matrix m.
void PlaceAtPart(GeomObj& member, const BonePart& part, const CMatrix& m)
{
    member.SetPosition(TransformPoint(part.primitive.position, m));
    Quaternion rotation;
    // The part's own rotation comes first and the bone frame second; swapping the factors would
    // turn the box about the wrong axes.
    rotation.FromMatrix(RotationMatrix(part.primitive.rotation) * m);
    member.SetRotation(rotation);
}

void SetJointParams(dJointID joint)
{
    const int zeroes[] = {dParamBounce, dParamBounce2, dParamBounce3, dParamCFM, dParamCFM2, dParamCFM3};
    for (int parameter : zeroes)
        dJointSetUniversalParam(joint, parameter, 0);
    // At a stop, nine tenths of the joint error is to be corrected in each step, and a CFM of 0
    // keeps the stop hard. The stop angles are not touched here, so limits set earlier by
    // SetUpJointAxes survive.
    dJointSetUniversalParam(joint, dParamStopERP, 0.9);
    dJointSetUniversalParam(joint, dParamStopERP2, 0.9);
    dJointSetUniversalParam(joint, dParamStopERP3, 0.9);
    dJointSetUniversalParam(joint, dParamStopCFM, 0);
    dJointSetUniversalParam(joint, dParamStopCFM2, 0);
    dJointSetUniversalParam(joint, dParamStopCFM3, 0);
}

// An index out of range gives -1 just as a root does, so the loops that climb the skeleton need no
// range check of their own.
int ModelParent(const AnimatedModel& model, int bone)
{
    return bone >= 0 && size_t(bone) < model.m_bones.size() ? model.m_bones[size_t(bone)].parent : -1;
}

}  // namespace

bool JointedObj::IsBoneAncestor(int ancestor, int bone) const
{
    if (bone < 0 || !m_pModel)
        return false;
    // Bounded by the bone count: a model built in code may loop.
    int c = ModelParent(*m_pModel, bone);
    for (size_t steps = 0; c >= 0 && steps <= m_pModel->m_bones.size(); ++steps)
    {
        if (c == ancestor)
            return true;
        c = ModelParent(*m_pModel, c);
    }
    return false;
}

void JointedObj::CreateMembers(const CStr& modelName, const CVector& position, const Quaternion& rotation,
                               float mass, SgNode* node, float stretch)
{
    m_Mass = mass;
    m_ModelName = modelName;
    // A second build would append to m_Members, m_Joints and m_PartOffsetsInv, whose indexes must
    // match the model's parts.
    if (!m_Members.empty())
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: members made twice for ") + Describe());
        return;
    }
    if (!TakeModelNode(m_pNode, node, modelName, position, rotation, m_pInstance, m_pModel))
    {
        Remove();
        return;
    }
    // From here on, node is the one the object owns, which matters when the caller passed null and
    // a node was made for the model.
    node = m_pNode;
    BoneState* bones = m_pInstance->GetBoneStates();
    const int boneCount = m_pInstance->GetBoneCount();
    // Stretching comes before any bone matrix is read for placing, so boxes and joint anchors land
    // on the stretched skeleton. A z translation of 2 with a stretch of 1.5 becomes 3.
    if (std::fabs(stretch - 1.0f) > 0.00001f)
    {
        for (int b = 0; b < boneCount; ++b)
            bones[b].matrix.m[3][2] *= stretch;
        m_Strech = stretch;
    }
    m_bEnabled = true;
    const CMatrix nodeMatrix = GetNodeWorldMatrix(node);
    m_Centre = Row(nodeMatrix, 3);
    if (SceneGraph* scene = GetSceneGraph())
        scene->AddUpdatingNode(node);
    m_pInstance->m_boxMin = m_pModel->m_boxMin;
    m_pInstance->m_boxMax = m_pModel->m_boxMax;
    if (!MakePartMembers(nodeMatrix) || !MakeRootMembers(nodeMatrix))
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: no \"Member\" prototype for the members of ") + Describe());
        // Remove reaches the members made so far through the id lists, so the lists may be cleared
        // only after it.
        Remove();
        m_Members.clear();
        m_ExtraMembers.clear();
        return;
    }
    // Joints wait until all part members and root members exist, because a part's partner may be
    // either kind and may come later in part order.
    for (size_t i = 0; i < m_Members.size(); ++i)
        MakePartJoint(i, nodeMatrix);
    if (m_bAsRope)
    {
        // Needs m_JointBones, which MakePartJoint has just filled.
        BuildRopeBoneLinks();
        ApplyRopeCollisionBits();
    }
    // The members stay in the secondary space until FlushDeferredState moves them into the root
    // space.
    SetCollisionSpace(GetSecondaryCollisionSpace());
    for (int b = 0; b < boneCount; ++b)
        bones[b].stamp = 0;
}

// Splits m_Mass by box volume. With a mass of 10, boxes of volume 1 and 3 get 2.5 and 7.5; four
// parts without volume get 2.5 each. On failure the members already made remain listed, and
// CreateMembers removes them.
bool JointedObj::MakePartMembers(const CMatrix& nodeMatrix)
{
    const ModelVector<BonePart>& parts = m_pModel->m_partRecords;
    float totalVolume = 0;
    for (const BonePart& part : parts)
        totalVolume += part.primitive.size.x * part.primitive.size.y * part.primitive.size.z;
    for (const BonePart& part : parts)
    {
        GeomObj* member = CreateMemberObject();
        if (!member)
            return false;
        const CVector& size = part.primitive.size;
        // Parts without volume share the mass equally.
        const float share = totalVolume > 0 ? size.x * size.y * size.z / totalVolume : 1.0f / float(parts.size());
        member->SetBox(size, share * m_Mass, m_bAsRope ? 1.5f : 1.8f, false);
        PlaceAtPart(*member, part, m_pInstance->GetBoneMatrix(part.bone) * nodeMatrix);
        // One id per part, in part order: elsewhere a part's index is used directly as its
        // member's index.
        m_Members.push_back(member->GetId());
        member->SetParent(GetId(), false);
    }
    return true;
}

bool JointedObj::MakeRootMembers(const CMatrix& nodeMatrix)
{
    for (size_t b = 0; b < m_pModel->m_bones.size(); ++b)
    {
        if (m_pModel->m_bones[b].parent != -1)
            continue;
        GeomObj* member = CreateMemberObject();
        if (!member)
            return false;
        member->SetBox(CVector(0.1f, 0.1f, 0.1f), 1.0f, 1.0f, true);
        // The bone's world origin is also the point where MakePartJoint anchors the joint of a
        // part on that bone.
        member->SetPosition(Row(m_pInstance->GetBoneMatrix(int(b)) * nodeMatrix, 3));
        member->DisableCollision(true);
        // Keyed by bone, because FindJointPartner falls back on the root bone's index when no
        // ancestor carries a part.
        m_ExtraMembers[int(b)] = member->GetId();
    }
    return true;
}

// In a chain of bones 0, 1, 2, 3 with parts on 1 and 3, the part on 3 skips bone 2 and joins the
// member on 1, while the part on 1 finds nothing on 0 and joins the root member of 0. The search
// starts at the parent, so several parts on one bone each join the ancestor and not one another.
// Both climbs are bounded in case the parents loop.
dBodyID JointedObj::FindJointPartner(int bone) const
{
    const ModelVector<BonePart>& parts = m_pModel->m_partRecords;
    int c = bone;
    for (size_t steps = 0; steps <= m_pModel->m_bones.size(); ++steps)
    {
        c = ModelParent(*m_pModel, c);
        if (c == -1)
            break;
        // Searched from the end, so the last of several parts on the ancestor bone is the partner.
        for (size_t j = parts.size(); j-- > 0;)
            if (parts[j].bone == c)
            {
                GeomObj* partner = GetMember(j);
                return partner ? partner->GetBody() : nullptr;
            }
    }
    // Climbs again from the bone itself, since the first loop ends past the root. A part on a root
    // bone gets that bone's own root member.
    int root = bone;
    for (size_t steps = 0; ModelParent(*m_pModel, root) != -1 && steps <= m_pModel->m_bones.size(); ++steps)
        root = ModelParent(*m_pModel, root);
    GeomObj* rootMember = GetRootMember(root);
    return rootMember ? rootMember->GetBody() : nullptr;
}

void JointedObj::MakePartJoint(size_t part, const CMatrix& nodeMatrix)
{
    const int bone = m_pModel->m_partRecords[part].bone;
    GeomObj* member = GetMember(part);
    dJointID joint = dJointCreateUniversal(GetPhysicsWorld(), nullptr);
    // Joint, bone and the part offset below are each added once per call, so calling in part order
    // keeps the three lists aligned with the parts.
    m_Joints.push_back(joint);
    m_JointBones.push_back(bone);
    dJointAttach(joint, member->GetBody(), FindJointPartner(bone));
    // The joint turns about the bone's origin, not the centre of the box.
    const CVector anchor = Row(m_pInstance->GetBoneMatrix(bone) * nodeMatrix, 3);
    dJointSetUniversalAnchor(joint, anchor.x, anchor.y, anchor.z);
    const BoneState* bones = m_pInstance->GetBoneStates();
    // A bone without a parent has no frame to measure a rest pose against, so its joint keeps
    // ODE's default axes and gets no limits.
    if (bone >= 0 && bone < m_pInstance->GetBoneCount() && bones[bone].parent >= 0)
        SetUpJointAxes(joint, part, bone, nodeMatrix);
    SetJointParams(joint);
    CMatrix partMatrix;
    partMatrix.SetFromQuaternionAndPosition(m_pModel->m_partRecords[part].primitive.rotation,
                                            m_pModel->m_partRecords[part].primitive.position);
    // The box stands at part matrix × bone matrix, so this inverse × the box's matrix gives the
    // bone's frame back.
    m_PartOffsetsInv.push_back(partMatrix.Invert());
}

void JointedObj::SetUpJointAxes(dJointID joint, size_t part, int bone, const CMatrix& nodeMatrix)
{
    GeomObj* member = GetMember(part);
    // The member is moved only for the set-up below; its real pose is put back at the end.
    const CVector keptPosition = member->GetPosition();
    const Quaternion keptRotation = member->GetRotation();
    // The joint's zero is the bone's rest pose against its parent's current
    // one: the member stands there while the axes are set.
    const ModelBone& rest = m_pModel->m_bones[size_t(bone)];
    CMatrix local;
    local.SetFromQuaternionAndPosition(rest.rotation, rest.position);
    const int parent = m_pInstance->GetBoneStates()[bone].parent;
    const CMatrix m = local * m_pInstance->GetBoneMatrix(parent) * nodeMatrix;
    PlaceAtPart(*member, m_pModel->m_partRecords[part], m);
    // Axis 1 is the rest frame's y axis and axis 2 its z axis, matching the y and z limits used
    // below. A universal joint has just these two axes, so the x limits are not used. ODE takes
    // the bodies' poses at this moment as angle zero.
    dJointSetUniversalAxis1(joint, m.m[1][0], m.m[1][1], m.m[1][2]);
    dJointSetUniversalAxis2(joint, m.m[2][0], m.m[2][1], m.m[2][2]);
    JointLimitMap& limits = m_pModel->m_rotationLimits;
    auto found = limits.find(uint32_t(bone));
    if (found == limits.end())
    {
        JointLimit open;
        open.id = uint32_t(bone);
        // The default limit is stored in the model's own map, which is shared, so later builds
        // from the same model find it there.
        found = limits.emplace(uint32_t(bone), open).first;
    }
    const JointLimit& limit = found->second;
    // Clamping keeps the rest angle strictly between the stops, by at least 0.01 radians on either
    // side, and the stops within half a turn. A lower limit of -4 becomes -π, a lower limit of 0.5
    // becomes -0.01, and an upper limit of 0 becomes 0.01.
    dJointSetUniversalParam(joint, dParamLoStop, std::min(std::max(limit.lower.y, -kPi), -0.01f));
    dJointSetUniversalParam(joint, dParamLoStop2, std::min(std::max(limit.lower.z, -kPi), -0.01f));
    dJointSetUniversalParam(joint, dParamHiStop, std::min(std::max(limit.upper.y, 0.01f), kPi));
    dJointSetUniversalParam(joint, dParamHiStop2, std::min(std::max(limit.upper.z, 0.01f), kPi));
    // With the member back in its current pose, the joint measures the present bend from the zero
    // set above.
    member->SetPosition(keptPosition);
    member->SetRotation(keptRotation);
}

void JointedObj::ApplyRopeCollisionBits()
{
    // Rope pieces pass through each other and still meet the world.
    ForEachMember([](GeomObj& member) { SetBoxBits(member, 0xFF000000ul, 0x00FF0000ul); });
    // Pieces on a root bone go further than the masks and do not collide at all.
    for (size_t i = 0; i < m_Members.size(); ++i)
        if (ModelParent(*m_pModel, m_pModel->m_partRecords[i].bone) == -1)
            if (GeomObj* member = GetMember(i))
                member->DisableCollision(true);
}

// For a chain of bones 0 to 4 at heights 0 to 4 with a part on bone 2 alone, the carried bones are
// 0, 2 and 4. Bone 1 gets the links 0, 0, 2, 4 and bone 3 the links 0, 2, 4, 4, both with t = 0.5.
void JointedObj::BuildRopeBoneLinks()
{
    const int count = int(m_pModel->m_bones.size());
    std::vector<float> z(static_cast<size_t>(count), 0.0f);
    std::vector<bool> isParent(size_t(count), false);
    for (int b = 0; b < count; ++b)
    {
        // Heights come from the model, not the instance, so a stretch applied to the instance's
        // bones does not enter here.
        z[size_t(b)] = m_pModel->GetBoneMatrix(b).m[3][2];
        const int parent = ModelParent(*m_pModel, b);
        if (parent >= 0 && parent < count)
            isParent[size_t(parent)] = true;
    }
    std::vector<int> carried(m_JointBones.begin(), m_JointBones.end());
    // Roots and childless bones count as carried even without a part, which gives the bones
    // between them a neighbour on both sides.
    for (int b = 0; b < count; ++b)
        if (ModelParent(*m_pModel, b) == -1 || !isParent[size_t(b)])
            carried.push_back(b);
    // Sorted for the binary search below and for unique, which drops only adjacent duplicates: a
    // bone may carry several parts, or carry one and be an end as well.
    std::sort(carried.begin(), carried.end());
    carried.erase(std::unique(carried.begin(), carried.end()), carried.end());
    m_RopeBones.clear();
    for (int j = 0; j < count; ++j)
    {
        if (std::binary_search(carried.begin(), carried.end(), j))
            continue;
        std::vector<int> ancestors, descendants;
        for (int c : carried)
        {
            if (c < 0 || c >= count)
                continue;
            if (IsBoneAncestor(c, j))
                ancestors.push_back(c);
            else if (IsBoneAncestor(j, c))
                descendants.push_back(c);
        }
        if (ancestors.empty() || descendants.empty())
            continue;
        auto nearer = [&z, j](int a, int b) {
            return std::fabs(z[size_t(a)] - z[size_t(j)]) < std::fabs(z[size_t(b)] - z[size_t(j)]);
        };
        // Nearness is the difference in height alone. The sort is stable and the lists start in
        // ascending order, so at equal distance the lower bone index comes first.
        std::stable_sort(ancestors.begin(), ancestors.end(), nearer);
        std::stable_sort(descendants.begin(), descendants.end(), nearer);
        RopeBoneLink link;
        // With a single carried ancestor the end point is used twice, so the spline still has four
        // bones; the descendants' side does the same.
        link.bones[0] = ancestors.size() >= 2 ? ancestors[1] : ancestors[0];
        link.bones[1] = ancestors[0];
        link.bones[2] = descendants[0];
        link.bones[3] = descendants.size() >= 2 ? descendants[1] : descendants[0];
        const float span = z[size_t(link.bones[2])] - z[size_t(link.bones[1])];
        // Carried neighbours at one height leave the bone at the nearer one.
        link.t = span != 0 ? (z[size_t(j)] - z[size_t(link.bones[1])]) / span : 0.0f;
        m_RopeBones[j] = link;
    }
}
