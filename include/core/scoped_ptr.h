/*
 * Once constructed, the pointer changes owner only through reset and release; a copy would make
 * two owners delete one object.
 */
#pragma once
// Single-owner pointer: deletes what it holds. Using a null one is an
// assertion.
#include "core/Assert.h"

template <class T>
class scoped_ptr
{
public:
    explicit scoped_ptr(T* p = nullptr) : m_p(p) {}
    scoped_ptr(const scoped_ptr&) = delete;
    scoped_ptr& operator=(const scoped_ptr&) = delete;
    ~scoped_ptr() { delete m_p; }
    void reset(T* p = nullptr)
    {
        // Passing the pointer already held must do nothing, or it would be deleted and kept.
        if (p != m_p)
        {
            delete m_p;
            m_p = p;
        }
    }
    T* release()
    {
        // Clearing m_p leaves deletion to the caller.
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    T* get() const { return m_p; }
    T* operator->() const
    {
        QEL_ASSERT(m_p);
        return m_p;
    }
    T& operator*() const
    {
        QEL_ASSERT(m_p);
        return *m_p;
    }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p;
};
