#pragma once
// ArticulatedVehicle: a vehicle that makes its own trailer when it is
// created, joins it with a powered hinge at the hitch load points of both
// chassis, steers by turning the hinge (no wheel of either steers) and
// pulls the trailer back into line with the hitch every frame.
//
// Ownership: the trailer is an object of the container held by id; the
// vehicle owns both hinges and destroys them with itself, leaving the
// trailer to the container. Made only from its prototype; it cannot be
// cloned.
#include "Server/Objects/ArticulatedVehiclePrototypeInfo.h"
#include "Server/Objects/Vehicle.h"

class ArticulatedVehicle : public Vehicle
{
    DECLARE_RTCLASS(ArticulatedVehicle)
public:
    explicit ArticulatedVehicle(const ArticulatedVehiclePrototypeInfo* info);
    ~ArticulatedVehicle() override;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    ArticulatedVehiclePrototypeInfo* GetPrototypeInfo() const override;

    // The vehicle's update, then the trailer pulled into line.
    void Update(float frameTime, int updateMode) override;
    // The vehicle's step, then the trailer made and hinged.
    void PostLoadStep1() override;
    // The own trailer follows rigidly.
    void SetPositionImpl(const CVector& position) override;
    void SetRotationImpl(const Quaternion& rotation) override;
    // The vehicle's step, then the hinge's motor drives the hinge towards
    // minus the steer value.
    void UpdateWheelSteering(float dt) override;
    CStr GetTrailerName() const override;

    // "LP_TRAIL01" of the part's model less the mass-centre offset; a
    // missing point is logged and gives (0, 0, 0).
    static CVector GetLoadPointOffset(const VehiclePart* chassis, const CVector& massCentreOffset);
    Vehicle* GetArticulatedTrailer() const;
    dJointID GetHingeJoint() const { return m_hingeJoint; }
    dJointID GetUpperHingeJoint() const { return m_upperHingeJoint; }
    const CVector& GetTractorAnchor() const { return m_tractorAnchor; }
    const CVector& GetTrailerAnchorOffset() const { return m_trailerAnchorOffset; }
    // The pull of one update, as Update runs it.
    void AlignTrailer();

private:
    int m_articulatedTrailerId = -1;
    dJointID m_hingeJoint = nullptr;       // owned
    dJointID m_upperHingeJoint = nullptr;  // owned: 5 m above the first, keeps the trailer upright
    CVector m_tractorAnchor{0, 0, 0};
    CVector m_trailerAnchorOffset{0, 0, 0};
};
