/*
 * Checks how quest informations are read, edited and written, and that the sample files survive a
 * load and save. The tests go through the managers' public calls and compare whole files as text,
 * so a change in attribute order, indentation or number format fails them. Output goes to
 * temporary folders, and the fixtures are only read. A QuestScope is set up where quests
 * themselves are needed, because it installs its manager as g_QuestManager.
 */
#include "ModelTest.h"
#include "PvQuestInfo.h"
#include "PvRepliesManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(QuestInfoFile, MapEntriesReadAsTheirAttributesSay)
{
    PvQuestInfoManager m;
    test::KernelLog log;
    // False here does not mean that nothing was loaded: the sound entries stay in the manager, and
    // the rest of the test works with them.
    EXPECT_FALSE(m.LoadFromFile(test::ModelData("questinfo_maps.xml").c_str()));
    EXPECT_TRUE(m.LoadedWithErrors()) << "a nameless info and a second copy were left out";
    EXPECT_TRUE(log.Contains("Quest infos were loaded with errors from file"));
    EXPECT_TRUE(log.Contains("coordinate would be ignored (map name: a_map)"));
    EXPECT_TRUE(log.Contains("coordinate info for map a_map were specified multiple times"));
    EXPECT_TRUE(log.Contains("errors while loading level coordinate info (questName: main)"));
    PvQuestInfo* main = m.FindQuestInfo("main");
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->IsMainQuest());
    EXPECT_EQ(std::string(main->GetHirerName().c_str()), "Семён");
    EXPECT_EQ(main->GetMapNames(), (std::vector<CStr>{"a_map", "b_map", "c_map", "d_map"}));
    // A target object wins over a coordinate given for the same map, which is the ignored
    // coordinate reported in the log.
    EXPECT_EQ(main->GetMapInfoKind("a_map"), AUX_TARGET_OBJECT);
    EXPECT_EQ(std::string(main->GetMapTargetObjName("a_map").c_str()), "gate");
    EXPECT_EQ(main->GetMapInfoKind("c_map"), AUX_MAP_ONLY);
    EXPECT_EQ(main->GetMapInfoKind("none"), AUX_NONE);
    ASSERT_TRUE(main->GetMapCoordinate("d_map"));
    EXPECT_EQ(main->GetMapCoordinate("d_map")->z, 0.0f) << "a missing component reads as 0";
    EXPECT_EQ(std::string(m.FindQuestInfo("side")->GetBriefDiz().c_str()), "") << "the first copy stays";

    test::TempDir dir;
    std::string path = dir.file("info.xml");
    ASSERT_TRUE(m.SaveToXml(path.c_str()));
    // Saving elsewhere leaves the file name on the loaded file.
    EXPECT_EQ(std::string(m.GetFileName().c_str()), test::ModelData("questinfo_maps.xml"));
    // Each map is written by its kind: a target name, a coordinate, or the name alone. Empty texts
    // are left out, as for "side", while isMainQuest is written even when it is 0. Coordinates get
    // three decimals, so 1.23456 becomes 1.235.
    EXPECT_EQ(test::ReadFile(path),
              "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n"
              "<QuestInfoResource>\n"
              "\t<QuestInfo\n\t\tquestName=\"main\"\n\t\tbriefDiz=\"Кратко\"\n\t\tfullDiz=\"Полно\"\n"
              "\t\tliteraryDiz=\"Красиво\"\n\t\tsmallImage=\"s\"\n\t\tlargeImage=\"l\"\n\t\thirerName=\"Семён\"\n"
              "\t\tisMainQuest=\"1\">\n"
              "\t\t<Map\n\t\t\tname=\"a_map\"\n\t\t\ttargetObjName=\"gate\" />\n\n"
              "\t\t<Map\n\t\t\tname=\"b_map\"\n\t\t\tcoordinate=\"1.235 2.000 -3.500\" />\n\n"
              "\t\t<Map\n\t\t\tname=\"c_map\" />\n\n"
              "\t\t<Map\n\t\t\tname=\"d_map\"\n\t\t\tcoordinate=\"7.000 8.000 0.000\" />\n"
              "\t</QuestInfo>\n\n"
              "\t<QuestInfo\n\t\tquestName=\"side\"\n\t\tisMainQuest=\"0\" />\n"
              "</QuestInfoResource>\n");

    // The first save has dropped the faulty entries and rounded the numbers, so this load succeeds
    // and a further save must repeat the text exactly: 1.235 is written as 1.235 again.
    PvQuestInfoManager again;
    ASSERT_TRUE(again.LoadFromFile(path.c_str()));
    std::string second = dir.file("second.xml");
    ASSERT_TRUE(again.SaveToXml(second.c_str()));
    EXPECT_EQ(test::ReadFile(second), test::ReadFile(path));
    PvQuestInfoManager third;
    ASSERT_TRUE(third.LoadFromFile(second.c_str()));
    EXPECT_TRUE(*third.FindQuestInfo("main") == *again.FindQuestInfo("main"));
    EXPECT_FALSE(*third.FindQuestInfo("main") == *main) << "1.23456 was stored with three decimals";
}

TEST(QuestInfoManager, InfosAreCopiedAndDisabledOnesAreNotSaved)
{
    PvQuestInfoManager m;
    PvQuestInfo info;
    info.AddMap("m");
    info.AddMap("m");
    CVector v(1, 2, 3);
    info.AddMapWithCoordinate("m", &v);
    EXPECT_EQ(info.GetMapInfoKind("m"), AUX_MAP_ONLY) << "an existing entry is kept";
    // Unlike the adding calls above, the setters change an existing entry, and setting one kind
    // replaces the other. The empty target name set below therefore also drops the coordinate and
    // leaves only the map.
    info.SetMapCoordinate("m", &v);
    EXPECT_EQ(info.GetMapInfoKind("m"), AUX_COORDINATE);
    info.SetMapTargetObjName("m", "");
    EXPECT_EQ(info.GetMapInfoKind("m"), AUX_MAP_ONLY);
    // An info needs a name, since the manager finds its infos by it.
    EXPECT_FALSE(m.AddQuestInfo(info, ""));
    ASSERT_TRUE(m.AddQuestInfo(info, "q"));
    info.SetBriefDiz("changed later");
    EXPECT_EQ(std::string(m.FindQuestInfo("q")->GetBriefDiz().c_str()), "") << "the manager holds a copy";
    ASSERT_TRUE(m.AddQuestInfo(info, "off"));
    // FindQuestInfo answers the manager's own entry, not a copy, so this change counts in the
    // saves below.
    m.FindQuestInfo("off")->SetEnabled(false);

    // The lookup by id is given no quest manager; it depends on the one that the scope installs
    // globally to get from the id to the quest's name.
    test::QuestScope scope;
    PvQuest* q = new PvQuest;
    q->SetName("q");
    int id = scope.manager.AddQuest(q);
    EXPECT_EQ(m.FindQuestInfoByQuestId(id), m.FindQuestInfo("q"));
    // Only one quest was added, so the next id belongs to none and the answer is null.
    EXPECT_EQ(m.FindQuestInfoByQuestId(id + 1), nullptr);

    test::TempDir dir;
    ASSERT_TRUE(m.SaveToXml(dir.file("a.xml").c_str()));
    EXPECT_EQ(std::string(m.GetFileName().c_str()), dir.file("a.xml")) << "an empty name takes the first save's";
    ASSERT_TRUE(m.SaveToXml(dir.file("b.xml").c_str()));
    EXPECT_EQ(std::string(m.GetFileName().c_str()), dir.file("a.xml"));
    PvQuestInfoManager reread;
    ASSERT_TRUE(reread.LoadFromFile(dir.file("b.xml").c_str()));
    EXPECT_TRUE(reread.FindQuestInfo("q"));
    // A disabled info is missing from the file but stays in the manager, so saving and loading
    // again loses it.
    EXPECT_FALSE(reread.FindQuestInfo("off"));
    EXPECT_TRUE(m.RemoveQuestInfo("q"));
    // Removing a name that is no longer there is reported with false.
    EXPECT_FALSE(m.RemoveQuestInfo("q"));
}

// The shipped working folder was written in the editor's layout: opening a
// file and saving it unchanged must give the same bytes.
TEST(SampleFiles, LoadAndSaveGiveTheSameBytes)
{
    const std::string sample = std::string(PV_TEST_DATA) + "/../../sample/data/";
    test::TempDir dir;
    {
        PvRepliesManager replies;
        ASSERT_TRUE(replies.LoadFromXmlFile((sample + "dialogs.xml").c_str()));
        EXPECT_FALSE(replies.LoadedWithErrors());
        ASSERT_TRUE(replies.SaveToXml(dir.file("dialogs.xml").c_str()));
        // The XML layer writes ">" in attribute values as "&gt;" (the same
        // value when read); everything else must be byte for byte.
        std::string saved = test::ReadFile(dir.file("dialogs.xml"));
        // The search restarts at the beginning after each replacement. It still ends, because the
        // inserted ">" is not part of "&gt;" and cannot form a new match.
        for (size_t at; (at = saved.find("&gt;")) != std::string::npos;)
            saved.replace(at, 4, ">");
        EXPECT_EQ(saved, test::ReadFile(sample + "dialogs.xml"));
    }
    {
        test::QuestScope scope;
        ASSERT_TRUE(scope.manager.LoadFromXmlFile((sample + "quests.xml").c_str()));
        CStr why;
        // On failure the reason that Validate puts into why is printed with the test result.
        EXPECT_TRUE(scope.manager.Validate(&why)) << why.c_str();
        ASSERT_TRUE(scope.manager.SaveToXmlFile(dir.file("quests.xml").c_str()));
        EXPECT_EQ(test::ReadFile(dir.file("quests.xml")), test::ReadFile(sample + "quests.xml"));
    }
    {
        PvQuestInfoManager infos;
        ASSERT_TRUE(infos.LoadFromFile((sample + "questinfo.xml").c_str()));
        ASSERT_TRUE(infos.SaveToXml(dir.file("questinfo.xml").c_str()));
        EXPECT_EQ(test::ReadFile(dir.file("questinfo.xml")), test::ReadFile(sample + "questinfo.xml"));
    }
}

}  // namespace
