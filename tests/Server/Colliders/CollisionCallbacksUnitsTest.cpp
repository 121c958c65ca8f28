// Walking units run over, shot and blown up: the kill credited by id, the
// body's effect action, the blast data of the rag doll and the death; and a
// bullet's tracer ended by still objects.
#include "CollidersTestSupport.h"

#include "Server/Objects/Base/GeomObj.h"
#include "core/Client.h"

#include <gtest/gtest.h>

namespace {

using test::ColliderTest;
using test::MakeContact;
using test::RecordingVehicle;

// A unit as the handlers see it: what they hand it is recorded.
class UnitDouble : public PhysicUnit
{
public:
    using PhysicUnit::PhysicUnit;
    // The record is kept and not passed on to PhysicUnit, so a death seen in states comes from the
    // handler's own SetState call and not from lost health.
    void Damage(const DamageInfo& damage) override { damages.push_back(damage); }
    void SetBlastCenter(const CVector& centre) override { blastCentre = centre; }
    void SetBlastForce(float force) override { blastForce = force; }
    void SetHitByBlast(bool hit) override { hitByBlast = hit; }
    // The body's effect action as the first handler left it, before the death
    // hands the body over to the rag doll.
    void SetState(int value) override
    {
        // The value is stored before the size is tested, so a size of 1 marks the first call.
        // Later calls leave actionAtDeath as it was.
        states.push_back(value);
        SgAnimatedModelNode* node = GetPhysicBody() ? GetPhysicBody()->GetNode() : nullptr;
        // Without a body, without a node, or with a number of sequences other than one, the result
        // is -1, the same as before any call.
        if (states.size() == 1)
            actionAtDeath = node && node->m_sequences.size() == 1 ? node->m_sequences.front() : -1;
        // Unlike the other overrides this one calls the base, so the real change of state still
        // runs; the action therefore has to be read before this line.
        PhysicUnit::SetState(value);
    }
    int actionAtDeath = -1;
    std::vector<DamageInfo> damages;
    std::vector<int> states;
    CVector blastCentre{0, 0, 0};
    float blastForce = 0;
    bool hitByBlast = false;
};

class UnitDoubleInfo : public PhysicUnitPrototypeInfo
{
public:
    Obj* CreateObject() override { return new UnitDouble(this); }
};

PrototypeInfo* CreateUnitDoubleInfo(const CStr& className)
{
    // One function serves as the factory for all classes, so names other than UnitDouble have to
    // go on to the general test factory, or the fixture's other prototypes could not be made.
    return className == "UnitDouble" ? new UnitDoubleInfo : test::CreateColliderInfo(className);
}

class UnitContactTest : public ColliderTest
{
protected:
    UnitContactTest()
    {
        // The factory has to be in place before units.xml is loaded, since the file names the
        // class UnitDouble, which only this factory turns into a UnitDoubleInfo.
        PrototypeManager::SetInfoFactory(CreateUnitDoubleInfo);
        const std::string path = dir.file("units.xml");
        test::WriteFile(path, "<Prototypes><Prototype Class=\"UnitDouble\" Name=\"recorded_walker\""
                              " ModelFile=\"ball\" /></Prototypes>");
        level->prototypes.LoadPrototypes(path.c_str());
        level->prototypes.RefreshPrototypes(path.c_str());
        unit = Make<UnitDouble>("recorded_walker");
        contact = MakeContact(CVector(70, 0.5f, 64), CVector(0, 0, 1));
    }
    int EffectAction() const { return unit->actionAtDeath; }
    // The unit is always the first object and the handler is a parameter, so one helper serves
    // vehicles, shells and blast waves. The count is set back to 1 for each call because the
    // handler takes it by reference.
    int Touch(int (*handler)(Object*, Object*, dContact*, int&, bool), Object* second)
    {
        count = 1;
        return handler(unit, second, &contact, count, false);
    }

    UnitDouble* unit = nullptr;
    dContact contact;
    int count = 0;
};

TEST_F(UnitContactTest, RunOverByAPartOrAWheelTheVehicleIsCredited)
{
    RecordingVehicle* truck = Rammer();
    // EffectAction gives -1 when the unit has no body or node, so this is checked before the touch
    // and a missing model is not mistaken for a wrong action.
    ASSERT_TRUE(unit->GetPhysicBody() && unit->GetPhysicBody()->GetNode());
    EXPECT_EQ(0, Touch(&CollideUnitWithVehicle, Chassis(truck)));
    EXPECT_EQ(0, Touch(&CollideUnitWithVehicle, FirstWheel(truck)));
    // The second touch is made on a unit whose state was already set by the first, and it still
    // adds its own record; the wheel's record names the truck and not the wheel.
    ASSERT_EQ(2u, unit->damages.size());
    for (const DamageInfo& damage : unit->damages)
    {
        EXPECT_EQ(truck->GetId(), damage.m_sourceId);
        EXPECT_EQ(truck->GetId(), damage.m_hitterId);
        EXPECT_EQ(0.0f, damage.m_damage);
        EXPECT_EQ(DAMAGE_BLAST, damage.m_damageType);
    }
    EXPECT_EQ(9, EffectAction()) << "run over";
    EXPECT_EQ(1, unit->states.front()) << "it dies";
}

// A wheel that belongs to no vehicle has no id to credit, so no damage record is made, but state 1
// is still set, and exactly once.
TEST_F(UnitContactTest, AWheelWithoutVehicleKillsWithoutCredit)
{
    Wheel* loose = level->Create<Wheel>("truck_wheel");
    EXPECT_EQ(0, Touch(&CollideUnitWithVehicle, loose));
    EXPECT_TRUE(unit->damages.empty());
    EXPECT_EQ(std::vector<int>{1}, unit->states);
}

TEST_F(UnitContactTest, AShotCreditsTheShooterAndThrowsTheBodyFromTheShell)
{
    RecordingVehicle* shooter = Rammer(CVector(70, 2, 40));
    test::TestBullet* bullet = FiredShell<test::TestBullet>("test_bullet", shooter->GetId());
    EXPECT_EQ(0, Touch(&CollideUnitWithShell, bullet));
    ASSERT_EQ(1u, unit->damages.size());
    // The two ids differ for a shot: the source is the vehicle that fired, the hitter the bullet
    // itself. When a unit is run over, both are the vehicle.
    EXPECT_EQ(shooter->GetId(), unit->damages[0].m_sourceId);
    EXPECT_EQ(bullet->GetId(), unit->damages[0].m_hitterId);
    EXPECT_TRUE(unit->hitByBlast);
    EXPECT_FLOAT_EQ(bullet->GetPosition().z, unit->blastCentre.z);
    EXPECT_FLOAT_EQ(g_Kernel->GetClient()->ai_ragdoll_shell_coeff.GetFloat(), unit->blastForce);
    EXPECT_EQ(8, EffectAction());
    EXPECT_EQ(1, unit->states.front());
    ASSERT_EQ(1u, bullet->reactions.tracerHits.size());

    test::PlainTestShell* stray = FiredShell<test::PlainTestShell>("plain_shell", -1);
    // Cleared so that the stray shell's result is not hidden by the record that the bullet left.
    unit->damages.clear();
    EXPECT_EQ(0, Touch(&CollideUnitWithShell, stray));
    EXPECT_TRUE(unit->damages.empty()) << "no shooter, no credit";
}

TEST_F(UnitContactTest, ABlastCreditsTheOwnerOfItsGunOnly)
{
    RecordingVehicle* shooter = Rammer(CVector(70, 2, 40));
    shooter->SetNewPart(CStr("CABIN_SMALL_GUN"), CStr("crash_gun"));
    level->world.container->ProcessQueues();
    Gun* gun = dynamic_cast<Gun*>(shooter->GetPart(CStr("CABIN_SMALL_GUN")));
    BlastWave* wave = Make<BlastWave>("gun_wave", CVector(72, 0, 64));
    BlastWave* strong = Make<BlastWave>("lamp_wave", CVector(72, 0, 64));
    ASSERT_TRUE(gun);
    // The wave carries the gun's id, not the vehicle's. The handler has to go from the gun to its
    // owner, which is why the source expected below is the shooter.
    wave->SetDamageSource(gun->GetId());
    EXPECT_EQ(0, Touch(&CollideUnitWithBlastWave, wave));
    ASSERT_EQ(1u, unit->damages.size());
    EXPECT_EQ(shooter->GetId(), unit->damages[0].m_sourceId);
    EXPECT_EQ(wave->GetId(), unit->damages[0].m_hitterId);
    EXPECT_FLOAT_EQ(20.0f, unit->blastForce) << "min(20, 100)";
    // Here the source is the vehicle itself. It is a live object but not a gun, so the kill is not
    // credited, although the unit is still thrown and dies.
    strong->SetDamageSource(shooter->GetId());
    unit->damages.clear();
    EXPECT_EQ(0, Touch(&CollideUnitWithBlastWave, strong));
    EXPECT_TRUE(unit->damages.empty()) << "its source is no gun";
    // Both waves stand at x 72 while the contact is at x 70, so this tells the wave's position
    // from the contact's.
    EXPECT_FLOAT_EQ(72.0f, unit->blastCentre.x);
    EXPECT_EQ(8, EffectAction());
    EXPECT_EQ(1, unit->states.front());
}

TEST_F(UnitContactTest, StillObjectsEndABulletsTracerAndMakeNoJoint)
{
    test::TestBullet* bullet = FiredShell<test::TestBullet>("test_bullet", -1);
    test::PlainTestShell* shell = FiredShell<test::PlainTestShell>("plain_shell", -1);
    count = 1;
    // The still object is passed as null, so the handler has to work from the shell alone. The
    // bullet's tracer ends at the contact's z of 64; the plain shell gets the same joint result.
    EXPECT_EQ(0, CollideGeomObjWithShell(nullptr, bullet, &contact, count, false));
    EXPECT_EQ(0, CollideGeomObjWithShell(nullptr, shell, &contact, count, false));
    ASSERT_EQ(1u, bullet->reactions.tracerHits.size());
    EXPECT_FLOAT_EQ(64.0f, bullet->reactions.tracerHits[0].z);
}

}  // namespace
