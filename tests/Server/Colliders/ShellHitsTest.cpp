// A shell's hit on what it meets: when it makes none, the pass through its
// own carrier, its own belong, the mine, the rocket's push, the wheel, the
// damage record with its probe, the player's hit ratio, the effect by what
// was hit, the broken part data, and the same hits through the collision
// pass and the shell's continuous hit test.
#include "ShellHitsTestSupport.h"

#include "Server/Objects/ObjectHelpers.h"
#include "Server/Objects/PropertyIds.h"
#include "core/GeomObject.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using test::RecordingVehicle;
using test::ShellHitTest;
using test::TestLauncher;

// Most tests use this point both as the shell's position and as the place of the contact.
const CVector kAhead(64, 2, 60);

// The mine's state as a load sets it.
void SetMineState(Mine* mine, int state)
{
    // The state goes in through the mine's own loading code, from a one-element document built
    // here. The emitter's id is written back as the mine already has it, and the gun prototype is
    // the one the mine tests shoot with.
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Mine"));
    doc->AppendChild(element.get());
    element->SetAttribute("MineState", std::to_string(state).c_str());
    element->SetAttribute("EmittedObjId", std::to_string(mine->GetEmittedObjId()).c_str());
    element->SetAttribute("GunPrototypeName", "hit_cannon");
    mine->LoadRuntimeFromXML(doc.get(), element.get());
}

CVector AabbMin(dGeomID geom, CVector* max = nullptr)
{
    // ODE fills the box as min x, max x, min y, max y, min z, max z, so the even entries make the
    // lower corner and the odd ones the upper.
    dReal box[6];
    dGeomGetAABB(geom, box);
    if (max)
        *max = CVector(float(box[1]), float(box[3]), float(box[5]));
    return CVector(float(box[0]), float(box[2]), float(box[4]));
}

TEST_F(ShellHitTest, NoHitWithoutContactGunPrototypeOrALiveShell)
{
    TestLauncher* gun = ShooterGun("hit_cannon");
    RecordingVehicle* target = Target();
    VehiclePart* cabin = target->GetPart(CStr("CABIN"));
    GeomRepository repository(4, 4);
    struct Case
    {
        // Each row breaks one condition and leaves the others met, so a failure names the check
        // that went missing.
        const char* what;
        int count;
        bool gunPrototype;
        bool removed;
        bool stored;
    } cases[] = {
        {"no contact", 0, true, false, false},
        {"no gun prototype", 1, false, false, false},
        {"a removed shell", 1, true, true, false},
        {"a shell in a repository", 1, true, false, true},
    };
    for (const Case& c : cases)
    {
        // The second form makes a shell that knows its carrier but has no gun prototype, which
        // ShotBy cannot give because it takes the prototype from a gun.
        Rocket* rocket = c.gunPrototype ? ShotBy<Rocket>("rocket", gun, kAhead)
                                        : FiredShell<Rocket>("rocket", gun->GetOwner()->GetId(), nullptr);
        ASSERT_TRUE(rocket) << c.what;
        ASSERT_EQ(c.gunPrototype, rocket->GetGunPrototypeInfo() != nullptr) << c.what;
        if (c.removed)
            rocket->Remove();
        if (c.stored)
            rocket->SetParentRepository(&repository);
        // Counted after the rocket is set up, so that a wave made by Remove would not be blamed on
        // the handler.
        const int waves = CountLive<BlastWave>();
        contact = test::MakeContact(kAhead, CVector(0, 0, -1));
        count = c.count;
        // The handler is called directly because the contact count differs from row to row and is
        // 0 in the first.
        EXPECT_EQ(0, CollideShellWithObject(rocket, cabin, &contact, count, false)) << c.what;
        // The handler must not remove the shell itself: the flag is set just where the row removed
        // it beforehand.
        EXPECT_EQ(c.removed, rocket->IsRemoved()) << c.what;
        EXPECT_TRUE(target->damages.empty()) << c.what;
        EXPECT_EQ(waves, CountLive<BlastWave>()) << c.what << ": no explosion";
        EXPECT_TRUE(effects->names.empty()) << c.what;
        // The repository is a local of this test, so the rocket must not keep a pointer to it.
        rocket->SetParentRepository(nullptr);
    }
}

TEST_F(ShellHitTest, ABodyOfItsCarrierOrOfNobodyIsPassedThroughUntouched)
{
    Vehicle* shooter = nullptr;
    TestLauncher* gun = ShooterGun("hit_cannon", &shooter);
    VehiclePart* ownChassis = shooter->GetPart(CStr("CHASSIS"));
    // Created on its own and never attached to a vehicle, so it has no owner whose belong could be
    // compared.
    VehiclePart* loose = level->Create<VehiclePart>("truck_cabin");
    ASSERT_TRUE(ownChassis && loose);
    ASSERT_EQ(nullptr, loose->GetOwner());
    for (VehiclePart* part : {ownChassis, loose})
    {
        Rocket* rocket = ShotBy<Rocket>("rocket", gun, CVector(64, 2, 21));
        // The part's own durability is compared, since neither of these parts belongs to the
        // recording target.
        const float durability = part->GetDurability().Value.value;
        const int waves = CountLive<BlastWave>();
        EXPECT_EQ(0, Hit(rocket, part, CVector(64, 2, 21)));
        EXPECT_FALSE(rocket->IsRemoved());
        EXPECT_EQ(waves, CountLive<BlastWave>()) << "neither the rocket's nor the gun's wave";
        // The queues are run before the durability is read, so that damage waiting in them would
        // show.
        level->world.container->ProcessQueues();
        EXPECT_EQ(durability, part->GetDurability().Value.value);
        EXPECT_TRUE(effects->names.empty());
    }
}

// The wave of an exploding shell carries the kind of its gun's explosion
// (the gun of "BIG", whose index is not the new wave's 0; it has no wave of
// its own, so the one wave is the shell's).
TEST_F(ShellHitTest, TheShellsBlastWaveTakesTheGunsExplosionKind)
{
    TestLauncher* gun = ShooterGun("quiet_cannon");
    const auto* info = dynamic_cast<const GunPrototypeInfo*>(gun->GetPrototypeInfo());
    ASSERT_NE(nullptr, info);
    // A new wave's kind is 0 until it is given one.
    ASSERT_NE(0, info->m_explosionTypeIndex);
    RecordingVehicle* target = Target();
    MortarShell* shell = ShotBy<MortarShell>("mortar_shell", gun, kAhead);
    // The ids present before the hit are kept, so that a wave found afterwards can be told from
    // one that was already there.
    std::vector<int> before;
    for (int id : theObjects->GetAllObjectIds())
        before.push_back(id);
    Hit(shell, target->GetPart(CStr("CABIN")), kAhead);
    int waves = 0;
    // Ids missing from the earlier list belong to objects the hit created. The cast then picks out
    // the blast waves among them.
    for (int id : theObjects->GetAllObjectIds())
        if (std::find(before.begin(), before.end(), id) == before.end())
            if (BlastWave* wave = dynamic_cast<BlastWave*>(theObjects->GetEntityByObjId(id)))
            {
                ++waves;
                EXPECT_EQ(info->m_explosionTypeIndex, wave->GetExplosionType()) << wave->Describe().c_str();
            }
    EXPECT_EQ(1, waves);
}

TEST_F(ShellHitTest, AShellOfTheTargetsBelongGoesWithoutDamageAndStillShows)
{
    TestLauncher* gun = ShooterGun("hit_cannon");
    RecordingVehicle* target = Target();
    // Belong 1 is the shooter's side in these tests, so this turns the target into a friend of the
    // shell.
    target->SetBelong(1);
    MortarShell* shell = ShotBy<MortarShell>("mortar_shell", gun, kAhead);
    const int waves = CountLive<BlastWave>();
    // The answer is 0, as for a hit that does damage: the shell is used up either way, and the
    // caller gets no contact to solve.
    EXPECT_EQ(0, Hit(shell, target->GetPart(CStr("CABIN")), kAhead));
    EXPECT_TRUE(shell->IsRemoved());
    EXPECT_TRUE(target->damages.empty());
    EXPECT_EQ(waves + 2, CountLive<BlastWave>()) << "the shell's own explosion and the gun's wave";
    EXPECT_EQ(1, effects->Count("ET_PS_SMALLVEHICLEEXPLOSION"));
    EXPECT_EQ(0.0, contact.geom.depth) << "the first contact's depth is cleared";
}

TEST_F(ShellHitTest, AnUnarmedMinePassesEverythingAnArmedOneRestsOnStillGround)
{
    TestLauncher* gun = ShooterGun("hit_cannon");
    RecordingVehicle* target = Target();
    GeomObjectStatics statics;
    // The rows cross the mine's state with the three things it can meet: still ground, a vehicle
    // part and a geom without an object. The armed mine on statics is the one row with answer 1,
    // where it comes to rest and stays whole.
    struct Case
    {
        const char* what;
        int state;
        Object* other;
        int answer;
        bool removed;
        bool damaged;
    } cases[] = {
        {"unarmed on statics", MINE_NOT_ARMED, &statics, 0, false, false},
        {"unarmed under a vehicle", MINE_NOT_ARMED, target->GetPart(CStr("CHASSIS")), 0, false, false},
        {"unarmed on a geom of nothing", MINE_NOT_ARMED, nullptr, 0, false, false},
        {"armed on statics", MINE_ARMED, &statics, 1, false, false},
        {"armed under a vehicle", MINE_ARMED, target->GetPart(CStr("CHASSIS")), 0, true, true},
        {"armed on a geom of nothing", MINE_ARMED, nullptr, 0, true, false},
    };
    for (const Case& c : cases)
    {
        // A new mine for each row, because an exploding one is removed and could not be hit again.
        Mine* mine = ShotBy<Mine>("mine", gun, kAhead);
        SetMineState(mine, c.state);
        ASSERT_EQ(c.state, mine->GetMineState());
        // The target is shared by the rows, so its record is emptied to show just this hit.
        target->damages.clear();
        const int waves = CountLive<BlastWave>();
        EXPECT_EQ(c.answer, Hit(mine, c.other, kAhead)) << c.what;
        EXPECT_EQ(c.removed, mine->IsRemoved()) << c.what;
        EXPECT_EQ(c.damaged, !target->damages.empty()) << c.what;
        // An explosion makes two waves, the mine's own and that of hit_cannon. An armed mine also
        // goes off on a geom of nothing, although there is nobody to damage.
        EXPECT_EQ(c.removed ? waves + 2 : waves, CountLive<BlastWave>()) << c.what << ": explodes only on objects";
        if (c.answer == 1)
        {
            // Answer 1 leaves the contact to the physics, which needs it to hold the mine up on
            // the ground.
            EXPECT_EQ(1, count) << "the contacts are kept";
        }
    }
}

TEST_F(ShellHitTest, ARocketPushesByBothMassesAndSpinsTheTarget)
{
    TestLauncher* gun = ShooterGun("quiet_cannon");
    struct Case
    {
        // The masses are repeated here beside the prototype names and asserted below, so a change
        // in the test data fails there and not in the force formula.
        const char* rocket;
        const char* sink;
        float rocketMass, sinkMass;
        unsigned seed;
    } cases[] = {
        {"light_rocket", "light_sink", 2, 10, 1},
        {"heavy_rocket", "light_sink", 5, 10, 2},
        {"light_rocket", "heavy_sink", 2, 40, 3},
        {"heavy_rocket", "heavy_sink", 5, 40, 4},
    };
    // Already of length 1 (0.36 + 0.64), with a part upwards and a part forwards, so the extra
    // lift can be told from the direction.
    const CVector d = CVector(0, 0.6f, 0.8f);
    float previous = 0;
    for (const Case& c : cases)
    {
        test::DamageSink* sink = Make<test::DamageSink>(c.sink, CVector(64, 2, 60));
        Rocket* rocket = ShotBy<Rocket>(c.rocket, gun, CVector(64, 2, 59), d);
        ASSERT_TRUE(sink && rocket && sink->GetBody());
        ASSERT_FLOAT_EQ(c.rocketMass, rocket->GetMass());
        ASSERT_FLOAT_EQ(c.sinkMass, sink->GetMass());
        // Forces gather in the body until a step, so it is cleared to leave just the push of this
        // hit.
        dBodySetForce(sink->GetBody(), 0, 0, 0);
        // The handler draws the spin from the same generator. Seeding right before the hit makes
        // its draw repeatable below, and another draw placed ahead of it in the handler would
        // break the comparison.
        EngineSrand(c.seed);
        EXPECT_EQ(0, Hit(rocket, sink, CVector(64, 2, 59)));
        const CVector dir = rocket->GetDirection();
        // The push is the product of both masses times 3, with 0.5 added to the upward part of the
        // direction. For masses 2 and 10 the scale is 60 and the force (0, 1.1 * 60, 0.8 * 60) =
        // (0, 66, 48).
        const float scale = c.rocketMass * 1.0f * c.sinkMass * 3.0f;
        const CVector expected(dir.x * scale, (dir.y + 0.5f) * scale, dir.z * scale);
        const dReal* f = dBodyGetForce(sink->GetBody());
        EXPECT_VECTOR_NEAR(expected, CVector(float(f[0]), float(f[1]), float(f[2])), 1e-3f) << c.rocket << c.sink;
        // The rows are ordered so that the scale rises: 60, 150, 240 and 600.
        EXPECT_GT(expected.Length(), previous) << "grows with the masses";
        previous = expected.Length();
        // The spin: about the axis across the push, r in [3, 6] from the
        // engine generator, times the rocket's mass.
        EngineSrand(c.seed);
        const float r = RandomFloatFrom(3.0f, 6.0f, EngineRand());
        // The spin follows the push with its lift included, not the rocket's direction. In the
        // first row n is about (0, 0.81, 0.59), so the axis is (0.59, 0, 0).
        const CVector n = expected * (1.0f / expected.Length());
        const CVector spin = sink->GetAngularVelocityImpl();
        EXPECT_VECTOR_NEAR(CVector(n.z, 0, -n.x) * (r * c.rocketMass), spin, 1e-3f) << c.rocket << c.sink;
        // The axis is not of length 1, so its length is divided out together with the mass to get
        // back the random factor.
        const float factor = spin.Length() / (CVector(n.z, 0, -n.x).Length() * c.rocketMass);
        EXPECT_GE(factor, 3.0f);
        EXPECT_LE(factor, 6.0f);
        EXPECT_EQ(1u, sink->hits);
    }
}

TEST_F(ShellHitTest, AWheelBreaksAndItsVehiclesChassisTakesTheHit)
{
    TestLauncher* gun = ShooterGun("hit_cannon");
    RecordingVehicle* target = Target();
    // The wheel is a part of the target, but the damage must not be recorded under its name.
    Wheel* wheel = FirstWheel(target);
    Bullet* bullet = ShotBy<Bullet>("bullet", gun, kAhead);
    EXPECT_EQ(0, Hit(bullet, wheel, kAhead));
    EXPECT_TRUE(wheel->m_broken);
    EXPECT_TRUE(bullet->IsRemoved());
    // One record for one hit: the wheel breaks and the chassis alone is reported as damaged.
    ASSERT_EQ(1u, target->damages.size());
    EXPECT_STREQ("CHASSIS", target->damages[0].m_partName.c_str());
    EXPECT_EQ(1, effects->Count("ET_PS_SMALLVEHICLEEXPLOSION")) << "the chassis shows the hit";
}

TEST_F(ShellHitTest, AWheelOfAVehicleWithoutChassisBreaksAndDealsNothing)
{
    TestLauncher* gun = ShooterGun("hit_cannon");
    // This prototype gives a vehicle that has no chassis to pass the wheel's hit on to.
    RecordingVehicle* odd = Rammer(CVector(64, 2, 64), CVector(0, 0, 0), "odd_rammer");
    ASSERT_TRUE(odd);
    // A belong other than the shooter's 1, so that the hit is not dropped as a friendly one.
    odd->SetBelong(2);
    ASSERT_EQ(nullptr, odd->GetChassis());
    // The wheel is made separately and attached by hand, so that a hit on it leads to the vehicle
    // without a chassis.
    Wheel* wheel = Make<Wheel>("truck_wheel", CVector(65, 1, 64));
    ASSERT_TRUE(wheel);
    wheel->SetParent(odd->GetId(), true);
    ASSERT_EQ(odd, wheel->GetParent());
    const float health = odd->GetHealth();
    // Made before the shot, so that it hears the error the hit writes.
    test::KernelLog log;
    Rocket* rocket = ShotBy<Rocket>("rocket", gun, kAhead);
    EXPECT_EQ(0, Hit(rocket, wheel, kAhead));
    EXPECT_TRUE(wheel->m_broken);
    EXPECT_TRUE(rocket->IsRemoved());
    // The vehicle is still told of the hit, but under an empty part name. That gives the logged
    // error and leaves the health as it was.
    ASSERT_EQ(1u, odd->damages.size());
    EXPECT_TRUE(odd->damages[0].m_partName.empty());
    EXPECT_TRUE(log.Contains("Error: vehicle part with empty name damaged"));
    level->world.container->ProcessQueues();
    EXPECT_EQ(health, odd->GetHealth());
    EXPECT_EQ(0, effects->Count("ET_PS_SMALLVEHICLEEXPLOSION")) << "nothing hit to show";
    // The wheel is detached again, as it was parented by hand.
    wheel->SetParent(-1, false);
}

TEST_F(ShellHitTest, TheDamageRecordCarriesTheShotAndWhereItWentIn)
{
    Vehicle* shooter = nullptr;
    TestLauncher* gun = ShooterGun("hit_cannon", &shooter);
    RecordingVehicle* target = Target();
    VehiclePart* cabin = target->GetPart(CStr("CABIN"));
    const GunPrototypeInfo* info = GunInfo("hit_cannon");
    ASSERT_TRUE(info && cabin && !cabin->GetGeoms().empty());
    ASSERT_GE(info->m_decalIndex, 0);
    // The live gun gets 55 while its prototype stays at 40, so the records below show which of the
    // two was read.
    gun->SetPropertyById(PropertyIds::Damage, test::FloatParam(55));
    CVector max;
    // The box of the cabin's first geom gives the face the probe should find.
    const CVector min = AabbMin(cabin->GetGeoms().front()->GetGeom(), &max);
    const CVector centre = (min + max) * 0.5f;
    const CVector inside(centre.x, centre.y, centre.z + 0.1f);

    // A rocket flying along +Z: the probe finds the cabin's near face.
    Rocket* rocket = ShotBy<Rocket>("rocket", gun, inside, CVector(0, 0, 3));
    // The contact lies inside the cabin and its normal points sideways along x. Both are wrong for
    // a shell flying along z, so a right answer can come from the probe alone.
    EXPECT_EQ(0, Hit(rocket, cabin, inside, CVector(1, 0, 0)));
    ASSERT_EQ(1u, target->damages.size());
    const DamageInfo& d = target->damages[0];
    EXPECT_EQ(shooter->GetId(), d.m_sourceId);
    EXPECT_EQ(rocket->GetId(), d.m_hitterId);
    EXPECT_EQ(info->m_prototypeId, d.m_weaponPrototypeId);
    EXPECT_FLOAT_EQ(55.0f, d.m_damage) << "the live gun's damage";
    EXPECT_EQ(DAMAGE_ENERGY, d.m_damageType);
    EXPECT_STREQ("CABIN", d.m_partName.c_str());
    EXPECT_EQ(info->m_decalIndex, d.m_decalId);
    // The shell was given a direction of length 3, and the record holds it at length 1.
    EXPECT_VECTOR_NEAR(CVector(0, 0, 1), d.m_hitDirection, 1e-5f);
    // The point is moved back along the flight from inside the cabin to its near face at min.z,
    // with x and y kept.
    EXPECT_VECTOR_NEAR(CVector(centre.x, centre.y, min.z), d.m_hitPoint, 1e-3f);
    // The absolute value is taken because the sign of the normal is not part of what is checked.
    EXPECT_NEAR(1.0f, std::fabs(d.m_hitAxis.z), 1e-4f) << "the near face's normal";

    // A bullet keeps the contact; so does a shell whose gun is gone, with
    // the prototype's damage.
    const CVector at(centre.x + 0.3f, centre.y, centre.z);
    Bullet* bullet = ShotBy<Bullet>("bullet", gun, at);
    EXPECT_EQ(0, Hit(bullet, cabin, at, CVector(1, 0, 0)));
    // Made with the carrier's id and a prototype name but without a gun, so the carrier can still
    // be credited while the damage has to come from the prototype.
    Rocket* orphan = FiredShell<Rocket>("rocket", shooter->GetId(), "hit_cannon");
    orphan->SetDirection(CVector(0, 0, 1));
    // The orphan hits the chassis instead of the cabin, so that the third record is told apart by
    // its part name as well.
    EXPECT_EQ(0, Hit(orphan, target->GetPart(CStr("CHASSIS")), at, CVector(1, 0, 0)));
    ASSERT_EQ(3u, target->damages.size());
    EXPECT_VECTOR_NEAR(at, target->damages[1].m_hitPoint, 1e-5f);
    EXPECT_VECTOR_NEAR(CVector(1, 0, 0), target->damages[1].m_hitAxis, 1e-5f);
    EXPECT_FLOAT_EQ(55.0f, target->damages[1].m_damage);
    EXPECT_FLOAT_EQ(40.0f, target->damages[2].m_damage) << "the prototype's damage without the gun";
    EXPECT_EQ(shooter->GetId(), target->damages[2].m_sourceId);
    EXPECT_STREQ("CHASSIS", target->damages[2].m_partName.c_str());
}

TEST_F(ShellHitTest, OnlyThePlayersShellsCountAsHitsUnderBothNames)
{
    Vehicle* shooter = nullptr;
    TestLauncher* gun = ShooterGun("hit_cannon", &shooter);
    RecordingVehicle* target = Target();
    VehiclePart* cabin = target->GetPart(CStr("CABIN"));
    EXPECT_EQ(0, Hit(ShotBy<Bullet>("bullet", gun, kAhead), cabin, kAhead));
    // The helper answers -1 and not 0 here, which tells a statistic that was never fed from one
    // that stands at zero.
    EXPECT_EQ(-1, HitRatioNumerator("HitRatio")) << "not the player's: nothing fed";
    shooter->SetIsPlayerVehicle(true);
    EXPECT_EQ(0, Hit(ShotBy<Bullet>("bullet", gun, kAhead), cabin, kAhead));
    EXPECT_EQ(1, HitRatioNumerator("HitRatio"));
    EXPECT_EQ(1, HitRatioNumerator("HitRatior1m1"));
    // Without its gun the shell finds no vehicle to count for.
    EXPECT_EQ(0, Hit(FiredShell<Bullet>("bullet", shooter->GetId(), "hit_cannon"), cabin, kAhead));
    // Nor is a hit counted that does no damage.
    target->SetBelong(1);
    // The shooter is still the player's and its gun is present, so the belong alone keeps this hit
    // out of the ratio.
    EXPECT_EQ(0, Hit(ShotBy<Bullet>("bullet", gun, kAhead), cabin, kAhead));
    EXPECT_EQ(1, HitRatioNumerator("HitRatio"));
    EXPECT_EQ(1, HitRatioNumerator("HitRatior1m1"));
    // Three of the four hits did damage: the stranger's, the player's and the one without a gun.
    // The ratio counted just the second.
    EXPECT_EQ(3u, target->damages.size());
    // The player's mark is taken off again before the fixture is torn down.
    shooter->SetIsPlayerVehicle(false);
}

TEST_F(ShellHitTest, TheEffectIsThatOfWhatWasHit)
{
    UseSoilWorld();
    TestLauncher* gun = ShooterGun("hit_cannon");
    test::DamageSink* sink = Make<test::DamageSink>("sink", CVector(64, 2, 60));
    // The effect is shown for a target moved by the physics world, so the sink is put into that
    // state explicitly. The end of the test switches it off.
    sink->SetUpdatingByODE(true);
    GeomObjectLandscape land;
    GeomObjectRoad road;
    GeomObjectStatics statics;
    GeomObject plain;
    struct Case
    {
        // The soil depends on the square the contact falls in. For x = 10 that is int(10 / 32 +
        // 0.5) = 0, which is sand, and for x = 47 it is square 1, which is mud.
        Object* other;
        CVector at;
        const char* effect;  // null: none
    } cases[] = {
        {&land, CVector(47, 0, 10), "ET_PS_SMALLMudEXPLOSION"},  // square int(47 / 32 + 0.5) = 1
        {&land, CVector(10, 0, 10), "ET_PS_SMALLSandEXPLOSION"},
        {&road, CVector(10, 0, 10), "ET_PS_SMALLROADEXPLOSION"},
        {&statics, CVector(10, 0, 10), "ET_PS_SMALLSTATICSEXPLOSION"},
        {sink, CVector(64, 2, 59), "ET_PS_SMALLVEHICLEEXPLOSION"},
        {&plain, CVector(10, 0, 10), nullptr},
    };
    for (const Case& c : cases)
    {
        // The names are emptied for each row because the whole list is compared, so a second
        // effect from the same hit would fail too.
        effects->names.clear();
        Bullet* bullet = ShotBy<Bullet>("bullet", gun, c.at);
        EXPECT_EQ(0, Hit(bullet, c.other, c.at));
        EXPECT_TRUE(bullet->IsRemoved());
        if (c.effect)
            EXPECT_EQ(std::vector<std::string>{c.effect}, effects->names);
        else
            EXPECT_TRUE(effects->names.empty()) << "the empty name shows nothing";
    }
    // Nothing shows where the target or the carrier is not moved by the
    // physics world.
    effects->names.clear();
    // The target is tested first and set back before the carrier is switched off, so each of the
    // two hits has one reason to show nothing.
    sink->SetUpdatingByODE(false);
    EXPECT_EQ(0, Hit(ShotBy<Bullet>("bullet", gun, kAhead), sink, kAhead));
    sink->SetUpdatingByODE(true);
    dynamic_cast<PhysicObj*>(gun->GetOwner())->SetUpdatingByODE(false);
    EXPECT_EQ(0, Hit(ShotBy<Bullet>("bullet", gun, kAhead), &statics, kAhead));
    EXPECT_TRUE(effects->names.empty());
    // One hit comes from the table and one from the sink that was switched off: a hit without an
    // effect still reaches its target.
    EXPECT_EQ(2u, sink->hits);
}

TEST_F(ShellHitTest, AVehiclePartShowsTheBlastBelowItsNodeWhereItWasHit)
{
    TestLauncher* gun = ShooterGun("hit_cannon");
    RecordingVehicle* target = Target();
    VehiclePart* cabin = target->GetPart(CStr("CABIN"));
    ASSERT_TRUE(cabin->GetNode());
    SgNode* node = cabin->GetNode();
    // The node may already have children, so the new effect is found by the rise in their number.
    const int before = test::CountChildren(node);
    EXPECT_EQ(0, Hit(ShotBy<Rocket>("rocket", gun, kAhead), cabin, kAhead));
    ASSERT_EQ(before + 1, test::CountChildren(node));
    SgNode* effect = nullptr;
    // The loop runs to the end and keeps the last child, so it relies on a new child being added
    // after the others.
    for (Object* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        effect = dynamic_cast<SgNode*>(child);
    ASSERT_TRUE(effect);
    // The effect hangs below the cabin's node, and its position is the hit point the cabin itself
    // has stored.
    EXPECT_VECTOR_NEAR(cabin->GetLastHitPoint(), effect->GetPosition(), 1e-5f);
    EXPECT_EQ(1, effects->Count("ET_PS_SMALLVEHICLEEXPLOSION"));

    // A part without a node shows nothing.
    VehiclePart* chassis = Chassis(target);
    // Without its node the chassis has nothing to hang an effect on, while its body can still be
    // hit.
    chassis->ReleaseNode();
    ASSERT_EQ(nullptr, chassis->GetNode());
    effects->names.clear();
    EXPECT_EQ(0, Hit(ShotBy<Rocket>("rocket", gun, kAhead), chassis, kAhead));
    EXPECT_TRUE(effects->names.empty());
    EXPECT_EQ(2u, target->damages.size()) << "the hit itself lands";
}

TEST_F(ShellHitTest, APartTheTargetDoesNotOwnTakesNoDamageButTheShellGoes)
{
    TestLauncher* gun = ShooterGun("hit_cannon");
    RecordingVehicle* target = Target();
    VehiclePart* cabin = target->GetPart(CStr("CABIN"));
    struct Case
    {
        // The text has to match the handler's assertion to the letter, spaces included, so
        // rewording the assertion there means changing it here.
        const char* assertion;
        // The first row hits the vehicle itself, which is not one of its own parts. The second
        // hits a part the vehicle can no longer find by name.
        Object* other;
    } cases[] = {
        {"hitPhysicObj == v", target},
        {"v->GetPartByName( partName )", cabin},
    };
    for (const Case& c : cases)
    {
        // The cabin is renamed behind the vehicle's back, so the lookup by the new name finds
        // nothing.
        if (c.other == cabin)
            cabin->SetPartName(CStr("LOST_CABIN"));
        // The recorder lives for one row, so an assertion of the first cannot satisfy the second.
        test::AssertRecorder asserts;
        Bullet* bullet = ShotBy<Bullet>("bullet", gun, kAhead);
        EXPECT_EQ(0, Hit(bullet, c.other, kAhead));
        EXPECT_TRUE(asserts.Saw(c.assertion)) << c.assertion;
        EXPECT_TRUE(bullet->IsRemoved()) << c.assertion;
        EXPECT_TRUE(target->damages.empty()) << c.assertion;
    }
    // The name is restored so that the vehicle can find its cabin again afterwards.
    cabin->SetPartName(CStr("CABIN"));
}

TEST_F(ShellHitTest, AContactWithoutAPlaceMakesNoEffect)
{
    UseSoilWorld();
    TestLauncher* gun = ShooterGun("hit_cannon");
    GeomObjectLandscape land;
    GeomObjectRoad road;
    // The soil is looked up by turning coordinates into whole square numbers, and converting NaN
    // or infinity to an integer is undefined in C++. Such a place must therefore be turned away
    // before the lookup.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (Object* other : {static_cast<Object*>(&land), static_cast<Object*>(&road)})
        for (const CVector& at : {CVector(nan, 0, 10), CVector(10, 0, inf), CVector(-inf, nan, 0)})
        {
            // The bullet itself has an ordinary position, so the contact is the one thing without
            // a place.
            Bullet* bullet = ShotBy<Bullet>("bullet", gun, CVector(10, 1, 10));
            EXPECT_EQ(0, Hit(bullet, other, at));
            // The shell is used up as in any hit on the ground, and just the effect is left out.
            EXPECT_TRUE(bullet->IsRemoved());
        }
    EXPECT_TRUE(effects->names.empty());
}

TEST_F(ShellHitTest, TheCollisionPassAndTheContinuousHitTestReachTheHandler)
{
    // Here the shells reach the handler through the engine's own paths and not by a direct call,
    // so the game's handlers have to be bound first.
    UseGameHandlers();
    Vehicle* shooter = nullptr;
    BulletLauncher* gun = ShooterGun<BulletLauncher>("gun_straight", &shooter);
    RecordingVehicle* target = Target();
    target->LinkToCells();
    VehiclePart* cabin = target->GetPart(CStr("CABIN"));
    CVector max;
    const CVector min = AabbMin(cabin->GetGeoms().front()->GetGeom(), &max);
    const CVector centre = (min + max) * 0.5f;

    // A mortar shell sitting in the cabin is caught by the pass.
    MortarShell* shell = ShotBy<MortarShell>("mortar_shell", gun, centre);
    // The start is set to the same point, so the shell has no path behind it and is found by where
    // it sits.
    shell->SetInitialPosition(centre);
    // One pass is enough, as the shell already overlaps the cabin.
    dynamicScene.Collide(0.02f);
    EXPECT_TRUE(shell->IsRemoved());
    ASSERT_EQ(1u, target->damages.size());
    EXPECT_STREQ("CABIN", target->damages[0].m_partName.c_str());
    EXPECT_EQ(shell->GetId(), target->damages[0].m_hitterId);

    // A bullet's ray from 20 m behind the cabin, handed to the hit test by
    // its update; the tracer ends where it went in.
    Bullet* bullet = ShotBy<Bullet>("bullet", gun, CVector(centre.x, centre.y, min.z - 20));
    // The ray starts 20 m before the near face and is 40 m long, so it ends 20 m beyond the face
    // and is sure to cross it.
    bullet->SetRayLength(40);
    // The tracer belongs to this test. The barrel and the bullet just point to it, so both have to
    // let go of it before it is deleted at the end.
    test::PointsNode* tracer = new test::PointsNode;
    gun->GetBarrel()->AddChild(tracer);
    bullet->SetTracer(tracer);
    bullet->Update(0.02f, 0);
    EXPECT_TRUE(bullet->IsRemoved());
    ASSERT_EQ(2u, target->damages.size());
    // The record names the bullet and not the mortar shell, so the second hit came from the ray.
    EXPECT_EQ(bullet->GetId(), target->damages[1].m_hitterId);
    EXPECT_STREQ("CABIN", target->damages[1].m_partName.c_str());
    // The ray enters at min.z and passes on through the cabin. The contact nearest to its start is
    // the one that counts.
    EXPECT_NEAR(min.z, target->damages[1].m_hitPoint.z, 1e-3f) << "the ray's first contact";
    ASSERT_FALSE(tracer->calls.empty());
    EXPECT_EQ(9474, tracer->calls.back().id);
    // The tracer's last point is the same place as the hit, so the drawn line does not run on
    // through the cabin.
    EXPECT_NEAR(min.z, tracer->calls.back().points.back().z, 1e-3f);
    bullet->SetTracer(nullptr);
    gun->GetBarrel()->RemoveChild(tracer);
    delete tracer;
}

TEST_F(ShellHitTest, AStillObjectEndsARealBulletsTracerAtTheContact)
{
    BulletLauncher* gun = ShooterGun<BulletLauncher>("gun_straight");
    Bullet* bullet = ShotBy<Bullet>("bullet", gun, CVector(64, 2, 30));
    test::PointsNode* tracer = new test::PointsNode;
    gun->GetBarrel()->AddChild(tracer);
    bullet->SetTracer(tracer);
    // The contact is at a height of 2.5 while the bullet is at 2, so the tracer's end can be
    // traced to the contact and not to the bullet's own line.
    contact = test::MakeContact(CVector(64, 2.5f, 47), CVector(0, 0, -1));
    count = 1;
    // This handler takes the still object first and the shell second. A null object stands for a
    // geom that has none.
    EXPECT_EQ(0, CollideGeomObjWithShell(nullptr, bullet, &contact, count, false));
    ASSERT_EQ(1u, tracer->calls.size());
    EXPECT_EQ(9474, tracer->calls[0].id);
    // Two points make the line: the first is where it starts and the second is the contact.
    ASSERT_EQ(2u, tracer->calls[0].points.size());
    EXPECT_VECTOR_NEAR(CVector(64, 2.5f, 47), tracer->calls[0].points[1], 1e-5f);
    EXPECT_FALSE(bullet->IsRemoved()) << "the still object only ends the tracer";
    // The bullet and the barrel give up the tracer before it is deleted, since neither may be left
    // pointing at freed memory.
    bullet->SetTracer(nullptr);
    gun->GetBarrel()->RemoveChild(tracer);
    delete tracer;
}

TEST_F(ShellHitTest, AFlyingRocketIsMovedByItsFlightAloneNotByTheWorldsGravity)
{
    Rocket* rocket = Make<Rocket>("slow_rocket", CVector(64, 20, 20));
    ASSERT_TRUE(rocket && rocket->GetBody());
    rocket->SetDirection(CVector(0, 0, 1));
    // Both the present and the initial direction are set, because this rocket is made directly and
    // not fired from a gun that would aim it.
    rocket->SetInitialDirection(CVector(0, 0, 1));
    // With the body disabled the physics step leaves it alone, so gravity cannot pull on it.
    EXPECT_FALSE(rocket->GetPhysicFlags() & PHYSICOBJ_BODY_ENABLED) << "out of the stepping once set up";
    // 25 steps of 0.02 s make half a second. The rocket's update and the physics step both run
    // each time, as either could move it.
    for (int i = 0; i < 25; ++i)
    {
        rocket->Update(0.02f, 0);
        dynamicScene.PhysicsStep(0.02f);
    }
    // Half a second of gravity would have taken 1.2 m.
    EXPECT_NEAR(20.0f, rocket->GetPosition().y, 1e-3f);
    // It started at z = 20, so it must have covered more than 1 m while keeping its height.
    EXPECT_GT(rocket->GetPosition().z, 21.0f) << "it flew";
}

using RocketScenarioTest = test::RocketScenario;

TEST_F(RocketScenarioTest, ARocketFiredAtAVehicleExplodesOnItThroughThePass)
{
    const test::RocketScenarioResult result = RunRocketScenario(150);
    // Asserted first, because the remaining checks mean nothing if no rocket left the launcher.
    ASSERT_TRUE(result.fired);
    EXPECT_TRUE(result.rocketRemoved);
    // More than one step shows that the rocket did not go off at the muzzle.
    EXPECT_GT(result.steps, 1) << "it flew";
    ASSERT_EQ(1u, result.damages.size());
    const DamageInfo& d = result.damages[0];
    EXPECT_EQ(result.rocketId, d.m_hitterId);
    // The chassis' box reaches 1.5 m behind the truck's centre, the
    // cabin's and the basket's 0.5 m: the rocket meets the chassis first.
    EXPECT_STREQ("CHASSIS", d.m_partName.c_str());
    EXPECT_EQ(1, result.partEffects) << "the blast below the chassis' node";
    // The same single hit is counted once in the player's statistic and once in the level's.
    EXPECT_EQ(1, result.playerHits);
    EXPECT_EQ(1, result.levelHits);
    EXPECT_EQ(1, result.blastWaves) << "the rocket's wave; the launcher has none";
    EXPECT_EQ(1, effects->Count("ET_PS_BIGVEHICLEEXPLOSION"));
    // The checks above cover chosen results, while the pinned value fails on a change in anything
    // that goes into the hash. If the run is changed on purpose, a new value has to be entered
    // here.
    EXPECT_EQ(17806390510700771098ull, result.hash) << "pinned";
}

}  // namespace

namespace {

using FightScenarioTest = test::FightScenario;

TEST_F(FightScenarioTest, TwoTrucksRamTheEnemysRocketEndsThePlayerAndAThirdDrowns)
{
    test::RecordedEvents events;
    // The recorder is a local object, so the old receivers are put back right after the run and
    // before the first ASSERT, which could leave the test early.
    GameEventReceivers* previous = level->world.events.SetReceivers(&events);
    const test::FightResult r = RunFight();
    level->world.events.SetReceivers(previous);

    // The ram: each truck takes a blast hit on its own part, credited to
    // the other.
    ASSERT_GE(r.ramStep, 0) << "both were damaged by the ram";
    // Each truck's record is paired with the id of the other one, so the same checks cover both
    // directions of the ram.
    for (const auto& side : {std::make_pair(&r.playerDamages, r.enemyId), std::make_pair(&r.enemyDamages, r.playerId)})
    {
        // A truck may have records from other sources too, such as the ground, so one matching
        // record is enough but there must be one.
        bool rammed = false;
        for (const DamageInfo& d : *side.first)
            if (d.m_hitterId == side.second && d.m_damage > 0)
            {
                rammed = true;
                EXPECT_EQ(side.second, d.m_sourceId);
                // Damage from a ram is booked as a blast, although no shell is involved.
                EXPECT_EQ(DAMAGE_BLAST, d.m_damageType);
                EXPECT_FALSE(d.m_partName.empty());
            }
        EXPECT_TRUE(rammed);
    }
    // The rocket: fired, caught on the player's truck, the carrier credited.
    ASSERT_TRUE(r.fired);
    // A negative id would match no rocket, and the count below would then fail without telling
    // why.
    ASSERT_GE(r.rocketId, 0);
    int rocketHits = 0;
    for (const DamageInfo& d : r.playerDamages)
        if (d.m_hitterId == r.rocketId)
        {
            // Counted rather than looked for, since a rocket that hit twice would be as wrong as
            // one that missed.
            ++rocketHits;
            EXPECT_EQ(r.enemyId, d.m_sourceId);
            EXPECT_FLOAT_EQ(10000000.0f, d.m_damage);
            EXPECT_FALSE(d.m_partName.empty());
        }
    EXPECT_EQ(1, rocketHits);
    // The death: "PlayerDead" was handed the truck's place as it died.
    ASSERT_GE(r.deathStep, 0);
    ASSERT_TRUE(r.scriptCalled);
    // The script is handed the place as an argument, so it is compared with the truck's position
    // noted at the moment of death.
    EXPECT_VECTOR_NEAR(r.deathPosition, r.scriptPosition, 1e-4f);

    // The statistics: the player's death, on the game and on the level; no
    // kill and no hit of the player's own.
    auto intValue = [this](const char* name) {
        // A name that was never fed has no statistic and gives -1, which keeps "never counted"
        // apart from a count of 0.
        const IntStatistic* s = dynamic_cast<const IntStatistic*>(statistics.FindStatistic(CStr(name)));
        return s ? s->m_value : -1;
    };
    EXPECT_EQ(1, intValue("DeathCounter"));
    EXPECT_EQ(1, intValue("DeathCounterr1m1"));
    // The enemy's rocket killed the player, so no kill was counted for the player and the
    // statistic does not exist.
    EXPECT_EQ(-1, intValue("VehiclesKilled"));
    EXPECT_EQ(-1, HitRatioNumerator("HitRatio"));

    // The messages: each hit that reached the player's truck posted
    // (66561, its source: the enemy for the ram and the rocket, none for
    // the ground); sent at once, in order, the rocket's end, the player's
    // truck's death with the player's (66544, 1), and the drowned truck's
    // death.
    std::vector<int> sources, posted;
    // Records with zero damage post no message, so they are left out before the two lists are
    // compared.
    for (const DamageInfo& d : r.playerDamages)
        if (d.m_damage > 0)
            sources.push_back(d.m_sourceId);
    for (const auto& m : colliderHost.messages)
        if (m.type == 66561)
            posted.push_back(m.p1);
    // Both the sources and their order must agree, so a message that is lost, doubled or posted
    // late fails here.
    EXPECT_EQ(sources, posted);
    EXPECT_EQ(5, std::count(posted.begin(), posted.end(), r.enemyId)) << "four ram contacts and the rocket";
    // The run sends other messages and deaths as well. Just the deaths of the rocket, the player
    // and the swimmer are kept, together with 66544, so that their order can be checked.
    std::vector<std::pair<int, int>> trail;
    for (const auto& m : colliderHost.sent)
        if ((m.type == 66542 && (m.p1 == r.rocketId || m.p1 == r.playerId || m.p1 == r.swimmerId)) || m.type == 66544)
            trail.push_back({m.type, m.p1});
    // The rocket's end comes before the death it causes, and the player's own message follows that
    // of the truck.
    const std::vector<std::pair<int, int>> expected{
        {66542, r.rocketId}, {66542, r.playerId}, {66544, 1}, {66542, r.swimmerId}};
    EXPECT_EQ(expected, trail);
    // Every death announced names an object: the bodies that go with
    // their objects have no id of their own.
    for (const auto& m : colliderHost.sent)
        EXPECT_FALSE(m.type == 66542 && m.p1 == -1);
    // The game events: the player's truck heard of its part's death.
    bool partDied = false;
    // Other events are recorded too, so it is enough that one of them is a death reported to the
    // player's truck.
    for (const GameEventRecord& e : events.events)
        partDied = partDied || (e.m_eventId == GE_OBJECT_DIE && e.m_receiverId == r.playerId);
    EXPECT_TRUE(partDied);

    // The pond: held back against the truck on dry ground, then drowned.
    EXPECT_LT(r.wetSpeed, r.drySpeed);
    EXPECT_TRUE(r.swimmerDead);
    // The kind of death is checked as well, since the swimmer could also have died of a collision.
    EXPECT_EQ(DAMAGE_WATER, r.swimmerDeathType);
    // As with the rocket scenario, this guards what the single checks do not look at, and a wanted
    // change in the fight needs a new value.
    EXPECT_EQ(9675765982229378552ull, r.hash) << "pinned";
}

}  // namespace
