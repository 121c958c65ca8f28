#pragma once
// Engine memory: every allocation of engine, game and editor code goes
// through the kernel's callbacks. The process-wide operator new is left to
// the C++ run time (it serves Qt and the other libraries); engine classes
// take KERNEL_ALLOCATED to allocate through the kernel, and engine containers
// take KernelAllocator. A failed allocation answers null: new-expressions of
// kernel-allocated classes yield null and run no constructor.

#include "core/Kernel.h"

#include <cstddef>
#include <cstdlib>
#include <new>

inline void* KAlloc(size_t size) { return g_Kernel->m_allocate(size, nullptr, 0); }
inline void* KRealloc(void* p, size_t size) { return g_Kernel->m_reallocate(p, size, nullptr, 0); }
inline void KFree(void* p)
{
    if (p)
        g_Kernel->m_release(p, nullptr, 0);
}

#define KERNEL_ALLOCATED                                                              \
    static void* operator new(size_t size) noexcept { return KAlloc(size); }          \
    static void* operator new[](size_t size) noexcept { return KAlloc(size); }        \
    static void* operator new(size_t, void* where) noexcept { return where; }         \
    static void operator delete(void* p) noexcept { KFree(p); }                       \
    static void operator delete[](void* p) noexcept { KFree(p); }                     \
    static void operator delete(void*, void*) noexcept {}

// Standard-library allocator over the kernel's callbacks. A container cannot
// take a null answer, so running out of memory inside one ends the process.
template <class T>
struct KernelAllocator
{
    typedef T value_type;
    KernelAllocator() noexcept = default;
    template <class U>
    KernelAllocator(const KernelAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
        void* p = KAlloc(n * sizeof(T));
        if (!p)
            abort();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { KFree(p); }
    template <class U>
    bool operator==(const KernelAllocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const KernelAllocator<U>&) const noexcept
    {
        return false;
    }
};
