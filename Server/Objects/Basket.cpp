/*
 * Supplies the basket's run-time class record, whose creation function, like Clone, asserts and
 * returns null, and narrows the stored prototype to the basket's type with a checked cast.
 */
#include "Server/Objects/Basket.h"

#include "core/Assert.h"

namespace {

Object* CreateBasketDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* BasketBase()
{
    return VehiclePart::GetStaticClass();
}

}  // namespace

rtClass Basket::s_rtClass = {"Basket", sizeof(Basket), &CreateBasketDirectly, &BasketBase, -1, nullptr, 0};

Basket::Basket(const BasketPrototypeInfo* info) : VehiclePart(info) {}

Basket::~Basket() = default;

Object* Basket::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

BasketPrototypeInfo* Basket::GetPrototypeInfo() const
{
    return dynamic_cast<BasketPrototypeInfo*>(Obj::GetPrototypeInfo());
}
