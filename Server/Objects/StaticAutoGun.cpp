// StaticAutoGun and its prototype info: the look-around and fire, health
// and death, the saved state, and the placement that keeps the gun out of
// the static scenery.
#include "Server/Objects/StaticAutoGun.h"

#include "Server/Objects/DamageInfo.h"
#include "Server/Modifier.h"
#include "Server/ProcessManager.h"
#include "Server/Relationship.h"
#include "Server/Utils.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Guns/CompoundGun.h"
#include "Server/Objects/Guns/Gun.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Objects/Vehicle.h"
#include "core/Assert.h"
#include "core/GeomObject.h"
#include "core/Random.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Stands in the class record as its creator. It asserts and gives null, so a gun comes from
// CreateObject, which has the prototype the constructor needs.
Object* CreateStaticAutoGunDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

// The record holds this function, not its result, so the base class is asked for when needed and
// not while statics are being initialised.
rtClass* StaticAutoGunBase()
{
    return ComplexPhysicObj::GetStaticClass();
}

const char kCannonSlot[] = "CANNON";
const char kBaseSlot[] = "DOT";

// Allies (tolerance 3 and up) do not hurt the gun.
const float kAllyTolerance = 3.0f;

// An id of -1, an id without an object and a missing container all give null; callers pass the
// result straight to dynamic_cast or test it.
Obj* ObjectOfId(int id)
{
    return id >= 0 && theObjects ? theObjects->GetEntityByObjId(id) : nullptr;
}

bool IsBullet(const Obj* object)
{
    return object && object->IsKindOf("Bullet");
}

}  // namespace

// ---- the prototype

bool StaticAutoGunPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObjPrototypeInfo::LoadFromXML(doc, element))
        return false;
    // A derived prototype has both from its parent already.
    if (!m_parentPrototype.empty())
        return true;
    ReadFloatAttribute(m_maxHealth, element, "MaxHealth");
    if (const char* model = element->GetAttribute("DestroyedModel"))
        m_destroyedModel = model;
    return true;
}

Obj* StaticAutoGunPrototypeInfo::CreateObject()
{
    return new StaticAutoGun(this);
}

// A source of another prototype class is left to PrototypeInfo::CopyFrom. For a gun prototype the
// base part is assigned as a whole and then the two fields of this class, so a new field has to be
// added here as well.
bool StaticAutoGunPrototypeInfo::CopyFrom(const PrototypeInfo& other)
{
    const StaticAutoGunPrototypeInfo* source = dynamic_cast<const StaticAutoGunPrototypeInfo*>(&other);
    if (!source)
        return PrototypeInfo::CopyFrom(other);
    if (source == this)
        return true;
    ComplexPhysicObjPrototypeInfo::operator=(*source);
    m_maxHealth = source->m_maxHealth;
    m_destroyedModel = source->m_destroyedModel;
    return true;
}

// ---- the class

rtClass StaticAutoGun::s_rtClass = {"StaticAutoGun", sizeof(StaticAutoGun), &CreateStaticAutoGunDirectly,
                                    &StaticAutoGunBase, -1, nullptr, 0};

PropertyTable StaticAutoGun::s_properties(&ComplexPhysicObj::s_properties);

StaticAutoGun::StaticAutoGun(const StaticAutoGunPrototypeInfo* info)
    : ComplexPhysicObj(info), m_health(info->m_maxHealth, 0.0f, info->m_maxHealth), m_checkTimer(0.1f, 0.0f, 10.0f, -1.0f),
      m_destroyedModel(info->m_destroyedModel)
{
    // Bound after m_health has its starting value, so filling the health in the initialiser list
    // reports no attack and starts no death. From here on modifiers pass the guard and changes of
    // value reach the listener.
    m_health.ValueModifyGuard.SetFunc(MakeMemberFunction(this, &StaticAutoGun::OnHealthModify));
    m_health.OnValueChanged.SetFunc(MakeMemberFunction(this, &StaticAutoGun::OnHealthChanged));
    m_targetClasses.insert(Vehicle::GetStaticClass());
    DisableBody();
}

StaticAutoGun::~StaticAutoGun() = default;

Object* StaticAutoGun::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

StaticAutoGunPrototypeInfo* StaticAutoGun::GetPrototypeInfo() const
{
    return dynamic_cast<StaticAutoGunPrototypeInfo*>(Obj::GetPrototypeInfo());
}

// ---- properties

void StaticAutoGun::RegisterPropertyNames()
{
    s_properties.RegisterProperty("Health", PropertyIds::Health, PROPERTY_SAVE_IF_CHANGED);
}

bool StaticAutoGun::SetPropertyById(int id, const AIParam& value)
{
    if (id != PropertyIds::Health)
        return ComplexPhysicObj::SetPropertyById(id, value);
    m_health.Value.value = value.AsFloat();
    return true;
}

bool StaticAutoGun::GetPropertyValueById(int id, AIParam& value)
{
    if (id != PropertyIds::Health)
        return ComplexPhysicObj::GetPropertyValueById(id, value);
    value.SetFloat(m_health.Value.value);
    return true;
}

bool StaticAutoGun::GetDefaultPropertyValueById(int id, AIParam& value)
{
    if (id != PropertyIds::Health)
        return ComplexPhysicObj::GetDefaultPropertyValueById(id, value);
    // The default is the prototype's maximum, so under PROPERTY_SAVE_IF_CHANGED a gun at full
    // health has nothing to save. Without a prototype the default is 0.
    const StaticAutoGunPrototypeInfo* info = GetPrototypeInfo();
    value.SetFloat(info ? info->m_maxHealth : 0.0f);
    return true;
}

// ---- update

int StaticAutoGun::LookAround() const
{
    GeomUserDataSet collected;
    if (m_lookGeom)
        // Any kind of vehicle: a tractor with its trailer is one as much as
        // a plain truck, as the tactics and the aiming take it.
        IntersectionManager::CollectIntersectedKindOf(collected, m_lookGeom, m_targetClasses, false);
    // The set is ordered by address: the walk goes by object id instead,
    // so the choice is the same in every run.
    std::vector<Obj*> candidates;
    // Records whose owner is gone or is no Obj drop out here. An owner collected twice does no
    // harm, as the walk below stops at its first match.
    for (GeomUserData* record : collected)
        if (Obj* owner = dynamic_cast<Obj*>(record->GetLiveOwner()))
            candidates.push_back(owner);
    std::sort(candidates.begin(), candidates.end(), [](const Obj* a, const Obj* b) { return a->GetId() < b->GetId(); });
    // The lowest id wins, not the nearest vehicle. With ids 12 (dead), 31 (relation 1) and 40
    // (relation 0) the answer is 31. Without g_Relationship nobody counts as hostile and the
    // answer is -1.
    for (Obj* candidate : candidates)
        if (dynamic_cast<Vehicle*>(candidate) && candidate->IsAlive() && g_Relationship &&
            g_Relationship->GetRelation(candidate->GetBelong(), GetBelong()) <= 1)
            return candidate->GetId();
    return -1;
}

void StaticAutoGun::Update(float frameTime, int updateMode)
{
    ComplexPhysicObj::Update(frameTime, updateMode);
    if (!IsAlive())
        return;
    m_checkTimer.Update(frameTime);
    // The exact comparison relies on the countdown stopping at its minimum of 0; a value that ran
    // past it would never start another look-around.
    if (m_checkTimer.Value.value == m_checkTimer.Min.value)
    {
        // Scales the draw so that 32767 becomes 1. The next look is then 1 to 1.5 s away: a draw
        // of 16384 gives u of about 0.5 and a wait of about 1.25 s. Guns created together thus
        // drift apart instead of searching in the same frame.
        const float u = float(EngineRand()) * 3.0518509e-05f;
        m_checkTimer.Value.Set(1.0f + 0.5f * u);
        // Overwrites the old target even with -1, so a vehicle that has left the look sphere is
        // dropped at this point and not before.
        m_targetId = LookAround();
    }
    // Decided anew at every update and passed on even when false; that is what releases the
    // trigger once the target is gone or the line of fire is blocked.
    bool firing = false;
    if (Vehicle* target = dynamic_cast<Vehicle*>(ObjectOfId(m_targetId)))
    {
        const CVector aim = target->PickRandomPathPoint(g_GlobalProperties.GetDifficultyLevel().m_enemyShootingDelay);
        // The target itself is ignored in the line-of-fire test, otherwise the vehicle aimed at
        // would count as an obstacle in front of the aim point.
        IdList ignored;
        ignored.push_back(target->GetId());
        if (GetCannon() && CannonCanHit(aim, ignored))
        {
            AimCannon(aim, frameTime);
            firing = true;
        }
    }
    SetCannonFiring(firing);
}

// ---- damage and health

void StaticAutoGun::Damage(const DamageInfo& damage)
{
    // Also drops negative amounts, which the subtraction below would turn into healing.
    if (damage.m_damage < 0.01f)
        return;
    if (!damage.m_forced)
    {
        // A source of -1 or one that no longer exists has no side to compare, so its damage
        // counts.
        Obj* source = ObjectOfId(damage.m_sourceId);
        if (source && g_Relationship &&
            g_Relationship->GetTolerance(source->GetBelong(), GetBelong()) >= kAllyTolerance)
            return;
    }
    Modifier modifier;
    AIParam amount;
    amount.SetFloat(damage.m_damage);
    // The loss takes the modifier route: ApplyModifier hands it to m_health, whose guard reports
    // the attack and whose listener handles the death. The sender id travels along because
    // OnHealthModify finds the attacker by it.
    modifier.Set(CStr("hp"), MO_SUB, amount);
    modifier.m_SenderID = damage.m_sourceId;
    QueueModifier(modifier);
}

bool StaticAutoGun::ApplyModifier(const Modifier& modifier)
{
    if (ComplexPhysicObj::ApplyModifier(modifier))
        return true;
    // Only the first two characters are compared, with case: "hp" and any longer name beginning
    // with it match, "HP" does not.
    if (std::strncmp(modifier.m_PropertyName.c_str(), "hp", 2) != 0)
        return false;
    m_health.Value.ApplyModifier(&modifier, m_health.Max.value);
    return true;
}

bool StaticAutoGun::OnHealthModify(const Modifier* modifier, float* value)
{
    // Without a sender there is nobody to name in the event or to blame.
    if (!modifier || modifier->m_SenderID == -1)
        return false;
    AIParam attacker;
    attacker.SetId(modifier->m_SenderID);
    SendEvent(GE_UNDER_ATTACK, 0.0f, attacker, AIParam());
    const Vehicle* sender = dynamic_cast<const Vehicle*>(ObjectOfId(modifier->m_SenderID));
    // The guard runs before the new value is stored, so m_health still holds the old one. With 80
    // of 100 left and a proposed 55 the loss is 25 and the share reported is 0.25; a gain gives a
    // negative loss and is not reported.
    const float loss = m_health.Value.value - *value;
    const float maxHealth = m_health.Max.value;
    // A maximum of (nearly) 0 would make the lost share infinite or NaN.
    if (sender && sender->IsPlayerVehicle() && sender->GetBelong() != GetBelong() && loss > 0.0f &&
        maxHealth >= 0.001f)
        OnPlayerAttacksVictim(this, loss / maxHealth);
    return false;
}

void StaticAutoGun::OnHealthChanged(float /*old*/)
{
    // IsAlive makes the death run once, even if the health is set to its minimum again afterwards.
    if (!IsAlive() || m_health.Value.value != m_health.Min.value)
        return;
    // The pointer is fetched before the slot is emptied, since GetPartByName no longer finds the
    // cannon after that. Emptying the slot first also means the gun never refers to a removed
    // part.
    if (VehiclePart* cannon = GetPartByName(CStr(kCannonSlot)))
    {
        SetPart(CStr(kCannonSlot), nullptr, false);
        cannon->Remove();
    }
    if (!m_destroyedModel.empty())
        if (VehiclePart* base = GetPartByName(CStr(kBaseSlot)))
            base->ReloadModel(m_destroyedModel);
    char effect[24] = "ET_PS_AUTOGUN_EXP";
    // Gives 0, 1 or 2 for draws from 0 to 32767: 5000 gives 0 and keeps the plain name, 20000
    // gives 60000 / 32768 = 1 and the name ends in "EXP1".
    const int k = (EngineRand() * 3) / 32768;
    // Index 17 is the first byte after the 17 letters of the name. The array is 24 long and
    // zero-filled, so byte 18 still ends the string.
    if (k > 0)
        effect[17] = char('0' + k);
    CreateSgNodeAt(CStr(effect), GetPosition(), GetRotation(), true);
    MarkDead();
}

// ---- children

bool StaticAutoGun::AddChild(Obj* child)
{
    const bool added = ComplexPhysicObj::AddChild(child);
    // A bullet that already names this gun as its parent is left alone; the others are given it
    // here, while the result stays the base's answer.
    if (IsBullet(child) && child->GetParentId() != GetId())
        child->SetParent(GetId(), false);
    return added;
}

// True only when a bullet was released by this call. Other children are just erased by the base,
// and the nested call made by SetParent ends at the flag with false.
bool StaticAutoGun::RemoveChild(Obj* child)
{
    ComplexPhysicObj::RemoveChild(child);
    if (m_releasingBullet || !IsBullet(child) || child->GetParentId() != GetId())
        return false;
    // SetParent asks this gun to remove the child again: that call only
    // erases it.
    m_releasingBullet = true;
    child->SetParent(-1, false);
    m_releasingBullet = false;
    return true;
}

// ---- saved state

bool StaticAutoGun::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObj::LoadRuntimeFromXML(doc, element))
        return false;
    // Starts from the present value, which is what goes back in if the read leaves it alone. The
    // base state is loaded first because a saved 0 runs OnHealthChanged at once, and that uses the
    // parts and the pose.
    float health = m_health.Value.value;
    ReadFloatAttribute(health, element, "Health");
    m_health.Value.Set(health);
    float check = m_checkTimer.Value.value;
    ReadFloatAttribute(check, element, "TimeForNextCheck");
    m_checkTimer.Value.Set(check);
    return true;
}

bool StaticAutoGun::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!ComplexPhysicObj::SaveRuntimeToXML(doc, element))
        return false;
    WriteFloatAttribute(element, "Health", m_health.Value.value);
    WriteFloatAttribute(element, "TimeForNextCheck", m_checkTimer.Value.value);
    return true;
}

// ---- placement

void StaticAutoGun::SetPositionImpl(const CVector& position)
{
    ComplexPhysicObj::SetPositionImpl(GetPointOnGround(position, true, 0));
}

void StaticAutoGun::RebuildParts(bool keepGunRotation)
{
    ComplexPhysicObj::RebuildParts(keepGunRotation);
    // The static scenery's bits: no contacts with the landscape, water,
    // roads and static objects.
    if (m_space && m_isSpaceOwner)
        for (int i = 0, n = dSpaceGetNumGeoms(m_space); i < n; ++i)
        {
            dGeomID geom = dSpaceGetGeom(m_space, i);
            // Two geoms can touch if the category of one meets the collide mask of the other.
            // Between two geoms set like this, 1 & 0xFFFFFFFE is 0 both ways, so there is no
            // contact; a geom of category 2 gives 2 and is still tested.
            dGeomSetCategoryBits(geom, 1);
            dGeomSetCollideBits(geom, 0xFFFFFFFEu);
        }
    // The base stands still: it need not be updated every frame.
    if (VehiclePart* base = GetPartByName(CStr(kBaseSlot)))
        if (theObjects)
            theObjects->RemoveFromUpdating(base->GetId());
}

// ---- the cannon

float StaticAutoGun::GetMaxFiringRange() const
{
    return Vehicle::ComputeMaxFiringRange(this);
}

// Looked up by slot at each call and never cached, so it is null as soon as OnHealthChanged has
// emptied the slot.
VehiclePart* StaticAutoGun::GetCannon() const
{
    return GetPartByName(CStr(kCannonSlot));
}

// The slot may hold a single Gun or a CompoundGun, which are told apart by cast. A null cannon
// fails both casts, so nothing happens; AimCannon and CannonCanHit work the same way.
void StaticAutoGun::SetCannonFiring(bool on)
{
    VehiclePart* cannon = GetCannon();
    if (Gun* gun = dynamic_cast<Gun*>(cannon))
        gun->SetFiring(on);
    else if (CompoundGun* compound = dynamic_cast<CompoundGun*>(cannon))
        compound->SetFiring(on);
}

void StaticAutoGun::AimCannon(const CVector& point, float dt)
{
    VehiclePart* cannon = GetCannon();
    if (Gun* gun = dynamic_cast<Gun*>(cannon))
        gun->TurnToPoint(point, dt);
    else if (CompoundGun* compound = dynamic_cast<CompoundGun*>(cannon))
        compound->TurnToPoint(point, dt);
}

bool StaticAutoGun::CannonCanHit(const CVector& point, const IdList& ignoredIds)
{
    VehiclePart* cannon = GetCannon();
    if (Gun* gun = dynamic_cast<Gun*>(cannon))
        return gun->CanShootAt(point, ignoredIds);
    if (CompoundGun* compound = dynamic_cast<CompoundGun*>(cannon))
        return compound->CanShootAt(point, ignoredIds);
    return false;
}
