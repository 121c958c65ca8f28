#pragma once
// SubmarinePrototypeInfo: how fast the submarine sails to its port, how
// fast its platform opens, how fast the player's vehicle may leave it, and
// where on its model the vehicle's load point lies.
#include "Server/Objects/DummyObject.h"
#include "core/CVector.h"

class SubmarinePrototypeInfo : public DummyObjectPrototypeInfo
{
public:
    // Submarines are updated every frame.
    SubmarinePrototypeInfo() { m_isUpdating = true; }
    ~SubmarinePrototypeInfo() override;
    // The dummy object's keys (their failure returned as is), then
    // "MaxLinearVelocity" and "VehicleMaxSpeed" (km/h, kept in m/s, also
    // when absent), "LinearAcceleration" and "PlatformOpenFps".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The simple object's model step; then actions 0 and 1 play once, the
    // platform's action 1 at "PlatformOpenFps", and the bone "LP_PART01"
    // gives the load point (missing: logged, the origin kept).
    void LoadFromModel(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    float m_maxLinearVelocity = 0.0f;     // "MaxLinearVelocity"
    float m_linearAcceleration = 0.0f;    // "LinearAcceleration", m/s²
    int m_platformOpenFps = 2;            // "PlatformOpenFps"
    float m_vehicleMaxSpeed = 72.0f;      // "VehicleMaxSpeed"
    CVector m_loadPointOffset{0, 0, 0};   // "LP_PART01" in model space
};
