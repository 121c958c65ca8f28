// Carts (a box on four motored hinge-2 wheels) on a triangle-mesh ground,
// collided and stepped through the engine's physics layer against bare ODE
// (stock collide and step, the same near callback) on the same scene, 100
// and 1,000 carts. Prints the per-step ratio at each size and its growth.
// Target: within 1.3x of bare ODE at 1,000 carts.
#include "BenchTiming.h"
#include "ode/OdeLayer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The simulated time per step, in the units that make the gravity of 9.81 below seconds and
// metres.
const dReal kH = 0.01;
const int kSettle = 20;
const int kSteps = 100;
// Wheels reach 1.7 from a cart's centre (1.2 plus the radius 0.5), so neighbours start 2.6 apart.
const dReal kSpacing = 6;

struct Scene
{
    bool layer = false;
    dWorldID world = nullptr;
    dSpaceID space = nullptr;
    dJointGroupID contacts = nullptr;
    dTriMeshDataID mesh = nullptr;
    // ODE keeps pointers into these two arrays instead of copying them, so they must stay
    // unchanged while the mesh is in use.
    std::vector<float> vertices;
    std::vector<dTriIndex> indices;
};

dBodyID MakeBody(Scene& s, dReal x, dReal y, dReal z, dGeomID geom, dReal mass)
{
    dBodyID b = s.layer ? OdeLayer::dBodyCreate(s.world) : dBodyCreate(s.world);
    dMass m;
    // Every body gets a sphere's inertia, the box too; only the total mass differs.
    dMassSetSphereTotal(&m, mass, 0.5);
    dBodySetMass(b, &m);
    if (s.layer)
    {
        OdeLayer::dBodySetPosition(b, x, y, z);
        OdeLayer::dGeomSetBody(geom, b);
    }
    else
    {
        dBodySetPosition(b, x, y, z);
        dGeomSetBody(geom, b);
    }
    return b;
}

void AddCart(Scene& s, dReal x, dReal z)
{
    dBodyID box = MakeBody(s, x, 1.2, z, dCreateBox(s.space, 2, 0.6, 3), 10);
    static const dReal kAt[4][2] = {{-1.2, -1.2}, {1.2, -1.2}, {-1.2, 1.2}, {1.2, 1.2}};
    for (const dReal* at : kAt)
    {
        dBodyID wheel = MakeBody(s, x + at[0], 0.6, z + at[1], dCreateSphere(s.space, 0.5), 1);
        dJointID j = dJointCreateHinge2(s.world, nullptr);
        // The bodies must be attached first, since ODE stores the anchor and axes relative to
        // them.
        dJointAttach(j, box, wheel);
        dJointSetHinge2Anchor(j, x + at[0], 0.6, z + at[1]);
        const dReal up[3] = {0, 1, 0};
        const dReal side[3] = {1, 0, 0};
        dJointSetHinge2Axes(j, up, side);
        // Equal stops at zero lock the steering axis, so the wheel only spins about the side axis.
        dJointSetHinge2Param(j, dParamLoStop, 0);
        dJointSetHinge2Param(j, dParamHiStop, 0);
        // At 2 rad/s a wheel of radius 0.5 rolls about 1 unit a second; the 120 steps cover 1.2 s,
        // well inside the ground's margin of 10.
        dJointSetHinge2Param(j, dParamVel2, 2);
        dJointSetHinge2Param(j, dParamFMax2, 20);
    }
}

// The grid is always 24 x 24 quads (1152 triangles), so a larger scene gets larger triangles, not
// more. Heights run from 0 to 0.2 in steps of 0.05.
void BuildGround(Scene& s, dReal size)
{
    const int n = 24;
    for (int i = 0; i <= n; ++i)
    {
        for (int k = 0; k <= n; ++k)
        {
            s.vertices.push_back(float(-10 + size * i / n));
            s.vertices.push_back(float(((i * 7 + k * 3) % 5) * 0.05));
            s.vertices.push_back(float(-10 + size * k / n));
        }
    }
    for (int i = 0; i < n; ++i)
    {
        for (int k = 0; k < n; ++k)
        {
            // With 25 vertices a row, i = 1 and k = 2 give a = 27, b = 28, c = 52, d = 53. Both
            // triangles wind so that their normals point up.
            const dTriIndex a = dTriIndex(i * (n + 1) + k), b = a + 1, c = a + (n + 1), d = c + 1;
            for (dTriIndex v : {a, b, c, b, d, c})
                s.indices.push_back(v);
        }
    }
    s.mesh = dGeomTriMeshDataCreate();
    dGeomTriMeshDataBuildSingle(s.mesh, s.vertices.data(), 12, int(s.vertices.size() / 3), s.indices.data(),
                                int(s.indices.size()), int(3 * sizeof(dTriIndex)));
    dCreateTriMesh(s.space, s.mesh, nullptr, nullptr, nullptr);
}

void Near(void* data, dGeomID a, dGeomID b)
{
    Scene& s = *static_cast<Scene*>(data);
    dBodyID ba = s.layer ? OdeLayer::dGeomGetContactBody(a) : dGeomGetBody(a);
    dBodyID bb = s.layer ? OdeLayer::dGeomGetContactBody(b) : dGeomGetBody(b);
    // A wheel overlaps its own box from the start, and contacts there would fight the hinge. The
    // ground has no body, so its pairs pass on.
    if (ba && bb && dAreConnected(ba, bb))
        return;
    dContact c[4];
    // The stride of a whole dContact makes dCollide write each result straight into its contact's
    // geom field.
    const int n = dCollide(a, b, 4, &c[0].geom, sizeof(dContact));
    for (int i = 0; i < n; ++i)
    {
        c[i].surface.mode = dContactApprox1 | dContactSoftCFM;
        c[i].surface.mu = 1;
        c[i].surface.soft_cfm = 1e-4;
        dJointID j = s.layer ? OdeLayer::dJointCreateContact(s.world, s.contacts, &c[i])
                             : dJointCreateContact(s.world, s.contacts, &c[i]);
        dJointAttach(j, ba, bb);
    }
}

// Contacts must exist before the world steps and be emptied after it, or old ones would pile up
// and keep acting.
void Step(Scene& s)
{
    dSpaceCollide(s.space, &s, Near);
    if (s.layer)
        OdeLayer::dWorldStep(s.world, kH);
    else
        dWorldStep(s.world, kH);
    dJointGroupEmpty(s.contacts);
}

// Milliseconds per step for the scene of the given size.
double TimeScene(int carts, bool layer)
{
    Scene s;
    s.layer = layer;
    s.world = layer ? OdeLayer::dWorldCreate() : dWorldCreate();
    dWorldSetGravity(s.world, 0, -9.81, 0);
    s.space = dHashSpaceCreate(nullptr);
    s.contacts = dJointGroupCreate(0);
    // The smallest square that holds the carts: 10 a side for 100, 32 for 1,000 (31 x 31 is only
    // 961).
    int side = 1;
    while (side * side < carts)
        ++side;
    BuildGround(s, side * kSpacing + 20);
    for (int i = 0; i < carts; ++i)
        AddCart(s, (i % side) * kSpacing, (i / side) * kSpacing);
    // These steps run before the clock starts, so the landing on the wheels is not timed.
    for (int i = 0; i < kSettle; ++i)
        Step(s);
    const double t = bench::Now();
    for (int i = 0; i < kSteps; ++i)
        Step(s);
    const double perStep = (bench::Now() - t) / kSteps;
    dJointGroupDestroy(s.contacts);
    if (layer)
    {
        OdeLayer::dSpaceDestroy(s.space);
        OdeLayer::dWorldDestroy(s.world);
    }
    else
    {
        dSpaceDestroy(s.space);
        dWorldDestroy(s.world);
    }
    // The mesh data goes last, because the ground's geom, destroyed with the space, refers to it.
    dGeomTriMeshDataDestroy(s.mesh);
    return perStep;
}

}  // namespace

int main()
{
    double ratios[2] = {0, 0};
    const int sizes[2] = {100, 1000};
    for (int i = 0; i < 2; ++i)
    {
        // The better of two runs each, alternating, keeps a slow moment on a
        // shared machine out of the ratio.
        double bare = 1e30, layer = 1e30;
        for (int run = 0; run < 2; ++run)
        {
            bare = std::min(bare, TimeScene(sizes[i], false));
            layer = std::min(layer, TimeScene(sizes[i], true));
        }
        ratios[i] = layer / bare;
        printf("%5d carts: layer %.3f ms/step, bare ODE %.3f ms/step, ratio %.3f\n", sizes[i], layer, bare,
               ratios[i]);
    }
    // A growth above 1 means the layer's overhead rises faster than bare ODE's time. A missed
    // target is only printed; the exit code stays 0.
    printf("ratio growth 100 -> 1000 carts: %.3f (target: ratio within 1.3 at 1000 carts: %s)\n",
           ratios[1] / ratios[0], ratios[1] <= 1.3 ? "met" : "missed");
    return 0;
}
