/*
 * Turns damage or contact into a single explosion of the load. Modifiers and a restored save
 * change the health, whose listener calls Explode at the minimum, while the collision handler
 * calls Explode directly when the collision mode asks for it. Both routes meet in Explode, which
 * creates the effect, spawns the blast wave and removes the load.
 */
#include "Server/Objects/Monsters/BossMetalArmLoad.h"

#include "Server/Colliders/CollisionHandlerSet.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Monsters/MonsterClass.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "Server/Modifier.h"

#include <cstring>

MONSTER_RTCLASS(BossMetalArmLoad, DummyObject, nullptr)

BossMetalArmLoad::BossMetalArmLoad(const BossMetalArmLoadPrototypeInfo* info)
    : DummyObject(info),
      m_health(info ? info->m_maxHealth : 1.0f, 0.0f, info ? info->m_maxHealth : 1.0f)
{
    // The range is built full, from 0 to the prototype's maximum or to 1 without a prototype. The
    // listener is attached only afterwards, so filling the range cannot call it.
    m_health.OnValueChanged.SetFunc(MakeMemberFunction(this, &BossMetalArmLoad::OnHealthChanged));
}

BossMetalArmLoad::~BossMetalArmLoad() {}

Object* BossMetalArmLoad::Clone()
{
    return monsters::RefuseClone();
}

BossMetalArmLoadPrototypeInfo* BossMetalArmLoad::GetPrototypeInfo() const
{
    return monsters::TypedPrototypeInfo<BossMetalArmLoadPrototypeInfo>(this);
}

bool BossMetalArmLoad::ApplyModifier(const Modifier& modifier)
{
    if (DummyObject::ApplyModifier(modifier))
        return true;
    // Every "hp..." property reaches the health, as the damage's "hp" does.
    if (std::strncmp(modifier.m_PropertyName.c_str(), "hp", 2) != 0)
        return false;
    m_health.Value.ApplyModifier(&modifier, m_health.Max.value);
    return true;
}

void BossMetalArmLoad::OnHealthChanged(float)
{
    if (m_health.Value.value == m_health.Min.value)
        Explode();
}

void BossMetalArmLoad::Explode()
{
    // Several contacts, or a contact after the health has run out, can lead here again. Only the
    // first call passes, because it ends in Remove.
    if (IsRemoved())
        return;
    const BossMetalArmLoadPrototypeInfo* info = GetPrototypeInfo();
    if (info)
        CreateSgNodeAt(info->m_explosionEffect, GetPosition(), Quaternion(), true);
    // The effect and the wave both take the load's position, so they come before the removal.
    SpawnBlastWave();
    Remove();
}

void BossMetalArmLoad::SpawnBlastWave()
{
    const BossMetalArmLoadPrototypeInfo* info = GetPrototypeInfo();
    if (!info || !theObjects)
        return;
    const int id = theObjects->CreateNewObject(info->m_blastWavePrototypeId, CStr(), -1, -1);
    // If the creation failed or gave an object that is not a PhysicObj, the cast answers null and
    // no position is set.
    if (PhysicObj* wave = dynamic_cast<PhysicObj*>(theObjects->GetEntityByObjId(id)))
        wave->SetPosition(GetPosition());
}

int BossMetalArmLoad::OnCollision(Object* first, Object*, dContact*, int&, bool)
{
    BossMetalArmLoad* load = dynamic_cast<BossMetalArmLoad*>(first);
    if (!load)
        return 0;
    switch (load->m_collisionMode)
    {
    case LOAD_COLLISION_NORMAL:
        return 1;
    case LOAD_COLLISION_EXPLODE:
        load->Explode();
        return 0;
    default:
        return 0;
    }
}

void BossMetalArmLoad::BindCollisionHandler()
{
    CollisionHandlerSet::Instance().Bind(COLLIDE_BOSS_METAL_ARM_LOAD, &BossMetalArmLoad::OnCollision);
}

bool BossMetalArmLoad::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!DummyObject::LoadRuntimeFromXML(doc, element))
        return false;
    ReadIntAttribute(m_collisionMode, element, "CollisionMode");
    // Starts from the current health, so a save without "Health" sets the value the load already
    // has.
    float health = m_health.Value.value;
    ReadFloatAttribute(health, element, "Health");
    m_health.Value.Set(health);
    return true;
}

bool BossMetalArmLoad::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!DummyObject::SaveRuntimeToXML(doc, element))
        return false;
    WriteIntAttribute(element, "CollisionMode", m_collisionMode);
    WriteFloatAttribute(element, "Health", m_health.Value.value);
    return true;
}
