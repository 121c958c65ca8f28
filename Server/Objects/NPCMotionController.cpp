/*
 * Keeps one vehicle moving to points placed around the player's vehicle. Update advances the style
 * clock, draws new random values when it runs out, turns the style into a lateral and forward
 * offset, and hands that to MoveTo, which converts it to a world point and orders the vehicle
 * there. Circling first runs the conversion backwards through RelativeOffset; both take the
 * heading from ControllerPlayerHeading, so their axes must stay matched. The vehicle is held as an
 * id, which setVehicleUnderControl sets together with a death subscription, and ProcessEvent
 * removes the controller on that death.
 */
#include "Server/Objects/NPCMotionController.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/ObjectOfClass.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/Vehicle.h"
#include "Server/ProcessManager.h"
#include "core/Assert.h"
#include "core/CheckedAttributes.h"
#include "core/Random.h"
#include "core/Kernel.h"
#include "core/XmlAttributes.h"
#include "scene/servers/ServerHost.h"
#include "script/ScriptContext.h"

#include <cmath>

namespace {

Object* CreateNPCMotionControllerDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* NPCMotionControllerBase()
{
    return Obj::GetStaticClass();
}

const uint32_t kControllerTargetColour = 0xFF0000FF;
const float kControllerCrossHalfSize = 1.0f;
// Below this speed the player's vehicle is taken to face where it heads.
const float kControllerMinHeadingSpeed = 5.0f;
const float kControllerCirclingStep = 0.5235988f;  // 30 degrees
const float kControllerZeroSquared = 1e-5f;        // a ground vector no longer than this has no direction

// A number in [0, 1] of one draw.
float ControllerDraw01()
{
    return float(EngineRand()) * (1.0f / 32767.0f);
}

Obj* ControllerPlayerVehicle()
{
    const IPlayer* player = dynamic_cast<const IPlayer*>(g_Player);
    return player ? player->GetVehicle() : nullptr;
}

// The player vehicle's ground heading (x, z): its velocity, or its facing
// while it moves slower than 5; (1, 0) when that has no ground length.
void ControllerPlayerHeading(Obj* player, float& hx, float& hz)
{
    CVector v = GetObjectLinearVelocity(player);
    // The test takes the full 3D speed. A vehicle falling straight down at 10 passes it, has no
    // ground length, and so ends with the (1, 0) fallback instead of its facing.
    if (v.Length() < kControllerMinHeadingSpeed)
        v = GetObjectDirection(player);
    const float length = std::sqrt(v.x * v.x + v.z * v.z);
    if (length < 0.01f)
    {
        hx = 1.0f;
        hz = 0.0f;
        return;
    }
    hx = v.x / length;
    hz = v.z / length;
}

// The ground vector's unit vector; the zero vector when its squared length
// is at most 1e-5.
void ControllerNormalize(float& x, float& z)
{
    const float squared = x * x + z * z;
    // The limit is on the squared length, so vectors up to about 0.0032 long count as zero.
    if (squared <= kControllerZeroSquared)
    {
        x = z = 0.0f;
        return;
    }
    const float length = std::sqrt(squared);
    x /= length;
    z /= length;
}

void ControllerPostSubscription(int eventId, int receiverId, int senderId)
{
    if (!g_ProcessManager)
        return;
    AIParam code;
    code.SetId(GE_OBJECT_DIE);
    g_ProcessManager->PostEvent(eventId, receiverId, senderId, 0.0f, code, AIParam(), 1);
}

// ---- script methods

NPCMotionController* ControllerSelf(IScriptContext& context)
{
    return static_cast<NPCMotionController*>(context.GetObject(0, "NPCMotionController"));
}

bool ScriptGetVehicleUnderControl(IScriptContext& context)
{
    NPCMotionController* self = ControllerSelf(context);
    context.PushObject(self ? self->getVehicleUnderControl() : nullptr);
    return true;
}

bool ScriptSetVehicleUnderControl(IScriptContext& context)
{
    NPCMotionController* self = ControllerSelf(context);
    Obj* vehicle = static_cast<Obj*>(context.GetObject(1, "Obj"));
    if (self)
        self->setVehicleUnderControl(vehicle);
    return true;
}

}  // namespace

const ScriptMethodBinding NPCMotionController::s_scriptMethods[] = {
    ScriptMethodBinding("getVehicleUnderControl", ScriptGetVehicleUnderControl, "Obj*", "void",
                        "Get vehicle under control"),
    ScriptMethodBinding("setVehicleUnderControl", ScriptSetVehicleUnderControl, "void", "Obj* vehicle",
                        "Set vehicle under control"),
    ScriptMethodBinding(),
};

Obj* NPCMotionControllerPrototypeInfo::CreateObject()
{
    return new NPCMotionController(this);
}

rtClass NPCMotionController::s_rtClass = {"NPCMotionController", sizeof(NPCMotionController),
                                          &CreateNPCMotionControllerDirectly, &NPCMotionControllerBase, -1,
                                          NPCMotionController::s_scriptMethods, 0};

NPCMotionController::NPCMotionController(const PrototypeInfo* info) : Obj(info) {}

Object* NPCMotionController::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

NPCMotionControllerPrototypeInfo* NPCMotionController::GetPrototypeInfo() const
{
    return dynamic_cast<NPCMotionControllerPrototypeInfo*>(Obj::GetPrototypeInfo());
}

Obj* NPCMotionController::getVehicleUnderControl() const
{
    // The id may come from a save: only a vehicle is driven.
    return ObjectOfClass<Vehicle>(m_vehicleUnderControl);
}

void NPCMotionController::setVehicleUnderControl(Obj* vehicle)
{
    QEL_ASSERT(vehicle);
    if (!vehicle)
        return;
    // Unsubscribe before the id is overwritten, since it is the only link to the old vehicle. -1
    // means none was set, so the first call only subscribes.
    if (m_vehicleUnderControl != -1)
        ControllerPostSubscription(GE_UNSUBSCRIBE, m_vehicleUnderControl, GetId());
    m_vehicleUnderControl = vehicle->GetId();
    ControllerPostSubscription(GE_SUBSCRIBE, m_vehicleUnderControl, GetId());
    // An Obj of another class is stored and subscribed to as well, but getVehicleUnderControl then
    // answers null and Update steers nothing.
    if (Vehicle* controlled = dynamic_cast<Vehicle*>(vehicle))
        controlled->SetNpcMotionControllerId(GetId());
}

int NPCMotionController::ProcessEvent(const GameEventRecord& event)
{
    const int handled = Obj::ProcessEvent(event);
    // The test for -1 keeps an event whose sender id is -1 from matching a controller that has no
    // vehicle yet.
    if (event.m_eventId == GE_OBJECT_DIE && event.m_senderId == m_vehicleUnderControl && m_vehicleUnderControl != -1)
    {
        Remove();
        return 1;
    }
    return handled;
}

void NPCMotionController::SetPassed()
{
    Obj* vehicle = getVehicleUnderControl();
    if (!vehicle)
        return;
    Obj::SetPassed();
    Obj* parent = vehicle->GetParent();
    if (parent && dynamic_cast<ITeam*>(parent))
        parent->SetPassed();
    else
        vehicle->SetPassed();
}

void NPCMotionController::StartNewState()
{
    // The ranges are 1 to 100 seconds, D 10 to 50 and T 2 to 10. A draw of 0.5 gives 50.5 seconds,
    // 30 or 6.
    m_timeForState = 1.0f + 99.0f * ControllerDraw01();
    m_elapsedStateTime = 0.0f;
    // The mask gives 0 to 7, the eight styles. A new style needs a wider draw here, a case in
    // Update and a higher bound in LoadRuntimeFromXML.
    m_style = EngineRand() & 7;
    m_characteristicDist = 10.0f + 40.0f * ControllerDraw01();
    m_period = 2.0f + 8.0f * ControllerDraw01();
}

void NPCMotionController::Update(float frameTime, int updateMode)
{
    Obj::Update(frameTime, updateMode);
    Obj* vehicle = getVehicleUnderControl();
    if (!vehicle)
        return;
    // A role returns before the clock advances, so the style later resumes where it stopped. A
    // missing player vehicle is noticed only in MoveTo, when the clock has already moved.
    if (Vehicle* controlled = dynamic_cast<Vehicle*>(vehicle))
        if (controlled->GetRole())
            return;
    m_elapsedStateTime += frameTime;
    // The style time starts at 0, so without loaded values the first steered update with a
    // positive frame time draws a style. The clock is then 0, and so is s below.
    if (m_elapsedStateTime > m_timeForState)
        StartNewState();
    const float d = m_characteristicDist;
    // The sine takes radians, so a full swing lasts 2 pi T seconds, about 31 for T = 5.
    const float s = std::sin(m_elapsedStateTime / m_period);
    float a = 0.0f;
    float b = 0.0f;
    switch (m_style)
    {
    case STYLE_CIRCLING:
    {
        float x = 0.0f;
        float z = 0.0f;
        // Turn the present offset by 30 degrees, then put it at distance D. With D = 10 and the
        // vehicle 20 straight ahead, (0, 20) turns to (-10, 17.3), becomes the unit vector (-0.5,
        // 0.87) and ends as (-5, 8.7), ahead and to the left.
        RelativeOffset(x, z);
        const float c = std::cos(kControllerCirclingStep);
        const float n = std::sin(kControllerCirclingStep);
        a = x * c - z * n;
        b = x * n + z * c;
        // The fallback takes every offset the normalise would answer zero
        // for, or the target would fall on the player's own spot.
        if (a * a + b * b <= kControllerZeroSquared)
        {
            a = 1.0f;
            b = 0.0f;
        }
        ControllerNormalize(a, b);
        a *= d;
        b *= d;
        break;
    }
    case STYLE_LEFT: a = -d, b = s * d; break;
    case STYLE_RIGHT: a = d, b = s * d; break;
    case STYLE_AHEAD_WEAVING: a = s * d, b = d; break;
    case STYLE_BEHIND_WEAVING: a = s * d, b = -d; break;
    case STYLE_AHEAD: a = 0.0f, b = d; break;
    case STYLE_AHEAD_NARROW: a = s * d * 0.33333334f, b = d; break;
    default: break;
    }
    MoveTo(a, b);
}

void NPCMotionController::MoveTo(float lateral, float forward)
{
    Obj* player = ControllerPlayerVehicle();
    IVehicle* controlled = dynamic_cast<IVehicle*>(getVehicleUnderControl());
    if (!player || !controlled)
        return;
    PhysicObj* physic = dynamic_cast<PhysicObj*>(player);
    const CVector p = physic ? physic->GetNodePosition() : GetObjectPosition(player);
    float hx = 0.0f;
    float hz = 0.0f;
    ControllerPlayerHeading(player, hx, hz);
    // The lateral axis is the heading turned a quarter, (hz, -hx). Lateral 10 and forward 20 give
    // x + 10 and z + 20 under heading (0, 1), but x + 20 and z - 10 under heading (1, 0).
    m_targetPoint = CVector(p.x + forward * hx + lateral * hz, p.y, p.z + forward * hz - lateral * hx);
    controlled->MoveToPoint(m_targetPoint);
}

void NPCMotionController::RelativeOffset(float& lateral, float& forward) const
{
    lateral = forward = 0.0f;
    Obj* player = ControllerPlayerVehicle();
    Obj* controlled = getVehicleUnderControl();
    if (!player || !controlled)
        return;
    const CVector d = GetObjectMassCenter(controlled) - GetObjectMassCenter(player);
    float hx = 0.0f;
    float hz = 0.0f;
    ControllerPlayerHeading(player, hx, hz);
    // Dot products with MoveTo's two axes, which undo its formula because the axes are unit length
    // and at right angles: d = (20, -10) under heading (1, 0) gives lateral 10 and forward 20.
    lateral = d.x * hz - d.z * hx;
    forward = d.z * hz + d.x * hx;
}

bool NPCMotionController::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadRuntimeFromXML(doc, element))
        return false;
    const char* const kOwner = "NPCMotionController";
    ReadObjectId(m_vehicleUnderControl, element, "VehicleUnderControl", kOwner);
    ReadIntInRange(m_style, element, "Style", STYLE_ON_PLAYER, STYLE_AHEAD_NARROW, kOwner);
    // A value that is not a number would send the vehicle nowhere.
    ReadFiniteFloat(m_elapsedStateTime, element, "ElapsedStateTime", kOwner);
    ReadFiniteFloat(m_timeForState, element, "TimeForState", kOwner);
    ReadFiniteFloat(m_characteristicDist, element, "CharacteristicDist", kOwner);
    return true;
}

bool NPCMotionController::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveRuntimeToXML(doc, element))
        return false;
    // The target point is left out because the next MoveTo works it out again. T is left out too,
    // so a freshly made controller keeps 5 after loading until the next draw.
    WriteIntAttribute(element, "VehicleUnderControl", m_vehicleUnderControl);
    WriteIntAttribute(element, "Style", m_style);
    WriteFloatAttribute(element, "ElapsedStateTime", m_elapsedStateTime);
    WriteFloatAttribute(element, "TimeForState", m_timeForState);
    WriteFloatAttribute(element, "CharacteristicDist", m_characteristicDist);
    return true;
}

void NPCMotionController::SyncNode()
{
    Obj::SyncNode();
    if (ServerHost* host = GetServerHost())
        host->DrawCross(m_targetPoint, kControllerCrossHalfSize, kControllerTargetColour);
}
