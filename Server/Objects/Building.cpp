// Building and its prototype info: the building's type and the characters
// who work in it.
#include "Server/Objects/Building.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/NameTables.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/XmlFile.h"

#include <algorithm>

namespace {

Object* CreateBuildingDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* BuildingBase()
{
    return Obj::GetStaticClass();
}

// False for null, and for every object while no character class is registered.
bool IsBuildingNpc(const Obj* object)
{
    rtClass* npc = Building::NpcClass();
    return object && npc && object->GetClass()->IsDerivedFrom(npc);
}

}  // namespace

// ---- the prototype

bool BuildingPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PrototypeInfo::LoadFromXML(doc, element))
        return false;
    CStr type;
    XmlGetAttributeString(type, element, "BuildingType");
    m_buildingType = BuildingTypeFromName(type);
    return true;
}

Obj* BuildingPrototypeInfo::CreateObject()
{
    return new Building(this);
}

int BuildingPrototypeInfo::BuildingTypeFromName(const CStr& name)
{
    return BuildingKindFromName(name);
}

CStr BuildingPrototypeInfo::BuildingTypeName(int type)
{
    // BUILDING_NONE counts as outside, so the name table is asked only for 0 to 4.
    return type >= BUILDING_ADMINISTRATION && type < BUILDING_NONE ? BuildingKindName(type) : CStr();
}

// ---- the class

rtClass Building::s_rtClass = {"Building", sizeof(Building), &CreateBuildingDirectly, &BuildingBase, -1, nullptr, 0};

Building::Building(const BuildingPrototypeInfo* info) : Obj(info) {}

Building::~Building() = default;

Object* Building::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

// Null when the prototype is of another kind; GetBuildingType() relies on this to answer
// BUILDING_NONE.
BuildingPrototypeInfo* Building::GetPrototypeInfo() const
{
    return dynamic_cast<BuildingPrototypeInfo*>(Obj::GetPrototypeInfo());
}

rtClass* Building::NpcClass()
{
    // Looked up by name on each call, so nothing here depends on the character class being
    // registered first.
    return g_Kernel ? g_Kernel->FindClass(CStr("Npc")) : nullptr;
}

int Building::GetBuildingType() const
{
    const BuildingPrototypeInfo* info = GetPrototypeInfo();
    return info ? info->m_buildingType : BUILDING_NONE;
}

std::vector<Obj*> Building::GetNpcs() const
{
    std::vector<Obj*> npcs;
    for (int id : m_npcIds)
        if (Obj* npc = theObjects ? theObjects->GetEntityByObjId(id) : nullptr)
            npcs.push_back(npc);
    return npcs;
}

// GetNpcs() returns a list of its own, so a RemoveChild() that shortens m_npcIds while the
// characters go does not disturb the loop.
void Building::Remove()
{
    Obj::Remove();
    for (Obj* npc : GetNpcs())
        npc->Remove();
}

// Whatever the base class accepts is accepted too; characters come on top of that. A null class is
// never taken for a character.
bool Building::CanHaveChild(const rtClass* childClass) const
{
    rtClass* npc = NpcClass();
    return Obj::CanHaveChild(childClass) || (childClass && npc && childClass->IsDerivedFrom(npc));
}

// The result is the base class's answer alone. A character is entered in the id list whatever that
// answer is, so the result does not tell whether it was listed.
bool Building::AddChild(Obj* child)
{
    const bool added = Obj::AddChild(child);
    if (!IsBuildingNpc(child))
        return added;
    // The parent is changed only when it differs, and an id already listed is not added again.
    // Adding the same character twice therefore leaves one entry, and GetNpcs() returns it once.
    if (child->GetParentId() != GetId())
        child->SetParent(GetId(), false);
    if (std::find(m_npcIds.begin(), m_npcIds.end(), child->GetId()) == m_npcIds.end())
        m_npcIds.push_back(child->GetId());
    return added;
}

// The base class lets go of the child first, then its id leaves the list. Erasing keeps the order
// of the others, and an id that is not listed is no error.
bool Building::RemoveChild(Obj* child)
{
    const bool removed = Obj::RemoveChild(child);
    if (!IsBuildingNpc(child))
        return removed;
    auto found = std::find(m_npcIds.begin(), m_npcIds.end(), child->GetId());
    if (found != m_npcIds.end())
        m_npcIds.erase(found);
    return removed;
}
