// The info cone's target search on a 16 x 16-cell level (2048 m a side)
// holding 1k and 10k pointable 4 m boxes spread over the whole level, with
// 26 cells in view (a strip along the camera's view, about a tenth of the
// level), against testing every object of the level with the same cone
// sphere and the same hiding trace (both skip a geom that cannot beat the
// best so far). 100 cursor positions a run, each after its Update (not
// timed); best of three. Target at 10k: at least 5x faster.
#include "BenchTiming.h"
#include "../tests/Server/InfoConeTestSupport.h"
#include "core/GeomSphere.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const int kCells = 16;
const float kWorld = kCells * 128.0f;
const int kCursors = 100;
const int kRuns = 3;

rtClass* BenchGeomObjBase() { return GeomObj::GetStaticClass(); }
rtClass g_benchVehicle = {"Vehicle", 0, nullptr, &BenchGeomObjBase, -1, nullptr, 0};

float Uniform(float low, float high)
{
    return low + (high - low) * float(EngineRand()) / 32767.0f;
}

CVector Position(dGeomID geom)
{
    const dReal* p = dGeomGetPosition(geom);
    return CVector(float(p[0]), float(p[1]), float(p[2]));
}

// The peer: the cone's own test of one geom, with its sphere and trace,
// and the same early out for a geom that cannot beat the best so far.
bool PeerScoreGeom(InfoCone& cone, dGeomID geom, float best, float& score)
{
    const CVector toGeom = Position(geom) - cone.GetOrigin();
    const float along = DotProduct(toGeom, cone.GetAxis()) / cone.GetLength();
    if (!(along >= 0 && along <= cone.GetLength()))
        return false;
    score = DotProduct(cone.GetAxis().GetNormalized(), toGeom.GetNormalized());
    if (!(score > best))
        return false;
    GeomSphere* sphere = cone.GetConeSphere();
    const CVector centre = cone.GetOrigin() + cone.GetUnitAxis() * along;
    OdeLayer::dGeomSetPosition(sphere->GetGeom(), centre.x, centre.y, centre.z);
    sphere->SetRadius(along * cone.GetTangent());
    dContactGeom contact;
    if (dCollide(sphere->GetGeom(), geom, 1, &contact, sizeof(dContactGeom)) < 1)
        return false;
    const CVector toContact =
        CVector(float(contact.pos[0]), float(contact.pos[1]), float(contact.pos[2])) - cone.GetOrigin();
    const CVector sight = cone.GetOrigin() + toContact.GetNormalized() * std::max(toContact.Length() - 5.0f, 1.0f);
    CVector hit;
    return !cone.TraceToPoint(sight, hit, 0);
}

int EveryObjectTarget(InfoCone& cone, const std::vector<test::ConeBox*>& boxes)
{
    int result = -1;
    float best = 0;
    for (test::ConeBox* box : boxes)
    {
        if (box->GetId() == cone.GetOwnerId() || !GetModelNode(*box) ||
            GetModelNode(*box)->m_drawnFrame != test::kDrawnFrame)
            continue;
        for (dGeomID geom = dBodyGetFirstGeom(box->GetBody()); geom; geom = dBodyGetNextGeom(geom))
        {
            const dSpaceID space = dGeomGetSpace(geom);
            float score = 0;
            if (dGeomIsEnabled(geom) && space && space != GetQueryCollisionSpace() &&
                PeerScoreGeom(cone, geom, best, score))
            {
                best = score;
                result = box->GetId();
            }
        }
    }
    return result;
}

// Milliseconds spent in find over the cursor points, best of kRuns; each
// point's Update runs outside the clock.
template <class Find>
double TimeCursors(test::ConeLevel& level, const std::vector<CVector>& points, std::vector<int>& found, Find find)
{
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run)
    {
        found.clear();
        double total = 0;
        for (const CVector& p : points)
        {
            level.SetCursorPoint(p);
            level.cone.Update(-1);
            const double start = bench::Now();
            found.push_back(find());
            total += bench::Now() - start;
        }
        best = std::min(best, total);
    }
    return best;
}

void RunSize(int objects)
{
    test::ConeLevel level(kCells);
    // A cone of a tangent of 0.05.
    level.host.cursorX = 420;
    level.ShowCells(0, 0, 13, 2);
    std::vector<test::ConeBox*> boxes;
    for (int i = 0; i < objects; ++i)
        boxes.push_back(level.Box(&g_benchVehicle, CVector(Uniform(2, kWorld - 2), 10, Uniform(2, kWorld - 2))));
    std::vector<CVector> points;
    for (int i = 0; i < kCursors; ++i)
        points.push_back(CVector(Uniform(300, 1300), 10, Uniform(20, 200)));
    std::vector<int> ours, peers;
    const double cone = TimeCursors(level, points, ours, [&] { return level.cone.FindTarget(); });
    const double every = TimeCursors(level, points, peers, [&] { return EveryObjectTarget(level.cone, boxes); });
    int agreed = 0, targets = 0;
    for (size_t i = 0; i < ours.size(); ++i)
    {
        agreed += ours[i] == peers[i];
        targets += ours[i] >= 0;
    }
    std::printf("%6d objects: FindTarget %.2f ms, every object %.2f ms, ratio %.2fx (targets %d of %d, same answer "
                "%d)\n",
                objects, cone, every, every / cone, targets, kCursors, agreed);
}

}  // namespace

int main()
{
    for (int objects : {1000, 10000})
        RunSize(objects);
    std::printf("target at 10k: FindTarget at least 5x faster than testing every object\n");
    return 0;
}
