#pragma once
// DamageInfo: the record every hitter (shell, blast wave, thunderbolt,
// ramming vehicle, drowning) fills and hands to the damaged object's damage
// operation. A plain object reads the source and the amount; the objects
// built of parts read the part, the type and where the hit landed.
#include "core/CVector.h"
#include "core/stringqel.h"

// The damage types, the index of a part's durability coefficients and of a
// vehicle's death effects. A gun may carry a type outside them.
enum DamageType
{
    DAMAGE_PIERCING = 0,
    DAMAGE_BLAST = 1,
    DAMAGE_ENERGY = 2,
    DAMAGE_WATER = 3,
};

struct DamageInfo
{
    int m_sourceId = -1;          // the object responsible (the shooter), -1 none
    int m_hitterId = -1;          // the object that hit (shell, blast wave, rammer), -1 none
    bool m_forced = false;        // applies even between friends
    int m_weaponPrototypeId = -1; // the firing gun's prototype, -1 none
    float m_damage = 0.0f;        // hit points, >= 0
    int m_damageType = DAMAGE_BLAST;
    CStr m_partName;              // the hit part; empty unless built of parts
    CVector m_hitPoint{0, 0, 0};  // world
    CVector m_hitDirection{0, 1, 0};
    CVector m_hitAxis{1, 0, 0};   // the hit surface's normal: picks the side the part shows hit
    int m_decalId = -1;           // the gun's decal, -1 none
};
