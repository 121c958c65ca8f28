/*
 * Holds a gun's adjustable values and connects them to scripts, properties and its barrel model.
 * The constructor copies the prototype's numbers into the gun, so later changes touch this gun
 * alone, while the prototype goes on supplying defaults and fixed traits such as charging and the
 * pool limit. Scripts and the property system share one check for the shell pool. The barrel is
 * built after the part's own node, in PostLoadStep2, and may also add its collision shapes to the
 * gun's.
 */
#include "Server/Objects/Guns/Gun.h"

#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/PhysicBodies/PhysicBody_scene.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/PropertyIds.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "core/MatrixTransform.h"
#include "models/AnimatedModel.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/servers/AnimatedModelsServer.h"
#include "scene/servers/ServerHost.h"
#include "script/ScriptContext.h"

#include <algorithm>
#include <cmath>

namespace {

// About 0.001 above pi, so a stop of exactly pi passes SetStopAngles uncut.
const float kGunStopLimit = 3.1425927f;

// Gun is abstract and cannot be instantiated; the entry exists to give the class record a creation
// function.
Object* CreateGunDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* GunBase()
{
    return VehiclePart::GetStaticClass();
}

// Argument 0 is the gun itself, so the setters read their value from index 1. On null the bindings
// do nothing, push no result and still return true.
Gun* GunScriptSelf(IScriptContext& context)
{
    return static_cast<Gun*>(context.GetObject(0, "Gun"));
}

bool GunScriptGetShellsInCurrentCharge(IScriptContext& context)
{
    if (Gun* self = GunScriptSelf(context))
        context.PushInt(int(self->GetShellsInCurrentCharge()));
    return true;
}

bool GunScriptSetShellsInCurrentCharge(IScriptContext& context)
{
    if (Gun* self = GunScriptSelf(context))
    {
        // Negatives become 0 before the unsigned conversion; -5 would otherwise wrap to 4294967291
        // and be cut to a full charge.
        const int shells = context.GetInt(1);
        self->SetShellsInCurrentCharge(shells < 0 ? 0u : uint32_t(shells));
    }
    return true;
}

bool GunScriptGetShellsInPool(IScriptContext& context)
{
    if (Gun* self = GunScriptSelf(context))
        context.PushInt(int(self->GetShellsInPool()));
    return true;
}

// A negative count would read back as an endless pool.
bool GunSetPoolChecked(Gun* gun, int shells)
{
    if (shells < 0)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Warning: negative shells in pool ") + CStr(shells) + " refused for " +
                                 gun->Describe());
        return false;
    }
    gun->SetShellsInPool(uint32_t(shells));
    return true;
}

// The result of the check is dropped, so a script learns of a refused count from the log alone;
// SetPropertyById passes the refusal on to its caller.
bool GunScriptSetShellsInPool(IScriptContext& context)
{
    if (Gun* self = GunScriptSelf(context))
        GunSetPoolChecked(self, context.GetInt(1));
    return true;
}

bool GunScriptGetChargeState(IScriptContext& context)
{
    if (Gun* self = GunScriptSelf(context))
        context.PushInt(self->GetChargeState());
    return true;
}

bool GunScriptSetChargeState(IScriptContext& context)
{
    if (Gun* self = GunScriptSelf(context))
        self->SetChargeState(context.GetInt(1));
    return true;
}

}  // namespace

const ScriptMethodBinding Gun::s_scriptMethods[] = {
    ScriptMethodBinding("GetShellsInCurrentCharge", GunScriptGetShellsInCurrentCharge, "int", "void", ""),
    ScriptMethodBinding("SetShellsInCurrentCharge", GunScriptSetShellsInCurrentCharge, "void", "int", ""),
    ScriptMethodBinding("GetShellsInPool", GunScriptGetShellsInPool, "int", "void", ""),
    ScriptMethodBinding("SetShellsInPool", GunScriptSetShellsInPool, "void", "int", ""),
    ScriptMethodBinding("GetChargeState", GunScriptGetChargeState, "int", "void", ""),
    ScriptMethodBinding("SetChargeState", GunScriptSetChargeState, "void", "int", ""),
    ScriptMethodBinding(),
};

rtClass Gun::s_rtClass = {"Gun", sizeof(Gun), &CreateGunDirectly, &GunBase, -1, Gun::s_scriptMethods, 0};

PropertyTable Gun::s_properties(&VehiclePart::s_properties);

// Needs a non-null info. A new gun starts with a full charge and a full pool. The pool size is
// stored unsigned, so -1 is kept as 4294967295 and turns into -1 again where it is read as an int.
Gun::Gun(const GunPrototypeInfo* info)
    : VehiclePart(info), m_lowStop(info->m_lowStop), m_highStop(info->m_highStop), m_damage(info->m_damage),
      m_shellPrototypeId(info->m_bulletPrototypeId), m_damageType(info->m_damageType),
      m_firingRate(info->m_firingRate), m_firingRange(info->m_firingRange), m_recoilForce(info->m_recoilForce),
      m_turningSpeed(info->m_turningSpeed), m_chargeSize(uint32_t(info->m_chargeSize)),
      m_rechargingTime(info->m_rechargingTime), m_reChargingTimePerShell(info->m_reChargingTimePerShell),
      m_shellsInPool(uint32_t(info->m_shellsPoolSize)), m_shellsInCurrentCharge(uint32_t(info->m_chargeSize))
{
}

// Pure, so Gun stays abstract; every launcher still runs it.
Gun::~Gun() = default;

Object* Gun::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

GunPrototypeInfo* Gun::GetPrototypeInfo() const
{
    if (!G_PROTOTYPE_MANAGER)
        return nullptr;
    return dynamic_cast<GunPrototypeInfo*>(G_PROTOTYPE_MANAGER->GetPrototypeInfo(GetPrototypeId()));
}

// A further property needs its name registered here and a case in each of the three switches
// below; an id without a case goes on to VehiclePart.
void Gun::RegisterPropertyNames()
{
    s_properties.RegisterProperty("Damage", PropertyIds::Damage, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("FiringRate", PropertyIds::FiringRate, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("FiringRange", PropertyIds::FiringRange, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("ChargeSize", PropertyIds::ChargeSize, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("ReChargingTime", PropertyIds::ReChargingTime, PROPERTY_SAVE_IF_CHANGED);
    s_properties.RegisterProperty("ShellsInPool", PropertyIds::ShellsInPool, PROPERTY_SAVE_IF_CHANGED);
}

bool Gun::SetPropertyById(int id, const AIParam& value)
{
    switch (id)
    {
    case PropertyIds::Damage:
        m_damage = value.AsFloat();
        return true;
    case PropertyIds::FiringRate:
        m_firingRate = value.AsFloat();
        return true;
    case PropertyIds::FiringRange:
        m_firingRange = value.AsFloat();
        return true;
    case PropertyIds::ChargeSize:
        m_chargeSize = uint32_t(value.AsInt());
        return true;
    case PropertyIds::ReChargingTime:
        m_rechargingTime = value.AsFloat();
        return true;
    case PropertyIds::ShellsInPool:
        // The one case here that can fail: a negative count returns false and leaves the pool as
        // it was.
        return GunSetPoolChecked(this, value.AsInt());
    default:
        return VehiclePart::SetPropertyById(id, value);
    }
}

bool Gun::GetPropertyValueById(int id, AIParam& value)
{
    switch (id)
    {
    case PropertyIds::Damage:
        value.SetFloat(m_damage);
        return true;
    case PropertyIds::FiringRate:
        value.SetFloat(m_firingRate);
        return true;
    case PropertyIds::FiringRange:
        value.SetFloat(m_firingRange);
        return true;
    case PropertyIds::ChargeSize:
        value.SetId(int(m_chargeSize));
        return true;
    case PropertyIds::ReChargingTime:
        value.SetFloat(m_rechargingTime);
        return true;
    case PropertyIds::ShellsInPool:
        value.SetId(int(m_shellsInPool));
        return true;
    default:
        return VehiclePart::GetPropertyValueById(id, value);
    }
}

// Answers from the prototype, not from the gun's current values. Without a prototype the gun's own
// ids give zeros and still return true.
bool Gun::GetDefaultPropertyValueById(int id, AIParam& value)
{
    const GunPrototypeInfo* info = GetPrototypeInfo();
    switch (id)
    {
    case PropertyIds::Damage:
        value.SetFloat(info ? info->m_damage : 0.0f);
        return true;
    case PropertyIds::FiringRate:
        value.SetFloat(info ? info->m_firingRate : 0.0f);
        return true;
    case PropertyIds::FiringRange:
        value.SetFloat(info ? info->m_firingRange : 0.0f);
        return true;
    case PropertyIds::ChargeSize:
        value.SetId(info ? info->m_chargeSize : 0);
        return true;
    case PropertyIds::ReChargingTime:
        value.SetFloat(info ? info->m_rechargingTime : 0.0f);
        return true;
    case PropertyIds::ShellsInPool:
        value.SetId(info ? info->m_shellsPoolSize : 0);
        return true;
    default:
        return VehiclePart::GetDefaultPropertyValueById(id, value);
    }
}

void Gun::SetStopAngles(float lower, float upper)
{
    m_yawLowStop = std::min(0.0f, std::max(-kGunStopLimit, lower));
    m_yawHighStop = std::min(kGunStopLimit, std::max(0.0f, upper));
}

// The cut uses the charge size of the moment, so a larger size must be set first: with size 30,
// asking for 50 loads 30, even if the size is then raised to 60.
void Gun::SetShellsInCurrentCharge(uint32_t shells)
{
    m_shellsInCurrentCharge = std::min(shells, m_chargeSize);
}

bool Gun::IsWithCharging() const
{
    const GunPrototypeInfo* info = GetPrototypeInfo();
    return info && info->m_withCharging;
}

bool Gun::IsWithShellsPoolLimit() const
{
    const GunPrototypeInfo* info = GetPrototypeInfo();
    return info && info->m_withShellsPoolLimit;
}

int Gun::GetShellsPoolSize() const
{
    const GunPrototypeInfo* info = GetPrototypeInfo();
    return info ? info->m_shellsPoolSize : 0;
}

int Gun::GetNumFirePoints() const
{
    const GunPrototypeInfo* info = GetPrototypeInfo();
    return info ? int(info->m_firePoints.size()) : 0;
}

// Counts loaded and pooled shells together, and only for guns with both charging and a pool limit.
// With coefficient 0.5, base price 4, 10 loaded and 20 pooled shells, 60 is added to the part's
// value.
int Gun::GetSchwarzFor(const Obj* coefficientSource)
{
    int value = VehiclePart::GetSchwarzFor(coefficientSource);
    const GunPrototypeInfo* info = GetPrototypeInfo();
    const PrototypeInfo* shell =
        info && G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeInfo(info->m_bulletPrototypeId) : nullptr;
    if (info && info->m_withCharging && info->m_withShellsPoolLimit && shell)
        value += int(GetSchwarzCoefficient(this, coefficientSource) * float(shell->GetBasePrice()) *
                     float(m_shellsInCurrentCharge + m_shellsInPool));
    return value;
}

void Gun::PostLoadStep2()
{
    // The part makes its node anew and the old barrel goes with the old
    // node's tree.
    m_barrel = nullptr;
    VehiclePart::PostLoadStep2();
    // Comes after the base step because the barrel is hung on the node made there; without a node
    // CreateBarrel returns at once.
    CreateBarrel();
}

// Hangs the barrel's node at the gun model's LP_GUN bone and, for a barrel that cannot pitch,
// merges its collision shapes into the gun's. A gun without prototype, model name or node is left
// without a barrel.
void Gun::CreateBarrel()
{
    const GunPrototypeInfo* info = GetPrototypeInfo();
    if (!info || GetModelName().empty() || !GetNode())
        return;
    m_barrel = CreateSgNodeByName(info->m_barrelModelName, 0, CVector(1, 1, 1), this, true);
    if (!m_barrel)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: Couldn't create barrel for " + Describe());
        QEL_ASSERT(!"Error creating barrel, see log");
        return;
    }
    GetNode()->AddChild(m_barrel);
    CMatrix loadPoint = CMatrix::Identity();
    ServerHost* host = GetServerHost();
    const AnimatedModelsServer* server =
        host ? dynamic_cast<const AnimatedModelsServer*>(host->GetServers().animatedModels) : nullptr;
    // The prototype's own model is asked only when there is no models server; a server that lacks
    // the bone is not followed by a second try.
    bool found = false;
    if (server)
        found = server->GetModelBoneMatrix(GetModelName().c_str(), CStr("LP_GUN"), loadPoint, false);
    else if (const AnimatedModel* model = info->GetModel())
        found = model->GetBoneMatrixByName("LP_GUN", false, loadPoint);
    if (!found)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: LoadPoint not found: LP_GUN for " + Describe() +
                                  ", modelName = " + GetModelName());
        // Clears whatever the failed lookup may have left, so the barrel sits unrotated at the
        // gun's origin and the set-up goes on.
        loadPoint = CMatrix::Identity();
    }
    Quaternion rotation;
    rotation.FromMatrix(loadPoint);
    const CVector position = MatrixTranslation(loadPoint);
    // A rotation read from a save before the barrel existed wins over the bone's. It serves once:
    // the flag is cleared below, so a later set-up starts from the bone again. The bone's rotation
    // stays in its own variable because the collision shapes need it either way.
    m_barrel->SetRotation(m_hasPendingBarrelRotation ? m_pendingBarrelRotation : rotation);
    m_barrel->SetPosition(position);
    m_hasPendingBarrelRotation = false;
    m_barrel->SetName(GetNode()->GetName() + "Brl");

    // Once only: a second set-up (after a map passage) finds the barrel's
    // shapes among the gun's already.
    if (std::fabs(m_highStop - m_lowStop) < 0.01f && GetGeomInfos().size() == info->m_geomInfos.size())
    {
        // A barrel that never pitches collides as part of the gun.
        ModelGeomInfos barrel;
        // Stops of 0.1 and 0.105 differ by less than 0.01 and count as fixed. With 2 gun shapes
        // and 1 barrel shape the list grows to 3, which no longer equals the prototype's 2 and so
        // bars a second merge.
        BuildPhysicGeomInfosByName(info->m_barrelModelName, barrel, IsTrimeshAllowed());
        ModelGeomInfos all = GetGeomInfos();
        for (ModelGeomInfo& record : barrel)
        {
            // Moves the shape from the barrel's space into the gun's: with an unrotated load point
            // at (0, 1, 0), a shape at (0, 0, 2) ends at (0, 1, 2).
            record.m_rotation = rotation * record.m_rotation;
            record.m_position = TransformPoint(record.m_position, loadPoint);
            all.push_back(record);
        }
        // Receives the gun's own shapes along with the barrel's, not just the additions.
        CreateGeoms(all);
    }
}
