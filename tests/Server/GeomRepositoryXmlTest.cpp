// The grid inventory's "Item" elements, and a property test over generated
// repositories: the trial agrees with the addition and the structure holds
// after every change.
#include "RepositoryTestSupport.h"

#include "Server/DataFile.h"
#include "core/Random.h"
#include "core/XmlTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

using test::RepositoryWorld;

// Shared set-up for the XML tests and, by inheritance, for the property test: a world that
// supplies objects and prototypes, and helpers that save a repository to text or load one from
// text. Tests can then compare repositories as strings and feed them hand-written elements.
class GeomRepositoryXmlTest : public ::testing::Test
{
protected:
    GeomRepositoryXmlTest() : doc(g_Kernel->NewXmlDocument())
    {
        root = ref_ptr<XmlNode>(doc->CreateNode(XML_NODE_ELEMENT, "Repository"));
        doc->AppendChild(root.get());
    }
    // The repository saved into a fresh document, as text.
    std::string SaveText(GeomRepository& repository)
    {
        // A new document for each save keeps an earlier save out of the returned text, so two
        // saves can be compared directly.
        ref_ptr<XmlDocument> out(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> element(out->CreateNode(XML_NODE_ELEMENT, "Repository"));
        out->AppendChild(element.get());
        EXPECT_TRUE(repository.SaveToXml(out.get(), element.get()));
        return test::Save(out.get());
    }
    // Loads the text's root element into the repository.
    void LoadText(GeomRepository& repository, const std::string& text)
    {
        // The ASSERT checks below leave only this helper when they fail; the calling test goes on,
        // with the repository not loaded.
        bool ok = false;
        loaded = test::Parse(text, &ok);
        ASSERT_TRUE(ok);
        ref_ptr<XmlNode> element = test::Cursor(loaded.get());
        ASSERT_TRUE(loaded->FirstChild(element.get(), "Repository"));
        EXPECT_TRUE(repository.LoadFromXml(loaded.get(), element.get()));
    }
    // Returns the new object's id, or -1 when the repository refuses the item. The id is read
    // before the item is handed to AddItem.
    int Add(GeomRepository& repository, const char* prototype)
    {
        GeomRepositoryItem item = level.ObjectItem(prototype);
        const int id = item.GetObjectId();
        return repository.AddItem(item, 0) ? id : -1;
    }

    // Declared first, so it is constructed before the XML members, whose initialisation already
    // goes through g_Kernel, and destroyed after them.
    RepositoryWorld level;
    ref_ptr<XmlDocument> doc;
    ref_ptr<XmlNode> root;
    // Holds the document of the latest LoadText until the next load or the end of the test.
    ref_ptr<XmlDocument> loaded;
};

TEST_F(GeomRepositoryXmlTest, ASavedRepositoryLoadsBackToTheSameXml)
{
    GeomRepository repository(4, 3);
    Add(repository, "wide");
    Add(repository, "square");
    GeomRepositoryItem stack = RepositoryWorld::Stack(test::TYPE_GUN, 4);
    ASSERT_TRUE(repository.AddItem(stack, 0));
    Add(repository, "small");
    const std::string first = SaveText(repository);
    EXPECT_NE(std::string::npos, first.find("ResourceType=\"GUN\""));
    EXPECT_NE(std::string::npos, first.find("Prototype=\"square\""));
    GeomRepository copy(4, 3);
    LoadText(copy, first);
    ASSERT_EQ(4, copy.GetNumItems());
    EXPECT_EQ(4, copy.GetAmountOfResource(test::TYPE_GUN));
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(repository.GetItem(i).m_posX, copy.GetItem(i).m_posX) << i;
        EXPECT_EQ(repository.GetItem(i).m_posY, copy.GetItem(i).m_posY) << i;
    }
    EXPECT_TRUE(copy.Validate());
    // Comparing the whole text also covers whatever the save writes beyond the positions and
    // amounts checked above.
    EXPECT_EQ(first, SaveText(copy));
}

TEST_F(GeomRepositoryXmlTest, ATakenSavedPlaceMovesTheItemOutsideSavedGames)
{
    // Both items claim cell (0, 0) of a 2x2 repository, so the second cannot have its saved place
    // although three cells are still free.
    const std::string text =
        "<Repository>"
        "<Item Prototype=\"small\" ObjectId=\"40\" PosX=\"0\" PosY=\"0\" />"
        "<Item Prototype=\"small\" ObjectId=\"41\" PosX=\"0\" PosY=\"0\" />"
        "</Repository>";
    {
        // The inner scope ends the first log and repository before the second run, so its checks
        // cannot be met by messages from the first.
        test::KernelLog log;
        GeomRepository repository(2, 2);
        LoadText(repository, text);
        ASSERT_EQ(2, repository.GetNumItems());
        EXPECT_EQ(1, repository.GetItem(1).m_posX);
        EXPECT_EQ(0, repository.GetItem(1).m_posY);
        EXPECT_TRUE(log.Contains("Warning: could not add TestThing id = "));
        EXPECT_TRUE(log.Contains("to saved place: (0, 0) placing to first fit place..."));
        EXPECT_TRUE(repository.Validate());
    }
    // The same text, with the same ids 40 and 41, is loaded again below, so the first run's
    // objects are cleared out.
    level.world.container->RemoveAllObjects(true);
    // A saved game keeps places: the second item has none, and its object
    // leaves the game.
    level.world.container->SetRuntimeMode(1);
    test::KernelLog log;
    GeomRepository repository(2, 2);
    LoadText(repository, text);
    ASSERT_EQ(1, repository.GetNumItems());
    EXPECT_TRUE(log.Contains(" to repository: out of space "));
    // ProcessQueues has not run since the load, so the refused object can still be looked up by
    // its id although it is already marked as removed.
    Obj* refused = level.Object(41);
    ASSERT_NE(nullptr, refused);
    EXPECT_TRUE(refused->IsRemoved());
    EXPECT_EQ(nullptr, refused->GetParentRepository());
    EXPECT_EQ(40, repository.GetItem(0).GetObjectId());
    level.world.container->SetRuntimeMode(0);
}

TEST_F(GeomRepositoryXmlTest, BadItemsAreLoggedAndSkipped)
{
    test::KernelLog log;
    // Records the failed assertion that the first item provokes, so the test can check for it by
    // its expression.
    test::AssertRecorder asserts;
    GeomRepository repository(3, 1);
    // The first item names neither a prototype nor a resource type, and the second has an amount
    // of 0. Only the third is valid, so one item must remain after the load.
    LoadText(repository,
             "<Repository SortStyle=\"1\"><Item Amount=\"2\" /><Item ResourceType=\"GUN\" Amount=\"0\" />"
             "<Item ResourceType=\"WIDE\" Amount=\"2\" PosX=\"1\" PosY=\"0\" /></Repository>");
    EXPECT_TRUE(asserts.Saw("!strResourceType.empty()"));
    EXPECT_TRUE(log.Contains("Error: invalid repository item in save file"));
    EXPECT_TRUE(log.Contains("Error: amount of resource is invalid: 0"));
    ASSERT_EQ(1, repository.GetNumItems());
    EXPECT_EQ(GeomRepository::SORT_BY_TYPE, repository.GetSortStyle());
    // Sort style 1 re-arranges: the stack moves to the first cell.
    EXPECT_EQ(0, repository.GetItem(0).m_posX);
    EXPECT_EQ(2u, repository.GetItemAmount(0));
}

// Saving goes on past an item whose object vanished: the item is dropped
// with its line, and the rest is written.
TEST_F(GeomRepositoryXmlTest, AVanishedObjectIsDroppedFromTheSave)
{
    GeomRepository repository(3, 1);
    const int gone = Add(repository, "small");
    const int kept = Add(repository, "wide");
    level.Object(gone)->Remove();
    // With the queues run the object is gone from the world, while the repository's item still
    // carries its id. That is the state the save has to cope with.
    level.world.container->ProcessQueues();
    test::KernelLog log;
    const std::string text = SaveText(repository);
    EXPECT_TRUE(log.Contains("Error: invalid object in repository item, objId = " + std::to_string(gone)));
    EXPECT_NE(std::string::npos, text.find("Prototype=\"wide\""));
    EXPECT_EQ(std::string::npos, text.find("Prototype=\"small\""));
    // Saving changes the repository itself: it held two items before the call and holds one after
    // it.
    ASSERT_EQ(1, repository.GetNumItems());
    EXPECT_EQ(kept, repository.GetItem(0).GetObjectId());
}

// A saved place or a type's size near the int range must neither wrap nor
// be taken for a place inside the area.
TEST(RepositoryRect, EdgesNearTheIntRangeDoNotWrap)
{
    // Given as x, y, width, height: the area covers columns 0 to 3 and rows 0 to 2.
    const RepositoryRect area{0, 0, 4, 3};
    // Each row is a rectangle and its expected relation to the area. The row starting at 1 with
    // width INT_MAX has a right edge past the int range, yet it still overlaps. The last two rows
    // are ordinary: cell (3, 2) is the area's last, and a width of 2 from there reaches column 4,
    // which is outside.
    struct Row
    {
        RepositoryRect rect;
        bool inside, intersects;
    } rows[] = {
        {{INT_MAX, 0, 1, 1}, false, false},
        {{0, INT_MAX, 1, 1}, false, false},
        {{1, 1, INT_MAX, 1}, false, true},
        {{1, 1, 1, INT_MAX}, false, true},
        {{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, false, false},
        {{3, 2, 1, 1}, true, true},
        {{3, 2, 2, 1}, false, true},
    };
    for (const Row& row : rows)
    {
        const RepositoryRect& r = row.rect;
        EXPECT_EQ(row.inside, r.IsInside(area)) << r.x << "," << r.y << " " << r.w << "x" << r.h;
        EXPECT_EQ(row.intersects, r.Intersects(area)) << r.x << "," << r.y << " " << r.w << "x" << r.h;
        // Intersection must not depend on which rectangle is asked, so each row is also checked
        // the other way round.
        EXPECT_EQ(row.intersects, area.Intersects(r)) << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
    const RepositoryRect far{INT_MAX, INT_MAX, 1, 1};
    // The rectangle's end would be INT_MAX + 1, which an int cannot hold, but its single cell must
    // still be found.
    EXPECT_TRUE(far.Contains(INT_MAX, INT_MAX));
    // The far edge is exclusive: one column from INT_MAX - 1 does not include INT_MAX.
    EXPECT_FALSE(RepositoryRect({INT_MAX - 1, 0, 1, 1}).Contains(INT_MAX, 0));
}

TEST_F(GeomRepositoryXmlTest, ASavedPlaceAtTheEndOfTheIntRangeFindsAPlaceInside)
{
    test::KernelLog log;
    GeomRepository repository(4, 3);
    LoadText(repository, "<Repository><Item ResourceType=\"GUN\" Amount=\"2\" PosX=\"2147483647\" PosY=\"0\" />"
                         "<Item ResourceType=\"WIDE\" Amount=\"1\" PosX=\"0\" PosY=\"2147483647\" /></Repository>");
    // Neither place is in the 4x3 area, one by its column and one by its row, yet both stacks are
    // kept, because outside a saved game a failed place falls back to first fit.
    ASSERT_EQ(2, repository.GetNumItems());
    EXPECT_TRUE(log.Contains("to saved place: (2147483647, 0) placing to first fit place..."));
    EXPECT_EQ(0, repository.GetItem(0).m_posX);
    EXPECT_EQ(0, repository.GetItem(0).m_posY);
    EXPECT_TRUE(repository.Validate());
}

// Loading over held items lets their objects go: an object left naming the
// repository, its updating off, would stand frozen in the world.
TEST_F(GeomRepositoryXmlTest, LoadingOverHeldItemsReleasesTheirObjects)
{
    GeomRepository repository(4, 3);
    const int held = Add(repository, "small");
    ASSERT_NE(-1, held);
    ASSERT_EQ(&repository, level.Object(held)->GetParentRepository());
    LoadText(repository, "<Repository><Item ResourceType=\"GUN\" Amount=\"1\" /></Repository>");
    // The load replaces the contents instead of adding to them: the object item is gone and only
    // the stack is left.
    ASSERT_EQ(1, repository.GetNumItems());
    EXPECT_EQ(-1, repository.FindObjectItem(held));
    EXPECT_EQ(nullptr, level.Object(held)->GetParentRepository());
    EXPECT_NE(0u, level.Object(held)->GetFlags() & OBJ_FLAG_UPDATING);
    EXPECT_TRUE(repository.Validate());
}

// ---- the property test

struct Generated
{
    std::unique_ptr<GeomRepository> repository;
    // True when the repository is an IzvratRepository. Step relies on it for its static_cast and
    // for choosing when the trial must match the addition.
    bool grid = false;
};

// Gives 0 to n - 1, and 0 for n of zero or less, which avoids a division by zero when an index is
// drawn from an empty repository. The numbers come from the engine's generator, so a seed fixes
// the whole run.
int Rand(int n)
{
    return n > 0 ? EngineRand() % n : 0;
}

// Applies random changes to a repository while keeping a simple model of what it should contain,
// in held and units. Step updates both sides, and ExpectConserved compares them.
class GeomRepositoryPropertyTest : public GeomRepositoryXmlTest
{
protected:
    Generated Make()
    {
        Generated made;
        if (Rand(2))
        {
            IzvratRepository* grid = new IzvratRepository;
            // The grid is 5 to 9 cells a side and must be set first, because the usable size is
            // drawn from 1 up to the grid's own width and height.
            grid->SetGridSize(5 + Rand(5), 5 + Rand(5));
            grid->SetSize(1 + Rand(grid->GetGridWidth()), 1 + Rand(grid->GetGridHeight()));
            made.repository.reset(grid);
            made.grid = true;
        }
        else
            made.repository.reset(new GeomRepository(1 + Rand(6), 1 + Rand(6)));
        return made;
    }
    GeomRepositoryItem RandomItem()
    {
        static const char* const kPrototypes[] = {"small", "wide", "square", "spare"};
        // Stacks without size fit nowhere.
        static const int kTypes[] = {test::TYPE_SMALL, test::TYPE_WIDE, test::TYPE_SQUARE, test::TYPE_GUN,
                                     test::TYPE_FLAT};
        if (Rand(2))
            return level.ObjectItem(kPrototypes[Rand(4)]);
        // Amounts run from 1 to 7, so stacks of one type can meet and merge.
        return RepositoryWorld::Stack(kTypes[Rand(5)], 1 + Rand(7));
    }
    // Every object added and not taken is held, and the stacks hold the
    // units added and not taken.
    void ExpectConserved(const GeomRepository& repository)
    {
        for (int id : held)
            EXPECT_NE(-1, repository.FindObjectItem(id)) << id;
        // Sums by type because the units of one type may be spread over several stacks. Looking up
        // an absent type gives 0, which matches a model entry whose units have all been taken.
        std::map<int, int> stacked;
        for (const GeomRepositoryItem& item : repository.GetItems())
            if (!item.IsObjectItem())
                stacked[item.GetResourceType()] += int(item.GetAmount());
        for (const auto& entry : units)
            EXPECT_EQ(entry.second, stacked[entry.first]) << entry.first;
    }
    // Makes one random change and updates the model to match. Two of the six cases add an item, so
    // additions are twice as likely as each other kind of change.
    void Step(Generated& made)
    {
        GeomRepository& repository = *made.repository;
        switch (Rand(6))
        {
        case 0:
        case 1:
        {
            GeomRepositoryItem item = RandomItem();
            const int id = item.GetObjectId();
            // The amount is noted beforehand because AddItem can reduce the item's own amount. If
            // a stack of 5 is refused after 2 units merged into a held stack, the item keeps 3 and
            // the model gains 5 - 3 = 2.
            const unsigned amount = item.GetAmount();
            const bool trial = repository.CanAddItem(item);
            const bool added = repository.AddItem(item, 0);
            // Re-arranging after a merge may move what the trial saw.
            if (made.grid || repository.GetSortStyle() == GeomRepository::SORT_NONE)
            {
                EXPECT_EQ(trial, added);
            }
            // A refused object is removed from the world, since nothing would hold it; a refused
            // stack may still have left some of its units behind.
            if (added && id != -1)
                held.insert(id);
            else if (id != -1)
                level.Object(id)->Remove();
            else
                units[item.GetResourceType()] += int(added ? amount : amount - item.GetAmount());
            break;
        }
        case 2:
        {
            const int index = Rand(repository.GetNumItems());
            // Copied before the take, which may delete the entry. On an empty repository the index
            // is 0 and the item is expected to be invalid, so the model stays unchanged.
            const GeomRepositoryItem item = repository.GetItem(index);
            // The return value is what was really taken, which can be less than the 1 to 3 units
            // asked for, so the model follows it and not the request.
            const unsigned taken = repository.TakeAmountAt(index, 1 + Rand(3));
            if (item.GetObjectId() != -1 && taken)
                held.erase(item.GetObjectId());
            else if (item.IsValid())
                units[item.GetResourceType()] -= int(taken);
            break;
        }
        case 3:
        {
            // A refused resize must leave both dimensions as they were, not just one of them.
            const int w = repository.GetWidth(), h = repository.GetHeight();
            if (!repository.SetSize(1 + Rand(7), 1 + Rand(7)))
            {
                EXPECT_TRUE(repository.GetWidth() == w && repository.GetHeight() == h);
            }
            break;
        }
        case 4:
            repository.SetSortStyle(Rand(2), true);
            break;
        default:
            if (made.grid)
            {
                // Positions run from 0 to 9 while the grid has at most 9 cells a side, so the
                // blocked rectangle can lie partly or wholly outside it.
                RepositoryRect rect;
                rect.x = Rand(10);
                rect.y = Rand(10);
                rect.w = 1 + Rand(2);
                rect.h = 1 + Rand(2);
                static_cast<IzvratRepository&>(repository).BlockCells(rect);
            }
            else
                repository.Rearrange(GeomRepository::SORT_NONE);
            break;
        }
    }

    // Ids of the objects that the repository should be holding now.
    std::set<int> held;
    // Units that should be in stacks, by resource type, summed over all stacks of the type.
    std::map<int, int> units;
};

TEST_F(GeomRepositoryPropertyTest, TheTrialAgreesAndTheStructureHoldsAfterEveryChange)
{
    for (unsigned seed = 1; seed <= 40; ++seed)
    {
        // Seeding before Make means that a reported seed and step can be replayed exactly.
        EngineSrand(seed);
        held.clear();
        units.clear();
        Generated made = Make();
        for (int step = 0; step < 60; ++step)
        {
            Step(made);
            // Stops at the first broken structure, as later steps would only build on the damage.
            ASSERT_TRUE(made.repository->Validate()) << "seed " << seed << " step " << step;
            ExpectConserved(*made.repository);
        }
        // Empties the repository while it still exists, then lets pending removals finish before
        // the next seed starts.
        made.repository->Clear(false);
        level.world.container->ProcessQueues();
    }
    EXPECT_TRUE(level.world.container->Validate());
}

}  // namespace
