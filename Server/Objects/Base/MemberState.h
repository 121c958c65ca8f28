#pragma once
// The saved state of one member of a composite or jointed object, and the
// run-time attributes that carry it: prefix + index + "_Pos", "_Rot",
// "_LinVel" and "_Ang_vel".
//
// Saved counts are never trusted to size memory: CountSavedEntries cuts a
// count to the entries the element really holds.
#include "core/CVector.h"
#include "core/Quaternion.h"

class Obj;
class PhysicObj;
class XmlNode;

struct MemberState
{
    CVector position{0, 0, 0};
    Quaternion rotation;
    CVector linearVelocity{0, 0, 0};
    CVector angularVelocity{0, 0, 0};
};

MemberState CaptureMemberState(const PhysicObj& member);
// Position, rotation, linear and angular velocity, in that order.
void ApplyMemberState(PhysicObj& member, const MemberState& state);

// "%.3f %.3f %.3f" vectors and a "%.4f %.4f %.4f %.4f" rotation (x y z w).
void WriteMemberState(XmlNode* element, const char* prefix, unsigned index, const MemberState& state);
// A missing attribute, or one that is no finite value, leaves its field as
// it was (the latter with its warning line).
void ReadMemberState(XmlNode* element, const char* prefix, unsigned index, MemberState& state);
// prefix + index + suffix.
const char* MemberKey(char (&buffer)[64], const char* prefix, unsigned index, const char* suffix);

// The count, negative taken as 0, cut to the number of entries the element
// holds (the index of the first one whose prefix + index + "_Pos" is
// missing); a cut count is logged with the owner and the count's name.
int CountSavedEntries(XmlNode* element, const char* countName, int count, const char* prefix, const Obj* owner);

// A saved mass or stretch that is no positive finite number is logged with
// the owner and the attribute's name and replaced by the fallback.
float CheckSavedScale(float value, float fallback, const char* name, const Obj* owner);
