// Vehicle: the parts' slots, the wheels on the chassis' load points, the
// suspension nodes, physics on and off, placing on the ground, the size and
// the driving values the assembly reads.
#include "Server/Objects/Vehicle.h"

#include "Server/DynamicScene.h"
#include "Server/GeomRepository.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Basket.h"
#include "Server/Objects/Cabin.h"
#include "Server/Objects/Chassis.h"
#include "Server/Objects/Guns/RocketLauncher.h"
#include "Server/Objects/Guns/RocketVolleyLauncher.h"
#include "Server/Objects/PhysicBodies/CompoundVehiclePart.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/Wheel.h"
#include "Server/ProcessManager.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/GeomBox.h"
#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "landscape/Landscape.h"
#include "models/AnimatedModel.h"
#include "ode/OdeLayer.h"
#include "scene/SceneWorld.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgNode.h"
#include "scene/servers/AnimatedModelsServer.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

const float kThrottleLimit = 1.1f;

CVector TransformByVehicle(const PhysicObj& vehicle, const CVector& local)
{
    CMatrix m;
    m.SetFromQuaternionAndPosition(vehicle.GetRotation(), vehicle.GetPosition());
    return TransformPoint(local, m);
}

const Landscape* CurrentLandscape()
{
    SceneWorld* world = ServerWorld();
    return world ? dynamic_cast<const Landscape*>(world->GetLandscape()) : nullptr;
}

// A slot's name never changes, and every vehicle made asks for each of its
// slots': the names are built once, in a deque so that a name handed out
// stays where it is while later slots' join.
const CStr& LoadPointName(std::deque<CStr>& names, const char* prefix, int slot)
{
    static const CStr kNone;
    if (slot < 0)
        return kNone;
    while (int(names.size()) <= slot)
    {
        const int next = int(names.size());
        names.push_back(CStr(prefix) + "0" + CStr(next / 2 + 1) + (next % 2 ? "R" : "L"));
    }
    return names[size_t(slot)];
}

// The part's box grows the vehicle's, in the vehicle's own frame: the size
// must not depend on where in the world the vehicle is measured.
void GrowBox(CVector& lo, CVector& hi, VehiclePart* part, const CVector& origin, const Quaternion& toVehicle)
{
    const CVector half = part->GetSize() * 0.5f;
    const CVector at = RotateVector(toVehicle, part->GetPosition() - origin);
    lo = CVector(std::min(lo.x, at.x - half.x), std::min(lo.y, at.y - half.y), std::min(lo.z, at.z - half.z));
    hi = CVector(std::max(hi.x, at.x + half.x), std::max(hi.y, at.y + half.y), std::max(hi.z, at.z + half.z));
}

}  // namespace

const CStr& Vehicle::WheelLoadPointName(int slot)
{
    static std::deque<CStr> names;
    return LoadPointName(names, "LP_WHL", slot);
}

const CStr& Vehicle::SuspensionLoadPointName(int slot)
{
    static std::deque<CStr> names;
    return LoadPointName(names, "LP_SSP", slot);
}

// The host's animated-models server answers by model name; a host without
// one leaves the chassis' own model to answer.
Vehicle::ChassisLoadPoints Vehicle::GetChassisLoadPoints() const
{
    ChassisLoadPoints points;
    points.chassis = GetOwnChassis();
    if (!points.chassis)
        return points;
    ServerHost* host = GetServerHost();
    points.server = host ? dynamic_cast<const AnimatedModelsServer*>(host->GetServers().animatedModels) : nullptr;
    if (!points.server)
    {
        const VehiclePartPrototypeInfo* info = points.chassis->GetPrototypeInfo();
        points.model = info ? info->GetModel() : nullptr;
    }
    return points;
}

bool Vehicle::ChassisLoadPoints::Find(const CStr& name, CMatrix& out) const
{
    if (!chassis)
        return false;
    if (server)
        return server->GetModelBoneMatrix(chassis->GetModelName().c_str(), name, out, false);
    return model && model->GetBoneMatrixByName(name.c_str(), false, out);
}

// ---- post-load step 1: the wheels

void Vehicle::PostLoadStep1()
{
    ComplexPhysicObj::PostLoadStep1();
    if (m_repository)
        m_repository->SetOwner(this);
    ComputeSize();
    if (m_cameraHeight <= 0)
        m_cameraHeight = m_size.y + 1.0f;
    if (!m_cruisingSpeedRestored)
        m_cruisingSpeed = GetMaxSpeed();
    m_cruisingSpeedRestored = false;
    const VehiclePrototypeInfo* info = GetPrototypeInfo();
    const ChassisLoadPoints chassis = GetChassisLoadPoints();
    if (!chassis.chassis)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: the vehicle with prototype '") + (info ? info->m_name : CStr()) +
                                  "' haven't CHASSIS part");
        return;
    }
    const CVector position = GetPosition();
    const Quaternion rotation = GetRotation();
    const bool fresh = m_wheels.empty();
    {
        // Six moves of the body, to the origin and back; nothing between
        // them reads its parts' nodes or its cells, so these follow once,
        // from where the body ends.
        OdeLayer::BodyMoveHold hold(GetBody());
        SetPositionImpl(CVector(0, 0, 0));
        SetRotationImpl(Quaternion());
        if (fresh)
            CreateWheelSlots();
        m_numDrivenWheels = 0;
        for (int i = 0; i < int(m_wheels.size()); ++i)
            if (m_wheels[size_t(i)].m_wheel)
                AttachWheel(i, fresh, chassis);
        SetPositionImpl(position);
        SetRotationImpl(rotation);
    }
    CreateKinematics();
    // A saved game's vehicle drives on as it was saved: its throttle and
    // brake are part of the state the next frame's motors take.
    m_wheelsFromSave = !fresh && IsFullSaveMode();
    if (!m_wheelsFromSave)
        SetThrottle(0.0f, true);
    m_steer = 0.0f;
    SubscribeToPlayer();
    UpdateRecollection();
}

void Vehicle::CreateWheelSlots()
{
    const VehiclePrototypeInfo* info = GetPrototypeInfo();
    if (!info)
        return;
    m_wheels.reserve(m_wheels.size() + info->m_wheels.size());
    for (const WheelPrototypeEntry& entry : info->m_wheels)
    {
        WheelSlot slot;
        const int id = theObjects ? theObjects->CreateNewObject(entry.m_prototypeId, CStr(), -1, GetBelong()) : -1;
        Obj* made = id == -1 ? nullptr : theObjects->GetEntityByObjId(id);
        slot.m_wheel = KindCast<Wheel>(made);
        if (!slot.m_wheel && made)
            made->Remove();
        slot.m_present = slot.m_wheel != nullptr;
        m_wheels.push_back(slot);
    }
}

void Vehicle::AttachWheel(int index, bool fresh, const ChassisLoadPoints& chassis)
{
    WheelSlot& slot = m_wheels[size_t(index)];
    Wheel* wheel = slot.m_wheel;
    const VehiclePrototypeInfo* info = GetPrototypeInfo();
    wheel->m_attached = 1;
    if (info && size_t(index) < info->m_wheels.size())
        wheel->m_steering = info->m_wheels[size_t(index)].m_steering;
    const CStr& name = WheelLoadPointName(index);
    CMatrix loadPoint;
    CVector point = wheel->GetPosition();
    bool turn = false;
    if (chassis.Find(name, loadPoint))
    {
        point = CVector(loadPoint.Get(3, 0), loadPoint.Get(3, 1), loadPoint.Get(3, 2));
        slot.m_rotation.FromMatrix(loadPoint);
        turn = fresh;
    }
    else
        KLOG(LOG_LEVEL_ERROR, CStr("Error: LoadPoint not found: ") + name + " for model '" +
                                  (chassis.chassis ? chassis.chassis->GetModelName() : CStr()) + "'");
    point.y -= info ? info->m_additionalWheelsHover : 0.0f;
    slot.m_position = point;
    {
        // Up to nine moves of the wheel's body; only the body's own
        // placement is read between them (the joint's anchor), so the
        // wheel's node and cells follow the last.
        OdeLayer::BodyMoveHold hold(wheel->GetBody());
        if (turn)
            wheel->SetRotationImpl(slot.m_rotation);
        wheel->SetPositionImpl(fresh ? point : wheel->GetPosition() - GetMassCenterOffset());
        wheel->m_restRotation = slot.m_rotation;
        const CVector ownPosition = wheel->GetPosition();
        const Quaternion ownRotation = wheel->GetRotation();
        wheel->SetPositionImpl(slot.m_position);
        wheel->SetRotationImpl(slot.m_rotation);
        wheel->AttachToVehicle(this);
        wheel->SetPositionImpl(ownPosition);
        wheel->SetRotationImpl(ownRotation);
    }
    if (wheel->m_attached)
        ++m_numDrivenWheels;
    wheel->SetSpace(GetSpace());
    if (GetUpdatingFlag())
        wheel->EnableUpdating();
    else
        wheel->DisableUpdating();
}

void Vehicle::SubscribeToPlayer()
{
    Obj* player = DynamicScene::GetPlayerVehicle();
    if (!player || player == this || !g_ProcessManager)
        return;
    for (int event : {GE_NOTICE_SOMEONE, GE_UNDER_ATTACK, GE_RELATION_CHANGED})
    {
        AIParam which;
        which.SetId(event);
        g_ProcessManager->PostEvent(GE_SUBSCRIBE, GetId(), player->GetId(), 0.0f, which, AIParam(), 0);
    }
}

// ---- post-load step 2: the suspension nodes

void Vehicle::PostLoadStep2()
{
    ComplexPhysicObj::PostLoadStep2();
    m_maxSpeedLimited = false;
    m_forcedMaxTorqueSet = false;
    SetSkin(GetSkinFromModel(GetSkin()));
    Chassis* chassis = GetOwnChassis();
    if (!chassis)
    {
        const VehiclePrototypeInfo* info = GetPrototypeInfo();
        KLOG(LOG_LEVEL_ERROR, CStr("Error: the vehicle with prototype '") + (info ? info->m_name : CStr()) +
                                  "' haven't CHASSIS part");
        return;
    }
    CreateEngineSoundNode();
    const CVector position = GetPosition();
    const Quaternion rotation = GetRotation();
    {
        // As in step 1, the six moves to the origin and back are told to the
        // body's geoms once, from where the body ends: the suspension nodes
        // below are placed in the chassis node's own frame, which nothing
        // reads before the scene's next transform pass.
        OdeLayer::BodyMoveHold hold(GetBody());
        SetPositionImpl(CVector(0, 0, 0));
        SetRotationImpl(Quaternion());
        const ChassisLoadPoints points = GetChassisLoadPoints();
        for (int i = 0; i < int(m_wheels.size()); ++i)
            PlaceSuspensionNode(i, points);
        SetPositionImpl(position);
        SetRotationImpl(rotation);
    }
    // The move to the slot places the wheel's node (its geoms' hook); a
    // wheel from a save stays where it was saved and only its node is
    // placed.
    for (WheelSlot& slot : m_wheels)
        if (slot.m_wheel)
        {
            if (!m_wheelsFromSave)
                slot.m_wheel->SetPositionImpl(TransformByVehicle(*this, slot.m_position));
            else
                slot.m_wheel->UpdateNodeTransform();
        }
    // The joints are new: the physics step that comes before the next
    // update would run them without the motors the saved engine drove.
    if (m_wheelsFromSave)
    {
        m_wheelSpin = MeasureWheelSpin();
        DriveWheels();
    }
    m_wheelsFromSave = false;
    UpdateNodeTransform();
    if (!IsDead() && !IsRemoved() && !GetParentRepository())
        ApplyNodeStates();
}

void Vehicle::PlaceSuspensionNode(int index, const ChassisLoadPoints& points)
{
    Wheel* wheel = m_wheels[size_t(index)].m_wheel;
    Chassis* chassis = points.chassis;
    if (!wheel || !chassis)
        return;
    wheel->CreateSuspensionNode();
    if (!wheel->m_suspensionNode)
        return;
    if (SgNode* parent = chassis->GetNode())
        parent->AddChild(wheel->m_suspensionNode);
    const CStr& name = SuspensionLoadPointName(index);
    CMatrix loadPoint;
    if (points.Find(name, loadPoint))
    {
        Quaternion turn;
        turn.FromMatrix(loadPoint);
        wheel->m_suspensionNode->SetPosition(CVector(loadPoint.Get(3, 0), loadPoint.Get(3, 1), loadPoint.Get(3, 2)));
        wheel->m_suspensionNode->SetRotation(turn);
    }
    else
        KLOG(LOG_LEVEL_ERROR, CStr("Error: LoadPoint not found: ") + name + " for model '" + chassis->GetModelName() +
                                  "'");
}

void Vehicle::CreateEngineSoundNode()
{
    if (m_engineSoundNode)
    {
        EndEffectNode(m_engineSoundNode);
    }
    Cabin* cabin = GetOwnCabin();
    const CabinPrototypeInfo* info = cabin ? cabin->GetPrototypeInfo() : nullptr;
    Chassis* chassis = GetOwnChassis();
    if (!info || info->m_engineHighSound.empty() || !chassis || !chassis->GetNode())
        return;
    m_engineSoundNode = CreateSgNodeByName(info->m_engineHighSound, 0, CVector(1, 1, 1), nullptr, false);
    if (m_engineSoundNode)
        chassis->GetNode()->AddChild(m_engineSoundNode);
}

// ---- parts

void Vehicle::SetPart(const CStr& name, VehiclePart* part, bool noFollowUp)
{
    if (part)
    {
        if (name == "CHASSIS" && !dynamic_cast<Chassis*>(part))
        {
            AssertFailed("!vehiclePart || partName != CHASSIS || IS_KIND_OF( vehiclePart, Chassis )", __FILE__,
                         __LINE__);
            return;
        }
        if (name == "CABIN" && !dynamic_cast<Cabin*>(part))
        {
            AssertFailed("!vehiclePart || partName != CABIN || IS_KIND_OF( vehiclePart, Cabin )", __FILE__,
                         __LINE__);
            return;
        }
        if (name == "BASKET" && !dynamic_cast<Basket*>(part))
        {
            AssertFailed("!vehiclePart || partName != BASKET || IS_KIND_OF( vehiclePart, Basket )", __FILE__,
                         __LINE__);
            return;
        }
    }
    if (VehiclePart* old = GetPart(name))
        for (auto& entry : m_gadgets)
            dynamic_cast<IGadget*>(entry.second)->ApplyToPart(old, false);
    if (part && !IsFullSaveMode())
        for (auto& entry : m_gadgets)
            dynamic_cast<IGadget*>(entry.second)->ApplyToPart(part, true);
    ComplexPhysicObj::SetPart(name, part, false);
    RecomputeHomingLauncher();
    if (!noFollowUp)
    {
        if (name == "CABIN")
            OnCabinChanged();
        else if (name == "BASKET")
        {
            RemoveUnfittingParts();
            UpdateRepository();
        }
    }
    if (part && IsThePlayers())
        ServerPostMessage(APPMSG_PLAYER_VEHICLE_PART_SET, part->GetPrototypeId());
}

void Vehicle::RecomputeHomingLauncher()
{
    // Every part set runs this: the classes are matched by their records,
    // and only a compound part is asked for the gun interface (a cross-cast
    // walks the whole hierarchy).
    m_hasHomingLauncher = false;
    for (const auto& entry : m_parts)
    {
        Obj* examined = entry.second;
        if (examined && examined->IsKindOf(CompoundVehiclePart::GetStaticClass()))
            if (ICompoundGun* compound = dynamic_cast<ICompoundGun*>(examined))
                examined = compound->GetSubGunCount() > 0 ? compound->GetSubGun(0) : nullptr;
        if (examined && examined->IsKindOf(RocketLauncher::GetStaticClass()) &&
            !examined->IsKindOf(RocketVolleyLauncher::GetStaticClass()))
        {
            m_hasHomingLauncher = true;
            return;
        }
    }
}

void Vehicle::OnCabinChanged()
{
    CreateEngineSoundNode();
    RemoveUnfittingParts();
}

void Vehicle::RemoveUnfittingParts()
{
    const VehiclePrototypeInfo* info = GetPrototypeInfo();
    if (!info)
        return;
    for (const CStr& name : info->m_allPartNames)
    {
        VehiclePart* part = GetPart(name);
        if (!part || CanPartBeAttached(name))
            continue;
        SetPart(name, nullptr, true);
        if (IsThePlayers())
            AddObjectToRepository(part);
        else
            part->Remove();
    }
}

Vehicle::IdList Vehicle::TakeOffAllGuns()
{
    IdList ids;
    std::vector<CStr> names;
    for (const auto& entry : m_parts)
        if (entry.second && (entry.second->IsKindOf("Gun") || entry.second->IsKindOf("CompoundGun")))
        {
            ids.push_back(entry.second->GetId());
            names.push_back(entry.first);
        }
    for (const CStr& name : names)
        SetPart(name, nullptr, false);
    return ids;
}

// ---- physics on and off, the ground

void Vehicle::SetUpdatingByODE(bool on)
{
    if (on && !IsUpdatingByODE())
    {
        SetPositionImpl(GetPosition() + CVector(0, 0.5f, 0));
        SetGeomsEnabled(false);
        CVector place;
        if (FindFreePlace(GetPosition(), m_priority, m_size.Length() * 0.5f, place, true, nullptr))
            SetGamePositionOnGround(place, true);
        else
            KLOG(LOG_LEVEL_ERROR,
                 CStr("Error: couldn't find valid position for ") + Describe() + " when enabling physics");
        SetGeomsEnabled(true);
    }
    const bool changing = on != IsUpdatingByODE();
    for (WheelSlot& slot : m_wheels)
        if (slot.m_present && slot.m_wheel)
        {
            if (changing)
                slot.m_wheel->SetPositionImpl(TransformByVehicle(*this, slot.m_position));
            slot.m_wheel->SetUpdatingByODE(on);
        }
    ComplexPhysicObj::SetUpdatingByODE(on);
    if (PhysicObj* trailer =
            theObjects && m_trailerId != -1 ? dynamic_cast<PhysicObj*>(theObjects->GetEntityByObjId(m_trailerId))
                                            : nullptr)
        trailer->SetUpdatingByODE(on);
}

void Vehicle::SetGamePositionOnGround(const CVector& point, bool byRay)
{
    const CVector ground = GetPointOnGround(point, byRay);
    const WheelSlot* first = nullptr;
    for (const WheelSlot& slot : m_wheels)
        if (slot.m_wheel)
        {
            first = &slot;
            break;
        }
    float height = m_size.y * 0.5f;
    if (first)
    {
        height = first->m_wheel->GetRadius() - first->m_position.y + 0.1f;
        const Landscape* land = CurrentLandscape();
        // The terrain keeps its normals as (x, z, up); the vehicle stands
        // in the world's (x, up, z).
        const CVector terrain = land ? land->GetNormal(ground.x, ground.z) : CVector(0, 0, 1);
        CVector normal(terrain.x, terrain.z, terrain.y);
        // A landscape without heights there answers no usable normal: the
        // vehicle then stands upright rather than turned by a NaN.
        const float length = normal.Length();
        if (!(length > 0.5f && length < 2.0f))
            normal = CVector(0, 1, 0);
        const CVector direction = GetDirection();
        const CVector projected = direction - normal * DotProduct(direction, normal);
        if (projected.LengthSq() > 0.001f)
            SetDirectionAndUp(projected * (1.0f / std::sqrt(projected.LengthSq() + 1.1920929e-7f)), normal);
    }
    SetPosition(CVector(ground.x, ground.y + height, ground.z));
}

void Vehicle::ComputeSize()
{
    CVector lo(0, 0, 0);
    CVector hi(0, 0, 0);
    const CVector origin = GetPosition();
    const Quaternion toVehicle = GetRotation().GetInversed();
    ForEachPart([&](VehiclePart* part) {
        GrowBox(lo, hi, part, origin, toVehicle);
        if (CompoundVehiclePart* compound = KindCast<CompoundVehiclePart>(part))
            for (const auto& sub : compound->GetParts())
                if (sub.second.Part)
                    GrowBox(lo, hi, sub.second.Part, origin, toVehicle);
    });
    m_size = hi - lo;
    if (m_lookBox)
        m_lookBox->SetLengths(
            CVector(1.5f * m_size.x, 5.0f * m_size.y, g_GlobalProperties.m_defaultLookBoxLength));
    if (m_targetBox)
        m_targetBox->SetLengths(
            CVector(1.5f * m_size.x, 5.0f * m_size.y, g_GlobalProperties.m_defaultTargetBoxLength));
}

// ---- driving values

void Vehicle::SetThrottle(float throttle, bool autoBrake)
{
    if (std::fabs(throttle) > kThrottleLimit)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: throttle too large for ") + Describe());
        return;
    }
    m_throttle = throttle;
    m_brake = 0.0f;
    m_autoBrake = autoBrake;
    if (std::fabs(throttle) > 0.001f)
        m_handBrake = false;
}

bool Vehicle::IsBrakingHard() const
{
    const VehiclePrototypeInfo* info = GetPrototypeInfo();
    return m_brake > (info ? info->m_selfBrakingCoeff : 0.006f) + 0.0001f;
}

float Vehicle::GetMaxSpeed() const
{
    const Cabin* cabin = GetOwnCabin();
    const float speed = cabin ? cabin->GetMaxSpeed() : 0.0f;
    if (m_maxSpeedLimited)
        return m_maxSpeedLimit <= speed ? m_maxSpeedLimit : speed;
    const Chassis* chassis = GetOwnChassis();
    if (m_isPlayerVehicle && chassis &&
        const_cast<Chassis*>(chassis)->GetFuel().Value.value == const_cast<Chassis*>(chassis)->GetFuel().Min.value)
        return std::min(speed, g_GlobalProperties.m_maxSpeedWithNoFuel);
    return speed;
}

float Vehicle::GetMaxTorque() const
{
    if (m_forcedMaxTorqueSet)
        return m_forcedMaxTorque;
    const Cabin* cabin = GetOwnCabin();
    return cabin ? cabin->GetMaxTorque() : 0.0f;
}

void Vehicle::RepairWheels()
{
    for (WheelSlot& slot : m_wheels)
        if (slot.m_present && slot.m_wheel)
            slot.m_wheel->Repair();
}
