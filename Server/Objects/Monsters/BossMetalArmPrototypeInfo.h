#pragma once
// BossMetalArmPrototypeInfo: the stand-alone metal arm: its explosion, its
// turning speed, the pick-up frame, the bone that carries the loads, its
// attacks, the loads it throws and how many must explode in it before it
// dies. Data a designer must mend (no attack, a load prototype that is
// unknown or of another class, no load prototype) stops at the engine's
// assertion hook.
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "Server/Objects/Monsters/ArmCycle.h"

#include <vector>

class BossMetalArmPrototypeInfo : public SimplePhysicObjPrototypeInfo
{
public:
    typedef std::vector<CStr, KernelAllocator<CStr>> NameList;

    ~BossMetalArmPrototypeInfo() override;
    // The simple object's keys (their failure returned as is), then its
    // own; the arm has no collision primitive of its own.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The load prototypes' ids from their names, each checked.
    void PostLoad() override;
    // The simple object's model step, then the cycle's animation links and
    // the bone of "LoadPointForLoad".
    void LoadFromModel(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;
    // With no collision of its own, the unit box every body needs, its
    // geoms disabled; other kinds as the simple object makes them.
    PhysicBody* CreatePhysicBody() const override;

    CStr m_explosionEffect;             // "ExplosionEffect"
    float m_turningSpeed = 0.5f;        // "TurningSpeed", radians per second
    int m_frameToPickUpLoad = 0;        // "FrameToPickUpLoad"
    int m_loadPoint = -1;               // bone of "LoadPointForLoad"
    PrototypeIdList m_loadProrotypeIds; // from m_loadPrototypeNames
    AttackActionList m_attacks;         // "AttackActions"
    int m_numExplodedLoadsToDie = 1;    // "NumExplodedLoadsToDie"
    NameList m_loadPrototypeNames;      // "LoadPrototypes"
};
