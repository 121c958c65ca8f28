// A whole fight with the walking second boss: an enemy player's fake
// vehicle drives up, and the player sets off every load the arm has just
// picked up; the boss, its arm and their events run on their own from
// asleep to dead, with the engine generator seeded.
#include "Boss02TestSupport.h"

#include "core/Random.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace {

using test::Boss02Test;

// Within a frame's walk in the horizontal plane.
void ExpectNearXZ(const CVector& actual, const CVector& expected)
{
    EXPECT_LT(std::hypot(actual.x - expected.x, actual.z - expected.z), 0.3f)
        << actual.x << " " << actual.z << " for " << expected.x << " " << expected.z;
}

class Boss02FightTest : public Boss02Test
{
protected:
    // The boss's life as it happened: "e67" / "e68" for each of the arm's
    // events delivered to the boss, "s<n>" for each new life state, and
    // "shot" for each load the player set off in the arm.
    std::vector<std::string> Fight(Boss02* boss, int maxFrames)
    {
        std::vector<std::string> trace;
        size_t seen = receivers.events.size();
        int state = boss->GetNumState();
        for (int frame = 0; frame < maxFrames && !boss->IsDead(); ++frame)
        {
            Step(boss);
            for (; seen < receivers.events.size(); ++seen)
            {
                const GameEventRecord& event = receivers.events[seen];
                if (event.m_receiverId == boss->GetId() &&
                    (event.m_eventId == GE_BOSS_CRITICAL_LOADS_EXPLODED || event.m_eventId == GE_BOSS_ARM_ACTION_FINISHED))
                    trace.push_back("e" + std::to_string(event.m_eventId));
            }
            if (boss->GetNumState() != state)
            {
                state = boss->GetNumState();
                trace.push_back("s" + std::to_string(state));
                positions.push_back(boss->GetPosition());
            }
            Boss02Arm* arm = boss->GetArm();
            const int held = arm ? arm->GetLoadId() : -1;
            if (held != -1 && held != boss->GetContainerId() && arm->GetAttackState() == ATTACK_STATE_CHARGING)
                if (BossMetalArmLoad* load = Load(held))
                {
                    load->Explode();
                    trace.push_back("shot");
                }
            frames = frame + 1;
        }
        return trace;
    }

    std::vector<CVector> positions;  // the boss's, at each new life state
    int frames = 0;
};

TEST_F(Boss02FightTest, TheBossRunsFromAsleepToDeadAgainstTheFakePlayer)
{
    EngineSrand(7);
    Boss02* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    const CVector start = boss->GetPosition();
    const int container = boss->GetContainerId();
    PlayerVehicle(CVector(start.x, start.y, start.z + 60));
    const std::vector<std::string> trace = Fight(boss, 3000);
    // Asleep, blocking, the first stage (one load set off in the arm), the
    // second, the walk home that turns into dying at its end, the throw.
    EXPECT_EQ(trace, (std::vector<std::string>{"s-1", "e68", "s0", "shot", "e67", "s1", "shot", "e67", "s2", "s3",
                                                "e68", "s4"}));
    EXPECT_TRUE(boss->IsDead());
    EXPECT_LT(frames, 3000);
    ASSERT_EQ(positions.size(), 6u);
    // Each stage was walked to before the next began: the first 20 along
    // x, the second 20 along z from there, and home again to die there.
    ExpectNearXZ(positions[0], start);
    ExpectNearXZ(positions[1], start);
    ExpectNearXZ(positions[2], start + CVector(20, 0, 0));
    ExpectNearXZ(positions[3], start + CVector(20, 0, 20));
    ExpectNearXZ(positions[4], start);
    ExpectNearXZ(positions[5], start);
    // The block was set down and the container thrown at the end.
    BossMetalArmLoad* thrown = Load(container);
    ASSERT_NE(thrown, nullptr);
    EXPECT_TRUE(dBodyIsEnabled(thrown->GetBody()));
    EXPECT_EQ(thrown->GetCollisionMode(), LOAD_COLLISION_NORMAL);
    EXPECT_EQ(boss->GetArm()->GetCustomState(), ARM_ACTION_NONE);
}

TEST_F(Boss02FightTest, ANeutralPlayerNeverWakesTheBoss)
{
    EngineSrand(7);
    Boss02* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    PlayerVehicle(boss->GetPosition() + CVector(0, 0, 5), 4);
    EXPECT_TRUE(Fight(boss, 200).empty());
    EXPECT_EQ(boss->GetNumState(), Boss02::STATE_ASLEEP);
}

}  // namespace
