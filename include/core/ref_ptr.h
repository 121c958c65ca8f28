/*
 * Each non-null holder accounts for one reference on its object: construction and copying take it,
 * reset and destruction give it back.
 */
#pragma once
// Intrusive reference-counted pointer over AddRef/Release. Using a null one
// is an assertion.
#include "core/Assert.h"

template <class T>
class ref_ptr
{
public:
    ref_ptr() : m_p(nullptr) {}
    ref_ptr(T* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    ref_ptr(const ref_ptr& o) : ref_ptr(o.m_p) {}
    ~ref_ptr() { reset(); }
    ref_ptr& operator=(const ref_ptr& o)
    {
        if (o.m_p)
            o.m_p->AddRef();
        reset();
        m_p = o.m_p;
        return *this;
    }
    void reset()
    {
        // The member is cleared before Release, so code run by the object's destruction finds this
        // pointer already null.
        T* p = m_p;
        m_p = nullptr;
        if (p)
            p->Release();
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
