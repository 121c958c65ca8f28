// Camera path evaluation: paths of 4, 40 and 400 random points, each timed
// by its speeds and evaluated at 1M times spread over its length, against a
// plain curve over the same points measured in the same run: a uniform
// Catmull-Rom position with a shortest-arc slerp of the rotations, the
// segment found by one division. Prints the ratio per size and the growth
// of each from 4 to 400 points; the target is within 3x of the plain curve
// at 40 points.
#include "BenchTiming.h"
#include "Cinematic/CameraPath.h"
#include "core/CatmullRom.h"
#include "core/Random.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kEvaluations = 1000000;

float Signed()
{
    return static_cast<float>(EngineRand()) / ENGINE_RAND_MAX * 2.0f - 1.0f;
}

CameraPath RandomPath(int count)
{
    CameraPathPoints points;
    CVector at(0, 0, 0);
    for (int i = 0; i < count; ++i)
    {
        at += CVector(Signed() * 20.0f, Signed() * 5.0f, 10.0f + Signed() * 5.0f);
        Quaternion q(Signed(), Signed(), Signed(), 1.0f);
        q.Normalize();
        points.push_back(CameraPathPoint(at, q, 1.0f + Signed() * 0.2f, 1.5f + Signed()));
    }
    CameraPath path;
    path.SetPoints(points);
    path.FullTime = 10.0f;
    path.BuildSpline(1, true);
    return path;
}

// The plain curve: real point k is entry k + 1 of the same path.
void PlainEvaluate(const CameraPath& path, float time, CVector& position, Quaternion& rotation, float& zoom)
{
    const CameraPathPoints& e = path.points;
    int segments = path.GetCount() - 3;
    float f = std::min(std::max(time / path.FullTime, 0.0f), 1.0f) * float(segments);
    int s = std::min(int(f), segments - 1);
    float u = f - float(s);
    const CameraPathPoint& p0 = e[size_t(s)];
    const CameraPathPoint& p1 = e[size_t(s + 1)];
    const CameraPathPoint& p2 = e[size_t(s + 2)];
    const CameraPathPoint& p3 = e[size_t(s + 3)];
    position = CatmullRomPoint(p0.coord, p1.coord, p2.coord, p3.coord, u);
    zoom = CatmullRomValue(p0.zoom, p1.zoom, p2.zoom, p3.zoom, u);
    QuaternionSlerpShortest(rotation, p1.rotation, p2.rotation, u);
}

template <class F>
double Time(const CameraPath& path, F evaluate, float& sink)
{
    return bench::Best(3, [&] {
        float sum = 0;
        for (int i = 0; i < kEvaluations; ++i)
        {
            CVector p;
            Quaternion q;
            float zoom;
            evaluate(path, path.FullTime * float(i) / kEvaluations, p, q, zoom);
            sum += p.x + q.w + zoom;
        }
        sink += sum;
    });
}

}  // namespace

int main()
{
    float sink = 0;
    double pathMs[3], plainMs[3];
    const int sizes[3] = {4, 40, 400};
    for (int k = 0; k < 3; ++k)
    {
        CameraPath path = RandomPath(sizes[k]);
        pathMs[k] = Time(
            path,
            [](const CameraPath& c, float t, CVector& p, Quaternion& q, float& z) { c.Evaluate(t, p, q, z); }, sink);
        plainMs[k] = Time(path, PlainEvaluate, sink);
        printf("%3d points: camera path %.1f ms, plain curve %.1f ms per 1M evaluations, ratio %.2f\n", sizes[k],
               pathMs[k], plainMs[k], pathMs[k] / plainMs[k]);
    }
    printf("growth 4 -> 400 points: camera path %.2fx, plain curve %.2fx\n", pathMs[2] / pathMs[0],
           plainMs[2] / plainMs[0]);
    printf("target: within 3x of the plain curve at 40 points: %s (%.2f)\n",
           pathMs[1] / plainMs[1] <= 3.0 ? "met" : "missed", pathMs[1] / plainMs[1]);
    return sink == 12345.0f ? 1 : 0;
}
