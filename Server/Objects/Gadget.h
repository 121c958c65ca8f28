#pragma once
// Gadget: an installable vehicle upgrade. Its prototype lists changes of
// numeric properties, each aimed at the vehicle itself, at its parts of a
// resource type, or at its guns of a firing type. The vehicle puts them on
// when it installs the gadget in a gadget slot and takes them off when the
// gadget leaves; parts exchanged later have the installed gadgets' part
// changes moved from the old part to the new one.
//
// A percentage is always taken of the property's default value, never of
// the current one, so putting a change on and taking it off restores the
// value. Gadgets are made only through their prototype.

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"
#include "core/AIParam.h"

#include <vector>

// 0 for a null or empty text, else the number "%f" reads (0 when none).
float StringToFloat(const CStr& text);

class GadgetModification
{
public:
    enum TargetKind
    {
        TARGET_VEHICLE = 0,
        TARGET_RESOURCE_TYPE = 1,
        TARGET_FIRING_TYPE = 2,
    };
    enum Operation
    {
        OPERATION_PERCENT = 0,
        OPERATION_ADD = 1,
    };

    // One entry "<target> <property> <percent>" or "<target> <property> +=
    // <amount>"; the owner names the prototype in the warnings. A malformed
    // entry is reported; one of fewer than 3 tokens changes nothing.
    void Parse(const CStr& entry, const PrototypeInfo* owner);
    // Puts the change on the object (or, with false, takes it off); false
    // and a log line when the object has no such float property.
    bool ApplyTo(Obj* object, bool apply) const;

    int m_targetKind = TARGET_VEHICLE;
    int m_resourceType = -1;
    int m_firingType = 0;
    CStr m_property;
    int m_operation = OPERATION_PERCENT;
    AIParam m_value;  // the fraction as a float, or the added amount as its text
};

class GadgetPrototypeInfo : public PrototypeInfo
{
public:
    GadgetPrototypeInfo() { m_isUpdating = false; }

    // The base keys first (false when they fail), then "Modifications",
    // "Price", "ModelFile" and "SkinNum".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;
    unsigned GetBasePrice() const override { return unsigned(m_price); }

    // The vehicle's own changes in order, then every part's; the first
    // failing vehicle change stops it (false) before the parts.
    virtual bool ApplyToVehicle(Obj* vehicle, bool apply);
    // The changes aimed at this part (or at the member guns of a compound
    // gun); the first failure stops it with false.
    bool ApplyToPart(Obj* part, bool apply);

    std::vector<GadgetModification> m_modifications;  // "Modifications", in text order
    int m_price = 0;                                  // "Price", 0 or more
    CStr m_modelFile;                                 // "ModelFile"
    int m_skinNum = 0;                                // "SkinNum"
};

class Gadget : public Obj, public IGadget
{
    DECLARE_RTCLASS(Gadget)
public:
    // Not installed: slot -1.
    explicit Gadget(const GadgetPrototypeInfo* info);
    ~Gadget() override;

    Object* Clone() override;
    GadgetPrototypeInfo* GetPrototypeInfo() const override;

    // The class level: "SlotNum" (41), an id value, saved when changed.
    static void RegisterPropertyNames();
    static PropertyTable s_properties;
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;

    // ---- IGadget: the prototype's changes; the vehicle does not act on a
    // failure, which the prototype has logged.
    int GetSlotNum() const override { return m_slotNum; }
    void ApplyTo(Obj* vehicle, bool apply) override;
    void ApplyToPart(Obj* part, bool apply) override;

    void SetSlotNum(int slot) override { m_slotNum = slot; }

private:
    int m_slotNum;  // the vehicle's gadget slot; -1 when not installed
};
