/*
 * Tests the ray wrapper against a real box in the physics library: how it is created, how length
 * and direction decide a hit, and that turning it leaves its start in place. The fixture owns the
 * space, the box and the wrapper, and Hits runs the library's own collision test on the pair. A
 * last test confirms that the library takes its memory from the kernel.
 */
#include "core/GeomRay.h"
#include "core/Kernel.h"
#include "core/clazz.h"
#include "ode/OdeLayer.h"

#include <gtest/gtest.h>

namespace {

// A box of side 2 centred at (0, 0, 5) and a ray from the origin.
class GeomRayInSpace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        space = dHashSpaceCreate(nullptr);
        box = dCreateBox(space, 2, 2, 2);
        dGeomSetPosition(box, 0, 0, 5);
        ray = CreateGeomRay(space, nullptr, 10);
        ASSERT_NE(ray, nullptr);
        dGeomSetPosition(ray->GetGeom(), 0, 0, 0);
    }
    void TearDown() override
    {
        // The geoms go before the space, because destroying a space also destroys what is still in
        // it, and the wrapper would then free its geom a second time.
        delete ray;
        dGeomDestroy(box);
        dSpaceDestroy(space);
    }
    int Hits(dContactGeom* contact)
    {
        // Asks for at most one contact, so the result is 0 or 1.
        return dCollide(ray->GetGeom(), box, 1, contact, sizeof(dContactGeom));
    }

    dSpaceID space = nullptr;
    dGeomID box = nullptr;
    GeomRay* ray = nullptr;
};

TEST_F(GeomRayInSpace, IsCreatedInTheSpaceWithItsBitsAndNoCells)
{
    EXPECT_EQ(dGeomGetClass(ray->GetGeom()), dRayClass);
    EXPECT_EQ(dGeomGetSpace(ray->GetGeom()), space);
    EXPECT_EQ(OdeLayer::dGeomGetObject(ray->GetGeom()), nullptr);
    EXPECT_EQ(OdeLayer::dGeomGetMovedCallback(ray->GetGeom()), nullptr);
    EXPECT_EQ(dGeomGetCategoryBits(ray->GetGeom()), 0xffffu);
    EXPECT_EQ(dGeomGetCollideBits(ray->GetGeom()), 0xffffu);
    EXPECT_FLOAT_EQ(ray->GetLength(), 10.0f);
    // A maximum below the minimum is the empty rectangle: the ray lies in no cell yet.
    EXPECT_EQ(ray->GetCellRect(), (GeomCellRect{0, 0, -1, -1}));
    EXPECT_EQ(dSpaceGetNumGeoms(space), 2);
}

TEST_F(GeomRayInSpace, HitsAndMissesTheBox)
{
    dContactGeom contact;
    ray->SetDirection(CVector(0, 0, 1));
    ASSERT_EQ(Hits(&contact), 1);
    // The box reaches from z = 4 to z = 6, so the near face is 4 away, and for a ray the depth is
    // that distance.
    EXPECT_NEAR(contact.depth, 4.0, 1e-9);
    EXPECT_NEAR(contact.pos[2], 4.0, 1e-9);

    ray->SetDirection(CVector(0, 1, 0));
    EXPECT_EQ(Hits(&contact), 0);

    // Pointing at the box again, but too short to reach its near face.
    ray->SetDirection(CVector(0, 0, 1));
    ray->SetLength(3.5f);
    EXPECT_FLOAT_EQ(ray->GetLength(), 3.5f);
    EXPECT_EQ(Hits(&contact), 0);
    ray->SetLength(4.5f);
    EXPECT_EQ(Hits(&contact), 1);
}

TEST_F(GeomRayInSpace, SetDirectionKeepsTheStartPoint)
{
    // The library sets start and direction in one call, so the wrapper has to pass the current
    // start along or the ray would jump.
    dGeomSetPosition(ray->GetGeom(), 0, 3, 1);
    ray->SetDirection(CVector(0, -2, 0));
    const dReal* p = dGeomGetPosition(ray->GetGeom());
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 3);
    EXPECT_EQ(p[2], 1);
    CVector d = ray->GetDirection();
    EXPECT_NEAR(d.x, 0.0f, 1e-6f);
    // The direction comes back at unit length: -2 was given and -1 is read.
    EXPECT_NEAR(d.y, -1.0f, 1e-6f);
    EXPECT_NEAR(d.z, 0.0f, 1e-6f);
    // From (0, 3, 1) pointing at y = -inf the ray misses the box at z = 5.
    dContactGeom contact;
    EXPECT_EQ(Hits(&contact), 0);
}

void MakeAndDropASpace(size_t* whileAlive)
{
    dSpaceID space = dSimpleSpaceCreate(nullptr);
    dGeomID box = dCreateBox(space, 1, 1, 1);
    // Measured while both objects exist; a null pointer skips the reading, for the warm-up run.
    if (whileAlive)
        *whileAlive = g_Kernel->GetMemoryUsed();
    dGeomDestroy(box);
    dSpaceDestroy(space);
}

TEST(OdeMemory, ThePhysicsLibraryAllocatesFromTheKernel)
{
    // The library keeps a few caches from its first use on.
    MakeAndDropASpace(nullptr);
    // Taken after the warm-up, so the caches are already in the figure and the two readings can be
    // equal.
    size_t before = g_Kernel->GetMemoryUsed();
    size_t alive = 0;
    MakeAndDropASpace(&alive);
    EXPECT_GT(alive, before);
    EXPECT_EQ(g_Kernel->GetMemoryUsed(), before);
}

}  // namespace
