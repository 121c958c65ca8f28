#pragma once
// Resolving an object id that came from outside (a saved game, a level, a
// script argument) to the object it must name. An id read from a file may
// name nothing, an object that has already gone, or an object of another
// class; each caller that trusts it meets the wrong object. One guarded
// look-up answers only a live object of the asked class, or null.
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"

// The object of this id when it is live (not dead, not removed; an object
// held in a repository counts) and of class T or one derived from it; null
// for -1, any other negative id, a stale serial, another class, or without
// a container. ObjectOfClass<Obj> is the untyped live look-up.
template <class T>
T* ObjectOfClass(int id)
{
    Obj* obj = id >= 0 && theObjects ? theObjects->GetEntityByObjId(id) : nullptr;
    if (!obj || obj->IsDead() || obj->IsRemoved())
        return nullptr;
    return dynamic_cast<T*>(obj);
}
