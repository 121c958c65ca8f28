#pragma once
// PoolManager: a pool of objects that are made once and handed out again.
//
// The pool owns its objects (a vector of pointers) and queues the indices
// of the free ones. Every object knows its index in the pool through its
// public member m_poolIndex (int). Building a pool for n objects makes the
// n objects, stores index i into object i and queues every index as free.
// The queue is used as a stack: Acquire hands out the most recently freed
// object (a fresh pool hands out its last object first), making a new one
// when none is free; Release pushes an object's index again (releasing an
// object that is already free asserts and is ignored, so that two Acquires
// never hand out the same object). Objects live
// until the pool is destroyed. T must be default-constructible and
// allocate through the kernel (KERNEL_ALLOCATED). Main thread only.

#include "core/Assert.h"
#include "core/KernelAlloc.h"

#include <vector>

template <class T>
class PoolManager
{
public:
    explicit PoolManager(int count = 0) { Grow(count); }
    ~PoolManager()
    {
        for (T* object : m_objects)
            delete object;
    }
    PoolManager(const PoolManager&) = delete;
    PoolManager& operator=(const PoolManager&) = delete;

    // Makes count more objects and queues them free; false when one could
    // not be made (those made before it stay).
    bool Grow(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            T* object = new T;
            if (!object)
                return false;
            object->m_poolIndex = static_cast<int>(m_objects.size());
            m_objects.push_back(object);
            m_free.push_back(object->m_poolIndex);
            m_isFree.push_back(1);
        }
        return true;
    }

    // A free object, null when none is free and none can be made.
    T* Acquire()
    {
        if (m_free.empty() && !Grow(1))
            return nullptr;
        int index = m_free.back();
        m_free.pop_back();
        m_isFree[index] = 0;
        return m_objects[index];
    }

    // Queues the object as free again; an object of another pool, or one
    // already free, is misuse.
    void Release(T* object)
    {
        QEL_ASSERT(object && object->m_poolIndex >= 0 && size_t(object->m_poolIndex) < m_objects.size() &&
                   m_objects[object->m_poolIndex] == object);
        if (!object || object->m_poolIndex < 0 || size_t(object->m_poolIndex) >= m_objects.size() ||
            m_objects[object->m_poolIndex] != object)
            return;
        QEL_ASSERT(!m_isFree[object->m_poolIndex]);
        if (m_isFree[object->m_poolIndex])
            return;
        m_isFree[object->m_poolIndex] = 1;
        m_free.push_back(object->m_poolIndex);
    }

    T* Get(int index) const
    {
        return index >= 0 && size_t(index) < m_objects.size() ? m_objects[index] : nullptr;
    }
    int GetCount() const { return static_cast<int>(m_objects.size()); }
    int GetFreeCount() const { return static_cast<int>(m_free.size()); }
    // The free indices in queue order.
    const std::vector<int, KernelAllocator<int>>& GetFreeQueue() const { return m_free; }

private:
    std::vector<T*, KernelAllocator<T*>> m_objects;
    // A vector used as a stack: popping never gives memory back, so a
    // warm pool hands objects out and takes them back without allocating.
    std::vector<int, KernelAllocator<int>> m_free;
    // Per object: 1 while its index is queued in m_free.
    std::vector<char, KernelAllocator<char>> m_isFree;
};
