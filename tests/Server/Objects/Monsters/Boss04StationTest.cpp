// The fourth boss's stations, their parts that watch critical mesh groups,
// and the boss's own parts with their durability lock.
#include "Boss04TestSupport.h"

#include "Server/Modifier.h"
#include "core/XmlFile.h"

#include <gtest/gtest.h>

namespace test {
namespace {

// A test damages a station through Damage(), which passes the hit on to the part named in it, then
// runs frames so that the part can test its critical groups and tell the station. The outcome is
// read from IsDestroyed() and from the events that reach the listener.
class Boss04StationTest : public Boss04Test
{
protected:
    // A station heard by a listener of its own (a station alone has no
    // parent to tell).
    Boss04Station* HeardStation(const char* prototype = "boss04Station")
    {
        Boss04Station* station = Station(prototype);
        // With no station made, null goes back unsubscribed and the caller's ASSERT_NE reports it.
        if (station)
            station->Subscribe(GE_BOSS04_STATION_DESTROYED, Listener());
        return station;
    }
    int Listener()
    {
        // Made on the first call and kept for the test, so that stations subscribed one after
        // another report to the same id and Heard() counts them together.
        if (!m_listener)
            m_listener = Make("cube", CVector(10, 5, 10));
        return m_listener->GetId();
    }
    int Heard() const { return m_listener ? int(StationEventsTo(m_listener->GetId()).size()) : 0; }

    // The first-pass copy the destruction test counts against.
    static std::vector<int> PrevGroups(const Boss04StationPart* part)
    {
        // The groups keep the order of the records, so a comparison with the result checks the
        // order as well as the set.
        std::vector<int> groups;
        for (const auto& record : part->GetPrevMeshGroupInfos())
            groups.push_back(record.meshGroup);
        return groups;
    }
    static void QueueDurabilityLoss(Obj* part, float amount)
    {
        // The amount is passed positive and MO_SUB takes it off. The modifier is just queued here:
        // durability changes in a later step of the part, so run StepWithParts() before reading
        // it.
        AIParam value;
        value.SetFloat(amount);
        Modifier loss;
        loss.Set(CStr("dur"), MO_SUB, value);
        part->QueueModifier(loss);
    }

private:
    TestSimple* m_listener = nullptr;
};

TEST_F(Boss04StationTest, CriticalGroupsMatchNamesExactlyOnceEachInTheModelsOrder)
{
    const auto* tower = dynamic_cast<const Boss04StationPartPrototypeInfo*>(
        level->prototypes.GetPrototypeInfo(PrototypeId("boss04Tower")));
    ASSERT_NE(tower, nullptr);
    // "antenna, core; vent, core, Vent": core twice, "Vent" of no group.
    EXPECT_EQ(std::vector<int32_t>({1, 2, 3}),
              std::vector<int32_t>(tower->m_criticalMeshGroups.begin(), tower->m_criticalMeshGroups.end()));
    const auto* blind = dynamic_cast<const Boss04StationPartPrototypeInfo*>(
        level->prototypes.GetPrototypeInfo(PrototypeId("boss04BlindTower")));
    ASSERT_NE(blind, nullptr);
    EXPECT_TRUE(blind->m_criticalMeshGroups.empty()) << "\"Core\" is not \"core\"";
    EXPECT_TRUE(tower->m_trimeshAllowed);

    Boss04Station* station = Station();
    ASSERT_NE(station, nullptr);
    // The part starts with one previous record per critical group. Group 0, the shell, has none,
    // which is why its loss cannot count later.
    EXPECT_EQ(std::vector<int>({1, 2, 3}), PrevGroups(Tower(station)));
    EXPECT_FALSE(dBodyIsEnabled(station->GetBody())) << "a station never moves by physics";
}

TEST_F(Boss04StationTest, AMisspeltGroupNameIsLoggedAtTheModelStep)
{
    // Opened before the load, because the line is written while the prototypes are being loaded.
    test::KernelLog log;
    LoadPrototypes("<Prototypes>\n<Prototype Class=\"Boss04StationPart\" Name=\"typoTower\""
                   " ModelFile=\"boss04station\" Durability=\"400\" CriticalMeshGroups=\"core, ventt\" />\n"
                   "</Prototypes>\n");
    EXPECT_TRUE(log.Contains("group = ventt"));
    EXPECT_FALSE(log.Contains("group = core"));
}

TEST_F(Boss04StationTest, TheStationIsDestroyedInTheFrameItsLastCriticalGroupGoes)
{
    Boss04Station* station = HeardStation();
    ASSERT_NE(station, nullptr);
    Boss04StationPart* tower = Tower(station);
    ASSERT_NE(tower, nullptr);
    ASSERT_NEAR(100.0f, tower->GetGroupHealth(1), 1e-4);
    // The shell is not critical: losing it destroys nothing.
    station->Damage(ShotAtGroup(tower, 0, 100.0f));
    // Groups 1 and 3 go first and group 2 is kept for last: 100 - 99.999 leaves it about 0.001,
    // still above the 0.0001 that the check further down takes as gone.
    station->Damage(ShotAtGroup(tower, 1, 100.0f));
    station->Damage(ShotAtGroup(tower, 3, 100.0f));
    // 0.001 left is not gone.
    station->Damage(ShotAtGroup(tower, 2, 99.999f));
    ASSERT_NEAR(0.0f, tower->GetGroupHealth(1), 1e-6);
    StepWithParts(station, 0.1f);
    EXPECT_FALSE(station->IsDestroyed());
    station->Damage(ShotAtGroup(tower, 2, 0.5f));
    EXPECT_LT(tower->GetGroupHealth(2), 0.0001f);
    // The loss must outlast the skipped frame: nothing happens at 0.0005 s, and the following
    // frame of 0.001 s still finds the group gone.
    StepWithParts(station, 0.0005f);
    EXPECT_FALSE(station->IsDestroyed()) << "a frame below 0.001 s makes no test";
    EXPECT_EQ(0, Heard());
    StepWithParts(station, 0.001f);
    EXPECT_TRUE(station->IsDestroyed());
    // Lost groups keep their records, so the list still has three entries after the destruction.
    ASSERT_EQ(3u, tower->GetMeshGroupInfos().size());
    EXPECT_EQ(1, Heard());
}

TEST_F(Boss04StationTest, TheEventLeavesAStationOnceAlsoAfterSavingAndLoading)
{
    Boss04Station* station = HeardStation();
    ASSERT_NE(station, nullptr);
    Destroy(station);
    for (int frame = 0; frame < 5; ++frame)
    {
        // More frames and more destruction after the first must add no event; the count below
        // stays at 1.
        StepWithParts(station);
        Destroy(station);
    }
    EXPECT_EQ(1, Heard());
    ref_ptr<XmlNode> node = SavedRuntime(station);
    EXPECT_STREQ("1", node->GetAttribute("IsDestroyed"));

    // The same listener hears this second station, so a count that stays at 1 shows that the
    // restored station sent nothing.
    Boss04Station* restored = HeardStation();
    ASSERT_NE(restored, nullptr);
    ASSERT_FALSE(restored->IsDestroyed());
    ASSERT_TRUE(restored->LoadRuntimeFromXML(saved.get(), node.get()));
    EXPECT_TRUE(restored->IsDestroyed());
    // Three ways to an event are tried on the restored station: destroying its groups, running a
    // frame and calling SetDestroyed() directly. Deliver() then flushes the queue, so that an
    // event still waiting would be counted.
    Destroy(restored);
    StepWithParts(restored);
    restored->SetDestroyed();
    Deliver();
    EXPECT_EQ(1, Heard()) << "the loaded station was destroyed already";

    // "0" and an absent key: an intact station stays intact, a destroyed
    // one destroyed.
    ref_ptr<XmlNode> intact = SavedRuntime(Station());
    EXPECT_STREQ("0", intact->GetAttribute("IsDestroyed"));
    // The restored station is destroyed at this point, so a load that took a missing attribute as
    // "0" would turn it intact and fail the last check.
    intact->RemoveAttribute("IsDestroyed");
    ASSERT_TRUE(restored->LoadRuntimeFromXML(saved.get(), intact.get()));
    EXPECT_TRUE(restored->IsDestroyed());
}

TEST_F(Boss04StationTest, APartWithoutCriticalGroupsNeverDestroysItsStation)
{
    Boss04Station* station = HeardStation("boss04BlindStation");
    ASSERT_NE(station, nullptr);
    Boss04StationPart* tower = Tower(station);
    ASSERT_NE(tower, nullptr);
    // With no critical groups, "all critical groups are gone" would be true of an empty list from
    // the first frame. The part must not take it that way, even with all four groups of the model
    // shot away.
    EXPECT_TRUE(tower->GetPrevMeshGroupInfos().empty());
    for (int group = 0; group < 4; ++group)
        station->Damage(ShotAtGroup(tower, group, 100.0f));
    for (int frame = 0; frame < 3; ++frame)
        StepWithParts(station);
    EXPECT_FALSE(station->IsDestroyed());
    EXPECT_EQ(0, Heard());
}

TEST_F(Boss04StationTest, SmallWaterAndMisnamedHitsLeaveTheStationAlone)
{
    Boss04Station* station = Station();
    ASSERT_NE(station, nullptr);
    Boss04StationPart* tower = Tower(station);
    ASSERT_NE(tower, nullptr);
    // Each case aims at group 1, so a hit that wrongly got through would show as health below 100.
    struct Case
    {
        const char* what;
        float damage;
        int type;
        const char* part;
        const char* line;  // null: no line
    } cases[] = {
        {"below 0.01", 0.009f, DAMAGE_BLAST, "TOWER", nullptr},
        {"water", 50.0f, DAMAGE_WATER, "TOWER", nullptr},
        {"empty name", 50.0f, DAMAGE_BLAST, "", "Error: vehicle part with empty name damaged"},
        {"unknown name", 50.0f, DAMAGE_BLAST, "ROOF", "Error: unknown vehicle part damaged: 'ROOF'"},
    };
    for (const Case& c : cases)
    {
        // A fresh log for each case, so that a line from the case before cannot satisfy or spoil
        // this one.
        test::KernelLog log;
        DamageInfo damage = ShotAtGroup(tower, 1, c.damage, c.type);
        damage.m_partName = c.part;
        damage.m_sourceId = 77;
        // Reset for each case: otherwise the 77 left by an earlier hit would hide whether this one
        // was noted.
        station->SetLastDamageSource(-1);
        station->Damage(damage);
        EXPECT_NEAR(100.0f, tower->GetGroupHealth(1), 1e-4) << c.what;
        if (c.line)
            EXPECT_TRUE(log.Contains(c.line)) << c.what;
        else
            EXPECT_TRUE(log.Since().empty()) << c.what;
        // Below the threshold nothing is noted, not even the source.
        EXPECT_EQ(c.damage < 0.01f ? -1 : 77, station->GetLastDamageSource()) << c.what;
    }
    // A plain hit at the end shows that the station does take damage: 100 - 30 = 70 for the group,
    // while the part's own durability stays at 400.
    station->Damage(ShotAtGroup(tower, 1, 30.0f));
    EXPECT_NEAR(70.0f, tower->GetGroupHealth(1), 1e-4);
    EXPECT_FLOAT_EQ(400.0f, tower->GetDurability().Value.value) << "no \"dur\" loss for a station";
}

TEST_F(Boss04StationTest, AStationPartOutsideAStationIsLoggedOnceAndDestroysNothing)
{
    // A part made on its own has no station to tell.
    Boss04StationPart* stray = level->Create<Boss04StationPart>("boss04Tower");
    ASSERT_NE(stray, nullptr);
    ASSERT_EQ(nullptr, stray->GetOwnerObj());
    test::KernelLog log;
    // Its groups gone by hand: the hits need the node's place.
    for (int group : {1, 2, 3})
    {
        // ShotAtGroup() supplies the geometry of the hit. It is copied into a PartHitInfo and
        // given straight to the part, as there is no station to pass it on by part name.
        DamageInfo shot = ShotAtGroup(stray, group, 100.0f);
        PartHitInfo hit;
        hit.m_hitPoint = shot.m_hitPoint;
        hit.m_hitDirection = shot.m_hitDirection;
        hit.m_hitAxis = shot.m_hitAxis;
        hit.m_durabilityLoss = 100.0f;
        stray->TakeDamage(hit);
    }
    ASSERT_LT(stray->GetGroupHealth(3), 0.0001f);
    // Nothing steps a part without an owner here, so the frame time is set by hand and Update()
    // called directly. The second call would write the line again if it were not limited to once.
    AIFrameTime::Set(0.1f, 0);
    stray->Update(0.1f, 0);
    stray->Update(0.1f, 0);
    Deliver();
    int lines = 0;
    for (const std::string& line : log.Since())
        lines += line.find("boss04 station part outside a station") != std::string::npos;
    EXPECT_EQ(1, lines);
    EXPECT_EQ(0, StationEvents());
}

TEST_F(Boss04StationTest, ABossPartRefusesModifiersUntilDamageableThenBreaksOffAtItsMinimum)
{
    Boss04* boss = Boss("boss04Short");
    ASSERT_NE(boss, nullptr);
    auto* plate = dynamic_cast<Boss04Part*>(boss->GetPart(CStr("PLATE0")));
    ASSERT_NE(plate, nullptr);
    EXPECT_TRUE(plate->IsDurabilityLocked());
    // The locked part must drop this loss, not keep it for later: were it still waiting after the
    // unlock, the next loss of 5 would take 10 to 0 instead of 5.
    QueueDurabilityLoss(plate, 5.0f);
    StepWithParts(boss);
    EXPECT_FLOAT_EQ(10.0f, plate->GetDurability().Value.value) << "locked";

    ref_ptr<XmlNode> node = SavedRuntime(plate);
    EXPECT_STREQ("0", node->GetAttribute("IsDamageable"));
    // The lock is lifted by way of the saved state: the flag is changed in the node and loaded
    // back into the same part.
    node->SetAttribute("IsDamageable", "1");
    ASSERT_TRUE(plate->LoadRuntimeFromXML(saved.get(), node.get()));
    EXPECT_FALSE(plate->IsDurabilityLocked());
    // An undamaged part at its maximum stays on; so does a half one.
    plate->GetDurability().Value.Set(10.0f);
    QueueDurabilityLoss(plate, 5.0f);
    StepWithParts(boss);
    EXPECT_FLOAT_EQ(5.0f, plate->GetDurability().Value.value);
    EXPECT_EQ(plate, boss->GetPart(CStr("PLATE0")));
    // The id is taken before the part breaks off, because the pointer must not be used once the
    // object may have been removed.
    const int plateId = plate->GetId();
    // 7 from the 5 left goes past the minimum, so this step breaks the part off.
    QueueDurabilityLoss(plate, 7.0f);
    StepWithParts(boss);
    EXPECT_EQ(nullptr, boss->GetPart(CStr("PLATE0"))) << "broken off at the minimum";
    EXPECT_EQ(nullptr, Objects()->GetEntityByObjId(plateId)) << "and removed";
    EXPECT_NE(nullptr, boss->GetPart(CStr("MAIN")));
    EXPECT_FALSE(boss->IsDead());
}

TEST_F(Boss04StationTest, TheMonsterClassesRefuseDirectCreationAndCloning)
{
    for (rtClass* record : {Boss04::GetStaticClass(), Boss04Part::GetStaticClass(), Boss04Station::GetStaticClass(),
                            Boss04StationPart::GetStaticClass(), Boss04Drone::GetStaticClass()})
    {
        // Records the failed assertion so that the test can go on and check the null result and
        // the text.
        AssertRecorder refused;
        EXPECT_EQ(nullptr, record->m_fnCreateObject()) << record->m_name;
        EXPECT_TRUE(refused.Saw("!\"Object cannot be created directly\"")) << record->m_name;
    }
    Boss04* boss = Boss();
    ASSERT_NE(boss, nullptr);
    // One live object of each of the five classes, made through prototypes, which is the way that
    // does work.
    std::vector<Obj*> objects = {boss, boss->GetPart(CStr("MAIN")), boss->GetStations().front(),
                                 Tower(boss->GetStations().front()), Drone()};
    for (Obj* object : objects)
    {
        ASSERT_NE(object, nullptr);
        AssertRecorder refused;
        EXPECT_EQ(nullptr, object->Clone()) << object->GetClass()->m_name;
        EXPECT_TRUE(refused.Saw("!\"Object cannot be cloned\"")) << object->GetClass()->m_name;
        EXPECT_NE(nullptr, object->GetPrototypeInfo()) << object->GetClass()->m_name;
    }
    EXPECT_NE(nullptr, dynamic_cast<Boss04PrototypeInfo*>(boss->GetPrototypeInfo()));
}

}  // namespace
}  // namespace test
