// The boss arm's attack cycle on the fake animation: charging and
// attacking by the charging action, the pick-up, the carrying on the bone,
// the throw, the loads that explode in the arm, the turn, the freeze before
// a friend, and the arm's saved state.
#include "BossTestSupport.h"

#include "core/XmlFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using test::BossTest;

// Radians in one degree; multiply to turn a row's degrees into radians, divide to read a heading
// back in degrees.
const float kDegree = 0.017453292f;

// Tests get an arm from ChargingArm or Arm, drive it with Frame or direct calls, and compare its
// state with the fake animation and the recorded events. An animation set by hand, as with Play or
// PlaceBone, takes effect on the arm at its next update.
class BossArmTest : public BossTest
{
protected:
    // The arm charging, the enemy 20 ahead.
    BossArm* ChargingArm(const char* prototype = "arm")
    {
        // The arm stands at (64, 5, 64), so a vehicle at z = 84 is straight ahead along +z and the
        // arm has no turn to make. The pointer is overwritten by the next call.
        vehicle = PlayerVehicle(CVector(64, 5, 84));
        BossArm* arm = Arm(prototype);
        // A null arm is passed on to the caller, because the ASSERT macros cannot be used in a
        // function that returns a value.
        if (arm)
            arm->SwitchAttackState(ATTACK_STATE_CHARGING);
        return arm;
    }
    // Frames until the arm holds a load (at most 10).
    BossMetalArmLoad* PickUp(BossArm* arm)
    {
        // The limit keeps a failed pick-up from hanging the test. An arm that already holds a load
        // runs no frame here, and its present load is returned.
        for (int i = 0; i < 10 && arm->GetLoadId() == -1; ++i)
            Frame(arm);
        return Load(arm->GetLoadId());
    }
    void Explode(BossMetalArmLoad* load)
    {
        // The arm hears of the death through its GE_OBJECT_DIE subscription, so its counters can
        // be checked only after the events are delivered.
        load->GetHealth().Value.Set(0.0f);
        Deliver();
    }
    // Angle about +y in radians, zero along +z and positive towards +x: (1, 0, 0) gives a quarter
    // turn. The height is ignored.
    static float Heading(const CVector& d) { return std::atan2(d.x, d.z); }

    // Set by ChargingArm; it stays null in tests that call Arm alone.
    test::TestSimple* vehicle = nullptr;
};

TEST_F(BossArmTest, ThePrototypeReadsItsAttacksAndLinksTheAnimationsIntoTheCycle)
{
    const auto* info = dynamic_cast<const BossArmPrototypeInfo*>(level->prototypes.FindPrototypeInfo(CStr("arm")));
    ASSERT_NE(info, nullptr);
    EXPECT_FLOAT_EQ(info->m_turningSpeed, 1.0f);
    EXPECT_EQ(info->m_frameToPickUpLoad, 3);
    EXPECT_EQ(info->m_loadPoint, 1);
    ASSERT_EQ(info->m_attacks.size(), 2u);
    // The index in m_attacks and the actionId are different numbers: GetCurAttackAction gives the
    // index, 0 or 1 here, while the animation plays action 4 or 5.
    EXPECT_EQ(info->m_attacks[0].actionId, 4);
    EXPECT_EQ(info->m_attacks[0].frameToReleaseLoad, 4);
    EXPECT_EQ(info->m_attacks[1].actionId, 5);
    EXPECT_EQ(info->m_attacks[1].frameToReleaseLoad, 2);
    // Every attack hands over to the charging action, which holds.
    const AnimatedModel& model = ArmModel(0);
    // The model's sequences are indexed by action id, so 4 and 5 are the two attacks above and 1
    // is the charging action. The -1 means that no action follows.
    EXPECT_EQ(model.m_sequences[4].nextSequence, 1);
    EXPECT_EQ(model.m_sequences[5].nextSequence, 1);
    EXPECT_EQ(model.m_sequences[1].nextSequence, -1);
    const auto* idle = dynamic_cast<const BossArmPrototypeInfo*>(level->prototypes.FindPrototypeInfo(CStr("idleArm")));
    ASSERT_NE(idle, nullptr);
    EXPECT_TRUE(idle->m_attacks.empty());
    EXPECT_FLOAT_EQ(idle->m_turningSpeed, 0.5f);
    // An arm with an empty attack list is valid data, so reading it must not raise an assertion.
    EXPECT_TRUE(asserts.expressions().empty());
}

TEST_F(BossArmTest, ChargingEndsWhenTheChargingActionIsOverAndComesBackWithIt)
{
    BossArm* arm = ChargingArm();
    ASSERT_NE(arm, nullptr);
    test::FakeAnimation& animation = Animation();
    Frame(arm);
    EXPECT_EQ(animation.Action(), 1);
    EXPECT_EQ(arm->GetAttackState(), ATTACK_STATE_CHARGING);
    // This loop has no limit of its own; it ends because the fake animation leaves action 1 when
    // that action has run out.
    while (animation.Action() == 1)
        Frame(arm);
    // The frame the charging action was over the arm attacks.
    EXPECT_EQ(arm->GetAttackState(), ATTACK_STATE_ATTACKING);
    // The index is checked before the cast, since -1 as a size_t would read far outside m_attacks.
    ASSERT_GE(arm->GetCurAttackAction(), 0);
    const int attack = arm->GetPrototypeInfo()->m_attacks[size_t(arm->GetCurAttackAction())].actionId;
    // The arm's state changes one frame before the attack shows in the animation, so one more
    // frame is needed before the action can be compared.
    Frame(arm);
    EXPECT_EQ(animation.Action(), attack);
    while (animation.Action() == attack)
        Frame(arm);
    // The attack's nextSequence leads back to action 1, and the arm follows the animation:
    // charging again, with no attack chosen.
    EXPECT_EQ(animation.Action(), 1);
    EXPECT_EQ(arm->GetAttackState(), ATTACK_STATE_CHARGING);
    EXPECT_EQ(arm->GetCurAttackAction(), -1);
}

TEST_F(BossArmTest, TheAttackIsDrawnFromTheEngineGenerator)
{
    BossArm* arm = ChargingArm();
    ASSERT_NE(arm, nullptr);
    for (unsigned seed : {1u, 7u, 12345u})
    {
        EngineSrand(seed);
        // Scales the draw to an index into the prototype's two attacks: 16383 gives 32766 >> 15 =
        // 0, and 16384 gives 32768 >> 15 = 1. The 64-bit product cannot overflow.
        const int expected = int((2 * int64_t(EngineRand())) >> 15);
        // Working out the expected index used up a draw, so the seed is set again to give the arm
        // the same number. Another draw made by the arm before choosing its attack would break the
        // match.
        EngineSrand(seed);
        // From the second seed on the arm is already attacking, and switching to the same state is
        // still expected to draw again.
        arm->SwitchAttackState(ATTACK_STATE_ATTACKING);
        EXPECT_EQ(arm->GetCurAttackAction(), expected) << seed;
    }
}

TEST_F(BossArmTest, ALoadIsPickedUpAfterThePickUpFrameAndListenedTo)
{
    BossArm* arm = ChargingArm();
    ASSERT_NE(arm, nullptr);
    int frames = 0;
    // The frame is spelled out here without delivering events, so that the subscription can still
    // be found pending below. The animation ticks before the arm updates, so the arm sees the new
    // frame number.
    while (arm->GetLoadId() == -1 && frames < 10)
    {
        for (auto& animation : animations)
            animation->Tick();
        arm->Update(0.02f, 0);
        ++frames;
    }
    // Frame 0 is the first of the charging action: 4 is the first past 3.
    EXPECT_EQ(Animation().instance.m_frame, 4);
    BossMetalArmLoad* load = Load(arm->GetLoadId());
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->GetBelong(), test::kBossBelong);
    // While held, the load is placed by the arm, so its physics body is switched off and it does
    // not collide.
    EXPECT_FALSE(dBodyIsEnabled(load->GetBody()));
    EXPECT_EQ(load->GetCollisionMode(), LOAD_COLLISION_NONE);
    // The subscription waits for one event step, with no delay.
    EXPECT_EQ(level->world.events.GetPendingCount(), 1u);
    EXPECT_TRUE(load->GetEventRecipients().empty());
    level->world.events.Update(0.0f, 1);
    // Each recorded entry reads receiver, then sender: the load is asked, and the arm asks. The
    // first parameter carries the event subscribed to.
    ASSERT_EQ(receivers.Of(GE_SUBSCRIBE),
              std::vector<std::string>{std::to_string(load->GetId()) + " " + std::to_string(arm->GetId())});
    EXPECT_EQ(receivers.events.back().m_param1.AsInt(), GE_OBJECT_DIE);
    ASSERT_EQ(load->GetEventRecipients().size(), 1u);
    EXPECT_EQ(load->GetEventRecipients()[0].m_eventId, GE_OBJECT_DIE);
    EXPECT_EQ(load->GetEventRecipients()[0].m_recipients[0], arm->GetId());
}

TEST_F(BossArmTest, TheLoadRidesOnTheBoneAndItsVelocityIsMeasuredAboveAMillisecond)
{
    BossArm* arm = ChargingArm();
    ASSERT_NE(arm, nullptr);
    BossMetalArmLoad* load = PickUp(arm);
    ASSERT_NE(load, nullptr);
    test::FakeAnimation& animation = Animation();
    // The node stands at (64, 5, 64), unturned: the hand's place is the
    // node's plus the bone's.
    animation.PlaceBone(1, CVector(0, 2, 1));
    // Called directly rather than through Frame, so that the test decides the time step. The
    // expected place is (64, 5, 64) + (0, 2, 1) = (64, 7, 65).
    arm->UpdateHeldLoad(0.02f);
    EXPECT_NEAR((load->GetPosition() - CVector(64, 7, 65)).Length(), 0.0f, 1e-4f);
    animation.PlaceBone(1, CVector(0, 2, 2));
    arm->UpdateHeldLoad(0.02f);
    // The hand moved 1 along z in 0.02 s, hence 1 / 0.02 = 50.
    EXPECT_NEAR((arm->GetCurLoadVelocity() - CVector(0, 0, 50)).Length(), 0.0f, 1e-2f);
    EXPECT_NEAR((load->GetPosition() - CVector(64, 7, 66)).Length(), 0.0f, 1e-4f);
    // At a millisecond or less the load moves, the velocity stays.
    animation.PlaceBone(1, CVector(0, 3, 2));
    // A rise of 1 in 0.001 s would measure as 1000 along y; the step is too short to count, so the
    // earlier 50 along z remains.
    arm->UpdateHeldLoad(0.001f);
    EXPECT_NEAR((load->GetPosition() - CVector(64, 8, 66)).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR((arm->GetCurLoadVelocity() - CVector(0, 0, 50)).Length(), 0.0f, 1e-2f);
    // A load removed by other means is dropped uncounted.
    load->Remove();
    // The container's queues are processed first, so that the removal has taken effect when the
    // arm next looks for its load.
    level->world.container->ProcessQueues();
    arm->UpdateHeldLoad(0.02f);
    EXPECT_EQ(arm->GetLoadId(), -1);
}

TEST_F(BossArmTest, TheHeldLoadIsThrownAtThePlayerAfterItsReleaseFrame)
{
    BossArm* arm = ChargingArm();
    ASSERT_NE(arm, nullptr);
    BossMetalArmLoad* load = PickUp(arm);
    ASSERT_NE(load, nullptr);
    const int loadId = load->GetId();
    test::FakeAnimation& animation = Animation();
    while (arm->GetAttackState() == ATTACK_STATE_CHARGING)
        Frame(arm);
    // Read from the drawn attack, because the release frame is 4 for one and 2 for the other.
    const int release = arm->GetPrototypeInfo()->m_attacks[size_t(arm->GetCurAttackAction())].frameToReleaseLoad;
    while (arm->GetLoadId() != -1)
    {
        Frame(arm);
        // Ends the test if the throw is late; without it the loop could run forever. The load must
        // leave on the first frame past the release frame: 3 for a release at 2, 5 for a release
        // at 4.
        ASSERT_LE(animation.instance.m_frame, release + 1);
    }
    EXPECT_EQ(animation.instance.m_frame, release + 1);
    EXPECT_TRUE(dBodyIsEnabled(load->GetBody()));
    EXPECT_EQ(load->GetCollisionMode(), LOAD_COLLISION_EXPLODE);
    // The throw goes along the line from the load to the vehicle with a speed of 50, whatever the
    // distance.
    const CVector expected = (vehicle->GetPosition() - load->GetPosition()).GetNormalized() * 50.0f;
    EXPECT_NEAR((load->GetLinearVelocity() - expected).Length(), 0.0f, 0.05f);
    EXPECT_EQ(receivers.Of(GE_UNSUBSCRIBE),
              std::vector<std::string>{std::to_string(loadId) + " " + std::to_string(arm->GetId())});
    // Unsubscribing may leave the event's entry in place, so the recipient lists are checked
    // rather than the number of entries.
    for (const EventRecipientEntry& entry : load->GetEventRecipients())
        EXPECT_TRUE(entry.m_recipients.empty());
    // Exploding far from the arm, it counts no more.
    Explode(load);
    EXPECT_EQ(arm->GetNumExplodedLoads(), 0);
    EXPECT_TRUE(receivers.Of(GE_BOSS_CRITICAL_LOADS_EXPLODED).empty());
}

TEST_F(BossArmTest, ALoadExplodingInTheArmCountsAndRaisesTheCriticalEvent)
{
    BossArm* arm = ChargingArm();
    ASSERT_NE(arm, nullptr);
    // The player object subscribes so that the arm's event has a receiver to be recorded for.
    arm->Subscribe(GE_BOSS_CRITICAL_LOADS_EXPLODED, player->GetId());
    const std::string critical = std::to_string(player->GetId()) + " " + std::to_string(arm->GetId());
    std::vector<std::string> raised;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        BossMetalArmLoad* load = PickUp(arm);
        ASSERT_NE(load, nullptr);
        Explode(load);
        // The receivers keep the events of earlier rounds, so the expected list grows by one entry
        // a round.
        raised.push_back(critical);
        EXPECT_EQ(receivers.Of(GE_BOSS_CRITICAL_LOADS_EXPLODED), raised);
        // One load is enough to reach this prototype's critical count, and raising the event sets
        // the counter back to zero.
        EXPECT_EQ(arm->GetNumExplodedLoads(), 0);
        EXPECT_EQ(arm->GetLoadId(), -1);
        EXPECT_TRUE(arm->IsCurLoadExploded());
        // No second load in the same charging phase.
        for (int i = 0; i < 3; ++i)
            Frame(arm);
        EXPECT_EQ(arm->GetLoadId(), -1);
        // Entering the charging state again lets the arm take another load after an explosion; the
        // next round's PickUp depends on it.
        arm->SwitchAttackState(ATTACK_STATE_CHARGING);
        Animation().Play(1);
    }
}

TEST_F(BossArmTest, BelowTheCriticalCountTheLoadsAddUp)
{
    BossArm* arm = ChargingArm("patientArm");
    ASSERT_NE(arm, nullptr);
    arm->Subscribe(GE_BOSS_CRITICAL_LOADS_EXPLODED, player->GetId());
    // This prototype needs two loads: the first leaves the count at 1 with no event, the second
    // reaches the limit, raises one event and brings the count back to 0.
    Explode(PickUp(arm));
    EXPECT_EQ(arm->GetNumExplodedLoads(), 1);
    EXPECT_TRUE(receivers.Of(GE_BOSS_CRITICAL_LOADS_EXPLODED).empty());
    arm->SwitchAttackState(ATTACK_STATE_CHARGING);
    Explode(PickUp(arm));
    EXPECT_EQ(arm->GetNumExplodedLoads(), 0);
    EXPECT_EQ(receivers.Of(GE_BOSS_CRITICAL_LOADS_EXPLODED).size(), 1u);
}

TEST_F(BossArmTest, ALoadDroppedEarlierExplodingLaterLeavesTheHeldOneInTheArm)
{
    BossArm* arm = ChargingArm("patientArm");
    ASSERT_NE(arm, nullptr);
    BossMetalArmLoad* dropped = PickUp(arm);
    ASSERT_NE(dropped, nullptr);
    arm->SwitchAttackState(ATTACK_STATE_IDLE);
    // Let fall, set to explode, still listened to.
    EXPECT_EQ(arm->GetLoadId(), -1);
    EXPECT_TRUE(dBodyIsEnabled(dropped->GetBody()));
    EXPECT_EQ(dropped->GetCollisionMode(), LOAD_COLLISION_EXPLODE);
    // Unlike a throw, a drop keeps the subscription, which is why this load can still be counted
    // when it explodes later.
    EXPECT_EQ(dropped->GetEventRecipients().size(), 1u);
    arm->SwitchAttackState(ATTACK_STATE_CHARGING);
    Animation().Play(1);
    BossMetalArmLoad* held = PickUp(arm);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(held, dropped);
    Explode(dropped);
    // The dropped load's death adds to the count but must not clear the held load's id or mark it
    // as exploded, so the arm has to tell the two apart.
    EXPECT_EQ(arm->GetNumExplodedLoads(), 1);
    EXPECT_EQ(arm->GetLoadId(), held->GetId());
    EXPECT_FALSE(arm->IsCurLoadExploded());
    // It is still carried.
    Animation().PlaceBone(1, CVector(0, 4, 0));
    Frame(arm);
    // The bone's new place added to the node's: (64, 5, 64) + (0, 4, 0).
    EXPECT_NEAR((held->GetPosition() - CVector(64, 9, 64)).Length(), 0.0f, 1e-4f);
}

TEST_F(BossArmTest, AnArmWithoutAttacksGoesOnChargingAndSaysSoOnce)
{
    BossArm* arm = ChargingArm("idleArm");
    ASSERT_NE(arm, nullptr);
    test::KernelLog log;
    // The extra frames run past the end of the charging action, where the arm has nothing to
    // switch to and could repeat its message on each update.
    for (int i = 0; i < test::kArmFrames + 5; ++i)
        Frame(arm);
    EXPECT_EQ(Animation().Action(), -1);
    EXPECT_EQ(arm->GetAttackState(), ATTACK_STATE_CHARGING);
    EXPECT_EQ(arm->GetCurAttackAction(), -1);
    int lines = 0;
    for (const std::string& line : log.Since())
        lines += line.find("boss arm has no attack actions") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

TEST_F(BossArmTest, TheArmTurnsAtItsSpeedButNotTowardsWhatIsAheadOrBehind)
{
    BossArm* arm = Arm();
    ASSERT_NE(arm, nullptr);
    struct Row
    {
        float target;  // degrees from straight ahead
        float dt;
        float turned;  // degrees
    } rows[] = {
        {1.0f, 1.0f, 0.0f},     // within 1.8 degrees of ahead
        {179.0f, 1.0f, 0.0f},   // within 1.8 degrees of behind
        {-1.5f, 1.0f, 0.0f},
        {3.0f, 1.0f, 3.0f},     // reached at once
        {90.0f, 0.1f, 5.7296f}, // 1 rad/s for 0.1 s
        {-90.0f, 0.2f, -11.459f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.target);
        // Each row starts from straight ahead, so a turn made by one row does not carry into the
        // next.
        arm->SetDirection(CVector(0, 0, 1));
        const float a = row.target * kDegree;
        // The height of the target does not count.
        arm->TurnTowards(CVector(std::sin(a), 3.0f, std::cos(a)), row.dt);
        EXPECT_NEAR(Heading(arm->GetModelDirection()) / kDegree, row.turned, 0.01f);
    }
}

TEST_F(BossArmTest, AFriendlyPlayerFreezesTheCycle)
{
    for (int belong : {test::kAllyBelong, 4})
    {
        SCOPED_TRACE(belong);
        BossArm* arm = ChargingArm();
        ASSERT_NE(arm, nullptr);
        BossMetalArmLoad* load = PickUp(arm);
        ASSERT_NE(load, nullptr);
        // Made friendly after the pick-up, so that the freeze catches the arm with a load in its
        // hand.
        vehicle->SetBelong(belong);
        const CVector at = load->GetPosition();
        // The bone is moved far up so that a load still being carried would visibly follow it; the
        // frozen arm must leave the load where it was.
        Animation().PlaceBone(1, CVector(0, 9, 0));
        for (int i = 0; i < test::kArmFrames * 2; ++i)
            Frame(arm);
        EXPECT_EQ(arm->GetAttackState(), ATTACK_STATE_CHARGING);
        EXPECT_EQ(arm->GetLoadId(), load->GetId());
        EXPECT_NEAR((load->GetPosition() - at).Length(), 0.0f, 1e-5f);
        // The second round needs its own arm and animation. This round's object pointers, vehicle
        // included, must not be used after this.
        level->world.container->RemoveAllObjects(true);
        animations.clear();
    }
}

TEST_F(BossArmTest, WithoutLoadPrototypesThePickUpIsAFatalDataError)
{
    BossArm* arm = ChargingArm();
    ASSERT_NE(arm, nullptr);
    arm->SetLoadPrototypes(PrototypeIdList());
    // Six frames take the charging action past frame 4, the first at which a pick-up is tried.
    for (int i = 0; i < 6; ++i)
        Frame(arm);
    // The text has to match the asserted expression letter for letter, including the member's
    // spelling.
    EXPECT_TRUE(asserts.Saw("!m_loadProrotypeIds.empty()"));
    EXPECT_EQ(arm->GetLoadId(), -1);
    // An unknown prototype gives nothing, and the arm tries again.
    arm->SetLoadPrototypes(PrototypeIdList{-1});
    Frame(arm);
    EXPECT_EQ(arm->GetLoadId(), -1);
    // No load was made, so no subscription may have been sent.
    EXPECT_EQ(level->world.events.GetPendingCount(), 0u);
    arm->SetLoadPrototypes(PrototypeIdList{PrototypeId("load")});
    Frame(arm);
    // The failed tries did not use up the charging phase: a usable prototype works on the next
    // frame.
    EXPECT_NE(arm->GetLoadId(), -1);
}

class BossArmStateTest : public BossArmTest
{
protected:
    // Writes the arm's run-time state under a new element. Each call replaces doc, so load from an
    // element before saving again.
    ref_ptr<XmlNode> Saved(BossArm* arm)
    {
        doc = g_Kernel->NewXmlDocument();
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
        doc->AppendChild(element.get());
        EXPECT_TRUE(arm->SaveRuntimeToXML(doc.get(), element.get()));
        return element;
    }
    ref_ptr<XmlDocument> doc;
};

TEST_F(BossArmStateTest, TheCountersAndLoadsComeBackFromTheSave)
{
    BossArm* arm = ChargingArm("patientArm");
    ASSERT_NE(arm, nullptr);
    Explode(PickUp(arm));
    arm->SetLoadPrototypes(PrototypeIdList{PrototypeId("load"), PrototypeId("quietLoad")});
    ref_ptr<XmlNode> element = Saved(arm);
    // The state is saved as its number: 2 is charging, 3 is attacking.
    EXPECT_STREQ(element->GetAttribute("AttackState"), "2");
    EXPECT_STREQ(element->GetAttribute("NumExplodedLoads"), "1");
    EXPECT_STREQ(element->GetAttribute("CurLoadExploded"), "1");
    EXPECT_STREQ(element->GetAttribute("LoadId"), "-1");
    EXPECT_STREQ(element->GetAttribute("LoadPrototypes"), "load quietLoad");

    BossArm* copy = Arm("patientArm", CVector(70, 5, 64));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_EQ(copy->GetAttackState(), ATTACK_STATE_CHARGING);
    EXPECT_EQ(copy->GetNumExplodedLoads(), 1);
    EXPECT_TRUE(copy->IsCurLoadExploded());
    EXPECT_EQ(copy->GetLoadPrototypes(), arm->GetLoadPrototypes());
    EXPECT_NEAR((copy->GetCurLoadVelocity() - arm->GetCurLoadVelocity()).Length(), 0.0f, 2e-3f);
}

TEST_F(BossArmStateTest, AnEmptyLoadListIsNotWrittenAndLoadsBackEmpty)
{
    BossArm* arm = Arm();
    ASSERT_NE(arm, nullptr);
    arm->SetLoadPrototypes(PrototypeIdList());
    ref_ptr<XmlNode> element = Saved(arm);
    EXPECT_EQ(element->GetAttribute("LoadPrototypes"), nullptr);
    BossArm* copy = Arm();
    // The copy starts with loads of its own, so the empty list below shows that a missing
    // attribute clears the list instead of leaving it alone.
    ASSERT_FALSE(copy->GetLoadPrototypes().empty());
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_TRUE(copy->GetLoadPrototypes().empty());
    // An unknown name gives an invalid id, written back as "Unknown".
    element->SetAttribute("LoadPrototypes", "load nothing");
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), element.get()));
    // The unknown name keeps its place in the list as -1 rather than being skipped.
    EXPECT_EQ(copy->GetLoadPrototypes(), (PrototypeIdList{PrototypeId("load"), -1}));
    EXPECT_STREQ(Saved(copy)->GetAttribute("LoadPrototypes"), "load Unknown");
}

TEST_F(BossArmStateTest, AHostileStateIsPutRightWhenLoaded)
{
    // The arm has two attacks, so 0 and 1 are valid indices and -1 means none, which is accepted
    // without a message. State and action are corrected separately: the row with state 7 falls
    // back to idle yet keeps action 0.
    struct Row
    {
        const char* state;
        const char* action;
        int wantState;
        int wantAction;
        const char* line;  // expected in the log, null for none
    } rows[] = {
        {"3", "1", ATTACK_STATE_ATTACKING, 1, nullptr},
        {"7", "0", ATTACK_STATE_IDLE, 0, "unknown AttackState 7"},
        {"-1", "-1", ATTACK_STATE_IDLE, -1, "unknown AttackState -1"},
        {"3", "2", ATTACK_STATE_ATTACKING, -1, "CurAttackAction 2 outside"},
        {"2", "-5", ATTACK_STATE_CHARGING, -1, "CurAttackAction -5 outside"},
    };
    BossArm* arm = Arm();
    ASSERT_NE(arm, nullptr);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.state) + " " + row.action);
        ref_ptr<XmlNode> element = Saved(arm);
        element->SetAttribute("AttackState", row.state);
        element->SetAttribute("CurAttackAction", row.action);
        // Created just before the load, so that the messages searched are those of this row.
        test::KernelLog log;
        BossArm* copy = Arm();
        ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), element.get()));
        EXPECT_EQ(copy->GetAttackState(), row.wantState);
        EXPECT_EQ(copy->GetCurAttackAction(), row.wantAction);
        if (row.line)
        {
            EXPECT_TRUE(log.Contains(row.line));
        }
    }
}

TEST_F(BossArmStateTest, TheRestDirectionIsTheLoadedDirectionMadeLevel)
{
    BossArm* arm = Arm();
    ASSERT_NE(arm, nullptr);
    // A quaternion holds half the angle, so 0.25 here is a turn of 0.5 radians about y, the
    // heading expected below.
    arm->SetRotation(Quaternion(0, std::sin(0.25f), 0, std::cos(0.25f)));
    // This local name hides the fixture's level for the rest of the test. The element carries no
    // attributes, so the direction comes from the rotation set above.
    ref_ptr<XmlDocument> level = test::Parse("<?xml version=\"1.0\" ?>\n<Object />");
    ref_ptr<XmlNode> element(level->CreateNode(XML_NODE_NONE, nullptr));
    level->FirstChild(element.get(), "Object");
    ASSERT_TRUE(arm->LoadFromXML(level.get(), element.get()));
    EXPECT_NEAR(arm->GetRestDirection().y, 0.0f, 1e-6f);
    EXPECT_NEAR(Heading(arm->GetRestDirection()), 0.5f, 1e-4f);
    EXPECT_NEAR(Heading(arm->GetModelWorldDirection()), 0.5f, 1e-4f);
}

}  // namespace
