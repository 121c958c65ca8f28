// The static auto gun: its prototype, health and death, damage rules, the
// look-around, the player's attack, saved state and placement.
#include "Guns/GunTestSupport.h"

#include "Server/Objects/DamageInfo.h"
#include "Server/DynamicScene.h"
#include "Server/ObjectLoader.h"
#include "Server/Modifier.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Objects/StaticAutoGun.h"
#include "Server/Relationship.h"
#include "core/GeomObject.h"
#include "core/Random.h"
#include "core/Xml.h"
#include "scene/servers/ServerHost.h"
#include "support/FileFixtures.h"

#include "Server/Objects/ArticulatedVehicle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The order matters: the index of a name is the number drawn at the gun's death, and Explosions()
// returns the same index.
const char* const kExplosions[3] = {"ET_PS_AUTOGUN_EXP", "ET_PS_AUTOGUN_EXP1", "ET_PS_AUTOGUN_EXP2"};

// The fixture's host, noting the item of every node made through it.
class NodeRecordingHost : public ServerHost
{
public:
    // Only a reference to the wrapped host is kept, so that host must outlive this one. The other
    // calls are passed straight through.
    explicit NodeRecordingHost(ServerHost& inner) : m_inner(inner) {}
    RenderDevice* GetRenderDevice() override { return m_inner.GetRenderDevice(); }
    SceneWorld* GetWorld() override { return m_inner.GetWorld(); }
    NameIndexRegistry* GetStatistics() override { return m_inner.GetStatistics(); }
    SceneServers& GetServers() override { return m_inner.GetServers(); }
    SgNode* CreateNodeFromId(int id) override
    {
        // The id is noted before the call, so a request counts even if no node comes of it.
        items.push_back(id);
        return m_inner.CreateNodeFromId(id);
    }
    std::vector<int> items;

private:
    ServerHost& m_inner;
};

// Belongs: the gun 2, its enemy 1, its ally 3, neutral 4.
class StaticAutoGunTest : public test::GunLevelTest
{
protected:
    StaticAutoGunTest() : recorder(host)
    {
        // The kernel's class list can outlast one test, so the class is registered only if it is
        // not there yet.
        if (!g_Kernel->FindClass(CStr("StaticAutoGun")))
            g_Kernel->RegisterClass(StaticAutoGun::GetStaticClass());
        StaticAutoGun::RegisterPropertyNames();
        test::BuildGroupModel(AddModel("tower_ruin"), {1});
        for (const char* name : kExplosions)
            test::BuildGroupModel(AddModel(name), {1});
        LoadGunFile("guns.xml");
        LoadGunFile("staticguns.xml");
        const std::string path = dir.file("relationship.xml");
        // Tolerance is set for each direction separately, hence two lines for each pair. Belong 4
        // appears in none of them and falls back to the default, neutral.
        test::WriteFile(path, "<relationship MinPlayerID=\"1\" MaxPlayerID=\"4\" DefaultTolerance=\"neutral\">"
                              "<set who=\"1\" forwhom=\"2\" tolerance=\"enemy\"/>"
                              "<set who=\"2\" forwhom=\"1\" tolerance=\"enemy\"/>"
                              "<set who=\"3\" forwhom=\"2\" tolerance=\"ally\"/>"
                              "<set who=\"2\" forwhom=\"3\" tolerance=\"ally\"/></relationship>");
        relationship = new Relationship;
        relationship->Load(path.c_str());
        relationship->Reload(path.c_str());
        g_Relationship = relationship;
        // The recorder goes in last, so nodes made during the set-up above are not in its list.
        SetServerHost(&recorder);
    }
    // The recorder is a member and dies after this body, so the fixture's host goes back in first.
    // The player pointer is cleared so that the next test does not find this one's driver.
    ~StaticAutoGunTest() override
    {
        SetServerHost(&host);
        // A scene load replaces the relationship with the one it read.
        delete g_Relationship;
        g_Relationship = nullptr;
        g_Player = nullptr;
    }

    // Towers share the same spot, and the tests place their cars relative to it: a car at z = 84
    // is 20 units away. The queues are processed before the gun is returned, so it is settled in
    // the container when a test starts to use it.
    StaticAutoGun* Tower(const char* prototype = "tower")
    {
        StaticAutoGun* gun = level->Create<StaticAutoGun>(prototype);
        if (!gun)
            return nullptr;
        gun->SetBelong(2);
        gun->SetPosition(CVector(64, 0, 64));
        level->world.container->ProcessQueues();
        return gun;
    }
    Vehicle* Car(int belong, const CVector& at)
    {
        Vehicle* car = MakeVehicle("target_car", at);
        if (!car)
            return nullptr;
        car->SetBelong(belong);
        // The car is linked after it has been placed. A test that moves it later links it again,
        // so that its cells match its new position.
        car->LinkToCells();
        return car;
    }
    // Goes through Damage, where the rules on small amounts and allies apply, and then runs a
    // short update before the caller looks at the health. The default source of -1 stands for no
    // known source.
    static void Hit(StaticAutoGun* gun, float amount, int sourceId = -1, bool forced = false)
    {
        DamageInfo damage;
        damage.m_damage = amount;
        damage.m_sourceId = sourceId;
        damage.m_forced = forced;
        gun->Damage(damage);
        gun->Update(0.01f, 0);
    }
    // Builds a change that is handed straight to ApplyModifier, without a DamageInfo. Tests use it
    // when they need an exact loss or a sender of their choice.
    static Modifier HealthModifier(const char* name, int operation, float amount, int senderId = -1)
    {
        AIParam value;
        value.SetFloat(amount);
        Modifier modifier;
        modifier.Set(CStr(name), operation, value);
        modifier.m_SenderID = senderId;
        return modifier;
    }
    // The explosion nodes made so far: the index of each in kExplosions.
    std::vector<int> Explosions()
    {
        // Items that match none of the three names, such as those of other models, are skipped.
        // The order is that of creation, so back() is the latest explosion and the size is the
        // number of deaths so far.
        std::vector<int> found;
        for (int item : recorder.items)
            for (int i = 0; i < 3; ++i)
                if (item == g_Kernel->GetClient()->GetItemId(CStr(kExplosions[i])))
                    found.push_back(i);
        return found;
    }
    // The driver, the vehicle's flag and the global player are set together. The container
    // receives the driver, and the fixture's destructor clears the global.
    test::VehicleTestDriver* PlayerDriving(Vehicle* vehicle)
    {
        const PrototypeInfo* info =
            level->prototypes.GetPrototypeInfo(level->prototypes.GetPrototypeId(CStr("thing")));
        test::VehicleTestDriver* driver = new test::VehicleTestDriver(info);
        level->world.container->AddObject(driver);
        driver->vehicle = vehicle;
        vehicle->SetIsPlayerVehicle(true);
        g_Player = driver;
        return driver;
    }

    Relationship* relationship = nullptr;  // owned through g_Relationship
    NodeRecordingHost recorder;
};

TEST_F(StaticAutoGunTest, APrototypeReadsHealthAndRuinAndADerivedOneInheritsBoth)
{
    StaticAutoGunPrototypeInfo* tower = InfoOf<StaticAutoGunPrototypeInfo>("tower");
    ASSERT_NE(nullptr, tower);
    EXPECT_FLOAT_EQ(100.0f, tower->m_maxHealth);
    EXPECT_EQ("tower_ruin", std::string(tower->m_destroyedModel.c_str()));
    StaticAutoGunPrototypeInfo* copy = InfoOf<StaticAutoGunPrototypeInfo>("tower_copy");
    ASSERT_NE(nullptr, copy);
    EXPECT_FLOAT_EQ(100.0f, copy->m_maxHealth) << "a derived prototype's own MaxHealth is not read";
    EXPECT_EQ("tower_ruin", std::string(copy->m_destroyedModel.c_str()));
    // An info that has read no prototype starts with a maximum of 1, so the 100 above must come
    // from the data.
    EXPECT_FLOAT_EQ(1.0f, StaticAutoGunPrototypeInfo().m_maxHealth);
}

TEST_F(StaticAutoGunTest, FourHitsKillOnceAndAFifthChangesNothing)
{
    StaticAutoGun* gun = Tower();
    ASSERT_NE(nullptr, gun);
    VehiclePart* cannon = gun->GetCannon();
    ASSERT_NE(nullptr, cannon);
    // The id is taken while the cannon exists, because after the death it is the only way left to
    // ask for it.
    const int cannonId = cannon->GetId();
    for (float amount : {30.0f, 30.0f, 30.0f})
    {
        Hit(gun, amount);
        EXPECT_FALSE(gun->IsDead());
    }
    // Three hits of 30 leave 100 - 90 = 10, so the fourth, of exactly 10, reaches zero.
    EXPECT_FLOAT_EQ(10.0f, gun->GetHealth().Value.value);
    EXPECT_TRUE(Explosions().empty());
    EngineSrand(11);
    // Scales a draw of 0 to 32767 to an index of 0 to 2: 10000 gives 30000 / 32768 = 0, 20000
    // gives 1 and 30000 gives 2. The draw uses up a number, so the same seed is set again and the
    // gun's own draw gives the same index.
    const int expected = (EngineRand() * 3) / 32768;
    EngineSrand(11);
    Hit(gun, 10.0f);
    EXPECT_FLOAT_EQ(0.0f, gun->GetHealth().Value.value);
    EXPECT_TRUE(gun->IsDead());
    // The gun lets go of its cannon at once, but the object leaves the container only when the
    // queues are processed.
    EXPECT_EQ(nullptr, gun->GetCannon());
    level->world.container->ProcessQueues();
    EXPECT_EQ(nullptr, level->world.container->GetEntityByObjId(cannonId)) << "the cannon is removed";
    VehiclePart* base = gun->GetPartByName(CStr("DOT"));
    ASSERT_NE(nullptr, base);
    EXPECT_EQ("tower_ruin", std::string(base->GetModelName().c_str()));
    EXPECT_EQ(std::vector<int>{expected}, Explosions());

    // A hit on a dead gun must not bring the health below zero or start another explosion.
    Hit(gun, 30.0f);
    EXPECT_FLOAT_EQ(0.0f, gun->GetHealth().Value.value);
    EXPECT_EQ(1u, Explosions().size()) << "no second death";
}

TEST_F(StaticAutoGunTest, TheExplosionNameFollowsTheDraw)
{
    for (int k = 0; k < 3; ++k)
    {
        // Looks for the first seed whose first draw gives index k, so each of the three names is
        // forced in turn.
        unsigned seed = 1;
        for (;; ++seed)
        {
            EngineSrand(seed);
            if ((EngineRand() * 3) / 32768 == k)
                break;
        }
        StaticAutoGun* gun = Tower();
        ASSERT_NE(nullptr, gun);
        // Seeding comes after the tower is made, because a draw during its creation would shift
        // the sequence. The fatal change follows directly, so the explosion takes the first
        // number.
        EngineSrand(seed);
        gun->ApplyModifier(HealthModifier("hp", MO_SUB, 100.0f));
        ASSERT_TRUE(gun->IsDead());
        ASSERT_FALSE(Explosions().empty());
        EXPECT_EQ(k, Explosions().back()) << seed;
    }
    // One explosion per tower, so none of the deaths made a second one.
    EXPECT_EQ(3u, Explosions().size());
}

TEST_F(StaticAutoGunTest, SmallDamageAndAlliesAreIgnoredUnlessForced)
{
    StaticAutoGun* gun = Tower();
    ASSERT_NE(nullptr, gun);
    test::TestThing* ally = level->Create<test::TestThing>("thing");
    ally->SetBelong(3);
    test::TestThing* enemy = level->Create<test::TestThing>("thing");
    enemy->SetBelong(1);
    // Being forced lifts the rule for allies but not the one for tiny amounts: 0.005 is lost
    // either way, while 0.5 already counts.
    struct Case
    {
        float amount;
        int source;
        bool forced;
        float loss;
    } cases[] = {
        {0.005f, -1, false, 0.0f},           {0.005f, -1, true, 0.0f}, {5.0f, ally->GetId(), false, 0.0f},
        {5.0f, ally->GetId(), true, 5.0f},   {5.0f, enemy->GetId(), false, 5.0f},
        {0.5f, -1, false, 0.5f},
    };
    for (const Case& c : cases)
    {
        // The cases share one gun, so each is measured from the health the last one left. Together
        // they take 5 + 5 + 0.5, far from killing it.
        const float before = gun->GetHealth().Value.value;
        Hit(gun, c.amount, c.source, c.forced);
        EXPECT_NEAR(before - c.loss, gun->GetHealth().Value.value, 1e-4f) << c.amount << " " << c.forced;
    }
}

TEST_F(StaticAutoGunTest, AnyHpModifierReachesTheHealth)
{
    StaticAutoGun* gun = Tower();
    ASSERT_NE(nullptr, gun);
    // The name only has to begin with "hp", in either case: "hpSomething" and "HP" are accepted,
    // while "h" is too short and "xhp" begins otherwise. A refused name returns false and leaves
    // the health at 85.
    EXPECT_TRUE(gun->ApplyModifier(HealthModifier("hpSomething", MO_SUB, 20.0f)));
    EXPECT_FLOAT_EQ(80.0f, gun->GetHealth().Value.value);
    EXPECT_TRUE(gun->ApplyModifier(HealthModifier("HP", MO_ADD, 5.0f)));
    EXPECT_FLOAT_EQ(85.0f, gun->GetHealth().Value.value);
    EXPECT_FALSE(gun->ApplyModifier(HealthModifier("h", MO_SUB, 20.0f)));
    EXPECT_FALSE(gun->ApplyModifier(HealthModifier("xhp", MO_SUB, 20.0f)));
    EXPECT_FLOAT_EQ(85.0f, gun->GetHealth().Value.value);
    EXPECT_TRUE(gun->ApplyModifier(HealthModifier("hp", MO_ADD, 500.0f)));
    EXPECT_FLOAT_EQ(100.0f, gun->GetHealth().Value.value) << "kept within the maximum";
}

TEST_F(StaticAutoGunTest, AnEnemyIsTakenAtTheFirstLookAroundAndANeutralNever)
{
    StaticAutoGun* gun = Tower();
    ASSERT_NE(nullptr, gun);
    Vehicle* neutral = Car(4, CVector(64, 0, 74));
    ASSERT_NE(nullptr, neutral);
    // Thirty steps of 0.1 s make 3 s, longer than the 1.5 s that can lie between two look-arounds,
    // so the neutral car has been passed over more than once.
    for (int i = 0; i < 30; ++i)
        gun->Update(0.1f, 0);
    EXPECT_EQ(-1, gun->GetTargetId()) << "a neutral is never taken";

    // The neutral car still stands 10 units away and the enemy 20, so picking the enemy shows that
    // nearness does not outweigh belonging.
    StaticAutoGun* fresh = Tower();
    Vehicle* enemy = Car(1, CVector(64, 0, 84));
    ASSERT_NE(nullptr, enemy);
    fresh->Update(0.05f, 0);
    EXPECT_EQ(-1, fresh->GetTargetId()) << "before 0.1 s";
    // The second step brings the time to 0.1 s, when the first look-around is due. The timer is
    // then set anew to between 1 and 1.5 s.
    fresh->Update(0.05f, 0);
    EXPECT_EQ(enemy->GetId(), fresh->GetTargetId());
    EXPECT_GE(fresh->GetCheckTimer().Value.value, 1.0f);
    EXPECT_LE(fresh->GetCheckTimer().Value.value, 1.5f);

    // Kept while it leaves the sphere, dropped at the next look-around.
    enemy->SetPosition(CVector(64, 0, 200));
    enemy->LinkToCells();
    // Half a second is less than the shortest wait of 1 s, so no look-around has come yet and the
    // target stays although it is 136 units away.
    fresh->Update(0.5f, 0);
    EXPECT_EQ(enemy->GetId(), fresh->GetTargetId());
    // Up to 2 s more are allowed, 2.5 s in all, which covers the longest wait of 1.5 s.
    for (int i = 0; i < 10 && fresh->GetTargetId() != -1; ++i)
        fresh->Update(0.2f, 0);
    EXPECT_EQ(-1, fresh->GetTargetId());
}

TEST_F(StaticAutoGunTest, ADeadEnemyVehicleIsNeverTaken)
{
    StaticAutoGun* gun = Tower();
    ASSERT_NE(nullptr, gun);
    Vehicle* wreck = Car(1, CVector(64, 0, 74));
    ASSERT_NE(nullptr, wreck);
    // The wreck is an enemy and well in reach, so being dead is the only thing that can rule it
    // out.
    wreck->MarkDead();
    ASSERT_TRUE(wreck->IsDead());
    for (int i = 0; i < 30; ++i)
        gun->Update(0.1f, 0);
    EXPECT_EQ(-1, gun->GetTargetId()) << "the only enemy in reach is dead";
    // Beside a live one, the dead one nearer the gun still loses.
    Vehicle* enemy = Car(1, CVector(64, 0, 84));
    ASSERT_NE(nullptr, enemy);
    // The gun may just have looked around, so the live car gets up to 3 s to be noticed.
    for (int i = 0; i < 30 && gun->GetTargetId() == -1; ++i)
        gun->Update(0.1f, 0);
    EXPECT_EQ(enemy->GetId(), gun->GetTargetId());
}

TEST_F(StaticAutoGunTest, ATractorTowingATrailerIsTakenAsAnyEnemyVehicle)
{
    if (!g_Kernel->FindClass(CStr("ArticulatedVehicle")))
        g_Kernel->RegisterClass(ArticulatedVehicle::GetStaticClass());
    StaticAutoGun* gun = Tower();
    ASSERT_NE(nullptr, gun);
    ArticulatedVehicle* rig = level->Create<ArticulatedVehicle>("target_rig");
    ASSERT_NE(nullptr, rig);
    level->world.container->ProcessQueues();
    ASSERT_NE(nullptr, rig->GetArticulatedTrailer());
    rig->SetBelong(1);
    // The trailer is made neutral, so the gun can choose the rig only by the tractor's own belong.
    rig->GetArticulatedTrailer()->SetBelong(4);
    rig->SetPosition(CVector(64, 0, 80));
    // Tractor and trailer are linked separately, after the rig has been moved.
    rig->LinkToCells();
    rig->GetArticulatedTrailer()->LinkToCells();
    gun->Update(0.05f, 0);
    gun->Update(0.05f, 0);
    EXPECT_EQ(rig->GetId(), gun->GetTargetId());
}

TEST_F(StaticAutoGunTest, ItFiresAtAnEnemyInReachAndStopsWithoutOne)
{
    StaticAutoGun* gun = Tower();
    ASSERT_NE(nullptr, gun);
    test::TestLauncher* cannon = dynamic_cast<test::TestLauncher*>(gun->GetCannon());
    ASSERT_NE(nullptr, cannon);
    // These 0.4 s include the first look-around at 0.1 s, which finds nobody.
    for (int i = 0; i < 20; ++i)
        gun->Update(0.02f, 0);
    EXPECT_EQ(0, cannon->fires) << "no target, no fire";
    // Ahead, within the gun's stops.
    Vehicle* enemy = Car(1, CVector(64, 0, 84));
    ASSERT_NE(nullptr, enemy);
    // The enemy appears after that look-around and may have to wait for the next one, and the gun
    // may also have to turn, so up to 2 s are allowed.
    for (int i = 0; i < 100 && cannon->fires == 0; ++i)
        gun->Update(0.02f, 0);
    EXPECT_EQ(enemy->GetId(), gun->GetTargetId());
    EXPECT_LT(0, cannon->fires);
    enemy->Remove();
    // The removal is completed before the shots are counted, so any later shot would be one at a
    // target that no longer exists.
    level->world.container->ProcessQueues();
    const int fired = cannon->fires;
    for (int i = 0; i < 20; ++i)
        gun->Update(0.02f, 0);
    EXPECT_EQ(fired, cannon->fires) << "its target gone, the gun stops";
    EXPECT_FALSE(cannon->IsFiring());
}

TEST_F(StaticAutoGunTest, ThePlayersHitReportsTheLostShareAndAZeroMaximumReportsNothing)
{
    StaticAutoGun* gun = Tower();
    StaticAutoGun* healthless = Tower("healthless_tower");
    ASSERT_NE(nullptr, gun);
    ASSERT_NE(nullptr, healthless);
    Vehicle* players = Car(4, CVector(0, 0, 0));
    ASSERT_NE(nullptr, players);
    // The sender of the hits below is the vehicle's id, not the driver's, so the gun has to
    // recognise the player by the car.
    PlayerDriving(players);
    const float before = relationship->GetTolerance(2, 4);
    gun->ApplyModifier(HealthModifier("hp", MO_SUB, 25.0f, players->GetId()));
    // The hit takes 25 of 100, a share of 0.25, and the tolerance of belong 2 towards 4 drops by
    // that share times 4, that is by 1.
    EXPECT_NEAR(before - 0.25f * 4.0f, relationship->GetTolerance(2, 4), 1e-5f);

    const float mid = relationship->GetTolerance(2, 4);
    AIParam health;
    // With a maximum of zero the gun is given 1 point by hand, so there is something to lose.
    // Dividing that loss by the maximum would give infinity, hence the check for NaN as well.
    health.SetFloat(1.0f);
    healthless->SetPropertyById(PropertyIds::Health, health);
    healthless->ApplyModifier(HealthModifier("hp", MO_SUB, 1.0f, players->GetId()));
    EXPECT_FLOAT_EQ(mid, relationship->GetTolerance(2, 4)) << "no share of a zero maximum";
    EXPECT_FALSE(std::isnan(relationship->GetTolerance(2, 4)));
}

TEST_F(StaticAutoGunTest, AHitWithASenderIsAnnouncedToTheSubscribers)
{
    StaticAutoGun* gun = Tower();
    ASSERT_NE(nullptr, gun);
    test::TestThing* listener = level->Create<test::TestThing>("thing");
    test::TestThing* enemy = level->Create<test::TestThing>("thing");
    enemy->SetBelong(1);
    gun->Subscribe(GE_UNDER_ATTACK, listener->GetId());
    test::RecordedEvents events;
    // The recorder stands in for the usual receivers while the queued events are delivered, and
    // the previous ones go back before the local object ends.
    GameEventReceivers* previous = level->world.events.SetReceivers(&events);
    gun->ApplyModifier(HealthModifier("hp", MO_SUB, 1.0f));
    // Of two equal hits only this one has a sender, so exactly one event is expected, carrying the
    // sender's id as its first parameter. Both still cost health: 100 - 1 - 1 = 98.
    gun->ApplyModifier(HealthModifier("hp", MO_SUB, 1.0f, enemy->GetId()));
    level->world.events.Update(0.0f, 1);
    level->world.events.SetReceivers(previous);
    ASSERT_EQ(1, events.Count(GE_UNDER_ATTACK)) << "an anonymous hit is not announced";
    for (const GameEventRecord& event : events.events)
        if (event.m_eventId == GE_UNDER_ATTACK)
        {
            EXPECT_EQ(listener->GetId(), event.m_receiverId);
            EXPECT_EQ(enemy->GetId(), event.m_param1.GetId());
        }
    EXPECT_FLOAT_EQ(98.0f, gun->GetHealth().Value.value) << "the guard never vetoes";
}

TEST_F(StaticAutoGunTest, HealthSetByIdIsStoredAsGivenWithoutADeath)
{
    StaticAutoGun* gun = Tower();
    ASSERT_NE(nullptr, gun);
    AIParam value;
    value.SetFloat(250.0f);
    // Setting the property skips what ApplyModifier does: 250 is not cut to the maximum of 100,
    // and the zero below does not kill.
    EXPECT_TRUE(gun->SetPropertyById(PropertyIds::Health, value));
    EXPECT_FLOAT_EQ(250.0f, gun->GetHealth().Value.value);
    value.SetFloat(0.0f);
    gun->SetPropertyById(PropertyIds::Health, value);
    EXPECT_FALSE(gun->IsDead());
    AIParam read;
    ASSERT_TRUE(gun->GetPropertyValueById(PropertyIds::Health, read));
    EXPECT_FLOAT_EQ(0.0f, read.AsFloat());
    // The default comes from the prototype and is untouched by the values stored above.
    ASSERT_TRUE(gun->GetDefaultPropertyValueById(PropertyIds::Health, read));
    EXPECT_FLOAT_EQ(100.0f, read.AsFloat());
    EXPECT_EQ(PropertyIds::Health, gun->GetPropertyId("health"));
}

TEST_F(StaticAutoGunTest, RuntimeStateRoundTripsAndASavedZeroHealthDiesAtLoad)
{
    StaticAutoGun* gun = Tower();
    ASSERT_NE(nullptr, gun);
    // 100 - 37.5 leaves 62.5, saved with three decimals. The first wait of 0.1 s less the 0.05 s
    // update leaves 0.05 on the timer.
    gun->ApplyModifier(HealthModifier("hp", MO_SUB, 37.5f));
    gun->Update(0.05f, 0);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
    ASSERT_TRUE(gun->SaveRuntimeToXML(doc.get(), element.get()));
    EXPECT_STREQ("62.500", element->GetAttribute("Health"));
    EXPECT_STREQ("0.050", element->GetAttribute("TimeForNextCheck"));

    StaticAutoGun* loaded = Tower();
    ASSERT_TRUE(loaded->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_FLOAT_EQ(62.5f, loaded->GetHealth().Value.value);
    EXPECT_NEAR(0.05f, loaded->GetCheckTimer().Value.value, 1e-6f);
    // A second save from the loaded gun must give the same text, so repeated saving and loading
    // does not let the values drift.
    ref_ptr<XmlNode> again(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
    ASSERT_TRUE(loaded->SaveRuntimeToXML(doc.get(), again.get()));
    EXPECT_STREQ(element->GetAttribute("Health"), again->GetAttribute("Health"));
    EXPECT_STREQ(element->GetAttribute("TimeForNextCheck"), again->GetAttribute("TimeForNextCheck"));

    // An element without attributes is no error: the load succeeds and the gun keeps its full
    // health.
    ref_ptr<XmlNode> empty(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
    StaticAutoGun* untouched = Tower();
    ASSERT_TRUE(untouched->LoadRuntimeFromXML(doc.get(), empty.get()));
    EXPECT_FLOAT_EQ(100.0f, untouched->GetHealth().Value.value);

    // Unlike a zero set by id, a zero read from a save runs the whole death: the cannon goes and
    // one explosion is made.
    element->SetAttribute("Health", "0");
    StaticAutoGun* dead = Tower();
    ASSERT_TRUE(dead->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_TRUE(dead->IsDead());
    EXPECT_EQ(nullptr, dead->GetCannon());
    EXPECT_EQ(1u, Explosions().size());
}

TEST_F(StaticAutoGunTest, PlacedPartsKeepOutOfTheSceneryAndTheBaseLeavesTheUpdatingTable)
{
    StaticAutoGun* gun = Tower();
    ASSERT_NE(nullptr, gun);
    ASSERT_TRUE(gun->GetSpace() != nullptr);
    const int n = dSpaceGetNumGeoms(gun->GetSpace());
    ASSERT_LT(0, n);
    for (int i = 0; i < n; ++i)
    {
        dGeomID geom = dSpaceGetGeom(gun->GetSpace(), i);
        // Each geom has only category bit 0 and collides with every bit except that one. For two
        // such geoms 1 & 0xFFFFFFFE is 0 both ways, so ODE finds no reason to test them against
        // each other.
        EXPECT_EQ(1u, dGeomGetCategoryBits(geom));
        EXPECT_EQ(0xFFFFFFFEu, uint32_t(dGeomGetCollideBits(geom)));
    }
    VehiclePart* base = gun->GetPartByName(CStr("DOT"));
    ASSERT_NE(nullptr, base);
    // An updating id of -1 means no place in the updating table. The cannon must keep its place
    // there.
    EXPECT_EQ(-1, base->GetUpdatingId()) << "the base is not updated every frame";
    EXPECT_NE(-1, gun->GetCannon()->GetUpdatingId());
    EXPECT_FALSE(gun->GetPhysicFlags() & PHYSICOBJ_BODY_ENABLED) << "the gun never moves by itself";
}

TEST_F(StaticAutoGunTest, TheReachIsTheLongestGunsAndACompoundCountsItsFirst)
{
    StaticAutoGun* gun = Tower();
    StaticAutoGun* twin = Tower("twin_tower");
    StaticAutoGun* bare = Tower("healthless_tower");
    ASSERT_NE(nullptr, gun);
    ASSERT_NE(nullptr, twin);
    ASSERT_NE(nullptr, bare);
    // Asked through the const interface, which shows that the range can be had without knowing the
    // concrete class.
    const IStaticAutoGun* asked = gun;
    EXPECT_FLOAT_EQ(80.0f, asked->GetMaxFiringRange());
    EXPECT_FLOAT_EQ(50.0f, twin->GetMaxFiringRange());
    EXPECT_FLOAT_EQ(0.0f, bare->GetMaxFiringRange());
}

TEST_F(StaticAutoGunTest, ItCannotBeMadeDirectlyOrCloned)
{
    test::AssertRecorder asserts;
    // The creation function is called through its pointer in the class record. It and Clone each
    // raise one assertion, which makes the two counted below.
    EXPECT_EQ(nullptr, StaticAutoGun::GetStaticClass()->m_fnCreateObject());
    StaticAutoGun* gun = Tower();
    ASSERT_NE(nullptr, gun);
    EXPECT_EQ(nullptr, gun->Clone());
    EXPECT_EQ(2u, asserts.expressions().size());
}

// A full save of a level holding a damaged tower with a target and an
// enemy car: saved, the container emptied, loaded back and saved again
// gives the same bytes; a save whose writes fail keeps the previous file.
TEST_F(StaticAutoGunTest, AFullSaveReloadsToTheSameBytesAndAFailedSaveKeepsTheOldFile)
{
    level->world.container->SetRuntimeMode(1);
    StaticAutoGun* gun = Tower();
    ASSERT_NE(nullptr, gun);
    Vehicle* enemy = Car(1, CVector(64, 0, 84));
    ASSERT_NE(nullptr, enemy);
    // 57.75 is exact both as a float and with three decimals, so rounding cannot blur the
    // comparison of the two saves.
    gun->ApplyModifier(HealthModifier("hp", MO_SUB, 42.25f, enemy->GetId()));
    // One step of 0.1 s reaches the first look-around, so the save holds a gun with a target.
    gun->Update(0.1f, 0);
    ASSERT_EQ(enemy->GetId(), gun->GetTargetId());
    level->world.container->ProcessQueues();
    // The pointer becomes invalid when the container is emptied; the id is saved with the object
    // and finds the loaded gun again.
    const int gunId = gun->GetId();

    const std::string first = dir.file("first.xml"), second = dir.file("second.xml");
    ASSERT_TRUE(dynamicScene.SaveToFile(first.c_str()));
    const std::string saved = test::ReadFile(first);
    EXPECT_NE(std::string::npos, saved.find("Health=\"57.750\""));
    level->world.container->RemoveAllObjects(true);
    level->world.events.Init();  // the removals' death notices, as an unload drops them
    ASSERT_TRUE(dynamicScene.LoadFromFile(first.c_str(), ObjectClassFilter()));
    ASSERT_TRUE(dynamicScene.SaveToFile(second.c_str()));
    EXPECT_EQ(saved, test::ReadFile(second));
    StaticAutoGun* loaded = dynamic_cast<StaticAutoGun*>(level->world.container->GetEntityByObjId(gunId));
    ASSERT_NE(nullptr, loaded);
    EXPECT_FLOAT_EQ(57.75f, loaded->GetHealth().Value.value);
    ASSERT_NE(nullptr, loaded->GetCannon());

    {
        // The fault lasts only for this block, so the file can be read normally afterwards. The
        // hit count proves that the save failed on the injected write error and not for some other
        // reason.
        test::FileFault fault(FILECALL_WRITE, "~pv", ERROR_DISK_FULL);
        EXPECT_FALSE(dynamicScene.SaveToFile(first.c_str()));
        EXPECT_LT(0, fault.Hits());
    }
    EXPECT_EQ(saved, test::ReadFile(first));
    // Runtime mode was on for every save and load above and is switched off again only here.
    level->world.container->SetRuntimeMode(0);
}

}  // namespace
