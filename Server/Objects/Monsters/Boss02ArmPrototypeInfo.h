#pragma once
// Boss02ArmPrototypeInfo: the walking second boss's arm: a boss arm that
// also sets the boss's container down as a block and throws it when the
// boss dies, each between two frames of its own animation.
#include "Server/Objects/Monsters/BossArmPrototypeInfo.h"

class Boss02ArmPrototypeInfo : public BossArmPrototypeInfo
{
public:
    ~Boss02ArmPrototypeInfo() override;
    // The arm's keys (their failure returned as is), then the four frames,
    // "ActionForBlock", "ActionForDie" and "ContainerPrototype".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    void PostLoad() override;
    // The arm's model step; then the block and die actions play once and
    // the resting action 5 loops.
    void LoadFromModel(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    int m_frameToPickUpContainerForBlock = 0;   // "FrameToPickUpContainerForBlock"
    int m_frameToReleaseContainerForBlock = 0;  // "FrameToReleaseContainerForBlock"
    int m_frameToPickUpContainerForDie = 0;     // "FrameToPickUpContainerForDie"
    int m_frameToReleaseContainerForDie = 0;    // "FrameToReleaseContainerForDie"
    int m_actionForBlock = 0;                   // "ActionForBlock", an animation name
    int m_actionForDie = 0;                     // "ActionForDie", an animation name
    int m_containerPrototypeId = -1;
    CStr m_containerPrototype;                  // "ContainerPrototype"
};
