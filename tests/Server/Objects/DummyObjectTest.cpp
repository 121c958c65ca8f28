// Dummy objects and particle splinters: the model radius, the switches of
// physics and geometry, the property path, a node taken over, the splinter's
// rest and water checks, and the splinters a particle effect spawns.
#include "StreetObjectsTestSupport.h"

#include "core/GeomBox.h"
#include "core/GeomSphere.h"
#include "particles/ParticleHost.h"
#include "particles/ParticleSystemInstance.h"
#include "particles/ParticleSystemKinds.h"
#include "scene/SgAnimatedModelNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using test::StreetObjectsTest;

// Builds dummy objects and particle splinters in a test level and reads back their body, geometry
// and flags. The base fixture reads a cell geometry's radius and steps collision and physics in
// pairs; the splinter fixture adds splinters with zeroed velocities and a flooded level, so that a
// single Update decides between rest, removal and moving on. The last tests take the path of an
// effect: a temporary host hands each spawn record to SpawnParticleSplinter, and the live objects
// are then inspected. The former host has to be put back before the first ASSERT, because a failed
// ASSERT leaves the test at once and the local host dies with it.
class DummyObjectTest : public StreetObjectsTest
{
protected:
    float CellRadius(PhysicObj* object) { return object->GetCellGeom()->GetRadius(); }
    // Collision comes first in each round so that the physics step can use the contacts just
    // found. The scene is a local object, yet it moves bodies created before it.
    void Step(int steps)
    {
        DynamicScene scene;
        for (int i = 0; i < steps; ++i)
        {
            scene.Collide(0.01f);
            scene.PhysicsStep(0.01f);
        }
    }
};

TEST_F(DummyObjectTest, ANewModelGivesHalfItsBoxDiagonalAsRadiusKeptAtLeastOne)
{
    // The radius is half the box diagonal: "tall" spans 6 x 0 x 8, diagonal 10, radius 5. "tiny"
    // spans 1 x 1 x 1, diagonal about 1.73, half of it about 0.87, raised to 1. "flat" has no
    // extent and still gets 1.
    struct Row
    {
        const char* model;
        CVector min, max;
        float radius;
    } rows[] = {
        {"tall", CVector(-3, 0, -4), CVector(3, 0, 4), 5.0f},
        {"tiny", CVector(-0.5f, 0, 0), CVector(0.5f, 1, 1), 1.0f},  // diagonal below 2
        {"flat", CVector(0, 0, 0), CVector(0, 0, 0), 1.0f},
    };
    // One dummy runs through the rows, so the second row also shows that the radius shrinks from 5
    // back to 1 with the new model.
    DummyObject* dummy = MakeStreet<DummyObject>("dummy");
    ASSERT_NE(dummy, nullptr);
    // The boxes have to be in place before SetModelName, which takes the radius from them.
    for (const Row& row : rows)
    {
        AnimatedModel& model = AddModel(row.model);
        model.m_boxMin = row.min;
        model.m_boxMax = row.max;
    }
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.model);
        dummy->SetModelName(CStr(row.model));
        EXPECT_EQ(std::string(dummy->GetModelName().c_str()), row.model);
        EXPECT_EQ(std::string(dummy->GetPhysicBody()->GetModelName().c_str()), row.model);
        EXPECT_NEAR(CellRadius(dummy), row.radius, 1e-4f);
    }
}

TEST_F(DummyObjectTest, WithoutPhysicsAndGeometryItNeitherMovesNorCollidesAndMayUseAMesh)
{
    // The cast gives null when the prototype is missing or of another class, so the pointers are
    // asserted before use.
    const auto* still = dynamic_cast<const DummyObjectPrototypeInfo*>(Info("still"));
    const auto* dummy = dynamic_cast<const DummyObjectPrototypeInfo*>(Info("dummy"));
    ASSERT_TRUE(still && dummy);
    EXPECT_TRUE(still->m_trimeshAllowed);
    EXPECT_FALSE(dummy->m_trimeshAllowed);
    EXPECT_EQ(still->m_collisionKind, SIMPLE_COLLISION_MODEL);

    // Both start at height 10 and 16 apart, so that neither touches the other while they are
    // stepped.
    DummyObject* fixed = MakeStreet<DummyObject>("still", CVector(64, 10, 64));
    DummyObject* loose = MakeStreet<DummyObject>("dummy", CVector(80, 10, 64));
    ASSERT_TRUE(fixed && loose);
    EXPECT_FALSE(fixed->IsCollisionEnabled());
    EXPECT_TRUE(loose->IsCollisionEnabled());
    EXPECT_FALSE(dBodyIsEnabled(fixed->GetBody()));
    EXPECT_TRUE(dBodyIsEnabled(loose->GetBody()));
    // 20 steps of 0.01 make 0.2 seconds. The disabled body is left out of the step and keeps its
    // height exactly, while the enabled one has to fall by more than 0.1.
    Step(20);
    EXPECT_FLOAT_EQ(fixed->GetPosition().y, 10.0f);
    EXPECT_LT(loose->GetPosition().y, 9.9f);
}

TEST_F(DummyObjectTest, TheModelNamePropertyIsSavedAgainstTheModelFile)
{
    AddModel("lamp").m_boxMax = CVector(1, 4, 1);
    DummyObject* dummy = MakeStreet<DummyObject>("dummy");
    ASSERT_NE(dummy, nullptr);
    AIParam value;
    // The default is the prototype's model, not the current one; here the two still agree, as
    // nothing has changed the name yet.
    ASSERT_TRUE(dummy->GetDefaultPropertyValueById(PropertyIds::ModelName, value));
    EXPECT_EQ(std::string(value.ToString().c_str()), "crate");
    EXPECT_EQ(dummy->GetPropertyId("ModelName"), PropertyIds::ModelName);

    AIParam lamp;
    lamp.SetString(CStr("lamp"));
    // Taken before the change of model: the new box must not lead to a new mass.
    const float mass = dummy->GetMass();
    ASSERT_TRUE(dummy->SetPropertyById(PropertyIds::ModelName, lamp));
    EXPECT_EQ(std::string(dummy->GetPhysicBody()->GetModelName().c_str()), "lamp");
    ASSERT_TRUE(dummy->GetPropertyValueById(PropertyIds::ModelName, value));
    EXPECT_EQ(std::string(value.ToString().c_str()), "lamp");
    EXPECT_NEAR(dummy->GetMass(), mass, 1e-4f);
}

TEST_F(DummyObjectTest, ANodeTakenOverWithoutPlacementsGetsOneBoxOfItsBounds)
{
    DummyObject* dummy = MakeStreet<DummyObject>("dummy");
    ASSERT_NE(dummy, nullptr);
    SgNode* node = CreateSgNodeAt(CStr("crate"), CVector(64, 5, 64), Quaternion(), false);
    ASSERT_NE(node, nullptr);
    // The bounds list the minimum corner first, then the maximum: (-1, 0, -3) to (3, 2, 1). That
    // gives sizes 3+1, 2-0, 1+3 = (4, 2, 4) and the centre (1, 1, -1), which the box is checked
    // against below.
    node->m_box = NodeBox{{-1, 0, -3, 3, 2, 1}};
    // With null for the placements there is no list of shapes to build from, so the node's own
    // bounds have to serve.
    dummy->InitFromNode(node, nullptr);
    PhysicBody* body = dummy->GetPhysicBody();
    EXPECT_EQ(body->GetNode(), node);
    EXPECT_EQ(std::string(dummy->GetModelName().c_str()), std::string(body->GetModelName().c_str()));
    // Has to be an ASSERT, since front() on an empty list is undefined.
    ASSERT_EQ(body->GetGeomCount(), 1);
    const ModelGeomInfo& box = body->GetGeomInfos().front();
    EXPECT_EQ(box.m_kind, MODEL_GEOM_BOX);
    EXPECT_NEAR((box.m_sizes - CVector(4, 2, 4)).Length(), 0.0f, 1e-5f);
    EXPECT_NEAR((box.m_position - CVector(1, 1, -1)).Length(), 0.0f, 1e-5f);
}

// Adds still splinters and a water level to the dummy fixture, whose set-up and helpers it keeps.
class ParticleSplinterTest : public DummyObjectTest
{
protected:
    // Clears both linear and angular velocity, so that the rest check in Update finds a still
    // body. Returns null when nothing was made, so callers assert the result before using it.
    ParticleSplinter* Resting(const CVector& at)
    {
        ParticleSplinter* splinter = MakeStreet<ParticleSplinter>("particleSplinter", at);
        if (splinter)
        {
            splinter->SetLinearVelocity(CVector(0, 0, 0));
            splinter->SetAngularVelocityImpl(CVector(0, 0, 0));
        }
        return splinter;
    }
    // Floods the whole grid, so a splinter's x and z do not matter. The map stores 16-bit counts
    // of the height scale, rounded to the nearest, so a height comes back exact only if it is a
    // whole multiple of that scale. A failed ASSERT here leaves this helper alone; the calling
    // test goes on.
    void SetWater(float height)
    {
        int16_t* water = level->land->GetWaterMapForWrite();
        ASSERT_NE(water, nullptr);
        const int cells = level->land->GetCellGridSize();
        for (int i = 0; i < cells * cells; ++i)
            water[i] = int16_t(std::lround(height / Landscape::GetHeightScale()));
    }
};

TEST_F(ParticleSplinterTest, ItTumblesInTheSplinterSpace)
{
    ParticleSplinter* splinter = MakeStreet<ParticleSplinter>("particleSplinter");
    ASSERT_NE(splinter, nullptr);
    ASSERT_GE(splinter->GetPhysicBody()->GetGeomCount(), 1);
    EXPECT_EQ(dGeomGetSpace(splinter->GetPhysicBody()->GetGeom(0)->GetGeom()), GetDebrisCollisionSpace());
}

TEST_F(ParticleSplinterTest, AtRestOnTheGroundItStopsCollidingOnAnObjectItKeepsColliding)
{
    // What lies below is judged by the height above the land: 0.1 counts as the ground, 3.0 as
    // lying on some object, though nothing is put there. The height at x 64 also serves for x 80,
    // so the land must be about level between them.
    const float ground = level->land->GetHeight(64, 64);
    ParticleSplinter* onGround = Resting(CVector(64, ground + 0.1f, 64));
    ParticleSplinter* onTop = Resting(CVector(80, ground + 3.0f, 64));
    ASSERT_TRUE(onGround && onTop);
    // A single Update is enough for the decision; no time at rest has to build up first.
    onGround->Update(0.01f, 0);
    onTop->Update(0.01f, 0);
    EXPECT_FALSE(dBodyIsEnabled(onGround->GetBody()));
    EXPECT_FALSE(onGround->IsCollisionEnabled());
    EXPECT_FALSE(dBodyIsEnabled(onTop->GetBody()));
    EXPECT_TRUE(onTop->IsCollisionEnabled());
}

TEST_F(ParticleSplinterTest, AMovingSplinterIsNotStopped)
{
    ParticleSplinter* splinter = Resting(CVector(64, level->land->GetHeight(64, 64), 64));
    ASSERT_NE(splinter, nullptr);
    // Same place on the ground as a resting splinter, so the speed of 0.2 alone keeps it awake.
    splinter->SetLinearVelocity(CVector(0.2f, 0, 0));
    splinter->Update(0.01f, 0);
    EXPECT_TRUE(dBodyIsEnabled(splinter->GetBody()));
    EXPECT_TRUE(splinter->IsCollisionEnabled());
}

TEST_F(ParticleSplinterTest, ExactlyTwoBelowTheWaterIsKeptDeeperIsRemoved)
{
    SetWater(4.0f);
    // With the water at 4 the limit is 4 - 2 = 2. The comparison is strict: 2.0 stays, 1.9 goes.
    struct Row
    {
        float y;
        bool removed;
    } rows[] = {{2.0f, false}, {1.9f, true}, {3.0f, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.y);
        // A new splinter for each row, as the second one is removed.
        ParticleSplinter* splinter = MakeStreet<ParticleSplinter>("particleSplinter", CVector(40, row.y, 40));
        ASSERT_NE(splinter, nullptr);
        splinter->SetLinearVelocity(CVector(5, 0, 0));  // no rest check
        splinter->Update(0.01f, 0);
        EXPECT_EQ(splinter->IsRemoved(), row.removed);
    }
}

// The particle run time's host, answered by the game server's spawn.
class ForwardingParticleHost : public ParticleHost
{
public:
    bool SpawnSplinter(const ParticleSplinterSpawn& record) override { return SpawnParticleSplinter(record); }
};

// A quarter turn about y: 0.7071 is both the sine and the cosine of 45 degrees, in y and w.
ParticleSplinterSpawn Record(const char* prototype)
{
    ParticleSplinterSpawn record;
    record.prototype = prototype;
    record.modelName = CStr("shard");
    record.scale = 2.0f;
    record.lifetimeMs = 3000;
    record.mass = 7.0f;
    record.position = CVector(70, 8, 60);
    record.rotation = Quaternion(0, 0.70710677f, 0, 0.70710677f);
    record.velocity = CVector(1, 2, 3);
    record.angularVelocity = CVector(0, 0.5f, 0);
    return record;
}

TEST_F(ParticleSplinterTest, ASpawnRecordMakesASplinterOfItsModelScaleMassAndMotion)
{
    AddModel("shard").m_boxMax = CVector(1, 1, 1);
    ForwardingParticleHost particles;
    ParticleHost* previous = SetParticleHost(&particles);
    const bool made = GetParticleHost()->SpawnSplinter(Record("particleSplinter"));
    SetParticleHost(previous);
    ASSERT_TRUE(made);
    const std::vector<ParticleSplinter*> splinters = LiveObjects<ParticleSplinter>();
    ASSERT_EQ(splinters.size(), 1u);
    ParticleSplinter* splinter = splinters.front();
    EXPECT_EQ(std::string(splinter->GetModelName().c_str()), "shard");
    EXPECT_FLOAT_EQ(splinter->GetScale(), 2.0f);
    // The record's mass is taken as it stands: the scale of 2 does not multiply it.
    EXPECT_NEAR(splinter->GetMass(), 7.0f, 1e-3f);
    EXPECT_TRUE(splinter->IsDeadTimerActive());
    // The record counts milliseconds, the timer seconds: 3000 becomes 3.0.
    EXPECT_NEAR(splinter->GetDeadTimer(), 3.0f, 1e-4f);
    EXPECT_TRUE(splinter->GetTestVisibility());
    EXPECT_NEAR((splinter->GetPosition() - CVector(70, 8, 60)).Length(), 0.0f, 1e-3f);
    const Quaternion r = splinter->GetRotation();
    // A quaternion and its negative are the same rotation, so the signs are left out of the
    // comparison.
    EXPECT_NEAR(std::fabs(r.y), 0.70710677f, 1e-4f);
    EXPECT_NEAR(std::fabs(r.w), 0.70710677f, 1e-4f);
    EXPECT_NEAR((splinter->GetLinearVelocity() - CVector(1, 2, 3)).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR((splinter->GetAngularVelocityImpl() - CVector(0, 0.5f, 0)).Length(), 0.0f, 1e-4f);
}

// A physic-model effect of the model "shard", as a particle file gives it.
class ShardEffect : public PhysicModelParticleSystem
{
public:
    ShardEffect() { TakeXmlModelName(CStr("shard")); }
};

TEST_F(ParticleSplinterTest, APhysicModelEffectThrowsSplintersOfItsModel)
{
    AddModel("shard").m_boxMax = CVector(1, 1, 1);
    ForwardingParticleHost particles;
    ParticleHost* previous = SetParticleHost(&particles);
    ShardEffect effect;
    // The first two keys bound the random scale, 0.5 to 1.0; the third is the mass at the smallest
    // scale.
    effect.m_sizeKeys[0] = 0.5f;
    effect.m_sizeKeys[1] = 1.0f;
    effect.m_sizeKeys[2] = 20.0f;
    // One update of 0.01 lies well inside the emit length of 0.1 and already throws the full 5.
    effect.m_emitter.emitLength = 0.1f;
    effect.m_emitter.emitAtPeriod = 5;
    // Equal bounds take the chance out of the age.
    effect.m_emitter.particleAgeMin = 2.7f;
    effect.m_emitter.particleAgeMax = 2.7f;
    ParticleSystemInstance instance;
    effect.Update(instance, 0.01f, 1.0f);
    instance.Release(nullptr);
    SetParticleHost(previous);
    const std::vector<ParticleSplinter*> splinters = LiveObjects<ParticleSplinter>();
    ASSERT_EQ(splinters.size(), 5u);
    for (ParticleSplinter* splinter : splinters)
    {
        EXPECT_EQ(std::string(splinter->GetModelName().c_str()), "shard");
        EXPECT_GE(splinter->GetScale(), 0.5f);
        EXPECT_LE(splinter->GetScale(), 1.0f);
        // Mass grows with the volume, the cube of the scale: 20 at scale 0.5, 20 x 8 = 160 at
        // scale 1.0. As the scale is random, each splinter is measured by its own.
        EXPECT_NEAR(splinter->GetMass(), 20.0f * std::pow(splinter->GetScale() / 0.5f, 3.0f), 1e-2f);
        // The age of 2.7 is cut to whole seconds; rounding would give 3.
        EXPECT_NEAR(splinter->GetDeadTimer(), 2.0f, 1e-4f);
    }
}

TEST_F(ParticleSplinterTest, WithoutTheSplinterPrototypeNothingIsMade)
{
    EXPECT_FALSE(SpawnParticleSplinter(Record("noSuchSplinter")));
    EXPECT_FALSE(SpawnParticleSplinter(Record("walker")));  // a prototype of no dummy object
    // A refused spawn must leave no half-made object behind, whether the prototype was unknown or
    // of the wrong class.
    EXPECT_TRUE(LiveObjects<DummyObject>().empty());
    EXPECT_TRUE(LiveObjects<PhysicUnit>().empty());
}

}  // namespace
