// Blast waves: the frames of their life, the fall-off of damage and push,
// the camera shake, what the pair handler does to breakables and dummies,
// and a wave read from a saved game.
#include "StreetObjectsTestSupport.h"

#include "Server/Colliders/CollisionHandlerSet.h"
#include "core/Xml.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

using test::StreetObjectsTest;
using test::TestSimple;

// A breakable as the wave sees it: what the handler hands it is recorded.
class BreakableDouble : public TestSimple, public IBreakableObject
{
public:
    // Starts from values the handler would change, so a test can tell a call that was made from
    // one that was not. It reports no blast wave of its own, and CreateBlastWave gives null.
    explicit BreakableDouble(const SimplePhysicObjPrototypeInfo* info) : TestSimple(info) {}
    void SetBlastCenter(const CVector& centre) override { blastCentre = centre; }
    void SetBlastForce(float force) override { blastForce = force; }
    void SetHitByBlast(bool hit) override { hitByBlast = hit; }
    void SetState(int value) override { state = value; }
    int GetState() const override { return state; }
    bool IsDestroyable() const override { return destroyable; }
    float GetCriticalHitEnergy() const override { return criticalEnergy; }
    bool HasBlastWave() const override { return false; }
    int GetDestroyEffectType() const override { return 0; }
    void SetDestroyEffectName(const CStr& name) override { destroyEffect = name; }
    void OnStaticContact() override {}
    void ConnectRope(int) override {}
    bool DisconnectRope(int) override { return false; }
    int GetEffectType() const override { return 0; }
    Obj* CreateBlastWave() override { return nullptr; }

    CVector blastCentre{0, 0, 0};
    float blastForce = 0;
    bool hitByBlast = false;
    int state = 0;
    bool destroyable = true;
    float criticalEnergy = 1000;
    // Not empty on purpose: one case expects the handler to set an empty name, which must differ
    // from never being called.
    CStr destroyEffect = CStr("unset");
};

class BlastWaveTest : public StreetObjectsTest
{
protected:
    // The frame length matters to the results: the push is divided by it, so at 0.01 the force on
    // a body is 100 times GetForceAtDistance.
    BlastWaveTest() { AIFrameTime::Set(0.01f, 0); }
    BlastWave* Wave(const char* prototype = "wave", const CVector& at = CVector(64, 5, 64))
    {
        return MakeStreet<BlastWave>(prototype, at);
    }
    // The collision space of the body's first geom tells whether the wave is idle (secondary
    // space) or colliding (root space).
    dSpaceID SpaceOf(BlastWave* wave) { return dGeomGetSpace(wave->GetPhysicBody()->GetGeom(0)->GetGeom()); }
    // Calls the pair handler directly with one made-up contact, without a collision pass. The
    // contact point is (64, 0, 0), well away from the wave, yet the tests expect distances and
    // centres taken from the objects' positions. Each test here expects 0 back.
    int Touch(BlastWave* wave, Object* other)
    {
        dContact contact;
        std::memset(&contact, 0, sizeof contact);
        contact.geom.pos[0] = 64;
        contact.geom.normal[1] = 1;
        int count = 1;
        return BlastWave::CollideBlastWave(wave, other, &contact, count, false);
    }
    // Reads the force ODE has gathered on the body. A world step would clear it, so read it before
    // stepping.
    CVector Force(PhysicObj* object)
    {
        const dReal* f = dBodyGetForce(object->GetBody());
        return CVector(float(f[0]), float(f[1]), float(f[2]));
    }

    test::FakeClock clock;
};

// The wave's age follows the frame counter, not the number of Update calls: the second Update
// happens without a clock advance and changes nothing. Each advance then moves it on by one stage,
// from idle to colliding to removed.
TEST_F(BlastWaveTest, ItWaitsIdleThenCollidesForOneFrameThenGoes)
{
    BlastWave* wave = Wave("quietWave");
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(SpaceOf(wave), GetSecondaryCollisionSpace());
    wave->Update(0.01f, 0);
    EXPECT_EQ(SpaceOf(wave), GetSecondaryCollisionSpace()) << "frame 0 stays idle";
    wave->Update(0.01f, 0);
    EXPECT_FALSE(wave->IsRemoved()) << "a stopped frame counter keeps it idle";
    EXPECT_EQ(SpaceOf(wave), GetSecondaryCollisionSpace());
    clock.Advance(10);
    wave->Update(0.01f, 0);
    EXPECT_EQ(SpaceOf(wave), GetRootCollisionSpace()) << "frame 1 collides";
    EXPECT_FALSE(wave->IsRemoved());
    clock.Advance(10);
    wave->Update(0.01f, 0);
    EXPECT_TRUE(wave->IsRemoved()) << "frame 2 removes it";
}

TEST_F(BlastWaveTest, DamageAndPushFallOffExponentiallyWithTheDistance)
{
    BlastWave* wave = Wave();
    ASSERT_NE(wave, nullptr);
    EXPECT_FLOAT_EQ(wave->GetDamageAtDistance(0), 50.0f);
    EXPECT_FLOAT_EQ(wave->GetForceAtDistance(0), 100.0f);
    EXPECT_NEAR(wave->GetDamageAtDistance(10) / 50.0f, 0.1003f, 1e-4f);
    EXPECT_NEAR(wave->GetForceAtDistance(10) / 100.0f, 0.1003f, 1e-4f);
    EXPECT_NEAR(wave->GetForceAtDistance(5), 100.0f * std::exp(-1.15f), 1e-3f);
}

TEST_F(BlastWaveTest, TheEffectShakesTheCameraOnceAtTheWave)
{
    BlastWave* wave = Wave("wave", CVector(60, 3, 70));
    ASSERT_NE(wave, nullptr);
    wave->Update(0.01f, 0);
    clock.Advance(10);
    wave->Update(0.01f, 0);
    // Two updates in different frames must still leave a single shake.
    ASSERT_EQ(street.shakes.size(), 1u);
    EXPECT_NEAR((street.shakes[0].centre - CVector(60, 3, 70)).Length(), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(street.shakes[0].radius, 10.0f * g_GlobalProperties.m_blastWaveCameraShakeRadiusCoeff);
    // The shake takes the damage intensity, 50, and not the force intensity, which is 100 for this
    // prototype.
    EXPECT_FLOAT_EQ(street.shakes[0].intensity, 50.0f);

    BlastWave* quiet = Wave("quietWave");
    quiet->Update(0.01f, 0);
    // A wave without an effect node adds no shake, so the count stays at the one from the first
    // wave.
    EXPECT_EQ(street.shakes.size(), 1u);
    EXPECT_FALSE(quiet->HasEffectNode());
}

TEST_F(BlastWaveTest, ABreakableIsDestroyedAboveTheActivationEnergyOnly)
{
    // About 39.85; divided by the coefficient it gives an activation energy near 3985. The rows
    // put the critical energy 1% below (3945, the state changes) and 1% above (4025, nothing
    // changes), so they pin the comparison closely.
    const float f = 100.0f * std::exp(-2.3f * 4.0f / 10.0f);  // the push 4 m away
    const float coeff = 0.01f;                                  // "ai_bo_activate_coeff"
    struct Row
    {
        bool destroyable;
        float criticalEnergy;
        int state;
        // Expected value of hitByBlast. An object that is not destroyable still goes to state 2
        // above the threshold, but is not marked as hit and gets its effect name replaced instead.
        bool hit;
        const char* effect;
    } rows[] = {
        {true, f / coeff * 0.99f, 2, true, "unset"},
        {true, f / coeff * 1.01f, 0, false, "unset"},
        {false, f / coeff * 0.99f, 2, false, ""},  // the scene names no effect for the pair
        {false, f / coeff * 1.01f, 0, false, "unset"},
    };
    BlastWave* wave = Wave();
    ASSERT_NE(wave, nullptr);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.criticalEnergy);
        // A fresh double for each row, so that state left by one row cannot satisfy the next; the
        // wave itself is shared by all rows.
        std::unique_ptr<BreakableDouble> target(new BreakableDouble(Info("cube")));
        target->SetPosition(CVector(68, 5, 64));
        target->destroyable = row.destroyable;
        target->criticalEnergy = row.criticalEnergy;
        EXPECT_EQ(Touch(wave, target.get()), 0);
        EXPECT_EQ(target->state, row.state);
        EXPECT_EQ(target->hitByBlast, row.hit);
        EXPECT_EQ(std::string(target->destroyEffect.c_str()), row.effect);
        // The force and centre are checked just for rows marked as hit; the others make no claim
        // about them.
        if (row.hit)
        {
            EXPECT_NEAR(target->blastForce, f, 1e-3f);
            EXPECT_NEAR((target->blastCentre - CVector(64, 5, 64)).Length(), 0.0f, 1e-4f);
        }
    }
}

TEST_F(BlastWaveTest, DummiesArePushedAwayAndSlightlyUp)
{
    BlastWave* wave = Wave();
    DummyObject* dummy = MakeStreet<DummyObject>("dummy", CVector(67, 5, 68));
    ASSERT_TRUE(wave && dummy);
    // Clears whatever force was already on the body, so that what is read afterwards comes from
    // the touch alone.
    dBodySetForce(dummy->GetBody(), 0, 0, 0);
    EXPECT_EQ(Touch(wave, dummy), 0);
    // The dummy stands at an offset of (3, 0, 4), which is 5 away, so f is about 31.7 and the
    // force about 3166.
    const float f = 100.0f * std::exp(-2.3f * 5.0f / 10.0f);
    // The unit direction (0.6, 0, 0.8) gets 0.1 added upwards and is normalised again, so the lift
    // turns the push without making it stronger.
    const CVector away = CVector(0.6f, 0.1f, 0.8f) * (1.0f / CVector(0.6f, 0.1f, 0.8f).Length());
    const CVector force = Force(dummy);
    // The error is taken relative to the expected force, as an absolute tolerance would be too
    // tight at this size.
    EXPECT_NEAR((force - away * (f / 0.01f)).Length() / (f / 0.01f), 0.0f, 1e-3f);
}

// The crate is 2 away, well within the radius of 10, so the zero force comes from its kind and not
// from its distance.
TEST_F(BlastWaveTest, OtherPhysicalObjectsAreLeftAlone)
{
    BlastWave* wave = Wave();
    TestSimple* crate = Make("cube", CVector(66, 5, 64));
    ASSERT_TRUE(wave && crate);
    dBodySetForce(crate->GetBody(), 0, 0, 0);
    EXPECT_EQ(Touch(wave, crate), 0);
    EXPECT_FLOAT_EQ(Force(crate).Length(), 0.0f);
}

TEST_F(BlastWaveTest, TheHandlerIsBoundForItsPairRows)
{
    // The handler set is shared by the whole process, so the earlier binding is kept and put back
    // at the end. The check between must stay an EXPECT, since an ASSERT that fails would skip the
    // restore.
    CollisionHandler saved = CollisionHandlerSet::Instance().Get(COLLIDE_BLAST_WAVE);
    BlastWave::BindCollisionHandler();
    EXPECT_EQ(CollisionHandlerSet::Instance().Get(COLLIDE_BLAST_WAVE), &BlastWave::CollideBlastWave);
    CollisionHandlerSet::Instance().Bind(COLLIDE_BLAST_WAVE, saved);
}

// Removal happens within LoadFromXML itself; no Update is needed before IsRemoved answers true.
TEST_F(BlastWaveTest, AWaveReadFromASavedGameRemovesItself)
{
    BlastWave* wave = Wave();
    ASSERT_NE(wave, nullptr);
    ref_ptr<XmlNode> element = Parsed("<Object Name=\"boom\" />");
    wave->LoadFromXML(xml.get(), element.get());
    EXPECT_TRUE(wave->IsRemoved());
}

// Setting a property changes this wave alone: afterwards its own values are 7 and 9, while the
// defaults still read 100 and 50 from the prototype.
TEST_F(BlastWaveTest, TheIntensitiesAreItsPropertiesWithThePrototypeAsDefault)
{
    BlastWave* wave = Wave();
    AIParam value;
    value.SetFloat(7.0f);
    ASSERT_TRUE(wave->SetPropertyById(BLASTWAVE_PROPERTY_FORCE, value));
    value.SetFloat(9.0f);
    ASSERT_TRUE(wave->SetPropertyById(BLASTWAVE_PROPERTY_DAMAGE, value));
    EXPECT_FLOAT_EQ(wave->GetForceIntensity(), 7.0f);
    EXPECT_FLOAT_EQ(wave->GetDamageIntensity(), 9.0f);
    ASSERT_TRUE(wave->GetDefaultPropertyValueById(BLASTWAVE_PROPERTY_FORCE, value));
    EXPECT_FLOAT_EQ(value.AsFloat(), 100.0f);
    ASSERT_TRUE(wave->GetDefaultPropertyValueById(BLASTWAVE_PROPERTY_DAMAGE, value));
    EXPECT_FLOAT_EQ(value.AsFloat(), 50.0f);

    // Copied after the wave's own values were changed, so the 100 found in the copy also shows
    // that the shared prototype was left untouched.
    BlastWavePrototypeInfo copy;
    ASSERT_TRUE(copy.CopyFrom(*wave->GetPrototypeInfo()));
    EXPECT_FLOAT_EQ(copy.m_waveForceIntensity, 100.0f);
    EXPECT_FLOAT_EQ(copy.m_radius, 10.0f);
    EXPECT_EQ(std::string(copy.m_effect.c_str()), "boom");
    EXPECT_EQ(copy.m_collisionKind, SIMPLE_COLLISION_SPHERE);
}

}  // namespace
