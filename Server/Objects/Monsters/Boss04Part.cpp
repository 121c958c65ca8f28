/*
 * Adds two things to an ordinary vehicle part: a lock on its durability and a break-off when that
 * durability runs out. The lock is one flag, read by the durability filter and carried through the
 * runtime save, so a reloaded part is as locked as before. With the lock open, changes pass on to
 * the base filter, and the next effects update that finds the minimum reached detaches the part
 * through its owner.
 */
#include "Server/Objects/Monsters/Boss04Part.h"

#include "Server/Objects/Base/ComplexPhysicObj.h"
#include "Server/Objects/Monsters/MonsterClass.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

MONSTER_RTCLASS(Boss04Part, VehiclePart, nullptr)

namespace {

// The impulse a boss part flies off with when it breaks itself off.
const float kBreakOffImpulse = 10.0f;

}  // namespace

Boss04PartPrototypeInfo::~Boss04PartPrototypeInfo() {}

Obj* Boss04PartPrototypeInfo::CreateObject()
{
    return new Boss04Part(this);
}

Boss04Part::Boss04Part(const Boss04PartPrototypeInfo* info) : VehiclePart(info) {}

Boss04Part::~Boss04Part() {}

Object* Boss04Part::Clone()
{
    return monsters::RefuseClone();
}

Boss04PartPrototypeInfo* Boss04Part::GetPrototypeInfo() const
{
    return monsters::TypedPrototypeInfo<Boss04PartPrototypeInfo>(this);
}

bool Boss04Part::FilterDurabilityModifier(const Modifier* modifier, float* value)
{
    // True means refused. For a locked part the base filter is not even asked, so the value stays
    // untouched.
    return !m_isDamageable || VehiclePart::FilterDurabilityModifier(modifier, value);
}

void Boss04Part::UpdateEffects(float oldValue)
{
    VehiclePart::UpdateEffects(oldValue);
    // Tested after the base update, so a death or removal it causes is seen here and the part is
    // not broken off as well.
    if (IsDead() || IsRemoved() || GetParentRepository())
        return;
    // The minimum is what a destroyed part holds: an untouched part, at
    // its maximum, stays on.
    if (m_durability.Value.value > m_durability.Min.value)
        return;
    ComplexPhysicObj* owner = dynamic_cast<ComplexPhysicObj*>(GetOwner());
    if (!owner)
        return;
    // The order matters: the owner can judge which parts still hang on only once this one is off.
    owner->BreakOffPart(this, kBreakOffImpulse);
    owner->DropUnattachableParts(kBreakOffImpulse);
}

bool Boss04Part::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehiclePart::LoadRuntimeFromXML(doc, element))
        return false;
    XmlGetAttributeBool(m_isDamageable, element, "IsDamageable");
    return true;
}

bool Boss04Part::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehiclePart::SaveRuntimeToXML(doc, element))
        return false;
    WriteBoolAttribute(element, "IsDamageable", m_isDamageable);
    return true;
}
