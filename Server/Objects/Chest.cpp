/*
 * Holds objects for pick-up and removes itself when its time is over or a transfer leaves it with
 * nothing. Each held object is recorded twice, as a child by its parent id and as an item in the
 * repository, and the methods here keep the two in step. AddChild makes both records and
 * RemoveChild undoes both, while ReleaseChild takes out the item but leaves the emptied slot.
 * TakeItemsFrom moves objects over from another repository by way of AddChild.
 */
#include "Server/Objects/Chest.h"

#include "Server/Objects/Base/CompositeSupport.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/XmlAttributes.h"
#include "scene/SgAnimatedModelNode.h"

bool ChestPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObjPrototypeInfo::LoadFromXML(doc, element))
        return false;
    // Set after the base class has read its keys, so the box applies whatever they said.
    SetCollisionKind(SIMPLE_COLLISION_BOX);
    ReadFloatAttribute(m_lifeTime, element, "LifeTime");
    return true;
}

Obj* ChestPrototypeInfo::CreateObject()
{
    return new Chest(this);
}

namespace {

Object* CreateChestDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* ChestBase()
{
    return SimplePhysicObj::GetStaticClass();
}

GeomRepository* NewChestRepository()
{
    rtClass* record = g_Kernel ? g_Kernel->FindClass(CStr("GeomRepository")) : nullptr;
    return record ? dynamic_cast<GeomRepository*>(g_Kernel->CreateObject(record)) : nullptr;
}

}  // namespace

rtClass Chest::s_rtClass = {"Chest", sizeof(Chest), &CreateChestDirectly, &ChestBase, -1, nullptr, 0};

Chest::Chest(const ChestPrototypeInfo* info)
    : SimplePhysicObj(info), m_repository(NewChestRepository()), m_chestLifeTime(info ? info->m_lifeTime : -1.0f)
{
    if (!m_repository)
        return;
    m_repository->Clear(false);
    m_repository->SetSize(200, 2000);
}

Chest::~Chest() {}

Object* Chest::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

ChestPrototypeInfo* Chest::GetPrototypeInfo() const
{
    return dynamic_cast<ChestPrototypeInfo*>(Obj::GetPrototypeInfo());
}

void Chest::Update(float frameTime, int updateMode)
{
    SimplePhysicObj::Update(frameTime, updateMode);
    // The count also runs for chests without a limit, so a negative value alone does not mean the
    // time is over; the prototype's lifetime decides that below. With a lifetime of 30 the chest
    // can go once the count is under 0, not at exactly 0.
    m_chestLifeTime -= frameTime;
    const ChestPrototypeInfo* info = GetPrototypeInfo();
    if (!info || info->m_lifeTime <= 0.0f || !(m_chestLifeTime < 0.0f))
        return;
    // A chest without a body or node counts as not drawn and goes at once.
    SgNode* node = m_physicBody ? m_physicBody->GetNode() : nullptr;
    // On screen in the previous frame: wait until the player looks away.
    if (node && node->m_drawnFrame == composite::CurrentFrame() - 1)
        return;
    Remove();
}

// ---- children

int Chest::HeldItemIndex(const Obj* child) const
{
    // The parent id must agree as well: an object that is linked in the repository but belongs to
    // another parent is not held.
    if (!child || !m_repository || child->GetParentId() != m_id)
        return -1;
    return m_repository->FindObjectItem(child->GetId());
}

bool Chest::CanHaveChild(const rtClass*) const
{
    return true;
}

bool Chest::AddChild(Obj* child)
{
    if (!SimplePhysicObj::AddChild(child))
        return false;
    // A child loaded under the chest names it already; leaving and joining
    // again would take it out of the children.
    if (child->GetParentId() != m_id)
        child->SetParent(m_id, false);
    if (m_repository)
    {
        GeomRepositoryItem item(child->GetId());
        m_repository->AddItem(item, 0);
    }
    return true;
}

bool Chest::RemoveChild(Obj* child)
{
    // The base result is ignored; what is returned tells whether the chest held an item for the
    // child.
    SimplePhysicObj::RemoveChild(child);
    const int index = HeldItemIndex(child);
    if (index == -1)
        return false;
    m_repository->TakeAmountAt(index, 1);
    m_repository->RemoveEmptyItems();
    // Leaving the parent comes back here; the item is gone by then.
    child->SetParent(-1, false);
    return true;
}

bool Chest::ReleaseChild(Obj* child)
{
    SimplePhysicObj::RemoveChild(child);
    const int index = HeldItemIndex(child);
    if (index == -1)
        return false;
    return m_repository->RemoveAmountAt(index, 1) != 0;
}

void Chest::TakeItemsFrom(GeomRepository* source, bool takeOrphans)
{
    if (!source || !m_repository)
        return;
    // Taking an object out leaves its item in place, so the indices hold.
    for (int i = 0; i < source->GetNumItems(); ++i)
    {
        // A copy, so the entry can be changed below without affecting the object being moved.
        const GeomRepositoryItem item = source->GetItem(i);
        Obj* object = item.IsObjectItem() ? item.GetObject() : nullptr;
        if (!object)
            continue;
        const int parent = object->GetParentId();
        // For a chest with id 7, objects whose parent is 7 are moved, those with parent -1 only if
        // takeOrphans is set, and those of parent 9 stay where they are.
        if (parent != m_id && !(takeOrphans && parent == -1))
            continue;
        // Detached first, so that AddChild finds a foreign parent and makes the object a child of
        // this chest.
        object->SetParent(-1, false);
        source->RemoveAmountAt(i, 1);
        AddChild(object);
    }
    source->RemoveEmptyItems();
    // Reached when nothing was moved in and the chest held nothing before.
    if (m_repository->GetNumItems() == 0)
        Remove();
}

// ---- state and placement

bool Chest::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObj::LoadRuntimeFromXML(doc, element))
        return false;
    // Replaces the full lifetime given by the constructor, so loading does not start the count
    // again.
    ReadFloatAttribute(m_chestLifeTime, element, "ChestLifeTime");
    return true;
}

bool Chest::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObj::SaveRuntimeToXML(doc, element))
        return false;
    // This can be below 0 for a chest that has run out but was still being drawn; after loading it
    // goes as soon as it is not.
    WriteFloatAttribute(element, "ChestLifeTime", m_chestLifeTime);
    return true;
}

void Chest::SetPositionImpl(const CVector& position)
{
    const bool bodyEnabled = (m_physicFlags & PHYSICOBJ_BODY_ENABLED) != 0;
    SimplePhysicObj::SetPositionImpl(bodyEnabled ? position : GetPointOnGround(position, true));
}
