#pragma once
// A range whose value also moves at a rate per second (timers, fuel).
//
// Update moves the value by rate × dt through its own guard (not the
// assignment guard), then runs the value's bound restoration and the owner's
// value listener; the value comes to rest exactly on a bound. Assigning the
// rate calls the rate listener and nothing else.
#include "Server/components/Range.h"

class RangeEx : public Range
{
public:
    RangeEx(float value, float min, float max, float rate) : Range(value, min, max), Rate(rate)
    {
        Rate.OnChanged.LendFunc(m_rateStored);
    }

    void Update(float dt)
    {
        float v = Value.value + Rate.value * dt;
        if (UpdateGuard(&v))
            return;
        // What Value.Store does, without the hop through the member's
        // listener slot: the range bound that slot to ValueStored itself
        // and a slot is never set twice. Timers and fuel update every frame.
        if (!Value.OnChanged.IsSet())
        {
            Value.Store(v);
            return;
        }
        const float old = Value.value;
        Value.value = v;
        ValueStored(old);
    }

    SetGuardSlot<float> UpdateGuard;
    ChangeListener<float> OnRateChanged;
    NotifiedValue<float> Rate;

private:
    void RateStored(float old) { OnRateChanged(old); }

    // Lent to the rate's slot, as the range lends its members' (no
    // allocation per timer or fuel tank).
    MemberFunction<RangeEx, void, float> m_rateStored{this, &RangeEx::RateStored};
};
