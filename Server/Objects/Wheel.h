#pragma once
// Wheel: one wheel of a vehicle, a simple physical object colliding as a
// sphere and joined to the vehicle's body by a hinge-2 joint: axis 1 the
// vehicle's up axis (steering), axis 2 its -x axis (the axle). It carries
// the wheel's looks: the suspension model node (which the vehicle hangs
// under its chassis' node), the ground effect the wheel collision handlers
// keep alive frame by frame, and the broken skin.
//
// Ownership: the wheel owns its joint; an ended effect belongs to the scene
// and the suspension node to the chassis' node tree. While attached the
// vehicle is the wheel's parent and the wheel refuses to be removed.
// Made only from its prototype; it cannot be cloned.
#include "Server/Objects/WheelPrototypeInfo.h"
#include "core/Quaternion.h"

#include <ode/ode.h>

#include <cstdint>

class PhysicObj;
class SgNode;

class Wheel : public SimplePhysicObj
{
    DECLARE_RTCLASS(Wheel)
public:
    explicit Wheel(const WheelPrototypeInfo* info);
    ~Wheel() override;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    WheelPrototypeInfo* GetPrototypeInfo() const override;

    void SetPassed() override;
    // Refused with a warning while the wheel hangs on a vehicle.
    void Remove() override;
    // An effect that no collision handler renewed this frame ends.
    void Update(float frameTime, int updateMode) override;
    bool CanHaveChild(const rtClass* /*childClass*/) const override { return false; }
    // After SimplePhysicObj's keys: "CurAngle" and "Broken".
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    // The broken skin comes back after the stored one.
    void PostLoadStep2() override;
    // The axle in world axes: (-1, 0, 0) turned by the wheel's rotation
    // relative to its rest rotation.
    CVector GetDirection() override;

    // Joins the wheel, already placed at its load point, to the vehicle's
    // body; false for a null vehicle.
    bool AttachToVehicle(PhysicObj* vehicle);
    // Destroys the joint and clears the parent; nothing without a joint.
    void Detach();
    // The suspension model's node; without a model name logged and
    // asserted.
    void CreateSuspensionNode();
    // The next skin of the model, with a one-shot effect, unless the model
    // has one skin or shows its last one already.
    void Break();
    // The first skin again.
    void Repair();
    // The x side of the prototype's "Size": the tread's width.
    float GetPrototypeValue() const;
    // The radius of the body's first geom; 0 when it is no sphere.
    float GetRadius() const;

    dJointID GetJoint() const { return m_joint; }
    int m_attached = 1;
    int m_steering = 0;
    SgNode* m_effectNode = nullptr;
    int16_t m_effectKind = 0;
    bool m_effectRefreshed = false;
    int m_effectTypeId = -1;
    float m_curAngle = 0.0f;
    bool m_broken = false;
    SgNode* m_suspensionNode = nullptr;
    Quaternion m_restRotation;

private:
    dJointID m_joint = nullptr;
};
