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

// The reference count every null device keeps: the last Release gives the
// device back to the kernel it was made from. Base is the device interface
// (or the recording device built on it), Self the final device class.
template <class Base, class Self>
class PluginObject : public Base
{
public:
    explicit PluginObject(Kernel* kernel) : m_kernel(kernel) {}

    int AddRef() override { return ++m_refs; }

    int Release() override
    {
        int left = --m_refs;
        if (left <= 0)
            PluginDelete(m_kernel, static_cast<Self*>(this));
        return left > 0 ? left : 0;
    }

private:
    Kernel* m_kernel;
    int m_refs = 0;
};

// A factory's body: the device in the kernel's memory, and the line in the
// kernel's log that says it was made.
template <class Interface, class T>
Interface* PluginCreate(Kernel* kernel, const char* createdLine)
{
    Interface* device = PluginNew<T>(kernel);
    if (device)
        kernel->Printf("%s", createdLine);
    return device;
}
