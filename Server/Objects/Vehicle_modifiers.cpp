// Vehicle: the modifiers that reach the chassis' health and fuel.
#include "Server/Objects/Vehicle.h"

#include "Server/Modifier.h"
#include "Server/Objects/Chassis.h"
#include "core/Log.h"

bool Vehicle::ApplyModifier(const Modifier& modifier)
{
    if (Obj::ApplyModifier(modifier))
        return true;
    const CStr& name = modifier.m_PropertyName;
    const bool health = name == "hp" || name == "maxhp";
    const bool fuel = name == "fuel" || name == "maxfuel";
    if (!health && !fuel)
        return false;
    Chassis* chassis = GetChassis();
    if (!chassis)
    {
        // The loader has reported the missing part already; the modifier is
        // taken so that nobody offers it elsewhere.
        KLOG(LOG_LEVEL_INFO, CStr("Warning: modifier '") + name + "' on " + Describe() + " without a chassis");
        return true;
    }
    RangeEx& range = health ? chassis->GetHealth() : chassis->GetFuel();
    const float reference = range.Max.value;
    if (name == "hp" || name == "fuel")
        range.Value.ApplyModifier(&modifier, reference);
    else
        range.Max.ApplyModifier(&modifier, reference);
    return true;
}
