#pragma once
// Boss03Part: a part of the third boss, a vehicle part whose durability
// changes only while it is marked damageable (the boss marks the cabin,
// then the wings). Once its durability reaches the minimum its owner
// breaks it off, and with it every part that can no longer hang on.
// Made only from its prototype.
#include "Server/Objects/Monsters/Boss03PartPrototypeInfo.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"

#include <ode/ode.h>

class Boss03Part : public VehiclePart
{
    DECLARE_RTCLASS(Boss03Part)
public:
    explicit Boss03Part(const Boss03PartPrototypeInfo* info);
    ~Boss03Part() override;

    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    Boss03PartPrototypeInfo* GetPrototypeInfo() const override;
    // The part's keys, then "IsDamageable".
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    // The durability's guard: the change is refused while the part is not
    // damageable.
    bool FilterDurabilityModifier(const Modifier* modifier, float* value) override;
    // The part's look first; then a live part at its minimum durability is
    // broken off by its owner.
    void UpdateEffects(float oldValue) override;

    bool IsDurabilityLocked() const { return !m_isDamageable; }
    bool IsDamageable() const { return m_isDamageable; }
    void SetDamageable(bool damageable) { m_isDamageable = damageable; }

    static void BindCollisionHandler();

private:
    bool m_isDamageable = false;  // "IsDamageable"
};

// The handler of the pair (Boss03Part, VehiclePart): bodies of one belong
// (a drone in the cabin that placed it) make no contact and no damage;
// others meet as two vehicle parts do.
int CollideBoss03Part(Object* first, Object* second, dContact* contacts, int& count, bool swapped);
