// The simple bodies: each shape's geom and mass, the family they share, and
// the operations they refuse.
#include "BodyTestSupport.h"

#include "Server/Objects/PhysicBodies/BoxyBody.h"
#include "Server/Objects/PhysicBodies/GenericBody.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/PhysicBodies/RayBody.h"
#include "Server/Objects/PhysicBodies/SphericBody.h"
#include "core/GeomBox.h"
#include "core/GeomSphere.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The mass record of a box or sphere made by hand from the library.
dMass BoxMass(double mass, double x, double y, double z)
{
    // dMassSetBoxTotal takes the total mass itself, not a density, and fills the whole record, so
    // m needs no zeroing first.
    dMass m;
    dMassSetBoxTotal(&m, mass, x, y, z);
    return m;
}

dMass SphereMass(double mass, double radius)
{
    dMass m;
    dMassSetSphereTotal(&m, mass, radius);
    return m;
}

// The centre of mass is left out of the comparison: a body whose mass and inertia match passes
// whatever its record holds there.
void ExpectMass(const dMass& expected, const dMass& actual)
{
    EXPECT_NEAR(expected.mass, actual.mass, 1e-9);
    // The inertia matrix is kept as three rows of four numbers, so the twelve entries include one
    // padding number per row, and those have to match as well.
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(expected.I[i], actual.I[i], 1e-6) << i;
}

class SimpleBodiesTest : public ::testing::Test
{
protected:
    // As a fixture member it is built before the test body runs and destroyed after it, so it
    // outlives the bodies the tests make as locals.
    test::PhysicsScope physics;
};

TEST_F(SimpleBodiesTest, ABoxIsMassedAsTheBoxItsGeomReallyIs)
{
    // The x side of 0.05 is thinner than the 0.1 the geom ends up with, and the mass has to follow
    // the geom. With 0.1 the inertia about z is 10 / 12 x (0.01 + 4) = 3.34167; with 0.05 it would
    // be 3.33542, far outside the tolerance of 1e-6.
    ModelGeomInfos records(1, test::BoxShape(CVector(0.05f, 2, 3), CVector(0, 1, 0)));
    BoxyBody body(records, 10);
    GeomTransform* first = body.GetGeom(0);
    ASSERT_NE(nullptr, first->GetInner());
    EXPECT_EQ(dBoxClass, first->GetInner()->GetClass());
    // ODE requires that a geom wrapped in a transform belongs to no space itself; the transform
    // stands in the space for it.
    EXPECT_EQ(nullptr, first->GetInner()->GetSpace());
    const CVector sides = static_cast<GeomBox*>(first->GetInner())->GetLengths();
    EXPECT_FLOAT_EQ(0.1f, sides.x);
    EXPECT_FLOAT_EQ(3.0f, sides.z);
    ExpectMass(BoxMass(10, 0.1, 2, 3), body.GetMassRecord());
    EXPECT_FLOAT_EQ(10.0f, body.GetMass());
    // The records were applied: the geom sits at the record's place.
    EXPECT_FLOAT_EQ(1.0f, test::InnerPosition(first).y);
    // A new total has to be spread over the same widened box, so the expected record again uses
    // 0.1 and not the record's 0.05.
    body.SetTotalMass(4);
    ExpectMass(BoxMass(4, 0.1, 2, 3), body.GetMassRecord());
}

TEST_F(SimpleBodiesTest, ASphereIsMassedByItsRecordsRadius)
{
    // The vector here is the place of the shape, read back as z = 2 at the end; the size of a
    // sphere comes from m_radius alone.
    ModelGeomInfo record = test::ShapeRecord(MODEL_GEOM_SPHERE, CVector(0, 0, 2));
    record.m_radius = 0.75f;
    SphericBody body(ModelGeomInfos(1, record), 3);
    ASSERT_NE(nullptr, body.GetGeom(0)->GetInner());
    EXPECT_FLOAT_EQ(0.75f, static_cast<GeomSphere*>(body.GetGeom(0)->GetInner())->GetRadius());
    ExpectMass(SphereMass(3, 0.75), body.GetMassRecord());
    EXPECT_FLOAT_EQ(2.0f, test::InnerPosition(body.GetGeom(0)).z);
}

TEST_F(SimpleBodiesTest, AGenericBodyIsASphereAroundItsFirstGeom)
{
    // With no geoms to measure, the body falls back on a sphere of radius 1.
    GenericBody empty(5);
    EXPECT_EQ(0, empty.GetGeomCount());
    ExpectMass(SphereMass(5, 1), empty.GetMassRecord());

    GenericBody body(1);
    ModelGeomInfos records(1, test::BoxShape(CVector(4, 1, 2)));
    records.push_back(test::BoxShape(CVector(20, 20, 20)));  // only the first counts
    body.CreateGeoms(records);
    // The mass is set once the geoms exist, so that the radius comes from them. The first box has
    // a longest side of 4 and the expected radius is 2, giving 0.4 x 8 x 2 x 2 = 12.8 on the
    // diagonal.
    body.SetTotalMass(8);
    ExpectMass(SphereMass(8, 2), body.GetMassRecord());
}

TEST_F(SimpleBodiesTest, ARayWeighsAUnitSphereAndRefusesAnyOtherMass)
{
    // Two very different lengths show that the mass record does not depend on how long the ray is.
    for (float length : {1.0f, 250.0f})
    {
        RayBody body(length);
        ASSERT_NE(nullptr, body.GetGeom(0)->GetInner());
        EXPECT_EQ(dRayClass, body.GetGeom(0)->GetInner()->GetClass());
        EXPECT_FLOAT_EQ(length, static_cast<GeomRay*>(body.GetGeom(0)->GetInner())->GetLength());
        EXPECT_EQ(&OnGeomMoved, OdeLayer::dGeomGetMovedCallback(body.GetGeom(0)->GetInner()->GetGeom()));
        ExpectMass(SphereMass(1, 1), body.GetMassRecord());
        // A new recorder for each length keeps the assert of the first pass from satisfying the
        // check in the second.
        test::AssertRecorder asserts;
        body.SetTotalMass(50);
        EXPECT_TRUE(asserts.Saw("0"));
        // The refusal has to leave the record untouched: mass 1 and inertia 0.4, not 50 and 20.
        ExpectMass(SphereMass(1, 1), body.GetMassRecord());
    }
}

TEST_F(SimpleBodiesTest, EverySimpleBodyIsOfTheSimpleFamily)
{
    ModelGeomInfos box(1, test::BoxShape(CVector(1, 1, 1)));
    ModelGeomInfo sphere = test::ShapeRecord(MODEL_GEOM_SPHERE);
    sphere.m_radius = 1;
    // The conversions to SimplePhysicBody already prove the C++ inheritance when this compiles;
    // the loop below checks the run-time class objects, which are separate from it.
    std::unique_ptr<SimplePhysicBody> bodies[] = {
        std::unique_ptr<SimplePhysicBody>(new BoxyBody(box, 1)),
        std::unique_ptr<SimplePhysicBody>(new SphericBody(ModelGeomInfos(1, sphere), 1)),
        std::unique_ptr<SimplePhysicBody>(new GenericBody(1)),
        std::unique_ptr<SimplePhysicBody>(new RayBody(1000)),
    };
    for (auto& body : bodies)
    {
        EXPECT_EQ(SimplePhysicBody::GetStaticClass(), body->GetFamilyClass()) << body->GetClassName();
        EXPECT_TRUE(body->IsKindOf(PhysicBody::GetStaticClass()));
    }
}

TEST_F(SimpleBodiesTest, ARayOnItsOwnHasTheDefaultBodysModelAndRecord)
{
    // A prototype names its ray body for its model; made directly, the body
    // keeps the default construction's.
    RayBody ray(10);
    EXPECT_STREQ("BOX", ray.GetModelName().c_str());
    ASSERT_EQ(1u, ray.GetGeomInfos().size());
    // The record names no shape although the geom is a ray, so a ray body's shape has to be read
    // from its geom and not from its records.
    EXPECT_EQ(MODEL_GEOM_NONE, ray.GetGeomInfos().front().m_kind);
    ASSERT_EQ(1, ray.GetGeomCount());
    EXPECT_EQ(dRayClass, dGeomGetClass(ray.GetGeom(0)->GetInner()->GetGeom()));
}

TEST_F(SimpleBodiesTest, TheRefusedWaysOfMakingABodyAssert)
{
    // The classes are registered first because New is asked for them by name below.
    PhysicBody::RegisterClasses();
    ModelGeomInfos box(1, test::BoxShape(CVector(1, 1, 1)));
    BoxyBody boxy(box, 1);
    SphericBody spheric(box, 1);
    GenericBody generic(1);
    RayBody ray(10);
    PhysicBody* made[] = {&boxy, &spheric, &generic, &ray};
    for (PhysicBody* body : made)
    {
        test::AssertRecorder asserts;
        EXPECT_EQ(nullptr, body->Clone());
        EXPECT_EQ(nullptr, g_Kernel->New(body->GetClassName()));
        // One assert belongs to Clone and one to New. The recorder lives for one body, so a class
        // that refused just one of the two would show a count of 1.
        EXPECT_EQ(2u, asserts.expressions().size()) << body->GetClassName();
        EXPECT_TRUE(asserts.Saw("0"));
    }
    // This recorder starts after the loop, so it counts just the four constructions below: two
    // default ones and two copies, one assert each.
    test::AssertRecorder asserts;
    BoxyBody defaultBox;
    SphericBody copied(spheric);
    GenericBody defaultGeneric;
    RayBody copiedRay(ray);
    EXPECT_EQ(4u, asserts.expressions().size());
    // Still whole bodies of the default construction.
    EXPECT_EQ(1, defaultBox.GetGeomCount());
    // A refused copy ends up with the default model name, the same one a directly made ray has.
    EXPECT_STREQ("BOX", copied.GetModelName().c_str());
}

}  // namespace
