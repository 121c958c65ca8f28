/*
 * Reads a ware's prototype values, makes wares from them and works out what a ware is worth.
 * CreateObject passes the prototype to the constructor, which copies the stack size and sets up
 * the durability range. From then on the properties, the modifiers and the price work on the
 * ware's own range, while the default durability and the base price are still asked of the
 * prototype. Whatever does not concern durability is handed to Obj.
 */
#include "Server/Objects/Ware.h"

#include "Server/Modifier.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

bool WarePrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PrototypeInfo::LoadFromXML(doc, element))
        return false;
    // One scratch variable serves both reads. Each field is assigned only when its own read has
    // succeeded, so a "MaxItems" number cannot slip into the base price.
    int value = 0;
    if (ReadIntAttribute(value, element, "MaxItems") && value >= 0)
        m_maxItems = value;
    if (ReadIntAttribute(value, element, "BasePrice") && value >= 0)
        m_basePrice = value;
    ReadFloatAttribute(m_durability, element, "Durability");
    if (ReadFloatAttribute(m_priceDispersion, element, "PriceDispersion"))
        QEL_ASSERT(m_priceDispersion >= 0.0f && m_priceDispersion <= 100.0f);
    XmlGetAttributeString(m_modelFile, element, "ModelFile");
    return true;
}

Obj* WarePrototypeInfo::CreateObject()
{
    return new Ware(this);
}

namespace {

Object* CreateWareDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* WareBase()
{
    return Obj::GetStaticClass();
}

}  // namespace

rtClass Ware::s_rtClass = {"Ware", sizeof(Ware), &CreateWareDirectly, &WareBase, -1, nullptr, 0};

PropertyTable Ware::s_properties(&Obj::s_properties);

// The info is used unchecked and must not be null. A prototype durability of 50 gives a range with
// current value 50, lower bound 0 and maximum 50.
Ware::Ware(const WarePrototypeInfo* info)
    : Obj(info), m_maxItems(info->m_maxItems), m_durability(info->m_durability, 0.0f, info->m_durability)
{
}

Object* Ware::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

WarePrototypeInfo* Ware::GetPrototypeInfo() const
{
    return dynamic_cast<WarePrototypeInfo*>(Obj::GetPrototypeInfo());
}

void Ware::RegisterPropertyNames()
{
    s_properties.RegisterProperty("Durability", PropertyIds::Durability, PROPERTY_SAVE_IF_CHANGED);
}

bool Ware::SetPropertyById(int id, const AIParam& value)
{
    if (id != PropertyIds::Durability)
        return Obj::SetPropertyById(id, value);
    m_durability.Value.Set(value.AsFloat());
    return true;
}

bool Ware::GetPropertyValueById(int id, AIParam& value)
{
    if (id != PropertyIds::Durability)
        return Obj::GetPropertyValueById(id, value);
    value.SetFloat(m_durability.Value.value);
    return true;
}

bool Ware::GetDefaultPropertyValueById(int id, AIParam& value)
{
    if (id != PropertyIds::Durability)
        return Obj::GetDefaultPropertyValueById(id, value);
    const WarePrototypeInfo* info = GetPrototypeInfo();
    // Without a prototype the answer is the default of a freshly built info, which is 1.
    value.SetFloat(info ? info->m_durability : WarePrototypeInfo().m_durability);
    return true;
}

bool Ware::ApplyModifier(const Modifier& modifier)
{
    // A modifier that Obj has taken is not applied again here. False at the end means that neither
    // level knew the property.
    if (Obj::ApplyModifier(modifier))
        return true;
    if (modifier.m_PropertyName != "dur")
        return false;
    m_durability.Value.ApplyModifier(&modifier, m_durability.Max.value);
    return true;
}

bool Ware::CanHaveChild(const rtClass*) const
{
    return false;
}

int Ware::GetSchwarzFor(const Obj* coefficientSource)
{
    const float coefficient = GetSchwarzCoefficient(this, coefficientSource);
    Durability durability;
    durability.m_value = m_durability.Value.value;
    durability.m_max = m_durability.Max.value;
    const WarePrototypeInfo* info = GetPrototypeInfo();
    // Without a prototype the base price is 0. Otherwise the three factors are multiplied before
    // rounding: coefficient 1, ratio 0.5 and base price 200 hand 100 to RoundPrice.
    const unsigned basePrice = info ? info->GetBasePrice() : 0u;
    return RoundPrice(coefficient * durability.GetRatio() * float(basePrice));
}
