// Workshop: what it asks and pays for an object, what repairs cost, and the
// durability a price is scaled by.
#include "Server/Objects/Workshop.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Basket.h"
#include "Server/Objects/Cabin.h"
#include "Server/Objects/Chassis.h"
#include "Server/Objects/Gadget.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/Objects/PhysicBodies/VehiclePartPrototypeInfo.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Town.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Objects/Ware.h"
#include "Server/Utils.h"
#include "core/Assert.h"

namespace {

// A maximum below this counts as no durability, which keeps the ratios from dividing by zero.
const float kWorkshopMinMaximum = 0.001f;

// Copies the numbers, so the result does not follow later changes of the range.
TradeDurability WorkshopDurabilityOf(Range& range)
{
    TradeDurability durability;
    durability.value = range.Value.value;
    durability.min = range.Min.value;
    durability.max = range.Max.value;
    return durability;
}

TradeDurability WorkshopFixedDurability(float value, float max)
{
    TradeDurability durability;
    durability.value = value;
    durability.max = max;
    return durability;
}

}  // namespace

// 50 of 200 gives 0.25. The result is not clamped.
float TradeDurability::GetRatio() const
{
    return max < kWorkshopMinMaximum ? 0.0f : value / max;
}

// The missing share times 0.75: 50 of 200 gives 150 / 200 x 0.75 = 0.5625, an intact object 0 and
// one worn down to zero 0.75.
float TradeDurability::GetRepairRatio() const
{
    return max < kWorkshopMinMaximum ? 0.0f : (max - value) / max * 0.75f;
}

float Workshop::GetPriceCoefficient(const Obj* object) const
{
    const Town* town = dynamic_cast<const Town*>(GetParent());
    return town ? town->GetResourceCoeff(object) : 1.0f;
}

// The object works out its own price, with the workshop passed as the coefficient source;
// GetSchwarzCoefficient answers through GetPriceCoefficient.
int Workshop::GetValue(Obj* object)
{
    return object ? object->GetSchwarzFor(this) : 0;
}

int Workshop::GetHalfValue(Obj* object)
{
    return RoundPrice(0.5f * float(GetValue(object)));
}

// HasArticle is asked first because GetArticleSalePrice would create the missing article. Null
// ends in GetValue, which gives 0.
int Workshop::GetSalePrice(Obj* object)
{
    if (!object || !HasArticle(object->GetPrototypeId()))
        return GetValue(object);
    return GetArticleSalePrice(object->GetPrototypeId());
}

// With an article, wear lowers its purchase price: 200 at a durability of 50 of 100 gives 100
// before RoundPrice. Without one half the value is paid, and no durability ratio is applied here.
int Workshop::GetPurchasePrice(Obj* object)
{
    if (!object || !HasArticle(object->GetPrototypeId()))
        return GetHalfValue(object);
    return RoundPrice(GetDurabilityRatio(object) * float(GetArticlePurchasePrice(object->GetPrototypeId())));
}

// Takes the article's price even if there was no article, which adds one for the prototype.
int Workshop::GetWornPurchasePrice(Obj* object)
{
    if (!object)
        return 0;
    return RoundPrice(GetDurabilityRatio(object) * float(GetArticlePurchasePrice(object->GetPrototypeId())));
}

// A vehicle costs the sum of its parts, each rounded on its own, so the total can differ from
// rounding once at the end. Null and anything that is neither vehicle nor part cost 0.
int Workshop::GetRepairPrice(Obj* object)
{
    if (Vehicle* vehicle = dynamic_cast<Vehicle*>(object))
    {
        int sum = 0;
        for (const auto& part : vehicle->GetParts())
            sum += GetRepairPrice(part.second);
        return sum;
    }
    if (VehiclePart* part = dynamic_cast<VehiclePart*>(object))
        return RoundAmount(GetPriceCoefficient(part) * float(part->GetRepairPrice()));
    return 0;
}

// Unrounded and for a single part; unlike GetRepairPrice it does not add up a vehicle's parts.
float Workshop::GetFullRepairPrice(Obj* object)
{
    VehiclePart* part = dynamic_cast<VehiclePart*>(object);
    return part ? GetPriceCoefficient(part) * part->GetFullRepairPrice() : 0.0f;
}

// Priced for the chassis of the player's current vehicle; -1 means there is no such vehicle or
// chassis. A coefficient of 1.2, a unit price of 10 and a repair coefficient of 0.5 give 6.
float Workshop::GetHealthUnitPrice()
{
    IPlayer* player = dynamic_cast<IPlayer*>(g_Player);
    Vehicle* vehicle = dynamic_cast<Vehicle*>(player ? player->GetVehicle() : nullptr);
    if (!vehicle)
        return -1.0f;
    Chassis* chassis = vehicle->GetChassis();
    if (!chassis)
        return -1.0f;
    const VehiclePartPrototypeInfo* info = dynamic_cast<const VehiclePartPrototypeInfo*>(chassis->GetPrototypeInfo());
    const float repair = info ? info->m_repairCoef : 1.0f;
    return GetPriceCoefficient(chassis) * g_GlobalProperties.m_healthUnitPrice * repair;
}

TradeDurability Workshop::GetDurability(Obj* object)
{
    if (Ware* ware = dynamic_cast<Ware*>(object))
        return WorkshopDurabilityOf(ware->GetDurability());
    if (VehiclePart* part = dynamic_cast<VehiclePart*>(object))
        return WorkshopDurabilityOf(part->GetDurability());
    if (Vehicle* vehicle = dynamic_cast<Vehicle*>(object))
    {
        // A missing cabin or basket adds nothing. A cabin at 40 of 100 and a basket at 30 of 50
        // give 70 of 150, so the larger maximum weighs more in the ratio.
        TradeDurability sum;
        if (Cabin* cabin = dynamic_cast<Cabin*>(vehicle->GetPartByName(CStr("CABIN"))))
        {
            sum.value += cabin->GetDurability().Value.value;
            sum.max += cabin->GetDurability().Max.value;
        }
        if (Basket* basket = dynamic_cast<Basket*>(vehicle->GetPartByName(CStr("BASKET"))))
        {
            sum.value += basket->GetDurability().Value.value;
            sum.max += basket->GetDurability().Max.value;
        }
        return sum;
    }
    // 1 of 1 gives a ratio of 1 and a repair ratio of 0, so a gadget counts as unworn.
    if (dynamic_cast<Gadget*>(object))
        return WorkshopFixedDurability(1.0f, 1.0f);
    return TradeDurability();
}

float Workshop::GetDurabilityRatio(Obj* object)
{
    return GetDurability(object).GetRatio();
}

float Workshop::GetDurabilityRepairRatio(Obj* object)
{
    return GetDurability(object).GetRepairRatio();
}

TradeDurability Workshop::GetTradeDurability(Obj* object)
{
    if (!object)
    {
        QEL_ASSERT(object);
        return TradeDurability();
    }
    if (Ware* ware = dynamic_cast<Ware*>(object))
        return WorkshopDurabilityOf(ware->GetDurability());
    if (VehiclePart* part = dynamic_cast<VehiclePart*>(object))
        return WorkshopDurabilityOf(part->GetDurability());
    // Vehicles and gadgets end here too, although GetDurability accepts them.
    QEL_ASSERT(0);
    return TradeDurability();
}
