#pragma once
// Shell: the abstract base of every projectile (bullets, rockets, plasma
// bunches, mortar shells). A simple physical object that remembers the gun
// that fired it, the object that carried the gun and the gun's prototype,
// so that a hit is credited and the weapon's data found after the gun
// itself is gone.
//
// Ids are resolved through the object container each time (a gun or a
// carrier that died answers null); the prototype id stays valid for the
// level and is saved by name. A gun id that names no live gun, or a gun
// whose prototype is not a gun prototype, is refused: the shell then has no
// gun at all.
#include "Server/Objects/Base/SimplePhysicObj.h"

class ShellPrototypeInfo : public SimplePhysicObjPrototypeInfo
{
public:
    // SimplePhysicObj's keys, then "Price" (decimal; a negative one is
    // ignored).
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override = 0;
    unsigned GetBasePrice() const override { return unsigned(m_price); }

    int m_price = 0;  // "Price", money, 0 by default, never negative
};

class Shell : public SimplePhysicObj
{
    DECLARE_RTCLASS(Shell)
public:
    explicit Shell(const ShellPrototypeInfo* info);
    // Every concrete shell has its own destructor, which ends here.
    ~Shell() override = 0;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;

    ShellPrototypeInfo* GetPrototypeInfo() const override;
    // After SimplePhysicObj's part: "GunObjId", "EmittedObjId" and the gun
    // prototype by name ("GunPrototypeName").
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;

    // The gun that fires the shell: its carrier (the gun body's owner) and
    // its prototype are kept with it; -1 clears all three.
    void SetGun(int gunId);
    // Null for none, a gun that is gone or a slot reused since.
    Obj* GetGun() const;
    Obj* GetEmittingObject() const;
    // Null when the id names no prototype.
    PrototypeInfo* GetGunPrototypeInfo() const;

    int GetGunObjId() const { return m_gunObjId; }
    int GetEmittedObjId() const { return m_emittedObjId; }
    int GetGunPrototypeId() const { return m_gunPrototypeId; }

private:
    void ClearGun();

    int m_gunObjId = -1;
    int m_emittedObjId = -1;
    int m_gunPrototypeId = -1;
};
