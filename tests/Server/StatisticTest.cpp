/*
 * Checks the statistic kinds, which add up times, counts, ratios and names and turn them into
 * text, and StatisticManager, which keeps them by name. A feeder reaches the manager through
 * g_StatisticManager and adds one fed value to two entries: the plain name for the game, and the
 * name with the level name appended. GetStatisticOf creates a missing entry of the asked class,
 * while FindStatistic only looks. The later tests send a manager through XML and back, and give it
 * classes that do not fit and repeated records.
 */
#include "ServerTestSupport.h"

#include "Server/Statistic/StatisticManager.h"
#include "core/Kernel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::KernelLog;

// GoogleTest builds a new fixture for each test, so the registration runs again before each body
// and has to bear being repeated.
class StatisticTest : public ::testing::Test
{
protected:
    StatisticTest() { RegisterStatisticClasses(); }
};

// A host whose level has a name.
class LevelHost : public test::GameHost
{
public:
    CStr GetLevelName() override { return level; }
    // Public so that a test can change the level between two feeds.
    CStr level = "r1m1";
};

TEST_F(StatisticTest, TimeTexts)
{
    struct Row
    {
        int64_t ms;
        const char* text;
        // Days, hours, minutes and seconds. A zero part is left out of the text but keeps its
        // place here: 12 days and 60000 ms give "12 days 01 minutes " and {12, 0, 1, 0}. Days are
        // not padded, the other units have two digits, and each unit ends in a space. Less than a
        // second, such as 999 ms, counts as nothing.
        AIParam::IdList parts;
    } rows[] = {
        {3725000, "01 hours 02 minutes 05 seconds ", {0, 1, 2, 5}},
        {90061000, "1 days 01 hours 01 minutes 01 seconds ", {1, 1, 1, 1}},
        {0, "", {0, 0, 0, 0}},
        {999, "", {0, 0, 0, 0}},
        {86400000 * 12LL + 60000, "12 days 01 minutes ", {12, 0, 1, 0}},
    };
    for (const Row& row : rows)
    {
        // Add accumulates, so each row needs a statistic that starts from zero.
        TimeStatistic t;
        t.Add(row.ms);
        EXPECT_STREQ(row.text, t.ToString().c_str()) << row.ms;
        AIParam value = t.GetValue();
        EXPECT_EQ(AIPARAM_ID_LIST, value.GetType());
        EXPECT_EQ(row.parts, value.GetIdList()) << row.ms;
    }
}

TEST_F(StatisticTest, RatiosCountsAndFavourites)
{
    IntIntRatioStatistic ratio;
    // With a denominator of zero the ratio reads as 100 percent instead of dividing.
    EXPECT_STREQ("100.00", ratio.ToString().c_str());
    ratio.AddDenominator(3);
    ratio.AddNumerator(1);
    EXPECT_STREQ("33.33", ratio.ToString().c_str());
    // The value is the percentage itself, not the fraction 0.333, and it is not cut to the two
    // decimals of the text.
    EXPECT_NEAR(33.333f, ratio.GetValue().AsFloat(), 1e-3f);

    IntStatistic count;
    count.Add(-7);
    EXPECT_STREQ("-7", count.ToString().c_str());
    FloatStatistic path;
    // The nearest float to 2.345 lies slightly above it, so two decimals give 2.35 and not 2.34.
    path.Add(2.345f);
    EXPECT_STREQ("2.35", path.ToString().c_str());

    FavoriteStringStatistic guns;
    EXPECT_STREQ("", guns.ToString().c_str());
    guns.Add(CStr("minigun"));
    guns.Add(CStr("cannon"));
    // Names are counted case-sensitively, so this is a third name with a count of 1. 'M' sorts
    // before 'c' and 'm' in byte order, which settles the tie.
    guns.Add(CStr("Minigun"));
    EXPECT_STREQ("Minigun", guns.ToString().c_str());  // a tie: the first in byte order
    // Two against one each: the count now outweighs the byte order.
    guns.Add(CStr("minigun"));
    EXPECT_STREQ("minigun", guns.ToString().c_str());
    guns.Reset();
    EXPECT_STREQ("", guns.GetValue().ToString().c_str());
}

TEST_F(StatisticTest, FeedersUpdateTheGamesAndTheLevelsStatistic)
{
    LevelHost host;
    StatisticManager manager;
    // The feeders work on this global. It is cleared again below, before the local manager is
    // destroyed.
    g_StatisticManager = &manager;
    // 40 and 2 add up to 42 in both GDP and GDPr1m1.
    FeedIntStatistic(StatisticNames::GDP, 40);
    FeedIntStatistic(StatisticNames::GDP, 2);
    FeedTimeStatistic(StatisticNames::RealTime, 1500);
    FeedFavoriteString(StatisticNames::FavoriteGun, CStr("cannon"));
    FeedRatioDenominator(StatisticNames::HitRatio, 4);
    FeedRatioNumerator(StatisticNames::HitRatio, 1);
    // The level name is read at each feed, so from here on the second entry is the one of r2m1.
    host.level = "r2m1";
    FeedFloatStatistic(StatisticNames::PathElapsed, 1.5f);
    g_StatisticManager = nullptr;

    // The cast relies on FeedIntStatistic having created the entry as an IntStatistic;
    // FindStatistic itself returns the base class.
    IntStatistic* game = static_cast<IntStatistic*>(manager.FindStatistic(CStr("GDP")));
    IntStatistic* level = static_cast<IntStatistic*>(manager.FindStatistic(CStr("GDPr1m1")));
    ASSERT_TRUE(game && level);
    EXPECT_EQ(42, game->m_value);
    EXPECT_TRUE(game->m_global);
    EXPECT_EQ(42, level->m_value);
    EXPECT_FALSE(level->m_global);
    EXPECT_STREQ("GDPr1m1", level->GetName().c_str());
    EXPECT_STREQ("25.00", manager.FindStatistic(CStr("HitRatior1m1"))->ToString().c_str());
    EXPECT_TRUE(manager.FindStatistic(CStr("PathElapsedr2m1")));
    EXPECT_FALSE(manager.FindStatistic(CStr("PathElapsedr1m1")));
    // One line per statistic, sorted by name, with a tab before the text. The 1500 ms show as "01
    // seconds " with the trailing space of the time text.
    EXPECT_EQ("FavoriteGun\tcannon\nFavoriteGunr1m1\tcannon\nGDP\t42\nGDPr1m1\t42\nHitRatio\t25.00\n"
              "HitRatior1m1\t25.00\nPathElapsed\t1.50\nPathElapsedr2m1\t1.50\nRealTime\t01 seconds \n"
              "RealTimer1m1\t01 seconds \n",
              std::string(manager.DumpToString().c_str()));

    // Without a manager the feeders do nothing.
    FeedIntStatistic(StatisticNames::GDP, 1);
    EXPECT_EQ(42, game->m_value);
}

TEST_F(StatisticTest, ResetLevelStatisticsTouchesOnlyThatLevel)
{
    StatisticManager manager;
    manager.GetStatisticOf<IntStatistic>(CStr("GDPr1m1"))->Add(5);
    manager.GetStatisticOf<IntStatistic>(CStr("GDPr2m1"))->Add(6);
    manager.GetStatisticOf<IntStatistic>(CStr("GDP"))->Add(7);
    manager.GetStatisticOf<TimeStatistic>(CStr("GameTimer1m1"))->Add(5000);
    // This name ends in r1m1 too but keeps its 8 below, so the reset does not go by the ending
    // alone.
    manager.GetStatisticOf<IntStatistic>(CStr("Otherr1m1"))->Add(8);
    manager.ResetLevelStatistics(CStr("r1m1"));
    EXPECT_EQ(0, manager.GetStatisticOf<IntStatistic>(CStr("GDPr1m1"))->m_value);
    EXPECT_EQ(0, manager.GetStatisticOf<TimeStatistic>(CStr("GameTimer1m1"))->m_milliseconds);
    EXPECT_EQ(6, manager.GetStatisticOf<IntStatistic>(CStr("GDPr2m1"))->m_value);
    EXPECT_EQ(7, manager.GetStatisticOf<IntStatistic>(CStr("GDP"))->m_value);
    EXPECT_EQ(8, manager.GetStatisticOf<IntStatistic>(CStr("Otherr1m1"))->m_value);
    StatisticManager::StatisticList all;
    manager.GetAllStatistics(all);
    // Resetting neither adds nor removes entries: these are the five made above.
    EXPECT_EQ(5u, all.size());
    EXPECT_FALSE(manager.FindStatistic(CStr("HitRatior1m1")));  // nothing created
}

// Saves the manager below a Statistics element and parses the written text again, so the result
// holds only what survives as XML text. EXPECT_TRUE is needed here because the ASSERT macros
// return no value and do not compile in a function that returns one.
ref_ptr<XmlDocument> Saved(const StatisticManager& manager)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Statistics"));
    doc->AppendChild(element.get());
    EXPECT_TRUE(manager.SaveToXml(doc.get(), element.get()));
    return test::ParseXml(test::SaveXml(doc.get()));
}

TEST_F(StatisticTest, SaveLoadSaveGivesTheSameXml)
{
    StatisticManager manager;
    manager.GetStatisticOf<IntStatistic>(CStr("GDP"))->Add(-3);
    manager.GetStatisticOf<FloatStatistic>(CStr("PathElapsed"))->Add(12.125f);
    IntIntRatioStatistic* ratio = manager.GetStatisticOf<IntIntRatioStatistic>(CStr("HitRatio"));
    ratio->AddNumerator(2);
    ratio->AddDenominator(9);
    // Set by hand, to see that the flag is saved along with the two numbers.
    ratio->m_global = true;
    // Too large for 32 bits, so the value must stay 64 bits wide on the way through the XML.
    manager.GetStatisticOf<TimeStatistic>(CStr("GameTime"))->Add(123456789012LL);
    FavoriteStringStatistic* guns = manager.GetStatisticOf<FavoriteStringStatistic>(CStr("FavoriteGun"));
    // A name outside ASCII also has to survive the XML. With one count against two for cannon it
    // is not the favourite.
    guns->Add(CStr("пушка"));
    guns->Add(CStr("cannon"));
    guns->Add(CStr("cannon"));

    ref_ptr<XmlDocument> first = Saved(manager);
    StatisticManager loaded;
    // Loading replaces the contents, so this entry has to be gone afterwards.
    loaded.GetStatisticOf<IntStatistic>(CStr("Stale"))->Add(1);
    ASSERT_TRUE(loaded.LoadFromXml(first.get(), test::FirstElement(first.get(), "Statistics").get()));
    EXPECT_FALSE(loaded.FindStatistic(CStr("Stale")));
    EXPECT_STREQ("22.22", loaded.FindStatistic(CStr("HitRatio"))->ToString().c_str());
    EXPECT_TRUE(loaded.FindStatistic(CStr("HitRatio"))->m_global);
    EXPECT_EQ(123456789012LL, static_cast<TimeStatistic*>(loaded.FindStatistic(CStr("GameTime")))->m_milliseconds);
    EXPECT_STREQ("cannon", loaded.FindStatistic(CStr("FavoriteGun"))->ToString().c_str());
    // Both sides have been parsed once and written again, so a difference in the text can only
    // come from the managers' contents.
    EXPECT_EQ(test::SaveXml(first.get()), test::SaveXml(Saved(loaded).get()));
}

TEST_F(StatisticTest, AStatisticOfAnotherKindIsRefused)
{
    StatisticManager manager;
    manager.GetStatisticOf<IntStatistic>(CStr("GDP"))->Add(3);
    KernelLog log;
    // A name keeps the class it was created with. Asking for another one gives null and a log
    // line, and the stored value of 3 stays.
    EXPECT_EQ(nullptr, manager.GetStatisticOf<TimeStatistic>(CStr("GDP")));
    EXPECT_TRUE(log.Contains("Error: statistic 'GDP' is IntStatistic, not TimeStatistic"));
    EXPECT_EQ(3, manager.GetStatisticOf<IntStatistic>(CStr("GDP"))->m_value);
    // A base class name still finds the statistic.
    EXPECT_TRUE(manager.GetStatistic(CStr("GDP"), "Statistic"));

    test::AssertRecorder asserts;
    // There is no entry "New", so each call would have to create one: from a class that is no
    // statistic, from the base class, and from an unknown name. None of them leaves an entry
    // behind.
    EXPECT_EQ(nullptr, manager.GetStatistic(CStr("New"), "Object"));
    EXPECT_EQ(nullptr, manager.GetStatistic(CStr("New"), "Statistic"));
    EXPECT_EQ(nullptr, manager.GetStatistic(CStr("New"), "NoSuchClass"));
    EXPECT_TRUE(asserts.Saw("!\"IS_KIND_OF( res, Statistic )\""));
    EXPECT_FALSE(manager.FindStatistic(CStr("New")));
}

TEST_F(StatisticTest, AForeignClassNameInTheXmlIsSkipped)
{
    // Unusable records are skipped one by one and the load still succeeds. For a repeated name the
    // first record wins: GDP stays 4 and not 9, counter b stays 2 and not 7. The negative counter
    // a is raised to 0.
    ref_ptr<XmlDocument> doc = test::ParseXml(
        "<Statistics><Statistic ClassName=\"Object\" Name=\"Bad\"/>"
        "<Statistic ClassName=\"Statistic\" Name=\"Abstract\"/>"
        "<Statistic ClassName=\"IntStatistic\" Name=\"GDP\" Value=\"4\" Global=\"1\"/>"
        "<Statistic ClassName=\"IntStatistic\" Name=\"GDP\" Value=\"9\"/>"
        "<Statistic ClassName=\"FavoriteStringStatistic\" Name=\"Guns\">"
        "<Counter Name=\"a\" Value=\"-4\"/><Counter Name=\"b\" Value=\"2\"/><Counter Name=\"b\" Value=\"7\"/>"
        "</Statistic></Statistics>");
    KernelLog log;
    StatisticManager manager;
    ASSERT_TRUE(manager.LoadFromXml(doc.get(), test::FirstElement(doc.get(), "Statistics").get()));
    EXPECT_TRUE(log.Contains("Error: StatisticManager: class 'Object' is no statistic, skipped"));
    EXPECT_TRUE(log.Contains("Error: StatisticManager: class 'Statistic' is no statistic, skipped"));
    StatisticManager::StatisticList all;
    manager.GetAllStatistics(all);
    ASSERT_EQ(2u, all.size());
    EXPECT_EQ(4, static_cast<IntStatistic*>(manager.FindStatistic(CStr("GDP")))->m_value);
    FavoriteStringStatistic* guns = static_cast<FavoriteStringStatistic*>(manager.FindStatistic(CStr("Guns")));
    EXPECT_EQ(0, guns->m_counters[CStr("a")]);
    EXPECT_EQ(2, guns->m_counters[CStr("b")]);
}

TEST_F(StatisticTest, StatisticsAreNotCloned)
{
    test::AssertRecorder asserts;
    IntStatistic s;
    // Cloning raises an assert whose expression is just 0, and returns null.
    EXPECT_EQ(nullptr, s.Clone());
    EXPECT_TRUE(asserts.Saw("0"));
    EXPECT_EQ(Statistic::GetStaticClass(), s.GetStatisticClass());
    ASSERT_TRUE(g_Kernel->FindClass(CStr("TimeStatistic")));
}

}  // namespace
