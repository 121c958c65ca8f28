/*
 * Checks the conversions between integer codes and names for quest statuses, npc kinds and
 * building kinds, then the fixed names kept for statistics, lair teams and static gun parts. Each
 * conversion is tested in both directions, and the inputs a table does not know matter as much as
 * the valid ones. Quest statuses log an error for an unknown name, while npc and building kinds
 * fall back without writing to the kernel log.
 */
#include "Server/Objects/NameTables.h"
#include "Server/Statistic/Statistic.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NameTables, DynamicQuestStatusesConvertBothWaysAndUnknownNamesAreLogged)
{
    const char* const names[] = {"NOT_TAKEN", "PROCESSING", "COMPLETE", "FAILED", "FORGOTTEN"};
    for (int status = 0; status < DYNAMIC_QUEST_STATUS_COUNT; ++status)
    {
        EXPECT_EQ(status, DynamicQuestStatusFromName(CStr(names[status])));
        EXPECT_STREQ(names[status], DynamicQuestStatusName(status).c_str());
    }
    test::KernelLog log;
    // Matching is case-sensitive, so the lower-case name is unknown. Its result, 4, is also the
    // code of FORGOTTEN, so only the log line tells the two apart.
    EXPECT_EQ(4, DynamicQuestStatusFromName(CStr("not_taken")));
    EXPECT_TRUE(log.Contains("Error: undefined dynamic quest status: not_taken"));
    // A code outside the table reads as the text "0", where the npc and building tables give an
    // empty string.
    EXPECT_STREQ("0", DynamicQuestStatusName(7).c_str());
    EXPECT_STREQ("0", DynamicQuestStatusName(-1).c_str());
}

TEST(NameTables, NpcAndBuildingKindsFallBackQuietly)
{
    struct Row
    {
        const char* name;
        int npcKind;
        int buildingKind;
    } rows[] = {
        {"BARMAN", 0, 5},   {"CLIENT", 1, 5},   {"barman", 1, 5},        {"", 1, 5},
        {"Garage", 1, 4},   {"garage", 1, 5},   {"Administration", 1, 0}, {"Workshop", 1, 3},
    };
    test::KernelLog log;
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.npcKind, NpcKindFromName(CStr(row.name))) << row.name;
        EXPECT_EQ(row.buildingKind, BuildingKindFromName(CStr(row.name))) << row.name;
    }
    EXPECT_TRUE(log.Since().empty());

    EXPECT_STREQ("BARMAN", NpcKindName(0).c_str());
    EXPECT_STREQ("CLIENT", NpcKindName(1).c_str());
    EXPECT_STREQ("", NpcKindName(2).c_str());
    const char* const buildings[] = {"Administration", "Bar", "Shop", "Workshop", "Garage"};
    for (int kind = 0; kind < BUILDING_KIND_NONE; ++kind)
        EXPECT_STREQ(buildings[kind], BuildingKindName(kind).c_str());
    EXPECT_STREQ("", BuildingKindName(5).c_str());
    EXPECT_STREQ("", BuildingKindName(-1).c_str());
}

// The names other code builds and compares against, as their owners hold them.
TEST(NameTables, EveryTableHoldsItsNamesInOrder)
{
    const char* const statistics[] = {"Wares",        "GameTime",       "RealTime",      "PeoplesKilled",
                                      "PathElapsed",  "GDP",            "DeathCounter",  "VehiclesKilled",
                                      "ShellsEmitted", "FavoriteGun",   "HitRatio"};
    // Must stay an ASSERT: a larger kCount would make the loop read past the end of the local
    // array.
    ASSERT_EQ(11, StatisticNames::kCount);
    for (int i = 0; i < StatisticNames::kCount; ++i)
        EXPECT_STREQ(statistics[i], StatisticNames::All[i]) << i;

    EXPECT_STREQ("_AttackTeam", LAIR_ATTACK_TEAM_SUFFIX);
    EXPECT_STREQ("_DefendTeam", LAIR_DEFEND_TEAM_SUFFIX);
    EXPECT_STREQ("CANNON", STATIC_GUN_CANNON_PART);
    EXPECT_STREQ("DOT", STATIC_GUN_DOT_PART);
}

}  // namespace
