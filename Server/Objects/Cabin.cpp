/*
 * Keeps a cabin's own copy of the engine numbers and opens four of its values to the property
 * system. The constructor fills the copy from the prototype; after that, property writes change
 * only this cabin. Reads and writes by id go to the live members, while defaults are taken from
 * the prototype. Ids not handled here pass on to VehiclePart, and the property table is chained to
 * that class's table in the same way.
 */
#include "Server/Objects/Cabin.h"

#include "Server/Objects/PropertyIds.h"
#include "core/Assert.h"

namespace {

Object* CreateCabinDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* CabinBase()
{
    return VehiclePart::GetStaticClass();
}

}  // namespace

rtClass Cabin::s_rtClass = {"Cabin", sizeof(Cabin), &CreateCabinDirectly, &CabinBase, -1, nullptr, 0};

PropertyTable Cabin::s_properties(&VehiclePart::s_properties);

// The prototype must not be null, as it is read at once. Control is not copied: with a prototype
// value of 70 the cabin still starts at 50, while its default reads 70.
Cabin::Cabin(const CabinPrototypeInfo* info)
    : VehiclePart(info), m_maxPower(info->m_maxPower), m_maxTorque(info->m_maxTorque), m_maxSpeed(info->m_maxSpeed),
      m_fuelConsumption(info->m_fuelConsumption)
{
}

Cabin::~Cabin() = default;

Object* Cabin::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

CabinPrototypeInfo* Cabin::GetPrototypeInfo() const
{
    return dynamic_cast<CabinPrototypeInfo*>(Obj::GetPrototypeInfo());
}

void Cabin::RegisterPropertyNames()
{
    s_properties.RegisterProperty("MaxTorque", PropertyIds::MaxTorque, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("MaxSpeed", PropertyIds::MaxSpeed, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("FuelConsumption", PropertyIds::FuelConsumption, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("Control", PropertyIds::Control, PROPERTY_SAVE_IF_CHANGED);
}

// Values are stored as given, without the 0 to 100 limit the prototype puts on Control. MaxSpeed
// is in m/s here, not in the km/h of the prototype file: 90 km/h is written as 25.
bool Cabin::SetPropertyById(int id, const AIParam& value)
{
    switch (id)
    {
    case PropertyIds::MaxTorque:
        m_maxTorque = value.AsFloat();
        return true;
    case PropertyIds::MaxSpeed:
        m_maxSpeed = value.AsFloat();
        return true;
    case PropertyIds::FuelConsumption:
        m_fuelConsumption = value.AsFloat();
        return true;
    case PropertyIds::Control:
        m_control = value.AsFloat();
        return true;
    default:
        return VehiclePart::SetPropertyById(id, value);
    }
}

bool Cabin::GetPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case PropertyIds::MaxTorque:
        value.SetFloat(m_maxTorque);
        return true;
    case PropertyIds::MaxSpeed:
        value.SetFloat(m_maxSpeed);
        return true;
    case PropertyIds::FuelConsumption:
        value.SetFloat(m_fuelConsumption);
        return true;
    case PropertyIds::Control:
        value.SetFloat(m_control);
        return true;
    default:
        return VehiclePart::GetPropertyValueById(id, value);
    }
}

// The switch only picks which prototype field to read, and one shared read at the end serves all
// four ids.
bool Cabin::GetDefaultPropertyValueById(int id, AIParam& value)
{
    float CabinPrototypeInfo::*field = nullptr;
    switch (id)
    {
    case PropertyIds::MaxTorque: field = &CabinPrototypeInfo::m_maxTorque; break;
    case PropertyIds::MaxSpeed: field = &CabinPrototypeInfo::m_maxSpeed; break;
    case PropertyIds::FuelConsumption: field = &CabinPrototypeInfo::m_fuelConsumption; break;
    case PropertyIds::Control: field = &CabinPrototypeInfo::m_control; break;
    default: return VehiclePart::GetDefaultPropertyValueById(id, value);
    }
    // The prototype is found only for the ids served here: a save asks for
    // every default, and most are the base classes'.
    const CabinPrototypeInfo* info = GetPrototypeInfo();
    // Zero when the prototype is not a cabin's.
    value.SetFloat(info ? info->*field : 0.0f);
    return true;
}
