#pragma once
// Cabin: the vehicle part in the "CABIN" slot, holding the engine's numbers
// the driving code reads (torque, top speed, fuel use) and the vehicle's
// handling ("Control", which every new cabin starts at 50 whatever its
// prototype says). Made only from its prototype; it cannot be cloned.
#include "Server/Objects/CabinPrototypeInfo.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"

class Cabin : public VehiclePart
{
    DECLARE_RTCLASS(Cabin)
public:
    explicit Cabin(const CabinPrototypeInfo* info);
    ~Cabin() override;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    CabinPrototypeInfo* GetPrototypeInfo() const override;

    // "MaxTorque" 22, "MaxSpeed" 23, "FuelConsumption" 24, "Control" 25.
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;
    static void RegisterPropertyNames();
    static PropertyTable s_properties;

    float GetMaxPower() const { return m_maxPower; }
    float GetMaxTorque() const { return m_maxTorque; }
    float GetMaxSpeed() const { return m_maxSpeed; }  // m/s
    // As the vehicle's scripts set them, unchecked.
    void SetMaxTorque(float torque) { m_maxTorque = torque; }
    void SetMaxSpeed(float speed) { m_maxSpeed = speed; }
    float GetFuelConsumption() const { return m_fuelConsumption; }
    float GetControl() const { return m_control; }

private:
    float m_maxPower;
    float m_maxTorque;
    float m_maxSpeed;
    float m_fuelConsumption;
    float m_control = 50.0f;
};
