/*
 * Checks that particle systems survive the trip to and from their fixed-size binary records, 620
 * bytes for an effect and 216 for an attractor. Where the layout itself is in question, a record
 * is put together byte by byte with the local writers; elsewhere the record's own accessors set
 * the few fields a test needs. CreateParticleSystemFromDesc makes a system from a record and an
 * attractor array, ReadDesc refills an existing system, and WriteDesc goes the other way, so tests
 * chain these and compare settings or raw bytes. The ParticleRecord tests work on the records
 * alone, without a system. Device calls and log messages are read back from recorders, which have
 * to exist before the call they are to observe.
 */
#include "models/AnimatedModelInstance.h"
#include "particles/ParticleSystemKinds.h"
#include "ParticleTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>

using ptest::ParticleTest;
using ptest::SystemPtr;

namespace {

// Little-endian writers of our own, so the records below are built from the
// layout and not through the accessors under test.
void Put32(uint8_t* p, size_t at, uint32_t v)
{
    // Shifting the value, and not copying its memory, fixes the byte order whatever the host's own
    // is: 0x11223344 puts 0x44 at p[at] and 0x11 at p[at + 3].
    for (int i = 0; i < 4; ++i)
        p[at + i] = uint8_t(v >> (8 * i));
}

void PutF(uint8_t* p, size_t at, float f)
{
    // The bits are copied, not converted: 1.0f becomes 0x3F800000, where a cast to an integer
    // would give 1.
    uint32_t v;
    memcpy(&v, &f, 4);
    Put32(p, at, v);
}

void PutText(uint8_t* p, size_t at, const char* text)
{
    // The terminating zero is written too, and the rest of the field keeps its filler, so a reader
    // has to stop at the zero. The length is not checked here; the caller must pass a text that
    // fits its field.
    memcpy(p + at, text, strlen(text) + 1);
}

// Writes one 16-byte function block: min, max, omega and mode at 0, 4, 8 and 12. That size is the
// stride of 16 in the loops that call it.
void PutFunc(uint8_t* p, size_t at, float min, float max, float omega, int32_t mode)
{
    PutF(p, at, min);
    PutF(p, at + 4, max);
    PutF(p, at + 8, omega);
    Put32(p, at + 12, uint32_t(mode));
}

// Gives the same bytes on each call, so a test can pass one copy to the reader and build another
// to compare with. Neighbouring fields hold different values where possible, so that a field read
// at the wrong offset shows up.
ParticleEffectDesc HandBuiltRecord()
{
    ParticleEffectDesc d;
    uint8_t* p = d.bytes;
    memset(p, 0xCD, 620);  // padding and unused bytes hold rubbish
    PutText(p, 0, "sparks");
    PutText(p, 50, "Sprite");
    p[100] = 1;
    p[101] = 2;  // a flag byte other than 0 or 1 still reads true
    Put32(p, 104, 7);
    p[108] = 0;
    p[109] = 1;
    PutF(p, 112, 2.5f);
    Put32(p, 116, 12);
    // Nine floats from 1 to 9 fill offsets 120 to 155 as three vectors of three. The fifth, at
    // 136, is the y of the second vector, which is why the decoding test expects m_point2.y to be
    // 5.
    for (int i = 0; i < 9; ++i)
        PutF(p, 120 + 4 * i, float(i + 1));
    for (int i = 0; i < 20; ++i)
    {
        // Each key carries its own index, so a key that lands in the wrong slot is noticed. The
        // colours end at 235 and the sizes take over at 236, running to 315.
        Put32(p, 156 + 4 * i, 0xFF000000u + i);
        PutF(p, 236 + 4 * i, 0.1f * i);
    }
    Put32(p, 316, 3);
    p[320] = 0;
    p[321] = 1;
    p[322] = 0;
    PutF(p, 324, 1.75f);
    p[328] = 1;
    PutF(p, 332, -0.5f);
    Put32(p, 336, 0);
    PutText(p, 340, "textures\\spark.tga");
    Put32(p, 392, 3);
    // Entries 4 and 8 are only placeholders. Their offsets, 396 + 16 = 412 and 396 + 32 = 428,
    // belong to an integer and a flag byte, which are written after the loop; put before it, they
    // would be overwritten by float zeros.
    const float emitter[11] = {25, 0.5f, 2, 4, 0, 1.25f, 2.75f, 8, 0, 3, 0.75f};
    for (int i = 0; i < 11; ++i)
        PutF(p, 396 + 4 * i, emitter[i]);
    Put32(p, 412, 120);
    p[428] = 1;
    for (int i = 0; i < 3; ++i)
    {
        // For i = 0 the minimum is -0.0f, whose sign bit is set. It equals 0 in a float
        // comparison, but the byte comparison of the writing test needs that bit to come back as
        // well. The condition i == 2 gives mode 1 to the last block alone.
        PutFunc(p, 440 + 16 * i, -float(i), float(i), 1.5f, i == 2);
        PutFunc(p, 492 + 16 * i, -10.0f - i, 10.0f + i, 0.25f, 0);
    }
    // This integer lies between the two groups of function blocks: the first group ends at 440 +
    // 48 = 488 and the second begins at 492.
    Put32(p, 488, 1);
    PutF(p, 540, 0.5f);
    // The lower corner becomes (-1, -2, -3). The index runs on for the upper one, so its values
    // are 1 + 3, 1 + 4 and 1 + 5, that is (4, 5, 6).
    for (int i = 0; i < 6; ++i)
        PutF(p, 544 + 4 * i, i < 3 ? -1.0f - i : 1.0f + i);
    return d;
}

AttractorDesc HandBuiltPoint()
{
    AttractorDesc a;
    uint8_t* p = a.bytes;
    // As in the effect record, the bytes no field covers keep a filler that is not zero, here 101
    // to 103 and 129 to 131. The writing test leaves those same ranges out.
    memset(p, 0xEE, 216);
    PutText(p, 0, "centre");
    PutText(p, 50, "Point");
    p[100] = 1;
    PutF(p, 104, 0.5f);
    PutF(p, 108, 1.5f);
    PutF(p, 112, 3.0f);
    Put32(p, 116, 1);
    Put32(p, 120, 2);
    Put32(p, 124, 3);
    p[128] = 0;
    // Three zeroed blocks at 132, 148 and 164 end exactly at 180, where the position begins. Left
    // unwritten, they would hold the filler and be read as functions.
    for (int i = 0; i < 3; ++i)
        PutFunc(p, 132 + 16 * i, 0, 0, 0, 0);
    PutF(p, 180, 1.0f);
    PutF(p, 184, 2.0f);
    PutF(p, 188, 3.0f);
    Put32(p, 192, 0);
    Put32(p, 196, 0);
    PutFunc(p, 200, -4.0f, -2.0f, 1.5707964f, 0);
    return a;
}

// Each expected value is the literal that HandBuiltRecord or HandBuiltPoint put at an offset, so a
// failure here points to the reader and not to the writer.
TEST_F(ParticleTest, AHandBuiltRecordDecodesFieldByField)
{
    // The setting belongs to the class and outlives this test. It is turned off just for the read,
    // so that the colour keys are compared as stored, and turned on again before the first ASSERT,
    // which could otherwise leave the function with it still off.
    ParticleSystem::SetFillColorKeys(false);
    ParticleEffectDesc d = HandBuiltRecord();
    AttractorDescArray attractors(1, HandBuiltPoint());
    SystemPtr s(CreateParticleSystemFromDesc(d, attractors));
    ParticleSystem::SetFillColorKeys(true);
    ASSERT_TRUE(s);
    // typeid on the dereferenced pointer compares the exact dynamic type; a class derived from
    // SpriteParticleSystem would not pass, as it would with dynamic_cast.
    EXPECT_EQ(typeid(*s), typeid(SpriteParticleSystem));
    EXPECT_EQ(s->GetName(), "sparks");
    EXPECT_EQ(s->GetClassName(), "Sprite");
    EXPECT_TRUE(s->m_specific);
    EXPECT_TRUE(s->m_keepTrails);
    EXPECT_EQ(s->m_trailLen, 7);
    EXPECT_FALSE(s->m_singleStrip);
    EXPECT_TRUE(s->m_enable);
    EXPECT_EQ(s->m_radius, 2.5f);
    EXPECT_EQ(s->m_points, 12);
    EXPECT_EQ(s->m_point1.x, 1.0f);
    EXPECT_EQ(s->m_point1.z, 3.0f);
    EXPECT_EQ(s->m_point2.y, 5.0f);
    EXPECT_EQ(s->m_point2Max.x, 7.0f);
    EXPECT_EQ(s->m_point2Max.z, 9.0f);
    for (int i = 0; i < 20; ++i)
    {
        // Exact comparison is right even for 0.1f * i, since the record was filled from the same
        // expression and the value is only carried as bits.
        EXPECT_EQ(s->m_colorKeys[i], 0xFF000000u + i);
        EXPECT_EQ(s->m_sizeKeys[i], 0.1f * i);
    }
    EXPECT_EQ(s->m_blendMode, 3);
    EXPECT_FALSE(s->m_forv);
    EXPECT_TRUE(s->m_back);
    EXPECT_FALSE(s->m_orient);
    EXPECT_EQ(s->m_scaleParts, 1.75f);
    EXPECT_TRUE(s->m_updateXForm);
    EXPECT_EQ(s->m_spriteAngle, -0.5f);
    EXPECT_EQ(s->m_texTiling, 0);
    EXPECT_EQ(s->GetTextureName(), "textures\\spark.tga");
    EXPECT_GE(s->GetTexture(), 0);
    EXPECT_EQ(s->m_shaderType, 3);
    // The shader type selects the effect file, and 3 leads to the path below. The call has to be
    // asserted first because Find returns null when nothing was logged.
    ASSERT_TRUE(device.Log().Find("LoadShader"));
    EXPECT_EQ(device.Log().Find("LoadShader")->Text(0), "data/shaders/ps_nofog_light.fx");
    const ParticleEmitter& e = s->m_emitter;
    EXPECT_EQ(e.emitAtPeriod, 25.0f);
    EXPECT_EQ(e.phase, 0.5f);
    EXPECT_EQ(e.emitLength, 2.0f);
    EXPECT_EQ(e.repeatPeriod, 4.0f);
    // This is the integer put at 412 over the float placeholder; a reader taking the field for a
    // float would not give 120.
    EXPECT_EQ(e.maxParticles, 120u);
    EXPECT_EQ(e.particleAgeMin, 1.25f);
    EXPECT_EQ(e.particleAgeMax, 2.75f);
    EXPECT_EQ(e.resetTime, 8.0f);
    EXPECT_TRUE(e.localStop);
    EXPECT_EQ(e.stopTime, 3.0f);
    EXPECT_EQ(e.phaseMax, 0.75f);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(s->m_birthFuncs[i].min, -float(i));
        EXPECT_EQ(s->m_birthFuncs[i].max, float(i));
        EXPECT_EQ(s->m_birthFuncs[i].omega, 1.5f);
        EXPECT_EQ(s->m_birthFuncs[i].mode, i == 2 ? 1 : 0);
        EXPECT_EQ(s->m_startFuncs[i].min, -10.0f - i);
        EXPECT_EQ(s->m_startFuncs[i].max, 10.0f + i);
        EXPECT_EQ(s->m_startFuncs[i].omega, 0.25f);
    }
    EXPECT_EQ(s->m_forceType, 1);
    EXPECT_EQ(s->m_parentDependency, 0.5f);
    EXPECT_EQ(s->m_bboxMin.x, -1.0f);
    EXPECT_EQ(s->m_bboxMin.z, -3.0f);
    EXPECT_EQ(s->m_bboxMax.x, 4.0f);
    EXPECT_EQ(s->m_bboxMax.z, 6.0f);
    ASSERT_EQ(s->GetAttractors().size(), 1u);
    // The cast succeeds only if the class text "Point" in the record chose the concrete attractor
    // type.
    auto* point = dynamic_cast<const PointAttractor*>(s->GetAttractors()[0]);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->GetName(), "centre");
    EXPECT_EQ(point->GetClass(), "Point");
    EXPECT_TRUE(point->m_enabled);
    EXPECT_EQ(point->m_phase, 0.5f);
    EXPECT_EQ(point->m_emitLength, 1.5f);
    EXPECT_EQ(point->m_repeatPeriod, 3.0f);
    EXPECT_TRUE(point->m_localTime);
    EXPECT_EQ(point->m_workMode, 2);
    EXPECT_EQ(point->m_state, 3);
    EXPECT_FALSE(point->m_emitterOn);
    EXPECT_EQ(point->m_pos.y, 2.0f);
    EXPECT_EQ(point->m_magnitude.min, -4.0f);
    EXPECT_EQ(point->m_magnitude.max, -2.0f);
    EXPECT_EQ(point->m_magnitude.omega, 1.5707964f);
}

// The opposite direction: a system made from the hand-built records is written out again and
// compared with them byte by byte, so a field missing from the writer or put at a wrong offset is
// reported with that offset.
TEST_F(ParticleTest, WritingFillsEveryFieldAtItsOffset)
{
    ParticleSystem::SetFillColorKeys(false);
    SystemPtr s(CreateParticleSystemFromDesc(HandBuiltRecord(), AttractorDescArray(1, HandBuiltPoint())));
    ParticleSystem::SetFillColorKeys(true);
    ParticleEffectDesc out;
    out.Clear();
    AttractorDescArray attractors;
    s->WriteDesc(out, attractors);
    ParticleEffectDesc in = HandBuiltRecord();
    // Every byte a field covers comes back; the flag byte 2 comes back as 1.
    const std::pair<size_t, size_t> padding[] = {{102, 2}, {110, 2}, {323, 1}, {329, 3}, {429, 3}, {568, 52}};
    // The pairs above are start and length: {102, 2} covers 102 and 103. The last one, {568, 52},
    // is the model name, which a Sprite does not write.
    for (size_t i = 0; i < 620; ++i)
    {
        bool pad = false;
        for (auto& r : padding)
            pad = pad || (i >= r.first && i < r.first + r.second);
        // Text fields cannot be compared byte by byte, since the hand-built ones hold filler after
        // their zero. Where they are checked, it is as strings, which end at the zero.
        bool text = (i < 100 || (i >= 340 && i < 392));
        if (pad || text || i == 101)
            continue;
        EXPECT_EQ(out.bytes[i], in.bytes[i]) << "offset " << i;
    }
    EXPECT_EQ(out.bytes[101], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.bytes + 340), "textures\\spark.tga");
    ASSERT_EQ(attractors.size(), 1u);
    AttractorDesc point = HandBuiltPoint();
    EXPECT_STREQ(reinterpret_cast<const char*>(attractors[0].bytes), "centre");
    EXPECT_STREQ(reinterpret_cast<const char*>(attractors[0].bytes + 50), "Point");
    // The loop starts behind the two 50-byte names checked above. Bytes 192 to 199 are compared
    // too, so the zeros in HandBuiltPoint must match what a Point writes there.
    for (size_t i = 100; i < 216; ++i)
    {
        bool pad = (i >= 101 && i < 104) || (i >= 129 && i < 132);
        if (!pad)
        {
            EXPECT_EQ(attractors[0].bytes[i], point.bytes[i]) << "offset " << i;
        }
    }
}

// Starts from a system loaded from XML, where the hand-built record above starts from bytes, and
// goes through the record to a second system that must have the same settings.
TEST_F(ParticleTest, WriteThenReadGivesEverySettingBack)
{
    SystemPtr s = Load("full.xml");
    ParticleEffectDesc d;
    d.Clear();
    AttractorDescArray attractors;
    s->WriteDesc(d, attractors);
    // The size is asserted because the lines below index into the array, where entry 1 is the
    // Point of the fixture.
    ASSERT_EQ(attractors.size(), 4u);
    // The Point's magnitude travels at offset 200 of its record.
    EXPECT_EQ(attractors[1].GetAxisFunc(AttractorDesc::MAGNITUDE).min, -3.0f);
    EXPECT_EQ(attractors[1].GetAxisFunc(AttractorDesc::MAGNITUDE).max, -1.0f);
    EXPECT_FLOAT_EQ(attractors[1].GetAxisFunc(AttractorDesc::MAGNITUDE).omega, 1.5707964f);
    SystemPtr back(CreateParticleSystemFromDesc(d, attractors));
    ASSERT_TRUE(back);
    EXPECT_EQ(typeid(*back), typeid(*s));
    EXPECT_EQ(back->GetName(), s->GetName());
    ptest::ExpectSameSettings(*s, *back, 0.0f);
    // The Point is at index 1 again, so the order of the attractors has to survive the trip as
    // well.
    auto* point = dynamic_cast<const PointAttractor*>(back->GetAttractors()[1]);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->m_magnitude.min, -3.0f);
}

// Compares two written records and not a record with its XML: whatever a read adjusts is already
// settled in the second one, and any byte that would still drift on each round is found.
TEST_F(ParticleTest, RecordsOfEveryKindWriteTheSameBytesAfterARead)
{
    const char* files[] = {"kind_quad.xml", "kind_glowquad.xml", "kind_sprite.xml", "kind_poly.xml",
                           "kind_poly1.xml", "kind_stripall.xml", "kind_stripone.xml", "kind_skin.xml",
                           "kind_landsprite.xml", "kind_rain.xml", "kind_model.xml", "kind_physicmodel.xml",
                           "full.xml", "edge_absent.xml"};
    for (const char* file : files)
    {
        SystemPtr s = Load(file);
        // Neither record is cleared or filled, because a new one is all zero. Bytes that the
        // writer skips are therefore equal in both, and the whole 620 bytes can go to memcmp.
        ParticleEffectDesc first, second;
        AttractorDescArray a1, a2;
        s->WriteDesc(first, a1);
        SystemPtr back(CreateParticleSystemFromDesc(first, a1));
        back->WriteDesc(second, a2);
        EXPECT_EQ(memcmp(first.bytes, second.bytes, 620), 0) << file;
        // The loop below indexes both arrays with the size of the first, so unequal sizes must
        // stop the test here.
        ASSERT_EQ(a1.size(), a2.size()) << file;
        for (size_t i = 0; i < a1.size(); ++i)
            EXPECT_EQ(memcmp(a1[i].bytes, a2[i].bytes, 216), 0) << file << " attractor " << i;
    }
}

TEST_F(ParticleTest, OnlyTheModelKindsTouchTheModelName)
{
    ParticleEffectDesc d;
    // Clear leaves the model name at 568 to 619 alone, so the 0xAB bytes are still there when the
    // Quad writes. Any write into that range would show.
    d.Fill(0, 620, 0xAB);
    d.Clear();
    AttractorDescArray attractors;
    SystemPtr quad = Load("kind_quad.xml");
    quad->WriteDesc(d, attractors);
    for (size_t i = 568; i < 620; ++i)
        EXPECT_EQ(d.bytes[i], 0xAB) << i;
    // Reading a Quad ignores them; a Model reads them as its name.
    d.SetText(ParticleEffectDesc::MODEL_NAME, ParticleEffectDesc::kModelField, "models\\rock.gsm");
    SystemPtr asQuad(CreateParticleSystemFromDesc(d, attractors));
    EXPECT_EQ(typeid(*asQuad), typeid(QuadParticleSystem));
    // Only the class name changes between the two reads. The same bytes at 568 are ignored under
    // "Quad" and become the model name under "Model".
    d.SetText(ParticleEffectDesc::CLASS_NAME, ParticleEffectDesc::kNameField, "Model");
    SystemPtr model(CreateParticleSystemFromDesc(d, attractors));
    auto* m = dynamic_cast<ModelParticleSystem*>(model.get());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetModelName(), "models\\rock.gsm");
    SystemPtr physic = Load("kind_physicmodel.xml");
    physic->WriteDesc(d, attractors);
    EXPECT_STREQ(reinterpret_cast<const char*>(d.bytes + 568), "models\\debris.gsm");
}

TEST_F(ParticleTest, RecordTextsAreBoundedByTheirFields)
{
    SystemPtr s(CreateParticleSystem("Model"));
    // Sixty characters overrun both the 50 bytes of the name and the 52 of the texture, so both
    // have to be cut and still end in a zero: 49 and 51 characters remain.
    std::string sixty(60, 'n');
    s->SetName(sixty.c_str());
    s->SetClassName("Model");
    s->SetTexture(std::string(60, 't').c_str());
    ParticleEffectDesc d;
    // With a filler of 0x55, the zeros found below at 49, 55 and 391 can only come from the
    // writer.
    d.Fill(0, 620, 0x55);
    AttractorDescArray attractors;
    s->WriteDesc(d, attractors);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.bytes), 49), std::string(49, 'n'));
    EXPECT_EQ(d.bytes[49], 0);
    EXPECT_EQ(d.bytes[50 + 5], 0);  // "Model" and its zero
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.bytes + 340), 51), std::string(51, 't'));
    EXPECT_EQ(d.bytes[391], 0);
    // A field without its zero reads as its first 49 (or 51) characters.
    memset(d.bytes, 'x', 50);
    // Both fields are now filled to their last byte with no zero, so the reader has to stop at the
    // field's size. Without that bound the name would run on into the class name at 50.
    memset(d.bytes + 340, 'y', 52);
    SystemPtr back(CreateParticleSystemFromDesc(d, attractors));
    EXPECT_EQ(std::string(back->GetName().c_str()), std::string(49, 'x'));
    EXPECT_EQ(std::string(back->GetTextureName().c_str()), std::string(51, 'y'));
    // An attractor name likewise.
    AttractorDescArray one(1);
    memset(one[0].bytes, 'a', 50);
    one[0].SetText(AttractorDesc::CLASS_NAME, AttractorDesc::kNameField, "Game");
    SystemPtr withAttractor(CreateParticleSystemFromDesc(d, one));
    ASSERT_EQ(withAttractor->GetAttractors().size(), 1u);
    EXPECT_EQ(std::string(withAttractor->GetAttractors()[0]->GetName().c_str()), std::string(49, 'a'));
}

// Only the upper end is limited: 15 and everything above it reads as 14, while 14 and the negative
// -3 pass unchanged.
TEST_F(ParticleTest, ADamagedTrailLengthIsClamped)
{
    struct Case
    {
        int32_t stored, read;
    } cases[] = {{30, 14}, {15, 14}, {14, 14}, {INT32_MAX, 14}, {-3, -3}};
    for (const Case& c : cases)
    {
        ParticleEffectDesc d;
        // The rest of a new record is zero, so the class name and the field under test are all
        // that has to be set.
        d.SetText(ParticleEffectDesc::CLASS_NAME, ParticleEffectDesc::kNameField, "StripAll");
        d.SetInt(ParticleEffectDesc::TRAIL_LEN, c.stored);
        SystemPtr s(CreateParticleSystemFromDesc(d, AttractorDescArray()));
        EXPECT_EQ(s->m_trailLen, c.read) << c.stored;
    }
}

// The limit is 200, with 200 itself still allowed. The count is unsigned: 0xFFFFFFFF is a huge
// number and is cut to 200, where a signed comparison would take it for -1 and let it through.
TEST_F(ParticleTest, ARecordsParticleCountIsClampedAsTheXmlReaderClampsIt)
{
    const struct
    {
        uint32_t stored, read;
    } cases[] = {{0, 0}, {120, 120}, {200, 200}, {201, 200}, {0xFFFFFFFFu, 200}};
    for (const auto& c : cases)
    {
        ParticleEffectDesc d;
        d.SetText(ParticleEffectDesc::CLASS_NAME, ParticleEffectDesc::kNameField, "StripAll");
        d.SetUInt(ParticleEffectDesc::MAX_PARTICLES, c.stored);
        SystemPtr s(CreateParticleSystemFromDesc(d, AttractorDescArray()));
        EXPECT_EQ(s->m_emitter.maxParticles, c.read) << c.stored;
    }
}

// Only the second function gets the bad value, and the other two must keep theirs, so the
// replacement has to work axis by axis.
TEST_F(ParticleTest, ASpaceRecordWithAnUnusablePeriodTakesTwo)
{
    const float pi = 3.1415927f;
    // The record holds pi / period.
    const float omegas[] = {std::numeric_limits<float>::infinity(), -pi / 3, 0.0f,
                            std::numeric_limits<float>::quiet_NaN()};
    // Taken back to a period, the values stand for 0, -3, infinity and not a number. Each has to
    // be replaced by the period 2, which the record form expresses as pi / 2.
    for (float omega : omegas)
    {
        AttractorDesc a;
        a.SetText(AttractorDesc::NAME, AttractorDesc::kNameField, "wave");
        a.SetText(AttractorDesc::CLASS_NAME, AttractorDesc::kNameField, "Space");
        a.SetFlag(AttractorDesc::ENABLED, true);
        for (int i = 0; i < 3; ++i)
        {
            AxisFunc f;
            f.min = 1.0f;
            f.max = 2.0f;
            // The good axes have the period 4, unlike the fallback of 2, so a replacement applied
            // to all three axes would be seen.
            f.omega = i == 1 ? omega : pi / 4;
            f.mode = 1;
            a.SetAxisFunc(AttractorDesc::FUNCS + 16 * i, f);
        }
        ParticleEffectDesc d;
        d.SetText(ParticleEffectDesc::CLASS_NAME, ParticleEffectDesc::kNameField, "StripAll");
        // Made anew for each value and before the read, since the message is logged while the
        // system is being created.
        test::KernelLog log;
        SystemPtr s(CreateParticleSystemFromDesc(d, AttractorDescArray(1, a)));
        ASSERT_EQ(s->GetAttractors().size(), 1u) << omega;
        const Attractor* space = s->GetAttractors()[0];
        EXPECT_FLOAT_EQ(space->m_funcs[0].omega, pi / 4) << omega;
        EXPECT_FLOAT_EQ(space->m_funcs[1].omega, pi / 2) << omega;
        EXPECT_FLOAT_EQ(space->m_funcs[2].omega, pi / 4) << omega;
        EXPECT_TRUE(log.Contains("Space attractor wave: PeriodY")) << omega;
    }
}

TEST_F(ParticleTest, AnUnknownAttractorClassAddsNothing)
{
    SystemPtr s = Load("full.xml");
    ParticleEffectDesc d;
    AttractorDescArray attractors;
    s->WriteDesc(d, attractors);
    // Of the four attractors, number 2 becomes unknown and is skipped without stopping the read.
    // The former number 3, a Game, moves down to index 2, and three are left.
    attractors[2].SetText(AttractorDesc::CLASS_NAME, AttractorDesc::kNameField, "Magnet");
    test::KernelLog log;
    SystemPtr back(CreateParticleSystemFromDesc(d, attractors));
    ASSERT_EQ(back->GetAttractors().size(), 3u);
    EXPECT_EQ(back->GetAttractors()[2]->GetClass(), "Game");
    EXPECT_TRUE(log.Contains("Wrong class name: Magnet"));
    // Reading again replaces the attractors; an empty array leaves none.
    back->ReadDesc(d, AttractorDescArray());
    EXPECT_TRUE(back->GetAttractors().empty());
}

// The value -1 must lead to no load at all, not to a failed one, hence the count of zero
// LoadShader calls. The message carries "rec", so the name has to be read before the shader type
// is judged.
TEST_F(ParticleTest, AWrongShaderTypeInARecordLogs)
{
    ParticleEffectDesc d;
    d.SetText(ParticleEffectDesc::NAME, ParticleEffectDesc::kNameField, "rec");
    d.SetText(ParticleEffectDesc::CLASS_NAME, ParticleEffectDesc::kNameField, "Rain");
    d.SetInt(ParticleEffectDesc::SHADER_TYPE, -1);
    test::KernelLog log;
    SystemPtr s(CreateParticleSystemFromDesc(d, AttractorDescArray()));
    EXPECT_EQ(s->GetShader(), nullptr);
    EXPECT_EQ(device.Log().Count("LoadShader"), 0u);
    EXPECT_TRUE(log.Contains("Error: PS: rec: wrong ShaderType -1"));
}

TEST_F(ParticleTest, ReadingAgainReleasesTheTextureAndEffectItHeld)
{
    SystemPtr s = Load("full.xml");
    ParticleEffectDesc d;
    AttractorDescArray attractors;
    s->WriteDesc(d, attractors);
    d.SetText(ParticleEffectDesc::TEXTURE_NAME, ParticleEffectDesc::kTextureField, "other.tga");
    s->ReadDesc(d, attractors);
    // The second read names another texture, and still just one is alive, so the first was given
    // back. The effect behaves alike: one release for the reread, and a second when the system is
    // destroyed.
    EXPECT_EQ(device.GetLiveTextureCount(), 1u);
    EXPECT_EQ(device.Log().Count("ShaderEffect::Release"), 1u);
    s.reset();
    EXPECT_EQ(device.GetLiveTextureCount(), 0u);
    EXPECT_EQ(device.Log().Count("ShaderEffect::Release"), 2u);
}

TEST_F(ParticleTest, CloneCopiesEverySettingOfTheSameKind)
{
    SystemPtr s = Load("full.xml");
    SystemPtr copy(s->Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(typeid(*copy), typeid(*s));
    EXPECT_EQ(copy->GetName(), s->GetName());
    ptest::ExpectSameSettings(*s, *copy, 0.0f);
    SystemPtr model = Load("kind_model.xml");
    SystemPtr modelCopy(model->Clone());
    EXPECT_EQ(dynamic_cast<ModelParticleSystem&>(*modelCopy).GetModelName(), "models\\debris.gsm");
}

TEST(ParticleRecord, ClearZeroesTheTimesAndTheFunctionBlocksOnly)
{
    ParticleEffectDesc d;
    for (size_t i = 0; i < 620; ++i)
        EXPECT_EQ(d.bytes[i], 0) << i;
    // Filled with a value other than zero, so that bytes Clear leaves alone can be told from those
    // it sets.
    d.Fill(0, 620, 0x11);
    d.Clear();
    for (size_t i = 0; i < 620; ++i)
    {
        // The ranges are three floats from 400 and the two groups of three 16-byte function
        // blocks. The integer at 488 to 491 between the groups keeps its value.
        bool cleared = (i >= 400 && i < 412) || (i >= 440 && i < 488) || (i >= 492 && i < 540);
        EXPECT_EQ(d.bytes[i], cleared ? 0 : 0x11) << i;
    }
    AttractorDesc a;
    for (size_t i = 0; i < 216; ++i)
        EXPECT_EQ(a.bytes[i], 0) << i;
}

TEST(ParticleRecord, AccessorsAreLittleEndianAndRefuseOffsetsOutside)
{
    AttractorDesc a;
    a.SetUInt(4, 0x11223344u);
    EXPECT_EQ(a.bytes[4], 0x44);
    EXPECT_EQ(a.bytes[7], 0x11);
    // 1.0f is 0x3F800000, stored from offset 8 as 00 00 80 3F.
    a.SetFloat(8, 1.0f);
    EXPECT_EQ(a.bytes[11], 0x3F);
    EXPECT_EQ(a.bytes[10], 0x80);
    test::AssertRecorder asserts;
    // Four bytes from 214 would end at 218, beyond the 216 of the record. The write is refused as
    // a whole: byte 214 is inside and still stays 0. The read at 213 is over by just one byte and
    // gives 0.
    a.SetUInt(214, 0xFFFFFFFFu);
    EXPECT_EQ(a.GetUInt(213), 0u);
    EXPECT_EQ(a.bytes[214], 0);
    EXPECT_EQ(a.GetText(200, 50), "");
    // One recorded assertion for each of the three refused calls: the write at 214, the read at
    // 213 and the text from 200 to 250.
    EXPECT_EQ(asserts.expressions().size(), 3u);
}

TEST(ParticleRecord, CopyTextStopsAtTheZeroTheFieldOrTheBuffer)
{
    struct Case
    {
        const char* stored;  // written at offset 50 with its zero; null: 50 'z' bytes, no zero
        size_t outSize;
        const char* copied;
    } cases[] = {
        {"Point", 51, "Point"},
        {"Point", 4, "Poi"},
        {"", 51, ""},
        {nullptr, 51, "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"},  // 49: the field less its zero
        {nullptr, 8, "zzzzzzz"},
    };
    for (const Case& c : cases)
    {
        AttractorDesc a;
        // The bytes around the text are 'q', so a copy that runs past the zero or past the end of
        // the field at 100 brings a 'q' into the result.
        a.Fill(0, 216, 'q');
        if (c.stored)
            memcpy(a.bytes + 50, c.stored, strlen(c.stored) + 1);
        else
            memset(a.bytes + 50, 'z', 50);
        char out[64];
        memset(out, '#', sizeof out);
        // The limit that comes first decides. With "Point" and room for 4, three characters and
        // the zero fit, giving "Poi"; with 50 'z' bytes and room for 51, the field ends the copy
        // at 49.
        size_t n = a.CopyText(50, 50, out, c.outSize);
        EXPECT_STREQ(out, c.copied) << c.outSize;
        EXPECT_EQ(n, strlen(c.copied)) << c.outSize;
        EXPECT_EQ(out[n + 1], '#') << "nothing written past the terminator";
    }
    AttractorDesc a;
    char out[4] = {'#', '#', '#', '#'};
    // With no room at all, even the terminator must not be written, so the first '#' has to
    // survive.
    EXPECT_EQ(a.CopyText(0, 50, out, 0), 0u);
    EXPECT_EQ(out[0], '#');
    test::AssertRecorder asserts;
    // A field outside the record still leaves a terminated empty string in the buffer, so the
    // caller can use the result without checking the returned length.
    EXPECT_EQ(a.CopyText(200, 50, out, sizeof out), 0u);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(asserts.expressions().size(), 1u);
}

}  // namespace

namespace {

TEST_F(ParticleTest, AnUnreadSystemWritesTheConstructorsTrailLength)
{
    // The constructor's 15 is written as it stands; the first read clamps it
    // and from then on the record is stable.
    SystemPtr fresh(CreateParticleSystem("Quad"));
    SystemPtr unreadable = Load("unparsable.xml");
    // Plain pointers are listed because the loop only borrows the systems; the two SystemPtr
    // variables above go on owning them.
    for (ParticleSystem* s : {fresh.get(), unreadable.get()})
    {
        ParticleEffectDesc first, second, third;
        AttractorDescArray a1, a2, a3;
        s->WriteDesc(first, a1);
        EXPECT_EQ(first.GetInt(ParticleEffectDesc::TRAIL_LEN), 15);
        SystemPtr back(CreateParticleSystemFromDesc(first, a1));
        back->WriteDesc(second, a2);
        EXPECT_EQ(second.GetInt(ParticleEffectDesc::TRAIL_LEN), 14);
        // With the 15 set to 14 by hand, the whole records must agree, which shows that the trail
        // length is the only thing the first read changed.
        first.SetInt(ParticleEffectDesc::TRAIL_LEN, 14);
        EXPECT_EQ(memcmp(first.bytes, second.bytes, 620), 0);
        SystemPtr again(CreateParticleSystemFromDesc(second, a2));
        again->WriteDesc(third, a3);
        EXPECT_EQ(memcmp(second.bytes, third.bytes, 620), 0);
    }
}

}  // namespace

TEST_F(ParticleTest, TheModelKindOwnsAModelLoadedByItsNameAndOneInstanceBoundToIt)
{
    test::KernelLog log;
    SystemPtr s = Load("kind_model.xml");
    auto* m = dynamic_cast<ModelParticleSystem*>(s.get());
    ASSERT_TRUE(m);
    // The fixture names a model no data source holds: the model is made
    // and tried (the reader logs), and the instance is bound to it.
    ASSERT_TRUE(m->GetModel());
    ASSERT_TRUE(m->GetModelInstance());
    EXPECT_EQ(m->GetModelInstance()->GetModel(), m->GetModel());
    EXPECT_TRUE(log.Contains("debris"));

    // A record with an empty name drops both; a name loads anew.
    ParticleEffectDesc d;
    AttractorDescArray attractors;
    m->WriteDesc(d, attractors);
    d.SetText(ParticleEffectDesc::MODEL_NAME, ParticleEffectDesc::kModelField, "");
    m->ReadDesc(d, attractors);
    EXPECT_EQ(m->GetModel(), nullptr);
    EXPECT_EQ(m->GetModelInstance(), nullptr);
    d.SetText(ParticleEffectDesc::MODEL_NAME, ParticleEffectDesc::kModelField, "models\\rock.gsm");
    // Reads into the same object that has just dropped its model, so loading has to work again
    // after an empty name and not only on a new system.
    m->ReadDesc(d, attractors);
    ASSERT_TRUE(m->GetModel());
    EXPECT_EQ(m->GetModelInstance()->GetModel(), m->GetModel());

    // A copy holds a model of its own under the same name.
    SystemPtr copy(m->Clone());
    auto* c = dynamic_cast<ModelParticleSystem*>(copy.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetModelName(), "models\\rock.gsm");
    ASSERT_TRUE(c->GetModel());
    EXPECT_NE(c->GetModel(), m->GetModel());
    // The copy's instance must be bound to the copy's own model. Bound to the original's, it would
    // depend on an object that another system owns.
    EXPECT_EQ(c->GetModelInstance()->GetModel(), c->GetModel());
}
