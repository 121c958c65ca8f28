// Affixes: applying a modification to an object's float property.
#include "Server/Affix.h"

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/PropertyIds.h"
#include "core/Log.h"
#include "core/Random.h"

#include <cmath>

namespace {

// The current value that follows a maximum: the partner of MaxDurability
// is Durability, that of MaxHealth is Health; -1 for none.
int LinkedPropertyId(int id)
{
    if (id == PropertyIds::MaxDurability)
        return PropertyIds::Durability;
    if (id == PropertyIds::MaxHealth)
        return PropertyIds::Health;
    return -1;
}

bool IsRefusedBySingleChargeGun(const CStr& property, Obj* object)
{
    if (property != "FiringRate" && property != "ReChargingTime")
        return false;
    const IGun* gun = dynamic_cast<const IGun*>(object);
    return gun && gun->GetChargeSize() == 1;
}

AIParam FloatValue(float value)
{
    AIParam param;
    param.SetFloat(value);
    return param;
}

}  // namespace

bool AffixModification::Apply(const Affix& affix, Obj* object) const
{
    if (!object || IsRefusedBySingleChargeGun(m_propertyName, object))
        return false;
    const int id = object->GetPropertyId(m_propertyName.c_str());
    if (id == -1)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: attempt to apply affix '" + affix.m_name + "' for property '" + m_propertyName +
                                  "' of " + object->Describe());
        return false;
    }
    const AIParam defaultValue = object->GetDefaultPropertyById(id);
    if (defaultValue.GetType() != AIPARAM_FLOAT)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: attempt to apply affix '" + affix.m_name + "' to non-float property '" +
                                  m_propertyName + "' of " + object->Describe());
        return false;
    }
    const float current = object->GetPropertyById(id).AsFloat();
    const float share = m_min + (m_max - m_min) * float(EngineRand()) / float(ENGINE_RAND_MAX);
    // A share of the prototype's value, not of the current one: several
    // affixes add up.
    const float value = current + defaultValue.AsFloat() * share;
    const int partner = LinkedPropertyId(id);
    if (partner != -1 && std::fabs(current) > 0.00001f)
    {
        // The current value keeps its ratio to the maximum.
        const float partnerValue = object->GetPropertyById(partner).AsFloat();
        object->SetPropertyById(partner, FloatValue(value * (partnerValue / current)));
    }
    object->SetPropertyById(id, FloatValue(value));
    return true;
}
