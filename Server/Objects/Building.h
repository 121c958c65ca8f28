#pragma once
// Building: a part of a town (administration, bar, shop, workshop, garage)
// with its kind from the prototype and the non-player characters who work
// in it. It has no body. Bars and workshops derive from it.
//
// The characters are kept by id: a character the container has removed is
// simply skipped.
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PrototypeInfo.h"

#include <vector>

enum BuildingType
{
    BUILDING_ADMINISTRATION = 0,
    BUILDING_BAR = 1,
    BUILDING_SHOP = 2,
    BUILDING_WORKSHOP = 3,
    BUILDING_GARAGE = 4,
    BUILDING_NONE = 5,
};

class BuildingPrototypeInfo : public PrototypeInfo
{
public:
    // The base keys, then "BuildingType" (a name of the table, case
    // sensitive; anything else 5).
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    // The table's index of the name; 5 when it is none of them.
    static int BuildingTypeFromName(const CStr& name);
    // Empty outside 0 .. 4.
    static CStr BuildingTypeName(int type);

    int m_buildingType = BUILDING_NONE;
};

class Building : public Obj
{
    DECLARE_RTCLASS(Building)
public:
    typedef std::vector<int> IdList;

    explicit Building(const BuildingPrototypeInfo* info);
    ~Building() override;
    Object* Clone() override;
    BuildingPrototypeInfo* GetPrototypeInfo() const override;
    // The characters go with it.
    void Remove() override;
    bool AddChild(Obj* child) override;
    // Characters only.
    bool CanHaveChild(const rtClass* childClass) const override;
    bool RemoveChild(Obj* child) override;

    // The prototype's type; 5 without a building prototype.
    int GetBuildingType() const;
    // The live characters in the order added.
    std::vector<Obj*> GetNpcs() const;

    // The registered character class; null while there is none.
    static rtClass* NpcClass();

private:
    IdList m_npcIds;
};
