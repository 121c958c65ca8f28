/*
 * Keeps a vehicle's health and fuel as bounded values, both starting full from the prototype. A
 * modifier on the health first passes ChassisHealthGuard, which looks up the sender, may raise an
 * attack event and may veto the change. Property access goes by numeric id through three parallel
 * switches that pass unknown ids on to VehiclePart. Saving writes the current values, and loading
 * sets them again within their bounds.
 */
#include "Server/Objects/Chassis.h"

#include "Server/DynamicScene.h"
#include "Server/Modifier.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/ProcessManager.h"
#include "Server/Relationship.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/CheckedAttributes.h"
#include "core/XmlAttributes.h"

namespace {

Object* CreateChassisDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* ChassisBase()
{
    return VehiclePart::GetStaticClass();
}

// Tolerances at or below this count as an attack worth answering.
const float kAttackTolerance = 2.0f;

}  // namespace

rtClass Chassis::s_rtClass = {"Chassis", sizeof(Chassis), &CreateChassisDirectly, &ChassisBase, -1, nullptr, 0};

PropertyTable Chassis::s_properties(&VehiclePart::s_properties);

// The prototype is read without a test, so it must not be null. With a maximum health of 100 the
// chassis starts at 100.
Chassis::Chassis(const ChassisPrototypeInfo* info)
    : VehiclePart(info), m_health(info->m_maxHealth, 0.0f, info->m_maxHealth, 0.0f),
      m_fuel(info->m_maxFuel, 0.0f, info->m_maxFuel, -1.0f)
{
    // The slot only borrows the guard, which is a member and lives and dies with the chassis.
    m_health.ValueModifyGuard.LendFunc(m_healthGuard);
}

Chassis::~Chassis() = default;

Object* Chassis::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

ChassisPrototypeInfo* Chassis::GetPrototypeInfo() const
{
    return dynamic_cast<ChassisPrototypeInfo*>(Obj::GetPrototypeInfo());
}

bool ChassisHealthGuard::operator()(const Modifier* modifier, float* value)
{
    Obj* owner = m_chassis->GetOwnerObj();
    IVehicle* vehicle = dynamic_cast<IVehicle*>(owner);
    // A chassis that is not part of a vehicle takes every change, and nothing is reported.
    if (!vehicle)
        return false;
    Obj* sender = modifier && modifier->m_SenderID != -1 && theObjects
                      ? theObjects->GetEntityByObjId(modifier->m_SenderID)
                      : nullptr;
    // The limit is inclusive: a tolerance of 2.0 between the two sides raises the event, 2.5 does
    // not.
    if (sender && g_Relationship &&
        g_Relationship->GetTolerance(sender->GetBelong(), m_chassis->GetBelong()) <= kAttackTolerance)
    {
        AIParam attacker;
        attacker.SetId(sender->GetId());
        owner->SendEvent(GE_UNDER_ATTACK, 0.0f, attacker, AIParam());
    }
    // Tested after the event above, so a vehicle in god mode still learns that it is under attack
    // although its health stays the same.
    if (vehicle->IsGodMode())
        return true;
    // The value passed in is the proposed health. Going from 80 to 60 with a maximum of 100 gives
    // a drop of 20 and reports 0.2; a repair gives a negative drop and is not reported.
    const float drop = m_chassis->GetHealth().Value.value - *value;
    const float maxHealth = m_chassis->GetHealth().Max.value;
    if (sender && dynamic_cast<IVehicle*>(sender) && sender == DynamicScene::GetPlayerVehicle() &&
        sender->GetBelong() != m_chassis->GetBelong() && drop > 0 && maxHealth > 0)
        OnPlayerAttacksVictim(owner, drop / maxHealth);
    return false;
}

// An id registered here also needs its case in the set, get and default switches below, or it
// falls through to VehiclePart.
void Chassis::RegisterPropertyNames()
{
    s_properties.RegisterProperty("Health", PropertyIds::Health, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("MaxHealth", PropertyIds::MaxHealth, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("Fuel", PropertyIds::Fuel, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("MaxFuel", PropertyIds::MaxFuel, PROPERTY_SAVE_IF_CHANGED);
}

bool Chassis::SetPropertyById(int id, const AIParam& value)
{
    switch (id)
    {
    case PropertyIds::Health:
        m_health.Value.value = value.AsFloat();
        return true;
    case PropertyIds::MaxHealth:
        m_health.Max.Set(value.AsFloat());
        return true;
    case PropertyIds::Fuel:
        m_fuel.Value.value = value.AsFloat();
        return true;
    case PropertyIds::MaxFuel:
        m_fuel.Max.Set(value.AsFloat());
        return true;
    default:
        return VehiclePart::SetPropertyById(id, value);
    }
}

bool Chassis::GetPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case PropertyIds::Health:
        value.SetFloat(m_health.Value.value);
        return true;
    case PropertyIds::MaxHealth:
        value.SetFloat(m_health.Max.value);
        return true;
    case PropertyIds::Fuel:
        value.SetFloat(m_fuel.Value.value);
        return true;
    case PropertyIds::MaxFuel:
        value.SetFloat(m_fuel.Max.value);
        return true;
    default:
        return VehiclePart::GetPropertyValueById(id, value);
    }
}

bool Chassis::GetDefaultPropertyValueById(int id, AIParam& value)
{
    // The current value and its maximum share one default, because a new chassis starts full.
    float ChassisPrototypeInfo::*field = nullptr;
    switch (id)
    {
    case PropertyIds::Health:
    case PropertyIds::MaxHealth: field = &ChassisPrototypeInfo::m_maxHealth; break;
    case PropertyIds::Fuel:
    case PropertyIds::MaxFuel: field = &ChassisPrototypeInfo::m_maxFuel; break;
    default: return VehiclePart::GetDefaultPropertyValueById(id, value);
    }
    // The prototype is found only for the ids served here: a save asks for
    // every default, and most are the base classes'.
    const ChassisPrototypeInfo* info = GetPrototypeInfo();
    // Without a prototype the default is 0, and the id still counts as served.
    value.SetFloat(info ? info->*field : 0.0f);
    return true;
}

bool Chassis::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehiclePart::LoadRuntimeFromXML(doc, element))
        return false;
    // Set holds a number to the value's bounds; a text that is no number
    // has none to hold.
    float value = m_health.Value.value;
    if (ReadFiniteFloat(value, element, "Health", "Chassis"))
        m_health.Value.Set(value);
    // Refilled from the fuel, so that the health read above cannot carry over into it.
    value = m_fuel.Value.value;
    if (ReadFiniteFloat(value, element, "Fuel", "Chassis"))
        m_fuel.Value.Set(value);
    return true;
}

bool Chassis::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehiclePart::SaveRuntimeToXML(doc, element))
        return false;
    // The maxima are not written here. On loading, the saved numbers are held to whatever bounds
    // the chassis has by then.
    WriteFloatAttribute(element, "Health", m_health.Value.value);
    WriteFloatAttribute(element, "Fuel", m_fuel.Value.value);
    return true;
}
