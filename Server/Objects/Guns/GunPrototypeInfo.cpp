/*
 * Turns a gun's XML element and its models into the values that guns share. LoadFromXML takes the
 * keys and builds the barrel model's name, PostLoad turns prototype and explosion names into ids,
 * and LoadFromModel uses the barrel name to collect fire points and works out the pitch stops.
 * CreateBlastWave depends on the ids that PostLoad resolved and gives null while the blast wave id
 * is -1. The name tables at the top serve the conversions between text and number in both
 * directions.
 */
#include "Server/Objects/Guns/GunPrototypeInfo.h"

#include "Server/DynamicScene.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "models/AnimatedModel.h"
#include "scene/NodeRecords.h"
#include "scene/servers/AnimatedModelsServer.h"
#include "scene/servers/ServerHost.h"

#include <cstdio>
#include <cstring>

namespace {

const float kGunDegToRad = 0.017453292f;
const float kGunInfoPi = 3.1415927f;
// What a stop beyond half a turn becomes (not quite 60 degrees).
const float kGunFallbackStop = 1.0461504f;

struct GunNamedValue
{
    int value;
    const char* name;
};

// Lookups go by the stored value, not by position, so the rows may be reordered. StrToFiringType
// answers 13 for an unknown name, so a new row must not take 13 unless that answer and the test in
// LoadFromXML move with it.
const GunNamedValue* GunFiringTypes(int& count)
{
    static const GunNamedValue table[] = {
        {0, "MachineGun"}, {1, "Cannon"}, {2, "ShotGun"}, {3, "Laser"}, {4, "Plasma"},
        {5, "Rocket"},     {6, "Artillery"}, {7, "Thunderbolt"}, {8, "Mine"}, {9, "Nail"},
        {10, "Turbo"},     {11, "Oil"},   {12, "Smoke"},
    };
    count = int(sizeof table / sizeof table[0]);
    return table;
}

// The value 4 is taken in the same way: it is StrToDamageType's answer for an unknown name.
const GunNamedValue* GunDamageTypes(int& count)
{
    static const GunNamedValue table[] = {{0, "PIERCING"}, {1, "BLAST"}, {2, "ENERGY"}, {3, "WATER"}};
    count = int(sizeof table / sizeof table[0]);
    return table;
}

int GunValueOf(const GunNamedValue* table, int count, const CStr& name, int unknown)
{
    for (int i = 0; i < count; ++i)
        if (std::strcmp(table[i].name, name.c_str()) == 0)
            return table[i].value;
    return unknown;
}

CStr GunNameOf(const GunNamedValue* table, int count, int value)
{
    for (int i = 0; i < count; ++i)
        if (table[i].value == value)
            return CStr(table[i].name);
    return CStr();
}

// Gives null when there is no server host, the name is empty, or the item is not found. A missing
// model server also leaves item at -1, so the test below stops before the null pointer is used.
AnimatedModel* GunModelByName(const CStr& name)
{
    ServerHost* host = GetServerHost();
    ResourceServer* models = host ? host->GetServers().animatedModels : nullptr;
    const int item = models && !name.empty() ? models->GetItemByName(name.c_str(), true) : -1;
    AnimatedModel* model = nullptr;
    if (item == -1 || !models->QueryItem(item, NODE_QUERY_MODEL, &model))
        return nullptr;
    return model;
}

// When the model server is an AnimatedModelsServer its answer is final, even a failure; the model
// itself is asked only for another kind of server or none. Use the matrix only after a true
// result.
bool GunBoneMatrix(const CStr& modelName, const char* bone, CMatrix& out)
{
    ServerHost* host = GetServerHost();
    const AnimatedModelsServer* server =
        host ? dynamic_cast<const AnimatedModelsServer*>(host->GetServers().animatedModels) : nullptr;
    if (server)
        return server->GetModelBoneMatrix(modelName.c_str(), CStr(bone), out, false);
    const AnimatedModel* model = GunModelByName(modelName);
    return model && model->GetBoneMatrixByName(bone, false, out);
}

}  // namespace

int StrToFiringType(const CStr& name)
{
    int count = 0;
    const GunNamedValue* table = GunFiringTypes(count);
    return GunValueOf(table, count, name, 13);
}

CStr FiringTypeToStr(int value)
{
    int count = 0;
    const GunNamedValue* table = GunFiringTypes(count);
    return GunNameOf(table, count, value);
}

int StrToDamageType(const CStr& name)
{
    int count = 0;
    const GunNamedValue* table = GunDamageTypes(count);
    return GunValueOf(table, count, name, 4);
}

CStr DamageTypeToStr(int value)
{
    int count = 0;
    const GunNamedValue* table = GunDamageTypes(count);
    return GunNameOf(table, count, value);
}

bool GunPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehiclePartPrototypeInfo::LoadFromXML(doc, element))
        return false;
    XmlGetAttributeString(m_bulletPrototypeName, element, "BulletPrototype");
    XmlGetAttributeString(m_blastWavePrototypeName, element, "BlastWavePrototype");
    ReadFloatAttribute(m_damage, element, "Damage");
    ReadFloatAttribute(m_firingRate, element, "FiringRate");
    ReadFloatAttribute(m_firingRange, element, "FiringRange");
    XmlGetAttributeString(m_explosionType, element, "ExplosionType");
    ReadFloatAttribute(m_recoilForce, element, "RecoilForce");
    XmlGetAttributeString(m_decal, element, "Decal");
    // Without a scene the decal index stays as it was, -1 on a fresh prototype.
    if (DynamicScene* scene = DynamicScene::GetInstance())
        m_decalIndex = scene->GetNamedEffectIndex(m_decal);

    CStr firingType;
    XmlGetAttributeString(firingType, element, "FiringType");
    // An empty firing type is looked up like any other text, so it ends as 13 and logs the
    // warning. An empty damage type further down is skipped and keeps the earlier value silently.
    m_firingType = StrToFiringType(firingType);
    if (m_firingType == 13)
        KLOG(LOG_LEVEL_INFO, "Warning: Unknown firing type: '" + firingType + "' for " + Describe());
    CStr damageType;
    XmlGetAttributeString(damageType, element, "DamageType");
    if (!damageType.empty())
    {
        m_damageType = StrToDamageType(damageType);
        if (m_damageType == 4)
            KLOG(LOG_LEVEL_INFO, "Warning: Unknown damage type: '" + damageType + "' for " + Describe());
    }

    XmlGetAttributeBool(m_withCharging, element, "WithCharging");
    // Read through a local so that a negative size never reaches the member. Zero is accepted.
    int chargeSize = m_chargeSize;
    if (ReadIntAttribute(chargeSize, element, "ChargeSize") && chargeSize >= 0)
        m_chargeSize = chargeSize;
    ReadFloatAttribute(m_rechargingTime, element, "RechargingTime");
    ReadFloatAttribute(m_reChargingTimePerShell, element, "ReChargingTimePerShell");
    // A pool size that is absent, zero or negative becomes 12 with the limit switched off. The
    // explicit WithShellsPoolLimit key has to be read after this, or the fallback would overwrite
    // what the file says.
    int poolSize = 0;
    if (ReadIntAttribute(poolSize, element, "ShellsPoolSize") && poolSize > 0)
        m_shellsPoolSize = poolSize;
    else
    {
        m_shellsPoolSize = 12;
        m_withShellsPoolLimit = false;
    }
    XmlGetAttributeBool(m_withShellsPoolLimit, element, "WithShellsPoolLimit");
    // The file gives degrees per second: 180 becomes 180 * 0.017453292, about 3.1416 radians per
    // second, the same as the member's own default.
    float turningSpeed = 180.0f;
    ReadFloatAttribute(turningSpeed, element, "TurningSpeed");
    m_turningSpeed = turningSpeed * kGunDegToRad;
    // Needs m_modelFile, so it comes after the base class has loaded. LoadFromModel looks up the
    // fire points and the barrel's animation under this name.
    m_barrelModelName = m_modelFile + "Gun";
    XmlGetAttributeBool(m_ignoreStopAnglesWhenFire, element, "IgnoreStopAnglesWhenFire");
    return true;
}

void GunPrototypeInfo::PostLoad()
{
    VehiclePartPrototypeInfo::PostLoad();
    if (DynamicScene* scene = DynamicScene::GetInstance())
        m_explosionTypeIndex = int16_t(scene->GetExplosionKindIndex(m_explosionType));
    // A missing prototype manager gives -1 just as an unknown name does. An empty name also ends
    // at -1 but is accepted without an error.
    m_bulletPrototypeId = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(m_bulletPrototypeName) : -1;
    if (m_bulletPrototypeId == -1 && !m_bulletPrototypeName.empty())
    {
        KLOG(LOG_LEVEL_ERROR,
             "Error: shell prototype '" + m_bulletPrototypeName + "' is invalid for '" + m_name + "'");
        QEL_ASSERT(!"Critical error, see log");
    }
    if (!m_blastWavePrototypeName.empty())
    {
        m_blastWavePrototypeId =
            G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(m_blastWavePrototypeName) : -1;
        if (m_blastWavePrototypeId == -1)
            KLOG(LOG_LEVEL_INFO, "Unknown blastwave prototype " + m_blastWavePrototypeName);
    }
}

void GunPrototypeInfo::LoadFromModel(XmlDocument* doc, XmlNode* element)
{
    VehiclePartPrototypeInfo::LoadFromModel(doc, element);
    AnimatedModel* model = GetModel();
    if (model)
    {
        // The stops default to the load point's own pitch limits, mirrored.
        JointLimit limit;
        const int bone = model->GetBoneIdByName("LP_GUN");
        if (bone >= 0)
        {
            auto found = model->m_rotationLimits.find(uint32_t(bone));
            if (found != model->m_rotationLimits.end())
                limit = found->second;
        }
        // Mirroring swaps and negates the limits: a joint running from -10 to 30 degrees gives a
        // low stop of -30 and a high stop of 10. The values pass through degrees because the two
        // keys are written in degrees.
        float low = -limit.upper.y / kGunDegToRad;
        float high = -limit.lower.y / kGunDegToRad;
        ReadFloatAttribute(low, element, "LowStop");
        ReadFloatAttribute(high, element, "HighStop");
        m_lowStop = low * kGunDegToRad;
        m_highStop = high * kGunDegToRad;
    }
    // Each stop is checked on its own outer side only. A low stop of -200 degrees is about -3.49
    // radians, below minus pi, and becomes about -1.046.
    if (m_lowStop < -kGunInfoPi)
        m_lowStop = -kGunFallbackStop;
    if (m_highStop > kGunInfoPi)
        m_highStop = kGunFallbackStop;

    // Filled only while empty, so a second call does not append the same points again.
    if (m_firePoints.empty())
    {
        // The first missing number ends the search: with LP_FIRE01, LP_FIRE02 and LP_FIRE04 in the
        // model, two points are found.
        for (int number = 1;; ++number)
        {
            char name[32];
            // Single digits are padded, so 9 gives LP_FIRE09 and 10 gives LP_FIRE10.
            std::snprintf(name, sizeof name, number <= 9 ? "LP_FIRE0%d" : "LP_FIRE%d", number);
            CMatrix point = CMatrix::Identity();
            if (!GunBoneMatrix(m_barrelModelName, name, point))
                break;
            m_firePoints.push_back(point);
        }
        // Keeps at least one entry in the list; the identity matrix puts that point at the barrel
        // model's origin.
        if (m_firePoints.empty())
            m_firePoints.push_back(CMatrix::Identity());
    }
    if (!IsRapidFire())
    {
        // On a slow gun every shot animation plays once and falls back to
        // idle; a rapid one keeps it running.
        if (model)
            model->SetNextSequence(2, 0);
        if (AnimatedModel* barrel = GunModelByName(m_barrelModelName))
            barrel->SetNextSequence(2, 0);
    }
}

Obj* GunPrototypeInfo::CreateObject()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

Obj* GunPrototypeInfo::CreateBlastWave(const CVector& point, int ownerId) const
{
    if (m_blastWavePrototypeId == -1 || !theObjects)
        return nullptr;
    // The container hands back an id, so a failed creation shows up as a null lookup on the next
    // line.
    const int id = theObjects->CreateNewObject(m_blastWavePrototypeId, CStr(), -1, -1);
    Obj* wave = theObjects->GetEntityByObjId(id);
    if (!wave)
        return nullptr;
    if (PhysicObj* physic = dynamic_cast<PhysicObj*>(wave))
        physic->SetPosition(point);
    // Both casts are optional: a wave that lacks one of these interfaces is still returned, just
    // without those settings.
    if (IBlastWave* blast = dynamic_cast<IBlastWave*>(wave))
    {
        blast->SetDamageSource(ownerId);
        blast->SetGunValue(m_explosionTypeIndex);
    }
    // The owner may be gone or dead by the time the wave is made. The wave then keeps its own
    // belong value, while the damage source set above still carries the owner's id.
    Obj* owner = ownerId != -1 ? theObjects->GetEntityByObjId(ownerId) : nullptr;
    if (owner && owner->IsAlive())
        wave->SetBelong(owner->GetBelong());
    return wave;
}
