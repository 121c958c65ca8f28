// Bar: the class record, the barman's place and its creation.
#include "Server/Objects/Bar.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Npc.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

namespace {

Object* CreateBarDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* BarBase()
{
    return Building::GetStaticClass();
}

}  // namespace

rtClass Bar::s_rtClass = {"Bar", sizeof(Bar), &CreateBarDirectly, &BarBase, -1, nullptr, 0};

bool BarPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!BuildingPrototypeInfo::LoadFromXML(doc, element))
        return false;
    XmlGetAttributeBool(m_withBarman, element, "WithBarman");
    return true;
}

Obj* BarPrototypeInfo::CreateObject()
{
    return new Bar(this);
}

// A source of another class is refused before anything changes. The building's own field is copied
// here by hand, not through its CopyFrom, so a field added to either class needs a line here.
bool BarPrototypeInfo::CopyFrom(const PrototypeInfo& other)
{
    const BarPrototypeInfo* source = dynamic_cast<const BarPrototypeInfo*>(&other);
    if (!source)
        return false;
    CopyBase(other);
    m_buildingType = source->m_buildingType;
    m_withBarman = source->m_withBarman;
    return true;
}

Bar::Bar(const BarPrototypeInfo* info) : Building(info) {}

Object* Bar::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

BarPrototypeInfo* Bar::GetPrototypeInfo() const
{
    return dynamic_cast<BarPrototypeInfo*>(Obj::GetPrototypeInfo());
}

void Bar::Update(float frameTime, int updateMode)
{
    Obj::Update(frameTime, updateMode);
    // Tried at every non-zero step; CreateBarman returns at once while the place is taken.
    if (frameTime != 0.0f)
        CreateBarman();
}

bool Bar::CanHaveChild(const rtClass* childClass) const
{
    return Building::CanHaveChild(childClass) || (childClass && childClass->IsDerivedFromName("Npc"));
}

bool Bar::AddChild(Obj* child)
{
    const bool added = Building::AddChild(child);
    Npc* npc = dynamic_cast<Npc*>(child);
    // Adding the barman who already holds the place is not a duplicate, so the id is compared
    // before he could be removed.
    if (!added || !npc || npc->GetType() != NPC_BARMAN || npc->GetId() == m_barmanId)
        return added;
    if (m_barmanId == -1)
    {
        m_barmanId = npc->GetId();
        return added;
    }
    KLOG(LOG_LEVEL_INFO, "Bar::AddChild warning - the barman already exists; dublicate barman-npc " + npc->GetName() +
                             " would be deleted");
    // The duplicate was already accepted by the building, so the result can be true although the
    // npc is removed. The id of the first barman stays.
    npc->Remove();
    return added;
}

bool Bar::RemoveChild(Obj* child)
{
    Building::RemoveChild(child);
    // The test for -1 keeps a child without an id from matching a free place.
    if (!child || child->GetId() != m_barmanId || m_barmanId == -1)
        return false;
    m_barmanId = -1;
    return true;
}

void Bar::CreateBarman()
{
    const BarPrototypeInfo* info = GetPrototypeInfo();
    if (!info || !info->m_withBarman || m_barmanId != -1 || !theObjects || !G_PROTOTYPE_MANAGER)
        return;
    const int prototype = G_PROTOTYPE_MANAGER->GetPrototypeId(CStr("NPC"));
    Npc* barman = dynamic_cast<Npc*>(
        theObjects->GetEntityByObjId(theObjects->CreateNewObject(prototype, m_name + "_Barman", -1, -1)));
    if (!barman)
        return;
    // The type has to be set before AddChild, which knows a barman only by it. Otherwise the place
    // would stay free and the next update would make another npc.
    barman->SetType(NPC_BARMAN);
    AddChild(barman);
}
