#pragma once
// PlasmaBunchLauncher: fires one plasma bunch a shot, launched at the speed
// of the carrying vehicle (at most the bunch's Velocity).
#include "Server/Objects/Guns/Gun.h"

class PlasmaBunchLauncherPrototypeInfo : public GunPrototypeInfo
{
public:
    PlasmaBunchLauncherPrototypeInfo();
    Obj* CreateObject() override;
};

class PlasmaBunchLauncher : public Gun
{
    DECLARE_RTCLASS(PlasmaBunchLauncher)
public:
    explicit PlasmaBunchLauncher(const PlasmaBunchLauncherPrototypeInfo* info);
    ~PlasmaBunchLauncher() override;
    // Needs the owner: without one no bunch leaves.
    void Fire() override;
};
