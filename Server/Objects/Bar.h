#pragma once
// Bar: the town building that holds exactly one barman npc. With its
// prototype's "WithBarman" it makes the barman itself ("<bar>_Barman" of
// prototype "NPC") at the first update with a non-zero step, and again
// after the barman has left it; a barman that comes from the saved state
// takes the place first. A second barman is logged and removed.
//
// The building part (npc children kept in the order added, removed with
// the bar) is held here until the bar stands on the shared building class.
// Made only through the prototype info.
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"

#include <vector>

class Npc;

class BarPrototypeInfo : public PrototypeInfo
{
public:
    // The base keys, then "WithBarman".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;
    bool CopyFrom(const PrototypeInfo& other) override;

    bool m_withBarman = true;  // the bar creates its barman; default true
};

class Bar : public Obj
{
    DECLARE_RTCLASS(Bar)
public:
    typedef std::vector<Npc*, KernelAllocator<Npc*>> NpcList;

    explicit Bar(const BarPrototypeInfo* info);

    Object* Clone() override;
    BarPrototypeInfo* GetPrototypeInfo() const override;
    // Obj's, then the npcs go too.
    void Remove() override;
    // Obj's, then (with a non-zero step) CreateBarman.
    void Update(float frameTime, int updateMode) override;
    // An npc becomes one of the bar's characters; a barman takes the free
    // place or is logged and removed.
    bool AddChild(Obj* child) override;
    // Any class that is, or derives from, Npc.
    bool CanHaveChild(const rtClass* childClass) const override;
    // True when the child was the barman (the place is free again).
    bool RemoveChild(Obj* child) override;
    void OnCreated() override {}

    void CreateBarman();
    int GetBarmanId() const { return m_barmanId; }
    const NpcList& GetNpcs() const { return m_npcs; }

private:
    NpcList m_npcs;  // not owned
    int m_barmanId = -1;
};
