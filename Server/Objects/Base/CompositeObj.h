#pragma once
// CompositeObj: an animated model broken into loose physical pieces. Every
// collision part of the model becomes a member (a box of prototype
// "Member", a GeomObj) with its own body; every frame the model's bones are
// posed from the members, so the model's node shows the pieces flying.
//
// The composite is no physical object itself. Its members are ordinary
// objects of the container with the composite as their parent; the
// composite keeps their ids (a member the container already deleted is
// never reached) and removes them with itself. The fixed joints made by
// JoinTouchingMembers and the scene node belong to the composite.
//
// Failures: a model without collision parts, an instance another driver
// already poses, or a missing "Member" prototype make the composite remove
// itself; a composite whose members went away removes itself with a log
// line at its next update. Saved counts are cut to what the element holds.
#include "Server/Objects/Base/MemberState.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "core/CMatrix.h"
#include "core/CVector.h"
#include "core/Quaternion.h"
#include "core/stringqel.h"

#include <ode/ode.h>
#include <utility>
#include <vector>

class AnimatedModel;
class AnimatedModelInstance;
class GeomObj;
class SgNode;

class CompositeObjPrototypeInfo : public PrototypeInfo
{
public:
    Obj* CreateObject() override;
};

class CompositeObj : public Obj
{
    DECLARE_RTCLASS(CompositeObj)
public:
    explicit CompositeObj(const CompositeObjPrototypeInfo* info);
    // Destroys the fixed joints and the node; the members stay.
    ~CompositeObj() override;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;

    CompositeObjPrototypeInfo* GetPrototypeInfo() const override;
    // Obj::Remove, then every member's.
    void Remove() override;
    void Update(float frameTime, int updateMode) override;
    // Activation: the members woken and moved into the main space.
    void FlushDeferredState() override;
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    void UpdateNodeInScene() override;
    // The instance's box at the composite's position, in opaque red.
    void SyncNode() override;
    // Rebuilds the members from the model and gives them their saved
    // states.
    void PostLoadStep1() override;

    virtual CVector GetCompositePosition() const { return m_position; }
    // Always the identity: the pieces turn, the composite does not.
    virtual Quaternion GetCompositeRotation() const { return Quaternion(); }

    // One member per collision part of the model, sharing the total mass by
    // part volume (equally when every volume is 0), placed where the parts
    // stand in the node's current pose, in the secondary collision space.
    // Without a node one is made for the model at the origin; a given node
    // belongs to the composite from now on.
    void Init(const CStr& modelName, float totalMass, SgNode* node);
    // Seconds = milliseconds × 0.001; the composite joins the updating list.
    void SetDeadTimer(int milliseconds, bool testVisibility);
    // Pushes every member away from the centre (upward always) and spins it
    // by a random direction of the engine generator.
    void ApplyExplosion(const CVector& centre, float strength);
    void SetDisabled(bool disabled);
    void MoveMembersToMainSpace();
    void MoveMembersToSecondarySpace();
    // One fixed joint per ordered pair of touching members; the joints of
    // an earlier call are destroyed first.
    void JoinTouchingMembers();

    // ---- what tests and the physics bodies read
    size_t GetMemberCount() const { return m_Members.size(); }
    // Null when the member is gone.
    GeomObj* GetMember(size_t index) const;
    const std::vector<std::pair<int, int>>& GetJointPairs() const { return m_jointPairs; }
    const std::vector<dJointID>& GetJoints() const { return m_joints; }
    SgNode* GetNode() const { return m_node; }
    AnimatedModelInstance* GetInstance() const { return m_instance; }
    bool IsEnabled() const { return m_enabled; }
    float GetDeadTimer() const { return m_deadTimer; }
    bool IsDeadTimeActive() const { return m_deadTimeActive; }
    float GetMass() const { return m_mass; }
    const CMatrix& GetInitialNodeMatrix() const { return m_initialNodeMatrix; }

private:
    // Members, part inverses and bones, from the instance's pose; false
    // (and nothing made) without the "Member" prototype.
    bool CreateMemberObjects(const CMatrix& nodeMatrix);
    void MoveMembersTo(dSpaceID space);
    // The members' box, the node moved to its centre; members off the map
    // are frozen and left out.
    void UpdateBounds();
    void PoseBones();
    void SettleMembers();
    void DestroyJoints();
    // True when every member still exists.
    bool MembersPresent() const;

    std::vector<int> m_Members;               // member ids, in part order
    std::vector<CMatrix> m_partInverse;       // per member: inverse of the part's matrix in its bone
    std::vector<int> m_partBones;             // per member: the part's bone
    std::vector<std::pair<int, int>> m_jointPairs;  // member indices joined by JoinTouchingMembers
    std::vector<dJointID> m_joints;           // the fixed joints of those pairs, owned
    CStr m_modelName;                         // "ModelName"
    SgNode* m_node = nullptr;                 // owned
    AnimatedModel* m_model = nullptr;         // the node's model, shared
    AnimatedModelInstance* m_instance = nullptr;  // the node's instance, the node's
    float m_mass = 10.0f;                     // "Mass": shared by the members
    CVector m_position{0, 0, 0};              // centre of the members' box, the node's position
    CMatrix m_initialNodeMatrix = CMatrix::Identity();  // "InitialNodePos", "InitialNodeRot"
    bool m_enabled = false;                   // "Enabled"
    bool m_deadTimeActive = false;            // "DeadTimeActive"
    float m_deadTimer = 0.0f;                 // "DeadTimer", seconds
    bool m_testVisibility = false;            // "TestVisibility": removal waits while drawn
    std::vector<MemberState> m_dataForLoad;   // saved member states until the members exist
};

// The composite and jointed objects' class records, those not yet
// registered with the kernel.
void RegisterCompositeClasses();
// The prototype info of the class name ("CompositeObj", "JointedObj");
// null for any other.
PrototypeInfo* CreateCompositePrototypeInfo(const CStr& className);
