/*
 * Carries the position, rotation and velocities of one body between the live object, a MemberState
 * and XML attributes. Saving goes from CaptureMemberState to WriteMemberState. Loading cuts the
 * saved count with CountSavedEntries, fills that many states with ReadMemberState, and hands them
 * to ApplyMemberState once the bodies exist. Both directions form their attribute names through
 * MemberKey, so they meet as long as prefix and index agree. CheckSavedScale replaces an unusable
 * single value by a fallback and logs it.
 */
#include "Server/Objects/Base/MemberState.h"

#include "Server/Objects/Base/PhysicObj.h"
#include "core/CheckedAttributes.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"

#include <cmath>
#include <cstdio>

MemberState CaptureMemberState(const PhysicObj& member)
{
    MemberState state;
    state.position = member.GetPosition();
    state.rotation = member.GetRotation();
    state.linearVelocity = member.GetLinearVelocity();
    state.angularVelocity = member.GetAngularVelocityImpl();
    return state;
}

void ApplyMemberState(PhysicObj& member, const MemberState& state)
{
    member.SetPosition(state.position);
    member.SetRotation(state.rotation);
    member.SetLinearVelocity(state.linearVelocity);
    member.SetAngularVelocityImpl(state.angularVelocity);
}

const char* MemberKey(char (&buffer)[64], const char* prefix, unsigned index, const char* suffix)
{
    // The result is the caller's own buffer, so a key holds only until the next call with that
    // buffer. snprintf keeps the text within 64 bytes, cutting a longer key.
    snprintf(buffer, sizeof buffer, "%s%u%s", prefix, index, suffix);
    return buffer;
}

void WriteMemberState(XmlNode* element, const char* prefix, unsigned index, const MemberState& state)
{
    char key[64];
    WriteVectorAttribute(element, MemberKey(key, prefix, index, "_Pos"), state.position);
    const Quaternion& r = state.rotation;
    element->SetAttribute(MemberKey(key, prefix, index, "_Rot"),
                          StrFormat("%.4f %.4f %.4f %.4f", r.x, r.y, r.z, r.w).c_str());
    WriteVectorAttribute(element, MemberKey(key, prefix, index, "_LinVel"), state.linearVelocity);
    WriteVectorAttribute(element, MemberKey(key, prefix, index, "_Ang_vel"), state.angularVelocity);
}

void ReadMemberState(XmlNode* element, const char* prefix, unsigned index, MemberState& state)
{
    char key[64];
    ReadFiniteVector(state.position, element, MemberKey(key, prefix, index, "_Pos"), "MemberState");
    ReadFiniteQuaternion(state.rotation, element, MemberKey(key, prefix, index, "_Rot"), "MemberState");
    ReadFiniteVector(state.linearVelocity, element, MemberKey(key, prefix, index, "_LinVel"), "MemberState");
    ReadFiniteVector(state.angularVelocity, element, MemberKey(key, prefix, index, "_Ang_vel"), "MemberState");
}

int CountSavedEntries(XmlNode* element, const char* countName, int count, const char* prefix, const Obj* owner)
{
    if (count <= 0 || !element)
        return 0;
    char key[64];
    int present = 0;
    // Stops at the first gap: a count of 5 with _Pos present for 0, 1 and 3 gives 2, and entry 3
    // is ignored.
    while (present < count && element->GetAttribute(MemberKey(key, prefix, unsigned(present), "_Pos")))
        ++present;
    if (present < count)
        KLOG(LOG_LEVEL_ERROR, StrFormat("Error: \"%s\" %d cut to the %d entries saved for ", countName, count, present) +
                                  (owner ? owner->Describe() : CStr("an object")));
    return present;
}

float CheckSavedScale(float value, float fallback, const char* name, const Obj* owner)
{
    // The upper bound is exclusive, so 1000000 is refused just like NaN, infinity, 0 and negative
    // values.
    if (std::isfinite(value) && value > 0 && value < 1e6f)
        return value;
    KLOG(LOG_LEVEL_ERROR, StrFormat("Error: \"%s\" %g is no usable value, %g taken for ", name, double(value),
                                    double(fallback)) +
                              (owner ? owner->Describe() : CStr("an object")));
    return fallback;
}
