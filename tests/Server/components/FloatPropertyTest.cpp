/*
 * Applies modifiers to a float property and checks the stored number, the log and the calls made
 * to the owner. The heart is a table that crosses the six operations with the kinds of value a
 * modifier can carry; separate tests cover vectors, unknown operations, guards and random amounts.
 * A modifier's result depends on the current value, its own amount and a reference handed to
 * ApplyModifier. The last test sends modifiers through a range member, where the owner's guard and
 * the bounds apply as well.
 */
#include "Server/Modifier.h"
#include "Server/components/NotifiedValue.h"
#include "Server/components/Range.h"
#include "core/Random.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const float kStart = 10;
// Differs from kStart so that operations using the reference stand out: operation 1 yields it
// outright, and operations 4 and 5 move the value by a share of it.
const float kReference = 100;

AIParam FloatParam(float f)
{
    AIParam p;
    p.SetFloat(f);
    return p;
}

AIParam IdParam(int id)
{
    AIParam p;
    p.SetId(id);
    return p;
}

AIParam StringParam(const char* s)
{
    AIParam p;
    p.SetString(s);
    return p;
}

struct KindCase
{
    const char* kind;
    // A plain function pointer, which the captureless lambdas below convert to. It builds a fresh
    // parameter for each operation.
    AIParam (*make)();
    float results[6];  // operations 0 to 5 from 10 with reference 100
};

// For 0.25 the six results are 0.25, the reference 100, 10 + 0.25, 10 - 0.25, 10 + 0.25 * 100 = 35
// and 10 - 25 = -15. Ids and numeric strings count as numbers in the same way. A quaternion or an
// unset parameter leaves 10 in place, even for operation 1.
const KindCase kKinds[] = {
    {"float 0.25", [] { return FloatParam(0.25f); }, {0.25f, 100, 10.25f, 9.75f, 35, -15}},
    {"id 3", [] { return IdParam(3); }, {3, 100, 13, 7, 310, -290}},
    {"string 2.5", [] { return StringParam("2.5"); }, {2.5f, 100, 12.5f, 7.5f, 260, -240}},
    {"empty string", [] { return StringParam(""); }, {0, 100, 10, 10, 10, 10}},
    {"quaternion", [] {
         AIParam p;
         p.SetQuaternion(Quaternion(1, 2, 3, 4));
         return p;
     }, {10, 10, 10, 10, 10, 10}},
    {"nothing", [] { return AIParam(); }, {10, 10, 10, 10, 10, 10}},
};

Modifier MakeModifier(int operation, const AIParam& value)
{
    Modifier m;
    // The name is given in capitals, while the log lines expected below show it as "hp".
    m.Set("HP", operation, value);
    return m;
}

struct Listener
{
    std::vector<float> heard;
    bool veto = false;
    void Heard(float old) { heard.push_back(old); }
    // Ignores both arguments, so the same guard fits any modifier; true refuses the change.
    bool Guard(const Modifier*, float*) { return veto; }
};

TEST(FloatProperty, EveryOperationOnEveryValueKind)
{
    for (const KindCase& k : kKinds)
    {
        for (int op = 0; op < 6; ++op)
        {
            // A new log for each combination, so that a line written by one cannot be blamed on
            // another.
            test::KernelLog log;
            FloatProperty p(kStart);
            Modifier m = MakeModifier(op, k.make());
            p.ApplyModifier(&m, kReference);
            EXPECT_FLOAT_EQ(p.value, k.results[op]) << k.kind << " op " << op;
            EXPECT_TRUE(log.Since().empty()) << k.kind << " op " << op;
        }
    }
}

TEST(FloatProperty, AVectorIsRefusedWithItsOwnLine)
{
    // The refusal holds for all six operations, including 1, which gives the reference for numeric
    // kinds. Unlike a quaternion, a vector also leaves a line in the log.
    for (int op = 0; op < 6; ++op)
    {
        test::KernelLog log;
        Listener l;
        FloatProperty p(kStart);
        p.OnChanged.SetFunc(MakeMemberFunction(&l, &Listener::Heard));
        AIParam v;
        v.SetVector(CVector(1, 2, 3));
        Modifier m = MakeModifier(op, v);
        p.ApplyModifier(&m, kReference);
        EXPECT_EQ(p.value, kStart);
        EXPECT_TRUE(log.Contains("Incorrect Modifier hp. Couldn't apply CVector to float property"));
        // The property itself does not refuse: the value is stored as it is.
        EXPECT_EQ(l.heard, std::vector<float>{kStart});
    }
}

TEST(FloatProperty, AnOperationOutsideTheSixIsLogged)
{
    // -1 and 6 are the nearest values on either side of the valid range 0 to 5.
    for (int op : {-1, 6, 40})
    {
        test::KernelLog log;
        FloatProperty p(kStart);
        Modifier m = MakeModifier(op, FloatParam(3));
        p.ApplyModifier(&m, kReference);
        EXPECT_EQ(p.value, kStart) << op;
        EXPECT_TRUE(log.Contains("Incorrect operation of Modifier hp")) << op;
    }
}

TEST(FloatProperty, AModifyGuardAnsweringTrueStoresNothingAndCallsNoListener)
{
    Listener l;
    FloatProperty p(kStart);
    p.OnChanged.SetFunc(MakeMemberFunction(&l, &Listener::Heard));
    p.ModifyGuard.SetFunc(MakeMemberFunction(&l, &Listener::Guard));
    l.veto = true;
    Modifier m = MakeModifier(MO_ADD, FloatParam(5));
    p.ApplyModifier(&m, kReference);
    EXPECT_EQ(p.value, kStart);
    EXPECT_TRUE(l.heard.empty());
    l.veto = false;
    // The modifier survives a refusal unchanged: applied again it gives 10 + 5 = 15, and the
    // listener hears the old value 10.
    p.ApplyModifier(&m, kReference);
    EXPECT_EQ(p.value, 15);
    EXPECT_EQ(l.heard, std::vector<float>{kStart});
}

TEST(FloatProperty, ARangeDrawsAFreshAmountWithinItsBounds)
{
    // A fixed seed makes the two draws repeatable, so the test that they differ gives the same
    // answer on every run.
    EngineSrand(7);
    AIParam v;
    v.SetRange(AIParamRange{2, 6});
    Modifier m = MakeModifier(MO_ADD, v);
    FloatProperty p(0);
    p.ApplyModifier(&m, kReference);
    const float first = p.value;
    p.ApplyModifier(&m, kReference);
    // The second amount is added on top of the first, so the difference isolates it.
    const float second = p.value - first;
    EXPECT_NE(first, second);
    for (float amount : {first, second})
    {
        EXPECT_GE(amount, 2.0f);
        EXPECT_LE(amount, 6.0f);
    }
    // The same seed replays the same amounts.
    EngineSrand(7);
    // Starts from 0, so its value after one modifier is the drawn amount itself. It matches
    // because the draw happens on applying the modifier, not on building it.
    FloatProperty q(0);
    q.ApplyModifier(&m, kReference);
    EXPECT_EQ(q.value, first);
}

TEST(FloatProperty, ARangeMemberTakesModifiersThroughItsOwnersGuardAndBounds)
{
    Listener l;
    Range health(50, 0, 100);
    health.OnValueChanged.SetFunc(MakeMemberFunction(&l, &Listener::Heard));
    health.ValueModifyGuard.SetFunc(MakeMemberFunction(&l, &Listener::Guard));
    Modifier quarter = MakeModifier(MO_MULT, FloatParam(0.75f));
    // 50 + 0.75 * 100 = 125, with the range's own maximum passed as the reference.
    health.Value.ApplyModifier(&quarter, health.Max.value);
    EXPECT_EQ(health.Value.value, 100);  // 125, held at the maximum
    EXPECT_EQ(l.heard, std::vector<float>{50});
    l.veto = true;
    Modifier restore = MakeModifier(MO_SET, FloatParam(1));
    health.Value.ApplyModifier(&restore, health.Max.value);
    EXPECT_EQ(health.Value.value, 100);
    // Still the one call from the first modifier: the refused one told nobody.
    EXPECT_EQ(l.heard.size(), 1u);
}

}  // namespace
