#pragma once
// StaticAutoGun: a gun emplacement that defends its place by itself, a
// complex object whose base part sits in the slot "DOT" and whose gun sits
// in "CANNON". About once a second it looks around its look sphere for a
// hostile vehicle; while it has one it aims near it and fires whenever the
// line of fire is clear. At zero health it loses the cannon, shows the
// destroyed model on its base, explodes once and dies.
//
// Lifetime: made only from its prototype; the body never moves by itself.
// The target is held by id and looked up at every update, so a target
// that goes away simply ends the fire. Allies' damage is ignored; the
// player's damage worsens the relation of the gun's side to the player.
//
// Errors: a gun without a cannon still chooses targets and fires nothing;
// one without a look sphere never finds a target.
#include "Server/ObjectInterfaces.h"
#include "Server/IntersectionManager.h"
#include "Server/Objects/Base/ComplexPhysicObj.h"
#include "Server/components/RangeEx.h"

class VehiclePart;

class StaticAutoGunPrototypeInfo : public ComplexPhysicObjPrototypeInfo
{
public:
    // The complex object's keys; "MaxHealth" and "DestroyedModel" only on
    // a prototype without a parent, which inherits both.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;
    bool CopyFrom(const PrototypeInfo& other) override;

    float m_maxHealth = 1.0f;  // "MaxHealth": full health, hit points; 0 or more
    CStr m_destroyedModel;     // "DestroyedModel": the base's model once dead; empty keeps it
};

class StaticAutoGun : public ComplexPhysicObj, public IStaticAutoGun
{
    DECLARE_RTCLASS(StaticAutoGun)
public:
    typedef IGunDamage::IdList IdList;

    // Full health, the first look-around 0.1 s away, the body disabled.
    explicit StaticAutoGun(const StaticAutoGunPrototypeInfo* info);
    ~StaticAutoGun() override;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    StaticAutoGunPrototypeInfo* GetPrototypeInfo() const override;

    // ---- properties: "Health" 26
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    // Health is stored as given: no guard, no bounds, no death.
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;
    static void RegisterPropertyNames();
    static PropertyTable s_properties;

    // The look-around, the aim and the trigger; a dead gun only runs the
    // physical update.
    void Update(float frameTime, int updateMode) override;
    // "hp..." modifiers reach the health, with its maximum as reference.
    bool ApplyModifier(const Modifier& modifier) override;
    // Below 0.01, or (unless forced) from an ally of tolerance 3 or more:
    // ignored; else an "hp" loss is queued for the next update.
    void Damage(const DamageInfo& damage) override;
    // Bullets the gun fires become its children.
    bool AddChild(Obj* child) override;
    bool RemoveChild(Obj* child) override;
    // "Health" and "TimeForNextCheck" after the complex object's keys; on
    // load both go through the guards and listeners, so a saved 0 dies.
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    void SyncNode() override { ComplexPhysicObj::SyncNode(); }
    // Onto the ground below the point.
    void SetPositionImpl(const CVector& position) override;
    // The parts placed, then kept out of the static scenery's collisions;
    // the base part leaves the updating table.
    void RebuildParts(bool keepGunRotation) override;

    // ---- IStaticAutoGun
    float GetMaxFiringRange() const override;

    // ---- the cannon; each does nothing without one
    VehiclePart* GetCannon() const;
    void SetCannonFiring(bool on);
    void AimCannon(const CVector& point, float dt);
    bool CannonCanHit(const CVector& point, const IdList& ignoredIds);

    const Range& GetHealth() const { return m_health; }
    const RangeEx& GetCheckTimer() const { return m_checkTimer; }
    int GetTargetId() const { return m_targetId; }

private:
    // The health's modify guard: reports the attack, never vetoes.
    bool OnHealthModify(const Modifier* modifier, float* value);
    // The health's listener: the death at the minimum.
    void OnHealthChanged(float old);
    // The first enemy vehicle in the look sphere, by object id; -1 none.
    int LookAround() const;

    Range m_health;                   // (MaxHealth, 0, MaxHealth)
    RangeEx m_checkTimer;             // seconds to the next look-around, counting down
    CStr m_destroyedModel;            // copied from the prototype
    ClassFilter m_targetClasses;      // Vehicle only
    int m_targetId = -1;              // -1 none
    bool m_releasingBullet = false;   // inside RemoveChild's own SetParent
};
