#pragma once
// MortarVolleyLauncher: a mortar that fires every fire point at once. The
// whole volley waits for the firing interval and stops when the charge is
// empty.
#include "Server/Objects/Guns/Mortar.h"

class MortarVolleyLauncherPrototypeInfo : public MortarPrototypeInfo
{
public:
    Obj* CreateObject() override;
};

class MortarVolleyLauncher : public Mortar
{
    DECLARE_RTCLASS(MortarVolleyLauncher)
public:
    explicit MortarVolleyLauncher(const MortarVolleyLauncherPrototypeInfo* info);
    ~MortarVolleyLauncher() override;

    // One shell from each fire point in order; true when every one went.
    bool SetFiring(bool on) override;
};
