// The walking second boss: its stages from the prototype, its parts and
// container, its life through the arm's events and the script, the walk
// (wake-up, overshoot, stages already reached, a walk cut short), the
// stages turned by its placement, its saved state, a dead boss read back,
// the container's place and the health in loads.
#include "Boss02TestSupport.h"

#include "core/XmlFile.h"
#include "script/ScriptServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::Boss02Test;

// Expected comes first and actual second. The tolerance applies to each axis on its own, not to
// the distance, so a vector that is off by just under 1e-3 on all three axes still passes.
void ExpectNear(const CVector& expected, const CVector& actual, float tolerance = 1e-3f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// The stage offsets in the prototype count from the boss's place, not from the stage before: (20,
// 0, 0) and then (20, 0, 20) is a walk of 20 along x followed by 20 along z. The zero offset at
// the end is the added stage that brings the boss home.
TEST_F(Boss02Test, ThePrototypeReadsItsStagesAndAlwaysAddsTheLastOne)
{
    const Boss02PrototypeInfo* info = BossInfo("boss02");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->m_states.size(), 3u);
    ExpectNear(CVector(20, 0, 0), info->m_states[0].relPos);
    ExpectNear(CVector(20, 0, 20), info->m_states[1].relPos);
    ExpectNear(CVector(0, 0, 0), info->m_states[2].relPos);
    // The second name matches no prototype. The name stays in the list, and the id list below has
    // the same length, so an index means the same load in both.
    ASSERT_EQ(info->m_states[1].loadPrototypes.size(), 2u);
    EXPECT_STREQ(info->m_states[1].loadPrototypes[1].c_str(), "nosuchload");
    // An unknown load is kept as -1.
    EXPECT_EQ(info->m_states[0].loadPrototypeIds, (PrototypeIdList{PrototypeId("load")}));
    EXPECT_EQ(info->m_states[1].loadPrototypeIds, (PrototypeIdList{PrototypeId("load"), -1}));
    EXPECT_TRUE(info->m_states[2].loadPrototypes.empty());
    EXPECT_FLOAT_EQ(info->m_speed, 10.0f);
    EXPECT_EQ(info->m_containerPrototypeId, PrototypeId("load"));
    // The load point of the platform's model.
    ExpectNear(CVector(0, 3, 2), info->m_containerLoadPointOffset);
    const Quaternion quarter = test::QuarterTurnAboutY();
    // The rotation is compared by what it does to the x axis rather than by its components, since
    // a quaternion and its negative are the same rotation.
    ExpectNear(RotateVector(quarter, CVector(1, 0, 0)), RotateVector(info->m_containerLoadPointRotation, CVector(1, 0, 0)));

    const Boss02PrototypeInfo* plain = BossInfo("boss02Plain");
    ASSERT_NE(plain, nullptr);
    // A prototype with no stages of its own still gets the added one, so the list is not empty and
    // its last entry is home. The speed of 1 is what gives the 250 frames of the walk home in a
    // later test.
    ASSERT_EQ(plain->m_states.size(), 1u);
    ExpectNear(CVector(0, 0, 0), plain->m_states[0].relPos);
    EXPECT_FLOAT_EQ(plain->m_speed, 1.0f);
    EXPECT_EQ(BossInfo("boss02NoContainer")->m_containerPrototypeId, -1);
    // Without the bones only the lines; the load point stays the origin.
    const Boss02PrototypeInfo* bare = BossInfo("boss02Bare");
    ExpectNear(CVector(0, 0, 0), bare->m_containerLoadPointOffset);
    // modelLog is marked before the prototypes load, so it holds the lines of the model step. Both
    // load points are looked up separately and each leaves its own line; the model that has both
    // bones leaves none.
    EXPECT_TRUE(modelLog.Contains("Error: LoadPoint not found: LP_LOAD01 for model 'boss02bare'"));
    EXPECT_TRUE(modelLog.Contains("Error: LoadPoint not found: LP_LOAD02 for model 'boss02bare'"));
    EXPECT_FALSE(modelLog.Contains("for model 'boss02platform'"));
}

TEST_F(Boss02Test, APrototypeWithoutAPlatformIsAnAssertion)
{
    // The recorder has to exist before the load, because the assertion is raised while the
    // prototypes are being read. The prototype is still registered afterwards, with its load point
    // left at the origin.
    test::AssertRecorder recorder;
    LoadPrototypes(test::ReadFile(test::MonsterData("boss02noplatform.xml")));
    EXPECT_TRUE(recorder.Saw("toPartPrototypeId != m_partPrototypeIds.end()"));
    const Boss02PrototypeInfo* info = BossInfo("boss02Legless");
    ASSERT_NE(info, nullptr);
    ExpectNear(CVector(0, 0, 0), info->m_containerLoadPointOffset);
}

TEST_F(Boss02Test, ABossStandsOnItsPlatformWithItsArmAndItsContainer)
{
    Boss02* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    EXPECT_STREQ(boss->GetClass()->m_name, "Boss02");
    EXPECT_STREQ(boss->GetClass()->m_fnGetBase()->m_name, "ComplexPhysicObj");
    ASSERT_NE(boss->GetArm(), nullptr);
    // GetArm and GetArmPart are two ways to the same part; the test would catch one of them
    // pointing at another object.
    EXPECT_EQ(boss->GetArm(), boss->GetArmPart());
    ASSERT_NE(boss->GetPlatform(), nullptr);
    EXPECT_STREQ(boss->GetPlatform()->GetPrototypeInfo()->m_name.c_str(), "boss02Platform");
    EXPECT_EQ(boss->GetNumState(), Boss02::STATE_ASLEEP);
    EXPECT_EQ(boss->GetMoveState(), Boss02::MOVE_STANDING);
    EXPECT_EQ(boss->GetStates().size(), 3u);
    // ODE leaves a disabled body out of its simulation step, so the boss does not fall or drift by
    // physics while it sleeps. The container's body is checked for the same state below.
    EXPECT_FALSE(dBodyIsEnabled(boss->GetBody()));
    BossMetalArmLoad* container = Container(boss);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetParentId(), boss->GetId());
    // The container is a child by its parent id and by the boss's child set, yet it does not count
    // as attached to its parent. Code that goes by attachment will not find it.
    EXPECT_FALSE(container->IsAttachedToParent());
    EXPECT_EQ(boss->GetChildren().count(container->GetId()), 1u);
    EXPECT_FALSE(dBodyIsEnabled(container->GetBody()));
    // Only loads can be its children.
    EXPECT_TRUE(boss->CanHaveChild(BossMetalArmLoad::GetStaticClass()));
    EXPECT_FALSE(boss->CanHaveChild(BossArm::GetStaticClass()));
    EXPECT_FALSE(boss->CanHaveChild(test::TestSimple::GetStaticClass()));
    EXPECT_FALSE(boss->CanHaveChild(nullptr));
    {
        // The recorder lives in its own block, so it catches the two refusals and is gone before
        // the removal checks that follow. Both ways of making a boss without a prototype assert
        // and return null.
        test::AssertRecorder recorder;
        EXPECT_EQ(boss->Clone(), nullptr);
        EXPECT_TRUE(recorder.Saw("!\"Object cannot be cloned\""));
        EXPECT_EQ(Boss02::GetStaticClass()->CreateObject(), nullptr);
        EXPECT_TRUE(recorder.Saw("!\"Object cannot be created directly\""));
    }
    // The container leaving the level leaves the boss without one.
    container->Remove();
    // Remove only marks the container. The boss drops its id and its child entry when the events
    // are delivered, so the checks below need this call first.
    Deliver();
    EXPECT_EQ(boss->GetContainerId(), -1);
    EXPECT_TRUE(boss->GetChildren().empty());
    // Without a container prototype there is none.
    Boss02* other = MakeBoss("boss02NoContainer", CVector(90, 0, 64));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetContainerId(), -1);
}

TEST_F(Boss02Test, ASecondContainerIsRefusedAndTheFirstStays)
{
    Boss02* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    const int first = boss->GetContainerId();
    // The second load is made with no parent, so the boss meets it for the first time in AddChild.
    // The recorder starts after this, which leaves AddChild as the source of the recorded
    // assertion.
    BossMetalArmLoad* second = Load(level->world.container->CreateNewObject(PrototypeId("load"), CStr(), -1, -1));
    ASSERT_NE(second, nullptr);
    test::AssertRecorder recorder;
    boss->AddChild(second);
    EXPECT_TRUE(recorder.Saw("m_containerId == INVALID_ID"));
    EXPECT_EQ(boss->GetContainerId(), first);
}

// The arm's events are handed over by ArmTells instead of waiting for the arm to earn them, so
// each state can be checked right at its change. The states run -2 asleep, -1 blocking, 0 to 2 for
// the three stages, 3 dying and 4 dead.
TEST_F(Boss02Test, TheArmsEventsLeadTheBossThroughItsWholeLife)
{
    PlayerVehicle(CVector(64, 0, 90));
    Boss02* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    Boss02Arm* arm = boss->GetArm();
    ASSERT_NE(arm, nullptr);
    const CVector start = boss->GetPosition();
    // One frame is enough to wake it: the player's vehicle stands 26 away along z, well within the
    // waking distance of 100.
    Step(boss);
    ASSERT_EQ(boss->GetNumState(), Boss02::STATE_BLOCKING);
    EXPECT_EQ(arm->GetCustomState(), ARM_ACTION_BLOCK);
    EXPECT_EQ(arm->GetContainerId(), boss->GetContainerId());

    // The block set down: the walk to the first stage, 20 along x.
    ArmTells(boss, GE_BOSS_ARM_ACTION_FINISHED);
    EXPECT_EQ(boss->GetNumState(), 0);
    EXPECT_EQ(boss->GetMoveState(), Boss02::MOVE_WALKING);
    // The velocity is the direction to the stage times the prototype's speed: 20 along x at speed
    // 10 gives (10, 0, 0). It is set by the event itself, before another frame runs.
    ExpectNear(CVector(10, 0, 0), boss->GetVelocity());
    EXPECT_EQ(boss->GetPlatform()->GetAnimAction(), 2);
    EXPECT_EQ(arm->GetCustomState(), ARM_ACTION_MOVE);
    // While the boss walks the arm is held at NOTICED; the attack starts when the stage is
    // reached.
    EXPECT_EQ(arm->GetAttackState(), ATTACK_STATE_NOTICED);
    StepUntil(boss, [&] { return boss->GetMoveState() == Boss02::MOVE_STANDING; });
    // A frame of 0.02 s at speed 10 covers 0.2, and the walk may end up to about a frame away from
    // the stage, hence the tolerance of 0.25. The walk takes about 100 frames, far below
    // StepUntil's limit of 1000.
    EXPECT_NEAR(boss->GetPosition().x, start.x + 20.0f, 0.25f);
    EXPECT_EQ(boss->GetPlatform()->GetAnimAction(), 0);
    // Two states are accepted because Step updates the arm after the boss: the boss orders the
    // attack on arrival, and the arm may already go on to CHARGING within the same frame.
    EXPECT_EQ(arm->GetAttackState() == ATTACK_STATE_ATTACKING || arm->GetAttackState() == ATTACK_STATE_CHARGING,
              true);
    EXPECT_EQ(arm->GetLoadPrototypes(), (PrototypeIdList{PrototypeId("load")}));

    // Enough loads exploded: on to the second stage, 20 along z.
    ArmTells(boss, GE_BOSS_CRITICAL_LOADS_EXPLODED);
    EXPECT_EQ(boss->GetNumState(), 1);
    // The advance takes the finished stage's loads from the arm at once. The next stage's list
    // arrives at the end of the walk, as checked below.
    EXPECT_TRUE(arm->GetLoadPrototypes().empty());
    // The tolerance is wider here because the first walk may end slightly off its stage. Being 0.2
    // off in x over a walk of 20 tilts the velocity by 10 * 0.2 / 20 = 0.1.
    ExpectNear(CVector(0, 0, 10), boss->GetVelocity(), 0.15f);
    StepUntil(boss, [&] { return boss->GetMoveState() == Boss02::MOVE_STANDING; });
    EXPECT_NEAR(boss->GetPosition().z, start.z + 20.0f, 0.25f);
    // The list reaches the arm as the prototype holds it, with the -1 of the unknown load still in
    // its place.
    EXPECT_EQ(arm->GetLoadPrototypes(), (PrototypeIdList{PrototypeId("load"), -1}));

    // The last stage: back home, where it goes straight on to dying.
    ArmTells(boss, GE_BOSS_CRITICAL_LOADS_EXPLODED);
    EXPECT_EQ(boss->GetNumState(), 2);
    EXPECT_EQ(boss->GetMoveState(), Boss02::MOVE_WALKING);
    // This waits for the state and not for MOVE_STANDING, because arriving at the last stage
    // advances the boss in the same frame: state 2 ends in state 3 without a stop to be seen
    // between them. The way home is the diagonal, about 28.3 units.
    StepUntil(boss, [&] { return boss->GetNumState() != 2; });
    EXPECT_EQ(boss->GetNumState(), 3);
    EXPECT_EQ(boss->GetMoveState(), Boss02::MOVE_STANDING);
    EXPECT_LT(std::hypot(boss->GetPosition().x - start.x, boss->GetPosition().z - start.z), 0.3f);
    EXPECT_EQ(arm->GetCustomState(), ARM_ACTION_DIE);
    // State 3 equals the number of stages and means dying. The boss counts as dead one state
    // later, after the arm reports that its last action is finished.
    EXPECT_FALSE(boss->IsDead());

    // The container thrown: dead.
    ArmTells(boss, GE_BOSS_ARM_ACTION_FINISHED);
    EXPECT_EQ(boss->GetNumState(), 4);
    EXPECT_TRUE(boss->IsDead());
}

TEST_F(Boss02Test, WithoutStagesOfItsOwnTheBossGoesFromTheBlockToDying)
{
    PlayerVehicle(CVector(64, 0, 90));
    // Where it was placed: dying at once.
    Boss02* boss = MakeBoss("boss02Plain");
    ASSERT_NE(boss, nullptr);
    Step(boss);
    ASSERT_EQ(boss->GetNumState(), Boss02::STATE_BLOCKING);
    ArmTells(boss, GE_BOSS_ARM_ACTION_FINISHED);
    // A single event takes the boss through two states: it enters stage 0, finds itself already
    // there, and since that stage is the last it goes on to 1, which is dying for a list of one
    // stage.
    EXPECT_EQ(boss->GetNumState(), 1);
    EXPECT_EQ(boss->GetMoveState(), Boss02::MOVE_STANDING);
    EXPECT_EQ(boss->GetArm()->GetCustomState(), ARM_ACTION_DIE);

    // Moved away from its place: it walks back first.
    Boss02* moved = MakeBoss("boss02Plain", CVector(40, 0, 40));
    ASSERT_NE(moved, nullptr);
    Step(moved);
    // Home is read after the first Step because the stages become world positions at the first
    // update. Moving the boss after that leaves home where it was, so the boss has 5 units to walk
    // back.
    const CVector home = moved->GetStates()[0].relPos;
    moved->SetPosition(CVector(45, 0, 40));
    ArmTells(moved, GE_BOSS_ARM_ACTION_FINISHED);
    EXPECT_EQ(moved->GetNumState(), 0);
    EXPECT_EQ(moved->GetMoveState(), Boss02::MOVE_WALKING);
    ExpectNear(CVector(-1, 0, 0), moved->GetVelocity());
    // The walk ends in an advance, so the end is seen as state 0 being left. At speed 1 a frame
    // covers 0.02, which is why 0.05 is enough tolerance for the final position.
    const int frames = StepUntil(moved, [&] { return moved->GetNumState() != 0; });
    EXPECT_EQ(moved->GetNumState(), 1);
    // 5 units at 1 unit a second in frames of 0.02 s.
    EXPECT_NEAR(frames, 250, 2);
    EXPECT_NEAR(moved->GetPosition().x, home.x, 0.05f);
}

// The limit is strict: 99.9 wakes the boss and exactly 100 does not. The last two cases stand at
// 10, so there it is the belong and not the distance that keeps the boss asleep.
TEST_F(Boss02Test, OnlyAnEnemyVehicleCloserThanAHundredWakesTheBoss)
{
    struct Case
    {
        float distance;
        int belong;
        bool wakes;
    } cases[] = {{99.9f, test::kEnemyBelong, true},
                 {100.0f, test::kEnemyBelong, false},
                 {10.0f, 4, false},
                 {10.0f, test::kAllyBelong, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.distance) + " belong " + std::to_string(c.belong));
        Boss02* boss = MakeBoss();
        ASSERT_NE(boss, nullptr);
        const CVector at = boss->GetPosition();
        PlayerVehicle(CVector(at.x, at.y, at.z + c.distance), c.belong);
        for (int i = 0; i < 3; ++i)
            Step(boss);
        EXPECT_EQ(boss->GetNumState(), c.wakes ? Boss02::STATE_BLOCKING : Boss02::STATE_ASLEEP);
        // The boss is removed together with its arm's fake animation, so the next case starts with
        // a new sleeping boss at the same place and no leftover entry that Step would go on
        // ticking.
        RemoveBoss(boss);
    }
    // Without a player's vehicle it sleeps on.
    SetGlobalPlayer(nullptr);
    Boss02* alone = MakeBoss();
    Step(alone);
    EXPECT_EQ(alone->GetNumState(), Boss02::STATE_ASLEEP);
}

TEST_F(Boss02Test, AFrameThatCarriesTheBossPastItsStageEndsTheWalkWhereItLeftIt)
{
    PlayerVehicle(CVector(64, 0, 90));
    Boss02* boss = MakeBoss("boss02Short");
    ASSERT_NE(boss, nullptr);
    const CVector start = boss->GetPosition();
    Step(boss);
    ArmTells(boss, GE_BOSS_ARM_ACTION_FINISHED);
    ASSERT_EQ(boss->GetMoveState(), Boss02::MOVE_WALKING);
    // 25 units a second for 0.3 s: 7.5, then 15 of the 10 to the stage.
    Step(boss, 0.3f);
    EXPECT_EQ(boss->GetMoveState(), Boss02::MOVE_WALKING);
    EXPECT_NEAR(boss->GetPosition().x, start.x + 7.5f, 1e-3f);
    Step(boss, 0.3f);
    EXPECT_EQ(boss->GetMoveState(), Boss02::MOVE_STANDING);
    // The boss stays at 15, which is 5 past the stage at 10: arriving does not pull it back onto
    // the stage. Passing the stage counts as reaching it, so the stage's loads are handed to the
    // arm as usual.
    EXPECT_NEAR(boss->GetPosition().x, start.x + 15.0f, 1e-3f);
    EXPECT_EQ(boss->GetNumState(), 0);
    EXPECT_EQ(boss->GetArm()->GetLoadPrototypes(), (PrototypeIdList{PrototypeId("load")}));
}

// A walk from a save or a prototype that cannot end: the saved velocity is
// not finite, leads away from the stage or is zero, or the prototype's
// speed is not positive. The walk heads for its stage again (or counts as
// reached), so the fight goes on and the boss never stands at a NaN place.
TEST_F(Boss02Test, AWalkThatCouldNeverEndReachesItsStage)
{
    // A null velocity means that the walk is left as the boss began it; that case gets its trouble
    // from the prototype's speed, so it needs no saved state.
    struct Case
    {
        const char* prototype;
        const char* velocity;
    };
    const Case cases[] = {
        {"boss02Short", "nan 0 0"}, {"boss02Short", "-25 0 0"}, {"boss02Short", "0 0 0"},
        {"boss02Short", "inf 0 0"}, {"boss02Still", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.prototype) + " " + (c.velocity ? c.velocity : "as walked"));
        PlayerVehicle(CVector(64, 0, 90));
        Boss02* boss = MakeBoss(c.prototype);
        ASSERT_NE(boss, nullptr);
        const CVector start = boss->GetPosition();
        Step(boss);
        ArmTells(boss, GE_BOSS_ARM_ACTION_FINISHED);
        ASSERT_EQ(boss->GetNumState(), 0);
        // A real walk is saved and just its Velocity is overwritten before it is read back. The
        // state number and the move state therefore stay those of a walk to stage 0, and the bad
        // velocity is the one difference.
        if (c.velocity)
        {
            ASSERT_EQ(boss->GetMoveState(), Boss02::MOVE_WALKING);
            ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
            ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
            doc->AppendChild(element.get());
            ASSERT_TRUE(boss->SaveRuntimeToXML(doc.get(), element.get()));
            element->SetAttribute("Velocity", c.velocity);
            ASSERT_TRUE(boss->LoadRuntimeFromXML(doc.get(), element.get()));
            // The post-load step comes after the run-time keys are read, in the same order as when
            // a level is loaded.
            boss->PostLoadStep1();
        }
        // A proper walk of 10 at speed 25 takes 20 frames of 0.5, so 100 leaves ample room.
        // StepUntil gives up silently at its limit; the check on the next line is what fails if
        // the walk does not end.
        StepUntil(boss, [&] { return boss->GetMoveState() == Boss02::MOVE_STANDING; }, 100);
        EXPECT_EQ(boss->GetMoveState(), Boss02::MOVE_STANDING);
        EXPECT_TRUE(boss->GetPosition().IsFinite());
        EXPECT_EQ(boss->GetNumState(), 0);
        // The bound is the 10 to the stage plus one frame's 0.5. It also admits a boss that has
        // not moved, for the cases where the walk counts as reached on the spot.
        EXPECT_LE((boss->GetPosition() - start).Length(), 10.5f);
        RemoveBoss(boss);
    }
}

TEST_F(Boss02Test, AStageWithinTheRootOfATenthIsReachedAtOnce)
{
    PlayerVehicle(CVector(64, 0, 90));
    struct Case
    {
        float away;
        bool reached;
    } cases[] = {{0.0f, true}, {0.3f, true}, {0.32f, false}, {3.0f, false}};
    // The cases 0.3 and 0.32 lie on either side of the limit, which is about 0.316: their squares
    // are 0.09 and 0.1024, below and above 0.1.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.away);
        Boss02* boss = MakeBoss("boss02Short");
        ASSERT_NE(boss, nullptr);
        // This frame wakes the boss and turns its stages into world positions. Without it the
        // stage read on the next line would still be an offset from the boss's place.
        Step(boss);
        const CVector stage = boss->GetStates()[0].relPos;
        boss->SetPosition(CVector(stage.x - c.away, 0, stage.z));
        ArmTells(boss, GE_BOSS_ARM_ACTION_FINISHED);
        EXPECT_EQ(boss->GetNumState(), 0);
        // No frame runs between the event and this check: whether the stage is already reached is
        // decided when the walk is ordered, not at the next update.
        EXPECT_EQ(boss->GetMoveState(), c.reached ? Boss02::MOVE_STANDING : Boss02::MOVE_WALKING);
        // Reached, the stage's attack begins.
        EXPECT_EQ(boss->GetArm()->GetAttackState(), c.reached ? ATTACK_STATE_ATTACKING : ATTACK_STATE_NOTICED);
        RemoveBoss(boss);
    }
}

TEST_F(Boss02Test, AnAdvanceDuringTheLastWalkStopsItAndNothingReadsPastTheStages)
{
    PlayerVehicle(CVector(64, 0, 90));
    Boss02* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    Step(boss);
    ArmTells(boss, GE_BOSS_ARM_ACTION_FINISHED);
    StepUntil(boss, [&] { return boss->GetMoveState() == Boss02::MOVE_STANDING; });
    ArmTells(boss, GE_BOSS_CRITICAL_LOADS_EXPLODED);
    // Ten frames carry the boss about 2 units towards the second stage. The next event arrives in
    // the middle of that walk and still advances it, and home is then about 20 away, so the last
    // walk cannot end at once.
    for (int i = 0; i < 10; ++i)
        Step(boss);
    ArmTells(boss, GE_BOSS_CRITICAL_LOADS_EXPLODED);
    ASSERT_EQ(boss->GetNumState(), 2);
    ASSERT_EQ(boss->GetMoveState(), Boss02::MOVE_WALKING);
    Step(boss);
    // The advance is called directly, as a script can do. Entering the dying state has to end the
    // walk: velocity, platform animation and move state are all reset, or the boss would slide on
    // while the arm throws.
    boss->NextState();
    EXPECT_EQ(boss->GetNumState(), 3);
    EXPECT_EQ(boss->GetMoveState(), Boss02::MOVE_STANDING);
    ExpectNear(CVector(0, 0, 0), boss->GetVelocity());
    EXPECT_EQ(boss->GetPlatform()->GetAnimAction(), 0);
    EXPECT_EQ(boss->GetArm()->GetCustomState(), ARM_ACTION_DIE);
    // It stands while the arm throws the container, and then it is dead.
    const CVector stopped = boss->GetPosition();
    // Here the arm finishes by itself: Step ticks its animation and delivers its event to the
    // boss, so no ArmTells is needed for the last advance to 4.
    for (int i = 0; i < 20; ++i)
        Step(boss);
    ExpectNear(stopped, boss->GetPosition());
    EXPECT_EQ(boss->GetNumState(), 4);
    EXPECT_TRUE(boss->IsDead());
    // Advances past the end read nothing.
    boss->NextState();
    Step(boss);
    // The state number keeps counting past the end, here to 5 with three stages in the list. Code
    // that uses it as an index has to check it against the size of the list first.
    EXPECT_EQ(boss->GetNumState(), 5);
    ExpectNear(stopped, boss->GetPosition());
    // A saved walk towards a stage the list does not have stands still.
    ref_ptr<XmlNode> runtime = Parsed("<Runtime NumState=\"7\" MoveState=\"1\" Velocity=\"1 0 0\" />", "Runtime");
    Boss02* loaded = MakeBoss("boss02", CVector(90, 0, 64));
    // State 7 has no stage. If the saved velocity were still applied, the boss would move 0.02 in
    // the one frame below, which is well above ExpectNear's tolerance of 0.001.
    ASSERT_TRUE(loaded->LoadRuntimeFromXML(xml.get(), runtime.get()));
    const CVector before = loaded->GetPosition();
    Step(loaded);
    EXPECT_EQ(loaded->GetMoveState(), Boss02::MOVE_STANDING);
    ExpectNear(before, loaded->GetPosition());
}

TEST_F(Boss02Test, APlacedBossTurnsItsStagesOnceWhetherLoadedOrMadeAtRunTime)
{
    const Quaternion quarter = test::QuarterTurnAboutY();
    const CVector at(64, 0, 64);
    // A quarter turn about the vertical takes +x to -z.
    const CVector expected = CVector(64, Ground(64, 64), 54);

    // The stage offset (10, 0, 0) becomes (0, 0, -10) under the quarter turn, which gives z = 64 -
    // 10 = 54. A boss made at run time gets its stages placed at its first update, since its
    // position and rotation are set after it is created.
    Boss02* made = MakeBoss("boss02Short", at, quarter);
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->AreStagesPlaced());
    Step(made);
    ASSERT_TRUE(made->AreStagesPlaced());
    ExpectNear(expected, made->GetStates()[0].relPos);
    ExpectNear(made->GetPosition(), made->GetStates()[1].relPos);
    // A second frame must leave the stages alone. They are world positions by now, and turning or
    // shifting them again would send the boss somewhere else.
    Step(made);
    ExpectNear(expected, made->GetStates()[0].relPos);

    ref_ptr<XmlNode> element = BossElement("boss02Short", at, quarter);
    Boss02* loaded = LoadBoss(element.get());
    ASSERT_NE(loaded, nullptr);
    // A loaded boss has its stages placed by the post-load step, before its first update, and that
    // update must not place them a second time.
    EXPECT_TRUE(loaded->AreStagesPlaced());
    ExpectNear(expected, loaded->GetStates()[0].relPos);
    Step(loaded);
    ExpectNear(expected, loaded->GetStates()[0].relPos);

    // Saved, the stages are world positions and come back as they are,
    // whatever the boss's own rotation.
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> saved(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
    doc->AppendChild(saved.get());
    saved->SetAttribute("Prototype", "boss02Short");
    ASSERT_TRUE(loaded->SaveToXML(doc.get(), saved.get()));
    ref_ptr<XmlNode> states = FirstChildElement(doc.get(), saved.get(), "States");
    ASSERT_TRUE(states);
    std::vector<std::string> written;
    // Position and loads are joined into one string per stage, so the single comparison below
    // covers the number of stages, their order and both attributes.
    ForEachChildElement(doc.get(), states.get(), "State", [&](XmlNode* state) {
        written.push_back(std::string(state->GetAttribute("RelPos")) + "|" + state->GetAttribute("LoadPrototypes"));
    });
    // The ground height goes through the same number formatting as the save, so the strings match
    // to the last digit.
    const std::string ground = CStrFromFloat(Ground(64, 64)).c_str();
    EXPECT_EQ(written, (std::vector<std::string>{"64.000 " + ground + " 54.000|load",
                                                 "64.000 " + ground + " 64.000|"}));
    Boss02* again = LoadBoss(saved.get(), doc.get());
    ASSERT_NE(again, nullptr);
    // The save holds the added last stage too, with no loads. Two stages after reading means that
    // the last one is not added once more on top of the saved list.
    ASSERT_EQ(again->GetStates().size(), 2u);
    ExpectNear(expected, again->GetStates()[0].relPos);
    EXPECT_EQ(again->GetStates()[0].loadPrototypeIds, (PrototypeIdList{PrototypeId("load")}));
    Step(again);
    ExpectNear(expected, again->GetStates()[0].relPos);
}

TEST_F(Boss02Test, TheRunTimeKeysComeBackFromTheSave)
{
    Boss02* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    // The first frame runs without a player, so the boss places its stages and sleeps on. It wakes
    // in the frame after the vehicle has arrived.
    Step(boss);
    PlayerVehicle(CVector(64, 0, 90));
    Step(boss);
    ArmTells(boss, GE_BOSS_ARM_ACTION_FINISHED);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Runtime"));
    doc->AppendChild(element.get());
    ASSERT_TRUE(boss->SaveRuntimeToXML(doc.get(), element.get()));
    // The save is taken straight after the order to walk, with no frame in between, so the
    // velocity is exactly 10 along x. MoveState 1 is walking.
    EXPECT_STREQ(element->GetAttribute("NumState"), "0");
    EXPECT_STREQ(element->GetAttribute("MoveState"), "1");
    EXPECT_STREQ(element->GetAttribute("Velocity"), "10.000 0.000 0.000");
    Boss02* copy = MakeBoss("boss02", CVector(90, 0, 64));
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_EQ(copy->GetNumState(), 0);
    EXPECT_EQ(copy->GetMoveState(), Boss02::MOVE_WALKING);
    ExpectNear(CVector(10, 0, 0), copy->GetVelocity());
    // Missing keys keep what the boss had; an unknown move state stands.
    ref_ptr<XmlNode> odd = Parsed("<Runtime MoveState=\"5\" />", "Runtime");
    Boss02* other = MakeBoss("boss02", CVector(30, 0, 64));
    // The log is opened just before the read, so that the error looked for below comes from the
    // odd key.
    test::KernelLog log;
    ASSERT_TRUE(other->LoadRuntimeFromXML(xml.get(), odd.get()));
    EXPECT_EQ(other->GetNumState(), Boss02::STATE_ASLEEP);
    EXPECT_EQ(other->GetMoveState(), Boss02::MOVE_STANDING);
    EXPECT_TRUE(log.Contains("Error: unknown MoveState 5"));
}

TEST_F(Boss02Test, ADeadBossReadFromALevelStaysDeadInItsEndPose)
{
    // ReadBoss stops before the post-load steps, which leaves room to prepare the arm's node by
    // hand first. The boss's own steps then run in FinishLoad.
    Boss02* boss = ReadBoss(BossElement("boss02", CVector(64, 0, 64), Quaternion(), "<Object Prototype=\"load\" />",
                                        "Flags=\"25\"")
                                .get());
    ASSERT_NE(boss, nullptr);
    Boss02Arm* arm = boss->GetArm();
    ASSERT_NE(arm, nullptr);
    // The arm's node, made by its own post-load steps, plays its resting
    // loop, 12 frames in.
    arm->RunPostLoadStep1();
    arm->RunPostLoadStep2();
    AnimateArm(boss);
    // The test relies on this being the one animation present: Animation() is used right after it
    // to set the arm 12 frames into its loop.
    ASSERT_EQ(animations.size(), 1u);
    Animation().Play(Boss02Arm::kRestingAction, 12);
    const size_t updates = models.updates.size();
    FinishLoad(boss);
    EXPECT_TRUE(boss->IsDead());
    // The state is set to 4, one past dying for three stages, which is the same end value that a
    // boss reaches by fighting. The arm is left without orders and without a container.
    EXPECT_EQ(boss->GetNumState(), 4);
    EXPECT_EQ(arm->GetCustomState(), ARM_ACTION_NONE);
    EXPECT_EQ(arm->GetContainerId(), -1);
    EXPECT_EQ(arm->GetAttackState(), ATTACK_STATE_NOTICED);
    // Its animation is taken to the end at once: 40 frames of 1, from 12.
    ASSERT_EQ(models.updates.size(), updates + 1);
    EXPECT_EQ(models.updates.back().node, arm->GetNode());
    // The arm's loop has 40 frames and stands at 12, so one update of 28 brings it to the end. A
    // dead boss thus shows its end pose from the start instead of playing towards it.
    EXPECT_EQ(models.updates.back().elapsed, test::kLongArmFrames - 12);
    // The saved container goes; no new one is made for a dead boss.
    const int container = boss->GetContainerId();
    // The boss still holds the id at this point, as the container is marked as removed but not yet
    // gone. After the events are delivered both the object and the id are gone.
    ASSERT_NE(container, -1);
    ASSERT_NE(Load(container), nullptr);
    EXPECT_TRUE(Load(container)->IsRemoved());
    Deliver();
    EXPECT_EQ(Load(container), nullptr);
    EXPECT_EQ(boss->GetContainerId(), -1);

    // A saved game restores it as it was.
    level->world.container->SetRuntimeMode(1);
    Boss02* restored = LoadBoss(BossElement("boss02", CVector(30, 0, 64), Quaternion(),
                                            "<Object Prototype=\"load\" ObjectId=\"900\" /><Runtime NumState=\"2\" />",
                                            "Flags=\"25\" ObjectId=\"901\"")
                                    .get());
    // Run-time mode is needed just while the boss is read, and it is switched back before the
    // checks. With it on, the same flags do not force the end state: NumState 2 from the save
    // stands and the container is kept.
    level->world.container->SetRuntimeMode(0);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetNumState(), 2);
    ASSERT_NE(Load(restored->GetContainerId()), nullptr);
    EXPECT_FALSE(Load(restored->GetContainerId())->IsRemoved());
}

TEST_F(Boss02Test, TheContainerStandsOnTheFirstLoadPointOfThePlatform)
{
    const Quaternion quarter = test::QuarterTurnAboutY();
    struct Case
    {
        const char* prototype;
        Quaternion rotation;
        CVector offset;     // from the boss's position
        // The x axis shows both turns combined. The load point's quarter turn alone takes +x to
        // -z; with the boss turned as well it makes a half turn, to -x. The bare model has no load
        // point, so just the boss's own turn remains.
        CVector xAxisTo;    // where the container's x axis points
    } cases[] = {{"boss02", Quaternion(), CVector(0, 3, 2), CVector(0, 0, -1)},
                 {"boss02", quarter, CVector(2, 3, 0), CVector(-1, 0, 0)},
                 {"boss02Bare", quarter, CVector(0, 0, 0), CVector(0, 0, -1)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.prototype);
        Boss02* boss = MakeBoss(c.prototype, CVector(64, 0, 64), c.rotation);
        ASSERT_NE(boss, nullptr);
        // A boss made at run time sets its container in place during an update, so one frame has
        // to pass before the position is checked.
        Step(boss);
        BossMetalArmLoad* container = Container(boss);
        ASSERT_NE(container, nullptr);
        ExpectNear(boss->GetPosition() + c.offset, container->GetPosition());
        ExpectNear(c.xAxisTo, RotateVector(container->GetRotation(), CVector(1, 0, 0)));
        RemoveBoss(boss);
    }
    // Loaded, it is placed by the post-load step.
    ref_ptr<XmlNode> element = BossElement("boss02", CVector(40, 0, 40), Quaternion());
    Boss02* loaded = LoadBoss(element.get());
    ASSERT_NE(loaded, nullptr);
    ExpectNear(loaded->GetPosition() + CVector(0, 3, 2), Container(loaded)->GetPosition());
}

TEST_F(Boss02Test, TheHealthCountsTheLoadsStillToExplode)
{
    Boss02* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    // One critical load per stage, three stages.
    EXPECT_FLOAT_EQ(boss->GetMaxHealth(), 3.0f);
    struct Case
    {
        int numState;
        float health;
    } cases[] = {{-2, 3.0f}, {-1, 3.0f}, {0, 3.0f}, {1, 2.0f}, {2, 1.0f}, {3, 0.0f}, {4, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.numState);
        ref_ptr<XmlNode> runtime = Parsed("<Runtime NumState=\"" + std::to_string(c.numState) + "\" />", "Runtime");
        // Reading NumState sets the number without carrying out the state's orders, so one boss
        // can serve all the cases in turn.
        ASSERT_TRUE(boss->LoadRuntimeFromXML(xml.get(), runtime.get()));
        EXPECT_FLOAT_EQ(boss->GetHealth(), c.health);
    }
    // Without its arm it has none.
    Boss02* armless = MakeBoss("boss02", CVector(30, 0, 64));
    VehiclePart* arm = armless->TakeOffPart(CStr("ARM"));
    ASSERT_NE(arm, nullptr);
    EXPECT_FLOAT_EQ(armless->GetMaxHealth(), 0.0f);
    EXPECT_FLOAT_EQ(armless->GetHealth(), 0.0f);
    // Orders for an arm it does not have do nothing.
    armless->NextState();
    armless->NextState();
    // The state still counts from -2 to 0 without an arm: the advance itself does not depend on
    // the arm, just the orders to it are left out.
    EXPECT_EQ(armless->GetNumState(), 0);
}

TEST_F(Boss02Test, AScriptAdvancesTheBossByItsMethodNextState)
{
    Boss02* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    // The script finds the boss by this global name. The name is taken back at the end of the
    // test, before the boss it refers to goes with the level.
    g_Kernel->RegisterObject(boss, CStr("testBoss02"));
    ScriptServer* scripts = g_Kernel->GetScriptServer();
    ASSERT_NE(scripts, nullptr);
    ASSERT_EQ(0, scripts->ExecuteString("GET_GLOBAL_OBJECT('testBoss02'):NextState()", "test"));
    // There is no player and no frame has run, so the advance comes from the script alone:
    // NextState does not ask for the enemy vehicle that waking by Update needs.
    EXPECT_EQ(boss->GetNumState(), Boss02::STATE_BLOCKING);
    EXPECT_EQ(boss->GetArm()->GetCustomState(), ARM_ACTION_BLOCK);
    ASSERT_EQ(0, scripts->ExecuteString("GET_GLOBAL_OBJECT('testBoss02'):NextState()", "test"));
    EXPECT_EQ(boss->GetNumState(), 0);
    g_Kernel->UnregisterObject(CStr("testBoss02"));
}

}  // namespace
