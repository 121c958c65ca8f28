#pragma once
// CabinPrototypeInfo: what the prototype files say about a cabin, the part
// that carries the engine's numbers (power, torque, top speed, fuel use),
// how well the vehicle handles, its engine sounds and the cells its
// gadgets may take: each gadget resource type owns a run of slot numbers.
#include "Server/Objects/PhysicBodies/VehiclePartPrototypeInfo.h"

#include <map>

class CabinPrototypeInfo : public VehiclePartPrototypeInfo
{
public:
    // The slot numbers of one gadget resource type, both ends included; an
    // empty run has last = first - 1.
    struct GadgetSlotRange
    {
        int first = 0;
        int last = -1;
    };
    typedef std::map<CStr, GadgetSlotRange, std::less<CStr>, KernelAllocator<std::pair<const CStr, GadgetSlotRange>>>
        GadgetSlots;

    // The part's keys, then "MaxPower", "MaxTorque", "MaxSpeed" (km/h,
    // stored in m/s), "FuelConsumption", the "GadgetDescription" slots,
    // "Control" (clamped into 0..100) and the two engine sounds.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    // The length of the first run, in name order, whose resource type the
    // named resource is of; 0 when none is or without a resource table.
    int GetSlotCount(const CStr& resourceName) const;

    float m_maxPower = 1.0f;
    float m_maxTorque = 1.0f;
    float m_maxSpeed = 1.0f * kKmhToMs;  // m/s
    float m_fuelConsumption = 1.0f;
    GadgetSlots m_gadgetSlots;
    float m_control = 50.0f;  // 0..100
    CStr m_engineHighSound;
    CStr m_engineLowSound;

    static constexpr float kKmhToMs = 0.2777778f;

private:
    void ReadGadgetSlots(XmlDocument* doc, XmlNode* element);
};
