// The infection zone's ground polygon test: PolygonContains on star-shaped
// (concave) polygons of 10, 100 and 1,000 vertices, against a plain
// crossing-number test of the same points (a horizontal ray, no edge or
// tolerance handling). Prints each time, the ratio to the plain test and
// the growth from one size to the next, and how often the two disagree
// (points on or within the tolerance of an edge may).
#include "BenchTiming.h"
#include "Server/Objects/InfectionZone.h"
#include "core/Random.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

GroundPolygon Star(int vertices)
{
    GroundPolygon polygon;
    for (int i = 0; i < vertices; ++i)
    {
        const double angle = 2.0 * 3.14159265358979323846 * i / vertices;
        const double radius = i % 2 ? 300.0 : 500.0;
        polygon.push_back(CVector2(float(1000.0 + radius * std::cos(angle)), float(1000.0 + radius * std::sin(angle))));
    }
    return polygon;
}

bool PlainCrossings(const GroundPolygon& polygon, const CVector2& p)
{
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
    {
        const CVector2& a = polygon[i];
        const CVector2& b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

}  // namespace

int main()
{
    const int kPoints = 20000;
    std::vector<CVector2> points;
    EngineSrand(1);
    for (int i = 0; i < kPoints; ++i)
        points.push_back(CVector2(400.0f + float(EngineRand() % 12000) * 0.1f, 400.0f + float(EngineRand() % 12000) * 0.1f));
    std::printf("%9s %12s %12s %8s %8s %10s\n", "vertices", "contains ms", "plain ms", "ratio", "growth", "disagree");
    double previous = 0;
    for (int vertices : {10, 100, 1000})
    {
        const GroundPolygon polygon = Star(vertices);
        long sink = 0;
        const double contains = bench::Best(5, [&] {
            for (const CVector2& p : points)
                sink += PolygonContains(polygon, p) ? 1 : 0;
        });
        const double plain = bench::Best(5, [&] {
            for (const CVector2& p : points)
                sink += PlainCrossings(polygon, p) ? 1 : 0;
        });
        int disagree = 0;
        for (const CVector2& p : points)
            disagree += PolygonContains(polygon, p) != PlainCrossings(polygon, p) ? 1 : 0;
        std::printf("%9d %12.3f %12.3f %8.2f %8.2f %10d%s\n", vertices, contains, plain, contains / plain,
                    previous > 0 ? contains / previous : 0.0, disagree, sink < 0 ? "!" : "");
        previous = contains;
    }
    return 0;
}
