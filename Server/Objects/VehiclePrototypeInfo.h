#pragma once
// VehiclePrototypeInfo: what the prototype files say about a vehicle: its
// parts (the complex object's descriptions), its wheels with their
// steering, the drive's numbers, the driving priority, the camera, the
// death effects and the blast wave, the neighbourhood sphere.
//
// Errors: an inherited prototype with a wheel list of its own is a fatal
// data error (logged, critical error, false). Wheel and blast-wave names
// are resolved to prototype ids after every prototype is loaded; an
// unknown name stays -1.
#include "Server/Objects/Base/ComplexPhysicObjPrototypeInfo.h"

#include <cstdint>
#include <vector>

struct WheelPrototypeEntry
{
    int m_prototypeId = -1;  // resolved after loading
    int m_steering = 0;      // 1 "correct", -1 "inverse", 0 otherwise
    CStr m_prototypeName;
};

class VehiclePrototypeInfo : public ComplexPhysicObjPrototypeInfo
{
public:
    typedef std::vector<WheelPrototypeEntry, KernelAllocator<WheelPrototypeEntry>> WheelList;

    VehiclePrototypeInfo();
    ~VehiclePrototypeInfo() override;

    // The complex object's keys, then the vehicle's in the file's order.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The base's, then the wheel and blast-wave names as prototype ids.
    void PostLoad() override;
    Obj* CreateObject() override;
    bool CopyFrom(const PrototypeInfo& other) override;

    // The pass-grid threshold of the vehicle's free-place searches.
    int GetPriority() const { return m_priority; }

    float m_diffRatio = 1.0f;
    float m_maxEngineRpm = 1.0f;
    float m_lowGearShiftLimit = 1.0f;
    float m_highGearShiftLimit = 1.0f;
    float m_selfBrakingCoeff = 0.006f;
    float m_steeringSpeed = 1.0f;
    CStr m_decisionMatrixName;
    int m_decisionMatrix = -1;  // the AI manager's index (loaded with the key); -1 none
    float m_takingRadius = 1.0f;
    uint8_t m_priority = 200;
    CStr m_hornSound;
    float m_cameraHeight = -1.0f;
    float m_cameraMaxDist = 25.0f;
    CStr m_destroyEffects[4];  // by damage type: piercing, blast, energy, water
    WheelList m_wheels;
    CStr m_blastWaveName;
    int m_blastWavePrototypeId = -1;
    float m_additionalWheelsHover = 0.0f;
    float m_driftCoeff = 1.0f;
    float m_pressingForce = 1.0f;

private:
    bool ReadWheels(XmlDocument* doc, XmlNode* element);
};
