// The game server's tables: the class table's names and bindings, class
// ids in the order of the bound entries, the intersection counters, and
// the prototype-info table compared case for case.
#include "ServerFixture.h"

#include "Server/Objects/Base/PrototypeInfo.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Monsters/BossArmPrototypeInfo.h"
#include "Server/Objects/Ware.h"
#include "core/Kernel.h"
#include "core/rtClass.h"

#include <cstring>

namespace {

using test::ServerTest;

// The class names in their registration order, written out from the list
// of the game classes.
const char* const kClassNames[] = {
    "Obj", "Trigger", "ObjContainer", "TimeStatistic", "IntStatistic", "FloatStatistic", "FavoriteStringStatistic",
    "IntIntRatioStatistic", "Player", "PhysicObj", "SimplePhysicObj", "BreakableObject", "DummyObject",
    "VehicleSplinter", "ParticleSplinter", "ComplexPhysicObj", "ComplexPhysicObjPartDescription",
    "AnimatedComplexPhysicObj", "PhysicBody", "SimplePhysicBody", "SphericBody", "BoxyBody", "VehiclePart",
    "CompoundVehiclePart", "Wheel", "Vehicle", "ArticulatedVehicle", "Gun", "Shell", "CompoundGun", "Bullet",
    "BulletLauncher", "Rocket", "RocketLauncher", "RocketVolleyLauncher", "PlasmaBunch", "PlasmaBunchLauncher",
    "MortarShell", "Mortar", "MortarVolleyLauncher", "ThunderboltLauncher", "Mine", "MinePusher", "LocationPusher",
    "EngineOilLocation", "TurboAccelerationPusher", "ObjPrefab", "Barricade", "Chassis", "Cabin", "Basket",
    "InfectionZone", "InfectionTeam", "InfectionLair", "Location", "StaticAutoGun", "Settlement", "Town",
    "Building", "Workshop", "Bar", "Npc", "Lair", "Team", "CaravanTeam", "VagabondTeam", "SgNodeObj", "LightObj",
    "DynamicQuest", "DynamicQuestDestroy", "DynamicQuestReach", "DynamicQuestConvoy", "DynamicQuestPeace",
    "DynamicQuestHunt", "DynamicScene", "AIManager", "DecisionMatrix", "QuestStateManager", "GeomObj",
    "JointedObj", "CompositeObj", "PhysicUnit", "GeomRepository", "IzvratRepository", "Ware", "BlastWave",
    "BossMetalArm", "BossMetalArmLoad", "Boss02", "Boss02Arm", "Boss03", "Boss03Part", "Boss04", "Boss04Part",
    "Boss04Station", "Boss04StationPart", "Boss04Drone", "Submarine", "VehicleRecollection",
    "TeamTacticWithRoles", "VehicleRoleMeat", "VehicleRoleSniper", "VehicleRoleOppressor", "VehicleRoleBarrier",
    "VehicleRolePendulum", "VehicleRoleCoward", "VehicleRoleCheater", "NPCMotionController", "CinematicMover",
    "Static2DPath", "Gadget", "Formation",
};

// The names are compared by position with a list written out by hand, so a class added, dropped or
// moved in the server's table must change in kClassNames at the same place.
TEST_F(ServerTest, TheClassTableHoldsTheGameClassesInOrderEachBoundToItsOwnRecord)
{
    int count = 0;
    const ServerClassEntry* table = GetServerClassTable(count);
    // Fatal, because the loop below indexes kClassNames up to the table's own count, and a longer
    // table would read past the array.
    ASSERT_EQ(112, count);
    static_assert(sizeof kClassNames / sizeof kClassNames[0] == 112, "112 classes");
    int bound = 0;
    for (int i = 0; i < count; ++i)
    {
        EXPECT_STREQ(kClassNames[i], table[i].name) << i;
        // An entry may carry no record function. It is passed over here instead of being called
        // through null, and the comparison of bound with count after the loop reports it.
        if (!table[i].record)
            continue;
        ++bound;
        rtClass* record = table[i].record();
        EXPECT_STREQ(table[i].name, record->m_name);
        // Compared by address: another record registered under the same name would pass the name
        // check above but fail here.
        EXPECT_EQ(record, g_Kernel->FindClass(CStr(table[i].name))) << "registered";
    }
    EXPECT_EQ(count, bound) << "every class of the list exists and is bound";
}

// Test classes whose ids the table decides.
rtClass* NoBase() { return nullptr; }
// The records have static storage and the functions below hand out their addresses, so the
// registration and the checks work on the same objects.
rtClass g_first = {"ServerTableFirst", 0, nullptr, &NoBase, -1, nullptr, 0};
rtClass g_second = {"ServerTableSecond", 0, nullptr, &NoBase, -1, nullptr, 0};
rtClass g_third = {"ServerTableThird", 0, nullptr, &NoBase, -1, nullptr, 0};
rtClass* First() { return &g_first; }
rtClass* Second() { return &g_second; }
rtClass* Third() { return &g_third; }

// If Third gets id n, First must get n + 1 and Second n + 2: the entry with a null record between
// Third and First uses up no id, and the second mention of Third gives it no new one.
TEST_F(ServerTest, ClassIdsFollowTheBoundEntriesAndUnboundOnesAreSkipped)
{
    // The entries stand in another order than the records above, so ids handed out in the order of
    // declaration would fail the checks.
    const ServerClassEntry table[] = {
        {"ServerTableThird", &Third}, {"ServerTableMissing", nullptr}, {"ServerTableFirst", &First},
        {"ServerTableSecond", &Second}, {"ServerTableThird", &Third},
    };
    // Created before the registration, so that an assertion raised by the repeated Third entry is
    // caught and can be checked.
    test::AssertRecorder asserts;
    RegisterClassTable(table, 5);
    EXPECT_TRUE(asserts.expressions().empty()) << "a record entered before is kept";
    // The checks compare ids with each other, since the absolute values depend on how many classes
    // were registered earlier.
    EXPECT_EQ(g_first.m_classId, g_third.m_classId + 1);
    EXPECT_EQ(g_second.m_classId, g_first.m_classId + 1);
    EXPECT_EQ(nullptr, g_Kernel->FindClass(CStr("ServerTableMissing")));
    const int third = g_third.m_classId;
    RegisterClassTable(table, 5);
    EXPECT_EQ(third, g_third.m_classId) << "registering again changes no id";
    // Takes the three records out of the kernel again, so that they do not stay registered for
    // later tests.
    for (rtClass* record : {&g_first, &g_second, &g_third})
        g_Kernel->UnregisterClass(record);
}

TEST_F(ServerTest, ClassRegistrationMakesTheFourIntersectionCounters)
{
    NameIndexRegistry counters;
    host.counters = &counters;
    // One of the four names exists beforehand with the value 99. Registration must take over that
    // entry and set it back to 0.
    const uint32_t stale = counters.FindOrAdd(CStr("objects checked for intersection"));
    counters.GetCounter(stale)->value = 99;
    RegisterServerClasses();
    for (const char* name : {"GetIntersectedObjects() calls", "objects checked for intersection",
                             "intersecting objects of them", "objects satisfied intersection"})
    {
        StatCounter* counter = counters.Find(CStr(name));
        ASSERT_NE(nullptr, counter) << name;
        EXPECT_EQ(1, counter->kind) << name;
        EXPECT_EQ(0u, counter->value) << name;
    }
    // Four and not five: the counter added beforehand was reused and not doubled.
    EXPECT_EQ(4u, counters.GetCount());
    // The local registry ends with this test body, so the host goes back to its own counters
    // first.
    host.counters = &host.ownCounters;
}

// Answers a plain description; counts how often it was asked.
int g_fakeInfos = 0;
// The count tells an info made here from one made by the table's own factory. The caller deletes
// the result.
PrototypeInfo* NewFakeInfo()
{
    ++g_fakeInfos;
    return new PrototypeInfo;
}

TEST_F(ServerTest, PrototypeInfosAreMadeByExactClassNameFromTheBoundFactory)
{
    int count = 0;
    const PrototypeInfoEntry* table = GetPrototypeInfoTable(count);
    // Fatal, because the checks below read entries 96 and 97.
    ASSERT_EQ(98, count);
    EXPECT_STREQ("Vehicle", table[0].name);
    EXPECT_STREQ("QuestItem", table[96].name);
    EXPECT_STREQ("BossArm", table[97].name);

    // Binding returns the factory it replaces. It is kept so that the end of the test can put it
    // back; otherwise later tests would get plain infos for "Vehicle".
    PrototypeInfoFactory previous = BindPrototypeInfo("Vehicle", &NewFakeInfo);
    // An unknown name returns null and adds no entry, which the "NoSuchClass" row below confirms.
    EXPECT_EQ(nullptr, BindPrototypeInfo("NoSuchClass", &NewFakeInfo));
    g_fakeInfos = 0;
    struct Row
    {
        const char* name;
        bool made;
    } rows[] = {{"Vehicle", true}, {"vehicle", false}, {"VEHICLE", false}, {"Vehicles", false},
                {"", false},       {"Submarine", true},   {"NoSuchClass", false}};
    for (const Row& row : rows)
    {
        PrototypeInfo* info = Server::CreatePrototypeInfo(CStr(row.name));
        EXPECT_EQ(row.made, info != nullptr) << row.name;
        // The caller owns the info; for the rows that give null the delete does nothing.
        delete info;
    }
    // Of the seven rows just "Vehicle" reaches the fake factory. "Submarine" is made by its own
    // entry, and the names that differ in case or length reach none.
    EXPECT_EQ(1, g_fakeInfos);
    EXPECT_EQ(&NewFakeInfo, BindPrototypeInfo("Vehicle", previous));

    PrototypeInfo* ware = Server::CreatePrototypeInfo(CStr("Ware"));
    // The factory returns a base pointer, so the cast checks the real type; a null result fails
    // here as well.
    EXPECT_NE(nullptr, dynamic_cast<WarePrototypeInfo*>(ware));
    delete ware;
    // The arm boss's arm loads from a level's prototypes like every class.
    PrototypeInfo* arm = Server::CreatePrototypeInfo(CStr("BossArm"));
    EXPECT_NE(nullptr, dynamic_cast<BossArmPrototypeInfo*>(arm));
    delete arm;
}

// SetInfoFactory returns the factory it replaces, and the test reads the current one that way.
// Null goes in first, so the server finds null at construction and must leave null behind when it
// is destroyed.
TEST_F(ServerTest, ConstructionInstallsTheServersFactoryAndDestructionPutsTheOldOneBack)
{
    PrototypeManager::InfoFactory before = PrototypeManager::SetInfoFactory(nullptr);
    Make();
    // Passing the same factory in again reads the current one without changing it.
    EXPECT_EQ(&Server::CreatePrototypeInfo, PrototypeManager::SetInfoFactory(&Server::CreatePrototypeInfo));
    Destroy();
    // The same call reads what the server left and restores the factory from before the test.
    EXPECT_EQ(nullptr, PrototypeManager::SetInfoFactory(before));
}

}  // namespace
