// 1M RangeEx::Update steps and 1M FloatProperty::ApplyModifier calls, each
// with an owner listener and guard installed, against a plain float with an
// inline clamp and direct calls of the same guard and listener, in the same
// run: a value with a guard installed must ask it before every change, so
// the plain pass asks it too. Prints both ratios. Target: within 3x of the
// plain float.
#include "BenchTiming.h"
#include "Server/Modifier.h"
#include "Server/components/RangeEx.h"

#include <algorithm>
#include <cstdio>

namespace {

const int kCalls = 1000000;

struct Owner
{
    __attribute__((noinline)) void Heard(float old) { sum += old; }
    __attribute__((noinline)) bool Guard(float*) { return false; }
    __attribute__((noinline)) bool ModifyGuard(const Modifier*, float*) { return false; }
    double sum = 0;
};

double TimeRangeEx(Owner& owner)
{
    return bench::Best(5, [&owner] {
        RangeEx r(0, 0, 1e9f, 1);
        r.OnValueChanged.SetFunc(MakeMemberFunction(&owner, &Owner::Heard));
        r.UpdateGuard.SetFunc(MakeMemberFunction(&owner, &Owner::Guard));
        for (int i = 0; i < kCalls; ++i)
            r.Update(0.5f);
    });
}

double TimePlainUpdate(Owner& owner)
{
    return bench::Best(5, [&owner] {
        float value = 0;
        const float rate = 1, low = 0, high = 1e9f;
        for (int i = 0; i < kCalls; ++i)
        {
            float next = value + rate * 0.5f;
            if (owner.Guard(&next))
                continue;
            const float old = value;
            value = std::min(std::max(next, low), high);
            owner.Heard(old);
        }
    });
}

double TimeApplyModifier(Owner& owner, const Modifier& m)
{
    return bench::Best(5, [&owner, &m] {
        FloatProperty p(0);
        p.OnChanged.SetFunc(MakeMemberFunction(&owner, &Owner::Heard));
        p.ModifyGuard.SetFunc(MakeMemberFunction(&owner, &Owner::ModifyGuard));
        for (int i = 0; i < kCalls; ++i)
            p.ApplyModifier(&m, 100);
    });
}

double TimePlainModify(Owner& owner, const Modifier& m)
{
    return bench::Best(5, [&owner, &m] {
        float value = 0;
        for (int i = 0; i < kCalls; ++i)
        {
            float next = value + 0.001f;
            if (owner.ModifyGuard(&m, &next))
                continue;
            const float old = value;
            value = std::min(std::max(next, 0.0f), 1e9f);
            owner.Heard(old);
        }
    });
}

}  // namespace

int main()
{
    Owner owner;
    Modifier m;
    AIParam v;
    v.SetFloat(0.001f);
    m.Set("hp", MO_ADD, v);
    const double range = TimeRangeEx(owner), plainRange = TimePlainUpdate(owner);
    const double modify = TimeApplyModifier(owner, m), plainModify = TimePlainModify(owner, m);
    printf("RangeEx::Update: %.3f ms, plain float: %.3f ms, ratio %.2f\n", range, plainRange, range / plainRange);
    printf("FloatProperty::ApplyModifier: %.3f ms, plain float: %.3f ms, ratio %.2f\n", modify, plainModify,
           modify / plainModify);
    printf("target: both within 3x (%s)\n", range / plainRange <= 3 && modify / plainModify <= 3 ? "met" : "missed");
    return owner.sum < 0;
}
