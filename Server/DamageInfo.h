#pragma once
// DamageInfo: the damage record handed to an object's damage operation by a
// shell, a blast or a collision. The game object reads the source and the
// amount; the classes that take damage by parts read the rest.
#include "core/CVector.h"
#include "core/stringqel.h"

struct DamageInfo
{
    int m_sourceId = -1;          // the object that caused the damage, -1 none
    int m_shellId = -1;           // the shell's object id, -1 none
    int m_gunPrototypeId = -1;    // the firing gun's prototype, -1 none
    float m_damage = 0.0f;        // hit points taken, >= 0
    int m_damageType = 0;         // the kind of damage
    CStr m_partName;              // the hit part; empty unless built of parts
    CVector m_position{0, 0, 0};  // hit point, world
    CVector m_direction{0, 0, 0}; // the shell's direction, normalised
    CVector m_normal{0, 0, 0};    // surface normal at the hit
    int m_decalIndex = -1;        // the gun's decal, -1 none
    bool m_forced = false;        // taken even from an ally
};
