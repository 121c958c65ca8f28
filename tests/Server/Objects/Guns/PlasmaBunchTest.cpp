// The plasma bunch's speed and flight, its launch, its dead timer and its
// saved state.
#include "ShellsTestSupport.h"

#include "core/Xml.h"
#include "core/ref_ptr.h"

#include <gtest/gtest.h>

namespace {

// Flies plasma bunches in small fixed steps and compares speed and distance with uniform
// acceleration up to a top speed. One test launches a bunch from a moving truck to see what speed
// it inherits, and another passes a bunch through XML and then loads values outside its limits.
class PlasmaBunchTest : public test::ShellsLevelTest
{
protected:
    PlasmaBunch* Bunch()
    {
        PlasmaBunch* bunch = Make<PlasmaBunch>("plasma", CVector(64, 20, 64));
        if (bunch)
            bunch->SetDirection(CVector(0, 0, 1));
        return bunch;
    }
    static void Fly(PlasmaBunch* bunch, float seconds)
    {
        // Adding a half rounds to the nearest count, so a quotient just under a whole number does
        // not lose a step.
        for (int i = 0; i < int(seconds / 0.01f + 0.5f); ++i)
            bunch->Update(0.01f, 0);
    }
};

TEST_F(PlasmaBunchTest, FromStandstillItCoversFiveMetresInTheFirstSecondAndTopsOutAtFive)
{
    PlasmaBunch* bunch = Bunch();
    ASSERT_TRUE(bunch);
    Fly(bunch, 1.0f);
    EXPECT_NEAR(10.0f, bunch->GetSpeed(), 1e-3f);
    // At 10 m/s per second the first second covers 10 / 2 = 5 m. Steps of 0.01 s may add 0.05 m,
    // which the tolerance allows.
    EXPECT_NEAR(64 + 5.0f, bunch->GetPosition().z, 0.06f);
    Fly(bunch, 4.0f);
    EXPECT_NEAR(50.0f, bunch->GetSpeed(), 1e-3f);
    Fly(bunch, 1.0f);
    EXPECT_NEAR(50.0f, bunch->GetSpeed(), 1e-3f);
    // Five seconds of acceleration cover 125 m and one more at 50 m/s adds 50 m.
    EXPECT_NEAR(64 + 125.0f + 50.0f, bunch->GetPosition().z, 0.3f);
}

TEST_F(PlasmaBunchTest, TheLaunchSpeedIsTheCarriersClampedToTheVelocity)
{
    Vehicle* truck = nullptr;
    PlasmaBunchLauncher* gun = TruckGun<PlasmaBunchLauncher>("gun_plasma_bunch", &truck);
    ASSERT_TRUE(gun);
    // The truck is faster than the bunch may fly, so 80 has to be cut to 50.
    truck->SetLinearVelocity(CVector(0, 0, 80));
    ASSERT_TRUE(gun->SetFiring(true));
    ASSERT_EQ(1u, All<PlasmaBunch>().size());
    PlasmaBunch* bunch = All<PlasmaBunch>()[0];
    EXPECT_FLOAT_EQ(50.0f, bunch->GetSpeed());
    EXPECT_EQ(gun->GetId(), bunch->GetGunObjId());
    EXPECT_EQ(1, bunch->GetBelong());
    EXPECT_VECTOR_NEAR(gun->GetFireDirection(), bunch->GetDirection(), 1e-3f);
    // The dead timer beats a FlyTime of 200 s.
    EXPECT_TRUE(bunch->IsDeadTimerActive());
    EXPECT_NEAR(100.0f, bunch->GetDeadTimer(), 1e-3f);
}

TEST_F(PlasmaBunchTest, ASavedBunchKeepsItsSpeedAndFlownTimeWithinItsLimits)
{
    PlasmaBunch* bunch = Bunch();
    ASSERT_TRUE(bunch);
    Fly(bunch, 2.0f);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Shell"));
    doc->AppendChild(element.get());
    ASSERT_TRUE(bunch->SaveRuntimeToXML(doc.get(), element.get()));
    PlasmaBunch* loaded = Bunch();
    ASSERT_TRUE(loaded->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_NEAR(20.0f, loaded->GetSpeed(), 1e-3f);
    EXPECT_NEAR(2.0f, loaded->GetLifeTime(), 1e-3f);
    // Both values are out of range: the speed must be cut to 50 and the negative time raised to
    // zero.
    element->SetAttribute("Velocity", "500");
    element->SetAttribute("LifeTime", "-4");
    ASSERT_TRUE(loaded->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_FLOAT_EQ(50.0f, loaded->GetSpeed());
    EXPECT_FLOAT_EQ(0.0f, loaded->GetLifeTime());
}

}  // namespace
