/*
 * Guards a part's durability and has the part broken off once that durability is used up. A change
 * first meets FilterDurabilityModifier, which refuses it while the part is locked; UpdateEffects
 * later compares the value with its minimum and hands the part to its owning complex object. The
 * flag behind the lock is saved and loaded with the runtime state, so a restored part is as
 * vulnerable as before. The collision handler lets bodies of one belong pass through each other.
 */
#include "Server/Objects/Monsters/Boss03Part.h"

#include "Server/Colliders/CollisionCallbacks.h"
#include "Server/Colliders/CollisionHandlerSet.h"
#include "Server/Objects/Base/ComplexPhysicObj.h"
#include "Server/Objects/Monsters/MonsterClass.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

MONSTER_RTCLASS(Boss03Part, VehiclePart, nullptr)

namespace {

// A part broken off by its damage, and those that lose their hold with it,
// fly off with this force.
const float kBreakForce = 10.0f;

}  // namespace

Boss03Part::Boss03Part(const Boss03PartPrototypeInfo* info) : VehiclePart(info) {}

Boss03Part::~Boss03Part() {}

Object* Boss03Part::Clone()
{
    return monsters::RefuseClone();
}

Boss03PartPrototypeInfo* Boss03Part::GetPrototypeInfo() const
{
    return monsters::TypedPrototypeInfo<Boss03PartPrototypeInfo>(this);
}

bool Boss03Part::FilterDurabilityModifier(const Modifier*, float*)
{
    return IsDurabilityLocked();
}

void Boss03Part::UpdateEffects(float oldValue)
{
    VehiclePart::UpdateEffects(oldValue);
    if (IsDead() || IsRemoved() || GetParentRepository())
        return;
    // The test is exact equality, so the break relies on durability stopping right at its minimum.
    if (m_durability.Value.value != m_durability.Min.value)
        return;
    ComplexPhysicObj* owner = dynamic_cast<ComplexPhysicObj*>(GetOwnerObj());
    if (!owner)
        return;
    owner->BreakOffPart(this, kBreakForce);
    // Must follow the break: only then have the parts that hung on this one lost their hold.
    owner->DropUnattachableParts(kBreakForce);
}

bool Boss03Part::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehiclePart::LoadRuntimeFromXML(doc, element))
        return false;
    XmlGetAttributeBool(m_isDamageable, element, "IsDamageable");
    return true;
}

bool Boss03Part::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehiclePart::SaveRuntimeToXML(doc, element))
        return false;
    WriteBoolAttribute(element, "IsDamageable", m_isDamageable);
    return true;
}

int CollideBoss03Part(Object* first, Object* second, dContact* contacts, int& count, bool swapped)
{
    const Obj* a = dynamic_cast<const Obj*>(first);
    const Obj* b = dynamic_cast<const Obj*>(second);
    // If either object is not an Obj, no belong can be compared and the pair is handled as
    // ordinary vehicle parts.
    if (a && b && a->GetBelong() == b->GetBelong())
        return 0;
    return CollideVehicleParts(first, second, contacts, count, swapped);
}

void Boss03Part::BindCollisionHandler()
{
    CollisionHandlerSet::Instance().Bind(COLLIDE_BOSS03_PART_WITH_VEHICLE_PART, &CollideBoss03Part);
}
