// Free places for new objects.
#include "Server/Utils.h"

#include "Server/IntersectionManager.h"
#include "Server/Map.h"
#include "ode/OdeLayer.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const float kFarthestRing = 100.0f;
// A radius from a prototype may be tiny; rings closer than this would
// multiply the sphere queries without finding more room.
const float kShortestRingStep = 0.25f;

// The diagonal components are 1 / sqrt(2), so all eight directions have length 1 and their points
// lie on the same ring.
const float kDirections[8][2] = {
    {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0.70710677f, 0.70710677f}, {-0.70710677f, 0.70710677f},
    {0.70710677f, -0.70710677f}, {-0.70710677f, -0.70710677f},
};

// One query sphere serves every candidate: each test moves it, so it stays at the last place
// tested. The struct only borrows the sphere and the filter, which must outlive it.
struct FreeTest
{
    QuerySphereGeom* sphere;
    const ClassFilter& filter;
    int threshold;
    float radius;
    bool checkPassGrid;

    bool IsFree(const CVector& at) const
    {
        // The sphere has to be moved before the query, which tests it where it stands.
        OdeLayer::dGeomSetPosition(sphere->GetGeom(), at.x, at.y, at.z);
        if (!IntersectionManager::IsGeomFree(sphere, filter))
            return false;
        // The grid is asked only once the sphere is free. Without a map the sphere's answer alone
        // decides.
        const Map* grid = checkPassGrid ? Map::GetInstance() : nullptr;
        return !grid || !grid->IsAreaBlockedAt(at, radius, threshold);
    }
};

}  // namespace

bool FindFreePlace(const CVector& point, int passThreshold, float radius, CVector& out, bool checkPassGrid,
                   const ClassFilter* filter)
{
    // Owned here, so the sphere is deleted on every return path.
    std::unique_ptr<QuerySphereGeom> sphere(CreateSphereGeom(1, nullptr, radius));
    if (!sphere)
        return false;
    static const ClassFilter kEveryClass;
    const FreeTest test{sphere.get(), filter ? *filter : kEveryClass, passThreshold, radius, checkPassGrid};
    if (test.IsFree(point))
    {
        out = point;
        return true;
    }
    // Rings that never grow would be searched for ever.
    if (!(radius > 0.0f) || !std::isfinite(radius))
        return false;
    // Radius 30 gives rings at 30, 60 and 90 m, at most 24 tests; radius 0.1 is widened to steps
    // of 0.25 m, at most 400 rings. A radius above 100 has no ring at all.
    const float step = std::max(radius, kShortestRingStep);
    for (int ring = 1; float(ring) * step <= kFarthestRing; ++ring)
    {
        const float d = float(ring) * step;
        for (const float* direction : kDirections)
        {
            // The height stays that of point, so a caller that needs the spot on the ground must
            // lift it itself.
            const CVector candidate(point.x + direction[0] * d, point.y, point.z + direction[1] * d);
            if (test.IsFree(candidate))
            {
                out = candidate;
                return true;
            }
        }
    }
    // out is left untouched on failure.
    return false;
}
