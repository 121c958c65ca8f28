#pragma once
// GunPrototypeInfo: what the prototype files say about a gun (its shells,
// blast wave, damage, rate and range, recoil, decal, firing and damage
// types, charges and shell pool, turning speed) and, from its models, the
// barrel's pitch stops and the fire points of the barrel model. Gun itself
// cannot be made: each launcher's prototype makes its own class.
#include "Server/Objects/PhysicBodies/VehiclePartPrototypeInfo.h"
#include "core/CMatrix.h"

#include <cstdint>
#include <vector>

class GunPrototypeInfo : public VehiclePartPrototypeInfo
{
public:
    typedef std::vector<CMatrix, KernelAllocator<CMatrix>> MatrixList;

    // The part's keys, then the gun's in their fixed order.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The explosion kind, the shell prototype (an unknown one is the
    // critical error) and the blast wave (an unknown one is logged).
    void PostLoad() override;
    // The part's model step, then the pitch stops and the fire points.
    void LoadFromModel(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    virtual float GetShellDamage() const { return m_damage; }
    bool IsRapidFire() const { return m_firingRate > 299.9f; }
    // A blast wave of the prototype's blast-wave prototype at the point,
    // crediting the owner; null without one.
    Obj* CreateBlastWave(const CVector& point, int ownerId) const;

    CStr m_bulletPrototypeName;          // "BulletPrototype"
    int32_t m_bulletPrototypeId = -1;
    CStr m_blastWavePrototypeName;       // "BlastWavePrototype"
    int32_t m_blastWavePrototypeId = -1;
    float m_damage = 1.0f;               // "Damage"
    float m_firingRate = 1.0f;           // "FiringRate", shots per minute
    float m_firingRange = 1.0f;          // "FiringRange"
    CStr m_explosionType = CStr("BIG");  // "ExplosionType"
    int32_t m_explosionTypeIndex = 0;
    float m_recoilForce = 0.0f;          // "RecoilForce"
    CStr m_decal;                        // "Decal"
    int32_t m_decalIndex = -1;
    int32_t m_firingType = 13;           // "FiringType"
    int32_t m_damageType = 0;            // "DamageType"
    bool m_withCharging = true;          // "WithCharging"
    int32_t m_chargeSize = 20;           // "ChargeSize"
    float m_rechargingTime = 1.0f;       // "RechargingTime", seconds
    float m_reChargingTimePerShell = 0.0f;  // "ReChargingTimePerShell"
    int32_t m_shellsPoolSize = 12;       // "ShellsPoolSize"
    bool m_withShellsPoolLimit = true;   // "WithShellsPoolLimit"
    float m_turningSpeed = 3.1415927f;   // "TurningSpeed", radians per second
    CStr m_barrelModelName;              // the model name + "Gun"
    bool m_ignoreStopAnglesWhenFire = false;  // "IgnoreStopAnglesWhenFire"
    float m_lowStop = 0.0f;              // "LowStop", radians
    float m_highStop = 0.0f;             // "HighStop", radians
    MatrixList m_firePoints;             // in the barrel model's space
};

// The firing-type names (13 for an unknown name, the empty text for an
// unknown value) and the damage-type names (4, the empty text); names are
// compared byte for byte.
int StrToFiringType(const CStr& name);
CStr FiringTypeToStr(int value);
int StrToDamageType(const CStr& name);
CStr DamageTypeToStr(int value);
