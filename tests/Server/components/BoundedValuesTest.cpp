/*
 * Drives the float and int ranges, the range with a rate, and the one-sided minimum through their
 * public members and checks what ends up stored. A recording owner is hooked into the listener and
 * guard slots, so a test can compare both the final numbers and the exact sequence of calls. An
 * assignment passes the guard first, then the bounds, and then the listener hears the old value.
 * The last tests read the kernel's memory counter around construction and destruction to pin down
 * what the slots allocate and free.
 */
#include "Server/components/IntRange.h"
#include "Server/components/MinBoundedInt.h"
#include "Server/components/RangeEx.h"
#include "core/Kernel.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The owner's side of a range: every listener call recorded as
// "<member> <old>", guards with a chosen answer and an optional rewrite.
template <class T>
struct Owner
{
    std::vector<std::string> calls;
    bool veto = false;
    bool rewrite = false;
    T rewriteTo = T();

    // std::to_string prints a float with six decimals and an int with none, so the expected texts
    // read "value 5.000000" for Range but "max 10" for IntRange.
    void Note(const char* member, T old) { calls.push_back(std::string(member) + " " + std::to_string(old)); }
    void ValueHeard(T old) { Note("value", old); }
    void MinHeard(T old) { Note("min", old); }
    void MaxHeard(T old) { Note("max", old); }
    void RateHeard(T old) { Note("rate", old); }
    // Answering true refuses the change. The rewrite goes through the pointer, so the caller
    // continues with the new number.
    bool Guard(T* v)
    {
        calls.push_back("guard");
        if (rewrite)
            *v = rewriteTo;
        return veto;
    }
};

// Works for any range type with these three slots. The callables keep the owner's address, so the
// owner must stay alive as long as the range can still notify.
template <class R, class T>
void Listen(R& range, Owner<T>& owner)
{
    range.OnValueChanged.SetFunc(MakeMemberFunction(&owner, &Owner<T>::ValueHeard));
    range.OnMinChanged.SetFunc(MakeMemberFunction(&owner, &Owner<T>::MinHeard));
    range.OnMaxChanged.SetFunc(MakeMemberFunction(&owner, &Owner<T>::MaxHeard));
}

struct RangeCase
{
    const char* what;
    int member;  // 0 Value, 1 Min, 2 Max
    float assigned;
    float value, min, max;
    // The single call expected. A value that moves only because a bound moved must not add a
    // second one.
    const char* call;
};

class RangeAssignment : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(RangeAssignment, RestoresTheBoundsAndTellsTheAssignedMember)
{
    const RangeCase& c = GetParam();
    Owner<float> owner;
    Range r(5, 0, 10);
    Listen(r, owner);
    // The order has to match the member codes in RangeCase, because c.member indexes this array
    // directly.
    NotifiedValue<float>* members[3] = {&r.Value, &r.Min, &r.Max};
    members[c.member]->Set(c.assigned);
    EXPECT_EQ(r.Value.value, c.value) << c.what;
    EXPECT_EQ(r.Min.value, c.min) << c.what;
    EXPECT_EQ(r.Max.value, c.max) << c.what;
    EXPECT_EQ(owner.calls, std::vector<std::string>{c.call}) << c.what;
}

// The bounds give way to each other before the value does. For "min over max", 12 is cut to the
// maximum 10 and the value 5 is then lifted to 10. For "max under min", -2 is raised to the
// minimum 0 and the value drops to 0.
INSTANTIATE_TEST_SUITE_P(
    Range5In0To10, RangeAssignment,
    ::testing::Values(RangeCase{"value above", 0, 12, 10, 0, 10, "value 5.000000"},
                      RangeCase{"value below", 0, -3, 0, 0, 10, "value 5.000000"},
                      RangeCase{"value inside", 0, 7, 7, 0, 10, "value 5.000000"},
                      RangeCase{"max under value", 2, 3, 3, 0, 3, "max 10.000000"},
                      RangeCase{"max raised", 2, 20, 5, 0, 20, "max 10.000000"},
                      RangeCase{"min over max", 1, 12, 10, 10, 10, "min 0.000000"},
                      RangeCase{"min raised", 1, 2, 5, 2, 10, "min 0.000000"},
                      RangeCase{"min lowered", 1, -4, 5, -4, 10, "min 0.000000"},
                      RangeCase{"max under min", 2, -2, 0, 0, 0, "max 10.000000"}));

TEST(Range, KeepsItsConstructionValuesUntilAssigned)
{
    // The minimum 8 lies above the maximum 2 and the value fits neither, yet construction corrects
    // nothing.
    Range r(5, 8, 2);
    EXPECT_EQ(r.Value.value, 5);
    EXPECT_EQ(r.Min.value, 8);
    EXPECT_EQ(r.Max.value, 2);
    // The minimum's test comes first.
    r.Value.Set(4);
    // 4 is below the minimum 8, so it becomes 8. The maximum 2 is not applied afterwards, although
    // 8 exceeds it.
    EXPECT_EQ(r.Value.value, 8);
}

TEST(Range, StoresANaNUnchanged)
{
    Range r(5, 0, 10);
    // A NaN compares false with both bounds, so neither correction takes hold.
    r.Value.Set(std::nanf(""));
    EXPECT_TRUE(std::isnan(r.Value.value));
}

TEST(Range, OwnerGuardsVetoOrRewriteBeforeTheBounds)
{
    Owner<float> owner;
    Range r(5, 0, 10);
    Listen(r, owner);
    r.ValueSetGuard.SetFunc(MakeMemberFunction(&owner, &Owner<float>::Guard));
    owner.veto = true;
    r.Value.Set(7);
    EXPECT_EQ(r.Value.value, 5);
    // A refused assignment reaches the guard but not the value listener.
    EXPECT_EQ(owner.calls, std::vector<std::string>{"guard"});
    owner.veto = false;
    owner.rewrite = true;
    // The 7 assigned below is replaced by 30 and then cut to 10. The old value heard is still 5,
    // because the refused assignment stored nothing.
    owner.rewriteTo = 30;
    owner.calls.clear();
    r.Value.Set(7);
    EXPECT_EQ(r.Value.value, 10);  // rewritten, then bound-corrected
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"guard", "value 5.000000"}));
    // SetValueToMin goes through the same guard.
    owner.rewrite = false;
    owner.calls.clear();
    r.SetValueToMin();
    EXPECT_EQ(r.Value.value, 0);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"guard", "value 10.000000"}));
}

TEST(RangeEx, UpdatesComeToRestExactlyOnTheBound)
{
    Owner<float> owner;
    RangeEx timer(0, 0, 7, 1);
    Listen(timer, owner);
    // Seven steps reach 7. The eighth would give 8, is held at 7, and still notifies with the old
    // value 7.
    for (int i = 0; i < 8; ++i)
        timer.Update(1);
    EXPECT_EQ(timer.Value.value, 7.0f);
    ASSERT_EQ(owner.calls.size(), 8u);
    EXPECT_EQ(owner.calls[6], "value 6.000000");
    EXPECT_EQ(owner.calls[7], "value 7.000000");
}

TEST(RangeEx, TheUpdateGuardAloneIsAskedAndTheRateTellsItsListener)
{
    Owner<float> owner;
    RangeEx r(5, 0, 10, -2);
    Listen(r, owner);
    r.ValueSetGuard.SetFunc(MakeMemberFunction(&owner, &Owner<float>::Guard));
    owner.veto = true;
    // One unit of time at rate -2 takes 5 to 3, even though the owner's guard on assignments would
    // refuse.
    r.Update(1);
    EXPECT_EQ(r.Value.value, 3);  // the assignment guard is not asked
    EXPECT_EQ(owner.calls, std::vector<std::string>{"value 5.000000"});
    Owner<float> updates;
    r.UpdateGuard.SetFunc(MakeMemberFunction(&updates, &Owner<float>::Guard));
    updates.veto = true;
    r.Update(1);
    EXPECT_EQ(r.Value.value, 3);
    EXPECT_EQ(updates.calls, std::vector<std::string>{"guard"});
    updates.veto = false;
    // 10 units at rate -2 would give 3 - 20 = -17, which the minimum holds at 0.
    r.Update(10);
    EXPECT_EQ(r.Value.value, 0);
    r.OnRateChanged.SetFunc(MakeMemberFunction(&owner, &Owner<float>::RateHeard));
    owner.calls.clear();
    // A new rate acts from the next update on, so the value stays where it is.
    r.Rate.Set(3);
    EXPECT_EQ(owner.calls, std::vector<std::string>{"rate -2.000000"});
    EXPECT_EQ(r.Value.value, 0);
}

TEST(RangeEx, TheChassisValuesAfterTenSeconds)
{
    RangeEx health(100, 0, 100, 0);
    RangeEx fuel(50, 0, 50, -1);
    for (int i = 0; i < 10; ++i)
    {
        health.Update(1);
        fuel.Update(1);
    }
    EXPECT_EQ(health.Value.value, 100);
    EXPECT_EQ(fuel.Value.value, 40);
    // 40 - 50 would end at -10, so the last ten steps find the fuel already at its minimum.
    for (int i = 0; i < 50; ++i)
        fuel.Update(1);
    EXPECT_EQ(fuel.Value.value, 0);
}

TEST(IntRange, BoundsLikeTheFloatRange)
{
    Owner<int> owner;
    IntRange r(5, 0, 10);
    Listen(r, owner);
    // -2 is raised to the minimum 0, which leaves a range from 0 to 0 and pulls the value 5 down
    // with it.
    r.Max.Set(-2);
    EXPECT_EQ(r.Max.value, 0);
    EXPECT_EQ(r.Value.value, 0);
    EXPECT_EQ(owner.calls, std::vector<std::string>{"max 10"});
    // Add is bounded like a plain assignment: with both bounds at 0 the sum 7 falls back to 0.
    // Once the maximum is 9, 0 + 7 - 2 gives 5.
    r.Value.Add(7);
    EXPECT_EQ(r.Value.value, 0);
    r.Max.Set(9);
    r.Value.Add(7);
    r.Value.Sub(2);
    EXPECT_EQ(r.Value.value, 5);
}

TEST(MinBounded, HoldsTheLowerBoundOnly)
{
    Owner<int> owner;
    MinBoundedInt money(0, 0);
    money.OnValueChanged.SetFunc(MakeMemberFunction(&owner, &Owner<int>::ValueHeard));
    money.OnMinChanged.SetFunc(MakeMemberFunction(&owner, &Owner<int>::MinHeard));
    // -5 is corrected to 0, the value already stored, and the listener is called all the same.
    // That accounts for the first of the two "value 0" entries.
    money.Value.Set(-5);
    EXPECT_EQ(money.Value.value, 0);
    money.Value.Set(1000000);
    EXPECT_EQ(money.Value.value, 1000000);
    // The new minimum lifts the value from 1000000 to 2000000, but the minimum's listener alone is
    // told.
    money.Min.Set(2000000);
    EXPECT_EQ(money.Value.value, 2000000);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"value 0", "value 0", "min 0"}));
    MinBoundedFloat gate(1, 0);
    gate.Value.Set(-0.5f);
    EXPECT_EQ(gate.Value.value, 0.0f);
}

// Every object's health and durability is a range: binding the members to
// the range must take nothing from the pool, and the bounds still hold.
TEST(Range, BindsItsMembersWithoutKernelMemory)
{
    // Read before the ranges are built, so that anything their constructors took from the pool
    // would show as a difference.
    const size_t before = g_Kernel->GetMemoryUsed();
    Range r(5, 0, 10);
    IntRange i(5, 0, 10);
    EXPECT_EQ(g_Kernel->GetMemoryUsed(), before);
    // Shows that the binding works and is not merely free of cost: the value 5 follows the maximum
    // down to 3, and 11 is cut to 10.
    r.Max.Set(3);
    i.Value.Set(11);
    EXPECT_EQ(r.Value.value, 3.0f);
    EXPECT_EQ(i.Value.value, 10);
}

TEST(BoundedValues, DestructionFreesEveryCallable)
{
    Owner<float> owner;
    const size_t before = g_Kernel->GetMemoryUsed();
    {
        RangeEx r(1, 0, 2, 1);
        Listen(r, owner);
        r.UpdateGuard.SetFunc(MakeMemberFunction(&owner, &Owner<float>::Guard));
        MinBoundedFloat m(1, 0);
        m.OnValueChanged.SetFunc(MakeMemberFunction(&owner, &Owner<float>::ValueHeard));
        // Guards against an empty proof: if the callables did not come from the kernel's pool, the
        // comparison after the scope would hold without any being freed.
        EXPECT_GT(g_Kernel->GetMemoryUsed(), before);
    }
    EXPECT_EQ(g_Kernel->GetMemoryUsed(), before);
}

}  // namespace
