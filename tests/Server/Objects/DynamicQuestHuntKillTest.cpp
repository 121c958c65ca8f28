// A running hunt hears of the vehicles the player's vehicle destroys
// through the real vehicle's death, and of no other death.
#include "SettlementTestSupport.h"

#include "Server/Objects/DynamicQuestHunt.h"
#include "Server/Objects/PropertyIds.h"

#include <gtest/gtest.h>

namespace {

class DynamicQuestHuntKillTest : public test::SettlementLevelTest
{
protected:
    DynamicQuestHuntKillTest()
    {
        DynamicQuest::RegisterPropertyNames();
        AddPrototypes("<Prototype Class=\"DynamicQuestHunt\" Name=\"dynamicQuestHunt\" HuntSeasonLength=\"60\" />\n");
    }
};

TEST_F(DynamicQuestHuntKillTest, APlayerKillReachesARunningHuntThroughTheVehiclesDeath)
{
    // The hirer sides with the player against the enemy belong.
    test::ZoneTestVehicle* hirer = NewCar(CVector(0, 0, 0), kPlayerBelong);
    DynamicQuestHunt* hunt = Make<DynamicQuestHunt>("dynamicQuestHunt");
    ASSERT_NE(nullptr, hunt);
    hunt->SetHirerId(hirer->GetId());
    AIParam running;
    running.SetString(CStr("PROCESSING"));
    hunt->SetPropertyById(PropertyIds::status, running);

    Vehicle* victim = Make<Vehicle>("truck", "victim", kEnemyBelong);
    ASSERT_NE(nullptr, victim);
    victim->SetLastDamageSource(playerVehicle->GetId());
    victim->Die();
    EXPECT_EQ(1, hunt->GetKillCount());

    // Killed by someone else, or a side the hirer does not hate: no kill.
    Vehicle* other = Make<Vehicle>("truck", "other", kEnemyBelong);
    other->SetLastDamageSource(hirer->GetId());
    other->Die();
    Vehicle* neutral = Make<Vehicle>("truck", "neutral", kNeutralBelong);
    neutral->SetLastDamageSource(playerVehicle->GetId());
    neutral->Die();
    EXPECT_EQ(1, hunt->GetKillCount());
}

}  // namespace
