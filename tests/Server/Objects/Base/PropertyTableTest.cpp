/*
 * Exercises a property table that may have a base table, using one root and one derived table
 * rebuilt for each test. Names, ids and save modes are registered at either level, then asked for
 * through the derived one, which answers from its own entries first and from its base after that.
 * The collections and the save plan merge both levels into one list ordered by id or name. The
 * last test compares the plan with the single queries after changes at both levels, so a plan kept
 * from an earlier call must not outlive a change.
 */
#include "Server/Objects/Base/PropertyTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A root level as the game object's, and a derived level that gives
// "Belong" another mode and adds a name of its own.
struct Levels
{
    Levels()
    {
        root.RegisterProperty("Name", 3, PROPERTY_SAVE_NEVER);
        root.RegisterProperty("Prototype", 1, PROPERTY_SAVE_ALWAYS);
        root.RegisterProperty("PrototypeId", 2, PROPERTY_SAVE_NEVER);
        root.RegisterProperty("Belong", 0, PROPERTY_SAVE_IF_CHANGED);
        // Id 0 now exists at both levels with different modes, which the tests of precedence and
        // of collapsed duplicates rely on.
        derived.RegisterProperty("Belong", 0, PROPERTY_SAVE_NEVER);
        derived.RegisterProperty("MaxDefenders", 64, PROPERTY_SAVE_IF_CHANGED);
    }
    // Declared before derived, which takes its address: members are built in this order and
    // destroyed in reverse, so the base outlives the table that points to it.
    PropertyTable root;
    PropertyTable derived{&root};
};

TEST(PropertyTableTest, NamesFindTheirIdsWithoutRegardToCaseThroughTheChain)
{
    Levels levels;
    struct Row
    {
        const char* name;
        int id;
    } rows[] = {{"belong", 0},      {"BELONG", 0},  {"maxdefenders", 64}, {"MaxDefenders", 64},
                {"prototypeID", 2}, {"Prototype", 1}, {"Prototyp", -1},   {"", -1},
                {nullptr, -1},      {"Name ", -1}};
    for (const Row& row : rows)
        EXPECT_EQ(row.id, levels.derived.GetPropertyId(row.name)) << (row.name ? row.name : "null");
    // The root does not see the derived level.
    EXPECT_EQ(-1, levels.root.GetPropertyId("MaxDefenders"));
}

TEST(PropertyTableTest, ADerivedLevelsModeWinsAndAbsentModesAreZero)
{
    Levels levels;
    EXPECT_EQ(PROPERTY_SAVE_NEVER, levels.derived.GetPropertySaveMode(0));
    EXPECT_EQ(PROPERTY_SAVE_IF_CHANGED, levels.root.GetPropertySaveMode(0));
    EXPECT_EQ(PROPERTY_SAVE_ALWAYS, levels.derived.GetPropertySaveMode(1));
    EXPECT_EQ(PROPERTY_SAVE_IF_CHANGED, levels.derived.GetPropertySaveMode(64));
    // Id 99 is registered nowhere. It gets mode 0, the same value as PROPERTY_SAVE_IF_CHANGED, so
    // an unknown id and an unstored mode read alike.
    EXPECT_EQ(PROPERTY_SAVE_IF_CHANGED, levels.derived.GetPropertySaveMode(99));
    // Mode 0 is never stored.
    EXPECT_EQ(0u, levels.root.GetSaveModes().count(0));
    // Four names are registered but three modes are kept: the mode of "Belong" is 0 and leaves no
    // entry.
    EXPECT_EQ(3u, levels.root.GetSaveModes().size());
}

TEST(PropertyTableTest, CollectionsSpanTheChainAndCollapseDuplicates)
{
    Levels levels;
    PropertyTable::IdSet ids;
    levels.derived.CollectPropertyIds(ids);
    // Five ids from six registrations: 0 comes from both levels and appears once, and the order is
    // ascending.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 64}), std::vector<int>(ids.begin(), ids.end()));
    PropertyTable::NameSet names;
    levels.derived.CollectPropertyNames(names);
    std::vector<std::string> got;
    for (const CStr& name : names)
        got.push_back(name.c_str());
    EXPECT_EQ((std::vector<std::string>{"Belong", "MaxDefenders", "Name", "Prototype", "PrototypeId"}), got);
}

TEST(PropertyTableTest, NameByIdAndRepeatedRegistration)
{
    Levels levels;
    EXPECT_STREQ("PrototypeId", levels.derived.GetPropertyNameById(2).c_str());
    EXPECT_STREQ("MaxDefenders", levels.derived.GetPropertyNameById(64).c_str());
    EXPECT_STREQ("", levels.derived.GetPropertyNameById(7).c_str());
    // A second start registers the same again: nothing changes.
    levels.root.RegisterProperty("Name", 3, PROPERTY_SAVE_NEVER);
    // Another spelling of a known name makes no fifth entry, and the key keeps the spelling it was
    // first given.
    levels.root.RegisterProperty("belong", 0, PROPERTY_SAVE_IF_CHANGED);
    EXPECT_EQ(4u, levels.root.GetNames().size());
    EXPECT_STREQ("Belong", levels.root.GetNames().begin()->first.c_str());
    // A name entered with another id keeps the last one.
    levels.root.RegisterProperty("Name", 8, PROPERTY_SAVE_NEVER);
    EXPECT_EQ(8, levels.root.GetPropertyId("name"));
    levels.root.Clear();
    // The derived level holds no copy of its base's names: "Name" goes with the root's entries,
    // while "belong" is still found in the derived level itself.
    EXPECT_EQ(-1, levels.derived.GetPropertyId("Name"));
    EXPECT_EQ(0, levels.derived.GetPropertyId("belong"));
}

// What the chain answers, id by id, as the save plan must hold it.
std::vector<std::string> AskedOneByOne(const PropertyTable& table)
{
    std::vector<std::string> rows;
    PropertyTable::IdSet ids;
    table.CollectPropertyIds(ids);
    for (int id : ids)
        rows.push_back(std::to_string(id) + " " + std::to_string(table.GetPropertySaveMode(id)) + " " +
                       table.GetPropertyNameById(id).c_str());
    return rows;
}

// Rows have the same "id mode name" form as those of AskedOneByOne, so the two lists can be
// compared directly.
std::vector<std::string> Planned(const PropertyTable& table)
{
    std::vector<std::string> rows;
    for (const PropertyTable::SaveEntry& entry : table.GetSavePlan())
        rows.push_back(std::to_string(entry.id) + " " + std::to_string(entry.mode) + " " + entry.name.c_str());
    return rows;
}

TEST(PropertyTableTest, TheSavePlanIsTheChainsAnswersAndFollowsEveryChange)
{
    Levels levels;
    EXPECT_EQ((std::vector<std::string>{"0 2 Belong", "1 1 Prototype", "2 2 PrototypeId", "3 2 Name",
                                         "64 0 MaxDefenders"}),
              Planned(levels.derived));
    EXPECT_EQ(AskedOneByOne(levels.root), Planned(levels.root));
    // A change of a base level reaches the plan a derived level made
    // before; so do a change of its own level and a cleared base.
    levels.root.RegisterProperty("Armor", 5, PROPERTY_SAVE_ALWAYS);
    EXPECT_EQ(AskedOneByOne(levels.derived), Planned(levels.derived));
    // The ids are now 0, 1, 2, 3, 5 and 64, so "Armor" stands at index 4.
    EXPECT_EQ("5 1 Armor", Planned(levels.derived)[4]);
    levels.derived.RegisterProperty("Armor", 5, PROPERTY_SAVE_NEVER);
    EXPECT_EQ("5 2 Armor", Planned(levels.derived)[4]);
    levels.root.Clear();
    // Ids 1, 2 and 3 were known to the root alone and vanish; the three left are the derived
    // level's own.
    EXPECT_EQ((std::vector<std::string>{"0 2 Belong", "5 2 Armor", "64 0 MaxDefenders"}), Planned(levels.derived));
    EXPECT_EQ(AskedOneByOne(levels.derived), Planned(levels.derived));
    PropertyTable empty;
    EXPECT_TRUE(empty.GetSavePlan().empty());
}

}  // namespace
