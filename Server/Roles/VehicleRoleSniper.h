#pragma once
// VehicleRoleSniper: does not chase its target. It looks for the highest
// ground within two thirds of its firing range of its targets from which
// its guns have a clear line of fire, drives there, holds it while its
// guns together still reach (a line-of-fire sum of at least 3) and chooses
// again when they do not, or when it has stood still for five minutes of
// game time short of the peak (then only lower ground counts). It shoots
// at the nearest of its targets: TargetObj, else the vehicles of
// TargetTeam.
//
// The clock is the object container's game calendar in seconds. The state
// cycles: 0 choose a peak (one update), 1 drive to it, 2 hold it.
#include "Server/Roles/VehicleRole.h"
#include "core/KernelAlloc.h"
#include "landscape/Vector2.h"

#include <vector>

class VehicleRoleSniperPrototypeInfo : public VehicleRolePrototypeInfo
{
public:
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    // The vehicle's gun value; 0 for none.
    float Score(Obj* vehicle, Obj* targetVehicle) override;
    // That times the number of the team's vehicles; chooses nothing.
    float ChooseTargetInTeam(Obj* vehicle, Obj* team, Obj*& chosen) override;
    float ScoreForObject(Obj* vehicle, Obj* object) override;
};

class VehicleRoleSniper : public VehicleRole
{
    DECLARE_RTCLASS(VehicleRoleSniper)
public:
    typedef std::vector<int, KernelAllocator<int>> IdList;

    enum State
    {
        CHOOSE_PEAK = 0,
        DRIVE_TO_PEAK = 1,
        HOLD_PEAK = 2,
    };

    explicit VehicleRoleSniper(const VehicleRoleSniperPrototypeInfo* info);
    Object* Clone() override;
    VehicleRoleSniperPrototypeInfo* GetPrototypeInfo() const override;

    // "SniperState", "Peak", "DeniedHeight" and "LastChange" after the
    // base keys; a missing attribute keeps its field.
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;

    void Update(float dt, Obj* vehicle) override;
    // A vehicle is shot at as TargetObj too; a team is only kept.
    void SetTargetVehicle(Obj* object) override;
    // Fires in bursts at the nearest live target; holds fire without one.
    void Fire(Obj* vehicle, float dt) override;

    // TargetObj's id alone when it resolves, else the vehicles of
    // TargetTeam in the team's order, else none.
    IdList GetTargetIds() const;
    // The highest allowed ground near the targets, on the ground; the
    // vehicle's position without targets.
    CVector FindPeak(Obj* vehicle);
    // The best (x, z) of the window (x, z in the vector's x, y), refined with half the step around the
    // best sample until the step is 1 or less; the window's middle when no
    // sample is below DeniedHeight with a line of fire.
    CVector2 SearchPeak(Obj* vehicle, const CVector2& lower, const CVector2& upper, float step);
    // The guns' line-of-fire sum over the targets is below 3: from the
    // point, and from where the vehicle stands.
    bool LacksLineOfFireFrom(Obj* vehicle, const CVector& point);
    bool LacksLineOfFire(Obj* vehicle);

    int GetSniperState() const { return m_sniperState; }
    void SetSniperState(int state) { m_sniperState = state; }
    const CVector& GetPeak() const { return m_peak; }
    float GetDeniedHeight() const { return m_deniedHeight; }
    float GetLastChange() const { return m_lastChange; }

private:
    float Now() const;
    // The ids to ignore: the targets', then those of the vehicles of the
    // vehicle's own team.
    IdList IgnoredIds(Obj* vehicle, const IdList& targets) const;

    int m_sniperState = CHOOSE_PEAK;
    CVector m_peak{0, 0, 0};         // set when a peak is chosen
    float m_deniedHeight = 10000.0f;  // only lower ground counts
    float m_lastChange = 0.0f;        // game seconds of the last choice
};
