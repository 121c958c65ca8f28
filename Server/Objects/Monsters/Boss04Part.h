#pragma once
// Boss04Part: a part of the fourth boss's own body. It keeps its
// durability against every modifier (damage included) until it is made
// damageable, which only a saved state does; a damageable part whose
// durability reaches its minimum breaks itself off its owner, and the
// owner then drops every part that can no longer hang on. The boss's "MAIN"
// part must be one of these. Made only from its prototype.
#include "Server/Objects/PhysicBodies/VehiclePart.h"

class Boss04PartPrototypeInfo : public VehiclePartPrototypeInfo
{
public:
    ~Boss04PartPrototypeInfo() override;
    Obj* CreateObject() override;
};

class Boss04Part : public VehiclePart
{
    DECLARE_RTCLASS(Boss04Part)
public:
    explicit Boss04Part(const Boss04PartPrototypeInfo* info);
    ~Boss04Part() override;

    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    Boss04PartPrototypeInfo* GetPrototypeInfo() const override;
    // The part's keys, then "IsDamageable" ("0"/"1").
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    // The durability lock: every modifier of the durability is refused
    // while the part is not damageable.
    bool FilterDurabilityModifier(const Modifier* modifier, float* value) override;
    // The part's own effects, then the break-off at the minimum durability
    // (impulse 10, the owner's unattachable parts after it), unless the
    // part is dead, removed or held by a repository.
    void UpdateEffects(float oldValue) override;

    bool IsDurabilityLocked() const { return !m_isDamageable; }
    bool IsDamageable() const { return m_isDamageable; }
    void SetDamageable(bool on) { m_isDamageable = on; }

private:
    bool m_isDamageable = false;  // "IsDamageable"
};
