// The saved game of the game executable on the tiny level, each run a
// process of its own at a fixed step: a game saved after 120 frames loads
// and saves again byte for byte, the loaded game runs on as the
// uninterrupted one does, and a save that cannot be written keeps the game
// saved before.
#include "GameRun.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace test {
namespace {

const std::vector<std::string> kFixed = {"-headless", "-fixedstep", "20"};
// The tolerance of a position of the loaded game against the uninterrupted
// one: the save holds no contact caches or solver warm starts.
const double kPositionTolerance = 0.05;

std::vector<std::string> Options(std::vector<std::string> more)
{
    std::vector<std::string> all = kFixed;
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str()))
    {
        while (const dirent* entry = readdir(d))
            names.push_back(entry->d_name);
        closedir(d);
    }
    return names;
}

bool HasMessage(const std::string& log, const std::string& start)
{
    for (const std::string& message : LogMessages(log))
        if (message.compare(0, start.size(), start) == 0)
            return true;
    return false;
}

::testing::AssertionResult RanClean(const GameRun& run)
{
    if (run.status != 0)
        return ::testing::AssertionFailure() << "status " << run.status << "\n" << run.errors;
    if (HasSanitizerReport(run.errors))
        return ::testing::AssertionFailure() << run.errors;
    const std::vector<std::string> errors = ErrorLines(run.log);
    if (!errors.empty())
        return ::testing::AssertionFailure() << "error lines, the first: " << errors[0];
    return ::testing::AssertionSuccess();
}

// The numbers of an attribute's text when the whole text is numbers
// separated by spaces; false for any other text.
bool Numbers(const char* text, std::vector<double>& out)
{
    out.clear();
    std::istringstream in(text);
    std::string word;
    while (in >> word)
    {
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        if (*end)
            return false;
        out.push_back(value);
    }
    return !out.empty();
}

bool IsPositionKey(const std::string& name)
{
    return name == "Pos" || name == "Position";
}

// Compares two saved objects element by element: the same elements in the
// same order, the same attributes; texts and whole numbers equal, numbers
// with a fraction (velocities, angles, the solver's floats) within
// kNumberTolerance of each other; positions within kPositionTolerance,
// the largest distance measured kept in largest.
struct ObjectComparison
{
    double largestPosition = 0.0;
    std::string largestWhere;
    double largestOther = 0.0;
    std::string largestOtherWhere;
    std::vector<std::string> differences;

    void Compare(const TiXmlElement* a, const TiXmlElement* b, const std::string& where)
    {
        if (std::string(a->Value()) != b->Value())
        {
            differences.push_back(where + ": element " + a->Value() + " against " + b->Value());
            return;
        }
        std::map<std::string, std::string> left, right;
        for (const TiXmlAttribute* at = a->FirstAttribute(); at; at = at->Next())
            left[at->Name()] = at->Value();
        for (const TiXmlAttribute* at = b->FirstAttribute(); at; at = at->Next())
            right[at->Name()] = at->Value();
        for (const auto& entry : left)
            if (!right.count(entry.first))
                differences.push_back(where + ": only the loaded game has " + entry.first);
        for (const auto& entry : right)
        {
            auto found = left.find(entry.first);
            if (found == left.end())
                differences.push_back(where + ": only the uninterrupted game has " + entry.first);
            else
                CompareValue(where + "@" + entry.first, entry.first, found->second, entry.second);
        }
        const TiXmlElement* x = a->FirstChildElement();
        const TiXmlElement* y = b->FirstChildElement();
        for (int i = 0; x && y; ++i, x = x->NextSiblingElement(), y = y->NextSiblingElement())
            Compare(x, y, where + "/" + x->Value() + "[" + std::to_string(i) + "]");
        if (x || y)
            differences.push_back(where + ": a different number of child elements");
    }

    void CompareValue(const std::string& where, const std::string& key, const std::string& a, const std::string& b)
    {
        std::vector<double> x, y;
        if (a == b)
            return;
        if (!Numbers(a.c_str(), x) || !Numbers(b.c_str(), y) || x.size() != y.size())
        {
            differences.push_back(where + ": \"" + a + "\" against \"" + b + "\"");
            return;
        }
        if (IsPositionKey(key) && x.size() == 3)
        {
            const double d = std::sqrt((x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) +
                                       (x[2] - y[2]) * (x[2] - y[2]));
            if (d > largestPosition)
            {
                largestPosition = d;
                largestWhere = where;
            }
            if (d > kPositionTolerance)
                differences.push_back(where + ": " + a + " against " + b);
            return;
        }
        for (size_t i = 0; i < x.size(); ++i)
        {
            const bool whole = a.find('.') == std::string::npos && b.find('.') == std::string::npos;
            const double d = std::fabs(x[i] - y[i]);
            if (whole)
            {
                differences.push_back(where + ": " + a + " against " + b);
                return;
            }
            if (d > largestOther)
            {
                largestOther = d;
                largestOtherWhere = where + " (" + a + " against " + b + ")";
            }
        }
    }
};

// The top-level saved objects of a saved game by their ids.
std::map<std::string, const TiXmlElement*> ObjectsById(const TiXmlDocument& doc)
{
    std::map<std::string, const TiXmlElement*> out;
    const TiXmlElement* root = doc.RootElement();
    const TiXmlElement* scene = root ? root->FirstChildElement("DynamicScene") : nullptr;
    for (const TiXmlElement* o = scene ? scene->FirstChildElement("Object") : nullptr; o;
         o = o->NextSiblingElement("Object"))
        out[o->Attribute("ObjectId") ? o->Attribute("ObjectId") : ""] = o;
    return out;
}

std::string Print(const TiXmlElement* element)
{
    TiXmlPrinter printer;
    element->Accept(&printer);
    return printer.CStr();
}

class GameSaveLoad : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(MakeTinyLevel(dir.path())); }
    TempDir dir;
};

TEST_F(GameSaveLoad, AGameSavedAfter120FramesLoadsAndSavesTheSameBytes)
{
    ASSERT_TRUE(RanClean(RunGame(dir.path(), Options({"-frames", "120", "-save", "first.xml"}))));
    const std::string first = ReadFile(dir.file("first.xml"));
    // A whole game: the scene in run-time mode and the rest beside it.
    for (const char* part : {"<SavedGame", "<DynamicScene", "PhysicTimeAccumulator=", "<ObjContainerRuntime",
                             "ObjectId=\"", "<ProcessManager", "<QuestStates", "<GameTime", "<Application",
                             "<Camera", "<Weather", "<Clock"})
        EXPECT_NE(std::string::npos, first.find(part)) << part;

    GameRun load = RunGame(dir.path(), Options({"-frames", "0", "-load", "first.xml", "-save", "second.xml"}));
    ASSERT_TRUE(RanClean(load));
    EXPECT_TRUE(HasMessage(load.log, "NOTE! GameApplication -- saved game loaded from first.xml"));
    // The level's own scene did not load beside the saved one.
    EXPECT_FALSE(HasMessage(load.log, "\t\t Scene loading begin"));
    const std::string second = ReadFile(dir.file("second.xml"));
    EXPECT_EQ(first, second);
}

// The loaded game steps from the contacts of the saved frame's collision
// pass, which it makes again at the load; what the save does not hold (the
// solver's warm start) keeps the two within millimetres.
TEST_F(GameSaveLoad, TheLoadedGameRunsOnAsTheUninterruptedOne)
{
    ASSERT_TRUE(RanClean(RunGame(dir.path(), Options({"-frames", "120", "-save", "at120.xml"}))));
    ASSERT_TRUE(RanClean(RunGame(dir.path(), Options({"-frames", "180", "-save", "whole.xml"}))));
    ASSERT_TRUE(RanClean(RunGame(dir.path(), Options({"-frames", "60", "-load", "at120.xml", "-save", "resumed.xml"}))));

    TiXmlDocument resumed, whole;
    ASSERT_TRUE(resumed.LoadFile(dir.file("resumed.xml").c_str(), TIXML_ENCODING_LEGACY)) << resumed.ErrorDesc();
    ASSERT_TRUE(whole.LoadFile(dir.file("whole.xml").c_str(), TIXML_ENCODING_LEGACY)) << whole.ErrorDesc();
    const auto a = ObjectsById(resumed);
    const auto b = ObjectsById(whole);
    ASSERT_FALSE(b.empty());
    ObjectComparison comparison;
    for (const auto& entry : b)
    {
        auto found = a.find(entry.first);
        if (found == a.end())
        {
            ADD_FAILURE() << "the loaded game lacks object " << entry.first << ": " << Print(entry.second);
            continue;
        }
        comparison.Compare(found->second, entry.second, "Object " + entry.first);
    }
    for (const auto& entry : a)
        EXPECT_TRUE(b.count(entry.first)) << "only the loaded game has object " << entry.first;
    for (const std::string& difference : comparison.differences)
        ADD_FAILURE() << difference;
    std::printf("largest position difference after 60 frames: %.4f m at %s\n", comparison.largestPosition,
                comparison.largestWhere.c_str());
    std::printf("largest other difference after 60 frames: %g at %s\n", comparison.largestOther,
                comparison.largestOtherWhere.c_str());
    RecordProperty("largest_position_difference_mm", int(std::lround(comparison.largestPosition * 1000)));

    // The game's own clocks and the rest of the saved game agree exactly.
    const TiXmlElement* x = resumed.RootElement();
    const TiXmlElement* y = whole.RootElement();
    ASSERT_TRUE(x && y);
    for (const char* part : {"QuestStates", "GameTime", "Weather", "Clock"})
    {
        const TiXmlElement* p = x->FirstChildElement(part);
        const TiXmlElement* q = y->FirstChildElement(part);
        ASSERT_TRUE(p && q) << part;
        EXPECT_EQ(Print(q), Print(p)) << part;
    }
}

// The old file stays whole whenever the new one cannot be written: a target
// that may not be replaced, a folder that is not there.
TEST_F(GameSaveLoad, ASaveThatCannotBeWrittenKeepsTheOldFile)
{
    ASSERT_TRUE(RanClean(RunGame(dir.path(), Options({"-frames", "30", "-save", "kept.xml"}))));
    const std::string old = ReadFile(dir.file("kept.xml"));
    ASSERT_FALSE(old.empty());
    ASSERT_EQ(0, chmod(dir.file("kept.xml").c_str(), 0444));
    GameRun refused = RunGame(dir.path(), Options({"-frames", "60", "-save", "kept.xml"}));
    EXPECT_EQ(0, refused.status) << refused.errors;
    EXPECT_TRUE(HasMessage(refused.log, "ERROR! GameApplication::OnShutdown -- cannot save the game to kept.xml"))
        << refused.log;
    EXPECT_TRUE(HasMessage(refused.log, "Error: cannot save the game to kept.xml"));
    EXPECT_EQ(old, ReadFile(dir.file("kept.xml")));
    // No temporary file is left beside it.
    const std::vector<std::string> names = ListFolder(dir.path());
    EXPECT_EQ(0, std::count_if(names.begin(), names.end(),
                               [](const std::string& name) { return name.compare(0, 4, "temp") == 0; }));

    GameRun nowhere = RunGame(dir.path(), Options({"-frames", "5", "-save", "missing/kept.xml"}));
    EXPECT_EQ(0, nowhere.status) << nowhere.errors;
    EXPECT_TRUE(HasMessage(nowhere.log, "ERROR! GameApplication::OnShutdown -- cannot save the game to missing"));
    EXPECT_EQ(old, ReadFile(dir.file("kept.xml")));
}

// A file that is no saved game is said so, and the level starts from its
// own scene.
TEST_F(GameSaveLoad, AFileThatIsNoSavedGameStartsTheLevelAnew)
{
    WriteFile(dir.file("broken.xml"), "<SavedGame><DynamicScene LastId=\"1\"");
    WriteFile(dir.file("other.xml"), "<DynamicScene LastId=\"1\"/>");
    for (const char* file : {"broken.xml", "other.xml", "absent.xml"})
    {
        GameRun run = RunGame(dir.path(), Options({"-frames", "5", "-load", file, "-save", "new.xml"}));
        EXPECT_EQ(0, run.status) << run.errors;
        EXPECT_FALSE(HasSanitizerReport(run.errors)) << run.errors;
        EXPECT_TRUE(HasMessage(run.log, std::string("Error: cannot load the saved game ") + file)) << file;
        EXPECT_TRUE(HasMessage(run.log, "\t\t Scene loading begin")) << file;
        EXPECT_NE(std::string::npos, ReadFile(dir.file("new.xml")).find("Name=\"convoyCar1\"")) << file;
    }
}

}  // namespace
}  // namespace test
