#pragma once
// BossMetalArmLoad: the explosive load that the boss arms pick up, carry
// and throw: a dummy object with a health and a collision mode. The arm
// sets the mode when it lets the load go; with "explode" the first contact
// with anything sets it off, as does a health brought down to its minimum.
// The explosion leaves an effect and a blast wave (which does the damage)
// and removes the load, whose death the arm holding it hears.
//
// Made only from its prototype.
#include "Server/Objects/DummyObject.h"
#include "Server/Objects/Monsters/ArmCycle.h"
#include "Server/Objects/Monsters/BossMetalArmLoadPrototypeInfo.h"
#include "Server/components/Range.h"

#include <ode/ode.h>

class BossMetalArmLoad : public DummyObject
{
    DECLARE_RTCLASS(BossMetalArmLoad)
public:
    explicit BossMetalArmLoad(const BossMetalArmLoadPrototypeInfo* info);
    ~BossMetalArmLoad() override;

    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    BossMetalArmLoadPrototypeInfo* GetPrototypeInfo() const override;
    // The base's names first; then any property whose name begins with
    // "hp" goes to the health, the maximum the reference.
    bool ApplyModifier(const Modifier& modifier) override;
    // The simple object's keys, "CollisionMode", then "Health" through the
    // health's guard and listener, as a change during play (a saved 0
    // explodes the load).
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;

    // Effect, blast wave and removal, once.
    void Explode();
    void SpawnBlastWave();
    // The health's listener: at the minimum the load explodes.
    void OnHealthChanged(float oldValue);

    // The handler of the pair (BossMetalArmLoad, any object): "normal" keeps
    // the contacts, "explode" sets the load off and makes none, "none"
    // makes none.
    static int OnCollision(Object* first, Object* second, dContact* contacts, int& count, bool swapped);
    static void BindCollisionHandler();

    int GetCollisionMode() const { return m_collisionMode; }
    void SetCollisionMode(int mode) { m_collisionMode = mode; }
    Range& GetHealth() { return m_health; }

private:
    int m_collisionMode = LOAD_COLLISION_NONE;  // "CollisionMode"
    Range m_health;                             // "Health"
};
