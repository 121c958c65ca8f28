#pragma once
// CinematicObjects: how the cinematic player finds the objects it aims at
// and flies relative to. An id is live when it names a used slot of the
// object table under that slot's serial and the object there is a physical
// object; the game logic answers for its objects, set once at start-up.
// Without one every id counts as stale.
#include "core/CVector.h"
#include "core/Quaternion.h"

class CinematicObjects
{
public:
    virtual ~CinematicObjects() {}
    // The position and rotation of the live physical object of id; false
    // (outputs untouched) for a negative, stale or non-physical id.
    virtual bool GetPhysicObjPose(int id, CVector& position, Quaternion& rotation) = 0;
};

// Answers the previous lookup; null removes it.
CinematicObjects* SetCinematicObjects(CinematicObjects* objects);
CinematicObjects* GetCinematicObjects();
