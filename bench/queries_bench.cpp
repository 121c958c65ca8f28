// The game server's geometric questions on a 16 x 16-cell level (2048 m a
// side) holding 1k, 10k and 100k entries, half game objects (1 m boxes with
// an intersection sphere of radius 2; the container holds at most 16384
// objects, so at 100k they stop at 12k) and the rest the level's static
// records (2 m boxes):
//  - 1k segments of 200 m through DynamicScene::TraceRay against the physics
//    library colliding the same ray with the whole main space (nearest
//    contact kept);
//  - 1k spheres of radius 10 through IntersectionManager::CollectIntersected
//    against a test of every object's intersection sphere.
// Each pair in the same run, best of three. Targets at 10k: TraceRay at
// least as fast, the intersection query 10x faster.
#include "BenchTiming.h"
#include "../tests/Server/Objects/Base/PhysicTestSupport.h"
#include "Server/DynamicScene.h"
#include "Server/IntersectionManager.h"
#include "core/GeomObject.h"
#include "core/Random.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int kCells = 16;
const float kWorld = kCells * 128.0f;
const int kQueries = 1000;
const int kRuns = 3;

float Uniform(float low, float high)
{
    return low + (high - low) * float(EngineRand()) / 32767.0f;
}

// The level of the physical objects' tests, larger and filled.
class FilledLevel
{
public:
    explicit FilledLevel(int entries) : level(kCells)
    {
        test::LoadPrototypeText(level.prototypes, "<Prototypes><Prototype Class=\"GeomObj\" Name=\"crate\" "
                                                  "IntersectionRadius=\"2\" /></Prototypes>");
        objectCount = std::min(entries / 2, 12000);
        for (int i = 0; i < objectCount; ++i)
            AddObject();
        for (int i = objectCount; i < entries; ++i)
            AddStatic();
    }

    void AddObject()
    {
        GeomObj* box = level.Create<GeomObj>("crate");
        box->SetBox(CVector(1, 1, 1), 1, 1, true);
        box->SetPosition(CVector(Uniform(1, kWorld - 1), 1, Uniform(1, kWorld - 1)));
        box->LinkToCells();
        objects.push_back(box);
    }
    void AddStatic()
    {
        // A landscape cell lists the static records inside it, so a box is
        // kept clear of its cell's borders; one across a border would be
        // missed by the cell walk and found by the whole space.
        const int cellX = int(Uniform(0, kWorld - 1) / 128), cellZ = int(Uniform(0, kWorld - 1) / 128);
        const CVector at(cellX * 128 + Uniform(2, 126), 1, cellZ * 128 + Uniform(2, 126));
        GeomObjectStatics* record = level.AddStaticBox(CVector(2, 2, 2), at, int(at.x / 128), int(at.z / 128));
        // Both sides see every static record switched on.
        dGeomEnable(record->GetGeom());
    }

    // The terrain's geometry object is made by class name.
    struct LandscapeClasses
    {
        LandscapeClasses() { RegisterLandscapeClasses(); }
    } classes;
    test::PhysicsLevel level;
    int objectCount = 0;
    std::vector<PhysicObj*> objects;
};

struct Nearest
{
    dGeomID ray;
    CVector start;
    double best = 1e30;
    bool found = false;
};

void NearestCallback(void* data, dGeomID a, dGeomID b)
{
    if (dGeomIsSpace(a) || dGeomIsSpace(b))
    {
        dSpaceCollide2(a, b, data, NearestCallback);
        return;
    }
    Nearest* nearest = static_cast<Nearest*>(data);
    dContactGeom contacts[8];
    const int n = dCollide(a, b, 8, contacts, sizeof(dContactGeom));
    for (int i = 0; i < n; ++i)
    {
        const double dx = contacts[i].pos[0] - nearest->start.x, dy = contacts[i].pos[1] - nearest->start.y,
                     dz = contacts[i].pos[2] - nearest->start.z;
        const double d = dx * dx + dy * dy + dz * dz;
        if (d < nearest->best)
        {
            nearest->best = d;
            nearest->found = true;
        }
    }
}

struct Segment
{
    CVector from, direction;
};

void PlaceRay(GeomRay* ray, const Segment& s)
{
    OdeLayer::dGeomRaySet(ray->GetGeom(), s.from.x, s.from.y, s.from.z, s.direction.x, s.direction.y, s.direction.z);
    OdeLayer::dGeomRaySetLength(ray->GetGeom(), 200);
}

// Milliseconds for the segments; hits counts the rays that hit.
double TimeTraceRay(const std::vector<Segment>& segments, GeomRay* ray, int& hits)
{
    return bench::Best(kRuns, [&] {
        hits = 0;
        dContactGeom contact;
        for (const Segment& s : segments)
        {
            PlaceRay(ray, s);
            hits += DynamicScene::TraceRay(ray, contact, false, false, false, false, nullptr, false, false);
        }
    });
}

double TimeWholeSpace(const std::vector<Segment>& segments, GeomRay* ray, int& hits)
{
    return bench::Best(kRuns, [&] {
        hits = 0;
        for (const Segment& s : segments)
        {
            PlaceRay(ray, s);
            Nearest nearest{ray->GetGeom(), s.from};
            dSpaceCollide2(ray->GetGeom(), reinterpret_cast<dGeomID>(GetRootCollisionSpace()), &nearest,
                           NearestCallback);
            hits += nearest.found;
        }
    });
}

double TimeCollect(const std::vector<CVector>& centres, QuerySphereGeom* sphere, size_t& found)
{
    const ClassFilter every;
    return bench::Best(kRuns, [&] {
        found = 0;
        GeomUserDataSet result;
        for (const CVector& c : centres)
        {
            OdeLayer::dGeomSetPosition(sphere->GetGeom(), c.x, c.y, c.z);
            IntersectionManager::CollectIntersected(result, sphere, every, false);
            found += result.size();
        }
    });
}

double TimeEveryObject(const std::vector<CVector>& centres, const std::vector<PhysicObj*>& objects, size_t& found)
{
    return bench::Best(kRuns, [&] {
        found = 0;
        GeomUserDataSet result;
        for (const CVector& c : centres)
        {
            result.Clear();
            for (PhysicObj* object : objects)
            {
                GeomUserData* sphere = object->GetIntersection();
                if (sphere && IntersectionManager::SphereIntersectionTest(sphere->GetPosition(), sphere->GetRadius(),
                                                                          c, 10))
                    result.Insert(sphere);
            }
            found += result.size();
        }
    });
}

void RunSize(int entries)
{
    FilledLevel filled(entries);
    IntersectionManager::RegisterCounters();
    std::vector<Segment> segments;
    std::vector<CVector> centres;
    for (int i = 0; i < kQueries; ++i)
    {
        const float angle = Uniform(0, 6.2831853f);
        segments.push_back({CVector(Uniform(0, kWorld), Uniform(0.5f, 2.5f), Uniform(0, kWorld)),
                            CVector(std::cos(angle), 0, std::sin(angle))});
        centres.push_back(CVector(Uniform(0, kWorld), 1, Uniform(0, kWorld)));
    }
    std::unique_ptr<GeomRay> ray(CreateGeomRay(nullptr, nullptr, 200));
    std::unique_ptr<QuerySphereGeom> sphere(CreateSphereGeom(1, nullptr, 10));
    int ourHits = 0, peerHits = 0;
    const double traced = TimeTraceRay(segments, ray.get(), ourHits);
    const double whole = TimeWholeSpace(segments, ray.get(), peerHits);
    size_t ourFound = 0, peerFound = 0;
    const double collected = TimeCollect(centres, sphere.get(), ourFound);
    const double brute = TimeEveryObject(centres, filled.objects, peerFound);
    std::printf("%6d entries (%5d objects): TraceRay %.2f ms, whole main space %.2f ms, ratio %.2fx (hits %d / %d)\n",
                entries, filled.objectCount, traced, whole, whole / traced, ourHits, peerHits);
    std::printf("%6s                     CollectIntersected %.2f ms, every object %.2f ms, ratio %.2fx "
                "(found %zu / %zu)\n",
                "", collected, brute, brute / collected, ourFound, peerFound);
}

}  // namespace

int main()
{
    for (int entries : {1000, 10000, 100000})
        RunSize(entries);
    std::printf("targets at 10k: TraceRay at least as fast (ratio >= 1), the intersection query 10x faster\n");
    return 0;
}
