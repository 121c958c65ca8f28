/*
 * Filters the hits a station receives and keeps the flag that lets its destruction be announced
 * once. A hit goes from the strength test through the part lookup and the water test to the part
 * it names; destruction comes the other way, from a station part calling SetDestroyed. The flag is
 * saved with the runtime state.
 */
#include "Server/Objects/Monsters/Boss04Station.h"

#include "Server/Objects/DamageInfo.h"
#include "Server/Objects/Monsters/MonsterClass.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/ProcessManager.h"
#include "core/AIParam.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

MONSTER_RTCLASS(Boss04Station, ComplexPhysicObj, nullptr)

namespace {

// Smaller hits do nothing to a station.
const float kMinStationDamage = 0.01f;

}  // namespace

Boss04StationPrototypeInfo::~Boss04StationPrototypeInfo() {}

Obj* Boss04StationPrototypeInfo::CreateObject()
{
    return new Boss04Station(this);
}

Boss04Station::Boss04Station(const Boss04StationPrototypeInfo* info) : ComplexPhysicObj(info)
{
    DisableBody();
}

Boss04Station::~Boss04Station() {}

Object* Boss04Station::Clone()
{
    return monsters::RefuseClone();
}

Boss04StationPrototypeInfo* Boss04Station::GetPrototypeInfo() const
{
    return monsters::TypedPrototypeInfo<Boss04StationPrototypeInfo>(this);
}

void Boss04Station::Damage(const DamageInfo& damage)
{
    // A hit of 0.005 leaves no trace, not even as the last damage source; one of exactly 0.01 goes
    // on.
    if (damage.m_damage < kMinStationDamage)
        return;
    // Recorded before the part and the damage type are checked, so a water hit or one with an
    // unknown part name still changes the source.
    SetLastDamageSource(damage.m_sourceId);
    VehiclePart* part = monsters::DamagedPart(this, damage);
    if (!part)
        return;
    if (damage.m_damageType == DAMAGE_WATER)
        return;
    monsters::PassHitToPart(part, damage);
}

void Boss04Station::SetDestroyed()
{
    if (m_isDestroyed)
        return;
    SendEvent(GE_BOSS04_STATION_DESTROYED, 0.0f, AIParam(), AIParam());
    m_isDestroyed = true;
}

bool Boss04Station::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObj::LoadRuntimeFromXML(doc, element))
        return false;
    // A station saved as destroyed returns with the flag set, so SetDestroyed leaves early when
    // its parts find their groups gone again.
    XmlGetAttributeBool(m_isDestroyed, element, "IsDestroyed");
    return true;
}

bool Boss04Station::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObj::SaveRuntimeToXML(doc, element))
        return false;
    WriteBoolAttribute(element, "IsDestroyed", m_isDestroyed);
    return true;
}
