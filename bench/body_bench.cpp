// Physic bodies made from a model with a collision mesh (96 vertices, 128
// triangles) and three primitives (box, sphere, capsule): 1,000 and 10,000
// bodies, each taking the model's geometry records (BuildPhysicGeomInfos),
// building its geoms (CreateGeoms) and attaching them to an owner's body
// (AttachGeomsToOwner through SetOwner, an owner each), against making the
// same geoms directly with the physics library in the same run: a
// transform per shape holding the shape at its place, the mesh data copied
// per body, every transform on the same owner's body. Prints the milliseconds per 1,000 bodies,
// the ratio at each size and the growth from 1,000 to 10,000. Target:
// within 2x.
#include "BenchHosts.h"
#include "BenchTiming.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/PhysicBodies/GenericBody.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "core/GeomRay.h"
#include "models/AnimatedModel.h"
#include "scene/NodeRecords.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Both paths take this many runs, so neither gets more chances at a fast one.
const int kRuns = 3;

// One item, the model.
class OneModelServer : public ResourceServer
{
public:
    // Any name added gets id 0, the id TimeBodies asks for and the only one QueryItem answers with
    // the model; other ids and codes go to the base class.
    int AddItem(const char*, const char*) override { return 0; }
    bool QueryItem(int id, int code, void* out) override
    {
        if (code != NODE_QUERY_MODEL || id != 0)
            return ResourceServer::QueryItem(id, code, out);
        *static_cast<AnimatedModel**>(out) = &model;
        return true;
    }
    bool Notify(int) override { return true; }
    void RenderItem(int, void*) override {}
    bool SaveServerFile(const char*) override { return true; }
    void LoadItemRefs(ItemRefs&) override {}

    AnimatedModel model;
};

// The owners are constructed directly from this info in main, so its factory method has nothing to
// make.
class OwnerInfo : public PhysicObjPrototypeInfo
{
public:
    Obj* CreateObject() override { return nullptr; }
};

// A ring of quads: 96 vertices, 128 triangles.
void BuildModel(AnimatedModel& model)
{
    // Eight rings of twelve points 30 degrees apart (0.5235988 radians), 0.25 between rings,
    // stored ring by ring: vertex i of a ring has index ring * 12 + i.
    for (int ring = 0; ring < 8; ++ring)
        for (int i = 0; i < 12; ++i)
        {
            float a = float(i) * 0.5235988f;
            model.m_collisionVertices.push_back(CVector(std::cos(a), float(ring) * 0.25f, std::sin(a)));
        }
    // Seven gaps between the rings, twelve quads each and two triangles a quad give 168 triangles.
    for (int ring = 0; ring < 7; ++ring)
        for (int i = 0; i < 12; ++i)
        {
            // The modulo closes the ring. At ring 0, i = 11 the corners are a = 11 and b = 0,
            // giving triangles 11, 0, 23 and 0, 12, 23.
            const uint16_t a = uint16_t(ring * 12 + i), b = uint16_t(ring * 12 + (i + 1) % 12);
            CollisionTriangle t1, t2;
            t1.v[0] = a, t1.v[1] = b, t1.v[2] = uint16_t(a + 12);
            t2.v[0] = b, t2.v[1] = uint16_t(b + 12), t2.v[2] = uint16_t(a + 12);
            model.m_collisionTriangles.push_back(t1);
            model.m_collisionTriangles.push_back(t2);
        }
    for (int kind = 0; kind < 3; ++kind)
    {
        CollisionPrimitive primitive;
        // The kind is also the x position, so the three shapes stand at x = 0, 1 and 2.
        primitive.kind = kind;
        primitive.position = CVector(float(kind), 1, 0);
        primitive.size = CVector(0.5f, 1.0f, 1.5f);
        model.m_collisionPrimitives.push_back(primitive);
    }
}

// Each body has an owner of its own, as in the game: the owners are made
// before the timing and shared by both paths.
double TimeBodies(int count, std::vector<PhysicObj*>& owners)
{
    std::vector<GenericBody*> bodies;
    // Reserved outside the timed lambda, and clear keeps the capacity, so growing this list is not
    // part of the figure.
    bodies.reserve(size_t(count));
    double ms = bench::Best(kRuns, [&] {
        for (int i = 0; i < count; ++i)
        {
            GenericBody* body = new GenericBody(1);
            ModelGeomInfos records;
            BuildPhysicGeomInfos(0, records, true);
            body->SetTrimeshAllowed(true);
            body->CreateGeoms(records);
            // Body i goes to owner i, so owners must hold at least count entries.
            body->SetOwner(owners[size_t(i)]);
            bodies.push_back(body);
        }
        // Deletion is inside the timed run, as DestroyDirect is in TimeDirect, and leaves the
        // shared owners without these bodies for the next run.
        for (GenericBody* body : bodies)
            delete body;
        bodies.clear();
    });
    return ms;
}

// One body's geoms and mesh arrays. ODE keeps pointers to the vertex and index arrays instead of
// copying them, so both vectors must stay unchanged until the mesh data is destroyed.
struct DirectBody
{
    std::vector<dGeomID> transforms;
    std::vector<float> vertices;
    std::vector<int32_t> indices;
    dTriMeshDataID mesh = nullptr;
};

// The inner geom has no body of its own, so this sets its place within the transform that will
// hold it.
void PlaceInner(dGeomID inner, const CVector& p, const Quaternion& q)
{
    dQuaternion o;
    ToPhysicsQuaternion(q, o);
    dGeomSetPosition(inner, p.x, p.y, p.z);
    dGeomSetQuaternion(inner, o);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
dGeomID Transform(dGeomID inner, dBodyID owner, DirectBody& body)
{
    dGeomID t = dCreateGeomTransform(GetRootCollisionSpace());
    // With cleanup off, destroying the transform leaves the inner geom alive; DestroyDirect
    // destroys it separately.
    dGeomTransformSetCleanup(t, 0);
    dGeomTransformSetGeom(t, inner);
    dGeomSetBody(t, owner);
    // The geom keeps this address, so the DirectBody must not move while the geom exists;
    // TimeDirect sizes its vector before building.
    dGeomSetData(t, &body);
    body.transforms.push_back(t);
    return t;
}

void DestroyDirect(DirectBody& body)
{
    for (dGeomID t : body.transforms)
    {
        // The inner handle is read first, because the transform cannot be asked once it is
        // destroyed.
        dGeomID inner = dGeomTransformGetGeom(t);
        dGeomDestroy(t);
        if (inner)
            dGeomDestroy(inner);
    }
    // Mesh data goes last, after the trimesh geom that refers to it.
    if (body.mesh)
        dGeomTriMeshDataDestroy(body.mesh);
}
#pragma GCC diagnostic pop

double TimeDirect(int count, const AnimatedModel& model, std::vector<PhysicObj*>& owners)
{
    std::vector<DirectBody> bodies;
    return bench::Best(kRuns, [&] {
        // Starts every run with empty arrays and a null mesh, dropping the handles the previous
        // run destroyed.
        bodies.assign(size_t(count), DirectBody());
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            DirectBody& body = bodies[i];
            dBodyID owner = owners[i]->GetBody();
            for (const CVector& v : model.m_collisionVertices)
                body.vertices.insert(body.vertices.end(), {v.x, v.y, v.z});
            for (const CollisionTriangle& t : model.m_collisionTriangles)
                body.indices.insert(body.indices.end(), {int32_t(t.v[0]), int32_t(t.v[1]), int32_t(t.v[2])});
            body.mesh = dGeomTriMeshDataCreate();
            // Both strides are 12 bytes: three 4-byte floats a vertex, three 32-bit indices a
            // triangle. The index count is indices, not triangles: 168 * 3 = 504.
            dGeomTriMeshDataBuildSingle(body.mesh, body.vertices.data(), 12, int(model.m_collisionVertices.size()),
                                        body.indices.data(), int(body.indices.size()), 12);
            // Created in no space, as a geom held by a transform must be; only the transform
            // enters the root space.
            dGeomID mesh = dCreateTriMesh(nullptr, body.mesh, nullptr, nullptr, nullptr);
            PlaceInner(mesh, CVector(0, 0, 0), Quaternion());
            Transform(mesh, owner, body);
            for (const CollisionPrimitive& p : model.m_collisionPrimitives)
            {
                // With size (0.5, 1, 1.5) the box uses all three as side lengths, the sphere takes
                // radius 0.5, and the capsule radius 0.5 and length 1 without its caps. Any kind
                // other than 0 or 1 becomes a capsule.
                dGeomID shape = p.kind == 0   ? dCreateBox(nullptr, p.size.x, p.size.y, p.size.z)
                                : p.kind == 1 ? dCreateSphere(nullptr, p.size.x)
                                              : dCreateCapsule(nullptr, p.size.x, p.size.y);
                PlaceInner(shape, p.position, p.rotation);
                Transform(shape, owner, body);
            }
        }
        for (DirectBody& body : bodies)
            DestroyDirect(body);
    });
}

}  // namespace

int main()
{
    // The world comes first, since the owners' bodies and the root collision space belong to it.
    InitPhysicsWorld();
    bench::ServersHost host;
    OneModelServer models;
    BuildModel(models.model);
    host.servers.animatedModels = &models;
    SetServerHost(&host);
    OwnerInfo info;
    double firstBodies = 0, firstDirect = 0;
    {
        std::vector<PhysicObj*> owners;
        // Enough owners for the larger size; the 1,000 pass uses the first 1,000 of them.
        for (int i = 0; i < 10000; ++i)
            owners.push_back(new PhysicObj(&info));
        for (int count : {1000, 10000})
        {
            const double bodies = TimeBodies(count, owners);
            const double direct = TimeDirect(count, models.model, owners);
            // Scales a whole run to 1,000 bodies: at 10,000 it is 0.1, so 50 ms prints as 5. The
            // ratio needs no scaling, as both times cover the same count.
            const double per = 1000.0 / count;
            printf("%6d bodies: %8.2f ms per 1,000 (direct %8.2f): ratio %.2f\n", count, bodies * per, direct * per,
                   bodies / direct);
            // The smaller size must run first, because its figures are the divisors for the growth
            // line; 1.00 there means the cost per body did not change.
            if (count == 1000)
                firstBodies = bodies * per, firstDirect = direct * per;
            else
                printf("growth per body from 1,000 to 10,000: bodies %.2f, direct %.2f (target: ratio within 2x)\n",
                       bodies * per / firstBodies, direct * per / firstDirect);
        }
        // Owners go while the info, the server host and the physics world they were made under
        // still exist.
        for (PhysicObj* owner : owners)
            delete owner;
    }
    SetServerHost(nullptr);
    DestroyPhysicsWorld();
    return 0;
}
