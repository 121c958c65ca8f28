// InfectionLair and its prototype info.
#include "Server/Objects/InfectionLair.h"

#include "core/Assert.h"

namespace {

Object* CreateInfectionLairDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* InfectionLairBase()
{
    return Settlement::GetStaticClass();
}

}  // namespace

Obj* InfectionLairPrototypeInfo::CreateObject()
{
    return new InfectionLair(this);
}

rtClass InfectionLair::s_rtClass = {"InfectionLair", sizeof(InfectionLair), &CreateInfectionLairDirectly,
                                    &InfectionLairBase, -1, nullptr, 0};

InfectionLair::InfectionLair(const InfectionLairPrototypeInfo* info) : Settlement(info) {}

InfectionLair::~InfectionLair() = default;

Object* InfectionLair::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

InfectionLairPrototypeInfo* InfectionLair::GetPrototypeInfo() const
{
    return dynamic_cast<InfectionLairPrototypeInfo*>(Obj::GetPrototypeInfo());
}
