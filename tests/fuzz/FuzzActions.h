#pragma once
// What the game does to an object once it has loaded it, so that the state
// targets reach the faults a loaded value sets off later: a frame, a hit
// and a repair; and the check that a save reads back to the same save.
#include "FuzzSupport.h"
#include "Server/Modifier.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/DamageInfo.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "core/AIParam.h"
#include "core/stringqel.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

inline bool Standing(const Obj* object)
{
    return object && !object->IsRemoved();
}

// One frame, a forced hit where the object stands (a part takes it as a
// part's hit, in its durability), and a repair through
// the modifiers the workshop and the scripts apply ("hp" to health, "dur"
// to a part's durability); an object the frame or the hit removed is left
// alone. Classes without health or durability refuse the modifiers.
inline void ActAfterLoad(Obj* object, float frameTime = 0.1f)
{
    if (!Standing(object))
        return;
    object->Update(frameTime, 0);
    if (!Standing(object))
        return;
    DamageInfo hit;
    hit.m_forced = true;
    hit.m_damage = 25.0f;
    if (PhysicObj* physic = dynamic_cast<PhysicObj*>(object))
        hit.m_hitPoint = physic->GetPosition();
    if (VehiclePart* part = dynamic_cast<VehiclePart*>(object))
    {
        PartHitInfo partHit;
        partHit.m_hitPoint = hit.m_hitPoint;
        partHit.m_hitDirection = hit.m_hitDirection;
        partHit.m_hitAxis = hit.m_hitAxis;
        partHit.m_durabilityLoss = hit.m_damage;
        part->TakeDamage(partHit);
    }
    else
        object->Damage(hit);
    for (const char* property : {"hp", "dur"})
    {
        if (!Standing(object))
            return;
        AIParam amount;
        amount.SetFloat(10.0f);
        Modifier repair;
        repair.Set(CStr(property), MO_ADD, amount);
        object->ApplyModifier(repair);
    }
}

// The save of what was read and acted on, read back and saved twice more:
// the first read of a save may still normalise (rounded numbers, dropped
// unknowns), from then on a save read back saves the same text. round(in,
// out, act) loads the file in, acts on it when act is set, and answers the
// text it saved to out ("" when it made nothing).
template <class Round>
void CheckSaveReadsBack(const std::string& input, Round round)
{
    const std::string saves[] = {input + ".1", input + ".2", input + ".3"};
    if (!round(input, saves[0], true).empty())
    {
        const std::string second = round(saves[0], saves[1], false);
        const std::string third = round(saves[1], saves[2], false);
        if (second != third)
        {
            fprintf(stderr, "a save read back saves differently:\n%s\n---\n%s\n", second.c_str(), third.c_str());
            abort();
        }
    }
    for (const std::string& save : saves)
        std::remove(save.c_str());
}

}  // namespace fuzz
