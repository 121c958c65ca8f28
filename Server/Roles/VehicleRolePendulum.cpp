// VehicleRolePendulum: swings round its target on an ellipse.
#include "Server/Roles/VehicleRolePendulum.h"

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "core/Assert.h"
#include "Server/Utils.h"
#include "core/CheckedAttributes.h"
#include "core/Log.h"
#include "core/NumberText.h"
#include "core/Random.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "landscape/Vector2.h"

#include <cmath>

namespace {

Object* CreateVehicleRolePendulumDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* VehicleRolePendulumBase()
{
    return VehicleRole::GetStaticClass();
}

const float kThreeTurns = 18.849556f;  // 6 pi: the ellipse turns anew

}  // namespace

// ---- prototype

bool VehicleRolePendulumPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehicleRolePrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFiniteFloat(m_a, element, "A", "VehicleRolePendulumPrototypeInfo");
    ReadFiniteFloat(m_b, element, "B", "VehicleRolePendulumPrototypeInfo");
    // The sum of squares is 0 only when both axes are; one zero axis still gives a swing along a
    // line. The prototype loads either way.
    if (m_a * m_a + m_b * m_b <= 0.0f)
        KLOG(LOG_LEVEL_WARNING, CStr("WARNING! VehicleRolePendulumPrototypeInfo: A and B are both 0 in ") + m_name +
                                    ": the vehicle will not swing");
    return true;
}

Obj* VehicleRolePendulumPrototypeInfo::CreateObject()
{
    return new VehicleRolePendulum(this);
}

float VehicleRolePendulumPrototypeInfo::Score(Obj* vehicle, Obj* /*targetVehicle*/)
{
    return vehicle ? 2.0f : 0.0f;
}

// chosen is left as the caller passed it, so the caller must set it before the call.
float VehicleRolePendulumPrototypeInfo::ChooseTargetInTeam(Obj* vehicle, Obj* /*team*/, Obj*& /*chosen*/)
{
    return Score(vehicle, nullptr);
}

float VehicleRolePendulumPrototypeInfo::ScoreForObject(Obj* vehicle, Obj* /*object*/)
{
    return Score(vehicle, nullptr);
}

// ---- class

rtClass VehicleRolePendulum::s_rtClass = {"VehicleRolePendulum", sizeof(VehicleRolePendulum),
                                          &CreateVehicleRolePendulumDirectly, &VehicleRolePendulumBase, -1, nullptr, 0};

VehicleRolePendulum::VehicleRolePendulum(const VehicleRolePendulumPrototypeInfo* info) : VehicleRole(info) {}

Object* VehicleRolePendulum::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

VehicleRolePendulumPrototypeInfo* VehicleRolePendulum::GetPrototypeInfo() const
{
    return dynamic_cast<VehicleRolePendulumPrototypeInfo*>(Obj::GetPrototypeInfo());
}

void VehicleRolePendulum::SetTargetVehicle(Obj* object)
{
    VehicleRole::SetTargetVehicle(object);
    SetTargetObj(object);
}

// The team object itself becomes TargetObj, and GetSwingPoint takes its centre as the middle of
// the ellipse.
void VehicleRolePendulum::SetTargetTeam(Obj* object)
{
    VehicleRole::SetTargetTeam(object);
    SetTargetObj(object);
}

void VehicleRolePendulum::Update(float dt, Obj* vehicle)
{
    if (!CheckTarget(dt, vehicle))
        return;
    // GetSwingPoint advances the angle as a side effect, so it must run once per update; a vehicle
    // that is not an IVehicle skips it and the swing stands still.
    if (IVehicle* driven = dynamic_cast<IVehicle*>(vehicle))
        driven->MoveToPoint(GetSwingPoint(vehicle, dt));
    Fire(vehicle, dt);
}

CVector VehicleRolePendulum::GetSwingPoint(Obj* vehicle, float dt)
{
    Obj* target = GetTargetObj();
    if (!target)
        return PositionOf(vehicle);
    const VehicleRolePendulumPrototypeInfo* info = GetPrototypeInfo();
    const float a = info ? info->m_a : 0.0f;
    const float b = info ? info->m_b : 0.0f;
    // The point is taken at the angle before it advances, so a new swing starts at angle 0 with
    // along 0 and across b. With b 5 and direction (1, 0) that is the offset x 0, z 5; a quarter
    // turn later, with a 10, it is x 10, z 0.
    const float along = a * std::sin(m_angle);
    const float across = b * std::cos(m_angle);
    const float offsetX = along * m_directionX - across * m_directionZ;
    const float offsetZ = along * m_directionZ + across * m_directionX;

    // Without either semi-axis there is no ellipse to run along.
    const float axes = std::sqrt(a * a + b * b);
    const IVehicle* driven = dynamic_cast<const IVehicle*>(vehicle);
    // Dividing by the length of the two axes makes a larger ellipse turn more slowly. With a 30, b
    // 40, maximum speed 20 and dt 0.1 the step is 20 * 0.1 / 50 * 0.3 = 0.012 radians.
    if (axes > 0.0f && driven)
        m_angle += driven->GetMaxSpeed() * dt / axes * 0.3f;
    if (m_angle > kThreeTurns)
    {
        // The offsets above are already computed, so this call still returns a point of the old
        // ellipse; the new direction first shows in the next call.
        m_angle = 0.0f;
        // An integer less 16383.5 is never 0, so the vector always has a length to normalize by.
        const float x = float(EngineRand()) - 16383.5f;
        const float z = float(EngineRand()) - 16383.5f;
        const CVector2 direction = CVector2(x, z).Normalized();
        m_directionX = direction.x;
        m_directionZ = direction.y;
    }

    const CVector t = GetObjectMassCenter(target);
    float x = t.x + offsetX;
    float z = t.z + offsetZ;
    ClampToWorld(x, z);
    return CVector(x, t.y, z);
}

bool VehicleRolePendulum::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehicleRole::LoadRuntimeFromXML(doc, element))
        return false;
    // A missing direction keeps the current one as it would be written.
    float direction[2] = {0.0f, 0.0f};
    // The current direction goes through the same text form that SaveRuntimeToXML writes, so
    // loading without the attribute gives the same rounded value as saving and loading it.
    if (!ReadFiniteFloats(direction, 2, element, "Direction", "VehicleRolePendulum"))
    {
        ScanFloat(CStrFromFloat(m_directionX).c_str(), direction[0]);
        ScanFloat(CStrFromFloat(m_directionZ).c_str(), direction[1]);
    }
    m_directionX = direction[0];
    m_directionZ = direction[1];
    ReadFiniteFloat(m_angle, element, "Angle", "VehicleRolePendulum");
    return true;
}

bool VehicleRolePendulum::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehicleRole::SaveRuntimeToXML(doc, element))
        return false;
    // The two components share one attribute, x first, in the order LoadRuntimeFromXML reads them.
    WriteStringAttribute(element, "Direction", CStrFromFloat(m_directionX) + " " + CStrFromFloat(m_directionZ));
    WriteFloatAttribute(element, "Angle", m_angle);
    return true;
}
