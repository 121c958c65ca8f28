// Gun prototypes and the gun's data: keys and their defaults, firing and
// damage types, pitch stops and fire points from the models, turning
// limits, properties, script bindings and the run-time keys.
#include "GunTestSupport.h"

#include "core/XmlFile.h"
#include "script/ScriptServer.h"
#include "script/funcStack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::TestLauncher;

// The file is read in the constructor, so the prototypes are there before a test body starts.
// Messages logged during that reading are already past by then, which is why the log tests use the
// other fixture.
class GunPrototypeTest : public test::GunLevelTest
{
protected:
    GunPrototypeTest() { LoadGunFile("guns.xml"); }
};

// The log and the assertions from before the file is read.
class GunPrototypeLogTest : public test::GunLevelTest
{
protected:
    // Nothing is loaded here: each test calls LoadGunFile itself, once both recorders are
    // listening, and so sees what the reading logs and asserts.
    test::KernelLog log;
    test::AssertRecorder asserts;
};

// A name's position in the array is its numeric value, so the order of both arrays is part of what
// is tested. The lookup is case-sensitive, and an unknown name gives the table's size: 13 for
// firing types, 4 for damage types. The way back answers an empty string for a value past the end
// (13) or below zero (-1).
TEST(GunNameTables, FiringAndDamageTypesByNameAndValue)
{
    const char* firing[] = {"MachineGun", "Cannon", "ShotGun", "Laser",  "Plasma", "Rocket", "Artillery",
                            "Thunderbolt", "Mine",  "Nail",    "Turbo", "Oil",    "Smoke"};
    for (int i = 0; i < 13; ++i)
    {
        EXPECT_EQ(i, StrToFiringType(CStr(firing[i])));
        EXPECT_STREQ(firing[i], FiringTypeToStr(i).c_str());
    }
    EXPECT_EQ(13, StrToFiringType(CStr("machinegun")));
    EXPECT_STREQ("", FiringTypeToStr(13).c_str());
    const char* damage[] = {"PIERCING", "BLAST", "ENERGY", "WATER"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(i, StrToDamageType(CStr(damage[i])));
        EXPECT_STREQ(damage[i], DamageTypeToStr(i).c_str());
    }
    EXPECT_EQ(4, StrToDamageType(CStr("Piercing")));
    EXPECT_STREQ("", DamageTypeToStr(-1).c_str());
}

// An entry that leaves its keys out must still give a usable gun: first firing and damage type, 1
// for damage, rate and range, 20 shells a charge. An id of -1 means that no shell or blast wave
// prototype is set.
TEST_F(GunPrototypeTest, KeysWithoutValuesTakeTheirDefaults)
{
    const GunPrototypeInfo* info = GunInfo("gun_machinegun");
    ASSERT_TRUE(info);
    EXPECT_EQ(0, info->m_firingType);
    EXPECT_EQ(0, info->m_damageType);
    EXPECT_FLOAT_EQ(1.0f, info->m_damage);
    EXPECT_FLOAT_EQ(1.0f, info->m_firingRate);
    EXPECT_FLOAT_EQ(1.0f, info->m_firingRange);
    EXPECT_STREQ("BIG", info->m_explosionType.c_str());
    EXPECT_TRUE(info->m_withCharging);
    EXPECT_EQ(20, info->m_chargeSize);
    EXPECT_FLOAT_EQ(1.0f, info->m_rechargingTime);
    // Half a turn a second, in radians.
    EXPECT_FLOAT_EQ(3.1415927f, info->m_turningSpeed);
    // No pool size: 12 shells and no pool limit.
    EXPECT_EQ(12, info->m_shellsPoolSize);
    EXPECT_FALSE(info->m_withShellsPoolLimit);
    EXPECT_STREQ("plaingunGun", info->m_barrelModelName.c_str());
    EXPECT_EQ(-1, info->m_bulletPrototypeId);
    EXPECT_EQ(-1, info->m_blastWavePrototypeId);
    EXPECT_FALSE(info->IsRapidFire());
}

TEST_F(GunPrototypeTest, KeysThatOverrideOrAreRefused)
{
    // An explicit pool limit wins over the missing pool size.
    EXPECT_TRUE(GunInfo("gun_cannon")->m_withShellsPoolLimit);
    // The limit flag and the count are separate: the gun is limited, yet its count is still the
    // default 12 because no size was given.
    EXPECT_EQ(12, GunInfo("gun_cannon")->m_shellsPoolSize);
    // A negative charge size is ignored, a negative pool size is missing.
    EXPECT_EQ(20, GunInfo("gun_shotgun")->m_chargeSize);
    // A negative size is treated like a missing one in both respects: the count becomes 12 and the
    // limit stays off.
    EXPECT_EQ(12, GunInfo("gun_shotgun")->m_shellsPoolSize);
    EXPECT_FALSE(GunInfo("gun_shotgun")->m_withShellsPoolLimit);
    // The turning speed is stored in radians: 90 degrees a second becomes about 1.5708.
    EXPECT_FLOAT_EQ(90 * 0.017453292f, GunInfo("gun_thunderbolt")->m_turningSpeed);
    EXPECT_EQ(2, GunInfo("gun_plasma")->m_damageType);
    EXPECT_TRUE(GunInfo("gun_rocket")->IsRapidFire());
    // Listed in the order of the firing types, so the index is also the expected type; moving a
    // name breaks the check.
    const char* names[] = {"gun_machinegun", "gun_cannon", "gun_shotgun", "gun_laser", "gun_plasma",
                           "gun_rocket",     "gun_artillery", "gun_thunderbolt", "gun_mine", "gun_nail",
                           "gun_turbo",      "gun_oil",    "gun_smoke"};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(i, GunInfo(names[i])->m_firingType) << names[i];
}

// A wrong name in the data is no reason to stop: a warning is logged, no assertion is raised and
// the prototype stays usable. The stored values, 13 and 4, are one past the last valid type, so
// they match no real type. An unknown blast wave leaves the id at -1.
TEST_F(GunPrototypeLogTest, UnknownNamesAreLoggedAndTakeTheirOutOfTableValue)
{
    LoadGunFile("guns.xml");
    EXPECT_TRUE(asserts.expressions().empty());
    EXPECT_EQ(13, GunInfo("gun_lowercase")->m_firingType);
    EXPECT_TRUE(log.Contains("Warning: Unknown firing type: 'machinegun' for "));
    EXPECT_TRUE(log.Contains("name = 'gun_lowercase'"));
    EXPECT_EQ(4, GunInfo("gun_laser")->m_damageType);
    EXPECT_TRUE(log.Contains("Warning: Unknown damage type: 'ACID' for "));
    EXPECT_EQ(-1, GunInfo("gun_artillery")->m_blastWavePrototypeId);
    EXPECT_TRUE(log.Contains("Unknown blastwave prototype no_such_wave"));
    // The gun without a blast wave makes none.
    EXPECT_EQ(nullptr, GunInfo("gun_artillery")->CreateBlastWave(CVector(1, 2, 3), -1));
}

// Unlike an unknown firing type, damage type or blast wave, a shell prototype that can't be found
// raises an assertion besides the log entry.
TEST_F(GunPrototypeLogTest, AnInvalidShellPrototypeIsTheCriticalError)
{
    LoadGunFile("bad_shell.xml");
    EXPECT_TRUE(log.Contains("Error: shell prototype 'no_such_shell' is invalid for 'gun_bad_shell'"));
    EXPECT_TRUE(asserts.Saw("!\"Critical error, see log\""));
}

TEST_F(GunPrototypeTest, PitchStopsFromTheFileOrTheModel)
{
    // -200 degrees lies beyond half a turn; 170 is kept.
    EXPECT_FLOAT_EQ(-1.0461504f, GunInfo("gun_plasma")->m_lowStop);
    EXPECT_NEAR(2.9670597f, GunInfo("gun_plasma")->m_highStop, 1e-6f);
    // A load point without limits gives the fallback both ways.
    EXPECT_FLOAT_EQ(-1.0461504f, GunInfo("gun_machinegun")->m_lowStop);
    EXPECT_FLOAT_EQ(1.0461504f, GunInfo("gun_machinegun")->m_highStop);
    // -10 and 30 degrees become about -0.1745 and 0.5236 radians; the pitch test in GunTest.cpp
    // runs against this high stop.
    EXPECT_NEAR(-10 * 0.017453292f, GunInfo("gun_timeline")->m_lowStop, 1e-6f);
    EXPECT_NEAR(30 * 0.017453292f, GunInfo("gun_timeline")->m_highStop, 1e-6f);
}

// Fire points are collected by number until one is missing, so a point numbered after a gap is not
// used. A model with none still gets one identity matrix, so the list is not empty and a shot has
// a place to start from.
TEST_F(GunPrototypeTest, FirePointsStopAtTheFirstMissingNumber)
{
    const GunPrototypeInfo* barrels = GunInfo("gun_timeline");
    ASSERT_EQ(2u, barrels->m_firePoints.size());
    // Row 3 of the matrix holds the translation. The two points lie at x = -0.2 and 0.2, that is
    // 0.4 apart.
    EXPECT_NEAR(-0.2f, barrels->m_firePoints[0].m[3][0], 1e-6f);
    EXPECT_NEAR(0.2f, barrels->m_firePoints[1].m[3][0], 1e-6f);
    EXPECT_NEAR(1.0f, barrels->m_firePoints[1].m[3][2], 1e-6f);
    const GunPrototypeInfo* plain = GunInfo("gun_machinegun");
    ASSERT_EQ(1u, plain->m_firePoints.size());
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(r == c ? 1.0f : 0.0f, plain->m_firePoints[0].m[r][c]);
}

// A new gun starts with a full charge of 3 and the prototype's pool of 5. Two values are markers
// rather than measurements: a yaw of 1000000 lies outside any partial stop range until the gun is
// first turned, and 1000 seconds since the last shot makes the first shot due at once.
TEST_F(GunPrototypeTest, ANewGunTakesItsPrototypesValues)
{
    TestLauncher* gun = MakeGun("gun_timeline");
    ASSERT_TRUE(gun);
    EXPECT_FLOAT_EQ(10.0f, gun->GetDamage());
    EXPECT_EQ(3, gun->GetChargeSize());
    EXPECT_EQ(3u, gun->GetShellsInCurrentCharge());
    EXPECT_EQ(5u, gun->GetShellsInPool());
    EXPECT_EQ(-1, gun->GetTargetId());
    EXPECT_FLOAT_EQ(1000000.0f, gun->GetCurrentYaw());
    EXPECT_FLOAT_EQ(1000.0f, gun->GetTimeSinceLastShot());
    EXPECT_EQ(2, gun->GetNumFirePoints());
    ASSERT_TRUE(gun->GetBarrel());
    // The barrel is a child node of the gun's node, so it follows the body, and its name is built
    // from the parent's name plus "Brl".
    EXPECT_EQ(gun->GetNode(), gun->GetBarrel()->GetParent());
    EXPECT_STREQ((gun->GetNode()->GetName() + "Brl").c_str(), gun->GetBarrel()->GetName().c_str());
    // The barrel sits on the body's "LP_GUN".
    EXPECT_NEAR(0.5f, gun->GetBarrel()->GetPosition().y, 1e-6f);
}

// The body's geometry can include the barrel only if the barrel keeps its pitch. A pitching gun
// therefore has one geometry, the body's, and a fixed one has two.
TEST_F(GunPrototypeTest, ABarrelThatNeverPitchesCollidesWithTheGun)
{
    TestLauncher* pitching = MakeGun("gun_timeline");
    TestLauncher* fixed = MakeGun("gun_fixed");
    ASSERT_TRUE(pitching && fixed);
    EXPECT_EQ(1, pitching->GetGeomCount());
    ASSERT_EQ(2, fixed->GetGeomCount()) << "the barrel's box joins the body's";
    // Moved by the load point: 0.5 up.
    EXPECT_NEAR(0.5f, fixed->GetGeomInfos()[1].m_position.y - GunInfo("gun_fixed")->m_geomInfos[0].m_position.y,
                1e-5f);
    // The step is run again on a finished gun. If it added the barrel's box each time, the count
    // would now be 3.
    fixed->PostLoadStep2();
    EXPECT_EQ(2, fixed->GetGeomCount()) << "once only";
}

// The low stop is held between -3.1425927 and 0, the high stop between 0 and 3.1425927, which is
// half a turn plus 0.001. So -4 and 4 become a full circle, and a low stop of 0.5, being on the
// wrong side, becomes 0. Other tests pass -4 and 4 to lift the yaw limits.
TEST_F(GunPrototypeTest, StopAnglesAreClampedToTheirSides)
{
    struct Case
    {
        float low, high, wantLow, wantHigh;
    } cases[] = {
        {-4, 4, -3.1425927f, 3.1425927f},
        {0.5f, -0.5f, 0, 0},
        {-1, 2, -1, 2},
    };
    TestLauncher* gun = MakeGun("gun_machinegun");
    ASSERT_TRUE(gun);
    for (const Case& c : cases)
    {
        gun->SetStopAngles(c.low, c.high);
        EXPECT_FLOAT_EQ(c.wantLow, gun->GetYawLowStop());
        EXPECT_FLOAT_EQ(c.wantHigh, gun->GetYawHighStop());
    }
}

// The ids are written out as numbers because callers may address a property by number alone. For
// each one the default comes from the prototype, then a new value is set and read back from the
// gun.
TEST_F(GunPrototypeTest, PropertiesByNameReadWriteAndDefault)
{
    TestLauncher* gun = MakeGun("gun_timeline");
    ASSERT_TRUE(gun);
    struct Case
    {
        const char* name;
        int id;
        float value, defaultValue;
    } cases[] = {
        {"Damage", 28, 4.5f, 10},       {"FiringRate", 29, 120, 60}, {"FiringRange", 30, 75, 50},
        {"ChargeSize", 34, 7, 3},       {"ReChargingTime", 35, 2.5f, 2}, {"ShellsInPool", 36, 9, 5},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.id, gun->GetPropertyId(c.name)) << c.name;
        AIParam value;
        ASSERT_TRUE(gun->GetDefaultPropertyValueById(c.id, value));
        EXPECT_FLOAT_EQ(c.defaultValue, value.AsFloat()) << c.name;
        // Values travel as floats even for whole counts such as ChargeSize and ShellsInPool.
        AIParam set;
        set.SetFloat(c.value);
        ASSERT_TRUE(gun->SetPropertyById(c.id, set));
        ASSERT_TRUE(gun->GetPropertyValueById(c.id, value));
        EXPECT_FLOAT_EQ(c.value, value.AsFloat()) << c.name;
    }
    // The property and the ordinary getter must show the same member, or scripts and game code
    // would see different charges.
    EXPECT_EQ(7, gun->GetChargeSize());
    EXPECT_EQ(9u, gun->GetShellsInPool());
}

// The pool is an unsigned count, so a stored -1 would turn into a huge supply of shells. The
// setter returns false, logs a warning and leaves the 5 shells as they were.
TEST_F(GunPrototypeTest, ANegativePoolIsRefusedAndLogged)
{
    TestLauncher* gun = MakeGun("gun_timeline");
    ASSERT_TRUE(gun);
    test::KernelLog log;
    AIParam minusOne;
    minusOne.SetFloat(-1);
    EXPECT_FALSE(gun->SetPropertyById(36, minusOne));
    EXPECT_EQ(5u, gun->GetShellsInPool());
    EXPECT_TRUE(log.Contains("Warning: negative shells in pool -1 refused for TestLauncher id = "));
}

TEST_F(GunPrototypeTest, TheSixBindingsFromLua)
{
    TestLauncher* gun = MakeGun("gun_timeline");
    ASSERT_TRUE(gun);
    // The script finds the gun by this global name, so it has to be registered before the string
    // runs.
    g_Kernel->RegisterObject(gun, CStr("testGun"));
    ScriptServer* scripts = g_Kernel->GetScriptServer();
    // The script joins five readings into one string. A charge of 1000 is cut to the charge size,
    // 3; a charge of 1 is taken; a pool of -1 is refused and leaves 5; 42 is taken; and charge
    // state 7 is stored as it is. That gives "3,1,5,42,7".
    ASSERT_EQ(0, scripts->ExecuteString("local g = GET_GLOBAL_OBJECT('testGun')\n"
                                        "g:SetShellsInCurrentCharge(1000)\n"
                                        "local charge = g:GetShellsInCurrentCharge()\n"
                                        "g:SetShellsInCurrentCharge(1)\n"
                                        "g:SetShellsInPool(-1)\n"
                                        "local pool = g:GetShellsInPool()\n"
                                        "g:SetShellsInPool(42)\n"
                                        "g:SetChargeState(7)\n"
                                        "gunResult = charge .. ',' .. g:GetShellsInCurrentCharge() .. ',' .. pool"
                                        " .. ',' .. g:GetShellsInPool() .. ',' .. g:GetChargeState()\n"
                                        "function gunText() return gunResult end",
                                        "test"));
    FuncStack stack;
    // Running the string only stores the result in a global; gunText is then called to hand it
    // back as the one return value.
    ASSERT_EQ(0, scripts->CallFunction("gunText", stack, 1));
    EXPECT_STREQ("3,1,5,42,7", stack.NextOutArg().GetString());
    // The name is taken out again so that it does not outlive this test's gun in the kernel.
    g_Kernel->UnregisterObject(CStr("testGun"));
}

// The first gun is moved off its starting values, saved, loaded into an untouched copy and saved
// again. If a changed value were written but not read back, the copy would save its own starting
// value and the texts would differ.
TEST_F(GunPrototypeTest, RunTimeKeysRoundTrip)
{
    TestLauncher* gun = MakeGun("gun_timeline");
    TestLauncher* copy = MakeGun("gun_timeline");
    ASSERT_TRUE(gun && copy);
    gun->SetTargetId(77);
    gun->SetShellsInCurrentCharge(2);
    gun->SetShellsInPool(4);
    gun->SetStopAngles(-3.2f, 3.2f);
    gun->TurnToPoint(CVector(3, 4, 10), 0.05f);
    // The shot comes after the turn, which puts the yaw inside the limits, and before the charge
    // state is set to 1, since a recharging gun does not fire.
    ASSERT_TRUE(gun->SetFiring(true));
    gun->SetChargeState(1);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> first(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
    ASSERT_TRUE(gun->SaveRuntimeToXML(doc.get(), first.get()));
    EXPECT_STREQ("77", first->GetAttribute("TargetId"));
    // One shot was fired, so the index has moved on from fire point 0 to 1.
    EXPECT_STREQ("1", first->GetAttribute("CurBarrelNum"));
    EXPECT_STREQ("1", first->GetAttribute("IsFiring"));
    ASSERT_TRUE(first->GetAttribute("BarrelNodeRotation"));
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), first.get()));
    ref_ptr<XmlNode> second(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
    ASSERT_TRUE(copy->SaveRuntimeToXML(doc.get(), second.get()));
    for (const char* key : {"TargetId", "CurBarrelNum", "BarrelNodeRotation", "ChargeState", "CurrentReChargingTime",
                            "ShellsInCurrentCharge", "ShellsInPool", "IsFiring", "WasShot", "JustShot"})
        EXPECT_STREQ(first->GetAttribute(key), second->GetAttribute(key)) << key;
}

// A bad value costs only its own key: the load still succeeds and the gun keeps its 5 shells and
// barrel 0. A charge that is too large is treated differently: it is cut from 1000 to 3 instead of
// being ignored.
TEST_F(GunPrototypeTest, SavedCountsOutOfRangeAreIgnored)
{
    TestLauncher* gun = MakeGun("gun_timeline");
    ASSERT_TRUE(gun);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> state(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
    state->SetAttribute("ShellsInPool", "-1");
    state->SetAttribute("CurBarrelNum", "x");
    state->SetAttribute("ShellsInCurrentCharge", "1000");
    ASSERT_TRUE(gun->LoadRuntimeFromXML(doc.get(), state.get()));
    EXPECT_EQ(5u, gun->GetShellsInPool());
    EXPECT_EQ(0u, gun->GetCurBarrelNum());
    // A saved charge is cut to the charge size.
    EXPECT_EQ(3u, gun->GetShellsInCurrentCharge());
}

// Saved keys that are not numbers of their kind keep the gun's values: a
// target id that wraps or is empty, a recharge time or a barrel rotation
// that is not finite. Any whole charge state is taken, as a script may
// store any.
TEST_F(GunPrototypeTest, SavedIdsTimesAndRotationsThatAreNoNumbersKeepTheGunsValues)
{
    // A true in the last column means the gun must keep its own value. 4294967296 is 2 to the
    // 32nd, which would become 0 if cut to 32 bits. "0 0 0" is one number short of a quaternion,
    // while "0 0.6 0 0.8" is a valid one of length 1 (0.36 + 0.64).
    const struct
    {
        const char* key;
        const char* text;
        bool kept;
    } rows[] = {{"TargetId", "4294967296", true},         {"TargetId", "", true},
                {"TargetId", "12", false},                {"CurrentReChargingTime", "nan", true},
                {"CurrentReChargingTime", "1.5", false},  {"BarrelNodeRotation", "0 nan 0 1", true},
                {"BarrelNodeRotation", "0 0 0", true},    {"BarrelNodeRotation", "0 0.6 0 0.8", false},
                {"ChargeState", "once", true},            {"ChargeState", "7", false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.key) + "=" + row.text);
        // Each row gets a new gun, so a value accepted in one row can't pass for a kept one in the
        // next.
        TestLauncher* gun = MakeGun("gun_timeline");
        ASSERT_TRUE(gun);
        ASSERT_TRUE(gun->GetBarrel());
        const Quaternion before = gun->GetBarrel()->GetRotation();
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> state(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
        state->SetAttribute(row.key, row.text);
        ASSERT_TRUE(gun->LoadRuntimeFromXML(doc.get(), state.get()));
        const Quaternion after = gun->GetBarrel()->GetRotation();
        // Compared without a tolerance: a refused rotation must leave the barrel untouched, not
        // merely close to where it was.
        const bool rotationKept =
            after.x == before.x && after.y == before.y && after.z == before.z && after.w == before.w;
        const std::string key = row.key;
        // The kept values are those of a new gun: target -1, recharge time 0 and charge state 0.
        if (key == "TargetId")
            EXPECT_EQ(row.kept ? -1 : 12, gun->GetTargetId());
        else if (key == "CurrentReChargingTime")
            EXPECT_FLOAT_EQ(row.kept ? 0.0f : 1.5f, gun->GetCurrentReChargingTime());
        else if (key == "BarrelNodeRotation")
            EXPECT_EQ(row.kept, rotationKept);
        else
            EXPECT_EQ(row.kept ? 0 : 7, gun->GetChargeState());
    }
}

}  // namespace
