// A saved game holding one quest of each kind, a bar with its barman and
// the destroy quests' target names: loaded back it saves the same bytes,
// and a save that cannot be written leaves the previous file as it was.
#include "DynamicQuestTestSupport.h"

#include "Server/DynamicScene.h"
#include "Server/Relationship.h"
#include "support/FileFixtures.h"
#include "win32/File.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a small running world, saves it through DynamicScene and compares the saved files as
// text. BuildGame fills the world, SaveTo writes a file and returns its contents, and Reload
// empties the world, loads one file and saves the result to another. The tests switch the runtime
// mode on after BuildGame and before the first save. The relationship table, the event queue and
// the destroy quests' name list are shared globals, so the constructor, Reload and the destructor
// set or reset them.
class DynamicQuestSaveTest : public ::testing::Test, public test::QuestLevel
{
protected:
    DynamicQuestSaveTest()
    {
        DynamicScene::SetDestroyQuestNames(&DynamicQuestDestroy::TargetNames());
        // A saved game's load replaces the relationships: they live on the
        // heap while the scene runs.
        ownRelations = new Relationship(relations);
        g_Relationship = ownRelations;
    }
    ~DynamicQuestSaveTest() override
    {
        theObjects->SetRuntimeMode(0);
        theObjects->RemoveAllObjects(true);
        // A load may have put another table in place of ownRelations, so the one to free is
        // whatever g_Relationship holds now. Pointing it back at the fixture's member leaves no
        // dangling global behind.
        if (g_Relationship != &relations)
            delete g_Relationship;
        g_Relationship = &relations;
    }

    void BuildGame()
    {
        MakeDriver(1000, 500);
        QuestTown* town = MakeTown("Bree", kFriendBelong);
        QuestTown* target = MakeTown("Rivendell", kFriendBelong);
        QuestCar* bandit = MakeCar("Bandit", kEnemyBelong, 300, CVector(3000, 0, 4000));
        test::QuestPlace* place = Get<test::QuestPlace>(Create("place", "crossroads"));
        NewQuest<DynamicQuest>(DYNAMIC_QUEST_DESTROY, bandit, town)->Take();
        NewQuest<DynamicQuest>(DYNAMIC_QUEST_REACH, target, town)->Take();
        NewQuest<DynamicQuest>(DYNAMIC_QUEST_CONVOY, place, town)->Take();
        NewQuest<DynamicQuest>(DYNAMIC_QUEST_PEACE, bandit, town);
        DynamicQuestHunt* hunt = NewQuest<DynamicQuestHunt>(DYNAMIC_QUEST_HUNT, bandit, town);
        hunt->Take();
        // One kill and 12.5 seconds give the hunt values other than its defaults; they show up in
        // the save as FragsAtStart="1" and TimePassed="12.500".
        hunt->OnPlayerKill(kEnemyBelong);
        hunt->Update(12.5f, 0);
        Bar* bar = Get<Bar>(Create("bar", "Pony", town->GetId()));
        bar->Update(0.1f, 0);
        DynamicQuestDestroy::GetTargetNames().assign({CStr("Grim"), CStr("Snaga")});
        Frame();
        Frame();
    }
    // A fresh game from the file (no objects, no pending events), its
    // post-load subscriptions delivered, saved to the other file.
    std::string Reload(const char* from, const char* to)
    {
        theObjects->RemoveAllObjects(true);
        events.Init();
        // The name list is static and would outlive the objects. Left filled, it would hide a load
        // that fails to restore the names.
        DynamicQuestDestroy::GetTargetNames().clear();
        EXPECT_TRUE(scene.LoadFromFile(folder.file(from).c_str(), ObjectClassFilter()));
        theObjects->ProcessQueues();
        Frame();
        Frame();
        return SaveTo(to);
    }
    static std::string WithoutEventCounters(const std::string& text)
    {
        // Cuts from the tag's start up to its closing "/>", which stays in the text. With no such
        // tag the text comes back whole.
        const size_t begin = text.find("<ProcessManager");
        const size_t end = text.find("/>", begin);
        return begin == std::string::npos || end == std::string::npos ? text
                                                                      : text.substr(0, begin) + text.substr(end);
    }
    std::string SaveTo(const char* name)
    {
        EXPECT_TRUE(scene.SaveToFile(folder.file(name).c_str()));
        return test::ReadText(folder.file(name));
    }

    test::TempDir folder;
    DynamicScene scene;
    Relationship* ownRelations = nullptr;
};

TEST_F(DynamicQuestSaveTest, ASavedGameLoadsBackToTheSameBytes)
{
    BuildGame();
    theObjects->SetRuntimeMode(1);
    const std::string first = SaveTo("first.xml");
    // Two saves that both lost a quest would still be equal, so the first one is checked for its
    // contents before the comparison.
    for (const char* part : {"Prototype=\"dynamicQuestDestroy\"", "Prototype=\"dynamicQuestReach\"",
                             "Prototype=\"dynamicQuestConvoy\"", "Prototype=\"dynamicQuestPeace\"",
                             "Prototype=\"dynamicQuestHunt\"", "status=\"PROCESSING\"", "targetName=\"Belong_2\"",
                             "FragsAtStart=\"1\"", "TimePassed=\"12.500\"", "Name=\"Pony_Barman\"",
                             "NpcType=\"BARMAN\"", "Names=\"Grim Snaga\""})
        EXPECT_NE(std::string::npos, first.find(part)) << part << "\n" << first;

    const std::string second = Reload("first.xml", "second.xml");
    Bar* bar = dynamic_cast<Bar*>(theObjects->GetEntityByObjName(CStr("Pony")));
    ASSERT_NE(nullptr, bar);
    // The barman's id must already be back before the update below; the update must then not make
    // a second barman, which the count of one Npc proves.
    EXPECT_NE(-1, bar->GetBarmanId());
    bar->Update(0.1f, 0);
    int quests = 0, npcs = 0;
    for (int id : theObjects->GetAllObjectIds())
    {
        quests += Get<DynamicQuest>(id) != nullptr;
        npcs += Get<Npc>(id) != nullptr;
    }
    EXPECT_EQ(5, quests);
    EXPECT_EQ(1, npcs);
    // The event counters restart with the loaded game; all else is as
    // written.
    EXPECT_EQ(WithoutEventCounters(first), WithoutEventCounters(second));
    // Both of these saves follow a load, so their event counters agree too and nothing is cut out.
    EXPECT_EQ(second, Reload("second.xml", "third.xml"));
}

TEST_F(DynamicQuestSaveTest, AFailedWriteKeepsThePreviousSave)
{
    BuildGame();
    theObjects->SetRuntimeMode(1);
    const std::string previous = SaveTo("game.xml");
    // The extra town makes the new save differ from the old one; otherwise equal bytes would not
    // show that the old file was kept.
    MakeTown("Dale", kFriendBelong);
    bool saved = true;
    {
        test::FileFault fault(FILECALL_WRITE, folder.path(), ERROR_DISK_FULL);
        saved = scene.SaveToFile(folder.file("game.xml").c_str());
        // Proves that the save reached the failing write and did not give up earlier for another
        // reason.
        EXPECT_GT(fault.Hits(), 0);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(previous, test::ReadText(folder.file("game.xml")));
}

}  // namespace
