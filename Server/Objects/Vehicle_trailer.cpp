// Vehicle: the trailer slot, a vehicle of its own joined by a universal
// joint at the hitch load point of the basket and of the trailer's chassis,
// held by id and looked up on every use.
#include "Server/Objects/Vehicle.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Basket.h"
#include "Server/Objects/Chassis.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "models/AnimatedModel.h"
#include "ode/OdeLayer.h"
#include "scene/servers/AnimatedModelsServer.h"
#include "scene/servers/ServerHost.h"

namespace {

// Creates, joins, steers and removes a towed vehicle. AttachTrailer builds the object from a
// prototype and hands it to JoinTrailer, which links the two bodies with an ODE universal joint;
// the joint, the trailer's id and the anchor offsets are kept in the towing vehicle. GetTrailer
// turns the id back into a pointer, so the other methods test its result before they act. The
// joint is set up with both vehicles unrotated and this one at the origin, after which the saved
// poses are put back.
const float kTrailerJointStop = 0.7853982f;

}  // namespace

CStr Vehicle::TrailerLoadPointName()
{
    // Gives LP_TRAIL01, the one name looked up on both the basket and the trailer's chassis.
    return CStr("LP_TRAIL") + "0" + "1";
}

// Through the host's animated-models server, else the part's own model.
bool Vehicle::FindPartLoadPoint(const VehiclePart* part, const CStr& name, CMatrix& out)
{
    if (!part)
        return false;
    ServerHost* host = GetServerHost();
    const AnimatedModelsServer* server =
        host ? dynamic_cast<const AnimatedModelsServer*>(host->GetServers().animatedModels) : nullptr;
    // The server's answer is final: when it fails to find the bone, the prototype's model is not
    // tried.
    if (server)
        return server->GetModelBoneMatrix(part->GetModelName().c_str(), name, out, false);
    const VehiclePartPrototypeInfo* info = part->GetPrototypeInfo();
    const AnimatedModel* model = info ? info->GetModel() : nullptr;
    return model && model->GetBoneMatrixByName(name.c_str(), false, out);
}

Vehicle* Vehicle::GetTrailer() const
{
    Obj* trailer = theObjects && m_trailerId != -1 ? theObjects->GetEntityByObjId(m_trailerId) : nullptr;
    // An object marked as removed counts as no trailer, so the slot can be filled again while
    // m_trailerId still holds the old id.
    return trailer && !trailer->IsRemoved() ? dynamic_cast<Vehicle*>(trailer) : nullptr;
}

CStr Vehicle::GetTrailerName() const
{
    if (GetName().empty())
        AssertFailed("!CStr( GetName() ).empty()", __FILE__, __LINE__);
    return GetName() + "_Trailer";
}

void Vehicle::JoinTrailer(Obj* object, bool attachedNow)
{
    Vehicle* trailer = dynamic_cast<Vehicle*>(object);
    if (!trailer)
        return;
    if (GetTrailer())
    {
        KLOG(LOG_LEVEL_WARNING, "Warning: attaching trailer twice to " + Describe());
        return;
    }
    // A joint can outlast a trailer that was removed by other means; its handle must be released
    // before the new one overwrites it.
    ReleaseTrailerJoint();
    m_trailerId = trailer->GetId();
    // With this vehicle at the origin and unrotated, local offsets can be used directly as world
    // coordinates for the anchor.
    const CVector position = GetPosition();
    const Quaternion rotation = GetRotation();
    const CVector trailerPosition = trailer->GetPosition();
    const Quaternion trailerRotation = trailer->GetRotation();
    SetPosition(CVector(0, 0, 0));
    SetRotation(Quaternion());
    trailer->MarkAsTrailer();
    trailer->SetParent(GetId(), false);
    Chassis* trailerChassis = trailer->GetOwnChassis();
    const CStr trailerModel = trailerChassis ? trailerChassis->GetModelName() : CStr();
    Basket* basket = GetOwnBasket();
    const CStr name = TrailerLoadPointName();
    CMatrix point;
    CVector hitch(0, 0, 0);
    // Row 3 of the matrix holds the translation. Without the load point the hitch stays zero and
    // the joint is still made, at the basket's origin.
    if (FindPartLoadPoint(basket, name, point))
        hitch = CVector(point.Get(3, 0), point.Get(3, 1), point.Get(3, 2));
    else
        KLOG(LOG_LEVEL_ERROR, "Error: LoadPoint not found: " + name + " on basket " +
                                  (basket ? basket->GetModelName() : CStr()));
    CMatrix turn;
    turn.SetFromQuaternionAndPosition(basket ? basket->GetModelRotation() : Quaternion(), CVector(0, 0, 0));
    m_trailerAnchor = GetMassCenterOffset() + (basket ? basket->GetModelOrigin() : CVector(0, 0, 0)) +
                      TransformDirection(hitch, turn);
    m_trailerLoadPointOffset = CVector(0, 0, 0);
    if (FindPartLoadPoint(trailerChassis, name, point))
        m_trailerLoadPointOffset = CVector(point.Get(3, 0), point.Get(3, 1), point.Get(3, 2));
    else
        KLOG(LOG_LEVEL_ERROR, "Error: LoadPoint not found: " + name + " on trailer " + trailerModel);
    // Brings the two load points together: an anchor at (0, 1, -4) and a trailer load point at (0,
    // 1, 2) put the trailer at (0, 0, -6).
    trailer->SetPosition(m_trailerAnchor - m_trailerLoadPointOffset);
    trailer->SetRotation(Quaternion());
    m_trailerJoint = dJointCreateUniversal(GetPhysicsWorld(), nullptr);
    // ODE stores the anchor and axes relative to the bodies as they stand when these are set, so
    // both must be attached and posed first.
    dJointAttach(m_trailerJoint, GetBody(), trailer->GetBody());
    dJointSetUniversalAnchor(m_trailerJoint, m_trailerAnchor.x, m_trailerAnchor.y, m_trailerAnchor.z);
    dJointSetUniversalAxis1(m_trailerJoint, 0, 1, 0);
    dJointSetUniversalAxis2(m_trailerJoint, 1, 0, 0);
    const float cfm = GetTotalMass() > 100.0f ? 0.00001f : 0.001f;
    // ODE numbers the second axis's parameters one dParamGroup higher, so the two passes give both
    // axes the same limits.
    for (int axis : {0, int(dParamGroup)})
    {
        // The stops allow 45 degrees (0.7853982 radians) to either side, without bounce.
        dJointSetUniversalParam(m_trailerJoint, dParamLoStop + axis, -kTrailerJointStop);
        dJointSetUniversalParam(m_trailerJoint, dParamHiStop + axis, kTrailerJointStop);
        dJointSetUniversalParam(m_trailerJoint, dParamBounce + axis, 0);
        dJointSetUniversalParam(m_trailerJoint, dParamStopERP + axis, 0.9f);
        dJointSetUniversalParam(m_trailerJoint, dParamFudgeFactor + axis, 0.001f);
        dJointSetUniversalParam(m_trailerJoint, dParamCFM + axis, cfm);
        dJointSetUniversalParam(m_trailerJoint, dParamStopCFM + axis, cfm);
    }
    SetPosition(position);
    SetRotation(rotation);
    // AttachTrailer passes true, so its new trailer is not sent back to the pose it was created
    // in; otherwise the saved pose returns.
    if (!attachedNow)
    {
        trailer->SetPosition(trailerPosition);
        trailer->SetRotation(trailerRotation);
    }
}

void Vehicle::AttachTrailer(const CStr& prototypeName)
{
    // Tested first: a trailer made for an occupied slot would stay in the
    // world unjoined.
    if (GetTrailer())
    {
        KLOG(LOG_LEVEL_WARNING, "Warning: attaching trailer twice to " + Describe());
        return;
    }
    const int prototypeId = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(prototypeName) : -1;
    const int id =
        theObjects && prototypeId != -1 ? theObjects->CreateNewObject(prototypeId, GetTrailerName(), -1, -1) : -1;
    Obj* created = id == -1 ? nullptr : theObjects->GetEntityByObjId(id);
    // The cast also fails on null, so one test covers a failed creation and an object of another
    // class, which must be removed here.
    if (!dynamic_cast<Vehicle*>(created))
    {
        if (created)
            created->Remove();
        KLOG(LOG_LEVEL_ERROR, "Error: attaching invalid trailer to " + Describe());
        return;
    }
    JoinTrailer(created, true);
}

void Vehicle::ReleaseTrailerJoint()
{
    if (m_trailerJoint)
        OdeLayer::dJointDestroy(m_trailerJoint);
    m_trailerJoint = nullptr;
}

void Vehicle::DetachTrailer()
{
    Vehicle* trailer = GetTrailer();
    if (!trailer)
        return;
    // The joint goes first, while the trailer's body it is attached to still exists.
    ReleaseTrailerJoint();
    trailer->Remove();
    m_trailerId = -1;
}

void Vehicle::SteerTrailer()
{
    // The sign is reversed: an angle of 0.2 towards the towing vehicle gives the trailer a steer
    // of -0.2.
    if (Vehicle* trailer = GetTrailer())
        trailer->SetSteer(-trailer->GetAngleToPoint(GetBodyPosition()));
}
