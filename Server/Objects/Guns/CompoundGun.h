#pragma once
// CompoundGun: a weapon slot filled by several guns that act together (twin
// barrels mounted as separate guns). A compound vehicle part whose sub-parts
// are guns; every request is handed to the sub-guns in name order and the
// answers combined. Queries of a single value are the first sub-gun's and
// need one (callers ask only compound guns that have sub-guns; without one
// they answer zero values).
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Guns/CompoundGunPrototypeInfo.h"
#include "Server/Objects/PhysicBodies/CompoundVehiclePart.h"

#include <vector>

class Gun;

class CompoundGun : public CompoundVehiclePart, public ICompoundGun, public IGunDamage
{
    DECLARE_RTCLASS(CompoundGun)
public:
    typedef IGunDamage::IdList IdList;
    typedef std::vector<Gun*, KernelAllocator<Gun*>> GunList;

    explicit CompoundGun(const CompoundGunPrototypeInfo* info);
    ~CompoundGun() override;

    // True when any sub-gun can fire (false without sub-guns).
    virtual bool CanFire();

    Object* Clone() override;
    CompoundGunPrototypeInfo* GetPrototypeInfo() const override;
    // The part's value and the first sub-gun's shells.
    int GetSchwarzFor(const Obj* coefficientSource) override;

    // ---- ICompoundGun
    int GetSubGunCount() const override { return int(GetGuns().size()); }
    Obj* GetSubGun(int index) const override;

    // ---- over every sub-gun
    // True when any shot; every sub-gun is asked.
    bool SetFiring(bool on);
    void TurnToPoint(const CVector& point, float dt);
    // True only when every sub-gun is aimed (true without sub-guns).
    bool IsAimedAt(const CVector& point);
    bool CanShootAt(const CVector& point, const IdList& ignoredIds);
    bool IsTargetInLineOfFire(int targetId);
    float GetDamage();
    float GetDamageAt(const CVector& point, const IdList& ignoredIds) override;
    float GetDamageFrom(const CVector& from, const CVector& point, const IdList& ignoredIds) override;
    float GetDamageSum();
    void Reload();
    void SetShellsInCurrentCharge(uint32_t shells);
    void SetShellsInPool(uint32_t shells);
    // Rocket launchers get the second id, the other guns the first.
    void SetTargetIds(int gunTargetId, int rocketTargetId);
    // The sum of the sub-parts' durability values, rounded, above 0.
    bool HasDurability() const;

    // ---- the first sub-gun's
    int GetDamageType() const;
    float GetFiringRate() const;
    float GetFiringRange() const;
    float GetRechargeTime() const;
    int GetChargeSize() const;
    uint32_t GetShellsInCurrentCharge() const;
    uint32_t GetShellsInPool() const;
    int GetShellsPoolSize() const;
    bool IsWithCharging() const;
    bool IsWithShellsPoolLimit() const;
    int GetShellPrototypeId() const;
    int GetChargeState() const;
    float GetCurrentReChargingTime() const;

    // The sub-guns still held by the container, in name order.
    GunList GetGuns() const;

private:
    Gun* FirstGun() const;
};
