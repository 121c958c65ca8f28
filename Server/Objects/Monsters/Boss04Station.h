#pragma once
// Boss04Station: one of the three stations the fourth boss places around
// itself, a complex object whose body never moves by physics (its boss
// moves it). Its station parts watch their critical mesh groups; the first
// of them whose groups are all gone marks the station destroyed, which
// sends GE_BOSS04_STATION_DESTROYED to its subscribers and its parent, the
// boss, once for the object's whole life, saving and loading included.
// Damage reaches its parts' mesh groups only (no armour, no "dur").
// Made only from its prototype.
#include "Server/Objects/Base/ComplexPhysicObj.h"

class Boss04StationPrototypeInfo : public ComplexPhysicObjPrototypeInfo
{
public:
    ~Boss04StationPrototypeInfo() override;
    Obj* CreateObject() override;
};

class Boss04Station : public ComplexPhysicObj
{
    DECLARE_RTCLASS(Boss04Station)
public:
    // The body disabled.
    explicit Boss04Station(const Boss04StationPrototypeInfo* info);
    ~Boss04Station() override;

    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    Boss04StationPrototypeInfo* GetPrototypeInfo() const override;
    // Below 0.01 or of kind WATER: ignored. Otherwise the named part takes
    // the hit on its mesh groups; an empty or unknown name is logged.
    void Damage(const DamageInfo& damage) override;
    // The complex object's keys, then "IsDestroyed" ("0"/"1").
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;

    // The event, then the flag; nothing when already destroyed.
    void SetDestroyed();
    bool IsDestroyed() const { return m_isDestroyed; }

private:
    bool m_isDestroyed = false;  // "IsDestroyed"
};
