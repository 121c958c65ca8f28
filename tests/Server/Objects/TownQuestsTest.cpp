// The town's dynamic-quest offers under a seeded generator: the draws are
// computed here from the generator's rule, and the expected quest of every
// scenario stands in one table, run over the test quests and over the
// game's own quest kinds.
#include "TownTestSupport.h"

#include "Server/DataFile.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/DynamicQuest.h"
#include "Server/Objects/DynamicQuestDestroy.h"
#include "Server/Objects/Location.h"
#include "Server/Objects/Player.h"
#include "core/Random.h"
#include "core/Xml.h"
#include "core/XmlFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The engine generator's numbers after a seed.
std::vector<int> RuleDraws(unsigned seed, int n)
{
    // Repeats the generator's step on a copy of its state, so the engine's own generator is not
    // touched. The state wraps modulo 2^32 and each number is bits 16 to 30, a value from 0 to
    // 32767. Seed 1 gives x = 2745024 and so 41 first, then 18467, 6334, 26500, 19169.
    std::vector<int> out;
    uint32_t x = seed;
    for (int i = 0; i < n; ++i)
    {
        x = x * 214013u + 2531011u;
        out.push_back(int((x >> 16) & 0x7FFF));
    }
    return out;
}

// Splits the 15-bit range into four equal parts: 0 to 8191 is kind 0, 8192 to 16383 kind 1, and so
// on up to 3. A drawn 18467 gives 73868 / 32768 = 2.
int KindOf(int drawn)
{
    return drawn * 4 / 32768;
}

// The first seed whose first n numbers fit.
unsigned SeedWhere(int n, const std::function<bool(const std::vector<int>&)>& fits)
{
    // Has no upper end: a condition that no seed meets would loop forever, so callers ask for few
    // numbers and wide ranges.
    for (unsigned seed = 1;; ++seed)
        if (fits(RuleDraws(seed, n)))
            return seed;
}

// The first seed whose draws after the probability's are the kinds given
// (drawsBetween numbers after each kind are free); with namePick >= 0 the
// number after them picks that index out of two names.
unsigned SeedForKinds(const std::vector<int>& kinds, int drawsBetween = 0, int namePick = -1)
{
    // A try takes its kind's number and then the numbers of its pick. With kinds {0} and
    // drawsBetween 1, number 0 is the probability's, 1 the kind, 2 the free pick and 3 the name.
    const int perTry = 1 + drawsBetween;
    const int afterTries = 1 + int(kinds.size()) * perTry;
    // One number beyond the tries is computed so that draws[afterTries] exists even when namePick
    // is negative and it goes unread.
    return SeedWhere(afterTries + 1, [&](const std::vector<int>& draws) {
        for (size_t i = 0; i < kinds.size(); ++i)
            if (KindOf(draws[1 + i * perTry]) != kinds[i])
                return false;
        // Scales 15 bits to two names: numbers below 16384 give index 0, the others 1. The 2 is
        // the size of the name list, so a longer list needs another factor here.
        return namePick < 0 || ((draws[afterTries] * 2) >> 15) == namePick;
    });
}

// The seed whose first number is 0: x1 = 0.
unsigned SeedForFirstZero()
{
    // 214013 is odd: its inverse modulo 2^32 by Newton's steps.
    uint32_t inverse = 214013u;
    // An odd number is its own inverse modulo 8, so the start is right in 3 bits. A step doubles
    // the right bits: 6, 12, 24, 48. Four steps cover the 32 bits, and the fifth leaves the value
    // as it is.
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - 214013u * inverse;
    // Solves 214013 * seed + 2531011 = 0 modulo 2^32 for the seed. The whole state becomes 0, and
    // with it the first number.
    return uint32_t(0u - 2531011u) * inverse;
}

// The classes standing under the "dynamicQuest..." prototypes.
enum class QuestKinds
{
    Test,  // the towns' own doubles
    Real,  // the game's quest kinds, with their class-wide name pool
};

// Sets up a town level whose quest prototypes stand for the doubles or for the game's classes. The
// base is chosen by the parameter, not by the member kinds, because bases are constructed before
// members.
class TownQuestsTest : public test::TownLevelTest
{
protected:
    explicit TownQuestsTest(QuestKinds classes = QuestKinds::Test)
        : TownLevelTest(classes == QuestKinds::Real ? "realquests.xml" : "testquests.xml"), kinds(classes)
    {
        // With probability 1 the first number lets the attempt go on whatever it is, so a test's
        // outcome rests on the numbers after it.
        g_GlobalProperties.m_probabilityToGenerateDynamicQuestInTown = 1.0f;
        if (kinds == QuestKinds::Real)
        {
            // The name list belongs to the class and outlives a test, so it is emptied before the
            // scene is pointed at it.
            DynamicQuestDestroy::GetTargetNames().clear();
            DynamicScene::SetDestroyQuestNames(&DynamicQuestDestroy::TargetNames());
        }
    }
    ~TownQuestsTest() override
    {
        // Both values are shared by the whole process. Without this, a test that sets probability
        // 0 or leaves names unused would change the tests run after it.
        g_GlobalProperties.m_probabilityToGenerateDynamicQuestInTown = 1.0f;
        DynamicQuestDestroy::GetTargetNames().clear();
    }

    // The destroy names of the pool in use.
    void SetDestroyNames(const std::vector<std::string>& names)
    {
        // Fills one pool and empties the other, so a quest that reads the wrong pool finds no name
        // instead of passing unnoticed. In the real case the first assignment is undone below.
        pool.names.assign(names.begin(), names.end());
        DynamicQuestDestroy::GetTargetNames().clear();
        if (kinds == QuestKinds::Real)
        {
            pool.names.clear();
            for (const std::string& name : names)
                DynamicQuestDestroy::GetTargetNames().push_back(CStr(name.c_str()));
        }
    }
    std::vector<std::string> DestroyNames() const
    {
        // Reads back the pool that SetDestroyNames filled for this family, in its order, so a test
        // can see which name a quest has used up.
        if (kinds == QuestKinds::Test)
            return std::vector<std::string>(pool.names.begin(), pool.names.end());
        std::vector<std::string> out;
        for (const CStr& name : DynamicQuestDestroy::GetTargetNames())
            out.push_back(name.c_str());
        return out;
    }
    // A quest of either family as the town knows it.
    static int TargetOf(DynamicQuestObject* quest)
    {
        // The two families share no accessor for the target here, so both casts are tried. The -1
        // for null or a foreign class is meant to find no object.
        if (auto* own = dynamic_cast<test::TownTestQuest*>(quest))
            return own->targetId;
        if (auto* real = dynamic_cast<DynamicQuest*>(quest))
            return real->GetTargetId();
        return -1;
    }
    static int HirerOf(DynamicQuestObject* quest)
    {
        // The hirer is read through an interface, which serves both families with one cast. Null
        // gives -1, as dynamic_cast of null is null.
        const IDynamicQuest* passage = dynamic_cast<IDynamicQuest*>(quest);
        return passage ? passage->GetHirerId() : -1;
    }

    // Loads attributes into a living object through a scratch file that the next call overwrites.
    // The runtime flag chooses between the level's settings, such as CaravansDest, and the saved
    // state, such as QuestsGenerated. False means that the text did not parse, has no Object
    // element, or was refused by the object.
    bool LoadInto(Obj* object, const std::string& text, bool runtime)
    {
        const std::string path = dir.file("load.xml");
        test::WriteFile(path, text);
        ref_ptr<XmlDocument> doc(ReadXmlFile(path.c_str()));
        ref_ptr<XmlNode> root(doc ? doc->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
        if (!root || !doc->FirstChild(root.get(), "Object"))
            return false;
        return runtime ? object->LoadRuntimeFromXML(doc.get(), root.get()) : object->LoadFromXML(doc.get(), root.get());
    }
    // Gives null both when the town made no quest and when it made one of the real kinds, so it
    // fits fixtures with the test kinds.
    test::TownTestQuest* Generate(Town* town) { return dynamic_cast<test::TownTestQuest*>(town->GenerateDynamicQuest()); }
    const QuestKinds kinds;
    // Makes a quest past the town's generator, with hirer and status written straight into the
    // fields; no number is drawn for the choice and the town is not told.
    test::TownTestQuest* NewQuest(const char* prototype, int hirer, int status)
    {
        test::TownTestQuest* quest = Make<test::TownTestQuest>(prototype);
        if (quest)
        {
            quest->hirerId = hirer;
            quest->status = status;
        }
        return quest;
    }
};

// A scenario: what the level holds, the kinds the tries draw (and how many
// numbers each pick takes), and the quest expected.
struct QuestCase
{
    const char* what;
    // A row that expects no quest lists its kind three times, since a failed try draws again. One
    // differing kind could find a target and spoil the row.
    std::vector<int> kinds;
    int drawsPerPick;   // numbers drawn after each kind by a pick (0 or 1)
    int expectedKind;   // -1: no quest
    const char* target; // the target's name after the quest is made; "" none
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside the type. A failing
// case then shows its words instead of raw bytes.
void PrintTo(const QuestCase& c, std::ostream* os)
{
    *os << c.what;
}

void PrintTo(QuestKinds kinds, std::ostream* os)
{
    *os << (kinds == QuestKinds::Real ? "real kinds" : "test kinds");
}

// The names the destroy cases hand the pool.
const std::vector<std::string> kDestroyNames = {"Target1", "Target2"};

// Runs a row for one quest family. The parameter can be read in the constructor because GoogleTest
// sets it before building the fixture.
class QuestTable : public TownQuestsTest, public ::testing::WithParamInterface<std::tuple<QuestKinds, QuestCase>>
{
protected:
    QuestTable() : TownQuestsTest(std::get<0>(GetParam())) {}

    // The level of every case: the hirer "Alpha", a second town "Beta" with
    // its caravan arrival, a ruined and an unnamed town, a location, enemy
    // trucks (one named, one the player's side) and the player's vehicle.
    void BuildLevel(const QuestCase& c)
    {
        // The level is shaped by the words of c.what, compared below as text. Rewording a row in
        // the table can therefore silently change its level.
        alpha = NewTown("town", "Alpha", CVector(0, 0, 100), kPlayerBelong);
        Town* beta = NewTown("openTown", "Beta", CVector(400, 0, 100), kPlayerBelong);
        Town* ruined = NewTown("openTown", "Ruin", CVector(800, 0, 100), kPlayerBelong);
        // The ruined town and the unnamed one must not be candidates. The seed leaves the pick's
        // number free, so the reach row is sure of Beta only while Beta is the single fit town.
        ruined->SetRuined(true);
        NewTown("openTown", "", CVector(1200, 0, 100), kPlayerBelong);
        Make<Location>("genericLocation", "market");
        NewTruck(CVector(100, 0, 0), kEnemyBelong);
        NewTruck(CVector(110, 0, 0), kEnemyBelong, "Named");
        NewTruck(CVector(120, 0, 0), kPlayerBelong);
        NewCar(CVector(130, 0, 0), kEnemyBelong);
        if (std::string(c.what) == "convoy to a town without caravan arrival")
        {
            // Beta stays as a named town and loses just its arrival place, so the row fails for
            // that reason and not for a missing town. Settle() lets the removal take effect before
            // the offer is made.
            beta->GetLocationOfKind(LOCATION_CARAVAN)->Remove();
            Settle();
        }
        const char* destination = "";
        // Matches by beginning, so "convoy to a town" covers the rows with and without caravan
        // arrival. The row "convoy without destination" matches nothing and loads an empty name,
        // as do the other kinds.
        if (std::string(c.what).find("convoy to a location") == 0)
            destination = "market";
        else if (std::string(c.what).find("convoy to a town") == 0)
            destination = "Beta";
        else if (std::string(c.what) == "convoy to a bad name")
            destination = "nowhere";
        LoadInto(alpha, std::string("<Object CaravansDest=\"") + destination + "\" />", false);
        // The row "destroy without names" has to keep its pool empty, although it begins with the
        // same word.
        if (std::string(c.what).find("destroy") == 0 && std::string(c.what) != "destroy without names")
            SetDestroyNames(kDestroyNames);
        if (std::string(c.what).find("without a player vehicle") != std::string::npos)
            player->vehicle = nullptr;
        // Everything but the hunt finds no reach target when asked to.
        if (std::string(c.what).find("no other town") != std::string::npos)
        {
            beta->Remove();
            Settle();
        }
    }
    Town* alpha = nullptr;
};

const QuestCase kQuestCases[] = {
    {"destroy names an enemy vehicle", {0}, 1, DYNAMIC_QUEST_DESTROY, "Target2"},
    {"destroy without names", {0, 0, 0}, 0, -1, ""},
    {"reach picks the only fit town", {1}, 1, DYNAMIC_QUEST_REACH, "Beta"},
    {"reach with no other town", {1, 1, 1}, 0, -1, ""},
    {"convoy to a location", {2}, 0, DYNAMIC_QUEST_CONVOY, "market"},
    {"convoy to a town with caravan arrival", {2}, 0, DYNAMIC_QUEST_CONVOY, "Beta"},
    {"convoy to a town without caravan arrival", {2, 2, 2}, 0, -1, ""},
    {"convoy to a bad name", {2, 2, 2}, 0, -1, ""},
    {"convoy without destination", {2, 2, 2}, 0, -1, ""},
    {"hunt the player's vehicle", {3}, 0, DYNAMIC_QUEST_HUNT, "@player"},
    {"hunt without a player vehicle", {3, 3, 3}, 0, -1, ""},
};

// Indexed by the expected kind, not by the drawn number: a drawn 3 makes a hunt, whose prototype
// stands at index 4 behind the empty entry.
const char* const kQuestPrototypes[] = {"dynamicQuestDestroy", "dynamicQuestReach", "dynamicQuestConvoy", "",
                                        "dynamicQuestHunt"};

TEST_P(QuestTable, TheTriesOfTheDrawnKindsGiveTheExpectedQuest)
{
    const QuestCase& c = std::get<1>(GetParam());
    BuildLevel(c);
    ASSERT_NE(nullptr, alpha);
    // A destroy target's name is drawn out of the pool after the pick.
    const bool destroys = c.expectedKind == DYNAMIC_QUEST_DESTROY;
    // The wanted name's place in the pool decides the seed: "Target2" is index 1, so the number
    // after the pick must be 16384 or more. Other kinds pass -1 and leave that number free.
    const int namePick =
        destroys ? int(std::find(kDestroyNames.begin(), kDestroyNames.end(), c.target) - kDestroyNames.begin()) : -1;
    const unsigned seed = SeedForKinds(c.kinds, c.drawsPerPick, namePick);
    // Seeded after the level is built, so that numbers drawn during building cannot shift the
    // sequence the seed was searched for.
    EngineSrand(seed);
    DynamicQuestObject* quest = alpha->GenerateDynamicQuest();
    EXPECT_TRUE(alpha->AreQuestsGenerated());
    if (c.expectedKind == -1)
    {
        EXPECT_EQ(nullptr, quest);
        // One number for the probability and one per try.
        EXPECT_EQ(RuleDraws(seed, 5)[4], EngineRand());
        return;
    }
    ASSERT_NE(nullptr, quest);
    Obj* made = dynamic_cast<Obj*>(quest);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(Id(kQuestPrototypes[c.expectedKind]), made->GetPrototypeId());
    if (kinds == QuestKinds::Real)
    {
        const DynamicQuest* real = dynamic_cast<DynamicQuest*>(quest);
        ASSERT_NE(nullptr, real);
        EXPECT_EQ(c.expectedKind, real->GetKind());
        EXPECT_EQ(DQ_NOT_TAKEN, real->GetStatus());
    }
    EXPECT_EQ(alpha->GetId(), HirerOf(quest));
    if (destroys)
    {
        // The drawn name must be taken out of the pool and the rest keep its order: after
        // "Target2" only "Target1" is left.
        std::vector<std::string> left = kDestroyNames;
        left.erase(left.begin() + namePick);
        EXPECT_EQ(left, DestroyNames());
    }
    Obj* target = Find(TargetOf(quest));
    ASSERT_NE(nullptr, target);
    // The player's vehicle is compared by pointer, as the table cannot know its name. The mark
    // "@player" is no object's name.
    if (std::string(c.target) == "@player")
        EXPECT_EQ(playerVehicle, target);
    else
        EXPECT_STREQ(c.target, target->GetName().c_str());
}

// The same eleven rows run in both suites, so a row added to the table is tested against the
// doubles and the game's kinds alike.
INSTANTIATE_TEST_SUITE_P(TestKinds, QuestTable,
                         ::testing::Combine(::testing::Values(QuestKinds::Test), ::testing::ValuesIn(kQuestCases)));
INSTANTIATE_TEST_SUITE_P(RealKinds, QuestTable,
                         ::testing::Combine(::testing::Values(QuestKinds::Real), ::testing::ValuesIn(kQuestCases)));

TEST_F(TownQuestsTest, DestroyPicksAmongTheUnnamedEnemyVehiclesByTheDraw)
{
    Town* alpha = NewTown("town", "Alpha", CVector(0, 0, 100), kPlayerBelong);
    Vehicle* first = NewTruck(CVector(100, 0, 0), kEnemyBelong);
    Vehicle* second = NewTruck(CVector(120, 0, 0), kEnemyBelong);
    ASSERT_TRUE(alpha && first && second);
    ASSERT_TRUE(first->GetFlags() & OBJ_FLAG_UPDATING);
    for (int pick : {0, 1})
    {
        SCOPED_TRACE(pick);
        // The quest of the first round named its target, and a named vehicle is no longer a
        // candidate. Clearing both names gives the second round two candidates again.
        first->SetName(CStr());
        second->SetName(CStr());
        // With a single name the number drawn for it does not matter, so the search below fixes
        // just the kind and the pick.
        SetDestroyNames({"Wanted"});
        unsigned seed = 1;
        for (;; ++seed)
        {
            const std::vector<int> draws = RuleDraws(seed, 3);
            // The first number is passed over, as probability 1 accepts it. The kind needs
            // draws[1] below 8192, and draws[2] halves its range between the two trucks in order
            // of creation.
            if (KindOf(draws[1]) == 0 && ((2 * draws[2]) >> 15) == pick)
                break;
        }
        EngineSrand(seed);
        // Clears the mark that the previous round's attempt left, so the town is ready for
        // another.
        LoadInto(alpha, "<Object QuestsGenerated=\"0\" />", true);
        test::TownTestQuest* quest = Generate(alpha);
        ASSERT_NE(nullptr, quest);
        Vehicle* chosen = pick == 0 ? first : second;
        EXPECT_EQ(chosen->GetId(), quest->targetId);
        EXPECT_STREQ("Wanted", chosen->GetName().c_str());
        EXPECT_TRUE(DestroyNames().empty());
    }
}

TEST_F(TownQuestsTest, ReachPicksByTheDrawAndNeverTheHirer)
{
    Town* alpha = NewTown("town", "Alpha", CVector(0, 0, 100), kPlayerBelong);
    Town* beta = NewTown("openTown", "Beta", CVector(400, 0, 100), kPlayerBelong);
    Town* gamma = NewTown("openTown", "Gamma", CVector(800, 0, 100), kPlayerBelong);
    ASSERT_TRUE(alpha && beta && gamma);
    for (int pick : {0, 1})
    {
        SCOPED_TRACE(pick);
        unsigned seed = 1;
        for (;; ++seed)
        {
            const std::vector<int> draws = RuleDraws(seed, 3);
            // Two candidates are assumed, Beta at 0 and Gamma at 1. Alpha was created first, so if
            // the hirer were counted, the low numbers would pick it and the check would fail.
            if (KindOf(draws[1]) == 1 && draws[2] * 2 / 32768 == pick)
                break;
        }
        EngineSrand(seed);
        LoadInto(alpha, "<Object QuestsGenerated=\"0\" />", true);
        test::TownTestQuest* quest = Generate(alpha);
        ASSERT_NE(nullptr, quest);
        EXPECT_EQ((pick == 0 ? beta : gamma)->GetId(), quest->targetId);
    }
}

TEST_F(TownQuestsTest, BadConvoyDestinationsAreLogged)
{
    Town* alpha = NewTown("town", "Alpha", CVector(0, 0, 100), kPlayerBelong);
    Town* beta = NewTown("openTown", "Beta", CVector(400, 0, 100), kPlayerBelong);
    ASSERT_TRUE(alpha && beta);
    beta->GetLocationOfKind(LOCATION_CARAVAN)->Remove();
    Settle();
    struct Row
    {
        const char* destination;
        const char* line;
    } rows[] = {{"Beta", "Error: town for dynamic quest hasn't caravan location: 'Beta'"},
                {"nowhere", "Error: invalid location name for caravan: 'nowhere'"},
                {"Alpha_DefendTeam", "Error: invalid location name for caravan: 'Alpha_DefendTeam'"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.destination);
        // Two loads are needed: the destination is a setting of the level, while the mark of a
        // made attempt is runtime state.
        LoadInto(alpha, std::string("<Object CaravansDest=\"") + row.destination + "\" />", false);
        LoadInto(alpha, "<Object QuestsGenerated=\"0\" />", true);
        // The three tries all draw a convoy, so no other kind can give a quest in place of the bad
        // destination.
        EngineSrand(SeedForKinds({2, 2, 2}));
        // Opened after the loads and anew for each row, so the expected line has to come from this
        // row's attempt.
        test::KernelLog log;
        EXPECT_EQ(nullptr, Generate(alpha));
        EXPECT_TRUE(log.Contains(row.line));
    }
    // A ruined destination gives nothing and says nothing.
    Town* gamma = NewTown("openTown", "Gamma", CVector(800, 0, 100), kPlayerBelong);
    gamma->SetRuined(true);
    LoadInto(alpha, "<Object CaravansDest=\"Gamma\" QuestsGenerated=\"0\" />", false);
    LoadInto(alpha, "<Object QuestsGenerated=\"0\" />", true);
    EngineSrand(SeedForKinds({2, 2, 2}));
    test::KernelLog log;
    EXPECT_EQ(nullptr, Generate(alpha));
    EXPECT_FALSE(log.Contains("Error:"));
}

TEST_F(TownQuestsTest, TheProbabilityIsTestedAgainstTheFirstNumber)
{
    Town* alpha = NewTown("town", "Alpha", CVector(0, 0, 100), kPlayerBelong);
    ASSERT_NE(nullptr, alpha);
    g_GlobalProperties.m_probabilityToGenerateDynamicQuestInTown = 0.0f;
    // No kind finds a target: going on takes one number per try.
    player->vehicle = nullptr;
    const unsigned zero = SeedForFirstZero();
    ASSERT_EQ(0, RuleDraws(zero, 1)[0]);
    struct Row
    {
        float probability;
        unsigned seed;
        bool goesOn;
    } rows[] = {{0.0f, zero, true}, {0.0f, 1, false}, {1.0f, 1, true}, {1.0f, zero, true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.seed);
        g_GlobalProperties.m_probabilityToGenerateDynamicQuestInTown = row.probability;
        // The mark has to be cleared for each row, because an attempt that the probability stops
        // sets it too, as checked below.
        LoadInto(alpha, "<Object QuestsGenerated=\"0\" />", true);
        EngineSrand(row.seed);
        alpha->GenerateDynamicQuest();
        EXPECT_TRUE(alpha->AreQuestsGenerated());
        // The next number shows how far the town went. Seed 1 stopped at the probability leaves
        // 18467 next. Going on, it draws 18467, 6334 and 26500 for a convoy, a destroy and a hunt
        // that all fail, which leaves 19169.
        EXPECT_EQ(row.goesOn ? RuleDraws(row.seed, 5)[4] : RuleDraws(row.seed, 2)[1], EngineRand());
    }
}

TEST_F(TownQuestsTest, TheTownOffersAgainOnlyWhenNoneOfItsQuestsIsOpen)
{
    Town* alpha = NewTown("town", "Alpha", CVector(0, 0, 100), kPlayerBelong);
    Town* beta = NewTown("openTown", "Beta", CVector(400, 0, 100), kPlayerBelong);
    ASSERT_TRUE(alpha && beta);
    alpha->GenerateDynamicQuest();
    ASSERT_TRUE(alpha->AreQuestsGenerated());
    struct Row
    {
        std::vector<int> statuses;  // of Alpha's quests
        bool generated;
    } rows[] = {{{}, false}, {{0}, true}, {{1}, true}, {{2, 3, 4}, false}, {{4, 1}, true}};
    for (const Row& row : rows)
    {
        // Quests of the previous row go first, or an open one among them would decide this row as
        // well.
        for (int id : level->world.container->GetAllObjectIds())
            if (auto* quest = dynamic_cast<test::TownTestQuest*>(Find(id)))
                quest->Remove();
        Settle();
        for (int status : row.statuses)
            NewQuest("dynamicQuestReach", alpha->GetId(), status);
        // Another town's open quest does not count.
        NewQuest("dynamicQuestReach", beta->GetId(), 0);
        // Works the mark out anew in both directions: the first row clears it, and the second sets
        // it again with no attempt made.
        alpha->UpdateQuestsGenerated();
        EXPECT_EQ(row.generated, alpha->AreQuestsGenerated()) << row.statuses.size();
    }
    // Cleared: the next update with time makes a new attempt.
    alpha->Update(0.5f, 0);
    EXPECT_TRUE(alpha->AreQuestsGenerated());
}

TEST_F(TownQuestsTest, TheQuestIdsLeaveOutHuntsWhileThePlayerHasTakenAHunt)
{
    Town* alpha = NewTown("town", "Alpha", CVector(0, 0, 100), kPlayerBelong);
    ASSERT_NE(nullptr, alpha);
    test::TownTestQuest* reach = NewQuest("dynamicQuestReach", alpha->GetId(), 2);
    test::TownTestQuest* hunt = NewQuest("dynamicQuestHunt", alpha->GetId(), 0);
    // A quest without a hirer must not turn up in Alpha's list. The reach quest with status 2
    // does, so the list holds ended quests too.
    NewQuest("dynamicQuestReach", -1, 0);
    ASSERT_TRUE(reach && hunt);
    EXPECT_EQ((std::vector<int>{reach->GetId(), hunt->GetId()}), alpha->GetDynamicQuestIds());

    AddPrototypes("<Prototype Class=\"Player\" Name=\"hero\" />\n");
    Player* hero = Make<Player>("hero", "hero");
    ASSERT_NE(nullptr, hero);
    SetGlobalPlayer(hero);
    // Having a global player is not enough to hide the hunt; the mark on the player decides,
    // whatever the status of the hunt quest itself.
    EXPECT_EQ((std::vector<int>{reach->GetId(), hunt->GetId()}), alpha->GetDynamicQuestIds());
    ASSERT_TRUE(LoadInto(hero, "<Object HuntQuestIsTaken=\"1\" />", true));
    ASSERT_TRUE(hero->IsHuntQuestTaken());
    EXPECT_EQ((std::vector<int>{reach->GetId()}), alpha->GetDynamicQuestIds());
    // Puts the fixture's own player back, so that the teardown does not meet the hero in its
    // place.
    SetGlobalPlayer(player);
}

// Uses the game's quest classes, whose SetStatus reaches the hiring town by itself: the test below
// calls no UpdateQuestsGenerated().
class TownRealQuestsTest : public TownQuestsTest
{
protected:
    TownRealQuestsTest() : TownQuestsTest(QuestKinds::Real) {}
    // The town's quests that are not among the ids given.
    std::vector<int> NewQuestsOf(Town* town, const std::vector<int>& known) const
    {
        // Ended quests can stay in the town's list, so a new one is told by its id and not by the
        // list's length. The caller adds the ids it has seen.
        std::vector<int> fresh;
        for (int id : town->GetDynamicQuestIds())
            if (std::find(known.begin(), known.end(), id) == known.end())
                fresh.push_back(id);
        return fresh;
    }
};

TEST_F(TownRealQuestsTest, ATownWhoseQuestsAllEndOffersAgainAtItsNextUpdateWithTime)
{
    Town* alpha = NewTown("town", "Alpha", CVector(0, 0, 100), kPlayerBelong);
    Town* beta = NewTown("openTown", "Beta", CVector(400, 0, 100), kPlayerBelong);
    Location* market = Make<Location>("genericLocation", "market");
    Vehicle* enemy = NewTruck(CVector(100, 0, 0), kEnemyBelong);
    ASSERT_TRUE(alpha && beta && market && enemy);
    ASSERT_TRUE(LoadInto(alpha, "<Object CaravansDest=\"market\" />", false));
    SetDestroyNames({"Wanted"});
    // Each generated quest goes its way to an end; the statuses are set in
    // order, and only the last one closes the town's offer.
    struct Row
    {
        int drawnKind;
        int drawsPerPick;
        int kind;
        std::vector<int> route;
    } rows[] = {
        {0, 1, DYNAMIC_QUEST_DESTROY, {DQ_PROCESSING, DQ_COMPLETE}},
        {1, 1, DYNAMIC_QUEST_REACH, {DQ_PROCESSING, DQ_FAILED}},
        {2, 0, DYNAMIC_QUEST_CONVOY, {DQ_FORGOTTEN}},
        {3, 0, DYNAMIC_QUEST_HUNT, {DQ_PROCESSING, DQ_FORGOTTEN}},
        {1, 1, DYNAMIC_QUEST_REACH, {DQ_COMPLETE}},
    };
    std::vector<int> known;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.kind);
        ASSERT_FALSE(alpha->AreQuestsGenerated());
        // The seed is set before the update without time. If that update drew a number, the next
        // one would start at the wrong place and make another kind.
        EngineSrand(SeedForKinds({row.drawnKind}, row.drawsPerPick));
        // An update without time offers nothing.
        alpha->Update(0.0f, 0);
        EXPECT_FALSE(alpha->AreQuestsGenerated());
        EXPECT_TRUE(NewQuestsOf(alpha, known).empty());

        alpha->Update(0.5f, 0);
        EXPECT_TRUE(alpha->AreQuestsGenerated());
        const std::vector<int> fresh = NewQuestsOf(alpha, known);
        ASSERT_EQ(1u, fresh.size());
        DynamicQuest* quest = dynamic_cast<DynamicQuest*>(Find(fresh[0]));
        ASSERT_NE(nullptr, quest);
        EXPECT_EQ(row.kind, quest->GetKind());
        EXPECT_EQ(alpha->GetId(), quest->GetHirerId());
        known.push_back(fresh[0]);
        // While it is open the town offers nothing more.
        alpha->Update(0.5f, 0);
        EXPECT_TRUE(NewQuestsOf(alpha, known).empty());

        for (size_t step = 0; step < row.route.size(); ++step)
        {
            quest->SetStatus(row.route[step]);
            EXPECT_EQ(row.route[step], quest->GetStatus());
            // A route of two statuses keeps the offer closed to new quests after step 0 and frees
            // the town after step 1; a route of one frees it at once, even if the quest was not
            // taken before.
            EXPECT_EQ(step + 1 < row.route.size(), alpha->AreQuestsGenerated()) << step;
        }
        // A forgotten quest is removed, while a completed or failed one stays as an object with
        // its last status.
        EXPECT_EQ(row.route.back() == DQ_FORGOTTEN, quest->IsRemoved());
    }
    // The last end opens the way for one more attempt.
    EngineSrand(SeedForKinds({3}));
    alpha->Update(0.5f, 0);
    EXPECT_TRUE(alpha->AreQuestsGenerated());
    EXPECT_EQ(1u, NewQuestsOf(alpha, known).size());
}

}  // namespace
