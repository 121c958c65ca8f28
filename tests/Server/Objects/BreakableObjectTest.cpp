// Breakable objects: what breaking and destroying leave behind (broken
// forms, blast waves, ropes, lights, the base joint), the rest check, the
// collide bits, the lights carried along, and the run-time state.
#include "StreetObjectsTestSupport.h"

#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace {

using test::StreetObjectsTest;

// The helpers build a breakable object from a street prototype, hang lights on it, make ropes and
// read the collision bits of its first geom. The tests then push the object through its states
// with SetState, SetEnabled or SetDestroyed, or load a saved state, and look at what is left in
// the level. State 0 is standing, 1 is broken and 2 is destroyed. Changes to the physic body take
// effect in a later flush, so tests that need a moving body flush first.
class BreakableObjectTest : public StreetObjectsTest
{
protected:
    BreakableObject* Breakable(const char* prototype, const CVector& at = CVector(64, 0, 64))
    {
        return MakeStreet<BreakableObject>(prototype, at);
    }
    // The light gets its world position before it is attached, so its offset from the holder is
    // fixed at that moment. The result is null if the level could not create the light.
    LightObj* Light(BreakableObject* holder, const CVector& at)
    {
        LightObj* light = level->Create<LightObj>("bulb");
        if (light)
        {
            light->SetPosition(at);
            holder->AddChild(light);
        }
        return light;
    }
    // Both posts get the same tie position and the rope is not tied to an object here. A test
    // links it to a breakable object by id, through ConnectRope.
    RopeObj* Rope()
    {
        RopeObj* rope = level->Create<RopeObj>("rope");
        if (rope)
        {
            RopePost post;
            post.m_postTiePos = CVector(1, 1, 1);
            rope->GetPosts().assign(2, post);
        }
        return rope;
    }
    static uint32_t CollideBits(BreakableObject* object)
    {
        // ODE returns the bits as an unsigned long, which is 64 bits wide on some platforms. The
        // cast to 32 bits keeps the comparison with ~uint32_t(1) the same everywhere.
        return uint32_t(dGeomGetCollideBits(object->GetPhysicBody()->GetGeom(0)->GetGeom()));
    }
    static uint32_t CategoryBits(BreakableObject* object)
    {
        return uint32_t(dGeomGetCategoryBits(object->GetPhysicBody()->GetGeom(0)->GetGeom()));
    }
};

TEST_F(BreakableObjectTest, TheTransitionsLeaveWhatTheirKindAsks)
{
    struct Row
    {
        const char* prototype;
        int from, to;
        bool removed;
        bool joint;
        size_t waves;
        // This flag is also the expected state of both lights and of the object's rope set: when
        // the rope breaks, the lights are removed and the set is emptied.
        bool ropeBroken;
    } rows[] = {
        {"post", 0, 1, false, true, 0, true},   // knocked loose on a joint
        {"post", 0, 2, true, false, 0, true},   // vanishes with its effect
        {"post", 1, 2, true, true, 0, true},
        {"lamp", 0, 1, true, false, 0, true},   // broken form
        {"lamp", 0, 2, true, false, 1, true},   // destroyed form and a blast wave
        {"fence", 0, 2, true, false, 0, true},  // no blast-wave prototype: none
        {"post", 1, 0, false, true, 0, false},  // back to standing: nothing breaks
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.prototype) + " " + std::to_string(row.from) + " -> " + std::to_string(row.to));
        BreakableObject* object = Breakable(row.prototype, CVector(64, 0, 64));
        ASSERT_NE(object, nullptr);
        // The starting state is reached before the rope and the lights are attached. Otherwise the
        // change from 0 to 1 would already break them, and the row could not show what the second
        // change does.
        if (row.from != 0)
            object->SetState(row.from);
        RopeObj* rope = Rope();
        object->ConnectRope(rope->GetId());
        LightObj* first = Light(object, CVector(64, 5, 64));
        LightObj* second = Light(object, CVector(64, 5.5f, 64));
        // Counting before the change means the difference holds just the waves this change made: 1
        // for the lamp going from 0 to 2, none for the fence.
        const size_t wavesBefore = LiveObjects<BlastWave>().size();
        object->SetState(row.to);
        EXPECT_EQ(object->GetState(), row.to);
        EXPECT_EQ(object->IsRemoved(), row.removed);
        EXPECT_EQ(object->GetBaseJoint() != nullptr, row.joint);
        const std::vector<BlastWave*> waves = LiveObjects<BlastWave>();
        ASSERT_EQ(waves.size() - wavesBefore, row.waves);
        if (row.waves)
        {
            // The last live wave is taken as the new one. It carries the id and the side of the
            // broken object, so damage can be traced to it, and it starts at the object's
            // position.
            EXPECT_EQ(waves.back()->GetDamageSource(), object->GetId());
            EXPECT_EQ(waves.back()->GetBelong(), object->GetBelong());
            EXPECT_NEAR((waves.back()->GetPosition() - object->GetPosition()).Length(), 0.0f, 1e-3f);
        }
        EXPECT_EQ(rope->IsRemoved(), row.ropeBroken);
        EXPECT_EQ(first->IsRemoved(), row.ropeBroken);
        EXPECT_EQ(second->IsRemoved(), row.ropeBroken);
        EXPECT_EQ(object->GetConnectedRopes().empty(), row.ropeBroken);
        // The waves are removed so that the next row does not run with a blast left over from this
        // one.
        for (BlastWave* wave : waves)
            wave->Remove();
    }
}

TEST_F(BreakableObjectTest, SetEnabledTwiceChangesNothingTheSecondTime)
{
    BreakableObject* post = Breakable("post");
    post->SetEnabled();
    dJointID joint = post->GetBaseJoint();
    ASSERT_NE(joint, nullptr);
    // The rope is connected after the first SetEnabled, because that call breaks connected ropes.
    // If the second call went through the transition again, it would show as a removed rope, an
    // empty rope set or a new joint.
    RopeObj* rope = Rope();
    post->ConnectRope(rope->GetId());
    post->SetEnabled();
    EXPECT_EQ(post->GetBaseJoint(), joint);
    EXPECT_FALSE(rope->IsRemoved());
    EXPECT_EQ(post->GetConnectedRopes().size(), 1u);
}

TEST_F(BreakableObjectTest, StandingItCollidesAsStaticGeometryFallenAsAMovingObject)
{
    BreakableObject* post = Breakable("post");
    EXPECT_EQ(CategoryBits(post), 1u);
    // Standing, the object has category 1 and collides with everything but category 1. ODE tests a
    // pair when the category of one meets the collide bits of the other, so two standing objects
    // give 1 & ~1 = 0 and are skipped. Once fallen, with 0xffff in both, it does meet standing
    // ones.
    EXPECT_EQ(CollideBits(post), ~uint32_t(1));
    EXPECT_FALSE(dBodyIsEnabled(post->GetBody()));
    post->SetEnabled();
    EXPECT_EQ(CategoryBits(post), 0xffffu);
    EXPECT_EQ(CollideBits(post), 0xffffu);
    // SetEnabled only files a request to wake the body; the bits change at once, but the body
    // wakes in the flush.
    EXPECT_TRUE(post->GetPendingChanges() & PHYSIC_REQUEST_ENABLE);
}

TEST_F(BreakableObjectTest, AFallenObjectAtRestLosesItsBodyAndJoint)
{
    BreakableObject* post = Breakable("post");
    post->SetEnabled();
    // The container's physic changes are flushed first and the object's own deferred state second.
    // The rest check below needs a body that is really enabled.
    level->world.container->FlushPhysicStateChanges();
    post->FlushDeferredState();
    ASSERT_TRUE(dBodyIsEnabled(post->GetBody()));
    // The rest check runs on contact with static geometry. A speed of 0.5 still counts as moving
    // and keeps the joint, while 0.05 with a turn rate of 0.1 counts as rest, which drops the
    // joint and puts the body to sleep.
    post->SetLinearVelocity(CVector(0.5f, 0, 0));
    post->OnStaticContact();
    EXPECT_NE(post->GetBaseJoint(), nullptr) << "still moving";
    post->SetLinearVelocity(CVector(0.05f, 0, 0));
    post->SetAngularVelocityImpl(CVector(0, 0.1f, 0));
    post->OnStaticContact();
    EXPECT_EQ(post->GetBaseJoint(), nullptr);
    EXPECT_FALSE(dBodyIsEnabled(post->GetBody()));
}

TEST_F(BreakableObjectTest, TwoLightsMoveAndTurnWithTheirPost)
{
    BreakableObject* lamp = Breakable("lamp", CVector(64, 0, 64));
    // The position is read back and not assumed to be the one asked for, because a standing object
    // may be put on the ground. The same holds after the move below.
    const CVector base = lamp->GetPosition();
    LightObj* left = Light(lamp, base + CVector(1, 5, 0));
    LightObj* right = Light(lamp, base + CVector(-1, 5, 0));
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->GetParentId(), lamp->GetId());
    lamp->SetPosition(CVector(80, 0, 64));
    const CVector moved = lamp->GetPosition();
    EXPECT_NEAR((left->GetPosition() - (moved + CVector(1, 5, 0))).Length(), 0.0f, 1e-3f);
    EXPECT_NEAR((right->GetPosition() - (moved + CVector(-1, 5, 0))).Length(), 0.0f, 1e-3f);
    Quaternion quarter;
    // The angle is a quarter turn about the vertical axis. The offset (1, 5, 0) keeps its height
    // of 5 while its x part swings into z, so the light must circle the post and not just turn on
    // the spot.
    quarter.FromAxisAngle(CVector(0, 1, 0), 1.5707964f);
    lamp->SetRotation(quarter);
    const CVector turned = RotateVector(quarter, CVector(1, 5, 0));
    EXPECT_NEAR((left->GetPosition() - (moved + turned)).Length(), 0.0f, 1e-3f);
    // A quaternion and its negative are the same rotation, so the signs are dropped before
    // comparing. For a quarter turn the y part is about 0.7071.
    EXPECT_NEAR(std::fabs(left->GetRotation().y), std::fabs(quarter.y), 1e-4f);
    lamp->RemoveChild(left);
    EXPECT_EQ(left->GetParentId(), -1);
}

TEST_F(BreakableObjectTest, OnlyLightObjectsAreTakenAsChildren)
{
    BreakableObject* post = Breakable("post");
    EXPECT_TRUE(post->CanHaveChild(LightObj::GetStaticClass()));
    EXPECT_FALSE(post->CanHaveChild(DummyObject::GetStaticClass()));
    // CanHaveChild answers for a class, and AddChild must refuse an object of a class that it
    // turns down.
    EXPECT_FALSE(post->AddChild(MakeStreet<DummyObject>("dummy")));
}

TEST_F(BreakableObjectTest, APositionOffTheGroundIsAWarningOnly)
{
    BreakableObject* post = Breakable("post");
    post->SetEnabled();
    level->world.container->FlushPhysicStateChanges();
    post->FlushDeferredState();
    // The log is opened after the setup, so the warning can come only from the SetPosition below.
    test::KernelLog log;
    post->SetPosition(CVector(70, 30, 70));  // loose, it is not put on the ground
    EXPECT_TRUE(log.Contains("### obj is sucking!!! "));
    EXPECT_NEAR(post->GetPosition().y, 30.0f, 1e-3f);
}

TEST_F(BreakableObjectTest, TheRunTimeStateComesBackWithoutItsChange)
{
    BreakableObject* post = Breakable("lamp");
    post->ConnectRope(17);
    post->ConnectRope(5);
    xml = test::Parse("<?xml version=\"1.0\" ?>\n<Root />");
    ref_ptr<XmlNode> saved(xml->CreateNode(XML_NODE_ELEMENT, "Object"));
    ASSERT_TRUE(post->SaveRuntimeToXML(xml.get(), saved.get()));

    BreakableObject* copy = Breakable("lamp", CVector(90, 0, 90));
    // Three ropes are announced but two keys are given, so the third reads as -1. The ids are kept
    // as a set, so their order in the file does not matter.
    ref_ptr<XmlNode> broken = Parsed("<Object State=\"1\" ConnectedRopesNum=\"3\" ConnectedRope_0=\"5\""
                                     " ConnectedRope_1=\"17\" />");
    ASSERT_TRUE(copy->LoadRuntimeFromXML(xml.get(), broken.get()));
    // A lamp set to state 1 through SetState is removed and leaves its broken form. Loading must
    // take over the number without running that transition, or each load would break the lamp
    // again.
    EXPECT_EQ(copy->GetState(), 1);
    EXPECT_FALSE(copy->IsRemoved()) << "no broken form is made";
    EXPECT_EQ(copy->GetConnectedRopes(), (BreakableObject::RopeSet{-1, 5, 17})) << "a missing key reads -1";

    BreakableObject* again = Breakable("lamp", CVector(100, 0, 100));
    ASSERT_TRUE(again->LoadRuntimeFromXML(xml.get(), saved.get()));
    EXPECT_EQ(again->GetConnectedRopes(), post->GetConnectedRopes());
}

// A state the object does not have, or a rope id that is no object id, is
// refused with its line; the state stays, the rope reads as none (-1).
TEST_F(BreakableObjectTest, SavedKeysOutOfTheirRuleAreRefused)
{
    struct Row
    {
        const char* key;
        // State 3 lies past the last state used here, which is 2. The rope id 4294967296 is 2 to
        // the power 32 and would wrap to 0 if it were cut to 32 bits. The id -2 is below -1, the
        // value for no rope.
        const char* value;
    } rows[] = {{"State", "3"}, {"State", "-1"}, {"State", "nan"}, {"ConnectedRope_0", "4294967296"},
                {"ConnectedRope_0", ""}, {"ConnectedRope_0", "-2"}};
    xml = test::Parse("<?xml version=\"1.0\" ?>\n<Root />");
    for (const Row& row : rows)
    {
        BreakableObject* copy = Breakable("lamp", CVector(90, 0, 90));
        ref_ptr<XmlNode> element(xml->CreateNode(XML_NODE_ELEMENT, "Object"));
        element->SetAttribute("ConnectedRopesNum", "2");
        element->SetAttribute("ConnectedRope_1", "5");
        // The bad value is written last, onto an element that is otherwise good. In the State rows
        // ConnectedRope_0 is missing and reads -1; in the rope rows it is refused and reads -1.
        // That is why the same set {-1, 5} is expected for every row.
        element->SetAttribute(row.key, row.value);
        test::KernelLog log;
        ASSERT_TRUE(copy->LoadRuntimeFromXML(xml.get(), element.get()));
        EXPECT_TRUE(log.Contains(std::string("Warning: BreakableObject: key '") + row.key + "' value '" + row.value +
                                 "'"))
            << row.key << "=" << row.value;
        EXPECT_EQ(int(BREAKABLE_STANDING), copy->GetState()) << row.key << "=" << row.value;
        const BreakableObject::RopeSet ropes = copy->GetConnectedRopes();
        EXPECT_EQ(ropes, (BreakableObject::RopeSet{-1, 5})) << row.key << "=" << row.value;
    }
}

TEST_F(BreakableObjectTest, ABlastChosenEffectNameIsKeptForTheDestroyedNonDestroyable)
{
    BreakableObject* post = Breakable("post");
    post->SetDestroyEffectName(CStr("smoke"));
    post->SetDestroyed();
    EXPECT_TRUE(post->IsRemoved());
    // Removal marks the object but does not free it at once, so its effect name can still be read
    // here.
    EXPECT_EQ(std::string(post->GetDestroyEffectName().c_str()), "smoke");
}

}  // namespace

namespace {

TEST_F(BreakableObjectTest, ALampPostRunDownBlowsUpWithItsLightsAndRope)
{
    // The scenario runs for 120 frames and hands back frame numbers and flags. The wave is made in
    // the frame the lamp is destroyed and collides one frame later, so the two numbers must differ
    // by exactly 1.
    const test::LampPostResult result = RunLampPostScenario(120);
    EXPECT_GE(result.destroyedAt, 0);
    EXPECT_EQ(result.waveCollidedAt, result.destroyedAt + 1) << "the wave collides the frame after it was made";
    EXPECT_TRUE(result.ropeBroken);
    EXPECT_TRUE(result.lightsRemoved);
    EXPECT_TRUE(result.vehiclePushed);
    // The hash is compared exactly, so a change in the state it covers shows here even when the
    // flags above still hold.
    EXPECT_EQ(result.hash, 12144132778359049784ull);
}

}  // namespace
