#pragma once
// JointedObj: member boxes joined by physics joints in the shape of an
// animated model's skeleton: the ragdoll a dying walker leaves ("RagDoll")
// and a snapped rope ("brokenRope"). One member per collision part of the
// model, one small root member per root bone, one universal joint per part
// to the part of its nearest carried ancestor (or to a root member), with
// the model's angle limits; ball joints may tie bones to outside bodies or
// to the static world. Every frame the skinned model follows the members.
//
// Ownership: members and root members are objects of the container; the
// object keeps their ids (a member the container already deleted is never
// reached) and removes them with itself. The joints, the simple space of
// the members and the scene node belong to the object.
//
// Failures: building on a node without model, instance or parts, on an
// instance another driver already poses, or without a "Member" prototype
// removes the object; an object whose members no longer match the model's
// parts removes itself with a log line at its next update. Saved counts
// are cut to the entries the element holds; saved bone ids are checked
// against the model before use.
//
// Sections: JointedObj.cpp (life cycle, timers, joints to outside bodies),
// JointedObj_build.cpp (CreateMembers, rope links), JointedObj_update.cpp,
// JointedObj_state.cpp (run-time state, rebuild after a load).
#include "Server/Objects/Base/MemberState.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "core/CMatrix.h"
#include "core/CVector.h"
#include "core/Quaternion.h"
#include "core/stringqel.h"

#include <map>
#include <ode/ode.h>
#include <vector>

class AnimatedModel;
class AnimatedModelInstance;
class GeomObj;
class SgNode;

// How an extra (ball) joint was made, kept for saving.
struct ExtraJointInfo
{
    CVector anchor{0, 0, 0};  // world position given when the joint was made
    CStr boneName;
    bool isStatic = true;     // tied to the static world, not to a body
};

// A rope bone no member carries, placed on a spline through four carried
// bones: second-nearest and nearest carried ancestor, nearest and
// second-nearest carried descendant.
struct RopeBoneLink
{
    int bones[4] = {0, 0, 0, 0};
    float t = 0;  // 0 at bones[1], 1 at bones[2]
};

class JointedObjPrototypeInfo : public PrototypeInfo
{
public:
    Obj* CreateObject() override;
};

class JointedObj : public Obj
{
    DECLARE_RTCLASS(JointedObj)
public:
    explicit JointedObj(const JointedObjPrototypeInfo* info);
    // Destroys the joints, the space and the node; the members stay.
    ~JointedObj() override;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;

    JointedObjPrototypeInfo* GetPrototypeInfo() const override;
    // Obj::Remove, then every member's and root member's.
    void Remove() override;
    void Update(float frameTime, int updateMode) override;
    // The members woken, collided once against the main space and moved
    // into the root space.
    void FlushDeferredState() override;
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    void UpdateNodeInScene() override;
    // Every joint through the landscape's debug drawing.
    void SyncNode() override;
    // Rebuilds the object from its model and gives the members their saved
    // states.
    void PostLoadStep1() override;

    // ---- building (JointedObj_build.cpp)
    // position and rotation place a node made for the model when none is
    // given; a given node belongs to the object from now on. A stretch
    // further than 0.00001 from 1 scales every bone's z translation.
    void CreateMembers(const CStr& modelName, const CVector& position, const Quaternion& rotation, float mass,
                       SgNode* node, float stretch);
    // Set by the code that makes a rope, before building.
    void SetAsRope(bool rope) { m_bAsRope = rope; }
    // False for a negative bone; else whether ancestor lies on its parents.
    bool IsBoneAncestor(int ancestor, int bone) const;

    // ---- controls
    // Dead timer: seconds = milliseconds × 0.001; the object joins the
    // updating list.
    void StartTimer(int milliseconds, bool testVisibility);
    void StartDisableTimer(int milliseconds);
    // true: stopped (bodies disabled); false: running again.
    void DisableMembers(bool disable);
    // The members' simple space (clean-up off) into the parent space.
    void SetCollisionSpace(dSpaceID parent);
    // A ball joint from the member that carries the bone to the body of a
    // live breakable object of that id, or to the static world; nothing for
    // a bone the model lacks or no part carries.
    void AttachBoneToObject(int objectId, const CVector& anchor, const CStr& boneName);
    // The last static extra joint (the first joint when none is static) made
    // again against the body of that object (the world when none).
    void ReattachStaticJoint(int objectId);
    // An impulse from the point toward the centre, its vertical part always
    // up, on every member and root member.
    void PushFrom(const CVector& point, float strength);

    // ---- what callers and tests read
    size_t GetMemberCount() const { return m_Members.size(); }
    // Null when the member is gone.
    GeomObj* GetMember(size_t index) const;
    // The root member of the bone; null for none.
    GeomObj* GetRootMember(int bone) const;
    const std::map<int, int>& GetRootMemberIds() const { return m_ExtraMembers; }
    const std::vector<dJointID>& GetJoints() const { return m_Joints; }
    const std::vector<int>& GetJointBones() const { return m_JointBones; }
    const std::vector<dJointID>& GetExtraJoints() const { return m_ExtraJoints; }
    const std::vector<ExtraJointInfo>& GetExtraJointInfos() const { return m_ExtraJointInfos; }
    const std::map<int, RopeBoneLink>& GetRopeBones() const { return m_RopeBones; }
    SgNode* GetNode() const { return m_pNode; }
    AnimatedModel* GetModel() const { return m_pModel; }
    AnimatedModelInstance* GetInstance() const { return m_pInstance; }
    dSpaceID GetSpace() const { return m_space; }
    bool IsEnabled() const { return m_bEnabled; }
    bool IsRope() const { return m_bAsRope; }
    float GetStretch() const { return m_Strech; }
    float GetMass() const { return m_Mass; }
    const CVector& GetCentre() const { return m_Centre; }
    float GetDeadTimer() const { return m_DeadTimer; }
    float GetDisableTimer() const { return m_DisableTimer; }

private:
    // ---- building
    bool MakePartMembers(const CMatrix& nodeMatrix);
    bool MakeRootMembers(const CMatrix& nodeMatrix);
    void MakePartJoint(size_t part, const CMatrix& nodeMatrix);
    // The body a part's joint goes to: the last part on the nearest carried
    // ancestor bone, else the root member of the bone's root.
    dBodyID FindJointPartner(int bone) const;
    void SetUpJointAxes(dJointID joint, size_t part, int bone, const CMatrix& nodeMatrix);
    void BuildRopeBoneLinks();
    void ApplyRopeCollisionBits();
    // ---- update
    void UpdateBounds();
    void PoseBones(int frame);
    void PoseRopeBones();
    void DisableIfAtRest();
    bool MembersMatchModel() const;
    // ---- joints
    dBodyID FindBreakableBody(int objectId) const;
    void DestroyJoints();
    // Members in part order, then root members in bone order; gone ones
    // are skipped.
    template <class F>
    void ForEachMember(F f) const
    {
        for (int id : m_Members)
            if (GeomObj* member = FindMemberObject(id))
                f(*member);
        for (const auto& entry : m_ExtraMembers)
            if (GeomObj* member = FindMemberObject(entry.second))
                f(*member);
    }
    static GeomObj* FindMemberObject(int id);

    dSpaceID m_space = nullptr;                // owned: the members' simple space
    std::vector<int> m_Members;                // member ids, in part order
    std::map<int, int> m_ExtraMembers;         // root bone → root member id
    std::vector<dJointID> m_Joints;            // owned: each part's universal joint, in part order
    std::vector<int> m_JointBones;             // the bone of each entry of m_Joints
    std::vector<dJointID> m_ExtraJoints;       // owned: ball joints to outside bodies or the world
    std::vector<ExtraJointInfo> m_ExtraJointInfos;  // how each extra joint was made
    bool m_bRestoringExtraJoints = false;      // saved extra joints being made again: no new records
    std::vector<CMatrix> m_PartOffsetsInv;     // per part: inverse of its matrix in its bone
    CStr m_ModelName;                          // "ModelName"
    SgNode* m_pNode = nullptr;                 // owned
    AnimatedModel* m_pModel = nullptr;         // the node's model, shared
    AnimatedModelInstance* m_pInstance = nullptr;  // the node's instance
    float m_Mass = 10.0f;                      // "Mass": shared by the members
    float m_Strech = 1.0f;                     // "Strech": applied to the bones when built
    CVector m_Centre{0, 0, 0};                 // centre of the members' box, the node's position
    bool m_bDeadTimeActive = false;            // "DeadTimeActive"
    float m_DeadTimer = 0.0f;                  // "DeadTimer", seconds left
    bool m_bTestVisibility = false;            // "TestVisibility": removal waits while drawn
    bool m_bEnabled = false;                   // "Enabled": members simulated
    bool m_bDisableTimeActive = false;         // "DisableTimeActive"
    float m_DisableTimer = 0.0f;               // "DisableTimer", seconds left
    std::vector<MemberState> m_dataForLoad;    // saved member states until the rebuild
    std::map<int, MemberState> m_edataForLoad; // saved root-member states by bone id
    bool m_bAsRope = false;                    // "AsRope"
    std::map<int, RopeBoneLink> m_RopeBones;   // rope bones no member carries
};
