#pragma once
// VehicleRole: the abstract base of the roles a team's tactic hands to its
// vehicles. A role drives and fires one vehicle against a target for as
// long as the tactic keeps it.
//
// Lifetimes: a role is an object of the container, made from a role
// prototype only (never from its class record, never cloned). It is held
// by its vehicle by id and keeps only ids itself (its three targets), so a
// vehicle, team or target that went away simply resolves to none. It ends
// when its vehicle's role is replaced or cleared, or when the team's
// tactic is cleared.
//
// Every frame the vehicle calls Update with itself. Every role starts its
// update with CheckTarget: a target that is gone or no longer an enemy
// stops the vehicle and clears its team's tactic, and the role's update
// ends there (the role is already being removed). A role's destination
// comes from its own rule or from a mover (RoleMover.h); a role that has
// no destination holds its vehicle where it is, never at the world origin.
//
// VehicleRolePrototypeInfo scores how well a vehicle suits the role; the
// role assignment of the tactics maximises the sum of those scores.
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "core/CVector.h"

class RoleMover;

class VehicleRolePrototypeInfo : public PrototypeInfo
{
public:
    // The base keys, then "FiringRangeCoeff"; false when the base keys fail.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The class is abstract: each role's own info makes its role.
    Obj* CreateObject() override { return nullptr; }

    // How well the vehicle suits the role against a target vehicle.
    virtual float Score(Obj* vehicle, Obj* targetVehicle) = 0;
    // Against a whole team; a role may write the vehicle of that team it
    // would aim at (chosen is left alone otherwise).
    virtual float ChooseTargetInTeam(Obj* vehicle, Obj* team, Obj*& chosen) = 0;
    // Against any other object.
    virtual float ScoreForObject(Obj* vehicle, Obj* object) = 0;
    // The vehicle of the team's list with the highest score strictly above
    // 0 (the first of equal scores); none without one.
    virtual Obj* SelectBestInTeam(Obj* vehicle, Obj* team);

    // What the roles' scores weigh: the vehicle's maximum speed and the
    // sum of its guns' ratings; 0 for no vehicle or one without them.
    static float SpeedOf(Obj* vehicle);
    static float GunsOf(Obj* vehicle);

    // "FiringRangeCoeff": the vehicle's maximum firing range is multiplied
    // by it while it has a role of this prototype; 1.0, above 0.
    float m_firingRangeCoeff = 1.0f;
};

class VehicleRole : public Obj
{
    DECLARE_RTCLASS(VehicleRole)
public:
    explicit VehicleRole(const VehicleRolePrototypeInfo* info);
    ~VehicleRole() override;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    // The role's prototype info as a role's; null outside the table.
    VehicleRolePrototypeInfo* GetPrototypeInfo() const override;

    // "TargetVehicle", "TargetTeam" and "TargetObj" after Obj's keys; a
    // missing attribute keeps its field.
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;

    // ---- the role's operations, in their order
    // The three scores forward to the prototype info; 0 without one.
    virtual float Score(Obj* vehicle, Obj* target);
    virtual float ChooseTargetInTeam(Obj* vehicle, Obj* team, Obj*& chosen);
    virtual float ScoreForObject(Obj* vehicle, Obj* object);
    // Once per frame from the vehicle's own update (not while it is towed).
    using Obj::Update;
    virtual void Update(float dt, Obj* vehicle) = 0;
    // Store the object's id, -1 for none; roles also aim at what they get.
    virtual void SetTargetVehicle(Obj* object);
    virtual void SetTargetTeam(Obj* object);
    virtual void SetTargetObj(Obj* object);
    // The vehicle fires in bursts at TargetObj (none when it is gone).
    virtual void Fire(Obj* vehicle, float dt);
    // Forwards to the prototype info; none without one.
    virtual Obj* SelectBestInTeam(Obj* vehicle, Obj* team);

    // ---- targets: resolved on every use; a stale id gives none
    Obj* GetTargetVehicle() const { return Resolve(m_targetVehicle); }
    Obj* GetTargetTeam() const { return Resolve(m_targetTeam); }
    Obj* GetTargetObj() const { return Resolve(m_targetObj); }
    int GetTargetVehicleId() const { return m_targetVehicle; }
    int GetTargetTeamId() const { return m_targetTeam; }
    int GetTargetObjId() const { return m_targetObj; }

    // True while TargetObj is an enemy of the vehicle. Otherwise the
    // vehicle stops (move status 0, driving mode 0) and its team's tactic
    // is cleared, which removes this role too: the caller's update ends.
    bool CheckTarget(float dt, Obj* vehicle);
    // The move of a role that drives by a mover: to the mover's point, to
    // the vehicle's own position without a mover, nothing when the mover
    // has no point (its vehicle is gone).
    void MoveByMover(Obj* vehicle, RoleMover* mover, float dt);

protected:
    static Obj* Resolve(int id);
    // The vehicle's position (a physical object's own); zero for none.
    static CVector PositionOf(Obj* vehicle);
    // The target's heading on the ground as (x, 0, z): its velocity when
    // that is at least 5 m/s, else its direction; (1, 0, 0) when that has
    // no horizontal part.
    static CVector GetGroundHeading(Obj* target);

    int m_targetVehicle = -1;  // the vehicle aimed at
    int m_targetTeam = -1;     // the team aimed at
    int m_targetObj = -1;      // the object driven against and shot at
};
