#pragma once
// OnDemand<C>: a standard container kept out of line and made on its first
// write. An object member that most objects leave empty all their life (an
// object's children, affixes, modifiers, event subscriptions) then costs one
// pointer instead of the container's header; objects made by the thousand
// each frame (bullets) stay small.
//
// Reads never allocate: an unmade container answers empty, and its
// iterators are value-initialised ones, which compare equal. Once made, the
// container lives as long as the holder, so references and iterators into it
// behave as they would for a member container (clear keeps it). The
// container comes from the kernel's memory; running out of it ends the
// process, as it does inside a container with KernelAllocator.
#include "core/KernelAlloc.h"

#include <cstdlib>
#include <new>
#include <utility>

template <class C>
class OnDemand
{
public:
    typedef typename C::iterator iterator;
    typedef typename C::const_iterator const_iterator;
    typedef typename C::size_type size_type;

    OnDemand() = default;
    ~OnDemand()
    {
        if (m_items)
        {
            m_items->~C();
            KFree(m_items);
        }
    }
    OnDemand(const OnDemand&) = delete;
    OnDemand& operator=(const OnDemand&) = delete;

    // The container to read: a shared empty one while none is made.
    const C& Get() const { return m_items ? *m_items : Empty(); }
    // The container to write, made now when there is none.
    C& Edit()
    {
        if (!m_items)
        {
            void* p = KAlloc(sizeof(C));
            if (!p)
                abort();
            m_items = new (p) C();
        }
        return *m_items;
    }

    bool empty() const { return !m_items || m_items->empty(); }
    size_type size() const { return m_items ? m_items->size() : 0; }
    iterator begin() { return m_items ? m_items->begin() : iterator(); }
    iterator end() { return m_items ? m_items->end() : iterator(); }
    const_iterator begin() const { return m_items ? m_items->cbegin() : const_iterator(); }
    const_iterator end() const { return m_items ? m_items->cend() : const_iterator(); }
    void clear()
    {
        if (m_items)
            m_items->clear();
    }
    // Exchanges the contents with other (nothing is made when both are
    // empty).
    void swap(C& other)
    {
        if (m_items || !other.empty())
            Edit().swap(other);
    }

    // Vectors.
    template <class T>
    void push_back(T&& value)
    {
        Edit().push_back(std::forward<T>(value));
    }
    template <class... A>
    decltype(auto) emplace_back(A&&... args)
    {
        return Edit().emplace_back(std::forward<A>(args)...);
    }
    void pop_back() { m_items->pop_back(); }
    decltype(auto) back() { return m_items->back(); }
    decltype(auto) operator[](size_type i) { return (*m_items)[i]; }
    decltype(auto) operator[](size_type i) const { return (*m_items)[i]; }

    // Maps.
    template <class... A>
    decltype(auto) emplace(A&&... args)
    {
        return Edit().emplace(std::forward<A>(args)...);
    }
    template <class K>
    size_type erase(const K& key)
    {
        return m_items ? m_items->erase(key) : 0;
    }
    template <class K>
    iterator find(const K& key)
    {
        return m_items ? m_items->find(key) : iterator();
    }
    template <class K>
    const_iterator find(const K& key) const
    {
        return m_items ? m_items->find(key) : const_iterator();
    }

private:
    static const C& Empty()
    {
        static const C empty;
        return empty;
    }

    C* m_items = nullptr;
};
