#pragma once
// Objects of a plug-in live in the kernel's memory: the plug-in has no
// g_Kernel and no engine header of its own, so it keeps the services its
// factory was handed and calls the allocation callbacks through them.

#include "plugins/PluginTypes.h"

#include <new>

template <class T>
T* PluginNew(const PluginServices* services)
{
    if (!services || !services->allocate || !services->release)
        return nullptr;
    void* p = services->allocate(sizeof(T), __FILE__, __LINE__);
    return p ? new (p) T(services) : nullptr;
}

template <class T>
void PluginDelete(const PluginServices* services, T* object)
{
    object->~T();
    services->release(object, __FILE__, __LINE__);
}

// The reference count every null device keeps: the last Release gives the
// device back to the kernel's memory it was made from. Base is the device
// interface (or the recording device built on it), Self the final device
// class.
template <class Base, class Self>
class PluginObject : public Base
{
public:
    explicit PluginObject(const PluginServices* services) : m_services(services) {}

    int AddRef() override { return ++m_refs; }

    int Release() override
    {
        int left = --m_refs;
        if (left <= 0)
            PluginDelete(m_services, static_cast<Self*>(this));
        return left > 0 ? left : 0;
    }

private:
    const PluginServices* m_services;
    int m_refs = 0;
};

// A factory's body: the device in the kernel's memory, and the line in the
// kernel's log that says it was made.
template <class Interface, class T>
Interface* PluginCreate(const PluginServices* services, const char* createdLine)
{
    Interface* device = PluginNew<T>(services);
    if (device && services->log)
        services->log(createdLine);
    return device;
}
