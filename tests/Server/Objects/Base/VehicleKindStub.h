/*
 * Lets a test set up a vehicle by writing public fields and then read from the same fields what
 * the code under test asked of it. Getters hand the fields back, while setters overwrite one
 * value, count the call or append to a list that keeps the order of calls. Little is simulated:
 * MoveToPoint also changes the move status, and SetRole retires the role it replaces through the
 * global object container. PhysicVehicleStub joins these answers to a real object class and sends
 * position and direction there, so the two placement fields are out of play for such a vehicle.
 */
#pragma once
// The vehicle calls of IVehicle, answered from plain fields, for the tests'
// vehicles of their own (the prefab's, the player's, the info cone's, the
// complex objects' aim target). Only SetGamePositionOnGround is left to
// them; a double that is also a physical object answers GetPosition from it.
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "core/CVector.h"
#include "core/stringqel.h"

#include <vector>

namespace test {

class VehicleKindStub : public IVehicle
{
public:
    // Health of exactly 0.001 still counts as none, and without a chassis the health field is not
    // even looked at.
    bool IsWithoutHealth() const override { return !hasChassis || health <= 0.001f; }
    float GetHealth() const override { return hasChassis ? health : 0.0f; }
    float GetMaxHealth() const override { return hasChassis ? maxHealth : 0.0f; }
    float GetFuel() const override { return hasChassis ? fuel : 0.0f; }
    float GetMaxFuel() const override { return hasChassis ? maxFuel : 0.0f; }
    void SetIsPlayerVehicle(bool on) override { playerVehicle = on; }
    void SetMoveStatus(int status) override { moveStatus = status; }
    void SetDrivingMode(int mode) override { drivingMode = mode; }
    void SetHorn(bool on) override { horn = on; }
    void UnsubscribeLinkedFromPlayer() override { ++linkedUnsubscribed; }
    bool IsGodMode() const override { return godMode; }
    void SetGodMode(bool on) override { godMode = on; }
    // Assignment replaces what the caller's vector held, so links gathered from several vehicles
    // into one vector would keep just the last answer.
    void CollectLinkedVehicles(std::vector<Obj*>& out) const override { out = linked; }
    // There is no repository behind the item calls below: they succeed for whatever name and
    // amount and store nothing.
    GeomRepository* GetRepository() const override { return nullptr; }
    bool AddItemsToRepository(const CStr&, int) override { return true; }
    bool RemoveItemsFromRepository(const CStr&, int) override { return true; }
    bool HasAmountOfItemsInRepository(const CStr&, int) const override { return true; }
    bool CanPlaceItemsToRepository(const CStr&, int) const override { return true; }
    CVector GetPosition() const override { return position; }
    CVector GetSize() const override { return size; }
    // The point is the fixed pathPoint, so a test's result repeats; the delay is kept for the test
    // to check.
    CVector PickRandomPathPoint(float delay) override
    {
        lastDelay = delay;
        return pathPoint;
    }
    bool IsTrailer() const override { return trailer; }
    void RepairWheels() override { ++wheelRepairs; }

    bool hasChassis = true;
    float health = 100.0f, maxHealth = 100.0f, fuel = 50.0f, maxFuel = 80.0f;
    bool playerVehicle = false, horn = false, godMode = false;
    // -1 marks a status or mode that nothing has set yet.
    int moveStatus = -1, drivingMode = -1, linkedUnsubscribed = 0;
    std::vector<Obj*> linked;
    CVector position{0, 0, 0};
    CVector size{2, 1, 4};
    CVector pathPoint{50, 0, 50};
    float lastDelay = -1;
    bool trailer = false;
    int wheelRepairs = 0;

    // ---- the map passage's calls
    void SetPosition(const CVector& at) override { position = at; }
    CVector GetDirection() override { return direction; }
    void SetDirection(const CVector& to) override { direction = to; }
    float GetIntersectionRadius() const override { return intersectionRadius; }
    int GetPassGridPriority() const override { return passGridPriority; }
    void SetCustomLinearVelocity(float speed) override { customSpeeds.push_back(speed); }

    CVector direction{0, 0, 1};
    float intersectionRadius = 0.0f;
    int passGridPriority = 0;
    std::vector<float> customSpeeds;

    // ---- the team's calls
    void SetCruisingSpeed(float speed) override { cruisingSpeed = speed < 0 ? 0 : speed; }
    void SetIndexInTeam(int index) override { indexInTeam = index; }
    int GetDrivingMode() const override { return drivingMode; }
    int GetMoveStatus() const override { return moveStatus; }
    void MoveToPoint(const CVector& point) override
    {
        movePoint = point;
        // Overwrites what SetMoveStatus stored, so GetMoveStatus answers 2 after a move order.
        moveStatus = 2;
    }
    void StartBurstTimer(int msc) override { burstHolds.push_back(msc); }
    int GetNpcMotionControllerId() const override { return npcControllerId; }
    void SetUpdatingEnabled(bool on) override { updatingSwitches.push_back(on); }

    float cruisingSpeed = 0.0f;
    int indexInTeam = -1;
    CVector movePoint{0, 0, 0};
    std::vector<int> burstHolds;
    int npcControllerId = -1;
    std::vector<bool> updatingSwitches;

    // ---- the role's calls; the role is held by id as the vehicle holds it
    Obj* GetRole() const override
    {
        // Looked up anew at each call, so no role pointer is held here; a negative id or a null
        // container gives null.
        return roleId >= 0 && theObjects ? theObjects->GetEntityByObjId(roleId) : nullptr;
    }
    void SetRole(Obj* role) override
    {
        // Must be fetched before roleId changes, or the old role could no longer be found.
        Obj* previous = GetRole();
        // Setting the same role again must not remove it, and a role already removed is not
        // removed twice. A null role still retires the previous one and leaves the id at -1.
        if (previous && previous != role && !previous->IsRemoved())
            previous->Remove();
        roleId = role ? role->GetId() : -1;
    }
    void FireInBursts(bool on, float dt, Obj* target) override
    {
        // The target is kept as an id, -1 for none, so the record can be read after the target
        // itself is gone.
        bursts.push_back({on, dt, target ? target->GetId() : -1});
    }
    float GetMaxSpeed() const override { return topSpeed; }

    struct BurstCall
    {
        bool on;
        float dt;
        int targetId;
    };
    int roleId = -1;
    std::vector<BurstCall> bursts;
    float topSpeed = 40.0f;

    // ---- a wandering team's call
    void SetRandomSkin() override { ++randomSkins; }
    int randomSkins = 0;
};

// A test vehicle that is also a physical object of the kind Base: the
// interface's placement calls are the object's own.
template <class Base>
class PhysicVehicleStub : public Base, public VehicleKindStub
{
public:
    using Base::Base;
    // The Base:: qualifier matters in these four: an unqualified call would come straight back to
    // the override and never end.
    CVector GetPosition() const override { return Base::GetPosition(); }
    void SetPosition(const CVector& at) override { Base::SetPosition(at); }
    CVector GetDirection() override { return Base::GetDirection(); }
    void SetDirection(const CVector& to) override { Base::SetDirection(to); }
};

}  // namespace test
