/*
 * Loads small prototype files through a real PrototypeManager and checks the ids, inherited
 * values, logged errors and name lookups that come out. The fixture puts in a factory for two test
 * info classes, a resource type table and a data source directory, and takes them out again
 * afterwards because they are shared beyond one test. A test then calls LoadPrototypes and reads
 * the results back by id or by name. Error cases are judged by the text in the kernel log together
 * with what still got loaded. The last test reads a single info from XML with no manager at all.
 */
#include "PrototypeTestSupport.h"
#include "ServerTestSupport.h"

#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/ResourceManager.h"
#include "core/DataSources.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"
#include "win32/File.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::KernelLog;
using test::UnitInfo;

// The fixture files are found through the data sources by relative names
// whose case differs from the disk's.
class PrototypeManagerTest : public ::testing::Test
{
protected:
    // m_dir is set up in the initialiser list because the body already uses the relative directory
    // name "prototypes".
    PrototypeManagerTest() : m_dir(PV_TEST_DATA)
    {
        test::RegisterTestPrototypeClasses();
        // The previous factory is kept so that the destructor can put it back; the setting is
        // static and outlives this fixture.
        m_previous = PrototypeManager::SetInfoFactory(test::CreateTestInfo);
        g_Kernel->GetDataSources()->AddDirectory("prototypes", "*.*", true);
        m_types.LoadResourceTypes((std::string(PV_TEST_DATA) + "/game/resourcetypes.xml").c_str());
        g_ResourceManager = &m_types;
        // The order list is a function-local static, so ids pushed by an earlier test in the same
        // process would still be in it.
        UnitInfo::PostLoadOrder().clear();
    }
    ~PrototypeManagerTest() override
    {
        // The destructor body runs before the members are destroyed, so the global stops pointing
        // at m_types while that object still exists.
        g_ResourceManager = nullptr;
        g_Kernel->GetDataSources()->ForgetDirectory("prototypes");
        PrototypeManager::SetInfoFactory(m_previous);
    }
    // The cast is unchecked: the name must belong to a "TestUnit" prototype, since a "TestPlain"
    // one is a bare PrototypeInfo without m_armor. An unknown name gives null.
    UnitInfo* Unit(const char* name) { return static_cast<UnitInfo*>(manager.FindPrototypeInfo(CStr(name))); }

    test::WorkingDir m_dir;
    PrototypeManager::InfoFactory m_previous;
    ResourceManager m_types;
    PrototypeManager manager;
};

TEST_F(PrototypeManagerTest, IdsRunDepthFirstThroughFoldersAndIncludes)
{
    KernelLog log;
    manager.LoadPrototypes("PROTOTYPES/main.XML");
    // The position in this array is the expected id: "wheel" must be 2 and "last" must be 6. The
    // loop checks the mapping in both directions, from id to name and from name to id.
    const char* const order[] = {"base", "tank", "wheel", "heavyTank", "afterTanks", "plainOne", "last"};
    ASSERT_EQ(7, manager.GetPrototypeCount());
    for (int id = 0; id < 7; ++id)
    {
        EXPECT_STREQ(order[id], manager.GetPrototypeName(id).c_str());
        EXPECT_EQ(id, manager.GetPrototypeInfo(id)->m_prototypeId);
        EXPECT_EQ(id, manager.GetPrototypeId(CStr(order[id])));
    }
    // Id 5 is "plainOne", made as a base PrototypeInfo, which does not write to this list, so the
    // sequence goes from 4 to 6.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 6}), UnitInfo::PostLoadOrder());  // TestPlain has none
    EXPECT_FALSE(log.Contains("Error"));
}

TEST_F(PrototypeManagerTest, ChildrenKeepTheParentsValuesButNeverItsAbstractFlag)
{
    manager.LoadPrototypes("prototypes/Main.xml");
    // The id is looked up by name so that the table does not depend on how the resource type file
    // numbers its entries.
    const int B = m_types.GetResourceId(CStr("B"));
    struct Row
    {
        const char* name;
        int armor;
        bool updating, abstract;
        int resourceType;
    } rows[] = {
        {"base", 5, false, true, B},     {"tank", 7, false, false, B},       {"wheel", 7, false, false, B},
        {"heavyTank", 7, true, true, B}, {"afterTanks", 7, false, false, B}, {"last", 0, true, false, -1},
    };
    // "tank" comes from the abstract "base" and is not abstract itself, while it keeps resource
    // type B. "last" shows the values without a parent: armor 0, updating, and -1 for no resource
    // type.
    for (const Row& row : rows)
    {
        UnitInfo* info = Unit(row.name);
        ASSERT_TRUE(info) << row.name;
        EXPECT_EQ(row.armor, info->m_armor) << row.name;
        EXPECT_EQ(row.updating, info->m_isUpdating) << row.name;
        EXPECT_EQ(row.abstract, info->m_abstract) << row.name;
        EXPECT_EQ(row.resourceType, info->m_resourceType) << row.name;
        EXPECT_TRUE(info->IsPrototypeOf(test::TestUnit::GetStaticClass())) << row.name;
        EXPECT_TRUE(info->IsPrototypeOf(Object::GetStaticClass())) << row.name;
    }
    // Fetched through the manager and not through Unit(), because this info is not a UnitInfo.
    PrototypeInfo* plain = manager.FindPrototypeInfo(CStr("plainOne"));
    EXPECT_FALSE(plain->m_visibleInEncyclopedia);
    EXPECT_FALSE(plain->m_applyAffixes);
    EXPECT_TRUE(plain->m_isUpdating);
    EXPECT_FALSE(plain->IsPrototypeOf(Object::GetStaticClass()));  // no class record
    EXPECT_STREQ("TestUnitPrototypeInfo name = 'tank'", Unit("tank")->Describe().c_str());
    EXPECT_STREQ("base", Unit("tank")->m_parentPrototype.c_str());
    // UnitInfo prices a unit at ten times its armor, so armor 7 gives 70.
    EXPECT_EQ(70u, Unit("tank")->GetBasePrice());

    // The list starts with a 9 that matches nothing, to show that the query replaces the contents
    // and does not append to them.
    PrototypeManager::IdList ids{9};
    manager.GetPrototypeIdsOfResourceType(m_types.GetResourceId(CStr("A")), ids);
    // These five infos carry type B, yet a query for A returns them, so a query also reaches types
    // other than the exact one asked for. The abstract ids 0 and 3 are included.
    EXPECT_EQ((PrototypeManager::IdList{0, 1, 2, 3, 4}), ids);
    manager.GetPrototypeIdsOfResourceType(m_types.GetResourceId(CStr("C")), ids);
    EXPECT_TRUE(ids.empty());
}

TEST_F(PrototypeManagerTest, EveryDataErrorGivesItsLineAndTheRestLoads)
{
    KernelLog log;
    // Records the failed assertions, so the test can go on and look for their expressions
    // afterwards.
    test::AssertRecorder asserts;
    manager.LoadPrototypes("prototypes/errors.xml");
    // Each entry is matched as a part of a log line. The "cannot parse" entry stops at the
    // bracket, so the parser's own wording is not fixed here. The line about 'failing' comes from
    // UnitInfo::LoadFromXML returning false for the "Fail" key.
    const char* const lines[] = {
        "Error: invalid ResourceType: 'GUNN' for prototype 'one'",
        "Error: copying for TestPlainPrototypeInfo is not implemented.",
        "Error: duplicate prototype in game objects: 'one'",
        "Error: parent prototype 'nobody' is not loaded",
        "Error: Invalid class name : <Tank>",
        "Error: prototype 'failing' of class TestUnit was not loaded",
        "Error: prototype file includes itself: prototypes/ERRORS.xml",
        "Error: cannot open prototypes/Missing.xml",
        "Error: cannot parse prototypes/broken.xml ( ",
        "Error: Tag <Prototypes> not found in file: prototypes/noroot.xml",
        "Critical error, see log",
    };
    for (const char* line : lines)
        EXPECT_TRUE(log.Contains(line)) << line;
    // The recorder is asked for the source text of the asserted expression, so rewording that
    // assertion breaks this test.
    EXPECT_TRUE(asserts.Saw("m_className == rhs.m_className"));
    EXPECT_TRUE(asserts.Saw("!\"Error occured, see log\""));

    // Refused prototypes use up no id: the five that remain are numbered 0 to 4 without gaps.
    const char* const order[] = {"one", "plainParent", "plainChild", "mismatch", "afterAll"};
    ASSERT_EQ(5, manager.GetPrototypeCount());
    for (int id = 0; id < 5; ++id)
        EXPECT_STREQ(order[id], manager.GetPrototypeName(id).c_str());
    EXPECT_EQ(-1, Unit("one")->m_resourceType);
    EXPECT_EQ(0, Unit("one")->m_armor);  // the first of the name stays
    // Armor stays at its default because nothing is copied from a parent of another class, though
    // the prototype itself is kept.
    EXPECT_EQ(0, Unit("mismatch")->m_armor);
    EXPECT_FALSE(manager.FindPrototypeInfo(CStr("orphan")));
    EXPECT_FALSE(manager.FindPrototypeInfo(CStr("never")));
}

TEST_F(PrototypeManagerTest, AnIncludeLoopThroughAnotherFileStops)
{
    KernelLog log;
    manager.LoadPrototypes("prototypes/loop/a.xml");
    // The loop is recognised although the file was opened as a.xml and is included as A.XML, so
    // the comparison ignores case. The message keeps the spelling of the include.
    EXPECT_TRUE(log.Contains("Error: prototype file includes itself: prototypes/loop/A.XML"));
    ASSERT_EQ(3, manager.GetPrototypeCount());
    // "afterLoop" has the last id, which shows that loading goes on after the refused include.
    EXPECT_STREQ("afterLoop", manager.GetPrototypeName(2).c_str());
}

TEST_F(PrototypeManagerTest, IncludesNestAtMostThirtyTwoDeep)
{
    test::TempDir temp;
    CreateDirectoryA(temp.file("chain").c_str(), nullptr);
    // Each file fN holds one prototype pN and then includes the next file. Forty files are more
    // than the limit allows, so the missing f40.xml is not reached.
    for (int i = 0; i < 40; ++i)
        test::WriteFile(temp.file("chain/f" + std::to_string(i) + ".xml"),
                        "<Prototypes><P Class=\"TestUnit\" Name=\"p" + std::to_string(i) + "\"/><Folder File=\"f" +
                            std::to_string(i + 1) + ".xml\"/></Prototypes>");
    // Declared after temp and therefore destroyed before it.
    test::WorkingDir inTemp(temp.path());
    g_Kernel->GetDataSources()->AddDirectory("chain", "*.*", true);
    KernelLog log;
    manager.LoadPrototypes("chain/f0.xml");
    g_Kernel->GetDataSources()->ForgetDirectory("chain");
    // f0 counts as depth 1, so f31 is at depth 32 and still loads, while f32 is the first one
    // refused.
    EXPECT_EQ(32, manager.GetPrototypeCount());
    EXPECT_STREQ("p31", manager.GetPrototypeName(31).c_str());
    EXPECT_TRUE(log.Contains("Error: prototype files nested deeper than 32: chain/f32.xml"));
}

TEST_F(PrototypeManagerTest, AnAbsolutePathWithCapitalsFindsItsIncludes)
{
    // An absolute name bypasses the scanned lists and keeps its case, so
    // the folder its includes are looked for in must keep it too.
    test::TempDir temp;
    CreateDirectoryA(temp.file("Mixed").c_str(), nullptr);
    test::WriteFile(temp.file("Mixed/Main.xml"),
                    "<Prototypes><P Class=\"TestUnit\" Name=\"outer\"/><Folder File=\"Inner.xml\"/></Prototypes>");
    test::WriteFile(temp.file("Mixed/Inner.xml"), "<Prototypes><P Class=\"TestUnit\" Name=\"inner\"/></Prototypes>");
    KernelLog log;
    manager.LoadPrototypes(temp.file("Mixed/Main.xml").c_str());
    // The second prototype is in Inner.xml, so a count of 2 means the include was found.
    ASSERT_EQ(2, manager.GetPrototypeCount());
    EXPECT_STREQ("inner", manager.GetPrototypeName(1).c_str());
    EXPECT_FALSE(log.Contains("Error"));
}

TEST_F(PrototypeManagerTest, NameLookupsAreCaseSensitiveAndOnlyNonEmptyNamesLog)
{
    manager.LoadPrototypes("prototypes/main.xml");
    {
        // The inner block ends this log before the next one starts. An empty name gives -1 like an
        // unknown one, but writes no line.
        KernelLog log;
        EXPECT_EQ(-1, manager.GetPrototypeId(CStr("")));
        EXPECT_TRUE(log.Since().empty());
    }
    KernelLog log;
    EXPECT_EQ(-1, manager.GetPrototypeId(CStr("TANK")));
    EXPECT_TRUE(log.Contains("Error: No prototype 'TANK' registered"));
    EXPECT_EQ(nullptr, manager.FindPrototypeInfo(CStr("Tank")));
    EXPECT_STREQ("Unknown", manager.GetPrototypeName(-1).c_str());
    // Seven prototypes have the ids 0 to 6, so -1 and 7 are the nearest values outside the range
    // on either side.
    EXPECT_STREQ("Unknown", manager.GetPrototypeName(7).c_str());
    EXPECT_EQ(nullptr, manager.GetPrototypeInfo(7));
}

TEST_F(PrototypeManagerTest, RefreshReachesEveryInfoAndNamesResolve)
{
    manager.LoadPrototypes("prototypes/main.xml");
    manager.RefreshPrototypes("prototypes/main.xml");
    // m_refreshes counts the LoadFromModel calls: one refresh must reach each of these infos
    // exactly once.
    EXPECT_EQ(1, Unit("wheel")->m_refreshes);
    EXPECT_EQ(1, Unit("last")->m_refreshes);
    KernelLog log;
    // This file names a prototype that main.xml did not load; the refresh reports it.
    manager.RefreshPrototypes("prototypes/loop/b.xml");
    EXPECT_TRUE(log.Contains("Error: prototype 'inB' is not loaded"));

    manager.SetDisplayName(CStr("tank"), CStr("Танк"));
    // An empty display name counts as none, so GetDisplayName(2) falls back to the prototype's own
    // name, as it does for "last", which was not given one.
    manager.SetDisplayName(CStr("wheel"), CStr());
    manager.SetLocForm(CStr("tank"), 2);
    EXPECT_STREQ("Танк", manager.GetDisplayName(1).c_str());
    EXPECT_STREQ("wheel", manager.GetDisplayName(2).c_str());
    EXPECT_STREQ("last", manager.GetDisplayName(6).c_str());
    EXPECT_STREQ("Unknown", manager.GetDisplayName(-1).c_str());
    EXPECT_STREQ("Танк", manager.ResolveName(CStr("tank")).c_str());
    EXPECT_EQ(2, manager.GetLocForm(1));
    EXPECT_EQ(0, manager.GetLocForm(2));

    manager.Clear();
    EXPECT_EQ(0, manager.GetPrototypeCount());
    // With the prototypes gone the display name is gone too, and ResolveName hands back the text
    // it was given.
    EXPECT_STREQ("tank", manager.ResolveName(CStr("tank")).c_str());
}

TEST(PrototypeInfo, AnElementWithOnlyNameAndClassGivesTheDefaults)
{
    // The document is held in a ref_ptr for the whole test, so it outlives the element read from
    // it.
    ref_ptr<XmlDocument> doc = test::Parse("<P Name=\"n\" Class=\"TestPlain\"/>");
    PrototypeInfo info;
    ASSERT_TRUE(info.LoadFromXML(doc.get(), test::FirstElement(doc.get(), "P").get()));
    EXPECT_STREQ("n", info.m_name.c_str());
    EXPECT_EQ(-1, info.m_resourceType);
    EXPECT_TRUE(info.m_isUpdating);
    EXPECT_TRUE(info.m_visibleInEncyclopedia);
    EXPECT_TRUE(info.m_applyAffixes);
    EXPECT_FALSE(info.m_abstract);
    EXPECT_STREQ("", info.m_parentPrototype.c_str());
    EXPECT_EQ(nullptr, info.CreateObject());
    EXPECT_EQ(0u, info.GetBasePrice());
}

}  // namespace
