/*
 * Checks the resource type tree and the vehicle part table against small XML files, using the
 * manager's lookups. The fixture loads resourcetypes.xml before each of its tests and keeps what
 * the kernel logged meanwhile, so a test can compare the ids handed out with the warnings that
 * went with them. Part types are loaded on top of that tree, because a part naming a resource the
 * tree lacks has to be reported. The last two tests build their own manager: one for absent or
 * malformed files, one for the paths held in the global properties.
 */
#include "ServerTestSupport.h"

#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/ResourceManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::KernelLog;

std::string DataFile(const char* name)
{
    return std::string(PV_TEST_DATA) + "/game/" + name;
}

class ResourceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log object ends with SetUp, so its messages are kept in lines for the tests to
        // search afterwards.
        KernelLog log;
        manager.LoadResourceTypes(DataFile("resourcetypes.xml").c_str());
        lines = log.Since();
    }
    int Id(const char* name) const { return manager.GetResourceId(CStr(name)); }
    bool Logged(const std::string& text) const
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    ResourceManager manager;
    std::vector<std::string> lines;
};

TEST_F(ResourceManagerTest, IdsFollowThePreOrderAndSizesAreInherited)
{
    struct Row
    {
        const char* name;
        int id, parent, width, height;
    } rows[] = {
        {"A", 0, -1, -1, -1},
        {"B", 1, 0, 2, 3},
        {"B1", 2, 1, 2, 3},
        {"B2", 3, 1, 2, 3},  // a single number keeps the parent's size
        {"B3", 4, 1, 2, 3},  // a negative side keeps it too
        {"C", 5, -1, -1, -1},
        {"E", 6, -1, 1, 1},
        {"F", 7, -1, -1, -1},  // a side no repository could hold is ignored
    };
    // A wrong count stops the test, because the ids 0 to 7 in the table above would then stand for
    // other types.
    ASSERT_EQ(8, manager.GetTypeCount());
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.id, Id(row.name)) << row.name;
        const ResourceType* type = manager.GetResourceType(row.id);
        ASSERT_NE(nullptr, type) << row.name;
        EXPECT_STREQ(row.name, type->m_name.c_str());
        EXPECT_EQ(row.parent, type->m_parentId) << row.name;
        EXPECT_EQ(row.width, type->m_geomSize[0]) << row.name;
        EXPECT_EQ(row.height, type->m_geomSize[1]) << row.name;
        EXPECT_STREQ(row.name, manager.GetResourceName(row.id).c_str());
    }
    EXPECT_TRUE(Logged("Warning: negative geomsize '-1 5' of resource type B3 ignored"));
    EXPECT_TRUE(Logged("Warning: geomsize '2147483647 1' of resource type F is larger than 65536, ignored"));
}

TEST_F(ResourceManagerTest, ADuplicateNameDropsItsWholeSubtree)
{
    EXPECT_TRUE(Logged("Error: duplicate resource name"));
    // D goes with the rejected duplicate and gets no id, so E, the next type kept, follows C's 5
    // directly with 6.
    EXPECT_EQ(-1, Id("D"));
    EXPECT_EQ(-1, manager.GetResourceType(0)->m_geomSize[0]);  // the first A stays as it was
    EXPECT_EQ(6, Id("E"));  // no id used up
    EXPECT_EQ(-1, Id("a"));  // names compare byte by byte
}

TEST_F(ResourceManagerTest, KindsAndSubtypes)
{
    const int A = Id("A"), B = Id("B"), B1 = Id("B1"), C = Id("C");
    // A type counts as its own kind (B of B), and the relation passes through parents: B1 is an A
    // by way of 2, 1, 0. It does not hold downwards (A of B), and an id outside the table, such as
    // -1 or 99, gives false on either side.
    struct Row
    {
        int id, ancestor;
        bool kind;
    } rows[] = {
        {B, A, true}, {B, B, true}, {B1, A, true}, {A, B, false}, {-1, A, false},
        {A, -1, false}, {C, A, false}, {99, A, false}, {A, 99, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.kind, manager.IsKindOf(row.id, row.ancestor)) << row.id << " of " << row.ancestor;

    struct KindRow
    {
        int ancestor;
        ResourceManager::IdList ids;
    } kinds[] = {{A, {0, 1, 2, 3, 4}}, {B, {1, 2, 3, 4}}, {C, {5}}, {-1, {}}, {42, {}}};
    for (const KindRow& row : kinds)
    {
        // The two stale entries show that the call replaces the list instead of appending to it,
        // and that an unknown ancestor leaves it empty.
        ResourceManager::IdList out{7, 7};
        manager.GetResourcesOfKind(row.ancestor, out);
        EXPECT_EQ(row.ids, out) << row.ancestor;
    }
    EXPECT_TRUE(manager.HasSubtypes(A));
    EXPECT_TRUE(manager.HasSubtypes(B));
    EXPECT_FALSE(manager.HasSubtypes(B1));
    EXPECT_FALSE(manager.HasSubtypes(-1));
    // Eight types take the ids 0 to 7, so 8 is the first one past the end.
    EXPECT_EQ(nullptr, manager.GetResourceType(8));
    EXPECT_STREQ("", manager.GetResourceName(-1).c_str());
}

TEST_F(ResourceManagerTest, VehiclePartTypesKeepTheirFirstMappingAndWarnOfUnknownResources)
{
    // This log covers the part types alone; the messages of loading the resource types went to the
    // one in SetUp.
    KernelLog log;
    manager.LoadVehiclePartTypes(DataFile("vehicleparttypes.xml").c_str());
    EXPECT_STREQ("B", manager.GetVehiclePartResourceName(CStr("CABIN")).c_str());
    EXPECT_STREQ("NOSUCH", manager.GetVehiclePartResourceName(CStr("BASKET")).c_str());
    EXPECT_STREQ("", manager.GetVehiclePartResourceName(CStr("WHEEL")).c_str());
    EXPECT_TRUE(
        log.Contains("ResourceManager: warning - invalid resource name NOSUCH is match to vehicle part type BASKET"));
    // The space after B ends the name, so a longer name that merely begins with B would not match.
    EXPECT_FALSE(log.Contains("invalid resource name B "));
}

TEST(ResourceManager, MissingFilesLeaveTheTablesEmpty)
{
    test::TempDir dir;
    // Both elements are left open, so parsing fails after the Type was seen; A must still not
    // reach the table, as the lookups below confirm.
    test::WriteFile(dir.file("broken.xml"), "<ResourceTypes><Type Name=\"A\">");
    KernelLog log;
    ResourceManager manager;
    manager.LoadResourceTypes(dir.file("absent.xml").c_str());
    manager.LoadResourceTypes(dir.file("broken.xml").c_str());
    manager.LoadVehiclePartTypes(dir.file("absent.xml").c_str());
    EXPECT_TRUE(log.Contains("Error: No Resource file: " + dir.file("absent.xml") + ": cannot open"));
    EXPECT_TRUE(log.Contains("Error: No Resource file: " + dir.file("broken.xml") + ": cannot parse: "));
    EXPECT_EQ(0, manager.GetTypeCount());
    EXPECT_EQ(-1, manager.GetResourceId(CStr("A")));
    // Even a type compared with itself is false here, because id 0 is not in the empty table.
    EXPECT_FALSE(manager.IsKindOf(0, 0));
}

TEST(ResourceManager, LoadReadsTheTwoFilesTheGlobalPropertiesName)
{
    // The properties are global to the test program, so the old paths are put back right after the
    // load, before the checks.
    CStr types = g_GlobalProperties.m_resourceTypesPath, parts = g_GlobalProperties.m_vehiclePartTypesPath;
    g_GlobalProperties.m_resourceTypesPath = DataFile("resourcetypes.xml").c_str();
    g_GlobalProperties.m_vehiclePartTypesPath = DataFile("vehicleparttypes.xml").c_str();
    ResourceManager manager;
    manager.Load();
    g_GlobalProperties.m_resourceTypesPath = types;
    g_GlobalProperties.m_vehiclePartTypesPath = parts;
    EXPECT_EQ(1, manager.GetResourceId(CStr("B")));
    EXPECT_STREQ("B", manager.GetVehiclePartResourceName(CStr("CABIN")).c_str());
}

}  // namespace
