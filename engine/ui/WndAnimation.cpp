/*
 * Fills an animation record with the console's default show or hide settings, and converts
 * movement types between their enum values and their names through one shared table.
 */
#include "ui/WndAnimation.h"

#include "core/Client.h"
#include "core/Kernel.h"

#include <cstring>

namespace {

// Indexed by WndAnimationType, so the order must follow the enum: entry 5 is "TO_TOP" because
// ANIM_TO_TOP is 5. Both lookups use ANIM_NONE (17) as the table's length.
const char* const kTypeNames[] = {
    "USER",
    "TO_LEFT",
    "TO_BEYOND_LEFT",
    "TO_RIGHT",
    "TO_BEYOND_RIGHT",
    "TO_TOP",
    "TO_BEYOND_TOP",
    "TO_BOTTOM",
    "TO_BEYOND_BOTTOM",
    "TO_LEFTTOP",
    "TO_BEYOND_LEFTTOP",
    "TO_LEFTBOTTOM",
    "TO_BEYOND_LEFTBOTTOM",
    "TO_RIGHTTOP",
    "TO_BEYOND_RIGHTTOP",
    "TO_RIGHTBOTTOM",
    "TO_BEYOND_RIGHTBOTTOM",
};

void SetDefault(AnimationRecord& r, const ConsoleVar& type, const ConsoleVar& speed, const ConsoleVar& accel, int kind)
{
    r.enabled = true;
    r.immediate = false;
    r.startPt = WndPoint();
    r.endPt = WndPoint();
    // A name that is not in the table gives ANIM_NONE, and IsUsable then answers false although
    // enabled is set.
    r.type = AnimationTypeFromName(type.GetText());
    r.speed = speed.GetFloat();
    r.accel = accel.GetFloat();
    r.currentSpeed = 0;
    r.delay = 0;
    r.kind = kind;
}

}  // namespace

const char* AnimationTypeName(int type)
{
    if (type < 0 || type >= ANIM_NONE)
        return "";
    return kTypeNames[type];
}

int AnimationTypeFromName(const CStr& name)
{
    for (int i = 0; i < ANIM_NONE; ++i)
        if (strcmp(name.c_str(), kTypeNames[i]) == 0)
            return i;
    return ANIM_NONE;
}

void AnimationRecord::SetDefaultShow()
{
    Client* c = g_Kernel->GetClient();
    SetDefault(*this, c->ui_defaultWndAnimationShowType, c->ui_defaultWndAnimationShowSpeed,
               c->ui_defaultWndAnimationShowAccel, ANIM_KIND_SHOW);
}

void AnimationRecord::SetDefaultHide()
{
    Client* c = g_Kernel->GetClient();
    SetDefault(*this, c->ui_defaultWndAnimationHideType, c->ui_defaultWndAnimationHideSpeed,
               c->ui_defaultWndAnimationHideAccel, ANIM_KIND_HIDE);
}
