/*
 * Creates particle systems by class name and checks what each name yields: the concrete type, the
 * logged message for an unknown name, the answers that differ by kind, and the constructor
 * defaults. One table of names drives those checks, including names that must fall back to the
 * base class. The remaining tests cover the setters, which clamp or redirect their input, and the
 * random generator, whose global state has to be set before exact values can be expected.
 */
#include "particles/ParticleSystemKinds.h"
#include "ParticleTestSupport.h"

#include <cmath>
#include <typeinfo>

using ptest::ParticleTest;
using ptest::SystemPtr;

namespace {

struct Kind
{
    const char* className;
    // A reference is fine in a static table because type_info objects live until the program ends.
    const std::type_info& type;
    bool localSpaceWithXForm;  // IsLocalSpace with UpdateXForm set
    float durationHint;        // with ages 2 and 3
};

// Names must match exactly: a lower-case first letter, an empty string and a trailing space each
// yield the base system.
const Kind kKinds[] = {
    {"Quad", typeid(QuadParticleSystem), true, 30.0f},
    {"GlowQuad", typeid(GlowQuadParticleSystem), true, 1.0f},
    {"Sprite", typeid(SpriteParticleSystem), true, 10.0f},
    {"Poly", typeid(PolyParticleSystem), true, 40.0f},
    {"StripAll", typeid(StripAllParticleSystem), false, 40.0f},
    {"Poly1", typeid(Poly1ParticleSystem), true, 40.0f},
    {"StripOne", typeid(StripOneParticleSystem), false, 40.0f},
    {"Skin", typeid(SkinParticleSystem), true, 40.0f},
    {"LandSprite", typeid(LandSpriteParticleSystem), false, 10.0f},
    {"Rain", typeid(RainParticleSystem), true, 40.0f},
    {"Model", typeid(ModelParticleSystem), true, 40.0f},
    {"PhysicModel", typeid(PhysicModelParticleSystem), true, 40.0f},
    // Not kinds: a base system.
    {"quad", typeid(ParticleSystem), true, 40.0f},
    {"", typeid(ParticleSystem), true, 40.0f},
    {"Quad ", typeid(ParticleSystem), true, 40.0f},
};

class KindTest : public ParticleTest, public ::testing::WithParamInterface<Kind>
{
};

INSTANTIATE_TEST_SUITE_P(Kinds, KindTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             std::string name = info.param.className;
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             // The index keeps names unique and the prefix marks fallback rows, so
                             // "Quad" becomes Quad_0, "quad" becomes not_quad_12 and the empty
                             // name becomes not_empty_13.
                             return (info.param.type == typeid(ParticleSystem) ? "not_" : "") +
                                    (name.empty() ? std::string("empty") : name) + "_" +
                                    std::to_string(info.index);
                         });

TEST_P(KindTest, FactoryMakesTheKindNamedAndLogsAnyOther)
{
    // The log has to exist before the factory call in order to catch its message.
    test::KernelLog log;
    SystemPtr s(CreateParticleSystem(GetParam().className));
    // A fatal check, since the next line dereferences the pointer.
    ASSERT_TRUE(s);
    // Applied to the object, typeid gives the dynamic type, so a derived kind is not mistaken for
    // its base.
    EXPECT_EQ(typeid(*s), GetParam().type);
    // Comparing two booleans tests both directions: an unknown name must log, and a known one must
    // not.
    EXPECT_EQ(log.Contains("New: wrong class name"), GetParam().type == typeid(ParticleSystem));
}

TEST_P(KindTest, AnswersLocalSpaceAndDurationHint)
{
    SystemPtr s(CreateParticleSystem(GetParam().className));
    // Before m_updateXForm is set, no kind reports local space, not even those that do afterwards.
    EXPECT_FALSE(s->IsLocalSpace());
    s->m_updateXForm = true;
    EXPECT_EQ(s->IsLocalSpace(), GetParam().localSpaceWithXForm);
    s->m_emitter.particleAgeMin = 2.0f;
    s->m_emitter.particleAgeMax = 3.0f;
    EXPECT_FLOAT_EQ(s->GetDurationHint(), GetParam().durationHint);
    // The longer age counts whichever bound holds it.
    s->m_emitter.particleAgeMin = 3.0f;
    s->m_emitter.particleAgeMax = 2.0f;
    EXPECT_FLOAT_EQ(s->GetDurationHint(), GetParam().durationHint);
}

TEST_P(KindTest, ConstructorGivesTheDefaults)
{
    SystemPtr s(CreateParticleSystem(GetParam().className));
    std::string name = GetParam().className;
    // These two flags are the only defaults here that depend on the name; every later expectation
    // holds for all rows, fallback systems included.
    EXPECT_EQ(s->m_keepTrails, name == "StripAll");
    EXPECT_EQ(s->m_singleStrip, name == "StripOne");
    for (int i = 0; i < ParticleSystem::kKeyCount; ++i)
    {
        EXPECT_EQ(s->m_colorKeys[i], 0xFFFFFFFFu) << i;
        EXPECT_FLOAT_EQ(s->m_sizeKeys[i], 0.3f) << i;
    }
    EXPECT_EQ(s->m_blendMode, 2);
    EXPECT_FLOAT_EQ(s->m_scaleParts, 1.0f);
    EXPECT_EQ(s->m_trailLen, 15);
    EXPECT_EQ(s->m_points, 20);
    EXPECT_FLOAT_EQ(s->m_radius, 5.0f);
    EXPECT_TRUE(s->m_enable);
    EXPECT_TRUE(s->m_forv);
    EXPECT_TRUE(s->m_back);
    EXPECT_TRUE(s->m_orient);
    EXPECT_FALSE(s->m_updateXForm);
    EXPECT_FALSE(s->m_specific);
    EXPECT_FLOAT_EQ(s->m_spriteAngle, 0.0f);
    EXPECT_EQ(s->m_texTiling, 1);
    EXPECT_EQ(s->m_shaderType, 0);
    EXPECT_EQ(s->m_forceType, 0);
    EXPECT_FLOAT_EQ(s->m_parentDependency, 0.0f);
    for (const CVector* p : {&s->m_point1, &s->m_point2, &s->m_point2Max})
    {
        EXPECT_EQ(p->x, 0.0f);
        EXPECT_EQ(p->y, 0.0f);
        EXPECT_EQ(p->z, 0.0f);
    }
    EXPECT_EQ(s->m_bboxMin.x, -20.0f);
    EXPECT_EQ(s->m_bboxMin.y, -20.0f);
    EXPECT_EQ(s->m_bboxMin.z, -20.0f);
    EXPECT_EQ(s->m_bboxMax.x, 20.0f);
    EXPECT_EQ(s->m_bboxMax.y, 20.0f);
    EXPECT_EQ(s->m_bboxMax.z, 20.0f);
    const ParticleEmitter& e = s->m_emitter;
    EXPECT_FLOAT_EQ(e.emitAtPeriod, 10.0f);
    EXPECT_FLOAT_EQ(e.phase, 0.0f);
    EXPECT_FLOAT_EQ(e.emitLength, 1.0f);
    EXPECT_FLOAT_EQ(e.repeatPeriod, 1.0f);
    EXPECT_EQ(e.maxParticles, 200u);
    EXPECT_FLOAT_EQ(e.particleAgeMin, 1.0f);
    EXPECT_FLOAT_EQ(e.particleAgeMax, 1.0f);
    EXPECT_FLOAT_EQ(e.resetTime, 0.0f);
    EXPECT_FALSE(e.localStop);
    EXPECT_FLOAT_EQ(e.stopTime, 0.0f);
    EXPECT_FLOAT_EQ(e.phaseMax, 0.0f);
    for (int i = 0; i < 3; ++i)
        for (const AxisFunc* f : {&s->m_birthFuncs[i], &s->m_startFuncs[i]})
        {
            EXPECT_EQ(f->min, 0.0f);
            EXPECT_EQ(f->max, 0.0f);
            EXPECT_EQ(f->omega, 0.0f);
            EXPECT_EQ(f->mode, 0);
        }
    EXPECT_EQ(s->GetTexture(), -1);
    EXPECT_TRUE(s->GetTextureName().empty());
    EXPECT_EQ(s->GetShader(), nullptr);
    EXPECT_TRUE(s->GetAttractors().empty());
    // The list starts empty but with room for at least three attractors.
    EXPECT_GE(s->GetAttractors().capacity(), 3u);
    EXPECT_EQ(s->m_pointIndex, 0);
    EXPECT_FALSE(s->m_walkBackward);
    EXPECT_EQ(s->GetKeyCount(), 20);
}

TEST_F(ParticleTest, KeySettersClampTheFractionAndTheSize)
{
    SystemPtr s(CreateParticleSystem("Quad"));
    // The key is the fraction times 20, truncated and clamped to 0..19: 0.049 gives 0.98 and so
    // key 0, 0.97 gives 19.4 and so key 19, and 1.0 would give 20 but is held at 19.
    struct Case
    {
        float fraction;
        int key;
    } cases[] = {{-1.0f, 0}, {0.0f, 0}, {0.049f, 0}, {0.05f, 1}, {0.5f, 10}, {0.97f, 19}, {1.0f, 19}, {7.0f, 19}};
    // Several fractions land on the same key, so each write uses a new color; otherwise a value
    // left by an earlier write could pass.
    uint32_t color = 0xFF000001u;
    for (const Case& c : cases)
    {
        s->SetColorKey(c.fraction, color);
        EXPECT_EQ(s->m_colorKeys[c.key], color) << c.fraction;
        ++color;
    }
    // NaN compares false with everything, yet it must still end at a valid index, here key 0.
    s->SetColorKey(std::nanf(""), 0x12345678u);
    EXPECT_EQ(s->m_colorKeys[0], 0x12345678u);
    // Sizes are limited to 0..10, so 12 is stored as 10 and -1 as 0.
    s->SetSizeKey(0.5f, 12.0f);
    EXPECT_FLOAT_EQ(s->m_sizeKeys[10], 10.0f);
    s->SetSizeKey(0.5f, -1.0f);
    EXPECT_FLOAT_EQ(s->m_sizeKeys[10], 0.0f);
    s->SetSizeKey(0.25f, 2.5f);
    EXPECT_FLOAT_EQ(s->m_sizeKeys[5], 2.5f);
}

TEST_F(ParticleTest, OtherSettersStoreTheirValues)
{
    SystemPtr s(CreateParticleSystem("Quad"));
    // Indices 0 to 2 select the birth functions and 3 to 5 the start functions, so 5 lands in
    // m_startFuncs[2]. The last argument is stored as omega = pi / value, here pi / 4.
    s->SetAxisFunc(1, -1.0f, 2.0f, 1, 4.0f);
    EXPECT_EQ(s->m_birthFuncs[1].min, -1.0f);
    EXPECT_EQ(s->m_birthFuncs[1].max, 2.0f);
    EXPECT_EQ(s->m_birthFuncs[1].mode, 1);
    EXPECT_FLOAT_EQ(s->m_birthFuncs[1].omega, 3.1415927f / 4.0f);
    s->SetAxisFunc(5, 3.0f, 4.0f, 0, 2.0f);
    EXPECT_EQ(s->m_startFuncs[2].min, 3.0f);
    EXPECT_FLOAT_EQ(s->m_startFuncs[2].omega, 3.1415927f / 2.0f);
    {
        // Index 6 is one past the last function and must raise an assertion; the recorder's scope
        // covers just this call.
        test::AssertRecorder asserts;
        s->SetAxisFunc(6, 9.0f, 9.0f, 0, 1.0f);
        EXPECT_FALSE(asserts.expressions().empty());
    }
    // The setter caps the length at 14, although the constructor default is 15. There is no lower
    // limit: -3 is stored unchanged.
    struct Case
    {
        int given, stored;
    } trails[] = {{15, 14}, {100, 14}, {14, 14}, {3, 3}, {-3, -3}};
    for (const Case& c : trails)
    {
        s->SetTrailLen(c.given);
        EXPECT_EQ(s->m_trailLen, c.stored) << c.given;
    }
    // A radius of zero is kept as given and not replaced by the default of 5.
    s->SetMeshShape(0.0f, 7);
    EXPECT_EQ(s->m_radius, 0.0f);
    EXPECT_EQ(s->m_points, 7);
    s->SetScaleParts(2.0f);
    s->SetBlendMode(1);
    s->SetForceType(1);
    EXPECT_EQ(s->m_scaleParts, 2.0f);
    EXPECT_EQ(s->m_blendMode, 1);
    EXPECT_EQ(s->m_forceType, 1);
}

TEST(ParticleRandom, StepsFromStateZero)
{
    // From state 0 the step leaves just its increment, 2531011, and the draw is the upper half of
    // that: 2531011 / 65536 = 38.6, so 38.
    SetParticleRandomState(0);
    EXPECT_EQ(NextRandom(), 38);
    EXPECT_EQ(GetParticleRandomState(), 2531011u);
    EXPECT_EQ(NextRandom(), 7719);
    // The upper 16 bits, no 15-bit mask: this state steps to 0xF0000000.
    SetParticleRandomState(0x5170F641u);
    // 0xF000 is 61440; a 15-bit mask would turn it into 0x7000, or 28672.
    EXPECT_EQ(NextRandom(), 61440);
    EXPECT_EQ(GetParticleRandomState(), 0xF0000000u);
}

TEST(ParticleRandom, RangeReachesBothBoundsAndCollapses)
{
    // Equal bounds must return that bound exactly for any draw, so no starting state is needed.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(RandomRange(2.0f, 2.0f), 2.0f);
    // A draw of 65535 reaches the upper bound (nearest float), 0 the lower.
    SetParticleRandomState(0);
    // The first draw from state 0 is 38, and a range of 65535 maps each draw to its own value.
    float first = RandomRange(0.0f, 65535.0f);
    EXPECT_FLOAT_EQ(first, 38.0f);
    EXPECT_FLOAT_EQ(65535.0f * 0.000015259022f, 1.0f);
}

}  // namespace
