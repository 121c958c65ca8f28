/*
 * Reads a gadget's list of property changes from XML and puts them on, or takes them off, a
 * vehicle, its parts and its guns. The prototype info splits the list and lets GadgetModification
 * turn each entry into a target, a property and a value; the gadget object itself adds only its
 * slot number and passes its calls on to that shared list. A vehicle gets its own changes first,
 * then each named part is offered the changes aimed at parts and guns. Taking off runs the same
 * path with the value's sign reversed, so each putting on must be matched by one taking off.
 */
#include "Server/Objects/Gadget.h"

#include "Server/Objects/Base/ComplexPhysicObj.h"
#include "Server/Objects/Guns/CompoundGun.h"
#include "Server/Objects/Guns/CompoundGunPrototypeInfo.h"
#include "Server/Objects/Guns/Gun.h"
#include "Server/Objects/Guns/GunPrototypeInfo.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/ResourceManager.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// These separate the tokens inside one entry; LoadFromXML has already cut the list into entries at
// the semicolons.
const char kGadgetTokenDelimiters[] = "(), ;\t";
// The result of StrToFiringType that Parse takes as a name it does not know. Parse only warns
// about it, and the entry is kept.
const int kGadgetUnknownFiringType = 13;

}  // namespace

float StringToFloat(const CStr& text)
{
    if (text.empty())
        return 0.0f;
    // Reading stops at the first character that does not fit, so "12abc" gives 12, while "abc"
    // converts nothing and gives 0.
    float value = 0.0f;
    if (std::sscanf(text.c_str(), "%f", &value) != 1)
        return 0.0f;
    return value;
}

// ---- GadgetModification

void GadgetModification::Parse(const CStr& entry, const PrototypeInfo* owner)
{
    *this = GadgetModification();
    std::vector<CStr> tokens;
    // The splitter is handed a pointer to its text, so it works on a copy and the caller's entry
    // stays as it is.
    CStr text = entry;
    CStr::SplitByDelimiters(&text, tokens, kGadgetTokenDelimiters);
    QEL_ASSERT(tokens.size() == 3 || tokens.size() == 4);
    // Too short to name a target, a property and a value: nothing to read.
    if (tokens.size() < 3)
        return;
    CStr valueToken;
    // The token count picks the operation: "VEHICLE MaxHealth += 50" has four tokens and adds 50,
    // "VEHICLE MaxHealth 10" has three and means 10 percent.
    if (tokens.size() == 4)
    {
        const CStr PLUS("+=");
        QEL_ASSERT(tokens[ 2 ] == PLUS);
        m_operation = OPERATION_ADD;
        valueToken = tokens[3];
    }
    else
    {
        m_operation = OPERATION_PERCENT;
        valueToken = tokens[2];
    }
    const CStr& target = tokens[0];
    const int resource = g_ResourceManager ? g_ResourceManager->GetResourceId(target) : -1;
    // The order settles which meaning a name gets: the word VEHICLE wins over a resource of that
    // name, and a resource wins over a firing type. Without a resource manager a name other than
    // VEHICLE is read as a firing type.
    if (target == "VEHICLE")
        m_targetKind = TARGET_VEHICLE;
    else if (resource != -1)
    {
        m_targetKind = TARGET_RESOURCE_TYPE;
        m_resourceType = resource;
    }
    else
    {
        m_targetKind = TARGET_FIRING_TYPE;
        m_firingType = StrToFiringType(target);
        if (m_firingType == kGadgetUnknownFiringType)
            KLOG(LOG_LEVEL_INFO, "Warning: Unknown firing type: '" + target + "' for " +
                                     (owner ? owner->Describe() : CStr()));
    }
    m_property = tokens[1];
    // A percentage is stored as a fraction, so "15" becomes 0.15. An added amount stays text until
    // ApplyTo asks for it as a float.
    if (m_operation == OPERATION_PERCENT)
        m_value.SetFloat(StringToFloat(valueToken) * 0.01f);
    else
        m_value.SetString(valueToken);
}

bool GadgetModification::ApplyTo(Obj* object, bool apply) const
{
    if (!object)
        return false;
    const int id = object->GetPropertyId(m_property.c_str());
    if (id == -1)
    {
        KLOG(LOG_LEVEL_ERROR,
             "Error: attempt to apply gadget for property '" + m_property + "' of " + object->Describe());
        return false;
    }
    // The default value's type decides whether the property counts as a float; percentages are
    // also reckoned from this value.
    const AIParam defaultValue = object->GetDefaultPropertyById(id);
    if (defaultValue.GetType() != AIPARAM_FLOAT)
    {
        KLOG(LOG_LEVEL_ERROR,
             "Error: attempt to apply gadget to non-float property '" + m_property + "' of " + object->Describe());
        return false;
    }
    // A change of a maximum also moves the current value that belongs to it; pair is that value's
    // id, or -1 when the property has none.
    int pair = -1;
    if (id == PropertyIds::MaxDurability)
        pair = PropertyIds::Durability;
    else if (id == PropertyIds::MaxHealth)
        pair = PropertyIds::Health;

    float x = m_value.AsFloat();
    // Taking off is the same sum with the opposite sign.
    if (!apply)
        x = -x;
    AIParam written;
    if (m_operation == OPERATION_ADD)
    {
        // The current value moves by the same amount as its maximum: adding 50 to 100 of 200 gives
        // 150 of 250, and taking it off gives 100 of 200 again.
        if (pair != -1)
        {
            written.SetFloat(object->GetPropertyById(pair).AsFloat() + x);
            object->SetPropertyById(pair, written);
        }
        written.SetFloat(object->GetPropertyById(id).AsFloat() + x);
        object->SetPropertyById(id, written);
        return true;
    }
    const float old = object->GetPropertyById(id).AsFloat();
    // Because the step is a share of the default, gadgets add up and can leave in any order: with
    // a default of 200, 10 and 20 percent give 200 + 20 + 40 = 260.
    const float now = defaultValue.AsFloat() * x + old;
    // The current value keeps its share of the maximum.
    if (pair != -1 && std::fabs(old) > 0.00001f)
    {
        // Durability 100 of 200 with 10 percent more becomes 220 x (100 / 200) = 110, and taking
        // it off gives 200 x (110 / 220) = 100. A maximum near zero skips this step, as the
        // division would have no usable result.
        written.SetFloat(now * (object->GetPropertyById(pair).AsFloat() / old));
        object->SetPropertyById(pair, written);
    }
    written.SetFloat(now);
    object->SetPropertyById(id, written);
    return true;
}

// ---- GadgetPrototypeInfo

bool GadgetPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PrototypeInfo::LoadFromXML(doc, element))
        return false;
    CStr list;
    if (XmlGetAttributeString(list, element, "Modifications"))
    {
        std::vector<CStr> entries;
        CStr::SplitByDelimiters(&list, entries, ";");
        for (const CStr& entry : entries)
        {
            GadgetModification modification;
            modification.Parse(entry, this);
            // An entry too short to read was reported and adds nothing.
            if (!modification.m_property.empty())
                m_modifications.push_back(modification);
        }
    }
    int value = 0;
    // A negative price is ignored, because GetBasePrice casts m_price to unsigned and -1 would
    // turn into a huge price.
    if (ReadIntAttribute(value, element, "Price") && value >= 0)
        m_price = value;
    XmlGetAttributeString(m_modelFile, element, "ModelFile");
    ReadIntAttribute(m_skinNum, element, "SkinNum");
    return true;
}

Obj* GadgetPrototypeInfo::CreateObject()
{
    return new Gadget(this);
}

bool GadgetPrototypeInfo::ApplyToVehicle(Obj* vehicle, bool apply)
{
    if (!vehicle)
        return false;
    for (const GadgetModification& modification : m_modifications)
    {
        if (modification.m_targetKind != GadgetModification::TARGET_VEHICLE)
            continue;
        if (!modification.ApplyTo(vehicle, apply))
        {
            KLOG(LOG_LEVEL_ERROR, "Error: could not apply gadget '" + m_name + "' to " + vehicle->Describe());
            return false;
        }
    }
    // An object that is not a ComplexPhysicObj has no named parts to visit. The results for the
    // parts are not looked at, so one failing part neither stops the others nor turns the answer
    // to false.
    if (ComplexPhysicObj* complex = dynamic_cast<ComplexPhysicObj*>(vehicle))
        for (const CStr& name : complex->GetPartNames())
            ApplyToPart(complex->GetPartByName(name), apply);
    return true;
}

// A change that does not match the part is passed over and is no failure; false comes only from a
// null part or from a matching change that could not be made. Changes aimed at the vehicle match
// neither branch, so the whole list can be walked for each part.
bool GadgetPrototypeInfo::ApplyToPart(Obj* part, bool apply)
{
    if (!part)
        return false;
    const PrototypeInfo* partInfo = part->GetPrototypeInfo();
    for (const GadgetModification& modification : m_modifications)
    {
        Obj* failed = nullptr;
        if (modification.m_targetKind == GadgetModification::TARGET_RESOURCE_TYPE)
        {
            const int type = partInfo ? partInfo->m_resourceType : -1;
            // IsKindOf is asked instead of comparing ids, so a change can name a general resource
            // type and reach parts of its more special types.
            if (type != -1 && g_ResourceManager && g_ResourceManager->IsKindOf(type, modification.m_resourceType) &&
                !modification.ApplyTo(part, apply))
                failed = part;
        }
        else if (modification.m_targetKind == GadgetModification::TARGET_FIRING_TYPE)
        {
            if (Gun* gun = dynamic_cast<Gun*>(part))
            {
                const GunPrototypeInfo* info = gun->GetPrototypeInfo();
                if (info && info->m_firingType == modification.m_firingType && !modification.ApplyTo(gun, apply))
                    failed = gun;
            }
            else if (CompoundGun* compound = dynamic_cast<CompoundGun*>(part))
            {
                const CompoundGunPrototypeInfo* info = compound->GetPrototypeInfo();
                // The compound gun's own firing type decides, and then the change goes to each
                // member gun without looking at the member's type.
                if (info && info->GetFiringType() == modification.m_firingType)
                    for (Gun* member : compound->GetGuns())
                        if (!modification.ApplyTo(member, apply))
                        {
                            failed = member;
                            break;
                        }
            }
        }
        if (failed)
        {
            KLOG(LOG_LEVEL_ERROR, "Error: could not apply gadget '" + m_name + "' to " + failed->Describe());
            return false;
        }
    }
    return true;
}

// ---- Gadget

namespace {

// Fills the creator's place in the class record; a gadget without a prototype info would have no
// changes to apply, so this asserts and gives null.
Object* CreateGadgetDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* GadgetBase()
{
    return Obj::GetStaticClass();
}

}  // namespace

rtClass Gadget::s_rtClass = {"Gadget", sizeof(Gadget), &CreateGadgetDirectly, &GadgetBase, -1, nullptr, 0};

// Chained to Obj's table, so the base properties are still found beside SlotNum.
PropertyTable Gadget::s_properties(&Obj::s_properties);

Gadget::Gadget(const GadgetPrototypeInfo* info) : Obj(info), m_slotNum(-1)
{
}

Gadget::~Gadget() = default;

Object* Gadget::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

GadgetPrototypeInfo* Gadget::GetPrototypeInfo() const
{
    return dynamic_cast<GadgetPrototypeInfo*>(Obj::GetPrototypeInfo());
}

void Gadget::RegisterPropertyNames()
{
    s_properties.RegisterProperty("SlotNum", PropertyIds::SlotNum, PROPERTY_SAVE_IF_CHANGED);
}

bool Gadget::SetPropertyById(int id, const AIParam& value)
{
    if (id != PropertyIds::SlotNum)
        return Obj::SetPropertyById(id, value);
    m_slotNum = value.AsInt();
    return true;
}

bool Gadget::GetPropertyValueById(int id, AIParam& value)
{
    if (id != PropertyIds::SlotNum)
        return Obj::GetPropertyValueById(id, value);
    value.SetId(m_slotNum);
    return true;
}

bool Gadget::GetDefaultPropertyValueById(int id, AIParam& value)
{
    if (id != PropertyIds::SlotNum)
        return Obj::GetDefaultPropertyValueById(id, value);
    // The same -1 the constructor sets, so a gadget that is not installed counts as unchanged for
    // a property saved only when changed.
    value.SetId(-1);
    return true;
}

void Gadget::ApplyTo(Obj* vehicle, bool apply)
{
    // Without a prototype info of the right type there is no list, and the call does nothing.
    if (GadgetPrototypeInfo* info = GetPrototypeInfo())
        info->ApplyToVehicle(vehicle, apply);
}

void Gadget::ApplyToPart(Obj* part, bool apply)
{
    if (GadgetPrototypeInfo* info = GetPrototypeInfo())
        info->ApplyToPart(part, apply);
}
