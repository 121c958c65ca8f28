#pragma once
// RoleMover: where a role drives its vehicle this frame, relative to the
// object it moves against. The movers are plain objects owned by the role
// that made them (kernel memory); they hold the target's and the
// vehicle's ids and resolve both on every call.
//
// A mover answers the vehicle's own position (the vehicle holds where it
// is) when its target is missing, not a physical object or, for the flank
// and figure-eight movers, not alive; it answers no point at all when its
// vehicle is gone, and then nothing is to be moved. Positions are world
// positions, y up. The target's heading is its velocity when that is at
// least 5 m/s, else its direction, reduced to the ground plane and
// normalised (zero when it has no horizontal part).
#include "core/CVector.h"
#include "core/KernelAlloc.h"

class PhysicObj;

class RoleMover
{
public:
    KERNEL_ALLOCATED

    RoleMover(int targetId, int vehicleId) : m_targetId(targetId), m_vehicleId(vehicleId) {}
    virtual ~RoleMover() {}
    RoleMover(const RoleMover&) = delete;
    RoleMover& operator=(const RoleMover&) = delete;

    // The destination for this frame into out; false when the vehicle is
    // gone (out is left alone).
    virtual bool GetTargetPoint(CVector& out, float dt) = 0;

    int GetTargetId() const { return m_targetId; }
    int GetVehicleId() const { return m_vehicleId; }

protected:
    // The physical objects of the ids; null for none.
    PhysicObj* GetTarget() const;
    PhysicObj* GetVehicle() const;
    // Unit (x, z) of the target's heading in x and z of the result, y 0.
    static CVector GetHeading(PhysicObj* target);

    int m_targetId;   // the object moved against
    int m_vehicleId;  // the role's own vehicle
};

// Keeps a point at the distance from the target, turned 30 degrees off the
// line from the target to the vehicle, always to the same side.
class FlankMover : public RoleMover
{
public:
    // The side is drawn once: +1 when the engine's generator gives 16384
    // or more, else -1.
    FlankMover(int targetId, int vehicleId, float distance);
    bool GetTargetPoint(CVector& out, float dt) override;

    float GetDistance() const { return m_distance; }
    float GetSide() const { return m_side; }
    void SetSide(float side) { m_side = side; }

private:
    float m_distance;  // metres from the target
    float m_side;      // +1 or -1: the sense of the turn about the up axis
};

// A figure eight about the target: once round a circle of the radius
// centred on the target, then once round one centred two radii ahead of
// it along its heading; the phase advances with the vehicle's maximum
// speed and restarts after 4 pi.
class FigureEightMover : public RoleMover
{
public:
    FigureEightMover(int targetId, int vehicleId, float radius);
    bool GetTargetPoint(CVector& out, float dt) override;

    float GetRadius() const { return m_radius; }
    float GetSide() const { return m_side; }
    void SetSide(float side) { m_side = side; }
    float GetPhase() const { return m_phase; }
    void SetPhase(float phase) { m_phase = phase; }

private:
    float m_radius;        // metres
    float m_side;          // +1 or -1: the sense of travel, drawn as the flank's
    float m_phase = 0.0f;  // radians, 0 .. just past 4 pi
};

// Beside the vehicle across the target's course, then along the vehicle's
// own course, then ahead of the target on its course, each phase lasting
// the same period.
class ThreePhaseMover : public RoleMover
{
public:
    // The period is drawn once: EngineRand() / 32767 x 60 seconds.
    ThreePhaseMover(int targetId, int vehicleId);
    bool GetTargetPoint(CVector& out, float dt) override;

    int GetPhaseNumber() const { return m_phaseNumber; }
    void SetPhaseNumber(int phase) { m_phaseNumber = phase; }
    float GetTimer() const { return m_timer; }
    float GetPeriod() const { return m_period; }
    void SetPeriod(float period) { m_period = period; }

private:
    int m_phaseNumber = 0;  // 0, 1, 2
    float m_timer = 0.0f;   // seconds in the current phase
    float m_period;         // seconds, 0 .. 60
};
