#pragma once
// A contiguous array of plain values that keeps spare room before its first
// entry as well as after its last, so an entry put in or taken out moves
// whichever side of it is shorter. Lists that are filled in one order and
// emptied in the same order (a level's objects, created and later removed
// oldest first) then pay for each removal at the front what a removal at the
// back costs, instead of moving every later entry once per removal.
//
// The entries stay in order and in one run of memory, so walks read
// [begin, end) as they would a vector's. Any insertion or erasure invalidates
// every pointer into the array.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

template <class T, class Alloc = std::allocator<T>>
class TwoEndedArray
{
    static_assert(std::is_trivially_copyable<T>::value, "the room in front keeps stale values");

public:
    typedef T* iterator;
    typedef const T* const_iterator;

    size_t size() const { return m_items.size() - m_first; }
    bool empty() const { return m_items.size() == m_first; }
    // The entries the memory holds, the room at both ends included.
    size_t capacity() const { return m_items.capacity(); }
    iterator begin() { return m_items.data() + m_first; }
    iterator end() { return m_items.data() + m_items.size(); }
    const_iterator begin() const { return m_items.data() + m_first; }
    const_iterator end() const { return m_items.data() + m_items.size(); }
    T& operator[](size_t i) { return m_items[m_first + i]; }
    const T& operator[](size_t i) const { return m_items[m_first + i]; }

    void push_back(const T& value)
    {
        MakeRoomAtBack();
        m_items.push_back(value);
    }
    // Puts the value before at; answers where it went.
    iterator insert(const_iterator at, const T& value)
    {
        const size_t i = size_t(at - begin());
        if (m_first > 0 && i < size() - i)
        {
            --m_first;
            std::copy(begin() + 1, begin() + 1 + i, begin());
            begin()[i] = value;
            return begin() + i;
        }
        MakeRoomAtBack();
        m_items.insert(m_items.begin() + ptrdiff_t(m_first + i), value);
        return begin() + i;
    }
    // Answers the entry that followed the erased one.
    iterator erase(const_iterator at) { return erase(at, at + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        const size_t i = size_t(first - begin());
        const size_t count = size_t(last - first);
        if (i < size() - i - count)
        {
            std::copy_backward(begin(), begin() + i, begin() + i + count);
            m_first += count;
        }
        else
        {
            m_items.erase(m_items.begin() + ptrdiff_t(m_first + i), m_items.begin() + ptrdiff_t(m_first + i + count));
        }
        if (empty())
            clear();
        return begin() + i;
    }
    // Keeps the capacity.
    void clear()
    {
        m_items.clear();
        m_first = 0;
    }

private:
    // Before the array would grow, the room in front is handed back to the
    // back; the capacity is doubled when that leaves less than half the
    // entries' count free, so compacting stays rare against the pushes.
    void MakeRoomAtBack()
    {
        if (m_first == 0 || m_items.size() < m_items.capacity())
            return;
        m_items.erase(m_items.begin(), m_items.begin() + ptrdiff_t(m_first));
        m_first = 0;
        if (m_items.capacity() - m_items.size() < m_items.size() / 2 + 1)
            m_items.reserve(m_items.size() * 2 + 1);
    }

    std::vector<T, Alloc> m_items;
    size_t m_first = 0;  // m_items before it are spare room
};
