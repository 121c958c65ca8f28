// Landscape queries against ODE on the same samples: 1M GetHeight calls
// against ODE's ray collide with a dHeightfield (target: at least 10x
// faster), and IntersectBlock against ODE's ray-trimesh collide (closest
// hit, back faces culled) on the block's triangles, 10k and 100k rays
// (target: at least 1.5x as fast, nearest hits equal within 1e-4).
#include "BenchLevel.h"
#include "BenchTiming.h"
#include "core/Random.h"
#include "landscape/Landscape.h"

#include <ode/ode.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

float Random01()
{
    return EngineRand() / 32767.0f;
}

// Both sides answer the same points: the grid is copied into an ODE heightfield, and the sample
// positions are drawn before either clock starts, so random number costs stay out of the times.
void BenchHeights(Landscape& land, int n)
{
    const int side = n + 1;
    std::vector<double> samples(size_t(side) * side);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            samples[size_t(c + r * side)] = land.GetGridHeight(c, r);
    dHeightfieldDataID data = dGeomHeightfieldDataCreate();
    // The 0 after the samples tells ODE not to copy them, so the vector has to outlive the
    // heightfield data. The n + 1 samples a side span n squares of 8 units, hence the width of 8n.
    dGeomHeightfieldDataBuildDouble(data, samples.data(), 0, 8.0 * n, 8.0 * n, side, side, 1.0, 0.0, 10.0, 0);
    dGeomID field = dCreateHeightfield(0, data, 1);
    // ODE centres a heightfield on its position, so moving it by half its width puts sample (0, 0)
    // at the world origin, where the landscape's grid starts.
    dGeomSetPosition(field, 4.0 * n, 0, 4.0 * n);
    dGeomID ray = dCreateRay(0, 1000.0);
    const int count = 1000000;
    std::vector<float> xs(count), zs(count);
    for (int i = 0; i < count; ++i)
    {
        xs[i] = Random01() * 8.0f * (n - 1);
        zs[i] = Random01() * 8.0f * (n - 1);
    }
    // Volatile, so the summed heights count as used and the loops can't be optimised away.
    volatile float sink = 0;
    double ours = bench::Best(3, [&] {
        float sum = 0;
        for (int i = 0; i < count; ++i)
            sum += land.GetHeight(xs[i], zs[i]);
        sink = sum;
    });
    double ode = bench::Best(3, [&] {
        double sum = 0;
        dContactGeom contact;
        for (int i = 0; i < count; ++i)
        {
            // Starts at y = 500 and reaches down to -500, which brackets the heights set in main
            // (about -20 to 23), so the contact's y is the ground height.
            dGeomRaySet(ray, xs[i], 500.0, zs[i], 0, -1, 0);
            if (dCollide(ray, field, 1, &contact, sizeof contact))
                sum += contact.pos[1];
        }
        sink = float(sum);
    });
    printf("GetHeight x1M: %.2f ms, ODE heightfield ray: %.2f ms, ratio %.1fx (target >= 10x)\n", ours, ode,
           ode / ours);
    dGeomDestroy(ray);
    dGeomDestroy(field);
    dGeomHeightfieldDataDestroy(data);
}

void BenchBlock(Landscape& land, int rays)
{
    // The block's squares as the block test sees them, near then far
    // triangle, in its vertex orders.
    std::vector<float> vertices;
    std::vector<dTriIndex> indices;
    // Appends one grid point and returns its index: after the first push of three floats, 3 / 3 -
    // 1 = 0. Squares don't share vertices, so each adds four.
    auto vertex = [&](int c, int r) {
        vertices.push_back(8.0f * c);
        vertices.push_back(land.GetGridHeight(c, r));
        vertices.push_back(8.0f * r);
        return dTriIndex(vertices.size() / 3 - 1);
    };
    for (int r = 0; r <= 16; ++r)
        for (int c = 0; c <= 16; ++c)
        {
            dTriIndex p00 = vertex(c, r), p10 = vertex(c + 1, r), p11 = vertex(c + 1, r + 1), p01 = vertex(c, r + 1);
            // Both triangles share the p01-p10 diagonal and wind so that their normals point up.
            // With back faces culled, the reverse order would make the downward rays miss.
            const dTriIndex tris[6] = {p01, p10, p00, p01, p11, p10};
            indices.insert(indices.end(), tris, tris + 6);
        }
    dTriMeshDataID data = dGeomTriMeshDataCreate();
    // ODE keeps pointers to both arrays, so they must not grow or be freed until the mesh data is
    // destroyed.
    dGeomTriMeshDataBuildSingle(data, vertices.data(), 3 * sizeof(float), int(vertices.size() / 3), indices.data(),
                                int(indices.size()), 3 * sizeof(dTriIndex));
    dGeomID mesh = dCreateTriMesh(0, data, nullptr, nullptr, nullptr);
    dGeomID ray = dCreateRay(0, 10000.0);
    dGeomRaySetFirstContact(ray, 0);
    dGeomRaySetBackfaceCull(ray, 1);
    dGeomRaySetClosestHit(ray, 1);
    std::vector<CVector> origins(rays), directions(rays);
    for (int i = 0; i < rays; ++i)
    {
        origins[i] = CVector(Random01() * 136, 200 + Random01() * 100, Random01() * 136);
        // Always heads down, tilted by at most 0.5 along x and z, so some rays leave the block's
        // 136 units and miss.
        CVector d(Random01() - 0.5f, -1.0f, Random01() - 0.5f);
        float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        directions[i] = CVector(d.x / length, d.y / length, d.z / length);
    }
    std::vector<float> ourHits(rays), odeHits(rays);
    double ours = bench::Best(3, [&] {
        // A miss is stored as -1, which no real distance equals, so a hit on one side only counts
        // as a mismatch.
        for (int i = 0; i < rays; ++i)
            if (!land.IntersectBlock(ourHits[i], 0, 0, origins[i], directions[i]))
                ourHits[i] = -1;
    });
    double ode = bench::Best(3, [&] {
        dContactGeom contact;
        for (int i = 0; i < rays; ++i)
        {
            dGeomRaySet(ray, origins[i].x, origins[i].y, origins[i].z, directions[i].x, directions[i].y,
                        directions[i].z);
            odeHits[i] = dCollide(ray, mesh, 1, &contact, sizeof contact) ? float(contact.depth) : -1;
        }
    });
    int mismatches = 0;
    // The tolerance grows with distance: at 250 units it is 0.025, and below 1 unit it stays at
    // 1e-4.
    for (int i = 0; i < rays; ++i)
        if (std::fabs(ourHits[i] - odeHits[i]) > 1e-4f * std::max(1.0f, std::fabs(odeHits[i])))
            ++mismatches;
    printf("IntersectBlock x%d: %.2f ms, ODE ray-trimesh: %.2f ms, ratio %.2fx (target >= 1.5x), %d hits differ\n",
           rays, ours, ode, ode / ours, mismatches);
    dGeomDestroy(ray);
    dGeomDestroy(mesh);
    dGeomTriMeshDataDestroy(data);
}

}  // namespace

int main()
{
    dInitODE2(0);
    EngineSrand(1);
    bench::FlatLevel level;
    Landscape* land = new Landscape;
    land->SetHost(&level);
    if (!land->PrepareGrids(bench::kLevelCells))
        return 1;
    const int n = land->GetGridSize();
    // Runs to n inclusive because n squares have n + 1 grid points a side.
    for (int r = 0; r <= n; ++r)
        for (int c = 0; c <= n; ++c)
            land->SetGridHeight(c, r, 20.0f * std::sin(c * 0.05f) * std::cos(r * 0.07f) + Random01() * 3.0f);
    BenchHeights(*land, n);
    BenchBlock(*land, 10000);
    BenchBlock(*land, 100000);
    delete land;
    dCloseODE();
    return 0;
}
