// The geometry wrappers: creators and their minimum sizes, shape accessors,
// the common operations, the moved-callback, the saved attributes and the
// proxies' own geometry operations.
#include "core/GeomBox.h"
#include "core/GeomCCylinder.h"
#include "core/GeomObject.h"
#include "core/GeomSphere.h"
#include "core/GeomTransform.h"
#include "core/GeomTriMesh.h"
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "support/FileFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The geoms reported as moved, in call order. The tests share it, so a test clears it just before
// the calls it wants to count.
std::vector<dGeomID> g_moved;

// The library calls a plain function with no context argument, which is why the record is a
// global.
void RecordMoved(dGeomID geom)
{
    g_moved.push_back(geom);
}

TEST(GeomCreators, BoxSidesAndSphereRadiiNeverGoBelowATenth)
{
    // The sides are limited one by one: 0 and 0.05 rise to 0.1 while the 2 between them is
    // untouched.
    GeomBox* box = CreateGeomBox(nullptr, CVector(0, 2, 0.05f), nullptr);
    ASSERT_NE(box, nullptr);
    CVector sides = box->GetLengths();
    EXPECT_FLOAT_EQ(sides.x, 0.1f);
    EXPECT_FLOAT_EQ(sides.y, 2.0f);
    EXPECT_FLOAT_EQ(sides.z, 0.1f);
    // The setter must apply the same minimum as the creator, also to a negative side.
    box->SetLengths(CVector(-3, 0.2f, 0.09f));
    sides = box->GetLengths();
    EXPECT_FLOAT_EQ(sides.x, 0.1f);
    EXPECT_FLOAT_EQ(sides.y, 0.2f);
    EXPECT_FLOAT_EQ(sides.z, 0.1f);
    delete box;

    // Comparisons with NaN are false and infinity is above the minimum, so a simple lower limit
    // could let either through. Both need a check of their own, and these are the cases that are
    // logged.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float given, kept;
        bool logged;
    } radii[] = {{0.05f, 0.1f, false}, {0, 0.1f, false}, {-1, 0.1f, false}, {nan, 0.1f, true},
                 {inf, 0.1f, true},    {0.1f, 0.1f, false}, {2, 2, false}};
    for (const auto& r : radii)
    {
        // Made anew for each row, so a message from an earlier radius cannot satisfy a later one.
        test::KernelLog log;
        GeomSphere* sphere = CreateGeomSphere(nullptr, nullptr, r.given);
        ASSERT_NE(sphere, nullptr);
        EXPECT_FLOAT_EQ(sphere->GetRadius(), r.kept) << r.given;
        // Moves the radius away first; otherwise the value kept from creation would hide a setter
        // that did nothing.
        sphere->SetRadius(3);
        sphere->SetRadius(r.given);
        EXPECT_FLOAT_EQ(sphere->GetRadius(), r.kept) << r.given;
        EXPECT_EQ(log.Contains("radius is not a number"), r.logged) << r.given;
        delete sphere;
    }

    // A capsule has no such minimum: a radius of 0 is kept as given.
    GeomCCylinder* capsule = CreateGeomCCylinder(nullptr, nullptr, 0, 3);
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->GetRadius(), 0.0f);
    EXPECT_FLOAT_EQ(capsule->GetLength(), 3.0f);
    delete capsule;
}

TEST(GeomCreators, EachKindIsItsLibraryClassInTheSpaceWithAllBitsAndNoCells)
{
    dSpaceID space = dSimpleSpaceCreate(nullptr);
    // With cleanup off, destroying the space leaves its geoms alone; the wrappers are their owners
    // here.
    dSpaceSetCleanup(space, 0);
    const float vertices[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int32_t indices[3] = {0, 2, 1};
    // For the mesh the two counts are vertices and indices, so one triangle is passed as 3 and 3.
    Geom* geoms[] = {CreateGeomBox(space, CVector(1, 1, 1), RecordMoved),
                     CreateGeomSphere(space, RecordMoved, 1),
                     CreateGeomCCylinder(space, RecordMoved, 1, 2),
                     CreateGeomRay(space, RecordMoved, 5),
                     CreateGeomTransform(space, RecordMoved),
                     CreateGeomTriMesh(space, vertices, 3, indices, 3, RecordMoved, -1)};
    // Must stay in the order of the array above, as the loop pairs them by position.
    const int classes[] = {dBoxClass, dSphereClass, dCapsuleClass, dRayClass, dGeomTransformClass, dTriMeshClass};
    for (size_t i = 0; i < 6; ++i)
    {
        ASSERT_NE(geoms[i], nullptr) << i;
        EXPECT_EQ(geoms[i]->GetClass(), classes[i]) << i;
        EXPECT_EQ(geoms[i]->GetSpace(), space) << i;
        EXPECT_EQ(dGeomGetCategoryBits(geoms[i]->GetGeom()), 0xFFFFu) << i;
        EXPECT_EQ(dGeomGetCollideBits(geoms[i]->GetGeom()), 0xFFFFu) << i;
        EXPECT_EQ(OdeLayer::dGeomGetMovedCallback(geoms[i]->GetGeom()), &RecordMoved) << i;
        EXPECT_EQ(geoms[i]->GetCellRect(), (GeomCellRect{0, 0, -1, -1})) << i;
    }
    EXPECT_EQ(dSpaceGetNumGeoms(space), 6);
    for (Geom* geom : geoms)
        delete geom;
    // Deleting a wrapper destroys its geom, which takes it out of the space.
    EXPECT_EQ(dSpaceGetNumGeoms(space), 0);
    dSpaceDestroy(space);
}

TEST(GeomCreators, NoWrapperMemoryMakesNoGeomAndKeepsNoMeshData)
{
    const float vertices[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int32_t indices[3] = {0, 2, 1};
    // The library keeps caches from its first use on.
    delete CreateGeomTriMesh(nullptr, vertices, 3, indices, 3, nullptr, 12);
    // A first successful round for each kind fills the caches, so the figure taken next is a fair
    // base for the comparisons.
    delete CreateGeomBox(nullptr, CVector(1, 1, 1), nullptr);
    const size_t before = g_Kernel->GetMemoryUsed();
    {
        // Fails requests of exactly the wrapper's size, so the failure hits the wrapper and not
        // the library's own geom. The scope lifts it again before the memory is compared.
        test::FailAllocationOfSize fail(sizeof(GeomBox));
        EXPECT_EQ(CreateGeomBox(nullptr, CVector(1, 1, 1), nullptr), nullptr);
        EXPECT_EQ(fail.Hits(), 1);
    }
    // The creator must give back the library geom when it has no wrapper to own it.
    EXPECT_EQ(g_Kernel->GetMemoryUsed(), before);
    {
        test::FailAllocationOfSize fail(sizeof(GeomTriMesh));
        EXPECT_EQ(CreateGeomTriMesh(nullptr, vertices, 3, indices, 3, nullptr, 12), nullptr);
        // At least one, because building a mesh makes other requests and some may happen to have
        // this size.
        EXPECT_GE(fail.Hits(), 1);
    }
    // The mesh data is separate from the geom, so both have to be released on this path.
    EXPECT_EQ(g_Kernel->GetMemoryUsed(), before);
}

// A cube of side 2 round the origin: 8 vertices, 12 outward triangles.
TEST(GeomCreators, AnEightVertexBoxMeshMeetsARayOnItsFaces)
{
    // Three coordinates to a vertex: 0 to 3 go round the face at z = -1, and 4 to 7 round the one
    // at z = 1.
    const float v[24] = {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1};
    // The winding decides which way a face points. For 0, 2, 1 the edges (2, 2, 0) and (2, 0, 0)
    // have the cross product (0, 0, -4), which points down and out of the cube.
    const int32_t t[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                           3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    GeomTriMesh* mesh = CreateGeomTriMesh(nullptr, v, 8, t, 36, nullptr, -1);
    ASSERT_NE(mesh, nullptr);
    GeomRay* ray = CreateGeomRay(nullptr, nullptr, 20);
    ASSERT_NE(ray, nullptr);
    const struct
    {
        CVector start, direction;
        int axis;
        // The coordinate expected on the given axis: a ray falling from y = 5 enters at y = 1, and
        // one rising from z = -6 at z = -1.
        float at;
    } rays[] = {{{0.2f, 5, 0.3f}, {0, -1, 0}, 1, 1},
                {{0.5f, -0.5f, -6}, {0, 0, 1}, 2, -1},
                {{8, 0.1f, 0.1f}, {-1, 0, 0}, 0, 1}};
    for (const auto& r : rays)
    {
        OdeLayer::dGeomRaySet(ray->GetGeom(), r.start.x, r.start.y, r.start.z, r.direction.x, r.direction.y,
                              r.direction.z);
        dContactGeom contacts[4];
        // Room for four contacts, since the order in which the library reports the faces is not
        // relied on.
        int n = dCollide(ray->GetGeom(), mesh->GetGeom(), 4, contacts, sizeof(dContactGeom));
        ASSERT_GE(n, 1) << r.axis;
        // The library answers every face it crosses: the nearest is the hit.
        int nearest = 0;
        for (int i = 1; i < n; ++i)
            if (contacts[i].depth < contacts[nearest].depth)
                nearest = i;
        EXPECT_NEAR(contacts[nearest].pos[r.axis], r.at, 1e-5) << r.axis;
    }
    // Beside the cube the ray meets nothing.
    OdeLayer::dGeomRaySet(ray->GetGeom(), 1.5, 5, 0, 0, -1, 0);
    dContactGeom contact;
    EXPECT_EQ(dCollide(ray->GetGeom(), mesh->GetGeom(), 1, &contact, sizeof(dContactGeom)), 0);
    delete ray;
    delete mesh;
}

TEST(GeomTransformWrapper, ASecondInnerGeomDeletesTheFirstWrapper)
{
    GeomTransform* transform = CreateGeomTransform(nullptr, nullptr);
    ASSERT_NE(transform, nullptr);
    GeomSphere* first = CreateGeomSphere(nullptr, RecordMoved, 1);
    GeomBox* second = CreateGeomBox(nullptr, CVector(1, 2, 3), RecordMoved);
    // Kept because the wrapper will be gone after the second SetGeom. From then on the id serves
    // just as a key for the lookup.
    dGeomID firstGeom = first->GetGeom();
    transform->SetGeom(first);
    // The layer drops a geom's record when the geom is destroyed.
    EXPECT_EQ(OdeLayer::dGeomGetMovedCallback(firstGeom), &RecordMoved);
    // The transform owns its inner wrapper, so replacing it deletes the first one; the lost
    // callback record is the evidence. Callers must not use or delete the old wrapper afterwards.
    transform->SetGeom(second);
    EXPECT_EQ(OdeLayer::dGeomGetMovedCallback(firstGeom), nullptr);
    EXPECT_EQ(transform->GetInner(), second);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The library's own transform must follow the wrapper, or collisions would still use the
    // destroyed geom.
    EXPECT_EQ(dGeomTransformGetGeom(transform->GetGeom()), second->GetGeom());
#pragma GCC diagnostic pop
    dGeomID secondGeom = second->GetGeom();
    // Takes the inner wrapper with it, which is why second is not deleted here.
    delete transform;
    EXPECT_EQ(OdeLayer::dGeomGetMovedCallback(secondGeom), nullptr);
}

TEST(GeomOperations, QuaternionsCrossInTheLibrarysOrder)
{
    GeomBox* box = CreateGeomBox(nullptr, CVector(1, 1, 1), nullptr);
    const float s = std::sqrt(0.5f);
    // A quarter turn about y, given as x, y, z, w. The library puts w first, so s must arrive at
    // positions 0 and 2; copied without reordering it would land at 1 and 3.
    box->SetQuaternion(Quaternion(0, s, 0, s));
    dQuaternion q;
    dGeomGetQuaternion(box->GetGeom(), q);
    EXPECT_NEAR(q[0], s, 1e-6);
    EXPECT_NEAR(q[1], 0, 1e-6);
    EXPECT_NEAR(q[2], s, 1e-6);
    EXPECT_NEAR(q[3], 0, 1e-6);
    // Reading back has to undo the reordering, or a round trip would turn the geom.
    Quaternion back = box->GetQuaternion();
    EXPECT_NEAR(back.y, s, 1e-6f);
    EXPECT_NEAR(back.w, s, 1e-6f);
    EXPECT_NEAR(back.x, 0, 1e-6f);
    delete box;
}

TEST(GeomOperations, SpacesEnablingAndTheStaticFlag)
{
    dSpaceID a = dSimpleSpaceCreate(nullptr), b = dSimpleSpaceCreate(nullptr);
    GeomSphere* sphere = CreateGeomSphere(a, nullptr, 1);
    // A geom can be in one space at a time, so adding it to another has to remove it from the
    // first.
    sphere->AddToSpace(b);
    EXPECT_EQ(sphere->GetSpace(), b);
    EXPECT_EQ(dSpaceGetNumGeoms(a), 0);
    EXPECT_EQ(dSpaceGetNumGeoms(b), 1);
    // Null means no space at all, and the sphere can be added again afterwards.
    sphere->AddToSpace(nullptr);
    EXPECT_EQ(sphere->GetSpace(), nullptr);
    EXPECT_EQ(dSpaceGetNumGeoms(b), 0);
    sphere->AddToSpace(a);
    EXPECT_EQ(sphere->GetSpace(), a);

    EXPECT_TRUE(sphere->IsEnabled());
    sphere->Disable();
    EXPECT_FALSE(sphere->IsEnabled());
    sphere->Enable();
    EXPECT_TRUE(sphere->IsEnabled());
    EXPECT_EQ(OdeLayer::dGeomIsStaticInContacts(sphere->GetGeom()), 0);
    sphere->SetStaticInContacts();
    EXPECT_EQ(OdeLayer::dGeomIsStaticInContacts(sphere->GetGeom()), 1);
    // Deleted before the space that holds it, which would otherwise destroy the geom under the
    // wrapper.
    delete sphere;
    dSpaceDestroy(a);
    dSpaceDestroy(b);
}

TEST(GeomOperations, TheMovedCallbackFollowsEverySetterAndEveryStepOfTheBody)
{
    GeomBox* box = CreateGeomBox(nullptr, CVector(1, 1, 1), RecordMoved);
    GeomSphere* sphere = CreateGeomSphere(nullptr, RecordMoved, 1);
    GeomRay* ray = CreateGeomRay(nullptr, RecordMoved, 1);
    // Drops whatever creation may have reported, so that the list holds the setters' calls alone.
    g_moved.clear();
    box->SetQuaternion(Quaternion());
    box->SetLengths(CVector(2, 2, 2));
    sphere->SetRadius(3);
    ray->SetLength(4);
    ray->SetDirection(CVector(1, 0, 0));
    // One report for each setter: two for the box, one for the sphere and two for the ray. A
    // missing or a doubled one would break the comparison.
    const std::vector<dGeomID> setters = {box->GetGeom(), box->GetGeom(), sphere->GetGeom(), ray->GetGeom(),
                                          ray->GetGeom()};
    EXPECT_EQ(g_moved, setters);

    dWorldID world = OdeLayer::dWorldCreate();
    dBodyID body = OdeLayer::dBodyCreate(world);
    g_moved.clear();
    box->SetBody(body);
    // Attaching already reports once, as the geom takes its place from the body.
    EXPECT_EQ(g_moved, std::vector<dGeomID>{box->GetGeom()});
    g_moved.clear();
    for (int i = 0; i < 3; ++i)
        OdeLayer::dWorldStep(world, 0.01);
    // The body was given no velocity and no force, and still each of the three steps reports the
    // geom.
    EXPECT_EQ(g_moved, std::vector<dGeomID>(3, box->GetGeom()));
    // Detached first, so the geom does not refer to a body that no longer exists.
    box->SetBody(nullptr);
    OdeLayer::dBodyDestroy(body);
    OdeLayer::dWorldDestroy(world);
    delete ray;
    delete sphere;
    delete box;
}

// Attribute names and values in the order the element holds them.
std::vector<std::pair<std::string, std::string>> Attributes(XmlNode* element)
{
    std::vector<std::pair<std::string, std::string>> out;
    ref_ptr<XmlAttribute> cursor(element->NewAttributeCursor());
    // One cursor is reused: FirstAttribute fills it, and Next moves that same object on until it
    // answers false.
    for (bool more = element->FirstAttribute(cursor.get()); more; more = cursor->Next(cursor.get()))
        out.emplace_back(cursor->GetName(), cursor->GetValue());
    return out;
}

TEST(GeomOperations, SaveToXmlWritesPlacementEnablingAndTheWholeSpaceAddress)
{
    dSpaceID space = dSimpleSpaceCreate(nullptr);
    GeomBox* box = CreateGeomBox(space, CVector(1, 1, 1), nullptr);
    OdeLayer::dGeomSetPosition(box->GetGeom(), 1.5, -2, 3.25);
    const float s = std::sqrt(0.5f);
    box->SetQuaternion(Quaternion(0, 0, s, s));
    box->Disable();
    ref_ptr<XmlDocument> doc(CreateXmlDocument());
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Geom"));
    box->SaveToXml(doc.get(), element.get());
    // Enough for the 20 digits of the largest 64-bit number and the terminator.
    char address[32];
    // The address is written in decimal at full pointer width; going through a 32-bit integer
    // would cut it on a 64-bit system.
    std::snprintf(address, sizeof address, "%" PRIuPTR, reinterpret_cast<uintptr_t>(space));
    // Pins the order as well as the text: three decimals for the position, four for the rotation,
    // which is written x, y, z, w, so that s shows up as 0.7071 in the last two.
    const std::vector<std::pair<std::string, std::string>> golden = {
        {"Position", "1.500 -2.000 3.250"}, {"Rotation", "0.0000 0.0000 0.7071 0.7071"}, {"Enabled", "0"},
        {"Space", address}};
    EXPECT_EQ(Attributes(element.get()), golden);

    box->Enable();
    box->AddToSpace(nullptr);
    // Saving again to the same element replaces the old values. A geom outside any space writes 0
    // as its address.
    box->SaveToXml(doc.get(), element.get());
    EXPECT_STREQ(element->GetAttribute("Enabled"), "1");
    EXPECT_STREQ(element->GetAttribute("Space"), "0");
    delete box;
    dSpaceDestroy(space);
}

TEST(GeomProxy, SwitchesBothGeomsAndReportsItsSphere)
{
    GeomUserData* proxy = new GeomUserData;
    // Without a sphere the proxy still answers: the radius is 0 and the lower corner of its bounds
    // is a large positive number.
    EXPECT_EQ(proxy->GetRadius(), 0.0f);
    EXPECT_EQ(proxy->GetAABB().min.x, 10000.0f);
    // From here on the proxy owns both geoms, so the test does not delete them itself.
    proxy->m_sphere = CreateGeomSphere(nullptr, nullptr, 2);
    proxy->m_box = CreateGeomBox(nullptr, CVector(10, 1, 1), nullptr);
    // The two geoms are placed separately; setting one does not move the other.
    OdeLayer::dGeomSetPosition(proxy->m_sphere->GetGeom(), 1, 2, 3);
    OdeLayer::dGeomSetPosition(proxy->m_box->GetGeom(), 1, 2, 3);
    const float s = std::sqrt(0.5f);
    proxy->m_sphere->SetQuaternion(Quaternion(s, 0, 0, s));
    EXPECT_FLOAT_EQ(proxy->GetRadius(), 2.0f);
    CVector p = proxy->GetPosition();
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.z, 3.0f);
    // The turn was given to the sphere alone, so the proxy takes its rotation from there.
    EXPECT_NEAR(proxy->GetRotation().x, s, 1e-6f);
    // The union: x from the box, y and z from the sphere.
    AABB box = proxy->GetAABB();
    // Around (1, 2, 3) the box of length 10 spans x from -4 to 6. The sphere of radius 2 is wider
    // on the other axes, so y starts at 0 and z ends at 5.
    EXPECT_FLOAT_EQ(box.min.x, -4.0f);
    EXPECT_FLOAT_EQ(box.max.x, 6.0f);
    EXPECT_FLOAT_EQ(box.min.y, 0.0f);
    EXPECT_FLOAT_EQ(box.max.z, 5.0f);

    proxy->Disable();
    // The proxy keeps a flag of its own, which has to change together with both geoms.
    EXPECT_FALSE(proxy->m_enabled);
    EXPECT_FALSE(proxy->m_sphere->IsEnabled());
    EXPECT_FALSE(proxy->m_box->IsEnabled());
    proxy->Enable();
    EXPECT_TRUE(proxy->m_enabled);
    EXPECT_TRUE(proxy->m_box->IsEnabled());

    // Gives the owner fields other values first, so that the reset by Init can be seen.
    proxy->m_ownerId = 7;
    proxy->m_owner = proxy;
    proxy->m_ownerKind = GEOM_OWNER_NODE;
    proxy->Init();
    EXPECT_EQ(proxy->m_ownerId, -1);
    EXPECT_EQ(proxy->m_owner, nullptr);
    EXPECT_EQ(proxy->m_ownerKind, GEOM_OWNER_NONE);
    // A new proxy has no references, so one AddRef is needed for Release to reach 0 and destroy
    // it. It must not be used or deleted after that.
    proxy->AddRef();
    EXPECT_EQ(proxy->Release(), 0);  // clears and frees both geoms
}

TEST(GeomProxy, MatrixFromAxesPutsThemInTheColumns)
{
    CMatrix m = MatrixFromAxes(CVector(1, 2, 3), CVector(4, 5, 6), CVector(7, 8, 9));
    // The first axis (1, 2, 3) runs down the first column; stored by rows it would fill the first
    // line instead. The last row and column are zero, the corner included, so a caller who needs a
    // full transform has to fill them in.
    const float expected[4][4] = {{1, 4, 7, 0}, {2, 5, 8, 0}, {3, 6, 9, 0}, {0, 0, 0, 0}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(m.m[i][j], expected[i][j]) << i << j;
}

}  // namespace
