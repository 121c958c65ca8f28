/*
 * Exercises the slots that hold an owner's guard or listener: filling them, calling them and
 * destroying them. A slot accepts one callable, which it either owns through SetFunc or borrows
 * through LendFunc. The kernel's memory counter shows who frees what, and an assert recorder
 * catches the complaint about filling a slot twice.
 */
#include "Server/components/BaseFunction.h"
#include "core/Kernel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Owner
{
    // Adds one to the value so a test can see that the guard works on the caller's variable, not
    // on a copy.
    bool Veto(int* v)
    {
        ++calls;
        *v += 1;
        return answer;
    }
    void Heard(int old) { heard.push_back(old); }

    int calls = 0;
    bool answer = true;
    std::vector<int> heard;
};

TEST(Functors, ASlotSetTwiceAssertsAndKeepsItsFirstCallable)
{
    Owner first, second;
    SetGuardSlot<int> slot;
    slot.SetFunc(MakeMemberFunction(&first, &Owner::Veto));
    // Taken once the first callable is in place, so the later comparison covers the second one
    // alone.
    const size_t before = g_Kernel->GetMemoryUsed();
    {
        test::AssertRecorder asserts;
        slot.SetFunc(MakeMemberFunction(&second, &Owner::Veto));
        ASSERT_EQ(asserts.expressions().size(), 1u);
        EXPECT_EQ(asserts.expressions()[0], "m_pFunc == 0");
    }
    // The dropped callable is freed, not leaked.
    EXPECT_EQ(g_Kernel->GetMemoryUsed(), before);
    int v = 1;
    EXPECT_TRUE(slot(&v));
    EXPECT_EQ(v, 2);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);
    // Null does not clear a filled slot; the first callable stays.
    slot.SetFunc(nullptr);
    EXPECT_TRUE(slot.IsSet());
}

TEST(Functors, EmptySlotsAndNullObjectsDoNothing)
{
    SetGuardSlot<int> guard;
    ChangeListener<int> listener;
    int v = 3;
    // An empty guard answers false, which means no veto.
    EXPECT_FALSE(guard(&v));
    listener(7);
    EXPECT_EQ(v, 3);
    // A callable bound to a null object behaves like an empty slot: it answers false and leaves v
    // at 3.
    guard.SetFunc(MakeMemberFunction(static_cast<Owner*>(nullptr), &Owner::Veto));
    listener.SetFunc(MakeMemberFunction(static_cast<Owner*>(nullptr), &Owner::Heard));
    EXPECT_FALSE(guard(&v));
    listener(7);
    EXPECT_EQ(v, 3);
}

TEST(Functors, SlotsDeleteTheirCallables)
{
    Owner owner;
    const size_t before = g_Kernel->GetMemoryUsed();
    {
        ChangeListener<int> listener;
        ModifyGuardSlot<float> modify;
        listener.SetFunc(MakeMemberFunction(&owner, &Owner::Heard));
        EXPECT_GT(g_Kernel->GetMemoryUsed(), before);
        listener(4);
        float f = 0;
        EXPECT_FALSE(modify(nullptr, &f));
    }
    EXPECT_EQ(g_Kernel->GetMemoryUsed(), before);
    EXPECT_EQ(owner.heard, std::vector<int>{4});
}

TEST(Functors, ALentCallableStaysItsLenders)
{
    Owner owner;
    // Lives on the stack and is declared before the slot that borrows it, so it outlasts that
    // slot.
    MemberFunction<Owner, void, int> heard(&owner, &Owner::Heard);
    const size_t before = g_Kernel->GetMemoryUsed();
    {
        ChangeListener<int> listener;
        listener.LendFunc(heard);
        EXPECT_TRUE(listener.IsSet());
        EXPECT_EQ(g_Kernel->GetMemoryUsed(), before);
        listener(4);
        test::AssertRecorder asserts;
        // Both ways of filling an occupied slot assert and leave the lent callable in charge, so
        // the 5 is heard once.
        listener.SetFunc(MakeMemberFunction(&owner, &Owner::Heard));
        listener.LendFunc(heard);
        EXPECT_EQ(asserts.expressions(), (std::vector<std::string>{"m_pFunc == 0", "m_pFunc == 0"}));
        listener(5);
    }
    // The dropped callable is freed; the lent one outlives the slot.
    EXPECT_EQ(g_Kernel->GetMemoryUsed(), before);
    heard(6);
    EXPECT_EQ(owner.heard, (std::vector<int>{4, 5, 6}));
}

}  // namespace
