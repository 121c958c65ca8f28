#pragma once
// What the launchers, shells and dropped objects share: the class record of
// a game class that only its prototype makes, a scene-node property set on a
// whole effect tree, the collision box stretched over the way a kinematic
// shell flew, and a blast wave raised for a shell.
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "core/Assert.h"
#include "core/rtClass.h"

class SgNode;

// The record of a class whose create function refuses with the assertion
// "Object cannot be created directly".
#define IMPLEMENT_PROTOTYPE_ONLY_RTCLASS(Class, Base)                                                        \
    static Object* Class##_CreateRefused()                                                                  \
    {                                                                                                       \
        QEL_ASSERT(!"Object cannot be created directly");                                                   \
        return nullptr;                                                                                     \
    }                                                                                                       \
    static rtClass* Class##_GetBase() { return Base::GetStaticClass(); }                                    \
    rtClass Class::s_rtClass = {#Class, sizeof(Class), &Class##_CreateRefused, &Class##_GetBase, -1, nullptr, 0};

// The property on the node and on every node below it, depth first.
void SetPropertyOnNodeTree(SgNode* node, int id, const void* value);

// The first collision box of the prototype lengthened backwards by the way
// flown beyond its own length (|step| - size.z, at least 0): lengths
// (sx, sy, sz + g), centre (0, 0, -g / 2) in the object's frame, so that a
// fast shell cannot pass through a thin target between two updates.
void StretchShellBox(SimplePhysicObj& shell, const CVector& step);

// A blast wave of the prototype at the point: it takes its explosion kind
// from the shell's gun, credits the gun and takes the shell's belong; null
// when none could be made (also for prototype id -1).
Obj* RaiseShellBlastWave(int prototypeId, Obj& shell, int gunId, const CVector& point);
