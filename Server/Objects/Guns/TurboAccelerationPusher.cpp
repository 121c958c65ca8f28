/*
 * A shot here launches nothing: Fire finds the vehicle carrying the gun and hands it the boost
 * time and factor loaded into the prototype.
 */
#include "Server/Objects/Guns/TurboAccelerationPusher.h"

#include "Server/Objects/Guns/ShellClassRecord.h"
#include "Server/Objects/Vehicle.h"
#include "core/XmlAttributes.h"

IMPLEMENT_PROTOTYPE_ONLY_RTCLASS(TurboAccelerationPusher, Gun)

bool TurboAccelerationPusherPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!GunPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_accelerationValue, element, "AccelerationValue");
    ReadFloatAttribute(m_accelerationTime, element, "AccelerationTime");
    return true;
}

Obj* TurboAccelerationPusherPrototypeInfo::CreateObject()
{
    return new TurboAccelerationPusher(this);
}

TurboAccelerationPusher::TurboAccelerationPusher(const TurboAccelerationPusherPrototypeInfo* info) : Gun(info) {}

TurboAccelerationPusher::~TurboAccelerationPusher() = default;

// The shot is counted before the vehicle is looked up, so it counts even when there is nothing to
// boost.
void TurboAccelerationPusher::Fire()
{
    CountShotStatistics();
    Vehicle* vehicle = dynamic_cast<Vehicle*>(FindCarrierVehicle());
    const TurboAccelerationPusherPrototypeInfo* info =
        static_cast<const TurboAccelerationPusherPrototypeInfo*>(GetPrototypeInfo());
    // Time goes first and the factor second; both are floats, so swapping them would still
    // compile.
    if (vehicle && info)
        vehicle->SetTurboThrottle(info->m_accelerationTime, info->m_accelerationValue);
}
