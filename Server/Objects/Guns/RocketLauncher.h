#pragma once
// RocketLauncher: fires one homing rocket a shot at the gun's target. It
// counts as aimed whatever it points at, and its stops allow a margin of a
// quarter turn; its property table adds nothing to the gun's.
#include "Server/Objects/Guns/Gun.h"

class RocketLauncherPrototypeInfo : public GunPrototypeInfo
{
public:
    RocketLauncherPrototypeInfo();
    // The gun's keys, then "WithAngleLimit".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    bool m_withAngleLimit = true;  // "WithAngleLimit": rockets drop a target behind them
};

class RocketLauncher : public Gun
{
    DECLARE_RTCLASS(RocketLauncher)
public:
    explicit RocketLauncher(const RocketLauncherPrototypeInfo* info);
    ~RocketLauncher() override;

    RocketLauncherPrototypeInfo* GetPrototypeInfo() const override;
    bool IsAimedAt(const CVector&) override { return true; }
    bool IsWithinStopAngles() override;
    void Fire() override;
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    static PropertyTable s_properties;

    bool IsFullCircle() const;
};
