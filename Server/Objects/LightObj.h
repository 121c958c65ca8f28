#pragma once
// LightObj: a scene-node object whose model is a light source. All light
// objects are switched together by the time of day: while the current
// weather shows shadows (daylight) they have no node, otherwise each has
// its node, built at its stored pose. Made only through the prototype.
#include "Server/Objects/SgNodeObj.h"

class LightObjPrototypeInfo : public SgNodeObjPrototypeInfo
{
public:
    // Light objects do not join the updating table unless the prototype
    // says "IsUpdating".
    LightObjPrototypeInfo() { m_isUpdating = false; }
    Obj* CreateObject() override;
};

class LightObj : public SgNodeObj
{
    DECLARE_RTCLASS(LightObj)
public:
    explicit LightObj(const LightObjPrototypeInfo* info);
    ~LightObj() override;

    Object* Clone() override;
    LightObjPrototypeInfo* GetPrototypeInfo() const override;

    // The class level registers no names of its own: SgNodeObj's serve.
    static void RegisterPropertyNames();
    static PropertyTable s_properties;
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }

    // Every light object of the container: its node deleted while the
    // current world shows shadows (true without a world), built otherwise.
    static void SwitchAllByDayTime();
};
