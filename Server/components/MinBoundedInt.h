/*
 * Keeps a value from falling below a minimum and lets the owner guard and observe both members. A
 * change made through Set passes the member's guard, which forwards to the owner's guard slot, and
 * is then stored; the stored callback lifts the value to the minimum if needed and only then tells
 * the owner's listener. The members' own slots are taken by the constructor, so owners use the
 * outer slots.
 */
#pragma once
// A value with a lower bound only (the player's money over int, the town's
// gate timer over float): the two-member form of Range.
#include "Server/components/NotifiedValue.h"

template <class T>
class MinBounded
{
public:
    // The starting value is not checked against the minimum; the bound is first applied at the
    // next store to either member.
    MinBounded(T value, T min) : Value(value), Min(min)
    {
        // The slot owns this callable, which holds a plain pointer to this object.
        Value.SetGuard.SetFunc(MakeMemberFunction(this, &MinBounded::GuardValueSet));
        Value.ModifyGuard.SetFunc(MakeMemberFunction(this, &MinBounded::GuardValueModify));
        Value.OnChanged.SetFunc(MakeMemberFunction(this, &MinBounded::ValueStored));
        Min.SetGuard.SetFunc(MakeMemberFunction(this, &MinBounded::GuardMinSet));
        Min.ModifyGuard.SetFunc(MakeMemberFunction(this, &MinBounded::GuardMinModify));
        Min.OnChanged.SetFunc(MakeMemberFunction(this, &MinBounded::MinStored));
    }
    // A copy would need callables bound to itself, so the object must stay where it was built.
    MinBounded(const MinBounded&) = delete;
    MinBounded& operator=(const MinBounded&) = delete;
    virtual ~MinBounded() {}

    ModifyGuardSlot<T> ValueModifyGuard;
    ModifyGuardSlot<T> MinModifyGuard;
    SetGuardSlot<T> ValueSetGuard;
    SetGuardSlot<T> MinSetGuard;
    ChangeListener<T> OnValueChanged;
    ChangeListener<T> OnMinChanged;
    NotifiedValue<T> Value;
    NotifiedValue<T> Min;

private:
    // Writes the field directly, so no guard or listener runs for the correction and the callbacks
    // cannot recurse.
    void Restore()
    {
        if (Value.value < Min.value)
            Value.value = Min.value;
    }
    bool GuardValueSet(T* v) { return ValueSetGuard(v); }
    bool GuardMinSet(T* v) { return MinSetGuard(v); }
    bool GuardValueModify(const Modifier* m, T* v) { return ValueModifyGuard(m, v); }
    bool GuardMinModify(const Modifier* m, T* v) { return MinModifyGuard(m, v); }
    void ValueStored(T old)
    {
        Restore();
        OnValueChanged(old);
    }
    // Raising the minimum from 0 to 10 over a value of 5 makes the value 10, yet only OnMinChanged
    // runs, with 0.
    void MinStored(T old)
    {
        Restore();
        OnMinChanged(old);
    }
};

typedef MinBounded<int> MinBoundedInt;
typedef MinBounded<float> MinBoundedFloat;
