#pragma once
// BreakableObject: street furniture (a pole, a fence, a lamp post, a tree)
// that stands still like static geometry until something hits it hard
// enough. Then it breaks (state 1) or is destroyed (state 2). A
// destroyable object is replaced by a model of loose parts ("BrokenModel" or
// "DestroyedModel"); a non-destroyable one is knocked loose on a joint at
// its foot when it breaks and vanishes with an effect when it is destroyed.
// Either way the ropes tied to it break and the light objects it carries
// go; a destroyed destroyable object may set off a blast wave.
//
// Children: only light objects, which move and turn with it. The base
// joint belongs to the object. Made only through the prototype.
//
// Sections: BreakableObject.cpp (prototype, placement, children, XML),
// BreakableObject_state.cpp (the state changes, ropes, rest check).
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "core/KernelAlloc.h"

#include <ode/ode.h>
#include <set>

class BreakableObjectPrototypeInfo : public SimplePhysicObjPrototypeInfo
{
public:
    // The simple object's keys, then the table's; the body is a box of
    // "Size".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The model's shapes, the first one then standing on the origin.
    void LoadFromModel(XmlDocument* doc, XmlNode* element) override;
    // "BlastWave" becomes its prototype id (-1 for none).
    void PostLoad() override;
    Obj* CreateObject() override;

    int m_destroyable = 0;             // "Destroyable"
    float m_criticalHitEnergy = 0.0f;  // "CriticalHitEnergy"
    CStr m_effectType = CStr("WOOD");         // "EffectType"
    CStr m_destroyEffectType = CStr("BLOW");  // "DestroyEffectType"
    CStr m_brokenModel = CStr("brokenTest");     // "BrokenModel"
    CStr m_destroyedModel = CStr("brokenTest");  // "DestroyedModel"
    CStr m_breakEffect;                // "BreakEffect"; none when empty
    CStr m_blastWave;                  // "BlastWave"; none when empty
    int m_blastWavePrototypeId = -1;
};

enum BreakableState
{
    BREAKABLE_STANDING = 0,
    BREAKABLE_BROKEN = 1,
    BREAKABLE_DESTROYED = 2,
};

class BreakableObject : public SimplePhysicObj, public IBreakableObject
{
    DECLARE_RTCLASS(BreakableObject)
public:
    typedef std::set<int, std::less<int>, KernelAllocator<int>> RopeSet;
    static const ScriptMethodBinding s_scriptMethods[];

    explicit BreakableObject(const BreakableObjectPrototypeInfo* info);
    // Destroys the base joint.
    ~BreakableObject() override;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    BreakableObjectPrototypeInfo* GetPrototypeInfo() const override;

    // ---- children: light objects only
    bool AddChild(Obj* child) override;
    bool CanHaveChild(const rtClass* childClass) const override;
    bool RemoveChild(Obj* child) override;

    // "State" (loaded as it stands, without its change) and the ropes.
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    // The simple object's, then the base joint.
    void SyncNode() override;
    // The light objects go along; a position far above or below the
    // ground is logged.
    void SetPosition(const CVector& position) override;
    void SetRotation(const Quaternion& rotation) override;
    // The position plus the first shape's offset, turned.
    CVector GetNodePosition() override;
    // On the ground while the body is disabled.
    void SetPositionImpl(const CVector& position) override;
    // The mass centre half way up to the first shape's centre.
    void SetupBody() override;

    // ---- IBreakableObject
    void SetBlastCenter(const CVector& centre) override { m_blastCenter = centre; }
    void SetBlastForce(float force) override { m_blastForce = force; }
    void SetHitByBlast(bool hit) override { m_hitByBlast = hit; }
    void SetState(int state) override;
    int GetState() const override { return m_state; }
    bool IsDestroyable() const override { return m_destroyable != 0; }
    float GetCriticalHitEnergy() const override { return m_criticalHitEnergy; }
    bool HasBlastWave() const override;
    int GetDestroyEffectType() const override { return m_destroyEffectTypeId; }
    void SetDestroyEffectName(const CStr& name) override { m_destroyEffectName = name; }
    void OnStaticContact() override;
    void ConnectRope(int ropeId) override { m_connectedRopes.insert(ropeId); }
    bool DisconnectRope(int ropeId) override { return m_connectedRopes.erase(ropeId) > 0; }
    int GetEffectType() const override { return m_materialTypeId; }
    Obj* CreateBlastWave() override;

    void SetEnabled() { SetState(BREAKABLE_BROKEN); }
    void SetDestroyed() { SetState(BREAKABLE_DESTROYED); }

    const RopeSet& GetConnectedRopes() const { return m_connectedRopes; }
    dJointID GetBaseJoint() const { return m_baseJoint; }
    const CStr& GetDestroyEffectName() const { return m_destroyEffectName; }
    int GetMaterialTypeId() const { return m_materialTypeId; }
    bool IsHitByBlast() const { return m_hitByBlast; }

private:
    void Break();
    void Destroy();
    // Ropes break (with or without the tie to this object kept), broken
    // ropes re-tie to this object's body; then the set is emptied.
    void BreakConnectedRopes(bool keepTie);
    void RemoveLights();
    // The broken or destroyed form of a destroyable object.
    void CreateBrokenForm(const CStr& model);
    void ShowBreakEffect();
    void SetOffBlastWave();
    void HoldOnBaseJoint();
    void DestroyBaseJoint();
    // Each light child moved and turned as if fixed to the object.
    void CarryLights(const CVector& oldPosition, const Quaternion& oldRotation);

    int m_destroyable;
    float m_criticalHitEnergy;
    int m_state = BREAKABLE_STANDING;
    int m_materialTypeId = -1;
    int m_destroyEffectTypeId = -1;
    dJointID m_baseJoint = nullptr;  // owned
    CStr m_destroyEffectName;
    CVector m_blastCenter{0, 0, 0};
    float m_blastForce = 0.0f;
    bool m_hitByBlast = false;
    bool m_blastWaveMade = false;  // its own blast wave has gone off
    bool m_keepOnGround = true;
    RopeSet m_connectedRopes;
};
