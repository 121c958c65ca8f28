// PhysicObj: construction and destruction, transforms, velocities and
// forces, the properties, and the position helpers of any object.
#include "Server/Objects/Base/PhysicObj.h"

#include "Server/AIFrameTime.h"
#include "Server/Ai/AIManager.h"
#include "Server/DynamicScene.h"
#include "Server/IntersectionManager.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "core/Assert.h"
#include "core/CMatrix.h"
#include "core/GeomObject.h"
#include "core/GeomSphere.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "core/XmlAttributes.h"
#include "landscape/CollisionCell.h"
#include "scene/NameIndexRegistry.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Chained to Obj's table, as the switches below pass ids they do not know on to Obj.
PropertyTable PhysicObj::s_properties(&Obj::s_properties);

namespace {

AIParam PhysicObjAIGetCurPos(Obj* object)
{
    return PhysicObj::AIGetCurPos(object);
}

// Fills the factory slot of the class record. The negated string literal is false, so the
// assertion fails whenever this is called; null is the answer where assertions do not stop the
// program.
Object* CreatePhysicObjDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* PhysicObjBase()
{
    return Obj::GetStaticClass();
}

// A static inside a function is built on first use, so AddLookClass works at any point of
// start-up, whatever the order of the files' own statics.
ClassFilter& LookClasses()
{
    static ClassFilter classes;
    return classes;
}

// Rotation alone, with the position left at zero, for turning directions and offsets.
CMatrix RotationMatrix(const Quaternion& q)
{
    CMatrix m;
    m.SetFromQuaternionAndPosition(q, CVector(0, 0, 0));
    return m;
}

// dReal may be double, depending on how ODE was built, so the narrowing to float is written out.
CVector ToVector(const dReal* v)
{
    return CVector(float(v[0]), float(v[1]), float(v[2]));
}

}  // namespace

rtClass PhysicObj::s_rtClass = {"PhysicObj", sizeof(PhysicObj), &CreatePhysicObjDirectly, &PhysicObjBase, -1,
                                PhysicObj::s_scriptMethods, 0};

// A failure in the base part fails the whole prototype. Both radii are switches as well as sizes:
// 0.01 or less means no look sphere or no intersection record.
bool PhysicObjPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_intersectionRadius, element, "IntersectionRadius");
    ReadFloatAttribute(m_lookRadius, element, "LookRadius");
    return true;
}

// ---- construction

PhysicObj::PhysicObj(const PhysicObjPrototypeInfo* info) : Obj(info)
{
    m_body = OdeLayer::dBodyCreate(GetPhysicsWorld());
    // Lets code that holds just the ODE body, such as a callback, find the object again.
    dBodySetData(m_body, this);
    OdeLayer::dBodySetEnabledCallback(m_body, &PhysicObj::OnBodyStateChanged);
    // Without a prototype, or with a look radius of 0.01 or less, m_lookGeom is not created here.
    if (info && info->m_lookRadius > 0.01f)
    {
        m_lookGeom = CreateSphereGeom(1, nullptr, info->m_lookRadius);
        if (m_lookGeom)
        {
            m_lookGeom->SetBody(m_body);
            m_lookGeom->m_classes = LookClasses();
        }
    }
    // Starts with radius 1, the smallest that SetCellRadius allows.
    m_cellGeom = CreateGeomSphere(nullptr, nullptr, 1.0f);
    if (m_cellGeom)
        m_cellGeom->SetBody(m_body);
}

// The order matters. The geoms attached to the body are deleted while it still exists, and the
// intersection record, which was built on that body, is reset before the body is destroyed. The
// object's reference to the record is given back last.
PhysicObj::~PhysicObj()
{
    delete m_lookGeom;
    if (m_intersection)
        m_intersection->Init();
    delete m_cellGeom;
    // The body goes before its holder's object, so the enabled callback
    // never reaches a half-destroyed object.
    OdeLayer::dBodySetEnabledCallback(m_body, nullptr);
    OdeLayer::dBodyDestroy(m_body);
    m_body = nullptr;
    if (m_isSpaceOwner)
        DestroyOwnSpace();
    if (m_intersection)
        m_intersection->Release();
}

Object* PhysicObj::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

// The cast holds because the constructor accepts no other kind of prototype. The result may be
// null, and PostLoadStep1 tests for that.
PhysicObjPrototypeInfo* PhysicObj::GetPrototypeInfo() const
{
    return static_cast<PhysicObjPrototypeInfo*>(Obj::GetPrototypeInfo());
}

void PhysicObj::AddLookClass(const rtClass* record)
{
    LookClasses().insert(record);
}

// Besides the base work, takes the object out of the collision cells, which PostLoadStep2 and each
// accepted move put it into.
void PhysicObj::Remove()
{
    Obj::Remove();
    UnlinkFromCells();
}

void PhysicObj::Update(float frameTime, int updateMode)
{
    Obj::Update(frameTime, updateMode);
    // While ODE moves the body, the object's own motion is left out, so the two do not both move
    // it in one frame.
    if (!m_updatingByODE)
        UpdateOwnMotion(frameTime);
}

void PhysicObj::EnableUpdating()
{
    Obj::EnableUpdating();
    EnableBody();
}

void PhysicObj::DisableUpdating()
{
    Obj::DisableUpdating();
    DisableBody();
}

// Does nothing but draw the body's mass for debugging. Dead or removed objects and those held in a
// repository are skipped.
void PhysicObj::SyncNode()
{
    if (IsDead() || IsRemoved() || GetParentRepository())
        return;
    dMass mass;
    dMassSetZero(&mass);
    dBodyGetMass(m_body, &mass);
    if (mass.mass > 0.001)
        DebugDrawBodyMass(mass, GetBodyPosition(), GetRotation());
}

void PhysicObj::PostLoadStep1()
{
    PhysicObjPrototypeInfo* info = GetPrototypeInfo();
    // Written as a negated "greater than" so that a NaN radius is turned away too.
    if (!info || !(info->m_intersectionRadius > 0.01f))
        return;
    GeomUserData* record = new GeomUserData(GetId(), m_body, info->m_intersectionRadius);
    if (!record)
        return;
    // This is the object's own reference, given back in the destructor or when a second call
    // replaces the record. The new record is referenced before the old one is released.
    record->AddRef();
    if (m_intersection)
        m_intersection->Release();
    m_intersection = record;
}

// Runs after PostLoadStep1, so the intersection record, if there is one, exists before the object
// enters the cells.
void PhysicObj::PostLoadStep2()
{
    LinkToCells();
}

// ---- transforms

// Most objects keep their mass centre at their origin: their offset turned
// into the world is zero without building the body's rotation matrix.
CVector PhysicObj::WorldMassCenterOffset() const
{
    if (m_massCenterOffset.x == 0 && m_massCenterOffset.y == 0 && m_massCenterOffset.z == 0)
        return CVector(0, 0, 0);
    return TransformDirection(m_massCenterOffset, RotationMatrix(GetRotation()));
}

// The body's position is the mass centre, the object's position is its origin. With the body at
// (10, 5, 0), an offset of (0, 1, 0) and no rotation, the origin is (10, 4, 0).
CVector PhysicObj::GetPosition() const
{
    return GetBodyPosition() - WorldMassCenterOffset();
}

Quaternion PhysicObj::GetRotation() const
{
    // ODE keeps w first, while Quaternion is built with w last, so the components cannot be copied
    // across in order.
    return FromPhysicsQuaternion(dBodyGetQuaternion(m_body));
}

CVector PhysicObj::GetBodyPosition() const
{
    return ToVector(dBodyGetPosition(m_body));
}

// Takes the mass centre, not the origin, and does not relink the cells; SetPositionImpl does both
// conversions around it.
void PhysicObj::SetBodyPosition(const CVector& p)
{
    OdeLayer::dBodySetPosition(m_body, p.x, p.y, p.z);
}

void PhysicObj::SetPosition(const CVector& position)
{
    SetPositionImpl(position);
}

void PhysicObj::SetRotation(const Quaternion& rotation)
{
    SetRotationImpl(rotation);
}

void PhysicObj::SetPositionImpl(const CVector& position)
{
    // A save, a level or a script may give one; the body and the scene's
    // cells would carry it on.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: position ") + StrFormat("%g %g %g", position.x, position.y, position.z) +
                                  " of " + Describe() + " is not finite; the object stays where it is");
        return;
    }
    // The reverse of GetPosition: the turned offset is added to the origin to get the mass centre.
    SetBodyPosition(position + WorldMassCenterOffset());
    // Relinked after the move, since the cells depend on where the object is now.
    RelinkToCells();
}

void PhysicObj::SetRotationImpl(const Quaternion& rotation)
{
    // The physics library stops the program on a rotation it cannot
    // normalise; a save or a script that gives one keeps the current one.
    const float norm = rotation.Norm();
    // The negated comparison also catches zero and near-zero lengths, which have no direction to
    // normalise to.
    if (!std::isfinite(norm) || !(norm > 1e-6f))
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: rotation ") + StrFormat("%g %g %g %g", rotation.x, rotation.y, rotation.z,
                                                                    rotation.w) +
                                  " of" + Describe() + " cannot be normalised; the rotation is kept");
        return;
    }
    // The body turns about its mass centre, which would carry the origin along. With offset (0, 1,
    // 0) and the origin at zero, half a turn about x would leave the origin at (0, 2, 0); placing
    // it again at the remembered point moves the body to (0, -1, 0) instead.
    const CVector origin = GetPosition();
    dQuaternion q;
    ToPhysicsQuaternion(rotation, q);
    OdeLayer::dBodySetQuaternion(m_body, q);
    SetPositionImpl(origin);
}

CVector PhysicObj::GetDirection()
{
    // An object's forward axis is its local +z.
    return TransformDirection(CVector(0, 0, 1), RotationMatrix(GetRotation()));
}

void PhysicObj::SetDirection(const CVector& direction)
{
    // Scripts pass any vector: an unnormalised one would give asin beyond
    // its domain and a NaN rotation.
    const float length = direction.Length();
    if (!std::isfinite(length) || !(length > 1e-6f))
        return;
    const CVector d = direction * (1.0f / length);
    // Yaw is measured from +z towards +x: the direction (1, 0, 0) gives 90 degrees and no pitch.
    const float yaw = std::atan2(d.x, d.z);
    // Negated because a positive turn about x tips +z downwards: straight up needs -90 degrees.
    // The clamp catches a d.y that rounding pushed just past 1.
    const float pitch = -std::asin(std::max(-1.0f, std::min(1.0f, d.y)));
    const Quaternion qYaw(0, std::sin(yaw / 2), 0, std::cos(yaw / 2));
    const Quaternion qPitch(std::sin(pitch / 2), 0, 0, std::cos(pitch / 2));
    // Built from yaw and pitch alone, so any roll the object had is lost.
    SetRotation(qYaw * qPitch);
}

// The rows are the world directions of the local x, y and z axes. Up (0, 1, 0) and direction (0,
// 0, 1) give right (1, 0, 0), the identity. Nothing is normalised here: the caller has to pass
// unit vectors at right angles.
void PhysicObj::SetDirectionAndUp(const CVector& direction, const CVector& up)
{
    const CVector right = CrossProduct(up, direction);
    CMatrix m = CMatrix::Identity();
    const CVector* rows[3] = {&right, &up, &direction};
    for (int i = 0; i < 3; ++i)
    {
        m.m[i][0] = rows[i]->x;
        m.m[i][1] = rows[i]->y;
        m.m[i][2] = rows[i]->z;
    }
    Quaternion q;
    q.FromMatrix(m);
    SetRotation(q);
}

CVector PhysicObj::GetNodePosition()
{
    return GetPosition();
}

// While a position request is pending its target is returned, otherwise the current position.
// GetRequestedRotation works the same way with its own bit.
CVector PhysicObj::GetRequestedPosition() const
{
    return (m_pendingChanges & PHYSIC_REQUEST_POSITION) ? m_pendingPosition : GetPosition();
}

Quaternion PhysicObj::GetRequestedRotation() const
{
    return (m_pendingChanges & PHYSIC_REQUEST_ROTATION) ? m_pendingRotation : GetRotation();
}

void PhysicObj::Rotate(const Quaternion& rotation)
{
    // The added rotation is the right-hand factor, as pitch is in SetDirection, so it turns about
    // the object's own axes.
    SetRotation(GetRotation() * rotation);
}

CVector PhysicObj::LocalToWorld(const CVector& point) const
{
    // The point is relative to the origin, not to the mass centre, which is why GetPosition is
    // added and not the body's position.
    return TransformDirection(point, RotationMatrix(GetRotation())) + GetPosition();
}

// Moves the mass centre without moving the object or its shapes. Going from offset (0, 0, 0) to
// (0, 1, 0) raises the body by 1 and lowers the inner geoms by 1, so in the world the shapes stay
// where they were.
void PhysicObj::SetMassCenterOffset(const CVector& offset)
{
    // Has to be taken while the old offset is still in m_massCenterOffset; the shift on the next
    // line needs the old value as well.
    const CVector origin = GetPosition();
    ShiftTransformedGeoms(m_massCenterOffset - offset);
    m_massCenterOffset = offset;
    SetPositionImpl(origin);
}

void PhysicObj::ShiftTransformedGeoms(const CVector& delta)
{
    for (dGeomID g = dBodyGetFirstGeom(m_body); g; g = dBodyGetNextGeom(g))
    {
        // A transform's inner geom has a place relative to the body that can be shifted. Other
        // geoms are passed over.
        if (dGeomGetClass(g) != dGeomTransformClass)
            continue;
        // Transforms are deprecated in favour of geom offsets, but the
        // bodies' models carry them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        dGeomID inner = dGeomTransformGetGeom(g);
#pragma GCC diagnostic pop
        if (!inner)
            continue;
        const dReal* p = dGeomGetPosition(inner);
        OdeLayer::dGeomSetPosition(inner, p[0] + delta.x, p[1] + delta.y, p[2] + delta.z);
    }
}

// The position goes to the geoms as given, without the mass centre offset that SetPositionImpl
// adds.
void PhysicObj::SetGeomsPosition(const CVector& position)
{
    for (dGeomID g = dBodyGetFirstGeom(m_body); g; g = dBodyGetNextGeom(g))
        OdeLayer::dGeomSetPosition(g, position.x, position.y, position.z);
}

void PhysicObj::SetGeomsRotation(const Quaternion& rotation)
{
    dQuaternion q;
    ToPhysicsQuaternion(rotation, q);
    for (dGeomID g = dBodyGetFirstGeom(m_body); g; g = dBodyGetNextGeom(g))
        OdeLayer::dGeomSetQuaternion(g, q);
}

void PhysicObj::SetCellRadius(float radius)
{
    // Keeps the radius between 1 and 1e30: 0.2 becomes 1, infinity becomes 1e30. The argument
    // order matters for NaN: its comparison in std::min fails, so 1e30 comes out.
    if (m_cellGeom)
        m_cellGeom->SetRadius(std::max(1.0f, std::min(1e30f, radius)));
}

// Switches the intersection record, not the body's list of geoms. Without a record, as before
// PostLoadStep1 or with too small a radius, nothing happens.
void PhysicObj::SetGeomsEnabled(bool enabled)
{
    if (!m_intersection)
        return;
    if (enabled)
        m_intersection->Enable();
    else
        m_intersection->Disable();
}

// ---- velocities, forces, mass

float PhysicObj::GetMass()
{
    dMass mass;
    dMassSetZero(&mass);
    dBodyGetMass(m_body, &mass);
    return float(mass.mass);
}

CVector PhysicObj::GetLinearVelocity() const
{
    return ToVector(dBodyGetLinearVel(m_body));
}

void PhysicObj::SetLinearVelocity(const CVector& v)
{
    dBodySetLinearVel(m_body, v.x, v.y, v.z);
}

CVector PhysicObj::GetAngularVelocityImpl() const
{
    return ToVector(dBodyGetAngularVel(m_body));
}

void PhysicObj::SetAngularVelocityImpl(const CVector& v)
{
    dBodySetAngularVel(m_body, v.x, v.y, v.z);
}

// Replaces the force gathered on the body so far; AddForce adds to it. ODE clears the sum after
// each simulation step, so a lasting push must be given again.
void PhysicObj::SetForce(const CVector& f)
{
    dBodySetForce(m_body, f.x, f.y, f.z);
}

void PhysicObj::SetTorque(const CVector& t)
{
    dBodySetTorque(m_body, t.x, t.y, t.z);
}

void PhysicObj::AddForce(const CVector& f)
{
    dBodyAddForce(m_body, f.x, f.y, f.z);
}

void PhysicObj::AddTorque(const CVector& t)
{
    dBodyAddTorque(m_body, t.x, t.y, t.z);
}

void PhysicObj::AddForceAtPos(const CVector& f, const CVector& p)
{
    dBodyAddForceAtPos(m_body, f.x, f.y, f.z, p.x, p.y, p.z);
}

// The point is in the body's own frame, measured from the mass centre, while the force is still in
// world axes.
void PhysicObj::AddForceAtRelPos(const CVector& f, const CVector& p)
{
    dBodyAddForceAtRelPos(m_body, f.x, f.y, f.z, p.x, p.y, p.z);
}

// Adds a torque given in the body's own axes, where AddTorque takes world axes.
void PhysicObj::AddBodyVector(const CVector& t)
{
    dBodyAddRelTorque(m_body, t.x, t.y, t.z);
}

namespace {

// The force that gives the impulse over the AI's frame; false while the
// frame is too short to divide by.
bool ImpulseForce(const CVector& impulse, CVector& force)
{
    const float frame = AIFrameTime::GetFrameTime();
    if (!(frame > 0.001f))
        return false;
    // A force acting for the frame time gives the impulse: an impulse of 10 over a frame of 0.02
    // needs a force of 500.
    force = impulse * (1.0f / frame);
    return true;
}

}  // namespace

void PhysicObj::AddImpulse(const CVector& impulse)
{
    CVector f;
    // With too short a frame the impulse is dropped, not kept for the next frame.
    if (ImpulseForce(impulse, f))
        AddForce(f);
}

void PhysicObj::AddImpulseAtPos(const CVector& impulse, const CVector& point)
{
    CVector f;
    if (ImpulseForce(impulse, f))
        AddForceAtPos(f, point);
}

void PhysicObj::AddImpulseAtRelPos(const CVector& impulse, const CVector& point)
{
    CVector f;
    if (ImpulseForce(impulse, f))
        AddForceAtRelPos(f, point);
}

void PhysicObj::SetAutoDisable(bool on, float linearThreshold, float angularThreshold, int steps)
{
    OdeLayer::dBodySetAutoDisableFlag(m_body, on ? 1 : 0);
    // Switching off leaves the thresholds as they were; they have no effect without the flag.
    if (!on)
        return;
    OdeLayer::dBodySetAutoDisableLinearThreshold(m_body, linearThreshold);
    OdeLayer::dBodySetAutoDisableAngularThreshold(m_body, angularThreshold);
    OdeLayer::dBodySetAutoDisableSteps(m_body, steps);
    // ODE asks for both the idle time and the idle steps to run out. A time of 0 leaves the step
    // count alone to decide.
    OdeLayer::dBodySetAutoDisableTime(m_body, 0);
}

// ---- properties

void PhysicObj::RegisterPropertyNames()
{
    AddLookClass(GetStaticClass());
    // Without an AI manager just the AI function is left out; the properties are registered all
    // the same.
    if (g_AIManager)
        g_AIManager->AddFunction(CStr("AIGetCurPos"), &PhysicObjAIGetCurPos);
    // Saved on change means that SaveProperties compares these with GetDefaultPropertyValueById,
    // so the two have to agree on the ids.
    s_properties.RegisterProperty("Pos", PHYSICOBJ_PROPERTY_POS, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("Rot", PHYSICOBJ_PROPERTY_ROT, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("Skin", PHYSICOBJ_PROPERTY_SKIN, PROPERTY_SAVE_IF_CHANGED);
    ServerHost* host = GetServerHost();
    NameIndexRegistry* counters = host ? host->GetStatistics() : nullptr;
    if (!counters)
        return;
    if (StatCounter* counter = counters->GetCounter(counters->FindOrAdd(CStr("relinks to collision cells"))))
    {
        counter->kind = 1;
        counter->value = 0;
    }
}

AIParam PhysicObj::AIGetCurPos(const Obj* object)
{
    AIParam value;
    // An object that is not a PhysicObj, or a null one, gives an empty value and not a zero
    // vector.
    if (const PhysicObj* physic = dynamic_cast<const PhysicObj*>(object))
        value.SetVector(physic->GetPosition());
    return value;
}

namespace {

// A saved rotation is a unit quaternion written to three decimals, and the
// body makes what it reads a unit quaternion again, which may move the
// third decimal: a game loaded and saved at once would write another file.
// The body takes instead a unit quaternion that still writes as the text:
// the text's direction scaled until, kept inside the box of numbers that
// write as the text, it has length 1. A text that no unit quaternion
// writes is normalised as it stands.
Quaternion UnitRotationOfText(const Quaternion& read)
{
    // Just inside half the last decimal, so the float the body hands back
    // still rounds to the text.
    const double kHalfDecimal = 0.000499;
    const double r[4] = {read.x, read.y, read.z, read.w};
    const double norm = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]);
    // Handed back unchanged, to be refused by the same length test in SetRotationImpl.
    if (!std::isfinite(norm) || !(norm > 1e-6))
        return read;
    double q[4];
    // Fills q as a side effect: the text's direction at this scale, with each component held
    // inside its own box. The squared length never falls as the scale grows, which the halving
    // below relies on.
    auto lengthSqAt = [&](double scale) {
        double sum = 0.0;
        for (int i = 0; i < 4; ++i)
        {
            q[i] = std::min(std::max(scale * r[i] / norm, r[i] - kHalfDecimal), r[i] + kHalfDecimal);
            sum += q[i] * q[i];
        }
        return sum;
    };
    double low = 0.5, high = 2.0;
    // Even the ends of the box miss length 1, so no unit quaternion writes as this text. For "0 0
    // 0 2" the last component cannot go below 1.9995.
    if (lengthSqAt(low) > 1.0 || lengthSqAt(high) < 1.0)
        return read;
    // Length 1 stays between low and high throughout. Sixty halvings shrink the gap of 1.5 to
    // about 1e-18, finer than a double can tell apart near 1.
    for (int step = 0; step < 60; ++step)
    {
        const double middle = 0.5 * (low + high);
        (lengthSqAt(middle) < 1.0 ? low : high) = middle;
    }
    // The last trial may have been on the low side; this fills q again for the scale that was
    // settled on.
    lengthSqAt(high);
    return Quaternion(float(q[0]), float(q[1]), float(q[2]), float(q[3]));
}

}  // namespace

// For its own three ids the result is true even when the setter refuses the value, as with a
// position that is not finite.
bool PhysicObj::SetPropertyById(int id, const AIParam& value)
{
    switch (id)
    {
    case PHYSICOBJ_PROPERTY_POS:
    {
        // ConvertTo changes the value in place, so it works on a copy of the caller's constant.
        AIParam v(value);
        v.ConvertTo(AIPARAM_VECTOR);
        SetPositionImpl(v.GetVector());
        return true;
    }
    case PHYSICOBJ_PROPERTY_ROT:
    {
        AIParam v(value);
        v.ConvertTo(AIPARAM_QUATERNION);
        // The type is asked of the original value, because v is already a quaternion. Text gets
        // the rounding-aware treatment; a quaternion given directly goes through as it is.
        SetRotationImpl(value.GetType() == AIPARAM_STRING ? UnitRotationOfText(v.GetQuaternion())
                                                          : v.GetQuaternion());
        return true;
    }
    case PHYSICOBJ_PROPERTY_SKIN: SetSkin(value.AsInt()); return true;
    default: return Obj::SetPropertyById(id, value);
    }
}

bool PhysicObj::GetPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case PHYSICOBJ_PROPERTY_POS: value.SetVector(GetPosition()); return true;
    case PHYSICOBJ_PROPERTY_ROT: value.SetQuaternion(GetRotation()); return true;
    case PHYSICOBJ_PROPERTY_SKIN: value.SetId(m_skin); return true;
    default: return Obj::GetPropertyValueById(id, value);
    }
}

// SaveProperties and IsInDefaultState compare against these values, so an object at (0, 0, 0)
// writes no "Pos". Changing a default changes what older files without the attribute mean.
bool PhysicObj::GetDefaultPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case PHYSICOBJ_PROPERTY_POS: value.SetVector(CVector(0, 0, 0)); return true;
    case PHYSICOBJ_PROPERTY_ROT: value.SetQuaternion(Quaternion()); return true;
    case PHYSICOBJ_PROPERTY_SKIN: value.SetId(0); return true;
    default: return Obj::GetDefaultPropertyValueById(id, value);
    }
}

// ---- positions of any object

CVector GetObjectPosition(Obj* object)
{
    // The body interface is asked first, so it decides for an object that is both an IPhysicBody
    // and a PhysicObj. A null object fails both casts and gives the zero vector.
    if (const IPhysicBody* body = dynamic_cast<const IPhysicBody*>(object))
        return body->GetPosition();
    if (PhysicObj* physic = dynamic_cast<PhysicObj*>(object))
        return physic->GetNodePosition();
    return CVector(0, 0, 0);
}

// Differs from GetObjectPosition in one place: a PhysicObj is asked for GetPosition instead of
// GetNodePosition.
CVector GetObjectMassCenter(Obj* object)
{
    if (const IPhysicBody* body = dynamic_cast<const IPhysicBody*>(object))
        return body->GetPosition();
    if (const PhysicObj* physic = dynamic_cast<const PhysicObj*>(object))
        return physic->GetPosition();
    return CVector(0, 0, 0);
}

CVector GetObjectLinearVelocity(Obj* object)
{
    // There is no IPhysicBody case here: an object that has just that interface counts as standing
    // still.
    if (const PhysicObj* physic = dynamic_cast<const PhysicObj*>(object))
        return physic->GetLinearVelocity();
    return CVector(0, 0, 0);
}

CVector GetObjectDirection(Obj* object)
{
    if (const IPhysicBody* body = dynamic_cast<const IPhysicBody*>(object))
        return body->GetDirection();
    if (PhysicObj* physic = dynamic_cast<PhysicObj*>(object))
        return physic->GetDirection();
    // Falls back to the forward axis of an unrotated object, so callers do not get a zero-length
    // direction for an object without a body.
    return CVector(0, 0, 1);
}

// Sorts the ids in place, nearest first. Ids that name no PhysicObj go to the end in the order
// they came: 4 at distance 9, 7 unknown and 2 at distance 3 become 2, 4, 7.
void SortObjectIdsByDistance(int* ids, size_t count, const CVector& point)
{
    if (!ids || count < 2)
        return;
    struct Entry
    {
        int id;
        float distance;
        bool measured;
    };
    std::vector<Entry, KernelAllocator<Entry>> entries;
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        const PhysicObj* physic =
            theObjects ? dynamic_cast<const PhysicObj*>(theObjects->GetEntityByObjId(ids[i])) : nullptr;
        // Squared distances sort the same way as distances and save the square root.
        float distance = physic ? (physic->GetPosition() - point).LengthSq() : 0.0f;
        // A NaN would break the order the sort relies on.
        if (std::isnan(distance))
            distance = INFINITY;
        entries.push_back({ids[i], distance, physic != nullptr});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Measured entries come before unmeasured ones, and two unmeasured ones compare as equal.
        // The stable sort then keeps their order, as it does for equal distances.
        if (a.measured != b.measured)
            return a.measured;
        return a.measured && a.distance < b.distance;
    });
    for (size_t i = 0; i < count; ++i)
        ids[i] = entries[i].id;
}
