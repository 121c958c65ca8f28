/*
 * Drives the script types CVector and Quaternion through Lua text and checks the numbers, strings
 * and error messages that come back. Tables of cases go through ExpectNumbers and ExpectErrors,
 * which print the text of a failing case. Globals outlast the text that set them, so RunOk has to
 * define v, w or q before a table refers to them. Eval leaves its result in the global r, which
 * the next evaluation overwrites.
 */
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using test::Eval;
using test::EvalString;
using test::RunError;
using test::RunOk;

namespace {

struct NumberCase
{
    const char* expression;
    double expected;
};

// Compares with an absolute tolerance of 1e-6, because the expected values are doubles while some
// results are rounded. A failing case does not stop the loop.
void ExpectNumbers(const NumberCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        EXPECT_NEAR(Eval(cases[i].expression), cases[i].expected, 1e-6) << cases[i].expression;
}

struct ErrorCase
{
    const char* text;
    const char* message;
};

// RunError already expects status 3, a run-time error. The message is searched for as a substring,
// so any position text Lua puts in front of it does not matter.
void ExpectErrors(const ErrorCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        std::string message = RunError(cases[i].text);
        EXPECT_NE(message.find(cases[i].message), std::string::npos) << cases[i].text << ": " << message;
    }
}

TEST(ScriptVector, ConstructionFieldsAndMethods)
{
    RunOk("v = CVector(3, 4, 0) w = CVector(1, 2, 3)");
    // Weights of 1, 10 and 100 pack the fields into one number: CVector(1, 2) gives 1 + 20 + 0 =
    // 21, so a missing z counts as 0. With v and w as set above, dot is 3*1 + 4*2 + 0*3 = 11 and
    // the cross product's y is 0*1 - 3*3 = -9.
    const NumberCase cases[] = {
        {"CVector(1, 2).x + CVector(1, 2).y * 10 + CVector(1, 2).z * 100", 21},
        {"CVector(nil, 5).x + CVector(nil, 5).y * 10", 50},
        {"CVector().z", 0},
        {"CVector('2', '3').y", 3},
        {"v.internalTag", 1001},
        {"v.w", 0},
        {"v.anything", 0},
        {"v:length()", 5},
        {"v:lengthSq()", 25},
        {"v:dot(w)", 11},
        {"v:cross(w).x", 12},
        {"v:cross(w).y", -9},
        {"v:cross(w).z", 2},
        {"CVector(0, 0, 0):normalize():length()", 0},
        {"v(1, 2)", 0},
    };
    ExpectNumbers(cases, sizeof cases / sizeof cases[0]);
    // The small constant under the root keeps a unit result just below 1.
    double n = Eval("CVector(0.3, 0.4, 0):normalize():length()");
    EXPECT_LT(n, 1.0);
    EXPECT_GT(n, 0.999999);
    EXPECT_NEAR(Eval("v:normalize().x"), 0.6, 1e-6);
    EXPECT_EQ(Eval("v.x"), 3);  // normalize made a new vector
}

TEST(ScriptVector, CopiesAreIndependentAndInPlaceMethodsAnswerTheReceiver)
{
    RunOk("v = CVector(1, 2, 3) c = CVector(v) c.x = 9");
    EXPECT_EQ(Eval("v.x"), 1);
    EXPECT_EQ(Eval("c.x"), 9);
    // A userdata that is not a vector comes back as the same object instead of raising an error.
    EXPECT_EQ(EvalString("tostring(CVector(io.stdout) == io.stdout)"), "true");
    RunOk("z = CVector(5, 5, 5) same = (z:zero() == z)");
    EXPECT_EQ(EvalString("tostring(same) .. tostring(z)"), "true(0.000, 0.000, 0.000)");
    RunOk("z:one()");
    EXPECT_EQ(EvalString("tostring(z)"), "(1.000, 1.000, 1.000)");
    // Assigning the unknown field k raises no error and stores nothing, hence the trailing 0 in
    // the text below. The string '6' is converted to a number.
    RunOk("z.x = 4 z.k = 7 z.y = '6'");
    EXPECT_EQ(EvalString("tostring(z) .. z.k"), "(4.000, 6.000, 1.000)0");
}

TEST(ScriptVector, Operators)
{
    const NumberCase cases[] = {
        {"(2 * CVector(1, 2, 3)).z", 6},
        {"(CVector(1, 2, 3) * 2).y", 4},
        {"(CVector(1, 2, 3) + CVector(10, 20, 30)).y", 22},
        {"(CVector(1, 2, 3) - CVector(10, 20, 30)).z", -27},
        {"(-CVector(1, -2, 3)).y", 2},
    };
    ExpectNumbers(cases, sizeof cases / sizeof cases[0]);
    // The longer messages are the text of the checked condition itself, so rewording a condition
    // in the bindings breaks these cases. CVector().length() uses a dot, passes no receiver and so
    // fails the tag check on argument 1.
    const ErrorCase errors[] = {
        {"x = CVector() * CVector()", "CVector: bad multiplier"},
        {"x = CVector() * 'a'", "CVector: bad multiplier"},
        {"x = CVector() + 1", "ext_checkTag( L, 1, tag_luaVector ) && ext_checkTag( L, 2, tag_luaVector )"},
        {"x = CVector():length(1) + CVector().length()", "ext_checkTag( L, 1, tag_luaVector )"},
        {"x = CVector():dot(5)", "ext_checkTag( L, 1, tag_luaVector ) && ext_checkTag( L, 2, tag_luaVector )"},
        {"x = CVector()[{}]", "string expected"},
        {"v = CVector() v.x = 'a'", "number expected"},
        {"v = CVector() v[{}] = 1", "string expected"},
        {"x = CVector('a')", "number expected"},
    };
    ExpectErrors(errors, sizeof errors / sizeof errors[0]);
}

TEST(ScriptQuaternion, ConstructionFieldsAndMethods)
{
    const float a = 0.3f;
    RunOk("q = Quaternion(1, 2, 3, 4)");
    // Eval takes an expression, so methods that change their receiver are wrapped in a function
    // called on the spot, whose local r hides the global one. Rotations use half the angle:
    // RotY(0.5) gives y = sin(0.25). FromAxisAngle does not normalize its axis, so (0, 2, 0) with
    // angle 1 gives 2 * sin(0.5).
    const NumberCase cases[] = {
        {"Quaternion().w + Quaternion().x", 0},  // the zero quaternion, not the identity
        {"q.internalTag", 1003},
        {"q.x + q.y * 10 + q.z * 100 + q.w * 1000", 4321},
        {"q.foo", 0},
        {"q:Norm()", std::sqrt(30.0)},
        {"Quaternion(0, 0, 0, 2):getInversed().w", 1},
        {"Quaternion(0, 0, 0, 0):getInversed().w", 1},
        {"q:getConjugated().y", -2},
        {"q:getConjugated().w", 4},
        {"Quaternion():RotZ(1.2) and 0", 0},
        {"(function() local r = Quaternion() r:RotZ(1.2) return r:Norm() end)()", 1},
        {"(function() local r = Quaternion() return r:RotX(0.5) end)()", 0.5},
        {"(function() local r = Quaternion() r:RotY(0.5) return r.y end)()", std::sin(0.25)},
        {"(function() local r = Quaternion() r:FromAxisAngle(CVector(0, 2, 0), 1) return r.y end)()",
         2 * std::sin(0.5)},
        {"(function() local r = Quaternion() r:fromYPR(0.3, 0, 0) return r.y end)()", std::sin(a / 2)},
        {"(function() local r = Quaternion() r:fromYPR(0.3, 0, 0) return r.w end)()", std::cos(a / 2)},
        {"(function() local r = Quaternion(0, 0, 0, 0) r:Normalize() return r.w end)()", 1},
        {"(function() local r = Quaternion(0, 0, 0, 3) r:Normalize() return r.w end)()", 1},
        {"(function() local r = Quaternion(1, 1, 1, 1) r:Identity() return r.x + r.w end)()", 1},
        {"(function() local r = Quaternion(1, 1, 1, 1) r:Zero() return r.x + r.w end)()", 0},
        {"q(1)", 0},
    };
    ExpectNumbers(cases, sizeof cases / sizeof cases[0]);
    // Goes through tostring because Eval would read nil as 0 and could not tell it from a zero
    // field.
    EXPECT_EQ(EvalString("tostring(q.q)"), "nil");
    RunOk("q.w = 9 q.ww = 5");
    EXPECT_EQ(EvalString("tostring(q)"), "(1.000, 2.000, 3.000, 9.000)");
}

TEST(ScriptQuaternion, Products)
{
    // Multiplying by (0, 0, 0, 1) leaves the other factor unchanged. Swapping the factors of i and
    // j turns z from 1 to -1, which pins down the operand order.
    const NumberCase cases[] = {
        {"(Quaternion(0, 0, 0, 1) * Quaternion(1, 0, 0, 0)).x", 1},
        {"(Quaternion(0, 0, 0, 1) * Quaternion(1, 0, 0, 0)).w", 0},
        // i · j = k
        {"(Quaternion(1, 0, 0, 0) * Quaternion(0, 1, 0, 0)).z", 1},
        {"(Quaternion(0, 1, 0, 0) * Quaternion(1, 0, 0, 0)).z", -1},
        {"(Quaternion(1, 2, 3, 4) * 2).w", 8},
        {"(2 * Quaternion(1, 2, 3, 4)).x", 2},
    };
    ExpectNumbers(cases, sizeof cases / sizeof cases[0]);
    const ErrorCase errors[] = {
        {"x = Quaternion() * CVector()", "Quaternion: bad multiplier"},
        {"x = Quaternion() * 'a'", "Quaternion: bad multiplier"},
        {"x = Quaternion():RotX('a')", "tag_luaQuaternion == param1tag && LUA_TNUMBER == param2type"},
        {"x = Quaternion():FromAxisAngle(1, 2)",
         "tag_luaQuaternion == param1tag && tag_luaVector == param2tag && LUA_TNUMBER == param3type"},
        {"x = Quaternion():fromYPR(1, 2)", "LUA_TNUMBER == lua_type( L, 4 )"},
        {"x = Quaternion().Norm()", "ext_checkTag( L, 1, tag_luaQuaternion )"},
        {"x = Quaternion()[{}]", "string expected"},
    };
    ExpectErrors(errors, sizeof errors / sizeof errors[0]);
}

}  // namespace
