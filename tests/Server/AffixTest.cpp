// Affixes: the Affixes file and its modification texts, applying affixes to
// a test gun's float properties (shares of the default, linked maximum and
// current values, the single-charge rule), the lookups by resource kind,
// the display name, the "Prefix"/"Suffix" run-time elements and the
// random affixes of a new object.
#include "Objects/Base/ObjTestSupport.h"
#include "Server/Affix.h"
#include "Server/DataFile.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/ResourceManager.h"
#include "core/Random.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "script/ScriptServer.h"
#include "core/ref_ptr.h"
#include "support/TestSupport.h"
#include "ui/Wnd.h"
#include "ui/WndStation.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Turns the engine string into a std::string, so that gtest compares the characters and prints
// them when a check fails.
std::string S(const CStr& text)
{
    return text.c_str();
}

// The first child element of the name.
ref_ptr<XmlNode> Child(XmlDocument* doc, XmlNode* parent, const char* name)
{
    // FirstChild moves an existing node object instead of returning one, so an empty node is made
    // first to serve as the cursor. When no child has the name, the caller gets an empty ref_ptr
    // and must test it before use.
    ref_ptr<XmlNode> cursor(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!cursor || !parent->FirstChild(cursor.get(), name))
        return ref_ptr<XmlNode>();
    return cursor;
}

std::string Data(const char* name)
{
    // PV_TEST_DATA comes from the build. The result is a temporary in most calls, which is enough
    // for a c_str() passed straight into a load call.
    return std::string(PV_TEST_DATA) + "/leveldata/" + name;
}

// A gun with the float properties the affixes change; "Label" (text) and
// "Armor" come from TestThing.
class TestGun : public test::TestThing, public IGun
{
public:
    explicit TestGun(const PrototypeInfo* info) : TestThing(info)
    {
        // Each gun starts with its own copy of the defaults. Tests change the copy, while the
        // shares are still taken from the untouched map in Defaults().
        for (const auto& entry : Defaults())
            m_values[entry.first] = entry.second;
    }
    static PropertyTable& Table()
    {
        // A function-local static, built on first use over TestThing's table, so one table serves
        // all guns and outlives each fixture.
        static PropertyTable table(&TestThing::Properties());
        return table;
    }
    static const std::map<int, float>& Defaults()
    {
        static const std::map<int, float> defaults = {
            {PropertyIds::Durability, 100.0f}, {PropertyIds::MaxDurability, 100.0f}, {PropertyIds::Health, 50.0f},
            {PropertyIds::MaxHealth, 50.0f},   {PropertyIds::FiringRate, 2.0f},      {PropertyIds::ReChargingTime, 10.0f},
        };
        return defaults;
    }
    // The fixture calls this for each test, while the table stays for the whole process, so the
    // same six names are registered again and again under the same ids.
    static void RegisterPropertyNames()
    {
        Table().RegisterProperty("Durability", PropertyIds::Durability, PROPERTY_SAVE_IF_CHANGED);
        Table().RegisterProperty("MaxDurability", PropertyIds::MaxDurability, PROPERTY_SAVE_IF_CHANGED);
        Table().RegisterProperty("Health", PropertyIds::Health, PROPERTY_SAVE_IF_CHANGED);
        Table().RegisterProperty("MaxHealth", PropertyIds::MaxHealth, PROPERTY_SAVE_IF_CHANGED);
        Table().RegisterProperty("FiringRate", PropertyIds::FiringRate, PROPERTY_SAVE_IF_CHANGED);
        Table().RegisterProperty("ReChargingTime", PropertyIds::ReChargingTime, PROPERTY_SAVE_IF_CHANGED);
    }
    const PropertyTable* GetPropertyTable() const override { return &Table(); }
    bool GetPropertyValueById(int id, AIParam& value) override
    {
        // The id is looked up with count() first, because operator[] would add a zero entry for an
        // unknown id and hide TestThing's own properties such as "Label".
        if (!m_values.count(id))
            return TestThing::GetPropertyValueById(id, value);
        value.SetFloat(m_values[id]);
        return true;
    }
    bool GetDefaultPropertyValueById(int id, AIParam& value) override
    {
        // Answers from the shared defaults and not from m_values. An affix that adds a share of
        // the default therefore sees 2.0 for FiringRate even after a test has set the current
        // value to 3.0.
        if (!Defaults().count(id))
            return TestThing::GetDefaultPropertyValueById(id, value);
        value.SetFloat(Defaults().at(id));
        return true;
    }
    bool SetPropertyById(int id, const AIParam& value) override
    {
        if (!m_values.count(id))
            return TestThing::SetPropertyById(id, value);
        // Stores the number as given, with no clamping and no link between a maximum and its
        // current value. Any such link seen in a test comes from the affix code.
        m_values[id] = value.AsFloat();
        return true;
    }
    int GetChargeSize() const override { return m_chargeSize; }
    // The affixes never place a gun.
    SgNode* GetBarrel() const override { return nullptr; }
    void SetStopAngles(float, float) override {}
    void SetBaseAngle(float) override {}
    // Counts the notifications, so the random affix test can tell one call per object from none at
    // all.
    void OnAffixesApplied() override { ++m_affixesApplied; }

    std::map<int, float> m_values;
    // Anything above 1 lets firing rate affixes through; the single-charge tests lower it to 1.
    int m_chargeSize = 10;
    int m_affixesApplied = 0;
};

// Ignores messages. The fixture needs a station for its string table, where the affixes look up
// their localized forms.
class TestStation : public WndStation
{
public:
    int OnUserMessage(const AppMessage&) override { return 0; }
};

// Gives each test a loaded affix manager, a resource tree, a string table and a container for
// guns. Members are destroyed in reverse order, so the world with its guns goes after the affixes
// and the resource types.
class AffixTest : public ::testing::Test
{
protected:
    AffixTest()
    {
        // The order below matters. Loading affixes resolves resource names through
        // g_ResourceManager and looks up the localized forms in the station's strings, so both
        // must be in place before affixes.Load runs.
        TestGun::RegisterPropertyNames();
        types.LoadResourceTypes(Data("resourcetypes.xml").c_str());
        g_ResourceManager = &types;
        // The texts are written here: the literals are already code page
        // 1251, as the game's string files are.
        test::WriteFile(dir.file("strings.xml"),
                        "<resource>"
                        "<string id=\"quick_localizedform_0\" value=\"быстрый\"/>"
                        "<string id=\"quick_localizedform_1\" value=\"быстрая\"/>"
                        "<string id=\"lazy_localizedform_0\" value=\"ленивый\"/>"
                        "<string id=\"heavy_localizedform_0\" value=\"Тяжёлый\"/>"
                        "<string id=\"heavy_localizedform_1\" value=\"Тяжёлая\"/>"
                        "<string id=\"ofDoom_localizedform_0\" value=\"Погибели\"/>"
                        "<string id=\"sturdy_localizedform_0\" value=\"s\"/><string id=\"sturdy_localizedform_1\" value=\"s\"/>"
                        "<string id=\"odd_localizedform_0\" value=\"o\"/><string id=\"odd_localizedform_1\" value=\"o\"/>"
                        "<string id=\"ghost_localizedform_0\" value=\"g\"/><string id=\"ghost_localizedform_1\" value=\"g\"/>"
                        "<string id=\"ofRust_localizedform_0\" value=\"r\"/>"
                        "</resource>");
        station.LoadStrings(CStr(dir.file("strings.xml").c_str()));
        // Objects reach the affixes through the shared instance, so this manager is installed for
        // the length of the test and the former one is kept for the destructor.
        m_previous = AffixManager::SetInstance(&affixes);
        test::KernelLog log;
        loaded = affixes.Load(Data("affixes.xml").c_str());
        // The log object ends with the constructor, so its lines are copied out for the test that
        // checks the load messages.
        loadLines = log.Since();
        m_info = world.prototypes.GetPrototypeInfo(world.Prototype("thing"));
        // CANNON is a kind below GUN, so the guns also take the affixes that the data file lists
        // for GUN.
        m_info->m_resourceType = types.GetResourceId(CStr("CANNON"));
        world.prototypes.SetDisplayName(CStr("thing"), CStr("пушка"));
        // Form 1 picks the strings ending in "_localizedform_1" for prefixes, which agree with the
        // noun set above.
        world.prototypes.SetLocForm(CStr("thing"), 1);
    }
    ~AffixTest() override
    {
        // The global pointers are reset here, before the members they point at are destroyed.
        AffixManager::SetInstance(m_previous);
        g_ResourceManager = nullptr;
        station.Shutdown();
    }

    // A new gun in the container.
    TestGun* Gun(const char* name = "")
    {
        // The container receives the new object and the tests keep a plain pointer to it; none of
        // them deletes it.
        TestGun* gun = new TestGun(m_info);
        gun->StoreName(CStr(name));
        world.container->AddObject(gun);
        return gun;
    }
    const Affix* Find(const char* name, const char* resource = "GUN")
    {
        // An unknown name gives the id -1, and GetAffix answers null for -1, so a failed lookup
        // comes back as nullptr. The name is matched with its exact case.
        return affixes.GetAffix(affixes.GetAffixId(CStr(name), types.GetResourceId(CStr(resource))));
    }
    int Type(const char* name) { return types.GetResourceId(CStr(name)); }

    test::ObjectWorld world;
    test::TempDir dir;
    ResourceManager types;
    TestStation station;
    AffixManager affixes;
    bool loaded = false;
    std::vector<std::string> loadLines;
    // One prototype shared by every gun of the fixture. A change to its kind or to m_applyAffixes
    // also reaches guns made earlier in the same test.
    PrototypeInfo* m_info = nullptr;

private:
    AffixManager* m_previous = nullptr;
};

TEST_F(AffixTest, TheFileReadsGroupsAffixesAndModificationTexts)
{
    ASSERT_TRUE(loaded);
    // Groups are numbered in the order they are read. Groups 0 to 3 serve a CANNON and the other
    // two serve VEHICLEPART, which later tests rely on.
    EXPECT_EQ(6, affixes.GetGroupCount());
    EXPECT_EQ(8, affixes.GetAffixCount());
    const AffixGroup* speed = affixes.GetGroup(0);
    ASSERT_NE(nullptr, speed);
    EXPECT_EQ("speed", S(speed->m_name));
    EXPECT_EQ(3, speed->m_order);
    EXPECT_FALSE(speed->m_suffix);
    EXPECT_TRUE(affixes.GetGroup(2)->m_suffix);
    EXPECT_EQ(Type("VEHICLEPART"), affixes.GetGroup(4)->m_resourceType);
    const Affix* quick = Find("quick");
    ASSERT_NE(nullptr, quick);
    ASSERT_EQ(2u, quick->m_modifications.size());
    EXPECT_EQ("FiringRate", S(quick->m_modifications[0].m_propertyName));
    // The file gives percentages and the modification holds fractions, so 10 and 20 become 0.1 and
    // 0.2. Negative shares keep the lower number as the minimum: -0.2, then -0.1.
    EXPECT_FLOAT_EQ(0.1f, quick->m_modifications[0].m_min);
    EXPECT_FLOAT_EQ(0.2f, quick->m_modifications[0].m_max);
    EXPECT_EQ("ReChargingTime", S(quick->m_modifications[1].m_propertyName));
    EXPECT_FLOAT_EQ(-0.2f, quick->m_modifications[1].m_min);
    EXPECT_FLOAT_EQ(-0.1f, quick->m_modifications[1].m_max);

    // Bounds may come in either order: (20, 10) reads as 0.1 to 0.2. A bound that is missing or
    // not a number counts as 0, so "Armor(5;" yields 5 and 0, sorted to 0.0 and 0.05. Whitespace
    // before the name and a missing closing bracket are accepted.
    struct Case
    {
        const char* text;
        const char* name;
        float min, max;
    } cases[] = {
        {"ReChargingTime (20, 10)", "ReChargingTime", 0.1f, 0.2f},
        {"\tArmor(5;", "Armor", 0.0f, 0.05f},
        {"Armor", "Armor", 0.0f, 0.0f},
        {"Armor (x, 30)", "Armor", 0.0f, 0.3f},
    };
    for (const Case& c : cases)
    {
        // A new object for each text, so no bound can be left over from the previous case.
        AffixModification m;
        ASSERT_TRUE(m.Parse(CStr(c.text))) << c.text;
        EXPECT_EQ(c.name, S(m.m_propertyName)) << c.text;
        EXPECT_FLOAT_EQ(c.min, m.m_min) << c.text;
        EXPECT_FLOAT_EQ(c.max, m.m_max) << c.text;
    }
    AffixModification none;
    // Brackets and a comma without a property name are the one thing refused here; bad numbers
    // alone do not fail the parse.
    EXPECT_FALSE(none.Parse(CStr(" ( , )")));
    // The trailing ";" of "lazy" makes no empty modification.
    EXPECT_EQ(1u, Find("lazy")->m_modifications.size());
}

TEST_F(AffixTest, MissingFormsAreLoggedAndABadResourceStopsTheLoad)
{
    // Searches for part of a line in the messages the constructor collected while loading the
    // affixes.
    auto has = [this](const std::string& text) {
        for (const std::string& line : loadLines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    };
    // The string file has form 0 for "lazy" but no form 1, and a prefix needs both. The load still
    // succeeds, as the first test asserts.
    EXPECT_TRUE(has("Error: missing localized form 1 for affix lazy"));
    EXPECT_FALSE(has("for affix quick"));
    // A suffix has one form only.
    EXPECT_FALSE(has("for affix ofDoom"));

    // A bad resource stands between two good ones. The load keeps group "a", which it had already
    // read, and stops before "b", so one group remains.
    test::WriteFile(dir.file("bad.xml"), "<Affixes><ForResource Name=\"GUN\"><Prefixes><AffixGroup Name=\"a\"/>"
                                         "</Prefixes></ForResource><ForResource Name=\"NOPE\"/>"
                                         "<ForResource Name=\"GUN\"><Prefixes><AffixGroup Name=\"b\"/></Prefixes>"
                                         "</ForResource></Affixes>");
    AffixManager other;
    test::KernelLog log;
    EXPECT_FALSE(other.Load(dir.file("bad.xml").c_str()));
    EXPECT_TRUE(log.Contains("Error loading affixes: invalid resource name: 'NOPE'"));
    EXPECT_EQ(1, other.GetGroupCount());
    EXPECT_FALSE(other.Load(dir.file("none.xml").c_str()));
    EXPECT_TRUE(log.Contains("No file: " + dir.file("none.xml")));
}

// Uses no fixture, since the fixture would create a station. The assertion below also checks that
// earlier tests left none behind.
TEST(AffixFormsTest, WithoutAWindowStationEveryFormIsMissing)
{
    ASSERT_EQ(nullptr, GetWndStation());
    ResourceManager types;
    types.LoadResourceTypes(Data("resourcetypes.xml").c_str());
    g_ResourceManager = &types;
    AffixManager affixes;
    test::KernelLog log;
    // Missing forms are logged and do not fail the load. The manager is never made the shared
    // instance, because loading works on the object itself.
    EXPECT_TRUE(affixes.Load(Data("affixes.xml").c_str()));
    // Cleared before the local resource manager goes out of scope. The check above is an EXPECT,
    // so this line is reached even when the load fails.
    g_ResourceManager = nullptr;
    EXPECT_TRUE(log.Contains("Error: missing localized form 0 for affix quick"));
    EXPECT_TRUE(log.Contains("Error: missing localized form 1 for affix quick"));
    EXPECT_TRUE(log.Contains("Error: missing localized form 0 for affix ofDoom"));
    EXPECT_FALSE(log.Contains("Error: missing localized form 1 for affix ofDoom"));
}

TEST_F(AffixTest, ADuplicateNameIsReportedAndTheFirstIsFound)
{
    // The two affixes name different resources, but CANNON lies below GUN and already inherits the
    // first "twin", so the second one clashes with it.
    test::WriteFile(dir.file("twins.xml"),
                    "<Affixes><ForResource Name=\"GUN\"><Prefixes><AffixGroup Name=\"a\">"
                    "<Affix Name=\"twin\" modifications=\"FiringRate (1, 1)\"/></AffixGroup></Prefixes>"
                    "</ForResource><ForResource Name=\"CANNON\"><Suffixes><AffixGroup Name=\"b\">"
                    "<Affix Name=\"twin\" modifications=\"FiringRate (2, 2)\"/></AffixGroup></Suffixes>"
                    "</ForResource></Affixes>");
    AffixManager twins;
    test::KernelLog log;
    // The duplicate raises an assertion as well as a log line; the recorder has to exist before
    // the load in order to see it.
    test::AssertRecorder asserts;
    EXPECT_TRUE(twins.Load(dir.file("twins.xml").c_str()));
    EXPECT_TRUE(log.Contains("Error: affix 'twin' already exists for resource CANNON"));
    EXPECT_TRUE(asserts.Saw("0"));
    // The second affix is still stored and counted, but a lookup for CANNON yields id 0, the first
    // one read.
    EXPECT_EQ(2, twins.GetAffixCount());
    EXPECT_EQ(0, twins.GetAffixId(CStr("twin"), Type("CANNON")));
}

TEST_F(AffixTest, ApplyAddsAShareOfTheDefaultEachTime)
{
    TestGun* gun = Gun();
    // The current value is set apart from the default of 2 to tell the two rules apart: half of
    // the default gives 3 + 1 = 4, while half of the current value would give 4.5.
    gun->m_values[PropertyIds::FiringRate] = 3.0f;
    const Affix* doom = Find("ofDoom");
    ASSERT_TRUE(gun->ApplyAffix(doom));
    EXPECT_FLOAT_EQ(4.0f, gun->m_values[PropertyIds::FiringRate]);  // 3 + 2 x 0.5
    ASSERT_TRUE(gun->ApplyAffix(doom));
    EXPECT_FLOAT_EQ(5.0f, gun->m_values[PropertyIds::FiringRate]);
    // Applying an affix twice lists its id twice; repeats are not merged.
    EXPECT_EQ((Obj::AffixList{doom->m_id, doom->m_id}), gun->GetSuffixes());

    // Random shares stay inside the bounds: 10..20 % of 2 up, 10..20 % of
    // 10 down.
    for (int seed = 1; seed < 20; ++seed)
    {
        // A new seed and a new gun each round, so draws vary and changes do not add up. FiringRate
        // must land between 2.2 and 2.4, ReChargingTime between 8 and 9; the small margin absorbs
        // float rounding.
        EngineSrand(unsigned(seed));
        TestGun* fresh = Gun();
        ASSERT_TRUE(fresh->ApplyAffix(Find("quick")));
        EXPECT_GE(fresh->m_values[PropertyIds::FiringRate], 2.2f - 1e-5f);
        EXPECT_LE(fresh->m_values[PropertyIds::FiringRate], 2.4f + 1e-5f);
        EXPECT_GE(fresh->m_values[PropertyIds::ReChargingTime], 8.0f - 1e-5f);
        EXPECT_LE(fresh->m_values[PropertyIds::ReChargingTime], 9.0f + 1e-5f);
        EXPECT_EQ(1u, fresh->GetPrefixes().size());
    }
}

TEST_F(AffixTest, MaximaKeepTheRatioOfTheirCurrentValues)
{
    // "sturdy" belongs to VEHICLEPART, so the shared prototype changes kind before the affix is
    // applied by name.
    m_info->m_resourceType = Type("VEHICLEPART");
    TestGun* part = Gun();
    part->m_values[PropertyIds::Durability] = 50.0f;  // half of 100
    part->m_values[PropertyIds::MaxHealth] = 80.0f;
    part->m_values[PropertyIds::Health] = 20.0f;
    ASSERT_TRUE(part->ApplyAffixByName(CStr("sturdy")));
    EXPECT_FLOAT_EQ(150.0f, part->m_values[PropertyIds::MaxDurability]);
    // The maximum goes from 100 to 150 and the current value keeps its half: 50 / 100 x 150 = 75.
    EXPECT_FLOAT_EQ(75.0f, part->m_values[PropertyIds::Durability]);
    EXPECT_FLOAT_EQ(130.0f, part->m_values[PropertyIds::MaxHealth]);  // 80 + 50
    // The ratio is taken before the maximum changes: 20 / 80 = 0.25, and 0.25 x 130 = 32.5.
    EXPECT_FLOAT_EQ(32.5f, part->m_values[PropertyIds::Health]);
    // A maximum of 0 leaves its partner alone.
    TestGun* broken = Gun();
    // With a maximum of 0 there is no ratio to keep. "ofRust" adds 10 % of the default 50, so the
    // maximum becomes 5, and Health stays at 7 even though that is now above it.
    broken->m_values[PropertyIds::MaxHealth] = 0.0f;
    broken->m_values[PropertyIds::Health] = 7.0f;
    ASSERT_TRUE(broken->ApplyAffix(Find("ofRust", "VEHICLEPART")));
    EXPECT_FLOAT_EQ(5.0f, broken->m_values[PropertyIds::MaxHealth]);
    EXPECT_FLOAT_EQ(7.0f, broken->m_values[PropertyIds::Health]);
}

TEST_F(AffixTest, ASingleChargeGunRefusesFiringRateAndTheRestOfTheAffix)
{
    TestGun* gun = Gun();
    // A charge size of 1 is the limit of the rule; the last check shows that 2 is enough for the
    // same affix to take.
    gun->m_chargeSize = 1;
    EXPECT_FALSE(gun->ApplyAffix(Find("quick")));
    EXPECT_FALSE(gun->ApplyAffix(Find("lazy")));
    EXPECT_FLOAT_EQ(2.0f, gun->m_values[PropertyIds::FiringRate]);
    // "quick" also changes ReChargingTime, and that must stay at 10: a refused affix leaves no
    // part of itself behind and is not listed among the prefixes.
    EXPECT_FLOAT_EQ(10.0f, gun->m_values[PropertyIds::ReChargingTime]);
    EXPECT_TRUE(gun->GetPrefixes().empty());
    gun->m_chargeSize = 2;
    EXPECT_TRUE(gun->ApplyAffix(Find("lazy")));
}

TEST_F(AffixTest, ModificationsOfMissingOrNonFloatPropertiesFail)
{
    m_info->m_resourceType = Type("VEHICLEPART");
    TestGun* part = Gun("p");
    test::KernelLog log;
    // "Label" exists but holds text, so there is no share to add. The message names both the
    // property and the object.
    EXPECT_FALSE(part->ApplyAffixByName(CStr("odd")));
    EXPECT_TRUE(log.Contains("Error: attempt to apply affix 'odd' to non-float property 'Label' of " +
                             std::string(part->Describe().c_str())));
    // The name is matched without regard to case, and the log shows the affix's own spelling,
    // "ghost". Its property does not exist on this object.
    EXPECT_FALSE(part->ApplyAffixByName(CStr("GHOST")));
    EXPECT_TRUE(log.Contains("Error: attempt to apply affix 'ghost' for property 'Nothing' of "));
    EXPECT_FALSE(part->ApplyAffixByName(CStr("quick")));  // not for this kind
    EXPECT_FALSE(part->ApplyAffixByName(CStr()));
    EXPECT_TRUE(part->GetPrefixes().empty());
    // An affix of neither kind changes nothing and fails.
    Affix loose(nullptr);
    loose.m_name = "loose";
    AffixModification raise;
    raise.Parse(CStr("MaxHealth (50, 50)"));
    loose.m_modifications.push_back(raise);
    EXPECT_FALSE(part->ApplyAffix(&loose));
    EXPECT_TRUE(log.Contains("Error: invalid affix type: -1"));
    EXPECT_FLOAT_EQ(50.0f, part->m_values[PropertyIds::MaxHealth]);
    // A prototype that takes no affixes takes none.
    m_info->m_applyAffixes = false;
    EXPECT_FALSE(part->ApplyAffixByName(CStr("sturdy")));
    EXPECT_FLOAT_EQ(50.0f, part->m_values[PropertyIds::MaxHealth]);
}

TEST_F(AffixTest, LookupsServeDescendantKindsOnly)
{
    const int quick = affixes.GetAffixId(CStr("quick"), Type("GUN"));
    ASSERT_NE(-1, quick);
    // A lookup accepts the affix's own resource and kinds below it. CANNON inherits the affix from
    // GUN, while WEAPON is not below GUN and finds nothing.
    EXPECT_EQ(quick, affixes.GetAffixId(CStr("quick"), Type("CANNON")));
    EXPECT_EQ(-1, affixes.GetAffixId(CStr("quick"), Type("WEAPON")));
    EXPECT_EQ(-1, affixes.GetAffixId(CStr("quick"), -1));
    // GetAffixId compares the exact case; GetAffixIdNoCase is the variant that ignores it.
    EXPECT_EQ(-1, affixes.GetAffixId(CStr("Quick"), Type("GUN")));
    EXPECT_EQ(quick, affixes.GetAffixIdNoCase(CStr("QUICK"), Type("CANNON")));
    AffixManager::IdList groups;
    affixes.GetGroupsForResource(Type("CANNON"), groups);
    EXPECT_EQ((AffixManager::IdList{0, 1, 2, 3}), groups);
    // The same list is passed again while it still holds four ids, so an empty result shows that
    // the call clears it first.
    affixes.GetGroupsForResource(-1, groups);
    EXPECT_TRUE(groups.empty());
    // Group 3 has no affix to draw, which is answered with -1 rather than an id.
    EXPECT_EQ(-1, affixes.GetGroup(3)->PickRandomAffix());
    EXPECT_EQ(nullptr, affixes.GetAffix(-1));
    // With six groups, index 6 is the first one past the end.
    EXPECT_EQ(nullptr, affixes.GetGroup(6));
}

TEST_F(AffixTest, TheDisplayNameJoinsPrefixesNameAndSuffixes)
{
    // The object needs a name here, because the full name set at the end of the test is looked up
    // by it.
    TestGun* gun = Gun("g1");
    ASSERT_TRUE(gun->ApplyAffix(Find("quick")));
    ASSERT_TRUE(gun->ApplyAffix(Find("ofDoom")));
    // The case of the parts is adjusted while joining: the stored prefix and noun are lower case
    // and get a capital, while the stored suffix has a capital and loses it.
    EXPECT_EQ("Быстрая Пушка погибели", S(gun->GetDisplayName()));
    // Only the first prefix keeps a capital.
    ASSERT_TRUE(gun->ApplyAffix(Find("heavy")));
    EXPECT_EQ("Быстрая тяжёлая Пушка погибели", S(gun->GetDisplayName()));
    // The suffix takes form 0 whatever the prototype's form.
    world.prototypes.SetLocForm(CStr("thing"), 0);
    // The name is put together on each call, so a new form on the prototype shows at once on
    // affixes applied earlier.
    EXPECT_EQ("Быстрый тяжёлый Пушка погибели", S(gun->GetDisplayName()));
    // The object names file's name wins.
    world.container->SetFullName(CStr("g1"), CStr("Большая пушка"));
    EXPECT_EQ("Большая пушка", S(gun->GetDisplayName()));
}

TEST_F(AffixTest, PrefixesAndSuffixesTravelInTheRuntimeElement)
{
    TestGun* gun = Gun();
    ASSERT_TRUE(gun->ApplyAffix(Find("quick")));
    ASSERT_TRUE(gun->ApplyAffix(Find("ofDoom")));
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> runtime(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
    doc->AppendChild(runtime.get());
    ASSERT_TRUE(gun->SaveRuntimeToXML(doc.get(), runtime.get()));
    ref_ptr<XmlNode> prefix = Child(doc.get(), runtime.get(), "Prefix");
    // An ASSERT, because the node is dereferenced below and is changed again later in the test.
    ASSERT_TRUE(prefix);
    EXPECT_STREQ("quick", prefix->GetAttribute("name"));
    // The saved resource is the one the affix is listed for, not the gun's own kind CANNON. Name
    // and resource together find the affix again on load.
    EXPECT_STREQ("GUN", prefix->GetAttribute("targetResource"));
    ref_ptr<XmlNode> suffix = Child(doc.get(), runtime.get(), "Suffix");
    ASSERT_TRUE(suffix);
    EXPECT_STREQ("ofDoom", suffix->GetAttribute("name"));

    // Read back without applying: the saved values already hold them.
    TestGun* copy = Gun();
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), runtime.get()));
    EXPECT_EQ(gun->GetPrefixes(), copy->GetPrefixes());
    EXPECT_EQ(gun->GetSuffixes(), copy->GetSuffixes());
    // The copy stays at the default 2.0; applying "quick" again would have raised it to at least
    // 2.2.
    EXPECT_FLOAT_EQ(2.0f, copy->m_values[PropertyIds::FiringRate]);

    // The cursor refers to the node inside the document, so this edits the saved element that the
    // next load reads.
    prefix->SetAttribute("name", "nope");
    test::KernelLog log;
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), runtime.get()));
    EXPECT_TRUE(log.Contains("Error: trying to apply invalid prefix: name = 'nope', resource = 'GUN' to " +
                             std::string(copy->Describe().c_str())));
    // Loading replaces the lists instead of adding to them: the prefix from the first load is
    // gone, and there is still one suffix, not two.
    EXPECT_TRUE(copy->GetPrefixes().empty());
    EXPECT_EQ(1u, copy->GetSuffixes().size());
}

TEST_F(AffixTest, ASavedPrefixIsTakenBackWithoutTheApplicabilityTestAndABadOneIsLogged)
{
    // A saved game's run-time element from a file: "quick" would be refused
    // by a single-charge gun were it applied now, but a saved prefix was
    // applied when it was made and comes back as it is; a name or resource
    // the affixes do not know is logged and left out.
    XmlDocument* loaded = nullptr;
    // The document comes back through the reference argument and is handed to a ref_ptr at once.
    // The local pointer hides the fixture's flag of the same name.
    ASSERT_EQ(XML_FILE_READ, LoadXmlFile(Data("saved_affixes.xml").c_str(), loaded));
    ref_ptr<XmlDocument> doc(loaded);
    ref_ptr<XmlNode> runtime = FindRootElement(doc.get(), "Runtime");
    ASSERT_TRUE(runtime);
    TestGun* gun = Gun();
    gun->m_chargeSize = 1;
    test::KernelLog log;
    // The load reports success although two entries are rejected; bad affixes are logged one by
    // one and the rest are still read.
    ASSERT_TRUE(gun->LoadRuntimeFromXML(doc.get(), runtime.get()));
    ASSERT_NE(nullptr, Find("quick"));
    EXPECT_EQ(Obj::AffixList{Find("quick")->m_id}, gun->GetPrefixes());
    // The size is asserted first because the next line indexes the list.
    ASSERT_EQ(1u, gun->GetSuffixes().size());
    EXPECT_EQ(Find("ofDoom")->m_id, gun->GetSuffixes()[0]);
    const std::string who = gun->Describe().c_str();
    EXPECT_TRUE(log.Contains("Error: trying to apply invalid prefix: name = 'nope', resource = 'GUN' to " + who));
    EXPECT_TRUE(
        log.Contains("Error: trying to apply invalid prefix: name = 'quick', resource = 'NOT_A_RESOURCE' to " + who));
    EXPECT_FLOAT_EQ(2.0f, gun->m_values[PropertyIds::FiringRate]) << "the saved values already hold the affix";
}

TEST_F(AffixTest, RandomAffixesTakeOneOfEachGroupAtMost)
{
    m_info->m_resourceType = Type("VEHICLEPART");  // two groups
    int both = 0;
    for (unsigned seed = 1; seed < 40; ++seed)
    {
        EngineSrand(seed);
        TestGun* part = Gun();
        // Three are asked for, but there are two groups for this kind and each gives at most one,
        // so no object ends up with more than one prefix and one suffix.
        part->ApplyRandomAffixes(3);
        EXPECT_LE(part->GetPrefixes().size(), 1u) << seed;
        EXPECT_EQ(1u, part->GetSuffixes().size()) << seed;  // "ofRust" always applies
        // The comparison adds 1 or 0, counting the seeds for which the drawn prefix could be
        // applied.
        both += part->GetPrefixes().size() == 1;
        EXPECT_EQ(1, part->m_affixesApplied);
        // The same seed draws the same affixes.
        EngineSrand(seed);
        TestGun* twin = Gun();
        twin->ApplyRandomAffixes(3);
        EXPECT_EQ(part->GetPrefixes(), twin->GetPrefixes());
        EXPECT_EQ(part->GetSuffixes(), twin->GetSuffixes());
    }
    // "sturdy" is one of three prefixes of its group, the other two fail.
    EXPECT_GT(both, 0);
    // There are 39 seeds, so the prefix must take at least once and fail at least once. With one
    // usable prefix in three, about 13 hits can be expected from an even draw.
    EXPECT_LT(both, 39);
    m_info->m_applyAffixes = false;
    TestGun* plain = Gun();
    plain->ApplyRandomAffixes(3);
    // A prototype that refuses affixes skips the notification as well, not just the draw.
    EXPECT_EQ(0, plain->m_affixesApplied);
    EXPECT_TRUE(plain->GetSuffixes().empty());
}

TEST_F(AffixTest, ScriptsApplyAffixesByNameAndLearnWhetherTheyTook)
{
    // The script finds the gun by this name in the container, so it must be set before the chunk
    // runs.
    TestGun* gun = Gun("scripted");
    ScriptServer* scripts = g_Kernel->GetScriptServer();
    ASSERT_NE(nullptr, scripts);
    ASSERT_EQ(0, scripts->ExecuteString(
                     "local g = GET_GLOBAL_OBJECT('g_ObjContainer'):GetEntityByObjName('scripted')\n"
                     "affixResult = tostring(g:ApplyAffixByName('QUICK')) .. ',' .. "
                     "tostring(g:ApplyAffixByName('nothing'))\n"
                     "function affixText() return affixResult end",
                     "test"));
    // ExecuteString returns a status and no script values, so the chunk leaves its result in a
    // global and defines a function that hands it back as one return value.
    FuncStack stack;
    ASSERT_EQ(0, scripts->CallFunction("affixText", stack, 1));
    // Scripts see the engine's booleans: 1 and nil.
    EXPECT_STREQ("1,nil", stack.NextOutArg().GetString());
    // The failed call for "nothing" adds no entry; the one prefix is "quick", matched although the
    // script wrote it in capitals.
    EXPECT_EQ(1u, gun->GetPrefixes().size());
}

}  // namespace
