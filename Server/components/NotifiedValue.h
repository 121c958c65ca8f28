#pragma once
// A value with a change listener, a guard on assignment and a guard on the
// application of a modifier. The float instance is FloatProperty, the form
// in which modifiers reach the "hp", "dur", "fuel" and "price" values.
//
// Guards see the candidate before it is stored: answering true vetoes the
// change (nothing stored, no listener); they may also rewrite the candidate
// and answer false. The listener runs after the store, with the old value.
// Nothing is clamped or checked here: a NaN is stored as it comes.
#include "Server/components/BaseFunction.h"

template <class T>
class NotifiedValue
{
public:
    NotifiedValue() = default;
    explicit NotifiedValue(T v) : value(v) {}
    NotifiedValue(const NotifiedValue&) = delete;
    NotifiedValue& operator=(const NotifiedValue&) = delete;

    void Set(T v)
    {
        if (SetGuard(&v))
            return;
        Store(v);
    }
    void Add(T d) { Set(value + d); }
    void Sub(T d) { Set(value - d); }
    // The modifier applied to a copy of the value, with reference as the
    // value its operations may refer to (a range's maximum, say), then the
    // modify guard and the listener. Float values only.
    void ApplyModifier(const Modifier* modifier, float reference);
    // Stores v and calls the listener with the old value; no guard.
    void Store(T v)
    {
        const T old = value;
        value = v;
        OnChanged(old);
    }

    ChangeListener<T> OnChanged;
    SetGuardSlot<T> SetGuard;
    ModifyGuardSlot<T> ModifyGuard;
    T value = T();
};

typedef NotifiedValue<float> FloatProperty;
typedef NotifiedValue<int> IntProperty;

template <>
void NotifiedValue<float>::ApplyModifier(const Modifier* modifier, float reference);
