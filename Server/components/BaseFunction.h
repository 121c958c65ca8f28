#pragma once
// Callables bound to an object and one of its member operations, and the
// slots that own them.
//
// A slot holds at most one callable, set once (a second one is a misuse: it
// is asserted and dropped); one handed over is deleted with the slot, one
// lent stays its lender's. Calling an empty slot,
// or a callable whose object is null, does nothing and answers false (or
// nothing, for listeners). Callables live in kernel memory.
#include "core/Assert.h"
#include "core/KernelAlloc.h"

template <class R, class... Args>
class BaseFunction
{
public:
    KERNEL_ALLOCATED

    BaseFunction() = default;
    BaseFunction(const BaseFunction&) = delete;
    BaseFunction& operator=(const BaseFunction&) = delete;
    virtual ~BaseFunction() {}
    virtual R operator()(Args... args) = 0;
};

template <class C, class R, class... Args>
class MemberFunction : public BaseFunction<R, Args...>
{
public:
    typedef R (C::*Method)(Args...);

    MemberFunction(C* object, Method method) : m_object(object), m_method(method) {}
    R operator()(Args... args) override
    {
        if (!m_object)
            return R();
        return (m_object->*m_method)(args...);
    }

private:
    C* m_object;
    Method m_method;
};

// A new callable of the object's member operation (null when memory runs
// out); the slot it is handed to owns it.
template <class C, class R, class... Args>
BaseFunction<R, Args...>* MakeMemberFunction(C* object, R (C::*method)(Args...))
{
    return new MemberFunction<C, R, Args...>(object, method);
}

template <class R, class... Args>
class FunctionSlot
{
public:
    typedef BaseFunction<R, Args...> Function;

    FunctionSlot() = default;
    FunctionSlot(const FunctionSlot&) = delete;
    FunctionSlot& operator=(const FunctionSlot&) = delete;
    // Not virtual: slots are members, never deleted through a base, and a
    // slot is read on every change of its value, so it stays two words.
    ~FunctionSlot()
    {
        if (!m_lent)
            delete m_pFunc;
    }

    // Takes ownership of f; a slot already set keeps its callable.
    void SetFunc(Function* f)
    {
        if (!f)
            return;
        if (m_pFunc)
        {
            AssertFailed("m_pFunc == 0", "server\\components\\functions\\BaseFunction", __LINE__);
            delete f;
            return;
        }
        m_pFunc = f;
    }
    // Lends f, which must outlive the slot: an owner that binds its own
    // members' slots to itself keeps those callables inline instead of
    // making one in kernel memory per slot.
    void LendFunc(Function& f)
    {
        if (m_pFunc)
        {
            AssertFailed("m_pFunc == 0", "server\\components\\functions\\BaseFunction", __LINE__);
            return;
        }
        m_pFunc = &f;
        m_lent = true;
    }
    bool IsSet() const { return m_pFunc != nullptr; }
    R operator()(Args... args) const
    {
        if (!m_pFunc)
            return R();
        return (*m_pFunc)(args...);
    }

    Function* m_pFunc = nullptr;
    bool m_lent = false;
};
static_assert(sizeof(FunctionSlot<void, float>) == 2 * sizeof(void*), "a slot is its callable and the lent flag");

class Modifier;

// The three slot kinds of the bounded values.
template <class T>
using ChangeListener = FunctionSlot<void, T>;  // (old value), after a change
template <class T>
using SetGuardSlot = FunctionSlot<bool, T*>;  // (candidate): true vetoes
template <class T>
using ModifyGuardSlot = FunctionSlot<bool, const Modifier*, T*>;  // (modifier, candidate): true vetoes
