/*
 * Implements a prefab that may remove itself while loading, by a random draw against its
 * probability. The value starts from the prototype, can be replaced through the property functions
 * or while the base class loads, and is read for the draw only at the end of LoadFromXML.
 */
#include "Server/Objects/Barricade.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/PropertyIds.h"
#include "core/Assert.h"
#include "core/Random.h"
#include "core/XmlAttributes.h"

bool BarricadePrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!ObjPrefabPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_probability, element, "Probability");
    return true;
}

bool BarricadePrototypeInfo::CopyFrom(const PrototypeInfo& other)
{
    const BarricadePrototypeInfo* source = dynamic_cast<const BarricadePrototypeInfo*>(&other);
    if (!source)
        return PrototypeInfo::CopyFrom(other);
    // Assigns the whole object, so a field added to the class is copied without a change here.
    if (source != this)
        *this = *source;
    return true;
}

Obj* BarricadePrototypeInfo::CreateObject()
{
    return new Barricade(this);
}

namespace {

// The generator's 0 .. 32767 onto [0, 1].
const float kDrawScale = 0.000030518509f;

Object* CreateBarricadeDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* BarricadeBase()
{
    return ObjPrefab::GetStaticClass();
}

}  // namespace

rtClass Barricade::s_rtClass = {"Barricade", sizeof(Barricade), &CreateBarricadeDirectly, &BarricadeBase, -1,
                                nullptr, 0};

PropertyTable Barricade::s_properties(&SimplePhysicObj::s_properties);

// Without a prototype the probability is 1, which no draw exceeds.
Barricade::Barricade(const BarricadePrototypeInfo* info)
    : ObjPrefab(info), m_probability(info ? info->m_probability : 1.0f, 0.0f, 1.0f)
{
}

Barricade::~Barricade() {}

Object* Barricade::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

BarricadePrototypeInfo* Barricade::GetPrototypeInfo() const
{
    return dynamic_cast<BarricadePrototypeInfo*>(Obj::GetPrototypeInfo());
}

void Barricade::RegisterPropertyNames()
{
    s_properties.RegisterProperty("Probability", PropertyIds::Probability, PROPERTY_SAVE_IF_CHANGED);
}

bool Barricade::SetPropertyById(int id, const AIParam& value)
{
    if (id != PropertyIds::Probability)
        return ObjPrefab::SetPropertyById(id, value);
    m_probability.Value.Set(value.AsFloat());
    return true;
}

bool Barricade::GetPropertyValueById(int id, AIParam& value)
{
    if (id != PropertyIds::Probability)
        return ObjPrefab::GetPropertyValueById(id, value);
    value.SetFloat(m_probability.Value.value);
    return true;
}

bool Barricade::GetDefaultPropertyValueById(int id, AIParam& value)
{
    if (id != PropertyIds::Probability)
        return ObjPrefab::GetDefaultPropertyValueById(id, value);
    // The default is a fixed 1, not the prototype's value: a barricade from a prototype with 0.5
    // already differs from it.
    value.SetFloat(1.0f);
    return true;
}

bool Barricade::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!ObjPrefab::LoadFromXML(doc, element))
        return false;
    // In this mode the draw is skipped, so loading does not remove the barricade by chance.
    if (IsFullSaveMode())
        return true;
    const float draw = float(EngineRand()) * kDrawScale;
    // At probability 0.5 a generator value of 16383 gives 0.49998 and the barricade stays, while
    // 16384 gives 0.50002 and it goes. Because the test is strict, a draw of 0 keeps it even at
    // probability 0. Loading reports true either way.
    if (draw > m_probability.Value.value)
        Remove();
    return true;
}
