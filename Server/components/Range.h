#pragma once
// A value kept between a minimum and a maximum, with guards and listeners
// for the owner on each of the three members.
//
// The members' own slots are bound by the constructor to this object: each
// member's guards forward to the owner's guards of that member, and each
// member's listener first restores the bounds (writing the corrected members
// directly, so only the assigned member's owner listener runs) and then
// calls the owner's listener. A range is therefore built in place inside its
// owner and never copied (it also holds the callables its members' slots
// borrow). Members are stored as given at construction, unclamped;
// comparisons are strict, so a NaN passes through.
#include "Server/components/NotifiedValue.h"

template <class T>
class BasicRange
{
public:
    BasicRange(T value, T min, T max) : Value(value), Min(min), Max(max)
    {
        Bind(Value, m_bound[0]);
        Bind(Min, m_bound[1]);
        Bind(Max, m_bound[2]);
    }
    BasicRange(const BasicRange&) = delete;
    BasicRange& operator=(const BasicRange&) = delete;
    virtual ~BasicRange() {}

    // Restarts the value from the minimum, through the usual assignment.
    void SetValueToMin() { Value.Set(Min.value); }

    ModifyGuardSlot<T> ValueModifyGuard;
    ModifyGuardSlot<T> MinModifyGuard;
    ModifyGuardSlot<T> MaxModifyGuard;
    SetGuardSlot<T> ValueSetGuard;
    SetGuardSlot<T> MinSetGuard;
    SetGuardSlot<T> MaxSetGuard;
    ChangeListener<T> OnValueChanged;
    ChangeListener<T> OnMinChanged;
    ChangeListener<T> OnMaxChanged;
    NotifiedValue<T> Value;
    NotifiedValue<T> Min;
    NotifiedValue<T> Max;

protected:
    void ValueStored(T old)
    {
        if (Min.value > Value.value)
            Value.value = Min.value;
        else if (Value.value > Max.value)
            Value.value = Max.value;
        OnValueChanged(old);
    }

private:
    // A member's three callables, held here and lent to its slots: every
    // range of every object is bound on construction, and nine allocations
    // a range were most of what making a vehicle part asked of the pool.
    struct Bound
    {
        MemberFunction<BasicRange, bool, T*> set;
        MemberFunction<BasicRange, bool, const Modifier*, T*> modify;
        MemberFunction<BasicRange, void, T> stored;
    };

    static void Bind(NotifiedValue<T>& member, Bound& bound)
    {
        member.SetGuard.LendFunc(bound.set);
        member.ModifyGuard.LendFunc(bound.modify);
        member.OnChanged.LendFunc(bound.stored);
    }
    bool GuardValueSet(T* v) { return ValueSetGuard(v); }
    bool GuardMinSet(T* v) { return MinSetGuard(v); }
    bool GuardMaxSet(T* v) { return MaxSetGuard(v); }
    bool GuardValueModify(const Modifier* m, T* v) { return ValueModifyGuard(m, v); }
    bool GuardMinModify(const Modifier* m, T* v) { return MinModifyGuard(m, v); }
    bool GuardMaxModify(const Modifier* m, T* v) { return MaxModifyGuard(m, v); }
    void MinStored(T old)
    {
        if (Min.value > Value.value)
        {
            if (Min.value > Max.value)
                Min.value = Max.value;
            Value.value = Min.value;
        }
        OnMinChanged(old);
    }
    void MaxStored(T old)
    {
        if (Value.value > Max.value)
        {
            if (Min.value > Max.value)
                Max.value = Min.value;
            Value.value = Max.value;
        }
        OnMaxChanged(old);
    }

    Bound m_bound[3] = {
        {{this, &BasicRange::GuardValueSet}, {this, &BasicRange::GuardValueModify}, {this, &BasicRange::ValueStored}},
        {{this, &BasicRange::GuardMinSet}, {this, &BasicRange::GuardMinModify}, {this, &BasicRange::MinStored}},
        {{this, &BasicRange::GuardMaxSet}, {this, &BasicRange::GuardMaxModify}, {this, &BasicRange::MaxStored}}};
};

typedef BasicRange<float> Range;
