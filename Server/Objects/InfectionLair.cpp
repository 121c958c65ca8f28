// InfectionLair and its prototype info.
#include "Server/Objects/InfectionLair.h"

#include "core/Assert.h"

namespace {

// Stands in the class record as its creation function; lairs are made by the prototype's
// CreateObject, which has the info the constructor needs.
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

bool InfectionLairPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    // The settlement's keys load first, so the box set below replaces whatever kind they left.
    if (!SettlementPrototypeInfo::LoadFromXML(doc, element))
        return false;
    // Without a kind of its own the body would be asserted at every lair.
    SetCollisionKind(SIMPLE_COLLISION_BOX);
    return true;
}

Obj* InfectionLairPrototypeInfo::CreateObject()
{
    return new InfectionLair(this);
}

// The base is given as a function, so this record does not depend on the settlement's being
// initialised earlier.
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
    // Gives null if the prototype is of another type.
    return dynamic_cast<InfectionLairPrototypeInfo*>(Obj::GetPrototypeInfo());
}
