#pragma once
// Chassis: the vehicle part in the "CHASSIS" slot, holding the vehicle's
// health and fuel. Modifiers that change the health pass the chassis'
// guard, which tells the vehicle it is under attack, refuses every change
// while the vehicle is in god mode and reports the player's hits to the
// relationships; the properties write the values past the guard. Made
// only from its prototype; it cannot be cloned.
#include "Server/Objects/ChassisPrototypeInfo.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/components/BaseFunction.h"
#include "Server/components/RangeEx.h"

class Chassis;

// The guard on the health range's modifiers: true vetoes the change.
class ChassisHealthGuard : public BaseFunction<bool, const Modifier*, float*>
{
public:
    explicit ChassisHealthGuard(Chassis* chassis) : m_chassis(chassis) {}
    bool operator()(const Modifier* modifier, float* value) override;

private:
    Chassis* m_chassis;
};

class Chassis : public VehiclePart
{
    DECLARE_RTCLASS(Chassis)
public:
    explicit Chassis(const ChassisPrototypeInfo* info);
    ~Chassis() override;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    ChassisPrototypeInfo* GetPrototypeInfo() const override;

    // "Health" 26 (straight into the value), "MaxHealth" 27 (through the
    // maximum's setter), "Fuel" 9, "MaxFuel" 10.
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;
    static void RegisterPropertyNames();
    static PropertyTable s_properties;

    // After the part's keys: "Health" and "Fuel" ("%.3f"), read back
    // through the value setters (clamped, no guard).
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;

    RangeEx& GetHealth() { return m_health; }
    RangeEx& GetFuel() { return m_fuel; }

private:
    RangeEx m_health;
    RangeEx m_fuel;
    ChassisHealthGuard m_healthGuard{this};  // lent to the health's slot
};
