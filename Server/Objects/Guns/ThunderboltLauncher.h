#pragma once
// ThunderboltLauncher: discharges one thunderbolt a shot at every enemy of
// its owner within ActionDist, or into the air at a few random points round
// the gun when there is none.
#include "Server/Objects/Guns/Gun.h"
#include "Server/Objects/Guns/Thunderbolt.h"

class ThunderboltLauncherPrototypeInfo : public GunPrototypeInfo
{
public:
    ThunderboltLauncherPrototypeInfo();
    // The gun's keys, then "ActionDist".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    // "ActionDist": metres of the enemy search and of the random points;
    // 0 when missing, which finds no enemy.
    float m_actionDist = 0.0f;
};

class ThunderboltLauncher : public Gun
{
    DECLARE_RTCLASS(ThunderboltLauncher)
public:
    explicit ThunderboltLauncher(const ThunderboltLauncherPrototypeInfo* info);
    ~ThunderboltLauncher() override;

    ThunderboltLauncherPrototypeInfo* GetPrototypeInfo() const override;
    // Needs the owner: without one no thunderbolt comes.
    void Fire() override;
    // 1 to 10 points within ActionDist of the gun.
    Thunderbolt::PointList GetRandomPoints() const;
};
