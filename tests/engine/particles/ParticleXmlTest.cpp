/*
 * Checks how particle systems are read from XML and written back. Most tests load a fixture file
 * or a short text, then look at the fields, at the calls the recording device logged, or at the
 * kernel log. The saving tests build a document with SaveToXml, write it to a file and compare its
 * text or load it again. The setting that fills colour keys is shared by the whole process, so a
 * test that turns it off turns it on again after loading.
 */
#include "particles/ParticleSystemKinds.h"
#include "ParticleTestSupport.h"

#include "core/Kernel.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "support/CommaLocale.h"

#include <cmath>
#include <typeinfo>

using ptest::ParticleTest;
using ptest::SystemPtr;

namespace {

// Nothing is masked, so each part has to be 0 to 255; a larger one would spill into the channel
// above it.
uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// Holds a reference to the type_info, since such objects cannot be copied; they live until the
// program ends.
struct KindFile
{
    const char* file;
    const char* className;
    const std::type_info& type;
};

// One row per kind. A new row adds a test, and its fixture must follow the naming and values
// checked below.
const KindFile kKindFiles[] = {
    {"kind_quad.xml", "Quad", typeid(QuadParticleSystem)},
    {"kind_glowquad.xml", "GlowQuad", typeid(GlowQuadParticleSystem)},
    {"kind_sprite.xml", "Sprite", typeid(SpriteParticleSystem)},
    {"kind_poly.xml", "Poly", typeid(PolyParticleSystem)},
    {"kind_poly1.xml", "Poly1", typeid(Poly1ParticleSystem)},
    {"kind_stripall.xml", "StripAll", typeid(StripAllParticleSystem)},
    {"kind_stripone.xml", "StripOne", typeid(StripOneParticleSystem)},
    {"kind_skin.xml", "Skin", typeid(SkinParticleSystem)},
    {"kind_landsprite.xml", "LandSprite", typeid(LandSpriteParticleSystem)},
    {"kind_rain.xml", "Rain", typeid(RainParticleSystem)},
    {"kind_model.xml", "Model", typeid(ModelParticleSystem)},
    {"kind_physicmodel.xml", "PhysicModel", typeid(PhysicModelParticleSystem)},
};

class KindFileTest : public ParticleTest, public ::testing::WithParamInterface<KindFile>
{
};

INSTANTIATE_TEST_SUITE_P(Files, KindFileTest, ::testing::ValuesIn(kKindFiles),
                         [](const ::testing::TestParamInfo<KindFile>& info) {
                             // GoogleTest takes only letters, digits and underscores here, and
                             // each name must be unique, so class names have to keep to that.
                             return std::string(info.param.className);
                         });

TEST_P(KindFileTest, LoadsTheKindWithItsNameAndSettings)
{
    test::KernelLog log;
    SystemPtr s = Load(GetParam().file);
    ASSERT_TRUE(s);
    // Dereferencing makes typeid give the type of the object itself and not that of the base
    // pointer.
    EXPECT_EQ(typeid(*s), GetParam().type);
    EXPECT_EQ(s->GetClassName(), GetParam().className);
    // The fixtures name their system after the class in lower case: GlowQuad gives fx_glowquad.
    std::string lower = GetParam().className;
    for (char& c : lower)
        c = static_cast<char>(tolower(c));
    EXPECT_EQ(std::string(s->GetName().c_str()), "fx_" + lower);
    EXPECT_EQ(s->m_trailLen, 9);
    EXPECT_EQ(s->m_emitter.particleAgeMin, 2.0f);
    EXPECT_EQ(s->m_emitter.particleAgeMax, 3.0f);
    // Applies to the kinds that carry a model name; for the others the cast gives null and the
    // check is skipped.
    if (auto* m = dynamic_cast<ModelNameParticleSystem*>(s.get()))
    {
        EXPECT_EQ(m->GetModelName(), "models\\debris.gsm");
    }
    EXPECT_FALSE(log.Contains("Error"));
}

TEST_F(ParticleTest, AbsentAttributesTakeTheReadersDefaults)
{
    SystemPtr s = Load("edge_absent.xml");
    EXPECT_EQ(s->m_trailLen, 10);  // not the constructor's 15
    EXPECT_TRUE(s->m_orient);
    EXPECT_EQ(s->m_blendMode, 1);  // 1.9 truncated
    EXPECT_TRUE(s->m_updateXForm);  // 0.5 is not 0
    EXPECT_FALSE(s->m_enable);
    EXPECT_TRUE(s->m_forv);
    EXPECT_FALSE(s->m_back);
    EXPECT_EQ(s->m_texTiling, 1);
    EXPECT_EQ(s->m_shaderType, 0);
    EXPECT_EQ(s->m_forceType, 0);
    // No PosMin or PosMax: the start ranges are the birth ranges.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(s->m_birthFuncs[i].min, float(i + 1));
        EXPECT_EQ(s->m_birthFuncs[i].max, float(i + 4));
        EXPECT_EQ(s->m_startFuncs[i].min, float(i + 1));
        EXPECT_EQ(s->m_startFuncs[i].max, float(i + 4));
        EXPECT_FLOAT_EQ(s->m_birthFuncs[i].omega, 1.5707964f);
        EXPECT_EQ(s->m_birthFuncs[i].mode, 0);
        // The copy takes over the range but not omega: the birth functions have 1.5707964 while
        // the start functions stay at 0.
        EXPECT_EQ(s->m_startFuncs[i].omega, 0.0f);
    }
    // Point2Max absent: equal to Point2.
    EXPECT_EQ(s->m_point2Max.x, 1.0f);
    EXPECT_EQ(s->m_point2Max.y, 2.0f);
    EXPECT_EQ(s->m_point2Max.z, 3.0f);
    EXPECT_EQ(s->m_bboxMin.x, -20.0f);
    EXPECT_EQ(s->m_bboxMax.z, 20.0f);
    EXPECT_EQ(s->m_sizeKeys[4], 0.3f);
}

TEST_F(ParticleTest, FillingBlendsTheColourKeysChannelByChannel)
{
    // Key 0 opaque black, key 7 written as -1 (unset), key 19 -2.
    SystemPtr s = Load("edge_absent.xml");
    EXPECT_EQ(s->m_colorKeys[0], Argb(255, 0, 0, 0));
    EXPECT_EQ(s->m_colorKeys[1], Argb(255, 13, 13, 13));
    // Each filled key adds to the key before it what is left to go, divided by the steps left, and
    // drops the fraction. Key 1 is 255 / 19 = 13 and key 10 is 117 + 138 / 10 = 130, where a
    // straight line would give 134.
    EXPECT_EQ(s->m_colorKeys[10], Argb(255, 130, 130, 130));
    // The last step is 227 + 28 / 2 = 241. Blue ends at 254, not 255, so it has reached 226 and
    // gives 240.
    EXPECT_EQ(s->m_colorKeys[18], Argb(255, 241, 241, 240));
    EXPECT_EQ(s->m_colorKeys[19], Argb(255, 255, 255, 254));
    for (int i = 0; i < ParticleSystem::kKeyCount; ++i)
        EXPECT_EQ(s->m_colorKeys[i] >> 24, 255u) << i;
    // Key 7 was unset in the file, so it is blended like its neighbours and falls between them.
    EXPECT_NE(s->m_colorKeys[7], ParticleSystem::kUnsetColor);
    EXPECT_GT(s->m_colorKeys[7] & 0xFF, s->m_colorKeys[6] & 0xFF);
    EXPECT_LT(s->m_colorKeys[7] & 0xFF, s->m_colorKeys[8] & 0xFF);
}

TEST_F(ParticleTest, FillingTheEdgesCopiesTheNearestSetKey)
{
    const uint32_t unset = ParticleSystem::kUnsetColor;
    // Set lists the keys written before filling, as index and colour; the others keep the unset
    // value they start with. Between keys 3 and 7, blue goes 63, then 63 + 192 / 3 = 127 at key 5.
    // The falling channel gives 255 - 127.5, cut to 127, so a negative difference must not wrap
    // round.
    struct Case
    {
        const char* label;
        std::vector<std::pair<int, uint32_t>> set;
        std::vector<std::pair<int, uint32_t>> expect;
    } cases[] = {
        {"none set", {}, {{0, unset}, {10, unset}, {19, unset}}},
        {"one set", {{5, 0x80102030u}}, {{0, 0x80102030u}, {4, 0x80102030u}, {19, 0x80102030u}}},
        {"two set",
         {{3, 0xFF000000u}, {7, 0xFF0000FFu}},
         {{0, 0xFF000000u}, {2, 0xFF000000u}, {5, Argb(255, 0, 0, 127)}, {8, 0xFF0000FFu}, {19, 0xFF0000FFu}}},
        {"falling channel", {{0, 0x00FF0000u}, {2, 0x00000000u}}, {{1, Argb(0, 127, 0, 0)}}},
    };
    for (const Case& c : cases)
    {
        SystemPtr s(CreateParticleSystem("Quad"));
        for (auto& k : c.set)
            s->m_colorKeys[k.first] = k.second;
        s->FillColorKeys();
        for (auto& k : c.expect)
            EXPECT_EQ(s->m_colorKeys[k.first], k.second) << c.label << " key " << k.first;
    }
}

TEST_F(ParticleTest, TheFillSettingOffLeavesUnsetKeys)
{
    ParticleSystem::SetFillColorKeys(false);
    SystemPtr s = Load("edge_absent.xml");
    // Put back as soon as the file is read, since the setting is static and filling has already
    // been skipped for this system.
    ParticleSystem::SetFillColorKeys(true);
    EXPECT_EQ(s->m_colorKeys[1], ParticleSystem::kUnsetColor);
    EXPECT_EQ(s->m_colorKeys[7], ParticleSystem::kUnsetColor);
    // The -2 in the file is a colour like others: it differs from the unset value by one and is
    // kept.
    EXPECT_EQ(s->m_colorKeys[19], 0xFFFFFFFEu);
}

TEST_F(ParticleTest, TrailLengthIsClampedOnlyFromAbove)
{
    // 20 is cut to 14, while -3 passes through unchanged, so code that uses the length has to
    // expect negative values.
    EXPECT_EQ(Load("trail_20.xml")->m_trailLen, 14);
    EXPECT_EQ(Load("trail_minus3.xml")->m_trailLen, -3);
}

TEST_F(ParticleTest, NumberFormsOfTheReader)
{
    ParticleSystem::SetFillColorKeys(false);
    SystemPtr s = LoadText("Quad",
                           "<Keys><Color k:0=\"0xFF00FF00\" k:1=\"010\" k:2=\"4278190080\" k:3=\"abc\" k:4=\" -2\" />"
                           "<Size k:0=\"1.5e1\" k:1=\"2,5\" k:2=\"x\" /></Keys>"
                           "<Force Min=\"1 2\" Max=\"7\" />"
                           "<Mesh Enable=\"0x10\" Points=\"012\" Radius=\"0x1p2\" />"
                           "<Render ShaderType=\"3\" TexTiling=\"0x5\" Specific=\"yes\" Orient=\"0.0\" />");
    ParticleSystem::SetFillColorKeys(true);
    EXPECT_EQ(s->m_colorKeys[0], 0xFF00FF00u);
    // A leading 0 means octal: 010 is 8, and 012 below is 10.
    EXPECT_EQ(s->m_colorKeys[1], 8u);
    // 4278190080 is above 2147483647, so the key has to be read as an unsigned number.
    EXPECT_EQ(s->m_colorKeys[2], 0xFF000000u);
    // Text that is no number leaves the key as it was, here unset; the size key below keeps its
    // 0.3 in the same way.
    EXPECT_EQ(s->m_colorKeys[3], ParticleSystem::kUnsetColor);
    EXPECT_EQ(s->m_colorKeys[4], 0xFFFFFFFEu);
    EXPECT_EQ(s->m_sizeKeys[0], 15.0f);
    EXPECT_EQ(s->m_sizeKeys[1], 2.0f);  // a comma ends the number
    EXPECT_EQ(s->m_sizeKeys[2], 0.3f);
    // Fewer numbers than asked leave the others as they were.
    EXPECT_EQ(s->m_birthFuncs[0].min, 1.0f);
    EXPECT_EQ(s->m_birthFuncs[1].min, 2.0f);
    EXPECT_EQ(s->m_birthFuncs[2].min, 0.0f);
    EXPECT_EQ(s->m_birthFuncs[0].max, 7.0f);
    EXPECT_EQ(s->m_forceType, 1);  // no Type: sphere
    EXPECT_TRUE(s->m_enable);
    EXPECT_EQ(s->m_points, 10);
    // A hexadecimal float: 1 times 2 to the power 2.
    EXPECT_EQ(s->m_radius, 4.0f);
    EXPECT_EQ(s->m_shaderType, 3);
    EXPECT_EQ(s->m_texTiling, 0);  // decimal: "0x5" reads its 0
    // The word yes counts as true, while 0.0 below is read as a number and gives false.
    EXPECT_TRUE(s->m_specific);
    EXPECT_FALSE(s->m_orient);
}

TEST_F(ParticleTest, NumbersReadTheSameUnderACommaLocale)
{
    test::CommaLocale comma;
    // Not every machine has a locale with a decimal comma, and without one the test would prove
    // nothing.
    if (!comma.active())
        GTEST_SKIP() << comma.why();
    SystemPtr s = LoadText("Quad", "<Render ScaleParts=\"1.25\" /><Mesh Radius=\"2.5\" />");
    // A reader that followed the locale would stop at the point and give 1.
    EXPECT_EQ(s->m_scaleParts, 1.25f);
    EXPECT_EQ(s->m_radius, 2.5f);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_ELEMENT, "PSEditor"));
    doc->AppendChild(root.get());
    ref_ptr<XmlNode> ps(s->SaveToXml(doc.get(), root.get(), "t"));
    ASSERT_TRUE(ps);
    // An empty node for FirstChild to fill; its type turns to element once the child is found.
    ref_ptr<XmlNode> render(doc->CreateNode(XML_NODE_NONE, nullptr));
    ASSERT_TRUE(ps->FirstChild(render.get(), "Render"));
    EXPECT_TRUE(render->IsType(XML_NODE_ELEMENT));
    // Three decimals with a point. A writer that followed the locale would give 1,250, which the
    // reader would cut to 1.
    EXPECT_STREQ(render->GetAttribute("ScaleParts"), "1.250");
}

TEST_F(ParticleTest, ReadingLoadsTheTextureAndTheEffectThroughTheDevice)
{
    SystemPtr s = Load("full.xml");
    ASSERT_TRUE(s);
    // Copies: the log grows while the test goes on.
    ASSERT_TRUE(device.Log().Find("LoadTexture"));
    const RecordedCall load = *device.Log().Find("LoadTexture");
    EXPECT_EQ(load.Text(0), "textures\\smoke.tga");
    EXPECT_EQ(load.Int(1), 0);
    // The system keeps the handle that the device returned for the load.
    EXPECT_EQ(s->GetTexture(), load.result);
    EXPECT_EQ(s->GetTextureName(), "textures\\smoke.tga");
    std::vector<std::string> states = device.Log().Texts("SetTextureState");
    int id = s->GetTexture();
    std::vector<std::string> expected = {
        "SetTextureState(" + std::to_string(id) + ", 3, 3)",
        "SetTextureState(" + std::to_string(id) + ", 4, 3)",
        "SetTextureState(" + std::to_string(id) + ", 0, 2)",
    };
    // Compares the full list, so an extra call or another order fails as well.
    EXPECT_EQ(states, expected);
    ASSERT_TRUE(device.Log().Find("LoadShader"));
    const RecordedCall shader = *device.Log().Find("LoadShader");
    EXPECT_EQ(shader.Text(0), "data/shaders/ps_nofog_dust.fx");
    EXPECT_EQ(shader.Int(1), 1);
    ASSERT_NE(s->GetShader(), nullptr);
    ASSERT_TRUE(device.Log().Find("ShaderEffect::PrepareEffect"));
    const RecordedCall prepare = *device.Log().Find("ShaderEffect::PrepareEffect");
    EXPECT_EQ(prepare.Int(0), shader.result);
    EXPECT_EQ(prepare.Int(1), 1);
    // The destructor gives both back.
    s.reset();
    EXPECT_EQ(device.GetLiveTextureCount(), 0u);
    ASSERT_TRUE(device.Log().Find("ShaderEffect::Release"));
    EXPECT_EQ(device.Log().Find("ShaderEffect::Release")->Int(0), shader.result);
    EXPECT_TRUE(device.Log().Errors().empty());
}

TEST_F(ParticleTest, EachShaderTypeLoadsItsEffectFile)
{
    const char* files[4] = {"data/shaders/ps_dust.fx", "data/shaders/ps_light.fx", "data/shaders/ps_nofog_dust.fx",
                            "data/shaders/ps_nofog_light.fx"};
    for (int type = 0; type < 4; ++type)
    {
        // Cleared in each round so that the count of 1 covers this type alone. The shader type is
        // the index into the list of files.
        device.Log().Clear();
        SystemPtr s = LoadText("Quad", "<Render ShaderType=\"" + std::to_string(type) + "\" />");
        ASSERT_EQ(device.Log().Count("LoadShader"), 1u);
        EXPECT_EQ(device.Log().Find("LoadShader")->Text(0), files[type]);
    }
}

TEST_F(ParticleTest, AWrongShaderTypeLogsAndLoadsNoEffect)
{
    test::KernelLog log;
    test::AssertRecorder asserts;
    SystemPtr s = Load("shader_7.xml");
    EXPECT_EQ(s->GetShader(), nullptr);
    EXPECT_EQ(device.Log().Count("LoadShader"), 0u);
    EXPECT_TRUE(log.Contains("Error: PS: badshader: wrong ShaderType 7"));
    // The valid types are 0 to 3. A 7 in a file is reported in the log and raises no assertion, so
    // bad data does not stop the program.
    EXPECT_TRUE(asserts.expressions().empty());
    // The texture still loads.
    EXPECT_GE(s->GetTexture(), 0);
}

TEST_F(ParticleTest, AnEffectThatFailsToLoadIsLogged)
{
    device.FailLoad("data/shaders/ps_light.fx");
    test::KernelLog log;
    SystemPtr s = LoadText("Quad", "<Render ShaderType=\"1\" Texture=\"missing.tga\" />");
    EXPECT_EQ(s->GetShader(), nullptr);
    EXPECT_TRUE(log.Contains("Error: PS: t: cannot load effect data/shaders/ps_light.fx"));
    // The texture was still allowed to load above. From here on it fails too, and the cleared log
    // shows just the second attempt.
    device.FailLoad("missing.tga");
    device.Log().Clear();
    s->SetTexture("missing.tga");
    EXPECT_EQ(s->GetTexture(), -1);
    EXPECT_EQ(device.Log().Count("SetTextureState"), 0u);
    // The name stays although the handle is -1, so a missing texture does not lose its setting.
    EXPECT_EQ(s->GetTextureName(), "missing.tga");
}

TEST_F(ParticleTest, SettingATextureReleasesTheOldOne)
{
    SystemPtr s(CreateParticleSystem("Quad"));
    s->SetTexture("a.tga");
    int first = s->GetTexture();
    ASSERT_GE(first, 0);
    // An empty name drops the texture without loading another, and the last reference to the old
    // one goes with it.
    s->SetTexture("");
    EXPECT_EQ(s->GetTexture(), -1);
    EXPECT_EQ(device.GetTextureRefs(first), 0);
    EXPECT_TRUE(s->GetTextureName().empty());
}

TEST_F(ParticleTest, UnreadableFilesGiveABaseSystemAndTheirLogLines)
{
    struct Case
    {
        std::string path;
        std::string line;
    } cases[] = {
        {ptest::DataFile("no_such_effect.xml"), "Error: PS: Can't open file: "},
        {ptest::DataFile("unparsable.xml"), "Error: PS: Error while reading file: "},
    };
    for (const Case& c : cases)
    {
        test::KernelLog log;
        SystemPtr s(LoadParticleSystemFile(c.path.c_str()));
        ASSERT_TRUE(s) << c.path;
        // A failed load gives a plain base system and not null; the log line with the path is what
        // tells the two apart.
        EXPECT_EQ(typeid(*s), typeid(ParticleSystem)) << c.path;
        EXPECT_TRUE(log.Contains(c.line + c.path)) << c.path;
        EXPECT_TRUE(s->GetAttractors().empty());
    }
}

TEST_F(ParticleTest, MissingElementsGiveAnEmptySystemOfTheDefaults)
{
    test::KernelLog log;
    std::string path = dir.file("empty.xml");
    test::WriteFile(path, "<Other />");
    SystemPtr s(LoadParticleSystemFile(path.c_str()));
    ASSERT_TRUE(s);
    EXPECT_EQ(typeid(*s), typeid(ParticleSystem));
    EXPECT_TRUE(log.Contains("New: wrong class name"));
    // The reader's default of 10 and not the constructor's 15, so reading goes on to fill in
    // defaults even without the expected elements.
    EXPECT_EQ(s->m_trailLen, 10);
    EXPECT_EQ(s->m_forceType, 1);
}

TEST_F(ParticleTest, AttractorsLoadInDocumentOrderAndUnknownOnesAreSkipped)
{
    SystemPtr s = Load("full.xml");
    const ParticleSystem::AttractorList& a = s->GetAttractors();
    ASSERT_EQ(a.size(), 4u);
    const char* classes[4] = {"Space", "Point", "Rotate", "Game"};
    const char* names[4] = {"wind", "hole", "spin", "breeze"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(a[i]->GetClass(), classes[i]);
        EXPECT_EQ(a[i]->GetName(), names[i]);
        EXPECT_TRUE(a[i]->m_enabled);
    }
    // Opened after the first load, so it holds only the lines of the second one.
    test::KernelLog log;
    SystemPtr t = LoadText("Quad", "<Attr Class=\"space\" Name=\"a\" /><Attr Class=\"Rotate\" Name=\"b\" />"
                                   "<!--Attr--><Attr Name=\"c\" />");
    // Class names match by exact case, so space is skipped; so are the commented element and the
    // one without a class. Only b is left.
    ASSERT_EQ(t->GetAttractors().size(), 1u);
    EXPECT_EQ(t->GetAttractors()[0]->GetName(), "b");
    EXPECT_TRUE(log.Contains("Wrong class name: space"));
}

// The writer's output under a PSEditor root, saved through the XML layer.
std::string SavedText(const ParticleSystem& s, const char* name, const test::TempDir& dir)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_ELEMENT, "PSEditor"));
    doc->AppendChild(root.get());
    ref_ptr<XmlNode> ps(s.SaveToXml(doc.get(), root.get(), name));
    EXPECT_TRUE(ps);
    std::string path = dir.file("saved.xml");
    CStr error;
    EXPECT_EQ(WriteXmlFile(path.c_str(), doc.get(), error), 1) << error.c_str();
    return test::ReadFile(path);
}

TEST_F(ParticleTest, SavingWritesTheGoldenLayout)
{
    SystemPtr s = Load("full.xml");
    // Every character counts here, white space included. The name is not ASCII, so its encoding is
    // compared as well.
    EXPECT_EQ(SavedText(*s, "Дым", dir), test::ReadFile(ptest::DataFile("full_saved.xml")));
}

TEST_F(ParticleTest, ModelKindsSaveTheirModelElementLast)
{
    SystemPtr s = Load("kind_model.xml");
    std::string text = SavedText(*s, "m", dir);
    size_t model = text.find("<Model\n\t\t\tName=\"models\\debris.gsm\" />");
    ASSERT_NE(model, std::string::npos) << text;
    // A missing Render element fails here too, since npos is larger than any position. The next
    // line makes sure that the model is written once.
    EXPECT_LT(text.find("<Render"), model);
    EXPECT_EQ(text.find("<Model", model + 1), std::string::npos);
}

TEST_F(ParticleTest, SaveAndLoadGiveTheValuesToThreeDecimals)
{
    SystemPtr s = Load("full.xml");
    // Values the file cannot hold exactly.
    s->m_radius = 1.23456f;
    s->m_scaleParts = 0.98765f;
    s->m_sizeKeys[3] = 0.1114f;
    s->m_emitter.particleAgeMin = 0.3333f;
    s->m_birthFuncs[2].max = -7.0006f;
    std::string path = dir.file("roundtrip.xml");
    test::WriteFile(path, SavedText(*s, s->GetName().c_str(), dir));
    SystemPtr back(LoadParticleSystemFile(path.c_str()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetName(), s->GetName());
    // Rounding to three decimals moves a value by at most half of 0.001, which is this tolerance.
    ptest::ExpectSameSettings(*s, *back, 0.0005f);
}

}  // namespace
