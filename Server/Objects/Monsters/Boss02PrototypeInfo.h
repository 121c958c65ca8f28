#pragma once
// Boss02PrototypeInfo: the walking second boss: its stages (the listed ones
// and a last one, its own starting place, where it dies), its walking speed,
// the container it blocks with and throws at its end, and where that
// container stands on the platform (the bone "LP_LOAD01" of the PLATFORM
// part's model).
#include "Server/Objects/Base/ComplexPhysicObjPrototypeInfo.h"
#include "Server/Objects/Monsters/Boss02StateRecord.h"
#include "core/Quaternion.h"

class Boss02PrototypeInfo : public ComplexPhysicObjPrototypeInfo
{
public:
    ~Boss02PrototypeInfo() override;
    // The complex object's keys (their failure returned as is), then the
    // "State" elements of "States", always followed by one final record
    // at (0, 0, 0) without loads, "Speed" and "ContainerPrototype".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The stages' load prototypes and the container prototype by id.
    void PostLoad() override;
    // The container's load point from the PLATFORM part's model.
    void LoadFromModel(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    Boss02StateList m_states;
    float m_speed = 1.0f;                        // "Speed", units per second
    int m_containerPrototypeId = -1;
    CVector m_containerLoadPointOffset{0, 0, 0};
    Quaternion m_containerLoadPointRotation;
    CStr m_containerPrototype;                   // "ContainerPrototype"
};
