/*
 * Exercises a level's collision grid end to end: the physics geoms made for terrain, water, pass
 * squares and scene nodes, the cells that hold them, and the debug drawing. CollisionScenario
 * supplies a landscape, a physics space, a fake object world and a recording host; the derived
 * fixtures add a model with primitives, a set of awake and sleeping objects, or a cleared draw
 * log. Tests drive the landscape by linking, unlinking or updating, then read the cells, the
 * geoms' state in the physics library and the log. Cells are 128 units wide and shared state hangs
 * on counts: an object's geom is enabled while it has users, and an obstacle lives while cells
 * hold references. Nodes have to be unlinked before they are deleted, and an update looks at a
 * cell again after something has marked it dirty.
 */
#include "CollisionTestSupport.h"

#include "core/Client.h"
#include "core/GeomBox.h"
#include "core/GeomSphere.h"
#include "core/Kernel.h"
#include "core/Random.h"
#include "scene/NameIndexRegistry.h"
#include "support/FileFixtures.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace test {
namespace {

// Sine and cosine of 45 degrees. A quaternion stores half the angle, so (0, kS45, 0, kS45) in x,
// y, z, w order is a 90 degree turn about y.
const float kS45 = 0.70710678f;

// Matches a substring, so a caller can leave out whatever the logger puts before or after the
// message.
bool HasLine(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// Counts lines that contain the text, not occurrences: the comparison adds 0 or 1 for a line, even
// if the text stands in it twice.
size_t CountLines(const std::vector<std::string>& lines, const std::string& text)
{
    size_t n = 0;
    for (const std::string& line : lines)
        n += line.find(text) != std::string::npos;
    return n;
}

// The physics library runs in double precision here, so the coordinates are narrowed to float
// before they are compared with engine vectors.
CVector Position(dGeomID g)
{
    const dReal* p = dGeomGetPosition(g);
    return CVector(float(p[0]), float(p[1]), float(p[2]));
}

// A tolerance of 0 demands exact equality, which some callers use for values that should be passed
// through unchanged. The checks do not stop the test, so a wrong vector reports every component
// that is off.
void ExpectVector(const CVector& expected, const CVector& actual, float tolerance, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

// The terrain height at (x, z) from the samples: each square split along
// the diagonal from (c + 1, r) to (c, r + 1).
float HandHeight(float x, float z)
{
    // The cast truncates, which picks the right square for coordinates from 0 up. For (35, 35) the
    // square is (4, 4) and both fractions are 0.375; their sum 0.75 puts the point in the near
    // triangle.
    int c = int(x / 8), r = int(z / 8);
    float fx = x / 8 - c, fz = z / 8 - r;
    float h00 = CollisionScenario::SampleHeight(c, r), h10 = CollisionScenario::SampleHeight(c + 1, r);
    float h01 = CollisionScenario::SampleHeight(c, r + 1), h11 = CollisionScenario::SampleHeight(c + 1, r + 1);
    // On the diagonal itself, where fx + fz = 1, both formulas reduce to fx * h10 + (1 - fx) *
    // h01, so it does not matter which side takes the equal case.
    if (fx + fz <= 1)
        return h00 + fx * (h10 - h00) + fz * (h01 - h00);
    return h11 + (1 - fx) * (h01 - h11) + (1 - fz) * (h10 - h11);
}

// The nearest contact of a downward ray from y = 1000 with the geom.
bool DownHit(dGeomID geom, float x, float z, float& y)
{
    // From y = 1000 a length of 2000 reaches down to y = -1000. The ray belongs to no space, so it
    // has to be destroyed by hand, and that happens before the early return below.
    dGeomID ray = dCreateRay(nullptr, 2000);
    dGeomRaySet(ray, x, 1000, z, 0, -1, 0);
    dContactGeom contacts[4];
    int n = dCollide(ray, geom, 4, contacts, sizeof(dContactGeom));
    dGeomDestroy(ray);
    // On a miss y keeps the caller's value.
    if (n <= 0)
        return false;
    // The ray starts above the geometry and points straight down, so the highest contact is the
    // nearest one. The start value lies below any height the ray can reach.
    y = -1e30f;
    for (int i = 0; i < n; ++i)
        y = std::max(y, float(contacts[i].pos[1]));
    return true;
}

// Fixes the build options of the linked physics library that the rest relies on: dReal must be
// double, and triangle indices must be 4 bytes wide to fit the int32_t index arrays the mesh
// objects keep.
TEST(CollisionPhysicsLibrary, DoublePrecisionAnd32BitTriangleIndices)
{
    EXPECT_EQ(1, dCheckConfiguration("ODE_double_precision"));
    EXPECT_EQ(0, dCheckConfiguration("ODE_single_precision"));
    EXPECT_EQ(0, dCheckConfiguration("ODE_OPC_16bit_indices"));
    EXPECT_EQ(4u, sizeof(dTriIndex));
}

TEST(GeomObjectUsers, FirstUserEnablesLastDisablesAndPermissionHolds)
{
    // A new object has the cell rectangle (0, 0) to (-1, -1), whose last cell comes before its
    // first, so it covers no cell until it is given bounds.
    GeomObjectStatics object;
    EXPECT_EQ(0, object.m_cellRect[0]);
    EXPECT_EQ(0, object.m_cellRect[1]);
    EXPECT_EQ(-1, object.m_cellRect[2]);
    EXPECT_EQ(-1, object.m_cellRect[3]);
    EXPECT_TRUE(object.m_releaseGeom);
    EXPECT_TRUE(object.m_enableAllowed);
    object.SetGeom(dCreateSphere(nullptr, 1));
    // Category bit 0 with a collide mask of everything but bit 0 keeps two such geoms from being
    // paired: 1 & 0xFFFFFFFE is 0 in both directions. The user data points back to the object, so
    // a collision callback can get from the geom to its owner.
    EXPECT_EQ(1u, dGeomGetCategoryBits(object.GetGeom()));
    EXPECT_EQ(0xFFFFFFFEu, dGeomGetCollideBits(object.GetGeom()));
    EXPECT_EQ(&object, dGeomGetData(object.GetGeom()));
    // The physics library creates geoms enabled, so SetGeom has to switch this one off: the object
    // has no users yet.
    EXPECT_FALSE(dGeomIsEnabled(object.GetGeom()));
    // The switch happens at the edges of the count. Going from 0 to 1 enables and from 1 to 0
    // disables, while the step to 2 and back leaves the geom on.
    object.AddUser();
    EXPECT_TRUE(dGeomIsEnabled(object.GetGeom()));
    object.AddUser();
    object.RemoveUser();
    EXPECT_TRUE(dGeomIsEnabled(object.GetGeom()));
    object.RemoveUser();
    EXPECT_FALSE(dGeomIsEnabled(object.GetGeom()));
    // Without permission a first user is still counted but does not switch the geom on.
    object.SetEnableAllowed(false);
    object.AddUser();
    EXPECT_FALSE(dGeomIsEnabled(object.GetGeom()));
    // Enabling the geom behind the object's back shows that the last user's departure disables it
    // even when permission is withheld.
    dGeomEnable(object.GetGeom());
    object.RemoveUser();
    EXPECT_FALSE(dGeomIsEnabled(object.GetGeom()));
    object.Release();
    EXPECT_EQ(nullptr, object.GetGeom());
}

// ---- water and terrain

TEST_F(CollisionScenario, ThreeWetCellsMakeOneWaterObjectEachInItsOwnCell)
{
    // Each wet quad is 32 units square and lies in the 128 unit cell named beside it: x 160, z 64
    // gives cell (1, 0), and x 64, z 192 gives cell (0, 1).
    struct Wet
    {
        int col, row;
        float x0, z0, level;
    };
    const Wet wet[] = {{0, 0, 32, 0, 6.0f}, {1, 0, 160, 64, 4.8f}, {0, 1, 64, 192, 3.0f}};
    for (const Wet& w : wet)
    {
        std::vector<GeomObject*> water = ObjectsOf(w.col, w.row, GeomObjectWater::GetStaticClass());
        ASSERT_EQ(1u, water.size()) << w.col << "," << w.row;
        GeomObject* o = water[0];
        EXPECT_EQ(1u, Cell(w.col, w.row)->m_geoms.size());
        // Corner order is near left, near right, far left, far right, with x running first and
        // then z; the index check below depends on it.
        const float expected[12] = {w.x0, w.level, w.z0,      w.x0 + 32, w.level, w.z0,
                                    w.x0, w.level, w.z0 + 32, w.x0 + 32, w.level, w.z0 + 32};
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(expected[i], o->m_vertices[i], 1e-4) << i;
        // Both triangles share the edge between corners 1 and 2 and wind the same way, with the
        // right-hand normal toward +y. For 2, 1, 0 the edges (32, 0, -32) and (0, 0, -32) give a
        // cross product with y = 1024.
        const int32_t indices[6] = {2, 1, 0, 3, 1, 2};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(indices[i], o->m_indices[i]);
        // Objects made by the grid, water and pass squares, carry false here, while those of scene
        // nodes carry true. The teardown test shows the first kind going with the grid and the
        // second kind outliving it.
        EXPECT_FALSE(o->m_releaseGeom);
        EXPECT_EQ(dTriMeshClass, dGeomGetClass(o->GetGeom()));
        // No cell is active yet, so the water has no user and stays disabled. The direct ray test
        // below still hits it, because dCollide is called on the pair itself and not through a
        // space.
        EXPECT_FALSE(dGeomIsEnabled(o->GetGeom()));
        EXPECT_EQ(space, dGeomGetSpace(o->GetGeom()));
        float y = 0;
        ASSERT_TRUE(DownHit(o->GetGeom(), w.x0 + 10, w.z0 + 20, y));
        EXPECT_NEAR(w.level, y, 1e-4);
    }
    // Cell (1, 1) has no water and so starts without objects. Building the grid leaves the cells
    // neither active nor dirty, so an update has nothing to do until something is added.
    EXPECT_TRUE(Cell(1, 1)->m_geoms.empty());
    EXPECT_FALSE(Cell(0, 0)->m_active);
    EXPECT_FALSE(Cell(0, 0)->m_dirty);
}

TEST_F(CollisionScenario, HeightFieldGeomMeetsTheGroundInBothTrianglesOfEachSquare)
{
    // Unlike the water, the terrain geom is enabled from the start and does not depend on the
    // activity of a cell.
    GeomObjectLandscape* terrain = land->GetLandscapeGeom();
    ASSERT_NE(nullptr, terrain);
    EXPECT_EQ(dHeightfieldClass, dGeomGetClass(terrain->GetGeom()));
    EXPECT_TRUE(dGeomIsEnabled(terrain->GetGeom()));
    // Fractions inside a square: sums below 1 are the near triangle.
    const struct
    {
        // The points come in pairs per square, one on either side of the diagonal. Square (30, 29)
        // is tested close to it, with sums of 0.95 and 1.05, where a split along the other
        // diagonal would show.
        int col, row;
        float fx, fz;
    } points[] = {{0, 0, 0.2f, 0.3f},  {0, 0, 0.8f, 0.7f},   {3, 5, 0.1f, 0.6f},  {3, 5, 0.9f, 0.4f},
                  {17, 20, 0.25f, 0.25f}, {17, 20, 0.6f, 0.9f}, {30, 29, 0.45f, 0.5f}, {30, 29, 0.55f, 0.5f},
                  {12, 2, 0.05f, 0.9f}, {12, 2, 0.95f, 0.1f}};
    for (const auto& p : points)
    {
        // Terrain squares are 8 units wide, so square 17 with fraction 0.25 lies at x = 138. Three
        // sources must agree there: the physics ray, the hand computation and the landscape's own
        // GetHeight.
        float x = 8 * (p.col + p.fx), z = 8 * (p.row + p.fz), y = 0;
        ASSERT_TRUE(DownHit(terrain->GetGeom(), x, z, y)) << x << "," << z;
        EXPECT_NEAR(HandHeight(x, z), y, 1e-3) << x << "," << z;
        EXPECT_NEAR(land->GetHeight(x, z), y, 1e-3) << x << "," << z;
    }
}

TEST_F(CollisionScenario, CellRayTestAnswersTheNearestHitInFrontAndMissesLeaveTheOutput)
{
    // The origin is 100 units up and the direction has length 1, so the distance to the ground is
    // 100 minus the terrain height.
    const CVector origin(35, 100, 35), down(0, -1, 0), up(0, 1, 0);
    // An arbitrary value that no hit in this test produces, so that an output written on a miss
    // would be noticed.
    float out = 123;
    ASSERT_TRUE(land->TraceRayInCell(out, 0, 0, origin, down, true));
    EXPECT_NEAR(100 - HandHeight(35, 35), out, 1e-3);
    // Flat triangles over (30 ... 50) facing up at three heights: one behind
    // the origin, then a far one, then the nearest.
    for (float y : {150.0f, 50.0f, 70.0f})
    {
        // The ray at (35, 35) passes through the triangle: measured along its 20 unit legs the
        // point has fractions 0.25 and 0.25, whose sum is below 1.
        const float v[9] = {30, y, 30, 50, y, 30, 30, y, 50};
        const uint16_t t[3] = {0, 1, 2};
        land->AddExtraMesh(nullptr, 3, v, 1, t, CMatrix::Identity());
    }
    // The triangle at y = 150 is behind the origin. Of the other two, y = 70 is 30 units away and
    // y = 50 is 50, so the last one added wins by distance and not by its place in the list.
    ASSERT_TRUE(land->TraceRayInCell(out, 0, 0, origin, down, true));
    EXPECT_NEAR(30.0f, out, 1e-4);
    // With the last argument false the extra meshes are left out and the terrain answers again.
    ASSERT_TRUE(land->TraceRayInCell(out, 0, 0, origin, down, false));
    EXPECT_NEAR(100 - HandHeight(35, 35), out, 1e-3);
    out = 123;
    // The terrain lies behind an upward ray. With extra meshes included, the triangle at y = 150
    // is 50 units ahead, but the ray meets it from the side opposite to the one the downward ray
    // hits, and that does not count as a hit.
    EXPECT_FALSE(land->TraceRayInCell(out, 0, 0, origin, up, false));
    EXPECT_FALSE(land->TraceRayInCell(out, 0, 0, origin, up, true));
    EXPECT_EQ(123.0f, out);
}

// ---- static nodes

class StaticNodes : public CollisionScenario
{
protected:
    // Describes one model with a primitive for each kind: 0 is a box with its side lengths in
    // size, 1 a sphere with its radius in size.x, and 2 a capsule with radius and length in size.x
    // and size.y. Together with the mesh, a linked node yields four objects of four physics
    // classes.
    StaticNodes()
    {
        CollisionPrimitive box;
        box.kind = 0;
        box.position = CVector(1, 0, 0);
        box.size = CVector(1, 2, 3);
        CollisionPrimitive capsule;
        capsule.kind = 2;
        capsule.size = CVector(0.5f, 2, 0);
        CollisionPrimitive sphere;
        sphere.kind = 1;
        sphere.position = CVector(0, 1, 0);
        sphere.size = CVector(1.5f, 0, 0);
        // Placed before the sphere in the list, so the tests also show that an unknown kind is
        // stepped over and does not end the loop.
        CollisionPrimitive unknown;
        unknown.kind = 7;
        model->m_collisionPrimitives = {box, capsule, unknown, sphere};
        // A unit square in the xz plane, made of two triangles that share the edge between
        // vertices 1 and 2.
        model->m_collisionVertices = {CVector(0, 0, 0), CVector(1, 0, 0), CVector(0, 0, 1), CVector(1, 0, 1)};
        CollisionTriangle t1 = {{0, 2, 1}}, t2 = {{1, 2, 3}};
        model->m_collisionTriangles = {t1, t2};
    }
    // The node keeps a pointer to its set of geometry objects as a raw integer property. Starting
    // from 0 makes a read that writes nothing come out as null, meaning no set.
    static void* Geoms(SgNode* node)
    {
        intptr_t v = 0;
        node->GetPropertyRaw(SGNODE_PROP_GEOMS, &v);
        return reinterpret_cast<void*>(v);
    }
    // The node's objects by physics class, from the cells of a rectangle.
    std::map<int, GeomObject*> ByClass(int col, int row) const
    {
        // Keyed by physics class, so two objects of the same class in a cell would collapse into
        // one entry. That fits a single node of this model; with several nodes in a cell, count
        // through ObjectsOf instead.
        std::map<int, GeomObject*> found;
        for (GeomObject* o : ObjectsOf(col, row, GeomObjectStatics::GetStaticClass()))
            found[dGeomGetClass(o->GetGeom())] = o;
        return found;
    }
};

TEST_F(StaticNodes, ScaledBoxCapsuleSphereAndMeshLieInTheNodesTwoCells)
{
    // The box spans x 0 to 200 and z 10 to 20, which is columns 0 and 1 of row 0.
    ModelNode* node = NewNode(0, 200, 10, 20);
    node->m_scale = CVector(2, 2, 2);
    land->LinkNodeToCollisionCells(node);
    ASSERT_NE(nullptr, Geoms(node));
    std::map<int, GeomObject*> objects = ByClass(0, 0);
    ASSERT_EQ(4u, objects.size());  // the unknown kind makes nothing
    // Comparing the maps compares pointers: both cells hold the same four objects, not copies.
    EXPECT_EQ(objects, ByClass(1, 0));
    EXPECT_TRUE(ByClass(0, 1).empty());
    EXPECT_TRUE(ByClass(1, 1).empty());
    for (const auto& entry : objects)
    {
        GeomObject* o = entry.second;
        // The rectangle is stored as first column, first row, last column, last row, with the last
        // ones included.
        EXPECT_EQ(0, o->m_cellRect[0]);
        EXPECT_EQ(0, o->m_cellRect[1]);
        EXPECT_EQ(1, o->m_cellRect[2]);
        EXPECT_EQ(0, o->m_cellRect[3]);
        EXPECT_TRUE(o->m_releaseGeom);
        EXPECT_EQ(0, o->m_userCount);
        EXPECT_FALSE(dGeomIsEnabled(o->GetGeom()));
        EXPECT_EQ(0xFFFFFFFEu, dGeomGetCollideBits(o->GetGeom()));
        EXPECT_EQ(space, dGeomGetSpace(o->GetGeom()));
    }
    dGeomID box = objects[dBoxClass]->GetGeom();
    dVector3 lengths;
    dGeomBoxGetLengths(box, lengths);
    // Scale 2 applies to sizes and offsets alike: sides (1, 2, 3) become (2, 4, 6), and the centre
    // moves from (1, 0, 0) to (2, 0, 0).
    ExpectVector(CVector(2, 4, 6), CVector(float(lengths[0]), float(lengths[1]), float(lengths[2])), 1e-5f, "box");
    ExpectVector(CVector(2, 0, 0), Position(box), 1e-5f, "box centre");
    dGeomID capsule = objects[dCapsuleClass]->GetGeom();
    dReal radius, length;
    dGeomCapsuleGetParams(capsule, &radius, &length);
    EXPECT_NEAR(1.0, radius, 1e-6);
    EXPECT_NEAR(4.0, length, 1e-6);
    // The physics library lays a capsule along its local z axis, so a quarter turn about x stands
    // it up along y. The library's quaternion has w first, the engine's has it last.
    dQuaternion q;
    dGeomGetQuaternion(capsule, q);
    EXPECT_NEAR(kS45, q[0], 1e-5);  // w
    EXPECT_NEAR(kS45, q[1], 1e-5);  // x
    EXPECT_NEAR(0, q[2], 1e-5);
    EXPECT_NEAR(0, q[3], 1e-5);
    EXPECT_NEAR(kS45, objects[dCapsuleClass]->m_localRotation.x, 1e-6);
    EXPECT_NEAR(kS45, objects[dCapsuleClass]->m_localRotation.w, 1e-6);
    dGeomID sphere = objects[dSphereClass]->GetGeom();
    EXPECT_NEAR(3.0, dGeomSphereGetRadius(sphere), 1e-6);
    ExpectVector(CVector(0, 2, 0), Position(sphere), 1e-5f, "sphere centre");
    GeomObject* mesh = objects[dTriMeshClass];
    // The scale is baked into the mesh vertices. Doubling 0 and 1 is exact in float, so the
    // comparison needs no tolerance.
    const float vertices[12] = {0, 0, 0, 2, 0, 0, 0, 0, 2, 2, 0, 2};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(vertices[i], mesh->m_vertices[i]) << i;
    const int32_t indices[6] = {0, 2, 1, 1, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(indices[i], mesh->m_indices[i]) << i;
    EXPECT_EQ(2, dGeomTriMeshGetTriangleCount(mesh->GetGeom()));
    // With true as the last argument the call closes the node's linking: its objects are destroyed
    // and its set is gone. It has to come before the node is deleted.
    land->UnlinkNodeGeoms(node, 1, 0, true);
    delete node;
}

TEST_F(StaticNodes, MovedNodeCarriesItsGeometryAndEnablingOverridesBothWays)
{
    ModelNode* node = NewNode(0, 100, 0, 100);
    land->LinkNodeToCollisionCells(node);
    // A quarter turn about y: the box's offset (1, 0, 0) turns to (0, 0, -1).
    node->m_rotation = Quaternion(0, kS45, 0, kS45);
    // The turned offset (0, 0, -1) is added to the new position, so the box ends at (50, 5, 59).
    // The geoms follow when UpdateNodeGeomTransforms is called.
    node->m_position = CVector(50, 5, 60);
    land->UpdateNodeGeomTransforms(node);
    GeomObject* box = ByClass(0, 0)[dBoxClass];
    ExpectVector(CVector(50, 5, 59), Position(box->GetGeom()), 1e-4f, "turned box");
    // Enabling through the node works directly, though the objects have no users.
    land->SetNodeGeomsEnabled(node, true);
    EXPECT_TRUE(dGeomIsEnabled(box->GetGeom()));
    // Disabling also withdraws the permission, which is what keeps a later user from switching the
    // geom back on.
    land->SetNodeGeomsEnabled(node, false);
    EXPECT_FALSE(dGeomIsEnabled(box->GetGeom()));
    EXPECT_FALSE(box->m_enableAllowed);
    box->AddUser();  // a first user no longer switches it on
    EXPECT_FALSE(dGeomIsEnabled(box->GetGeom()));
    box->RemoveUser();
    land->UnlinkNodeGeoms(node, 0, 0, true);
    delete node;
}

TEST_F(StaticNodes, ChildrenTakeTheNodesRectangleAndOwnedNodesNeedTheirFlag)
{
    ModelNode* node = NewNode(0, 100, 0, 100);
    // These boxes lie past the 256 unit level and would be clamped to cell (1, 1) if they were
    // used. The objects must turn up in the parent's cell (0, 0) instead.
    ModelNode* child = NewNode(300, 400, 300, 400);
    ModelNode* grandchild = NewNode(300, 400, 300, 400);
    node->AddChild(child);
    child->AddChild(grandchild);
    // A nonzero owner keeps the node and its children out of the cells until the cell linking flag
    // is set.
    intptr_t owner = 1;
    node->SetPropertyRaw(SGNODE_PROP_OWNER, &owner);
    land->LinkNodeToCollisionCells(node);
    // The casts give the braced list a single element type; a list that mixed ModelNode and SgNode
    // pointers could not be deduced.
    for (SgNode* n : {static_cast<SgNode*>(node), static_cast<SgNode*>(child), static_cast<SgNode*>(grandchild)})
        EXPECT_EQ(nullptr, Geoms(n));
    EXPECT_TRUE(ByClass(0, 0).empty());
    int32_t flag = 1;
    node->SetPropertyRaw(SGNODE_PROP_CELL_LINKING, &flag);
    land->LinkNodeToCollisionCells(node);
    for (SgNode* n : {static_cast<SgNode*>(node), static_cast<SgNode*>(child), static_cast<SgNode*>(grandchild)})
        EXPECT_NE(nullptr, Geoms(n));
    // Three nodes with four objects each. ByClass would show 4 here, since it keeps one object per
    // class.
    EXPECT_EQ(12u, ObjectsOf(0, 0, GeomObjectStatics::GetStaticClass()).size());
    EXPECT_TRUE(ByClass(1, 1).empty());
    // Children have sets of their own, so closing the parent's linking would not cover them.
    for (SgNode* n : {static_cast<SgNode*>(node), static_cast<SgNode*>(child), static_cast<SgNode*>(grandchild)})
        land->UnlinkNodeGeoms(n, 0, 0, true);
    EXPECT_TRUE(Cell(0, 0)->m_geoms.size() == 1u);  // the water object stays
    delete node;
}

TEST_F(StaticNodes, ObjectsLinkedIntoActiveCellsCollideAtOnce)
{
    // Switched on by hand, without an update, so that the objects' state can come from the linking
    // alone.
    Cell(0, 0)->m_active = true;
    Cell(1, 0)->m_active = true;
    ModelNode* node = NewNode(0, 200, 0, 200);
    land->LinkNodeToCollisionCells(node);
    std::map<int, GeomObject*> objects = ByClass(0, 0);
    ASSERT_EQ(4u, objects.size());
    for (const auto& entry : objects)
    {
        // One user for each of the two active cells the object lies in. An object linked into an
        // active cell takes its user at once and does not wait for the next update.
        EXPECT_EQ(2, entry.second->m_userCount);
        EXPECT_TRUE(dGeomIsEnabled(entry.second->GetGeom()));
    }
    land->UnlinkNodeGeoms(node, 1, 1, true);
    delete node;
}

TEST_F(StaticNodes, UnlinkingOverFourCellsDestroysOnTheFourthCall)
{
    // The far edge 256 would give cell 2 and is clamped to 1, so the node covers the whole 2 x 2
    // grid.
    ModelNode* node = NewNode(0, 256, 0, 256);
    const int before = dSpaceGetNumGeoms(space);
    land->LinkNodeToCollisionCells(node);
    // One geom per shape, however many cells hold it.
    EXPECT_EQ(before + 4, dSpaceGetNumGeoms(space));
    const int cells[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(4u, ByClass(cells[i][0], cells[i][1]).size());
        // The scene graph's hook is the same operation.
        land->UnlinkNodeFromCollisionCell(node, cells[i][0], cells[i][1], i == 3);
        // ByClass reads the geom of whatever it finds, so the cell must have dropped its pointers
        // by now, including on the last call, when the objects are destroyed.
        EXPECT_TRUE(ByClass(cells[i][0], cells[i][1]).empty());
        if (i < 3)
        {
            EXPECT_NE(nullptr, Geoms(node));
            EXPECT_EQ(before + 4, dSpaceGetNumGeoms(space));
        }
    }
    EXPECT_EQ(nullptr, Geoms(node));
    EXPECT_EQ(before, dSpaceGetNumGeoms(space));
    // A second unlink of a node without a set does nothing.
    land->UnlinkNodeGeoms(node, 0, 0, true);
    delete node;
}

TEST_F(StaticNodes, ASecondLinkIsRefusedAndKeepsTheFirstSet)
{
    ModelNode* node = NewNode(0, 100, 0, 100);
    land->LinkNodeToCollisionCells(node);
    void* first = Geoms(node);
    const int geoms = dSpaceGetNumGeoms(space);
    // Records the failed assertion so that the test can go on and check that the refusal left
    // nothing behind: same set, same number of geoms.
    AssertRecorder asserts;
    land->LinkNodeToCollisionCells(node);
    EXPECT_TRUE(asserts.Saw("!\"node already linked to collision cells\""));
    EXPECT_EQ(first, Geoms(node));
    EXPECT_EQ(geoms, dSpaceGetNumGeoms(space));
    EXPECT_EQ(4u, ByClass(0, 0).size());
    land->UnlinkNodeGeoms(node, 0, 0, true);
    delete node;
}

TEST_F(StaticNodes, NodesWithoutModelOrWithBadTrianglesGetNoMesh)
{
    ModelNode* bare = NewNode(0, 100, 0, 100);
    // Item -1 stands for no model here, so nothing is made and the property stays empty.
    bare->m_itemId = -1;
    land->LinkNodeToCollisionCells(bare);
    EXPECT_EQ(nullptr, Geoms(bare));
    delete bare;
    // With the primitives gone the mesh would be the node's sole object. Valid indices run from 0
    // to 3, so the 4 rejects the whole mesh, and a node that ends up without objects gets no set.
    model->m_collisionPrimitives.clear();
    model->m_collisionTriangles[1].v[2] = 4;  // one past the four vertices
    ModelNode* node = NewNode(0, 100, 0, 100);
    land->LinkNodeToCollisionCells(node);
    EXPECT_EQ(nullptr, Geoms(node));
    EXPECT_TRUE(HasLine(Log(), "collision triangle index out of range"));
    delete node;
}

// ---- pass cells, obstacles, rectangles

TEST_F(CollisionScenario, PassSquaresMakeBoxesOverTheirCells)
{
    // Pass squares are 16 units wide. Square (7, 0) covers x 112 to 128, and its edge at 128
    // already counts as cell 1, so it lies in two cells; square (0, 0) stays in one.
    land->CreatePassCell(0, 0);
    land->CreatePassCell(7, 0);
    std::vector<GeomObject*> first = ObjectsOf(0, 0, GeomObjectPassCell::GetStaticClass());
    ASSERT_EQ(2u, first.size());
    std::vector<GeomObject*> second = ObjectsOf(1, 0, GeomObjectPassCell::GetStaticClass());
    ASSERT_EQ(1u, second.size());
    GeomObject* spanning = second[0];
    // The test does not assume an order for the objects in a cell, so it finds the shared one
    // through cell (1, 0) and takes the other as the corner square.
    GeomObject* corner = first[0] == spanning ? first[1] : first[0];
    ASSERT_TRUE(first[0] == spanning || first[1] == spanning);
    // The centre sits at terrain height under the middle of the square: 7 * 16 + 8 = 120. Half of
    // the 50 unit box is therefore above the ground there and half below.
    ExpectVector(CVector(120, HandHeight(120, 8), 8), Position(spanning->GetGeom()), 1e-3f, "(7, 0)");
    ExpectVector(CVector(8, HandHeight(8, 8), 8), Position(corner->GetGeom()), 1e-3f, "(0, 0)");
    dVector3 lengths;
    dGeomBoxGetLengths(spanning->GetGeom(), lengths);
    ExpectVector(CVector(16, 50, 16), CVector(float(lengths[0]), float(lengths[1]), float(lengths[2])), 1e-6f, "box");
    EXPECT_FALSE(spanning->m_releaseGeom);
    EXPECT_EQ(1, spanning->m_cellRect[2]);
    EXPECT_EQ(0, corner->m_cellRect[2]);
    EXPECT_TRUE(ObjectsOf(0, 1, GeomObjectPassCell::GetStaticClass()).empty());
}

TEST_F(CollisionScenario, CellRectanglesTruncateAndClamp)
{
    const struct
    {
        // Coordinates are divided by 128, truncated toward zero and clamped to 0 ... 1. So -100
        // gives 0 by truncation, -500 gives -3 and is clamped to 0, 5000 gives 39 and is clamped
        // to 1, and 127.9 and 128 fall on two sides of a border.
        float min, max;
        int first, last;
    } table[] = {{-5, 130, 0, 1}, {10, 5000, 0, 1}, {-500, -100, 0, 0}, {127.9f, 128, 0, 1}, {200, 255, 1, 1}};
    for (const auto& row : table)
    {
        AABB box;
        box.min = CVector(row.min, 0, row.min);
        box.max = CVector(row.max, 0, row.max);
        int x0, y0, x1, y1;
        land->GetCellRect(box, x0, y0, x1, y1);
        EXPECT_EQ(row.first, x0) << row.min;
        EXPECT_EQ(row.last, x1) << row.max;
        EXPECT_EQ(row.first, y0) << row.min;
        EXPECT_EQ(row.last, y1) << row.max;
    }
    // Looking up a cell does not clamp: a column or row outside the grid yields null, so callers
    // have to check.
    EXPECT_EQ(nullptr, land->GetCollisionCell(2, 0));
    EXPECT_EQ(nullptr, land->GetCollisionCell(0, -1));
    EXPECT_NE(nullptr, land->GetCollisionCell(1, 1));
}

// A grid of 4 x 4 cells, large enough for a rectangle that leaves cells free on both sides.
class WideScenario : public CollisionScenario
{
protected:
    WideScenario() : CollisionScenario(4) {}
};

TEST_F(WideScenario, AnObstacleOverTwoByThreeCellsIsHeldSixTimes)
{
    GeomUserData* record = new GeomUserData;
    record->m_box = CreateGeomBox(nullptr, CVector(170, 2, 290), nullptr);
    dGeomSetPosition(record->m_box->m_geom, 215, 0, 155);  // x 130 ... 300, z 10 ... 300
    record->m_sphere = CreateGeomSphere(nullptr, nullptr, 5);
    dGeomSetPosition(record->m_sphere->m_geom, 215, 0, 155);
    // The test holds a reference of its own while linking and gives it up right after, so the
    // count that remains is the cells' alone.
    record->AddRef();
    land->LinkObstacleToCells(record);
    record->Release();
    // x 130 to 300 gives columns 1 and 2, z 10 to 300 gives rows 0 to 2: six cells with one
    // reference each. The small sphere lies within the box and adds no cells.
    EXPECT_EQ(6, record->m_refCount);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            bool inside = c >= 1 && c <= 2 && r <= 2;
            EXPECT_EQ(inside ? 1u : 0u, Cell(c, r)->m_obstacles->count(record)) << c << "," << r;
        }
    Cell(1, 0)->AddObstacle(record);  // present: no second reference
    EXPECT_EQ(6, record->m_refCount);
    // Taking the record out of one cell drops exactly one reference; it is put back so that
    // teardown starts from six again.
    Cell(1, 0)->RemoveObstacle(record);
    EXPECT_EQ(5, record->m_refCount);
    Cell(1, 0)->AddObstacle(record);
    // The grid's teardown lets go of all six references (the sanitizer
    // reports a leak or a second free otherwise).
    land->DestroyCollisionGrid();
    EXPECT_EQ(nullptr, land->GetCollisionCell(0, 0));
}

TEST_F(CollisionScenario, ANodesObstacleIsLinkedOnlyWithoutAnOwner)
{
    GeomUserData* record = new GeomUserData;
    record->m_sphere = CreateGeomSphere(nullptr, nullptr, 10);
    dGeomSetPosition(record->m_sphere->m_geom, 200, 0, 60);  // x 190 ... 210: cell (1, 0) only
    record->AddRef();
    ModelNode* node = NewNode(0, 1, 0, 1);
    node->obstacle = record;
    intptr_t owner = 1;
    node->SetPropertyRaw(SGNODE_PROP_OWNER, &owner);
    land->LinkNodeObstacle(node);
    // Just the test's own reference: with an owner set, the obstacle went into no cell.
    EXPECT_EQ(1, record->m_refCount);
    owner = 0;
    node->SetPropertyRaw(SGNODE_PROP_OWNER, &owner);
    land->LinkNodeObstacle(node);
    EXPECT_EQ(2, record->m_refCount);
    EXPECT_EQ(1u, Cell(1, 0)->m_obstacles->count(record));
    EXPECT_EQ(0u, Cell(0, 0)->m_obstacles->count(record));
    // Cell (1, 0) keeps its reference, so the record survives this and is left to the grid.
    record->Release();
    delete node;
}

// The walks over a cell's ids (the cell pass, the queries) meet them in
// ascending order whatever order they came and went in.
TEST_F(CollisionScenario, ACellsObjectIdsAreWalkedInAscendingOrder)
{
    CollisionCell* cell = Cell(1, 1);
    // 7 comes twice and is stored once. Removing 2, which is not there, changes nothing, and the
    // negative id sorts to the front.
    for (int32_t id : {40, 7, 19, 3, 7, 25, 1})
        cell->AddObjectId(id);
    cell->RemoveObjectId(19);
    cell->RemoveObjectId(2);
    cell->AddObjectId(-5);
    const std::vector<int32_t> walked(cell->m_objectIds.begin(), cell->m_objectIds.end());
    EXPECT_EQ((std::vector<int32_t>{-5, 1, 3, 7, 25, 40}), walked);
    EXPECT_EQ(1u, cell->m_objectIds.count(25));
    EXPECT_EQ(0u, cell->m_objectIds.count(19));
}

// A cell keeps its first ids in itself and a crowd of them in an array of
// its own; every add and take, on either side of the change and across it
// both ways, leaves the ids a sorted set would hold, and the version moves
// exactly when they changed (the ray queries' flat lists trust it).
TEST_F(CollisionScenario, ObjectIdsAgreeWithASortedSetAcrossTheCellsOwnRoomAndItsCrowd)
{
    // Phases of adds and takes; ids drawn from [0, range), takes of ids
    // mostly present. The counts carry the set over its own room and back
    // below half of it, again and again.
    struct Phase
    {
        const char* what;
        int adds, takes, range;
        bool oldestFirst;  // takes the lowest id, as a level's teardown does
    };
    // The number of ids a set holds inside itself. The phase sizes are multiples of it, so the
    // test keeps crossing the border if the constant changes.
    const int room = int(ObjectIdSet::kNear);
    const Phase phases[] = {
        {"just fills its room", room, 0, 1000, false},
        {"one more crowds it", 1, 0, 1000, false},
        {"back to half its room", 0, room / 2 + 1, 1000, false},
        {"grows far past it", 10 * room, 0, 100000, false},
        {"comes and goes at random", 500, 500, 100000, false},
        {"emptied oldest first", 0, 20 * room, 100000, true},
        {"around the border", 3 * room, 3 * room, 3 * room, false},
    };
    // A fixed seed makes the sequence of adds and takes repeat from run to run.
    EngineSrand(11);
    CollisionCell* cell = Cell(1, 1);
    // The reference answer: each step is made on both sets and the two are compared. The name
    // hides the fixture's model within this test.
    std::set<int32_t> model;
    // The ids left by a round carry over into the next, so the same phases also run from a set
    // that need not be empty.
    for (int round = 0; round < 3; ++round)
        for (const Phase& phase : phases)
        {
            for (int i = 0; i < phase.adds + phase.takes; ++i)
            {
                // In a phase with both adds and takes, the first part tosses a coin for each step
                // and the rest are takes. A phase without takes adds on each step.
                const bool add = i < phase.adds ? (phase.takes == 0 || EngineRand() % 2 == 0) : false;
                // Draws run from -7 to range - 8, so negative ids occur too. Repeats are possible,
                // which means that a phase may add fewer ids than its count says.
                int32_t id = int32_t(EngineRand() % phase.range) - 7;
                // Three random takes out of four aim at an id that is present; the fourth keeps
                // the drawn id, which may be absent, so that taking nothing is tested as well.
                if (!add && phase.oldestFirst && !model.empty())
                    id = *model.begin();
                else if (!add && !model.empty() && EngineRand() % 4 != 0)
                    id = *std::next(model.begin(), ptrdiff_t(size_t(EngineRand()) % model.size()));
                const uint64_t version = cell->m_objectIds.version();
                // Cleared before each step, so the mark checked below must come from this very
                // call, even when the call changes nothing.
                cell->m_dirty = false;
                // Whether the set really changes is learned from the reference first: insert
                // reports false for a duplicate, and erase returns 0 for a missing id.
                const bool changed = add ? model.insert(id).second : model.erase(id) == 1;
                if (add)
                    cell->AddObjectId(id);
                else
                    cell->RemoveObjectId(id);
                ASSERT_TRUE(cell->m_dirty) << phase.what;
                // The version has to move on a real change and stand still on a duplicate add or
                // an empty take. A version that stood still after a change would leave stale lists
                // in use, and one that moved without cause would rebuild them for nothing.
                ASSERT_EQ(changed, cell->m_objectIds.version() != version) << phase.what << " " << id;
                ASSERT_EQ(model.size(), cell->m_objectIds.size()) << phase.what;
                ASSERT_EQ(model.count(id), cell->m_objectIds.count(id)) << phase.what;
            }
            // Single steps compare size and membership of the id at hand; the full walk, which
            // also proves the order, is made once per phase.
            ASSERT_EQ(std::vector<int32_t>(model.begin(), model.end()),
                      std::vector<int32_t>(cell->m_objectIds.begin(), cell->m_objectIds.end()))
                << phase.what << ", round " << round;
            ASSERT_EQ(model.empty(), cell->m_objectIds.empty()) << phase.what;
        }
    // Twice its own room, so the set is certain to be crowded when it is cleared.
    for (int32_t id = 0; id < 2 * room; ++id)
        cell->AddObjectId(id);
    const uint64_t version = cell->m_objectIds.version();
    cell->m_objectIds.clear();
    EXPECT_TRUE(cell->m_objectIds.empty());
    EXPECT_EQ(cell->m_objectIds.begin(), cell->m_objectIds.end());
    EXPECT_NE(version, cell->m_objectIds.version());
    // Cleared while crowded, it takes ids in its own room again.
    for (int32_t id : {9, 3, 6})
        cell->AddObjectId(id);
    EXPECT_EQ((std::vector<int32_t>{3, 6, 9}), std::vector<int32_t>(cell->m_objectIds.begin(), cell->m_objectIds.end()));
}

TEST_F(CollisionScenario, ObjectIdsStayUniqueAndAlwaysMarkTheCell)
{
    // Marking is separate from changing: a repeated add or the removal of an absent id leaves the
    // set alone but still marks the cell, so it gets looked at again in the next update.
    CollisionCell* cell = Cell(1, 1);
    cell->AddObjectId(4);
    cell->AddObjectId(4);
    EXPECT_EQ(1u, cell->m_objectIds.size());
    EXPECT_TRUE(cell->m_dirty);
    cell->m_dirty = false;
    cell->RemoveObjectId(4);
    EXPECT_TRUE(cell->m_objectIds.empty());
    EXPECT_TRUE(cell->m_dirty);
    cell->m_dirty = false;
    cell->RemoveObjectId(4);
    EXPECT_TRUE(cell->m_dirty);
}

// ---- activity

class Activity : public CollisionScenario
{
protected:
    Activity()
    {
        // Object 1 is awake and moving, 2 and 3 are asleep. The shared pass square tells how many
        // active cells use an object, while each water object belongs to a single cell.
        land->CreatePassCell(7, 0);  // in cells (0, 0) and (1, 0)
        pass = ObjectsOf(1, 0, GeomObjectPassCell::GetStaticClass()).at(0);
        water00 = ObjectsOf(0, 0, GeomObjectWater::GetStaticClass()).at(0);
        water10 = ObjectsOf(1, 0, GeomObjectWater::GetStaticClass()).at(0);
        world->Add(1, true, false);
        world->Add(2, false, true);
        world->Add(3, false, true);
    }
    // Looked up by name on each call, and may be null, so a test checks the pointer before it
    // reads the value.
    StatCounter* Counter() { return host.statistics.Find(CStr("PhysicObjs in cells")); }
    bool Enabled(GeomObject* o) const { return dGeomIsEnabled(o->GetGeom()) != 0; }
    bool Enabled(int id) { return dGeomIsEnabled(world->objects[id].geom) != 0; }

    GeomObject* pass = nullptr;
    GeomObject* water00 = nullptr;
    GeomObject* water10 = nullptr;
};

TEST_F(Activity, MovingObjectsSwitchTheirCellsAndSleepersFollow)
{
    // Cell (0, 0) holds the mover and a sleeper, (1, 0) the same sleeper, (1, 1) another one. The
    // counter ends at 3: the scan of (0, 0) stops at object 1, and the other two cells contribute
    // one sleeper each.
    Cell(0, 0)->AddObjectId(1);
    Cell(0, 0)->AddObjectId(2);
    Cell(1, 0)->AddObjectId(2);
    Cell(1, 1)->AddObjectId(3);
    land->UpdateCollisionCells();
    EXPECT_TRUE(Cell(0, 0)->m_active);
    EXPECT_FALSE(Cell(1, 0)->m_active);  // a sleeper alone does not wake a cell
    EXPECT_FALSE(Cell(1, 1)->m_active);
    EXPECT_EQ(1, pass->m_userCount);
    EXPECT_TRUE(Enabled(pass));
    EXPECT_EQ(1, water00->m_userCount);
    EXPECT_TRUE(Enabled(water00));
    EXPECT_EQ(0, water10->m_userCount);
    EXPECT_FALSE(Enabled(water10));
    // Counts the active cells that hold the sleeper. Its geom is on while the count is above 0, so
    // the mover can hit it.
    EXPECT_EQ(1, world->objects[2].activeCells);
    EXPECT_TRUE(Enabled(2));
    EXPECT_EQ(0, world->objects[3].activeCells);
    EXPECT_FALSE(Enabled(3));
    EXPECT_EQ(0, world->objects[1].activeCells);  // an awake body is not counted
    ASSERT_NE(nullptr, Counter());
    EXPECT_EQ(3u, Counter()->value);
    EXPECT_EQ(STAT_COUNTER_INT, Counter()->kind);

    // The mover now lies in both cells. Cell (1, 0) wakes up, so the pass square and sleeper 2 get
    // a second user, while (0, 0) is clean and is not scanned.
    Cell(1, 0)->AddObjectId(1);
    land->UpdateCollisionCells();
    EXPECT_TRUE(Cell(1, 0)->m_active);
    EXPECT_EQ(2, pass->m_userCount);
    EXPECT_TRUE(Enabled(water10));
    EXPECT_EQ(2, world->objects[2].activeCells);
    EXPECT_EQ(1u, Counter()->value);  // the scan stops at the moving object 1

    // Cell (0, 0) goes to sleep. What it shares with (1, 0) drops to one user and stays enabled;
    // its own water goes down to 0 and is switched off.
    Cell(0, 0)->RemoveObjectId(1);
    land->UpdateCollisionCells();
    EXPECT_FALSE(Cell(0, 0)->m_active);
    EXPECT_EQ(1, pass->m_userCount);
    EXPECT_TRUE(Enabled(pass));
    EXPECT_FALSE(Enabled(water00));
    EXPECT_EQ(1, world->objects[2].activeCells);
    EXPECT_TRUE(Enabled(2));

    // With the last mover gone, the shared objects reach 0 users and are disabled too.
    Cell(1, 0)->RemoveObjectId(1);
    land->UpdateCollisionCells();
    EXPECT_FALSE(Cell(1, 0)->m_active);
    EXPECT_EQ(0, pass->m_userCount);
    EXPECT_FALSE(Enabled(pass));
    EXPECT_EQ(0, world->objects[2].activeCells);
    EXPECT_FALSE(Enabled(2));

    land->UpdateCollisionCells();
    EXPECT_EQ(0u, Counter()->value);  // no dirty cell, no object met
}

TEST_F(Activity, ACleanCellIsNotReevaluated)
{
    Cell(1, 1)->AddObjectId(3);
    land->UpdateCollisionCells();
    EXPECT_FALSE(Cell(1, 1)->m_active);
    // The object wakes up without any change to the cell's ids. The update does not notice,
    // because it evaluates dirty cells and nobody marked this one.
    FakeObject& o = world->objects[3];
    o.flags = PHYSICOBJ_BODY_ENABLED | PHYSICOBJ_COLLISION_ON;
    o.movedByOde = true;
    land->UpdateCollisionCells();
    EXPECT_FALSE(Cell(1, 1)->m_active);
    // The id is already there, so the set stays as it is; the dirty mark left by the call is what
    // makes the next update see the moving object.
    Cell(1, 1)->AddObjectId(3);
    land->UpdateCollisionCells();
    EXPECT_TRUE(Cell(1, 1)->m_active);
}

TEST_F(Activity, UnknownAndForeignIdsAreLoggedOnEveryDirtyPass)
{
    world->Add(5, true, false).physic = false;  // moving, but not a physics object
    // Id 77 does not exist in the world, and 5 exists but is not a physics object. Both are
    // logged, and neither wakes its cell, even though 5 is moving.
    Cell(1, 0)->AddObjectId(77);
    Cell(0, 1)->AddObjectId(5);
    land->UpdateCollisionCells();
    std::vector<std::string> lines = Log();
    EXPECT_EQ(1u, CountLines(lines, "Error: NULL object is linked to collision cell x = 1, y = 0, id = 77"));
    EXPECT_EQ(1u, CountLines(lines, "Error: not PhysicObj is linked to collision cell x = 0, y = 1, id = 5"));
    EXPECT_FALSE(Cell(1, 0)->m_active);
    EXPECT_FALSE(Cell(0, 1)->m_active);
    EXPECT_EQ(2u, Counter()->value);  // the null entry counts once
    // The cell is clean now, so the message is not repeated. The bad id stays in the cell and is
    // reported again once something marks it.
    land->UpdateCollisionCells();
    EXPECT_EQ(1u, CountLines(Log(), "id = 77"));
    world->Add(80, true, false);  // after 77 in the cell's order
    // Ids are scanned in ascending order, so 77 is met and logged a second time before 80 is
    // reached. The bad entry does not end the scan, and 80 activates the cell.
    Cell(1, 0)->AddObjectId(80);
    land->UpdateCollisionCells();
    EXPECT_EQ(2u, CountLines(Log(), "id = 77"));
    EXPECT_TRUE(Cell(1, 0)->m_active);
}

TEST_F(Activity, DeadIdCheckLogsAndAssertsOncePerCell)
{
    // The check walks the whole grid and reports each cell that holds the id it was given. Id 10
    // has no object either, but it was not asked for and is not mentioned.
    Cell(0, 1)->AddObjectId(9);
    Cell(1, 1)->AddObjectId(9);
    Cell(1, 1)->AddObjectId(10);
    AssertRecorder asserts;
    land->CheckDeadObjectId(9);
    std::vector<std::string> lines = Log();
    EXPECT_TRUE(HasLine(lines, "Error: Dead objId: 9 in cell (0, 1)"));
    EXPECT_TRUE(HasLine(lines, "Error: Dead objId: 9 in cell (1, 1)"));
    EXPECT_EQ(2u, CountLines(lines, "Error: Dead objId: "));
    ASSERT_EQ(2u, asserts.expressions().size());
    EXPECT_EQ("!\"Error in checking for dead obj ids, see log\"", asserts.expressions()[0]);
    EXPECT_EQ("!\"Error in checking for dead obj ids, see log\"", asserts.expressions()[1]);
}

// The grid answers for the side it was made with: a level size set under
// it (new grids prepared before the next InitCollision) neither reaches
// past its cells nor folds other (col, row) onto them.
TEST_F(Activity, ALevelSizeSetUnderTheGridLeavesItsCellsAsTheyWere)
{
    CollisionCell* const corner = Cell(1, 1);
    corner->AddObjectId(9);
    // Sets the level size to 4 while the collision cells remain 2 x 2. A lookup that took its
    // bounds from the level would accept (2, 0), which in a row-by-row array of side 2 is the
    // place of (0, 1).
    ASSERT_TRUE(land->PrepareGrids(4));
    EXPECT_EQ(corner, Cell(1, 1));
    for (const auto& outside : {std::make_pair(2, 0), std::make_pair(0, 2), std::make_pair(3, 3)})
        EXPECT_EQ(nullptr, Cell(outside.first, outside.second)) << outside.first << "," << outside.second;
    land->UpdateCollisionCells();
    // The mark is gone, so the update did reach this last cell. One message with the right
    // coordinates shows that it was visited once and under its own column and row.
    EXPECT_FALSE(corner->m_dirty);
    EXPECT_EQ(1u, CountLines(Log(), "Error: NULL object is linked to collision cell x = 1, y = 1, id = 9"));
    EXPECT_EQ(1u, CountLines(Log(), "Error: NULL object is linked to collision cell"));
    AssertRecorder asserts;
    land->CheckDeadObjectId(9);
    EXPECT_EQ(1u, CountLines(Log(), "Error: Dead objId: 9 in cell (1, 1)"));
    EXPECT_EQ(1u, CountLines(Log(), "Error: Dead objId: "));
    EXPECT_EQ(1u, asserts.expressions().size());
}

// Without memory for the cells there is no grid, said once in the log: every
// (col, row) answers null, the terrain's geometry is still made, and the
// passes and the teardown find nothing to walk. The next set-up has cells.
TEST_F(CollisionScenario, WithoutMemoryForTheCellsThereIsNoGridAndTheLogSaysSo)
{
    // The fixture has already built a grid, so it is taken down first and InitCollision has to
    // allocate the cells anew.
    land->DestroyCollisionGrid();
    {
        // Picks the cell array by its size: room for L * L cells plus one alignment. The failure
        // lasts until the end of this block, and the hit count proves that the size matched.
        FailAllocationOfSize fail(size_t(L) * L * sizeof(CollisionCell) + alignof(CollisionCell));
        // The set-up still reports success, because the terrain can be used without cells.
        EXPECT_TRUE(land->InitCollision());
        EXPECT_EQ(1, fail.Hits());
    }
    EXPECT_EQ(1u, CountLines(Log(), "Error: no memory for the 2 x 2 collision cells"));
    // Runs one step past the grid on each side, so the lookups inside and outside are both
    // covered.
    for (int row = -1; row <= L; ++row)
        for (int col = -1; col <= L; ++col)
            EXPECT_EQ(nullptr, Cell(col, row)) << col << "," << row;
    EXPECT_NE(nullptr, land->GetLandscapeGeom());
    land->UpdateCollisionCells();
    land->CheckDeadObjectId(1);
    land->CreatePassCell(0, 0);  // the grid would own it: nothing is made
    land->DestroyCollisionGrid();
    EXPECT_EQ(nullptr, land->GetLandscapeGeom());
    EXPECT_TRUE(land->InitCollision());
    ASSERT_NE(nullptr, Cell(1, 0));
    EXPECT_EQ(1u, ObjectsOf(1, 0, GeomObjectWater::GetStaticClass()).size());
}

// ---- teardown

TEST_F(StaticNodes, TeardownDestroysGridObjectsOnceAndLeavesNodeAndRoadObjects)
{
    land->CreatePassCell(7, 0);
    ModelNode* node = NewNode(0, 200, 0, 100);
    land->LinkNodeToCollisionCells(node);
    // Put into the cell by hand. Its geom is in the space and is counted, but it belongs to
    // neither the grid nor the node, so the test frees it further down.
    GeomObjectRoad* road = new GeomObjectRoad;
    road->SetGeom(dCreateBox(space, 1, 1, 1));
    road->SetCellBounds(0, 1, 0, 1);
    Cell(0, 1)->m_geoms.insert(road);
    const float v[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    const uint16_t t[3] = {0, 1, 2};
    land->AddExtraMesh(node, 3, v, 1, t, CMatrix::Identity());
    std::map<int, GeomObject*> statics = ByClass(0, 0);
    ASSERT_EQ(4u, statics.size());
    const int geoms = dSpaceGetNumGeoms(space);
    land->DestroyCollisionGrid();
    // Three water objects and the pass cell went; the terrain too.
    EXPECT_EQ(geoms - 5, dSpaceGetNumGeoms(space));
    EXPECT_EQ(nullptr, land->GetLandscapeGeom());
    // Reading the class goes through the object and its geom, so a static object destroyed along
    // with the grid would show here.
    for (const auto& entry : statics)
        EXPECT_EQ(entry.first, dGeomGetClass(entry.second->GetGeom()));
    EXPECT_EQ(dBoxClass, dGeomGetClass(road->GetGeom()));
    road->Release();
    delete road;
    land->UnlinkNodeGeoms(node, 0, 0, true);  // no grid: the node still destroys its objects
    EXPECT_EQ(nullptr, Geoms(node));
    land->DestroyCollisionGrid();  // nothing left: does nothing
    land->Unload();
    EXPECT_TRUE(land->GetExtraMeshes().empty());
    delete node;
}

TEST_F(CollisionScenario, ExtraMeshesAreRemovedByOwnerOrAll)
{
    const float v[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    const uint16_t t[3] = {0, 1, 2};
    SgNode a, b;
    land->AddExtraMesh(&a, 3, v, 1, t, CMatrix::Identity());
    land->AddExtraMesh(&b, 3, v, 1, t, CMatrix::Identity());
    land->AddExtraMesh(&a, 3, v, 1, t, CMatrix::Identity());
    // One call takes out one mesh: from the owners a, b, a it leaves b, a. An owner with several
    // meshes needs a call for each.
    land->RemoveExtraMeshes(&a);
    ASSERT_EQ(2u, land->GetExtraMeshes().size());
    EXPECT_EQ(&b, land->GetExtraMeshes()[0]->owner);
    EXPECT_EQ(&a, land->GetExtraMeshes()[1]->owner);
    SgNode other;
    land->RemoveExtraMeshes(&other);
    EXPECT_EQ(2u, land->GetExtraMeshes().size());
    // Null does not mean meshes without an owner; it clears the whole list, and on an empty list
    // it does nothing.
    land->RemoveExtraMeshes(nullptr);
    EXPECT_TRUE(land->GetExtraMeshes().empty());
    land->RemoveExtraMeshes(nullptr);
    EXPECT_TRUE(land->GetExtraMeshes().empty());
}

TEST_F(CollisionScenario, AnUncreatableClassIsSkipped)
{
    rtClass* water = GeomObjectWater::GetStaticClass();
    // The kernel outlives the test, so the class is registered again right after the set-up;
    // otherwise later tests would have no water.
    g_Kernel->UnregisterClass(water);
    land->InitCollision();
    g_Kernel->RegisterClass(water);
    EXPECT_TRUE(ObjectsOf(0, 0, water).empty());
    EXPECT_TRUE(HasLine(Log(), "class GeomObjectWater is not registered"));
    EXPECT_NE(nullptr, land->GetLandscapeGeom());
}

// ---- the ground ray

TEST_F(CollisionScenario, GroundRayIsCastDownFrom3000ThroughTheHost)
{
    // A ray that hits nothing gives height 0, which a caller cannot tell from ground at 0. The
    // arguments are x and z; the third is handed through as the last of the ray's settings.
    EXPECT_EQ(0.0f, GetGroundHeightByRay(40, 60, 7));
    ASSERT_EQ(1u, world->rayCalls.size());
    const FakeWorld::RayCall& call = world->rayCalls[0];
    ExpectVector(CVector(40, 3000, 60), call.start, 1e-4f, "start");
    ExpectVector(CVector(0, -1, 0), call.direction, 1e-6f, "direction");
    EXPECT_FLOAT_EQ(10000.0f, call.length);
    EXPECT_EQ((std::vector<int>{1, 0, 0, 1, 1, 7}), call.settings);
    EXPECT_TRUE(call.filterNull);
    // On a hit the y of the contact is returned as it is.
    world->rayHits = true;
    world->rayHitY = 12.5f;
    EXPECT_EQ(12.5f, GetGroundHeightByRay(-3, 9, 0));
    ExpectVector(CVector(-3, 3000, 9), world->rayCalls[1].start, 1e-4f, "second start");
}

// ---- box operations

TEST(CollisionBoxes, OrientedAndAxisAlignedBoxOperations)
{
    // A quarter turn about y: local x runs along world -z, local z along x.
    CMatrix m;
    m.SetFromQuaternionAndPosition(Quaternion(0, kS45, 0, kS45), CVector(10, 0, 5));
    OrientedBox box;
    box.Set(CVector(-1, -2, -3), CVector(1, 2, 3), m, false);
    // The turn swaps the horizontal half extents: 3 along local z becomes x 10 - 3 to 10 + 3, and
    // 1 along local x becomes z 5 - 1 to 5 + 1.
    AABB world = box.GetAABB();
    ExpectVector(CVector(7, -2, 4), world.min, 1e-5f, "aabb min");
    ExpectVector(CVector(13, 2, 6), world.max, 1e-5f, "aabb max");
    // Only the rotation is undone. The vector is treated as a direction, so the box position (10,
    // 0, 5) does not enter the result.
    ExpectVector(CVector(1, 0, 0), box.WorldToLocal(CVector(0, 0, -1)), 1e-6f, "local x");
    ExpectVector(CVector(0, 0, 1), box.WorldToLocal(CVector(1, 0, 0)), 1e-6f, "local z");
    // World z maps to local x with the sign flipped: z = 5.9 is 0.9 from the centre and inside the
    // extent of 1, while 6.5 is 1.5 away and outside. The point at x = 40 is 30 units off along
    // local z and still counts as inside.
    const struct
    {
        CVector p;
        bool inside;
    } points[] = {{CVector(10, 1.5f, 5.9f), true}, {CVector(10, 0, 6.5f), false}, {CVector(10, 2.5f, 5), false},
                  {CVector(40, 0, 5), true}};  // the local z is not tested
    for (const auto& p : points)
        EXPECT_EQ(p.inside, box.ContainsXY(p.p)) << p.p.x << "," << p.p.y << "," << p.p.z;
    AABB flat;
    flat.min = CVector(0, 0, 0);
    flat.max = CVector(1, 1, 1);
    // The z of 9 lies far outside the box and is ignored, as for the oriented box. Points on the
    // border count as inside.
    EXPECT_TRUE(flat.ContainsXY(CVector(0.5f, 0.5f, 9)));
    EXPECT_TRUE(flat.ContainsXY(CVector(1, 1, 0)));
    EXPECT_FALSE(flat.ContainsXY(CVector(0.5f, 1.5f, 0.5f)));
    EXPECT_FALSE(flat.ContainsXY(CVector(-0.1f, 0.5f, 0.5f)));
    // A default box is inverted, with min above max, so ContainsXY cannot hold for any point.
    AABB empty;
    EXPECT_EQ(10000.0f, empty.min.x);
    EXPECT_EQ(-10000.0f, empty.max.z);
}

TEST(CollisionBoxes, NodeBoxIgnoresTheMatrixScale)
{
    SgNode node;
    node.m_box = NodeBox{{-1, -2, -3, 1, 2, 3}};
    CMatrix turn;
    turn.SetFromQuaternionAndPosition(Quaternion(0, kS45, 0, kS45), CVector(10, 0, 5));
    // Doubles the rotation part and leaves the position row alone. Had the scale been kept, the
    // world box would reach from x = 4 to 16 instead of 7 to 13.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            turn.m[i][j] *= 2;
    node.m_worldMatrix = turn;
    OrientedBox box = node.GetOrientedBox();
    ExpectVector(CVector(10, 0, 5), box.position, 1e-6f, "position");
    ExpectVector(CVector(-1, -2, -3), box.min, 0, "min");
    AABB world = box.GetAABB();
    ExpectVector(CVector(7, -2, 4), world.min, 1e-4f, "aabb min");
    ExpectVector(CVector(13, 2, 6), world.max, 1e-4f, "aabb max");
}

TEST(CollisionBoxes, ExtraMeshHeightsWithZUp)
{
    // Two layers over x, y 0 ... 10 facing +z, the lower one stored first.
    const float v[18] = {0, 0, 7, 0, 10, 7, 10, 0, 7, 0, 0, 9, 0, 10, 9, 10, 0, 9};
    // The heights lie along z here and are asked for at (x, y), unlike the terrain, where y is up.
    const uint16_t one[3] = {0, 1, 2};
    const uint16_t two[6] = {0, 1, 2, 3, 4, 5};
    ExtraMesh lower, both;
    ASSERT_TRUE(lower.Build(3, v, 1, one, CMatrix::Identity()));
    ASSERT_TRUE(both.Build(6, v, 2, two, CMatrix::Identity()));
    const struct
    {
        // A point outside the triangles gives -1, also at (9, 9): it is inside the bounding
        // square, but 9 + 9 is beyond the edge where x + y = 10. Where two layers overlap the
        // higher one answers, though the lower is stored first.
        const ExtraMesh* mesh;
        float x, y, height;
    } table[] = {{&lower, 2, 2, 7}, {&lower, 20, 2, -1}, {&lower, 2, -1, -1}, {&lower, 9, 9, -1}, {&both, 2, 3, 9}};
    for (const auto& row : table)
        EXPECT_NEAR(row.height, row.mesh->GetHeightAt(row.x, row.y), 1e-3) << row.x << "," << row.y;
    // The world copy is the vertices times the matrix.
    CMatrix moved = CMatrix::Identity();
    // Row 3 of the matrix holds the translation, so the mesh moves by 100 along x and is queried
    // at 102 for what was x = 2.
    moved.m[3][0] = 100;
    ExtraMesh shifted;
    ASSERT_TRUE(shifted.Build(3, v, 1, one, moved));
    EXPECT_EQ(100.0f, shifted.vertices[0]);
    EXPECT_EQ(100.0f, shifted.worldBox.min.x);
    EXPECT_EQ(110.0f, shifted.worldBox.max.x);
    EXPECT_NEAR(7, shifted.GetHeightAt(102, 2), 1e-3);
}

// ---- debug drawing

class DebugDrawing : public CollisionScenario
{
protected:
    DebugDrawing()
    {
        // The scenario's set-up may have recorded device calls, so the log is emptied before a
        // test compares it as a whole.
        host.device.Log().Clear();
        SetDraw("0");
    }
    // The draw variable belongs to the kernel's client and not to the fixture, so it is reset for
    // the tests that follow.
    ~DebugDrawing() override { SetDraw("0"); }
    void SetDraw(const char* value) { g_Kernel->GetClient()->cgDraw.SetFromString(value, false); }
    std::vector<std::string> Calls() const { return host.device.Log().Names(); }
    // The box's corners after the multiplied world matrix.
    static CVector Apply(const CMatrix& m, const CVector& p)
    {
        // Vectors are rows multiplied from the left, which is why the translation is taken from
        // row 3.
        return CVector(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                       p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                       p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]);
    }
};

TEST_F(DebugDrawing, OffDrawsNothingAndOnBracketsTheActiveCells)
{
    // Setting the flag by hand gives the cell's objects no users, so the water gets one
    // explicitly; drawing is expected for enabled geoms.
    Cell(0, 0)->m_active = true;
    GeomObject* water = ObjectsOf(0, 0, GeomObjectWater::GetStaticClass()).at(0);
    water->AddUser();
    land->DrawCollisionDebug(true);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(host.shapes.empty());
    SetDraw("1");
    land->DrawCollisionDebug(true);
    // The order matters: the state is set before the shapes are drawn, and the fill mode is pushed
    // and popped so that the caller's mode comes back.
    EXPECT_EQ((std::vector<std::string>{"SetPrimitiveMatrix", "SetTexture", "SetTexture", "PushFillMode",
                                        "SetCullMode", "PopFillMode"}),
              Calls());
    const RecordedCall* fill = host.device.Log().Find("PushFillMode", 0);
    ASSERT_NE(nullptr, fill);
    EXPECT_EQ(1, fill->Int(0));
    for (int stage = 0; stage < 2; ++stage)
    {
        const RecordedCall* texture = host.device.Log().Find("SetTexture", size_t(stage));
        EXPECT_EQ(stage, texture->Int(0));
        EXPECT_EQ(-1, texture->Int(1));
        EXPECT_EQ(-1.0, texture->Float(2));
    }
    const RecordedCall* cull = host.device.Log().Find("SetCullMode", 0);
    EXPECT_EQ(0, cull->Int(0));
    EXPECT_EQ(0, cull->Int(1));
    // The identity means that the mesh triangles are handed over in world coordinates.
    CMatrix primitive = host.device.Log().Find("SetPrimitiveMatrix", 0)->Matrix(0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(i == j ? 1.0f : 0.0f, primitive.m[i][j]);
    // The active cell's enabled water mesh only: its two triangles.
    EXPECT_EQ(2u, host.Count("triangle"));
    // Two shapes in total, so the terrain geom was not drawn, although it is enabled as well.
    EXPECT_EQ(2u, host.shapes.size());
    EXPECT_EQ(DebugColour(water->GetGeom()), host.shapes[0].colour);
    water->RemoveUser();
}

TEST_F(DebugDrawing, SphereCapsuleAndBoxShapes)
{
    dGeomID sphere = dCreateSphere(nullptr, 2);
    DebugDrawGeom(sphere);
    EXPECT_EQ(128u, host.Count("triangle"));
    // The points are local to the geom with the radius already applied. The geom's place goes
    // through the world matrix, which is pushed, multiplied and popped around the shape.
    for (const auto& shape : host.shapes)
        for (const CVector& p : shape.points)
            EXPECT_NEAR(2.0f, p.Length(), 1e-4);
    EXPECT_EQ((std::vector<std::string>{"PushWorldMatrix", "MultiplyWorldMatrix", "PopWorldMatrix"}), Calls());
    dGeomDestroy(sphere);

    host.shapes.clear();
    dGeomID capsule = dCreateCapsule(nullptr, 1, 4);
    DebugDrawGeom(capsule);
    EXPECT_EQ(32u, host.Count("triangle"));
    EXPECT_EQ(32u, host.shapes.size());
    dGeomDestroy(capsule);

    host.shapes.clear();
    // Clears the calls of the first two shapes, so that index 0 below finds the matrix of the box.
    host.device.Log().Clear();
    dGeomID box = dCreateBox(nullptr, 2, 4, 6);
    dGeomSetPosition(box, 10, 0, 10);
    DebugDrawGeom(box);
    ASSERT_EQ(1u, host.shapes.size());
    EXPECT_EQ("box", host.shapes[0].kind);
    EXPECT_EQ(DebugColour(box), host.shapes[0].colour);
    EXPECT_EQ(0xFF000000u, host.shapes[0].colour & 0xFF000000u);
    const RecordedCall* multiply = host.device.Log().Find("MultiplyWorldMatrix", 0);
    ASSERT_NE(nullptr, multiply);
    CMatrix m = multiply->Matrix(0);
    // The shape stores two opposite corners in local coordinates. With half sides (1, 2, 3) about
    // (10, 0, 10) they come out at (9, -2, 7) and (11, 2, 13).
    ExpectVector(CVector(9, -2, 7), Apply(m, host.shapes[0].points[0]), 1e-5f, "box min");
    ExpectVector(CVector(11, 2, 13), Apply(m, host.shapes[0].points[1]), 1e-5f, "box max");
    dGeomDestroy(box);
}

TEST_F(DebugDrawing, TransformMassAndUnknownClasses)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    dGeomID transform = dCreateGeomTransform(nullptr);
    dGeomID inner = dCreateBox(nullptr, 1, 1, 1);
    dGeomSetPosition(inner, 1, 0, 0);
    dGeomTransformSetGeom(transform, inner);
    // Cleanup hands the inner box to the transform, so destroying the transform below destroys
    // both.
    dGeomTransformSetCleanup(transform, 1);
#pragma GCC diagnostic pop
    dGeomSetPosition(transform, 5, 0, 0);
    DebugDrawGeom(transform);
    ASSERT_EQ(1u, host.shapes.size());
    // The wrapper is drawn as its inner geom, in that geom's colour. The offsets add up: 5 for the
    // transform and 1 for the box put the centre at x = 6.
    EXPECT_EQ(DebugColour(inner), host.shapes[0].colour);
    CMatrix m = host.device.Log().Find("MultiplyWorldMatrix", 0)->Matrix(0);
    ExpectVector(CVector(6, 0, 0), Apply(m, CVector(0, 0, 0)), 1e-5f, "centre");
    dGeomDestroy(transform);

    host.shapes.clear();
    dMass mass;
    dMassSetZero(&mass);
    mass.mass = 6;
    // The inertia matrix has rows of four entries, so its diagonal sits at 0, 5 and 10. A solid
    // cube of mass m and side s has m * s * s / 6 about each axis; with mass 6 and inertia 1 the
    // side is 1, hence corners at 0.5 either way.
    mass.I[0] = mass.I[5] = mass.I[10] = 1;
    DebugDrawBodyMass(mass, CVector(1, 2, 3), Quaternion());
    ASSERT_EQ(1u, host.shapes.size());
    ExpectVector(CVector(-0.5f, -0.5f, -0.5f), host.shapes[0].points[0], 1e-5f, "mass min");
    ExpectVector(CVector(0.5f, 0.5f, 0.5f), host.shapes[0].points[1], 1e-5f, "mass max");
    EXPECT_EQ(DebugColour(&mass), host.shapes[0].colour);
    // Pushes and pops have to balance on the paths drawn so far, or the caller would go on with a
    // changed matrix.
    EXPECT_TRUE(host.device.OpenStacks().empty());

    host.shapes.clear();
    // A geom class the drawing does not handle produces a log line and no shape.
    dGeomID plane = dCreatePlane(nullptr, 0, 1, 0, 0);
    DebugDrawGeom(plane);
    EXPECT_TRUE(host.shapes.empty());
    EXPECT_TRUE(HasLine(Log(), "Error: invalid geom class: 4"));
    dGeomDestroy(plane);
}

TEST_F(DebugDrawing, ExtraMeshTrianglesAreRaisedFourUnits)
{
    const float v[9] = {0, 0, 0, 1, 2, 0, 0, 0, 1};
    const uint16_t t[3] = {0, 1, 2};
    ExtraMesh mesh;
    ASSERT_TRUE(mesh.Build(3, v, 1, t, CMatrix::Identity()));
    // The colour is passed through unchanged and 4 is added to y alone, so the y values 0, 2, 0
    // become 4, 6, 4.
    mesh.DebugDraw(0xFF123456u);
    ASSERT_EQ(1u, host.shapes.size());
    EXPECT_EQ(0xFF123456u, host.shapes[0].colour);
    ExpectVector(CVector(0, 4, 0), host.shapes[0].points[0], 0, "first");
    ExpectVector(CVector(1, 6, 0), host.shapes[0].points[1], 0, "second");
    ExpectVector(CVector(0, 4, 1), host.shapes[0].points[2], 0, "third");
}

TEST_F(DebugDrawing, JointLinesToBodiesAndBlackAxes)
{
    dWorldID physics = dWorldCreate();
    dBodyID body = dBodyCreate(physics);
    dBodySetPosition(body, 0, 5, 0);
    dJointID joint = dJointCreateUniversal(physics, nullptr);
    // The body is attached before the anchor and the axes are set, because the library stores them
    // relative to the attached bodies.
    dJointAttach(joint, body, nullptr);
    dJointSetUniversalAnchor(joint, 1, 2, 3);
    dJointSetUniversalAxis1(joint, 1, 0, 0);
    dJointSetUniversalAxis2(joint, 0, 0, 1);
    DebugDrawJoint(joint);
    // One line runs from the single body to the anchor; the empty second side adds none. The two
    // axis lines start at the anchor (1, 2, 3) and are one unit long, so they end at (2, 2, 3) and
    // (1, 2, 4).
    ASSERT_EQ(3u, host.Count("line"));
    ExpectVector(CVector(0, 5, 0), host.shapes[0].points[0], 1e-5f, "body");
    ExpectVector(CVector(1, 2, 3), host.shapes[0].points[1], 1e-5f, "anchor");
    EXPECT_EQ(DebugColour(joint), host.shapes[0].colour);
    EXPECT_EQ(0xFF000000u, host.shapes[1].colour);
    ExpectVector(CVector(2, 2, 3), host.shapes[1].points[1], 1e-5f, "axis 1");
    ExpectVector(CVector(1, 2, 4), host.shapes[2].points[1], 1e-5f, "axis 2");
    dJointDestroy(joint);
    dBodyDestroy(body);
    dWorldDestroy(physics);
}

}  // namespace
}  // namespace test
