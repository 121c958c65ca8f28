// Geometry records from models built in the test, the approach to a target,
// cone directions, plane projection, the hit-speed measure and the node
// animation time.
#include "ModelSceneSupport.h"

#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "core/Random.h"
#include "core/Timer.h"
#include "models/AnimatedModelInstance.h"
#include "scene/SgAnimatedModelNode.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using test::ModelSceneTest;

// The size is read by kind: kind 0 is a box with three sides, kind 1 a sphere with its radius in
// x, and kind 2 a cylinder with its radius in x and its length in y. A position or rotation left
// out means the origin and a default quaternion.
CollisionPrimitive Primitive(int kind, const CVector& size, const CVector& position = CVector(0, 0, 0),
                             const Quaternion& rotation = Quaternion())
{
    CollisionPrimitive primitive;
    primitive.kind = kind;
    primitive.size = size;
    primitive.position = position;
    primitive.rotation = rotation;
    return primitive;
}

// The tolerance is absolute, 1e-5 for each component, which suits the small values used here. The
// checks do not abort, so one call can report all three components.
void ExpectVector(const CVector& expected, const CVector& actual, const std::string& what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-5) << what;
}

// The records outlive a single build within a test, so a second build in the same test also shows
// that the earlier result is replaced and not added to.
class GeomInfosTest : public ModelSceneTest
{
protected:
    GeomInfosTest() : ModelSceneTest(false) {}

    ModelGeomInfos records;
};

TEST_F(GeomInfosTest, AModelWithoutShapesBecomesItsBoundingBox)
{
    AnimatedModel& model = AddModel("crate");
    model.m_boxMin = CVector(-1, 0, -2);
    model.m_boxMax = CVector(3, 2, 2);
    // Four stale records are put in first. The build has to leave exactly one, so code that only
    // appended would end with five.
    records.resize(4);  // what was there goes
    // The mesh is permitted here, but the model has neither mesh nor primitives, so its bounds are
    // used. Sizes are max minus min, (3+1, 2-0, 2+2) = (4, 2, 4), and the position is the
    // midpoint, (1, 1, 0).
    EXPECT_TRUE(BuildPhysicGeomInfos(0, records, true));
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(MODEL_GEOM_BOX, records[0].m_kind);
    ExpectVector(CVector(4, 2, 4), records[0].m_sizes, "sizes");
    ExpectVector(CVector(1, 1, 0), records[0].m_position, "centre");
}

TEST_F(GeomInfosTest, NoItemIsATenthOfAUnitBoxAtTheOrigin)
{
    test::KernelLog log;
    // Index -1 means that there is no item. This is an ordinary request: it succeeds with the
    // small default box and must log nothing, unlike an item whose model is missing.
    EXPECT_TRUE(BuildPhysicGeomInfos(-1, records, false));
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(MODEL_GEOM_BOX, records[0].m_kind);
    ExpectVector(CVector(0.1f, 0.1f, 0.1f), records[0].m_sizes, "sizes");
    ExpectVector(CVector(0, 0, 0), records[0].m_position, "position");
    EXPECT_TRUE(log.Since().empty());
}

TEST_F(GeomInfosTest, AnItemWithoutAModelIsLoggedAndTakenAsNoItem)
{
    models.AddItem("", "ghost");  // an item, but no model behind it
    test::KernelLog log;
    // The build still returns true although the model is missing. A caller learns of it from the
    // log only, since the record equals the one for index -1.
    EXPECT_TRUE(BuildPhysicGeomInfos(0, records, true));
    EXPECT_TRUE(log.Contains("model item 0 ('ghost') has no model object"));
    ASSERT_EQ(1u, records.size());
    ExpectVector(CVector(0.1f, 0.1f, 0.1f), records[0].m_sizes, "sizes");
}

TEST_F(GeomInfosTest, TheMeshComesFirstWithItsIndicesWidened)
{
    AnimatedModel& model = AddModel("tank");
    model.m_collisionVertices = {CVector(0, 0, 0), CVector(1, 0, 0), CVector(0, 1, 0), CVector(0, 0, 1)};
    // 40000 reads negative if taken as a signed 16-bit number.
    model.m_collisionTriangles = {CollisionTriangle{{0, 1, 2}}, CollisionTriangle{{3, 2, 40000}}};
    // The primitives follow the mesh in their stored order, so the box becomes record 1 and the
    // sphere record 2.
    model.m_collisionPrimitives = {Primitive(0, CVector(1, 2, 3), CVector(0, 1, 0)),
                                   Primitive(1, CVector(0.75f, 0, 0), CVector(2, 0, 0))};
    // The count covers primitives alone. The mesh adds a third record to the build but does not
    // show up here.
    EXPECT_EQ(2, GetCollisionPrimitiveCount(&model));
    EXPECT_EQ(0, GetCollisionPrimitiveCount(nullptr));

    EXPECT_TRUE(BuildPhysicGeomInfos(0, records, true));
    ASSERT_EQ(3u, records.size());
    // This reference points into the vector, so it must not be used after the next build refills
    // the records.
    const ModelGeomInfo& mesh = records[0];
    EXPECT_EQ(MODEL_GEOM_TRIMESH, mesh.m_kind);
    // The vertex count is in vertices while the data holds three floats for each, so 4 goes with
    // 12 floats. The index count is in single indices, 2 triangles times 3.
    EXPECT_EQ(4, mesh.m_vertexCount);
    EXPECT_EQ(6, mesh.m_indexCount);
    ASSERT_TRUE(mesh.m_vertices && mesh.m_indices);
    EXPECT_EQ((std::vector<float, KernelAllocator<float>>{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}),
              mesh.m_vertices->m_data);
    // The last index lies far beyond the four vertices. It is there to show that values above
    // 32767 arrive unchanged in the 32-bit array.
    EXPECT_EQ((std::vector<int32_t, KernelAllocator<int32_t>>{0, 1, 2, 3, 2, 40000}), mesh.m_indices->m_data);
    ExpectVector(CVector(0, 0, 0), mesh.m_position, "mesh position");

    EXPECT_EQ(MODEL_GEOM_BOX, records[1].m_kind);
    ExpectVector(CVector(1, 2, 3), records[1].m_sizes, "box sizes");
    ExpectVector(CVector(0, 1, 0), records[1].m_position, "box position");
    EXPECT_EQ(MODEL_GEOM_SPHERE, records[2].m_kind);
    EXPECT_FLOAT_EQ(0.75f, records[2].m_radius);

    // Without the permission the mesh stays out.
    EXPECT_TRUE(BuildPhysicGeomInfos(0, records, false));
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(MODEL_GEOM_BOX, records[0].m_kind);
}

TEST_F(GeomInfosTest, ACylinderTakesAQuarterTurnAboutX)
{
    AnimatedModel& model = AddModel("pipe");
    Quaternion yaw;
    yaw.FromAxisAngle(CVector(0, 1, 0), 1.5707964f);
    model.m_collisionPrimitives = {Primitive(2, CVector(0.5f, 3, 0)), Primitive(2, CVector(0.5f, 3, 0), CVector(1, 2, 3), yaw)};
    EXPECT_TRUE(BuildPhysicGeomInfos(0, records, false));
    ASSERT_EQ(2u, records.size());
    // A quaternion holds the sine and cosine of half its angle, so a quarter turn of 90 degrees
    // uses 45 degrees, or 0.7853982 radians.
    const float s = std::sin(0.7853982f), c = std::cos(0.7853982f);
    const Quaternion quarter(s, 0, 0, c);
    // Quaternion products depend on their order: the primitive's own rotation stands on the left
    // and the quarter turn on the right. The first cylinder has no rotation of its own, so the
    // quarter turn alone remains.
    const Quaternion expected[2] = {quarter, yaw * quarter};
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(MODEL_GEOM_CCYLINDER, records[i].m_kind);
        EXPECT_FLOAT_EQ(0.5f, records[i].m_radius);
        // The length goes to y of the sizes and the radius to its own field, so x and z stay zero.
        ExpectVector(CVector(0, 3, 0), records[i].m_sizes, "sizes");
        EXPECT_NEAR(expected[i].x, records[i].m_rotation.x, 1e-6);
        EXPECT_NEAR(expected[i].y, records[i].m_rotation.y, 1e-6);
        EXPECT_NEAR(expected[i].z, records[i].m_rotation.z, 1e-6);
        EXPECT_NEAR(expected[i].w, records[i].m_rotation.w, 1e-6);
    }
    ExpectVector(CVector(1, 2, 3), records[1].m_position, "position");
}

TEST_F(GeomInfosTest, EachZeroSizeIsLoggedAndRepaired)
{
    // What counts as zero differs by kind. A box is repaired when all its sides are tiny, so (0,
    // 0, 0.005) is replaced but (0.1, 0, 0) is kept. A sphere looks at x alone, so (0, 4, 4) is
    // replaced. A cylinder needs both radius and length, and if either is zero both become 0.5,
    // even a good radius of 1. An unknown kind such as 7 still yields one record, of kind NONE,
    // without a warning.
    struct Case
    {
        CollisionPrimitive primitive;
        const char* warning;  // null: none
        int kind;
        CVector sizes;
        float radius;
    } cases[] = {
        {Primitive(0, CVector(0, 0, 0.005f)),
         "Warning: size of box in model 'wreck' is zero. Setting to ( 0.5, 0.5, 0.5 )", MODEL_GEOM_BOX,
         CVector(0.5f, 0.5f, 0.5f), 0},
        {Primitive(1, CVector(0, 4, 4)), "Warning: size of sphere in model 'wreck' is zero. Setting to 0.5",
         MODEL_GEOM_SPHERE, CVector(0, 0, 0), 0.5f},
        {Primitive(2, CVector(0, 2, 0)),
         "Warning: sizes of cyliner in model 'wreck' are invalid. Setting to ( 0.5, 0.5 )", MODEL_GEOM_CCYLINDER,
         CVector(0, 0.5f, 0), 0.5f},
        {Primitive(2, CVector(1, 0, 0)),
         "Warning: sizes of cyliner in model 'wreck' are invalid. Setting to ( 0.5, 0.5 )", MODEL_GEOM_CCYLINDER,
         CVector(0, 0.5f, 0), 0.5f},
        {Primitive(0, CVector(0.1f, 0, 0)), nullptr, MODEL_GEOM_BOX, CVector(0.1f, 0, 0), 0},
        {Primitive(7, CVector(1, 1, 1)), nullptr, MODEL_GEOM_NONE, CVector(0, 0, 0), 0},
    };
    AnimatedModel& model = AddModel("wreck");
    for (const Case& c : cases)
    {
        model.m_collisionPrimitives = {c.primitive};
        // The log is created inside the loop so that each case is judged by its own build and not
        // by a warning from an earlier one.
        test::KernelLog log;
        BuildPhysicGeomInfos(0, records, false);
        ASSERT_EQ(1u, records.size());
        // The label names the failing case: its warning text, or the primitive's kind where no
        // warning is expected.
        std::string what = c.warning ? c.warning : "kind " + std::to_string(c.primitive.kind);
        if (c.warning)
            EXPECT_TRUE(log.Contains(c.warning)) << what;
        else
            EXPECT_FALSE(log.Contains("Warning:")) << what;
        EXPECT_EQ(c.kind, records[0].m_kind) << what;
        ExpectVector(c.sizes, records[0].m_sizes, what);
        EXPECT_FLOAT_EQ(c.radius, records[0].m_radius) << what;
    }
}

TEST_F(GeomInfosTest, ByNameTheLookupIgnoresCase)
{
    AddModel("box01").m_collisionPrimitives = {Primitive(1, CVector(2, 0, 0))};
    // The stored name is in lower case and the request in upper case. Getting the sphere back, and
    // not the default box, proves that the item was found.
    EXPECT_TRUE(BuildPhysicGeomInfosByName("BOX01", records, false));
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(MODEL_GEOM_SPHERE, records[0].m_kind);
    test::KernelLog log;
    // An unknown name is no failure: the call returns true and gives the same 0.1 box as index -1.
    EXPECT_TRUE(BuildPhysicGeomInfosByName("nothing", records, false));
    ASSERT_EQ(1u, records.size());
    ExpectVector(CVector(0.1f, 0.1f, 0.1f), records[0].m_sizes, "unknown name");
}

TEST_F(GeomInfosTest, CopiesShareTheMeshAndTheLastReleaseFreesIt)
{
    AnimatedModel& model = AddModel("hull");
    model.m_collisionVertices.assign(300, CVector(1, 2, 3));
    model.m_collisionTriangles.assign(100, CollisionTriangle{{0, 1, 2}});
    // The reading is taken after the model has its vertices and triangles, so the comparison at
    // the end covers only what the build and its copies allocate.
    size_t before = g_Kernel->GetMemoryUsed();
    {
        // This vector is local, unlike the fixture's, because it has to be destroyed before memory
        // is measured again.
        ModelGeomInfos built;
        BuildPhysicGeomInfos(0, built, true);
        ASSERT_EQ(1u, built.size());
        // Raw pointers do not add to the reference count, so the counts below come from the
        // records alone.
        GeomVertexArray* vertices = built[0].m_vertices.get();
        GeomIndexArray* indices = built[0].m_indices.get();
        EXPECT_EQ(1, vertices->GetRefCount());

        // Copying the vector copies its references, not the arrays: the addresses stay equal and
        // each count rises from 1 to 2.
        ModelGeomInfos copy = built;
        EXPECT_EQ(vertices, copy[0].m_vertices.get());
        EXPECT_EQ(indices, copy[0].m_indices.get());
        EXPECT_EQ(2, vertices->GetRefCount());
        EXPECT_EQ(2, indices->GetRefCount());

        // Dropping the first vector leaves one reference, so the raw pointer is still valid for
        // the next check. The 300 vertices give 900 floats, and the last, at 899, is the z of (1,
        // 2, 3).
        built.clear();
        EXPECT_EQ(1, vertices->GetRefCount());
        EXPECT_EQ(900u, copy[0].m_vertices->m_data.size());
        EXPECT_EQ(3.0f, copy[0].m_vertices->m_data[899]);

        // This releases the last references and frees both arrays. The raw pointers dangle from
        // here on, so the checks go through the record.
        copy[0].Reset();
        EXPECT_EQ(MODEL_GEOM_NONE, copy[0].m_kind);
        EXPECT_FALSE(copy[0].m_vertices);
        EXPECT_FALSE(copy[0].m_indices);
        EXPECT_EQ(0, copy[0].m_vertexCount);
        EXPECT_EQ(0, copy[0].m_indexCount);
    }
    EXPECT_EQ(before, g_Kernel->GetMemoryUsed());
}

TEST(ModelGeomInfoTest, ResetRestoresEveryDefault)
{
    ModelGeomInfo record;
    record.m_kind = MODEL_GEOM_SPHERE;
    record.m_position = CVector(1, 2, 3);
    // The arguments are x, y, z, w, so this sets x to 1 and w to 0. Both must change for the reset
    // to give the identity rotation.
    record.m_rotation = Quaternion(1, 0, 0, 0);
    record.m_sizes = CVector(4, 5, 6);
    record.m_radius = 7;
    // The extra reference keeps the array alive through the reset, so that its count can still be
    // read afterwards: 2 with the record, 1 without it.
    ref_ptr<GeomVertexArray> held(new GeomVertexArray);
    record.m_vertices = held;
    record.m_vertexCount = 9;
    record.m_indexCount = 12;
    EXPECT_EQ(2, held->GetRefCount());
    record.Reset();
    EXPECT_EQ(1, held->GetRefCount());
    EXPECT_EQ(MODEL_GEOM_NONE, record.m_kind);
    ExpectVector(CVector(0, 0, 0), record.m_position, "position");
    EXPECT_EQ(1.0f, record.m_rotation.w);
    EXPECT_EQ(0.0f, record.m_rotation.x);
    ExpectVector(CVector(0, 0, 0), record.m_sizes, "sizes");
    EXPECT_EQ(0.0f, record.m_radius);
    EXPECT_EQ(0, record.m_vertexCount);
    EXPECT_EQ(0, record.m_indexCount);
}

// ---- the approach to a target

struct TurnCase
{
    // The first six values are the inputs of one step; the value, the new speed and the flag are
    // the results expected from it.
    float target, current, speed, acceleration, maxSpeed, dt;
    float value, newSpeed;
    bool reached;
    const char* why;
};

TEST(TurnAngleTowardsTest, OneStepTowardTheTarget)
{
    // Moves follow constant acceleration. From rest with acceleration 1 for 1 second the speed
    // reaches 1 and the way is the mean speed times time, 0.5. Braking from 10 to a maximum of 4
    // at rate 2 takes 3 seconds and covers 21; the 2 seconds left at speed 4 add 8, which gives
    // 29. Where no move is possible the value stays at the current one and the speed becomes 0.
    const TurnCase cases[] = {
        {10, 0, 0, 1, 100, 1, 0.5f, 1, false, "accelerating from rest"},
        {-10, 0, 0, 1, 100, 1, -0.5f, -1, false, "the same backwards"},
        {10.005f, 10, 3, 1, 100, 1, 10.005f, 0, true, "close enough snaps"},
        {10, 0, 5, 0.0005f, 100, 1, 0, 0, false, "no acceleration: no move"},
        {10, 0, 5, 1, 0.0005f, 1, 0, 0, false, "no speed: no move"},
        {100, 0, 10, 2, 4, 1, 9, 8, false, "above the maximum: braked"},
        {100, 0, 10, 2, 4, 5, 29, 4, false, "braked to the maximum, then cruising"},
        {1, 0, 0, 10, 100, 10, 1, 0, true, "a long step ends on the target"},
    };
    for (const TurnCase& c : cases)
    {
        // No case expects -99, so an output that the call fails to write shows up as a mismatch.
        float value = -99, speed = -99;
        bool reached =
            TurnAngleTowards(value, speed, c.dt, c.target, c.current, c.speed, c.acceleration, c.maxSpeed);
        EXPECT_EQ(c.reached, reached) << c.why;
        EXPECT_NEAR(c.value, value, 1e-4) << c.why;
        EXPECT_NEAR(c.newSpeed, speed, 1e-4) << c.why;
    }
}

// Maps one draw linearly onto the range, so each call advances the engine's random sequence by
// one.
float Uniform(float lo, float hi)
{
    return lo + (hi - lo) * float(EngineRand()) / float(ENGINE_RAND_MAX);
}

TEST(TurnAngleTowardsTest, ASweepNeverRestsPastTheTargetNorOutrunsItsLimit)
{
    // A fixed seed makes the 400 runs repeatable, so a run number in a failure message leads back
    // to the same inputs.
    EngineSrand(20261216);
    for (int run = 0; run < 400; ++run)
    {
        // Declarators are evaluated from left to right, so the order of draws is fixed. Reordering
        // these variables would change every run.
        float target = Uniform(-50, 50), x = Uniform(-50, 50), v = Uniform(-20, 20);
        float a = Uniform(0.1f, 10), m = Uniform(0.5f, 15), dt = Uniform(0.01f, 0.5f);
        // A start above the maximum is braked gradually, so the speed may not exceed the larger of
        // the two. With a start of 20 and a maximum of 5 the limit is 20 for the whole run; the
        // small addition allows for rounding.
        float limit = std::max(m, std::fabs(v)) + 1e-3f;
        bool reached = false;
        // The step limit turns a motion that never arrives into a failed check below instead of an
        // endless loop.
        for (int step = 0; step < 40000 && !reached; ++step)
        {
            float value = 0, speed = 0;
            reached = TurnAngleTowards(value, speed, dt, target, x, v, a, m);
            ASSERT_TRUE(std::isfinite(value) && std::isfinite(speed)) << run;
            ASSERT_LE(std::fabs(speed), limit) << run << " step " << step;
            if (!reached && speed == 0)
            {
                // The product is positive only while the value is on the same side of the target
                // as the step's start. With target 10 and start 4, resting at 9 gives (-1)(-6) =
                // 6, but 11 gives (1)(-6) = -6. Passing the target while still moving is allowed.
                ASSERT_GT((value - target) * (x - target), 0) << run << " rests past the target";
            }
            x = value;
            v = speed;
        }
        EXPECT_TRUE(reached) << run;
        // Equality is exact on purpose: arriving must set the value to the target itself, not
        // merely near it.
        EXPECT_EQ(target, x) << run;
    }
}

// ---- directions and planes

// The angle between two directions.
float AngleBetween(const CVector& a, const CVector& b)
{
    // The arctangent of cross length over dot stays accurate for tiny angles, where an arc cosine
    // loses precision, and it needs no unit vectors.
    return std::atan2(CrossProduct(a, b).Length(), DotProduct(a, b));
}

TEST(RandomDirectionInConeTest, EveryDirectionLiesInTheConeAllAroundIt)
{
    // The set covers both ends of the z axis, a direction just off its negative end, other axes
    // and a slanted one, so a basis that degenerates near one axis would be noticed.
    const CVector directions[] = {CVector(0, 0, 1), CVector(1, 0, 0), CVector(0, -1, 0),
                                  CVector(1, 2, 3).GetNormalized(), CVector(0, 0, -1), CVector(0, 0.001f, -1)};
    EngineSrand(5);
    for (const CVector& direction : directions)
    {
        // Two directions across the cone's axis to sort the azimuths by.
        CVector side = std::fabs(direction.y) < 0.9f ? CVector(0, 1, 0) : CVector(1, 0, 0);
        // The side vector must not be parallel to the direction, or the cross product would be
        // zero and have no direction. That is why directions close to the y axis use the x axis
        // instead.
        CVector u = CrossProduct(side, direction).GetNormalized();
        CVector w = CrossProduct(direction, u).GetNormalized();
        int quadrants[4] = {0, 0, 0, 0};
        for (int i = 0; i < 500; ++i)
        {
            CVector out;
            RandomDirectionInCone(out, direction, 0.4f);
            ASSERT_NEAR(1.0f, out.Length(), 1e-4);
            ASSERT_LE(AngleBetween(direction, out), 0.4f + 2e-3f) << direction.x << " " << direction.z;
            float du = DotProduct(out, u), dw = DotProduct(out, w);
            // A negative first component adds 1 and a negative second adds 2, so the four sign
            // pairs map to 0 to 3; both negative gives 3.
            ++quadrants[(du >= 0 ? 0 : 1) + (dw >= 0 ? 0 : 2)];
        }
        // An even spread would put about 125 of the 500 draws in each quadrant. The bound of 50
        // leaves room for chance but catches a cone filled on one side only.
        for (int count : quadrants)
            EXPECT_GT(count, 50) << direction.x << " " << direction.y << " " << direction.z;
    }
}

TEST(RandomDirectionInConeTest, TwoDrawsACallAndNoSpreadWithoutAngle)
{
    EngineSrand(11);
    EngineRand();
    EngineRand();
    // Two draws are thrown away and the third is kept. After reseeding, the call must use up
    // exactly two for the next draw to match, even when the angle is zero.
    int third = EngineRand();
    EngineSrand(11);
    CVector out;
    RandomDirectionInCone(out, CVector(0, 1, 0), 0);
    EXPECT_EQ(third, EngineRand());
    EXPECT_NEAR(0, out.x, 1e-5);
    EXPECT_NEAR(1, out.y, 1e-5);
    EXPECT_NEAR(0, out.z, 1e-5);
    // A negative half angle spreads as its size.
    for (int i = 0; i < 50; ++i)
        EXPECT_LE(AngleBetween(CVector(0, 0, 1), RandomDirectionInCone(out, CVector(0, 0, 1), -0.3f)), 0.3f + 1e-4f);
}

TEST(ProjectOntoPlaneTest, TheNormalPartGoesUnlessItIsTiny)
{
    // The result is the vector minus the normal times their dot product. A dot product as small as
    // 0.0005 leaves the vector untouched. In the last case the normal has length 2, so the dot
    // product is 2 and y becomes 1 - 2 * 2 = -3.
    struct Case
    {
        CVector normal, vector, expected;
    } cases[] = {
        {CVector(0, 1, 0), CVector(1, 2, 3), CVector(1, 0, 3)},
        {CVector(0, 1, 0), CVector(1, 0.0005f, 3), CVector(1, 0.0005f, 3)},
        {CVector(1, 0, 0), CVector(-2, 5, 1), CVector(0, 5, 1)},
        {CVector(0, 2, 0), CVector(0, 1, 0), CVector(0, -3, 0)},  // not normalised here
    };
    for (const Case& c : cases)
    {
        CVector out(9, 9, 9);
        // The function returns its own output argument, so a call can be used directly inside an
        // expression.
        EXPECT_EQ(&out, &ProjectOntoPlane(out, c.normal, c.vector));
        ExpectVector(c.expected, out, "projection");
    }
}

TEST(ApproachSpeedExcessTest, OnlyTheSpeedAboveTheMinimumCountsSquared)
{
    // The speed along the second vector counts without its sign. The minimum of 40 is scaled by
    // 0.2777778 to about 11.11, so 20 leaves 8.89 and gives about 79, while 11.1 falls just short
    // and gives 0. Motion across the vector gives 0 however fast it is.
    struct Case
    {
        CVector a, b;
        float expected;
    } cases[] = {
        {CVector(20, 0, 0), CVector(1, 0, 0), (20 - 40 * 0.2777778f) * (20 - 40 * 0.2777778f)},
        {CVector(-20, 0, 0), CVector(1, 0, 0), (20 - 40 * 0.2777778f) * (20 - 40 * 0.2777778f)},
        {CVector(11.1f, 0, 0), CVector(1, 0, 0), 0},
        {CVector(30, 30, 0), CVector(0, 0, 1), 0},
    };
    ConsoleVar& minimum = g_Kernel->GetClient()->ai_min_hit_velocity;
    // The table is worked out for a minimum of 40, so the test stops here if the setting has
    // another value.
    ASSERT_FLOAT_EQ(40.0f, minimum.GetFloat());
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, ApproachSpeedExcess(c.a, c.b), 1e-3);
    // 36 scales to 10, so a speed of 20 leaves 10 and gives 100. This shows that the setting is
    // read at each call.
    minimum.SetFloat(36, true);
    EXPECT_NEAR(100.0f, ApproachSpeedExcess(CVector(20, 0, 0), CVector(1, 0, 0)), 1e-3);
    // The setting belongs to the kernel and outlives this test, so it is put back for the tests
    // that follow.
    minimum.SetFloat(40, true);
}

// ---- node animation time

class NodeAnimTimeTest : public ModelSceneTest
{
protected:
    NodeAnimTimeTest() : ModelSceneTest(false)
    {
        AddModel("walker");
        // With 40 ticks a frame and the state at frame 3, the node's time starts at 120. Both
        // tests rely on that number.
        sequence.ticksPerFrame = 40;
        state.m_sequence = &sequence;
        state.m_frame = 3;
        node = new SgAnimatedModelNode;
        int32_t item = 0;
        node->SetPropertyRaw(SGNODE_PROP_ITEM_ID, &item);
        // The property takes a pointer-sized word holding the state's address, so the node reads
        // the fixture's own state and later changes to it take effect.
        intptr_t word = reinterpret_cast<intptr_t>(&state);
        node->SetPropertyRaw(1, &word);
    }
    // The body runs before the members are destroyed, so the node goes while the state it points
    // to still exists.
    ~NodeAnimTimeTest() override { delete node; }

    ModelSequence sequence;
    AnimatedModelInstance state;
    SgAnimatedModelNode* node = nullptr;
};

TEST_F(NodeAnimTimeTest, TheTimeIsTheFrameTimesItsDuration)
{
    EXPECT_EQ(120, GetNodeAnimTime(node));
    EXPECT_EQ(0, GetNodeAnimTime(nullptr));
    // Each missing link gives 0 instead of a crash: no node, a state without a sequence and,
    // below, a node that was never given a state.
    state.m_sequence = nullptr;
    EXPECT_EQ(0, GetNodeAnimTime(node));
    SgAnimatedModelNode bare;
    EXPECT_EQ(0, GetNodeAnimTime(&bare));
}

TEST_F(NodeAnimTimeTest, OnlyALaterTimeAdvancesTheNodeThroughItsServer)
{
    Timer* timer = g_Kernel->GetTimer();
    // The timer is shared through the kernel, so its value is saved here and restored at the end.
    const uint32_t savedFrameTime = timer->m_frameTime;
    timer->m_frameTime = 5150;
    // The node stands at 120, so 100 is earlier and 120 is no change. Neither may reach the server
    // or touch the update stamp, which keeps its initial -1000.
    SetNodeAnimTime(node, 100);
    SetNodeAnimTime(node, 120);
    EXPECT_TRUE(models.updates.empty());
    EXPECT_EQ(-1000, node->m_lastUpdateTime);

    SetNodeAnimTime(node, 200);
    ASSERT_EQ(1u, models.updates.size());
    EXPECT_EQ(0, models.updates[0].item);
    EXPECT_EQ(node, models.updates[0].node);
    // The server receives the difference, 200 - 120 = 80, and not the absolute time. The node is
    // stamped with the timer's frame time.
    EXPECT_EQ(80, models.updates[0].elapsed);
    EXPECT_EQ(5150, node->m_lastUpdateTime);

    // A node without item is not advanced.
    int32_t none = -1;
    node->SetPropertyRaw(SGNODE_PROP_ITEM_ID, &none);
    // 400 is later than the times before it, so only the missing item can keep the number of
    // updates at 1.
    SetNodeAnimTime(node, 400);
    EXPECT_EQ(1u, models.updates.size());
    timer->m_frameTime = savedFrameTime;
}

}  // namespace
