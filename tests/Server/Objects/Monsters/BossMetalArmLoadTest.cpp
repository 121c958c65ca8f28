// The arms' explosive load: its collision modes, its health and the "hp"
// modifiers, the explosion with its effect and blast wave, and its saved
// state.
#include "BossTestSupport.h"

#include "Server/Colliders/CollisionHandlerSet.h"
#include "Server/Modifier.h"
#include "Server/Objects/DamageInfo.h"
#include "core/XmlFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::BossTest;

// Each test makes loads through the container, drives them by a direct call (the collision
// handler, Explode, a health change, a modifier or loaded XML) and reads the outcome from
// IsRemoved, the live blast waves and the count of effect nodes the host made. The tests here
// never process the container's queues themselves, so a load that has exploded can still be asked
// and exploded again through its pointer. Effects made earlier in a test stay in the count, so
// later expectations are running totals.
class BossLoadTest : public BossTest
{
protected:
    BossMetalArmLoad* MakeLoad(const char* prototype = "load", const CVector& at = CVector(70, 5, 64))
    {
        // Load looks the new id up and casts it, so a prototype that gives no BossMetalArmLoad
        // ends as null here; callers assert on the result before using it.
        BossMetalArmLoad* load =
            Load(level->world.container->CreateNewObject(PrototypeId(prototype), CStr(), -1, test::kBossBelong));
        if (load)
            load->SetPosition(at);
        return load;
    }
    static Modifier Change(const char* property, int operation, float amount)
    {
        AIParam value;
        value.SetFloat(amount);
        Modifier modifier;
        modifier.Set(CStr(property), operation, value);
        return modifier;
    }
    std::vector<BlastWave*> Waves() { return LiveObjects<BlastWave>(); }
};

TEST_F(BossLoadTest, ThePrototypeKnowsItsWaveAndStartsUpdating)
{
    const auto* info =
        dynamic_cast<const BossMetalArmLoadPrototypeInfo*>(level->prototypes.FindPrototypeInfo(CStr("load")));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_blastWavePrototypeId, PrototypeId("wave"));
    EXPECT_FLOAT_EQ(info->m_maxHealth, 10.0f);
    EXPECT_EQ(std::string(info->m_explosionEffect.c_str()), "loadBoom");
    EXPECT_TRUE(info->m_isUpdating);
    const auto* quiet =
        dynamic_cast<const BossMetalArmLoadPrototypeInfo*>(level->prototypes.FindPrototypeInfo(CStr("quietLoad")));
    ASSERT_NE(quiet, nullptr);
    // -1 marks a prototype without a wave; "quietLoad" relies on it to explode with its effect
    // alone.
    EXPECT_EQ(quiet->m_blastWavePrototypeId, -1);
    BossMetalArmLoad* load = MakeLoad();
    ASSERT_NE(load, nullptr);
    EXPECT_FLOAT_EQ(load->GetHealth().Value.value, 10.0f);
    EXPECT_FLOAT_EQ(load->GetHealth().Min.value, 0.0f);
    EXPECT_FLOAT_EQ(load->GetHealth().Max.value, 10.0f);
    EXPECT_EQ(load->GetCollisionMode(), LOAD_COLLISION_NONE);
}

TEST_F(BossLoadTest, TheCollisionModeDecidesWhatAContactDoes)
{
    test::TestSimple* other = Make("cube", CVector(72, 5, 64));
    // Mode 7 is none of the named modes and must act like LOAD_COLLISION_NONE. The exploding mode
    // also answers 0, so its blast shows only in the removal and the new wave.
    struct Row
    {
        int mode;
        int answer;
        bool explodes;
    } rows[] = {{LOAD_COLLISION_NONE, 0, false}, {LOAD_COLLISION_NORMAL, 1, false}, {LOAD_COLLISION_EXPLODE, 0, true},
                {7, 0, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mode);
        BossMetalArmLoad* load = MakeLoad();
        ASSERT_NE(load, nullptr);
        load->SetCollisionMode(row.mode);
        dContact contacts[1] = {};
        int count = 1;
        // Counted afresh for each row, because the wave of the exploding row may still be alive
        // when the row for mode 7 runs.
        const size_t waves = Waves().size();
        EXPECT_EQ(BossMetalArmLoad::OnCollision(load, other, contacts, count, false), row.answer);
        EXPECT_EQ(load->IsRemoved(), row.explodes);
        EXPECT_EQ(Waves().size(), waves + (row.explodes ? 1 : 0));
        // A second contact of an exploded load does nothing more.
        BossMetalArmLoad::OnCollision(load, other, contacts, count, true);
        EXPECT_EQ(Waves().size(), waves + (row.explodes ? 1 : 0));
    }
    // The handler is the one the pair table gives the load.
    EXPECT_EQ(CollisionHandlerSet::Instance().Get(COLLIDE_BOSS_METAL_ARM_LOAD), &BossMetalArmLoad::OnCollision);
}

TEST_F(BossLoadTest, TheExplosionLeavesItsEffectAndAWaveWhereTheLoadWas)
{
    BossMetalArmLoad* load = MakeLoad("load", CVector(70, 6, 60));
    ASSERT_NE(load, nullptr);
    load->Explode();
    EXPECT_TRUE(load->IsRemoved());
    EXPECT_EQ(bossHost.Made("loadBoom"), 1);
    const std::vector<BlastWave*> waves = Waves();
    ASSERT_EQ(waves.size(), 1u);
    EXPECT_NEAR((waves[0]->GetPosition() - CVector(70, 6, 60)).Length(), 0.0f, 1e-4f);
    // The wave does not inherit the side of the load, which was created with kBossBelong.
    EXPECT_EQ(waves[0]->GetBelong(), -1);
    load->Explode();
    EXPECT_EQ(bossHost.Made("loadBoom"), 1);
    EXPECT_EQ(Waves().size(), 1u);

    // Without a wave the rest still happens.
    BossMetalArmLoad* quiet = MakeLoad("quietLoad");
    ASSERT_NE(quiet, nullptr);
    quiet->Explode();
    EXPECT_TRUE(quiet->IsRemoved());
    // A running total: one effect from the first load and one from this one, while the wave count
    // stays at 1.
    EXPECT_EQ(bossHost.Made("loadBoom"), 2);
    EXPECT_EQ(Waves().size(), 1u);
}

TEST_F(BossLoadTest, HealthBelowZeroIsClampedAndExplodesOnce)
{
    BossMetalArmLoad* load = MakeLoad();
    ASSERT_NE(load, nullptr);
    load->GetHealth().Value.Set(4.0f);
    EXPECT_FALSE(load->IsRemoved());
    // Set clamps -5 to the minimum 0 and sets off the explosion within the call; no event delivery
    // or update is needed before the next checks.
    load->GetHealth().Value.Set(-5.0f);
    EXPECT_FLOAT_EQ(load->GetHealth().Value.value, 0.0f);
    EXPECT_TRUE(load->IsRemoved());
    // The health is already 0 and the load removed, so reaching the limit again must not add a
    // second wave or effect.
    load->GetHealth().Value.Set(-1.0f);
    EXPECT_EQ(Waves().size(), 1u);
    EXPECT_EQ(bossHost.Made("loadBoom"), 1);
}

TEST_F(BossLoadTest, EveryPropertyBeginningWithHpReachesTheHealth)
{
    // The match is on the first two letters and ignores case: "HPLoss" passes, "h" is too short.
    // An applied change of -3 takes the health from 10 to 7; a refused one leaves 10.
    struct Row
    {
        const char* property;
        bool applied;
    } rows[] = {{"hp", true}, {"hpMax", true}, {"HPLoss", true}, {"h", false}, {"dur", false}, {"", false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.property);
        BossMetalArmLoad* load = MakeLoad();
        ASSERT_NE(load, nullptr);
        EXPECT_EQ(load->ApplyModifier(Change(row.property, MO_ADD, -3.0f)), row.applied);
        EXPECT_FLOAT_EQ(load->GetHealth().Value.value, row.applied ? 7.0f : 10.0f);
    }
    // Damage through the object's own damage path.
    BossMetalArmLoad* load = MakeLoad();
    ASSERT_NE(load, nullptr);
    DamageInfo damage;
    // More than the full health of 10, so a single hit is enough to destroy the load.
    damage.m_damage = 25.0f;
    load->Damage(damage);
    load->Update(0.02f, 0);
    EXPECT_TRUE(load->IsRemoved());
}

TEST_F(BossLoadTest, TheSavedModeAndHealthComeBackAndAZeroHealthExplodesWhileLoading)
{
    BossMetalArmLoad* load = MakeLoad();
    ASSERT_NE(load, nullptr);
    load->SetCollisionMode(LOAD_COLLISION_NORMAL);
    load->GetHealth().Value.Set(6.5f);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Object"));
    doc->AppendChild(element.get());
    ASSERT_TRUE(load->SaveRuntimeToXML(doc.get(), element.get()));
    EXPECT_STREQ(element->GetAttribute("CollisionMode"), "1");
    // Health is written with three decimals, so a finer fraction would not survive saving.
    EXPECT_STREQ(element->GetAttribute("Health"), "6.500");

    BossMetalArmLoad* copy = MakeLoad();
    ASSERT_TRUE(copy->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_EQ(copy->GetCollisionMode(), LOAD_COLLISION_NORMAL);
    EXPECT_FLOAT_EQ(copy->GetHealth().Value.value, 6.5f);
    EXPECT_FALSE(copy->IsRemoved());

    // Only the health is overwritten; the element keeps the saved mode 1, so the explosion below
    // comes from the zero health and not from a contact.
    element->SetAttribute("Health", "0");
    BossMetalArmLoad* dead = MakeLoad();
    // Loading still reports success although the load explodes during it.
    ASSERT_TRUE(dead->LoadRuntimeFromXML(doc.get(), element.get()));
    EXPECT_TRUE(dead->IsRemoved());
    // The one wave is from the last load; saving the first and restoring the copy at 6.5 set off
    // nothing.
    EXPECT_EQ(Waves().size(), 1u);
}

}  // namespace
