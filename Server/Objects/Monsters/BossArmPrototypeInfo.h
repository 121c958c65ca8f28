#pragma once
// BossArmPrototypeInfo: what the prototype files say about a boss arm: its
// turning speed, the frame of the charging animation at which it picks up a
// load, the bone that carries the load, its attacks, and how many loads
// may explode in it before it tells its boss.
#include "Server/Objects/Monsters/ArmCycle.h"
#include "Server/Objects/PhysicBodies/VehiclePartPrototypeInfo.h"

class BossArmPrototypeInfo : public VehiclePartPrototypeInfo
{
public:
    ~BossArmPrototypeInfo() override;
    // The part's keys (their failure returned as is), then "TurningSpeed",
    // "FrameToPickUpLoad", "AttackActions" and "CriticalNumExplodedLoads".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The part's model step, then the cycle's animation links and the bone
    // of "LoadPointForLoad"; a model the models server does not hold keeps
    // the bone -1 and no links.
    void LoadFromModel(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    float m_turningSpeed = 0.5f;             // "TurningSpeed", radians per second
    int m_frameToPickUpLoad = 0;             // "FrameToPickUpLoad"
    int m_loadPoint = -1;                    // bone of "LoadPointForLoad"
    int m_criticalNumExplodedLoads = 1;      // "CriticalNumExplodedLoads"
    AttackActionList m_attacks;              // "AttackActions"
};
