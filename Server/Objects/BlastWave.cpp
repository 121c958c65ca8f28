/*
 * Turns an explosion into damage, pushes and broken objects. The constructor notes the frame and
 * parks the geoms in the secondary space; Update measures the wave's age from that frame, moves
 * the geoms to the root space and later removes the wave. CollideBlastWave, once bound as pair
 * handler, sends physics bodies to HitVehiclePart and other physical objects to HitPhysicObj. Both
 * measure the distance from the wave's centre to the target's position and ask the wave for its
 * strength there.
 */
#include "Server/Objects/BlastWave.h"

#include "Server/Objects/Guns/GunPrototypeInfo.h"

#include "Server/Colliders/CollisionHandlerSet.h"
#include "Server/Objects/DamageInfo.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ComplexPhysicObj.h"
#include "Server/Objects/Base/GeomObj.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/Shell.h"
#include "Server/Objects/DummyObject.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "core/Assert.h"
#include "core/Client.h"
#include "core/ConsoleVar.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "scene/servers/ServerHost.h"

#include <cmath>

namespace {

// Multiplied by distance over radius in the exponent: at the full radius exp(-2.3) leaves about a
// tenth of the strength, at half of it about 0.32.
const float kFalloff = -2.3f;
const int kBlastDamage = 1;
const float kActivateCoeffDefault = 0.01f;

Object* CreateBlastWaveDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* BlastWaveBase()
{
    return SimplePhysicObj::GetStaticClass();
}

// Without a timer this is 0 at creation and afterwards, so a wave's age then stays 0.
int WaveFrameNumber()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? int(timer->m_frameCount) : 0;
}

float ActivateCoeff()
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    if (!client)
        return kActivateCoeffDefault;
    const ConsoleVar& var = client->ai_bo_activate_coeff;
    // The variable can hold a float or an integer, so its type decides which getter is used.
    return var.GetType() == CVAR_FLOAT ? var.GetFloat() : float(var.GetInt());
}

// Counts the entries that hold a part: four entries with one null give 3. The result is at least
// 1, because the callers divide by it.
int PartCountOf(Obj* owner)
{
    int parts = 0;
    if (ComplexPhysicObj* complex = dynamic_cast<ComplexPhysicObj*>(owner))
        for (const auto& entry : complex->GetParts())
            parts += entry.second ? 1 : 0;
    return parts > 0 ? parts : 1;
}

// A vehicle part's share of the damage and, for a vehicle, of the push.
void HitVehiclePart(BlastWave* wave, PhysicBody* body, const dContact& contact)
{
    // Runs for each part the wave touches, so the strength is divided by the owner's part count.
    // With four parts, all touched where the damage is 100, each call deals 25 and the owner gets
    // 100 in all, not 400.
    Obj* owner = body->GetOwnerObj();
    VehiclePart* part = dynamic_cast<VehiclePart*>(body);
    if (!owner || !part)
        return;
    const CVector centre = wave->GetPosition();
    const CVector p = body->GetPosition();
    // Measured to the body's position, not to the contact point, which goes into the damage record
    // only as the hit point.
    const float d = (p - centre).Length();
    const float parts = float(PartCountOf(owner));
    DamageInfo damage;
    damage.m_sourceId = wave->GetId();
    damage.m_hitterId = wave->GetId();
    damage.m_forced = true;
    damage.m_damageType = kBlastDamage;
    // The vehicle finds the part by its part name, which the body's own
    // object name is not.
    damage.m_partName = part->GetPartName();
    damage.m_hitPoint = CVector(float(contact.geom.pos[0]), float(contact.geom.pos[1]), float(contact.geom.pos[2]));
    damage.m_hitAxis = CVector(float(contact.geom.normal[0]), float(contact.geom.normal[1]), float(contact.geom.normal[2]));
    damage.m_hitDirection = damage.m_hitAxis;
    damage.m_damage = wave->GetDamageAtDistance(d) / parts;
    owner->Damage(damage);
    // Owners of other classes take the damage but no push.
    if (!owner->GetClass()->IsDerivedFromName("Vehicle"))
        return;
    if (PhysicObj* vehicle = dynamic_cast<PhysicObj*>(owner))
    {
        // The added 0.1 tilts the push slightly upwards: a level direction of 1, 0, 0 becomes
        // about 0.995, 0.0995, 0 once normalised again.
        const CVector u = ((p - centre).GetNormalized() + CVector(0, 0.1f, 0)).GetNormalized();
        vehicle->AddImpulse(u * (wave->GetForceAtDistance(d) / parts));
    }
}

void HitPhysicObj(BlastWave* wave, PhysicObj* other)
{
    const CVector centre = wave->GetPosition();
    const CVector p = other->GetPosition();
    const float d = (p - centre).Length();
    const float f = wave->GetForceAtDistance(d);
    if (IBreakableObject* breakable = dynamic_cast<IBreakableObject*>(other))
    {
        // With a coefficient of 0.01 and a critical energy of 500 the force has to exceed 5. The
        // negated comparison also turns away a force that is not a number.
        if (!(f > ActivateCoeff() * breakable->GetCriticalHitEnergy()))
            return;
        if (breakable->IsDestroyable())
        {
            // The blast's data go in before SetState, so they are in place when the state changes.
            breakable->SetHitByBlast(true);
            breakable->SetBlastCenter(centre);
            breakable->SetBlastForce(f);
        }
        else
        {
            // The scene names the effect of the pair; without one, none.
            DynamicScene* scene = DynamicScene::GetInstance();
            breakable->SetDestroyEffectName(
                scene ? scene->GetHitEffectName(breakable->GetDestroyEffectType(), wave->GetExplosionType()) : CStr());
        }
        breakable->SetState(2);
        // A breakable object leaves here and so gets no push from the code below.
        return;
    }
    // The remaining kinds of physical object are left alone by the wave.
    if (dynamic_cast<GeomObj*>(other) || dynamic_cast<DummyObject*>(other))
        other->AddImpulse(((p - centre).GetNormalized() + CVector(0, 0.1f, 0)).GetNormalized() * f);
}

}  // namespace

rtClass BlastWave::s_rtClass = {"BlastWave", sizeof(BlastWave), &CreateBlastWaveDirectly, &BlastWaveBase, -1,
                                nullptr, 0};

PropertyTable BlastWave::s_properties(&SimplePhysicObj::s_properties);

// ---- prototype

bool BlastWavePrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!SimplePhysicObjPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_waveForceIntensity, element, "WaveForceIntensity");
    ReadFloatAttribute(m_waveDamageIntensity, element, "WaveDamageIntensity");
    XmlGetAttributeString(m_effect, element, "Effect");
    ReadFloatAttribute(m_radius, element, "Radius");
    // Set after the base has loaded, so the wave is a sphere whatever kind the base chose.
    SetCollisionKind(SIMPLE_COLLISION_SPHERE);
    return true;
}

Obj* BlastWavePrototypeInfo::CreateObject()
{
    return new BlastWave(this);
}

bool BlastWavePrototypeInfo::CopyFrom(const PrototypeInfo& other)
{
    const BlastWavePrototypeInfo* wave = dynamic_cast<const BlastWavePrototypeInfo*>(&other);
    if (!wave)
        return PrototypeInfo::CopyFrom(other);
    // The fields are copied one by one, so a field added to this info needs its own line here or
    // the copy keeps its old value.
    CopyBase(other);
    m_intersectionRadius = wave->m_intersectionRadius;
    m_lookRadius = wave->m_lookRadius;
    m_collisionKind = wave->m_collisionKind;
    m_primitives = wave->m_primitives;
    m_trimeshAllowed = wave->m_trimeshAllowed;
    m_modelFile = wave->m_modelFile;
    m_size = wave->m_size;
    m_radius = wave->m_radius;
    m_mass = wave->m_mass;
    m_waveForceIntensity = wave->m_waveForceIntensity;
    m_waveDamageIntensity = wave->m_waveDamageIntensity;
    m_effect = wave->m_effect;
    return true;
}

// ---- life

BlastWave::BlastWave(const BlastWavePrototypeInfo* info)
    : SimplePhysicObj(info),
      m_forceIntensity(info ? info->m_waveForceIntensity : 0.0f),
      m_damageIntensity(info ? info->m_waveDamageIntensity : 0.0f),
      m_creationFrame(WaveFrameNumber())
{
    // Not collided until its frame comes.
    if (dSpaceID idle = GetSecondaryCollisionSpace())
        SetSpace(idle);
}

BlastWave::~BlastWave() {}

Object* BlastWave::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

BlastWavePrototypeInfo* BlastWave::GetPrototypeInfo() const
{
    return dynamic_cast<BlastWavePrototypeInfo*>(Obj::GetPrototypeInfo());
}

float BlastWave::GetRadius() const
{
    const BlastWavePrototypeInfo* info = GetPrototypeInfo();
    // The fallback of 1 keeps the division in the falloff defined when there is no wave prototype.
    return info ? info->m_radius : 1.0f;
}

float BlastWave::GetDamageAtDistance(float distance) const
{
    // With an intensity of 100 and a radius of 10, the damage is 100 at the centre, about 32 at
    // distance 5 and about 10 at distance 10. Nothing cuts it to 0 beyond the radius.
    return m_damageIntensity * std::exp(kFalloff * distance / GetRadius());
}

float BlastWave::GetForceAtDistance(float distance) const
{
    return m_forceIntensity * std::exp(kFalloff * distance / GetRadius());
}

void BlastWave::SetSourceGun(int shellId)
{
    if (shellId == -1 || !theObjects)
        return;
    // The shell is looked up by id, so it must still exist when this is called; otherwise the
    // explosion type stays as it was.
    Shell* shell = dynamic_cast<Shell*>(theObjects->GetEntityByObjId(shellId));
    const auto* gun = shell ? dynamic_cast<const GunPrototypeInfo*>(shell->GetGunPrototypeInfo()) : nullptr;
    if (gun)
        SetGunValue(gun->m_explosionTypeIndex);
}

// Ignores the frame time, as the wave's life is counted in frames. The base Update is not called,
// so a dead timer set on a wave does not count down.
void BlastWave::Update(float, int)
{
    const BlastWavePrototypeInfo* info = GetPrototypeInfo();
    // The camera shake sits inside this test, so a wave whose prototype names no effect does not
    // shake the camera either.
    if (info && !info->m_effect.empty() && !m_effectNode && !m_effectTried)
    {
        // Set before the node is made: if that fails, m_effectNode stays null and this flag alone
        // prevents a new attempt and a second shake.
        m_effectTried = true;
        m_effectNode = CreateSgNodeAt(info->m_effect, GetPosition(), GetRotation(), true);
        if (ServerHost* host = GetServerHost())
            host->StartCameraShake(GetPosition(), GetRadius() * g_GlobalProperties.m_blastWaveCameraShakeRadiusCoeff,
                                   m_damageIntensity);
    }
    // A wave made in frame 100 waits in 100, enters the root space in 101 and is removed in 102.
    // An update that first comes in 102 removes it without its having entered that space.
    const int n = WaveFrameNumber() - m_creationFrame;
    if (n == 0)
        return;
    if (n == 1)
    {
        if (m_physicBody && GetRootCollisionSpace())
            m_physicBody->AddGeomsToSpace(GetRootCollisionSpace());
        return;
    }
    Remove();
}

bool BlastWave::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    const bool loaded = SimplePhysicObj::LoadFromXML(doc, element);
    Remove();
    // The result is that of the base load, so a caller sees success although the wave has asked
    // for its own removal.
    return loaded;
}

// ---- properties

bool BlastWave::SetPropertyById(int id, const AIParam& value)
{
    switch (id)
    {
    case BLASTWAVE_PROPERTY_FORCE: m_forceIntensity = value.AsFloat(); return true;
    case BLASTWAVE_PROPERTY_DAMAGE: m_damageIntensity = value.AsFloat(); return true;
    default: return SimplePhysicObj::SetPropertyById(id, value);
    }
}

bool BlastWave::GetPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case BLASTWAVE_PROPERTY_FORCE: value.SetFloat(m_forceIntensity); return true;
    case BLASTWAVE_PROPERTY_DAMAGE: value.SetFloat(m_damageIntensity); return true;
    default: return SimplePhysicObj::GetPropertyValueById(id, value);
    }
}

bool BlastWave::GetDefaultPropertyValueById(int id, AIParam& value)
{
    // The constructor starts from these same prototype values, so an untouched wave holds exactly
    // its defaults.
    const BlastWavePrototypeInfo* info = GetPrototypeInfo();
    switch (id)
    {
    case BLASTWAVE_PROPERTY_FORCE: value.SetFloat(info ? info->m_waveForceIntensity : 0.0f); return true;
    case BLASTWAVE_PROPERTY_DAMAGE: value.SetFloat(info ? info->m_waveDamageIntensity : 0.0f); return true;
    default: return SimplePhysicObj::GetDefaultPropertyValueById(id, value);
    }
}

// ---- collisions

int BlastWave::CollideBlastWave(Object* first, Object* second, dContact* contacts, int& count, bool)
{
    BlastWave* wave = dynamic_cast<BlastWave*>(first);
    // The count is checked here because the body branch reads contacts[0]; further contacts of the
    // pair are not used.
    if (!wave || !second || count <= 0)
        return 0;
    if (PhysicBody* body = dynamic_cast<PhysicBody*>(second))
        HitVehiclePart(wave, body, contacts[0]);
    else if (PhysicObj* physic = dynamic_cast<PhysicObj*>(second))
        HitPhysicObj(wave, physic);
    // 0 is returned on every path: the wave's effect is applied directly above, not through the
    // contacts.
    return 0;
}

void BlastWave::BindCollisionHandler()
{
    CollisionHandlerSet::Instance().Bind(COLLIDE_BLAST_WAVE, &BlastWave::CollideBlastWave);
}
