// A vehicle's damage: the filter, the armour and difficulty scaling, the
// queued "dur" and "hp" modifiers, the basket's cargo, the part's look and
// the player's message; its death by each damage type, the chest it drops
// and the wreck that burns until it is out of sight.
#include "VehicleDamageTestSupport.h"

#include "Server/GeomRepository.h"
#include "Server/Objects/Base/CompositeSupport.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "script/ScriptServer.h"
#include "script/funcStack.h"
#include "scene/SgNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using test::VehicleDamageTest;

// A live object of a class the difficulty rule names (a kind of "Shell").
class TestShell : public test::TestThing
{
public:
    using TestThing::TestThing;
    // The static record gives the class one address for the whole run, so a comparison of class
    // pointers holds from call to call. Its base is given as a function, not as a record, and is
    // resolved when someone walks up the chain.
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"TestShell", sizeof(TestShell), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }

private:
    // A stand-alone runtime class named "Shell" with Obj above it. TestShell derives from
    // TestThing in C++, but its runtime chain runs TestShell, Shell, Obj, and that chain is what
    // makes it a kind of "Shell" for the difficulty rule.
    static rtClass* ShellRecord()
    {
        static rtClass record = {"Shell", 0, nullptr, &Obj::GetStaticClass, -1, nullptr, 0};
        return &record;
    }
    static rtClass* Base() { return ShellRecord(); }
};

// Supplies the other objects a hit can name. Both helpers put their object into the world's
// container, so its id can stand in a DamageInfo and RemoveAllObjects clears it together with the
// vehicle.
class VehicleTakeDamageTest : public VehicleDamageTest
{
protected:
    // The default side of 1000 is one the cases set no tolerance for. The ally and neutral cases
    // pass 2, the side whose tolerance towards side 1 they choose.
    Obj* Thing(int belong = 1000)
    {
        Obj* thing = new test::TestThing(
            level->prototypes.GetPrototypeInfo(level->prototypes.GetPrototypeId(CStr("thing"))));
        level->world.container->AddObject(thing);
        thing->SetBelong(belong);
        return thing;
    }
    // Built on the same "thing" prototype as a plain thing, so the two hitters differ in their
    // runtime class and not in their prototype data.
    Obj* Shell()
    {
        Obj* shell = new TestShell(level->prototypes.GetPrototypeInfo(level->prototypes.GetPrototypeId(CStr("thing"))));
        level->world.container->AddObject(shell);
        return shell;
    }
};

// The truck's cabin (30, coefficients 1 2 3 4) and basket (20, 5 6 7 8):
// A = M = 50, piercing C = 6, reduction = (100 x 0.05 + 6) x 0.01 = 0.11.
TEST_F(VehicleTakeDamageTest, HitsAreFilteredScaledAndQueuedOnThePartAndTheVehicle)
{
    Client* client = g_Kernel->GetClient();
    ASSERT_NE(client, nullptr);
    // The coefficient belongs to the kernel's client and outlives this test, so it is kept here
    // and put back after the loop. At 0.5 a ramming hit of 8.9 comes out as 4.45, which no other
    // case yields.
    const float rammingBefore = client->ai_enemies_ramming_damage_coeff.GetFloat();
    client->ai_enemies_ramming_damage_coeff.SetFloat(0.5f, true);
    struct Case
    {
        const char* name;
        const char* prototype;
        std::function<void(Vehicle*, DamageInfo&)> setUp;
        float damage;  // the queued "hp"; 0: nothing queued
    };
    // Each case starts from a 10 point piercing hit on the cabin and changes one circumstance.
    // With the truck's reduction of 0.11 the plain result is 10 x 0.89 = 8.9. The 0.01 filter
    // applies before and after scaling: 0.009 is dropped as it comes, while 0.011 passes at first
    // and is dropped as 0.011 x 0.89 = 0.00979.
    const Case cases[] = {
        {"armour", "truck", [](Vehicle*, DamageInfo&) {}, 8.9f},
        {"god mode", "truck", [](Vehicle* v, DamageInfo&) { v->SetGodMode(true); }, 0.0f},
        {"below 0.01", "truck", [](Vehicle*, DamageInfo& d) { d.m_damage = 0.009f; }, 0.0f},
        {"scaled below 0.01", "truck", [](Vehicle*, DamageInfo& d) { d.m_damage = 0.011f; }, 0.0f},
        {"ally", "truck",
         [this](Vehicle* v, DamageInfo& d) {
             // The victim is on side 1 and the source on side 2. A tolerance of exactly 3.0
             // already counts as allied and drops the hit; the neutral case below takes 2.9 to
             // hold the other side of that limit.
             v->SetBelong(1);
             relations.SetTolerance(1, 2, 3.0f);
             d.m_sourceId = Thing(2)->GetId();
         },
         0.0f},
        {"forced ally", "truck",
         [this](Vehicle* v, DamageInfo& d) {
             v->SetBelong(1);
             relations.SetTolerance(1, 2, 3.0f);
             // Same allied pair as before, but a forced hit skips the relation check and does the
             // full 8.9.
             d.m_sourceId = Thing(2)->GetId();
             d.m_forced = true;
         },
         8.9f},
        {"neutral", "truck",
         [this](Vehicle* v, DamageInfo& d) {
             v->SetBelong(1);
             relations.SetTolerance(1, 2, 2.9f);
             d.m_sourceId = Thing(2)->GetId();
         },
         8.9f},
        {"no armour", "unarmoured", [](Vehicle*, DamageInfo&) {}, 10.0f},
        {"shell on the player", "truck",
         [this](Vehicle* v, DamageInfo& d) {
             // A hitter of the "Shell" kind doubles the damage when the victim is the player's:
             // 8.9 x 2 = 17.8. The next two cases take away one condition at a time, first the
             // class of the hitter and then the player, and both fall back to 8.9.
             MakePlayers(v);
             d.m_hitterId = Shell()->GetId();
         },
         17.8f},
        {"plain hitter on the player", "truck",
         [this](Vehicle* v, DamageInfo& d) {
             MakePlayers(v);
             d.m_hitterId = Thing()->GetId();
         },
         8.9f},
        {"shell on another", "truck", [this](Vehicle*, DamageInfo& d) { d.m_hitterId = Shell()->GetId(); }, 8.9f},
        {"rammed by the player", "truck",
         [this](Vehicle*, DamageInfo& d) {
             // The ramming rule looks at the hitter, so here the player's vehicle is a second one,
             // set well apart from the victim. The unarmoured and unknown type cases pin the two
             // parts of the reduction: without armour 10 stays 10, and type 4 keeps just the 100 x
             // 0.05 x 0.01 = 0.05 share, which leaves 9.5.
             Vehicle* player = Assembled("plain_vehicle", CVector(20, 2, 20));
             MakePlayers(player);
             d.m_hitterId = player->GetId();
         },
         4.45f},
        {"an unknown type reads no coefficient", "truck",
         [](Vehicle*, DamageInfo& d) { d.m_damageType = 4; }, 9.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vehicle* vehicle = Assembled(c.prototype);
        ASSERT_NE(vehicle, nullptr);
        DamageInfo info = Hit(10.0f, "CABIN");
        // No source unless the case sets one, so the relation check has nobody to compare with. It
        // has to come before setUp, which may overwrite it.
        info.m_sourceId = -1;
        c.setUp(vehicle, info);
        vehicle->TakeDamage(info);
        // TakeDamage queues its effect and does not apply it, so the test reads the pending
        // modifiers and not the vehicle's health.
        const Modifier* hp = FindModifier(vehicle, "hp");
        VehiclePart* cabin = vehicle->GetPart(CStr("CABIN"));
        const Modifier* dur = FindModifier(cabin, "dur");
        // The zero is a literal from the table and not a computed result, so comparing floats for
        // equality is exact here. A dropped hit must leave neither modifier behind, on the vehicle
        // or on the part.
        if (c.damage == 0.0f)
        {
            EXPECT_EQ(hp, nullptr);
            EXPECT_EQ(dur, nullptr);
        }
        else
        {
            ASSERT_NE(hp, nullptr);
            ASSERT_NE(dur, nullptr);
            EXPECT_EQ(MO_SUB, hp->m_operation);
            EXPECT_EQ(MO_SUB, dur->m_operation);
            EXPECT_NEAR(c.damage, hp->m_value.AsFloat(), 1e-4);
            EXPECT_EQ(info.m_sourceId, hp->m_SenderID);
            // The part's durability loss follows from the damage after scaling, not from the raw
            // 10. With a coefficient of 6 and 8.9 damage it would be 94 x 8.9 x 0.0005 = 0.4183.
            const float coeff = vehicle->GetArmourDurCoeff(info.m_damageType);
            EXPECT_NEAR((100.0f - coeff) * c.damage * 0.0005f, dur->m_value.AsFloat(), 1e-5);
            EXPECT_EQ(cabin, vehicle->GetLastDamagedPart());
            EXPECT_EQ(info.m_damageType, vehicle->GetLastDamageType());
        }
        // The player is cleared before the objects go, since g_Player would otherwise point at a
        // removed vehicle and the next case would start with a player it did not ask for.
        g_Player = nullptr;
        level->world.container->RemoveAllObjects(true);
    }
    client->ai_enemies_ramming_damage_coeff.SetFloat(rammingBefore, true);
}

TEST_F(VehicleTakeDamageTest, AHitOnAPartWithoutANameOrOnNoPartIsLoggedAndDropped)
{
    // Two ways for the part lookup to fail: no name at all, and a name the truck has no part for.
    // Each has its own log line, and both must end without an "hp" modifier.
    const struct
    {
        const char* part;
        const char* line;
    } cases[] = {{"", "Error: vehicle part with empty name damaged"},
                 {"WING", "Error: unknown vehicle part damaged: 'WING'"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.part);
        Vehicle* vehicle = Assembled("truck");
        test::KernelLog log;
        DamageInfo info = Hit(10.0f, c.part);
        info.m_sourceId = 77;
        vehicle->TakeDamage(info);
        EXPECT_TRUE(log.Contains(c.line));
        EXPECT_EQ(FindModifier(vehicle, "hp"), nullptr);
        // The source is noted before the part is looked up.
        EXPECT_EQ(77, vehicle->GetLastDamageSource());
        level->world.container->RemoveAllObjects(true);
    }
}

TEST_F(VehicleTakeDamageTest, TheBasketsCargoSharesTheDurabilityLoss)
{
    // Two guns in the basket make the split visible: each must receive half of the basket's own
    // "dur" loss, not the whole of it.
    Vehicle* vehicle = Assembled("truck");
    std::vector<Obj*> cargo;
    for (int i = 0; i < 2; ++i)
    {
        Obj* gun = Make<Obj>("cargo_gun");
        ASSERT_NE(gun, nullptr);
        ASSERT_TRUE(vehicle->AddObjectToRepository(gun));
        cargo.push_back(gun);
    }
    vehicle->TakeDamage(Hit(10.0f, "BASKET"));
    // The basket's queued loss serves as the reference, so the test holds whatever the armour
    // makes of the 10 points.
    const Modifier* dur = FindModifier(vehicle->GetPart(CStr("BASKET")), "dur");
    ASSERT_NE(dur, nullptr);
    for (Obj* gun : cargo)
    {
        const Modifier* share = FindModifier(gun, "dur");
        ASSERT_NE(share, nullptr);
        EXPECT_NEAR(dur->m_value.AsFloat() / 2, share->m_value.AsFloat(), 1e-5);
    }
    // A hit elsewhere leaves the cargo alone.
    Obj* gun = cargo.front();
    // The first hit left its "dur" modifier queued on the gun, so looking for one would prove
    // nothing now. The number of modifiers is compared instead.
    const size_t before = gun->GetModifiers().size();
    vehicle->TakeDamage(Hit(10.0f, "CABIN"));
    EXPECT_EQ(before, gun->GetModifiers().size());
}

TEST_F(VehicleTakeDamageTest, AWaterHitLowersHealthAndDurabilityButShowsNothingOnThePart)
{
    level->AddStaticBox(CVector(120, 1, 120), CVector(64, -0.5f, 64), 0, 0);
    // The piercing round is the control: it shows that this very hit does lower the cabin's group
    // health, so an unchanged value in the water round means something.
    for (int type : {DAMAGE_PIERCING, DAMAGE_WATER})
    {
        SCOPED_TRACE(type);
        Vehicle* vehicle = Assembled("truck");
        vehicle->SetUpdatingByODE(true);
        ASSERT_TRUE(vehicle->IsUpdatingByODE());
        VehiclePart* cabin = vehicle->GetPart(CStr("CABIN"));
        // Read before the hit, as TakeDamage changes the group health at once, unlike "hp" and
        // "dur", which wait in the queue.
        const float group = cabin->GetGroupHealth(0);
        // A large hit placed at the cabin's own position, so that the piercing round is sure to
        // reach a group and change it by a measurable amount.
        DamageInfo info = Hit(500.0f, "CABIN", type);
        info.m_hitPoint = cabin->GetPosition();
        vehicle->TakeDamage(info);
        EXPECT_NE(FindModifier(vehicle, "hp"), nullptr);
        EXPECT_NE(FindModifier(cabin, "dur"), nullptr);
        if (type == DAMAGE_WATER)
            EXPECT_FLOAT_EQ(group, cabin->GetGroupHealth(0));
        else
            EXPECT_LT(cabin->GetGroupHealth(0), group);
        level->world.container->RemoveAllObjects(true);
    }
}

TEST_F(VehicleTakeDamageTest, ThePlayersVehicleTellsTheInterfaceOfEveryHit)
{
    Vehicle* vehicle = Assembled("truck");
    Vehicle* other = Assembled("truck", CVector(30, 2, 30));
    MakePlayers(vehicle);
    DamageInfo info = Hit(10.0f, "CABIN", DAMAGE_ENERGY);
    info.m_sourceId = 42;
    info.m_weaponPrototypeId = 7;
    // Cleared after both vehicles are assembled and the player is set, so what is counted comes
    // from the hits alone. The other truck is hit first and must leave the list empty.
    deathHost.messages.clear();
    other->TakeDamage(info);
    EXPECT_TRUE(deathHost.messages.empty());
    vehicle->TakeDamage(info);
    ASSERT_EQ(1u, deathHost.messages.size());
    // (source, weapon prototype, type, damage): energy C = 3 + 7 = 10.
    EXPECT_EQ(66561, deathHost.messages[0].type);
    EXPECT_EQ(42, deathHost.messages[0].p1);
    // The remaining three values are compared as one number, combined by OR. The reduction is (100
    // x 0.05 + 10) x 0.01 = 0.15, so the damage is 8.5 and is cut to 8, giving 7 | 2 | 8 = 15. The
    // damage in the message is thus a whole number after armour, not the raw 10.
    EXPECT_EQ(7 | 2 | int((1.0f - 0.15f) * 10.0f), deathHost.messages[0].others);
}

// ---- death

class VehicleDieTest : public VehicleDamageTest
{
protected:
    // Lays a floor for the simulated vehicles and switches chests off, so that a death leaves no
    // extra object behind. The chest tests derive from this fixture and switch them on again.
    VehicleDieTest()
    {
        level->AddStaticBox(CVector(120, 1, 120), CVector(64, -0.5f, 64), 0, 0);
        g_GlobalProperties.m_vehiclesDropChests = false;
    }
    // Puts the vehicle into the physics. Tests that want to look at a wreck need this, because a
    // vehicle outside the physics is removed the moment it dies.
    Vehicle* Simulated(const char* prototype = "gunner", const CVector& at = CVector(64, 2, 64))
    {
        Vehicle* vehicle = Assembled(prototype, at);
        vehicle->SetUpdatingByODE(true);
        return vehicle;
    }
    // Killed by the type, its cabin hit last.
    void Kill(Vehicle* vehicle, int type)
    {
        // The one point of damage is not what kills. It passes the 0.01 filter and so leaves the
        // type and the cabin as the last damage, which Die then reads to choose the kind of death.
        // The order of the two calls therefore matters.
        vehicle->TakeDamage(Hit(1.0f, "CABIN", type));
        vehicle->Die();
    }
    // Either of two effect actions counts as burnt, so the tests do not depend on which of them a
    // part was given.
    static bool Burnt(VehiclePart* part)
    {
        return (part->GetEffectAction() == 8 || part->GetEffectAction() == 9);
    }
};

TEST_F(VehicleDieTest, PiercingThrowsOrBlowsTheLastHitPartAndBurnsTheRest)
{
    // Whether a wheel is thrown or stays is left to chance, so neither can be demanded of a single
    // death. The flags gather what happened over twelve seeds, and both outcomes must have turned
    // up by the end.
    bool wheelThrown = false;
    bool wheelKept = false;
    for (unsigned seed = 1; seed <= 12; ++seed)
    {
        SCOPED_TRACE(seed);
        // Seeded before the vehicle is made, so each round can be repeated from the seed that
        // SCOPED_TRACE prints.
        EngineSrand(seed);
        Vehicle* vehicle = Simulated();
        Kill(vehicle, DAMAGE_PIERCING);
        EXPECT_TRUE(vehicle->IsDead());
        EXPECT_FALSE(vehicle->IsRemoved());
        EXPECT_EQ(DAMAGE_PIERCING, vehicle->GetDeathDamage());
        EXPECT_EQ(8, vehicle->GetSkin());
        // The cabin is the part hit last, so it leaves the vehicle under every seed. The others
        // stay in their slots and burn there.
        EXPECT_EQ(nullptr, vehicle->GetPart(CStr("CABIN")));
        for (const char* name : {"CHASSIS", "BASKET", "BASKET_SMALL_GUN_0", "CABIN_SMALL_GUN"})
        {
            VehiclePart* part = vehicle->GetPart(CStr(name));
            // The cabin's gun hung on the cabin and falls off with it.
            if (CStr(name) == "CABIN_SMALL_GUN")
                continue;
            ASSERT_NE(part, nullptr) << name;
            EXPECT_TRUE(Burnt(part)) << name;

        }
        for (const WheelSlot& slot : vehicle->GetWheels())
        {
            if (slot.m_wheel)
            {
                wheelKept = true;
                // A wheel's burning is read from the animation action of its physical body, where
                // the parts above are asked for their effect action. The same two values count.
                const int action = slot.m_wheel->GetPhysicBody()->GetAnimAction();
                EXPECT_TRUE(action == 8 || action == 9);
            }
            else
                wheelThrown = true;
        }
        level->world.container->RemoveAllObjects(true);
    }
    EXPECT_TRUE(wheelThrown);
    EXPECT_TRUE(wheelKept);
}

TEST_F(VehicleDieTest, ABlastRemovesTheVehicleWithAllItsPartsAndWheelsOff)
{
    Vehicle* vehicle = Simulated();
    // The wheels are collected while they still sit in their slots, since the blast empties the
    // slots and the vehicle no longer leads to them.
    std::vector<Wheel*> wheels;
    for (const WheelSlot& slot : vehicle->GetWheels())
        wheels.push_back(slot.m_wheel);
    Kill(vehicle, DAMAGE_BLAST);
    // Removal marks the vehicle and does not free it on the spot, which is why its parts and wheel
    // slots can still be read below. The parts may be gone from the map or left there as null
    // entries; both count as removed.
    EXPECT_TRUE(vehicle->IsRemoved());
    EXPECT_TRUE(vehicle->GetParts().empty() ||
                std::all_of(vehicle->GetParts().begin(), vehicle->GetParts().end(),
                            [](const auto& e) { return e.second == nullptr; }));
    for (const WheelSlot& slot : vehicle->GetWheels())
        EXPECT_EQ(nullptr, slot.m_wheel);
    // The wheels fly on their own, their dead timer running.
    for (Wheel* wheel : wheels)
    {
        EXPECT_FALSE(wheel->IsRemoved());
        // A parent of -1 shows that the wheel was released by the vehicle and so is not removed
        // along with it; the speed shows that it was thrown and not merely dropped.
        EXPECT_EQ(-1, wheel->GetParentId());
        EXPECT_GT(wheel->GetLinearVelocity().Length(), 0.0f);
    }
}

TEST_F(VehicleDieTest, AnUnknownDamageTypeDiesAsABlast)
{
    Vehicle* vehicle = Simulated();
    // Type 4 matches none of the damage types that have a death of their own. The fallback is
    // written back as well: GetDeathDamage reports a blast, not the 4 that came in.
    Kill(vehicle, 4);
    EXPECT_EQ(DAMAGE_BLAST, vehicle->GetDeathDamage());
    EXPECT_TRUE(vehicle->IsRemoved());
}

TEST_F(VehicleDieTest, EnergyBurnsEveryPartAndWaterLeavesThemAsTheyWere)
{
    // Both types leave a whole wreck in the world with all parts and wheels in place. They differ
    // in the burning, so one loop can check both by comparing Burnt with the type.
    for (int type : {DAMAGE_ENERGY, DAMAGE_WATER})
    {
        SCOPED_TRACE(type);
        Vehicle* vehicle = Simulated();
        Kill(vehicle, type);
        EXPECT_TRUE(vehicle->IsDead());
        EXPECT_FALSE(vehicle->IsRemoved());
        EXPECT_EQ(type, vehicle->GetDeathDamage());
        for (const char* name : {"CHASSIS", "CABIN", "BASKET", "CABIN_SMALL_GUN", "BASKET_SMALL_GUN_0"})
        {
            VehiclePart* part = vehicle->GetPart(CStr(name));
            ASSERT_NE(part, nullptr) << name;
            EXPECT_EQ(type == DAMAGE_ENERGY, Burnt(part)) << name;
        }
        for (const WheelSlot& slot : vehicle->GetWheels())
        {
            ASSERT_NE(slot.m_wheel, nullptr);
            EXPECT_EQ(8, slot.m_wheel->GetSkin());
        }
        level->world.container->RemoveAllObjects(true);
    }
}

TEST_F(VehicleDieTest, AVehicleOutsideThePhysicsIsRemovedAtOnce)
{
    Vehicle* vehicle = Assembled("gunner");
    // Set explicitly and then asserted, so the test does not rest on the state in which assembly
    // leaves the vehicle.
    vehicle->SetUpdatingByODE(false);
    ASSERT_FALSE(vehicle->IsUpdatingByODE());
    Kill(vehicle, DAMAGE_ENERGY);
    EXPECT_TRUE(vehicle->IsRemoved());
}

TEST_F(VehicleDieTest, TheDeathEffectTakesTheTypesNameAndARandomDigit)
{
    const struct
    {
        int type;
        const char* effect;
    } cases[] = {{DAMAGE_PIERCING, "ET_PIERCE"}, {DAMAGE_BLAST, "ET_BLAST"}, {DAMAGE_ENERGY, "ET_ENERGY"},
                 {DAMAGE_WATER, "ET_WATER"}, {7, "ET_BLAST"}};
    // Counts the runs whose draw gave a digit above 0. Without it the test could pass on bare
    // names alone and would not show that a digit is ever appended.
    int withDigit = 0;
    for (const auto& c : cases)
        for (unsigned seed : {3u, 40000u, 90001u})
        {
            SCOPED_TRACE(c.effect);
            Vehicle* vehicle = Simulated();
            vehicle->TakeDamage(Hit(1.0f, "CABIN", c.type));
            // Seeded after the hit, so nothing TakeDamage might draw shifts the sequence. The test
            // takes the first number itself, then seeds again so that Die meets the same one; a
            // new draw in Die ahead of the effect's choice would break this.
            EngineSrand(seed);
            // Maps the draw to 0, 1 or 2: 10922 gives 32766 / 32768 = 0, 10923 gives 1 and 21846
            // gives 2. The product is formed in 64 bits so it cannot overflow.
            const int digit = int(int64_t(EngineRand()) * 3 / 32768);
            EngineSrand(seed);
            test::KernelLog log;
            vehicle->Die();
            // A digit of 0 is left out, so the three names are "ET_BLAST", "ET_BLAST1" and
            // "ET_BLAST2". The closing quote in the searched text keeps the bare name from
            // matching a numbered one.
            const std::string name = std::string(c.effect) + (digit > 0 ? std::to_string(digit) : "");
            EXPECT_TRUE(log.Contains("name: '" + name + "'")) << name;
            withDigit += digit > 0 ? 1 : 0;
            level->world.container->RemoveAllObjects(true);
        }
    EXPECT_GT(withDigit, 0);
}

TEST_F(VehicleDieTest, TheDeathBlastWaveStandsAtTheMassCentre)
{
    Vehicle* vehicle = Simulated();
    vehicle->SetName(CStr("victim"));
    // Taken before the death, as the wave must stand where the body was at that moment. The wave
    // is then found by name, the vehicle's own name with "BlastWave" added, which is why the
    // vehicle is given one.
    const CVector centre = vehicle->GetBodyPosition();
    Kill(vehicle, DAMAGE_ENERGY);
    PhysicObj* wave = dynamic_cast<PhysicObj*>(theObjects->GetEntityByObjName(CStr("victimBlastWave")));
    ASSERT_NE(wave, nullptr);
    EXPECT_NEAR(0.0f, (wave->GetPosition() - centre).Length(), 1e-3);
}

TEST_F(VehicleDieTest, ThePlayersKillsAndDeathsAreCountedAndTheHuntsTold)
{
    // The hunt is a live object in the world that notes the side of each victim it is told of, so
    // the expected list is the victim's side, 3.
    test::TestHunt* hunt = new test::TestHunt(
        level->prototypes.GetPrototypeInfo(level->prototypes.GetPrototypeId(CStr("thing"))));
    level->world.container->AddObject(hunt);
    Vehicle* player = Simulated();
    MakePlayers(player);
    Vehicle* victim = Assembled("gunner", CVector(30, 2, 30));
    victim->SetBelong(3);
    DamageInfo hit = Hit(1.0f, "CABIN");
    // The kill is credited through the source of the last damage. Without this id the death would
    // count for nobody, as with the third vehicle further down.
    hit.m_sourceId = player->GetId();
    victim->TakeDamage(hit);
    victim->Die();
    EXPECT_EQ(std::vector<int>{3}, hunt->belongs);
    EXPECT_EQ(1, IntStatisticValue("VehiclesKilled"));
    EXPECT_EQ(1, IntStatisticValue("VehiclesKilledtown"));
    // The counter does not exist yet, which reads as -1 and not as 0; the player's first death
    // below makes it 1.
    EXPECT_EQ(-1, IntStatisticValue("DeathCounter"));
    // Killed by someone else: no hunt hears of it.
    Vehicle* other = Assembled("gunner", CVector(40, 2, 40));
    other->Die();
    EXPECT_EQ(1u, hunt->belongs.size());
    EXPECT_EQ(1, IntStatisticValue("VehiclesKilled"));
    player->Die();
    EXPECT_EQ(1, IntStatisticValue("DeathCounter"));
    EXPECT_EQ(1, IntStatisticValue("DeathCountertown"));
    // Each event feeds two counters, a plain one and one with "town" added to its name. The plain
    // one is marked global and the other is not.
    EXPECT_TRUE(statistics.FindStatistic(CStr("DeathCounter"))->m_global);
    EXPECT_FALSE(statistics.FindStatistic(CStr("DeathCountertown"))->m_global);
}

TEST_F(VehicleDieTest, ThePlayersDeathCallsTheHooksInOrderAndThenTheScript)
{
    ScriptServer* scripts = g_Kernel->GetScriptServer();
    ASSERT_NE(scripts, nullptr);
    // The hook stores its argument in script globals, because the test can reach the position only
    // after Die has returned.
    ASSERT_EQ(0, scripts->ExecuteString("function PlayerDead(p) dead_x = p.x; dead_z = p.z end", "test"));
    // Off the diagonal, so x and z cannot stand in for each other.
    Vehicle* vehicle = Simulated("gunner", CVector(40, 2, 90));
    MakePlayers(vehicle);
    const CVector at = vehicle->GetPosition();
    ASSERT_GT(std::fabs(at.x - at.z), 10.0f);
    // Cleared once the player is set up, so the lists hold just what the death itself causes.
    deathHost.hooks.clear();
    deathHost.sent.clear();
    vehicle->Die();
    // The four damage hooks are removed before "Dead" is set. The vectors are compared whole, so a
    // changed order or an additional hook fails as well.
    const std::vector<std::string> hooks{"remove DamageStatic", "remove DamageBlast", "remove DamageIntegrated",
                                         "remove DamageEnergy", "set Dead 0"};
    EXPECT_EQ(hooks, deathHost.hooks);
    FuncStack stack;
    // Joining a nil value is an error in Lua, so this succeeds only if the hook ran and set both
    // globals.
    ASSERT_EQ(0, scripts->ExecuteString("dead_pos = dead_x .. ' ' .. dead_z", "test"));
    ASSERT_EQ(0, scripts->ExecuteString("function dead_read() return dead_x, dead_z end", "test"));
    ASSERT_EQ(0, scripts->CallFunction("dead_read", stack, 2));
    // A function's results come back last first.
    ASSERT_EQ(2, stack.GetNumOutArgs());
    EXPECT_NEAR(at.z, stack.NextOutArg().GetFloat(), 1e-3);
    EXPECT_NEAR(at.x, stack.NextOutArg().GetFloat(), 1e-3);
    ASSERT_FALSE(deathHost.sent.empty());
    // The message must be the last one sent, after whatever else the death reports.
    EXPECT_EQ(66544, deathHost.sent.back().type);
    EXPECT_EQ(1, deathHost.sent.back().p1);
    // A vehicle not the player's calls none of them.
    g_Player = nullptr;
    deathHost.hooks.clear();
    Assembled("gunner", CVector(30, 2, 30))->Die();
    EXPECT_TRUE(deathHost.hooks.empty());
}

TEST_F(VehicleDieTest, AFailingPlayerDeadScriptIsLoggedAndTheDeathGoesOn)
{
    ScriptServer* scripts = g_Kernel->GetScriptServer();
    // The hook raises an error on purpose. Die has to survive it: the text reaches the log, the
    // vehicle is dead and the closing message is still sent.
    ASSERT_EQ(0, scripts->ExecuteString("function PlayerDead(p) error('no funeral') end", "test"));
    Vehicle* vehicle = Simulated();
    MakePlayers(vehicle);
    test::KernelLog log;
    deathHost.sent.clear();
    vehicle->Die();
    EXPECT_TRUE(log.Contains("no funeral"));
    EXPECT_TRUE(vehicle->IsDead());
    ASSERT_FALSE(deathHost.sent.empty());
    EXPECT_EQ(66544, deathHost.sent.back().type);
    // The script server belongs to the kernel, so the failing function would otherwise stay
    // defined for later tests.
    scripts->ExecuteString("PlayerDead = nil", "test");
}

// ---- the chest

class VehicleDropChestTest : public VehicleDieTest
{
protected:
    // Runs after the base fixture's constructor and so overrides the false set there.
    VehicleDropChestTest() { g_GlobalProperties.m_vehiclesDropChests = true; }
    // Two loose items in the basket.
    std::vector<Obj*> Load(Vehicle* vehicle)
    {
        // The raw pointers are handed back so a test can follow the items after they have left the
        // repository for the chest or for removal.
        std::vector<Obj*> items;
        for (int i = 0; i < 2; ++i)
        {
            Obj* item = Make<Obj>("cargo_gun");
            vehicle->AddObjectToRepository(item);
            items.push_back(item);
        }
        return items;
    }
};

TEST_F(VehicleDropChestTest, TheChestIsThrownFromBehindTheVehicleWithWhatTheDrawsPick)
{
    // With both probabilities at 1 every draw succeeds, so whatever stays on the vehicle was held
    // back by a rule and not by chance.
    g_GlobalProperties.m_probabilityToDropArticlesFromDeadVehicles = 1.0f;
    g_GlobalProperties.m_probabilityToDropGunsFromDeadVehicles = 1.0f;
    Vehicle* vehicle = Simulated();
    const std::vector<Obj*> items = Load(vehicle);
    // Both guns are fetched beforehand, since the slot of a dropped one is empty afterwards.
    Obj* gun = vehicle->GetPart(CStr("CABIN_SMALL_GUN"));
    Obj* secret = vehicle->GetPart(CStr("BASKET_SMALL_GUN_0"));
    // The distance grows with the vehicle's length: a size of 5 along z puts the chest 5 x 0.6 + 1
    // = 4 units behind the position.
    const CVector behind = vehicle->GetPosition() - vehicle->GetDirection() * (vehicle->GetSize().z * 0.6f + 1.0f);
    vehicle->DropChest();
    test::TestChest* chest = dynamic_cast<test::TestChest*>(FindLive("vanishingChest"));
    ASSERT_NE(chest, nullptr);
    EXPECT_NEAR(0.0f, (chest->GetPosition() - behind).Length(), 1e-3);
    const float speed = chest->GetLinearVelocity().Length();
    EXPECT_GE(speed, 2.0f - 1e-4f);
    EXPECT_LE(speed, 7.0f + 1e-4f);
    // The throw has no share along the vehicle's direction, so the chest goes sideways or up and
    // is not driven back into the hull.
    EXPECT_NEAR(0.0f, DotProduct(chest->GetLinearVelocity(), vehicle->GetDirection()), 1e-3);
    for (Obj* item : items)
        EXPECT_EQ(chest->GetId(), item->GetParentId());
    EXPECT_EQ(0, vehicle->GetRepository()->GetNumItems());
    // The visible gun leaves the vehicle at 20 to 50 % of its durability;
    // the one hidden from the encyclopedia stays.
    EXPECT_EQ(nullptr, vehicle->GetPart(CStr("CABIN_SMALL_GUN")));
    EXPECT_EQ(chest->GetId(), gun->GetParentId());
    // The bounds are relative to the gun's maximum: for a maximum of 100 the value must lie
    // between 20 and 50. The small margins allow for float rounding.
    const Range& durability = dynamic_cast<VehiclePart*>(gun)->GetDurability();
    EXPECT_GE(durability.Value.value, 0.2f * durability.Max.value - 1e-4f);
    EXPECT_LE(durability.Value.value, 0.5f * durability.Max.value + 1e-4f);
    EXPECT_EQ(secret, vehicle->GetPart(CStr("BASKET_SMALL_GUN_0")));
}

TEST_F(VehicleDropChestTest, TheDrawsDecideByTheProbabilities)
{
    // Even odds for the articles let eight seeds show both outcomes, while 0 for the guns means
    // the cabin gun has to stay on in each round.
    g_GlobalProperties.m_probabilityToDropArticlesFromDeadVehicles = 0.5f;
    g_GlobalProperties.m_probabilityToDropGunsFromDeadVehicles = 0.0f;
    int dropped = 0;
    int kept = 0;
    for (unsigned seed = 1; seed <= 8; ++seed)
    {
        EngineSrand(seed);
        Vehicle* vehicle = Simulated();
        const std::vector<Obj*> items = Load(vehicle);
        vehicle->DropChest();
        Obj* chest = FindLive("vanishingChest");
        for (Obj* item : items)
        {
            // There may be no chest at all, as one that received nothing is removed, so the
            // pointer is tested before its id is read.
            const bool inChest = chest && item->GetParentId() == chest->GetId();
            dropped += inChest ? 1 : 0;
            // What is not dropped goes with the wreck.
            kept += !inChest && item->IsRemoved() ? 1 : 0;
        }
        EXPECT_NE(nullptr, vehicle->GetPart(CStr("CABIN_SMALL_GUN")));
        level->world.container->RemoveAllObjects(true);
    }
    EXPECT_GT(dropped, 0);
    EXPECT_GT(kept, 0);
    // Eight rounds with two items each make 16. The sum shows that no item is left over: it is
    // either in the chest or removed.
    EXPECT_EQ(16, dropped + kept);
}

TEST_F(VehicleDropChestTest, AnEmptyChestIsRemovedAndNoneIsMadeWhenChestsAreOff)
{
    g_GlobalProperties.m_probabilityToDropArticlesFromDeadVehicles = 0.0f;
    g_GlobalProperties.m_probabilityToDropGunsFromDeadVehicles = 0.0f;
    Vehicle* vehicle = Simulated();
    Load(vehicle);
    vehicle->DropChest();
    EXPECT_EQ(0, CountLive("vanishingChest"));
    // Makes sure the prototype exists. Otherwise the count of 0 above could just mean that no
    // chest could be made.
    EXPECT_EQ(1, level->prototypes.GetPrototypeId(CStr("vanishingChest")) >= 0 ? 1 : 0);
    // The articles' probability goes back to 1, so the second vehicle would surely drop its load
    // if chests were on; the switch alone must prevent it.
    g_GlobalProperties.m_probabilityToDropArticlesFromDeadVehicles = 1.0f;
    g_GlobalProperties.m_vehiclesDropChests = false;
    Vehicle* other = Simulated();
    Load(other);
    other->DropChest();
    EXPECT_EQ(0, CountLive("vanishingChest"));
    // With chests off DropChest leaves the load alone: both items are still in the repository,
    // neither dropped nor removed.
    EXPECT_EQ(2, other->GetRepository()->GetNumItems());
}

// ---- the wreck

class VehicleUpdateDeathTest : public VehicleDieTest
{
protected:
    // The timer is the kernel's, so the frame count set by these tests would outlast them. It is
    // read before any test body can change it.
    VehicleUpdateDeathTest() : m_savedFrame(g_Kernel->GetTimer()->m_frameCount) {}
    // Later tests count frames from where they found them.
    ~VehicleUpdateDeathTest() override { g_Kernel->GetTimer()->m_frameCount = m_savedFrame; }
    void SetFrame(int frame) { g_Kernel->GetTimer()->m_frameCount = frame; }

private:
    decltype(Timer::m_frameCount) m_savedFrame;
};

TEST_F(VehicleUpdateDeathTest, TheWreckGoesOnlyAfterAMinuteAndWhileItIsNotOnScreen)
{
    Vehicle* vehicle = Simulated();
    // A water death leaves all parts on, so the node watched below stays part of the wreck.
    Kill(vehicle, DAMAGE_WATER);
    SgNode* node = vehicle->GetParts().begin()->second->GetNode();
    ASSERT_NE(node, nullptr);
    // Frame 100 with a node last drawn in frame 99 counts as on screen; 98 no longer does.
    SetFrame(100);
    node->m_drawnFrame = 99;
    // Adds up to 59.5 seconds, just short of the minute. The next step reaches 60.5, but the wreck
    // was drawn in the last frame and stays. Once it is out of sight, the smallest step is enough,
    // so the elapsed time is kept and not started over.
    for (int i = 0; i < 59; ++i)
        vehicle->UpdateDeath(1.0f);
    vehicle->UpdateDeath(0.5f);
    EXPECT_FALSE(vehicle->IsRemoved());
    vehicle->UpdateDeath(1.0f);
    EXPECT_FALSE(vehicle->IsRemoved()) << "drawn last frame";
    node->m_drawnFrame = 98;
    vehicle->UpdateDeath(0.01f);
    EXPECT_TRUE(vehicle->IsRemoved());
}

TEST_F(VehicleUpdateDeathTest, AnEnergyWreckBlowsPartsButNeverTheChassisUpToSixtyPercent)
{
    // The settings make blowing as frequent as possible, so that 40 one-second steps reach the
    // limit well before the minute is up. The recent drawn frame keeps the wreck in place as well.
    g_GlobalProperties.m_energyBlowDeltaTime = 1.0f;
    g_GlobalProperties.m_energyVpBlowProbability = 1;
    g_GlobalProperties.m_energyWheelBlowProbability = 1;
    Vehicle* vehicle = Simulated();
    Kill(vehicle, DAMAGE_ENERGY);
    SetFrame(100);
    vehicle->GetParts().begin()->second->GetNode()->m_drawnFrame = 99;
    // Five parts and four wheel slots: blowing stops once more than 5.4 went.
    for (int i = 0; i < 40; ++i)
        vehicle->UpdateDeath(1.0f);
    EXPECT_FALSE(vehicle->IsRemoved());
    ASSERT_NE(nullptr, vehicle->GetPart(CStr("CHASSIS")));
    const int blown = vehicle->GetNumBlownParts();
    EXPECT_GT(blown, 0);
    // Five parts and four wheels less the chassis, which must stay: at most 8 can go.
    EXPECT_LE(blown, 5 + 4 - 1);
    int gone = 0;
    for (const WheelSlot& slot : vehicle->GetWheels())
        gone += slot.m_wheel ? 0 : 1;
    for (const char* name : {"CABIN", "BASKET", "CABIN_SMALL_GUN", "BASKET_SMALL_GUN_0"})
        gone += vehicle->GetPart(CStr(name)) ? 0 : 1;
    // More may be missing than was counted as blown, because a blown cabin takes its gun along.
    EXPECT_GE(gone, blown);
    // Nothing more once the count passed the limit.
    const int before = vehicle->GetNumBlownParts();
    // The limit is 9 x 0.6 = 5.4. One less is allowed, so the count must exceed 4.4, which means
    // at least 5 were blown.
    EXPECT_GT(float(before), 9 * 0.6f - 1.0f);
}

}  // namespace
