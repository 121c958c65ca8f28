/*
 * Checks the argument slots that carry values between scripts and native code, and the stack that
 * holds them. A slot knows its kind, and its getters convert between some kinds and assert on the
 * others. The stack keeps separate in and out sides, each with its own count and read position, so
 * arguments are read in the order they were added. Texts are copied into kernel memory, which is
 * why several tests compare its use before and after.
 */
#include "core/clazz.h"
#include "script/funcStack.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(FuncArg, GettersConvertBetweenTheKindsTheyAccept)
{
    FuncArg a;
    a.SetInt(3);
    EXPECT_EQ(a.GetInt(), 3);
    EXPECT_FLOAT_EQ(a.GetFloat(), 3.0f);
    EXPECT_TRUE(a.GetBool());
    a.SetInt(0);
    EXPECT_FALSE(a.GetBool());

    // A float counts as false when it is close to zero on either side: 0.000005 does, 0.00002 does
    // not. The sign plays no part, so -0.5 is true.
    struct
    {
        float value;
        bool expected;
    } floats[] = {{0.000005f, false}, {-0.000005f, false}, {0.00002f, true}, {-0.5f, true}, {0.0f, false}};
    for (auto& c : floats)
    {
        a.SetFloat(c.value);
        EXPECT_EQ(a.GetBool(), c.expected) << c.value;
    }

    Object o;
    a.SetObject(&o);
    EXPECT_EQ(a.GetObject(), &o);
    EXPECT_TRUE(a.GetBool());
    a.SetObject(nullptr);
    EXPECT_FALSE(a.GetBool());

    // A script nil arrives as BOOL false and reads as no object.
    a.SetBool(false);
    EXPECT_EQ(a.GetObject(), nullptr);
}

TEST(FuncArg, WrongKindAssertsWithTheConditionAndAnswersZero)
{
    // Records the asserts and lets the code run on, so the fallback value can be checked as well
    // as the condition's text.
    test::AssertRecorder asserts;
    FuncArg a;
    a.SetString("text");
    EXPECT_EQ(a.GetInt(), 0);
    EXPECT_TRUE(asserts.Saw("m_type == ARGTYPE_INT"));
    EXPECT_FLOAT_EQ(a.GetFloat(), 0.0f);
    EXPECT_TRUE(asserts.Saw("m_type == ARGTYPE_FLOAT || m_type == ARGTYPE_INT"));
    // Only a false BOOL passes for a missing object; true is a wrong kind and asserts.
    a.SetBool(true);
    EXPECT_EQ(a.GetObject(), nullptr);
    EXPECT_TRUE(asserts.Saw("m_type == ARGTYPE_OBJECT || (m_type == ARGTYPE_BOOL && !m_b)"));
    EXPECT_EQ(a.GetString(), nullptr);
    EXPECT_TRUE(asserts.Saw("m_type == ARGTYPE_STRING"));
}

TEST(FuncArg, SetStringKeepsItsOwnCopyAndReplacesTheOldOne)
{
    size_t before = g_Kernel->GetMemoryUsed();
    {
        FuncArg a;
        char text[] = "first";
        a.SetString(text);
        // Changing the caller's buffer after the call shows whether the slot kept a copy or just
        // the pointer.
        text[0] = 'X';
        EXPECT_STREQ(a.GetString(), "first");
        a.SetString("second");
        EXPECT_STREQ(a.GetString(), "second");
        // A null text still makes the slot a string, one that reads as null, and frees the text
        // before it.
        a.SetString(nullptr);
        EXPECT_EQ(a.GetType(), ARGTYPE_STRING);
        EXPECT_EQ(a.GetString(), nullptr);
        a.SetString("third");
        a.ReleaseString();
        EXPECT_EQ(a.GetString(), nullptr);
        a.SetString("kept until the slot is cleared");
        // Texts have now been dropped by overwriting, by ReleaseString and by Clear; a leak in one
        // of them would show in the memory check after the block.
        a.Clear();
    }
    EXPECT_EQ(g_Kernel->GetMemoryUsed(), before);
}

TEST(FuncStack, SlotsAreAppendedAndReadInOrderAndTextsFreedWithTheStack)
{
    size_t before = g_Kernel->GetMemoryUsed();
    {
        // The inner block ends the stack's life before memory is measured, so texts nobody
        // released by hand must go with it.
        FuncStack s;
        EXPECT_EQ(s.GetNumInArgs(), 0);
        EXPECT_EQ(s.GetNumOutArgs(), 0);
        s.AddInArg().SetInt(7);
        s.AddInArg().SetString("in");
        s.AddOutArg().SetVector(CVector(1, 2, 3));
        s.AddOutArg().SetString("out");
        EXPECT_EQ(s.GetNumInArgs(), 2);
        EXPECT_EQ(s.GetNumOutArgs(), 2);
        // Each call moves the read position on by one, so the order of these lines matters. The
        // out side has its own position.
        EXPECT_EQ(s.NextInArg().GetInt(), 7);
        EXPECT_STREQ(s.NextInArg().GetString(), "in");
        CVector v = s.NextOutArg().GetVector();
        EXPECT_EQ(v.y, 2.0f);
        EXPECT_STREQ(s.NextOutArg().GetString(), "out");
    }
    EXPECT_EQ(g_Kernel->GetMemoryUsed(), before);
}

TEST(FuncStack, AFullSideDoesNotOverflowAndIsMarked)
{
    FuncStack s;
    for (int i = 0; i < FuncStack::kMaxArgs; ++i)
        s.AddInArg().SetInt(i);
    EXPECT_TRUE(s.InFull());
    EXPECT_FALSE(s.Overflowed());
    // A full side still answers with a slot that can be written to, so callers need no check, but
    // the count stays at kMaxArgs and the stored arguments keep their values.
    s.AddInArg().SetString("seventeenth");
    s.AddOutArg().SetInt(1);
    // The mark survives the successful add on the out side just before, which had room of its own.
    EXPECT_TRUE(s.Overflowed());
    EXPECT_EQ(s.GetNumInArgs(), FuncStack::kMaxArgs);
    EXPECT_EQ(s.GetNumOutArgs(), 1);
    for (int i = 0; i < FuncStack::kMaxArgs; ++i)
        EXPECT_EQ(s.NextInArg().GetInt(), i);
}

TEST(FuncStack, ReadingPastTheCountAssertsAndAnswersAnEmptySlot)
{
    test::AssertRecorder asserts;
    FuncStack s;
    // The stack is empty, so the very first read is already past the count.
    EXPECT_EQ(s.NextInArg().GetType(), ARGTYPE_NONE);
    EXPECT_TRUE(asserts.Saw("m_curInArg < m_numInArgs"));
    EXPECT_EQ(s.NextOutArg().GetType(), ARGTYPE_NONE);
    EXPECT_TRUE(asserts.Saw("m_curOutArg < m_numOutArgs"));
}

}  // namespace
