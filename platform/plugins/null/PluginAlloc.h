#pragma once
// Objects of a plug-in live in the kernel's memory: the plug-in has no
// g_Kernel of its own, so it keeps the kernel its factory was given and
// calls the allocation callbacks through it.

#include "core/Kernel.h"

#include <new>

template <class T>
T* PluginNew(Kernel* kernel)
{
    if (!kernel || !kernel->m_allocate || !kernel->m_release)
        return nullptr;
    void* p = kernel->m_allocate(sizeof(T), __FILE__, __LINE__);
    return p ? new (p) T(kernel) : nullptr;
}

template <class T>
void PluginDelete(Kernel* kernel, T* object)
{
    object->~T();
    kernel->m_release(object, __FILE__, __LINE__);
}
