// Vehicle: the lookups of the three main parts, the state accessors and
// the mode counters.
#include "Server/Objects/Vehicle.h"

#include "Server/Objects/Basket.h"
#include "Server/Objects/Cabin.h"
#include "Server/Objects/Chassis.h"
#include "core/MatrixTransform.h"

#include <algorithm>
#include <cmath>

namespace {

// The slot names, made once: the drive asks for its parts every frame.
struct PartName
{
    static const CStr& Chassis()
    {
        static const CStr name("CHASSIS");
        return name;
    }
    static const CStr& Cabin()
    {
        static const CStr name("CABIN");
        return name;
    }
    static const CStr& Basket()
    {
        static const CStr name("BASKET");
        return name;
    }
};

}  // namespace

// GetPartByName also reaches sub-parts of compound parts, while the own variants below read the
// slot through GetPart. A caller has to choose which of the two it means, and has to expect null
// when there is no chassis.
Chassis* Vehicle::GetChassis() const
{
    return KindCast<Chassis>(GetPartByName(PartName::Chassis()));
}

Cabin* Vehicle::GetCabin() const
{
    return KindCast<Cabin>(GetPartByName(PartName::Cabin()));
}

Basket* Vehicle::GetBasket() const
{
    return KindCast<Basket>(GetPartByName(PartName::Basket()));
}

Chassis* Vehicle::GetOwnChassis() const
{
    return KindCast<Chassis>(GetPart(PartName::Chassis()));
}

Cabin* Vehicle::GetOwnCabin() const
{
    return KindCast<Cabin>(GetPart(PartName::Cabin()));
}

Basket* Vehicle::GetOwnBasket() const
{
    return KindCast<Basket>(GetPart(PartName::Basket()));
}

void Vehicle::SetCabin(VehiclePart* part)
{
    SetPart(PartName::Cabin(), part, false);
}

void Vehicle::SetBasket(VehiclePart* part)
{
    SetPart(PartName::Basket(), part, false);
}

// The vehicle stores no health figure here: the chassis's current value stands for the whole
// vehicle, and a vehicle without a chassis reads as 0.
float Vehicle::GetHealth() const
{
    Chassis* chassis = GetOwnChassis();
    return chassis ? chassis->GetHealth().Value.value : 0.0f;
}

float Vehicle::GetMaxHealth() const
{
    Chassis* chassis = GetOwnChassis();
    return chassis ? chassis->GetHealth().Max.value : 0.0f;
}

float Vehicle::GetFuel() const
{
    Chassis* chassis = GetOwnChassis();
    return chassis ? chassis->GetFuel().Value.value : 0.0f;
}

float Vehicle::GetMaxFuel() const
{
    Chassis* chassis = GetOwnChassis();
    return chassis ? chassis->GetFuel().Max.value : 0.0f;
}

// Hands out the address of the chassis's own range, so a write through it changes the chassis
// directly. The pointer must not outlive the chassis and is null when there is none.
RangeEx* Vehicle::GetHealthRange() const
{
    Chassis* chassis = GetChassis();
    return chassis ? &chassis->GetHealth() : nullptr;
}

RangeEx* Vehicle::GetFuelRange() const
{
    Chassis* chassis = GetChassis();
    return chassis ? &chassis->GetFuel() : nullptr;
}

// A missing chassis counts as exhausted. The margin absorbs small float remainders: 0.0005 left is
// exhausted, 0.01 is not.
bool Vehicle::IsHealthExhausted() const
{
    Chassis* chassis = GetOwnChassis();
    return !chassis || chassis->GetHealth().Value.value <= 0.001f;
}

// Without a cabin the answer is the middle of the 0 to 100 scale, which GetControlFactor turns
// into a neutral 1.0.
float Vehicle::GetControl() const
{
    Cabin* cabin = GetOwnCabin();
    return cabin ? cabin->GetControl() : 50.0f;
}

// Falls linearly as control rises: 0 gives 1.5, 50 gives 1.0 and 100 gives 0.5. Control is clamped
// first, so 130 counts as 100 and the factor stays within 0.5 to 1.5.
float Vehicle::GetControlFactor() const
{
    const float control = std::min(100.0f, std::max(0.0f, GetControl()));
    return 1.5f - control * 0.01f;
}

int Vehicle::GetCabinGadgetSlotCount(const CStr& resourceName) const
{
    Cabin* cabin = GetOwnCabin();
    const CabinPrototypeInfo* info = cabin ? cabin->GetPrototypeInfo() : nullptr;
    return info ? info->GetSlotCount(resourceName) : 0;
}

float Vehicle::GetArmourDurability() const
{
    float sum = 0;
    // The casts give both list elements one type, which a braced list in a range-for needs. A
    // missing part adds 0, so a cabin at 120 without a basket gives 120.
    for (VehiclePart* part : {static_cast<VehiclePart*>(GetOwnCabin()), static_cast<VehiclePart*>(GetOwnBasket())})
        sum += part ? part->GetDurability().Value.value : 0.0f;
    return sum;
}

float Vehicle::GetArmourMaxDurability() const
{
    float sum = 0;
    for (VehiclePart* part : {static_cast<VehiclePart*>(GetOwnCabin()), static_cast<VehiclePart*>(GetOwnBasket())})
        sum += part ? part->GetDurability().Max.value : 0.0f;
    return sum;
}

// The coefficients are added, not averaged: 0.3 on the cabin and 0.2 on the basket give 0.5.
float Vehicle::GetArmourDurCoeff(int damageType) const
{
    float sum = 0;
    for (VehiclePart* part : {static_cast<VehiclePart*>(GetOwnCabin()), static_cast<VehiclePart*>(GetOwnBasket())})
        sum += part ? part->GetDurCoeffForDamageType(damageType) : 0.0f;
    return sum;
}

// An unmatched leave would keep the vehicle in the mode for good: the
// counters stop at 0.
void Vehicle::LeaveStoppage()
{
    m_stoppageMode = std::max(0, m_stoppageMode - 1);
}

void Vehicle::LeaveOilMode()
{
    m_onOilMode = std::max(0, m_onOilMode - 1);
}

void Vehicle::LeaveSmokeScreen()
{
    m_inSmokeScreenMode = std::max(0, m_inSmokeScreenMode - 1);
}

float Vehicle::GetAngleToPoint(const CVector& point) const
{
    const CVector d = point - GetPosition();
    // A point practically at the vehicle has no usable direction. It counts as straight ahead, so
    // IsPointOutsideFrontSector answers false for it.
    if (d.Length() < 0.01f)
        return 0.0f;
    CMatrix inverse;
    // The inverse rotation takes a world direction into the vehicle's frame. The position stays
    // zero because d is already relative to the vehicle.
    inverse.SetFromQuaternionAndPosition(GetRotation().GetInversed(), CVector(0, 0, 0));
    const CVector local = TransformDirection(d * (1.0f / std::sqrt(d.LengthSq() + 1.1920929e-7f)), inverse);
    // Rounding can push z slightly past 1, where acos gives NaN, hence the clamp. As a result the
    // smallest angle returned here is about 0.0014 radians, not 0.
    const float angle = std::acos(std::min(0.999999f, std::max(-0.999999f, local.z)));
    return local.x < 0 ? -angle : angle;
}

// The limit is 30 degrees to either side, a sector of 60 degrees. The angle is measured in three
// dimensions, so a point high above the vehicle can be outside too.
bool Vehicle::IsPointOutsideFrontSector(const CVector& point) const
{
    return std::fabs(GetAngleToPoint(point)) > 0.5235988f;
}
