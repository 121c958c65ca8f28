/*
 * Builds a tractor and trailer pair from one object and keeps the two together. PostLoadStep1
 * creates the trailer, measures the hitch on both chassis and joins the bodies with two hinges.
 * From then on UpdateWheelSteering drives the lower hinge's motor from the steer value, while
 * Update lets AlignTrailer correct the drift between the bodies. The anchors stored at creation
 * are what AlignTrailer later measures the gap with, and the trailer is looked up by id each time
 * it is needed.
 */
#include "Server/Objects/ArticulatedVehicle.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Chassis.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/Wheel.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "ode/OdeLayer.h"

#include <algorithm>
#include <cmath>

namespace {

// A quarter of pi: the hinge turns at most 45 degrees to either side.
const float kHingeStop = 0.7853982f;
// Radians, about 2.9 degrees. This limit and the next apply per call of AlignTrailer and are not
// scaled by the frame time.
const float kMaxTurnPerUpdate = 0.05f;
const float kMaxPullPerUpdate = 1.0f;

Object* CreateArticulatedVehicleDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* ArticulatedVehicleBase()
{
    return Vehicle::GetStaticClass();
}

// The physics library scales a motor's force by the fudge factor only while
// it drives a joint away from the stop it rests on. The steering hinge
// keeps the full force (the library's own 1): at 0.001 a hinge that once
// reached full lock could never be driven off it again, and the vehicle
// would go round in circles. The upper hinge has no motor, so its factor
// changes nothing.
const float kSteeringHingeFudge = 1.0f;
const float kUpperHingeFudge = 0.001f;

void SetHingeParams(dJointID joint, float cfm, float bounce, float stopCfm, float stopErp, float fudge)
{
    dJointSetHingeParam(joint, dParamCFM, cfm);
    dJointSetHingeParam(joint, dParamBounce, bounce);
    dJointSetHingeParam(joint, dParamStopCFM, stopCfm);
    dJointSetHingeParam(joint, dParamStopERP, stopErp);
    dJointSetHingeParam(joint, dParamFudgeFactor, fudge);
}

// Takes the handle by reference to null it, so a second call on the same joint does nothing.
void DestroyJoint(dJointID& joint)
{
    if (joint)
        OdeLayer::dJointDestroy(joint);
    joint = nullptr;
}

}  // namespace

rtClass ArticulatedVehicle::s_rtClass = {"ArticulatedVehicle", sizeof(ArticulatedVehicle),
                                         &CreateArticulatedVehicleDirectly, &ArticulatedVehicleBase, -1, nullptr, 0};

ArticulatedVehicle::ArticulatedVehicle(const ArticulatedVehiclePrototypeInfo* info) : Vehicle(info) {}

ArticulatedVehicle::~ArticulatedVehicle()
{
    // Done here, the joints are gone before the destructor of the Vehicle base runs.
    DestroyJoint(m_hingeJoint);
    DestroyJoint(m_upperHingeJoint);
}

Object* ArticulatedVehicle::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

ArticulatedVehiclePrototypeInfo* ArticulatedVehicle::GetPrototypeInfo() const
{
    return dynamic_cast<ArticulatedVehiclePrototypeInfo*>(Obj::GetPrototypeInfo());
}

CStr ArticulatedVehicle::GetTrailerName() const
{
    if (GetName().empty())
        AssertFailed("!CStr( GetName() ).empty()", __FILE__, __LINE__);
    return GetName() + "_Trailer";
}

// Null covers every case without a usable trailer: no container, none made yet, already removed,
// or not a Vehicle. Callers must test the result at each use and not keep the pointer.
Vehicle* ArticulatedVehicle::GetArticulatedTrailer() const
{
    Obj* trailer =
        theObjects && m_articulatedTrailerId != -1 ? theObjects->GetEntityByObjId(m_articulatedTrailerId) : nullptr;
    return trailer && !trailer->IsRemoved() ? dynamic_cast<Vehicle*>(trailer) : nullptr;
}

CVector ArticulatedVehicle::GetLoadPointOffset(const VehiclePart* chassis, const CVector& massCentreOffset)
{
    const CStr name = TrailerLoadPointName();
    CMatrix point;
    if (!FindPartLoadPoint(chassis, name, point))
    {
        KLOG(LOG_LEVEL_ERROR, "Error: LoadPoint not found: " + name + " for model '" +
                                  (chassis ? chassis->GetModelName() : CStr()) + "'");
        return CVector(0, 0, 0);
    }
    // Row 3 of the matrix holds the translation. A point at z = -3 with a mass-centre offset of z
    // = -0.5 gives -2.5.
    return CVector(point.Get(3, 0), point.Get(3, 1), point.Get(3, 2)) - massCentreOffset;
}

void ArticulatedVehicle::PostLoadStep1()
{
    Vehicle::PostLoadStep1();
    const ArticulatedVehiclePrototypeInfo* info = GetPrototypeInfo();
    if (!info || !theObjects || GetArticulatedTrailer())
        return;
    // Each trailer is made here, by its own tractor's step: a chain of
    // prototypes that closes on itself would never end.
    if (!info->TrailerChainEnds())
    {
        KLOG(LOG_LEVEL_ERROR, "Error: the trailer prototypes of " + Describe() + " ('" +
                                  info->m_trailerPrototypeName + "') close a cycle: it tows no trailer");
        return;
    }
    const int id = theObjects->CreateNewObject(info->m_trailerPrototypeId, GetTrailerName(), -1, -1);
    Obj* created = id == -1 ? nullptr : theObjects->GetEntityByObjId(id);
    Vehicle* trailer = dynamic_cast<Vehicle*>(created);
    if (!trailer)
    {
        // An object of the wrong type would otherwise stay in the container with nobody towing it.
        if (created)
            created->Remove();
        KLOG(LOG_LEVEL_ERROR, "Error: attaching invalid trailer to " + Describe());
        return;
    }
    // Must be set before the pose changes below, since SetPositionImpl and SetRotationImpl find
    // the trailer through this id.
    m_articulatedTrailerId = id;
    trailer->MarkAsTrailer();
    trailer->SetSpace(GetSpace());
    trailer->SetParent(GetId(), false);
    // The tractor is put at the origin in its default rotation while the hinges are made, so that
    // load points measured on the chassis serve directly as world coordinates. The saved pose is
    // restored once the hinges are set up.
    const CVector position = GetPosition();
    const Quaternion rotation = GetRotation();
    SetPosition(CVector(0, 0, 0));
    SetRotation(Quaternion());
    m_tractorAnchor = GetLoadPointOffset(GetOwnChassis(), GetMassCenterOffset());
    m_trailerAnchorOffset = GetLoadPointOffset(trailer->GetOwnChassis(), trailer->GetMassCenterOffset());
    // Makes the two load points meet: a tractor anchor at z = -2.5 and a trailer offset of z = 3
    // put the trailer at z = -5.5, and its own point at -2.5.
    trailer->SetPosition(m_tractorAnchor - m_trailerAnchorOffset);
    m_hingeJoint = dJointCreateHinge(GetPhysicsWorld(), nullptr);
    dJointAttach(m_hingeJoint, GetBody(), trailer->GetBody());
    // The library stores anchor and axis relative to the attached bodies, and takes their pose at
    // this moment as hinge angle 0, so the attach has to come first.
    dJointSetHingeAnchor(m_hingeJoint, m_tractorAnchor.x, m_tractorAnchor.y, m_tractorAnchor.z);
    dJointSetHingeAxis(m_hingeJoint, 0, 1, 0);
    dJointSetHingeParam(m_hingeJoint, dParamLoStop, -kHingeStop);
    dJointSetHingeParam(m_hingeJoint, dParamHiStop, kHingeStop);
    // The second hinge, straight above the first, keeps the trailer from
    // rolling about the hitch.
    m_upperHingeJoint = dJointCreateHinge(GetPhysicsWorld(), nullptr);
    dJointAttach(m_upperHingeJoint, GetBody(), trailer->GetBody());
    dJointSetHingeAnchor(m_upperHingeJoint, m_tractorAnchor.x, m_tractorAnchor.y + 5.0f, m_tractorAnchor.z);
    dJointSetHingeAxis(m_upperHingeJoint, 0, 1, 0);
    // A heavy vehicle gets stiff hinges, with 0.9 of a stop's error corrected per step. A light
    // one gets a softer lower hinge with 0.2, and its upper hinge keeps the library's defaults.
    if (GetTotalMass() > 100.0f)
    {
        SetHingeParams(m_hingeJoint, 0.00001f, 0, 0.00001f, 0.9f, kSteeringHingeFudge);
        SetHingeParams(m_upperHingeJoint, 0.00001f, 0, 0.00001f, 0.9f, kUpperHingeFudge);
    }
    else
        SetHingeParams(m_hingeJoint, 0.1f, 0.01f, 0.1f, 0.2f, kSteeringHingeFudge);
    SetPosition(position);
    SetRotation(rotation);
    for (Vehicle* vehicle : {static_cast<Vehicle*>(this), trailer})
        for (const WheelSlot& slot : vehicle->GetWheels())
            if (slot.m_wheel)
                slot.m_wheel->m_steering = 0;
}

void ArticulatedVehicle::SetPositionImpl(const CVector& position)
{
    const CVector before = GetPosition();
    Vehicle::SetPositionImpl(position);
    // Moves the trailer by the distance the tractor really moved, read back after the base call. A
    // trailer that tows one of its own passes the move on.
    if (Vehicle* trailer = GetArticulatedTrailer())
        trailer->SetPositionImpl(trailer->GetPosition() + (GetPosition() - before));
}

void ArticulatedVehicle::SetRotationImpl(const Quaternion& rotation)
{
    // Needs the old rotation, so it is taken before the base call replaces it. The trailer swings
    // about the tractor's position: after a half turn, one that was 6 behind is 6 behind in the
    // new heading.
    const Quaternion delta = rotation * GetRotation().GetInversed();
    Vehicle::SetRotationImpl(rotation);
    if (Vehicle* trailer = GetArticulatedTrailer())
    {
        const CVector at = GetPosition();
        trailer->SetPositionImpl(at + RotateVector(delta, trailer->GetPosition() - at));
        trailer->SetRotationImpl(delta * trailer->GetRotation());
    }
}

void ArticulatedVehicle::UpdateWheelSteering(float dt)
{
    Vehicle::UpdateWheelSteering(dt);
    if (!m_hingeJoint)
        return;
    // With steer 0.3 and the hinge at -0.25 the error is -0.05, giving a speed of -0.25 and a
    // force limit of 5000. The clamp caps them at 0.5 and 10000, and at no error the force is 0
    // and the motor lets go.
    const float error = std::max(-0.1f, std::min(0.1f, -GetSteer() - float(dJointGetHingeAngle(m_hingeJoint))));
    dJointSetHingeParam(m_hingeJoint, dParamVel, 5.0f * error);
    dJointSetHingeParam(m_hingeJoint, dParamFMax, 100000.0f * std::fabs(error));
}

void ArticulatedVehicle::Update(float frameTime, int updateMode)
{
    Vehicle::Update(frameTime, updateMode);
    AlignTrailer();
}

void ArticulatedVehicle::AlignTrailer()
{
    Vehicle* trailer = GetArticulatedTrailer();
    if (!trailer || IsRemoved())
        return;
    const Quaternion rotation = GetRotation();
    // The trailer's heading as seen from the tractor. Dropping y keeps the heading but makes the
    // target follow the tractor's pitch and roll.
    CVector local = RotateVector(rotation.GetInversed(), trailer->GetDirection());
    local.y = 0;
    // The small addend avoids a division by zero when the trailer points straight along the
    // tractor's vertical; the check after it then gives up for this update.
    local = local * (1.0f / std::sqrt(local.LengthSq() + 1.1920929e-7f));
    if (local.LengthSq() < 0.001f)
        return;
    // Saved first because SetDirection is used only to turn the heading into a rotation and
    // overwrites the trailer's own; the final SetRotation replaces that passing value.
    const Quaternion current = trailer->GetRotation();
    trailer->SetDirection(local);
    const Quaternion target = rotation * trailer->GetRotation();
    const CVector forward(0, 0, 1);
    // Rounding can push the product past 1, where acos has no result, hence the clamp.
    const float dot = std::max(-0.999999f, std::min(0.999999f, DotProduct(RotateVector(current, forward),
                                                                         RotateVector(target, forward))));
    const float angle = std::acos(dot);
    // An angle of 0.2 gives t = 0.25, a turn of 0.05; an angle of 0.03 gives t = 1 and is closed
    // at once.
    const float t = angle < 0.001f ? 0.0f : std::min(angle, kMaxTurnPerUpdate) / angle;
    Quaternion turned;
    QuaternionSlerpShortest(turned, current, target, t);
    trailer->SetRotation(turned);
    const CVector hitch = GetPosition() + RotateVector(rotation, m_tractorAnchor);
    // Uses the rotation just applied, since turning the trailer also moves its hitch point. A gap
    // of 4 is closed by 1 in this update, a gap of 0.5 entirely.
    const CVector error = hitch - (trailer->GetPosition() + RotateVector(turned, m_trailerAnchorOffset));
    const float length = error.Length();
    const float s = length < 0.001f ? 0.0f : std::min(length, kMaxPullPerUpdate) / length;
    trailer->SetPosition(trailer->GetPosition() + error * s);
}
