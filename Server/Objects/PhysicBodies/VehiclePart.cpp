// VehiclePart: construction and destruction, the class, the properties,
// modifiers and prices, the splash and the debug dump.
#include "Server/Objects/PhysicBodies/VehiclePart.h"

#include "Server/Modifier.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/GeomBox.h"
#include "core/GeomTransform.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "scene/SceneGraph.h"
#include "scene/SgNode.h"

#include <algorithm>
#include <cmath>

namespace {

// Fills the create slot of the class record. A part needs its prototype record, so
// VehiclePartPrototypeInfo::CreateObject makes it instead.
Object* CreateVehiclePartDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* VehiclePartBase()
{
    return PhysicBody::GetStaticClass();
}

// The sides of the box the part is massed as. No records count as a zero size, and a vector
// shorter than 0.001 becomes a 0.1 cube, so a prototype without sizes still gives a box with
// volume.
CVector FirstRecordSize(const VehiclePartPrototypeInfo* info)
{
    const CVector size = info->m_geomInfos.empty() ? CVector(0, 0, 0) : info->m_geomInfos.front().m_sizes;
    return size.Length() < 0.001f ? CVector(0.1f, 0.1f, 0.1f) : size;
}

// Copies the value and maximum out of the range, so that the price methods can use the ratio
// arithmetic of Durability.
Durability DurabilityOf(const Range& range)
{
    Durability d;
    d.m_value = range.Value.value;
    d.m_max = range.Max.value;
    return d;
}

}  // namespace

rtClass VehiclePart::s_rtClass = {"VehiclePart", sizeof(VehiclePart), &CreateVehiclePartDirectly, &VehiclePartBase,
                                  -1, nullptr, 0};

PropertyTable VehiclePart::s_properties(&Obj::s_properties);

VehiclePart::VehiclePart(const VehiclePartPrototypeInfo* info)
    : PhysicBody(info), m_price(float(info->m_price)), m_durability(info->m_durability, 0.0f, info->m_durability),
      m_blowEffect(info->m_blowEffect)
{
    // The range got its starting numbers in the initializer list, before these slots were filled,
    // so construction itself does not run UpdateEffects. Both callables are members of this part,
    // which is why the slots only borrow them.
    m_durability.OnValueChanged.LendFunc(m_durabilityHeard);
    m_durability.ValueModifyGuard.LendFunc(m_durabilityGuard);
    std::copy(info->m_durCoeffsForDamageTypes, info->m_durCoeffsForDamageTypes + 4, m_durCoeffsForDamageTypes);
    const CVector size = FirstRecordSize(info);
    CreateGeoms(info->m_geomInfos);
    // The mass is that of a box with the first record's sides, whatever shapes CreateGeoms made
    // from the records.
    dMassSetBoxTotal(&m_mass, info->m_mass, size.x, size.y, size.z);
    m_groups.reserve(info->m_groupsHealth.size());
    // Groups start at full health and keep the order of the prototype's list, which is the order
    // of the model's mesh groups. A group index therefore means the same in all three.
    for (float health : info->m_groupsHealth)
    {
        GroupHealth group;
        group.MaxHealth = group.Health = health;
        m_groups.push_back(group);
    }
}

VehiclePart::~VehiclePart()
{
    if (m_splashNode)
        EndEffectNode(m_splashNode);
    delete m_passToAnotherMapData;
    // Has to run before the map is cleared, while the pointers to the decal nodes are still there.
    // Clearing the map afterwards drops pointers only.
    DeleteLooseNodes();
    m_decalNodes.clear();
}

Object* VehiclePart::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

// Null when the prototype is missing or of another type, so the result has to be tested before
// use, as the methods below do.
VehiclePartPrototypeInfo* VehiclePart::GetPrototypeInfo() const
{
    return dynamic_cast<VehiclePartPrototypeInfo*>(Obj::GetPrototypeInfo());
}

// The guard lent in the constructor points to this virtual method, so an override in a derived
// class is reached without lending anything again.
bool VehiclePart::FilterDurabilityModifier(const Modifier*, float*)
{
    return false;
}

// ---- properties

void VehiclePart::RegisterPropertyNames()
{
    // Saving only what changed needs a default to compare with. An id registered here therefore
    // needs a case in GetDefaultPropertyValueById as well as in the setter and getter below.
    s_properties.RegisterProperty("Durability", PropertyIds::Durability, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("MaxDurability", PropertyIds::MaxDurability, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("Price", PropertyIds::Price, PROPERTY_SAVE_IF_CHANGED);
}

bool VehiclePart::SetPropertyById(int id, const AIParam& value)
{
    switch (id)
    {
    // A plain store into the float bypasses the slots filled in the constructor: the guard is not
    // asked and UpdateEffects does not run. The other two cases go through Set.
    case PropertyIds::Durability:
        // A saved value comes back as it was, past any bound.
        m_durability.Value.value = value.AsFloat();
        return true;
    case PropertyIds::MaxDurability:
        m_durability.Max.Set(value.AsFloat());
        return true;
    case PropertyIds::Price:
        m_price.Set(value.AsFloat());
        return true;
    default:
        return PhysicBody::SetPropertyById(id, value);
    }
}

bool VehiclePart::GetPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case PropertyIds::Durability:
        value.SetFloat(m_durability.Value.value);
        return true;
    case PropertyIds::MaxDurability:
        value.SetFloat(m_durability.Max.value);
        return true;
    case PropertyIds::Price:
        value.SetFloat(m_price.value);
        return true;
    default:
        return PhysicBody::GetPropertyValueById(id, value);
    }
}

bool VehiclePart::GetDefaultPropertyValueById(int id, AIParam& value)
{
    // The prototype is found only for the ids served here: a save asks for
    // every default, and most are the base classes'.
    switch (id)
    {
    // Both ids share one default because the constructor starts the value and the maximum at the
    // same prototype durability.
    case PropertyIds::Durability:
    case PropertyIds::MaxDurability:
    {
        const VehiclePartPrototypeInfo* info = GetPrototypeInfo();
        value.SetFloat(info ? info->m_durability : 0.0f);
        return true;
    }
    case PropertyIds::Price:
    {
        const VehiclePartPrototypeInfo* info = GetPrototypeInfo();
        value.SetFloat(info ? float(info->m_price) : 0.0f);
        return true;
    }
    default:
        return PhysicBody::GetDefaultPropertyValueById(id, value);
    }
}

bool VehiclePart::ApplyModifier(const Modifier& modifier)
{
    // The base classes go first, so a property name they accept never reaches the comparisons
    // below.
    if (PhysicBody::ApplyModifier(modifier))
        return true;
    if (modifier.m_PropertyName == "price")
    {
        const VehiclePartPrototypeInfo* info = GetPrototypeInfo();
        m_price.ApplyModifier(&modifier, info ? float(info->m_price) : 0.0f);
        return true;
    }
    if (modifier.m_PropertyName == "dur")
    {
        // The reference is the maximum at the moment of the call, so the order in which modifiers
        // to the maximum and to the value are applied matters.
        m_durability.Value.ApplyModifier(&modifier, m_durability.Max.value);
        return true;
    }
    return false;
}

void VehiclePart::OnAffixesApplied()
{
    m_durability.Value.Set(m_durability.Max.value);
}

// ---- prices

int VehiclePart::GetRepairPrice() const
{
    // A maximum near zero gives no meaningful ratio, so such a part costs nothing to repair.
    if (m_durability.Max.value < 0.001f)
        return 0;
    const VehiclePartPrototypeInfo* info = GetPrototypeInfo();
    const float coefficient = info ? info->m_repairCoef : 1.0f;
    // The price counts as at least 1 here, so a part priced at 0 is charged as if it cost 1.
    return RoundAmount(DurabilityOf(m_durability).GetRepairRatio() * coefficient * std::max(1.0f, m_price.value));
}

float VehiclePart::GetFullRepairPrice() const
{
    const VehiclePartPrototypeInfo* info = GetPrototypeInfo();
    const float max = m_durability.Max.value;
    if (max < 0.001f || !info)
        return 0;
    // (max - 1) / max is the share missing when one point of durability is left; the current value
    // plays no part. With a maximum of 100, a repair coefficient of 1 and a price of 1000 this is
    // 0.99 * 0.75 * 1000 = 742.5, not rounded.
    return (max - 1.0f) / max * 0.75f * info->m_repairCoef * m_price.value;
}

int VehiclePart::GetSchwarzFor(const Obj* coefficientSource)
{
    const float coefficient = GetSchwarzCoefficient(this, coefficientSource);
    return RoundPrice(coefficient * DurabilityOf(m_durability).GetRatio() * m_price.value);
}

float VehiclePart::GetDurCoeffForDamageType(int type) const
{
    return type >= 0 && type < 4 ? m_durCoeffsForDamageTypes[type] : 0.0f;
}

float VehiclePart::GetGroupHealth(int group) const
{
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one. An index out of range gives 0, the same answer as for a group whose health is gone.
    return group >= 0 && size_t(group) < m_groups.size() ? m_groups[size_t(group)].Health : 0.0f;
}

CVector VehiclePart::GetSize() const
{
    const Geom* inner = m_geoms.empty() ? nullptr : m_geoms.front()->GetInner();
    // The geom class is compared before the cast, so a first geom of another shape counts as no
    // box.
    const GeomBox* box = inner && inner->GetClass() == dBoxClass ? static_cast<const GeomBox*>(inner) : nullptr;
    if (!box)
    {
        KLOG(LOG_LEVEL_INFO, "GetSize or empty node");
        return CVector(0, 0, 0);
    }
    return box->GetLengths();
}

// ---- update and dump

void VehiclePart::Update(float frameTime, int updateMode)
{
    PhysicBody::Update(frameTime, updateMode);
    // The flag is tested before it is cleared below. A part touched by water in one frame but not
    // in the next keeps its splash through the first update and ends it in the second.
    if (!m_inWater && m_splashNode)
        EndEffectNode(m_splashNode);
    // Cleared on each update, so the water collision has to call SetInWater again before the next
    // one to keep the splash alive.
    m_inWater = false;
}

void VehiclePart::DumpToXml(XmlDocument* doc, XmlNode* element)
{
    PhysicBody::DumpToXml(doc, element);
    if (!doc || !element)
        return;
    WriteStringAttribute(element, "PartName", m_partName);
    const CVector size = GetSize();
    // Three decimals per side, separated by spaces: sides of 1, 2.5 and 0.3333 are written as
    // "1.000 2.500 0.333".
    element->SetAttribute("Size", StrFormat("%.3f %.3f %.3f", size.x, size.y, size.z).c_str());
}
