#pragma once
// Basket: the vehicle part in the "BASKET" slot. It adds nothing to a part;
// its prototype shapes the vehicle's cargo grid. Made only from its
// prototype; it cannot be cloned.
#include "Server/Objects/BasketPrototypeInfo.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"

class Basket : public VehiclePart
{
    DECLARE_RTCLASS(Basket)
public:
    explicit Basket(const BasketPrototypeInfo* info);
    ~Basket() override;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    // Null when the object's prototype is no basket prototype.
    BasketPrototypeInfo* GetPrototypeInfo() const override;
};
