// The second boss's arm: its custom actions (the block, the dying throw)
// between the frames of its own animation, the hand-back to the attack
// cycle, the end pose, and its saved custom state.
#include "BossTestSupport.h"

#include "core/XmlFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::BossTest;

// Drives a boss arm frame by frame and checks that its block and dying actions take and release a
// container at the frames set in the prototype. A test makes the arm and usually a container,
// starts an action, steps the animation with FramesTo and Frame, then compares the held load, the
// custom state and the finish events. MakeArm has to come first, because it subscribes the player
// to the event that Finished counts. The container is passed around by id and looked up with Load
// when its body matters.
class Boss02ArmTest : public BossTest
{
protected:
    // Returns null when the prototype yields something other than a Boss02Arm, so callers assert
    // on the result before using it.
    Boss02Arm* MakeArm()
    {
        vehicle = PlayerVehicle(CVector(64, 5, 84));
        Boss02Arm* arm = dynamic_cast<Boss02Arm*>(Arm("boss02Arm"));
        if (arm)
            arm->Subscribe(GE_BOSS_ARM_ACTION_FINISHED, player->GetId());
        return arm;
    }
    int Container()
    {
        return level->world.container->CreateNewObject(PrototypeId("load"), CStr(), -1, -1);
    }
    // Frames until the animation's frame is the given one.
    void FramesTo(Boss02Arm* arm, int frame)
    {
        // Does nothing if the animation already stands on the frame, and gives up silently after
        // 100 steps. A frame that is never reached therefore shows up only in the checks that
        // follow the call.
        for (int i = 0; i < 100 && Animation().instance.m_frame != frame; ++i)
            Frame(arm);
    }
    // The count runs from the start of the test and is not reset by reading: a block followed by a
    // death gives 2.
    size_t Finished() { return receivers.Of(GE_BOSS_ARM_ACTION_FINISHED).size(); }

    test::TestSimple* vehicle = nullptr;
};

TEST_F(Boss02ArmTest, ThePrototypeReadsItsFramesAndActionsAndLinksThem)
{
    const auto* info = dynamic_cast<const Boss02ArmPrototypeInfo*>(level->prototypes.FindPrototypeInfo(CStr("boss02Arm")));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_frameToPickUpContainerForBlock, 10);
    EXPECT_EQ(info->m_frameToReleaseContainerForBlock, 30);
    EXPECT_EQ(info->m_frameToPickUpContainerForDie, 2);
    EXPECT_EQ(info->m_frameToReleaseContainerForDie, 6);
    EXPECT_EQ(info->m_actionForBlock, 2);
    EXPECT_EQ(info->m_actionForDie, 0);
    EXPECT_EQ(info->m_containerPrototypeId, PrototypeId("load"));
    EXPECT_EQ(info->m_attacks.size(), 1u);
    const AnimatedModel& model = ArmModel(2);
    // The block and dying actions, 2 and 0, have no successor, while 5 follows itself and 4 leads
    // to 1.
    EXPECT_EQ(model.m_sequences[2].nextSequence, -1);
    EXPECT_EQ(model.m_sequences[0].nextSequence, -1);
    EXPECT_EQ(model.m_sequences[5].nextSequence, 5);
    EXPECT_EQ(model.m_sequences[4].nextSequence, 1);
    Boss02Arm* arm = MakeArm();
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->GetAnimAction(), Boss02Arm::kRestingAction);
    EXPECT_EQ(arm->GetCustomState(), ARM_ACTION_NONE);
    EXPECT_EQ(arm->GetContainerId(), -1);
}

TEST_F(Boss02ArmTest, TheBlockTakesTheContainerAfterFrameTenAndSetsItDownAfterThirty)
{
    Boss02Arm* arm = MakeArm();
    ASSERT_NE(arm, nullptr);
    const int container = Container();
    test::KernelLog log;
    arm->TakeContainerForBlock(container);
    EXPECT_EQ(arm->GetAttackState(), ATTACK_STATE_NOTICED);
    EXPECT_EQ(arm->GetCustomState(), ARM_ACTION_BLOCK);
    EXPECT_TRUE(log.Contains("Boss begins moving container for block"));
    EXPECT_TRUE(log.Contains("Boss02Arm"));
    // The boundary is exclusive: on frame 10 the hand is still empty, and the container is held
    // from frame 11. The release works the same way, still held on 30 and let go on 31.
    FramesTo(arm, 10);
    EXPECT_EQ(Animation().Action(), 2);
    EXPECT_EQ(arm->GetLoadId(), -1);
    Frame(arm);
    EXPECT_EQ(Animation().instance.m_frame, 11);
    EXPECT_EQ(arm->GetLoadId(), container);
    BossMetalArmLoad* load = Load(container);
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->GetCollisionMode(), LOAD_COLLISION_NORMAL);
    EXPECT_FALSE(dBodyIsEnabled(load->GetBody()));
    FramesTo(arm, 30);
    EXPECT_EQ(arm->GetLoadId(), container);
    EXPECT_EQ(Finished(), 0u);
    Frame(arm);
    EXPECT_EQ(arm->GetLoadId(), -1);
    EXPECT_EQ(arm->GetCustomState(), ARM_ACTION_NONE);
    EXPECT_EQ(Finished(), 1u);
    // Setting the container down also ends one subscription, recorded as the container's id
    // followed by the arm's.
    EXPECT_EQ(receivers.Of(GE_UNSUBSCRIBE),
              std::vector<std::string>{std::to_string(container) + " " + std::to_string(arm->GetId())});
    // The block stays where it was put, its body off.
    for (int i = 0; i < 5; ++i)
        Frame(arm);
    EXPECT_EQ(Finished(), 1u);
    EXPECT_FALSE(dBodyIsEnabled(load->GetBody()));
    // The id outlives the block, which is what lets StartDying, called without an argument, pick
    // up the same container later.
    EXPECT_EQ(arm->GetContainerId(), container);
}

TEST_F(Boss02ArmTest, DyingThrowsTheContainerWithTheArmsLastVelocityUnderAction0)
{
    Boss02Arm* arm = MakeArm();
    ASSERT_NE(arm, nullptr);
    const int container = Container();
    arm->TakeContainerForBlock(container);
    // One frame past the release frame 30, so the block is complete and its finish event already
    // counted.
    FramesTo(arm, 31);
    ASSERT_EQ(Finished(), 1u);
    arm->StartDying();
    EXPECT_EQ(arm->GetCustomState(), ARM_ACTION_DIE);
    Frame(arm);
    EXPECT_EQ(Animation().Action(), 0);
    // One frame past the pickup frame 2, so the container is in the hand before the bone starts to
    // move.
    FramesTo(arm, 3);
    EXPECT_EQ(arm->GetLoadId(), container);
    // The hand moves 1 along x every frame of 0.02 s until the throw.
    for (int i = 0; i < 10 && arm->GetLoadId() != -1; ++i)
    {
        // From frame 3, the passes i = 0 to 3 end on frames 4 to 7, and the throw comes on 7, just
        // past the release frame 6. The last step moves the bone from x = 2 to x = 3 in 0.02 s,
        // which gives the expected velocity of 50.
        Animation().PlaceBone(1, CVector(float(i), 2, 1));
        Frame(arm);
    }
    EXPECT_EQ(Animation().instance.m_frame, 7);
    EXPECT_EQ(arm->GetLoadId(), -1);
    EXPECT_NEAR((arm->GetCurLoadVelocity() - CVector(50, 0, 0)).Length(), 0.0f, 1e-2f);
    BossMetalArmLoad* load = Load(container);
    ASSERT_NE(load, nullptr);
    // Unlike the block, which leaves the body disabled, the throw enables it so that the container
    // flies on with the arm's velocity.
    EXPECT_TRUE(dBodyIsEnabled(load->GetBody()));
    EXPECT_EQ(load->GetCollisionMode(), LOAD_COLLISION_NORMAL);
    EXPECT_NEAR((load->GetLinearVelocity() - CVector(50, 0, 0)).Length(), 0.0f, 1e-2f);
    EXPECT_EQ(Finished(), 2u);
    EXPECT_EQ(arm->GetCustomState(), ARM_ACTION_NONE);
}

TEST_F(Boss02ArmTest, AContainerThatIsNoObjectIsNeverTakenAndTheActionWaits)
{
    Boss02Arm* arm = MakeArm();
    ASSERT_NE(arm, nullptr);
    arm->TakeContainerForBlock(9999);
    // Runs past the pickup frame, the release frame and the animation's full length, so the action
    // had every chance to finish. It stays in the block state and sends no finish event.
    for (int i = 0; i < test::kLongArmFrames + 5; ++i)
        Frame(arm);
    EXPECT_EQ(arm->GetLoadId(), -1);
    EXPECT_EQ(arm->GetCustomState(), ARM_ACTION_BLOCK);
    EXPECT_EQ(Finished(), 0u);
}

TEST_F(Boss02ArmTest, StoppingTheAttackLetsTheHeldLoadFall)
{
    Boss02Arm* arm = MakeArm();
    ASSERT_NE(arm, nullptr);
    arm->StartAttackStage(PrototypeIdList{PrototypeId("load")});
    EXPECT_EQ(arm->GetAttackState(), ATTACK_STATE_ATTACKING);
    EXPECT_EQ(arm->GetCustomState(), ARM_ACTION_NONE);
    for (int i = 0; i < 100 && arm->GetLoadId() == -1; ++i)
        Frame(arm);
    // The load has to be looked up before StopAttacking, which resets the arm's load id to -1.
    BossMetalArmLoad* load = Load(arm->GetLoadId());
    ASSERT_NE(load, nullptr);
    arm->StopAttacking();
    EXPECT_EQ(arm->GetAttackState(), ATTACK_STATE_IDLE);
    EXPECT_EQ(arm->GetLoadId(), -1);
    EXPECT_TRUE(arm->GetLoadPrototypes().empty());
    EXPECT_TRUE(dBodyIsEnabled(load->GetBody()));
    // A load dropped from the attack cycle is set to explode on collision, whereas a container
    // released by the block or the dying throw keeps the normal mode.
    EXPECT_EQ(load->GetCollisionMode(), LOAD_COLLISION_EXPLODE);
}

TEST_F(Boss02ArmTest, FinishingDyingLeavesTheArmInTheLastFrameWithNothingToDo)
{
    Boss02Arm* arm = MakeArm();
    ASSERT_NE(arm, nullptr);
    arm->TakeContainerForBlock(Container());
    arm->StartDying();
    // Frame 4 lies between the dying pickup at 2 and the release at 6, so FinishDying cuts the
    // action short.
    FramesTo(arm, 4);
    // Counted beforehand so that the one extra update can be put down to FinishDying alone.
    const size_t updates = models.updates.size();
    arm->FinishDying();
    EXPECT_EQ(arm->GetCustomState(), ARM_ACTION_NONE);
    // Here the container is forgotten, while a completed block keeps its id.
    EXPECT_EQ(arm->GetContainerId(), -1);
    EXPECT_EQ(arm->GetAttackState(), ATTACK_STATE_NOTICED);
    // The node's animation moved on to its end: 40 frames of 1, from 4.
    ASSERT_EQ(models.updates.size(), updates + 1);
    EXPECT_EQ(models.updates.back().node, arm->GetNode());
    // 40 - 4 = 36 frames remain to the end pose.
    EXPECT_EQ(models.updates.back().elapsed, test::kLongArmFrames - 4);
}

TEST_F(Boss02ArmTest, TheCustomStateComesBackFromTheSave)
{
    Boss02Arm* arm = MakeArm();
    ASSERT_NE(arm, nullptr);
    arm->TakeContainerForBlock(77);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
    doc->AppendChild(element.get());
    ASSERT_TRUE(arm->SaveRuntimeToXML(doc.get(), element.get()));
    // The states are saved as plain numbers, 2 for the block and 1 for the noticed attack state,
    // so renumbering either enumeration would change the meaning of existing saves.
    EXPECT_STREQ(element->GetAttribute("CustomState"), "2");
    EXPECT_STREQ(element->GetAttribute("ContainerId"), "77");
    EXPECT_STREQ(element->GetAttribute("AttackState"), "1");
    Boss02Arm* copy = dynamic_cast<Boss02Arm*>(Arm("boss02Arm", CVector(70, 5, 64)));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_EQ(copy->GetCustomState(), ARM_ACTION_BLOCK);
    EXPECT_EQ(copy->GetContainerId(), 77);
    EXPECT_EQ(copy->GetAttackState(), ATTACK_STATE_NOTICED);
    // Missing keys keep what the arm had.
    element->RemoveAttribute("CustomState");
    element->RemoveAttribute("ContainerId");
    // A fresh arm is needed here: the first copy already holds the loaded block and id 77, so it
    // could not show the defaults surviving.
    Boss02Arm* other = dynamic_cast<Boss02Arm*>(Arm("boss02Arm", CVector(76, 5, 64)));
    ASSERT_TRUE(other->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_EQ(other->GetCustomState(), ARM_ACTION_NONE);
    EXPECT_EQ(other->GetContainerId(), -1);
}

}  // namespace
