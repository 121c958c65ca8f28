// A wheel's prototype, its joint to a vehicle, its looks and saved state.
#include "VehicleTestSupport.h"

#include "core/Kernel.h"
#include "core/Xml.h"
#include "models/AnimatedModelInstance.h"
#include "scene/SgAnimatedModelNode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Loads the wheel prototypes of parts.xml into the vehicle level and gives the tests short ways to
// a wheel, its skin selection and a body to carry it.
class WheelTest : public test::VehicleLevelTest
{
protected:
    WheelTest() { LoadVehicleFile("parts.xml"); }
    // Null when no wheel could be made. The position is set here, before any attaching, because
    // the joint takes its anchor from the wheel's centre.
    Wheel* MakeWheel(const char* prototype, const CVector& at = CVector(20, 3, 20))
    {
        Wheel* wheel = level->Create<Wheel>(prototype);
        if (wheel)
            wheel->SetPosition(at);
        return wheel;
    }
    // Gives the selection the model itself uses, not a copy: a test writes the starting skin
    // through the pointer and then reads there what Break made of it. Null when the wheel has no
    // body or the body no node.
    static SkinSelection* Config(Wheel* wheel)
    {
        SkinSelection* config = nullptr;
        SgAnimatedModelNode* node = wheel->GetPhysicBody() ? wheel->GetPhysicBody()->GetNode() : nullptr;
        if (node)
            node->GetPropertyRaw(ANODE_PROP_SKIN_CONFIG, &config);
        return config;
    }
    test::BodyOwner* Carrier(const CVector& at) { return AddOwner(at); }
};

TEST_F(WheelTest, APrototypeWithoutKeysOfItsOwnHasTheDefaultsAndASphere)
{
    const WheelPrototypeInfo* plain = InfoOf<WheelPrototypeInfo>("plain_wheel");
    ASSERT_TRUE(plain);
    EXPECT_FLOAT_EQ(0.5f, plain->m_suspensionRange);
    EXPECT_FLOAT_EQ(0.1f, plain->m_suspensionCFM);
    EXPECT_FLOAT_EQ(0.8f, plain->m_suspensionERP);
    EXPECT_FLOAT_EQ(1.0f, plain->m_mU);
    EXPECT_EQ("BIG", std::string(plain->m_effectType.c_str()));
    EXPECT_EQ("ET_PS_HARD_BLOW", std::string(plain->m_blowEffect.c_str()));
    EXPECT_TRUE(plain->m_suspensionModelFile.empty());
    EXPECT_EQ(SIMPLE_COLLISION_SPHERE, plain->m_collisionKind);

    // These values differ from the defaults above, so a key that was not read would show up as a
    // default.
    const WheelPrototypeInfo* tuned = InfoOf<WheelPrototypeInfo>("tuned_wheel");
    EXPECT_FLOAT_EQ(0.25f, tuned->m_suspensionRange);
    EXPECT_FLOAT_EQ(0.02f, tuned->m_suspensionCFM);
    EXPECT_FLOAT_EQ(0.6f, tuned->m_suspensionERP);
    EXPECT_FLOAT_EQ(0.7f, tuned->m_mU);
    EXPECT_EQ("SMALL", std::string(tuned->m_effectType.c_str()));
    EXPECT_EQ("spring", std::string(tuned->m_suspensionModelFile.c_str()));
    Wheel* wheel = MakeWheel("tuned_wheel");
    ASSERT_TRUE(wheel);
    EXPECT_FLOAT_EQ(0.4f, wheel->GetRadius()) << "the sphere of the prototype's radius";
    // The prototype holds the effect's name; by the time the wheel exists it has been turned into
    // the scene's index.
    EXPECT_EQ(dynamicScene.GetWheelEffectKindIndex(CStr("SMALL")), wheel->m_effectTypeId);
}

TEST_F(WheelTest, TheJointStopsFollowTheSteeringAndTheAnchorIsTheWheelCentre)
{
    test::BodyOwner* vehicle = Carrier(CVector(20, 3, 22));
    // Steering to either side opens the stops to half a turn both ways, whatever the sign; 0 puts
    // both stops at 0, which keeps an unsteered wheel straight.
    const struct
    {
        int steering;
        dReal stop;
    } cases[] = {{1, 3.1415927}, {-1, 3.1415927}, {0, 0}};
    for (const auto& c : cases)
    {
        Wheel* wheel = MakeWheel("tuned_wheel", CVector(21, 2.5f, 23));
        // The stops are in place as soon as AttachToVehicle returns, so the steering has to be set
        // before it.
        wheel->m_steering = c.steering;
        ASSERT_TRUE(wheel->AttachToVehicle(vehicle));
        dJointID joint = wheel->GetJoint();
        ASSERT_TRUE(joint);
        EXPECT_NEAR(-c.stop, dJointGetHinge2Param(joint, dParamLoStop), 1e-6) << c.steering;
        EXPECT_NEAR(c.stop, dJointGetHinge2Param(joint, dParamHiStop), 1e-6) << c.steering;
        EXPECT_NEAR(0.02, dJointGetHinge2Param(joint, dParamSuspensionCFM), 1e-6);
        EXPECT_NEAR(0.6, dJointGetHinge2Param(joint, dParamSuspensionERP), 1e-6);
        dVector3 anchor;
        dJointGetHinge2Anchor(joint, anchor);
        // The wheel is off the vehicle's (20, 3, 22) on all three axes, so an anchor at the
        // vehicle's centre could not pass.
        EXPECT_NEAR(21.0, anchor[0], 1e-4);
        EXPECT_NEAR(2.5, anchor[1], 1e-4);
        EXPECT_NEAR(23.0, anchor[2], 1e-4);
        EXPECT_EQ(vehicle->GetId(), wheel->GetParentId());
        // Detaching undoes both halves of the attachment, the joint and the parent id; -1 stands
        // for no parent.
        wheel->Detach();
        EXPECT_EQ(nullptr, wheel->GetJoint());
        EXPECT_EQ(-1, wheel->GetParentId());
    }
    EXPECT_FALSE(MakeWheel("tuned_wheel")->AttachToVehicle(nullptr));
}

TEST_F(WheelTest, TheAxlesAreTheVehiclesUpAndMinusXAxes)
{
    test::BodyOwner* vehicle = Carrier(CVector(20, 3, 22));
    // The turn lays the vehicle's X axis along the world's Z. With an unturned vehicle, an axis
    // left in world space would pass as well.
    vehicle->SetRotation(Quaternion(0, 0.70710677f, 0, 0.70710677f));  // a quarter about y
    Wheel* wheel = MakeWheel("tuned_wheel", CVector(21, 2.5f, 23));
    ASSERT_TRUE(wheel->AttachToVehicle(vehicle));
    dVector3 axis1, axis2;
    dJointGetHinge2Axis1(wheel->GetJoint(), axis1);
    dJointGetHinge2Axis2(wheel->GetJoint(), axis2);
    // A turn about y leaves the up axis where it was, so the first axis is still the world's.
    EXPECT_NEAR(1.0, axis1[1], 1e-5);
    // Taking the position away leaves the bare direction of the vehicle's minus X axis, which is
    // what the joint reports.
    const CVector body = vehicle->LocalToWorld(CVector(-1, 0, 0)) - vehicle->GetPosition();
    EXPECT_NEAR(body.x, axis2[0], 1e-4);
    EXPECT_NEAR(body.z, axis2[2], 1e-4);
}

TEST_F(WheelTest, BreakAndRepairStepTheSkinUnlessTheModelHasNoneToSpare)
{
    // Breaking moves on by one skin but not past the model's last: the single skin stays at 0,
    // tuned_wheel goes from 0 to 1 and stays at 1, and the third model goes from 1 to 2.
    const struct
    {
        const char* prototype;
        uint32_t startSkin;
        uint32_t brokenSkin;
    } cases[] = {{"one_skin_wheel", 0, 0}, {"tuned_wheel", 0, 1}, {"tuned_wheel", 1, 1}, {"three_skin_wheel", 1, 2}};
    for (const auto& c : cases)
    {
        Wheel* wheel = MakeWheel(c.prototype);
        SkinSelection* config = Config(wheel);
        ASSERT_TRUE(config) << c.prototype;
        config->skinNumber = c.startSkin;
        wheel->Break();
        EXPECT_TRUE(wheel->m_broken);
        EXPECT_EQ(c.brokenSkin, config->skinNumber) << c.prototype << " from " << c.startSkin;
        wheel->Repair();
        EXPECT_FALSE(wheel->m_broken);
        // Repair goes to skin 0, not to the one worn before the break: the three-skin wheel that
        // began at 1 ends at 0.
        EXPECT_EQ(0u, config->skinNumber) << c.prototype;
    }
}

TEST_F(WheelTest, AnAttachedWheelRefusesToBeRemoved)
{
    test::BodyOwner* vehicle = Carrier(CVector(20, 3, 22));
    Wheel* wheel = MakeWheel("tuned_wheel");
    // Kept apart from the wheel, since the last lookup comes after the wheel is gone.
    const int id = wheel->GetId();
    wheel->AttachToVehicle(vehicle);
    test::KernelLog log;
    wheel->Remove();
    // The queues are run before looking, so that a removal merely put off would show as well.
    level->world.container->ProcessQueues();
    EXPECT_EQ(wheel, level->world.container->GetEntityByObjId(id));
    EXPECT_TRUE(log.Contains("Warning: attampt to remove "));
    EXPECT_TRUE(log.Contains(": it's attached to vehicle."));
    wheel->Detach();
    wheel->Remove();
    level->world.container->ProcessQueues();
    EXPECT_EQ(nullptr, level->world.container->GetEntityByObjId(id)) << "a detached wheel goes";
}

TEST_F(WheelTest, AFrameWithoutARefreshEndsTheRunningEffect)
{
    Wheel* wheel = MakeWheel("tuned_wheel");
    wheel->m_effectNode = CreateSgNodeByName(CStr("spring"), 0, CVector(1, 1, 1), nullptr, false);
    ASSERT_TRUE(wheel->m_effectNode);
    // The flag lasts for one Update. The first call finds it set, keeps the node and clears it;
    // the second finds it clear and drops the node. An effect therefore lives only while something
    // sets the flag again each frame.
    wheel->m_effectRefreshed = true;
    wheel->Update(0.02f, 1);
    EXPECT_TRUE(wheel->m_effectNode) << "a handler renewed it this frame";
    EXPECT_FALSE(wheel->m_effectRefreshed);
    wheel->Update(0.02f, 1);
    EXPECT_EQ(nullptr, wheel->m_effectNode);
}

TEST_F(WheelTest, SteeringAngleAndBreakageRoundTripAndTheBrokenSkinComesBack)
{
    Wheel* wheel = MakeWheel("tuned_wheel");
    wheel->m_curAngle = 0.25f;
    wheel->m_broken = true;
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Wheel"));
    ASSERT_TRUE(wheel->SaveRuntimeToXML(doc.get(), element.get()));
    EXPECT_STREQ("0.250", element->GetAttribute("CurAngle"));
    EXPECT_STREQ("1", element->GetAttribute("Broken"));

    Wheel* loaded = MakeWheel("tuned_wheel");
    ASSERT_TRUE(loaded->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_FLOAT_EQ(0.25f, loaded->m_curAngle);
    EXPECT_TRUE(loaded->m_broken);
    // The skin is looked at after this step: with the broken flag loaded it is 1, the skin that
    // Break gives this wheel.
    loaded->PostLoadStep2();
    ASSERT_TRUE(Config(loaded));
    EXPECT_EQ(1u, Config(loaded)->skinNumber);
    // A steering angle that is no number keeps the angle.
    element->SetAttribute("CurAngle", "nan");
    // The load still succeeds, and the 0.25 is what the load before left in the wheel.
    ASSERT_TRUE(loaded->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_FLOAT_EQ(0.25f, loaded->m_curAngle);
}

TEST_F(WheelTest, TheSuspensionNodeComesFromItsModelAndAMissingNameIsFatal)
{
    Wheel* wheel = MakeWheel("tuned_wheel");
    wheel->CreateSuspensionNode();
    EXPECT_TRUE(wheel->m_suspensionNode);
    // The test removes the node itself and clears the pointer, so that the wheel is not left
    // pointing at a deleted node.
    delete wheel->m_suspensionNode;
    wheel->m_suspensionNode = nullptr;
    // This prototype has no suspension model, as its empty file name in the first test shows.
    Wheel* bare = MakeWheel("plain_wheel");
    test::AssertRecorder asserts;
    test::KernelLog log;
    bare->CreateSuspensionNode();
    EXPECT_EQ(nullptr, bare->m_suspensionNode);
    EXPECT_TRUE(log.Contains("Suspension model name not specified"));
    // The asserted expression is a bare 0, so the reason is found only in the log line.
    EXPECT_TRUE(asserts.Saw("0"));
}

TEST_F(WheelTest, AWheelCannotBeClonedNorMadeByItsClass)
{
    Wheel* wheel = MakeWheel("plain_wheel");
    // Both calls assert besides returning null, so the recorder has to be in place first.
    test::AssertRecorder asserts;
    EXPECT_EQ(nullptr, wheel->Clone());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be cloned\""));
    EXPECT_EQ(nullptr, Wheel::GetStaticClass()->m_fnCreateObject());
    EXPECT_TRUE(asserts.Saw("!\"Object cannot be created directly\""));
}

}  // namespace
