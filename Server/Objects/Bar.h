#pragma once
// Bar: the town building that holds exactly one barman npc. With its
// prototype's "WithBarman" it makes the barman itself ("<bar>_Barman" of
// prototype "NPC") at the first update with a non-zero step, and again
// after the barman has left it; a barman that comes from the saved state
// takes the place first. A second barman is logged and removed.
//
// The npc list, the children it accepts and the removal of its npcs with
// it are the building's. Made only through the prototype info.
#include "Server/Objects/Building.h"

class Npc;

class BarPrototypeInfo : public BuildingPrototypeInfo
{
public:
    // The building's keys, then "WithBarman".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;
    // The building's fields and "WithBarman".
    bool CopyFrom(const PrototypeInfo& other) override;

    bool m_withBarman = true;  // the bar creates its barman; default true
};

class Bar : public Building
{
    DECLARE_RTCLASS(Bar)
public:
    explicit Bar(const BarPrototypeInfo* info);

    Object* Clone() override;
    BarPrototypeInfo* GetPrototypeInfo() const override;
    // Obj's, then (with a non-zero step) CreateBarman.
    void Update(float frameTime, int updateMode) override;
    // The building's; then a barman takes the free place or is logged and
    // removed.
    bool AddChild(Obj* child) override;
    // What a building accepts, or any class that is, or derives from, Npc.
    bool CanHaveChild(const rtClass* childClass) const override;
    // The building's; true when the child was the barman (the place is free
    // again).
    bool RemoveChild(Obj* child) override;
    void OnCreated() override {}

    void CreateBarman();
    int GetBarmanId() const { return m_barmanId; }

private:
    int m_barmanId = -1;
};
