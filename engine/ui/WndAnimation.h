#pragma once
// WndAnimation: the record of one window show or hide animation, and the
// names of its movement types as window layouts spell them.
//
// A record is usable when its type is not ANIM_NONE and it is enabled. The
// start and end points are the layout's for ANIM_USER and are computed from
// the parent's and the window's rectangles for the other types when the
// animation starts (Wnd::StartAnimation). Copying copies every field.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"
#include "ui/WndRect.h"

enum WndAnimationType
{
    ANIM_USER = 0,
    ANIM_TO_LEFT,
    ANIM_TO_BEYOND_LEFT,
    ANIM_TO_RIGHT,
    ANIM_TO_BEYOND_RIGHT,
    ANIM_TO_TOP,
    ANIM_TO_BEYOND_TOP,
    ANIM_TO_BOTTOM,
    ANIM_TO_BEYOND_BOTTOM,
    ANIM_TO_LEFTTOP,
    ANIM_TO_BEYOND_LEFTTOP,
    ANIM_TO_LEFTBOTTOM,
    ANIM_TO_BEYOND_LEFTBOTTOM,
    ANIM_TO_RIGHTTOP,
    ANIM_TO_BEYOND_RIGHTTOP,
    ANIM_TO_RIGHTBOTTOM,
    ANIM_TO_BEYOND_RIGHTBOTTOM,
    ANIM_NONE = 17,
};

enum WndAnimationKind
{
    ANIM_KIND_HIDE = 0,
    ANIM_KIND_SHOW = 1,
    ANIM_KIND_NONE = 2,
};

struct AnimationRecord
{
    KERNEL_ALLOCATED

    bool enabled = true;
    bool immediate = false;
    WndPoint startPt;
    WndPoint endPt;
    int type = ANIM_NONE;
    float speed = 0.0f;          // units per second
    float accel = 0.0f;          // units per second per second
    float currentSpeed = 0.0f;
    unsigned delay = 0;          // milliseconds before moving
    unsigned startTime = 0;      // real time in milliseconds
    int kind = ANIM_KIND_NONE;
    CStr soundMoveName;
    CStr soundStopName;
    bool soundMoveEnabled = false;
    bool soundStopEnabled = false;

    bool IsUsable() const { return type != ANIM_NONE && enabled; }
    // The console's default show (hide) animation; the sound fields stay.
    void SetDefaultShow();
    void SetDefaultHide();
};

// "" for a type outside the table.
const char* AnimationTypeName(int type);
// ANIM_NONE for a name outside the table; names compare exactly.
int AnimationTypeFromName(const CStr& name);
