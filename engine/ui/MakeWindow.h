#pragma once
// The windows the controls and dialogs build for themselves, made through
// the kernel's class registry by name.

#include "core/Kernel.h"
#include "core/clazz.h"
#include "core/stringqel.h"

// A new window of the class; null when there is no kernel, the class is
// missing, or what it makes is no T (that object is destroyed).
template <class T>
T* MakeWindow(const char* className)
{
    Object* made = g_Kernel ? g_Kernel->New(CStr(className)) : nullptr;
    if (made && !made->IsKindOf(T::GetStaticClass()))
    {
        delete made;
        made = nullptr;
    }
    return static_cast<T*>(made);
}
