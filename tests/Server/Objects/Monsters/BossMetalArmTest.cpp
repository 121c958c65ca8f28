// The metal-arm boss: waking, noticing, the cycle on its own body, its
// death with the broken model it leaves, where it stands, its prototype's
// fatal checks and a whole fight against a fake player.
#include "BossTestSupport.h"

#include "Server/Objects/Base/CompositeObj.h"
#include "Server/Utils.h"
#include "core/XmlFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::BossTest;

class BossMetalArmTest : public BossTest
{
protected:
    BossMetalArm* WakingArm()
    {
        vehicle = PlayerVehicle(CVector(64, 0, 84));
        return MetalArm();
    }
    BossMetalArmLoad* Held(BossMetalArm* arm) { return Load(arm->GetLoadId()); }
    // Frames until the arm holds a load (at most 40).
    BossMetalArmLoad* PickUp(BossMetalArm* arm)
    {
        for (int i = 0; i < 40 && arm->GetLoadId() == -1 && !arm->IsRemoved(); ++i)
            Frame(arm);
        return Held(arm);
    }
    void Explode(BossMetalArmLoad* load)
    {
        load->GetHealth().Value.Set(0.0f);
        Deliver();
    }
    std::vector<CompositeObj*> Broken() { return LiveObjects<CompositeObj>(); }

    test::TestSimple* vehicle = nullptr;
};

TEST_F(BossMetalArmTest, ThePrototypeResolvesItsLoadsAndHasNoCollisionOfItsOwn)
{
    const auto* info =
        dynamic_cast<const BossMetalArmPrototypeInfo*>(level->prototypes.FindPrototypeInfo(CStr("metalArm")));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_loadProrotypeIds, (PrototypeIdList{PrototypeId("load"), PrototypeId("quietLoad")}));
    EXPECT_EQ(info->m_numExplodedLoadsToDie, 2);
    EXPECT_EQ(info->m_loadPoint, 1);
    EXPECT_FLOAT_EQ(info->m_turningSpeed, 2.0f);
    EXPECT_EQ(info->m_collisionKind, SIMPLE_COLLISION_NONE);
    EXPECT_EQ(ArmModel(1).m_sequences[4].nextSequence, 1);
    EXPECT_EQ(ArmModel(1).m_sequences[1].nextSequence, -1);
    BossMetalArm* arm = MetalArm();
    ASSERT_NE(arm, nullptr);
    EXPECT_FALSE(dBodyIsEnabled(arm->GetBody()));
    EXPECT_FALSE(arm->IsCollisionEnabled() && arm->GetPhysicBody()->GetGeomCount() == 0);
    EXPECT_FALSE(arm->CanHaveChild(BossMetalArmLoad::GetStaticClass()));
    EXPECT_FLOAT_EQ(arm->GetNumExplodedLoadsToDie(), 2.0f);
    EXPECT_FLOAT_EQ(arm->GetNumLoadsLeftToDie(), 2.0f);
    EXPECT_TRUE(asserts.expressions().empty());
}

TEST_F(BossMetalArmTest, BadPrototypeDataStopsAtTheAssertionHook)
{
    struct Row
    {
        const char* name;
        const char* attributes;
        const char* attacks;
        const char* assertion;
    } rows[] = {
        {"noAttack", "LoadPrototypes=\"load\"", "", "!m_attacks.empty()"},
        {"unknownLoad", "LoadPrototypes=\"load, ghost\"", "<Attack Action=\"ATTACK1\" />",
         "m_loadProrotypeIds.back() != INVALID_ID"},
        {"foreignLoad", "LoadPrototypes=\"wave\"", "<Attack Action=\"ATTACK1\" />",
         "G_PROTOTYPE_MANAGER->GetPrototypeInfo(m_loadProrotypeIds.back())->m_className == \"BossMetalArmLoad\""},
        {"noLoad", "", "<Attack Action=\"ATTACK1\" />", "!m_loadProrotypeIds.empty()"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        test::AssertRecorder recorder;
        LoadPrototypes(std::string("<Prototypes>\n<Prototype Class=\"BossMetalArm\" Name=\"") + row.name +
                       "\" ModelFile=\"metalarm\" " + row.attributes + "><AttackActions>" + row.attacks +
                       "</AttackActions></Prototype>\n</Prototypes>\n");
        EXPECT_TRUE(recorder.Saw(row.assertion));
        // What stays is sound: only loads of the load class.
        const auto* info =
            dynamic_cast<const BossMetalArmPrototypeInfo*>(level->prototypes.FindPrototypeInfo(CStr(row.name)));
        ASSERT_NE(info, nullptr);
        for (int id : info->m_loadProrotypeIds)
            EXPECT_EQ(id, PrototypeId("load"));
    }
}

TEST_F(BossMetalArmTest, ItWakesCloserThanAHundred)
{
    struct Row
    {
        float distance;
        int state;
    } rows[] = {{100.0f, ATTACK_STATE_IDLE}, {100.5f, ATTACK_STATE_IDLE}, {99.9f, ATTACK_STATE_NOTICED}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.distance);
        BossMetalArm* arm = MetalArm();
        ASSERT_NE(arm, nullptr);
        test::TestSimple* car = PlayerVehicle(arm->GetPosition() + CVector(0, 0, row.distance));
        EXPECT_NEAR((car->GetPosition() - arm->GetPosition()).Length(), row.distance, 1e-4f);
        Frame(arm);
        EXPECT_EQ(arm->GetAttackState(), row.state);
        level->world.container->RemoveAllObjects(true);
        animations.clear();
    }
}

TEST_F(BossMetalArmTest, NoticingEndsTenFramesBeforeTheEndOfItsAnimation)
{
    BossMetalArm* arm = WakingArm();
    ASSERT_NE(arm, nullptr);
    test::FakeAnimation& animation = Animation();
    animation.Play(0);
    Frame(arm);
    ASSERT_EQ(arm->GetAttackState(), ATTACK_STATE_NOTICED);
    // Frame kArmFrames - 10 is not past it; the next one is.
    animation.Play(0, test::kArmFrames - 11);
    Frame(arm);
    EXPECT_EQ(animation.instance.m_frame, test::kArmFrames - 10);
    EXPECT_EQ(arm->GetAttackState(), ATTACK_STATE_NOTICED);
    Frame(arm);
    EXPECT_EQ(arm->GetAttackState(), ATTACK_STATE_CHARGING);
    Frame(arm);
    EXPECT_EQ(animation.Action(), 1);
}

TEST_F(BossMetalArmTest, WithoutAnimationItChargesAtOnceAndSaysWhy)
{
    vehicle = PlayerVehicle(CVector(64, 0, 84));
    BossMetalArm* arm = MetalArm("blindArm");
    ASSERT_NE(arm, nullptr);
    ASSERT_EQ(GetNodeInterface(arm->GetPhysicBody()->GetNode()), nullptr);
    test::KernelLog log;
    Frame(arm);
    EXPECT_EQ(arm->GetAttackState(), ATTACK_STATE_CHARGING);
    EXPECT_TRUE(log.Contains("Boss noticed player"));
    EXPECT_TRUE(log.Contains("Error: BossMetalArm has no animation"));
}

TEST_F(BossMetalArmTest, ItDiesWhenEnoughLoadsExplodeInItAndLeavesItsBrokenModel)
{
    BossMetalArm* arm = WakingArm();
    ASSERT_NE(arm, nullptr);
    arm->SwitchAttackState(ATTACK_STATE_CHARGING);
    BossMetalArmLoad* first = PickUp(arm);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(dBodyIsEnabled(first->GetBody()));
    Explode(first);
    EXPECT_EQ(arm->GetNumExplodedLoads(), 1);
    EXPECT_FALSE(arm->IsRemoved());
    arm->SwitchAttackState(ATTACK_STATE_CHARGING);
    Animation().Play(1);
    BossMetalArmLoad* second = PickUp(arm);
    ASSERT_NE(second, nullptr);
    SgAnimatedModelNode* node = arm->GetPhysicBody()->GetNode();
    ASSERT_NE(node, nullptr);
    const int armId = arm->GetId();
    EXPECT_TRUE(Broken().empty());
    second->GetHealth().Value.Set(0.0f);
    level->world.events.Update(0.0f, 1);
    EXPECT_TRUE(arm->IsRemoved());
    EXPECT_EQ(bossHost.Made("armBoom"), 1);
    EXPECT_EQ(arm->GetPhysicBody()->GetNode(), nullptr);
    const std::vector<CompositeObj*> broken = Broken();
    ASSERT_EQ(broken.size(), 1u);
    // A script's "Die" after that does nothing more.
    arm->Die();
    EXPECT_EQ(bossHost.Made("armBoom"), 1);
    EXPECT_EQ(Broken().size(), 1u);
    level->world.container->ProcessQueues();
    EXPECT_EQ(level->world.container->GetEntityByObjId(armId), nullptr);
}

TEST_F(BossMetalArmTest, AThrownLoadExplodingElsewhereDoesNotCount)
{
    BossMetalArm* arm = WakingArm();
    ASSERT_NE(arm, nullptr);
    arm->SwitchAttackState(ATTACK_STATE_CHARGING);
    BossMetalArmLoad* load = PickUp(arm);
    ASSERT_NE(load, nullptr);
    for (int i = 0; i < 60 && arm->GetLoadId() != -1; ++i)
        Frame(arm);
    ASSERT_EQ(arm->GetLoadId(), -1);
    EXPECT_EQ(load->GetCollisionMode(), LOAD_COLLISION_EXPLODE);
    EXPECT_TRUE(dBodyIsEnabled(load->GetBody()));
    const CVector expected = (vehicle->GetPosition() - load->GetPosition()).GetNormalized() * 50.0f;
    EXPECT_NEAR((load->GetLinearVelocity() - expected).Length(), 0.0f, 0.05f);
    Explode(load);
    EXPECT_EQ(arm->GetNumExplodedLoads(), 0);
    EXPECT_FALSE(arm->IsRemoved());
}

TEST_F(BossMetalArmTest, ItStandsThreeAndAHalfBelowTheGroundWhateverHeightIsAsked)
{
    BossMetalArm* arm = MetalArm();
    ASSERT_NE(arm, nullptr);
    const float ground = GetPointOnGround(CVector(70, 0, 70), true).y;
    for (float height : {-20.0f, 0.0f, 3.5f, 250.0f})
    {
        SCOPED_TRACE(height);
        arm->SetPosition(CVector(70, height, 70));
        EXPECT_NEAR((arm->GetPosition() - CVector(70, ground - 3.5f, 70)).Length(), 0.0f, 1e-4f);
    }
}

TEST_F(BossMetalArmTest, AFriendlyOrAbsentPlayerLeavesItAsleep)
{
    BossMetalArm* arm = MetalArm();
    ASSERT_NE(arm, nullptr);
    Frame(arm);
    EXPECT_EQ(arm->GetAttackState(), ATTACK_STATE_IDLE);
    PlayerVehicle(arm->GetPosition() + CVector(0, 0, 10), test::kAllyBelong);
    Frame(arm);
    EXPECT_EQ(arm->GetAttackState(), ATTACK_STATE_IDLE);
}

TEST_F(BossMetalArmTest, ItsStateComesBackAndHostileValuesArePutRight)
{
    BossMetalArm* arm = WakingArm();
    ASSERT_NE(arm, nullptr);
    arm->SwitchAttackState(ATTACK_STATE_CHARGING);
    Explode(PickUp(arm));
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
    doc->AppendChild(element.get());
    ASSERT_TRUE(arm->SaveRuntimeToXML(doc.get(), element.get()));
    EXPECT_STREQ(element->GetAttribute("NumExplodedLoads"), "1");
    EXPECT_STREQ(element->GetAttribute("CurLoadExploded"), "1");
    EXPECT_STREQ(element->GetAttribute("AttackState"), "2");
    BossMetalArm* copy = MetalArm("metalArm", CVector(80, 0, 64));
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_EQ(copy->GetNumExplodedLoads(), 1);
    EXPECT_TRUE(copy->IsCurLoadExploded());
    EXPECT_EQ(copy->GetAttackState(), ATTACK_STATE_CHARGING);
    element->SetAttribute("AttackState", "9");
    element->SetAttribute("CurAttackAction", "1");
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_EQ(copy->GetAttackState(), ATTACK_STATE_IDLE);
    EXPECT_EQ(copy->GetCurAttackAction(), -1);
}

// A saved "LoadId" comes from outside. The arm carries only a live load of
// its own kind: an id naming the player's vehicle or the arm itself is
// dropped with a line when the arm would carry it, and texts that are no
// object id are refused at once (before, "" and 2^32 both read as object 0).
TEST_F(BossMetalArmTest, ASavedLoadIdThatNamesNoLoadIsNeverCarried)
{
    BossMetalArm* arm = WakingArm();
    ASSERT_NE(arm, nullptr);
    const CVector vehicleAt = vehicle->GetPosition();
    struct Case
    {
        std::string text;
        int idAfterLoad;
    };
    const Case cases[] = {
        {std::to_string(vehicle->GetId()), vehicle->GetId()},
        {std::to_string(arm->GetId()), arm->GetId()},
        {"", -1},
        {"4294967296", -1},
        {"-7", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("LoadId '" + c.text + "'");
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
        doc->AppendChild(element.get());
        ASSERT_TRUE(arm->SaveRuntimeToXML(doc.get(), element.get()));
        element->SetAttribute("LoadId", c.text.c_str());
        element->SetAttribute("AttackState", "2");
        ASSERT_TRUE(arm->LoadRuntimeFromXML(doc.get(), element.get()));
        EXPECT_EQ(arm->GetLoadId(), c.idAfterLoad);
        Frame(arm);
        EXPECT_LT((vehicle->GetPosition() - vehicleAt).Length(), 1e-6f) << "the vehicle was carried";
        EXPECT_FALSE(arm->IsRemoved());
        const int held = arm->GetLoadId();
        EXPECT_TRUE(held == -1 || Load(held) != nullptr) << "holds object " << held;
    }
}

// The whole fight: the player's vehicle drives up to the arm, which wakes,
// notices, charges and attacks; the player shoots each load the arm holds
// in the fifth frame it holds it, except the first, which the arm throws.
// The sequence of states and events is written from the rules; frames are
// counted from the first update.
TEST_F(BossMetalArmTest, AScriptedFightEndsWithTheArmDeadAfterItsLoads)
{
    EngineSrand(7);
    BossMetalArm* arm = MetalArm();
    ASSERT_NE(arm, nullptr);
    vehicle = PlayerVehicle(arm->GetPosition() + CVector(0, 0, 130));
    std::vector<std::string> story;
    int lastState = arm->GetAttackState();
    int lastLoad = -1;
    int heldFor = 0;
    int loads = 0;
    const int armId = arm->GetId();
    for (int frame = 0; frame < 400 && level->world.container->GetEntityByObjId(armId); ++frame)
    {
        // The vehicle comes 1 m nearer each frame until it is 60 away.
        const CVector towards = vehicle->GetPosition() - arm->GetPosition();
        if (towards.Length() > 60.0f)
            vehicle->SetPosition(vehicle->GetPosition() - CVector(0, 0, 1));
        Frame(arm);
        if (arm->IsRemoved())
        {
            story.push_back(std::to_string(frame) + " dead");
            break;
        }
        if (arm->GetAttackState() != lastState)
            story.push_back(std::to_string(frame) + " state " + std::to_string(arm->GetAttackState()));
        lastState = arm->GetAttackState();
        const int held = arm->GetLoadId();
        if (held != lastLoad && held != -1)
        {
            story.push_back(std::to_string(frame) + " picked up");
            ++loads;
            heldFor = 0;
        }
        if (held == -1 && lastLoad != -1 && Load(lastLoad) && !Load(lastLoad)->IsRemoved())
            story.push_back(std::to_string(frame) + " thrown");
        lastLoad = held;
        if (held != -1 && ++heldFor == 5 && loads > 1)
        {
            Explode(Held(arm));
            story.push_back(std::to_string(frame) + " shot");
            // The arm may be gone with the shot: only its id is asked.
            if (!level->world.container->GetEntityByObjId(armId))
                story.push_back(std::to_string(frame) + " dead");
        }
    }
    // Frame 30 the vehicle is 99 away: the arm notices; its node plays
    // nothing, frame 0 is past 0 - 10, so it charges at frame 31. The
    // charging action starts at 32 (frame 0) and its frame 4 (past 3) at 36
    // picks up; it plays out at 52, the attack (frames from 53) releases at
    // its frame 5 (past 4), at 58, and hands over to charging at 73, whose
    // frame 4 at 77 picks up the load shot at 81; the next charging ends at
    // 93, its attack at 114, the load of 118 is shot at 122: the second.
    const std::vector<std::string> expected = {
        "30 state 1", "31 state 2",    "36 picked up", "52 state 3",  "58 thrown",
        "73 state 2", "77 picked up",  "81 shot",      "93 state 3",  "114 state 2",
        "118 picked up", "122 shot",   "122 dead",
    };
    EXPECT_EQ(story, expected);
    EXPECT_EQ(level->world.container->GetEntityByObjId(armId), nullptr);
    EXPECT_EQ(Broken().size(), 1u);
}

}  // namespace
