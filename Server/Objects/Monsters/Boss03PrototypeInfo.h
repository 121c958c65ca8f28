#pragma once
// Boss03PrototypeInfo: what the prototype files say about the flying third
// boss: its drones (prototypes, how many at once, where they leave the
// cabin), its health, how fast it turns and flies, how far it tilts its
// nose on a flight, how long it shoots from a shooting place and how high
// its places hang over the ground.
#include "Server/Objects/Base/AnimatedComplexPhysicObj.h"
#include "Server/Objects/Monsters/ArmCycle.h"
#include "core/CVector.h"
#include "core/Quaternion.h"

#include <vector>

class Boss03PrototypeInfo : public AnimatedComplexPhysicObjPrototypeInfo
{
public:
    typedef std::vector<CStr, KernelAllocator<CStr>> NameList;

    ~Boss03PrototypeInfo() override;
    // The complex object's keys (their failure returned as is), then
    // "DronePrototypes" and the numbers; the tilt angle is turned into
    // radians. A "MaxLinearVelocity" that is not positive is logged: the
    // wing flight then takes no time.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The drone names become prototype ids; an unknown name is asserted
    // and left out.
    void PostLoad() override;
    // The body's actions 1 and 4 loop, the cabin's actions 2 and 3 play
    // once, and the cabin's bone "LP_LOAD01" gives the drones' offset and
    // rotation (missing: logged, the defaults kept).
    void LoadFromModel(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    PrototypeIdList m_dronePrototypeIds;
    int m_maxDrones = 1;                           // "MaxDrones"
    CVector m_droneSpawnOffset{0, 0, 0};           // of "LP_LOAD01" in the cabin's model
    Quaternion m_droneSpawnRotation;               // of "LP_LOAD01"
    float m_maxHealth = 1.0f;                      // "MaxHealth"
    float m_maxHorizAngularVelocity = 0.0f;        // "MaxHorizAngularVelocity", radians per second
    float m_horizAngularAcceleration = 0.0f;       // "HorizAngularAcceleration"
    float m_maxVertAngularVelocity = 0.0f;         // "MaxVertAngularVelocity"
    float m_vertAngularAcceleration = 0.0f;        // "VertAngularAcceleration"
    float m_maxLinearVelocity = 0.0f;              // "MaxLinearVelocity", m/s
    float m_linearAcceleration = 0.0f;             // "LinearAcceleration"
    float m_pathTrackTiltAngle = 0.0f;             // "PathTrackTiltAngle", read in degrees
    float m_maxShootingTime = 1.0f;                // "MaxShootingTime", seconds
    float m_defaultHover = 10.0f;                  // "DefaultHover"
    float m_hoverForPlacingDrones = 10.0f;         // "HoverForPlacingDrones"
    NameList m_dronePrototypeNames;                // "DronePrototypes"

private:
    // The model of the part's prototype and its name; null without the
    // part, its prototype or the model.
    AnimatedModel* PartModel(const char* partName, CStr* modelName = nullptr) const;
};
