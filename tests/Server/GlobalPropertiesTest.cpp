/*
 * Checks how GlobalProperties reads its settings from a "Properties" element, and how its users
 * get them back. Each test loads a data file or a short text into its own object and then reads
 * the fields; loading twice into one object shows which values survive a second file. The kernel
 * log is captured where errors are expected, since a bad value is reported there and loading still
 * goes on. The last tests cover the lookup of the current difficulty level and a camera shake that
 * takes its limits from the loaded properties.
 */
#include "ServerTestSupport.h"

#include "Server/Objects/Base/GlobalProperties.h"
#include "core/CameraShake.h"
#include "core/XmlFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using test::KernelLog;

// Logged when a load has met errors. Its presence does not mean that the values were rejected.
const char kCritical[] = "Critical error, see log";

std::string DataFile(const char* name)
{
    return std::string(PV_TEST_DATA) + "/game/" + name;
}

// The root element is passed together with its document, as LoadFromXml takes both. A file that
// cannot be read ends only this helper, not the test that called it.
void LoadFile(GlobalProperties& properties, const std::string& path)
{
    ref_ptr<XmlDocument> doc(ReadXmlFile(path.c_str()));
    ASSERT_TRUE(doc);
    properties.LoadFromXml(doc.get(), test::FirstElement(doc.get(), "Properties").get());
}

void LoadText(GlobalProperties& properties, const std::string& text)
{
    ref_ptr<XmlDocument> doc = test::ParseXml(text);
    properties.LoadFromXml(doc.get(), test::FirstElement(doc.get(), "Properties").get());
}

TEST(GlobalProperties, TheStaticInstanceHoldsTheDefaultsFromTheStart)
{
    // Nothing in this test process loads g_GlobalProperties.
    EXPECT_STREQ("mask1", g_GlobalProperties.m_barmenModelName.c_str());
    EXPECT_FLOAT_EQ(60.0f, g_GlobalProperties.m_gameTimeMult);
    // In radians: 0.0436332 is 2.5 degrees, half of a 5 degree angle, as the field stores half of
    // the angle that a file gives.
    EXPECT_NEAR(0.0436332f, g_GlobalProperties.m_maxGroupingAngle, 1e-6f);
    EXPECT_EQ(0xFF00FF00u, g_GlobalProperties.m_colorFriend);
    EXPECT_EQ(13, g_GlobalProperties.m_izvratRepositoryMaxSize[0]);
    EXPECT_EQ(300, g_GlobalProperties.m_groundRepositorySize[1]);
    EXPECT_TRUE(g_GlobalProperties.m_difficultyLevels.empty());
}

TEST(GlobalProperties, AFileIsStoredInTheUnitsItsUsersRead)
{
    KernelLog log;
    GlobalProperties p;
    LoadFile(p, DataFile("properties.xml"));
    EXPECT_FALSE(log.Contains(kCritical));

    // Pairs rounded half to even; the belong list's separators and signs.
    EXPECT_EQ(13, p.m_izvratRepositoryMaxSize[0]);
    EXPECT_EQ(8, p.m_izvratRepositoryMaxSize[1]);
    EXPECT_EQ(2, p.m_groundRepositorySize[0]);
    EXPECT_EQ(300, p.m_groundRepositorySize[1]);
    EXPECT_EQ((GlobalProperties::BelongSet{1001, 1002, 1003, 1004}), p.m_belongs);
    EXPECT_FLOAT_EQ(30.0f, p.m_gameTimeMult);
    EXPECT_EQ(400, p.m_maxBurstTime);
    EXPECT_EQ(0, p.m_minBurstTime);  // negative: ignored
    EXPECT_STREQ("data/relationship.xml", p.m_relationshipPath.c_str());
    EXPECT_STREQ("", p.m_affixesPath.c_str());
    EXPECT_STREQ("барман", p.m_barmenModelName.c_str());
    // The field is in metres per second; 10 corresponds to 36 km/h in a file.
    EXPECT_NEAR(10.0f, p.m_maxSpeedWithNoFuel, 1e-4f);
    EXPECT_FALSE(p.m_vehiclesDropChests);
    EXPECT_FLOAT_EQ(40.0f, p.m_unlockRegion[0]);
    EXPECT_FLOAT_EQ(60.0f, p.m_unlockRegion[1]);
    EXPECT_EQ(0xFF12AB34u, p.m_colorEnemy);
    EXPECT_EQ(0xFF00FF00u, p.m_colorFriend);  // empty: kept
    // This differs from the speed without fuel, which keeps its earlier value when its group is
    // there without the attribute.
    EXPECT_FLOAT_EQ(0.0f, p.m_maxGroupingAngle);  // "Weapon" without the angle
    EXPECT_FLOAT_EQ(0.25f, p.m_timeOutForReAimGuns);
    EXPECT_FLOAT_EQ(300.0f, p.m_distanceFromPlayerToMoveout);  // no group

    ASSERT_EQ(2u, p.m_difficultyLevels.size());
    EXPECT_STREQ("Hard", p.m_difficultyLevels[1].m_name.c_str());
    EXPECT_FLOAT_EQ(1.5f, p.m_difficultyLevels[1].m_enemyWeaponCoeff);
    EXPECT_FLOAT_EQ(0.0f, p.m_difficultyLevels[1].m_enemyShootingDelay);
}

TEST(GlobalProperties, AnglesAndSpeedsAreConvertedOnlyWhenRead)
{
    GlobalProperties p;
    LoadText(p, "<Properties><Weapon MaxGroupingAngle=\"10\"/><Vehicles MaxSpeedWithNoFuel=\"72\"/>"
                "<DifficultyLevels><Level Name=\"x\"/></DifficultyLevels></Properties>");
    // 10 degrees are 0.174533 radians, and half of that is stored.
    EXPECT_NEAR(0.0872665f, p.m_maxGroupingAngle, 1e-6f);
    // 72 km/h divided by 3.6 is 20 m/s.
    EXPECT_NEAR(20.0f, p.m_maxSpeedWithNoFuel, 1e-4f);
    // A second file without the speed keeps the m/s value as it is.
    LoadText(p, "<Properties><Vehicles/><DifficultyLevels><Level Name=\"x\"/></DifficultyLevels></Properties>");
    // Converting the kept value again would give 20 / 3.6, about 5.56.
    EXPECT_NEAR(20.0f, p.m_maxSpeedWithNoFuel, 1e-4f);
}

TEST(GlobalProperties, ValuesOutOfRangeEndInTheCriticalError)
{
    // Each row holds one value outside its range and the exact log line expected for it, with the
    // value printed to three decimals.
    struct Row
    {
        const char* groups;
        const char* line;
    } rows[] = {
        {"<DynamicQuest ProbabilityToGenerateDynamicQuestInTown=\"1.5\"/>",
         "Error: invalid ProbabilityToGenerateDynamicQuestInTown in GlobalProperties: 1.500"},
        {"<DifficultyLevels><Level Name=\"a\" EnemyWeaponCoeff=\"-0.25\"/></DifficultyLevels>",
         "Error: invalid EnemyWeaponCoeff in GlobalProperties: -0.250"},
        {"<DifficultyLevels><Level Name=\"a\" EnemyShootingDelay=\"3.5\"/></DifficultyLevels>",
         "Error: invalid EnemyShootingDelay in GlobalProperties: 3.500"},
    };
    for (const Row& row : rows)
    {
        KernelLog log;
        GlobalProperties p;
        // The extra level gives the first row a difficulty level, so that its critical error comes
        // from the probability and not from missing levels.
        LoadText(p, std::string("<Properties>") + row.groups +
                        "<DifficultyLevels><Level Name=\"ok\"/></DifficultyLevels></Properties>");
        EXPECT_TRUE(log.Contains(row.line)) << row.line;
        EXPECT_TRUE(log.Contains(kCritical)) << row.line;
    }
    // The failing level is kept all the same.
    GlobalProperties p;
    LoadText(p, "<Properties><DifficultyLevels><Level Name=\"a\" EnemyWeaponCoeff=\"-1\"/>"
                "</DifficultyLevels></Properties>");
    ASSERT_EQ(1u, p.m_difficultyLevels.size());
    // The value is stored as read, not clamped to the nearest valid one.
    EXPECT_FLOAT_EQ(-1.0f, p.m_difficultyLevels[0].m_enemyWeaponCoeff);
}

TEST(GlobalProperties, NoDifficultyLevelsLeavesAZeroRecord)
{
    test::GameHost host;
    // Index 1 points past the empty list, so the lookup has to fall back to a record with an empty
    // name and zero coefficients.
    host.difficulty = 1;
    KernelLog log;
    GlobalProperties p;
    LoadText(p, "<Properties><Mult GameTimeMult=\"2\"/></Properties>");
    EXPECT_TRUE(log.Contains("Error: no difficulty levels in GlobalProperties"));
    EXPECT_TRUE(log.Contains(kCritical));
    // The multiplier is still read, although the same load ends in the critical error.
    EXPECT_FLOAT_EQ(2.0f, p.m_gameTimeMult);
    const DifficultyLevel& level = p.GetDifficultyLevel();
    EXPECT_STREQ("", level.m_name.c_str());
    EXPECT_FLOAT_EQ(0.0f, level.m_enemyWeaponCoeff);
    EXPECT_FLOAT_EQ(0.0f, level.m_enemyShootingDelay);
}

TEST(GlobalProperties, TheDifficultyIndexIsClampedToTheLevelsRead)
{
    GlobalProperties p;
    LoadFile(p, DataFile("properties.xml"));
    {
        // Without an application the difficulty is 0.
        EXPECT_STREQ("Easy", p.GetDifficultyLevel().m_name.c_str());
    }
    test::GameHost host;
    // The file has two levels, Easy at 0 and Hard at 1. An index of -3 is raised to 0 and 7 is
    // lowered to 1.
    struct Row
    {
        int index;
        const char* name;
    } rows[] = {{-3, "Easy"}, {0, "Easy"}, {1, "Hard"}, {7, "Hard"}};
    for (const Row& row : rows)
    {
        host.difficulty = row.index;
        // The host counts how often it is asked. One lookup must ask exactly once, which also
        // shows that the difficulty is read anew each time and not remembered.
        int asked = host.difficultyAsked;
        EXPECT_STREQ(row.name, p.GetDifficultyLevel().m_name.c_str()) << row.index;
        EXPECT_EQ(asked + 1, host.difficultyAsked);
    }
}

TEST(GlobalProperties, AFilesLevelsReplaceTheEarlierOnes)
{
    GlobalProperties p;
    LoadFile(p, DataFile("properties.xml"));
    LoadText(p, "<Properties><DifficultyLevels><Level Name=\"Only\"/></DifficultyLevels></Properties>");
    // The file brought two levels, so a count of 1 shows that the list was replaced and not
    // appended to.
    ASSERT_EQ(1u, p.m_difficultyLevels.size());
    EXPECT_STREQ("Only", p.m_difficultyLevels[0].m_name.c_str());
    EXPECT_EQ(0xFF12AB34u, p.m_colorEnemy);  // no group this time: kept
}

// Fixed time and amplitudes in place of the kernel's timer.
class StillInputs : public CameraShakeInputs
{
public:
    // The same time on each call keeps the test independent of the real clock.
    unsigned GetTime() override { return 5000; }
    float GetLinearAmplitude() override { return 1.0f; }
    float GetAngleAmplitude() override { return 0.3f; }
};

TEST(GlobalProperties, ACameraShakeReadsTheFilesStrengthAndDuration)
{
    GlobalProperties p;
    LoadFile(p, DataFile("properties.xml"));
    // The shake is given pointers to the properties, the camera and the inputs, so all three are
    // declared before it and outlive it.
    StillInputs inputs;
    CVector camera(0, 0, 0);
    CameraShake shake(&p, &camera, &inputs);
    shake.Start(CVector(1, 0, 0), 10.0f, 25.0f);  // half of MaxShakeDamage 50
    EXPECT_FLOAT_EQ(0.5f, shake.m_strength);
    EXPECT_EQ(2000, shake.m_duration);  // ShakeDamageToDurationCoeff 4 s at full strength
    // 80 / 50 would be 1.6, but the strength stops at 1, so the duration stops at the full 4000
    // ms.
    shake.Start(CVector(1, 0, 0), 10.0f, 80.0f);
    EXPECT_FLOAT_EQ(1.0f, shake.m_strength);
    EXPECT_EQ(4000, shake.m_duration);
}

}  // namespace
