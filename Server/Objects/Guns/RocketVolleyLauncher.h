#pragma once
// RocketVolleyLauncher: one press of the trigger picks the nearest enemies
// within ActionDist (as many as the charge and the fire points allow) and
// fires a rocket at each in turn, one per firing interval, until the list is
// served; releasing the trigger does not stop a volley, hiding the gun does.
#include "Server/Objects/Guns/RocketLauncher.h"

#include <vector>

class RocketVolleyLauncherPrototypeInfo : public RocketLauncherPrototypeInfo
{
public:
    // The rocket launcher's keys, then "ActionDist".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    float m_actionDist = 0.0f;  // "ActionDist": metres around the owner a volley picks from
};

class RocketVolleyLauncher : public RocketLauncher
{
    DECLARE_RTCLASS(RocketVolleyLauncher)
public:
    typedef std::vector<int, KernelAllocator<int>> TargetList;

    explicit RocketVolleyLauncher(const RocketVolleyLauncherPrototypeInfo* info);
    ~RocketVolleyLauncher() override;

    RocketVolleyLauncherPrototypeInfo* GetPrototypeInfo() const override;
    // Starts a volley (when none runs) and serves it; true while the gun
    // has durability and the trigger is pressed.
    bool SetFiring(bool on) override;
    // The gun's update, then the pending targets.
    void Update(float frameTime, int updateMode) override;
    bool ControlsBarrelAnimation() override { return true; }
    bool IsBarrelAnimationOn() override { return m_isVolleyFiring; }
    // Hiding ends the volley.
    void DisableUpdating() override;
    // After the gun's: "IsVolleyFiring" and one "HadToLaunch" child (Id) per
    // pending target.
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;

    // Shoots at the pending targets from the first; a shot takes its target
    // off the list, a refused one leaves it for later.
    void LaunchPending();

    const TargetList& GetPending() const { return m_hadToLaunch; }
    bool IsVolleyFiring() const { return m_isVolleyFiring; }

private:
    void PickTargets();

    TargetList m_hadToLaunch;
    bool m_isVolleyFiring = false;
};
